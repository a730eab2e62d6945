// SPDX-License-Identifier: MIT
#pragma once
#include <string>

namespace velmora {

struct BitmapFont;  // scene/bitmap_font.h: callers and ports include it

// Rasterises a system font the way the run-time bitmap font does: characters 32..125, white on
// black, packed into the smallest picture that holds them. Returns a font without glyphs when
// no such font can be found. pixelHeight is the character height (12 for the declared font).
BitmapFont rasterizeSystemFont(const std::string& family, int pixelHeight, bool bold);

// The same font for twice the pixel density, for base as rasterizeSystemFont made it from the
// same arguments: drawn at twice the height into base's cells doubled (doubledCells), each
// glyph on base's baseline doubled and centred in its doubled width, so a text lays out exactly
// as base's at half the size (the larger size's own advances would not). Returns a font
// without glyphs when base has none or the font cannot be found.
BitmapFont rasterizeDenserSystemFont(const std::string& family, int pixelHeight, bool bold, const BitmapFont& base);

}  // namespace velmora
