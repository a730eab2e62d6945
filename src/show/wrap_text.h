// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// Breaks a paragraph into lines of at least `width` characters: a line ends after the first
// break character (" ,-!?+=") at or beyond the width, with LF CR inserted; a CR in the text
// ends a line by itself. Width 0 or an empty text gives an empty string.
std::string WrapText(std::int32_t width, std::string_view text);

}  // namespace velmora
