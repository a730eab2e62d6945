#pragma once
#include <cstdio>
#include <memory>
#include <string>

#include "app/wall_clock.h"
#include "content/startup.h"
#include "scene/gl/gl_renderer.h"
#include "show/show_state.h"

namespace velmora {

// Glue of the main window: start-up, frame step and drawing around one MainForm, the same for
// the live window and the offscreen recorder.
class ShowApp final : public FrameHost {
public:
    ShowApp(WallClock& clock, GlProcLoader loader, std::string hiddenExtensions);
    ~ShowApp() override;

    MainForm& form() { return form_; }
    GlRenderer& renderer() { return *renderer_; }

    void create(bool previewMode, const ShowSettings& settings, const std::string& campaignUrl);
    void resize(int formWidth, int width, int height);
    void step(double deltaTime, double newTime);
    void render();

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
    std::FILE* trace_ = nullptr;
    long frame_ = 0;
    double lastDelta_ = 0;
    std::string caption_;
    std::string traceLine_;
};

}  // namespace velmora
