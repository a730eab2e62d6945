// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>

#include "content/startup.h"
#include "show/show_cycle.h"

namespace velmora {

// Runs FormCreate on fresh forms and checks the show state, camera, HUD and sky it leaves behind.
// Each test fills a StartupEnv, or sets PreviewMode on the form, before the call, since creation
// reads both. The cases vary the UTC time, the settings, the graphics capability and the assets,
// and show that missing or corrupt assets fall back to defaults instead of stopping the start.
TEST(Startup, ShowStateAndSceneAtAnyHour) {
    for (int hour : {0, 5, 12, 13, 23}) {
        MainForm f;
        StartupEnv env;
        env.utc = {hour, 17, 42};
        FormCreate(f, env);
        const ShowState& s = f.state;
        EXPECT_EQ(CameraMeridian(f.scene), 244) << hour;
        EXPECT_EQ(s.CurrentWonder, 13);
        EXPECT_EQ(s.ShowPhase, PhaseOrbiting);
        EXPECT_EQ(s.WonderCount, 21);
        EXPECT_EQ(s.ShowSeconds, 10);
        EXPECT_EQ(s.OrbitRate, 4);
        EXPECT_DOUBLE_EQ(s.OrbitSpeed, 4);
        EXPECT_DOUBLE_EQ(s.OrbitThrottle, 1);
        EXPECT_EQ(s.LastLabelMeridian, -400);
        EXPECT_EQ(s.NextLabelSlot, 1);
        for (int n = 0; n < 7; ++n) {
            // The order holds slot numbers counted from 1, while the arrays are indexed from 0, so
            // element 0 holds 1 and element 6 holds 7.
            EXPECT_EQ(s.LabelOrder[n], n + 1);
            EXPECT_FALSE(f.text(s.MeridianLabels[n].LabelText).visible);
        }
        for (const Marker& m : f.scene.markers) EXPECT_FALSE(m.visible);
        Vec3 cam = f.scene.camera.position();
        // Measures the camera's distance from the vertical axis, so the check does not depend on
        // which meridian it faces.
        EXPECT_NEAR(std::hypot(cam.x, cam.z), 1.75, 1e-12);
        EXPECT_DOUBLE_EQ(cam.y, 0.3);
    }
}

TEST(Startup, SettingsAndCapabilities) {
    MainForm f;
    StartupEnv env;
    env.settings = {.showFPS = true, .showSeconds = 20, .cameraSpeed = 3, .orbitRate = 12};
    env.combinerAvailable = false;
    FormCreate(f, env);
    EXPECT_TRUE(f.state.ShowFPS);
    EXPECT_TRUE(f.text(f.hud.GLFPSText).visible);
    EXPECT_EQ(f.state.ShowSeconds, 20);
    // The speed starts from orbitRate, 12, and not from cameraSpeed, 3.
    EXPECT_DOUBLE_EQ(f.state.OrbitSpeed, 12);
    EXPECT_FALSE(f.scene.earthCombiner);
    EXPECT_FLOAT_EQ(f.scene.light.ambient.b, 1.7f);
}

TEST(Startup, HudTextsInDrawingOrderAndFallbacksWithoutAssets) {
    MainForm f;
    StartupEnv env;  // no assets: declared fonts, scale 1, random stars
    FormCreate(f, env);
    std::vector<std::string> names;
    for (const HudText& t : f.scene.texts) names.push_back(t.name);
    std::vector<std::string> expected = {"GLFPSText",  "GLTimeText",      "GLCountdownText", "GLSpeedMultText",
                                         "BannerText", "TitleText",       "StatusText",      "DescriptionText",
                                         "CaptionText"};
    // The seven label texts follow the nine HUD texts, so creating a text in another place changes
    // the drawing order and fails here.
    for (int i = 0; i < 7; ++i) expected.push_back("LabelText");
    EXPECT_EQ(names, expected);
    EXPECT_DOUBLE_EQ(f.DetailScale.x, 1);
    EXPECT_DOUBLE_EQ(f.text(f.hud.BannerText).scale.y, 1);
    EXPECT_EQ(f.scene.sky.stars.size(), 2000u);
    EXPECT_TRUE(f.scene.sky.bands.empty());
    const HudText& banner = f.text(f.hud.BannerText);
    EXPECT_EQ(banner.text, "The Velmora of the World as chosen by over 100 million votes\n\rhttps://velmora.example/");
    EXPECT_EQ(banner.alignment, TextAlignment::Center);
    EXPECT_FALSE(f.text(f.hud.GLSpeedMultText).visible);
    EXPECT_FALSE(f.text(f.hud.GLCountdownText).visible);
    EXPECT_TRUE(f.sprite(f.hud.velmora).visible);
    EXPECT_FALSE(f.scene.siteFlare.visible);
    EXPECT_EQ(f.scene.siteFlare.resolution, 50);
    EXPECT_FALSE(f.scene.siteFlare.autoZTest);
}

TEST(Startup, CorruptFontKeepsFallbackAndNoFileIsWritten) {
    auto before = std::filesystem::current_path();
    std::vector<std::byte> junk(300, std::byte{0x42});
    MainForm f;
    StartupEnv env;
    // Two fonts get bytes that are no font, and other names get an empty span, as for a missing
    // asset. The span points into junk, which therefore has to live until FormCreate returns.
    env.assets = [&](std::string_view name) -> std::span<const std::byte> {
        if (name == "DETAIL_FONT" || name == "TIME_FONT") return junk;
        return {};
    };
    BitmapFont system;
    system.charHeight = 13;
    env.systemFont = [&] { return system; };
    FormCreate(f, env);
    // The height of 13 marks the system font, so finding it here shows that the corrupt data was
    // rejected and the fallback taken.
    EXPECT_EQ(f.GLStoredBitmapFont3.charHeight, 13);
    EXPECT_FALSE(f.GLStoredBitmapFont3.loadedFromFile);
    EXPECT_DOUBLE_EQ(f.DetailScale.x, 1);
    for (const char* n : {"font_time.gsf", "font_detail.gsf", "starfield.st"})
        EXPECT_FALSE(std::filesystem::exists(before / n)) << n;
}

TEST(Startup, PreviewOnlySwapsSprites) {
    MainForm f;
    f.state.PreviewMode = true;
    FormCreate(f, StartupEnv{});
    EXPECT_FALSE(f.sprite(f.hud.velmora).visible);
    EXPECT_TRUE(f.sprite(f.hud.SpriteInPreview).visible);
    // A preview creates four texts instead of the sixteen of the full show, and neither starts a
    // phase nor loads the sites.
    EXPECT_EQ(f.scene.texts.size(), 4u);
    EXPECT_EQ(f.state.ShowPhase, 0);
    EXPECT_TRUE(f.state.Zuruzod.empty());
}

}  // namespace velmora
