// SPDX-License-Identifier: MIT
// rasterizeSystemFont on Windows: GDI draws the glyphs into a DIB section.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/system_font.h"
#include "scene/bitmap_font.h"

namespace velmora {

namespace {

// The declared face first; where it is missing, its TrueType successor.
constexpr const char* kFallbackFaces[] = {"MS Sans Serif", "Microsoft Sans Serif"};

HFONT createFont(const char* face, int pixelHeight, bool bold) {
    return CreateFontA(-pixelHeight, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

// GDI always hands back some font; this tells whether it is the face that was asked for.
bool hasFace(HDC dc, HFONT font, const char* face) {
    HGDIOBJ old = SelectObject(dc, font);
    char actual[LF_FACESIZE] = {};
    GetTextFaceA(dc, LF_FACESIZE, actual);
    SelectObject(dc, old);
    return lstrcmpiA(actual, face) == 0;
}

// The first candidate the system really has; otherwise the font mapper's choice for the last.
HFONT chooseFont(HDC dc, const std::string& family, int pixelHeight, bool bold) {
    std::vector<std::string> faces;
    // "sans-serif" is the portable code's generic name, which GDI does not know.
    if (!family.empty() && family != "sans-serif") faces.push_back(family);
    for (const char* f : kFallbackFaces) faces.emplace_back(f);
    HFONT font = nullptr;
    for (const std::string& face : faces) {
        if (font) DeleteObject(font);
        font = createFont(face.c_str(), pixelHeight, bold);
        if (font && hasFace(dc, font, face.c_str())) return font;
    }
    return font;
}

int textWidth(HDC dc, const char* text, int length) {
    SIZE size{};
    return GetTextExtentPoint32A(dc, text, length, &size) ? static_cast<int>(size.cx) : 0;
}

// A memory DC with a 32-bit top-down DIB section of the picture's size selected, and the
// system font chosen for it; everything released with it.
class GlyphCanvas {
public:
    GlyphCanvas(const std::string& family, int pixelHeight, bool bold) {
        dc_ = CreateCompatibleDC(nullptr);
        if (dc_) font_ = chooseFont(dc_, family, pixelHeight, bold);
        if (font_) oldFont_ = SelectObject(dc_, font_);
    }
    ~GlyphCanvas() {
        if (oldBitmap_) SelectObject(dc_, oldBitmap_);
        if (dib_) DeleteObject(dib_);
        if (oldFont_) SelectObject(dc_, oldFont_);
        if (font_) DeleteObject(font_);
        if (dc_) DeleteDC(dc_);
    }
    GlyphCanvas(const GlyphCanvas&) = delete;
    GlyphCanvas& operator=(const GlyphCanvas&) = delete;

    bool usable() const { return font_ != nullptr; }
    HDC dc() const { return dc_; }
    // Replaces the font by the same family at another height.
    bool setFont(const std::string& family, int pixelHeight, bool bold) {
        HFONT font = chooseFont(dc_, family, pixelHeight, bold);
        if (!font) return false;
        SelectObject(dc_, font);
        DeleteObject(font_);
        font_ = font;
        return true;
    }
    // White on black: the text colour and a cleared picture.
    bool makePicture(int width, int height) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = width;
        bi.bmiHeader.biHeight = -height;  // top row first
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        dib_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits_, nullptr, 0);
        if (!dib_ || !bits_) return false;
        oldBitmap_ = SelectObject(dc_, dib_);
        std::memset(bits_, 0, static_cast<std::size_t>(width) * height * 4);
        SetTextColor(dc_, RGB(255, 255, 255));
        SetBkMode(dc_, TRANSPARENT);
        return true;
    }
    // The picture as grey coverage, the mean of its RGB.
    void readCoverage(GlyphImage& out) const {
        GdiFlush();
        out.coverage.resize(static_cast<std::size_t>(out.width) * out.height);
        const auto* px = static_cast<const std::uint8_t*>(bits_);
        for (std::size_t i = 0; i < out.coverage.size(); ++i)
            out.coverage[i] = static_cast<std::uint8_t>((px[4 * i] + px[4 * i + 1] + px[4 * i + 2]) / 3);
    }

private:
    HDC dc_ = nullptr;
    HFONT font_ = nullptr;
    HGDIOBJ oldFont_ = nullptr;
    HBITMAP dib_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    void* bits_ = nullptr;
};

}  // namespace

BitmapFont rasterizeSystemFont(const std::string& family, int pixelHeight, bool bold) {
    BitmapFont font;
    if (pixelHeight <= 0 || pixelHeight > 256) return font;
    GlyphCanvas canvas(family, pixelHeight, bold);
    if (!canvas.usable()) return font;
    HDC dc = canvas.dc();

    font.charWidth = std::max({textWidth(dc, "M", 1), textWidth(dc, "W", 1), textWidth(dc, "_", 1)}) + 2;
    SIZE sample{};
    GetTextExtentPoint32A(dc, "\"_pI|,", 6, &sample);
    font.charHeight = static_cast<int>(sample.cy) + 2;
    for (int c = 32; c <= 125; ++c) {
        const char ch = static_cast<char>(c);
        font.widths[c] = textWidth(dc, &ch, 1);
    }

    auto [pw, ph] = choosePictureSize(font, 32, 125);
    std::vector<std::pair<int, int>> origins;
    if (pw == 0 || !packGlyphCells(font, 32, 125, pw, ph, &origins) || !canvas.makePicture(pw, ph))
        return BitmapFont{};
    SetTextAlign(dc, TA_TOP | TA_LEFT);
    for (int c = 33; c <= 125; ++c) {
        if (font.widths[c] <= 0) continue;
        const auto [x, y] = origins[c];
        // Clipped to the glyph's own cell so that overhangs never bleed into a neighbour.
        const RECT cell{x, y, x + font.widths[c] + 2, y + font.charHeight};
        const char ch = static_cast<char>(c);
        ExtTextOutA(dc, x + 1, y + 1, ETO_CLIPPED, &cell, &ch, 1, nullptr);
    }
    font.glyphs.width = pw;
    font.glyphs.height = ph;
    canvas.readCoverage(font.glyphs);
    font.generation = 1;
    return font;
}

BitmapFont rasterizeDenserSystemFont(const std::string& family, int pixelHeight, bool bold, const BitmapFont& base) {
    if (pixelHeight <= 0 || pixelHeight > 128) return BitmapFont{};
    GlyphCanvas canvas(family, pixelHeight, bold);
    if (!canvas.usable()) return BitmapFont{};
    // Base's glyphs hang from one pixel below their cell's top: its baseline, doubled.
    TEXTMETRICA metrics{};
    if (!GetTextMetricsA(canvas.dc(), &metrics)) return BitmapFont{};
    const int baseline = 2 * (1 + static_cast<int>(metrics.tmAscent));
    std::vector<std::pair<int, int>> origins;
    BitmapFont dense = doubledCells(base, 32, 125, origins);
    if (dense.glyphs.width <= 0) return dense;
    if (!canvas.setFont(family, 2 * pixelHeight, bold) || !canvas.makePicture(dense.glyphs.width, dense.glyphs.height))
        return BitmapFont{};
    HDC dc = canvas.dc();
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    for (int c = 33; c <= 125; ++c) {
        const int box = dense.widths[c];
        if (box <= 0) continue;
        const char ch = static_cast<char>(c);
        // Measured separately, the larger advance may differ from the doubled one by a pixel or
        // two: the glyph is centred in its doubled box.
        const int shift = (box - textWidth(dc, &ch, 1)) / 2;
        const auto [x, y] = origins[c];
        const RECT cell{x, y, x + box + 2, y + dense.charHeight};
        ExtTextOutA(dc, x + 1 + shift, y + baseline, ETO_CLIPPED, &cell, &ch, 1, nullptr);
    }
    canvas.readCoverage(dense.glyphs);
    return dense;
}

}  // namespace velmora
