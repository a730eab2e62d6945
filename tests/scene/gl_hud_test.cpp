// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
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

}  // namespace velmora
