// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "scene/bitmap_font.h"
#include "scene/hud_box.h"
#include "gl_fixture.h"

namespace velmora {
using egl::EglOffscreen;

namespace {
class GlHud : public GlRenderFixture {};
}  // namespace

TEST_F(GlHud, HudTextDrawsAtItsPosition) {
    GlRenderer r(embeddedAsset, &EglOffscreen::glProc, "");
    Scene s = baseScene();
    s.globeVisible = false;
    auto parsed = parseStoredFont(embeddedAsset("DETAIL_FONT"));
    ASSERT_TRUE(parsed);
    BitmapFont font = *parsed;
    HudText t;
    t.font = &font;
    t.text = "WWW";
    t.position = {200, 100};
    s.texts = {t};
    auto rgb = draw(s, r);
    int minX = kW, maxX = -1, minY = kH, maxY = -1;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (lum(rgb, x, y) > 128) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    // Rows of the read-back run top-down, as HUD positions do.
    EXPECT_GE(minX, 200);
    EXPECT_LE(maxX, 200 + measureLine(font, "WWW"));
    EXPECT_GE(minY, 100);
    EXPECT_LE(maxY, 100 + font.charHeight);
    EXPECT_GT(maxX - minX, 60);
    s.texts[0].modulate.a = 0;  // faded out: nothing
    rgb = draw(s, r);
    EXPECT_EQ(*std::max_element(rgb.begin(), rgb.end()), 0);
}

// Bounding box of the pixels brighter than a threshold, rows top-down; maxX < 0 when none.
struct Box {
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
    int width() const { return maxX - minX; }
};

Box brightBox(const std::vector<unsigned char>& rgb, int threshold = 128) {
    Box b;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * kW + x) * 3];
            if ((p[0] + p[1] + p[2]) / 3 <= threshold) continue;
            b.minX = std::min(b.minX, x), b.maxX = std::max(b.maxX, x);
            b.minY = std::min(b.minY, y), b.maxY = std::max(b.maxY, y);
        }
    return b;
}

TEST_F(GlHud, HudTextIsLaidOutAgainWhenItsTextFontOrAlignmentChanges) {
    GlRenderer r(embeddedAsset, &EglOffscreen::glProc, "");
    Scene s = baseScene();
    s.globeVisible = false;
    auto detail = parseStoredFont(embeddedAsset("DETAIL_FONT"));
    auto time = parseStoredFont(embeddedAsset("TIME_FONT"));
    ASSERT_TRUE(detail && time);
    BitmapFont font = *detail, other = *time;
    HudText t;
    t.font = &font;
    t.text = "WWW";
    t.position = {320, 100};
    s.texts = {t};
    const auto first = draw(s, r);
    const Box wide = brightBox(first);
    ASSERT_GT(wide.width(), 60);
    EXPECT_EQ(draw(s, r), first) << "an unchanged text draws the same pixels";

    s.texts[0].text = "W";
    EXPECT_LT(brightBox(draw(s, r)).width(), wide.width() / 2) << "a new text is laid out anew";
    s.texts[0].text = "WWW";
    EXPECT_EQ(draw(s, r), first);

    s.texts[0].alignment = TextAlignment::Center;
    Box centred = brightBox(draw(s, r));
    EXPECT_NEAR(centred.minX, wide.minX - measureLine(font, "WWW") / 2, 2) << "alignment moves the glyphs";
    s.texts[0].alignment = TextAlignment::Left;

    // Changed metrics count only with a new generation, as for the glyph texture.
    font.widths['W'] *= 2;
    ++font.generation;
    EXPECT_GT(brightBox(draw(s, r)).width(), wide.width() * 3 / 2) << "new metrics are laid out anew";
    font = *detail;
    font.generation = 7;
    EXPECT_EQ(draw(s, r), first);

    s.texts[0].font = &other;
    EXPECT_NE(draw(s, r), first) << "another font is laid out anew";

    // A text added later in the list is drawn too, and the earlier ones stay as they were.
    s.texts[0].font = &font;
    HudText second = t;
    second.text = "II";
    second.position = {100, 300};
    s.texts.push_back(second);
    Box both = brightBox(draw(s, r));
    EXPECT_LE(both.minX, 110);
    EXPECT_GE(both.maxY, 300);
}

// The box a trace and the layout go by holds every pixel the text lights, and most of the box
// is lit: alignment, layout, lines and scale all count.
TEST_F(GlHud, ATextsBoxHoldsWhatItDraws) {
    GlRenderer r(embeddedAsset, &EglOffscreen::glProc, "");
    Scene s = baseScene();
    s.globeVisible = false;
    auto parsed = parseStoredFont(embeddedAsset("DETAIL_FONT"));
    ASSERT_TRUE(parsed);
    BitmapFont font = *parsed;
    struct Case {
        const char* text;
        TextAlignment alignment;
        TextLayout layout;
        Vec2 scale;
    };
    const Case cases[] = {
        {"WWW", TextAlignment::Left, TextLayout::Top, {1, 1}},
        {"HMMH\rTWO LINES", TextAlignment::Center, TextLayout::Center, {1, 1}},
        {"MWM", TextAlignment::Right, TextLayout::Bottom, {2, 1.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HudText t;
        t.font = &font;
        t.text = c.text;
        t.alignment = c.alignment;
        t.layout = c.layout;
        t.scale = c.scale;
        t.position = {320, 240};
        s.texts = {t};
        const Box lit = brightBox(draw(s, r), 40);
        const std::optional<HudBox> box = drawnBox(t);
        ASSERT_TRUE(box);
        ASSERT_GE(lit.maxX, 0);
        EXPECT_GE(lit.minX, box->left - 1);
        EXPECT_LE(lit.maxX + 1, box->right() + 1);
        EXPECT_GE(lit.minY, box->top - 1);
        EXPECT_LE(lit.maxY + 1, box->bottom() + 1);
        EXPECT_GE(lit.width() + 1, 0.7 * box->width);
        EXPECT_GE(lit.maxY - lit.minY + 1, 0.4 * box->height);
    }
    s.texts[0].visible = false;
    EXPECT_FALSE(drawnBox(s.texts[0]));
}

// The texts of a frame are drawn from one array in their order, each in its own font and colour:
// a later text blends over an earlier one across fonts, and whatever changes between frames
// (text, colour, place, font, which texts are shown) is drawn as a fresh renderer draws it.
TEST_F(GlHud, TextsOfAFrameAreDrawnInOrderAndNeverStale) {
    auto detail = parseStoredFont(embeddedAsset("DETAIL_FONT"));
    auto time = parseStoredFont(embeddedAsset("TIME_FONT"));
    ASSERT_TRUE(detail && time);
    // Solid cells for the blocks, in two fonts (two glyph textures); a for the line of text.
    BitmapFont a = *detail, sa = *detail, sb = *time;
    for (BitmapFont* f : {&sa, &sb}) std::fill(f->glyphs.coverage.begin(), f->glyphs.coverage.end(), std::uint8_t{255});
    Scene s = baseScene();
    s.globeVisible = false;
    auto text = [](const BitmapFont& f, const char* t, Vec2 at, Color c) {
        HudText h;
        h.font = &f;
        h.text = t;
        h.position = at;
        h.modulate = c;
        return h;
    };
    // Blocks: one solid glyph stretched over the same square, so the last drawn colour shows.
    HudText red = text(sa, "M", {100, 100}, {1, 0, 0, 1}), green = text(sb, "M", {100, 100}, {0, 1, 0, 1});
    HudText blue = text(sa, "M", {100, 100}, {0, 0, 1, 1});
    for (HudText* t : {&red, &green, &blue}) t->scale = {200.0 / t->font->widths['M'], 200.0 / t->font->charHeight};
    const HudText line = text(a, "LATER TEXT WWW", {40, 400}, {1, 1, 1, 1});
    auto centre = [](const std::vector<unsigned char>& rgb) {
        const unsigned char* p = &rgb[(static_cast<std::size_t>(200) * kW + 200) * 3];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    GlRenderer r(embeddedAsset, &EglOffscreen::glProc, "");
    s.texts = {red, green, blue, line};
    std::vector<unsigned char> rgb = draw(s, r);
    EXPECT_EQ(centre(rgb), (std::array<int, 3>{0, 0, 255})) << "the last text over the others, across fonts";
    EXPECT_GT(brightBox(rgb).maxY, 400) << "a text after a change of font is drawn";
    s.texts = {blue, red, green, line};
    EXPECT_EQ(centre(draw(s, r)), (std::array<int, 3>{0, 255, 0}));

    struct Change {
        const char* what;
        void (*apply)(Scene&, BitmapFont&);
    };
    const Change changes[] = {
        {"text", [](Scene& sc, BitmapFont&) { sc.texts[3].text = "SHORT"; }},
        {"colour", [](Scene& sc, BitmapFont&) { sc.texts[3].modulate = {1, 0.5f, 0, 0.7f}; }},
        {"place", [](Scene& sc, BitmapFont&) { sc.texts[3].position = {61.25, 350.5}; }},
        {"scale", [](Scene& sc, BitmapFont&) { sc.texts[3].scale = {1.5, 0.75}; }},
        {"font", [](Scene& sc, BitmapFont&) { sc.texts[3].font = sc.texts[1].font; }},
        {"glyphs", [](Scene&, BitmapFont& f) {
             std::fill(f.glyphs.coverage.begin(), f.glyphs.coverage.end(), std::uint8_t{255});
             ++f.generation;
         }},
        {"an earlier text hidden", [](Scene& sc, BitmapFont&) { sc.texts[0].visible = false; }},
        {"texts removed", [](Scene& sc, BitmapFont&) { sc.texts.resize(2); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        s.texts = {blue, red, green, line};
        a = *detail;
        a.generation = 1;
        draw(s, r);  // the renderer keeps what it laid out for this frame
        c.apply(s, a);
        const std::vector<unsigned char> changed = draw(s, r);
        GlRenderer fresh(embeddedAsset, &EglOffscreen::glProc, "");
        EXPECT_EQ(changed, draw(s, fresh));
    }
}

// Glyph quads cover only the part of their cells that samples of ink read: a font whose every
// cell has a faint texel in each corner (so nothing can be left out) draws the same text within
// a level of it, at whole and fractional places and scales.
TEST_F(GlHud, TrimmedGlyphsLoseNoInk) {
    auto detail = parseStoredFont(embeddedAsset("DETAIL_FONT"));
    ASSERT_TRUE(detail);
    BitmapFont font = *detail, dotted = *detail;
    const int w = dotted.glyphs.width, h = dotted.glyphs.height;
    for (const GlyphRect& g : dotted.rects) {
        if (!(g.left < g.right)) continue;
        const int x0 = std::clamp(static_cast<int>(g.left * w), 0, w - 1), x1 = std::clamp(static_cast<int>(g.right * w), 0, w - 1);
        const int y0 = std::clamp(static_cast<int>((1 - g.top) * h), 0, h - 1);
        const int y1 = std::clamp(static_cast<int>((1 - g.bottom) * h), 0, h - 1);
        for (int y : {y0, y1})
            for (int x : {x0, x1}) {
                std::uint8_t& c = dotted.glyphs.coverage[static_cast<std::size_t>(y) * w + x];
                c = std::max<std::uint8_t>(c, 1);
            }
    }
    struct Case {
        Vec2 position, scale;
    };
    const Case cases[] = {{{40, 100}, {1, 1}}, {{40.37, 100.61}, {1, 1}}, {{20.5, 200.25}, {1.7, 2.3}}, {{33.2, 300.9}, {0.6, 0.55}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position.x << "," << c.position.y << " x" << c.scale.x);
        Scene s = baseScene();
        s.globeVisible = false;
        HudText t;
        t.text = "Ag|Wy_j Q@ ~fi";
        t.position = c.position;
        t.scale = c.scale;
        t.font = &font;
        s.texts = {t};
        GlRenderer r(embeddedAsset, &EglOffscreen::glProc, "");
        const std::vector<unsigned char> trimmed = draw(s, r);
        s.texts[0].font = &dotted;
        const std::vector<unsigned char> whole = draw(s, r);
        int worst = 0;
        for (std::size_t i = 0; i < whole.size(); ++i) worst = std::max(worst, std::abs(whole[i] - trimmed[i]));
        EXPECT_LE(worst, 2);
        EXPECT_GT(brightBox(trimmed).width(), 100);
    }
}

// A picture drawn at least its own size skips its mipmaps (the same pixels, less work); the
// same picture drawn smaller afterwards is filtered through them again, as when drawn first.
TEST_F(GlHud, APictureDrawnSmallAfterLargeKeepsItsMipmaps) {
    Scene s = baseScene();
    s.globeVisible = false;
    HudSprite sprite;
    sprite.material = {MaterialLibraryId::Wonder, 0};
    sprite.visible = true;
    sprite.position = {120, 100};
    sprite.width = 48;
    sprite.height = 36;
    s.sprites = {sprite};
    GlRenderer r(embeddedAsset, &EglOffscreen::glProc, "");
    const std::vector<unsigned char> small = draw(s, r);
    ASSERT_GT(brightBox(small, 20).width(), 30);
    s.sprites[0].width = 600;
    s.sprites[0].height = 450;
    s.sprites[0].position = {320, 240};
    draw(s, r);
    s.sprites[0] = sprite;
    EXPECT_EQ(draw(s, r), small);
}

}  // namespace velmora
