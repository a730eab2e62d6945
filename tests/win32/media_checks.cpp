// SPDX-License-Identifier: MIT
// Checks of the embedded resources, the picture decoder and the system font.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/background_work.h"
#include "platform/win32/password_components.h"
#include "platform/win32/resource_ids.h"
#include "platform/win32/text_window.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_paths.h"
#include "platform/win32/win32_profile_store.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_window.h"
#include "scene/glyph_ink.h"
#include "platform/image_decoder.h"
#include "platform/system_font.h"
#include "settings/profile_reads.h"

#include "win32/platform_checks.h"

using namespace velmora;
using namespace velmora::win32;

namespace win32_checks {

// Compares what is linked into the running program, and what the decoder, the font rasteriser and
// the worker thread produce, with known files, sizes and tolerances. Each family sets the shared
// gCase before its checks so that a failure line names the topic. A failed check does not stop the
// function, so code that would go on to use a missing result tests for it first. The asset and
// font families also write what they decoded or drew to the output folder as PPM and PGM pictures.
// The families pass no data to one another.
struct PictureCase {
    // Both pointers are borrowed, so the strings they point to must outlive the case.
    const char* name;
    const char* file;  // under the asset folder
    int width, height;
};

// Goes from raw resources to the icon, then to good and damaged JPEGs. Both folder arguments must
// end in a separator, because file names are appended directly.
void assetChecks(const std::string& assets, const std::string& out) {
    gCase = "resources";
    for (const char* custom : {"TIME_FONT", "DETAIL_FONT", "STAR_FIELD"}) {
        const std::string file = std::string(custom) == "TIME_FONT"     ? "fonts\\font_time.gsf"
                                 : std::string(custom) == "DETAIL_FONT" ? "fonts\\font_detail.gsf"
                                                                        : "stars\\starfield.st";
        // readFile gives an optional, so a file that cannot be read compares unequal to the
        // resource and fails the check. The test for emptiness stops a missing resource from
        // matching an empty file.
        const auto bytes = embeddedAsset(custom);
        check(!bytes.empty() && readFile(assets + file) == asString(bytes),
              std::string(custom) + " is the ZEPHA1 resource with the file's bytes");
    }
    // The lookup has to be stricter than FindResource, which ignores case and reads "#1" as the
    // integer id 1. The bare prefix "wonder/" must not count as a picture either.
    for (const char* unknown : {"", "nope", "wonder/", "#1", "time_font"})
        check(embeddedAsset(unknown).empty(), std::string("unknown asset \"") + unknown + "\" is empty");

    gCase = "program icon";
    // The icon group lists every size the shell asks for; the system picks each one whole.
    std::vector<int> sizes;
    constexpr int kGroupIcon = 14;  // RT_GROUP_ICON
    if (HRSRC group = FindResourceW(nullptr, MAKEINTRESOURCEW(IDI_VELMORA3D), MAKEINTRESOURCEW(kGroupIcon))) {
        // The data belongs to the loaded module and stays valid with it, so nothing is freed here.
        const auto* dir = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, group)));
        const DWORD bytes = SizeofResource(nullptr, group);
        // The directory has a 6-byte header with the image count as a little-endian word at offset
        // 4, followed by entries of 14 bytes. Five sizes therefore need 6 + 14 * 5 = 76 bytes. The
        // loop also stops at the resource's real size, so a wrong count cannot lead it past the
        // end.
        const int count = dir && bytes >= 6 ? dir[4] | (dir[5] << 8) : 0;
        for (int i = 0; i < count && 6 + 14 * (i + 1) <= static_cast<int>(bytes); ++i)
            sizes.push_back(dir[6 + 14 * i] ? dir[6 + 14 * i] : 256);
    }
    // The order counts as well as the values. A missing group leaves the list empty and fails
    // here.
    check(sizes == std::vector<int>{16, 24, 32, 48, 256}, "icon sizes " + std::to_string(sizes.size()));
    for (int size : {16, 24, 32, 48, 256}) {
        // LoadImageW scales an icon when the wanted size is missing, so this shows only that each
        // size loads. That the sizes are really stored is shown by the directory check above.
        HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_VELMORA3D),
                                                   IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
        // Zeroed so that the clean-up below can test the handles even when GetIconInfo was not
        // reached or failed.
        ICONINFO info{};
        BITMAP bm{};
        const bool ok = icon && GetIconInfo(icon, &info) && GetObjectW(info.hbmColor, sizeof bm, &bm) &&
                        bm.bmWidth == size && bm.bmHeight == size;
        check(ok, "icon loads at " + std::to_string(size));
        // GetIconInfo hands out copies of both bitmaps, which the caller must delete apart from
        // the icon itself.
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
        if (icon) DestroyIcon(icon);
    }

    gCase = "pictures";
    std::vector<PictureCase> pictures{{"Day", "maps\\day.jpg", 1024, 512},
                                      {"Night", "maps\\night.jpg", 1024, 512},
                                      {"PreviewPic", "pictures\\preview.jpg", 170, 129},
                                      {"velmora", "pictures\\velmora.jpg", 256, 128},
                                      {"dialog", "pictures\\dialog.jpg", 120, 184},
                                      {"velmora_2x", "pictures\\velmora_2x.jpg", 512, 256},
                                      {"dialog_2x", "pictures\\dialog_2x.jpg", 240, 368}};
    // Each site has a large picture and an icon, both in single and double density. For Eiffel at
    // k = 2 that is "wonder/Eiffel_2x" with side 512 and "ico/Eiffel_2x" with side 128.
    const std::vector<std::string> sites{"Eiffel", "PyramidsGiza", "Stonehenge"};
    // Holds pairs, the resource name and then its file, while sides has one entry per pair. The
    // two lists must be filled in step.
    std::vector<std::string> files;
    std::vector<int> sides;
    for (const std::string& s : sites)
        for (int k : {1, 2}) {
            const std::string suffix = k == 2 ? "_2x" : "";
            files.push_back("wonder/" + s + suffix);
            files.push_back("pictures\\sites\\" + s + suffix + ".jpg");
            sides.push_back(256 * k);
            files.push_back("ico/" + s + suffix);
            files.push_back("pictures\\icons\\" + s + suffix + ".jpg");
            sides.push_back(64 * k);
        }
    // Runs only once files is complete: the cases keep c_str() pointers, and a later push_back
    // could move the strings and leave those pointers dangling. Index i steps over pairs, so i / 2
    // finds the side.
    for (std::size_t i = 0; i < files.size(); i += 2)
        pictures.push_back({files[i].c_str(), files[i + 1].c_str(), sides[i / 2], sides[i / 2]});
    for (const PictureCase& p : pictures) {
        const auto bytes = embeddedAsset(p.name);
        check(!bytes.empty() && readFile(assets + p.file) == asString(bytes),
              std::string(p.name) + " is linked with the file's bytes");
        const auto img = decodeJpeg(bytes);
        // Three bytes per pixel with no padding between rows: 170 x 129 must give exactly 65790
        // bytes, though a row of 510 bytes is not a multiple of four.
        check(img && img->width == p.width && img->height == p.height &&
                  img->pixels.size() == static_cast<std::size_t>(p.width) * p.height * 3,
              std::string(p.name) + " decodes at its size");
        if (!img) continue;
        std::string name = p.name;
        // A name such as "wonder/Eiffel" would otherwise point into a subfolder of the output
        // folder.
        for (char& c : name)
            if (c == '/') c = '_';
        char header[64];
        std::snprintf(header, sizeof header, "P6\n%d %d\n255\n", img->width, img->height);
        // The pixel string is built with an explicit length, because zero bytes in the picture
        // would end a plain C string.
        writeFile(out + name + ".ppm",
                  header + std::string(reinterpret_cast<const char*>(img->pixels.data()), img->pixels.size()));
    }

    gCase = "bad jpeg";
    const std::string good = asString(embeddedAsset("dialog"));
    std::string flipped = good;
    // Inverting the bits guarantees that each of the 64 bytes really changes. Starting a third of
    // the way in leaves the beginning of the file intact.
    for (std::size_t i = flipped.size() / 3; i < flipped.size() / 3 + 64 && i < flipped.size(); ++i)
        flipped[i] = static_cast<char>(~flipped[i]);
    struct BadCase {
        const char* name;
        std::string bytes;
        // False where the decoder may either refuse the data or return a picture; then only the
        // consistency of an accepted picture is checked.
        bool mustFail;
    };
    const std::vector<BadCase> bad{
        {"empty", "", true},
        {"three bytes", "\xFF\xD8\xFF", true},
        {"marker then garbage", std::string("\xFF\xD8\xFF\xE0") + std::string(200, '\x5A'), true},
        {"PNG", std::string("\x89PNG\r\n\x1a\n") + std::string(100, '\0'), true},
        {"header only", good.substr(0, 300), true},
        {"half a file", good.substr(0, good.size() / 2), true},
        {"all but the end marker", good.substr(0, good.size() - 2), true},
        {"corrupt middle", flipped, false},
    };
    for (const BadCase& b : bad) {
        const auto img = decodeJpeg({reinterpret_cast<const std::byte*>(b.bytes.data()), b.bytes.size()});
        if (b.mustFail) check(!img.has_value(), std::string(b.name) + ": rejected");
        // Whatever a damaged stream yields must be a consistent picture, never a crash.
        if (img)
            check(img->width > 0 && img->height > 0 &&
                      img->pixels.size() == static_cast<std::size_t>(img->width) * img->height * 3,
                  std::string(b.name) + ": consistent when accepted");
    }
}

// Checks the 12-pixel font by itself first, then uses it as the yardstick for the double-density
// one.
void fontChecks(const std::string& out) {
    gCase = "system font";
    const BitmapFont f = rasterizeSystemFont("sans-serif", 12, true);
    const auto isSide = [](int v) { return v == 64 || v == 128 || v == 256 || v == 512; };
    check(isSide(f.glyphs.width) && isSide(f.glyphs.height), "picture sides are 64..512 powers of two");
    check(f.glyphs.coverage.size() == static_cast<std::size_t>(f.glyphs.width) * f.glyphs.height, "coverage size");
    check(f.charHeight >= 12 && f.charHeight <= 24, "a 12-pixel face plus 2: " + std::to_string(f.charHeight));
    check(f.widths['M'] > f.widths['i'] && f.widths['i'] > 0 && f.widths[' '] > 0, "proportional widths");
    // The cell width comes from the widest of three characters plus 2. With widths of 11, 13 and 7
    // it would be 15.
    check(f.charWidth == std::max({f.widths['M'], f.widths['W'], f.widths['_']}) + 2, "CharWidth rule");
    // Ink inside the cell of "M", and none in the row of pixels above the first cell row.
    const GlyphRect& m = f.rects['M'];
    // Rectangles are fractions of the picture, with the vertical measured from the bottom, while
    // coverage rows run from the top. In a picture 256 high, a top of 0.75 is row 64.
    const int x0 = static_cast<int>(m.left * f.glyphs.width), x1 = static_cast<int>(m.right * f.glyphs.width);
    const int y0 = static_cast<int>((1 - m.top) * f.glyphs.height),
              y1 = static_cast<int>((1 - m.bottom) * f.glyphs.height);
    int ink = 0;
    // Counts pixels covered by more than about half, so faint edge pixels do not pass for a glyph.
    for (int y = y0; y < y1 && y < f.glyphs.height; ++y)
        for (int x = x0; x < x1 && x < f.glyphs.width; ++x) ink += f.glyphs.coverage[y * f.glyphs.width + x] > 128;
    check(ink >= 10, "the M cell holds a glyph");
    char header[64];
    std::snprintf(header, sizeof header, "P5\n%d %d\n255\n", f.glyphs.width, f.glyphs.height);
    writeFile(out + "system_font.pgm",
              header + std::string(reinterpret_cast<const char*>(f.glyphs.coverage.data()), f.glyphs.coverage.size()));
    check(rasterizeSystemFont("sans-serif", 0, true).glyphs.coverage.empty(), "a zero height gives no font");

    // Its version for high-DPI screens: every metric doubled, each glyph's ink about where the
    // small one has it, and on average closely.
    gCase = "dense system font";
    // A copy takes the dense font, and f stays as it was for the comparisons below.
    BitmapFont font = f;
    check(attachDenser(font, rasterizeDenserSystemFont("sans-serif", 12, true, f)), "cells and widths doubled");
    if (!font.denser) return;
    const BitmapFont& dense = *font.denser;
    double sumX = 0, sumY = 0;
    int glyphs = 0;
    // Covers the 93 codes from "!" to "}"; the space is left out because it has no ink.
    for (int c = 33; c <= 125; ++c) {
        const auto a = velmora::testing::glyphInk(f, static_cast<unsigned char>(c));
        const auto b = velmora::testing::glyphInk(dense, static_cast<unsigned char>(c));
        if (a.total < 255) continue;
        // Dense positions are halved to bring them to the small font's scale: 13 against 6 gives
        // an offset of 0.5.
        const double dx = b.x / 2 - a.x, dy = b.y / 2 - a.y;
        const std::string what = std::string("character ") + static_cast<char>(c);
        // Doubling both directions gives four times the area. The range is wide, so 1000 in the
        // small font allows anything between 2500 and 6000.
        check(b.total > 2.5 * a.total && b.total < 6.0 * a.total, what + ": about four times the ink");
        // A raster face's larger size is a drawing of its own, not the small one enlarged.
        check(std::abs(dx) < 1.25 && std::abs(dy) < 1.25, what + ": ink in place (" + std::to_string(dx) + ", " +
                                                                std::to_string(dy) + ")");
        sumX += dx, sumY += dy, ++glyphs;
    }
    check(glyphs > 80, "glyphs with ink: " + std::to_string(glyphs));
    // The offsets keep their signs, so scattered differences cancel out while a common shift does
    // not: 0.5 on every glyph would pass the check for each one but fail here. The guard avoids
    // dividing by zero, since the check above does not stop the function.
    if (glyphs > 0)
        check(std::abs(sumX / glyphs) < 0.2 && std::abs(sumY / glyphs) < 0.2,
              "mean offset " + std::to_string(sumX / glyphs) + ", " + std::to_string(sumY / glyphs));
    std::snprintf(header, sizeof header, "P5\n%d %d\n255\n", dense.glyphs.width, dense.glyphs.height);
    writeFile(out + "system_font_2x.pgm", header + std::string(reinterpret_cast<const char*>(dense.glyphs.coverage.data()),
                                                               dense.glyphs.coverage.size()));
}

// The globe's dense maps are decoded and baked on another thread: the work must run there, COM
// and the imaging component included, and be done once wait() returns.
void backgroundWorkChecks() {
    gCase = "background work";
    const DWORD caller = GetCurrentThreadId();
    const auto here = decodeJpeg(embeddedAsset("Day_4x"));
    // Four times the 1024 x 512 of "Day" in each direction. This decode is also the reference for
    // the one on the other thread.
    check(here && here->width == 4096 && here->height == 2048, "the 4x day map decodes on the main thread");
    // Starts as the caller's id, so work that never ran would fail the thread check below.
    DWORD worker = caller;
    std::optional<RgbImage> there;
    {
        // The work writes to worker and there by reference, so both are declared outside this
        // block and outlive it.
        BackgroundWork work([&] {
            worker = GetCurrentThreadId();
            Sleep(200);  // still running when the caller goes on
            there = decodeJpeg(embeddedAsset("Day_4x"));
        });
        check(!there, "the constructor returns before the work is done");
        // Must come before worker and there are examined, as the other thread writes them.
        work.wait();
        check(worker != caller, "the work runs on a thread of its own");
        check(there && here && there->pixels == here->pixels, "a decode on that thread gives the same pixels");
    }
    // The inner block ends without a call to wait(), so only the destructor can make the caller
    // wait out the 100 ms until done is set.
    bool done = false;
    { BackgroundWork work([&] { Sleep(100); done = true; }); }
    check(done, "the destructor waits for the work");
}

}  // namespace win32_checks
