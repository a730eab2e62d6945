// SPDX-License-Identifier: MIT
// Small X client chores for the dialog tests, which run on an X server without a window manager.
//   velmora_test_x_helper close WINDOW_ID   asks the window to close as a close box does
//                                           (WM_DELETE_WINDOW)
//   velmora_test_x_helper hold              keeps a connection open until stdin closes, so the
//                                           server does not reset between dialogs
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int closeWindow(Display* dpy, const char* arg) {
    char* end = nullptr;
    const unsigned long id = std::strtoul(arg, &end, 0);
    if (!end || *end || id == 0) {
        std::fprintf(stderr, "velmora_test_x_helper: bad window id %s\n", arg);
        return 2;
    }
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = id;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, id, False, NoEventMask, &ev);
    XSync(dpy, False);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool close = argc == 3 && std::strcmp(argv[1], "close") == 0;
    const bool hold = argc == 2 && std::strcmp(argv[1], "hold") == 0;
    if (!close && !hold) {
        std::fprintf(stderr, "usage: velmora_test_x_helper close WINDOW_ID | hold\n");
        return 2;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "velmora_test_x_helper: cannot open the display\n");
        return 1;
    }
    int status = 0;
    if (close) {
        status = closeWindow(dpy, argv[2]);
    } else {
        std::printf("ready\n");
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
    }
    XCloseDisplay(dpy);
    return status;
}
