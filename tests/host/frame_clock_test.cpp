// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "host/frame_clock.h"
#include "platform/null/simulated_time.h"

namespace velmora {

// Both clocks are driven turn by turn without real waiting: idleTurn returns a tick when a step is
// due and nothing otherwise. FrameClock reads SimulatedTime, which moves by advance and by the 1
// ms yield inside an enabled clock's turn, so the expected deltas include those yields.
// FixedStepClock takes no time source and counts steps instead.
TEST(FrameClock, NoStepBeforeEnabled) {
    SimulatedTime time;
    FrameClock clock(time);
    time.advance(5);
    EXPECT_FALSE(clock.idleTurn());
    // A clock that is not enabled returns at once, without yielding.
    EXPECT_EQ(time.sleeps(), 0);
}

TEST(FrameClock, FirstStepDeltaEqualsNewTime) {
    SimulatedTime time;
    FrameClock clock(time);
    clock.enable();
    std::optional<FrameTick> tick;
    int turns = 0;
    while (!(tick = clock.idleTurn())) ++turns;
    EXPECT_GE(tick->newTime, FrameClock::MinDeltaTime);
    EXPECT_DOUBLE_EQ(tick->deltaTime, tick->newTime);
    EXPECT_EQ(turns, 9);  // ten 1 ms yields make the first 0.01 s
}

TEST(FrameClock, ShortTurnsAccumulateAndStallsCarryOver) {
    SimulatedTime time;
    FrameClock clock(time);
    clock.enable();
    time.advance(0.02);
    auto first = clock.idleTurn();
    ASSERT_TRUE(first);
    time.advance(0.003);
    EXPECT_FALSE(clock.idleTurn());  // 4 ms since the step
    time.advance(0.010);
    auto second = clock.idleTurn();
    ASSERT_TRUE(second);
    // 3 + 1 + 10 + 1 ms: the turn that gave no tick did not move the point the delta is measured
    // from.
    EXPECT_NEAR(second->deltaTime, 0.015, 1e-9);
    time.advance(30.0);  // a stall: one step carries it all
    auto third = clock.idleTurn();
    ASSERT_TRUE(third);
    EXPECT_NEAR(third->deltaTime, 30.001, 1e-9);
    EXPECT_NEAR(third->newTime, first->newTime + 0.015 + 30.001, 1e-9);
}

TEST(FrameClock, NoStepAfterStop) {
    SimulatedTime time;
    FrameClock clock(time);
    clock.enable();
    clock.stop();
    time.advance(1);
    EXPECT_FALSE(clock.idleTurn());
    // stop is final: enabling again does not bring the steps back.
    clock.enable();
    EXPECT_FALSE(clock.idleTurn());
}

TEST(FixedStepClock, EveryTurnIsOneExactStepUntilStopped) {
    FixedStepClock clock(30);
    for (long k = 1; k <= 1000; ++k) {
        const auto tick = clock.idleTurn();
        ASSERT_TRUE(tick);
        // Not a sum of deltas: step k ends at exactly k/rate, however many steps came before.
        EXPECT_EQ(tick->newTime, static_cast<double>(k) / 30);
        // Exact equality holds because the delta is the constant period; subtracting successive
        // times could differ by rounding.
        EXPECT_EQ(tick->deltaTime, 1.0 / 30);
    }
    EXPECT_EQ(clock.steps(), 1000);
    clock.stop();
    // A turn after stop gives no tick and is not counted as a step.
    EXPECT_FALSE(clock.idleTurn());
    EXPECT_EQ(clock.steps(), 1000);
}

}  // namespace velmora
