// SPDX-License-Identifier: MIT
#include "platform/gtk/vanished_window_errors.h"

#include <array>

// The wire-error hook is only declared in Xlib's extension-writer header (which defines min and
// max as macros: standard headers go first).
#include <X11/Xlibint.h>

namespace velmora::gtk {

namespace {

using WireToError = Bool (*)(Display*, XErrorEvent*, xError*);

Display* gDisplay = nullptr;
Window gWindow = 0;
bool gGone = false;
std::array<WireToError, 256> gPrevious{};  // by error code, as Xlib had them

Bool filter(Display* display, XErrorEvent* e, xError* wire) {
    if (!gGone && e->resourceid == gWindow && (e->error_code == BadWindow || e->error_code == BadDrawable))
        gGone = true;
    // Once the window is gone, whatever was made for it fails in turn (a pixmap, then a picture
    // of that pixmap), whatever the code; the dialog is ending anyway.
    if (gGone) return False;
    const WireToError next = gPrevious[e->error_code];
    return next ? next(display, e, wire) : True;
}

}  // namespace

VanishedWindowErrors::VanishedWindowErrors(Display* display, Window window) {
    if (!display || !window || gDisplay) return;
    gDisplay = display;
    gWindow = window;
    gGone = false;
    for (int code = 1; code < 256; ++code)
        gPrevious[static_cast<std::size_t>(code)] = XESetWireToError(display, code, filter);
}

VanishedWindowErrors::~VanishedWindowErrors() {
    if (!gDisplay || !gWindow) return;
    for (int code = 1; code < 256; ++code)
        XESetWireToError(gDisplay, code, gPrevious[static_cast<std::size_t>(code)]);
    gDisplay = nullptr;
    gWindow = 0;
}

}  // namespace velmora::gtk
