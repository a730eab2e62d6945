// SPDX-License-Identifier: MIT
#include "app/saver_run.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/egl/egl_offscreen.h"
#include "platform/posix/temp_folder.h"

namespace velmora {
namespace {

// A recording's offscreen target: a real one, with every call the run makes written down.
class LoggedTarget final : public OffscreenTarget {
public:
    LoggedTarget(std::unique_ptr<egl::EglOffscreen> ctx, std::string& log) : ctx_(std::move(ctx)), log_(log) {}
    GlProc glProc() const override { return &egl::EglOffscreen::glProc; }
    void readPixels(std::vector<unsigned char>& rgb) override {
        log_ += 'R';
        ctx_->readPixels(rgb);
    }
    void endFrame() override {
        log_ += 'E';
        ctx_->endFrame();
    }
    bool writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb,
                  std::string& error) override {
        log_ += 'W';
        return egl::writePng(path, width, height, rgb, error);
    }

private:
    std::unique_ptr<egl::EglOffscreen> ctx_;
    std::string& log_;
};

class NoTime final : public TimeSource {
public:
    double now() override { return 0; }
    void sleepMs(int) override {}
};

// Just enough system for a recording: an offscreen target, default settings, errors kept.
class RecordingSystem final : public SaverSystem {
public:
    std::unique_ptr<SaverWindow> createWindow(int, int, const std::string&, std::string& error) override {
        error = "no windows here";
        return nullptr;
    }
    std::unique_ptr<OffscreenTarget> createOffscreen(int width, int height, std::string& error) override {
        auto ctx = egl::EglOffscreen::create(width, height, error);
        if (!ctx) return nullptr;
        return std::make_unique<LoggedTarget>(std::move(ctx), log);
    }
    TimeSource& time() override { return time_; }
    bool createInstanceLock(const std::string&) override { return true; }
    bool passwordRequired() override { return false; }
    std::optional<bool> verifyPassword() override { return std::nullopt; }
    void changePassword(std::int64_t) override {}
    Settings readSettings() override { return {}; }
    bool runSettingsDialog(std::int64_t, std::string&) override { return false; }
    void enterProgramFolder() override {}
    void reportError(const std::string& text) override { errors += text + "\n"; }

    std::string log;
    std::string errors;

private:
    NoTime time_;
};

// Frames that are drawn and not read back must not pile up in the driver: each one is ended
// (the target bounds its queue there) before the next is drawn, whatever --every is.
TEST(SaverRun, EveryRecordedFrameIsEndedBeforeTheNext) {
    struct Case {
        long frames, every;
        const char* log;
    };
    const Case cases[] = {
        {5, 5, "EEEEERW"},
        {5, 2, "EERWEERWE"},
        {3, 1, "ERWERWERW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.every);
        testing_posix::TempFolder dir;
        AppOptions o;
        o.recordDir = dir / "frames";
        o.width = 64;
        o.height = 48;
        o.sizeGiven = true;
        o.frames = c.frames;
        o.every = c.every;
        o.startUtc = 1710936000;  // 2024-03-20T12:00:00Z
        RecordingSystem sys;
        const int status = runSaver(o, sys, "");
        if (sys.errors.find("surfaceless") != std::string::npos) FAIL() << "no offscreen OpenGL: " << sys.errors;
        ASSERT_EQ(status, 0) << sys.errors;
        EXPECT_EQ(sys.log, c.log);
    }
}

}  // namespace
}  // namespace velmora
