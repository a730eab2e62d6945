// SPDX-License-Identifier: MIT
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace velmora::egl {

// An offscreen OpenGL context on Mesa's surfaceless EGL platform: no X server needed.
class EglOffscreen {
public:
    static std::unique_ptr<EglOffscreen> create(int width, int height, std::string& error);
    ~EglOffscreen();
    // RGB pixels of the current frame, top row first.
    void readPixels(std::vector<unsigned char>& rgb) const;
    // The frame drawn since the last call is complete: waits until the one before it is drawn,
    // so at most two frames are queued in the driver (a software rasteriser keeps every queued
    // frame's commands and buffers until it draws them, a gigabyte for a thousand at 1080p).
    void endFrame();
    static void* glProc(const char* name);
    int width() const { return width_; }
    int height() const { return height_; }

private:
    EglOffscreen() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int width_ = 0, height_ = 0;
};

// Writes 8-bit RGB (top row first) as a PNG, complete or not at all: false with the reason
// in error, and nothing under the path, on any failure.
bool writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb,
              std::string& error);

}  // namespace velmora::egl
