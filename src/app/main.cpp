// velmora3d: the screen saver's program entry on Linux/X11, and the offscreen recorder.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <thread>

#include "app/app_options.h"
#include "app/show_app.h"
#include "app/wall_clock.h"
#include "host/frame_clock.h"
#include "host/screen_saver.h"
#include "core/embedded_assets.h"
#include "platform/egl/egl_offscreen.h"
#include "platform/gtk/settings_dialog.h"
#include "platform/posix/file_profile_store.h"
#include "platform/posix/file_registry.h"
#include "platform/posix/posix_paths.h"
#include "settings/get_ini.h"
#include "settings/screen_saver_password.h"
#include "settings/settings_file.h"
#include "platform/x11/x11_window.h"

#ifndef VELMORA_CAMPAIGN_URL
#define VELMORA_CAMPAIGN_URL "https://velmora.example/"
#endif

namespace velmora {
namespace {

constexpr const char* kTitle = "Velmora 3D Screensaver";
volatile sig_atomic_t gTerminate = 0;

void onTerminate(int) { gTerminate = 1; }

class MonotonicTime final : public TimeSource {
public:
    double now() override {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
    void sleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

// The settings file found through the registry; defaults when it is missing.
ShowSettings loadSettings() {
    posix::FileRegistry registry;
    posix::FileProfileStore store;
    std::string path = get_ini(registry, posix::iniDefaults());
    Settings s = readSettings(store, path, posix::fileExists(path));
    return {s.showFPS, s.showSeconds, s.orbitRate};
}

// Settings from the file, then the flags of this run on top.
ShowSettings runSettings(const AppOptions& o) {
    ShowSettings s = loadSettings();
    if (o.showFps) s.showFPS = true;
    if (o.secondsPerSite) s.showSeconds = *o.secondsPerSite;
    if (o.cameraSpeed) s.orbitRate = *o.cameraSpeed * 4;
    return s;
}

std::FILE* openTrace(const AppOptions& o) {
    if (!o.traceFile) return nullptr;
    std::FILE* f = std::fopen(o.traceFile->c_str(), "w");
    if (!f) std::fprintf(stderr, "velmora3d: cannot write the trace file %s: %s\n", o.traceFile->c_str(),
                         std::strerror(errno));
    return f;
}

// The show runs with the program's folder as its working folder, as start-up asks; paths the
// user gave are made absolute first so they keep their meaning.
void enterProgramFolder() {
    std::string folder = posix::programFolder();
    if (!folder.empty() && chdir(folder.c_str()) != 0) {
        // Not fatal: nothing of ours is read from the working folder.
    }
}

int runRecord(AppOptions o) {
    std::error_code ec;
    o.recordDir = std::filesystem::absolute(*o.recordDir, ec).string();
    std::filesystem::create_directories(*o.recordDir, ec);
    if (ec) {
        std::fprintf(stderr, "velmora3d: cannot create %s: %s\n", o.recordDir->c_str(), ec.message().c_str());
        return 1;
    }
    std::string error;
    StartupPrefetch prefetch(true, o.hiddenExtensions);  // decodes while the GL context starts
    auto ctx = EglOffscreen::create(o.width, o.height, error);
    if (!ctx) {
        std::fprintf(stderr, "velmora3d: %s\n", error.c_str());
        return 1;
    }
    SimulatedWallClock clock(o.startUtc.value_or(RealWallClock().epochSeconds()));
    ShowApp app(clock, &EglOffscreen::glProc, o.hiddenExtensions);
    std::FILE* trace = openTrace(o);
    if (o.traceFile && !trace) return 1;
    app.setTrace(trace);
    app.form().noFlash = o.noFlash;
    ShowSettings settings = runSettings(o);
    enterProgramFolder();
    app.create(false, settings, VELMORA_CAMPAIGN_URL, &prefetch);
    app.resize(o.width, o.width, o.height);
    std::vector<unsigned char> rgb;
    int written = 0;
    for (long k = 1; k <= o.frames && !gTerminate; ++k) {
        double newTime = k / o.fps;
        clock.setElapsed(newTime);
        app.step(1.0 / o.fps, newTime);
        app.render();
        if (k % o.every == 0) {
            ctx->readPixels(rgb);
            char name[32];
            std::snprintf(name, sizeof name, "frame-%05ld.png", k);
            std::string path = *o.recordDir + "/" + name;
            if (!writePng(path, o.width, o.height, rgb)) {
                std::fprintf(stderr, "velmora3d: cannot write %s\n", path.c_str());
                if (trace) std::fclose(trace);
                return 1;
            }
            ++written;
        }
    }
    if (trace) std::fclose(trace);
    std::printf("velmora3d: wrote %d frames to %s\n", written, o.recordDir->c_str());
    return 0;
}

// The operating-system side of the host on X11.
class X11SaverPlatform final : public SaverPlatform {
public:
    explicit X11SaverPlatform(X11Window& w) : win_(w) {}
    bool createInstanceMutex(const std::string& name) override { return acquireInstanceLock(name); }
    void showCursor(bool show) override { win_.hideCursor(!show); }
    std::pair<int, int> cursorPos() override { return win_.cursorPos(); }
    bool embedInto(std::int64_t w) override { return w > 0 && win_.embedInto(static_cast<std::uint64_t>(w)); }
    void makeFullScreenTopMost() override { win_.makeFullScreenTopMost(); }
    void startCursorTimer(int ms) override { timerMs = ms; }
    void stopCursorTimer() override { timerMs = 0; }
    void closeMainWindow() override { closeRequested = true; }
    void requestQuit() override { quitRequested = true; }
    bool passwordRequired() override {
        posix::FileRegistry registry;
        return screenSaveUsePassword(registry);
    }
    // No screen-saver password component on Linux: locking is the desktop's business.
    std::optional<bool> verifyPassword() override { return std::nullopt; }
    void changePassword(std::int64_t) override {}

    int timerMs = 0;
    bool closeRequested = false;
    bool quitRequested = false;

private:
    X11Window& win_;
};

int runLive(const AppOptions& o) {
    std::string error;
    // The show's pictures and font are decoded on another core while the window and GL start.
    StartupPrefetch prefetch(o.host != AppOptions::Host::None || chooseMode(o.saverArgs).mode == SaverMode::Run,
                             o.hiddenExtensions);
    auto win = X11Window::open(error);
    if (!win) {
        std::fprintf(stderr, "velmora3d: %s\n", error.c_str());
        return 1;
    }
    const bool hosted = o.host != AppOptions::Host::None;
    const bool testWindow = o.host == AppOptions::Host::TestWindow;
    if (!win->create(testWindow ? 1280 : 652, testWindow ? 720 : 522, error)) {
        std::fprintf(stderr, "velmora3d: %s\n", error.c_str());
        return 1;
    }
    win->setTitle(kTitle);
    X11SaverPlatform platform(*win);
    TScreenSaver host(platform);
    bool previewMode = false;
    bool dialogFailed = false;
    if (hosted) {
        // The manager owns input, locking and the cursor; we only draw into its window.
        if (!testWindow && !win->embedInto(o.hostWindow)) {
            std::fprintf(stderr, "velmora3d: window 0x%llx does not exist\n",
                         static_cast<unsigned long long>(o.hostWindow));
            return 1;
        }
    } else {
        host.HonourWindowsPassword = false;
        host.OnPropertiesRequested = [&] {
            posix::FileProfileStore store;
            SettingsDialogEnv env;
            env.campaignUrl = VELMORA_CAMPAIGN_URL;
            env.picture = embeddedAsset("dialog");
            env.iniPath = [] {
                posix::FileRegistry registry;
                return get_ini(registry, posix::iniDefaults());
            };
            env.fileExists = [](const std::string& path) { return posix::fileExists(path); };
            env.store = &store;
            std::string dialogError;
            if (!runSettingsDialog(env, dialogError)) {
                std::fprintf(stderr, "velmora3d: %s\n", dialogError.c_str());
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
    ShowApp app(wall, &X11Window::glProc, o.hiddenExtensions);
    std::FILE* trace = openTrace(o);
    app.setTrace(trace);
    app.form().noFlash = o.noFlash;
    // The preview reads no settings.
    ShowSettings settings = previewMode ? ShowSettings{} : runSettings(o);
    if (!previewMode) enterProgramFolder();
    app.create(previewMode, settings, VELMORA_CAMPAIGN_URL, &prefetch);
    app.resize(win->width(), win->width(), win->height());

    MonotonicTime time;
    FrameClock clock(time);
    // Swaps wait for the display's refresh where the driver offers it: smooth and light.
    win->setSwapInterval(1);
    win->show();
    clock.enable();  // the form is shown: FormShow starts the clock
    const double minFrameSeconds = o.maxFps > 0 ? 1.0 / o.maxFps : 0;
    double lastFrameAt = time.now();

    WindowEvents events;
    events.resized = [&](int w, int h) { app.resize(w, w, h); };
    if (!hosted) {
        events.keyWithCharacter = [&] { host.HookedKeyPress(); };
        events.mouseMoved = [&] { host.HookedMouseMove(); };
    }
    events.closeRequested = [&] { platform.closeRequested = true; };

    double nextPoll = time.now() + 0.5;
    bool reported = false;
    while (!gTerminate && !platform.closeRequested && !platform.quitRequested && !win->closed()) {
        win->pumpEvents(events);
        if (platform.closeRequested || win->closed()) break;
        if (platform.timerMs > 0 && time.now() >= nextPoll) {
            nextPoll = time.now() + platform.timerMs / 1000.0;
            host.PollCursor(false);
            if (platform.closeRequested) break;
        }
        if (minFrameSeconds > 0) {
            // Sleep in short slices so input and the cursor poll stay responsive.
            double wait = lastFrameAt + minFrameSeconds - time.now();
            if (wait > 0.0015) {
                time.sleepMs(wait > 0.005 ? 5 : 1);
                continue;
            }
        }
        auto tick = clock.idleTurn();
        if (!tick) continue;
        lastFrameAt = time.now();
        try {
            app.step(tick->deltaTime, tick->newTime);
            app.render();
            win->swapBuffers();
        } catch (const std::exception& e) {
            // Reported once; the saver stays closable by key and mouse.
            if (!reported) std::fprintf(stderr, "velmora3d: %s\n", e.what());
            reported = true;
        }
    }
    clock.stop();
    if (trace) std::fclose(trace);
    return 0;
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
    using namespace velmora;
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");  // JSON and "%.1f FPS" keep the decimal point
    struct sigaction sa {};
    sa.sa_handler = onTerminate;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto opts = parseAppOptions(args, error, [](const char* n) -> const char* { return std::getenv(n); });
    if (!opts) {
        std::fprintf(stderr, "velmora3d: %s\n%s", error.c_str(), usageText());
        return 2;
    }
    if (opts->help) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    try {
        if (opts->recordDir) return runRecord(*opts);
        return runLive(*opts);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora3d: %s\n", e.what());
        return 1;
    }
}
