// SPDX-License-Identifier: MIT
// Monitors to views, the setting's three choices, and the HUD's scale.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/screen_views.h"

namespace velmora {
namespace {

// Checks the steps from a monitor layout to what is drawn, with plain values and no real screen.
// Monitors in desktop coordinates are clipped to the window and become views in window
// coordinates, and planViews then applies the user's setting to those views. The HUD's scale
// follows from a view's size and scale, and logicalExtent converts pixels with it. Separate
// parsers read the setting's values and the layout argument, and the tests fix how each treats bad
// input.
TEST(ScreenViews, MonitorsClippedToTheWindow) {
    struct Case {
        const char* what;
        std::vector<MonitorRect> monitors;
        int wx, wy, ww, wh;
        std::vector<ViewRect> views;
    };
    // The fifth value marks the primary monitor and the sixth is its scale. In a view the scale
    // comes first, then the primary mark, then the whole-monitor mark, which is false when left
    // out.
    const MonitorRect left{0, 0, 1920, 1080, true, 1.0}, right{1920, 0, 1920, 1080, false, 2.0};
    // For the window across the seam, x runs from 1800 to 2200. The left monitor ends at 1920,
    // which gives 120 pixels at view x 0, and the right one gets the other 280 at view x 120. A
    // window at -10,-10 sees the monitor's corner at 10,10 in its own coordinates.
    const Case cases[] = {
        {"two side by side", {left, right}, 0, 0, 3840, 1080,
         {{0, 0, 1920, 1080, 1.0, true, true}, {1920, 0, 1920, 1080, 2.0, false, true}}},
        {"no monitor information", {}, 0, 0, 800, 600, {{0, 0, 800, 600, 1.0, true}}},
        {"a window on the right monitor only", {left, right}, 2000, 100, 640, 480, {{0, 0, 640, 480, 2.0, true}}},
        {"a window across the seam", {left, right}, 1800, 0, 400, 300,
         {{0, 0, 120, 300, 1.0, true}, {120, 0, 280, 300, 2.0, false}}},
        {"no monitor meets the window", {left}, 5000, 0, 100, 100, {{0, 0, 100, 100, 1.0, true}}},
        {"mirrored outputs count once", {left, {0, 0, 1920, 1080, false, 1.0}}, 0, 0, 1920, 1080,
         {{0, 0, 1920, 1080, 1.0, true, true}}},
        {"a window larger than its monitor covers it", {left}, -10, -10, 2000, 1200,
         {{10, 10, 1920, 1080, 1.0, true, true}}},
        {"no primary: the first becomes it", {{0, 0, 100, 100, false, 1.0}, {100, 0, 100, 100, false, 1.0}}, 0, 0, 200,
         100, {{0, 0, 100, 100, 1.0, true, true}, {100, 0, 100, 100, 1.0, false, true}}},
        {"empty and bad monitors skipped",
         {{0, 0, 0, 1080, true, 1.0}, {0, 0, 640, 480, false, std::numeric_limits<double>::quiet_NaN()}}, 0, 0, 640,
         480, {{0, 0, 640, 480, 1.0, true, true}}},
    };
    // With no usable monitor the result is one primary view over the whole window at scale 1,
    // without the whole-monitor mark. In the last case the zero-width primary is dropped, and the
    // other monitor is kept with its NaN scale replaced by 1 and becomes the primary.
    for (const Case& c : cases)
        EXPECT_EQ(clipMonitorsToWindow(c.monitors, c.wx, c.wy, c.ww, c.wh), c.views) << c.what;
}

TEST(ScreenViews, SettingPlansTheViews) {
    // The primary is deliberately the second view, so a plan that simply picked the first would
    // fail.
    const std::vector<ViewRect> two{{0, 0, 1920, 1080, 1.0, false}, {1920, 0, 1920, 1080, 2.0, true}};
    EXPECT_EQ(planViews(two, MonitorsMode::Each),
              (std::vector<ViewPlan>{{two[0], true}, {two[1], true}}));
    EXPECT_EQ(planViews(two, MonitorsMode::Primary),
              (std::vector<ViewPlan>{{two[0], false}, {two[1], true}}));
    // The joined view is 1920 + 1920 = 3840 wide and takes the scale 2.0, which is both the
    // primary's and the larger one.
    EXPECT_EQ(planViews(two, MonitorsMode::Span),
              (std::vector<ViewPlan>{{ViewRect{0, 0, 3840, 1080, 2.0, true}, true}}));
    // Spanning whole monitors is a whole-monitor view; one part of a monitor among them is not.
    const std::vector<ViewRect> whole{{0, 0, 1920, 1080, 1.0, true, true}, {1920, 0, 1920, 1080, 1.0, false, true}};
    EXPECT_TRUE(planViews(whole, MonitorsMode::Span).front().rect.wholeMonitor);
    std::vector<ViewRect> part = whole;
    part[1].wholeMonitor = false;
    EXPECT_FALSE(planViews(part, MonitorsMode::Span).front().rect.wholeMonitor);
    // Surfaces of their own (each view at its surface's origin) cannot be joined.
    const std::vector<ViewRect> surfaces{{0, 0, 1920, 1080, 1.0, true}, {0, 0, 1280, 1024, 1.0, false}};
    // Span then gives the same plan as Each.
    EXPECT_EQ(planViews(surfaces, MonitorsMode::Span),
              (std::vector<ViewPlan>{{surfaces[0], true}, {surfaces[1], true}}));
    const std::vector<ViewRect> one{{0, 0, 640, 480, 1.0, true}};
    // With a single view the setting makes no difference.
    for (MonitorsMode m : {MonitorsMode::Each, MonitorsMode::Primary, MonitorsMode::Span})
        EXPECT_EQ(planViews(one, m), (std::vector<ViewPlan>{{one[0], true}}));
}

TEST(ScreenViews, SettingValues) {
    EXPECT_EQ(monitorsModeFromInt(0), MonitorsMode::Each);
    EXPECT_EQ(monitorsModeFromInt(1), MonitorsMode::Primary);
    EXPECT_EQ(monitorsModeFromInt(2), MonitorsMode::Span);
    // Numbers outside 0 to 2 fall back to Each, whereas an unknown name, or one in the wrong case,
    // gives no value and leaves the choice to the caller.
    for (long odd : {-1L, 3L, 100L}) EXPECT_EQ(monitorsModeFromInt(odd), MonitorsMode::Each) << odd;
    EXPECT_EQ(monitorsModeFromName("span"), MonitorsMode::Span);
    EXPECT_EQ(monitorsModeFromName("Span"), std::nullopt);
}

TEST(ScreenViews, Scales) {
    struct DpiCase {
        double dpi, scale;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The scale is dpi / 96 rounded to the nearest quarter and held between 0.5 and 4: 110 / 96 is
    // about 1.15 and becomes 1.25, while 100 / 96 is about 1.04 and becomes 1. Zero, negative and
    // NaN readings give 1. Quarters are exact in binary, so plain equality works.
    for (DpiCase c : {DpiCase{96, 1}, {192, 2}, {144, 1.5}, {120, 1.25}, {110, 1.25}, {100, 1}, {72, 0.75},
                      {10, 0.5}, {1000, 4}, {0, 1}, {-96, 1}, {nan, 1}})
        EXPECT_EQ(scaleFromDpi(c.dpi), c.scale) << c.dpi;

    // A preview takes the smallest of width / 1024, height / 768 and the view's own scale. For
    // 400x225 that is 225 / 768, about 0.29, against 400 / 1024, about 0.39. At 3840x2160 both
    // ratios exceed 2, so the view's scale is the limit.
    EXPECT_DOUBLE_EQ(hudScale({0, 0, 400, 225, 1.0, true}, true), 225 / 768.0);  // wide: by its height
    EXPECT_DOUBLE_EQ(hudScale({0, 0, 695, 390, 2.0, true}, true), 390 / 768.0);
    EXPECT_DOUBLE_EQ(hudScale({0, 0, 320, 240, 1.0, true}, true), 320 / 1024.0);
    EXPECT_DOUBLE_EQ(hudScale({0, 0, 1280, 600, 1.0, true}, true), 600 / 768.0);
    EXPECT_DOUBLE_EQ(hudScale({0, 0, 1280, 720, 1.5, true}, true), 720 / 768.0);
    EXPECT_DOUBLE_EQ(hudScale({0, 0, 3840, 2160, 2.0, true}, true), 2.0);
    EXPECT_DOUBLE_EQ(hudScale({0, 0, 400, 225, 1.0, true}, false), 1.0);  // run mode keeps its pixels
    EXPECT_DOUBLE_EQ(hudScale({0, 0, 3840, 2160, 2.0, true}, false), 2.0);
    // A manager's window that covers its monitor is no preview: the HUD as in run mode.
    EXPECT_DOUBLE_EQ(hudScale({0, 0, 1280, 720, 1.0, true, true}, true), 1.0);
    EXPECT_DOUBLE_EQ(hudScale({0, 0, 1280, 720, 1.5, true, true}, true), 1.5);
    EXPECT_DOUBLE_EQ(hudScale({0, 0, 800, 600, 1.0, true, true}, true), 1.0);

    // Pixels divided by the scale, rounded to the nearest whole number and never below 1: 1366 /
    // 1.25 = 1092.8 gives 1093.
    EXPECT_EQ(logicalExtent(3840, 2.0), 1920);
    EXPECT_EQ(logicalExtent(400, 225 / 768.0), 1365);
    EXPECT_EQ(logicalExtent(225, 225 / 768.0), 768);
    EXPECT_EQ(logicalExtent(1366, 1.25), 1093);
    EXPECT_EQ(logicalExtent(0, 1.0), 1);
}

TEST(ScreenViews, MonitorsLayoutArgument) {
    std::string error;
    auto two = parseMonitorsLayout("1920x1080+0+0,1280x1024+1920+56", error);
    ASSERT_TRUE(two) << error;
    // The first monitor listed becomes the primary, and both get scale 1.
    EXPECT_EQ(*two, (std::vector<MonitorRect>{{0, 0, 1920, 1080, true, 1.0}, {1920, 56, 1280, 1024, false, 1.0}}));
    // The whole text must match, so a trailing comma or space, a missing offset, a negative offset
    // and a wrong separator are all refused, as is a size of 8x8.
    for (const char* bad : {"", "1920x1080", "1920x1080+0", "1920x1080+0+0,", "1920x1080+-5+0", "8x8+0+0",
                            "1920x1080+0+0 ", "axb+0+0", "1920x1080+0+0;640x480+0+0"}) {
        // Cleared so that the message has to come from this bad value and not from the one before.
        error.clear();
        EXPECT_FALSE(parseMonitorsLayout(bad, error)) << bad;
        EXPECT_NE(error.find("--monitors-layout"), std::string::npos) << bad;
    }
}

}  // namespace
}  // namespace velmora
