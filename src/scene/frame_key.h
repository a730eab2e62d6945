#pragma once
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
    void clear() { bytes_.clear(); }
    // One view's scene; a frame of several views adds each.
    void add(const Scene& scene);
    // Anything else that shapes the picture (where a view lies on the surface, for example).
    template <typename T>
    void addValue(const T& v) {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
        raw(&v, sizeof v);
    }

    bool operator==(const FrameKey& o) const { return bytes_ == o.bytes_; }
    std::size_t size() const { return bytes_.size(); }

private:
    void raw(const void* p, std::size_t n) {
        const std::size_t at = bytes_.size();
        bytes_.resize(at + n);  // the buffer keeps its capacity: no allocation once it has grown
        std::memcpy(bytes_.data() + at, p, n);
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
};

}  // namespace velmora
