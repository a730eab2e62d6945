// SPDX-License-Identifier: MIT
#include "app/saver_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "app/show_app.h"
#include "app/wall_clock.h"
#include "host/frame_size.h"
#include "host/saver_loop.h"
#include "host/screen_saver.h"
#include "platform/null/null_window.h"
#include "platform/null/simulated_time.h"

namespace velmora {

namespace {

// The host's view of the main window: the window's part from the window, the timer and the
// close and quit requests kept for the loop. The lock and the password are the system's own.
class RunPlatform final : public SaverPlatform {
public:
    explicit RunPlatform(SaverWindow& w) : win_(w) {}
    void showCursor(bool show) override { win_.hideCursor(!show); }
    std::pair<int, int> cursorPos() override { return win_.cursorPos(); }
    bool embedInto(std::int64_t w) override { return w > 0 && win_.embedInto(w); }
    void makeFullScreenTopMost() override { win_.makeFullScreenTopMost(); }
    void startCursorTimer(int ms) override { timerMs = ms; }
    void stopCursorTimer() override { timerMs = 0; }
    void closeMainWindow() override { closeRequested = true; }
    void requestQuit() override { quitRequested = true; }

    int timerMs = 0;
    bool closeRequested = false;
    bool quitRequested = false;

private:
    SaverWindow& win_;
};

// The trace file of a run. Every step is flushed and checked: a watcher sees each step as it
// happens, and a full disk or a reader that went away is reported with the system's reason.
class TraceFile {
public:
    TraceFile(const AppOptions& o, SaverSystem& sys) {
        if (!o.traceFile) return;
        path_ = *o.traceFile;
        f_ = sys.createTextFile(path_);  // the platform opens the path (UTF-8 on Windows)
        if (!f_) sys.reportError("cannot write the trace file " + path_ + ": " + std::strerror(errno));
    }
    ~TraceFile() {
        if (f_) std::fclose(f_);
    }
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    // False when a trace was asked for and could not be opened.
    bool usable() const { return path_.empty() || f_; }
    std::FILE* get() const { return f_; }
    // False, with the reason in error(), once a write has failed.
    bool flush() {
        if (!f_ || failed_) return !failed_;
        if (std::fflush(f_) != 0 || std::ferror(f_)) fail(errno);
        return !failed_;
    }
    bool close() {
        if (!f_) return !failed_;
        const bool flushed = flush();
        const int result = std::fclose(f_);
        f_ = nullptr;
        if (flushed && result != 0) fail(errno);
        return !failed_;
    }
    const std::string& error() const { return error_; }

private:
    void fail(int err) {
        failed_ = true;
        error_ = "cannot write the trace file " + path_ + ": " + std::strerror(err ? err : EIO);
    }

    std::string path_;
    std::FILE* f_ = nullptr;
    bool failed_ = false;
    std::string error_;
};

int runRecording(AppOptions o, SaverSystem& sys, const std::string& campaignUrl) {
    std::error_code ec;
    o.recordDir = std::filesystem::absolute(*o.recordDir, ec).string();
    std::filesystem::create_directories(*o.recordDir, ec);
    if (ec) {
        sys.reportError("cannot create " + *o.recordDir + ": " + ec.message());
        return 1;
    }
    std::string error;
    StartupPrefetch prefetch(true, o.hiddenExtensions);  // decodes while the GL context starts
    // A recording divided into monitors is as large as they are together.
    std::vector<MonitorRect> monitors = o.monitorsLayout.value_or(std::vector<MonitorRect>{});
    const double scale = o.dpi ? scaleFromDpi(*o.dpi) : 1.0;
    for (MonitorRect& m : monitors) m.scale = scale;
    if (!monitors.empty() && !o.sizeGiven) {
        // The options refused a layout larger than a frame can be.
        const auto [w, h] = layoutExtent(monitors);
        o.width = static_cast<int>(w);
        o.height = static_cast<int>(h);
    }
    auto target = sys.createOffscreen(o.width, o.height, error);
    if (!target) {
        sys.reportError(error);
        return 1;
    }
    NullWindow win(o.width, o.height, std::move(target));
    SimulatedWallClock clock(o.startUtc.value_or(RealWallClock().epochSeconds()));
    ShowApp app(clock, win.glProc(), o.hiddenExtensions, o.glSamples);
    TraceFile trace(o, sys);
    if (!trace.usable()) return 1;
    app.setTrace(trace.get());
    const Settings settings = runSettings(sys.readSettings(), o);
    app.form().noFlash = settings.noFlash;
    app.form().burnInCare = settings.burnInCare;
    sys.enterProgramFolder();
    app.create(false, settings, campaignUrl, &prefetch);
    if (o.monitorsLayout || o.dpi)
        app.setViews(planViews(clipMonitorsToWindow(monitors, 0, 0, o.width, o.height, scale),
                               monitorsModeFromInt(settings.monitors)),
                     false, o.width, o.height);
    else
        app.resize(o.width, o.width, o.height);

    // The saver's own loop, on a simulated clock that takes one fixed step per turn.
    SimulatedTime time;
    FixedStepClock steps(o.fps);
    SaverLoop loop(win, time, steps);
    loop.maxFps = 0;
    std::vector<unsigned char> rgb;
    int written = 0;
    std::string failure;
    loop.stopRequested = [&] { return steps.steps() >= o.frames || !failure.empty() || sys.terminationRequested(); };
    loop.frame = [&](const FrameTick& tick) {
        clock.setElapsed(tick.newTime);
        app.step(tick.deltaTime, tick.newTime);
        if (!trace.flush()) {
            failure = trace.error();
            return false;
        }
        app.render();
        OffscreenTarget& out = *win.target();
        out.endFrame();
        if (steps.steps() % o.every == 0) {
            out.readPixels(rgb);
            char name[32];
            std::snprintf(name, sizeof name, "frame-%05ld.png", steps.steps());
            const std::string path = *o.recordDir + "/" + name;
            if (!out.writePng(path, o.width, o.height, rgb, error)) {
                failure = "cannot write " + path + (error.empty() ? "" : ": " + error);
                return false;
            }
            ++written;
        }
        win.swapBuffers();
        return true;
    };
    loop.run();
    if (!failure.empty()) {
        sys.reportError(failure);
        return 1;
    }
    if (!trace.close()) {
        sys.reportError(trace.error());
        return 1;
    }
    if (steps.steps() < o.frames) {
        // Stopped by a signal: the frames written are whole, but the recording is not.
        char text[160];
        std::snprintf(text, sizeof text, "recording interrupted after %ld of %ld frames; %d pictures in ",
                      steps.steps(), o.frames, written);
        sys.reportError(text + *o.recordDir);
        return 1;
    }
    if (std::printf("velmora3d: wrote %d frames to %s\n", written, o.recordDir->c_str()) < 0 ||
        std::fflush(stdout) != 0) {
        sys.reportError(std::string("cannot write to the standard output: ") + std::strerror(errno));
        return 1;
    }
    return 0;
}

int runLive(const AppOptions& o, SaverSystem& sys, const std::string& campaignUrl) {
    const bool hosted = o.host != AppOptions::Host::None;
    const bool testWindow = o.host == AppOptions::Host::TestWindow;
    const ModeChoice mode = chooseMode(o.saverArgs);
    // The show's pictures and font are decoded on another core while the window and GL start.
    StartupPrefetch prefetch(hosted || mode.mode == SaverMode::Run, o.hiddenExtensions);
    std::string error;
    auto win = sys.createWindow(testWindow ? kTestWindowWidth : kFormWidth,
                                testWindow ? kTestWindowHeight : kFormHeight, kSaverTitle, error);
    if (!win) {
        sys.reportError(error);
        return 1;
    }
    RunPlatform platform(*win);
    TScreenSaver host(platform, sys);
    bool previewMode = false;
    bool dialogFailed = false;
    if (hosted) {
        // The manager owns input, locking and the cursor; we only draw into its window.
        if (o.host == AppOptions::Host::Wallpaper) {
            if (!win->makeWallpaper()) {
                sys.reportError("--wallpaper needs a Wayland compositor that offers the layer shell");
                return 1;
            }
        } else if (o.host == AppOptions::Host::Root && o.hostWindow == 0) {
            if (!win->drawOnRootWindow()) {
                sys.reportError("--root without XSCREENSAVER_WINDOW: this system has no root window to draw on");
                return 1;
            }
        } else if (!testWindow && !win->embedInto(static_cast<std::int64_t>(o.hostWindow))) {
            char text[40];
            std::snprintf(text, sizeof text, "window 0x%llx ", static_cast<unsigned long long>(o.hostWindow));
            sys.reportError(text + win->embedFailure());
            return 1;
        }
    } else {
        host.HonourWindowsPassword = false;
        host.OnPropertiesRequested = [&] {
            std::string dialogError;
            if (!sys.runSettingsDialog(mode.window, dialogError)) {
                sys.reportError(dialogError);
                dialogFailed = true;
            }
        };
        host.OnPreview = [&](std::int64_t) { previewMode = true; };
        host.OnExecute = [&] { previewMode = false; };
        host.OnCloseQuery = [](bool&) {};
        host.Loaded(o.saverArgs);
        if (platform.quitRequested) return dialogFailed ? 1 : 0;
    }

    RealWallClock wall;
    ShowApp app(wall, win->glProc(), o.hiddenExtensions, o.glSamples);
    // On the real clock a frame waits for no bake; a recording's frames each wait for their own.
    app.renderer().bakeGlobeInBackground(true);
    TraceFile trace(o, sys);
    if (!trace.usable()) return 1;
    app.setTrace(trace.get());
    // The preview reads no settings file; its flags still count.
    const Settings settings = runSettings(previewMode ? Settings{} : sys.readSettings(), o);
    app.form().noFlash = settings.noFlash;
    app.form().burnInCare = settings.burnInCare;
    if (!previewMode) sys.enterProgramFolder();
    app.create(previewMode, settings, campaignUrl, &prefetch);
    const MonitorsMode monitors = monitorsModeFromInt(settings.monitors);
    // A manager's window (or /p's preview pane) is one view wherever it lies.
    auto layOut = [&] {
        if (previewMode) app.resize(win->width(), win->width(), win->height());
        else app.setViews(planViews(win->views(), monitors), hosted, win->width(), win->height());
    };
    layOut();

    TimeSource& time = sys.time();
    FrameClock clock(time);
    // Swaps wait for the display's refresh where the driver offers it: smooth and light.
    win->setSwapInterval(1);
    win->show();
    clock.enable();  // the form is shown: FormShow starts the clock

    SaverLoop loop(*win, time, clock);
    // The flag's 0 is no cap at all; the file's 0 is the display's rate, as with no cap given.
    loop.maxFps = o.maxFps;
    if (!o.maxFps && settings.maxFps > 0) loop.maxFps = settings.maxFps;
    loop.softwareRenderer = app.softwareRenderer();
    loop.savingPower = [&] { return sys.savingPower(); };
    // A window's picture is drawn afresh after any change of its size, mapping or exposure, and
    // once more after that: the first frame after a resize may still land in a buffer of the old
    // size (a software GL driver learns the new one only at the swap), and a still picture such
    // as the preview's would otherwise never be drawn again.
    int redraws = 2;
    loop.events.resized = [&](int, int) {
        layOut();
        redraws = 2;
    };
    if (!hosted) {
        loop.events.keyWithCharacter = [&] { host.HookedKeyPress(); };
        loop.events.mouseMoved = [&] { host.HookedMouseMove(); };
        loop.events.deactivated = [&] { host.HookedDeactivate(); };
    }
    loop.events.closeRequested = [&] { platform.closeRequested = true; };
    loop.pollIntervalMs = [&] { return platform.timerMs; };
    loop.pollCursor = [&] { host.PollCursor(false); };
    bool traceFailed = false;
    loop.stopRequested = [&] {
        return platform.closeRequested || platform.quitRequested || sys.terminationRequested() || traceFailed;
    };
    // A frame whose picture is the one on screen is neither drawn nor swapped, unless the
    // window system lost that picture.
    loop.events.exposed = [&] { redraws = 2; };
    bool reported = false;
    loop.frame = [&](const FrameTick& tick) {
        try {
            app.step(tick.deltaTime, tick.newTime);
            // The trace was asked for: a run that cannot write it ends and says why.
            traceFailed = !trace.flush();
            // A manager that ends us (and that runs us at a low priority) is not kept waiting
            // for a frame nobody will see.
            if (loop.stopRequested()) return false;
            const bool force = redraws > 0;
            if (force) --redraws;
            if (!app.render(force, [&](std::size_t i) { win->beginView(i); })) return false;
            if (loop.stopRequested()) return false;
            win->swapBuffers();
            return true;
        } catch (const std::exception& e) {
            // Reported once; the saver stays closable by key and mouse.
            if (!reported) sys.reportError(e.what());
            reported = true;
            return false;
        }
    };
    loop.run();
    if (!trace.close()) {
        sys.reportError(trace.error());
        return 1;
    }
    return 0;
}

}  // namespace

int runSaver(const AppOptions& o, SaverSystem& system, const std::string& campaignUrl) {
    try {
        if (o.recordDir) return runRecording(o, system, campaignUrl);
        return runLive(o, system, campaignUrl);
    } catch (const std::exception& e) {
        system.reportError(e.what());
        return 1;
    }
}

}  // namespace velmora
