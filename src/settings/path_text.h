// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <string_view>

namespace velmora {

// Which rules a path's text follows: POSIX ('/' only, exact case) or Windows ('\' and '/',
// ASCII case ignored, drive letters, "\\?\" prefixes).
enum class PathStyle { Posix, Windows };

// The path in a canonical spelling for comparison, worked out from the text alone: one
// separator ('/' or '\' by style) between names, "." and ".." resolved ("" ".." above the root
// stays at the root), no trailing separator but on a root; Windows paths in ASCII lower case,
// without a "\\?\" prefix. Links and short names are not followed.
std::string comparablePath(std::string_view path, PathStyle style);

// Whether path is folder itself or lies anywhere below it, as comparablePath spells both.
// An empty folder holds nothing.
bool isInsideFolder(std::string_view path, std::string_view folder, PathStyle style);

// The folder that holds the named file, with its trailing separator; empty when the text names
// no folder (a bare file name).
std::string parentFolder(std::string_view path, PathStyle style);

}  // namespace velmora
