#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "app/wall_clock.h"
#include "content/startup.h"
#include "scene/frame_key.h"
#include "scene/gl/gl_renderer.h"
#include "show/show_state.h"

namespace velmora {

// Start-up work that needs neither the window nor GL: the two Earth maps decoded with their
// mipmaps and the system font rasterised, begun on another core before the window and the GL
// driver come up (both take a good part of start-up). ShowApp::create takes the results,
// waiting for what is not finished. Disabled, it does nothing and create works as without it.
class StartupPrefetch {
public:
    // hiddenExtensions as for the renderer: a hidden combiner means the night map is never
    // drawn, so it is not decoded either.
    StartupPrefetch(bool enabled, std::string_view hiddenExtensions);
    ~StartupPrefetch();  // waits for the work still running
    StartupPrefetch(const StartupPrefetch&) = delete;
    StartupPrefetch& operator=(const StartupPrefetch&) = delete;

private:
    friend class ShowApp;
    struct Work;
    std::unique_ptr<Work> work_;
};

// Glue of the main window: start-up, frame step and drawing around one MainForm, the same for
// the live window and the offscreen recorder.
class ShowApp final : public FrameHost {
public:
    ShowApp(WallClock& clock, GlProcLoader loader, std::string hiddenExtensions);
    ~ShowApp() override;

    MainForm& form() { return form_; }
    GlRenderer& renderer() { return *renderer_; }

    // The show's start-up; prefetch, when given, supplies what it has decoded ahead.
    void create(bool previewMode, const Settings& settings, const std::string& campaignUrl,
                StartupPrefetch* prefetch = nullptr);
    void resize(int formWidth, int width, int height);
    void step(double deltaTime, double newTime);
    // Draws the frame unless its picture would be the one drawn last; force draws it anyway
    // (the window lost its picture, or the caller reads the pixels back). True when it drew.
    // Either way the frame counts in the frame rate: the picture on screen is this frame's.
    bool render(bool force = true);

    // One JSON object per frame step; nullptr switches tracing off.
    void setTrace(std::FILE* trace) { trace_ = trace; }

    void UpdateEarthTurn() override;
    std::string localTimeText() override;
    void setCaption(const std::string& caption) override { caption_ = caption; }
    const std::string& caption() const { return caption_; }

private:
    void writeTrace(double deltaTime, double newTime);
    WallClock& clock_;
    MainForm form_;
    std::unique_ptr<GlRenderer> renderer_;
    FrameKey key_, drawnKey_;  // this frame's picture, and the last one drawn
    bool drawn_ = false;
    std::FILE* trace_ = nullptr;
    long frame_ = 0;
    std::string caption_;
    std::string traceLine_;
};

}  // namespace velmora
