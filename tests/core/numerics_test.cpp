// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "core/math3d.h"
#include "core/numerics.h"
#include "core/random.h"

namespace velmora {

// Pins exact results of the rounding, angle, random and rotation helpers, including the ties,
// limits and wrap points where a rewrite could easily drift. Each test stands alone with its own
// inputs.
TEST(Numerics, RoundHalfEven) {
    struct Case {
        double in;
        std::int64_t out;
    } cases[] = {{12.5, 12}, {13.5, 14}, {-88.5, -88}, {-89.5, -90}, {0.5, 0}, {1.5, 2}, {2.4999, 2},
                 {-0.5, 0}, {243.6, 244}, {-1.78, -2}, {1e300, 9000000000000000000}};
    // Ties go to the even neighbour, and 1e300 stops at a cap of 9e18.
    for (const Case& c : cases) EXPECT_EQ(roundHalfEven(c.in), c.out) << c.in;
}

TEST(Numerics, TruncSaturatesInsteadOfOverflowing) {
    EXPECT_EQ(truncToInt32(6.99), 6);
    EXPECT_EQ(truncToInt32(-6.99), -6);
    EXPECT_EQ(truncToInt32(1e20), INT32_MAX);
    EXPECT_EQ(truncToInt32(-1e20), INT32_MIN);
    EXPECT_EQ(truncToInt32(std::nan("")), 0);
}

TEST(Numerics, WrapDegrees) {
    EXPECT_DOUBLE_EQ(wrapDegrees360(-1), 359);
    EXPECT_DOUBLE_EQ(wrapDegrees360(720.5), 0.5);
    EXPECT_DOUBLE_EQ(wrapDegrees180(190), -170);
    // 180 keeps its sign, while 190 turns into -170.
    EXPECT_DOUBLE_EQ(wrapDegrees180(180), 180);
}

TEST(ProcessRandom, SequenceFromZero) {
    ProcessRandom r;
    EXPECT_EQ(r.state, 0u);
    // The state steps first, 0 * 134775813 + 1 = 1, and the result is that new state over 2^32.
    EXPECT_DOUBLE_EQ(r.next(), 1.0 / 4294967296.0);
    EXPECT_EQ(r.state, 1u);
    r.next();
    EXPECT_EQ(r.state, 134775814u);
    r.next();
    EXPECT_EQ(r.state, static_cast<std::uint32_t>(134775814ull * 134775813ull + 1ull));
}

TEST(Math3d, RotationYCarriesZTowardsX) {
    auto p = Mat4::rotationY(90).apply(0, 0, 1, 1);
    EXPECT_NEAR(p[0], 1, 1e-12);
    EXPECT_NEAR(p[2], 0, 1e-12);
}

}  // namespace velmora
