#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "scene/gl/gl_caps.h"
#include "scene/scene_model.h"

namespace velmora::gl {

// The sky, the globe and its markers as last drawn, kept in a texture while nothing they
// depend on changes: the camera stands still at every site for most of the show and the globe
// turns once a second. Drawn back texel for texel, the copy is the same picture.
class Backdrop {
public:
    explicit Backdrop(const GlEntryPoints& fn) : fn_(fn) {}
    // The part of the drawable the view covers, in GL's bottom-up pixels; the copy is taken
    // from there at its full resolution.
    void setArea(int x, int y, int width, int height) { areaX_ = x, areaY_ = y, areaWidth_ = width, areaHeight_ = height; }
    // Notes this frame's view and content; true when the previous frame's copy shows it.
    bool begin(const Scene& s, std::uint64_t contentGeneration);
    // Draws the kept copy over the whole view.
    void draw(const Scene& s) const;
    // After the 3D picture was drawn afresh: keeps a copy when the camera stood still since the
    // last frame and no content was built while drawing (then the next frame is likely the same).
    void keepIfStill(std::uint64_t contentGeneration);
    void destroy();

private:
    struct Key {
        int width = 0, height = 0, areaWidth = 0, areaHeight = 0;  // HUD and drawable pixels
        std::array<float, 16> view{}, projection{}, globe{};
        std::array<float, 3> eye{};  // the sky's centre
        std::array<float, 8> light{};
        bool globeVisible = false, combiner = false;
        std::uint64_t content = 0;
        std::vector<Marker> markers;
    };
    static bool sameView(const Key& a, const Key& b);
    static bool sameBackdrop(const Key& a, const Key& b);
    static void fill(const Scene& s, std::uint64_t contentGeneration, Key& k);
    bool copy();

    const GlEntryPoints& fn_;
    std::array<Key, 2> keys_;
    int lastKey_ = 0;        // index of the previous frame's key
    bool keyValid_ = false;  // the previous frame's key was filled
    bool ready_ = false;     // the texture holds the backdrop of the previous frame's key
    bool cameraStill_ = false;
    unsigned texture_ = 0;
    int width_ = 0, height_ = 0;
    int areaX_ = 0, areaY_ = 0, areaWidth_ = 0, areaHeight_ = 0;
};

}  // namespace velmora::gl
