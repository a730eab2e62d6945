// SPDX-License-Identifier: MIT
#include "scene/globe_bake.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/numerics.h"

namespace velmora {

namespace {

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

double globeMapMagnification(const ViewScene& view, int deviceWidth, int mapWidth) {
    const Vec3 eye = view.camera.position();
    const double distance = std::sqrt(eye.x * eye.x + eye.y * eye.y + eye.z * eye.z);
    if (mapWidth <= 0 || deviceWidth <= 0 || distance <= kGlobeRadius) return 0;
    // The limb's tangent half-angle, scaled by the projection to the view's half width.
    const double tangent = kGlobeRadius / std::sqrt(distance * distance - kGlobeRadius * kGlobeRadius);
    const double diameter = tangent * view.projectionMatrix().at(0, 0) * deviceWidth;
    return diameter / (mapWidth / 2.0);
}

float nightLightWeight(float sinElevation) {
    // sin(-6 degrees): the end of civil twilight.
    constexpr float kCivilTwilight = 0.104528463f;
    if (sinElevation >= 0.0f) return 0.0f;
    if (sinElevation <= -kCivilTwilight) return 1.0f;
    float t = -sinElevation / kCivilTwilight;
    return t * t * (3.0f - 2.0f * t);  // smooth at both ends, so the lights fade in without a seam
}

double lightDeclination(const Light& light) {
    const Vec3& p = light.flarePosition;
    const double r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    return r > 0 ? radToDeg(std::asin(std::clamp(p.y / r, -1.0, 1.0))) : 0.0;
}

double bakeDeclinationFor(double declination) {
    return std::round(declination / kBakeDeclinationStep) * kBakeDeclinationStep;
}

double bakeTurnFor(double turnAngle) { return std::round(turnAngle / kBakeTurnStep) * kBakeTurnStep; }

Color litVertexColor(const MaterialDef& m, const Light& light, double cosToSun) {
    const float lambert = static_cast<float>(std::max(0.0, cosToSun));
    auto channel = [&](float emission, float ambient, float diffuse, float scene, float lightAmbient, float lightDiffuse) {
        return clamp01(emission + ambient * (scene + lightAmbient) + diffuse * lightDiffuse * lambert);
    };
    return {channel(m.emission.r, m.ambient.r, m.diffuse.r, kGlobalAmbient.r, light.ambient.r, light.diffuse.r),
            channel(m.emission.g, m.ambient.g, m.diffuse.g, kGlobalAmbient.g, light.ambient.g, light.diffuse.g),
            channel(m.emission.b, m.ambient.b, m.diffuse.b, kGlobalAmbient.b, light.ambient.b, light.diffuse.b),
            clamp01(m.diffuse.a)};
}

bool bakeLitGlobe(const TexturePixels& day, const TexturePixels* night, const GlobeLightingInput& in,
                  TexturePixels& out) {
    const int dw = day.width, dh = day.height;
    if (dw <= 0 || dh <= 0 || day.levels.empty() || day.levels[0].size() < static_cast<std::size_t>(dw) * dh * 4 ||
        !in.material)
        return false;
    const bool blend = in.blendNight && night && night->width > 0 && night->height > 0 && !night->levels.empty() &&
                       night->levels[0].size() >= static_cast<std::size_t>(night->width) * night->height * 4;
    // A map too small to carry the light's gradient across a slice gets a larger picture.
    const int w = std::max(dw, kMinBakeWidth), h = std::max(dh, kMinBakeHeight);

    // The lit colour at every vertex of the sphere, as the globe's vertices are laid out: row ii
    // from the north pole, column j from longitude 0 eastwards. A normal's component towards
    // the sun (+Z tilted up by the declination d) after the turn a about Y is
    // sin(latitude) sin(d) + cos(latitude) cos(d) cos(longitude + a).
    const double sinDec = std::sin(degToRad(in.sunDeclination)), cosDec = std::cos(degToRad(in.sunDeclination));
    auto towardsSun = [&](double phi, double theta) {
        const double level = std::cos(phi) * std::cos(theta + degToRad(in.turnAngle));
        // The designed sky's sun is on the equator: its figure exactly as before.
        return in.sunDeclination == 0 ? level : std::sin(phi) * sinDec + level * cosDec;
    };
    constexpr int kRows = kGlobeStacks + 1, kCols = kGlobeSlices + 1;
    std::array<std::array<float, 3>, kRows * kCols> lit;
    for (int ii = 0; ii < kRows; ++ii) {
        const double phi = degToRad(90.0 - 180.0 * ii / kGlobeStacks);
        for (int j = 0; j < kCols; ++j) {
            const Color c = litVertexColor(*in.material, in.light, towardsSun(phi, degToRad(360.0 * j / kGlobeSlices)));
            lit[static_cast<std::size_t>(ii) * kCols + j] = {c.r, c.g, c.b};
        }
    }
    // The Sun's elevation at texel centres needs cos(longitude + a) per column, once a bake.
    const bool twilight = blend && in.twilightNightLights;
    std::vector<float> columnCos;
    if (twilight) {
        columnCos.resize(static_cast<std::size_t>(w));
        for (int x = 0; x < w; ++x)
            columnCos[x] = static_cast<float>(std::cos(degToRad(360.0 * (x + 0.5) / w + in.turnAngle)) * cosDec);
    }

    out.width = w;
    out.height = h;
    out.levels.resize(std::max<std::size_t>(out.levels.size(), 1));
    std::vector<unsigned char>& base = out.levels[0];
    base.resize(static_cast<std::size_t>(w) * h * 4);
    // A map is read at its texel nearest to the picture's: the same texel where the sizes agree.
    auto row = [h](const TexturePixels& map, int y) {
        const int my = map.height == h ? y : static_cast<int>(static_cast<long long>(y) * map.height / h);
        return map.levels[0].data() + static_cast<std::size_t>(my) * map.width * 4;
    };
    auto column = [w](const TexturePixels& map, int x) {
        return static_cast<std::size_t>(map.width == w ? x : static_cast<int>(static_cast<long long>(x) * map.width / w)) * 4;
    };
    // A night map of half the picture's size (the 2x one under the 4x day map) is read between
    // its texel centres, as the driver's linear filter showed it: its nearest texel would draw
    // each city light as a block of four.
    const bool nightHalf = blend && night->width * 2 == w && night->height * 2 == h;
    std::vector<float> nightBlend(nightHalf ? static_cast<std::size_t>(night->width) * 3 : 0);
    std::vector<unsigned char> nightLine(nightHalf ? static_cast<std::size_t>(w) * 4 : 0);
    auto doubledNightRow = [&](int y) {
        const int nw = night->width, j = y / 2;
        const int other = y % 2 ? std::min(j + 1, night->height - 1) : std::max(j - 1, 0);  // clamped at the poles
        const unsigned char* closer = night->levels[0].data() + static_cast<std::size_t>(j) * nw * 4;
        const unsigned char* further = night->levels[0].data() + static_cast<std::size_t>(other) * nw * 4;
        for (int i = 0; i < nw; ++i)
            for (int c = 0; c < 3; ++c) nightBlend[i * 3 + c] = 0.75f * closer[i * 4 + c] + 0.25f * further[i * 4 + c];
        for (int i = 0; i < nw; ++i) {
            const float* mid = &nightBlend[static_cast<std::size_t>(i) * 3];
            const float* west = &nightBlend[static_cast<std::size_t>((i + nw - 1) % nw) * 3];  // wrapping in longitude
            const float* east = &nightBlend[static_cast<std::size_t>((i + 1) % nw) * 3];
            unsigned char* o = &nightLine[static_cast<std::size_t>(i) * 8];
            for (int c = 0; c < 3; ++c) {
                o[c] = static_cast<unsigned char>(0.75f * mid[c] + 0.25f * west[c] + 0.5f);
                o[4 + c] = static_cast<unsigned char>(0.75f * mid[c] + 0.25f * east[c] + 0.5f);
            }
        }
        return nightLine.data();
    };
    auto nightTexel = [&](const unsigned char* nightRow, int x) {
        return nightHalf ? nightRow + static_cast<std::size_t>(x) * 4 : nightRow + column(*night, x);
    };
    // Run about once a minute, on the drawing thread or another core: kept to a few float
    // operations per channel.
    const float slicesPerTexel = static_cast<float>(kGlobeSlices) / static_cast<float>(w);
    for (int y = 0; y < h; ++y) {
        // Texel centres: v = (y + 0.5) / h runs up the map, the sphere's rows run down from v = 1.
        const double gy = (1.0 - (y + 0.5) / h) * kGlobeStacks;
        const int i0 = std::clamp(static_cast<int>(gy), 0, kGlobeStacks - 1);
        const float b = static_cast<float>(gy - i0);
        const auto* upper = &lit[static_cast<std::size_t>(i0) * kCols];
        const auto* lower = upper + kCols;
        const unsigned char* dayRow = row(day, y);
        const unsigned char* nightRow = !blend ? nullptr : nightHalf ? doubledNightRow(y) : row(*night, y);
        // Row 0 is the south: the map's v runs up.
        const double texelPhi = degToRad(180.0 * (y + 0.5) / h - 90.0);
        const float rowSin = static_cast<float>(std::sin(texelPhi) * sinDec), rowCos = static_cast<float>(std::cos(texelPhi));
        unsigned char* o = &base[static_cast<std::size_t>(y) * w * 4];
        for (int x = 0; x < w; ++x, o += 4) {
            const float gx = (static_cast<float>(x) + 0.5f) * slicesPerTexel;
            const int j0 = std::min(static_cast<int>(gx), kGlobeSlices - 1);
            const float a = gx - static_cast<float>(j0);
            // The strip splits each quad along the diagonal from (row + 1, column) to (row, column + 1).
            const auto& p00 = upper[j0];
            const auto& p10 = upper[j0 + 1];
            const auto& p01 = lower[j0];
            const auto& p11 = lower[j0 + 1];
            std::array<float, 3> p;
            if (a + b <= 1) {
                for (int c = 0; c < 3; ++c) p[c] = p00[c] + a * (p10[c] - p00[c]) + b * (p01[c] - p00[c]);
            } else {
                for (int c = 0; c < 3; ++c) p[c] = p11[c] + (1 - a) * (p01[c] - p11[c]) + (1 - b) * (p10[c] - p11[c]);
            }
            const unsigned char* d = dayRow + column(day, x);
            // p lies within 0..1 (the vertices' colours are clamped), so each value within 0..255.
            if (twilight) {
                const unsigned char* n = nightTexel(nightRow, x);
                const float lights = nightLightWeight(rowSin + rowCos * columnCos[x]);
                for (int c = 0; c < 3; ++c)
                    o[c] = static_cast<unsigned char>(std::min(255.0f, d[c] * p[c] + n[c] * lights + 0.5f));
            } else if (nightRow) {
                const unsigned char* n = nightTexel(nightRow, x);
                for (int c = 0; c < 3; ++c) o[c] = static_cast<unsigned char>(d[c] * p[c] + n[c] * (1 - p[c]) + 0.5f);
            } else {
                for (int c = 0; c < 3; ++c) o[c] = static_cast<unsigned char>(d[c] * p[c] + 0.5f);
            }
            o[3] = 255;
        }
    }
    refreshMipmapChain(out.levels, w, h);
    return true;
}

}  // namespace velmora
