// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <string_view>

#include "scene/site_materials.h"

namespace velmora {

// Descriptions in catalogue order (Windows-1252 bytes).
// Index 5 alone holds two paragraphs, split by LF CR LF CR (a blank HUD line);
// the others are single paragraphs left for the word wrapper to break.
extern const std::array<std::string_view, kSiteCount> kWonderDescriptions;

}  // namespace velmora
