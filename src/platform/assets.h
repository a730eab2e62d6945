// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <span>
#include <string_view>

namespace velmora {

// Bytes of an asset linked into the executable, or an empty span when it was not built in.
// Defined by the code that cmake/Embed.cmake generates for each executable.
std::span<const std::byte> embeddedAsset(std::string_view name);

}  // namespace velmora
