// SPDX-License-Identifier: MIT
#include "scene/bitmap_font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/numerics.h"

namespace velmora {

namespace {

// Turns stored font bytes into a glyph picture with metrics, packs glyph cells into a picture, and
// lays text out as textured quads. Parsing walks the bytes through a small cursor whose reads
// check no bounds, so callers ask has() first. Packing writes texture rectangles from the widths;
// layout copies those rectangles into quads, and the ink rectangles worked out from the coverage
// later let a quad shrink to what it shows. A double-density font goes the same way: doubled
// metrics are packed into an empty picture, and the result is attached only if its metrics match.
class Reader {
public:
    explicit Reader(std::span<const std::byte> b) : bytes_(b) {}
    // The position is compared first because seek() may put it past the end, where the unsigned
    // subtraction would wrap to a huge count.
    bool has(std::size_t n) const { return pos_ <= bytes_.size() && bytes_.size() - pos_ >= n; }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        // Assembles the value low byte first, whatever the host's byte order: 28 00 00 00 in hex
        // gives 40.
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(bytes_[pos_ + i]) << (8 * i);
        pos_ += 4;
        return v;
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::uint16_t u16() {
        auto v = static_cast<std::uint16_t>(static_cast<unsigned>(bytes_[pos_]) |
                                            (static_cast<unsigned>(bytes_[pos_ + 1]) << 8));
        pos_ += 2;
        return v;
    }
    float f32() {
        std::uint32_t v = u32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    std::size_t pos() const { return pos_; }
    void seek(std::size_t p) { pos_ = p; }
    // Takes an index from the start of the bytes and leaves the cursor where it is.
    std::uint8_t at(std::size_t i) const { return static_cast<std::uint8_t>(bytes_[i]); }

private:
    std::span<const std::byte> bytes_;
    std::size_t pos_ = 0;
};

constexpr int kMaxSide = 4096;

// Reads the BMP at the start of the bytes into grey coverage; sets the reader after its pixels.
bool readGlyphBmp(Reader& r, GlyphImage& out) {
    // 54 bytes are the 14-byte file header plus the smallest accepted info header of 40, which
    // covers each fixed field read below.
    if (!r.has(54)) return false;
    if (r.at(0) != 'B' || r.at(1) != 'M') return false;
    r.seek(10);
    std::uint32_t pixelOffset = r.u32();
    std::uint32_t infoSize = r.u32();
    std::int32_t width = r.i32();
    std::int32_t height = r.i32();
    std::uint16_t planes = r.u16();
    std::uint16_t bpp = r.u16();
    std::uint32_t compression = r.u32();
    std::uint32_t sizeImage = r.u32();
    r.u32();  // resolution
    r.u32();
    std::uint32_t clrUsed = r.u32();
    if (infoSize < 40 || planes != 1 || compression != 0) return false;
    if (bpp != 24 && bpp != 32 && bpp != 8) return false;
    bool bottomUp = height > 0;
    // A negative height marks rows stored top first. Widening before the negation matters because
    // the lowest 32-bit value has no positive counterpart.
    std::int64_t h = height > 0 ? height : -static_cast<std::int64_t>(height);
    if (width <= 0 || width > kMaxSide || h <= 0 || h > kMaxSide) return false;
    // BMP rows are padded to whole 4-byte words: 5 pixels at 24 bits are 120 bits, which round up
    // to 16 bytes.
    std::size_t stride = ((static_cast<std::size_t>(width) * bpp + 31) / 32) * 4;
    std::uint64_t palette = 0;
    // A colour count of zero stands for the full 256 entries. The 64-bit factor keeps a huge count
    // from wrapping.
    if (bpp == 8) palette = (clrUsed == 0 ? 256u : clrUsed) * 4ull;
    std::uint64_t headerEnd = 14ull + infoSize + palette;
    // An offset that points into the headers or palette is raised to their end, so pixels are not
    // read from there.
    std::uint64_t pixelsAt = pixelOffset >= headerEnd ? pixelOffset : headerEnd;
    std::uint64_t need = static_cast<std::uint64_t>(stride) * h;
    // Uncompressed files may leave the image size zero. A larger size than needed is accepted and
    // its extra bytes are skipped, because the metrics start after them.
    std::uint64_t imageBytes = sizeImage != 0 ? sizeImage : need;
    if (imageBytes < need) return false;
    if (!r.has(0) || pixelsAt + imageBytes > SIZE_MAX) return false;
    // Checks the whole image on a copy of the cursor. Passing it covers the palette too, which
    // ends at or before the pixels, so the loops below read without further checks.
    Reader probe = r;
    probe.seek(0);
    if (!probe.has(static_cast<std::size_t>(pixelsAt + imageBytes))) return false;
    GlyphImage img;
    img.width = width;
    img.height = static_cast<int>(h);
    img.coverage.resize(static_cast<std::size_t>(width) * img.height);
    for (int y = 0; y < img.height; ++y) {
        std::size_t srcRow = bottomUp ? static_cast<std::size_t>(img.height - 1 - y) : static_cast<std::size_t>(y);
        std::size_t base = static_cast<std::size_t>(pixelsAt) + srcRow * stride;
        for (int x = 0; x < width; ++x) {
            unsigned v;
            if (bpp == 8) {
                unsigned idx = r.at(base + x);
                std::size_t pe = 14 + infoSize + idx * 4;
                // An index past the stored palette reads as no coverage: with 16 colours the
                // palette has 64 bytes, so index 15 ends exactly at 64 and index 16 is refused.
                v = (idx * 4 + 4 <= palette) ? (r.at(pe) + r.at(pe + 1) + r.at(pe + 2)) / 3u : 0u;
            } else {
                std::size_t px = base + static_cast<std::size_t>(x) * (bpp / 8);
                // The mean does not depend on the channel order, and the fourth byte of a 32-bit
                // pixel is ignored.
                v = (r.at(px) + r.at(px + 1) + r.at(px + 2)) / 3u;
            }
            img.coverage[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(v);
        }
    }
    out = std::move(img);
    // Leaves the cursor on the first metric, where parseStoredFont carries on.
    r.seek(static_cast<std::size_t>(pixelsAt + imageBytes));
    return true;
}

}  // namespace

std::optional<BitmapFont> parseStoredFont(std::span<const std::byte> bytes) {
    Reader r(bytes);
    BitmapFont font;
    if (!readGlyphBmp(r, font.glyphs)) return std::nullopt;
    if (!r.has(12)) return std::nullopt;
    std::int32_t cw = r.i32(), ch = r.i32(), n = r.i32();
    // Bounds both the writes into the 256 rectangles and the size computed from n below.
    if (n < 0 || n > 256) return std::nullopt;
    // A cell larger than any glyph picture we accept is damage, and would overflow the layout.
    if (cw > kMaxSide || ch > kMaxSide) return std::nullopt;
    // One check for the rest of the file: 16 bytes per rectangle, the 4-byte count and 256 widths
    // of 4 bytes. With n = 256 that is 5124 bytes.
    if (!r.has(static_cast<std::size_t>(n) * 16 + 4 + 256 * 4)) return std::nullopt;
    font.charWidth = cw < 2 ? 1 : cw;
    font.charHeight = ch < 2 ? 1 : ch;
    // Codes from n upwards keep their zero rectangles. A rectangle with a non-finite edge is
    // zeroed as well, so inkRects finds it empty instead of converting NaN or infinity to int.
    for (int i = 0; i < n; ++i) {
        GlyphRect g;
        g.left = r.f32();
        g.top = r.f32();
        g.right = r.f32();
        g.bottom = r.f32();
        if (!std::isfinite(g.left) || !std::isfinite(g.top) || !std::isfinite(g.right) || !std::isfinite(g.bottom))
            g = {};
        font.rects[i] = g;
    }
    r.i32();  // count of widths, always 256
    for (int i = 0; i < 256; ++i) {
        std::int32_t w = r.i32();
        // A width beyond the picture cannot be a glyph; treat it as absent rather than overflow.
        font.widths[i] = (w < 0 || w > kMaxSide) ? 0 : w;
    }
    font.loadedFromFile = true;
    return font;
}

// Fills rows from the top left, each glyph in a cell two pixels wider than itself. The codes must
// lie in 0..255, and on failure the rectangles already written stay changed, so callers try sizes
// on a copy or discard the font.
bool packGlyphCells(BitmapFont& font, int first, int last, int pw, int ph,
                    std::vector<std::pair<int, int>>* origins) {
    int x = 0, y = 0;
    if (origins) origins->assign(256, {-1, -1});
    for (int c = first; c <= last; ++c) {
        int w = font.widths[c];
        int cell = w + 2;
        // Starts a new row when the cell would cross the right edge. Cells of 32 in a picture 64
        // wide go two to a row, as an exact fit is allowed.
        if (x + cell > pw) {
            x = 0;
            y += font.charHeight;
        }
        // Tested after the wrap, so it catches both a cell wider than the picture and a row that
        // runs below it.
        if (cell > pw || y + font.charHeight > ph) return false;
        // The glyph starts one pixel into its cell, and its edges are drawn in by 0.05 pixel. For
        // width 10 at x = 0 the rectangle runs from 1.05 to 10.95. Rows count down while v counts
        // up, hence the subtraction from ph.
        font.rects[c] = {static_cast<float>((x + 1.05) / pw), static_cast<float>((ph - (y + 0.05)) / ph),
                         static_cast<float>((x + w + 0.95) / pw),
                         static_cast<float>((ph - (y + font.charHeight - 0.05)) / ph)};
        if (origins) (*origins)[c] = {x, y};
        x += cell;
    }
    return true;
}

std::pair<int, int> choosePictureSize(const BitmapFont& font, int first, int last) {
    static constexpr int kSides[] = {64, 128, 256, 512};
    std::pair<int, int> best{0, 0};
    long bestArea = 0;
    int bestDiff = 0;
    for (int w : kSides)
        for (int h : kSides) {
            BitmapFont probe = font;
            if (!packGlyphCells(probe, first, last, w, h)) continue;
            long area = static_cast<long>(w) * h;
            int diff = w > h ? w - h : h - w;
            // On equal area the smaller difference of sides wins, so 128 by 128 replaces 64 by
            // 256. On a full tie the first one tried stays, so 64 by 128 is kept over 128 by 64.
            if (best.first == 0 || area < bestArea || (area == bestArea && diff < bestDiff)) {
                best = {w, h};
                bestArea = area;
                bestDiff = diff;
            }
        }
    return best;
}

BitmapFont doubledCells(const BitmapFont& base, int first, int last, std::vector<std::pair<int, int>>& origins) {
    BitmapFont dense;
    if (base.glyphs.width <= 0 || base.glyphs.height <= 0) return dense;
    dense.charWidth = 2 * base.charWidth;
    dense.charHeight = 2 * base.charHeight;
    dense.hSpace = 2 * base.hSpace;
    dense.vSpace = 2 * base.vSpace;
    for (std::size_t c = 0; c < base.widths.size(); ++c) dense.widths[c] = 2 * base.widths[c];
    const auto [pw, ph] = choosePictureSize(dense, first, last);
    // choosePictureSize packs only copies, so the chosen size is packed again here to fill the
    // rectangles and origins. A failure returns a fresh font, whose zero picture width
    // attachDenser refuses.
    if (pw == 0 || !packGlyphCells(dense, first, last, pw, ph, &origins)) return BitmapFont{};
    dense.glyphs.width = pw;
    dense.glyphs.height = ph;
    dense.glyphs.coverage.assign(static_cast<std::size_t>(pw) * ph, 0);
    dense.generation = 1;
    return dense;
}

int measureLine(const BitmapFont& font, std::string_view line) {
    if (line.empty()) return 0;
    int w = 0;
    // The unsigned type keeps codes above 127 from becoming negative indices. Widths 5 and 7 with
    // a spacing of 1 add up to 14, and the last spacing comes off to give 13.
    for (unsigned char c : line) w += font.widths[c] + font.hSpace;
    return w - font.hSpace;
}

bool drawsEveryCharacter(const BitmapFont& font, std::string_view text) {
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // A space may have width 0, since layoutText only advances over it and makes no quad.
        if (c < 32 || (c != ' ' && font.widths[c] <= 0)) return false;
    }
    return true;
}

void layoutText(const BitmapFont& font, std::string_view text, TextAlignment alignment,
                TextLayout layout, std::vector<GlyphQuad>& out) {
    out.clear();
    if (text.empty()) return;
    // Measure lines up to each CR; the control codes in them draw nothing but count as the
    // measuring rule says (a LF has width 0 in every font of ours, adding only HSpace).
    auto lineWidth = [&](std::size_t start) {
        // After a trailing CR, start equals the text's length. The search then finds nothing and
        // the substring is empty, so that last line measures 0.
        std::size_t end = text.find('\r', start);
        return measureLine(font, text.substr(start, end == std::string_view::npos ? text.npos : end - start));
    };
    auto lineStart = [&](std::size_t start) -> double {
        switch (alignment) {
            case TextAlignment::Right: return -lineWidth(start);
            case TextAlignment::Center: return -static_cast<double>(roundHalfEven(lineWidth(start) / 2.0));
            default: return 0;
        }
    };
    int lines = 1;
    for (char c : text)
        if (c == '\r') ++lines;
    // Three lines of height 16 with a spacing of 1 make 3 * 17 - 1 = 50. Bottom layout starts at
    // 50 and the last line ends at 0; centred layout starts at 25.
    int block = lines * (font.charHeight + font.vSpace) - font.vSpace;
    double top = 0;
    if (layout == TextLayout::Center) top = static_cast<double>(roundHalfEven(block / 2.0));
    else if (layout == TextLayout::Bottom) top = block;
    double x = lineStart(0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r') {
            top -= font.charHeight + font.vSpace;
            // Each line is aligned by its own width, so the pen restarts from the line that begins
            // after the CR.
            x = lineStart(i + 1);
            continue;
        }
        if (c < 32) continue;
        int w = font.widths[c];
        if (c == ' ') {
            x += w + font.hSpace;
            continue;
        }
        if (w <= 0) continue;
        out.push_back({static_cast<float>(x), static_cast<float>(top), static_cast<float>(x + w),
                       static_cast<float>(top - font.charHeight), font.rects[c], c});
        x += w + font.hSpace;
    }
}

std::array<GlyphRect, 256> inkRects(const BitmapFont& font) {
    std::array<GlyphRect, 256> ink{};
    const int w = font.glyphs.width, h = font.glyphs.height;
    if (w <= 0 || h <= 0) return ink;
    for (std::size_t c = 0; c < ink.size(); ++c) {
        const GlyphRect& r = font.rects[c];
        // Texel coordinates of the rectangle's edges, across and down from the top-left.
        const double sl = r.left * w, sr = r.right * w, st = (1 - r.top) * h, sb = (1 - r.bottom) * h;
        if (!(sl < sr) || !(st < sb)) continue;
        // A sample at s reads texels floor(s - 0.5) and the next one.
        const int x0 = std::max(0, static_cast<int>(std::floor(sl - 0.5)));
        const int x1 = std::min(w - 1, static_cast<int>(std::floor(sr - 0.5)) + 1);
        const int y0 = std::max(0, static_cast<int>(std::floor(st - 0.5)));
        const int y1 = std::min(h - 1, static_cast<int>(std::floor(sb - 0.5)) + 1);
        // The bounds start inverted, so the first inked texel sets all four, and ix1 stays -1 when
        // there is none.
        int ix0 = w, ix1 = -1, iy0 = h, iy1 = -1;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (font.glyphs.coverage[static_cast<std::size_t>(y) * w + x]) {
                    ix0 = std::min(ix0, x);
                    ix1 = std::max(ix1, x);
                    iy0 = std::min(iy0, y);
                    iy1 = std::max(iy1, y);
                }
        // Sides whose samples stay inside the picture: the others may read wrapped texels.
        const bool left = sl >= 0.5, right = sr <= w - 0.5, top = st >= 0.5, bottom = sb <= h - 0.5;
        if (ix1 < 0) {
            // A blank glyph becomes empty only if no side can wrap. Otherwise it keeps its full
            // rectangle, as texels from the opposite edge might still show.
            if (left && right && top && bottom) ink[c] = {r.left, r.top, r.left, r.top};
            else ink[c] = r;
            continue;
        }
        // Samples read ink only for s in (ix0 - 0.5, ix1 + 1.5).
        GlyphRect k = r;
        // With ink starting at column 3, samples up to 2.5 read none of it, so the left edge can
        // move to 2.5 / w. The max keeps the result inside the glyph's own rectangle.
        if (left) k.left = std::max(r.left, static_cast<float>((ix0 - 0.5) / w));
        if (right) k.right = std::min(r.right, static_cast<float>((ix1 + 1.5) / w));
        if (top) k.top = std::min(r.top, static_cast<float>(1 - (iy0 - 0.5) / h));
        if (bottom) k.bottom = std::max(r.bottom, static_cast<float>(1 - (iy1 + 1.5) / h));
        ink[c] = k;
    }
    return ink;
}

bool trimToInk(GlyphQuad& q, const GlyphRect& ink) {
    const GlyphRect r = q.uv;
    if (!(ink.left < ink.right) || !(ink.bottom < ink.top)) return false;
    // A rectangle without extent would make the divisions below divide by zero, so the quad stays
    // whole.
    if (r.right == r.left || r.top == r.bottom) return true;
    // Local units per unit of texture coordinate; the new edges lie a hundredth of a unit
    // outside the ink's, so rounding never cuts a pixel that reads ink.
    const float du = (q.x1 - q.x0) / (r.right - r.left), dv = (q.y1 - q.y0) / (r.bottom - r.top);
    constexpr float kMargin = 0.01f;
    // A quad 10 wide over u 0.2 to 0.4 has du = 50. Ink from u = 0.25 moves the edge in by 2.5
    // less the margin, to 2.49. The max stops the margin from widening the quad.
    const float x0 = std::max(q.x0, q.x0 + (ink.left - r.left) * du - kMargin);
    const float x1 = std::min(q.x1, q.x0 + (ink.right - r.left) * du + kMargin);
    const float y0 = std::min(q.y0, q.y0 + (ink.top - r.top) * dv + kMargin);
    const float y1 = std::max(q.y1, q.y0 + (ink.bottom - r.top) * dv - kMargin);
    // The texture edges are worked out from the old corners, so they must be set before q.x0 and
    // q.y0 are overwritten.
    q.uv.left = r.left + (x0 - q.x0) / du;
    q.uv.right = r.left + (x1 - q.x0) / du;
    q.uv.top = r.top + (y0 - q.y0) / dv;
    q.uv.bottom = r.top + (y1 - q.y0) / dv;
    q.x0 = x0;
    q.x1 = x1;
    q.y0 = y0;
    q.y1 = y1;
    return true;
}

bool attachDenser(BitmapFont& font, BitmapFont dense) {
    if (dense.charHeight != 2 * font.charHeight || dense.glyphs.width <= 0) return false;
    for (std::size_t c = 0; c < font.widths.size(); ++c)
        if (dense.widths[c] != 2 * font.widths[c]) return false;
    // The spacings are set rather than compared, so a rasteriser's own values cannot make the two
    // fonts measure differently.
    dense.hSpace = 2 * font.hSpace;
    dense.vSpace = 2 * font.vSpace;
    // Dropping a nested version keeps the chain one level deep.
    dense.denser.reset();
    font.denser = std::make_shared<const BitmapFont>(std::move(dense));
    return true;
}

}  // namespace velmora
