// SPDX-License-Identifier: MIT
#include "scene/materials.h"

#include <cmath>
#include <deque>
#include <iterator>
#include <string>

namespace velmora {

namespace {

// Builds the three fixed material tables and answers lookups in them. The Main table is written
// out, while Wonder and Icon are generated with one entry per site in the same order, so a site's
// index serves both. All three are built on the first call of materialLibrary, whichever is asked
// for, and never change afterwards, so references and indices stay good. The entries hold only
// string views, so the generated asset names are kept in a static deque.
constexpr float kPictureAlpha[] = {0.75f, 0.85f, 0.85f, 0.75f, 0.85f, 0.75f, 0.75f,
                                     0.85f, 0.75f, 0.85f, 0.85f, 0.75f, 0.85f, 0.85f,
                                     0.85f, 0.85f, 0.75f, 0.85f, 0.85f, 0.85f, 0.75f};
static_assert(std::size(kPictureAlpha) == kSiteCount, "one picture alpha per site");

// Asset names must outlive the tables, so they are built once into static strings.
std::deque<std::string>& assetNames() {
    static std::deque<std::string> names;  // deque: views into it stay valid as it grows
    return names;
}

std::vector<MaterialDef> makeSiteLibrary(bool icons) {
    auto& names = assetNames();
    std::vector<MaterialDef> lib;
    for (int i = 0; i < kSiteCount; ++i) {
        const std::string asset = std::string(icons ? "ico/" : "wonder/") + std::string(kSiteMaterialNames[i]);
        // The views below must point at the deque's copy, because the local string dies at the end
        // of each pass.
        names.push_back(asset);
        MaterialDef m;
        m.name = kSiteMaterialNames[i];
        m.diffuse = {0.8f, 0.8f, 0.8f, icons ? 0.9f : kPictureAlpha[i]};
        m.blending = Blending::Transparency;
        m.textureAsset = names.back();
        // A site named X gets "wonder/X" and "wonder/X_2x". The quad asset stays empty, so
        // textureAssetAt yields nothing for X4.
        names.push_back(asset + std::string(kDenseAssetSuffix));
        m.denseTextureAsset = names.back();
        lib.push_back(m);
    }
    return lib;
}

}  // namespace

std::string_view textureAssetAt(const MaterialDef& m, Density d) {
    switch (d) {
        case Density::X1: return m.textureAsset;
        case Density::X2: return m.denseTextureAsset;
        case Density::X4: return m.quadTextureAsset;
    }
    return {};
}

const std::vector<MaterialDef>& materialLibrary(MaterialLibraryId id) {
    // makeDeclaredScene refers to these entries by position, so inserting or reordering them
    // changes what its sprites show.
    static const std::vector<MaterialDef> kMain = {
        {"Day", {1, 1, 1, 1}, {0, 0, 0, 1}, {0.2f, 0.2f, 0.2f, 1}, Blending::Opaque, "Day",
         TextureMode::Modulate, true, 1.0, "Day_2x", "Day_4x"},
        {"Night", {1, 1, 1, 1}, {0, 0, 0, 1}, {0.2f, 0.2f, 0.2f, 1}, Blending::Additive, "Night",
         TextureMode::Modulate, true, 0.65, "Night_2x", ""},
        {"CityGlow", {100.0f / 255, 100.0f / 255, 100.0f / 255, 1}, {1, 152.0f / 255, 0, 1},
         {0.2f, 0.2f, 0.2f, 1}, Blending::Opaque, "", TextureMode::Decal, false, 1.0, "", ""},
        {"PreviewPic", {0.8f, 0.8f, 0.8f, 1}, {0, 0, 0, 1}, {0.2f, 0.2f, 0.2f, 1}, Blending::Opaque,
         "PreviewPic", TextureMode::Decal, false, 1.0, "", ""},
        {"velmora", {0.8f, 0.8f, 0.8f, 0.9f}, {0, 0, 0, 1}, {0.2f, 0.2f, 0.2f, 1},
         Blending::Transparency, "velmora", TextureMode::Decal, false, 1.0, "velmora_2x", ""},
    };
    static const std::vector<MaterialDef> kWonder = makeSiteLibrary(false);
    static const std::vector<MaterialDef> kIcon = makeSiteLibrary(true);
    switch (id) {
        case MaterialLibraryId::Wonder: return kWonder;
        case MaterialLibraryId::Icon: return kIcon;
        default: return kMain;
    }
}

int findMaterial(MaterialLibraryId id, std::string_view name) {
    const auto& lib = materialLibrary(id);
    for (std::size_t i = 0; i < lib.size(); ++i)
        if (lib[i].name == name) return static_cast<int>(i);
    return -1;
}

// A gamma below 1 darkens the middle tones: 128 at 0.65 becomes 255 * 0.502^1.538, which rounds to
// 88. With a positive gamma 0 and 255 map to themselves, so the result fits the byte.
unsigned char applyImageGamma(unsigned char v, double gamma) {
    if (gamma == 1.0 || gamma <= 0) return v;
    return static_cast<unsigned char>(std::lround(255.0 * std::pow(v / 255.0, 1.0 / gamma)));
}

}  // namespace velmora
