// SPDX-License-Identifier: MIT
#pragma once
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/wall_clock.h"
#include "content/startup.h"
#include "host/screen_views.h"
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

// One view of the window as the show draws it.
struct ShowView {
    ViewRect rect;            // window pixels from the top-left corner of its surface
    bool showsShow = true;    // false: black
    double hudScale = 1;
    int hudWidth = 0, hudHeight = 0;  // the view in HUD pixels: what the layout works in
    int surfaceHeight = 0;    // of the surface it lies on, for GL's bottom-up rows
    // A view of another HUD size than the one the step lays the show out for has its own layout,
    // made after each step; the others start from the form's scene itself.
    bool ownLayout = false;
    ViewScene scene;
    // Where that layout cuts or covers a HUD element, the fitted copy the view draws instead.
    bool fitted = false;
    ViewScene fit;
    const ViewScene& drawn(const ViewScene& form) const { return fitted ? fit : ownLayout ? scene : form; }
};

// Glue of the main window: start-up, frame step and drawing around one MainForm, the same for
// the live window and the offscreen recorder.
class ShowApp final : public FrameHost {
public:
    ShowApp(WallClock& clock, GlProcLoader loader, std::string hiddenExtensions, int glSamples = kAutoSamples);
    ~ShowApp() override;

    MainForm& form() { return form_; }
    GlRenderer& renderer() { return *renderer_; }
    // The processor draws the frames (see GlCaps::softwareRenderer).
    bool softwareRenderer() const;

    // The show's start-up; prefetch, when given, supplies what it has decoded ahead.
    void create(bool previewMode, const Settings& settings, const std::string& campaignUrl,
                StartupPrefetch* prefetch = nullptr);
    // One view over the whole window at scale 1.
    void resize(int formWidth, int width, int height);
    // The window's views as planned for the setting; hosted: a manager's window, whose HUD is
    // a miniature when it is small. The step lays the show out for the primary view's size;
    // every other view of another size gets its own layout beside it.
    void setViews(const std::vector<ViewPlan>& plans, bool hosted, int windowWidth, int windowHeight);
    const std::vector<ShowView>& views() const { return views_; }
    void step(double deltaTime, double newTime);
    // Draws every view unless the frame's picture would be the one drawn last; force draws it
    // anyway (the window lost its picture, or the caller reads the pixels back). True when it
    // drew. Either way the frame counts in the frame rate: the picture on screen is this frame's.
    // beginView, when given, is called before view i is drawn.
    bool render(bool force = true, const std::function<void(std::size_t)>& beginView = {});

    // One JSON object per frame step; nullptr switches tracing off.
    void setTrace(std::FILE* trace) { trace_ = trace; }

    void UpdateEarthTurn() override;
    std::string localTimeText() override;
    void setCaption(const std::string& caption) override { caption_ = caption; }
    const std::string& caption() const { return caption_; }

private:
    // Made the first time a view needs it, so a screen at scale 1 never pays for it.
    void attachDenserSystemFont();
    void writeTrace(double deltaTime, double newTime);
    void layoutViews();
    // The scene the trace reports: what the step's own view draws.
    const ViewScene& stepScene() const;
    WallClock& clock_;
    MainForm form_;
    std::unique_ptr<GlRenderer> renderer_;
    FrameKey key_, drawnKey_;  // this frame's picture, and the last one drawn
    bool drawn_ = false;
    std::vector<ShowView> views_;
    std::size_t stepView_ = 0;  // the view the step lays the show out for
    bool uncovered_ = false;    // parts of the window lie outside every view
    bool clearOnce_ = false;    // views side by side on one surface: one clear for them all
    int windowWidth_ = 0, windowHeight_ = 0;
    std::FILE* trace_ = nullptr;
    long frame_ = 0;
    std::string caption_;
    std::string traceLine_;
    bool denserSystemFontTried_ = false;
    ClockFormat clockFormat_ = ClockFormat::Locale;
    SkyMode sky_ = SkyMode::Classic;
};

}  // namespace velmora
