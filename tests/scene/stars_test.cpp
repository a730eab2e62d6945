// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>

#include "scene/stars.h"

namespace velmora {

namespace {
// Builds one six-byte catalogue record: right ascension and declination in hundredths of a degree,
// low byte first, then colour and magnitude in tenths. The declination goes through an unsigned
// type so that its two's complement bits are split: -9000 becomes 0xDCD8, stored as D8 DC.
std::vector<std::byte> record(std::uint16_t ra, std::int16_t dec, std::uint8_t colour, std::uint8_t mag) {
    std::vector<std::byte> r(6);
    auto u = static_cast<std::uint16_t>(dec);
    std::uint8_t b[6] = {static_cast<std::uint8_t>(ra), static_cast<std::uint8_t>(ra >> 8), static_cast<std::uint8_t>(u),
                         static_cast<std::uint8_t>(u >> 8), colour, mag};
    std::memcpy(r.data(), b, 6);
    return r;
}
}  // namespace

TEST(Stars, FirstBuiltInRecord) {
    std::vector<Star> stars;
    auto bytes = record(27923, 3878, 50, 0);
    ASSERT_EQ(appendCatalogueStars(bytes, stars), 1u);
    const Star& s = stars[0];
    EXPECT_NEAR(s.rightAscension, 279.23, 1e-4);
    EXPECT_NEAR(s.declination, 38.78, 1e-4);
    EXPECT_EQ(s.magnitude, 0.0f);
    // Colour 50 lies 35/50 of the way from 15 to 65, so red is 0.7 + 0.3 x 0.7 = 0.91, and 255 x
    // 0.91 = 232.05. Magnitude 0 is not dimmed.
    EXPECT_EQ(s.r, 232);
    EXPECT_EQ(s.g, 240);
    EXPECT_EQ(s.b, 255);
    Vec3 d = starDirection(s);
    // The z axis points to the north pole: z is the sine of the declination, and x and y share its
    // cosine, as in cos 38.78 x cos 279.23 = 0.125.
    EXPECT_NEAR(d.x, 0.125, 5e-4);
    EXPECT_NEAR(d.y, -0.769, 5e-4);
    EXPECT_NEAR(d.z, 0.626, 5e-4);
    EXPECT_FLOAT_EQ(starPointSize(s.magnitude), 4.5f);
}

// Colours run straight between the knots at 15, 65, 110 and 185 and stay flat outside them; 40 is
// halfway along the first stretch.
TEST(Stars, ColourSegments) {
    struct Case {
        int k;
        float r, g, b;
    } cases[] = {{0, 0.7f, 0.8f, 1}, {14, 0.7f, 0.8f, 1}, {15, 0.7f, 0.8f, 1}, {40, 0.85f, 0.9f, 1},
                 {65, 1, 1, 1},      {110, 1, 1, 0.7f},   {185, 1, 0.8f, 0.7f}, {250, 1, 0.8f, 0.7f}};
    for (const Case& c : cases) {
        Color col = starColorFromByte(c.k);
        EXPECT_NEAR(col.r, c.r, 1e-6) << c.k;
        EXPECT_NEAR(col.g, c.g, 1e-6) << c.k;
        EXPECT_NEAR(col.b, c.b, 1e-6) << c.k;
    }
}

// The factor is 1.2^(3 - magnitude), but it is used only above 3.5, so brightness drops in a step
// there: 3.5 keeps the full 255 while 3.6 falls to 229. Colour 65 is pure white, which leaves the
// dimming alone to show in red.
TEST(Stars, DimmingStartsAboveMagnitude35) {
    std::vector<Star> stars;
    auto a = record(0, 0, 65, 35), b = record(0, 0, 65, 36), c = record(0, 0, 65, 80);
    appendCatalogueStars(a, stars);
    appendCatalogueStars(b, stars);
    appendCatalogueStars(c, stars);
    EXPECT_EQ(stars[0].r, 255);
    EXPECT_EQ(stars[1].r, 229);  // 255 x 1.2^-0.6 = 228.57
    EXPECT_EQ(stars[2].r, 102);  // 255 x 1.2^-5 = 102.48
}

// The size is 4.5 less the magnitude and never under 1.5, a floor reached at magnitude 3. Negative
// magnitudes go on growing.
TEST(Stars, PointSizes) {
    struct Case {
        float mag, size;
    } cases[] = {{0.0f, 4.5f}, {2.9f, 1.6f}, {3.0f, 1.5f}, {8.0f, 1.5f}, {-1.0f, 5.5f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(starPointSize(c.mag), c.size) << c.mag;
}

TEST(Stars, SouthPoleAndPartialTail) {
    std::vector<Star> stars;
    auto bytes = record(12345, -9000, 50, 10);
    bytes.push_back(std::byte{1});
    bytes.push_back(std::byte{2});
    EXPECT_EQ(appendCatalogueStars(bytes, stars), 1u);  // the tail of 2 bytes is ignored
    Vec3 d = starDirection(stars[0]);
    EXPECT_NEAR(d.z, -1, 1e-9);
    EXPECT_NEAR(d.x, 0, 1e-6);
    // Loading again appends: the list is never emptied.
    appendCatalogueStars(bytes, stars);
    EXPECT_EQ(stars.size(), 2u);
}

TEST(Stars, RandomFallbackIsFixedAndSpread) {
    ProcessRandom rng;
    std::vector<Star> stars;
    appendRandomStars(stars, 1000, 255, 255, 255, rng);
    appendRandomStars(stars, 500, 255, 255, 170, rng);
    appendRandomStars(stars, 500, 255, 255, 0, rng);
    ASSERT_EQ(stars.size(), 2000u);
    // Each star takes exactly two draws, so 2000 stars must leave the generator where 4000 plain
    // draws from a fresh one do.
    EXPECT_EQ(rng.state, [] {
        ProcessRandom r;
        for (int i = 0; i < 4000; ++i) r.next();
        return r.state;
    }());
    // First star: u = 1/2^32 gives the south pole region, v the next draw.
    EXPECT_NEAR(stars[0].declination, -90.0, 0.01);
    int north = 0;
    for (const Star& s : stars) {
        EXPECT_EQ(s.magnitude, 3.0f);
        EXPECT_GE(s.rightAscension, -180.0f);
        EXPECT_LT(s.rightAscension, 180.0f);
        north += s.declination > 0;
    }
    // The generator starts from a fixed state, so this count is the same on each run and the
    // margin cannot fail by chance.
    EXPECT_NEAR(north, 1000, 100);
    // Batches are appended in call order: 1000 is the first star of the second batch and 1999 the
    // last of the third.
    EXPECT_EQ(stars[1999].b, 0);
    EXPECT_EQ(stars[1000].b, 170);
}

}  // namespace velmora
