// SPDX-License-Identifier: MIT
// Renders a TrueType/OpenType/WOFF face into a stored bitmap font (.gsf):
// a 256x256 32-bit bottom-up BMP glyph atlas followed by the cell metrics,
// 256 glyph rectangles and 256 character widths.
//
// Usage:
//   gsf_make --font FILE --em-x PX64 --em-y PX64 --char-height H --ascent A
//            [--digit-width D] [--space-width S] [--scale K] [--out FILE] [--probe]
//
// The em is PX64/64 pixels wide and tall; a wider em than tall stretches the
// face horizontally. A is the baseline's distance in pixels below the glyph
// origin (cell top + 1).
//
// Width of a glyph: its unhinted advance rounded to whole pixels, widened to
// its ink width where the ink is wider (so nothing is cut off); with
// --digit-width the ten digits get that width and are centred in it so clock
// read-outs do not jitter; --space-width sets the space's. Ink that overhangs
// the cell is shifted inside it.
//
// Ink must stay within rows 1..H-2 of its cell: the last row is kept blank
// because the rectangle of the cell below samples it under linear filtering.
// The tool fails rather than write a clipped glyph. --probe prints the
// metrics and writes nothing.
//
// --scale K makes the version for screens of K times the pixel density from
// the same arguments: the face rendered K times larger in a K times larger
// atlas, and every metric exactly K times the one the arguments give without
// it (cell height, CharWidth, each character's width), so a text measures the
// same at both densities once its size is divided by K.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kAtlas1x = 256;
constexpr int kFirst = 32;
constexpr int kLast = 125;
constexpr int kCodes = 256;

struct Options {
    std::string font;
    std::string out;
    long emX64 = 0;
    long emY64 = 0;
    int charHeight = 0;
    int ascent = 0;
    int digitWidth = 0;
    int spaceWidth = 0;
    int scale = 1;
    bool probe = false;
};

[[noreturn]] void die(const std::string& msg) {
    std::fprintf(stderr, "gsf_make: %s\n", msg.c_str());
    std::exit(1);
}

long parseLong(const char* s, const std::string& what) {
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (end == s || *end != '\0') die("bad number for " + what + ": " + s);
    return v;
}

Options parseArgs(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* {
            if (i + 1 >= argc) die("missing value after " + a);
            return argv[++i];
        };
        auto nextInt = [&]() { return static_cast<int>(parseLong(next(), a)); };
        if (a == "--font") o.font = next();
        else if (a == "--out") o.out = next();
        else if (a == "--em-x") o.emX64 = parseLong(next(), a);
        else if (a == "--em-y") o.emY64 = parseLong(next(), a);
        else if (a == "--char-height") o.charHeight = nextInt();
        else if (a == "--ascent") o.ascent = nextInt();
        else if (a == "--digit-width") o.digitWidth = nextInt();
        else if (a == "--space-width") o.spaceWidth = nextInt();
        else if (a == "--scale") o.scale = nextInt();
        else if (a == "--probe") o.probe = true;
        else die("unknown argument " + a);
    }
    if (o.font.empty()) die("--font is required");
    if (o.emX64 < 64 || o.emX64 > 64 * 200) die("--em-x out of range");
    if (o.emY64 < 64 || o.emY64 > 64 * 200) die("--em-y out of range");
    if (o.charHeight < 4 || o.charHeight > kAtlas1x) die("--char-height out of range");
    if (o.ascent < 1 || o.ascent >= o.charHeight) die("--ascent out of range");
    if (o.digitWidth < 0 || o.digitWidth > kAtlas1x - 2) die("--digit-width out of range");
    if (o.spaceWidth < 0 || o.spaceWidth > kAtlas1x - 2) die("--space-width out of range");
    if (o.scale < 1 || o.scale > 4) die("--scale out of range");
    if (!o.probe && o.out.empty()) die("--out is required unless --probe");
    return o;
}

void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void putFloat(std::vector<uint8_t>& b, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    put32(b, u);
}

// One rendered glyph: 16-level coverage (0..15) in a box whose top-left lies
// at (left, top) relative to the pen on the baseline, y downward.
struct Glyph {
    int width = 0;  // cell's inner width in pixels, the character width
    bool present = false;
    int left = 0, top = 0, cols = 0, rows = 0;
    std::vector<uint8_t> ink;
    int inkMin = 0, inkMax = -1;  // columns of the box that hold ink
    int shift = 0;                // pen offset inside the cell
};

Glyph renderGlyph(FT_Face face, int code, const Options& opt) {
    Glyph g;
    const FT_UInt idx = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
    // Unhinted outlines keep the shapes true to the design at fractional
    // sizes and make the output independent of the hinter.
    if (FT_Load_Glyph(face, idx, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
        die("cannot load glyph " + std::to_string(code));
    // The linear advance is the design advance scaled, never grid-fitted.
    const double adv = face->glyph->linearHoriAdvance / 65536.0;
    g.width = static_cast<int>(std::floor(adv + 0.5));
    const bool digit = opt.digitWidth > 0 && code >= '0' && code <= '9';
    if (digit) g.width = opt.digitWidth;
    if (opt.spaceWidth > 0 && code == ' ') g.width = opt.spaceWidth;
    // A code the face lacks keeps the .notdef advance but draws nothing, so
    // text measured with it still lines up.
    g.present = idx != 0;
    if (g.present && code != ' ') {
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL))
            die("cannot render glyph " + std::to_string(code));
        const FT_Bitmap& bm = face->glyph->bitmap;
        g.left = face->glyph->bitmap_left;
        g.top = -face->glyph->bitmap_top;
        g.cols = static_cast<int>(bm.width);
        g.rows = static_cast<int>(bm.rows);
        g.ink.assign(static_cast<size_t>(g.cols) * g.rows, 0);
        g.inkMin = g.cols;
        for (int r = 0; r < g.rows; ++r) {
            for (int k = 0; k < g.cols; ++k) {
                const int v = bm.buffer[r * bm.pitch + k];
                const int q = (v * 15 + 127) / 255;
                g.ink[static_cast<size_t>(r) * g.cols + k] = static_cast<uint8_t>(q);
                if (q) {
                    g.inkMin = std::min(g.inkMin, k);
                    g.inkMax = std::max(g.inkMax, k);
                }
            }
        }
    }
    const int inkCols = g.inkMax - g.inkMin + 1;
    if (!digit) g.width = std::max(g.width, inkCols);
    if (g.width < 1) g.width = 1;
    if (inkCols > 0) {
        // Digits sit centred in their common width; other glyphs keep their
        // side bearing unless that would push ink out of the cell.
        int start = g.left + g.inkMin;
        if (digit) start = static_cast<int>(std::floor((g.width - inkCols) / 2.0 + 0.5));
        start = std::clamp(start, 0, std::max(0, g.width - inkCols));
        g.shift = start - (g.left + g.inkMin);
    }
    return g;
}

}  // namespace

// A glyph rendered k times larger takes exactly k times the width it has at
// scale 1; its ink keeps its place as at scale 1 (digits centred) as far as
// the cell allows.
void widenTo(Glyph& g, int width, bool digit) {
    g.width = width;
    const int inkCols = g.inkMax - g.inkMin + 1;
    if (inkCols <= 0) return;
    int start = g.left + g.inkMin;
    if (digit) start = static_cast<int>(std::floor((g.width - inkCols) / 2.0 + 0.5));
    start = std::clamp(start, 0, std::max(0, g.width - inkCols));
    g.shift = start - (g.left + g.inkMin);
}

int main(int argc, char** argv) {
    const Options base = parseArgs(argc, argv);

    FT_Library lib;
    if (FT_Init_FreeType(&lib)) die("FreeType init failed");
    FT_Face face;
    if (FT_New_Face(lib, base.font.c_str(), 0, &face)) die("cannot open font " + base.font);
    if (FT_Set_Char_Size(face, base.emX64, base.emY64, 72, 72)) die("cannot set size");

    std::array<Glyph, kCodes> glyphs{};
    for (int c = kFirst; c <= kLast; ++c) glyphs[c] = renderGlyph(face, c, base);
    int charWidth1x = 0;
    for (int c = kFirst; c <= kLast; ++c) charWidth1x = std::max(charWidth1x, glyphs[c].width + 2);

    Options opt = base;
    const int kAtlas = kAtlas1x * base.scale;
    if (base.scale > 1) {
        const int k = base.scale;
        // The baseline lies ascent + 1 rows below the cell's top at scale 1 (the quad's top
        // edge is the cell's), so k times that below it at scale k.
        opt.emX64 *= k, opt.emY64 *= k, opt.charHeight *= k, opt.ascent = k * (opt.ascent + 1) - 1,
            opt.digitWidth *= k, opt.spaceWidth *= k;
        if (FT_Set_Char_Size(face, opt.emX64, opt.emY64, 72, 72)) die("cannot set size");
        for (int c = kFirst; c <= kLast; ++c) {
            const int width1x = glyphs[c].width;
            glyphs[c] = renderGlyph(face, c, opt);
            widenTo(glyphs[c], width1x * k, opt.digitWidth > 0 && c >= '0' && c <= '9');
        }
    }

    // Pack cells w + 2 wide in character order, rows from the top-left.
    std::array<int, kCodes> cellX{}, cellY{};
    int x = 0, y = 0;
    for (int c = kFirst; c <= kLast; ++c) {
        const int cw = glyphs[c].width + 2;
        if (x + cw > kAtlas) {
            x = 0;
            y += opt.charHeight;
        }
        cellX[c] = x;
        cellY[c] = y;
        x += cw;
    }
    const int rows = y / opt.charHeight + 1;

    int widest = kFirst;
    for (int c = kFirst; c <= kLast; ++c)
        if (glyphs[c].width > glyphs[widest].width) widest = c;
    const int charWidth = charWidth1x * base.scale;

    std::vector<uint8_t> grey(static_cast<size_t>(kAtlas) * kAtlas, 0);
    int inkTop = 1 << 20, inkBottom = -(1 << 20), clipped = 0;
    const bool fits = y + opt.charHeight <= kAtlas;
    for (int c = kFirst; c <= kLast && fits; ++c) {
        const Glyph& g = glyphs[c];
        const int penX = cellX[c] + 1 + g.shift, baseY = cellY[c] + 1 + opt.ascent;
        for (int r = 0; r < g.rows; ++r) {
            for (int k = 0; k < g.cols; ++k) {
                const int q = g.ink[static_cast<size_t>(r) * g.cols + k];
                if (!q) continue;
                const int px = penX + g.left + k, py = baseY + g.top + r;
                inkTop = std::min(inkTop, py - cellY[c]);
                inkBottom = std::max(inkBottom, py - cellY[c]);
                if (px < cellX[c] + 1 || px > cellX[c] + g.width || py < cellY[c] + 1 ||
                    py > cellY[c] + opt.charHeight - 2) {
                    ++clipped;
                    if (opt.probe)
                        std::fprintf(stderr, "clip '%c' at %d,%d\n", c, px - cellX[c], py - cellY[c]);
                    continue;
                }
                grey[py * kAtlas + px] = static_cast<uint8_t>(q * 17);
            }
        }
    }

    std::printf("em %.3f x %.3f px, face ascender %.2f descender %.2f\n", opt.emX64 / 64.0,
                opt.emY64 / 64.0, face->size->metrics.ascender / 64.0, face->size->metrics.descender / 64.0);
    std::printf("CharWidth %d CharHeight %d rows %d widest '%c' %d space %d\n", charWidth,
                opt.charHeight, rows, widest, glyphs[widest].width, glyphs[' '].width);
    std::printf("ink rows within cell: %d..%d (rows 1..%d usable), clipped pixels %d\n", inkTop,
                inkBottom, opt.charHeight - 2, clipped);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);

    if (opt.probe) {
        for (int c = kFirst; c <= kLast; ++c)
            std::printf("%c%d%s", c, glyphs[c].width, c % 16 == 15 ? "\n" : " ");
        std::printf("\nmissing:");
        for (int c = kFirst; c <= kLast; ++c)
            if (!glyphs[c].present) std::printf(" %d", c);
        std::printf("\n");
        return 0;
    }
    if (!fits) die("glyphs do not fit in the atlas");
    if (clipped > 0) die("ink falls outside the glyph cells; adjust the em size or --ascent");

    std::vector<uint8_t> out;
    const uint32_t pixelBytes = static_cast<uint32_t>(kAtlas) * kAtlas * 4;
    // BITMAPFILEHEADER
    out.push_back('B');
    out.push_back('M');
    put32(out, 14 + 40 + pixelBytes);
    put16(out, 0);
    put16(out, 0);
    put32(out, 14 + 40);
    // BITMAPINFOHEADER: a positive height means rows are stored bottom-up.
    put32(out, 40);
    put32(out, kAtlas);
    put32(out, kAtlas);
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);  // BI_RGB
    put32(out, pixelBytes);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    for (int row = kAtlas - 1; row >= 0; --row) {
        for (int col = 0; col < kAtlas; ++col) {
            const uint8_t v = grey[row * kAtlas + col];
            out.push_back(v);
            out.push_back(v);
            out.push_back(v);
            out.push_back(0);
        }
    }
    put32(out, static_cast<uint32_t>(charWidth));
    put32(out, static_cast<uint32_t>(opt.charHeight));
    put32(out, kCodes);
    for (int c = 0; c < kCodes; ++c) {
        if (c < kFirst || c > kLast) {
            for (int k = 0; k < 4; ++k) putFloat(out, 0.0f);
            continue;
        }
        const double cx = cellX[c], cy = cellY[c], w = glyphs[c].width, h = opt.charHeight;
        putFloat(out, static_cast<float>((cx + 1.05) / kAtlas));
        putFloat(out, static_cast<float>((kAtlas - (cy + 0.05)) / kAtlas));
        putFloat(out, static_cast<float>((cx + w + 0.95) / kAtlas));
        putFloat(out, static_cast<float>((kAtlas - (cy + h - 0.05)) / kAtlas));
    }
    put32(out, kCodes);
    for (int c = 0; c < kCodes; ++c)
        put32(out, (c >= kFirst && c <= kLast) ? static_cast<uint32_t>(glyphs[c].width) : 0u);

    FILE* f = std::fopen(opt.out.c_str(), "wb");
    if (!f) die("cannot write " + opt.out);
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    if (std::fclose(f) != 0 || !ok) die("write failed: " + opt.out);
    std::printf("wrote %s (%zu bytes)\n", opt.out.c_str(), out.size());
    return 0;
}
