// SPDX-License-Identifier: MIT
#pragma once
#include "scene/material_pixels.h"
#include "scene/materials.h"
#include "scene/scene_model.h"

namespace velmora {

// The globe's sphere: its lighting is worked out at these vertices and interpolated between.
constexpr int kGlobeSlices = 32, kGlobeStacks = 32;
constexpr double kGlobeRadius = 0.5;
// The smallest lit picture: eight texels across each slice and stack of the sphere, so that the
// light's gradient survives whatever the map's own size.
constexpr int kMinBakeWidth = 8 * kGlobeSlices, kMinBakeHeight = 8 * kGlobeStacks;
// The scene's ambient light besides the sun's own.
constexpr Color kGlobalAmbient{0.2f, 0.2f, 0.2f, 1};

// The globe turns with the time of day, a quarter degree a minute. The bake follows it in steps
// of this size: the light then stands at most an eighth of a degree from where per-vertex
// lighting put it, which moves the soft terminator (a slice, 11 degrees, wide) by a fraction of
// its width, and a bake falls due once a minute instead of every second.
constexpr double kBakeTurnStep = 0.25;
// The turn the bake is made for: the nearest step.
double bakeTurnFor(double turnAngle);

// The sun's height above the globe's equator in degrees, from where the light stands (its
// flare's place): 0 for the designed sky's sun on +Z.
double lightDeclination(const Light& light);
// The declination the bake is made for: twentieths of a degree, which the Sun takes three hours
// or more to cross, so its drift adds no bakes of its own to the turn's one a minute.
constexpr double kBakeDeclinationStep = 0.05;
double bakeDeclinationFor(double declination);

// What the lit globe's colours depend on. The sun shines along world +Z, and the globe turns
// about world Y, so the light on a point of the map follows from the turn alone, whatever the
// camera does.
struct GlobeLightingInput {
    const MaterialDef* material = nullptr;  // the day material's colours
    Light light;
    double turnAngle = 0;  // degrees
    bool blendNight = true;  // day x p + night x (1 - p); otherwise day x p
    // The real sky: the Sun stands this many degrees north of the equator (0 in the designed
    // sky, where it shines along +Z), and, when asked, city lights follow the Sun's elevation
    // at each texel (none in daylight, full past civil twilight) instead of 1 - p.
    double sunDeclination = 0;
    bool twilightNightLights = false;
};

// The lit globe as one picture the size of the day map, at least kMinBakeWidth x
// kMinBakeHeight: each texel the day texel times the lit colour p (blended with the night texel
// by p when asked), p interpolated over the sphere's triangles from its vertices exactly as
// fixed-function lighting shades them, so that drawing the picture unlit shows what the lit,
// blended maps showed. A map of another size than the picture is read at its nearest texel,
// but for a night map of half its size, read between texel centres as linear filtering does;
// without a night map the picture is day x p. Fills out's level 0 and its mipmap chain, reusing
// its buffers (a bake of the same size allocates nothing). Returns false, leaving out as it
// was, when the day map holds no pixels.
bool bakeLitGlobe(const TexturePixels& day, const TexturePixels* night, const GlobeLightingInput& in,
                  TexturePixels& out);

// Screen pixels per map texel across the globe's width in a view drawn deviceWidth pixels wide:
// the globe's diameter on screen over the half of a mapWidth-texel map it shows.
double globeMapMagnification(const ViewScene& view, int deviceWidth, int mapWidth);
// Past this a map's texels show as blur, and the maps of twice its density are drawn instead
// (the same threshold as the 2x pictures': 1.5 is nearer 2 than 1 texel per pixel): the 2x
// maps where the 1x map would be magnified more, the 4x day map where even the 2x one would.
inline constexpr double kDenseMapMagnification = 1.5;
inline constexpr int kMapWidth = 1024;  // the 1x maps' width, which the choice is judged by
inline Density mapDensityFor(const ViewScene& view, int deviceWidth) {
    const double m = globeMapMagnification(view, deviceWidth, kMapWidth);
    return m > 2 * kDenseMapMagnification ? Density::X4 : m > kDenseMapMagnification ? Density::X2 : Density::X1;
}
inline bool usesDenseMaps(const ViewScene& view, int deviceWidth) { return mapDensityFor(view, deviceWidth) != Density::X1; }

// The lit colour of a globe vertex whose normal (in the globe's frame) makes the given angle
// with the sun after the turn, per channel and clamped to 0..1 as fixed-function lighting gives
// it: emission + ambient x (scene + light ambient) + diffuse x light diffuse x max(0, cos).
Color litVertexColor(const MaterialDef& m, const Light& light, double cosToSun);

// How strongly city lights show where the Sun stands at an elevation whose sine is given:
// none in daylight, coming on through civil twilight (0 to -6 degrees), full below.
float nightLightWeight(float sinElevation);

}  // namespace velmora
