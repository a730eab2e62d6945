// SPDX-License-Identifier: MIT
// The main loop shared by every platform, driven by a simulated clock and a scripted window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/saver_loop.h"
#include "platform/null/null_window.h"
#include "platform/null/simulated_time.h"

namespace velmora {
namespace {

struct LoopRun {
    // Time moves only when the loop yields (or a frame takes time), as on an idle machine.
    SimulatedTime time;
    NullWindow window{640, 480};
    FrameClock clock{time};
    SaverLoop loop{window, time, clock};
    std::vector<double> frames;  // newTime of each frame
    std::vector<double> polls;   // simulated seconds since the start of each cursor poll
    double start = time.now();
    double drawSeconds = 0;      // what drawing a frame takes
    double vsyncHz = 0;          // swaps wait for a display refreshing this often; 0: they do not

    explicit LoopRun(double seconds) {
        clock.enable();
        loop.frame = [this](const FrameTick& t) {
            frames.push_back(t.newTime);
            time.advance(drawSeconds);
            // A swap that waits for the display returns at its next refresh.
            if (vsyncHz > 0) time.advance(std::ceil(time.now() * vsyncHz - 1e-9) / vsyncHz - time.now());
            return true;
        };
        loop.pollCursor = [this] { polls.push_back(time.now() - start); };
        loop.stopRequested = [this, seconds] { return time.now() - start >= seconds; };
    }
};

TEST(SaverLoop, CapsTheFrameRateWhenAsked) {
    struct Case {
        double maxFps;
        double lowFps, highFps;
    } cases[] = {
        {0, 85, 101},  // the clock's own 0.01 s minimum step, plus its 1 ms yields
        {30, 29, 31},
        {60, 58, 61},
        {500, 85, 101},  // a cap above what the clock gives changes nothing
    };
    for (const Case& c : cases) {
        LoopRun r(2.0);
        r.window.refreshHz = 50;  // an explicit cap, or none, leaves the display out of it
        r.loop.maxFps = c.maxFps;
        r.loop.run();
        const double fps = static_cast<double>(r.frames.size()) / 2.0;
        EXPECT_GE(fps, c.lowFps) << "cap " << c.maxFps;
        EXPECT_LE(fps, c.highFps) << "cap " << c.maxFps;
        EXPECT_FALSE(r.clock.enabled()) << "the clock stops for good when the loop ends";
    }
}

TEST(SaverLoop, CapsAtTheDisplayRateByDefaultWhenSwapsDoNotWait) {
    struct Case {
        const char* what;
        double reportedHz, vsyncHz, drawSeconds;
        double lowFps, highFps;  // over the last second
    } cases[] = {
        {"software rendering, rate known", 50, 0, 0.002, 48, 51},
        {"software rendering, rate unknown", 0, 0, 0.002, 58, 61},
        {"an implausible rate counts as unknown", 2, 0, 0.002, 58, 61},
        {"swaps wait: they pace the loop alone", 60, 60, 0.002, 59, 61},
        {"frames dearer than the display's period", 60, 0, 0.030, 30, 34},
    };
    for (const Case& c : cases) {
        LoopRun r(3.0);
        r.window.refreshHz = c.reportedHz;
        r.vsyncHz = c.vsyncHz;
        r.drawSeconds = c.drawSeconds;
        r.loop.run();
        const auto late = std::count_if(r.frames.begin(), r.frames.end(), [&](double t) { return t >= 2.0; });
        EXPECT_GE(late, c.lowFps) << c.what;
        EXPECT_LE(late, c.highFps) << c.what;
    }
}

TEST(SaverLoop, TheDefaultCapHalvesOnASoftwareRasteriserAndWhileSavingPower) {
    struct Case {
        const char* what;
        double refreshHz;
        bool swapsWait, software, saving;
        double cap;
    } cases[] = {
        {"hardware, swaps wait: they pace", 60, true, false, false, 0},
        {"hardware, swaps do not wait", 60, false, false, false, 60},
        {"hardware on battery", 60, true, false, true, 30},
        {"software rasteriser", 60, false, true, false, 30},
        {"software rasteriser on battery", 60, false, true, true, 15},
        {"a 144 Hz display on battery", 144, true, false, true, 72},
        {"never below 15", 30, false, true, true, 15},
        {"never above the display", 12, false, true, true, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(defaultFrameCap(c.refreshHz, c.swapsWait, c.software, c.saving), c.cap) << c.what;

    // Live: the power state is followed while the loop runs, and a fixed cap wins over it.
    for (const bool fixed : {false, true}) {
        LoopRun r(4.0);
        r.window.refreshHz = 60;
        r.vsyncHz = 60;
        if (fixed) r.loop.maxFps = 50;
        r.loop.savingPower = [&] { return r.time.now() - r.start >= 2.0; };
        r.loop.run();
        const auto inSecond = [&](double from) {
            return std::count_if(r.frames.begin(), r.frames.end(), [&](double t) { return t >= from && t < from + 1; });
        };
        EXPECT_NEAR(inSecond(1.0), fixed ? 50 : 60, 2) << "on mains";
        EXPECT_NEAR(inSecond(3.0), fixed ? 50 : 30, 2) << "saving power";
    }
}

TEST(SaverLoop, NothingIsSteppedOrDrawnWhileTheWindowCannotBeSeen) {
    LoopRun r(3.0);
    int interval = 500;
    r.loop.pollIntervalMs = [&] { return interval; };
    int waits = 0;
    r.window.script = [&](const WindowEvents&) {
        const double t = r.time.now() - r.start;
        r.window.canBeSeen = t < 1.0 || t >= 2.2;
        if (!r.window.canBeSeen) ++waits;
        return true;
    };
    r.loop.run();
    const auto hiddenFrames = std::count_if(r.frames.begin(), r.frames.end(), [&](double t) { return t > 1.01 && t < 2.2; });
    EXPECT_EQ(hiddenFrames, 0);
    EXPECT_LT(waits, 12) << "the hidden loop sleeps in long slices, not turn by turn";
    // The poll goes on, on its beat.
    EXPECT_GE(std::count_if(r.polls.begin(), r.polls.end(), [](double t) { return t > 1.0 && t < 2.2; }), 2);
    // The first step once seen again comes at once and carries the whole gap.
    const auto back = std::find_if(r.frames.begin(), r.frames.end(), [](double t) { return t >= 2.2; });
    ASSERT_NE(back, r.frames.end());
    EXPECT_LT(*back, 2.2 + 0.26);
    EXPECT_GT(*back - *(back - 1), 1.1);
}

TEST(SaverLoop, StepsThatDrawNothingDoNotTellTheSwapsApart) {
    // Nothing changes on screen, so nothing is swapped: steps run at the clock's own rate and
    // the cap stays off until frames are swapped back to back.
    LoopRun r(2.0);
    r.loop.frame = [&](const FrameTick& t) {
        r.frames.push_back(t.newTime);
        return r.frames.size() % 2 == 0;
    };
    r.loop.run();
    EXPECT_GE(r.frames.size(), 170u);
    EXPECT_EQ(r.loop.capFps(), 0);
}

TEST(SaverLoop, PollsTheCursorAtTheHostsIntervalFromWhenItStarts) {
    LoopRun r(2.05);
    int interval = 0;
    r.loop.pollIntervalMs = [&] { return interval; };
    r.window.script = [&](const WindowEvents&) {
        if (r.time.now() - r.start >= 0.3) interval = 500;  // the host starts its timer late
        return true;
    };
    r.loop.run();
    ASSERT_EQ(r.polls.size(), 3u);
    for (std::size_t i = 0; i < r.polls.size(); ++i) EXPECT_NEAR(r.polls[i], 0.8 + 0.5 * i, 0.003);

    LoopRun off(2.0);
    off.loop.pollIntervalMs = [] { return 0; };
    off.loop.run();
    EXPECT_TRUE(off.polls.empty());
}

TEST(SaverLoop, EndsAtTheTurnOfAClosingEvent) {
    enum class Ending { WindowClosed, CloseRequest, SystemGone, ClosedByPoll };
    for (Ending ending : {Ending::WindowClosed, Ending::CloseRequest, Ending::SystemGone, Ending::ClosedByPoll}) {
        LoopRun r(10.0);
        bool closeRequested = false;
        r.loop.events.closeRequested = [&] { closeRequested = true; };
        auto inner = r.loop.stopRequested;
        r.loop.stopRequested = [&] { return closeRequested || inner(); };
        r.loop.pollIntervalMs = [] { return 500; };
        r.loop.pollCursor = [&] {
            if (ending == Ending::ClosedByPoll) closeRequested = true;
        };
        r.window.script = [&](const WindowEvents& ev) {
            if (r.time.now() - r.start < 0.25) return true;
            if (ending == Ending::WindowClosed) r.window.close();
            if (ending == Ending::CloseRequest) ev.closeRequested();
            return ending != Ending::SystemGone;
        };
        r.loop.run();
        const double endsBy = ending == Ending::ClosedByPoll ? 0.5 : 0.25;
        ASSERT_FALSE(r.frames.empty());
        EXPECT_LT(r.frames.back(), endsBy + 0.001) << "no frame after the closing turn";
        EXPECT_LT(r.time.now() - r.start, endsBy + 0.02);
    }
}

TEST(SaverLoop, AWindowAlreadyClosedDrawsNothing) {
    LoopRun r(10.0);
    r.window.close();
    r.loop.run();
    EXPECT_TRUE(r.frames.empty());
    EXPECT_EQ(r.window.pumps, 0);
}

}  // namespace
}  // namespace velmora
