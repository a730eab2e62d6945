// SPDX-License-Identifier: MIT
#include "scene/frame_key.h"

#include <cstring>

namespace velmora {

// Serialises what a frame draws into one flat byte buffer, so that comparing two frames comes down
// to comparing memory. add takes the world and the view apart and sends their fields through the
// put overloads, which work down through nested records and lists until plain numbers reach
// addValue and raw. Bytes are appended in call order, so the order of the puts is part of the key.
// Fields go in singly rather than as whole structs, because padding bytes could differ between
// equal frames.
void FrameKey::put(const std::string& s) {
    // The length goes first so that neighbouring strings cannot run together: "ab", "c" and "a",
    // "bc" would otherwise give the same bytes.
    addValue(s.size());
    raw(s.data(), s.size());
}

void FrameKey::put(const Vec2& v) {
    const auto& [x, y] = v;
    putAll(x, y);
}

void FrameKey::put(const Vec3& v) {
    const auto& [x, y, z] = v;
    putAll(x, y, z);
}

void FrameKey::put(const Color& c) {
    const auto& [r, g, b, a] = c;
    putAll(r, g, b, a);
}

void FrameKey::put(const SkyBand& band) {
    const auto& [startAngle, stopAngle, startColor, stopColor, slices, stacks] = band;
    putAll(startAngle, stopAngle, startColor, stopColor, slices, stacks);
}

void FrameKey::put(const Star& s) {
    const auto& [rightAscension, declination, magnitude, r, g, b] = s;
    // One copy per star: the sky holds thousands of them, keyed every frame.
    unsigned char record[3 * sizeof(float) + 3];
    // Packs the six fields without gaps, 15 bytes with 4-byte floats, so no padding enters the
    // key.
    std::memcpy(record, &rightAscension, sizeof(float));
    std::memcpy(record + sizeof(float), &declination, sizeof(float));
    std::memcpy(record + 2 * sizeof(float), &magnitude, sizeof(float));
    record[3 * sizeof(float)] = r;
    record[3 * sizeof(float) + 1] = g;
    record[3 * sizeof(float) + 2] = b;
    raw(record, sizeof record);
}

void FrameKey::putFlare(const LensFlare& f, bool drawn) {
    // The flag goes in first, so a flare that appears or vanishes changes the key even if its
    // fields do not.
    addValue(drawn);
    if (!drawn) return;  // its turn and pulse go on while it is out of sight
    const auto& [size, seed, numStreaks, streakAngle, streakWidth, resolution, squeeze, drawStreaks, drawRays,
                 flareIsNotOccluded, autoZTest, dynamic, visible, currentSize] = f;
    putAll(size, seed, numStreaks, streakAngle, streakWidth, resolution, squeeze, drawStreaks, drawRays,
           flareIsNotOccluded, autoZTest, dynamic, visible, currentSize);
}

void FrameKey::put(const BitmapFont* font) {
    // The renderer keys its glyph textures and text layouts on the font and its generation.
    addValue(reinterpret_cast<std::uintptr_t>(font));
    // A null font is allowed and counts as generation 0.
    addValue(font ? font->generation : 0u);
}

void FrameKey::put(const HudText& t) {
    addValue(isDrawn(t));
    if (!isDrawn(t)) return;
    const auto& [name, font, text, position, alignment, layout, modulate, scale, rotation, visible] = t;
    (void)name;  // a label for the code that finds it; never drawn
    putAll(font, text, position, alignment, layout, modulate, scale, rotation, visible);
}

void FrameKey::put(const MaterialRef& m) {
    const auto& [library, index] = m;
    putAll(library, index);
}

void FrameKey::put(const HudSprite& s) {
    addValue(isDrawn(s));
    if (!isDrawn(s)) return;
    const auto& [name, material, width, height, position, visible, alphaChannel] = s;
    (void)name;
    putAll(material, width, height, position, visible, alphaChannel);
}

void FrameKey::put(const Marker& m) {
    const auto& [localPosition, visible] = m;
    // Moving a hidden marker leaves the key as it was; showing it changes the flag and adds its
    // position.
    addValue(visible);
    if (visible) put(localPosition);
}

void FrameKey::put(const Camera& c) {
    const auto& [azimuth, horizontalDistance, height, focalLength, nearPlaneBias, depthOfView] = c;
    putAll(azimuth, horizontalDistance, height, focalLength, nearPlaneBias, depthOfView);
}

void FrameKey::put(const Light& l) {
    const auto& [ambient, diffuse, flarePosition] = l;
    putAll(ambient, diffuse, flarePosition);
}

void FrameKey::put(const CanvasCommand& c) {
    const auto& [kind, x0, y0, x1, y1, color, width] = c;
    putAll(kind, x0, y0, x1, y1, color, width);
}

// Appends without clearing, so several views can share one key; clear has to come before the first
// view of a new frame.
void FrameKey::add(const WorldScene& world, const ViewScene& view) {
    const auto& [sky, globeTurnAngle, globeVisible, markerSphereVisible, markers, light, sunFlare, siteFlare,
                 siteFlareExists, siteFlareLocal, earthCombiner, twilightNightLights, sunRaysSeeded, sunRayState] = world;
    const auto& [viewWidth, viewHeight, camera, texts, sprites, overlay] = view;
    const auto& [bands, stars] = sky;
    putAll(viewWidth, viewHeight, bands, stars, globeTurnAngle, globeVisible, markerSphereVisible, markers, light,
           siteFlareExists, siteFlareLocal, camera, earthCombiner, twilightNightLights, sunRaysSeeded, sunRayState, texts, sprites,
           overlay);
    // The flares stay out of the putAll above because whether they count depends on the view as
    // well as the world.
    putFlare(sunFlare, world.sunFlareDrawn(view));
    putFlare(siteFlare, world.siteFlareDrawn(view));
}

}  // namespace velmora
