// SPDX-License-Identifier: MIT
#include "platform/x11/x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/Xrandr.h>
#include <GL/glx.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <poll.h>

#include "host/screen_views.h"
#include "platform/posix/termination.h"
#include "platform/x11/x11_screen.h"

namespace velmora::x11 {

namespace {

int gLastXError = 0;
Window gDrawable = 0;  // the window we draw into, once created

int onXError(Display*, XErrorEvent* e) {
    gLastXError = e->error_code;
    // Our window is gone: its host destroyed it (with ours inside) between two of our events.
    // The GL driver asks its size first thing in a frame, gets none, and would go on with
    // whatever was on the stack (a gigabyte buffer, or a corrupted heap). Nothing is left to
    // draw into, so end now, as the closed window would have ended us a moment later.
    // A manager that asked us to end by a signal still sees us end by it.
    if (gDrawable && e->resourceid == gDrawable && (e->error_code == BadWindow || e->error_code == BadDrawable))
        posix::endNow(0);
    return 0;
}

// The server went away: nothing left to draw into or close; end quietly.
int onXIOError(Display*) { posix::endNow(0); }

}  // namespace

namespace {
constexpr long kWindowEvents =
    StructureNotifyMask | KeyPressMask | PointerMotionMask | ButtonPressMask | ExposureMask | VisibilityChangeMask;

// How often the monitors' power state is asked: the extension sends no events.
constexpr double kDpmsCheckSeconds = 0.5;

double secondsNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

struct X11Window::Impl {
    Display* dpy = nullptr;
    int screen = 0;
    Window win = 0;
    Window parent = 0;
    Colormap cmap = 0;
    GLXContext ctx = nullptr;
    XVisualInfo* vi = nullptr;
    Atom wmDelete = 0;
    Cursor blank = 0;
    bool fullscreen = false;
    bool belowAll = false;  // standing in for the root window
    bool focused = false;   // the full-screen window has had the keyboard
    int randrEvents = -1;   // the first XRandR event code; -1 without the extension
    // What can be seen of the window: mapped with every ancestor, not wholly covered, and the
    // monitors not in a power-saving state.
    bool viewable = false;
    bool fullyObscured = false;
    bool displayAsleep = false;
    bool dpms = false;
    double nextDpmsCheck = 0;

    void checkViewable() {
        XWindowAttributes wa{};
        viewable = XGetWindowAttributes(dpy, win, &wa) && wa.map_state == IsViewable;
    }
    void checkDpms() {
        if (!dpms || secondsNow() < nextDpmsCheck) return;
        nextDpmsCheck = secondsNow() + kDpmsCheckSeconds;
        CARD16 level = DPMSModeOn;
        BOOL enabled = False;
        displayAsleep = DPMSInfo(dpy, &level, &enabled) && enabled && level != DPMSModeOn;
    }
};

std::unique_ptr<X11Window> X11Window::open(std::string& error) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        const char* name = std::getenv("DISPLAY");
        error = std::string("cannot open display \"") + (name ? name : "") + "\"";
        return nullptr;
    }
    XSetErrorHandler(onXError);
    XSetIOErrorHandler(onXIOError);
    std::unique_ptr<X11Window> w(new X11Window());
    w->impl_ = std::make_unique<Impl>();
    w->impl_->dpy = dpy;
    w->impl_->screen = DefaultScreen(dpy);
    int event = 0, error2 = 0;
    w->impl_->dpms = DPMSQueryExtension(dpy, &event, &error2) && DPMSCapable(dpy);
    return w;
}

X11Window::~X11Window() {
    if (!impl_ || !impl_->dpy) return;
    Display* d = impl_->dpy;
    glXMakeCurrent(d, None, nullptr);
    if (impl_->ctx) glXDestroyContext(d, impl_->ctx);
    if (impl_->win && !closed_) XDestroyWindow(d, impl_->win);
    if (impl_->blank) XFreeCursor(d, impl_->blank);
    if (impl_->cmap) XFreeColormap(d, impl_->cmap);
    if (impl_->vi) XFree(impl_->vi);
    XCloseDisplay(d);
}

bool X11Window::create(int width, int height, std::string& error) {
    Impl& m = *impl_;
    int glxError = 0, glxEvent = 0;
    if (!glXQueryExtension(m.dpy, &glxError, &glxEvent)) {
        error = "the X server has no OpenGL (GLX)";
        return false;
    }
    // No depth buffer: nothing is drawn with a depth test (a visual without one is preferred), so
    // a screen-sized buffer of it would be memory and a clear for nothing.
    int attrs[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None};
    m.vi = glXChooseVisual(m.dpy, m.screen, attrs);
    if (!m.vi) {
        int fallback[] = {GLX_RGBA, GLX_DOUBLEBUFFER, None};
        m.vi = glXChooseVisual(m.dpy, m.screen, fallback);
    }
    if (!m.vi) {
        error = "no double-buffered OpenGL visual on this display";
        return false;
    }
    Window root = RootWindow(m.dpy, m.screen);
    m.cmap = XCreateColormap(m.dpy, root, m.vi->visual, AllocNone);
    XSetWindowAttributes swa{};
    swa.colormap = m.cmap;
    // No background: the server would fill the whole screen before our first frame covers it
    // anyway, and on a large screen that fill holds up the map by tens of milliseconds.
    swa.background_pixmap = None;
    swa.border_pixel = 0;
    swa.event_mask = kWindowEvents;
    width_ = width;
    height_ = height;
    m.win = XCreateWindow(m.dpy, root, 0, 0, width, height, 0, m.vi->depth, InputOutput, m.vi->visual,
                          CWColormap | CWBackPixmap | CWBorderPixel | CWEventMask, &swa);
    gDrawable = m.win;
    m.wmDelete = XInternAtom(m.dpy, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(m.dpy, m.win, &m.wmDelete, 1);
    XClassHint hint{const_cast<char*>("velmora3d"), const_cast<char*>("Velmora3D")};
    XSetClassHint(m.dpy, m.win, &hint);
    m.ctx = glXCreateContext(m.dpy, m.vi, nullptr, True);
    if (!m.ctx) {
        error = "cannot create an OpenGL context";
        return false;
    }
    glXMakeCurrent(m.dpy, m.win, m.ctx);
    // Monitors added, removed or replaced, and the screen growing or shrinking, in every mode:
    // the full-screen window follows the screen, and the views follow the monitors.
    int randrError = 0;
    if (XRRQueryExtension(m.dpy, &m.randrEvents, &randrError)) XRRSelectInput(m.dpy, root, RRScreenChangeNotifyMask);
    else m.randrEvents = -1;
    XSelectInput(m.dpy, root, StructureNotifyMask);
    refreshViews();
    return true;
}

void X11Window::refreshViews() {
    Impl& m = *impl_;
    const double scale = desktopScale(m.dpy);
    Window root = RootWindow(m.dpy, m.screen);
    int x = 0, y = 0;
    Window child = 0;
    if (m.win && !closed_) XTranslateCoordinates(m.dpy, m.win, root, 0, 0, &x, &y, &child);
    views_ = clipMonitorsToWindow(screenMonitors(m.dpy, root, scale), x, y, width_, height_, scale);
}

bool X11Window::embedInto(std::int64_t parent) {
    Impl& m = *impl_;
    if (parent <= 0) return false;
    gLastXError = 0;
    XWindowAttributes wa{};
    Status ok = XGetWindowAttributes(m.dpy, static_cast<Window>(parent), &wa);
    XSync(m.dpy, False);
    if (!ok || gLastXError) return false;
    // Nothing can be drawn in it, nor in a child of it.
    if (wa.c_class == InputOnly) {
        embedFailure_ = "is an InputOnly window";
        return false;
    }
    // We only ask for structure events on a window that is not ours.
    XSelectInput(m.dpy, static_cast<Window>(parent), StructureNotifyMask);
    XReparentWindow(m.dpy, m.win, static_cast<Window>(parent), 0, 0);
    XResizeWindow(m.dpy, m.win, wa.width, wa.height);
    XSync(m.dpy, False);
    if (gLastXError) return false;
    m.parent = static_cast<Window>(parent);
    parent_ = static_cast<std::uint64_t>(parent);
    width_ = wa.width;
    height_ = wa.height;
    refreshViews();
    return true;
}

bool X11Window::drawOnRootWindow() {
    Impl& m = *impl_;
    const Window root = RootWindow(m.dpy, m.screen);
    const Window target = virtualRoot(m.dpy, root);
    if (target != root) return embedInto(static_cast<std::int64_t>(target));
    // On the real root our window stands in for it: the whole screen, below every other window,
    // and no window manager's to frame. The root's size changes reach us as its ConfigureNotify
    // (selected in create).
    XSetWindowAttributes swa{};
    swa.override_redirect = True;
    XChangeWindowAttributes(m.dpy, m.win, CWOverrideRedirect, &swa);
    width_ = DisplayWidth(m.dpy, m.screen);
    height_ = DisplayHeight(m.dpy, m.screen);
    XMoveResizeWindow(m.dpy, m.win, 0, 0, width_, height_);
    m.parent = root;
    parent_ = root;
    m.belowAll = true;
    refreshViews();
    return true;
}

void X11Window::makeFullScreenTopMost() {
    Impl& m = *impl_;
    m.fullscreen = true;
    // Another window taking the keyboard from the saver ends it (see pumpEvents).
    XSelectInput(m.dpy, m.win, kWindowEvents | FocusChangeMask);
    Window root = RootWindow(m.dpy, m.screen);
    width_ = DisplayWidth(m.dpy, m.screen);
    height_ = DisplayHeight(m.dpy, m.screen);
    Atom check = XInternAtom(m.dpy, "_NET_SUPPORTING_WM_CHECK", True);
    bool haveWm = false;
    if (check != None) {
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m.dpy, root, check, 0, 1, False, XA_WINDOW, &type, &format, &n, &after, &data) ==
                Success &&
            data) {
            haveWm = n == 1;
            XFree(data);
        }
    }
    XMoveResizeWindow(m.dpy, m.win, 0, 0, width_, height_);
    XSync(m.dpy, False);
    refreshViews();
    if (haveWm) {
        Atom state = XInternAtom(m.dpy, "_NET_WM_STATE", False);
        Atom values[2] = {XInternAtom(m.dpy, "_NET_WM_STATE_FULLSCREEN", False),
                          XInternAtom(m.dpy, "_NET_WM_STATE_ABOVE", False)};
        XChangeProperty(m.dpy, m.win, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(values), 2);
    } else {
        // A bare server has nobody to honour the hints: cover the screen ourselves.
        XSetWindowAttributes swa{};
        swa.override_redirect = True;
        XChangeWindowAttributes(m.dpy, m.win, CWOverrideRedirect, &swa);
    }
}

void X11Window::setTitle(const std::string& title) { XStoreName(impl_->dpy, impl_->win, title.c_str()); }

void X11Window::show() {
    Impl& m = *impl_;
    if (m.belowAll) {
        XMapWindow(m.dpy, m.win);
        XLowerWindow(m.dpy, m.win);
    } else {
        XMapRaised(m.dpy, m.win);
    }
    if (m.fullscreen) {
        XSync(m.dpy, False);
        // Without a window manager nobody gives us the keyboard.
        XSetInputFocus(m.dpy, m.win, RevertToParent, CurrentTime);
    }
    XFlush(m.dpy);
}

void X11Window::hideCursor(bool hide) {
    Impl& m = *impl_;
    if (!hide) {
        XUndefineCursor(m.dpy, m.win);
        XFlush(m.dpy);
        return;
    }
    if (!m.blank) {
        char data[1] = {0};
        Pixmap p = XCreateBitmapFromData(m.dpy, m.win, data, 1, 1);
        XColor black{};
        m.blank = XCreatePixmapCursor(m.dpy, p, p, &black, &black, 0, 0);
        XFreePixmap(m.dpy, p);
    }
    XDefineCursor(m.dpy, m.win, m.blank);
    XFlush(m.dpy);
}

std::pair<int, int> X11Window::cursorPos() {
    Impl& m = *impl_;
    Window rootRet, childRet;
    int rx = 0, ry = 0, wx, wy;
    unsigned int mask;
    XQueryPointer(m.dpy, RootWindow(m.dpy, m.screen), &rootRet, &childRet, &rx, &ry, &wx, &wy, &mask);
    return {rx, ry};
}

bool X11Window::pumpEvents(const WindowEvents& ev) {
    Impl& m = *impl_;
    const Window root = RootWindow(m.dpy, m.screen);
    bool resized = false, moved = false, screenChanged = false;
    m.checkDpms();
    while (XPending(m.dpy)) {
        XEvent e;
        XNextEvent(m.dpy, &e);
        if (m.randrEvents >= 0 && e.type == m.randrEvents + RRScreenChangeNotify) {
            XRRUpdateConfiguration(&e);
            screenChanged = true;
            continue;
        }
        switch (e.type) {
            case ConfigureNotify:
                if (e.xconfigure.window == m.win) {
                    resized |= e.xconfigure.width != width_ || e.xconfigure.height != height_;
                    width_ = e.xconfigure.width;
                    height_ = e.xconfigure.height;
                    // Moved or resized: the monitors it covers may have changed.
                    moved = true;
                    break;
                }
                if (e.xconfigure.window == root) {
                    // The screen's size, or its monitors (the server tells of those this way too).
                    if (m.randrEvents >= 0) XRRUpdateConfiguration(&e);
                    screenChanged = true;
                }
                if (e.xconfigure.window == m.parent) {
                    // The host window changed size: follow it.
                    XResizeWindow(m.dpy, m.win, e.xconfigure.width, e.xconfigure.height);
                }
                break;
            case DestroyNotify:
                if (e.xdestroywindow.window == m.win || e.xdestroywindow.window == m.parent) {
                    closed_ = true;
                    if (ev.closeRequested) ev.closeRequested();
                }
                break;
            case MapNotify:
            case UnmapNotify:
                // Ours, or the host window's; a covered window is told by VisibilityNotify.
                m.checkViewable();
                // Mapped (again): whatever it showed before is gone.
                if (e.type == MapNotify && e.xmap.window == m.win && ev.exposed) ev.exposed();
                break;
            case VisibilityNotify:
                if (e.xvisibility.window == m.win) m.fullyObscured = e.xvisibility.state == VisibilityFullyObscured;
                break;
            case Expose:
                // The last of a series: one redraw covers them all.
                if (e.xexpose.window == m.win && e.xexpose.count == 0 && ev.exposed) ev.exposed();
                break;
            case ClientMessage:
                if (static_cast<Atom>(e.xclient.data.l[0]) == m.wmDelete && ev.closeRequested) ev.closeRequested();
                break;
            case KeyPress: {
                char buf[8];
                KeySym sym;
                int n = XLookupString(&e.xkey, buf, sizeof buf, &sym, nullptr);
                if (n > 0 && ev.keyWithCharacter) ev.keyWithCharacter();
                break;
            }
            case MotionNotify:
                if (ev.mouseMoved) ev.mouseMoved();
                break;
            case FocusIn:
                if (e.xfocus.window == m.win) m.focused = true;
                break;
            case FocusOut:
                // The keyboard went to an unrelated window, so typing would reach it unseen;
                // grabs (a window manager's key bindings) and moves within our window do not count.
                if (m.fullscreen && m.focused && e.xfocus.window == m.win && e.xfocus.mode != NotifyGrab &&
                    e.xfocus.mode != NotifyUngrab &&
                    (e.xfocus.detail == NotifyNonlinear || e.xfocus.detail == NotifyNonlinearVirtual)) {
                    m.focused = false;
                    if (ev.deactivated) ev.deactivated();
                }
                break;
            default: break;
        }
    }
    if (screenChanged && m.fullscreen && !closed_) {
        const int w = DisplayWidth(m.dpy, m.screen), h = DisplayHeight(m.dpy, m.screen);
        // Our ConfigureNotify follows and lays the show out for the new size.
        if (w != width_ || h != height_) XMoveResizeWindow(m.dpy, m.win, 0, 0, w, h);
    }
    if (screenChanged || moved) {
        const std::vector<ViewRect> before = views_;
        refreshViews();
        if (resized || views_ != before) {
            if (ev.resized) ev.resized(width_, height_);
            // Monitors replaced under a window of the same size: every view is drawn anew.
            if (ev.exposed) ev.exposed();
        }
    }
    return true;
}

bool X11Window::visible() const {
    const Impl& m = *impl_;
    return !closed_ && m.viewable && !m.fullyObscured && !m.displayAsleep;
}

bool X11Window::waitForEvents(int ms) {
    Impl& m = *impl_;
    if (XPending(m.dpy)) return true;
    pollfd p{ConnectionNumber(m.dpy), POLLIN, 0};
    poll(&p, 1, ms);
    return true;
}

void X11Window::swapBuffers() {
    if (!closed_) glXSwapBuffers(impl_->dpy, impl_->win);
}

void X11Window::setSwapInterval(int interval) {
    using SwapFn = int (*)(unsigned int);
    if (auto fn = reinterpret_cast<SwapFn>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA"))))
        fn(static_cast<unsigned>(interval));
}

double X11Window::refreshRate() const {
    Impl& m = *impl_;
    Window root = RootWindow(m.dpy, m.screen), child = 0;
    int cx = 0, cy = 0;
    if (!closed_) XTranslateCoordinates(m.dpy, m.win, root, width_ / 2, height_ / 2, &cx, &cy, &child);
    return refreshRateAt(m.dpy, root, cx, cy);
}

void* X11Window::glProcAddress(const char* name) {
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

}  // namespace velmora::x11
