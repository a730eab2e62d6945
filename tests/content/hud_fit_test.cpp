// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "content/hud_fit.h"
#include "content/layout.h"
#include "content/startup.h"
#include "scene/hud_box.h"
#include "show/progress_overlay.h"
#include "show/show_cycle.h"
#include "show/wrap_text.h"

namespace velmora {
namespace {

// The description wraps at 28 characters, as the show wraps it.
constexpr int kDescriptionColumns = 28;

// Every printable character 7 pixels wide in 14-pixel cells: boxes are all the fit looks at.
BitmapFont plainFont() {
    BitmapFont f;
    f.charHeight = 14;
    for (int c = 32; c < 256; ++c) f.widths[static_cast<std::size_t>(c)] = 7;
    return f;
}

// The HUD in the middle of a visit to the site with the longest description, the banner shown,
// laid out for a width x height view with the site at (x, y).
struct Visit {
    // Declared before form, whose texts point at it, so it is destroyed after them. A ViewScene
    // copied from the form holds the same pointers, so the Visit has to outlive the view.
    BitmapFont font = plainFont();
    MainForm form;

    Visit(int width, int height, int x, int y, bool longest = true) {
        FormCreate(form, StartupEnv{});
        for (HudText& t : form.scene.texts) t.font = &font;
        FormResize(form, width, width, height);
        const HudHandles& h = form.hud;
        std::string description = "A short one.";
        // The search starts from the short text and takes only a strictly longer one, so the first
        // of several equally long descriptions wins.
        if (longest)
            for (const TWonder& w : form.state.Zuruzod)
                if (w.Description.size() > description.size()) description = w.Description;
        auto show = [&](int handle, std::string text) {
            HudText& t = form.text(handle);
            t.text = std::move(text);
            t.visible = true;
            t.modulate.a = 0.9f;
        };
        show(h.TitleText, "PYRAMID AT CHICHEN ITZA");
        show(h.StatusText, "Official Velmora of the World");
        show(h.DescriptionText, WrapText(kDescriptionColumns, description));
        show(h.CaptionText, "The Pyramid at Chichen Itza\n\r(before 800 A.D.) Yucatan Peninsula, Mexico");
        show(h.BannerText, "The Velmora of the World as chosen by over 100 million votes");
        show(h.GLTimeText, "12:00:00");
        // The callout hangs at fixed offsets from the site whatever the view size. With the site
        // at (700, 150) in 800 x 600, the caption is placed at x 894 and the icon at x 854, both
        // past the right edge, so the fit has to move them.
        form.text(h.CaptionText).position = {x + 194.0, y - 126.0};
        for (int s : {h.WonderIcoSprite, h.WonderPictureSprite}) form.sprite(s).visible = true;
        form.sprite(h.WonderIcoSprite).position = {x + 154.0, y - 100.0};
        form.state.ShowPhase = PhasePresenting;
        form.state.ShowSeconds = 10;
        form.state.SiteTime = 5;
    }

    // Measures the view it is given, usually the fitted copy, while the handles come from the
    // form, since a copied scene keeps the same handles. An item without a box is left out, so a
    // caller must check the count before relying on a loop over the result.
    std::vector<std::pair<const char*, HudBox>> boxes(const ViewScene& v) const {
        const HudHandles& h = form.hud;
        std::vector<std::pair<const char*, HudBox>> out;
        const std::pair<const char*, int> texts[] = {
            {"clock", h.GLTimeText},   {"fps", h.GLFPSText},           {"banner", h.BannerText},
            {"title", h.TitleText},    {"status", h.StatusText},       {"description", h.DescriptionText},
            {"caption", h.CaptionText}};
        for (const auto& [name, handle] : texts)
            if (auto b = shownBox(*v.textAt(handle))) out.push_back({name, *b});
        const std::pair<const char*, int> sprites[] = {
            {"logo", h.velmora}, {"icon", h.WonderIcoSprite}, {"picture", h.WonderPictureSprite}};
        for (const auto& [name, handle] : sprites)
            if (auto b = drawnBox(*v.spriteAt(handle))) out.push_back({name, *b});
        return out;
    }
};

TEST(HudFit, EverySizeOfTheTourHasNothingCutOrCovered) {
    struct Case {
        int width, height, x, y;
    };
    // The site near an edge where the callout would run out of the view.
    const Case cases[] = {{800, 600, 700, 150}, {1024, 768, 900, 120}, {1280, 720, 1100, 90},
                          {1366, 768, 1250, 100}, {2304, 768, 2250, 60},  {640, 360, 500, 60},
                          {768, 1024, 700, 500}, {960, 540, 480, 270}, {400, 300, 200, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        Visit visit(c.width, c.height, c.x, c.y);
        ViewScene v = visit.form.scene;
        const HudFit fit = fitHud(v, visit.form.hud);
        EXPECT_TRUE(fit.changed) << "each of these cuts or covers something as laid out";
        const auto boxes = visit.boxes(v);
        // There are ten candidates, seven texts and three sprites, and one may be hidden. Without
        // this bound, a fit that hid the HUD would pass the loops below with nothing compared.
        ASSERT_GE(boxes.size(), 9u);
        for (const auto& [name, b] : boxes) {
            EXPECT_TRUE(b.inside(c.width, c.height))
                << name << " cut: " << b.left << "," << b.top << " " << b.width << "x" << b.height;
            for (const auto& [other, o] : boxes) {
                // Comparing the names as strings tests each pair once and skips an item against
                // itself. Two plain char pointers would compare by address instead.
                if (std::string(name) < other) {
                    EXPECT_FALSE(b.overlaps(o)) << name << " covers " << other;
                }
            }
        }
        // The form the next step continues from keeps its own layout.
        EXPECT_EQ(visit.form.text(visit.form.hud.GLTimeText).position.x, c.width - 232);
    }
}

TEST(HudFit, WhatFitsKeepsItsPlace) {
    Visit visit(1920, 1080, 900, 500, false);
    ViewScene v = visit.form.scene;
    const HudFit fit = fitHud(v, visit.form.hud);
    EXPECT_FALSE(fit.changed);
    EXPECT_EQ(fit.panelScale, 1);
    for (std::size_t i = 0; i < v.texts.size(); ++i) {
        EXPECT_EQ(v.texts[i].position.x, visit.form.scene.texts[i].position.x) << i;
        EXPECT_EQ(v.texts[i].position.y, visit.form.scene.texts[i].position.y) << i;
        EXPECT_EQ(v.texts[i].scale.x, visit.form.scene.texts[i].scale.x) << i;
    }
}

TEST(HudFit, APanelTooTallShrinksAboutItsCornerAndTheOverlayFollows) {
    Visit visit(640, 360, 500, 200);
    ViewScene v = visit.form.scene;
    const HudFit fit = fitHud(v, visit.form.hud);
    // Required first, because at scale 1 the formulas below would also hold for a panel left
    // alone.
    ASSERT_LT(fit.panelScale, 1);
    const HudSprite& picture = *v.spriteAt(visit.form.hud.WonderPictureSprite);
    EXPECT_NEAR(picture.width, 256 * fit.panelScale, 1e-9);
    // A sprite's position is its centre, so the distance from the corner at x 28 shrinks along
    // with the width. At a scale of 0.5 the 256-pixel picture would be 128 wide, centred at 28 +
    // 65 = 93.
    EXPECT_NEAR(picture.position.x, 28 + (158 - 28) * fit.panelScale, 1e-9);
    std::vector<CanvasCommand> overlay;
    // The overlay is drawn apart from the sprites, so it must be handed the scale and icon offset
    // that the fit returned, or its brackets would not match the smaller picture.
    drawProgressOverlay(overlay, visit.form.state, 500, 200, fit.panelScale, fit.iconOffset);
    // The complete panel's bottom bracket, last of all, lies at 358 scaled about y 98.
    ASSERT_FALSE(overlay.empty());
    EXPECT_NEAR(overlay.back().y0, 98 + (358 - 98) * fit.panelScale, 1e-3);
    EXPECT_NEAR(overlay.back().x0, 28 + (288 - 28) * fit.panelScale, 1e-3);
}

TEST(HudFit, TheCalloutKeepsClearOfASiteLabelWhereItHasRoom) {
    Visit visit(1920, 1080, 900, 500, false);
    MainForm& f = visit.form;
    HudText& label = f.text(f.state.MeridianLabels[0].LabelText);
    label.font = &visit.font;
    label.text = "Statue of Liberty";
    label.visible = true;
    label.modulate.a = 1;
    label.position = {900 + 120.0, 500 - 105.0};  // under the icon as laid out
    // The labels to avoid are a separate argument, which the tests above leave out. All seven
    // handles go in, though this test shows just the first.
    std::array<int, 7> labels{};
    for (std::size_t i = 0; i < labels.size(); ++i) labels[i] = f.state.MeridianLabels[i].LabelText;
    // Copied after the label is set up, so the view contains it. The reference label still reads
    // the form's own text, which gives the last check its unmoved position.
    ViewScene v = f.scene;
    const HudFit fit = fitHud(v, f.hud, labels);
    ASSERT_TRUE(fit.changed);
    const HudBox icon = *drawnBox(*v.spriteAt(f.hud.WonderIcoSprite));
    const HudBox caption = *shownBox(*v.textAt(f.hud.CaptionText));
    const HudBox name = *drawnBox(*v.textAt(f.state.MeridianLabels[0].LabelText));
    EXPECT_FALSE(icon.overlaps(name));
    EXPECT_FALSE(caption.overlaps(name));
    EXPECT_FALSE(fit.iconOffset.x == 0 && fit.iconOffset.y == 0) << "the icon moved";
    EXPECT_EQ(v.textAt(f.state.MeridianLabels[0].LabelText)->position.x, label.position.x) << "labels never move";
}

}  // namespace
}  // namespace velmora
