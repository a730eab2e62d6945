// SPDX-License-Identifier: MIT
#pragma once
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

struct Scene {
    int viewWidth = 652, viewHeight = 522;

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
    Camera camera;

    // Day material set-up: the day/night blend when the driver can do it.
    bool earthCombiner = true;

    std::vector<HudText> texts;     // in drawing order
    std::vector<HudSprite> sprites; // drawn after every text
    std::vector<CanvasCommand> overlay;

    // Transforms of the current view.
    Mat4 globeMatrix() const;       // globe frame -> world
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

    Vec3 markerWorldPosition(int site) const;
    Vec3 siteFlareWorldPosition() const;

    // A flare at a world point is drawn: visible, with a radius, its point in the view.
    bool flareDrawn(const LensFlare& f, const Vec3& world) const {
        return f.visible && f.currentSize > 0 && onScreen(project(world));
    }
    bool sunFlareDrawn() const { return flareDrawn(sunFlare, light.flarePosition); }
    bool siteFlareDrawn() const { return siteFlareExists && flareDrawn(siteFlare, siteFlareWorldPosition()); }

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
