// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "scene/gl/gl_caps.h"
#include "gl_fixture.h"

namespace velmora {
using egl::EglOffscreen;

// Feeds driver strings and hand-filled GlCaps values to the capability code and compares the
// answers with tables, so no OpenGL context is made. parseGlCaps turns the extension list, the
// names to hide, the renderer and the version into flags; combinerUsable, samplesFor and
// anisotropyFor then derive from a GlCaps what drawing may use. glVersionAtLeast is also checked
// by itself, on well-formed and broken version strings.
TEST(GlCapsReading, ExtensionsCountUnlessHiddenAndSoftwareRasterisersFilterWithoutAnisotropy) {
    const std::string all = "GL_ARB_multitexture GL_ARB_texture_env_combine GL_EXT_texture_filter_anisotropic";
    struct Case {
        const char* extensions;
        // Names separated by commas, unlike the spaces in the extension list; a hidden name counts
        // as if the driver had not listed it.
        const char* hidden;
        const char* renderer;
        bool combiner, anisotropic, software;
    };
    // A renderer string that merely mentions LLVM is still hardware, as in the first row, while
    // llvmpipe is not. Extension names must match whole: GL_ARB_texture_env_combine_x does not
    // stand in for the name it begins with.
    const Case cases[] = {
        {all.c_str(), "", "Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)", true, true, false},
        {all.c_str(), "", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", true, true, false},
        {all.c_str(), "", "llvmpipe (LLVM 15.0.6, 256 bits)", true, false, true},
        {all.c_str(), "", "softpipe", true, false, true},
        {all.c_str(), "", "Mesa X11 Software Rasterizer", true, false, true},
        {"GL_ARB_multitexture", "", "GDI Generic", false, false, true},
        {all.c_str(), "", "Google SwiftShader", true, false, true},
        {all.c_str(), "", "Apple Software Renderer", true, false, true},
        {all.c_str(), "", "D3D12 (Microsoft Basic Render Driver)", true, false, true},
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

TEST(GlCapsReading, MultisamplingNeedsFramebufferObjectsAndIsLeftToHardwareUnlessAsked) {
    struct Case {
        const char* extensions;
        const char* hidden;
        const char* version;
        bool framebuffers;
    };
    // The ARB extension, version 3.0 or the three EXT extensions together are enough, the last
    // even at 1.1. Hiding the ARB name switches off the core feature too, so version 4.5 then
    // gives false.
    const Case cases[] = {
        {"GL_ARB_framebuffer_object", "", "2.1", true},
        {"", "", "3.0 Mesa", true},  // core
        {"", "GL_ARB_framebuffer_object", "4.5 (Compatibility Profile)", false},
        {"GL_EXT_framebuffer_object GL_EXT_framebuffer_multisample GL_EXT_framebuffer_blit", "", "2.1", true},
        {"GL_EXT_framebuffer_object GL_EXT_framebuffer_multisample", "", "2.1", false},  // no resolve
        {"GL_EXT_framebuffer_object GL_EXT_framebuffer_multisample GL_EXT_framebuffer_blit", "", "1.1.0", true},
        {"", "", "1.1.0", false},  // OpenGL 1.1
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseGlCaps(c.extensions, c.hidden, "", c.version).multisampleFramebuffer, c.framebuffers)
            << c.extensions << " / hidden " << c.hidden << " / " << c.version;

    struct Samples {
        bool software, framebuffers;
        int maxSamples, requested, samples;
    };
    // Automatic means 4 samples, lowered to the maximum where that is 2, and none on a software
    // renderer, though an explicit 4 is honoured there. A request for 16 with a maximum of 8 gives
    // 8, and a request for 1 gives 0, since a single sample is no multisampling.
    const Samples samples[] = {
        {false, true, 8, kAutoSamples, 4}, {false, true, 2, kAutoSamples, 2}, {true, true, 4, kAutoSamples, 0},
        {true, true, 4, 4, 4},             {false, true, 8, 16, 8},           {false, true, 8, 1, 0},
        {false, true, 8, 0, 0},            {false, false, 8, 4, 0},           {false, true, 0, kAutoSamples, 0},
    };
    for (const Samples& c : samples) {
        GlCaps caps;
        caps.softwareRenderer = c.software;
        caps.multisampleFramebuffer = c.framebuffers;
        caps.maxSamples = c.maxSamples;
        EXPECT_EQ(caps.samplesFor(c.requested), c.samples)
            << "software " << c.software << ", max " << c.maxSamples << ", asked " << c.requested;
    }
}

TEST(GlCapsReading, AnisotropyIsTheHardwaresMostForATextureThatAsksForIt) {
    struct Case {
        bool anisotropic;
        float maxAnisotropy;
        bool wanted;
        float level;
    };
    // The driver's maximum is used up to a limit of 16, so 64 becomes 16 while 2 stays 2. A level
    // of 1 means ordinary filtering.
    const Case cases[] = {
        {true, 16, true, 16}, {true, 8, true, 8}, {true, 2, true, 2}, {true, 64, true, 16},
        {true, 16, false, 1}, {false, 16, true, 1},  // a software rasteriser, or no extension
    };
    for (const Case& c : cases) {
        GlCaps caps;
        caps.anisotropic = c.anisotropic;
        caps.maxAnisotropy = c.maxAnisotropy;
        // Comparing floats for equality works here because whole numbers this small are held
        // exactly.
        EXPECT_EQ(caps.anisotropyFor(c.wanted), c.level) << c.anisotropic << " " << c.maxAnisotropy << " " << c.wanted;
    }
}

TEST(GlCapsReading, VersionStringsAreComparedByNumberNotByCharacter) {
    struct Case {
        const char* version;
        int major, minor;
        bool atLeast;
    };
    // The major number decides first, so 10.0 passes 4.5 although its minor number is lower. Text
    // after the minor number is ignored, but both numbers must be there: "2" alone does not even
    // pass for 1.1.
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
    // Either extension name is enough by itself; no version is passed, so the list alone makes the
    // difference.
    EXPECT_TRUE(parseGlCaps("GL_SGIS_texture_edge_clamp", "").edgeClamp);
}

}  // namespace velmora
