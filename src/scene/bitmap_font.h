// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// A glyph rectangle in texture coordinates of the glyph picture (v = 1 is the top row).
struct GlyphRect {
    float left = 0, top = 0, right = 0, bottom = 0;
};

// Grey glyph coverage, top row first; alpha of a texel is the mean of the source RGB.
struct GlyphImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> coverage;
};

struct BitmapFont {
    GlyphImage glyphs;
    int charWidth = 1, charHeight = 1;
    std::array<int, 256> widths{};
    std::array<GlyphRect, 256> rects{};
    int hSpace = 1, vSpace = 1;
    bool loadedFromFile = false;
    // Bumped whenever the glyphs change, so the renderer rebuilds its texture lazily.
    std::uint32_t generation = 0;
    // The same glyphs at twice the pixel density, every metric doubled, for high-DPI screens;
    // null when there is none.
    std::shared_ptr<const BitmapFont> denser;
};

// Makes dense the font's version for twice the pixel density when its cells and every width
// are exactly twice the font's (so a text measures the same once halved); false otherwise,
// and the font keeps drawing its own glyphs at every density.
bool attachDenser(BitmapFont& font, BitmapFont dense);

// Parses a stored-font file (BMP glyph picture followed by metrics). Returns nullopt on any
// inconsistency (bad header, sizes overrunning the bytes, rectangle count outside 0..256, a
// character cell above 4096 pixels, truncated tables); the caller then keeps the font it had.
std::optional<BitmapFont> parseStoredFont(std::span<const std::byte> bytes);

// Fills rects by the cell packing rule for the glyphs whose widths are set (codes first..last)
// in a picture of the given size. Returns false when they do not all fit.
bool packGlyphCells(BitmapFont& font, int first, int last, int pictureWidth, int pictureHeight,
                    std::vector<std::pair<int, int>>* cellOrigins = nullptr);

// Picture size rule of the run-time rasteriser: the smallest area among sides 64..512 that the
// cell packing fits, ties broken by the squarest shape. Returns {0, 0} if nothing fits.
std::pair<int, int> choosePictureSize(const BitmapFont& font, int first, int last);

// The cells of base at twice the density for a rasteriser to draw into: cell size, every width
// and the spacing doubled (so attachDenser accepts the result), packed by the cell rule into a
// picture of the size rule; origins receives each cell's top-left. Returns a font without
// glyphs (width 0) when base has none or the doubled cells fit no picture.
BitmapFont doubledCells(const BitmapFont& base, int first, int last, std::vector<std::pair<int, int>>& origins);

enum class TextAlignment { Left, Right, Center };
enum class TextLayout { Top, Center, Bottom };

// Width of one line in pixels: every character's width plus HSpace, less one HSpace.
int measureLine(const BitmapFont& font, std::string_view line);

// Whether the font draws every character of a one-line text: a control code, or a character
// of width 0, would be dropped from it.
bool drawsEveryCharacter(const BitmapFont& font, std::string_view text);

// One glyph quad in the text's local units (y up, origin at the text's position).
struct GlyphQuad {
    float x0, y0, x1, y1;  // top-left (x0, y0) to bottom-right (x1, y1)
    GlyphRect uv;
    unsigned char code = 0;
};

// Per character, the part of its glyph rectangle where a bilinear sample can read a texel with
// any coverage (the glyph's ink and one texel around it); an empty rectangle (left == right) for
// a glyph with none. A side whose samples would read past the picture's edge (where a repeating
// texture wraps) stays where it is.
std::array<GlyphRect, 256> inkRects(const BitmapFont& font);

// Shrinks a laid-out quad to the ink rectangle of its character, keeping each point's texture
// coordinates: every pixel left out would have drawn nothing. False when nothing is left.
bool trimToInk(GlyphQuad& quad, const GlyphRect& ink);

// Lays out a text: lines split at CR, LF and other control codes draw nothing, characters of
// width 0 are skipped without advancing. Appends to out (cleared first).
void layoutText(const BitmapFont& font, std::string_view text, TextAlignment alignment,
                TextLayout layout, std::vector<GlyphQuad>& out);

}  // namespace velmora
