// SPDX-License-Identifier: MIT
#pragma once
#include <windows.h>

#include <string>

namespace velmora::win32 {

// A window's dots per inch (Windows 10's per-monitor value); 96 where the system cannot say.
UINT windowDpi(HWND hwnd);

// Shows a text to read modally (resource IDD_TEXT): a read-only box in a fixed-width font, so
// that columns line up, as large as the text within most of the screen and scrolled beyond,
// and an OK button. The text is UTF-8 with LF or CRLF line ends. Owned by owner when it names
// a window, centred on it, else on the screen.
void showTextWindow(HINSTANCE instance, HWND owner, const std::string& title, const std::string& text);

// The notices the program carries (its licence, the credits and the licence texts they name);
// empty when the resource is missing.
std::string embeddedNotices(HINSTANCE instance);

}  // namespace velmora::win32
