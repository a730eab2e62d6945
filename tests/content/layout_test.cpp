// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "content/layout.h"
#include "content/startup.h"

namespace velmora {

namespace {
// Checks where FormResize puts the camera lens, clock, logo and banner for a range of window
// sizes, and what it shows or hides. The form is created first, because creation makes the texts
// and sprites that the resize then moves. Further tests cover a window too narrow for the corner
// items, the preview pane, and a resize that arrives before creation.
void startFull(MainForm& f, bool showFps = false) {
    StartupEnv env;
    env.settings.showFPS = showFps;
    FormCreate(f, env);
}
}  // namespace

TEST(Layout, FullScreenPositions) {
    struct Case {
        int w, h;
        double focal, clockX, clockY, logoX, logoY, bannerX, bannerY;
    } cases[] = {
        {1024, 768, 102.4, 792, 663, 884, 588, 512, 668},
        {1280, 1024, 128, 1048, 919, 1140, 844, 640, 924},
        {1023, 768, 102.3, 791, 663, 883, 588, 511.5, 668},
        {250, 200, 25, 18, 95, 110, 20, 125, 100},
        // Wider than 1.8:1 (two monitors spanned): the lens as for 1.8 times the height; 16:9
        // screens keep theirs.
        {2304, 768, 138.24, 2072, 663, 2164, 588, 1152, 668},
        {1366, 768, 136.6, 1134, 663, 1226, 588, 683, 668},
        {1920, 1080, 192, 1688, 975, 1780, 900, 960, 980},
    };
    for (const Case& c : cases) {
        MainForm f;
        startFull(f);
        FormResize(f, c.w, c.w, c.h);
        // The lens is a tenth of the width, with the width capped at 1.8 times the height: 2304 x
        // 768 gives 1.8 x 768 / 10 = 138.24, while 1366 x 768 stays under the cap at 136.6.
        EXPECT_DOUBLE_EQ(f.scene.camera.focalLength, c.focal) << c.w;
        const HudText& clock = f.text(f.hud.GLTimeText);
        EXPECT_DOUBLE_EQ(clock.position.x, c.clockX);
        EXPECT_DOUBLE_EQ(clock.position.y, c.clockY);
        EXPECT_TRUE(clock.visible);
        const HudSprite& logo = f.sprite(f.hud.velmora);
        EXPECT_DOUBLE_EQ(logo.position.x, c.logoX);
        EXPECT_DOUBLE_EQ(logo.position.y, c.logoY);
        EXPECT_TRUE(logo.visible);
        const HudText& banner = f.text(f.hud.BannerText);
        EXPECT_DOUBLE_EQ(banner.position.x, c.bannerX);
        EXPECT_DOUBLE_EQ(banner.position.y, c.bannerY);
        EXPECT_FALSE(banner.visible);  // the blink owns it
        EXPECT_FALSE(f.text(f.hud.GLFPSText).visible);
    }
}

TEST(Layout, NarrowWindowDropsCornerItemsAndWideShowsThemAgain) {
    MainForm f;
    startFull(f, true);
    FormResize(f, 1024, 1024, 768);
    // One pixel narrower than the 250 that still shows the clock and logo in the table above. The
    // lens still follows the width.
    FormResize(f, 249, 249, 200);
    EXPECT_DOUBLE_EQ(f.scene.camera.focalLength, 24.9);
    EXPECT_FALSE(f.text(f.hud.GLTimeText).visible);
    EXPECT_FALSE(f.sprite(f.hud.velmora).visible);
    EXPECT_FALSE(f.text(f.hud.GLFPSText).visible);
    EXPECT_DOUBLE_EQ(f.text(f.hud.BannerText).position.x, 512);  // left where it was
    FormResize(f, 800, 800, 600);
    EXPECT_TRUE(f.text(f.hud.GLFPSText).visible);
    EXPECT_TRUE(f.text(f.hud.GLTimeText).visible);
}

TEST(Layout, PreviewPictureFillsThePane) {
    MainForm f;
    // Must be set before FormCreate, which picks the sprites by it.
    f.state.PreviewMode = true;
    FormCreate(f, StartupEnv{});
    // Read between creation and resize, to show that a preview resize leaves the lens alone
    // instead of setting it to 15.2.
    double focal = f.scene.camera.focalLength;
    FormResize(f, 152, 152, 112);
    const HudSprite& p = f.sprite(f.hud.SpriteInPreview);
    EXPECT_TRUE(p.visible);
    EXPECT_DOUBLE_EQ(p.width, 152);
    EXPECT_DOUBLE_EQ(p.height, 112);
    EXPECT_DOUBLE_EQ(p.position.x, 76);
    EXPECT_DOUBLE_EQ(p.position.y, 56);
    EXPECT_DOUBLE_EQ(f.scene.camera.focalLength, focal);
    EXPECT_FALSE(f.sprite(f.hud.velmora).visible);
}

TEST(Layout, ResizeBeforeStartUpIsHarmless) {
    MainForm f;
    // No texts or sprites have been created yet, so the resize must record the view size without
    // reaching for them.
    FormResize(f, 1024, 1024, 768);
    EXPECT_EQ(f.scene.viewWidth, 1024);
}

}  // namespace velmora
