// SPDX-License-Identifier: MIT
// Inputs that the fuzzers found breaking a loader, as readable cases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "content/startup.h"
#include "scene/bitmap_font.h"
#include "platform/image_decoder.h"
#include "scene/stars.h"
#include "settings/ini_document.h"

namespace velmora {

namespace {

void put32(std::vector<std::byte>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::byte>(v >> (8 * i)));
}

// A stored font with a 2 x 1 pixel 32-bit glyph picture and the given cell size.
std::vector<std::byte> tinyFont(std::int32_t charWidth, std::int32_t charHeight) {
    std::vector<std::byte> b{std::byte{'B'}, std::byte{'M'}};
    put32(b, 0);
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, 2);  // width
    put32(b, 1);  // height
    put32(b, 1 | (32u << 16));  // planes, bits per pixel
    put32(b, 0);
    put32(b, 8);  // image size
    for (int i = 0; i < 4; ++i) put32(b, 0);
    put32(b, 0x00FFFFFF);
    put32(b, 0);
    put32(b, static_cast<std::uint32_t>(charWidth));
    put32(b, static_cast<std::uint32_t>(charHeight));
    put32(b, 0);  // no rectangles
    put32(b, 256);
    for (int i = 0; i < 256; ++i) put32(b, i == 'A' ? 2 : 0);
    return b;
}

std::vector<std::byte> asset(const char* path) {
    const char* dir = std::getenv("VELMORA_SOURCE_DIR");
    std::ifstream in(std::filesystem::path(dir ? dir : ".") / path, std::ios::binary);
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> out(chars.size());
    std::memcpy(out.data(), chars.data(), chars.size());
    return out;
}

}  // namespace

// A cell height near 2^31 overflowed the text block's height in every later layout.
TEST(LoaderRegressions, StoredFontWithAHugeCellIsRejected) {
    struct Case {
        std::int32_t width, height;
        bool accepted;
    } cases[] = {
        {33, 28, true},
        {4096, 4096, true},
        {-5, 0, true},  // small values become 1
        {33, std::numeric_limits<std::int32_t>::max(), false},
        {std::numeric_limits<std::int32_t>::max(), 28, false},
        {4097, 28, false},
    };
    for (const Case& c : cases) {
        const auto font = parseStoredFont(tinyFont(c.width, c.height));
        ASSERT_EQ(font.has_value(), c.accepted) << c.width << " x " << c.height;
        if (!font) continue;
        std::vector<GlyphQuad> quads;
        layoutText(*font, "A\rA\rA\rA\rA", TextAlignment::Center, TextLayout::Bottom, quads);
        ASSERT_EQ(quads.size(), 5u);
        EXPECT_FLOAT_EQ(quads[0].y0 - quads[4].y0, 4.0f * (font->charHeight + 1));
    }
}

// A catalogue that lost a byte reads as stars far outside the sky's ranges.
TEST(LoaderRegressions, StarBytesOutsideTheFormatLoadNothing) {
    const std::vector<std::byte> catalogue = asset("assets/stars/starfield.st");
    ASSERT_EQ(catalogue.size(), 54564u);
    std::vector<Star> stars(2);
    EXPECT_EQ(appendCatalogueStars(catalogue, stars), 9094u);
    EXPECT_EQ(stars.size(), 9096u);

    auto record = [](std::uint16_t ra, std::int16_t dec) {
        const auto u = static_cast<std::uint16_t>(dec);
        return std::vector<std::byte>{std::byte(ra & 255), std::byte(ra >> 8), std::byte(u & 255), std::byte(u >> 8),
                                      std::byte{50}, std::byte{10}};
    };
    struct Case {
        const char* what;
        std::vector<std::byte> bytes;
        std::size_t loaded;
    } cases[] = {
        {"shifted by one byte", {catalogue.begin() + 1, catalogue.end()}, 0},
        {"right ascension 360.00", record(36000, 0), 0},
        {"declination beyond the north pole", record(0, 9001), 0},
        {"declination beyond the south pole", record(0, -9001), 0},
        {"the range's ends", record(35999, -9000), 1},
        {"text", std::vector<std::byte>(60, std::byte{'A'}), 0},
    };
    for (const Case& c : cases) {
        std::vector<Star> list(3);
        EXPECT_EQ(appendCatalogueStars(c.bytes, list), c.loaded) << c.what;
        EXPECT_EQ(list.size(), 3 + c.loaded) << c.what;
    }

    // Start-up then takes the random sky, as for a missing catalogue.
    const std::vector<std::byte> shifted(catalogue.begin() + 1, catalogue.end());
    MainForm form;
    StartupEnv env;
    env.assets = [&](std::string_view name) -> std::span<const std::byte> {
        return name == "STAR_FIELD" ? std::span<const std::byte>(shifted) : std::span<const std::byte>{};
    };
    FormCreate(form, env);
    ASSERT_EQ(form.scene.sky.stars.size(), 2000u);
    for (const Star& s : form.scene.sky.stars) EXPECT_EQ(s.magnitude, 3.0f);
}

// A file cut between the CR and the LF of its last line break: adding a key after that line
// gave it a plain LF, which joined the CR into one break and changed the line's value.
TEST(LoaderRegressions, AnEditAfterALastLineEndingInCarriageReturnKeepsThatLine) {
    struct Case {
        const char* text;
        const char* section;
        const char* key;
    } cases[] = {
        {"[main]\ncameraspeed=\r", "Main", "CameraSpeed"},     // key added to the same section
        {"[Misc]\r\nShowFPS=1\r", "Misc", "ShowFPS"},         // new section after it
        {"[main]\r", "Main", "CameraSpeed"},                    // the section header itself
    };
    for (const Case& c : cases) {
        IniDocument doc = IniDocument::parse(std::string_view(c.text));
        const auto before = doc.find(c.section, c.key);
        ASSERT_TRUE(doc.setString("Main", "ShowSeconds", "20"));
        ASSERT_TRUE(doc.setString("Other", "Key", "1"));
        const IniDocument reread = IniDocument::parse(std::string_view(doc.serialize()));
        EXPECT_EQ(reread.find(c.section, c.key), before) << c.text;
        EXPECT_EQ(reread.getInt("Main", "ShowSeconds", 0), 20) << c.text;
        EXPECT_EQ(reread.getInt("Other", "Key", 0), 1) << c.text;
        EXPECT_TRUE(doc.serialize().starts_with(c.text)) << c.text;
    }
}

// The JPEG library fills a cut-off picture with grey and only warns; the globe then showed a
// half-grey map instead of taking its plain fallback.
TEST(LoaderRegressions, ACutOffJpegDecodesToNothing) {
    for (const char* path : {"assets/maps/day.jpg", "assets/pictures/icons/Eiffel.jpg"}) {
        const std::vector<std::byte> whole = asset(path);
        ASSERT_GT(whole.size(), 1000u) << path;
        EXPECT_TRUE(decodeJpeg(whole)) << path;
        for (std::size_t keep : {whole.size() - 2, whole.size() * 9 / 10, whole.size() / 2, std::size_t{700}})
            EXPECT_FALSE(decodeJpeg(std::span(whole).first(keep))) << path << " cut to " << keep;
    }
}

}  // namespace velmora
