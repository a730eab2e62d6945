// SPDX-License-Identifier: MIT
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/egl/egl_offscreen.h"
#include "platform/saver_system.h"

namespace velmora::egl {

// An EGL offscreen context as the run's offscreen target.
class EglTarget final : public OffscreenTarget {
public:
    explicit EglTarget(std::unique_ptr<EglOffscreen> ctx) : ctx_(std::move(ctx)) {}
    // nullptr with a message when no context can be made.
    static std::unique_ptr<OffscreenTarget> create(int width, int height, std::string& error) {
        auto ctx = EglOffscreen::create(width, height, error);
        if (!ctx) return nullptr;
        return std::make_unique<EglTarget>(std::move(ctx));
    }
    GlProc glProc() const override { return &EglOffscreen::glProc; }
    void readPixels(std::vector<unsigned char>& rgb) override { ctx_->readPixels(rgb); }
    void endFrame() override { ctx_->endFrame(); }
    bool writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb,
                  std::string& error) override {
        return egl::writePng(path, width, height, rgb, error);
    }

private:
    std::unique_ptr<EglOffscreen> ctx_;
};

}  // namespace velmora::egl
