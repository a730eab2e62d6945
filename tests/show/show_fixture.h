#pragma once
// A main form set up the way start-up leaves it for the full-screen show, without files, fonts
// or a window: the 21 sites with their markers, the HUD texts, the label pool and the camera
// placed above meridian 244.
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "core/numerics.h"
#include "scene/scene_model.h"
#include "scene/site_materials.h"
#include "show/show_state.h"

namespace velmora::test {

struct SiteRow {
    const char* name;
    const char* caption;
    double latitude, longitude;
    bool official;
};

inline constexpr std::array<SiteRow, kSiteCount> kSiteRows{{
    {"Eiffel Tower", "The Eiffel Tower\n\r(1887 - 1889) Paris, France", 48.86, 2.34, false},
    {"Neuschwanstein Castle", "Neuschwanstein Castle\n\r(1869 -1884) Schwangau, Germany", 47.58, 10.73, false},
    {"Colosseum", "The Roman Colosseum\n\r(70 - 82 A.D.) Rome, Italy", 41.89, 12.50, true},
    {"Acropolis", "The Acropolis of Athens\n\r(450 - 330 B.C.) Athens, Greece", 37.98, 23.73, false},
    {"Hagia Sophia", "The Hagia Sophia\n\r(532 - 537 A.D.) Istanbul, Turkey", 41.10, 29.00, false},
    {"Pyramids of Giza", "The Pyramids of Giza\n\r(2600 - 2500 B.C), Egypt", 29.96, 31.13, false},
    {"Petra", "Petra (9 B.C. - 40 A.D.)\n\rJordan", 30.33, 35.43, true},
    {"Kremlin", "The Kremlin and Red Square\n\r(1156 - 1850) Moscow, Russia", 55.75, 37.62, false},
    {"Taj Mahal", "The Taj Mahal\n\r(1630 A.D.) Agra, India", 27.17, 78.03, true},
    {"Angkor", "Angkor (12th century)\n\rCambodia", 13.37, 103.86, false},
    {"Great Wall", "The Great Wall of China\n\r(220 B.C and 1368 - 1644 A.D.) China", 30.58, 114.27, true},
    {"Kiyomizu Temple", "Kiyomizu Temple\n\r(749 - 1855) Kyoto, Japan", 35.01, 135.75, false},
    {"Sydney Opera House", "Sydney Opera House (1954 - 1973)\n\rSydney, Australia", -33.87, 151.21, false},
    {"Statues of Easter Island", "Statues of Easter Island\n\r(10th - 16th Century) Easter Island, Chile", -27.13,
     -109.42, false},
    {"Pyramid at Chichen Itza", "The Pyramid at Chichen Itza\n\r(before 800 A.D.) Yucatan Peninsula, Mexico", 20.50,
     -88.50, true},
    {"Statue of Liberty", "The Statue of Liberty (1886)\n\rNew York City, USA", 40.67, -73.94, false},
    {"Machu Picchu", "Machu Picchu\n\r(1460-1470), Peru", -13.15, -72.53, true},
    {"Christ Redeemer", "Christ Redeemer (1931)\n\rRio de Janeiro, Brazil", -22.91, -43.20, true},
    {"Alhambra", "Alhambra (12th century)\n\rGranada, Spain", 37.17, -3.59, false},
    {"Timbuktu", "Timbuktu (12th century)\n\rMali", 16.77, -3.00, false},
    {"Stonehenge", "Stonehenge (3000 B.C. - 1600 B.C.)\n\rAmesbury, United Kingdom", 51.17, -1.78, false},
}};

inline constexpr std::array<std::int32_t, kSiteCount> kSiteMeridians{2,   11,  12,  24,  29,  31,  35,  38,  78,  104, 114,
                                                            136, 151, 251, 272, 286, 287, 317, 356, 357, 358};

inline constexpr Color kHudTint{0.90f, 0.91f, 0.98f, 1.0f};

struct ShowOptions {
    int cameraSpeed = 1;
    int showSeconds = 10;
    double turnAngle = 37.25;  // the globe's turn from the clock at start-up
    int width = 1280, height = 720;
};

// A single-precision value as a double. Through memory because GCC 12 at -O2 folds away a
// vectorised pair of double-to-float-to-double conversions.
inline double singleRounded(double v) {
    volatile float f = toSingle(v);
    return f;
}

inline std::int32_t meridianFromLongitude(double longitude) {
    return static_cast<std::int32_t>((roundHalfEven(toSingle(longitude)) + 360) % 360);
}

inline Vec3 markerFromLatLon(double latitude, double longitude) {
    const long double pi = 3.141592653589793238462643383279502884L;
    long double phi = latitude * pi / 180, lambda = longitude * pi / 180;
    return {static_cast<float>(0.5L * std::cos(phi) * std::sin(lambda)), static_cast<float>(0.5L * std::sin(phi)),
            static_cast<float>(0.5L * std::cos(phi) * std::cos(lambda))};
}

// A stand-in paragraph long enough for the wrapping to break it into several lines.
inline std::string standInDescription(const std::string& name) {
    return name + " is one of the twenty-one finalists of the campaign, shown here with a short paragraph "
                  "about its history, its builders and why people still travel far to see it.";
}

inline int addText(MainForm& form, const std::string& name, const BitmapFont* font, Vec2 position, Color modulate,
                   bool visible) {
    HudText t;
    t.name = name;
    t.font = font;
    t.position = position;
    t.modulate = modulate;
    t.visible = visible;
    form.scene.texts.push_back(t);
    return static_cast<int>(form.scene.texts.size()) - 1;
}

inline int spriteIndex(MainForm& form, const std::string& name) {
    for (std::size_t i = 0; i < form.scene.sprites.size(); ++i)
        if (form.scene.sprites[i].name == name) return static_cast<int>(i);
    return -1;
}

inline int textIndex(MainForm& form, const std::string& name) {
    for (std::size_t i = 0; i < form.scene.texts.size(); ++i)
        if (form.scene.texts[i].name == name) return static_cast<int>(i);
    return -1;
}

// Heap-allocated because the HUD texts point at the form's fonts.
inline std::unique_ptr<MainForm> makeShowForm(const ShowOptions& o = {}) {
    auto form = std::make_unique<MainForm>();
    MainForm& f = *form;
    Scene& sc = f.scene;
    ShowState& st = f.state;
    sc.viewWidth = o.width;
    sc.viewHeight = o.height;
    sc.camera.focalLength = o.width / 10.0;

    st.ShowFPS = false;
    st.ShowSeconds = o.showSeconds;
    st.OrbitRate = 4 * o.cameraSpeed;
    st.ShowPhase = 1;
    st.BannerTimer = 0;
    st.HudRefreshTimer = 0;
    st.LabelFrameCounter = 0;
    st.LastLabelMeridian = -400;
    st.OrbitThrottle = 1.0;

    f.hud.GLFPSText = textIndex(f, "GLFPSText");
    f.hud.GLTimeText = textIndex(f, "GLTimeText");
    f.hud.GLCountdownText = textIndex(f, "GLCountdownText");
    f.hud.GLSpeedMultText = textIndex(f, "GLSpeedMultText");
    f.text(f.hud.GLFPSText).visible = false;
    f.text(f.hud.GLSpeedMultText).visible = false;
    f.text(f.hud.GLCountdownText).visible = false;

    Color tint0 = kHudTint;
    tint0.a = 0;
    Color bannerTint = kHudTint;
    bannerTint.a = 0.9f;
    f.hud.BannerText = addText(f, "BannerText", &f.GLStoredBitmapFont3, {600, 105}, bannerTint, false);
    f.hud.TitleText = addText(f, "TitleText", &f.GLStoredBitmapFont3, {34, 378}, tint0, false);
    f.hud.StatusText = addText(f, "StatusText", &f.GLStoredBitmapFont3, {34, 400}, tint0, false);
    f.hud.DescriptionText =
        addText(f, "DescriptionText", &f.GLStoredBitmapFont3, {34, 428}, {0.38f, 1.0f, 0.48f, 0.0f}, false);
    f.hud.CaptionText = addText(f, "CaptionText", &f.GLStoredBitmapFont4, {0, 0}, bannerTint, false);
    for (int h : {f.hud.TitleText, f.hud.StatusText, f.hud.DescriptionText, f.hud.CaptionText})
        f.text(h).text = "-";

    f.hud.velmora = spriteIndex(f, "velmora");
    f.hud.WonderPictureSprite = spriteIndex(f, "WonderPictureSprite");
    f.hud.WonderIcoSprite = spriteIndex(f, "WonderIcoSprite");
    f.hud.SpriteInPreview = spriteIndex(f, "SpriteInPreview");
    HudSprite& picture = f.sprite(f.hud.WonderPictureSprite);
    picture.width = picture.height = 256;
    picture.position = {158, 228};
    picture.visible = false;
    HudSprite& icon = f.sprite(f.hud.WonderIcoSprite);
    icon.width = icon.height = 64;
    icon.visible = false;

    // Turn the globe as the clock would, then put the camera above meridian 244.
    setTurnAngle(sc, o.turnAngle);
    sc.camera.orbit(toSingle(sc.globeTurnAngle - 116.0));

    st.Zuruzod.assign(kSiteRows.size(), TWonder{});
    st.WonderCount = static_cast<std::int32_t>(kSiteRows.size());
    sc.markerSphereVisible = false;
    sc.markers.clear();
    for (std::size_t i = 0; i < kSiteRows.size(); ++i) {
        const SiteRow& row = kSiteRows[i];
        TWonder& w = st.Zuruzod[i];
        sc.markers.push_back({markerFromLatLon(row.latitude, row.longitude), false});
        w.Proxy = static_cast<int>(sc.markers.size()) - 1;
        w.Name = row.name;
        w.Caption = row.caption;
        w.Description = standInDescription(row.name);
        w.Official = row.official;
        w.Meridian = meridianFromLongitude(row.longitude);
    }

    st.CurrentWonder = 13;
    st.OrbitSpeed = st.OrbitRate * st.OrbitThrottle;

    sc.siteFlareExists = true;
    sc.siteFlare = LensFlare{};
    sc.siteFlare.visible = false;
    sc.siteFlare.size = 35;
    sc.siteFlare.resolution = 50;
    sc.siteFlare.numStreaks = 5;
    sc.siteFlare.streakAngle = 31;
    sc.siteFlare.seed = 1467;
    sc.siteFlare.autoZTest = false;
    sc.siteFlare.flareIsNotOccluded = true;

    for (int n = 1; n <= 7; ++n) {
        MeridianLabel& label = st.MeridianLabels[static_cast<std::size_t>(n - 1)];
        label = MeridianLabel{};
        label.LabelText = addText(f, "Label" + std::to_string(n), &f.GLStoredBitmapFont4, {0, 0}, kHudTint, false);
        st.LabelOrder[static_cast<std::size_t>(n - 1)] = static_cast<std::uint8_t>(n);
    }
    st.NextLabelSlot = 1;
    return form;
}

}  // namespace velmora::test
