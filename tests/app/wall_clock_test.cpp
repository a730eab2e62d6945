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
        // The value is copied into a string before setenv runs, because the pointer from getenv
        // may no longer be valid once the environment changes.
        const char* tz = std::getenv("TZ");
        if (tz) savedTz_ = tz;
        hadTz_ = tz != nullptr;
        setenv("TZ", "UTC", 1);
        // The C library's local-time conversions go by the zone that tzset last read, so a change
        // to TZ is followed by this call here and in TearDown.
        tzset();
    }
    void TearDown() override {
        // A TZ that was unset is removed again rather than set to an empty text, which the C
        // library treats as a different setting.
        if (hadTz_) setenv("TZ", savedTz_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::string savedTz_;
    bool hadTz_ = false;
};

TEST(WallClock, UtcIsTheSecondOfTheDayWhateverTheZone) {
    struct Case {
        std::int64_t epoch;
        int hour, minute, second;
    } cases[] = {
        {0, 0, 0, 0},
        {1710936000, 12, 0, 0},         // 2024-03-20 12:00:00
        {1782043200 + 3661, 13, 1, 1},  // 2026-06-21 13:01:01
        {86399, 23, 59, 59},
        {-1, 23, 59, 59},               // 1969-12-31 23:59:59
        {-86400 - 3600, 23, 0, 0},
    };
    // Times before the epoch must wrap into the previous day: -1 becomes second 86399, 23:59:59,
    // and -90000 becomes 82800, 23:00:00. A plain remainder would leave them negative.
    for (const Case& c : cases) {
        SimulatedWallClock clock(c.epoch);
        const UtcTime t = clock.utc();
        EXPECT_EQ(t.hour, c.hour) << c.epoch;
        EXPECT_EQ(t.minute, c.minute) << c.epoch;
        EXPECT_EQ(t.second, c.second) << c.epoch;
    }
}

TEST_F(WallClockTest, LongFormatsGrowTheBuffer) {
    std::tm tm{};
    tm.tm_hour = 13, tm.tm_min = 44, tm.tm_sec = 5;
    std::string format, want;
    // Forty rounds of nine characters make a 360-character result, the same length as the format.
    for (int i = 0; i < 40; ++i) format += "%H:%M:%S ", want += "13:44:05 ";
    EXPECT_EQ(formatTime(format.c_str(), tm), want);
    // An empty result is valid here, although strftime returns 0 both for it and for a buffer that
    // is too small.
    EXPECT_EQ(formatTime("", tm), "");
}

TEST_F(WallClockTest, ATextTheFontCannotDrawFallsBackToAsciiFields) {
    SimulatedWallClock clock(1782049445);  // 2026-06-21 13:44:05 UTC
    EXPECT_EQ(clock.localTimeText(), "13:44:05");
    EXPECT_EQ(clock.localTimeText(ClockFormat::Locale, [](std::string_view) { return true; }), "13:44:05");
    // Even when nothing is drawable the ASCII form is shown, never an empty clock.
    EXPECT_EQ(clock.localTimeText(ClockFormat::Locale, [](std::string_view) { return false; }), "13:44:05");
}

// The fixed forms: zero-padded 24 hours; 12 hours without a leading zero, 12 at midnight and noon.
TEST_F(WallClockTest, FixedFormatsReadTheSameEverywhere) {
    struct Case {
        int h, m, s;
        const char* h24;
        const char* h12;
    } cases[] = {
        {15, 4, 5, "15:04:05", "3:04:05 PM"}, {0, 0, 0, "00:00:00", "12:00:00 AM"},
        {0, 59, 59, "00:59:59", "12:59:59 AM"}, {11, 59, 59, "11:59:59", "11:59:59 AM"},
        {12, 0, 0, "12:00:00", "12:00:00 PM"}, {23, 59, 59, "23:59:59", "11:59:59 PM"},
        {9, 30, 7, "09:30:07", "9:30:07 AM"},
    };
    for (const Case& c : cases) {
        std::tm tm{};
        tm.tm_hour = c.h, tm.tm_min = c.m, tm.tm_sec = c.s;
        EXPECT_EQ(fixedClockText(ClockFormat::H24, tm), c.h24);
        EXPECT_EQ(fixedClockText(ClockFormat::H12, tm), c.h12);
    }
    std::tm tm{};
    // The locale form has no fixed text, so this function answers with an empty one.
    EXPECT_EQ(fixedClockText(ClockFormat::Locale, tm), "");
    SimulatedWallClock clock(1782054245);  // 2026-06-21 15:04:05 UTC
    EXPECT_EQ(clock.localTimeText(ClockFormat::H24), "15:04:05");
    // The fixed forms are given even when the predicate refuses every text.
    EXPECT_EQ(clock.localTimeText(ClockFormat::H12, [](std::string_view) { return false; }), "3:04:05 PM");
}

}  // namespace
}  // namespace velmora
