// SPDX-License-Identifier: MIT
// The Windows platform checks' failure count and file helpers.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/win32/password_components.h"
#include "platform/win32/resource_ids.h"
#include "platform/win32/text_window.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_paths.h"
#include "platform/win32/win32_profile_store.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_window.h"
#include "scene/glyph_ink.h"
#include "platform/image_decoder.h"
#include "platform/system_font.h"
#include "settings/profile_reads.h"

#include "win32/platform_checks.h"

using namespace velmora;
using namespace velmora::win32;

namespace win32_checks {

// Collects the results of the Windows checks and gives them small file helpers. A group of checks
// names itself in gCase, then calls check for each condition; success is silent, while a failure
// raises gFailures and prints the case in brackets. The folder helpers append their search pattern
// straight to the name, so a folder must already end with a backslash, which withSlash supplies.
int gFailures = 0;
std::string gCase;

void check(bool ok, const std::string& what) {
    if (ok) return;
    ++gFailures;
    std::printf("FAIL [%s] %s\n", gCase.c_str(), what.c_str());
    std::fflush(stdout);
}

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(f), {});
}

bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

std::string asString(std::span<const std::byte> s) { return {reinterpret_cast<const char*>(s.data()), s.size()}; }

// Returns 0 both when no name matches and when the search cannot start, so a zero means something
// only for a folder known to exist.
int leftoverTemps(const std::string& folder) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(toWide(folder + "vmz*.tmp").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return 0;
    int n = 0;
    do ++n;
    while (FindNextFileW(h, &fd));
    FindClose(h);
    return n;
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(fileApiPath(folder + "*").c_str(), &fd);
    // One placeholder entry instead of an empty list, so a caller that expects an empty folder
    // fails when the folder could not be read.
    if (h == INVALID_HANDLE_VALUE) return {"(folder cannot be listed)"};
    do {
        const std::string name = toUtf8(fd.cFileName);
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return names;
}

bool holds(const std::vector<std::string>& folders, const std::string& folder) {
    // TRUE ignores case, so "C:\windows\" matches "C:\Windows\", but a missing trailing backslash
    // still makes two names differ.
    for (const std::string& f : folders)
        if (CompareStringOrdinal(toWide(f).c_str(), -1, toWide(folder).c_str(), -1, TRUE) == CSTR_EQUAL) return true;
    return false;
}

std::string withSlash(std::string s) {
    if (!s.empty() && s.back() != '\\') s += '\\';
    return s;
}

}  // namespace win32_checks
