// SPDX-License-Identifier: MIT
#include "scene/gl/gl_common.h"

namespace velmora::gl {

// Sets up the fixed-function OpenGL state for blending, materials and flat pixel drawing. The
// changes stay in the context after the call, so a caller must restore what later drawing relies
// on. pushPixelSpace and popPixelSpace work on the projection and modelview stacks and have to be
// paired, while beginPixels overwrites the top matrices and saves nothing.
void setBlending(Blending b) {
    switch (b) {
        case Blending::Opaque: glDisable(GL_BLEND); break;
        case Blending::Transparency:
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case Blending::Additive:
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            break;
    }
}

void setMaterialColors(const MaterialDef& m) {
    // GL reads four floats starting at r, so Color must keep r, g, b and a adjacent and in that
    // order.
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &m.ambient.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &m.diffuse.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &m.emission.r);
    const float black[4] = {0, 0, 0, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
}

void pushPixelSpace(const ViewScene& s) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, s.viewWidth, 0, s.viewHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void popPixelSpace() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void beginPixels(const ViewScene& s, bool yDown) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (yDown) glOrtho(0, s.viewWidth, s.viewHeight, 0, -1, 1);
    else glOrtho(-s.viewWidth / 2.0, s.viewWidth / 2.0, -s.viewHeight / 2.0, s.viewHeight / 2.0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
}

void deleteList(GLuint& list) {
    if (list) glDeleteLists(list, 1);
    list = 0;
}

void deleteTexture(GLuint& texture) {
    if (texture) glDeleteTextures(1, &texture);
    texture = 0;
}

}  // namespace velmora::gl
