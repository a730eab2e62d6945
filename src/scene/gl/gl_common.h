// SPDX-License-Identifier: MIT
#pragma once
// The GL headers and the few state helpers every drawing unit of the renderer shares. Private to
// src/scene/gl.
#define GL_GLEXT_PROTOTYPES 0
#include <GL/gl.h>
#include <GL/glext.h>

#include "scene/materials.h"
#include "scene/scene_model.h"

#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif

namespace velmora::gl {

void setBlending(Blending b);
void setMaterialColors(const MaterialDef& m);

// Window pixels with the origin at the bottom left, both matrices kept for popPixelSpace.
void pushPixelSpace(const ViewScene& s);
void popPixelSpace();

// Replaces both matrices with a pixel projection (y down from the top left, or centred with y
// up) and switches off depth, lighting and culling for flat drawing.
void beginPixels(const ViewScene& s, bool yDown);

// Deletes a display list or texture name when there is one, and forgets it.
void deleteList(GLuint& list);
void deleteTexture(GLuint& texture);

}  // namespace velmora::gl
