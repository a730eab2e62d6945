// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <span>
#include <vector>

#include "core/math3d.h"
#include "core/random.h"
#include "scene/scene_model.h"

namespace velmora {

// Colour of a catalogue colour byte (B-V x 100 + 50), channels 0..1, before dimming.
Color starColorFromByte(int colourByte);

// Appends the whole 6-byte records of a catalogue to the list; a trailing partial record is
// ignored. Returns the number of stars appended: 0, with the list unchanged, when any record
// lies outside the format's ranges (right ascension 0..35999, declination -9000..9000).
std::size_t appendCatalogueStars(std::span<const std::byte> bytes, std::vector<Star>& stars);

// One random star from the process generator (u then v), magnitude 3, colour as given.
void appendRandomStars(std::vector<Star>& stars, int count, std::uint8_t r, std::uint8_t g,
                       std::uint8_t b, ProcessRandom& rng);

// Drawn point width in pixels: s = Round((4.5 - magnitude) x 10); s/10 if above 15, else 1.5.
float starPointSize(float magnitude);

// Unit direction in the dome's (world) frame.
Vec3 starDirection(const Star& star);

}  // namespace velmora
