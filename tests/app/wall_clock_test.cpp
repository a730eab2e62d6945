// SPDX-License-Identifier: MIT
#include "app/wall_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace velmora {
namespace {

// In the C locale the clock reads "%H:%M:%S"; the locale-specific forms are driven by the
// fault tests, which build their own locales.
class WallClockTest : public testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        if (tz) savedTz_ = tz;
        hadTz_ = tz != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (hadTz_) setenv("TZ", savedTz_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::string savedTz_;
    bool hadTz_ = false;
};

TEST_F(WallClockTest, LongFormatsGrowTheBuffer) {
    std::tm tm{};
    tm.tm_hour = 13, tm.tm_min = 44, tm.tm_sec = 5;
    std::string format, want;
    for (int i = 0; i < 40; ++i) format += "%H:%M:%S ", want += "13:44:05 ";
    EXPECT_EQ(formatTime(format.c_str(), tm), want);
    EXPECT_EQ(formatTime("", tm), "");
}

TEST_F(WallClockTest, ATextTheFontCannotDrawFallsBackToAsciiFields) {
    SimulatedWallClock clock(1782049445);  // 2026-06-21 13:44:05 UTC
    EXPECT_EQ(clock.localTimeText(), "13:44:05");
    EXPECT_EQ(clock.localTimeText([](std::string_view) { return true; }), "13:44:05");
    // Even when nothing is drawable the ASCII form is shown, never an empty clock.
    EXPECT_EQ(clock.localTimeText([](std::string_view) { return false; }), "13:44:05");
}

}  // namespace
}  // namespace velmora
