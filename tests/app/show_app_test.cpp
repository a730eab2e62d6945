// SPDX-License-Identifier: MIT
// The main window's glue: start-up with the pictures and the font prepared ahead on another
// thread must give the very show that start-up gives without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>

#include <GL/gl.h>

#include "app/show_app.h"
#include "core/random.h"
#include "platform/egl/egl_offscreen.h"

// Every operator new of this test program is counted while counting is on: the GL driver and
// Xlib allocate with malloc, so what is counted in a steady frame loop is the show's own.
namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gNews{0};
void* counted(std::size_t n) {
    if (gCounting) ++gNews;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return counted(n); }
void* operator new[](std::size_t n) { return counted(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return counted(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace velmora {
using egl::EglOffscreen;

namespace {

constexpr int kW = 640, kH = 360;

struct FirstFrame {
    std::vector<unsigned char> rgb;
    BitmapFont systemFont;
};

FirstFrame startAndDraw(StartupPrefetch* prefetch) {
    processRandom().state = 0;  // the process generator as a fresh process has it
    SimulatedWallClock clock(1710936000);  // 2024-03-20 12:00:00 UTC
    ShowApp app(clock, &EglOffscreen::glProc, "");
    app.create(false, Settings{}, "https://velmora.example/", prefetch);
    app.resize(kW, kW, kH);
    // Two frames: the second one draws the sun's ray picture that the first one leaves out.
    for (int k = 1; k <= 2; ++k) {
        clock.setElapsed(k * 0.02);
        app.step(0.02, k * 0.02);
        app.render();
    }
    FirstFrame f;
    f.systemFont = app.form().GLStoredBitmapFont4;
    return f;
}

}  // namespace

TEST(ShowApp, StartsTheSameShowWithThePrefetchAsWithout) {
    std::string error;
    auto ctx = EglOffscreen::create(kW, kH, error);
    if (!ctx) GTEST_SKIP() << error;

    FirstFrame plain = startAndDraw(nullptr);
    ctx->readPixels(plain.rgb);
    StartupPrefetch prefetch(true, "");
    FirstFrame ahead = startAndDraw(&prefetch);
    ctx->readPixels(ahead.rgb);

    ASSERT_GT(ahead.systemFont.glyphs.width, 0) << "the prefetched system font has its glyphs";
    EXPECT_EQ(ahead.systemFont.glyphs.coverage, plain.systemFont.glyphs.coverage);
    EXPECT_EQ(ahead.systemFont.widths, plain.systemFont.widths);
    EXPECT_EQ(ahead.rgb, plain.rgb) << "the same frame, maps and font included";

    // A disabled prefetch changes nothing either.
    StartupPrefetch off(false, "");
    FirstFrame none = startAndDraw(&off);
    ctx->readPixels(none.rgb);
    EXPECT_EQ(none.rgb, plain.rgb);
}

// The show started into a small offscreen picture, the same way for every test that uses it.
class SmallShow : public ::testing::Test {
protected:
    static constexpr int kWidth = 160, kHeight = 90;

    void SetUp() override {
        std::string error;
        ctx = EglOffscreen::create(kWidth, kHeight, error);
        if (!ctx) GTEST_SKIP() << error;
        processRandom().state = 0;
        app.emplace(clock, &EglOffscreen::glProc, "");
        app->create(false, Settings{}, "https://velmora.example/");
        app->resize(kWidth, kWidth, kHeight);
    }

    std::unique_ptr<EglOffscreen> ctx;  // outlives the show, which deletes its GL objects
    SimulatedWallClock clock{1710936000};
    std::optional<ShowApp> app;

    // Runs one visit, then checks that every second in which the show stays in one phase at one
    // site allocates nothing; a new phase or site may (its texts are made, its pictures decoded
    // when first drawn). Only the calls matter here, not the pixels.
    void expectSteadySecondsAllocateNothing() {
        long frame = 0;
        auto step = [&] {
            ++frame;
            clock.setElapsed(frame / 60.0);
            app->step(1.0 / 60, frame / 60.0);
            app->render(false);  // as the live run does: the frame key is taken every frame
        };
        // Orbit, arrival and callout bring every drawing state of a visit, and the driver
        // compiles their shaders (with C++ allocations of its own).
        while (frame < 16 * 60) step();
        int checked = 0;
        for (int second = 0; second < 12; ++second) {
            const ShowState& st = app->form().state;
            const int phase = st.ShowPhase, site = st.CurrentWonder;
            bool steady = true;
            gNews = 0;
            gCounting = true;
            for (int k = 0; k < 60; ++k) {
                step();
                steady = steady && st.ShowPhase == phase && st.CurrentWonder == site;
            }
            gCounting = false;
            if (!steady) continue;
            ++checked;
            EXPECT_EQ(gNews.load(), 0) << "second " << second << " of the checked run, phase " << phase;
        }
        EXPECT_GE(checked, 6) << "enough steady seconds to judge";
    }
};

TEST_F(SmallShow, FramesBetweenTheShowsEventsAllocateNothing) { expectSteadySecondsAllocateNothing(); }

// A second monitor of another size has a layout of its own, made every step into kept storage.
TEST_F(SmallShow, ASecondViewOfItsOwnSizeAllocatesNothingEither) {
    app->setViews({{{0, 0, 100, 90, 1.0, true}, true}, {{100, 0, 60, 45, 1.0, false}, true}}, false, kWidth, kHeight);
    ASSERT_TRUE(app->views()[1].ownLayout);
    expectSteadySecondsAllocateNothing();
}


TEST_F(SmallShow, AFrameLeftUndrawnWouldHaveDrawnThePictureOnScreen) {
    // Orbit, arrival, callout and rest at the first site, with the flare's pulse and the clock.
    std::vector<unsigned char> onScreen, redrawn;
    int skipped = 0;
    for (int frame = 1; frame <= 14 * 30; ++frame) {
        clock.setElapsed(frame / 30.0);
        app->step(1.0 / 30, frame / 30.0);
        const int counted = app->form().frameStats.frames;
        const bool drawn = app->render(false);
        EXPECT_EQ(app->form().frameStats.frames, counted + 1) << "every frame counts in the frame rate, drawn or not";
        if (drawn) {
            ctx->readPixels(onScreen);
        } else {
            ++skipped;
            ASSERT_TRUE(app->render(true));
            ctx->readPixels(redrawn);
            ASSERT_EQ(redrawn, onScreen) << "frame " << frame << " was left out but draws another picture";
        }
    }
    EXPECT_GT(skipped, 30) << "the still moments of a visit are not drawn again";
}

// Live, the globe's next bake is made on another core: the frames meanwhile show the last one,
// and once it is done the next frame draws it even if nothing else moved, then exactly what a
// recording of that moment draws.
TEST(ShowApp, ALiveShowDrawsABakeDoneOnAnotherCoreAtTheNextFrame) {
    std::string error;
    auto ctx = EglOffscreen::create(kW, kH, error);
    if (!ctx) GTEST_SKIP() << error;
    auto run = [&](ShowApp& app, SimulatedWallClock& clock, double t) {
        clock.setElapsed(t);
        app.step(t - 0.02 * (t > 0.02), t);
    };
    SimulatedWallClock liveClock(1710936000), exactClock(1710936000);
    ShowApp live(liveClock, &EglOffscreen::glProc, ""), exact(exactClock, &EglOffscreen::glProc, "");
    live.renderer().bakeGlobeInBackground(true);
    std::vector<unsigned char> livePixels, exactPixels;
    for (ShowApp* app : {&live, &exact}) {
        app->create(false, Settings{}, "https://velmora.example/");
        app->resize(kW, kW, kH);
    }
    // The first frame's bake is made at once; two minutes later (the clock's refresh follows
    // at the next step) the globe has turned half a degree, two bake steps.
    const double times[] = {0.02, 0.04, 120.0, 120.02};
    for (double t : times) {
        run(live, liveClock, t);
        ASSERT_TRUE(live.render(false));
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool drawn = false;
    while (!drawn && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        drawn = live.render(false);  // the show stands still: only the finished bake can draw
    }
    ASSERT_TRUE(drawn) << "the finished bake was never drawn";
    ctx->readPixels(livePixels);
    EXPECT_FALSE(live.render(false)) << "nothing new after it";
    EXPECT_NE(live.form().scene.globeTurnAngle, 0.0);
    for (double t : times) {
        run(exact, exactClock, t);
        exact.render();
    }
    ctx->readPixels(exactPixels);
    EXPECT_EQ(livePixels, exactPixels);
}

TEST(ShowApp, TheSystemFontsDenseGlyphsAreMadeOnceAViewNeedsThem) {
    std::string error;
    auto ctx = EglOffscreen::create(kW, kH, error);
    if (!ctx) GTEST_SKIP() << error;
    SimulatedWallClock clock(1710936000);
    ShowApp app(clock, &EglOffscreen::glProc, "");
    app.create(false, Settings{}, "https://velmora.example/");
    const BitmapFont& caption = app.form().GLStoredBitmapFont4;
    if (caption.glyphs.width <= 0) GTEST_SKIP() << "no system font here";
    // Start-up makes none; nor do views below the dense glyphs' scale, or one showing black.
    EXPECT_FALSE(caption.denser);
    app.setViews({{{0, 0, 320, 360, 1.25, true}, true}, {{320, 0, 320, 360, 2.0, false}, false}}, false, kW, kH);
    EXPECT_FALSE(caption.denser);
    // A view at 1.5 makes them, for every font that holds the system raster, and only once.
    app.setViews({{{0, 0, 320, 360, 1.0, true}, true}, {{320, 0, 320, 360, 1.5, false}, true}}, false, kW, kH);
    ASSERT_TRUE(caption.denser);
    EXPECT_EQ(caption.denser->charHeight, 2 * caption.charHeight);
    for (const BitmapFont* f : {&app.form().GLStoredBitmapFont2, &app.form().GLStoredBitmapFont3})
        if (!f->loadedFromFile) {
            EXPECT_EQ(f->denser, caption.denser);
        }
    const BitmapFont* made = caption.denser.get();
    app.setViews({{{0, 0, kW, kH, 2.0, true}, true}}, false, kW, kH);
    EXPECT_EQ(caption.denser.get(), made);
}

TEST(ShowApp, ViewsSideBySideClearedOnceStillCoverWhatWasOnTheDrawable) {
    constexpr int kSmallW = 320, kSmallH = 90;
    std::string error;
    auto ctx = EglOffscreen::create(kSmallW, kSmallH, error);
    if (!ctx) GTEST_SKIP() << error;
    processRandom().state = 0;
    SimulatedWallClock clock(1710936000);
    ShowApp app(clock, &EglOffscreen::glProc, "");
    app.create(false, Settings{}, "https://velmora.example/");
    // Two monitors of one window, one showing the show and a smaller one black, and a strip
    // below the smaller one outside both.
    app.setViews({{{0, 0, 160, 90, 1.0, true}, true}, {{160, 0, 120, 60, 1.0, false}, false}}, false, kSmallW, kSmallH);
    std::vector<unsigned char> drawn, again;
    for (int frame = 1; frame <= 20; ++frame) {
        clock.setElapsed(frame / 30.0);
        app.step(1.0 / 30, frame / 30.0);
        app.render();
    }
    ctx->readPixels(drawn);
    // Whatever the drawable held before (here white), the same frame drawn again is the same.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    app.render(true);
    ctx->readPixels(again);
    EXPECT_EQ(again, drawn);
    EXPECT_EQ(*std::max_element(drawn.begin() + 3 * (kSmallW * 45 + 200), drawn.begin() + 3 * (kSmallW * 45 + 320)), 0)
        << "the black monitor and the strip outside every view stay black";
}

// The real sky against the designed one at the same moment: at 20:00 UTC a point at 60 degrees
// north facing the camera (early afternoon over North America) has the Sun 63 degrees up in
// June and 7 in December, where the designed sun, on the equator, stands at 30 either way.
TEST(ShowApp, TheRealSkyLightsTheNorthInJuneAndDarkensItInDecember) {
    constexpr int kSkyW = 960, kSkyH = 540;
    std::string error;
    auto ctx = EglOffscreen::create(kSkyW, kSkyH, error);
    if (!ctx) GTEST_SKIP() << error;
    auto northernBrightness = [&](std::int64_t epoch, SkyMode sky) {
        processRandom().state = 0;
        SimulatedWallClock clock(epoch);
        ShowApp app(clock, &EglOffscreen::glProc, "");
        Settings settings;
        settings.sky = sky;
        app.create(false, settings, "https://velmora.example/");
        app.resize(kSkyW, kSkyW, kSkyH);
        app.step(0.02, 0.02);
        app.render();
        std::vector<unsigned char> rgb;
        ctx->readPixels(rgb);
        const Scene& scene = app.form().scene;
        const Vec3 cam = scene.camera.position();
        const double across = std::sqrt(cam.x * cam.x + cam.z * cam.z);
        const double lat = 60 * 3.14159265358979 / 180;
        const Vec3 point{0.5 * std::cos(lat) * cam.x / across, 0.5 * std::sin(lat), 0.5 * std::cos(lat) * cam.z / across};
        const Scene::Projected p = scene.project(point);
        const int cx = static_cast<int>(p.x), cy = kSkyH - 1 - static_cast<int>(p.y);
        EXPECT_TRUE(cx >= 3 && cx < kSkyW - 3 && cy >= 3 && cy < kSkyH - 3) << "the point is in the view";
        double sum = 0;
        int n = 0;
        for (int y = cy - 3; y <= cy + 3; ++y)
            for (int x = cx - 3; x <= cx + 3; ++x, ++n)
                for (int c = 0; c < 3; ++c) sum += rgb[(static_cast<std::size_t>(y) * kSkyW + x) * 3 + c];
        return sum / (3 * n);
    };
    constexpr std::int64_t kJune = 1782072000, kDecember = 1797883200;  // 20:00 UTC on the 21st
    const double juneDesigned = northernBrightness(kJune, SkyMode::Classic);
    const double decemberDesigned = northernBrightness(kDecember, SkyMode::Classic);
    const double juneReal = northernBrightness(kJune, SkyMode::Real);
    const double decemberReal = northernBrightness(kDecember, SkyMode::Real);
    EXPECT_NEAR(juneDesigned, decemberDesigned, 3) << "the designed sky knows no seasons";
    EXPECT_GT(juneReal, juneDesigned + 10);
    EXPECT_LT(decemberReal, decemberDesigned - 10);
    EXPECT_GT(juneReal, 2 * decemberReal);
}

}  // namespace velmora
