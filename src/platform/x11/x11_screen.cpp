// SPDX-License-Identifier: MIT
#include "platform/x11/x11_screen.h"

#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <cstdlib>

#include "host/screen_views.h"

namespace velmora::x11 {

namespace {

// Frames per second of an XRandR mode; 0 for a mode without timings (as Xvfb reports).
double modeRate(const XRRModeInfo& m) {
    // Kept as a double so that halving an odd total loses nothing: 1125 interlaced lines become
    // 562.5, and 74250000 / (2200 * 562.5) gives 60.
    double lines = m.vTotal;
    if (m.modeFlags & RR_DoubleScan) lines *= 2;
    if (m.modeFlags & RR_Interlace) lines /= 2;
    if (m.dotClock == 0 || m.hTotal == 0 || lines <= 0) return 0;
    return static_cast<double>(m.dotClock) / (m.hTotal * lines);
}

}  // namespace

Window virtualRoot(Display* d, Window root) {
    const Atom vroot = XInternAtom(d, "__SWM_VROOT", False);
    Window rootRet = 0, parentRet = 0, *children = nullptr;
    unsigned int n = 0;
    Window found = root;
    if (!XQueryTree(d, root, &rootRet, &parentRet, &children, &n)) return root;
    // The first child that carries a usable property wins. One destroyed since XQueryTree makes
    // its property request fail and is passed over, as long as the installed X error handler
    // returns.
    for (unsigned int i = 0; i < n && found == root; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, children[i], vroot, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                               &data) == Success &&
            data) {
            // Xlib hands back format 32 data as an array of longs, which is what makes the cast to
            // Window right on 64-bit systems too.
            if (type == XA_WINDOW && format == 32 && count == 1) found = *reinterpret_cast<Window*>(data);
            XFree(data);
        }
    }
    if (children) XFree(children);
    return found;
}

double desktopScale(Display* dpy) {
    // Xlib owns this string, which it read when the display was opened, so it is not freed here.
    const char* resources = XResourceManagerString(dpy);
    if (!resources) return 1.0;
    double scale = 1.0;
    if (XrmDatabase db = XrmGetStringDatabase(resources)) {
        char* type = nullptr;
        XrmValue value{};
        if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
            char* end = nullptr;
            const double dpi = std::strtod(value.addr, &end);
            // Text with no leading number leaves end at the start, and the scale stays 1.0. The
            // value lives in the database, so it is parsed before that is destroyed.
            if (end != value.addr) scale = scaleFromDpi(dpi);
        }
        XrmDestroyDatabase(db);
    }
    return scale;
}

std::vector<MonitorRect> screenMonitors(Display* dpy, Window root, double scale) {
    std::vector<MonitorRect> out;
    int event = 0, error = 0, major = 0, minor = 0;
    if (XRRQueryExtension(dpy, &event, &error) && XRRQueryVersion(dpy, &major, &minor) &&
        (major > 1 || (major == 1 && minor >= 5))) {
        int n = 0;
        if (XRRMonitorInfo* m = XRRGetMonitors(dpy, root, True, &n)) {
            for (int i = 0; i < n; ++i) out.push_back({m[i].x, m[i].y, m[i].width, m[i].height, m[i].primary != 0, scale});
            XRRFreeMonitors(m);
        }
        // An empty RandR list is no answer yet: Xinerama is still asked.
        if (!out.empty()) return out;
    }
    if (XineramaQueryExtension(dpy, &event, &error) && XineramaIsActive(dpy)) {
        int n = 0;
        if (XineramaScreenInfo* s = XineramaQueryScreens(dpy, &n)) {
            // Xinerama has no primary; its first screen is the one the server treats as such.
            for (int i = 0; i < n; ++i) out.push_back({s[i].x_org, s[i].y_org, s[i].width, s[i].height, i == 0, scale});
            XFree(s);
        }
    }
    return out;
}

double refreshRateAt(Display* dpy, Window root, int cx, int cy) {
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // XRRGetScreenResourcesCurrent needs version 1.3; it returns what the server already knows,
    // without the slow probing of outputs.
    if (!XRRQueryExtension(dpy, &eventBase, &errorBase) || !XRRQueryVersion(dpy, &major, &minor) ||
        (major == 1 && minor < 3))
        return 0;
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, root);
    if (!res) return 0;
    double rate = 0, firstRate = 0;
    for (int i = 0; i < res->ncrtc && rate == 0; ++i) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(dpy, res, res->crtcs[i]);
        if (!crtc) continue;
        if (crtc->mode != None) {
            double r = 0;
            for (int k = 0; k < res->nmode; ++k)
                if (res->modes[k].id == crtc->mode) r = modeRate(res->modes[k]);
            // Holds the first rate that is not 0, so a leading CRTC without timings does not use
            // up the fallback.
            if (firstRate == 0) firstRate = r;
            // Right and bottom edges are exclusive: with two 1920-wide screens side by side, x =
            // 1920 is on the second. The casts keep the sums signed, so negative coordinates
            // compare correctly.
            const bool under = cx >= crtc->x && cy >= crtc->y && cx < crtc->x + static_cast<int>(crtc->width) &&
                               cy < crtc->y + static_cast<int>(crtc->height);
            // A mode without timings leaves rate at 0, so the search goes on and may end in the
            // fallback.
            if (under) rate = r;
        }
        XRRFreeCrtcInfo(crtc);
    }
    XRRFreeScreenResources(res);
    // A window off every CRTC (not mapped yet, or hosted somewhere odd) takes the first one's.
    return rate > 0 ? rate : firstRate;
}

}  // namespace velmora::x11
