// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

enum class SaverMode { Configure, ChangePassword, Preview, Run };

struct ModeChoice {
    SaverMode mode = SaverMode::Configure;
    std::int64_t window = 0;  // owner, parent or preview window; 0 when not a number
};

// The screen-saver command line: the first argument's second character, upper-cased, picks
// the mode; the window handle is the second argument, 0 for anything that is not a number.
// Configure mode takes its owner window from "/c:HWND" or from "/c HWND".
ModeChoice chooseMode(const std::vector<std::string>& args);

// Decimal (optionally signed), or "0x"/"$" hexadecimal; fallback for anything else.
std::int64_t parseHandle(const std::string& text, std::int64_t fallback = 0);

}  // namespace velmora
