// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <utility>

#include "content/layout.h"
#include "core/random.h"
#include "fakes/fake_frame_host.h"
#include "show/frame_step.h"
#include "show_fixture.h"

namespace velmora {

using test::FakeFrameHost;

TEST(FrameStep, HudRefreshAndBannerSchedule) {
    auto owned = test::makeShowForm();
    MainForm& form = *owned;
    FakeFrameHost host;
    HudText& banner = form.text(form.hud.BannerText);
    // The banner starts hidden, so finding it visible after frame 0 proves that the first refresh
    // showed it.
    banner.visible = false;
    std::vector<bool> shownAtRefresh;
    double t = 0;
    int refreshes = 0;
    // 8400 frames of 1/60 s are 140 s, about 137 refreshes, comfortably more than the 68 the
    // schedule check needs.
    for (int frame = 0; frame < 60 * 140; ++frame) {
        t += 1.0 / 60;
        int before = host.turns;
        GLCadencer1Progress(form, host, 1.0 / 60, t);
        // A change in host.turns across the call marks a frame that refreshed, so the banner is
        // sampled once per refresh and the schedule can be counted in refreshes instead of frames.
        if (host.turns != before) {
            ++refreshes;
            shownAtRefresh.push_back(banner.visible);
        }
        if (frame == 0) {
            EXPECT_EQ(host.turns, 1);  // the very first frame refreshes
            EXPECT_TRUE(banner.visible);
            EXPECT_EQ(form.state.BannerTimer, 5);
            EXPECT_EQ(form.text(form.hud.GLTimeText).text, "12:34:56");
        }
    }
    // Six refreshes shown, sixty-one hidden, then shown again.
    ASSERT_GE(shownAtRefresh.size(), 68u);
    // The indices count refreshes from 0: 0 to 5 are the six shown, 6 to 66 the sixty-one hidden,
    // and 67 is the first of the next showing, hence the minimum of 68 samples.
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(shownAtRefresh[i]) << i;
    for (int i = 6; i < 67; ++i) EXPECT_FALSE(shownAtRefresh[i]) << i;
    EXPECT_TRUE(shownAtRefresh[67]);
    // A refresh every 61 frames of 1/60 s: the overshoot is dropped.
    EXPECT_NEAR(refreshes, 140 * 60 / 61.0, 1.5);
}

// The first frame refreshes, and the 7.5 s frame refreshes once more however many periods it
// spans. The last short frame must not refresh: time carried over from the long one would make the
// count 3.
TEST(FrameStep, LongFrameRefreshesOnce) {
    auto owned = test::makeShowForm();
    MainForm& form = *owned;
    FakeFrameHost host;
    GLCadencer1Progress(form, host, 0.02, 0.02);
    GLCadencer1Progress(form, host, 7.5, 7.52);
    GLCadencer1Progress(form, host, 0.02, 7.54);
    EXPECT_EQ(host.turns, 2);
    EXPECT_EQ(host.caption, "0.0 FPS");
}

// Outside the preview a first frame refreshes and moves the streaks, so a single step of 0.5 s is
// enough to show that the preview holds all of this back.
TEST(FrameStep, PreviewChangesNothing) {
    auto owned = test::makeShowForm();
    MainForm& form = *owned;
    form.state.PreviewMode = true;
    FakeFrameHost host;
    float angle = form.scene.sunFlare.streakAngle;
    double az = form.scene.camera.azimuth;
    GLCadencer1Progress(form, host, 0.5, 0.5);
    EXPECT_EQ(host.turns, 0);
    EXPECT_EQ(form.scene.sunFlare.streakAngle, angle);
    EXPECT_EQ(form.scene.camera.azimuth, az);
}

// The sun's rays take the generator's state once, in the step of the first frame drawn, and
// the generator moves on past all of them, as if the rays had been drawn from it then.
TEST(FrameStep, TheSunRaysTakeTheGeneratorStateOnceAndNotInThePreview) {
    // The generator is shared by the whole process. Its state is put back at the end so that this
    // test does not alter the numbers later tests draw.
    const ProcessRandom saved = processRandom();
    auto owned = test::makeShowForm();
    MainForm& form = *owned;
    // Twenty numbers are drawn for each step of the flare's resolution, so 7120 means a resolution
    // of 356. The assertion pins the total, because a different count would move the generator's
    // end state.
    const int rays = 20 * form.scene.sunFlare.resolution;
    ASSERT_EQ(rays, 7120);
    // A separate generator is advanced 7120 times from 777, which gives the state the shared one
    // must reach without the test touching it.
    ProcessRandom expected;
    expected.state = 777;
    for (int i = 0; i < rays; ++i) expected.next();

    FakeFrameHost host;
    // The preview step comes first: it must leave both the flag and the generator alone, so the
    // next step still finds 777 to take.
    form.state.PreviewMode = true;
    processRandom().state = 777;
    StepFrame(form, host, 0.02, 0.02);
    EXPECT_FALSE(form.scene.sunRaysSeeded);
    EXPECT_EQ(processRandom().state, 777u);

    form.state.PreviewMode = false;
    StepFrame(form, host, 0.02, 0.04);
    EXPECT_TRUE(form.scene.sunRaysSeeded);
    EXPECT_EQ(form.scene.sunRayState, 777u);
    EXPECT_EQ(processRandom().state, expected.state);
    // Preparing the render after the step must not take the state again. A second take would store
    // the advanced state in sunRayState in place of 777.
    GLStageViewer1BeforeRender(form);
    EXPECT_EQ(form.scene.sunRayState, 777u) << "once for the run";
    EXPECT_EQ(processRandom().state, expected.state);
    processRandom() = saved;
}

TEST(FrameStep, SunFlarePulseAndStreaks) {
    EXPECT_EQ(sunFlareSize(0), 100);
    for (double t = 0; t < 10; t += 0.01) {
        double s = sunFlareSize(t);
        EXPECT_GE(s, 93);
        EXPECT_LE(s, 107);
    }
    EXPECT_EQ(sunFlareSize(0.9), 107);  // sin(90 degrees)
    auto owned = test::makeShowForm();
    MainForm& form = *owned;
    FakeFrameHost host;
    // One second turns the streaks by 3 degrees: 359 + 3 = 362, which wraps to 2.
    form.scene.sunFlare.streakAngle = 359.0f;
    GLCadencer1Progress(form, host, 1.0, 1.0);
    EXPECT_NEAR(form.scene.sunFlare.streakAngle, 2.0f, 1e-4);  // kept within 0..360
}

TEST(FrameStep, HudHandlesAreCheckedInOnePlace) {
    auto owned = test::makeShowForm();
    MainForm& form = *owned;
    const int texts = static_cast<int>(form.scene.texts.size());
    const int sprites = static_cast<int>(form.scene.sprites.size());
    // Valid handles run from 0 to size - 1, so the size itself is the first bad one above. textAt
    // answers a bad handle with null, while text throws.
    for (int handle : {-1, -400, texts, texts + 1}) {
        EXPECT_EQ(form.textAt(handle), nullptr) << handle;
        EXPECT_THROW(form.text(handle), std::out_of_range) << handle;
    }
    for (int handle : {-1, sprites}) EXPECT_EQ(form.spriteAt(handle), nullptr) << handle;
    EXPECT_EQ(form.textAt(0), &form.scene.texts[0]);
    EXPECT_EQ(form.spriteAt(sprites - 1), &form.scene.sprites.back());

    // Handles that name nothing (never made, or past the end) leave their objects out of whole
    // tours instead of failing a frame.
    for (int missing : {-1, texts + sprites}) {
        auto other = test::makeShowForm();
        MainForm& f = *other;
        HudHandles& h = f.hud;
        for (int* handle : {&h.GLFPSText, &h.GLTimeText, &h.BannerText, &h.TitleText, &h.StatusText,
                            &h.DescriptionText, &h.CaptionText, &h.WonderPictureSprite, &h.WonderIcoSprite})
            *handle = missing;
        for (MeridianLabel& l : f.state.MeridianLabels) l.LabelText = missing;
        FakeFrameHost host;
        double t = 0;
        EXPECT_NO_THROW({
            for (int frame = 0; frame < 60 * 40; ++frame) {
                t += 1.0 / 60;
                StepFrame(f, host, 1.0 / 60, t);
            }
        }) << missing;
        // Without this check, a show that stalled at its first site would also pass as not
        // throwing.
        EXPECT_GT(f.state.CurrentWonder, 13) << "the tour went on";
    }
}

}  // namespace velmora

namespace velmora {
namespace {

// Positions are held by value, so a snapshot stays as it was while the HUD moves on.
struct HudPlaces {
    Vec2 time, fps, banner, logo;
};

HudPlaces placesOf(MainForm& f) {
    return {f.text(f.hud.GLTimeText).position, f.text(f.hud.GLFPSText).position, f.text(f.hud.BannerText).position,
            f.sprite(f.hud.velmora).position};
}

}  // namespace

// Burn-in care: over 40 minutes the clock, frame rate, banner and logo take several places
// together, never more than 40 px apart in all; without it they stay put. The callout and the
// labels are left alone.
TEST(FrameStep, BurnInCareMovesTheStillHudTogether) {
    for (const bool care : {false, true}) {
        auto owned = test::makeShowForm();
        MainForm& form = *owned;
        FormResize(form, 1280, 1280, 720);
        // The reference places are read after the layout and before any frame has run, so each
        // later difference is purely the burn-in offset.
        const HudPlaces designed = placesOf(form);
        form.burnInCare = care;
        test::FakeFrameHost host;
        std::set<std::pair<double, double>> clockPlaces;
        double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
        double t = 0;
        // Four steps a second for 2400 s make the 40 minutes. Steps of 0.25 add up exactly in
        // binary, so t does not drift.
        for (int frame = 0; frame < 40 * 60 * 4; ++frame) {
            t += 0.25;
            GLCadencer1Progress(form, host, 0.25, t);
            const HudPlaces p = placesOf(form);
            // The clock's offset from its designed place is the reference the other three pieces
            // are compared with.
            const double dx = p.time.x - designed.time.x, dy = p.time.y - designed.time.y;
            clockPlaces.insert({p.time.x, p.time.y});
            minX = std::min(minX, p.time.x), maxX = std::max(maxX, p.time.x);
            minY = std::min(minY, p.time.y), maxY = std::max(maxY, p.time.y);
            ASSERT_LE(std::hypot(dx, dy), 16.0) << t;
            const std::pair<Vec2, Vec2> together[] = {
                {p.fps, designed.fps}, {p.banner, designed.banner}, {p.logo, designed.logo}};
            for (const auto& [now, from] : together) {
                // The comparison is exact on purpose: one shared offset has to move every piece,
                // and separately computed offsets could drift apart.
                ASSERT_EQ(now.x - from.x, dx) << t;
                ASSERT_EQ(now.y - from.y, dy) << t;
            }
        }
        if (care) {
            EXPECT_GE(clockPlaces.size(), 3u);
            // This is stricter than the 16 px limit per frame, which alone would allow a 32 x 32
            // box with a diagonal of about 45 px.
            EXPECT_LE(std::hypot(maxX - minX, maxY - minY), 40.0);
        } else {
            EXPECT_EQ(clockPlaces.size(), 1u);
        }
        // A new layout (a resize) keeps the clock where burn-in care has put it.
        const Vec2 before = form.text(form.hud.GLTimeText).position;
        // The size is unchanged, so the layout computes the same designed places again. Unless it
        // also applied the current offset, the clock would jump back.
        FormResize(form, 1280, 1280, 720);
        EXPECT_EQ(form.text(form.hud.GLTimeText).position.x, before.x);
        EXPECT_EQ(form.text(form.hud.GLTimeText).position.y, before.y);
    }
}

}  // namespace velmora
