#include "scene/gl/gl_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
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

GlCaps parseGlCaps(std::string_view extensions, std::string_view hidden, std::string_view renderer) {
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
    // Mesa's software rasterisers filter anisotropically with an elliptical average whose
    // footprint has no bound: where a globe triangle at the limb turns nearly edge-on, a single
    // frame can take seconds, and the show freezes and stops answering input. They get plain
    // trilinear filtering, which costs them nothing in look at the globe's sizes.
    const bool software = renderer.find("llvmpipe") != std::string_view::npos ||
                          renderer.find("softpipe") != std::string_view::npos ||
                          renderer.find("Software Rasterizer") != std::string_view::npos;
    c.anisotropic = has("GL_EXT_texture_filter_anisotropic") && !software;
    return c;
}

namespace {

bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// The next level of a power-of-two RGBA image: each texel the mean of the 2x2 texels under it
// (2x1 or 1x2 once a side is down to one), each row's pair averaged first and halves rounded
// up, as Mesa's software rasteriser rounds its own generated levels, so both chains are equal.
std::vector<unsigned char> halveImage(const std::vector<unsigned char>& src, int w, int h) {
    const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
    const int dx = w > 1 ? 1 : 0, dy = h > 1 ? 1 : 0;
    std::vector<unsigned char> dst(static_cast<std::size_t>(nw) * nh * 4);
    for (int y = 0; y < nh; ++y) {
        const unsigned char* row0 = &src[static_cast<std::size_t>(y * 2) * w * 4];
        const unsigned char* row1 = &src[static_cast<std::size_t>(y * 2 + dy) * w * 4];
        unsigned char* out = &dst[static_cast<std::size_t>(y) * nw * 4];
        for (int x = 0; x < nw; ++x) {
            const int x0 = x * 2 * 4, x1 = (x * 2 + dx) * 4;
            for (int c = 0; c < 4; ++c) {
                if (dx && dy) {
                    const int lower = (row0[x0 + c] + row0[x1 + c] + 1) >> 1;
                    const int upper = (row1[x0 + c] + row1[x1 + c] + 1) >> 1;
                    out[x * 4 + c] = static_cast<unsigned char>((lower + upper + 1) >> 1);
                } else {
                    out[x * 4 + c] = static_cast<unsigned char>((row0[x0 + c] + row1[x1 + c] + 1) >> 1);
                }
            }
        }
    }
    return dst;
}

}  // namespace

std::optional<TexturePixels> decodeMaterialPicture(const AssetSource& assets, MaterialRef ref) {
    if (ref.index < 0) return std::nullopt;
    const auto& lib = materialLibrary(ref.library);
    if (ref.index >= static_cast<int>(lib.size())) return std::nullopt;
    const MaterialDef& m = lib[static_cast<std::size_t>(ref.index)];
    if (m.textureAsset.empty()) return std::nullopt;
    auto img = decodeJpeg(assets ? assets(m.textureAsset) : std::span<const std::byte>{});
    if (!img) return std::nullopt;
    // The gamma curve as a table: 256 evaluations instead of three per texel.
    std::array<unsigned char, 256> gamma;
    for (int v = 0; v < 256; ++v) gamma[v] = applyImageGamma(static_cast<unsigned char>(v), m.imageGamma);
    TexturePixels out;
    out.width = img->width;
    out.height = img->height;
    // RGBA with the top row at v = 1: GL's first row is the bottom one.
    std::vector<unsigned char> rgba(static_cast<std::size_t>(img->width) * img->height * 4);
    for (int y = 0; y < img->height; ++y) {
        const unsigned char* src = &img->pixels[static_cast<std::size_t>(img->height - 1 - y) * img->width * 3];
        unsigned char* dst = &rgba[static_cast<std::size_t>(y) * img->width * 4];
        for (int x = 0; x < img->width; ++x, src += 3, dst += 4) {
            dst[0] = gamma[src[0]];
            dst[1] = gamma[src[1]];
            dst[2] = gamma[src[2]];
            dst[3] = 255;
        }
    }
    out.levels.push_back(std::move(rgba));
    // Our own chain spares start-up the driver's mipmap pipeline, which costs far more than
    // the filtering itself.
    if (isPowerOfTwo(out.width) && isPowerOfTwo(out.height)) {
        int w = out.width, h = out.height;
        while (w > 1 || h > 1) {
            out.levels.push_back(halveImage(out.levels.back(), w, h));
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
        }
    }
    return out;
}

namespace {

using ActiveTextureFn = void (*)(GLenum);
using MultiTexCoord2fFn = void (*)(GLenum, GLfloat, GLfloat);
using GenBuffersFn = void (*)(GLsizei, GLuint*);
using BindBufferFn = void (*)(GLenum, GLuint);
using BufferDataFn = void (*)(GLenum, std::ptrdiff_t, const void*, GLenum);

struct Texture {
    GLuint id = 0;
    bool tried = false;  // decoding failed once: do not retry every frame
};

struct FontTexture {
    GLuint id = 0;
    std::uint32_t generation = ~0u;
    float uScale = 1, vScale = 1;
};

// The glyph quads of one HUD text, compiled once and replayed until the text, its font or its
// alignment changes: the clock changes once a second, most texts far less often.
struct TextBatch {
    GLuint list = 0;
    bool hasQuads = false;
    std::string text;
    const BitmapFont* font = nullptr;
    std::uint32_t generation = ~0u;
    TextAlignment alignment = TextAlignment::Left;
    TextLayout layout = TextLayout::Top;
};

bool sameBand(const SkyBand& a, const SkyBand& b) {
    auto same = [](const Color& x, const Color& y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; };
    return a.startAngle == b.startAngle && a.stopAngle == b.stopAngle && same(a.startColor, b.startColor) &&
           same(a.stopColor, b.stopColor) && a.slices == b.slices && a.stacks == b.stacks;
}

bool sameStar(const Star& a, const Star& b) {
    return a.rightAscension == b.rightAscension && a.declination == b.declination && a.magnitude == b.magnitude &&
           a.r == b.r && a.g == b.g && a.b == b.b;
}

// Column-major scale, to extend the scene's matrices on the CPU side.
Mat4 scaling(double s) {
    Mat4 m;
    m.at(0, 0) = m.at(1, 1) = m.at(2, 2) = s;
    return m;
}

constexpr int kSphereSlices = 32, kSphereStacks = 32;

}  // namespace

struct GlRenderer::Impl {
    AssetSource assets;
    std::string hidden;
    GlCaps caps;
    ActiveTextureFn activeTexture = nullptr;
    MultiTexCoord2fFn multiTexCoord2f = nullptr;
    GenBuffersFn genBuffers = nullptr;
    BindBufferFn bindBuffer = nullptr;
    BufferDataFn bufferData = nullptr;

    std::map<std::pair<int, int>, Texture> textures;
    std::map<std::pair<int, int>, TexturePixels> adopted;  // decoded ahead, uploaded at first draw
    std::map<const BitmapFont*, FontTexture> fontTextures;
    GLuint globeList = 0, markerList = 0;
    GLuint rayTexture = 0;
    int rayTextureSide = 0;
    // The sun's ray picture once asked for: its generator state and ray count, kept until drawn.
    bool rayPictureDue = false;
    ProcessRandom rayGenerator;
    int rayCount = 0;
    long framesRendered = 0;

    // The sky bands never change after start-up: compiled once, rebuilt only if they do.
    GLuint skyList = 0;
    std::vector<SkyBand> skyListBands;

    // Star arrays, built once per star list; on the GL side too where buffer objects exist.
    // The list they were built from is kept to notice any change (a compare costs far less
    // than a frame's points).
    std::vector<Star> starsBuiltFrom;
    bool starsBuilt = false;
    struct StarVertex {
        float x, y, z;
        unsigned char rgba[4];
    };
    std::vector<StarVertex> starVertices;
    GLuint starBuffer = 0;
    struct Batch {
        float size;
        int first, count;
    };
    std::vector<Batch> starBatches;
    // Indices of the stars in view this frame, batch by batch; capacity for all, so no frame
    // allocates.
    std::vector<GLuint> starIndices;

    // Flare geometry at unit radius, scaled to the drawn radius by the matrix.
    GLuint streakList = 0;
    int streakListCount = -1;
    struct RayPattern {
        GLuint list = 0;
        std::uint32_t seed = 0;
        int resolution = -1;
    };
    std::array<RayPattern, 2> rayPatterns{};
    GLuint rayQuadList = 0;

    std::vector<GlyphQuad> quads;
    std::vector<TextBatch> textBatches;

    // Bumped whenever geometry or a texture the backdrop draws is (re)built.
    std::uint64_t contentGeneration = 0;

    // The sky, the globe and its markers as last drawn, kept in a texture while nothing they
    // depend on changes: the camera stands still at every site for most of the show and the
    // globe turns once a second. Drawn back texel for texel, the copy is the same picture.
    struct BackdropKey {
        int width = 0, height = 0;
        std::array<float, 16> view{}, projection{}, globe{};
        std::array<float, 3> eye{};  // the sky's centre
        std::array<float, 8> light{};
        bool globeVisible = false, combiner = false;
        std::uint64_t content = 0;
        std::vector<Marker> markers;
    };
    std::array<BackdropKey, 2> backdropKeys;
    int lastKey = 0;              // index of the previous frame's key
    bool backdropKeyValid = false;
    bool backdropReady = false;   // the texture holds the backdrop of the previous frame's key
    GLuint backdropTexture = 0;
    int backdropWidth = 0, backdropHeight = 0;

    void init(GlProcLoader loader) {
        const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        caps = parseGlCaps(ext ? ext : "", hidden, renderer ? renderer : "");
        if (caps.multitexture && loader) {
            activeTexture = reinterpret_cast<ActiveTextureFn>(loader("glActiveTextureARB"));
            multiTexCoord2f = reinterpret_cast<MultiTexCoord2fFn>(loader("glMultiTexCoord2fARB"));
            if (!activeTexture || !multiTexCoord2f) caps.multitexture = false;
        }
        if (loader) {
            genBuffers = reinterpret_cast<GenBuffersFn>(loader("glGenBuffers"));
            bindBuffer = reinterpret_cast<BindBufferFn>(loader("glBindBuffer"));
            bufferData = reinterpret_cast<BufferDataFn>(loader("glBufferData"));
            const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
            // Buffer objects are core from 1.5; older drivers keep the stars in client arrays.
            bool core15 = version && (version[0] > '1' || (version[0] == '1' && version[2] >= '5'));
            if (!core15 || !genBuffers || !bindBuffer || !bufferData) genBuffers = nullptr;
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
        std::optional<TexturePixels> pixels;
        if (auto ahead = adopted.find(key); ahead != adopted.end()) {
            pixels = std::move(ahead->second);
            adopted.erase(ahead);
        } else {
            pixels = decodeMaterialPicture(assets, ref);
        }
        if (!pixels || pixels->levels.empty()) return 0;
        const MaterialDef& m = materialLibrary(ref.library)[static_cast<std::size_t>(ref.index)];
        ++contentGeneration;
        glGenTextures(1, &t.id);
        glBindTexture(GL_TEXTURE_2D, t.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        const bool chain = pixels->levels.size() > 1;
        // A picture without its own chain has the driver build it.
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, chain ? GL_FALSE : GL_TRUE);
        if (caps.anisotropic)
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                            std::min(caps.maxAnisotropy, m.anisotropic ? 2.0f : 1.0f));
        int w = pixels->width, h = pixels->height;
        for (std::size_t level = 0; level < pixels->levels.size(); ++level) {
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         pixels->levels[level].data());
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
        }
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
        drawBands(s.sky.bands);
        drawStars(s, eye, radius);
        glPopMatrix();
        glDepthMask(GL_TRUE);
    }

    // Rebuilds the sky's bands and star arrays when the scene's differ from what they were
    // built from; before anything else in a frame, so the backdrop key sees the change.
    void syncSky(const Scene& s) {
        const auto& bands = s.sky.bands;
        bool sameBands = skyList && std::equal(bands.begin(), bands.end(), skyListBands.begin(),
                                               skyListBands.end(), sameBand);
        if (!sameBands) {
            if (!skyList) skyList = glGenLists(1);
            glNewList(skyList, GL_COMPILE);
            for (const SkyBand& b : bands) emitBand(b);
            glEndList();
            skyListBands = bands;
            ++contentGeneration;
        }
        if (!starsBuilt || !std::equal(s.sky.stars.begin(), s.sky.stars.end(), starsBuiltFrom.begin(),
                                       starsBuiltFrom.end(), sameStar))
            buildStarArrays(s);
    }

    void drawBands(const std::vector<SkyBand>& bands) {
        if (!bands.empty()) glCallList(skyList);
    }

    static void emitBand(const SkyBand& b) {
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
        starsBuiltFrom = stars;
        starsBuilt = true;
        ++contentGeneration;
        starVertices.resize(stars.size());
        starIndices.assign(stars.size(), 0);
        starBatches.clear();
        for (std::size_t i = 0; i < stars.size(); ++i) {
            Vec3 d = starDirection(stars[i]);
            starVertices[i] = {static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z),
                               {stars[i].r, stars[i].g, stars[i].b, 255}};
            float size = starPointSize(stars[i].magnitude);
            // A new batch only where the point size changes, in list order.
            if (starBatches.empty() || starBatches.back().size != size)
                starBatches.push_back({size, static_cast<int>(i), 0});
            ++starBatches.back().count;
        }
        if (genBuffers) {
            if (!starBuffer) genBuffers(1, &starBuffer);
            bindBuffer(GL_ARRAY_BUFFER, starBuffer);
            bufferData(GL_ARRAY_BUFFER, static_cast<std::ptrdiff_t>(starVertices.size() * sizeof(StarVertex)),
                       starVertices.data(), GL_STATIC_DRAW);
            bindBuffer(GL_ARRAY_BUFFER, 0);
        }
    }

    void drawStars(const Scene& s, const Vec3& eye, double radius) {
        if (starVertices.empty()) return;
        // Only the stars in view go down the point pipeline, in list order. GL drops a point
        // whose centre lies outside the view; the margin keeps every star whose widest point
        // could still touch it, so the picture is the same as drawing them all.
        const Mat4 clip = s.projectionMatrix() * s.viewMatrix() * Mat4::translation(eye) * scaling(radius);
        constexpr double kMarginPixels = 16;
        const double kx = 1 + 2 * kMarginPixels / std::max(1, s.viewWidth);
        const double ky = 1 + 2 * kMarginPixels / std::max(1, s.viewHeight);
        glEnable(GL_POINT_SMOOTH);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_NOTEQUAL, 0);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        // With a buffer bound the "pointers" are offsets into it.
        auto field = [&](std::size_t offset) -> const void* {
            if (starBuffer) return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset));
            return reinterpret_cast<const unsigned char*>(starVertices.data()) + offset;
        };
        if (starBuffer) bindBuffer(GL_ARRAY_BUFFER, starBuffer);
        glVertexPointer(3, GL_FLOAT, sizeof(StarVertex), field(offsetof(StarVertex, x)));
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(StarVertex), field(offsetof(StarVertex, rgba)));
        for (const Batch& b : starBatches) {
            GLuint* out = starIndices.data();
            GLsizei n = 0;
            for (int i = b.first; i < b.first + b.count; ++i) {
                const StarVertex& v = starVertices[static_cast<std::size_t>(i)];
                auto c = clip.apply(v.x, v.y, v.z, 1);
                if (c[3] <= 0 || std::abs(c[0]) > kx * c[3] || std::abs(c[1]) > ky * c[3]) continue;
                out[n++] = static_cast<GLuint>(i);
            }
            if (!n) continue;
            glPointSize(b.size);
            glDrawElements(GL_POINTS, n, GL_UNSIGNED_INT, out);
        }
        if (starBuffer) bindBuffer(GL_ARRAY_BUFFER, 0);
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

    // The ray lines of a flare drawn without a ray picture, at unit radius. The pattern is the
    // flare's seed's, so it is compiled once per seed and resolution; the process generator is
    // left as it was, as when the rays are drawn directly.
    GLuint rayPatternList(const LensFlare& f, int slot) {
        RayPattern& p = rayPatterns[static_cast<std::size_t>(slot)];
        if (p.list && p.seed == f.seed && p.resolution == f.resolution) return p.list;
        if (!p.list) p.list = glGenLists(1);
        p.seed = f.seed;
        p.resolution = f.resolution;
        ProcessRandom& rng = processRandom();
        std::uint32_t saved = rng.state;
        rng.state = f.seed;
        const int n = 20 * std::max(1, f.resolution);
        glNewList(p.list, GL_COMPILE);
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
        glEndList();
        rng.state = saved;
        return p.list;
    }

    // Streaks at unit radius from angle 0; the matrix turns them by StreakAngle.
    GLuint streakPatternList(int count) {
        if (streakList && streakListCount == count) return streakList;
        if (!streakList) streakList = glGenLists(1);
        streakListCount = count;
        glNewList(streakList, GL_COMPILE);
        glBegin(GL_LINES);
        for (int k = 0; k < count; ++k) {
            double a = degToRad(k * 360.0 / count);
            flareColor(1, 1, 1, 0.2f);
            glVertex2d(0, 0);
            flareColor(0.2f, 0, 1, 0);
            glVertex2d(std::cos(a) * 1.5, std::sin(a) * 1.5);
        }
        glEnd();
        glEndList();
        return streakList;
    }

    GLuint rayQuad() {
        if (rayQuadList) return rayQuadList;
        rayQuadList = glGenLists(1);
        glNewList(rayQuadList, GL_COMPILE);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0), glVertex2f(-1, -1);
        glTexCoord2f(1, 0), glVertex2f(1, -1);
        glTexCoord2f(1, 1), glVertex2f(1, 1);
        glTexCoord2f(0, 1), glVertex2f(-1, 1);
        glEnd();
        glEndList();
        return rayQuadList;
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

        pushPixelSpace(s);
        glTranslated(p.x, p.y, 0);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        // Streaks and rays are unit patterns: the matrix scales them to the radius (and the
        // squeeze) and turns the streaks.
        glScaled(r, r * f.squeeze, 1);
        if (f.drawStreaks && f.numStreaks > 0) {
            glEnable(GL_LINE_SMOOTH);
            glLineWidth(static_cast<float>(f.streakWidth));
            glPushMatrix();
            glRotated(f.streakAngle, 0, 0, 1);
            glCallList(streakPatternList(f.numStreaks));
            glPopMatrix();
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
                glCallList(rayQuad());
                glDisable(GL_TEXTURE_2D);
            } else {
                glCallList(rayPatternList(f, useRayTexture ? 0 : 1));
            }
        }
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        popPixelSpace();
    }

    // Whether the flare can be drawn at all this frame: in view, and either clear of the
    // globe or still fading out.
    static bool flareMayShow(const Scene& s, const LensFlare& f, const Vec3& world) {
        if (!f.visible) return false;
        Scene::Projected p = s.project(world);
        bool inView = p.w > 0 && p.x >= 0 && p.x < s.viewWidth && p.y >= 0 && p.y < s.viewHeight;
        return inView && (f.currentSize > 0 || (f.autoZTest ? !globeCovers(s, world) : f.flareIsNotOccluded));
    }

    void prepareSunFlare(Scene& s) {
        if (rayTexture) return;
        if (!rayPictureDue) {
            int side = 256;
            while (side > 16 && (side > s.viewWidth || side > s.viewHeight)) side /= 2;
            if (side < 16) return;
            // The pattern comes from the process generator as it stands now, and the generator
            // moves on now, whenever the picture is actually drawn.
            rayPictureDue = true;
            rayTextureSide = side;
            rayCount = 20 * std::max(1, s.sunFlare.resolution);
            ProcessRandom& rng = processRandom();
            rayGenerator = rng;
            for (int i = 0; i < rayCount; ++i) rng.next();
        }
        // Drawing the picture is a good part of start-up: the first frame goes without it
        // unless the sun's flare shows in that very frame.
        if (framesRendered == 0 && !flareMayShow(s, s.sunFlare, s.light.flarePosition)) return;
        const int side = rayTextureSide;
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
        ProcessRandom rng = rayGenerator;
        glBegin(GL_LINES);
        for (int i = 0; i < rayCount; ++i) {
            double rho = rng.next();
            if (i % 2 == 1) rho *= 1.5;
            double a = degToRad(i * 360.0 / (rayCount - 1));
            flareColor(1, 0.8f, 0.5f, 0.05f);
            glVertex2d(0, 0);
            flareColor(0.5f, 0.2f, 0, 0);
            glVertex2d(std::cos(a) * rho, std::sin(a) * rho);
        }
        glEnd();
        glDisable(GL_BLEND);
        // Read back and upload rather than copy on the GL side: the same texels, without the
        // driver building a copy pipeline at start-up.
        std::vector<unsigned char> rgb(static_cast<std::size_t>(side) * side * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, side, side, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        glGenTextures(1, &rayTexture);
        glBindTexture(GL_TEXTURE_2D, rayTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, side, side, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    }

    // Window pixels with the origin at the bottom left, both matrices kept for popPixelSpace.
    static void pushPixelSpace(const Scene& s) {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, s.viewWidth, 0, s.viewHeight, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
    }

    static void popPixelSpace() {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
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

    // The compiled quads of text i, rebuilt only when what they were built from changed.
    const TextBatch& textBatch(std::size_t i, const HudText& t, float uScale, float vScale) {
        TextBatch& b = textBatches[i];
        if (b.list && b.font == t.font && b.generation == t.font->generation && b.alignment == t.alignment &&
            b.layout == t.layout && b.text == t.text)
            return b;
        if (!b.list) {
            b.list = glGenLists(1);
            b.text.reserve(256);  // most texts never outgrow it, so changing them allocates nothing
        }
        b.font = t.font;
        b.generation = t.font->generation;
        b.alignment = t.alignment;
        b.layout = t.layout;
        b.text = t.text;  // reuses the batch's buffer once it has grown to the text's length
        layoutText(*t.font, t.text, t.alignment, t.layout, quads);
        b.hasQuads = !quads.empty();
        glNewList(b.list, GL_COMPILE);
        glBegin(GL_QUADS);
        for (const GlyphQuad& q : quads) {
            float ul = q.uv.left * uScale, ur = q.uv.right * uScale;
            float vt = 1 - (1 - q.uv.top) * vScale, vb = 1 - (1 - q.uv.bottom) * vScale;
            glTexCoord2f(ul, vt), glVertex2f(q.x0, q.y0);
            glTexCoord2f(ul, vb), glVertex2f(q.x0, q.y1);
            glTexCoord2f(ur, vb), glVertex2f(q.x1, q.y1);
            glTexCoord2f(ur, vt), glVertex2f(q.x1, q.y0);
        }
        glEnd();
        glEndList();
        return b;
    }

    void drawTexts(const Scene& s) {
        beginPixels(s, false);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        if (textBatches.size() < s.texts.size()) textBatches.resize(s.texts.size());
        for (std::size_t i = 0; i < s.texts.size(); ++i) {
            const HudText& t = s.texts[i];
            if (!t.visible || !t.font || t.text.empty() || t.modulate.a <= 0) continue;
            float us = 1, vs = 1;
            GLuint tex = fontTexture(*t.font, us, vs);
            if (!tex) continue;
            const TextBatch& b = textBatch(i, t, us, vs);
            if (!b.hasQuads) continue;
            glBindTexture(GL_TEXTURE_2D, tex);
            glColor4f(t.modulate.r, t.modulate.g, t.modulate.b, t.modulate.a);
            glPushMatrix();
            glTranslated(t.position.x - s.viewWidth / 2.0, s.viewHeight / 2.0 - t.position.y, 0);
            if (t.rotation != 0) glRotated(t.rotation, 0, 0, 1);
            glScaled(t.scale.x, t.scale.y, 1);
            glCallList(b.list);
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
        popPixelSpace();
        glPopAttrib();
    }

    static bool sameMarkers(const std::vector<Marker>& a, const std::vector<Marker>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Marker& x, const Marker& y) {
            return x.visible == y.visible && (!x.visible || (x.localPosition.x == y.localPosition.x &&
                                                             x.localPosition.y == y.localPosition.y &&
                                                             x.localPosition.z == y.localPosition.z));
        });
    }

    static bool sameView(const BackdropKey& a, const BackdropKey& b) {
        return a.width == b.width && a.height == b.height && a.view == b.view && a.projection == b.projection &&
               a.eye == b.eye;
    }

    static bool sameBackdrop(const BackdropKey& a, const BackdropKey& b) {
        return sameView(a, b) && a.globe == b.globe && a.light == b.light && a.globeVisible == b.globeVisible &&
               a.combiner == b.combiner && a.content == b.content && sameMarkers(a.markers, b.markers);
    }

    void fillBackdropKey(const Scene& s, BackdropKey& k) {
        k.width = s.viewWidth;
        k.height = s.viewHeight;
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

    // Copies the backdrop just drawn into the texture; false when the view is empty.
    bool keepBackdrop(const Scene& s) {
        if (s.viewWidth <= 0 || s.viewHeight <= 0) return false;
        bindUnit(0);
        if (!backdropTexture) glGenTextures(1, &backdropTexture);
        glBindTexture(GL_TEXTURE_2D, backdropTexture);
        if (backdropWidth != s.viewWidth || backdropHeight != s.viewHeight) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, s.viewWidth, s.viewHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            backdropWidth = s.viewWidth;
            backdropHeight = s.viewHeight;
        }
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, s.viewWidth, s.viewHeight);
        return true;
    }

    void drawBackdrop(const Scene& s) {
        pushPixelSpace(s);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        bindUnit(0);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, backdropTexture);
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

    void drawScene3d(Scene& s) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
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
    }

    void render(Scene& s, double dt) {
        buildLists();
        glViewport(0, 0, s.viewWidth, s.viewHeight);
        glDepthMask(GL_TRUE);
        glShadeModel(GL_SMOOTH);
        glDisable(GL_FOG);

        syncSky(s);
        BackdropKey& key = backdropKeys[static_cast<std::size_t>(1 - lastKey)];
        fillBackdropKey(s, key);
        const BackdropKey& last = backdropKeys[static_cast<std::size_t>(lastKey)];
        const bool still = backdropKeyValid && sameBackdrop(key, last);
        if (still && backdropReady) {
            drawBackdrop(s);  // covers every pixel, so nothing is cleared; nothing after tests depth
        } else {
            drawScene3d(s);
            // Worth a copy when the camera stands still: then the next frame is likely the same
            // (the globe's turn and the markers change while the camera waits at a site).
            const bool cameraStill = backdropKeyValid && sameView(key, last);
            backdropReady = cameraStill && key.content == contentGeneration && keepBackdrop(s);
        }
        lastKey = 1 - lastKey;
        backdropKeyValid = true;

        if (s.siteFlareExists && s.siteFlare.visible)
            drawFlare(s, s.siteFlare, s.siteFlareWorldPosition(), dt, false);
        if (s.sunFlare.visible) drawFlare(s, s.sunFlare, s.light.flarePosition, dt, true);
        drawTexts(s);
        drawSprites(s);
        drawOverlay(s);
        glDepthMask(GL_TRUE);
        ++s.framesSinceReset;
        s.secondsSinceReset += dt;
        ++framesRendered;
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

void GlRenderer::adoptPicture(MaterialRef ref, TexturePixels pixels) {
    if (ref.index < 0) return;
    auto key = std::make_pair(static_cast<int>(ref.library), ref.index);
    auto it = impl_->textures.find(key);
    if (it != impl_->textures.end() && it->second.tried) return;  // already drawn: nothing to replace
    impl_->adopted[key] = std::move(pixels);
}

}  // namespace velmora
