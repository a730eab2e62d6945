// SPDX-License-Identifier: MIT
#include "scene/gl/gl_stars.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "scene/gl/gl_common.h"
#include "scene/stars.h"

namespace velmora::gl {

namespace {

bool sameStar(const Star& a, const Star& b) {
    return a.rightAscension == b.rightAscension && a.declination == b.declination && a.magnitude == b.magnitude &&
           a.r == b.r && a.g == b.g && a.b == b.b;
}

Mat4 scaling(double s) {
    Mat4 m;
    m.at(0, 0) = m.at(1, 1) = m.at(2, 2) = s;
    return m;
}

}  // namespace

void Stars::sync(const std::vector<Star>& stars) {
    if (!built_ || !std::equal(stars.begin(), stars.end(), builtFrom_.begin(), builtFrom_.end(), sameStar))
        build(stars);
}

void Stars::build(const std::vector<Star>& stars) {
    builtFrom_ = stars;
    built_ = true;
    vertices_.resize(stars.size());
    indices_.assign(stars.size(), 0);
    batches_.clear();
    dimmed_.clear();
    dimmedScale_ = 0;
    for (std::size_t i = 0; i < stars.size(); ++i) {
        Vec3 d = starDirection(stars[i]);
        vertices_[i] = {static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z),
                        {stars[i].r, stars[i].g, stars[i].b, 255}};
        float size = starPointSize(stars[i].magnitude);
        // A new batch only where the point size changes, in list order.
        if (batches_.empty() || batches_.back().size != size) batches_.push_back({size, static_cast<int>(i), 0});
        ++batches_.back().count;
    }
    if (fn_.buffers()) {
        if (!buffer_) fn_.genBuffers(1, &buffer_);
        fn_.bindBuffer(GL_ARRAY_BUFFER, buffer_);
        fn_.bufferData(GL_ARRAY_BUFFER, static_cast<std::ptrdiff_t>(vertices_.size() * sizeof(Vertex)),
                       vertices_.data(), GL_STATIC_DRAW);
        fn_.bindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

const unsigned char* Stars::dimmedColors(double pixelScale) {
    if (dimmedScale_ != pixelScale || dimmed_.size() != 4 * vertices_.size()) {
        dimmed_.resize(4 * vertices_.size());
        for (const Batch& b : batches_)
            for (int i = b.first; i < b.first + b.count; ++i) {
                const auto k = static_cast<std::size_t>(i);
                const double d = std::min(1.0, b.size * pixelScale);
                std::copy_n(vertices_[k].rgba, 3, &dimmed_[4 * k]);
                dimmed_[4 * k + 3] = static_cast<unsigned char>(std::clamp(std::lround(255 * d * d), 1L, 255L));
            }
        dimmedScale_ = pixelScale;
    }
    return dimmed_.data();
}

void Stars::draw(const ViewScene& s, const SkyPlacement& sky, double pixelScale) {
    if (vertices_.empty()) return;
    // Only the stars in view go down the point pipeline, in list order. GL drops a point whose
    // centre lies outside the view; the margin keeps every star whose widest point could still
    // touch it, so the picture is the same as drawing them all (in HUD pixels, as the points).
    const Mat4 clip = s.projectionMatrix() * s.viewMatrix() * Mat4::translation(sky.eye) * scaling(sky.radius);
    constexpr double kMarginPixels = 16;
    const double kx = 1 + 2 * kMarginPixels / std::max(1, s.viewWidth);
    const double ky = 1 + 2 * kMarginPixels / std::max(1, s.viewHeight);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_NOTEQUAL, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // With a buffer bound the "pointers" are offsets into it.
    auto field = [&](std::size_t offset) -> const void* {
        if (buffer_) return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset));
        return reinterpret_cast<const unsigned char*>(vertices_.data()) + offset;
    };
    if (buffer_) fn_.bindBuffer(GL_ARRAY_BUFFER, buffer_);
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), field(offsetof(Vertex, x)));
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), field(offsetof(Vertex, rgba)));
    for (const Batch& b : batches_) {
        GLuint* out = indices_.data();
        GLsizei n = 0;
        for (int i = b.first; i < b.first + b.count; ++i) {
            const Vertex& v = vertices_[static_cast<std::size_t>(i)];
            auto c = clip.apply(v.x, v.y, v.z, 1);
            if (c[3] <= 0 || std::abs(c[0]) > kx * c[3] || std::abs(c[1]) > ky * c[3]) continue;
            out[n++] = static_cast<GLuint>(i);
        }
        if (!n) continue;
        const double size = b.size * pixelScale;
        // A point below a pixel would be drawn a whole pixel bright (a small preview's stars
        // would outshine the full screen's): a pixel with the light its area would have.
        const bool dim = size < 1;
        if (dim) {
            if (buffer_) fn_.bindBuffer(GL_ARRAY_BUFFER, 0);
            glColorPointer(4, GL_UNSIGNED_BYTE, 4, dimmedColors(pixelScale));
            if (buffer_) fn_.bindBuffer(GL_ARRAY_BUFFER, buffer_);
        }
        glPointSize(static_cast<float>(dim ? 1.0 : size));
        glDrawElements(GL_POINTS, n, GL_UNSIGNED_INT, out);
        if (dim) glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), field(offsetof(Vertex, rgba)));
    }
    if (buffer_) fn_.bindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPointSize(1);
    glAlphaFunc(GL_GREATER, 0);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_POINT_SMOOTH);
    glDisable(GL_BLEND);
}

void Stars::destroy() {
    if (buffer_ && fn_.deleteBuffers) fn_.deleteBuffers(1, &buffer_);
    buffer_ = 0;
    built_ = false;
    builtFrom_.clear();
    vertices_.clear();
    batches_.clear();
    indices_.clear();
}

}  // namespace velmora::gl
