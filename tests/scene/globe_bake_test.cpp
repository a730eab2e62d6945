// SPDX-License-Identifier: MIT
// The lit globe baked into one picture: day and night texels blended by the lit vertex colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "scene/globe_bake.h"
#include "scene/material_pixels.h"
#include "scene/materials.h"

namespace velmora {

namespace {

constexpr int kW = 512, kH = 256;

// A map whose every texel is one colour.
TexturePixels solid(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
    TexturePixels p;
    p.width = w;
    p.height = h;
    p.levels.emplace_back(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < p.levels[0].size(); i += 4) {
        p.levels[0][i] = r, p.levels[0][i + 1] = g, p.levels[0][i + 2] = b, p.levels[0][i + 3] = 255;
    }
    return p;
}

const unsigned char* texel(const TexturePixels& p, int x, int y) {
    return &p.levels[0][(static_cast<std::size_t>(y) * p.width + x) * 4];
}

GlobeLightingInput lighting(double turn, bool blend) {
    GlobeLightingInput in;
    in.material = &materialLibrary(MaterialLibraryId::Main)[0];
    in.turnAngle = turn;
    in.blendNight = blend;
    return in;
}

int round255(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

TEST(GlobeBake, DaySideIsTheDayMapNightSideTheCityLightsAndTheTerminatorBlendsThem) {
    const TexturePixels day = solid(kW, kH, 200, 160, 40), night = solid(kW, kH, 20, 30, 250);
    // The day material under the blend's light: ambient 0.2 x (0.2 + 0.1) on the night side.
    const double nightP = 0.2 * (0.2 + 0.1);
    struct Case {
        const char* where;
        double turn;
        int x;  // texel column on the equator (row kH / 2)
        bool blend;
        int r, g, b;
    };
    const Case cases[] = {
        // The sun stands over longitude -turn; column 0 is longitude 0, kW / 2 is 180.
        {"under the sun", 0, 0, true, 200, 160, 40},
        {"under the sun after a quarter turn", -90, kW / 4, true, 200, 160, 40},
        {"opposite the sun: the night map by 0.94", 0, kW / 2, true, round255(200 * nightP + 20 * (1 - nightP)),
         round255(160 * nightP + 30 * (1 - nightP)), round255(40 * nightP + 250 * (1 - nightP))},
        {"opposite the sun without the blend: the dim day map", 0, kW / 2, false, round255(200 * nightP),
         round255(160 * nightP), round255(40 * nightP)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        TexturePixels out;
        ASSERT_TRUE(bakeLitGlobe(day, &night, lighting(c.turn, c.blend), out));
        ASSERT_EQ(out.width, kW);
        ASSERT_EQ(out.height, kH);
        const unsigned char* t = texel(out, c.x, kH / 2);
        EXPECT_NEAR(t[0], c.r, 1);
        EXPECT_NEAR(t[1], c.g, 1);
        EXPECT_NEAR(t[2], c.b, 1);
        EXPECT_EQ(t[3], 255);
    }

    // From noon to midnight along the equator the day map fades into the night map: white day,
    // black night, so each texel reads p itself, falling steadily through one half at dusk.
    TexturePixels out;
    ASSERT_TRUE(bakeLitGlobe(solid(kW, kH, 255, 255, 255), &night, lighting(0, true), out));
    bool sawHalf = false;
    for (int x = 1; x <= kW / 2; ++x) {
        EXPECT_LE(texel(out, x, kH / 2)[0], texel(out, x - 1, kH / 2)[0]) << x;
        sawHalf |= std::abs(texel(out, x, kH / 2)[0] - round255(255 * 0.5 + 20 * 0.5)) < 12;
    }
    EXPECT_TRUE(sawHalf) << "the terminator shows both maps in about equal parts";
}

TEST(GlobeBake, WithoutTheBlendTheBrightAmbientLeavesThirtyAndThirtyEightPercent) {
    // The light of the set-up without combiners: ambient (1.3, 1.3, 1.7).
    GlobeLightingInput in = lighting(0, false);
    in.light.ambient = {1.3f, 1.3f, 1.7f, 1};
    TexturePixels out;
    ASSERT_TRUE(bakeLitGlobe(solid(kW, kH, 250, 250, 250), nullptr, in, out));
    const unsigned char* t = texel(out, kW / 2, kH / 2);
    EXPECT_NEAR(t[0], 250 * 0.30, 1);
    EXPECT_NEAR(t[1], 250 * 0.30, 1);
    EXPECT_NEAR(t[2], 250 * 0.38, 1);
}

TEST(GlobeBake, ATurnByOneSliceMovesTheLightByOneSliceOfTexels) {
    // White day and black night maps: each texel reads the light alone. The sphere's vertices
    // repeat every slice, so the light after one more slice of turn is the same pattern moved.
    const TexturePixels white = solid(kW, kH, 255, 255, 255), black = solid(kW, kH, 0, 0, 0);
    TexturePixels a, b;
    ASSERT_TRUE(bakeLitGlobe(white, &black, lighting(-30, true), a));
    ASSERT_TRUE(bakeLitGlobe(white, &black, lighting(-30 + 360.0 / kGlobeSlices, true), b));
    const int shift = kW / kGlobeSlices;
    int worst = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            worst = std::max(worst, std::abs(texel(b, x, y)[0] - texel(a, (x + shift) % kW, y)[0]));
    EXPECT_LE(worst, 1);
    EXPECT_NE(a.levels[0], b.levels[0]) << "the light moved";
}

TEST(GlobeBake, FollowsTheTurnInQuarterDegreeSteps) {
    // A minute of the day turns the globe a quarter degree: one bake a minute, not one a second.
    const struct {
        double turn, baked;
    } cases[] = {{-60.1, -60.0}, {-59.87, -59.75}, {0.12, 0.0}, {0.13, 0.25}, {179.9, 180.0}, {-180.0, -180.0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(bakeTurnFor(c.turn), c.baked) << c.turn;
}

TEST(GlobeBake, CarriesItsMipChainReusesItsBuffersAndNeedsADayMap) {
    const TexturePixels day = solid(kW, kH, 90, 120, 150), night = solid(kW / 2, kH / 2, 10, 20, 30);
    TexturePixels out;
    // A night map of another size is read at the nearest texel.
    ASSERT_TRUE(bakeLitGlobe(day, &night, lighting(20, true), out));
    ASSERT_EQ(out.levels.size(), 10u) << "512 x 256 down to 1 x 1";
    EXPECT_EQ(out.levels[1], halveImage(out.levels[0], kW, kH));
    EXPECT_EQ(out.levels[9].size(), 4u);

    // A map smaller than the light's detail is read at its nearest texel into a larger picture.
    TexturePixels halves = solid(2, 1, 0, 0, 0);
    halves.levels[0][4] = 255;  // longitudes 0 to 180 black, 180 to 360 red
    TexturePixels small;
    ASSERT_TRUE(bakeLitGlobe(halves, nullptr, lighting(-90, false), small));
    ASSERT_EQ(small.width, kMinBakeWidth);
    ASSERT_EQ(small.height, kMinBakeHeight);
    EXPECT_EQ(texel(small, kMinBakeWidth / 4, kMinBakeHeight / 2)[0], 0) << "longitude 90 reads the first texel";
    EXPECT_EQ(texel(small, kMinBakeWidth * 3 / 4, kMinBakeHeight / 2)[0], round255(255 * 0.06))
        << "longitude 270, away from the sun, reads the second, dimmed";

    // The 4x day map over the 2x night map: the night read between its texel centres, as the
    // driver's linear filter drew it (wrapping in longitude, clamped at the poles), not as blocks.
    TexturePixels pattern = solid(kW / 2, kH / 2, 0, 0, 0), black = solid(kW, kH, 0, 0, 0);
    auto value = [](int x, int y, int c) { return (x * 37 + y * 101 + c * 53) % 251; };
    for (int y = 0; y < kH / 2; ++y)
        for (int x = 0; x < kW / 2; ++x)
            for (int c = 0; c < 3; ++c)
                pattern.levels[0][(static_cast<std::size_t>(y) * (kW / 2) + x) * 4 + c] = static_cast<unsigned char>(value(x, y, c));
    TexturePixels fromHalf;
    GlobeLightingInput twilight = lighting(150, true);
    twilight.twilightNightLights = true;  // full lights on the night side: the night texel itself
    ASSERT_TRUE(bakeLitGlobe(black, &pattern, twilight, fromHalf));
    auto filtered = [&](double u, double v, int c) {
        const double fx = u * (kW / 2) - 0.5, fy = std::clamp(v * (kH / 2) - 0.5, 0.0, kH / 2 - 1.0);
        const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
        const double ax = fx - x0, ay = fy - y0;
        auto at = [&](int x, int y) { return value((x + kW / 2) % (kW / 2), std::min(y, kH / 2 - 1), c); };
        return (1 - ay) * ((1 - ax) * at(x0, y0) + ax * at(x0 + 1, y0)) + ay * ((1 - ax) * at(x0, y0 + 1) + ax * at(x0 + 1, y0 + 1));
    };
    int checked = 0;
    for (int y = 0; y < kH; y += 3)
        for (int x = 0; x < kW; x += 5) {
            const double u = (x + 0.5) / kW, v = (y + 0.5) / kH;
            // The night side, well past twilight: longitude + turn near 180 degrees.
            if (std::cos((360.0 * u + 150) * 3.14159265358979 / 180) > -0.5 || std::abs(v - 0.5) > 0.3) continue;
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(texel(fromHalf, x, y)[c], filtered(u, v, c), 1.0) << x << "," << y;
            ++checked;
        }
    EXPECT_GT(checked, 500);

    std::vector<const unsigned char*> buffers;
    for (const auto& level : out.levels) buffers.push_back(level.data());
    ASSERT_TRUE(bakeLitGlobe(day, &night, lighting(80, true), out));
    for (std::size_t i = 0; i < out.levels.size(); ++i) EXPECT_EQ(out.levels[i].data(), buffers[i]) << i;

    const TexturePixels before = out;
    TexturePixels empty;
    EXPECT_FALSE(bakeLitGlobe(empty, &night, lighting(0, true), out));
    TexturePixels shortDay = day;
    shortDay.levels[0].resize(10);
    EXPECT_FALSE(bakeLitGlobe(shortDay, &night, lighting(0, true), out));
    EXPECT_EQ(out.levels, before.levels) << "a failed bake leaves the last picture";
}

}  // namespace velmora

namespace velmora {

TEST(GlobeBake, NightLightsComeOnThroughCivilTwilight) {
    auto at = [](double elevationDegrees) {
        return nightLightWeight(static_cast<float>(std::sin(elevationDegrees * 3.14159265358979 / 180)));
    };
    EXPECT_EQ(at(90), 0.0f);
    EXPECT_EQ(at(0), 0.0f);
    EXPECT_NEAR(at(-3), 0.5f, 0.01f);
    EXPECT_EQ(at(-6.01), 1.0f);
    EXPECT_EQ(at(-90), 1.0f);
    float last = 0;
    for (double e = 0; e >= -7; e -= 0.25) {
        EXPECT_GE(at(e), last) << e;
        last = at(e);
    }
}

TEST(GlobeBake, TheRealSunLightsThePoleItLeansTowards) {
    const TexturePixels day = solid(kW, kH, 200, 200, 200), night = solid(kW, kH, 0, 0, 0);
    auto polarRows = [&](double declination) {
        GlobeLightingInput in = lighting(0, true);
        in.sunDeclination = declination;
        TexturePixels out;
        EXPECT_TRUE(bakeLitGlobe(day, &night, in, out));
        return std::pair{int(texel(out, kW / 2, kH - 1)[0]), int(texel(out, kW / 2, 0)[0])};  // row 0 is the south
    };
    // Column kW / 2 is longitude 180, on the night side: only the lit pole differs from ambient.
    auto [north, south] = polarRows(0);
    EXPECT_EQ(north, south);
    auto [juneNorth, juneSouth] = polarRows(23.44);
    EXPECT_GT(juneNorth, juneSouth + 40);
    EXPECT_EQ(juneSouth, south);
    auto [decemberNorth, decemberSouth] = polarRows(-23.44);
    EXPECT_EQ(decemberNorth, juneSouth);
    EXPECT_EQ(decemberSouth, juneNorth);

    // With lights by elevation, the June night falls on the south pole only.
    const TexturePixels lights = solid(kW, kH, 0, 0, 200);
    GlobeLightingInput in = lighting(0, true);
    in.sunDeclination = 23.44;
    in.twilightNightLights = true;
    TexturePixels out;
    ASSERT_TRUE(bakeLitGlobe(day, &lights, in, out));
    EXPECT_EQ(texel(out, kW / 2, kH - 1)[2], texel(out, kW / 2, kH - 1)[0]) << "no lights in the polar day";
    EXPECT_GT(texel(out, kW / 2, 0)[2], 190) << "full lights in the polar night";
}

TEST(GlobeBake, TwilightLightsFollowTheSunsElevationAtEachTexel) {
    const TexturePixels day = solid(kW, kH, 100, 100, 100), night = solid(kW, kH, 0, 0, 200);
    GlobeLightingInput in = lighting(0, true);
    in.twilightNightLights = true;
    TexturePixels withLights, plain;
    ASSERT_TRUE(bakeLitGlobe(day, &night, in, withLights));
    in.blendNight = false;
    ASSERT_TRUE(bakeLitGlobe(day, &night, in, plain));
    // On the equator the Sun's elevation is 90 degrees less the longitude's distance from it.
    auto column = [](double longitude) { return static_cast<int>(longitude / 360.0 * kW); };
    struct Case {
        double longitude;
        int lightsFrom, lightsTo;  // the night map's blue added, within
    } cases[] = {{30, 0, 0}, {85, 0, 0}, {92.8, 60, 140}, {100, 200, 200}, {180, 200, 200}, {260, 200, 200}, {275, 0, 0}};
    for (const Case& c : cases) {
        const int x = column(c.longitude);
        const int added = texel(withLights, x, kH / 2)[2] - texel(plain, x, kH / 2)[2];
        EXPECT_GE(added, c.lightsFrom - 1) << c.longitude;
        EXPECT_LE(added, c.lightsTo + 1) << c.longitude;
        EXPECT_EQ(texel(withLights, x, kH / 2)[0], texel(plain, x, kH / 2)[0]) << "the day map's lighting as before";
    }
}

}  // namespace velmora
