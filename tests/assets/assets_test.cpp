// SPDX-License-Identifier: MIT
// Reads every committed asset and checks what the program relies on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scene/bitmap_font.h"
#include "platform/image_decoder.h"
#include "scene/materials.h"
#include "scene/stars.h"

namespace velmora {

namespace {

std::string sourceDir() {
    const char* d = std::getenv("VELMORA_SOURCE_DIR");
    // Without the variable, paths are relative to the working directory, so the tests then have to
    // run from the source root.
    return d ? d : ".";
}

// A file that can't be opened gives an empty vector instead of an error, so callers must check the
// size or the parse result.
std::vector<std::byte> readAsset(const std::string& rel) {
    std::ifstream f(sourceDir() + "/" + rel, std::ios::binary);
    std::vector<char> c((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<std::byte> b(c.size());
    for (std::size_t i = 0; i < c.size(); ++i) b[i] = static_cast<std::byte>(c[i]);
    return b;
}

struct JpegInfo {
    // These defaults are also the answer when no frame header is found, so a broken file fails the
    // caller's baseline check.
    bool baseline = false, progressive = false;
    int components = 0, width = 0, height = 0;
};

// Walks the markers up to the first frame header.
JpegInfo jpegInfo(const std::vector<std::byte>& b) {
    JpegInfo info;
    auto at = [&](std::size_t i) { return static_cast<unsigned>(b[i]); };
    // A JPEG starts with the bytes FF D8; the size test comes first because at() has no bounds
    // check.
    if (b.size() < 4 || at(0) != 0xFF || at(1) != 0xD8) return info;
    std::size_t i = 2;
    while (i + 4 <= b.size()) {
        if (at(i) != 0xFF) return info;
        unsigned m = at(i + 1);
        // JPEG lengths are big-endian and count their own two bytes but not the two marker bytes,
        // hence the step of 2 + len below. A segment at 2 with length 16 puts the next marker at
        // 20.
        std::size_t len = (at(i + 2) << 8) | at(i + 3);
        // C0 starts a baseline frame and C2 a progressive one. Any other marker is stepped over
        // like an ordinary segment.
        if (m == 0xC0 || m == 0xC2) {
            info.baseline = m == 0xC0;
            info.progressive = m == 0xC2;
            // The sample precision byte lies at i + 4, so height, width and component count follow
            // from i + 5. Height bytes 02 00 read as 512.
            info.height = static_cast<int>((at(i + 5) << 8) | at(i + 6));
            info.width = static_cast<int>((at(i + 7) << 8) | at(i + 8));
            info.components = static_cast<int>(at(i + 9));
            return info;
        }
        i += 2 + len;
    }
    return info;
}

// The ASSERT macros return from this helper alone, so after one bad picture the calling test still
// goes on to the next.
void expectPicture(const std::string& rel, int w, int h) {
    auto bytes = readAsset(rel);
    ASSERT_FALSE(bytes.empty()) << rel;
    JpegInfo info = jpegInfo(bytes);
    EXPECT_TRUE(info.baseline) << rel;
    EXPECT_FALSE(info.progressive) << rel;
    EXPECT_EQ(info.components, 3) << rel;
    EXPECT_EQ(info.width, w) << rel;
    EXPECT_EQ(info.height, h) << rel;
    // The header was read by hand above; decoding as well proves that the program's own decoder
    // accepts the file and agrees on its size.
    auto img = decodeJpeg(bytes);
    ASSERT_TRUE(img) << rel;
    EXPECT_EQ(img->width, w) << rel;
    EXPECT_EQ(img->height, h) << rel;
}

}  // namespace

TEST(Assets, Pictures) {
    expectPicture("assets/maps/day.jpg", 1024, 512);
    expectPicture("assets/maps/night.jpg", 1024, 512);
    expectPicture("assets/pictures/preview.jpg", 170, 129);
    expectPicture("assets/pictures/velmora.jpg", 256, 128);
    expectPicture("assets/pictures/dialog.jpg", 120, 184);
    for (std::string_view name : kSiteMaterialNames) {
        expectPicture("assets/pictures/sites/" + std::string(name) + ".jpg", 256, 256);
        expectPicture("assets/pictures/icons/" + std::string(name) + ".jpg", 64, 64);
    }
}

// Every picture with a 2x version has it at exactly twice its size: dense views draw it over the
// 1x picture's rectangle, and the dialog scales it by the same factor.
TEST(Assets, HighDpiPicturesAreTwiceTheirSiblings) {
    struct Case {
        std::string rel;
        int w, h;
    };
    // The sizes listed are those of the 1x pictures; the loop below doubles them, so day at 1024
    // by 512 is expected as 2048 by 1024.
    std::vector<Case> cases = {{"assets/pictures/velmora", 256, 128},
                               {"assets/pictures/dialog", 120, 184},
                               {"assets/maps/day", 1024, 512},
                               {"assets/maps/night", 1024, 512}};
    for (std::string_view name : kSiteMaterialNames) {
        cases.push_back({"assets/pictures/sites/" + std::string(name), 256, 256});
        cases.push_back({"assets/pictures/icons/" + std::string(name), 64, 64});
    }
    for (const Case& c : cases) expectPicture(c.rel + std::string(kDenseAssetSuffix) + ".jpg", c.w * 2, c.h * 2);
    // The day map also at four times the size, over the 2x night map texel for texel pair.
    expectPicture("assets/maps/day_4x.jpg", 4096, 2048);
}

TEST(Assets, ProgramIcon) {
    auto ico = readAsset("assets/icon/velmora3d.ico");
    // A 6-byte header and five 16-byte directory entries make 86 bytes, which must exist before
    // the entries are read.
    ASSERT_GE(ico.size(), 6u + 5 * 16u);
    auto u8 = [&](std::size_t i) { return static_cast<unsigned>(ico[i]); };
    auto u32 = [&](std::size_t i) { return u8(i) | (u8(i + 1) << 8) | (u8(i + 2) << 16) | (u8(i + 3) << 24); };
    EXPECT_EQ(u8(2) | (u8(3) << 8), 1u);  // icon type
    ASSERT_EQ(u8(4) | (u8(5) << 8), 5u);
    // Directory order: the four small BMP images at 32 bits, then 256 px (stored as 0) as a PNG.
    const struct {
        unsigned size;
        bool png;
    } want[] = {{16, false}, {24, false}, {32, false}, {48, false}, {256, true}};
    for (unsigned k = 0; k < 5; ++k) {
        SCOPED_TRACE(want[k].size);
        const std::size_t e = 6 + 16 * k;
        // The width is a single byte, which can't hold 256, so the format stores 0 for it.
        EXPECT_EQ(u8(e) == 0 ? 256u : u8(e), want[k].size);
        EXPECT_EQ(u8(e + 6) | (u8(e + 7) << 8), 32u);
        const std::size_t bytes = u32(e + 8), offset = u32(e + 12);
        // The image's range is checked against the file before its first bytes are read through
        // the offset.
        ASSERT_LE(offset + bytes, ico.size());
        // 40 bytes is the size of a BMP info header, and it also covers the signature and width
        // reads below.
        ASSERT_GE(bytes, 40u);
        const bool png = u8(offset) == 0x89 && u8(offset + 1) == 'P' && u8(offset + 2) == 'N' && u8(offset + 3) == 'G';
        EXPECT_EQ(png, want[k].png);
        if (!png) {
            // The height is left out because an icon's BMP header gives it doubled, for the colour
            // rows and the mask together.
            EXPECT_EQ(u32(offset + 4), want[k].size);  // the BMP header's width
        }
    }
}

TEST(Assets, StoredFonts) {
    struct Case {
        const char* path;
        int charWidth, charHeight, space, digit, w;
    } cases[] = {{"assets/fonts/font_time.gsf", 33, 28, 8, 21, 31}, {"assets/fonts/font_detail.gsf", 31, 26, 7, 18, 29}};
    for (const Case& c : cases) {
        auto bytes = readAsset(c.path);
        EXPECT_EQ(bytes.size(), 267334u) << c.path;
        auto font = parseStoredFont(bytes);
        ASSERT_TRUE(font) << c.path;
        EXPECT_EQ(font->glyphs.width, 256);
        EXPECT_EQ(font->glyphs.height, 256);
        EXPECT_EQ(font->charWidth, c.charWidth) << c.path;
        EXPECT_EQ(font->charHeight, c.charHeight) << c.path;
        EXPECT_EQ(font->widths[' '], c.space) << c.path;
        // Digits of one width keep a time the same length on screen while its digits change.
        for (char d = '0'; d <= '9'; ++d) EXPECT_EQ(font->widths[static_cast<unsigned char>(d)], c.digit) << d;
        EXPECT_EQ(font->widths['W'], c.w) << c.path;
        int widest = 0;
        for (int code = 0; code < 256; ++code) {
            bool inRange = code >= 32 && code <= 125;
            // Codes 32 to 125 must have a width above 0 and the rest must not, so a character
            // outside that range takes no room in a line.
            EXPECT_EQ(font->widths[code] > 0, inRange) << c.path << " code " << code;
            if (code != 'W') {
                EXPECT_LE(font->widths[code], c.w) << c.path << " code " << code;
            }
            widest = std::max(widest, font->widths[code]);
        }
        EXPECT_EQ(widest, c.w);
        // Seven glyph rows: the last glyph's top edge lies in the seventh row.
        int lastRowTop = static_cast<int>((1.0f - font->rects[125].top) * 256 + 0.5f);
        // Whole-number division gives the row counted from 0. With a cell height of 28, tops from
        // 168 to 195 give 6, the seventh row.
        EXPECT_EQ(lastRowTop / c.charHeight, 6) << c.path;
        // The cell rule puts the space's rectangle at the picture's top-left.
        EXPECT_FLOAT_EQ(font->rects[' '].left, static_cast<float>(1.05 / 256));
        // BMP header: 32 bits, bottom-up, 262144 pixel bytes.
        auto u32 = [&](std::size_t i) {
            return static_cast<std::uint32_t>(bytes[i]) | (static_cast<std::uint32_t>(bytes[i + 1]) << 8) |
                   (static_cast<std::uint32_t>(bytes[i + 2]) << 16) | (static_cast<std::uint32_t>(bytes[i + 3]) << 24);
        };
        // The offsets are those of a BMP file header followed by its info header: width at 18,
        // height at 22, bits per pixel at 28, image size at 34.
        EXPECT_EQ(u32(18), 256u);
        EXPECT_EQ(u32(22), 256u);  // positive height: rows stored bottom-up
        EXPECT_EQ(static_cast<unsigned>(bytes[28]), 32u);
        // 256 by 256 pixels at 4 bytes each.
        EXPECT_EQ(u32(34), 262144u);
    }
}

TEST(Assets, HighDpiFontsAreTheFontsDoubled) {
    for (const char* name : {"assets/fonts/font_time", "assets/fonts/font_detail"}) {
        auto base = parseStoredFont(readAsset(std::string(name) + ".gsf"));
        auto dense = parseStoredFont(readAsset(std::string(name) + "_2x.gsf"));
        // Both must have parsed before either is dereferenced; a missing file ends up here as a
        // failed parse.
        ASSERT_TRUE(base && dense) << name;
        EXPECT_EQ(dense->glyphs.width, 512) << name;
        EXPECT_EQ(dense->charWidth, 2 * base->charWidth) << name;
        // Every glyph's rectangle spans twice the pixels (up to the cell rule's fixed offsets).
        for (int c = 32; c <= 125; ++c) {
            // Rectangles are fractions of the picture, so each is multiplied by its own picture's
            // width, 512 or 256, to compare pixels. The 0.2 leaves room for offsets that don't
            // double with the size.
            EXPECT_NEAR((dense->rects[c].right - dense->rects[c].left) * 512,
                        2 * (base->rects[c].right - base->rects[c].left) * 256, 0.2) << name << " " << c;
            EXPECT_NEAR((dense->rects[c].top - dense->rects[c].bottom) * 512,
                        2 * (base->rects[c].top - base->rects[c].bottom) * 256, 0.2) << name << " " << c;
        }
        // The dense font is handed over here, so the checks after this reach it through
        // base->denser.
        EXPECT_TRUE(attachDenser(*base, std::move(*dense))) << name;
        ASSERT_TRUE(base->denser);
        // Exact doubling of a whole line matters because a rounding error in single widths would
        // add up along the text.
        EXPECT_EQ(measureLine(*base->denser, "Statues of Easter Island 12:00:00"),
                  2 * measureLine(*base, "Statues of Easter Island 12:00:00"));
    }
}

TEST(Assets, StarCatalogue) {
    auto bytes = readAsset("assets/stars/starfield.st");
    // 9094 records of 6 bytes each.
    ASSERT_EQ(bytes.size(), 54564u);
    auto u8 = [&](std::size_t i) { return static_cast<unsigned>(bytes[i]); };
    // Starting below any byte value lets the first record pass the order check.
    int prevMag = -1, prevColour = -1, large = 0;
    for (std::size_t r = 0; r < 9094; ++r) {
        std::size_t o = r * 6;
        unsigned ra = u8(o) | (u8(o + 1) << 8);
        // The two little-endian bytes are a signed number, so the cast to 16 bits restores the
        // sign: FF FF becomes -1, not 65535.
        int dec = static_cast<std::int16_t>(u8(o + 2) | (u8(o + 3) << 8));
        int colour = static_cast<int>(u8(o + 4)), mag = static_cast<int>(u8(o + 5));
        // Angles are stored in hundredths of a degree, so 36000 would be a full turn and 9000 is
        // the pole. The first star's 279.23 is stored as 27923.
        EXPECT_LT(ra, 36000u);
        EXPECT_GE(dec, -9000);
        EXPECT_LE(dec, 9000);
        EXPECT_LE(mag, 80);
        // Records must be sorted by magnitude, then by colour within one magnitude; equal pairs
        // are allowed. The test stops at the first break, since later comparisons would build on
        // it.
        ASSERT_TRUE(mag > prevMag || (mag == prevMag && colour >= prevColour)) << "record " << r;
        prevMag = mag;
        prevColour = colour;
        // Magnitudes are stored in tenths, so 80 means 8.0. The comparison adds 1 for a star drawn
        // larger than 1.5 and 0 otherwise.
        large += starPointSize(static_cast<float>(mag * 0.1)) > 1.5f;
    }
    EXPECT_EQ(large, 159);
    std::vector<Star> stars;
    appendCatalogueStars(bytes, stars);
    // The list was empty before the call, so its first star comes from the catalogue's first
    // record.
    EXPECT_NEAR(stars[0].rightAscension, 279.23, 1e-4);
    EXPECT_NEAR(stars[0].declination, 38.78, 1e-4);
    EXPECT_EQ(stars[0].magnitude, 0.0f);
    EXPECT_EQ(u8(4), 50u);
}

}  // namespace velmora
