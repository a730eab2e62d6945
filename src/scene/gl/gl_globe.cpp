#include "scene/gl/gl_globe.h"

#include <cmath>

#include "core/numerics.h"
#include "scene/gl/gl_common.h"

namespace velmora::gl {

namespace {

constexpr int kSphereSlices = 32, kSphereStacks = 32;

}  // namespace

void Globe::emitSphere(double radius, int slices, int stacks, bool texcoords) const {
    for (int i = 0; i < stacks; ++i) {
        glBegin(GL_TRIANGLE_STRIP);
        for (int j = 0; j <= slices; ++j) {
            for (int k = 0; k < 2; ++k) {
                int ii = i + k;
                double phi = degToRad(90.0 - 180.0 * ii / stacks);
                double theta = degToRad(360.0 * j / slices);
                double nx = std::cos(phi) * std::sin(theta), ny = std::sin(phi), nz = std::cos(phi) * std::cos(theta);
                if (texcoords) {
                    float u = static_cast<float>(j) / slices, v = 1.0f - static_cast<float>(ii) / stacks;
                    // Both units sample the same place: the night map rides on unit 1.
                    glTexCoord2f(u, v);
                    if (fn_.multiTexCoord2f) fn_.multiTexCoord2f(GL_TEXTURE1, u, v);
                }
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
        emitSphere(0.5, kSphereSlices, kSphereStacks, true);
        glEndList();
    }
    if (!markerList_) {
        markerList_ = glGenLists(1);
        glNewList(markerList_, GL_COMPILE);
        emitSphere(0.003, 6, 6, false);
        glEndList();
    }
}

void Globe::draw(const Scene& s) {
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_LIGHTING);
    const auto& lib = materialLibrary(MaterialLibraryId::Main);
    const MaterialDef& day = lib[0];
    setMaterialColors(day);
    setBlending(Blending::Opaque);
    GLuint dayTex = textures_.texture({MaterialLibraryId::Main, 0});
    bool combine = s.earthCombiner && caps_.combinerUsable() && fn_.activeTexture;
    GLuint nightTex = combine ? textures_.texture({MaterialLibraryId::Main, 1}) : 0;
    glPushMatrix();
    glMultMatrixf(s.globeMatrix().toFloat().data());
    if (dayTex) {
        fn_.bindUnit(0);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, dayTex);
        if (combine && nightTex) {
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
            fn_.bindUnit(1);
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, nightTex);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_INTERPOLATE_ARB);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_PREVIOUS_ARB);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_TEXTURE);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_ARB, GL_SRC_COLOR);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB_ARB, GL_PRIMARY_COLOR_ARB);
            // The weight is the lit colour itself; its alpha would show the day map alone.
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB_ARB, GL_SRC_COLOR);
        } else {
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        }
    }
    glCallList(globeList_);
    if (combine && nightTex) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_TEXTURE_2D);
        fn_.bindUnit(0);
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_2D);

    // Site markers: proxies of one small sphere, drawn with the marker material.
    setMaterialColors(lib[2]);
    for (const Marker& m : s.markers) {
        if (!m.visible) continue;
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
}

}  // namespace velmora::gl
