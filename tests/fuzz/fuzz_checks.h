// SPDX-License-Identifier: MIT
#pragma once
// One check per loader: it runs an input through the loader and through the code that uses
// what the loader returns, and tests the invariants that must hold for any bytes. The same
// checks serve the libFuzzer targets and the corpus replay of the normal unit tests.
#include <cstddef>
#include <span>
#include <string_view>

namespace velmora::fuzz {

using Bytes = std::span<const std::byte>;

// Called with a description when an invariant breaks. The default prints and aborts, so that
// libFuzzer keeps the input; the unit tests install one that records the failure instead.
using FailureHandler = void (*)(const char* what);
void setFailureHandler(FailureHandler handler);

// Stored font: parse, then lay out and measure texts with the parsed font.
void checkStoredFont(Bytes bytes);
// Star catalogue: append to a list that already holds stars.
void checkStarFile(Bytes bytes);
// JPEG: decode and convert to the texture's RGBA the way the renderer does.
void checkJpeg(Bytes bytes);
// INI and registry texts. An input with three NUL bytes carries its edit first:
// section (or key path), NUL, key (or value name), NUL, value, NUL, then the document. Any
// other input is all document and gets a fixed edit of the settings keys.
void checkIni(Bytes bytes);
void checkRegistry(Bytes bytes);

struct Target {
    std::string_view name;  // also the corpus folder's name
    void (*check)(Bytes);
};
inline constexpr Target kTargets[] = {
    {"stored_font", checkStoredFont}, {"star_file", checkStarFile}, {"jpeg", checkJpeg},
    {"ini", checkIni},                {"registry", checkRegistry},
};

}  // namespace velmora::fuzz
