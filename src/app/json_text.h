// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <string_view>

namespace velmora {

// Appends a show text (Windows-1252) as a JSON string in UTF-8: quotes and backslashes
// escaped, control codes and the code page's undefined bytes as \u escapes, every other
// character as itself.
void appendJsonString(std::string& out, std::string_view windows1252);

}  // namespace velmora
