// The HUD's glyph sheet: 256 x 128, 16 x 16 cells in 16 columns and 8 rows,
// code 32 in the top-left cell, codes 32..126 row by row. White texels whose
// alpha is the glyph coverage (the font is drawn additively, weighted by
// alpha). Every glyph keeps a clear one-pixel ring inside its cell, so the
// nearest-texel lookup of one cell never picks up a neighbour's ink.
#include "assets.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>

namespace art {

namespace {

constexpr int kSheetW = 256, kSheetH = 128, kCell = 16, kInner = kCell - 2;
const char* kFace = "DejaVuSansMono-Bold.ttf";

struct Extent {
    int top = 0, bottom = 0, width = 0;
};

// The tallest ascent, deepest descent and widest bitmap of codes 33..126.
Extent Measure(FT_Face f) {
    Extent e;
    for (int code = 33; code <= 126; ++code) {
        if (FT_Load_Char(f, FT_ULong(code), FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = f->glyph;
        e.top = std::max(e.top, g->bitmap_top);
        e.bottom = std::max(e.bottom, int(g->bitmap.rows) - g->bitmap_top);
        e.width = std::max(e.width, int(g->bitmap.width));
    }
    return e;
}

} // namespace

bool MakeFont(Typesetter& ts, const std::string& data) {
    FT_Face f = ts.Face(kFace);
    if (!f) return false;

    // The largest hinted size whose every glyph fits the 14 x 14 inside of a
    // cell; with this face that is 13 px (descenders included). The game
    // advances every glyph by the full 16-texel cell, so the glyphs are set
    // wider than their natural shape (x size 1.35 times the y size): the
    // letters fill their cells and a word still reads as a word.
    int size = 15;
    Extent e;
    for (; size > 6; --size) {
        FT_Set_Pixel_Sizes(f, FT_UInt(size * 1.35 + 0.5), FT_UInt(size));
        e = Measure(f);
        if (e.top + e.bottom <= kInner && e.width <= kInner) break;
    }
    // The baseline sits so that the ink block is centred in the inner rows.
    int baseline = 1 + (kInner - (e.top + e.bottom)) / 2 + e.top;

    std::vector<uint8_t> rgba(size_t(kSheetW) * kSheetH * 4, 0);
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;

    for (int code = 33; code <= 126; ++code) {
        if (FT_Load_Char(f, FT_ULong(code), FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = f->glyph;
        const FT_Bitmap& bm = g->bitmap;
        int index = code - 32;
        int cellX = (index % 16) * kCell, cellY = (index / 16) * kCell;
        int advance = int((g->advance.x + 32) >> 6);
        int x0 = 1 + (kInner - advance) / 2 + g->bitmap_left;
        x0 = std::clamp(x0, 1, 1 + kInner - int(bm.width));
        int y0 = std::clamp(baseline - g->bitmap_top, 1, 1 + kInner - int(bm.rows));
        for (unsigned r = 0; r < bm.rows; ++r)
            for (unsigned c = 0; c < bm.width; ++c) {
                int x = cellX + x0 + int(c), y = cellY + y0 + int(r);
                rgba[(size_t(y) * kSheetW + x) * 4 + 3] = bm.buffer[r * bm.pitch + c];
            }
    }
    return WriteTga32(data + "/Font/baseFont.tga", kSheetW, kSheetH, rgba);
}

} // namespace art
