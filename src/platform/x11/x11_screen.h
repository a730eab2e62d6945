// SPDX-License-Identifier: MIT
#pragma once
#include <X11/Xlib.h>

#include <vector>

#include "host/screen_views.h"

namespace velmora::x11 {

// What the X server says about its screen, for the window and its views.

// Where hacks draw without a manager's window: the virtual root that a window manager or
// desktop marks with __SWM_VROOT on a child of the root, else the root itself.
Window virtualRoot(Display* d, Window root);

// The desktop's scaling as GTK and Qt take it: Xft.dpi from the resource database, not the
// physical size, which monitors often misreport.
double desktopScale(Display* dpy);

// The screen's monitors: XRandR 1.5's list (which xrandr --setmonitor edits), else Xinerama's;
// empty when the server knows neither.
std::vector<MonitorRect> screenMonitors(Display* dpy, Window root, double scale);

// The refresh rate of the CRTC showing root's point (x, y), else the first CRTC's (a window not
// mapped yet, or hosted somewhere odd); 0 when unknown (no XRandR 1.3, or modes without
// timings, as Xvfb reports).
double refreshRateAt(Display* dpy, Window root, int x, int y);

}  // namespace velmora::x11
