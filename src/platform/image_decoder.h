// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmora {

// 8-bit RGB pixels, top row first.
struct RgbImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};

// Decodes a JPEG from memory to RGB. Returns nullopt for anything that is not a complete,
// decodable JPEG of sane size (the material then draws untextured).
std::optional<RgbImage> decodeJpeg(std::span<const std::byte> bytes);

}  // namespace velmora
