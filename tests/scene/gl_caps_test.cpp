// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "scene/gl/gl_caps.h"
#include "gl_fixture.h"

namespace velmora {
using egl::EglOffscreen;

TEST(GlCapsReading, ExtensionsCountUnlessHiddenAndSoftwareRasterisersFilterWithoutAnisotropy) {
    const std::string all = "GL_ARB_multitexture GL_ARB_texture_env_combine GL_EXT_texture_filter_anisotropic";
    struct Case {
        const char* extensions;
        const char* hidden;
        const char* renderer;
        bool combiner, anisotropic, software;
    };
    const Case cases[] = {
        {all.c_str(), "", "Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)", true, true, false},
        {all.c_str(), "", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", true, true, false},
        {all.c_str(), "", "llvmpipe (LLVM 15.0.6, 256 bits)", true, false, true},
        {all.c_str(), "", "softpipe", true, false, true},
        {all.c_str(), "", "Mesa X11 Software Rasterizer", true, false, true},
        {"GL_ARB_multitexture", "", "GDI Generic", false, false, true},
        {all.c_str(), "", "Google SwiftShader", true, false, true},
        {all.c_str(), "GL_EXT_texture_filter_anisotropic", "Radeon", true, false, false},
        {all.c_str(), "GL_ARB_multitexture,GL_ARB_texture_env_combine", "Radeon", false, true, false},
        {"GL_ARB_multitexture GL_ARB_texture_env_combine_x", "", "", false, false, false},
        {"", "", "", false, false, false},
    };
    for (const Case& c : cases) {
        GlCaps caps = parseGlCaps(c.extensions, c.hidden, c.renderer);
        EXPECT_EQ(caps.combinerUsable(), c.combiner) << c.renderer << " / hidden " << c.hidden;
        EXPECT_EQ(caps.anisotropic, c.anisotropic) << c.renderer << " / hidden " << c.hidden;
        EXPECT_EQ(caps.softwareRenderer, c.software) << c.renderer;
    }
}

TEST(GlCapsReading, VersionStringsAreComparedByNumberNotByCharacter) {
    struct Case {
        const char* version;
        int major, minor;
        bool atLeast;
    };
    const Case cases[] = {
        {"1.1.0", 1, 2, false}, {"1.1.0", 1, 1, true}, {"1.2", 1, 2, true},
        {"1.5.0 - Build 8.15.10", 1, 5, true}, {"4.5 (Compatibility Profile) Mesa 22.3.6", 1, 5, true},
        {"1.10", 1, 5, true},  // a character compare would put it below 1.5
        {"10.0", 4, 5, true}, {"", 1, 1, false}, {"Mesa", 1, 1, false}, {"2", 1, 1, false}, {"3.x", 1, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(glVersionAtLeast(c.version, c.major, c.minor), c.atLeast)
            << '"' << c.version << "\" >= " << c.major << '.' << c.minor;
    // Clamping to the edge is an extension before 1.2.
    EXPECT_FALSE(parseGlCaps("GL_ARB_multitexture", "").edgeClamp);
    EXPECT_TRUE(parseGlCaps("GL_EXT_texture_edge_clamp", "").edgeClamp);
    EXPECT_TRUE(parseGlCaps("GL_SGIS_texture_edge_clamp", "").edgeClamp);
}

}  // namespace velmora
