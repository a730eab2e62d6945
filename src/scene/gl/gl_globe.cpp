// SPDX-License-Identifier: MIT
#include "scene/gl/gl_globe.h"

#include <algorithm>
#include <cmath>

#include "core/numerics.h"
#include "scene/gl/gl_common.h"

namespace velmora::gl {

namespace {

// A point on the globe's surface is seen from the eye when the eye stands above its tangent plane.
bool facesEye(const Vec3& p, const Vec3& eye) {
    return p.x * (eye.x - p.x) + p.y * (eye.y - p.y) + p.z * (eye.z - p.z) > 0;
}

bool powerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Pixels per texel across the globe's width at which the middle of its face shows a texel on
// at least a pixel (the face's centre magnifies pi / 2 times the mean). Only the band next to
// the limb is minified then, along the radius alone, where the mipmaps' choice by the larger
// axis blurred more than plain filtering aliases; plain filtering costs a software rasteriser
// a fifth less per frame.
constexpr double kPlainFilterMagnification = 2 / 3.14159265358979;

}  // namespace

void Globe::emitSphere(double radius, int slices, int stacks, bool texcoords) const {
    // Each stack is one strip that alternates between its upper ring (k = 0) and lower ring (k =
    // 1): with 6 stacks, i = 0 spans latitudes 90 down to 60 degrees. Upper before lower makes the
    // triangles counter-clockwise from outside, which the back-face culling in draw depends on.
    for (int i = 0; i < stacks; ++i) {
        glBegin(GL_TRIANGLE_STRIP);
        // The last column repeats the first position but with s = 1 instead of 0; sharing the
        // vertices would squeeze the whole picture backwards into the last slice.
        for (int j = 0; j <= slices; ++j) {
            for (int k = 0; k < 2; ++k) {
                int ii = i + k;
                double phi = degToRad(90.0 - 180.0 * ii / stacks);
                double theta = degToRad(360.0 * j / slices);
                double nx = std::cos(phi) * std::sin(theta), ny = std::sin(phi), nz = std::cos(phi) * std::cos(theta);
                if (texcoords) glTexCoord2f(static_cast<float>(j) / slices, 1.0f - static_cast<float>(ii) / stacks);
                glNormal3d(nx, ny, nz);
                glVertex3d(radius * nx, radius * ny, radius * nz);
            }
        }
        glEnd();
    }
}

void Globe::build() {
    if (!globeList_) {
        globeList_ = glGenLists(1);
        glNewList(globeList_, GL_COMPILE);
        emitSphere(kGlobeRadius, kGlobeSlices, kGlobeStacks, true);
        glEndList();
    }
    if (!markerList_) {
        markerList_ = glGenLists(1);
        glNewList(markerList_, GL_COMPILE);
        emitSphere(0.003, 6, 6, false);
        glEndList();
    }
}

unsigned Globe::litTexture(const WorldScene& s) {
    GlobeLightingInput in;
    in.material = &materialLibrary(MaterialLibraryId::Main)[0];
    in.light = s.light;
    in.turnAngle = bakeTurnFor(s.globeTurnAngle);
    in.sunDeclination = bakeDeclinationFor(lightDeclination(s.light));
    in.twilightNightLights = s.twilightNightLights;
    // The blend where the driver could combine the maps; the day map alone, lit, where it could not.
    in.blendNight = s.earthCombiner && caps_.combinerUsable();
    if (baker_.update(in, density_)) upload();
    return baker_.hasPicture() ? litTexture_ : 0;
}

void Globe::upload() {
    const TexturePixels& lit = baker_.lit();
    // A bake of another size (the denser maps taken up) needs new storage.
    const bool fresh = !litTexture_ || texWidth_ != lit.width || texHeight_ != lit.height;
    if (!litTexture_) glGenTextures(1, &litTexture_);
    texWidth_ = lit.width;
    texHeight_ = lit.height;
    glBindTexture(GL_TEXTURE_2D, litTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const bool chain = lit.levels.size() > 1;
    if (fresh) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Without its own chain (a map whose sides are not powers of two) the picture is drawn
        // unfiltered by level: OpenGL 1.1 cannot build one.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, chain ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        if (caps_.anisotropic)
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                            caps_.anisotropyFor(materialLibrary(MaterialLibraryId::Main)[0].anisotropic));
    }
    // Levels larger than the driver takes are left out: the chain starts where it fits.
    const std::size_t first = firstLevelWithin(lit.width, lit.height, lit.levels.size(), caps_.maxTextureSize);
    int w = std::max(1, lit.width >> first), h = std::max(1, lit.height >> first);
    for (std::size_t level = first; level < lit.levels.size(); ++level) {
        const auto target = static_cast<GLint>(level - first);
        // The size never changes after the first bake: later bakes refill the same storage.
        if (fresh)
            glTexImage2D(GL_TEXTURE_2D, target, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         lit.levels[level].data());
        else
            glTexSubImage2D(GL_TEXTURE_2D, target, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE,
                            lit.levels[level].data());
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
}

void Globe::chooseMinFilter(const ViewScene& v, int deviceWidth) const {
    // A picture of other sides has no chain (see upload): plain filtering is all it has.
    if (!powerOfTwo(texWidth_) || !powerOfTwo(texHeight_)) return;
    // The level drawn as level 0: the first the driver takes (a whole chain has at most 32).
    const int width = texWidth_ >> firstLevelWithin(texWidth_, texHeight_, 32, caps_.maxTextureSize);
    const bool magnified = globeMapMagnification(v, deviceWidth, width) >= kPlainFilterMagnification;
    // Set every frame, as views of several sizes share the texture; a value already held is only compared.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, magnified ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
}

void Globe::draw(const WorldScene& s, const ViewScene& v, int deviceWidth) {
    density_ = std::max(density_, mapDensityFor(v, deviceWidth));
    // Nothing reads depth: the culled sphere covers each pixel once and the markers drawn lie on
    // its near side (the others are left out below), which spares the depth clear's pass.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    setBlending(Blending::Opaque);
    const auto& lib = materialLibrary(MaterialLibraryId::Main);
    const GLuint lit = litTexture(s);
    glPushMatrix();
    glMultMatrixf(s.globeMatrix().toFloat().data());
    if (lit) {
        // The light is in the texture already.
        glDisable(GL_LIGHTING);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, lit);
        chooseMinFilter(v, deviceWidth);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glCallList(globeList_);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_LIGHTING);
    } else {
        // No day map: the lit, untextured sphere.
        glEnable(GL_LIGHTING);
        setMaterialColors(lib[0]);
        glCallList(globeList_);
    }

    // Site markers: proxies of one small sphere, drawn with the marker material over the globe.
    setMaterialColors(lib[2]);
    const Vec3 eye = v.camera.position();
    for (std::size_t i = 0; i < s.markers.size(); ++i) {
        const Marker& m = s.markers[i];
        if (!m.visible || !facesEye(s.markerWorldPosition(static_cast<int>(i)), eye)) continue;
        glPushMatrix();
        glTranslated(m.localPosition.x, m.localPosition.y, m.localPosition.z);
        glCallList(markerList_);
        glPopMatrix();
    }
    glPopMatrix();
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
}

void Globe::destroy() {
    deleteList(globeList_);
    deleteList(markerList_);
    deleteTexture(litTexture_);
    baker_.reset();
    density_ = Density::X1;
    texWidth_ = texHeight_ = 0;
}

}  // namespace velmora::gl
