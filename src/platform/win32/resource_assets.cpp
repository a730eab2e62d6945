// SPDX-License-Identifier: MIT
// The built-in assets of the Windows program live in its resources: the two stored fonts and the
// star catalogue as type "ZEPHA1", the pictures as RCDATA.
#include <windows.h>

#include <array>
#include <string>

#include "platform/assets.h"

namespace velmora {

namespace {

constexpr std::array<std::string_view, 3> kCustomTypeAssets{"TIME_FONT", "DETAIL_FONT", "STAR_FIELD"};
constexpr const char* kCustomType = "ZEPHA1";

std::span<const std::byte> findResource(const std::string& name, LPCSTR type) {
    HRSRC info = FindResourceA(nullptr, name.c_str(), type);
    if (!info) return {};
    HGLOBAL handle = LoadResource(nullptr, info);
    const DWORD size = SizeofResource(nullptr, info);
    const void* data = handle ? LockResource(handle) : nullptr;
    if (!data || size == 0) return {};
    // Resources stay mapped with the program image, so the span lives as long as the process.
    return {static_cast<const std::byte*>(data), size};
}

}  // namespace

std::span<const std::byte> embeddedAsset(std::string_view name) {
    if (name.empty()) return {};
    for (std::string_view custom : kCustomTypeAssets)
        if (name == custom) return findResource(std::string(name), kCustomType);
    // The build names each picture "PICTURE_" + its name in upper case with '/' as '_'.
    std::string id = "PICTURE_";
    for (char c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        id += c == '/' ? '_' : c;
    }
    return findResource(id, MAKEINTRESOURCEA(10));  // RT_RCDATA
}

}  // namespace velmora
