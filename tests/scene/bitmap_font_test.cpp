// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>

#include "scene/bitmap_font.h"

namespace velmora {

namespace {

// Builds small fonts in memory and as stored bytes, then checks parsing, measuring, layout, cell
// packing and trimming to the ink. Most expected numbers rest on the font made here: cells 14
// high, glyphs 8 wide except the space with 4 and W with 11, one unit between glyphs, and no glyph
// for ~ (126), as codes end at 125. Screen y grows upwards, and so does the texture's v, while
// picture rows count downwards; hence the many terms of the form 1 - y / 256.
BitmapFont testFont() {
    BitmapFont f;
    f.charWidth = 12;
    f.charHeight = 14;
    for (int c = 32; c <= 125; ++c) f.widths[c] = 8;
    f.widths[' '] = 4;
    f.widths['W'] = 11;
    packGlyphCells(f, 32, 125, 256, 256);
    return f;
}

// Writes the lowest byte first whatever the host's byte order: 54 becomes 36 00 00 00 in hex.
void put32(std::vector<std::byte>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::byte>(v >> (8 * i)));
}
void put16(std::vector<std::byte>& b, std::uint16_t v) {
    b.push_back(static_cast<std::byte>(v));
    b.push_back(static_cast<std::byte>(v >> 8));
}
void putF(std::vector<std::byte>& b, float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    put32(b, v);
}

// A small stored font: 4x2 32-bit BMP, then metrics with n rectangles.
std::vector<std::byte> storedFont(int n, std::int32_t bmpHeight = 2) {
    // The pixel offset 54 is the 14-byte file header plus the 40-byte info header. The file size
    // field stays 0, and the parser has to accept that.
    std::vector<std::byte> b;
    b.push_back(std::byte{'B'});
    b.push_back(std::byte{'M'});
    put32(b, 0);
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, 4);
    put32(b, static_cast<std::uint32_t>(bmpHeight));
    put16(b, 1);
    put16(b, 32);
    put32(b, 0);
    put32(b, 32);
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    // Eight pixels for 4x2. The first is white with a zero top byte, so the coverage of 255
    // expected later must come from its colour.
    for (int i = 0; i < 8; ++i) put32(b, i == 0 ? 0x00FFFFFFu : 0);
    put32(b, 9);
    put32(b, 7);
    put32(b, static_cast<std::uint32_t>(n));
    // The count field above holds n as given, but the loop writes no rectangle for -1 and stops at
    // 300, so a corrupt count does not blow up the test data.
    for (int i = 0; i < n && i < 300; ++i) {
        putF(b, 0.1f);
        putF(b, 0.9f);
        putF(b, 0.2f);
        putF(b, 0.1f);
    }
    put32(b, 256);
    for (int i = 0; i < 256; ++i) put32(b, i == 'A' ? 5 : 0);
    return b;
}

}  // namespace

TEST(BitmapFont, ParsesStoredFont) {
    auto bytes = storedFont(256);
    auto f = parseStoredFont(bytes);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->charWidth, 9);
    EXPECT_EQ(f->charHeight, 7);
    EXPECT_EQ(f->widths['A'], 5);
    EXPECT_EQ(f->glyphs.width, 4);
    EXPECT_EQ(f->glyphs.coverage[4], 255);  // bottom-up: the first stored row is the last one
    EXPECT_TRUE(f->loadedFromFile);
}

TEST(BitmapFont, RejectsCorruptBytes) {
    struct Case {
        const char* what;
        std::vector<std::byte> bytes;
    };
    auto good = storedFont(256);
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    // Ten bytes less cut into the width table at the end, two and a half entries of it.
    cases.push_back({"truncated tables", std::vector<std::byte>(good.begin(), good.end() - 10)});
    cases.push_back({"rectangle count above 256", storedFont(257)});
    cases.push_back({"negative rectangle count", storedFont(-1)});
    auto badMagic = good;
    badMagic[0] = std::byte{'X'};
    cases.push_back({"not a BMP", badMagic});
    // A height of 4000 claims 4 * 4000 * 4 = 64000 bytes of pixels, far more than follow.
    cases.push_back({"BMP larger than the bytes", storedFont(256, 4000)});
    // 60 bytes hold the 54 of the headers and one and a half pixels.
    auto noPixels = std::vector<std::byte>(good.begin(), good.begin() + 60);
    cases.push_back({"pixels cut off", noPixels});
    for (const Case& c : cases) EXPECT_FALSE(parseStoredFont(c.bytes)) << c.what;
}

TEST(BitmapFont, MeasuresLines) {
    BitmapFont f = testFont();
    EXPECT_EQ(measureLine(f, ""), 0);
    // The gap stands between glyphs and not after the last one, giving 17.
    EXPECT_EQ(measureLine(f, "AB"), 8 + 1 + 8);
    EXPECT_EQ(measureLine(f, "   "), 4 * 3 + 2);              // only spaces still have a width
    EXPECT_EQ(measureLine(f, "A~B"), 8 + 1 + 0 + 1 + 8);       // a code without glyph adds HSpace
}

TEST(BitmapFont, LineBreaksAtCarriageReturnEitherOrder) {
    BitmapFont f = testFont();
    std::vector<GlyphQuad> a, b;
    layoutText(f, "A\r\nB", TextAlignment::Left, TextLayout::Top, a);
    layoutText(f, "A\n\rB", TextAlignment::Left, TextLayout::Top, b);
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), 2u);
    for (auto* q : {&a, &b}) {
        EXPECT_EQ((*q)[0].y0, 0);
        // The next line starts one cell height plus one unit lower. The LF after the CR opens that
        // line but does not shift B, whose x stays 0.
        EXPECT_EQ((*q)[1].y0, -(14 + 1));
        EXPECT_EQ((*q)[1].x0, 0);
    }
}

TEST(BitmapFont, SkipsCodesWithoutGlyphs) {
    BitmapFont f = testFont();
    std::vector<GlyphQuad> q;
    // Layout drops a code without a glyph entirely, gap included, whereas measureLine still counts
    // a gap for it.
    layoutText(f, "A \x96 B~", TextAlignment::Left, TextLayout::Top, q);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[1].x0, 8 + 1 + 4 + 1 + 4 + 1);  // the two spaces stand side by side
}

TEST(BitmapFont, CentringAndLayouts) {
    BitmapFont f = testFont();
    std::vector<GlyphQuad> q;
    // The first line is measured up to the CR, so its LF adds an HSpace: 27 wide, 13.5 rounds
    // to the even 14; "AA" is 17: 8.5 rounds to the even 8.
    layoutText(f, "AAA\n\rAA", TextAlignment::Center, TextLayout::Top, q);
    ASSERT_EQ(q.size(), 5u);
    EXPECT_EQ(q[0].x0, -14);
    EXPECT_EQ(q[3].x0, -8);
    layoutText(f, "AA", TextAlignment::Right, TextLayout::Bottom, q);
    // Right alignment ends the line at x = 0, so 17 units start at -17. Reading the new value at
    // index 0 also shows that layoutText replaces the vector's old contents.
    EXPECT_EQ(q[0].x0, -17);
    EXPECT_EQ(q[0].y0, 14);
    layoutText(f, "A", TextAlignment::Left, TextLayout::Center, q);
    EXPECT_EQ(q[0].y0, 7);
}

TEST(BitmapFont, DenserVersionOnlyWithEveryMetricDoubled) {
    BitmapFont base;
    base.charHeight = 12;
    base.widths['A'] = 7;
    base.widths[' '] = 3;
    auto doubled = [&] {
        BitmapFont d;
        // The picture size must not be zero, as the last case below shows; the texels themselves
        // are not needed.
        d.glyphs.width = d.glyphs.height = 64;
        d.charHeight = 24;
        d.widths['A'] = 14;
        d.widths[' '] = 6;
        return d;
    };
    struct Case {
        const char* what;
        void (*spoil)(BitmapFont&);
        bool attached;
    } cases[] = {
        {"doubled", [](BitmapFont&) {}, true},
        {"a width off by one", [](BitmapFont& d) { d.widths['A'] = 15; }, false},
        {"an extra glyph", [](BitmapFont& d) { d.widths['B'] = 8; }, false},
        {"cell height not doubled", [](BitmapFont& d) { d.charHeight = 25; }, false},
        {"no glyph picture", [](BitmapFont& d) { d.glyphs.width = 0; }, false},
    };
    for (const Case& c : cases) {
        // Fresh copies in each round, because the dense font is moved from and the base font may
        // gain a denser one.
        BitmapFont font = base;
        BitmapFont dense = doubled();
        c.spoil(dense);
        EXPECT_EQ(attachDenser(font, std::move(dense)), c.attached) << c.what;
        EXPECT_EQ(font.denser != nullptr, c.attached) << c.what;
        if (!font.denser) continue;
        // The gap has to double along with the widths, or whole lines would not: "A A" is 7 + 1 +
        // 3 + 1 + 7 = 19 in the base font and 14 + 2 + 6 + 2 + 14 = 38 in the dense one.
        EXPECT_EQ(font.denser->hSpace, 2);
        EXPECT_EQ(measureLine(*font.denser, "A A"), 2 * measureLine(font, "A A"));
    }
}

TEST(BitmapFont, CellPackingRule) {
    BitmapFont f = testFont();
    // First cell at (0, 0): left u = 1.05 / 256, top v = (256 - 0.05) / 256.
    EXPECT_FLOAT_EQ(f.rects['!'].left, static_cast<float>((4 + 2 + 1.05) / 256));
    EXPECT_FLOAT_EQ(f.rects[' '].left, static_cast<float>(1.05 / 256));
    EXPECT_FLOAT_EQ(f.rects[' '].top, static_cast<float>((256 - 0.05) / 256));
    EXPECT_FLOAT_EQ(f.rects[' '].bottom, static_cast<float>((256 - (14 - 0.05)) / 256));
    // The 94 cells with two texels of gap take 751 + 188 = 939 texels, eight rows at a width of
    // 128; eight rows of 14 make 112, which still fits a height of 128.
    auto size = choosePictureSize(f, 32, 125);
    EXPECT_EQ(size, std::make_pair(128, 128));
}

// The ink rectangle of a glyph holds every texel a bilinear sample of ink can read, one texel
// around the ink, and no more; sides whose samples would leave the picture stay put.
TEST(BitmapFont, InkRectsHoldWhatSamplesOfInkRead) {
    BitmapFont f = testFont();
    std::vector<std::pair<int, int>> origins;
    // The origins are cell corners in texels, indexed by character code; the test needs them to
    // place ink by hand.
    ASSERT_TRUE(packGlyphCells(f, 32, 125, 256, 256, &origins));
    f.glyphs.width = f.glyphs.height = 256;
    f.glyphs.coverage.assign(256 * 256, 0);
    auto ink = [&](int x, int y) { f.glyphs.coverage[static_cast<std::size_t>(y) * 256 + x] = 200; };
    const auto [ax, ay] = origins['A'];
    for (int y = ay + 4; y <= ay + 9; ++y)
        for (int x = ax + 3; x <= ax + 5; ++x) ink(x, y);
    // The cell's own gap column, which the left edge's samples still read half a texel into.
    const auto [cx, cy] = origins['C'];
    ink(cx, cy + 6);
    // A rectangle reaching the picture's edge, where a repeating texture wraps.
    f.rects['E'] = {0.2f / 256, 1 - 0.2f / 256, 10.0f / 256, 1 - 10.0f / 256};
    ink(5, 5);
    const auto rects = inkRects(f);
    struct Case {
        char c;
        GlyphRect expected;
    };
    // A bilinear sample reads a texel from up to one texel off its centre. Ink in columns 3 to 5
    // has centres at 3.5 and 5.5, so the rectangle of A spans 2.5 to 6.5. For C that would reach
    // left of the cell's own edge, so the edge stays.
    const Case cases[] = {
        {'A', {(ax + 2.5f) / 256, 1 - (ay + 3.5f) / 256, (ax + 6.5f) / 256, 1 - (ay + 10.5f) / 256}},
        {'C', {f.rects['C'].left, 1 - (cy + 5.5f) / 256, (cx + 1.5f) / 256, 1 - (cy + 7.5f) / 256}},
        {'E', {0.2f / 256, 1 - 0.2f / 256, 6.5f / 256, 1 - 6.5f / 256}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.c);
        const GlyphRect& r = rects[static_cast<unsigned char>(k.c)];
        EXPECT_FLOAT_EQ(r.left, k.expected.left);
        EXPECT_FLOAT_EQ(r.top, k.expected.top);
        EXPECT_FLOAT_EQ(r.right, k.expected.right);
        EXPECT_FLOAT_EQ(r.bottom, k.expected.bottom);
    }
    EXPECT_EQ(rects['B'].left, rects['B'].right) << "a glyph without ink has an empty rectangle";

    // A trimmed quad keeps every point's texture coordinates and covers the ink's samples.
    std::vector<GlyphQuad> quads;
    layoutText(f, "AB", TextAlignment::Left, TextLayout::Top, quads);
    ASSERT_EQ(quads.size(), 2u);
    const GlyphQuad whole = quads[0];
    GlyphQuad q = whole;
    ASSERT_TRUE(trimToInk(q, rects['A']));
    // Interpolates along the untrimmed quad, giving the texture coordinate each point had before.
    // Trimmed corners must match it, or the glyph would shift or stretch.
    auto uAt = [&](float x) { return whole.uv.left + (x - whole.x0) * (whole.uv.right - whole.uv.left) / (whole.x1 - whole.x0); };
    auto vAt = [&](float y) { return whole.uv.top + (y - whole.y0) * (whole.uv.bottom - whole.uv.top) / (whole.y1 - whole.y0); };
    EXPECT_NEAR(q.uv.left, uAt(q.x0), 1e-6);
    EXPECT_NEAR(q.uv.right, uAt(q.x1), 1e-6);
    EXPECT_NEAR(q.uv.top, vAt(q.y0), 1e-6);
    EXPECT_NEAR(q.uv.bottom, vAt(q.y1), 1e-6);
    // Trimming may keep more than the ink rectangle but not less. The comparison turns round for
    // top and bottom because v falls from top to bottom.
    EXPECT_LE(q.uv.left, rects['A'].left);
    EXPECT_GE(q.uv.right, rects['A'].right);
    EXPECT_GE(q.uv.top, rects['A'].top);
    EXPECT_LE(q.uv.bottom, rects['A'].bottom);
    // The ink rectangle is 4 by 7 texels, about a quarter of an 8 by 14 cell, so a limit of 0.3
    // leaves little room for excess.
    EXPECT_LT((q.x1 - q.x0) * (q.y0 - q.y1), 0.3 * (whole.x1 - whole.x0) * (whole.y0 - whole.y1));
    EXPECT_FALSE(trimToInk(quads[1], rects['B'])) << "an empty glyph draws nothing";
}

}  // namespace velmora
