// Test helper: a plain X window that stands for a preview pane or a screen-saver manager's
// window. Prints its id, then destroys the window when a line arrives on standard input.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>

int main(int argc, char** argv) {
    int w = argc > 1 ? std::atoi(argv[1]) : 200;
    int h = argc > 2 ? std::atoi(argv[2]) : 150;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    Window win = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, w, h, 0, 0, 0);  // black: drawing shows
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
