// rasterizeSystemFont on Windows: GDI draws the glyphs into a DIB section.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "scene/system_font.h"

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

}  // namespace

BitmapFont rasterizeSystemFont(const std::string& family, int pixelHeight, bool bold) {
    BitmapFont font;
    if (pixelHeight <= 0 || pixelHeight > 256) return font;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return font;
    HFONT hfont = chooseFont(dc, family, pixelHeight, bold);
    if (!hfont) {
        DeleteDC(dc);
        return font;
    }
    HGDIOBJ oldFont = SelectObject(dc, hfont);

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
    HBITMAP dib = nullptr;
    void* bits = nullptr;
    if (pw > 0 && packGlyphCells(font, 32, 125, pw, ph, &origins)) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = pw;
        bi.bmiHeader.biHeight = -ph;  // top row first
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    }
    if (!dib || !bits) {
        SelectObject(dc, oldFont);
        DeleteObject(hfont);
        DeleteDC(dc);
        return BitmapFont{};
    }
    HGDIOBJ oldBitmap = SelectObject(dc, dib);
    std::memset(bits, 0, static_cast<std::size_t>(pw) * ph * 4);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_TOP | TA_LEFT);
    for (int c = 33; c <= 125; ++c) {
        if (font.widths[c] <= 0) continue;
        const auto [x, y] = origins[c];
        // Clipped to the glyph's own cell so that overhangs never bleed into a neighbour.
        const RECT cell{x, y, x + font.widths[c] + 2, y + font.charHeight};
        const char ch = static_cast<char>(c);
        ExtTextOutA(dc, x + 1, y + 1, ETO_CLIPPED, &cell, &ch, 1, nullptr);
    }
    GdiFlush();
    font.glyphs.width = pw;
    font.glyphs.height = ph;
    font.glyphs.coverage.resize(static_cast<std::size_t>(pw) * ph);
    const auto* px = static_cast<const std::uint8_t*>(bits);
    for (std::size_t i = 0; i < font.glyphs.coverage.size(); ++i)
        font.glyphs.coverage[i] = static_cast<std::uint8_t>((px[4 * i] + px[4 * i + 1] + px[4 * i + 2]) / 3);
    font.generation = 1;

    SelectObject(dc, oldBitmap);
    DeleteObject(dib);
    SelectObject(dc, oldFont);
    DeleteObject(hfont);
    DeleteDC(dc);
    return font;
}

}  // namespace velmora
