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
