// SPDX-License-Identifier: MIT
// The whole run in this process on the null platform: its simulated clock, its windows without
// a screen, its registry and settings in memory, and EGL for the GL the show draws with.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/saver_run.h"
#include "fakes/temp_folder.h"
#include "platform/egl/egl_target.h"
#include "platform/null/null_system.h"
#include "settings/get_ini.h"

namespace velmora {
namespace {

using test::listFolder;
using test::readFile;
using test::TempFolder;

// What the run did with its window, as seen at the last pump (the window is gone afterwards).
struct Seen {
    bool made = false, shown = false, fullScreen = false, cursorHidden = false;
    std::int64_t parent = 0;
    long swaps = 0, pumps = 0;
};

// A run of the program with these arguments; script, when given, acts on every pump of the
// window with the run's handlers and what the window has seen so far.
struct SaverProcess {
    NullSystem sys;
    Seen seen;
    std::function<void(NullWindow&, const WindowEvents&)> script;
    std::int64_t existingParent = 0;

    SaverProcess() {
        sys.offscreen = [](int w, int h, std::string& error) { return egl::EglTarget::create(w, h, error); };
        sys.windowMade = [this](NullWindow& w) {
            seen.made = true;
            w.existingParent = existingParent;
            w.script = [this, &w](const WindowEvents& ev) {
                seen = {true, w.shown, w.fullScreen, w.cursorHidden, w.parent, w.swaps, w.pumps};
                if (script) script(w, ev);
                // A run nothing ends is a failure to report, not a test that hangs.
                return w.pumps < 200000;
            };
        };
    }

    int operator()(const std::vector<std::string>& args) {
        std::string error;
        const auto opts = parseAppOptions(args, error);
        EXPECT_TRUE(opts) << error;
        if (!opts) return -1;
        return runSaver(*opts, sys, "https://velmora.example/");
    }
};

TEST(SaverRun, RecordsTheSamePicturesAndTraceEveryTime) {
    TempFolder tmp;
    std::vector<std::string> pictures[2];
    for (int i = 0; i < 2; ++i) {
        const std::string dir = tmp / ("take" + std::to_string(i));
        SaverProcess run;
        ASSERT_EQ(run({"--record", dir, "--size", "160x90", "--frames", "6", "--every", "3", "--start-utc",
                       "2024-03-20T12:00:00Z", "--trace", tmp / ("trace" + std::to_string(i))}),
                  0);
        EXPECT_TRUE(run.sys.errors.empty()) << run.sys.errors.front();
        EXPECT_FALSE(run.seen.made) << "a recording opens no window of the platform's";
        EXPECT_EQ(listFolder(dir), (std::vector<std::string>{"frame-00003.png", "frame-00006.png"}));
        for (const std::string& name : listFolder(dir)) pictures[i].push_back(readFile(dir + "/" + name).value_or(""));
    }
    EXPECT_EQ(pictures[0], pictures[1]);
    const std::string trace = readFile(tmp / "trace0").value_or("");
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 6) << "one line per step";
    EXPECT_EQ(trace, readFile(tmp / "trace1").value_or("-"));
}

// A recording's offscreen target: a real one, with every call the run makes written down.
class LoggedTarget final : public OffscreenTarget {
public:
    LoggedTarget(std::unique_ptr<OffscreenTarget> real, std::string& log) : real_(std::move(real)), log_(log) {}
    GlProc glProc() const override { return real_->glProc(); }
    void readPixels(std::vector<unsigned char>& rgb) override {
        log_ += 'R';
        real_->readPixels(rgb);
    }
    void endFrame() override {
        log_ += 'E';
        real_->endFrame();
    }
    bool writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb,
                  std::string& error) override {
        log_ += 'W';
        return real_->writePng(path, width, height, rgb, error);
    }

private:
    std::unique_ptr<OffscreenTarget> real_;
    std::string& log_;
};

// Frames that are drawn and not read back must not pile up in the driver: each one is ended
// (the target bounds its queue there) before the next is drawn, whatever --every is.
TEST(SaverRun, EveryRecordedFrameIsEndedBeforeTheNext) {
    struct Case {
        const char* frames;
        const char* every;
        const char* log;
    };
    const Case cases[] = {
        {"5", "5", "EEEEERW"},
        {"5", "2", "EERWEERWE"},
        {"3", "1", "ERWERWERW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.every);
        TempFolder dir;
        SaverProcess run;
        std::string log;
        run.sys.offscreen = [&](int w, int h, std::string& error) -> std::unique_ptr<OffscreenTarget> {
            auto real = egl::EglTarget::create(w, h, error);
            if (!real) return nullptr;
            return std::make_unique<LoggedTarget>(std::move(real), log);
        };
        ASSERT_EQ(run({"--record", dir / "frames", "--size", "64x48", "--frames", c.frames, "--every", c.every,
                       "--start-utc", "2024-03-20T12:00:00Z"}),
                  0)
            << (run.sys.errors.empty() ? "" : run.sys.errors.front());
        EXPECT_EQ(log, c.log);
    }
}

TEST(SaverRun, ReadsTheSettingsFileTheRegistryNamesWithTheFlagsOnTop) {
    struct Case {
        const char* file;  // nullptr: none
        std::vector<std::string> flags;
        const char* expect;
    } cases[] = {
        {nullptr, {}, "\"ShowSeconds\":10,"},
        {"[Main]\r\nShowSeconds=25\r\n", {}, "\"ShowSeconds\":25,"},
        {"[Main]\r\nShowSeconds=25\r\n", {"--seconds-per-site", "7"}, "\"ShowSeconds\":7,"},
    };
    for (const Case& c : cases) {
        TempFolder tmp;
        SaverProcess run;
        run.sys.registry.writeString(RegistryRoot::CurrentUser, kSettingsRegistryKey, kSettingsPathValue, "/etc/my.ini");
        if (c.file) run.sys.profiles.setFile("/etc/my.ini", c.file);
        std::vector<std::string> args{"--record", tmp / "f", "--size", "64x36", "--frames", "1", "--trace", tmp / "t"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        ASSERT_EQ(run(args), 0);
        const std::string trace = readFile(tmp / "t").value_or("");
        EXPECT_NE(trace.find(c.expect), std::string::npos) << c.expect << " in " << trace.substr(0, 200);
    }
}

TEST(SaverRun, ARecordingEndsWithAReasonWhenItCannotFinish) {
    TempFolder tmp;
    const std::string dir = tmp / "frames";
    {
        // A termination request after the second picture: what was written stays whole.
        SaverProcess run;
        run.sys.terminateWhen = [&] { return std::filesystem::exists(dir + "/frame-00002.png"); };
        EXPECT_EQ(run({"--record", dir, "--size", "64x36", "--frames", "5"}), 1);
        EXPECT_EQ(listFolder(dir), (std::vector<std::string>{"frame-00001.png", "frame-00002.png"}));
        ASSERT_EQ(run.sys.errors.size(), 1u);
        EXPECT_EQ(run.sys.errors[0], "recording interrupted after 2 of 5 frames; 2 pictures in " + dir);
    }
    {
        SaverProcess run;
        run.sys.offscreen = nullptr;
        EXPECT_EQ(run({"--record", tmp / "none", "--frames", "2"}), 1);
        EXPECT_EQ(run.sys.errors, std::vector<std::string>{"this platform cannot render offscreen"});
    }
    {
        // A picture that cannot be written (its name is taken by a folder) ends the recording.
        SaverProcess run;
        std::filesystem::create_directories(tmp / "taken/frame-00001.png");
        EXPECT_EQ(run({"--record", tmp / "taken", "--size", "64x36", "--frames", "3"}), 1);
        ASSERT_EQ(run.sys.errors.size(), 1u);
        EXPECT_EQ(run.sys.errors[0].rfind("cannot write " + (tmp / "taken/frame-00001.png"), 0), 0u)
            << run.sys.errors[0];
    }
}

TEST(SaverRun, RunModeShowsFullScreenUntilInputEndsIt) {
    enum class End { Key, MouseMove, CloseBox, Termination };
    for (End end : {End::Key, End::MouseMove, End::CloseBox, End::Termination}) {
        SaverProcess run;
        bool asked = false;
        long lit = 0;
        run.script = [&](NullWindow& w, const WindowEvents& ev) {
            if (w.swaps < 3 || asked) return;
            asked = true;
            // What was drawn went into this window: the sky, the HUD, the globe at any hour.
            std::vector<unsigned char> rgb;
            w.target()->readPixels(rgb);
            for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) lit += std::max({rgb[i], rgb[i + 1], rgb[i + 2]}) > 40;
            if (end == End::Key) ev.keyWithCharacter();
            if (end == End::MouseMove) w.cursor = {40, 40};  // the next cursor poll sees it
            if (end == End::CloseBox) ev.closeRequested();
            if (end == End::Termination) run.sys.terminate = true;
        };
        EXPECT_EQ(run({"/s"}), 0) << static_cast<int>(end);
        EXPECT_TRUE(asked) << static_cast<int>(end);
        EXPECT_GT(lit, 500) << static_cast<int>(end);
        EXPECT_TRUE(run.seen.shown && run.seen.fullScreen && run.seen.cursorHidden) << static_cast<int>(end);
        EXPECT_TRUE(run.sys.errors.empty()) << static_cast<int>(end);
        EXPECT_LT(run.seen.pumps, 200000) << "the run ended by itself";
    }
}

TEST(SaverRun, ASecondRunModeInstanceEndsAtOnce) {
    SaverProcess run;
    run.sys.locksHeldElsewhere = {"GLStage::ScreenSaver"};
    EXPECT_EQ(run({"/s"}), 0);
    EXPECT_FALSE(run.seen.shown);
    EXPECT_EQ(run.seen.swaps, 0);
}

// A still picture is drawn again after its window was exposed or resized, twice each time: the
// first frame after a change may land in a buffer of the old size.
TEST(SaverRun, AStillPreviewIsDrawnAgainWhenItsWindowChanges) {
    SaverProcess run;
    run.existingParent = 4242;
    run.script = [&](NullWindow& w, const WindowEvents& ev) {
        if (w.pumps == 500) ev.exposed();
        if (w.pumps == 1000 && ev.resized) ev.resized(w.width(), w.height());
        if (w.pumps == 1500) ev.closeRequested();
    };
    EXPECT_EQ(run({"/p", "4242"}), 0);
    EXPECT_EQ(run.seen.swaps, 6) << "two at the start, two after the exposure, two after the resize";
}

TEST(SaverRun, PreviewDrawsInsideTheGivenWindowUntilItGoes) {
    {
        SaverProcess run;
        run.existingParent = 4242;
        bool keyed = false;
        run.script = [&](NullWindow& w, const WindowEvents& ev) {
            if (w.pumps == 1000) {
                keyed = true;
                ev.keyWithCharacter();  // input belongs to the pane's owner
            }
            if (w.pumps == 2000) ev.closeRequested();  // the pane was closed
        };
        EXPECT_EQ(run({"/p", "4242"}), 0);
        EXPECT_TRUE(keyed);
        EXPECT_EQ(run.seen.parent, 4242);
        EXPECT_EQ(run.seen.pumps, 2000) << "a key did not end the preview, its window's going did";
        // The preview's picture is a still one: drawn at the start and once more (the first may
        // land in a buffer of the window's old size), and not again while nothing changes.
        EXPECT_EQ(run.seen.swaps, 2);
        EXPECT_FALSE(run.seen.fullScreen || run.seen.cursorHidden);
        EXPECT_TRUE(run.sys.errors.empty()) << run.sys.errors.front();
    }
    {
        SaverProcess run;
        run.existingParent = 4242;
        EXPECT_EQ(run({"/p", "999"}), 0) << "a handle that names no window ends quietly";
        EXPECT_FALSE(run.seen.shown);
        EXPECT_TRUE(run.sys.errors.empty());
    }
}

TEST(SaverRun, HostedModeDrawsIntoTheManagersWindowAndIgnoresInput) {
    {
        SaverProcess run;
        run.existingParent = 0x4d2;
        run.script = [&](NullWindow& w, const WindowEvents& ev) {
            // The manager watches input, not us.
            EXPECT_FALSE(ev.keyWithCharacter || ev.mouseMoved);
            if (w.swaps >= 4) run.sys.terminate = true;  // the manager ends us by a signal
        };
        EXPECT_EQ(run({"--window-id", "0x4d2"}), 0);
        EXPECT_EQ(run.seen.parent, 0x4d2);
        EXPECT_GE(run.seen.swaps, 4);
        EXPECT_TRUE(run.sys.errors.empty()) << run.sys.errors.front();
        EXPECT_FALSE(run.seen.fullScreen || run.seen.cursorHidden);
    }
    {
        SaverProcess run;
        run.existingParent = 0x4d2;
        EXPECT_EQ(run({"--window-id", "0x4d3"}), 1);
        EXPECT_EQ(run.sys.errors, std::vector<std::string>{"window 0x4d3 does not exist"});
    }
}

TEST(SaverRun, ConfigureAndPasswordModesOpenNoShow) {
    {
        SaverProcess run;
        EXPECT_EQ(run({"/c:77"}), 0);
        EXPECT_EQ(run.sys.dialogsShown, std::vector<std::int64_t>{77});
        EXPECT_FALSE(run.seen.shown);
    }
    {
        SaverProcess run;
        run.sys.dialogShows = false;
        EXPECT_EQ(run({"/c"}), 1) << "a dialog that cannot be shown is a failure";
        EXPECT_EQ(run.sys.errors, std::vector<std::string>{"no settings dialog"});
    }
    {
        SaverProcess run;
        EXPECT_EQ(run({"/a", "55"}), 0);
        EXPECT_EQ(run.sys.passwordChangedFor, std::vector<std::int64_t>{55});
        EXPECT_FALSE(run.seen.shown);
    }
}

}  // namespace
}  // namespace velmora
