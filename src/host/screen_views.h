// SPDX-License-Identifier: MIT
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/saver_window.h"

namespace velmora {

// How the show uses several monitors: its own view on each, only on the primary one (the others
// stay black), or one view across the whole window. Stored as the integer of the setting.
enum class MonitorsMode { Each = 0, Primary = 1, Span = 2 };

// A value read from the settings file or the command line; anything unknown is Each.
MonitorsMode monitorsModeFromInt(long value);
std::optional<MonitorsMode> monitorsModeFromName(const std::string& name);  // each, primary, span

// A monitor in the coordinates of the screen the window lies on.
struct MonitorRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool primary = false;
    double scale = 1.0;
    bool operator==(const MonitorRect&) const = default;
};

// The monitors clipped to the window at (windowX, windowY) of windowWidth x windowHeight, in the
// window's own coordinates, in the order given. Monitors outside the window are dropped, and so
// are duplicates (mirrored outputs); the first view is primary when none of them is. Without
// monitor information, or when none meets the window, one view covers the window. A view is a
// whole monitor when the window covers all of that monitor.
std::vector<ViewRect> clipMonitorsToWindow(const std::vector<MonitorRect>& monitors, int windowX, int windowY,
                                           int windowWidth, int windowHeight, double fallbackScale = 1.0);

// What is drawn into one view: the show, or black.
struct ViewPlan {
    ViewRect rect;
    bool showsShow = true;
    bool operator==(const ViewPlan&) const = default;
};

// Whether the views lie side by side on one surface (the window's), rather than each on a
// surface of its own, at that surface's origin (so that they overlap in their coordinates).
bool viewsShareOneSurface(const std::vector<ViewRect>& views);

// Applies the setting to a window's views. Span joins views that share one surface into one
// covering their bounds (with the primary view's scale); views on surfaces of their own (they
// overlap in their coordinates) cannot be joined and stay as they are.
std::vector<ViewPlan> planViews(const std::vector<ViewRect>& views, MonitorsMode mode);

// The desktop's scaling from its dots per inch, in quarter steps between 0.5 and 4; 1 for a
// value that is missing or not a number.
double scaleFromDpi(double dpi);

// The HUD's scale in a view: the desktop's scaling, except that a manager's window smaller than
// its monitor and too small for the HUD at that scale (a preview) gets a faithful miniature of
// the HUD of a 1024 x 768 screen, the smallest the layout is made for: scaled by its width over
// 1024, or by its height over 768 where that is less (a wide preview), so that the panel and
// description stay inside. A window that covers its monitor shows the HUD as run mode does.
double hudScale(const ViewRect& view, bool hosted);

// The size the HUD is laid out in for a view: its pixels over the HUD scale, at least 1.
int logicalExtent(int pixels, double scale);

// "WxH+X+Y,..." as --monitors-layout takes it; the first monitor is the primary one.
std::optional<std::vector<MonitorRect>> parseMonitorsLayout(const std::string& text, std::string& error);

}  // namespace velmora
