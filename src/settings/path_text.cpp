// SPDX-License-Identifier: MIT
#include "settings/path_text.h"

#include <algorithm>
#include <vector>

#include "settings/ascii_text.h"

namespace velmora {

namespace {

bool isSeparator(char c, PathStyle style) { return c == '/' || (style == PathStyle::Windows && c == '\\'); }

// The root part of a path: "/" (POSIX), or "c:\", "\\server\share\" or "\" (Windows); the rest
// of the text follows it in rest.
std::string splitRoot(std::string_view path, PathStyle style, std::string_view& rest) {
    if (style == PathStyle::Posix) {
        const bool absolute = !path.empty() && path[0] == '/';
        rest = absolute ? path.substr(1) : path;
        return absolute ? "/" : "";
    }
    // "\\?\C:\x" and "\\?\UNC\server\share\x" name the same files as "C:\x" and "\\server\share\x".
    std::string unc;
    // Repeated prefixes name the same place as one.
    while (unc.empty() && path.size() >= 3 && isSeparator(path[0], style) && isSeparator(path[1], style) &&
           path[2] == '?' && (path.size() == 3 || isSeparator(path[3], style))) {
        path.remove_prefix(std::min<std::size_t>(4, path.size()));
        if (path.size() >= 4 && equalsIgnoreCase(path.substr(0, 3), "unc") && isSeparator(path[3], style)) {
            path.remove_prefix(4);
            unc = "\\\\";
        }
    }
    if (unc.empty() && path.size() >= 2 && isSeparator(path[0], style) && isSeparator(path[1], style)) {
        path.remove_prefix(2);
        unc = "\\\\";
    }
    if (!unc.empty()) {
        // Server and share make up the root.
        std::string root = unc;
        for (int part = 0; part < 2; ++part) {
            std::size_t n = 0;
            while (n < path.size() && !isSeparator(path[n], style)) ++n;
            for (char c : path.substr(0, n)) root += asciiLower(c);
            root += '\\';
            path.remove_prefix(n);
            while (!path.empty() && isSeparator(path[0], style)) path.remove_prefix(1);
        }
        rest = path;
        return root;
    }
    std::string root;
    if (path.size() >= 2 && path[1] == ':') {
        root = {asciiLower(path[0]), ':'};
        path.remove_prefix(2);
    }
    if (!path.empty() && isSeparator(path[0], style)) {
        root += '\\';
        path.remove_prefix(1);
    }
    rest = path;
    return root;
}

}  // namespace

std::string comparablePath(std::string_view path, PathStyle style) {
    std::string_view rest;
    std::string out = splitRoot(path, style, rest);
    const char sep = style == PathStyle::Windows ? '\\' : '/';
    std::vector<std::string> names;
    while (!rest.empty()) {
        std::size_t n = 0;
        while (n < rest.size() && !isSeparator(rest[n], style)) ++n;
        std::string name(rest.substr(0, n));
        rest.remove_prefix(n < rest.size() ? n + 1 : n);
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            // A relative path keeps a leading "..": it may lead anywhere.
            if (!names.empty() && names.back() != "..")
                names.pop_back();
            else if (out.empty())
                names.push_back(name);
            continue;
        }
        if (style == PathStyle::Windows)
            for (char& c : name) c = asciiLower(c);
        names.push_back(std::move(name));
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += sep;
        out += names[i];
    }
    return out;
}

bool isInsideFolder(std::string_view path, std::string_view folder, PathStyle style) {
    if (folder.empty()) return false;
    const std::string p = comparablePath(path, style);
    const std::string f = comparablePath(folder, style);
    if (f.empty() || p.size() < f.size() || p.compare(0, f.size(), f) != 0) return false;
    // "/usr" holds "/usr/bin" but not "/usrx"; a root such as "/" or "c:\" ends in its separator.
    return p.size() == f.size() || isSeparator(f.back(), style) || isSeparator(p[f.size()], style);
}

std::string parentFolder(std::string_view path, PathStyle style) {
    std::size_t i = path.size();
    while (i > 0 && !isSeparator(path[i - 1], style)) --i;
    if (i == 0 && style == PathStyle::Windows && path.size() >= 2 && path[1] == ':')
        return std::string(path.substr(0, 2));  // "C:name" is in the drive's current folder
    return std::string(path.substr(0, i));
}

}  // namespace velmora
