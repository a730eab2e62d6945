// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "content/layout.h"
#include "content/startup.h"
#include "content/view_fit.h"

namespace velmora {
namespace {

// Checks that ViewFit can lay the form out for a view of another size and then give the step its
// own state back. Each test starts from a form created and sized at 1920 x 1080, calls apply with
// the step's size and then the view's, looks at the form, and calls restore. Unlike a layout made
// in a separate scene, apply changes the form itself, so restore has to run before the next step
// uses it.
MainForm& started(MainForm& f) {
    FormCreate(f, StartupEnv{});
    FormResize(f, 1920, 1920, 1080);
    return f;
}

TEST(ViewFit, AnotherSizeGetsItsOwnLayoutAndRestoreGivesTheStepItsState) {
    MainForm f;
    started(f);
    f.state.CalloutX = 1160;  // 200 right of and 100 below the centre
    f.state.CalloutY = 640;
    HudSprite& icon = f.sprite(f.hud.WonderIcoSprite);
    icon.position = {1160 + 154.0, 640 - 100.0};
    HudText& label = f.text(f.state.MeridianLabels[0].LabelText);
    label.position = {960 + 10.0, 540 - 10.0};  // its site at the centre
    // A full copy taken before apply, as the reference for what restore must bring back.
    const MainForm before = f;

    ViewFit fit;
    fit.apply(f, 1920, 1080, 1280, 1024);
    EXPECT_EQ(f.scene.viewWidth, 1280);
    EXPECT_DOUBLE_EQ(f.scene.camera.focalLength, 128);
    EXPECT_DOUBLE_EQ(f.text(f.hud.GLTimeText).position.x, 1280 - 232);
    EXPECT_DOUBLE_EQ(f.text(f.hud.GLTimeText).position.y, 1024 - 105);
    // Offsets from the centre scale with the width: 200 x 2/3 right, 100 x 2/3 below.
    EXPECT_EQ(f.state.CalloutX, 640 + 133);
    EXPECT_EQ(f.state.CalloutY, 512 + 67);
    EXPECT_DOUBLE_EQ(f.sprite(f.hud.WonderIcoSprite).position.x, 640 + 133 + 154.0);
    EXPECT_DOUBLE_EQ(f.sprite(f.hud.WonderIcoSprite).position.y, 512 + 67 - 100.0);
    // The site's offset from the centre is zero, so just the label's own 10 pixels remain, and
    // those are not scaled.
    EXPECT_DOUBLE_EQ(label.position.x, 640 + 10.0);
    EXPECT_DOUBLE_EQ(label.position.y, 512 - 10.0);

    fit.restore(f);
    fit.restore(f);  // a second restore changes nothing
    EXPECT_EQ(f.scene.viewWidth, 1920);
    EXPECT_EQ(f.scene.viewHeight, 1080);
    EXPECT_DOUBLE_EQ(f.scene.camera.focalLength, before.scene.camera.focalLength);
    EXPECT_EQ(f.state.CalloutX, 1160);
    EXPECT_EQ(f.state.CalloutY, 640);
    for (std::size_t i = 0; i < f.scene.texts.size(); ++i) {
        EXPECT_DOUBLE_EQ(f.scene.texts[i].position.x, before.scene.texts[i].position.x) << i;
        EXPECT_DOUBLE_EQ(f.scene.texts[i].position.y, before.scene.texts[i].position.y) << i;
        EXPECT_EQ(f.scene.texts[i].visible, before.scene.texts[i].visible) << i;
    }
    for (std::size_t i = 0; i < f.scene.sprites.size(); ++i) {
        EXPECT_DOUBLE_EQ(f.scene.sprites[i].position.x, before.scene.sprites[i].position.x) << i;
        EXPECT_EQ(f.scene.sprites[i].visible, before.scene.sprites[i].visible) << i;
    }
}

TEST(ViewFit, ANarrowViewHidesTheCornerItemsOnlyWhileItIsDrawn) {
    MainForm f;
    started(f);
    ViewFit fit;
    fit.apply(f, 1920, 1080, 200, 150);
    EXPECT_FALSE(f.text(f.hud.GLTimeText).visible);
    EXPECT_FALSE(f.sprite(f.hud.velmora).visible);
    fit.restore(f);
    EXPECT_TRUE(f.text(f.hud.GLTimeText).visible);
    EXPECT_TRUE(f.sprite(f.hud.velmora).visible);
}

}  // namespace
}  // namespace velmora
