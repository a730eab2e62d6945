// SPDX-License-Identifier: MIT
// Test helper: a plain X window that stands for a preview pane or a screen-saver manager's
// window. Prints its id, then destroys the window when a line arrives on standard input.
// With "vroot" after the size it marks itself as the screen's virtual root, as some desktops do;
// with "inputonly" it is an InputOnly window, which nothing can be drawn in.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <poll.h>
#include <unistd.h>

int main(int argc, char** argv) {
    int w = argc > 1 ? std::atoi(argv[1]) : 200;
    int h = argc > 2 ? std::atoi(argv[2]) : 150;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    const std::string kind = argc > 3 ? argv[3] : "";
    Window win = kind == "inputonly"
                     ? XCreateWindow(d, DefaultRootWindow(d), 10, 10, w, h, 0, 0, InputOnly, CopyFromParent, 0, nullptr)
                     : XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, w, h, 0, 0, 0);  // black: drawing shows
    if (kind == "vroot")
        XChangeProperty(d, win, XInternAtom(d, "__SWM_VROOT", False), XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&win), 1);
    XMapWindow(d, win);
    XSync(d, False);
    std::printf("%lu\n", win);
    std::fflush(stdout);
    char line[64];
    pollfd p{0, POLLIN, 0};
    while (poll(&p, 1, 100) == 0) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
        }
    }
    if (read(0, line, sizeof line) < 0) return 1;
    XDestroyWindow(d, win);
    XSync(d, False);
    usleep(200000);
    XCloseDisplay(d);
    return 0;
}
