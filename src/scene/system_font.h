#pragma once
#include <string>

#include "scene/bitmap_font.h"

namespace velmora {

// Rasterises a system font the way the run-time bitmap font does: characters 32..125, white on
// black, packed into the smallest picture that holds them. Returns a font without glyphs when
// no such font can be found. pixelHeight is the character height (12 for the declared font).
BitmapFont rasterizeSystemFont(const std::string& family, int pixelHeight, bool bold);

}  // namespace velmora
