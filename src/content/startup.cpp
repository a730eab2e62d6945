// SPDX-License-Identifier: MIT
#include "content/startup.h"

#include "content/wonder_catalogue.h"
#include "scene/stars.h"

namespace velmora {

namespace {

// Brings a form to the show's starting state: FormCreate finds the declared HUD objects by name,
// then sets up fonts, texts, sprites, sky, camera, catalogue and label pool. Texts are referred to
// by index, so addText appends at the end and returns the new index, which leaves earlier handles
// valid. Order matters: handles are bound before their use, fonts are loaded before the scale the
// new texts take, and the globe is turned before the camera. Preview mode stops after switching
// two sprites.
int addText(MainForm& form, const char* name, BitmapFont* font, TextAlignment align, Vec2 scale, Vec2 pos,
            Color color, bool visible, std::string text) {
    HudText t;
    t.name = name;
    t.font = font;
    t.alignment = align;
    t.scale = scale;
    t.position = pos;
    t.modulate = color;
    t.visible = visible;
    t.text = std::move(text);
    form.scene.texts.push_back(std::move(t));
    return static_cast<int>(form.scene.texts.size()) - 1;
}

Color withAlpha(Color c, float a) {
    c.a = a;
    return c;
}

// A stored font replaces the system raster only when its bytes parse completely.
bool loadStoredFont(BitmapFont& font, std::span<const std::byte> bytes) {
    if (bytes.empty()) return false;
    auto parsed = parseStoredFont(bytes);
    if (!parsed) return false;
    // Taken before the assignment below overwrites the whole font, counter included: a font at
    // generation 3 comes out at 4, whatever the parsed one held.
    std::uint32_t generation = font.generation + 1;
    font = std::move(*parsed);
    font.generation = generation;
    return true;
}

}  // namespace

// Stores the index of the first object with each name, or -1 when there is none. The indices hold
// only while the scene's lists are not reordered or cut.
void bindDeclaredHandles(MainForm& form) {
    auto textIndex = [&](const char* n) {
        for (std::size_t i = 0; i < form.scene.texts.size(); ++i)
            if (form.scene.texts[i].name == n) return static_cast<int>(i);
        return -1;
    };
    auto spriteIndex = [&](const char* n) {
        for (std::size_t i = 0; i < form.scene.sprites.size(); ++i)
            if (form.scene.sprites[i].name == n) return static_cast<int>(i);
        return -1;
    };
    HudHandles& h = form.hud;
    h.GLFPSText = textIndex("GLFPSText");
    h.GLTimeText = textIndex("GLTimeText");
    h.GLCountdownText = textIndex("GLCountdownText");
    h.GLSpeedMultText = textIndex("GLSpeedMultText");
    h.velmora = spriteIndex("velmora");
    h.WonderPictureSprite = spriteIndex("WonderPictureSprite");
    h.WonderIcoSprite = spriteIndex("WonderIcoSprite");
    h.SpriteInPreview = spriteIndex("SpriteInPreview");
}

// The declared texts and sprites must already be in form.scene. Outside preview mode each run
// appends another set of texts, so it is meant to run once per form.
void FormCreate(MainForm& form, const StartupEnv& env) {
    bindDeclaredHandles(form);
    Scene& scene = form.scene;
    ShowState& st = form.state;
    if (st.PreviewMode) {
        form.sprite(form.hud.velmora).visible = false;
        form.sprite(form.hud.SpriteInPreview).visible = true;
        return;
    }

    // 1. Earth material from the driver's capabilities.
    scene.earthCombiner = env.combinerAvailable;
    scene.light.ambient = env.combinerAvailable ? Color{0.1f, 0.1f, 0.1f, 1} : Color{1.3f, 1.3f, 1.7f, 1};

    // 2-3. Settings and show state.
    st.ShowFPS = env.settings.showFPS;
    st.ShowSeconds = env.settings.showSeconds;
    st.OrbitRate = env.settings.orbitRate;
    st.ShowPhase = PhaseOrbiting;
    st.BannerTimer = 0;
    st.HudRefreshTimer = 0;
    st.LabelFrameCounter = 0;
    // Outside both -180..180 and 0..360, so it equals no real meridian.
    st.LastLabelMeridian = -400;
    st.OrbitThrottle = 1.0;

    // 5-6. Fonts: every font starts as the system raster; the stored ones replace it.
    BitmapFont system = env.systemFont ? env.systemFont() : BitmapFont{};
    form.GLStoredBitmapFont2 = system;
    form.GLStoredBitmapFont3 = system;
    // Nothing below replaces this one, so the caption and the site labels keep the system raster.
    form.GLStoredBitmapFont4 = system;
    auto asset = [&](std::string_view name) {
        return env.assets ? env.assets(name) : std::span<const std::byte>{};
    };
    loadStoredFont(form.GLStoredBitmapFont2, asset("TIME_FONT"));
    // The condition also does the loading. The reduced scale suits the stored font only; with the
    // system raster the texts stay at full size.
    form.DetailScale = loadStoredFont(form.GLStoredBitmapFont3, asset("DETAIL_FONT")) ? Vec2{0.6, 0.7} : Vec2{1, 1};
    // Their versions for high-DPI screens, used only where they match the fonts loaded.
    for (auto [font, name] : {std::pair{&form.GLStoredBitmapFont2, "TIME_FONT_2X"},
                              std::pair{&form.GLStoredBitmapFont3, "DETAIL_FONT_2X"}}) {
        const auto bytes = font->loadedFromFile ? asset(name) : std::span<const std::byte>{};
        // Has to follow loadStoredFont, which replaces the whole font. A dense version that is
        // absent or does not parse leaves the font as it is.
        if (auto dense = bytes.empty() ? std::nullopt : parseStoredFont(bytes)) attachDenser(*font, std::move(*dense));
    }

    // 7. Declared HUD texts.
    HudHandles& h = form.hud;
    {
        // These references stay inside the block because addText's push_back may reallocate the
        // list and leave them dangling.
        HudText& fps = form.text(h.GLFPSText);
        fps.visible = st.ShowFPS;
        fps.font = &form.GLStoredBitmapFont2;
        fps.text = "FPS";
        fps.position = {30, 55};
        fps.modulate = withAlpha(kHudTint, 0.8f);
        form.text(h.GLSpeedMultText).visible = false;
        HudText& time = form.text(h.GLTimeText);
        time.font = &form.GLStoredBitmapFont2;
        time.text = env.localTimeText;
        time.modulate = withAlpha(kHudTint, 0.9f);
        form.text(h.GLCountdownText).visible = false;
    }

    // 8. New HUD texts, in drawing order.
    const Vec2 ds = form.DetailScale;
    // Title and description use the x scale on both axes (0.6 by 0.6 with the stored font), while
    // banner and status use 0.6 by 0.7.
    const Vec2 dsx{ds.x, ds.x};
    // Texts keep the address of a font inside form, so form must stay where it is in memory once
    // they are made.
    BitmapFont* f3 = &form.GLStoredBitmapFont3;
    h.BannerText = addText(form, "BannerText", f3, TextAlignment::Center, ds, {600, 105}, withAlpha(kHudTint, 0.9f),
                           false,
                           "The Velmora of the World as chosen by over 100 million votes\n\r" + env.campaignUrl);
    // Title, status and description start both hidden and at alpha 0, so showing them takes the
    // flag and a fade.
    h.TitleText = addText(form, "TitleText", f3, TextAlignment::Left, dsx, {34, 378}, withAlpha(kHudTint, 0), false,
                          "TitleText");
    h.StatusText = addText(form, "StatusText", f3, TextAlignment::Left, ds, {34, 400}, withAlpha(kHudTint, 0),
                           false, "StatusText");
    h.DescriptionText = addText(form, "DescriptionText", f3, TextAlignment::Left, dsx, {34, 428},
                                {0.38f, 1.0f, 0.48f, 0}, false, "DescriptionText");
    h.CaptionText = addText(form, "CaptionText", &form.GLStoredBitmapFont4, TextAlignment::Left, {1, 1}, {0, 0},
                            withAlpha(kHudTint, 0.9f), false, "CaptionText");

    // 9. HUD sprites.
    {
        HudSprite& pic = form.sprite(h.WonderPictureSprite);
        pic.width = pic.height = 256;
        // The position is the centre: the picture covers 30..286 across and 100..356 down, 2
        // pixels inside the panel frame that fitHud assumes.
        pic.position = {158, 228};
        pic.visible = false;
        HudSprite& ico = form.sprite(h.WonderIcoSprite);
        ico.width = ico.height = 64;
        ico.visible = false;
        HudSprite& logo = form.sprite(h.velmora);
        logo.width = 256;
        logo.height = 128;
        logo.position = {428, 428};
        logo.visible = true;
    }

    // 10. Sky: stars only, from the catalogue or, when it is missing or damaged, the random fallback.
    scene.sky.bands.clear();
    if (appendCatalogueStars(asset("STAR_FIELD"), scene.sky.stars) == 0) {
        ProcessRandom& rng = processRandom();
        appendRandomStars(scene.sky.stars, 1000, 255, 255, 255, rng);
        appendRandomStars(scene.sky.stars, 500, 255, 255, 170, rng);
        appendRandomStars(scene.sky.stars, 500, 255, 255, 0, rng);
    }

    // 11-12. Globe to the clock, camera to meridian 244 whatever the hour.
    UpdateSky(form, env.settings.sky, env.utc);
    // Reads the turn UpdateSky has just set. In the designed sky 12:00 UTC gives 0 and 15:00 gives
    // 45, and the camera shifts by the same 45, so it starts over the same meridian.
    scene.camera.orbit(scene.globeTurnAngle - kCameraStartOffset);

    // 13-14. Catalogue and markers.
    buildCatalogue(form);
    st.CurrentWonder = kFirstSite;
    st.OrbitSpeed = st.OrbitRate * st.OrbitThrottle;

    // 15. Site flare.
    scene.siteFlareExists = true;
    LensFlare& sf = scene.siteFlare;
    // Resets the fields not set below to their defaults.
    sf = LensFlare{};
    sf.visible = false;
    sf.size = 35;
    sf.resolution = 50;
    sf.numStreaks = 5;
    sf.streakAngle = 31;
    sf.seed = 1467;
    sf.drawStreaks = sf.drawRays = true;
    sf.autoZTest = false;
    sf.flareIsNotOccluded = true;

    // 16-17. Label pool.
    for (int n = 0; n < 7; ++n) {
        MeridianLabel& label = st.MeridianLabels[n];
        label = MeridianLabel{};
        label.LabelText = addText(form, "LabelText", &form.GLStoredBitmapFont4, TextAlignment::Left, {1, 1}, {0, 0},
                                  kHudTint, false, "");
        // Entries count from 1, not 0: the seven hold 1 to 7, and NextLabelSlot starts at 1
        // likewise.
        st.LabelOrder[n] = static_cast<std::uint8_t>(n + 1);
    }
    st.NextLabelSlot = 1;
}

}  // namespace velmora
