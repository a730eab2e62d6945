#include "scene/gl/gl_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#define GL_GLEXT_PROTOTYPES 0
#include <GL/gl.h>
#include <GL/glext.h>

#include "core/numerics.h"
#include "core/random.h"
#include "scene/image.h"
#include "scene/materials.h"
#include "scene/stars.h"

#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif

namespace velmora {

GlCaps parseGlCaps(std::string_view extensions, std::string_view hidden) {
    auto has = [&](std::string_view name) {
        auto listed = [&](std::string_view list) {
            std::size_t pos = 0;
            while (pos < list.size()) {
                std::size_t end = list.find_first_of(" ,", pos);
                if (end == std::string_view::npos) end = list.size();
                if (list.substr(pos, end - pos) == name) return true;
                pos = end + 1;
            }
            return false;
        };
        return listed(extensions) && !listed(hidden);
    };
    GlCaps c;
    c.multitexture = has("GL_ARB_multitexture");
    c.textureEnvCombine = has("GL_ARB_texture_env_combine");
    c.anisotropic = has("GL_EXT_texture_filter_anisotropic");
    return c;
}

namespace {

using ActiveTextureFn = void (*)(GLenum);
using MultiTexCoord2fFn = void (*)(GLenum, GLfloat, GLfloat);

struct Texture {
    GLuint id = 0;
    bool tried = false;  // decoding failed once: do not retry every frame
};

struct FontTexture {
    GLuint id = 0;
    std::uint32_t generation = ~0u;
    float uScale = 1, vScale = 1;
};

constexpr int kSphereSlices = 32, kSphereStacks = 32;

}  // namespace

struct GlRenderer::Impl {
    AssetSource assets;
    std::string hidden;
    GlCaps caps;
    ActiveTextureFn activeTexture = nullptr;
    MultiTexCoord2fFn multiTexCoord2f = nullptr;

    std::map<std::pair<int, int>, Texture> textures;
    std::map<const BitmapFont*, FontTexture> fontTextures;
    GLuint globeList = 0, markerList = 0;
    GLuint rayTexture = 0;
    int rayTextureSide = 0;

    // Star arrays, built once per star list.
    const void* starsBuiltFor = nullptr;
    std::size_t starsBuiltCount = 0;
    std::vector<float> starPositions;
    std::vector<unsigned char> starColors;
    struct Batch {
        float size;
        int first, count;
    };
    std::vector<Batch> starBatches;

    std::vector<GlyphQuad> quads;
    std::vector<float> quadVerts;

    void init(GlProcLoader loader) {
        const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        caps = parseGlCaps(ext ? ext : "", hidden);
        if (caps.multitexture && loader) {
            activeTexture = reinterpret_cast<ActiveTextureFn>(loader("glActiveTextureARB"));
            multiTexCoord2f = reinterpret_cast<MultiTexCoord2fFn>(loader("glMultiTexCoord2fARB"));
            if (!activeTexture || !multiTexCoord2f) caps.multitexture = false;
        }
        if (caps.anisotropic) {
            GLfloat m = 1;
            glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &m);
            caps.maxAnisotropy = m;
        }
    }

    GLuint texture(MaterialRef ref) {
        if (ref.index < 0) return 0;
        auto key = std::make_pair(static_cast<int>(ref.library), ref.index);
        Texture& t = textures[key];
        if (t.id || t.tried) return t.id;
        t.tried = true;
        const auto& lib = materialLibrary(ref.library);
        if (ref.index >= static_cast<int>(lib.size())) return 0;
        const MaterialDef& m = lib[ref.index];
        if (m.textureAsset.empty()) return 0;
        auto img = decodeJpeg(assets ? assets(m.textureAsset) : std::span<const std::byte>{});
        if (!img) return 0;
        // RGBA with the top row at v = 1: GL's first row is the bottom one.
        std::vector<unsigned char> rgba(static_cast<std::size_t>(img->width) * img->height * 4);
        for (int y = 0; y < img->height; ++y) {
            const unsigned char* src = &img->pixels[static_cast<std::size_t>(img->height - 1 - y) * img->width * 3];
            unsigned char* dst = &rgba[static_cast<std::size_t>(y) * img->width * 4];
            for (int x = 0; x < img->width; ++x) {
                for (int c = 0; c < 3; ++c) dst[x * 4 + c] = applyImageGamma(src[x * 3 + c], m.imageGamma);
                dst[x * 4 + 3] = 255;
            }
        }
        glGenTextures(1, &t.id);
        glBindTexture(GL_TEXTURE_2D, t.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
        if (caps.anisotropic)
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                            std::min(caps.maxAnisotropy, m.anisotropic ? 2.0f : 1.0f));
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img->width, img->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba.data());
        return t.id;
    }

    GLuint fontTexture(const BitmapFont& font, float& uScale, float& vScale) {
        FontTexture& ft = fontTextures[&font];
        if (ft.id && ft.generation == font.generation) {
            uScale = ft.uScale, vScale = ft.vScale;
            return ft.id;
        }
        if (font.glyphs.width <= 0 || font.glyphs.height <= 0) return 0;
        int w2 = 1, h2 = 1;
        while (w2 < font.glyphs.width) w2 *= 2;
        while (h2 < font.glyphs.height) h2 *= 2;
        // The picture sits at the top-left of the padded image; GL rows run bottom-up.
        std::vector<unsigned char> alpha(static_cast<std::size_t>(w2) * h2, 0);
        for (int y = 0; y < font.glyphs.height; ++y)
            std::copy_n(&font.glyphs.coverage[static_cast<std::size_t>(y) * font.glyphs.width],
                        font.glyphs.width, &alpha[static_cast<std::size_t>(h2 - 1 - y) * w2]);
        if (!ft.id) glGenTextures(1, &ft.id);
        glBindTexture(GL_TEXTURE_2D, ft.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, w2, h2, 0, GL_ALPHA, GL_UNSIGNED_BYTE, alpha.data());
        ft.generation = font.generation;
        ft.uScale = static_cast<float>(font.glyphs.width) / w2;
        ft.vScale = static_cast<float>(font.glyphs.height) / h2;
        uScale = ft.uScale, vScale = ft.vScale;
        return ft.id;
    }

    void emitSphere(double radius, int slices, int stacks, bool texcoords) {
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
                        if (multiTexCoord2f) multiTexCoord2f(GL_TEXTURE1, u, v);
                    }
                    glNormal3d(nx, ny, nz);
                    glVertex3d(radius * nx, radius * ny, radius * nz);
                }
            }
            glEnd();
        }
    }

    void buildLists() {
        if (!globeList) {
            globeList = glGenLists(1);
            glNewList(globeList, GL_COMPILE);
            emitSphere(0.5, kSphereSlices, kSphereStacks, true);
            glEndList();
        }
        if (!markerList) {
            markerList = glGenLists(1);
            glNewList(markerList, GL_COMPILE);
            emitSphere(0.003, 6, 6, false);
            glEndList();
        }
    }

    static void setMaterialColors(const MaterialDef& m) {
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &m.ambient.r);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &m.diffuse.r);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &m.emission.r);
        const float black[4] = {0, 0, 0, 1};
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    }

    static void setBlending(Blending b) {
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

    void drawSky(const Scene& s) {
        const Vec3 eye = s.camera.position();
        const double radius = 0.9 * s.farPlane();
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glDisable(GL_TEXTURE_2D);
        glPushMatrix();
        glTranslated(eye.x, eye.y, eye.z);
        glScaled(radius, radius, radius);
        for (const SkyBand& b : s.sky.bands) drawBand(b);
        drawStars(s);
        glPopMatrix();
        glDepthMask(GL_TRUE);
    }

    static void drawBand(const SkyBand& b) {
        auto point = [](double e, double a) {
            double er = degToRad(e), ar = degToRad(a);
            glVertex3d(std::cos(er) * std::cos(ar), std::cos(er) * std::sin(ar), std::sin(er));
        };
        auto colorAt = [&](double e) {
            double t = (b.stopAngle == b.startAngle) ? 0 : (e - b.startAngle) / (b.stopAngle - b.startAngle);
            glColor4f(static_cast<float>(b.startColor.r + (b.stopColor.r - b.startColor.r) * t),
                      static_cast<float>(b.startColor.g + (b.stopColor.g - b.startColor.g) * t),
                      static_cast<float>(b.startColor.b + (b.stopColor.b - b.startColor.b) * t),
                      static_cast<float>(b.startColor.a + (b.stopColor.a - b.startColor.a) * t));
        };
        int stacks = std::max(1, b.stacks), slices = std::max(3, b.slices);
        for (int i = 0; i < stacks; ++i) {
            double e0 = b.startAngle + (b.stopAngle - b.startAngle) * i / stacks;
            double e1 = b.startAngle + (b.stopAngle - b.startAngle) * (i + 1) / stacks;
            bool fanTop = (i == stacks - 1) && b.stopAngle >= 90;
            if (fanTop) {
                glBegin(GL_TRIANGLE_FAN);
                colorAt(90);
                point(90, 0);
                for (int j = 0; j <= slices; ++j) {
                    colorAt(e0);
                    point(e0, 360.0 * j / slices);
                }
                glEnd();
                continue;
            }
            glBegin(GL_TRIANGLE_STRIP);
            for (int j = 0; j <= slices; ++j) {
                double a = 360.0 * j / slices;
                colorAt(e1);
                point(e1, a);
                colorAt(e0);
                point(e0, a);
            }
            glEnd();
        }
    }

    void buildStarArrays(const Scene& s) {
        const auto& stars = s.sky.stars;
        starsBuiltFor = stars.data();
        starsBuiltCount = stars.size();
        starPositions.resize(stars.size() * 3);
        starColors.resize(stars.size() * 4);
        starBatches.clear();
        for (std::size_t i = 0; i < stars.size(); ++i) {
            Vec3 d = starDirection(stars[i]);
            starPositions[i * 3] = static_cast<float>(d.x);
            starPositions[i * 3 + 1] = static_cast<float>(d.y);
            starPositions[i * 3 + 2] = static_cast<float>(d.z);
            starColors[i * 4] = stars[i].r;
            starColors[i * 4 + 1] = stars[i].g;
            starColors[i * 4 + 2] = stars[i].b;
            starColors[i * 4 + 3] = 255;
            float size = starPointSize(stars[i].magnitude);
            // A new batch only where the point size changes, in list order.
            if (starBatches.empty() || starBatches.back().size != size)
                starBatches.push_back({size, static_cast<int>(i), 0});
            ++starBatches.back().count;
        }
    }

    void drawStars(const Scene& s) {
        if (s.sky.stars.empty()) return;
        if (starsBuiltFor != s.sky.stars.data() || starsBuiltCount != s.sky.stars.size()) buildStarArrays(s);
        glEnable(GL_POINT_SMOOTH);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_NOTEQUAL, 0);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, starPositions.data());
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, starColors.data());
        for (const Batch& b : starBatches) {
            glPointSize(b.size);
            glDrawArrays(GL_POINTS, b.first, b.count);
        }
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glPointSize(1);
        glAlphaFunc(GL_GREATER, 0);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_POINT_SMOOTH);
        glDisable(GL_BLEND);
    }

    void bindUnit(int unit) {
        if (activeTexture) activeTexture(GL_TEXTURE0 + unit);
    }

    void drawGlobe(const Scene& s) {
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glEnable(GL_LIGHTING);
        const auto& lib = materialLibrary(MaterialLibraryId::Main);
        const MaterialDef& day = lib[0];
        setMaterialColors(day);
        setBlending(Blending::Opaque);
        GLuint dayTex = texture({MaterialLibraryId::Main, 0});
        bool combine = s.earthCombiner && caps.combinerUsable() && activeTexture;
        GLuint nightTex = combine ? texture({MaterialLibraryId::Main, 1}) : 0;
        glPushMatrix();
        glMultMatrixf(s.globeMatrix().toFloat().data());
        if (dayTex) {
            bindUnit(0);
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, dayTex);
            if (combine && nightTex) {
                glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
                bindUnit(1);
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
        glCallList(globeList);
        if (combine && nightTex) {
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            glDisable(GL_TEXTURE_2D);
            bindUnit(0);
        }
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_TEXTURE_2D);

        // Site markers: proxies of one small sphere, drawn with the marker material.
        setMaterialColors(lib[2]);
        for (const Marker& m : s.markers) {
            if (!m.visible) continue;
            glPushMatrix();
            glTranslated(m.localPosition.x, m.localPosition.y, m.localPosition.z);
            glCallList(markerList);
            glPopMatrix();
        }
        glPopMatrix();
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
    }

    // True when the globe lies between the eye and the point.
    static bool globeCovers(const Scene& s, const Vec3& point) {
        Vec3 eye = s.camera.position();
        Vec3 d = point - eye;
        double len = d.length();
        if (len <= 0) return false;
        Vec3 dir = d * (1.0 / len);
        double b = eye.dot(dir);
        double c = eye.dot(eye) - 0.25;
        double disc = b * b - c;
        if (disc < 0) return false;
        double t = -b - std::sqrt(disc);
        return t > 0 && t < len;
    }

    static void flareColor(float r, float g, float b, float a) { glColor4f(r, g, b, a); }

    void drawRaysDirect(const LensFlare& f, double r) {
        ProcessRandom& rng = processRandom();
        std::uint32_t saved = rng.state;
        rng.state = f.seed;
        const int n = 20 * std::max(1, f.resolution);
        glBegin(GL_LINES);
        for (int i = 0; i < n; ++i) {
            double rho = rng.next();
            if (i % 2 == 1) rho *= 1.5;
            double a = degToRad(i * 360.0 / (n - 1));
            flareColor(1, 0.8f, 0.5f, 0.05f);
            glVertex2d(0, 0);
            flareColor(0.5f, 0.2f, 0, 0);
            glVertex2d(std::cos(a) * r * rho, std::sin(a) * r * rho * f.squeeze);
        }
        glEnd();
        rng.state = saved;
    }

    void drawFlare(const Scene& s, LensFlare& f, const Vec3& world, double dt, bool useRayTexture) {
        Scene::Projected p = s.project(world);
        bool inView = p.w > 0 && p.x >= 0 && p.x < s.viewWidth && p.y >= 0 && p.y < s.viewHeight;
        if (f.autoZTest) f.flareIsNotOccluded = inView && !globeCovers(s, world);
        bool show = inView && f.flareIsNotOccluded;
        double step = 10 * f.size * std::max(0.0, dt);
        if (!f.dynamic) f.currentSize = show ? f.size : 0;
        else if (show) f.currentSize = std::min(f.currentSize + step, f.size);
        else f.currentSize = std::max(f.currentSize - step, 0.0);
        double r = f.currentSize;
        if (r <= 0 || !inView) return;

        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, s.viewWidth, 0, s.viewHeight, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glTranslated(p.x, p.y, 0);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        if (f.drawStreaks) {
            glEnable(GL_LINE_SMOOTH);
            glLineWidth(static_cast<float>(f.streakWidth));
            glBegin(GL_LINES);
            for (int k = 0; k < f.numStreaks; ++k) {
                double a = degToRad(f.streakAngle + k * 360.0 / f.numStreaks);
                flareColor(1, 1, 1, 0.2f);
                glVertex2d(0, 0);
                flareColor(0.2f, 0, 1, 0);
                glVertex2d(std::cos(a) * 1.5 * r, std::sin(a) * 1.5 * r * f.squeeze);
            }
            glEnd();
            glLineWidth(1);
            glDisable(GL_LINE_SMOOTH);
        }
        if (f.drawRays) {
            if (useRayTexture && rayTexture) {
                glEnable(GL_TEXTURE_2D);
                glBindTexture(GL_TEXTURE_2D, rayTexture);
                glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
                glColor4f(1, 1, 1, 1);
                glBlendFunc(GL_ONE, GL_ONE);
                glBegin(GL_QUADS);
                glTexCoord2f(0, 0), glVertex2d(-r, -r * f.squeeze);
                glTexCoord2f(1, 0), glVertex2d(r, -r * f.squeeze);
                glTexCoord2f(1, 1), glVertex2d(r, r * f.squeeze);
                glTexCoord2f(0, 1), glVertex2d(-r, r * f.squeeze);
                glEnd();
                glDisable(GL_TEXTURE_2D);
            } else {
                drawRaysDirect(f, r);
            }
        }
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }

    void prepareSunFlare(Scene& s) {
        if (rayTexture) return;
        int side = 256;
        while (side > 16 && (side > s.viewWidth || side > s.viewHeight)) side /= 2;
        if (side < 16) return;
        rayTextureSide = side;
        glViewport(0, 0, side, side);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -1, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        // Drawn once with the process generator as it stands, so the pattern is fixed all run.
        const LensFlare& f = s.sunFlare;
        const int n = 20 * std::max(1, f.resolution);
        ProcessRandom& rng = processRandom();
        glBegin(GL_LINES);
        for (int i = 0; i < n; ++i) {
            double rho = rng.next();
            if (i % 2 == 1) rho *= 1.5;
            double a = degToRad(i * 360.0 / (n - 1));
            flareColor(1, 0.8f, 0.5f, 0.05f);
            glVertex2d(0, 0);
            flareColor(0.5f, 0.2f, 0, 0);
            glVertex2d(std::cos(a) * rho, std::sin(a) * rho);
        }
        glEnd();
        glDisable(GL_BLEND);
        glGenTextures(1, &rayTexture);
        glBindTexture(GL_TEXTURE_2D, rayTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 0, 0, side, side, 0);
    }

    void beginPixels(const Scene& s, bool yDown) {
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

    void drawTexts(const Scene& s) {
        beginPixels(s, false);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        for (const HudText& t : s.texts) {
            if (!t.visible || !t.font || t.text.empty() || t.modulate.a <= 0) continue;
            float us = 1, vs = 1;
            GLuint tex = fontTexture(*t.font, us, vs);
            if (!tex) continue;
            layoutText(*t.font, t.text, t.alignment, t.layout, quads);
            if (quads.empty()) continue;
            glBindTexture(GL_TEXTURE_2D, tex);
            glColor4f(t.modulate.r, t.modulate.g, t.modulate.b, t.modulate.a);
            glPushMatrix();
            glTranslated(t.position.x - s.viewWidth / 2.0, s.viewHeight / 2.0 - t.position.y, 0);
            if (t.rotation != 0) glRotated(t.rotation, 0, 0, 1);
            glScaled(t.scale.x, t.scale.y, 1);
            glBegin(GL_QUADS);
            for (const GlyphQuad& q : quads) {
                float ul = q.uv.left * us, ur = q.uv.right * us;
                float vt = 1 - (1 - q.uv.top) * vs, vb = 1 - (1 - q.uv.bottom) * vs;
                glTexCoord2f(ul, vt), glVertex2f(q.x0, q.y0);
                glTexCoord2f(ul, vb), glVertex2f(q.x0, q.y1);
                glTexCoord2f(ur, vb), glVertex2f(q.x1, q.y1);
                glTexCoord2f(ur, vt), glVertex2f(q.x1, q.y0);
            }
            glEnd();
            glPopMatrix();
        }
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
    }

    void drawSprites(const Scene& s) {
        beginPixels(s, true);
        for (const HudSprite& sp : s.sprites) {
            if (!sp.visible || sp.width <= 0 || sp.height <= 0) continue;
            const auto& lib = materialLibrary(sp.material.library);
            bool known = sp.material.index >= 0 && sp.material.index < static_cast<int>(lib.size());
            MaterialDef m = known ? lib[sp.material.index] : MaterialDef{};
            float alpha = sp.alphaChannel < 1 ? sp.alphaChannel : m.diffuse.a;
            setBlending(m.blending);
            GLuint tex = known ? texture(sp.material) : 0;
            if (tex) {
                glEnable(GL_TEXTURE_2D);
                glBindTexture(GL_TEXTURE_2D, tex);
                glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
            }
            glColor4f(m.diffuse.r, m.diffuse.g, m.diffuse.b, alpha);
            double x0 = sp.position.x - sp.width / 2, x1 = sp.position.x + sp.width / 2;
            double y0 = sp.position.y - sp.height / 2, y1 = sp.position.y + sp.height / 2;
            glBegin(GL_QUADS);
            glTexCoord2f(0, 1), glVertex2d(x0, y0);
            glTexCoord2f(0, 0), glVertex2d(x0, y1);
            glTexCoord2f(1, 0), glVertex2d(x1, y1);
            glTexCoord2f(1, 1), glVertex2d(x1, y0);
            glEnd();
            if (tex) {
                glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
                glDisable(GL_TEXTURE_2D);
            }
        }
        glDisable(GL_BLEND);
    }

    void drawOverlay(const Scene& s) {
        if (s.overlay.empty()) return;
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        beginPixels(s, true);
        glDisable(GL_FOG);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_LINE_SMOOTH);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (const CanvasCommand& c : s.overlay) {
            glColor4f(c.color.r, c.color.g, c.color.b, c.color.a);
            glLineWidth(c.width);
            switch (c.kind) {
                case CanvasCommand::Kind::Line:
                    glBegin(GL_LINES);
                    glVertex2f(c.x0, c.y0);
                    glVertex2f(c.x1, c.y1);
                    glEnd();
                    break;
                case CanvasCommand::Kind::Rect:
                    glBegin(GL_LINE_LOOP);
                    glVertex2f(c.x0, c.y0), glVertex2f(c.x1, c.y0), glVertex2f(c.x1, c.y1), glVertex2f(c.x0, c.y1);
                    glEnd();
                    break;
                case CanvasCommand::Kind::FillRect:
                    glBegin(GL_QUADS);
                    glVertex2f(c.x0, c.y0), glVertex2f(c.x1, c.y0), glVertex2f(c.x1, c.y1), glVertex2f(c.x0, c.y1);
                    glEnd();
                    break;
                case CanvasCommand::Kind::Ellipse: {
                    glBegin(GL_LINE_LOOP);
                    const int n = 32;
                    for (int i = 0; i < n; ++i) {
                        double a = 2 * kPi * i / n;
                        glVertex2d(c.x0 + c.x1 * std::cos(a), c.y0 + c.y1 * std::sin(a));
                    }
                    glEnd();
                    break;
                }
            }
        }
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glPopAttrib();
    }

    void render(Scene& s, double dt) {
        buildLists();
        glViewport(0, 0, s.viewWidth, s.viewHeight);
        glClearColor(0, 0, 0, 1);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glShadeModel(GL_SMOOTH);
        glDisable(GL_FOG);

        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(s.projectionMatrix().toFloat().data());
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(s.viewMatrix().toFloat().data());

        const float globalAmbient[4] = {0.2f, 0.2f, 0.2f, 1};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, globalAmbient);
        const float lightDir[4] = {0, 0, 1, 0};  // parallel light shining from +Z
        glLightfv(GL_LIGHT0, GL_POSITION, lightDir);
        glLightfv(GL_LIGHT0, GL_AMBIENT, &s.light.ambient.r);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, &s.light.diffuse.r);
        const float white[4] = {1, 1, 1, 1};
        glLightfv(GL_LIGHT0, GL_SPECULAR, white);
        glEnable(GL_LIGHT0);

        drawSky(s);
        if (s.globeVisible) drawGlobe(s);
        if (s.siteFlareExists && s.siteFlare.visible)
            drawFlare(s, s.siteFlare, s.siteFlareWorldPosition(), dt, false);
        if (s.sunFlare.visible) drawFlare(s, s.sunFlare, s.light.flarePosition, dt, true);
        drawTexts(s);
        drawSprites(s);
        drawOverlay(s);
        glDepthMask(GL_TRUE);
        ++s.framesSinceReset;
        s.secondsSinceReset += dt;
    }
};

GlRenderer::GlRenderer(AssetSource assets, GlProcLoader loader, std::string hiddenExtensions)
    : impl_(std::make_unique<Impl>()) {
    impl_->assets = std::move(assets);
    impl_->hidden = std::move(hiddenExtensions);
    impl_->init(loader);
}

GlRenderer::~GlRenderer() = default;

const GlCaps& GlRenderer::caps() const { return impl_->caps; }

void GlRenderer::prepareSunFlare(Scene& scene) { impl_->prepareSunFlare(scene); }

void GlRenderer::render(Scene& scene, double frameSeconds) { impl_->render(scene, frameSeconds); }

}  // namespace velmora
