// SPDX-License-Identifier: MIT
#include "show/meridian_labels.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/numerics.h"
#include "show/show_fixture.h"

namespace velmora {
namespace {

using test::makeShowForm;

// Entries are numbered from 1, as in NextLabelSlot and LabelOrder, while the array starts at 0:
// entry 1 is element 0. The reference lets tests edit the entry in place.
MeridianLabel& entry(MainForm& f, int n) { return f.state.MeridianLabels[static_cast<std::size_t>(n - 1)]; }
// Goes through the checked lookup, which throws on a bad handle, so it must not be called for an
// entry whose LabelText has been set to -1.
HudText& labelText(MainForm& f, int n) { return f.text(entry(f, n).LabelText); }

// Keeps only the first `count` sites, at the given meridians, so a test controls who enters.
void useSites(MainForm& f, const std::vector<std::int32_t>& meridians) {
    // The list and WonderCount change together so they agree. The remaining sites keep their names
    // and proxies from the form, and only their meridians are overwritten.
    f.state.Zuruzod.resize(meridians.size());
    f.state.WonderCount = static_cast<std::int32_t>(meridians.size());
    for (std::size_t i = 0; i < meridians.size(); ++i) f.state.Zuruzod[i].Meridian = meridians[i];
}

// Where the layout puts a label for site e: 10 pixels right of and above the projected marker.
Vec2 placedAt(MainForm& f, int e) {
    // Projected y grows upwards and label y downwards, hence the subtraction from the view height:
    // with a height of 720 and p.y of 300 the marker is at 420 and the label at 410. The order of
    // the operations and the rounding to single matter, since tests compare the result exactly.
    Scene::Projected p = f.scene.project(f.scene.markerWorldPosition(e));
    return {test::singleRounded(p.x + 10.0), test::singleRounded((f.scene.viewHeight - 10.0) - p.y)};
}

// Sets up a label that has finished fading in, without running a layout. Only PendingY is written
// to the entry; its site and OffsetY stay as they were.
void showLabel(MainForm& f, int n, double y, int pendingY = 0) {
    HudText& t = labelText(f, n);
    t.visible = true;
    t.modulate.a = 1;
    t.position = {500, y};
    entry(f, n).PendingY = pendingY;
}

// m is the meridian handed to the layout and site the meridian of the only site.
struct MarkCase {
    std::int32_t m, site;
    bool marked;
};

// The limit is inclusive on both sides and measured the short way round: from 350 to 20 is 20 +
// 360 - 350 = 30 and is marked, while 21 is 31 away and is not. The same holds downwards, with 340
// seen from 10.
TEST(LayoutMeridianLabels, MarksSitesWithinThirtyDegreesAcrossTheSeam) {
    const MarkCase cases[] = {
        {0, 350, true}, {0, 40, false}, {0, 30, true},   {0, 31, false},  {0, 330, true},
        {0, 329, false}, {350, 20, true}, {350, 21, false}, {359, 29, true}, {10, 340, true},
        {10, 339, false}, {180, 0, false}, {244, 251, true}, {244, 272, true}, {244, 214, true},
        {244, 213, false},
    };
    for (const MarkCase& c : cases) {
        // Each case needs a fresh form, because a marker left visible by the previous case would
        // count as already labelled.
        auto form = makeShowForm();
        MainForm& f = *form;
        useSites(f, {c.site});
        LayoutMeridianLabels(f, c.m, 5.0);
        SCOPED_TRACE(testing::Message() << "m " << c.m << " site " << c.site);
        EXPECT_EQ(f.scene.markers[0].visible, c.marked);
        EXPECT_EQ(labelText(f, 1).visible, c.marked);
        // A site that enters uses up entry 1 and moves the next slot to 2; otherwise no slot is
        // spent.
        EXPECT_EQ(f.state.NextLabelSlot, c.marked ? 2 : 1);
        if (c.marked) {
            EXPECT_EQ(labelText(f, 1).text, f.state.Zuruzod[0].Name);
        }
    }
}

TEST(LayoutMeridianLabels, PlacesANewLabelNextToItsSiteAndHidesLeavingMarkers) {
    auto form = makeShowForm();
    MainForm& f = *form;
    useSites(f, {100, 200});
    f.scene.markers[1].visible = true;  // left over from an earlier window
    LayoutMeridianLabels(f, 110, 12.5);

    EXPECT_TRUE(f.scene.markers[0].visible);
    EXPECT_FALSE(f.scene.markers[1].visible);
    const MeridianLabel& l = entry(f, 1);
    const HudText& t = labelText(f, 1);
    const Vec2 at = placedAt(f, 0);
    EXPECT_EQ(t.position.x, at.x);
    EXPECT_EQ(t.position.y, at.y);
    // Placement leaves the label fully transparent. UpdateMeridianLabels raises the alpha later,
    // counting from StartTime.
    EXPECT_EQ(t.modulate.a, 0.0f);
    EXPECT_EQ(l.SiteIndex, 0);
    EXPECT_EQ(l.StartTime, 12.5);
    EXPECT_EQ(l.OffsetY, 0);
    EXPECT_EQ(l.PendingY, 0);

    // A site that stays in the window is not labelled again.
    LayoutMeridianLabels(f, 111, 13.0);
    // The marker's visibility is what remembers that a site is already labelled. The window moved
    // by one degree, yet no slot was used and the fade clock did not restart.
    EXPECT_EQ(f.state.NextLabelSlot, 2);
    EXPECT_EQ(entry(f, 1).StartTime, 12.5);
}

TEST(LayoutMeridianLabels, HandsOutEntriesCyclicallyAndTakesOverTheEighth) {
    auto form = makeShowForm();
    MainForm& f = *form;
    // All eight sites lie within 30 degrees of meridian 3, one more than there are entries.
    useSites(f, {0, 1, 2, 3, 4, 5, 6, 7});
    f.scene.markers[7].visible = true;  // kept out of the first layout
    LayoutMeridianLabels(f, 3, 1.0);
    for (int n = 1; n <= 7; ++n) {
        EXPECT_EQ(entry(f, n).SiteIndex, n - 1);
        EXPECT_TRUE(labelText(f, n).visible);
    }
    // After entry 7 the next slot wraps to 1.
    EXPECT_EQ(f.state.NextLabelSlot, 1);

    // Full alpha first, so that the zero checked below can only come from the takeover.
    labelText(f, 1).modulate.a = 1;
    // With its marker hidden, site 7 counts as entering, while the other seven stay marked and ask
    // for nothing. It gets entry 1 although that label is still showing site 0.
    f.scene.markers[7].visible = false;
    LayoutMeridianLabels(f, 3, 2.0);
    EXPECT_EQ(entry(f, 1).SiteIndex, 7);
    EXPECT_EQ(labelText(f, 1).text, f.state.Zuruzod[7].Name);
    EXPECT_EQ(labelText(f, 1).modulate.a, 0.0f) << "the taken-over label fades in afresh";
    EXPECT_EQ(entry(f, 1).StartTime, 2.0);
    EXPECT_EQ(f.state.NextLabelSlot, 2);
}

struct SortCase {
    std::array<double, 7> y;        // label position y of entries 1..7
    std::array<int, 7> pending;
    std::array<std::uint8_t, 7> start;
    std::array<std::uint8_t, 7> expected;
};

// The sort key is position.y + PendingY, the place a label is heading for. The smallest remaining
// key is swapped into place, not inserted: with keys 5, 5, 1 the order becomes 3, 2, 1, where an
// insertion would give 3, 1, 2. Pushes depend on this order, so a stable sort would change which
// of two tied labels moves.
TEST(SortLabelOrder, SelectionSortThatSwaps) {
    const SortCase cases[] = {
        // Strictly falling keys reverse the order.
        {{50, 40, 30, 20, 10, 0, -10}, {}, {1, 2, 3, 4, 5, 6, 7}, {7, 6, 5, 4, 3, 2, 1}},
        // Equal keys: nothing is strictly smaller, nothing moves.
        {{5, 5, 5, 5, 5, 5, 5}, {}, {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7}},
        {{5, 5, 5, 5, 5, 5, 5}, {}, {7, 6, 5, 4, 3, 2, 1}, {7, 6, 5, 4, 3, 2, 1}},
        // The swap carries entry 1 behind entry 2 although their keys are equal.
        {{5, 5, 1, 9, 9, 9, 9}, {}, {1, 2, 3, 4, 5, 6, 7}, {3, 2, 1, 4, 5, 6, 7}},
        // The key includes PendingY: entry 1 is heading to 40, above entry 2 at 50.
        {{100, 50, 60, 70, 80, 90, 95}, {-60, 0, 0, 0, 0, 0, 0}, {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7}},
        {{100, 50, 60, 70, 80, 90, 95}, {0, 0, 0, 0, 0, 0, 0}, {1, 2, 3, 4, 5, 6, 7}, {2, 3, 4, 5, 6, 7, 1}},
        // Fractional keys, and a start order that is not the identity.
        {{10.5, 10.25, 300, 0.75, 0.5, 200, 100}, {}, {3, 1, 2, 7, 6, 5, 4}, {5, 4, 2, 1, 7, 6, 3}},
    };
    for (const SortCase& c : cases) {
        auto form = makeShowForm();
        MainForm& f = *form;
        for (int n = 1; n <= 7; ++n) {
            labelText(f, n).position.y = c.y[static_cast<std::size_t>(n - 1)];
            entry(f, n).PendingY = c.pending[static_cast<std::size_t>(n - 1)];
        }
        // The previous order is an input too, since it decides how ties come out.
        f.state.LabelOrder = c.start;
        SortLabelOrder(f);
        EXPECT_EQ(f.state.LabelOrder, c.expected);
    }
}

TEST(SortLabelOrder, HiddenLabelsTakePartAndABrokenOrderIsRepaired) {
    auto form = makeShowForm();
    MainForm& f = *form;
    showLabel(f, 1, 300);
    showLabel(f, 2, 200);
    for (int n = 3; n <= 7; ++n) labelText(f, n).position.y = 250;
    // Entry 1 is listed twice, and 9 and 0 name no entry, so 2, 3 and 4 are missing. Sorting from
    // a plain 1 to 7 gives the expected result: 2 has key 200, entries 3 to 7 tie at 250, and 1
    // comes last at 300.
    f.state.LabelOrder = {1, 1, 9, 0, 5, 6, 7};
    SortLabelOrder(f);
    EXPECT_EQ(f.state.LabelOrder, (std::array<std::uint8_t, 7>{2, 3, 4, 5, 6, 7, 1}));
}

struct PushCase {
    const char* what;
    // Existing visible labels: entry number and key relative to the new label (positive is below).
    std::vector<std::pair<int, double>> existing;
    bool hidden;  // the existing labels are hidden instead
    // Expected OffsetY (= PendingY) of the existing entries, in the same order.
    std::vector<int> pushes;
};

// For each neighbouring pair, g is the lower key minus the upper key, cut towards zero. Below 10,
// the label farther from the new one is pushed by 11 - g. With labels at -4 and -6, the first has
// g = 4 and moves 7 to -11; the second then has g = -11 + 6 = -5 and moves 16 to -22. At g = 10
// nothing moves.
TEST(LayoutMeridianLabels, PushesNeighboursApart) {
    const PushCase cases[] = {
        {"upper label 4 px above", {{2, -4}}, false, {-7}},
        {"upper label 4.7 px above: g cut to 4", {{2, -4.7}}, false, {-7}},
        {"upper label 10 px above is far enough", {{2, -10}}, false, {0}},
        {"upper label 9.5 px above: g 9", {{2, -9.5}}, false, {-2}},
        {"lower label 4 px below", {{2, 4}}, false, {7}},
        // Equal keys: the swapping sort leaves the new label below, so the old one moves up.
        {"same key", {{2, 0}}, false, {-11}},
        {"hidden labels never push or get pushed", {{2, -4}}, true, {0}},
        // The pushed label's new key is compared with the next one: g = -5 gives 16.
        {"push travels up", {{2, -4}, {3, -6}, {4, -8}}, false, {-7, -16, -25}},
        {"push travels down", {{2, 4}, {3, 6}, {4, 8}}, false, {7, 16, 25}},
        {"negative fraction cut towards zero", {{2, -4}, {3, -5.5}}, false, {-7, -16}},
        {"far pair skipped, walk goes on", {{2, -30}, {3, -35}}, false, {0, -6}},
        {"both directions", {{2, -3}, {3, 2}}, false, {-8, 9}},
    };
    for (const PushCase& c : cases) {
        auto form = makeShowForm();
        MainForm& f = *form;
        // A single site means a single new label, which takes entry 1. That is why the existing
        // labels in the table start at entry 2.
        useSites(f, {100});
        const Vec2 at = placedAt(f, 0);
        for (auto [n, dy] : c.existing) {
            showLabel(f, n, toSingle(at.y + dy));
            labelText(f, n).visible = !c.hidden;
        }
        LayoutMeridianLabels(f, 100, 3.0);
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(labelText(f, 1).visible);
        for (std::size_t i = 0; i < c.existing.size(); ++i) {
            const MeridianLabel& l = entry(f, c.existing[i].first);
            EXPECT_EQ(l.OffsetY, c.pushes[i]) << "entry " << c.existing[i].first;
            // A push is only recorded by the layout, so the whole distance is still pending and
            // both fields agree.
            EXPECT_EQ(l.PendingY, c.pushes[i]) << "entry " << c.existing[i].first;
        }
        EXPECT_EQ(entry(f, 1).OffsetY, 0) << "the new label stays put";
    }
}

// The old label is 4 px above and is pushed up by 7, so the keys end 4 + 7 = 11 apart. Fractions
// are cut from g and survive in the distance: 4.7 px would end as 11.7.
TEST(LayoutMeridianLabels, PushLeavesWholePixelKeysElevenApart) {
    auto form = makeShowForm();
    MainForm& f = *form;
    useSites(f, {100});
    const Vec2 at = placedAt(f, 0);
    showLabel(f, 2, at.y - 4);
    LayoutMeridianLabels(f, 100, 3.0);
    EXPECT_FLOAT_EQ(static_cast<float>(labelText(f, 1).position.y + entry(f, 1).PendingY -
                                       (labelText(f, 2).position.y + entry(f, 2).PendingY)),
                    11.0f);
}

// Each test starts with one site, labelled in entry 1 at time 10.0, so fade times count from
// there. baseY is left unrounded: a test adds its offset first and rounds once, as needed for an
// exact match.
class UpdateLabels : public testing::Test {
protected:
    void SetUp() override {
        form = makeShowForm();
        useSites(*form, {100});
        LayoutMeridianLabels(*form, 100, 10.0);
    }
    MainForm& f() { return *form; }
    double baseY() {
        Scene::Projected p = f().scene.project(f().scene.markerWorldPosition(0));
        return (f().scene.viewHeight - 10.0) - p.y;
    }
    std::unique_ptr<MainForm> form;
};

TEST_F(UpdateLabels, TracksTheSiteAndCarriesOutAPushOnePixelPerFrame) {
    MeridianLabel& l = entry(f(), 1);
    l.OffsetY = -7;
    l.PendingY = -7;
    // The position is base + OffsetY - PendingY, and PendingY moves one pixel towards zero after
    // it is used. The first frame therefore draws at -7 + 7 = 0, where the label already was, and
    // the eighth reaches the target. Time stands still at 11.0 here, which shows that the step
    // goes by call and not by clock.
    const int expectedBelow[] = {7, 6, 5, 4, 3, 2, 1, 0, 0};
    for (int below : expectedBelow) {
        UpdateMeridianLabels(f(), 11.0);
        const HudText& t = labelText(f(), 1);
        EXPECT_EQ(t.position.y, toSingle(baseY() + (l.OffsetY + below)));
    }
    EXPECT_EQ(l.PendingY, 0);
    EXPECT_EQ(l.OffsetY, -7);

    Scene::Projected p = f().scene.project(f().scene.markerWorldPosition(0));
    // Tracking keeps the label 13 px to the right of the marker, 3 more than the 10 used at
    // placement.
    EXPECT_EQ(labelText(f(), 1).position.x, toSingle(p.x + 13.0));
    // A push downwards is carried out the same way, from above the target.
    l.OffsetY = 3;
    l.PendingY = 3;
    for (int above : {3, 2, 1, 0}) {
        UpdateMeridianLabels(f(), 11.0);
        EXPECT_EQ(labelText(f(), 1).position.y, toSingle(baseY() + (l.OffsetY - above)));
    }
}

TEST_F(UpdateLabels, FadesInOverHalfASecond) {
    // Alpha is twice the time since placement, limited to 1: at 10.45 it is 2 * 0.45 = 0.9.
    const std::pair<double, float> cases[] = {{10.0, 0.0f}, {10.1, 0.2f}, {10.2, 0.4f},
                                              {10.45, 0.9f}, {10.5, 1.0f}, {15.0, 1.0f}};
    for (auto [t, alpha] : cases) {
        UpdateMeridianLabels(f(), t);
        EXPECT_FLOAT_EQ(labelText(f(), 1).modulate.a, alpha) << "t " << t;
    }
}

TEST_F(UpdateLabels, FadesOutOverTwoSecondsOnceTheSiteLeaves) {
    UpdateMeridianLabels(f(), 15.0);
    // Alpha has to be exactly 1 here, as that is what makes the coming fade-out start its own
    // clock.
    ASSERT_EQ(labelText(f(), 1).modulate.a, 1.0f);
    // Values other than zero, so that the reset at the end of the fade can be seen.
    entry(f(), 1).OffsetY = -5;
    entry(f(), 1).PendingY = -2;
    f().scene.markers[0].visible = false;

    // The first update after the site leaves sets StartTime to 20.0 and alpha to 0.9. Being below
    // 1, that alpha keeps later updates from restarting the clock. From then on alpha is 1 - (t -
    // StartTime) / 2, so 20.5 gives 0.75 and 22.0 reaches zero, which hides the label.
    const std::pair<double, float> cases[] = {{20.0, 0.9f}, {20.5, 0.75f}, {21.0, 0.5f}, {21.9, 0.05f}};
    for (auto [t, alpha] : cases) {
        UpdateMeridianLabels(f(), t);
        EXPECT_TRUE(labelText(f(), 1).visible) << "t " << t;
        EXPECT_FLOAT_EQ(labelText(f(), 1).modulate.a, alpha) << "t " << t;
    }
    EXPECT_EQ(entry(f(), 1).StartTime, 20.0);
    UpdateMeridianLabels(f(), 22.0);
    const HudText& t = labelText(f(), 1);
    EXPECT_FALSE(t.visible);
    EXPECT_EQ(t.position.y, 0.0);
    EXPECT_NE(t.position.x, 0.0) << "the horizontal position stays";
    EXPECT_EQ(entry(f(), 1).OffsetY, 0);
    EXPECT_EQ(entry(f(), 1).PendingY, 0);

    // Hidden labels are left alone.
    UpdateMeridianLabels(f(), 23.0);
    EXPECT_EQ(labelText(f(), 1).position.y, 0.0);
}

TEST_F(UpdateLabels, ASiteLeavingWhileFadingInKeepsThePlacementClock) {
    UpdateMeridianLabels(f(), 10.3);
    ASSERT_FLOAT_EQ(labelText(f(), 1).modulate.a, 0.6f);
    f().scene.markers[0].visible = false;
    UpdateMeridianLabels(f(), 10.3);
    EXPECT_FLOAT_EQ(labelText(f(), 1).modulate.a, 0.85f);
    UpdateMeridianLabels(f(), 11.0);
    EXPECT_FLOAT_EQ(labelText(f(), 1).modulate.a, 0.5f);
    UpdateMeridianLabels(f(), 11.999);
    EXPECT_TRUE(labelText(f(), 1).visible);
    UpdateMeridianLabels(f(), 12.0);
    EXPECT_FALSE(labelText(f(), 1).visible) << "hidden two seconds after placement";
}

TEST(MeridianLabelsRobustness, BadIndicesAndHandlesAreSkipped) {
    auto form = makeShowForm();
    MainForm& f = *form;
    useSites(f, {100, 105});
    f.state.Zuruzod[1].Proxy = 99;      // no such marker: never labelled
    entry(f, 3).LabelText = -1;         // never created
    f.state.NextLabelSlot = 0;          // out of 1..7
    LayoutMeridianLabels(f, 100, 1.0);
    EXPECT_EQ(entry(f, 1).SiteIndex, 0);
    // The bad slot 0 was replaced by 1, and only the first site used a slot; the site with the bad
    // proxy took none.
    EXPECT_EQ(f.state.NextLabelSlot, 2);

    entry(f, 1).SiteIndex = 40;  // names no site: fades out instead of tracking
    // Full alpha starts a new fade clock at the next update, so the label disappears 2 s after
    // 2.0.
    labelText(f, 1).modulate.a = 1;
    UpdateMeridianLabels(f, 2.0);
    EXPECT_FLOAT_EQ(labelText(f, 1).modulate.a, 0.9f);
    UpdateMeridianLabels(f, 4.0);
    EXPECT_FALSE(labelText(f, 1).visible);
}

}  // namespace
}  // namespace velmora
