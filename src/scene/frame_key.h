// SPDX-License-Identifier: MIT
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "scene/scene_model.h"

namespace velmora {

// The picture a frame would show, as the bytes of every scene field the renderer reads: two
// frames with equal keys draw the same pixels, so the second need not be drawn at all. The
// bytes, not a hash, so that no change can hide in a collision. Each record is taken apart
// field by field with a structured binding of all its fields: a field added to any of them
// stops the build here until it is keyed (or said to be left out, and why). An element the
// renderer leaves out (a hidden text, a flare out of sight) counts only as left out, by the
// same tests the renderer makes.
class FrameKey {
public:
    void clear() { used_ = 0; }
    // One view's scene over the world; a frame of several views adds each.
    void add(const WorldScene& world, const ViewScene& view);
    void add(const Scene& scene) { add(scene, scene); }
    // Anything else that shapes the picture (where a view lies on the surface, for example).
    template <typename T>
    void addValue(const T& v) {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
        raw(&v, sizeof v);
    }

    bool operator==(const FrameKey& o) const {
        return used_ == o.used_ && (used_ == 0 || std::memcmp(bytes_.data(), o.bytes_.data(), used_) == 0);
    }
    std::size_t size() const { return used_; }

private:
    // Room for n more bytes. The buffer only grows, so a frame like the last one allocates
    // nothing, and writing a field is a copy and an add (a key holds some ten thousand stars).
    void reserve(std::size_t n) {
        if (used_ + n > bytes_.size()) bytes_.resize(std::max(2 * bytes_.size(), used_ + n));
    }
    void raw(const void* p, std::size_t n) {
        reserve(n);
        std::memcpy(bytes_.data() + used_, p, n);
        used_ += n;
    }
    void put(const std::string& s);
    void put(const Vec2& v);
    void put(const Vec3& v);
    void put(const Color& c);
    void put(const SkyBand& b);
    void put(const Star& s);
    void putFlare(const LensFlare& f, bool drawn);
    void put(const HudText& t);
    void put(const HudSprite& s);
    void put(const Marker& m);
    void put(const Camera& c);
    void put(const Light& l);
    void put(const CanvasCommand& c);
    void put(const MaterialRef& m);
    void put(const BitmapFont* font);
    template <typename T>
    void put(const std::vector<T>& items) {
        addValue(items.size());
        reserve(items.size() * sizeof(T));
        for (const T& item : items) put(item);
    }
    template <typename T>
        requires(std::is_arithmetic_v<T> || std::is_enum_v<T>)
    void put(const T& v) {
        addValue(v);
    }
    template <typename... T>
    void putAll(const T&... fields) {
        (put(fields), ...);
    }

    std::vector<unsigned char> bytes_;
    std::size_t used_ = 0;
};

}  // namespace velmora
