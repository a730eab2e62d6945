// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "content/layout.h"
#include "content/startup.h"
#include "content/view_layout.h"
#include "show/burn_in_drift.h"
#include "show/progress_overlay.h"

namespace velmora {
namespace {

MainForm& started(MainForm& f) {
    FormCreate(f, StartupEnv{});
    FormResize(f, 1920, 1920, 1080);
    return f;
}

void expectSameHud(const ViewScene& a, const ViewScene& b) {
    ASSERT_EQ(a.texts.size(), b.texts.size());
    for (std::size_t i = 0; i < a.texts.size(); ++i) {
        EXPECT_EQ(a.texts[i].position.x, b.texts[i].position.x) << i;
        EXPECT_EQ(a.texts[i].position.y, b.texts[i].position.y) << i;
        EXPECT_EQ(a.texts[i].visible, b.texts[i].visible) << i;
    }
    ASSERT_EQ(a.sprites.size(), b.sprites.size());
    for (std::size_t i = 0; i < a.sprites.size(); ++i) {
        EXPECT_EQ(a.sprites[i].position.x, b.sprites[i].position.x) << i;
        EXPECT_EQ(a.sprites[i].position.y, b.sprites[i].position.y) << i;
        EXPECT_EQ(a.sprites[i].visible, b.sprites[i].visible) << i;
    }
    EXPECT_EQ(a.viewWidth, b.viewWidth);
    EXPECT_EQ(a.viewHeight, b.viewHeight);
    EXPECT_EQ(a.camera.focalLength, b.camera.focalLength);
}

TEST(ViewLayout, AnotherSizeGetsItsOwnLayoutAndTheFormKeepsItsOwn) {
    MainForm f;
    started(f);
    f.state.ShowPhase = PhaseUnrolling;
    f.state.SiteTime = 1.5;
    f.state.CalloutX = 1160;  // 200 right of and 100 below the centre
    f.state.CalloutY = 640;
    f.sprite(f.hud.WonderIcoSprite).position = {1160 + 154.0, 640 - 100.0};
    f.text(f.hud.CaptionText).position = {1160 + 194.0, 640 - 126.0};
    f.text(f.state.MeridianLabels[0].LabelText).position = {960 + 10.0, 540 - 10.0};  // its site at the centre
    const MainForm before = f;

    ViewScene v;
    layoutView(f, 1920, 1080, 1280, 1024, v);
    EXPECT_EQ(v.viewWidth, 1280);
    EXPECT_EQ(v.viewHeight, 1024);
    EXPECT_DOUBLE_EQ(v.camera.focalLength, 128);
    EXPECT_DOUBLE_EQ(v.textAt(f.hud.GLTimeText)->position.x, 1280 - 232);
    EXPECT_DOUBLE_EQ(v.textAt(f.hud.GLTimeText)->position.y, 1024 - 105);
    // Offsets from the centre scale with the width: 200 x 2/3 right, 100 x 2/3 below.
    const int x = 640 + 133, y = 512 + 67;
    EXPECT_DOUBLE_EQ(v.spriteAt(f.hud.WonderIcoSprite)->position.x, x + 154.0);
    EXPECT_DOUBLE_EQ(v.spriteAt(f.hud.WonderIcoSprite)->position.y, y - 100.0);
    EXPECT_DOUBLE_EQ(v.textAt(f.hud.CaptionText)->position.x, x + 194.0);
    EXPECT_DOUBLE_EQ(v.textAt(f.state.MeridianLabels[0].LabelText)->position.x, 640 + 10.0);
    EXPECT_DOUBLE_EQ(v.textAt(f.state.MeridianLabels[0].LabelText)->position.y, 512 - 10.0);
    // The view's overlay rings its own callout; the panel stays where the resize rules put it.
    ASSERT_FALSE(v.overlay.empty());
    EXPECT_EQ(v.overlay[0].kind, CanvasCommand::Kind::Ellipse);
    EXPECT_EQ(v.overlay[0].x0, x);
    EXPECT_EQ(v.overlay[0].y0, y);

    // The form, which the next step continues from, is untouched.
    expectSameHud(f.scene, before.scene);
    EXPECT_EQ(f.state.CalloutX, 1160);
    EXPECT_EQ(f.state.CalloutY, 640);
    EXPECT_EQ(f.scene.overlay.size(), before.scene.overlay.size());

    // Laid out again into the same storage, it is the same layout.
    ViewScene again = v;
    layoutView(f, 1920, 1080, 1280, 1024, again);
    expectSameHud(again, v);
}

TEST(ViewLayout, ANarrowViewHidesTheCornerItemsInItsOwnLayoutOnly) {
    MainForm f;
    started(f);
    ViewScene v;
    layoutView(f, 1920, 1080, 200, 150, v);
    EXPECT_FALSE(v.textAt(f.hud.GLTimeText)->visible);
    EXPECT_FALSE(v.spriteAt(f.hud.velmora)->visible);
    EXPECT_TRUE(f.text(f.hud.GLTimeText).visible);
    EXPECT_TRUE(f.sprite(f.hud.velmora).visible);
}

TEST(ViewLayout, TheStepsOwnSizeGivesTheFormsLayout) {
    MainForm f;
    started(f);
    f.state.ShowPhase = PhasePresenting;
    f.state.SiteTime = 5;
    f.state.ShowSeconds = 10;
    f.state.CalloutX = 700;
    f.state.CalloutY = 600;
    ViewScene v;
    layoutView(f, 1920, 1080, 1920, 1080, v);
    expectSameHud(v, f.scene);
    std::vector<CanvasCommand> expected;
    drawProgressOverlay(expected, f.state, 700, 600);
    ASSERT_EQ(v.overlay.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(v.overlay[i].x0, expected[i].x0) << i;
        EXPECT_EQ(v.overlay[i].y1, expected[i].y1) << i;
    }
}

// Burn-in care's offset follows the still HUD into a view of another size, and the step's own
// layout is the form's, offset included.
TEST(ViewLayout, EveryViewKeepsTheBurnInOffset) {
    MainForm f;
    started(f);
    const HudOffset drift{7, -5};
    moveStillHud(f, drift);
    ViewScene same, other;
    layoutView(f, 1920, 1080, 1920, 1080, same);
    expectSameHud(same, f.scene);
    layoutView(f, 1920, 1080, 1280, 720, other);
    const HudText& time = *other.textAt(f.hud.GLTimeText);
    const HudText& banner = *other.textAt(f.hud.BannerText);
    const HudSprite& logo = *other.spriteAt(f.hud.velmora);
    EXPECT_EQ(time.position.x, 1280 - 232 + 7);
    EXPECT_EQ(time.position.y, 720 - 105 - 5);
    EXPECT_EQ(banner.position.x, 640 + 7);
    EXPECT_EQ(banner.position.y, 720 - 100 - 5);
    EXPECT_EQ(logo.position.x, 1280 - 140 + 7);
    EXPECT_EQ(logo.position.y, 720 - 180 - 5);
    // The frame rate keeps the step's place, moved with the rest.
    EXPECT_EQ(other.textAt(f.hud.GLFPSText)->position.x, f.text(f.hud.GLFPSText).position.x);
    EXPECT_EQ(f.text(f.hud.GLFPSText).position.x, 30 + 7);
    EXPECT_EQ(f.text(f.hud.GLFPSText).position.y, 55 - 5);
}

}  // namespace
}  // namespace velmora
