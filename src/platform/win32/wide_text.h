// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <string_view>

namespace velmora::win32 {

// The program keeps text in UTF-8 and meets the system through its wide (UTF-16) functions,
// so that paths outside the ANSI code page survive. Bytes that are not UTF-8 become U+FFFD;
// unpaired surrogates from the system become U+FFFD too.
std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view wide);

}  // namespace velmora::win32
