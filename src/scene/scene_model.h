// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/math3d.h"
#include "scene/bitmap_font.h"

namespace velmora {

// Plain state of the 3D scene and HUD. The show writes it; scene/gl draws it. Nothing here
// touches OpenGL, so the show can be stepped and tested without a context.

struct Star {
    float rightAscension = 0;  // degrees
    float declination = 0;    // degrees
    float magnitude = 0;
    std::uint8_t r = 255, g = 255, b = 255;
};

struct SkyBand {
    double startAngle, stopAngle;
    Color startColor, stopColor;
    int slices, stacks;
};

struct SkyDome {
    std::vector<SkyBand> bands;
    std::vector<Star> stars;
};

struct LensFlare {
    double size = 50;          // nominal radius in pixels
    std::uint32_t seed = 1465;
    int numStreaks = 4;
    float streakAngle = 0;     // degrees, single precision as stored
    int streakWidth = 2;
    int resolution = 64;
    double squeeze = 1;
    bool drawStreaks = true;
    bool drawRays = true;
    bool flareIsNotOccluded = true;  // decided by the show's step each frame when autoZTest
    bool autoZTest = true;
    bool dynamic = true;
    bool visible = true;
    double currentSize = 0;    // drawn radius r, moved towards size or 0 by the show's step
};

enum class MaterialLibraryId { Main, Wonder, Icon };

struct MaterialRef {
    MaterialLibraryId library = MaterialLibraryId::Main;
    int index = -1;  // -1: a name the library does not hold, draws untextured
};

struct HudText {
    std::string name;
    const BitmapFont* font = nullptr;
    std::string text;
    Vec2 position;
    TextAlignment alignment = TextAlignment::Left;
    TextLayout layout = TextLayout::Top;
    Color modulate{1, 1, 1, 1};
    Vec2 scale{1, 1};
    double rotation = 0;
    bool visible = true;
};

struct HudSprite {
    std::string name;
    MaterialRef material;
    double width = 16, height = 16;
    Vec2 position;
    bool visible = false;
    float alphaChannel = 1;
};

// A site marker: a proxy of the shared marker sphere, placed in the globe's own frame.
struct Marker {
    Vec3 localPosition;
    bool visible = false;
};

// The camera orbits its target (the globe's centre) on a circle: keeping azimuth, horizontal
// distance and height instead of a rotated position means no drift however long it orbits.
struct Camera {
    double azimuth = 0;           // degrees from +Z towards +X, kept in (-180, 180]
    double horizontalDistance = 1.75;
    double height = 0.3;
    double focalLength = 50;
    double nearPlaneBias = 0.1;
    double depthOfView = 100;
    Vec3 position() const;
    // Moves around the target by a turn (about world Y) in degrees, keeping distance and height.
    void orbit(double turnDegrees);
};

struct Light {
    Color ambient{0.1f, 0.1f, 0.1f, 1};
    Color diffuse{1, 1, 1, 1};
    Vec3 flarePosition{0, 0, 5000};
};

// 2D canvas commands of the overlay, in window pixels (origin top-left, y down).
struct CanvasCommand {
    enum class Kind { Line, Rect, FillRect, Ellipse } kind;
    float x0, y0, x1, y1;  // for Ellipse: centre (x0, y0), radii (x1, y1)
    Color color;           // pen colour with its alpha
    float width;
};

// What one view sees and draws over the world: its size in HUD pixels, the camera as it looks
// through it (its focal length follows the view's width), and the HUD laid out for it. The step
// lays one out for every view of the window; the renderer only reads them.
struct ViewScene {
    int viewWidth = 652, viewHeight = 522;
    Camera camera;
    std::vector<HudText> texts;     // in drawing order
    std::vector<HudSprite> sprites; // drawn after every text
    std::vector<CanvasCommand> overlay;

    Mat4 viewMatrix() const;
    Mat4 projectionMatrix() const;
    double nearPlane() const;
    double farPlane() const { return nearPlane() + camera.depthOfView; }

    // World point to window coordinates: x from the left, y from the bottom; z is the depth
    // in 0..1 and w the clip w (negative behind the camera).
    struct Projected {
        double x, y, z, w;
    };
    Projected project(const Vec3& world) const;
    // In front of the camera and inside the view.
    bool onScreen(const Projected& p) const {
        return p.w > 0 && p.x >= 0 && p.x < viewWidth && p.y >= 0 && p.y < viewHeight;
    }

    // The one check of a HUD handle (an index in texts or sprites): nullptr for one that names
    // no object, so a frame leaves that object out instead of failing.
    HudText* textAt(int handle) { return handleIn(texts, handle); }
    const HudText* textAt(int handle) const { return handleIn(texts, handle); }
    HudSprite* spriteAt(int handle) { return handleIn(sprites, handle); }
    const HudSprite* spriteAt(int handle) const { return handleIn(sprites, handle); }

private:
    template <class Vector>
    static auto handleIn(Vector& objects, int handle) -> decltype(&objects[0]) {
        if (handle < 0 || static_cast<std::size_t>(handle) >= objects.size()) return nullptr;
        return &objects[static_cast<std::size_t>(handle)];
    }
};

// What every view of the window shares: sky, globe, light and flares.
struct WorldScene {
    SkyDome sky;
    double globeTurnAngle = 0;      // degrees, normalised into (-180, 180]
    bool globeVisible = true;
    bool markerSphereVisible = false;
    std::vector<Marker> markers;    // one per site, children of the globe
    Light light;
    LensFlare sunFlare;             // child of the light
    LensFlare siteFlare;            // child of the globe
    bool siteFlareExists = false;
    Vec3 siteFlareLocal;            // in the globe's frame
    // Day material set-up: the day/night blend when the driver can do it.
    bool earthCombiner = true;
    // City lights by the sun's elevation at each point (the real sky) instead of by the light.
    bool twilightNightLights = false;
    // The sun's ray picture is drawn once, from the process generator as it stood when the first
    // frame was about to be drawn; the show takes that state here, and moves the generator on.
    bool sunRaysSeeded = false;
    std::uint32_t sunRayState = 0;

    Mat4 globeMatrix() const;       // globe frame -> world
    Vec3 markerWorldPosition(int site) const;
    Vec3 siteFlareWorldPosition() const;

    // A flare at a world point is drawn in a view: visible, with a radius, its point in the view.
    static bool flareDrawn(const ViewScene& view, const LensFlare& f, const Vec3& world) {
        return f.visible && f.currentSize > 0 && view.onScreen(view.project(world));
    }
    bool sunFlareDrawn(const ViewScene& view) const { return flareDrawn(view, sunFlare, light.flarePosition); }
    bool siteFlareDrawn(const ViewScene& view) const {
        return siteFlareExists && flareDrawn(view, siteFlare, siteFlareWorldPosition());
    }
};

// The show's model: the world, and the view the step lays the show out for.
struct Scene : WorldScene, ViewScene {
    using WorldScene::siteFlareDrawn;
    using WorldScene::sunFlareDrawn;
    bool sunFlareDrawn() const { return sunFlareDrawn(*this); }
    bool siteFlareDrawn() const { return siteFlareDrawn(*this); }

    HudText* findText(const std::string& name);
    HudSprite* findSprite(const std::string& name);
};

// Whether the renderer draws a HUD element at all: one that it leaves out shows nothing of what
// it holds, so the frame key leaves that out too.
inline bool isDrawn(const HudText& t) { return t.visible && t.font && !t.text.empty() && t.modulate.a > 0; }
inline bool isDrawn(const HudSprite& s) { return s.visible && s.width > 0 && s.height > 0; }

// Sets the globe's turn through the angle normalisation of the scene layer: -195 reads back 165.
void setTurnAngle(Scene& scene, double degrees);

// The declared scene of the main window before start-up.
Scene makeDeclaredScene();

}  // namespace velmora
