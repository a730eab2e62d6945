// SPDX-License-Identifier: MIT
// The floor of a frame: a full-screen GLX window that clears its colour and draws one textured
// sphere, culled, of the size velmora3d's globe has on that screen (its camera and lens), then
// swaps, as fast as it can until it is stopped. bench/bench.py runs it beside the two savers,
// under the same swap counter, so its CPU per swapped frame is what a frame of the globe alone
// costs on this machine.
//   floor [--texture W] [--bilinear] [--depth] [--clear-only]
//     --texture W   the picture's width in texels (height W/2), with its mipmaps (default 2048)
//     --bilinear    plain filtering instead of trilinear
//     --depth       a depth buffer cleared and tested each frame, as a depth-tested globe needs
//     --clear-only  no sphere: what clearing and swapping alone cost
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <math.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static volatile sig_atomic_t stopping = 0;
static void on_signal(int sig) {
    (void)sig;
    stopping = 1;
}

// The globe's sphere: 32 slices and stacks, radius 0.5, texture coordinates as velmora3d's.
static void emit_sphere(void) {
    const int slices = 32, stacks = 32;
    for (int i = 0; i < stacks; ++i) {
        glBegin(GL_TRIANGLE_STRIP);
        for (int j = 0; j <= slices; ++j)
            for (int k = 0; k < 2; ++k) {
                const int ii = i + k;
                const double phi = (90.0 - 180.0 * ii / stacks) * M_PI / 180, theta = 360.0 * j / slices * M_PI / 180;
                const double nx = cos(phi) * sin(theta), ny = sin(phi), nz = cos(phi) * cos(theta);
                glTexCoord2f((float)j / slices, 1.0f - (float)ii / stacks);
                glVertex3d(0.5 * nx, 0.5 * ny, 0.5 * nz);
            }
        glEnd();
    }
}

// A picture with detail at every scale (so that no level is flat), and its mipmaps.
static void upload_texture(int w, int h) {
    unsigned char* level = malloc((size_t)w * h * 4);
    if (!level) exit(1);
    unsigned state = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            state = state * 1103515245u + 12345u;
            unsigned char* p = level + ((size_t)y * w + x) * 4;
            p[0] = (unsigned char)((x * 255) / w);
            p[1] = (unsigned char)((y * 255) / h);
            p[2] = (unsigned char)(state >> 24);
            p[3] = 255;
        }
    for (int lv = 0;; ++lv) {
        glTexImage2D(GL_TEXTURE_2D, lv, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, level);
        if (w == 1 && h == 1) break;
        const int nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
        // Each texel of the next level averages the 2x2 below it (a side of 1 repeats its texel).
        for (int y = 0; y < nh; ++y)
            for (int x = 0; x < nw; ++x) {
                const int x0 = 2 * x < w ? 2 * x : w - 1, x1 = 2 * x + 1 < w ? 2 * x + 1 : w - 1;
                const int y0 = 2 * y < h ? 2 * y : h - 1, y1 = 2 * y + 1 < h ? 2 * y + 1 : h - 1;
                for (int c = 0; c < 4; ++c) {
                    const int sum = level[((size_t)y0 * w + x0) * 4 + c] + level[((size_t)y0 * w + x1) * 4 + c] +
                                    level[((size_t)y1 * w + x0) * 4 + c] + level[((size_t)y1 * w + x1) * 4 + c];
                    level[((size_t)y * nw + x) * 4 + c] = (unsigned char)(sum / 4);
                }
            }
        w = nw;
        h = nh;
    }
    free(level);
}

int main(int argc, char** argv) {
    int texture = 2048, bilinear = 0, depth = 0, sphere = 1;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--texture") && i + 1 < argc) texture = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--bilinear")) bilinear = 1;
        else if (!strcmp(argv[i], "--depth")) depth = 1;
        else if (!strcmp(argv[i], "--clear-only")) sphere = 0;
        else {
            fprintf(stderr, "usage: floor [--texture W] [--bilinear] [--depth] [--clear-only]\n");
            return 2;
        }
    }
    if (texture < 2 || (texture & (texture - 1))) {
        fprintf(stderr, "floor: --texture takes a power of two\n");
        return 2;
    }
    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "floor: no X display\n");
        return 1;
    }
    int attrs[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                   GLX_DEPTH_SIZE, depth ? 24 : 0, None};
    XVisualInfo* vi = glXChooseVisual(dpy, DefaultScreen(dpy), attrs);
    if (!vi) {
        fprintf(stderr, "floor: no GLX visual\n");
        return 1;
    }
    const int width = DisplayWidth(dpy, vi->screen), height = DisplayHeight(dpy, vi->screen);
    const Window root = RootWindow(dpy, vi->screen);
    XSetWindowAttributes swa;
    swa.colormap = XCreateColormap(dpy, root, vi->visual, AllocNone);
    swa.override_redirect = True;
    swa.border_pixel = 0;
    const Window win = XCreateWindow(dpy, root, 0, 0, (unsigned)width, (unsigned)height, 0, vi->depth, InputOutput,
                                     vi->visual, CWColormap | CWOverrideRedirect | CWBorderPixel, &swa);
    XMapRaised(dpy, win);
    GLXContext ctx = glXCreateContext(dpy, vi, NULL, True);
    if (!ctx || !glXMakeCurrent(dpy, win, ctx)) {
        fprintf(stderr, "floor: no GL context\n");
        return 1;
    }
    signal(SIGTERM, on_signal);
    signal(SIGINT, on_signal);

    // velmora3d's lens: the projection's x scale is 4 x 96 / 254 whatever the width (its focal
    // length follows the view's width), the camera 1.75 out and 0.3 up, looking at the centre.
    const double near = 0.1, hx = near * 254.0 / (4 * 96), hy = hx * height / width;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-hx, hx, -hy, hy, near, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const double distance = sqrt(1.75 * 1.75 + 0.3 * 0.3);
    glTranslated(0, 0, -distance);
    glRotated(atan2(0.3, 1.75) * 180 / M_PI, 1, 0, 0);

    GLuint tex;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    upload_texture(texture, texture / 2);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, bilinear ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    if (depth) glEnable(GL_DEPTH_TEST);
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    emit_sphere();
    glEndList();
    glClearColor(0, 0, 0, 1);

    for (double turn = 0; !stopping; turn += 0.25) {
        glClear(depth ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT);
        if (sphere) {
            glPushMatrix();
            glRotated(turn, 0, 1, 0);
            glCallList(list);
            glPopMatrix();
        }
        glXSwapBuffers(dpy, win);
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
        }
    }
    glXMakeCurrent(dpy, None, NULL);
    glXDestroyContext(dpy, ctx);
    XCloseDisplay(dpy);
    return 0;
}
