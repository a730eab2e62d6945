/*
 * Avoids redrawing the sky, globe and markers by comparing the frame's inputs with the previous
 * frame's and reusing a texture copied from the framebuffer. The area must be set before begin,
 * which records the inputs and tells whether the copy still holds. If it does, draw paints it; if
 * not, the caller draws the scene and keepIfStill decides whether to copy the result. Two keys
 * swap roles each frame, so the previous one stays readable while the new one is filled.
 */
#include "scene/gl/gl_backdrop.h"

#include <algorithm>

#include "scene/gl/gl_common.h"

namespace velmora::gl {

namespace {

bool sameMarkers(const std::vector<Marker>& a, const std::vector<Marker>& b) {
    // Passing both ends makes lists of different length unequal; the position of a hidden marker
    // is ignored.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Marker& x, const Marker& y) {
        return x.visible == y.visible &&
               (!x.visible || (x.localPosition.x == y.localPosition.x && x.localPosition.y == y.localPosition.y &&
                               x.localPosition.z == y.localPosition.z));
    });
}

}  // namespace

bool Backdrop::sameView(const Key& a, const Key& b) {
    return a.width == b.width && a.height == b.height && a.areaWidth == b.areaWidth && a.areaHeight == b.areaHeight &&
           a.view == b.view && a.projection == b.projection &&
           a.eye == b.eye;
}

bool Backdrop::sameBackdrop(const Key& a, const Key& b) {
    return sameView(a, b) && a.globe == b.globe && a.light == b.light && a.globeVisible == b.globeVisible &&
           a.combiner == b.combiner && a.content == b.content && sameMarkers(a.markers, b.markers);
}

void Backdrop::fill(const Scene& s, std::uint64_t contentGeneration, Key& k) {
    k.width = s.viewWidth;
    k.height = s.viewHeight;
    // Compared after rounding to float, so a camera movement too small for float counts as
    // standing still.
    k.view = s.viewMatrix().toFloat();
    k.projection = s.projectionMatrix().toFloat();
    k.globe = s.globeMatrix().toFloat();
    const Vec3 eye = s.camera.position();
    k.eye = {static_cast<float>(eye.x), static_cast<float>(eye.y), static_cast<float>(eye.z)};
    k.light = {s.light.ambient.r, s.light.ambient.g, s.light.ambient.b, s.light.ambient.a,
               s.light.diffuse.r, s.light.diffuse.g, s.light.diffuse.b, s.light.diffuse.a};
    k.globeVisible = s.globeVisible;
    k.combiner = s.earthCombiner;
    k.content = contentGeneration;
    k.markers.assign(s.markers.begin(), s.markers.end());  // keeps its capacity: no allocation
}

bool Backdrop::begin(const Scene& s, std::uint64_t contentGeneration) {
    Key& key = keys_[static_cast<std::size_t>(1 - lastKey_)];
    fill(s, contentGeneration, key);
    key.areaWidth = areaWidth_;
    key.areaHeight = areaHeight_;
    const Key& last = keys_[static_cast<std::size_t>(lastKey_)];
    const bool still = keyValid_ && sameBackdrop(key, last);
    cameraStill_ = keyValid_ && sameView(key, last);
    const bool fromCopy = still && ready_;
    // From here lastKey_ names this frame's key, which is the one keepIfStill reads.
    lastKey_ = 1 - lastKey_;
    keyValid_ = true;
    return fromCopy;
}

// Needed after every fresh drawing, even with a moving camera: it also clears ready_, without
// which a next frame equal to this one would be shown an older copy.
void Backdrop::keepIfStill(std::uint64_t contentGeneration) {
    const Key& key = keys_[static_cast<std::size_t>(lastKey_)];
    // With nothing changing, frame 1 has no predecessor and keeps nothing, frame 2 is drawn and
    // copied, and frame 3 comes from the copy.
    ready_ = cameraStill_ && key.content == contentGeneration && copy();
}

// Copies the backdrop just drawn into the texture; false when the view is empty.
bool Backdrop::copy() {
    const int w = areaWidth_, h = areaHeight_;
    if (w <= 0 || h <= 0) return false;
    fn_.bindUnit(0);
    if (!texture_) glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // Storage is allocated only when the size changes; otherwise the copy below overwrites the
    // texels in place.
    if (width_ != w || height_ != h) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        width_ = w;
        height_ = h;
    }
    // Takes whatever the framebuffer holds now, so anything drawn over the backdrop earlier would
    // be kept with it.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, areaX_, areaY_, w, h);
    return true;
}

void Backdrop::draw(const Scene& s) const {
    pushPixelSpace(s);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    fn_.bindUnit(0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // Takes the texel colour unchanged; the usual modulate mode is put back after the quad.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2i(0, 0);
    glTexCoord2f(1, 0), glVertex2i(s.viewWidth, 0);
    glTexCoord2f(1, 1), glVertex2i(s.viewWidth, s.viewHeight);
    glTexCoord2f(0, 1), glVertex2i(0, s.viewHeight);
    glEnd();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_2D);
    popPixelSpace();
}

void Backdrop::destroy() {
    deleteTexture(texture_);
    // Zero sizes make the next copy allocate storage again, and the cleared flags stop begin from
    // offering the deleted texture.
    width_ = height_ = 0;
    ready_ = keyValid_ = cameraStill_ = false;
}

}  // namespace velmora::gl
