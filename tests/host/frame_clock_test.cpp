// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "host/frame_clock.h"

namespace velmora {

namespace {
class FakeTime : public TimeSource {
public:
    double t = 100.0;
    int sleeps = 0;
    double now() override { return t; }
    void sleepMs(int ms) override {
        ++sleeps;
        t += ms / 1000.0;
    }
};
}  // namespace

TEST(FrameClock, NoStepBeforeEnabled) {
    FakeTime time;
    FrameClock clock(time);
    time.t += 5;
    EXPECT_FALSE(clock.idleTurn());
    EXPECT_EQ(time.sleeps, 0);
}

TEST(FrameClock, FirstStepDeltaEqualsNewTime) {
    FakeTime time;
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
    FakeTime time;
    FrameClock clock(time);
    clock.enable();
    time.t += 0.02;
    auto first = clock.idleTurn();
    ASSERT_TRUE(first);
    time.t += 0.003;
    EXPECT_FALSE(clock.idleTurn());  // 4 ms since the step
    time.t += 0.010;
    auto second = clock.idleTurn();
    ASSERT_TRUE(second);
    EXPECT_NEAR(second->deltaTime, 0.015, 1e-9);
    time.t += 30.0;  // a stall: one step carries it all
    auto third = clock.idleTurn();
    ASSERT_TRUE(third);
    EXPECT_NEAR(third->deltaTime, 30.001, 1e-9);
    EXPECT_NEAR(third->newTime, first->newTime + 0.015 + 30.001, 1e-9);
}

TEST(FrameClock, NoStepAfterStop) {
    FakeTime time;
    FrameClock clock(time);
    clock.enable();
    clock.stop();
    time.t += 1;
    EXPECT_FALSE(clock.idleTurn());
    clock.enable();
    EXPECT_FALSE(clock.idleTurn());
}

}  // namespace velmora
