// SPDX-License-Identifier: MIT
#include "show/burn_in_drift.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "core/random.h"

namespace velmora {
namespace {

double length(HudOffset o) { return std::hypot(o.x, o.y); }

// Over 40 minutes the HUD takes many places, each within the radius, and any two lie at most
// twice the radius apart; between hops it stays put.
TEST(BurnInDrift, HopsAmongPlacesWithinTheRadius) {
    for (const double scale : {1.0, 1.5, 2.0}) {
        std::set<std::pair<int, int>> places;
        HudOffset last = burnInOffset(0, scale);
        int hops = 0;
        for (double t = 0; t <= 40 * 60; t += 0.25) {
            const HudOffset o = burnInOffset(t, scale);
            EXPECT_LE(length(o), kBurnInRadius * scale) << t;
            places.insert({o.x, o.y});
            if (!(o == last)) ++hops;
            last = o;
        }
        EXPECT_GE(places.size(), 12u) << scale;
        // A new place only at each step's start: 40 minutes hold at most 27 of them.
        EXPECT_LE(hops, 27) << scale;
        for (const auto& a : places)
            for (const auto& b : places)
                EXPECT_LE(std::hypot(a.first - b.first, a.second - b.second), 2 * kBurnInRadius * scale);
    }
}

TEST(BurnInDrift, EachStepKeepsItsPlaceAndTheNextOneMoves) {
    for (int step = 0; step < 40; ++step) {
        const double start = step * kBurnInStepSeconds;
        EXPECT_EQ(burnInOffset(start + 0.001, 1), burnInOffset(start + kBurnInStepSeconds - 0.001, 1)) << step;
        EXPECT_NE(burnInOffset(start + 1, 1), burnInOffset(start + kBurnInStepSeconds + 1, 1)) << step;
    }
}

TEST(BurnInDrift, OddInputsStayInPlaceAndTheGeneratorIsLeftAlone) {
    const auto before = processRandom().state;
    for (const double t : {-5.0, std::nan(""), -HUGE_VAL}) EXPECT_EQ(burnInOffset(t, 1), burnInOffset(0, 1)) << t;
    for (const double s : {0.0, -1.0, std::nan("")}) EXPECT_EQ(burnInOffset(500, s), HudOffset{}) << s;
    EXPECT_LE(length(burnInOffset(HUGE_VAL, 1)), kBurnInRadius);
    EXPECT_LE(length(burnInOffset(1e300, 1)), kBurnInRadius);
    EXPECT_EQ(processRandom().state, before);
}

}  // namespace
}  // namespace velmora
