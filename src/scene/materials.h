// SPDX-License-Identifier: MIT
#pragma once
#include <string_view>
#include <vector>

#include "core/math3d.h"
#include "scene/scene_model.h"
#include "scene/site_materials.h"

namespace velmora {

enum class Blending { Opaque, Transparency, Additive };
enum class TextureMode { Decal, Modulate };

struct MaterialDef {
    std::string_view name;
    Color diffuse{0.8f, 0.8f, 0.8f, 1};
    Color emission{0, 0, 0, 1};
    Color ambient{0.2f, 0.2f, 0.2f, 1};
    Blending blending = Blending::Opaque;
    std::string_view textureAsset;  // embedded asset name; empty: no texture
    TextureMode textureMode = TextureMode::Decal;
    bool anisotropic = false;
    double imageGamma = 1.0;
    // The same picture at twice the density, for views from kDensePictureScale on; empty: none.
    std::string_view denseTextureAsset;
    // At four times the density (the day map, for views that magnify even the 2x one); empty: none.
    std::string_view quadTextureAsset;
};

// How many texels a side a material's picture has: its own, twice or four times as many.
enum class Density { X1, X2, X4 };
// The asset of the material's picture at that density; empty when it has none.
std::string_view textureAssetAt(const MaterialDef& m, Density d);

// From this HUD scale on, a view draws the 2x pictures, fonts and dialog picture (a quarter-step
// scale of 1.5 is nearer 2 than 1 in texels per pixel once the 1x picture is magnified).
inline constexpr double kDensePictureScale = 1.5;
constexpr bool usesDensePictures(double hudScale) { return hudScale >= kDensePictureScale; }
// The name of an asset's 2x version: the name with "_2x" appended, as make-assets writes it.
inline constexpr std::string_view kDenseAssetSuffix = "_2x";

const std::vector<MaterialDef>& materialLibrary(MaterialLibraryId id);
// Index of the named material, or -1 when the library does not hold it.
int findMaterial(MaterialLibraryId id, std::string_view name);


// Gamma applied to 8-bit channels before upload: 255 * (v / 255)^(1 / g), rounded.
unsigned char applyImageGamma(unsigned char v, double gamma);

}  // namespace velmora
