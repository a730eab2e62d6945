// SPDX-License-Identifier: MIT
#include "host/screen_views.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace velmora {

// Turns a monitor layout and a window's rectangle into views, and the views into plans for the
// chosen monitors mode. clipMonitorsToWindow returns at least one view and exactly one primary;
// planViews draws on that, flagging only the primary's plan in Primary mode and taking its scale
// for the joined view in Span mode. The scale helpers replace unusable values with workable ones.
// An unknown mode number falls back to Each, whereas an unknown name gives nullopt.
MonitorsMode monitorsModeFromInt(long value) {
    switch (value) {
        case 1: return MonitorsMode::Primary;
        case 2: return MonitorsMode::Span;
        default: return MonitorsMode::Each;
    }
}

std::optional<MonitorsMode> monitorsModeFromName(const std::string& name) {
    if (name == "each") return MonitorsMode::Each;
    if (name == "primary") return MonitorsMode::Primary;
    if (name == "span") return MonitorsMode::Span;
    return std::nullopt;
}

// Views are in window coordinates: with 1920x1080 monitors at x 0 and 1920 and a window of that
// size at x 1920, the first monitor has no overlap and is dropped, and the second becomes the view
// at (0, 0).
std::vector<ViewRect> clipMonitorsToWindow(const std::vector<MonitorRect>& monitors, int windowX, int windowY,
                                           int windowWidth, int windowHeight, double fallbackScale) {
    std::vector<ViewRect> views;
    bool anyPrimary = false;
    // Edges are summed in 64 bits, as position plus size can exceed int; a negative window size
    // counts as 0.
    const long long wx0 = windowX, wy0 = windowY, wx1 = wx0 + std::max(windowWidth, 0),
                    wy1 = wy0 + std::max(windowHeight, 0);
    for (const MonitorRect& m : monitors) {
        if (m.width <= 0 || m.height <= 0) continue;
        const long long x0 = std::max<long long>(m.x, wx0), y0 = std::max<long long>(m.y, wy0);
        const long long x1 = std::min<long long>(static_cast<long long>(m.x) + m.width, wx1);
        const long long y1 = std::min<long long>(static_cast<long long>(m.y) + m.height, wy1);
        if (x1 <= x0 || y1 <= y0) continue;
        ViewRect v{static_cast<int>(x0 - wx0), static_cast<int>(y0 - wy0), static_cast<int>(x1 - x0),
                   static_cast<int>(y1 - y0), m.scale > 0 && std::isfinite(m.scale) ? m.scale : 1.0, m.primary,
                   x0 == m.x && y0 == m.y && x1 == static_cast<long long>(m.x) + m.width &&
                       y1 == static_cast<long long>(m.y) + m.height};
        // Monitors that show the same part of the window are merged into one view. The flags are
        // or-ed, while the scale stays that of the first.
        auto same = std::find_if(views.begin(), views.end(), [&](const ViewRect& o) {
            return o.x == v.x && o.y == v.y && o.width == v.width && o.height == v.height;
        });
        if (same != views.end()) {
            same->primary = same->primary || v.primary;
            same->wholeMonitor = same->wholeMonitor || v.wholeMonitor;
            anyPrimary = anyPrimary || v.primary;
            continue;
        }
        anyPrimary = anyPrimary || v.primary;
        views.push_back(v);
    }
    // With no monitor under the window, one primary view covers all of it, so callers need not
    // handle an empty list.
    if (views.empty()) return {ViewRect{0, 0, std::max(windowWidth, 0), std::max(windowHeight, 0), fallbackScale, true}};
    // Primary mode flags primary views only, so without this no plan would be flagged.
    if (!anyPrimary) views.front().primary = true;
    // One primary: the first that says so.
    bool seen = false;
    for (ViewRect& v : views) {
        if (v.primary && seen) v.primary = false;
        seen = seen || v.primary;
    }
    return views;
}

namespace {

bool overlap(const ViewRect& a, const ViewRect& b) {
    // Strict comparisons let views that merely share an edge count as separate.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

bool viewsShareOneSurface(const std::vector<ViewRect>& views) {
    for (std::size_t i = 0; i < views.size(); ++i)
        for (std::size_t j = i + 1; j < views.size(); ++j)
            if (overlap(views[i], views[j])) return false;
    return true;
}

std::vector<ViewPlan> planViews(const std::vector<ViewRect>& views, MonitorsMode mode) {
    std::vector<ViewPlan> plans;
    plans.reserve(views.size());
    for (const ViewRect& v : views) plans.push_back({v, mode != MonitorsMode::Primary || v.primary});
    // Joining takes at least two views and no overlap; otherwise each view keeps its own plan.
    if (mode != MonitorsMode::Span || views.size() < 2 || !viewsShareOneSurface(views)) return plans;
    // Grows to the bounding box, gaps included: 1920x1080 at (0, 0) and 1280x1024 at (1920, 0)
    // join to 3200x1080.
    ViewRect all = views.front();
    int x1 = all.x + all.width, y1 = all.y + all.height;
    for (const ViewRect& v : views) {
        all.x = std::min(all.x, v.x);
        all.y = std::min(all.y, v.y);
        x1 = std::max(x1, v.x + v.width);
        y1 = std::max(y1, v.y + v.height);
        if (v.primary) all.scale = v.scale;
        all.wholeMonitor = all.wholeMonitor && v.wholeMonitor;
    }
    all.width = x1 - all.x;
    all.height = y1 - all.y;
    all.primary = true;
    return {ViewPlan{all, true}};
}

double scaleFromDpi(double dpi) {
    if (!(dpi > 0) || !std::isfinite(dpi)) return 1.0;
    // Snaps to quarter steps: 110 dpi is about 1.146, times 4 is 4.58, which rounds to 5 and gives
    // 1.25.
    return std::clamp(std::round(dpi / 96.0 * 4.0) / 4.0, 0.5, 4.0);
}

double hudScale(const ViewRect& view, bool hosted) {
    const double scale = view.scale > 0 && std::isfinite(view.scale) ? view.scale : 1.0;
    // A hosted view that is not a whole monitor is fitted to 1024x768: 512x384 at scale 1 gives
    // 0.5. The outer min means this can only shrink the scale.
    if (hosted && !view.wholeMonitor && view.width > 0 && view.height > 0)
        return std::min(scale, std::min(view.width / 1024.0, view.height / 768.0));
    return scale;
}

int logicalExtent(int pixels, double scale) {
    // Negated so that NaN lands here too, not just zero and negative scales.
    if (!(scale > 0)) return std::max(pixels, 1);
    return std::max(1, static_cast<int>(std::lround(pixels / scale)));
}

std::optional<std::vector<MonitorRect>> parseMonitorsLayout(const std::string& text, std::string& error) {
    std::vector<MonitorRect> out;
    std::size_t pos = 0;
    auto number = [&](long lo, long hi, long& v) {
        const char* start = text.c_str() + pos;
        // strtol alone would accept leading blanks and signs. At the end of the text c_str()
        // supplies a zero byte, which is turned down here as well.
        if (*start < '0' || *start > '9') return false;  // no sign, no blank
        char* end = nullptr;
        // strtol reports overflow through errno but does not clear it, so an older error would
        // reject a good number.
        errno = 0;
        v = std::strtol(start, &end, 10);
        if (end == start || errno || v < lo || v > hi) return false;
        pos += static_cast<std::size_t>(end - start);
        return true;
    };
    auto expect = [&](char c) {
        if (pos >= text.size() || text[pos] != c) return false;
        ++pos;
        return true;
    };
    while (true) {
        long w = 0, h = 0, x = 0, y = 0;
        // The chain consumes the text from left to right and stops at the first mismatch. The
        // count test comes last, so a seventeenth monitor is parsed and then refused.
        if (!number(16, 8192, w) || !expect('x') || !number(16, 8192, h) || !expect('+') || !number(0, 8192, x) ||
            !expect('+') || !number(0, 8192, y) || out.size() >= 16) {
            error = "--monitors-layout wants WxH+X+Y[,WxH+X+Y...] (up to 16, sizes 16 to 8192), not \"" + text + "\"";
            return std::nullopt;
        }
        // out.empty() holds for the first entry alone, which makes the first monitor listed the
        // primary.
        out.push_back({static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h),
                       out.empty(), 1.0});
        if (pos == text.size()) break;
        // After a comma the loop parses another monitor, so a trailing comma is an error.
        if (!expect(',')) {
            error = "--monitors-layout wants WxH+X+Y[,WxH+X+Y...] (up to 16, sizes 16 to 8192), not \"" + text + "\"";
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace velmora
