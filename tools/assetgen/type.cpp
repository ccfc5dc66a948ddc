/*
 * Sets single lines of text as coverage maps, with FreeType faces from one font folder. Open has
 * to succeed before Render can draw: it starts the library and fills a cache of faces by file
 * name, which Render then reads through Face. Render goes over the text twice, first to find the
 * pens and so the size of the map, then to draw the glyphs at those pens.
 */
#include "type.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>

namespace art {

Typesetter::~Typesetter() {
    // Faces belong to the library and have to be closed while it still exists.
    for (auto& f : faces_) FT_Done_Face(f.second);
    if (lib_) FT_Done_FreeType(lib_);
}

bool Typesetter::Open(const std::string& fontDir) {
    dir_ = fontDir;
    if (FT_Init_FreeType(&lib_) != 0) {
        lib_ = nullptr;
        std::fprintf(stderr, "tarvel-assetgen: FreeType would not start\n");
        return false;
    }
    // The faces the art is set in, all in fonts-dejavu-core: opened now so
    // a missing one stops the run before anything is written.
    static const char* kFaces[] = {"DejaVuSansMono-Bold.ttf", "DejaVuSans.ttf",
                                   "DejaVuSans-Bold.ttf"};
    for (const char* name : kFaces)
        if (!Face(name)) return false;
    return true;
}

// The typesetter owns the face it returns, which lives until the destructor. A failed open is not
// cached, so asking again tries the file again.
FT_Face Typesetter::Face(const std::string& face) {
    auto it = faces_.find(face);
    if (it != faces_.end()) return it->second;
    if (!lib_) return nullptr;
    FT_Face f = nullptr;
    std::string path = dir_ + "/" + face;
    if (FT_New_Face(lib_, path.c_str(), 0, &f) != 0) {
        std::fprintf(stderr, "tarvel-assetgen: cannot open font %s\n", path.c_str());
        return nullptr;
    }
    faces_[face] = f;
    return f;
}

TextLine Typesetter::Render(const std::string& face, int pixelSize, const std::string& text,
                            int pad, int tracking) {
    TextLine line;
    FT_Face f = Face(face);
    if (!f) return line;
    FT_Set_Pixel_Sizes(f, 0, FT_UInt(pixelSize));
    // FreeType metrics count 64 units to the pixel; adding 63 rounds up, so 900 gives 963 >> 6 =
    // 15 rows. The descender is negative below the baseline, hence the sign change.
    line.ascent = int((f->size->metrics.ascender + 63) >> 6);
    line.descent = int((-f->size->metrics.descender + 63) >> 6);

    // First pass: the pen positions, with kerning.
    std::vector<long> pens;
    long pen = 0;
    FT_UInt prev = 0;
    bool kern = FT_HAS_KERNING(f);
    for (unsigned char ch : text) {
        FT_UInt gi = FT_Get_Char_Index(f, ch);
        if (kern && prev && gi) {
            FT_Vector k;
            FT_Get_Kerning(f, prev, gi, FT_KERNING_DEFAULT, &k);
            pen += k.x;
        }
        pens.push_back(pen);
        if (FT_Load_Glyph(f, gi, FT_LOAD_DEFAULT) == 0) pen += f->glyph->advance.x;
        pen += long(tracking) * 64;
        prev = gi;
    }
    // The loop adds tracking after the last letter too, so one is taken back: two advances of 640
    // with tracking 2 make 1536 - 128 = 1408, or 22 pixels.
    line.width = int((pen - long(tracking) * 64 + 63) >> 6);
    line.baseline = pad + line.ascent;
    line.cov = Gray(line.width + 2 * pad + 2, line.ascent + line.descent + 2 * pad);

    // Second pass: the glyph bitmaps, at whole-pixel pen positions so the
    // hinted stems stay crisp.
    for (size_t i = 0; i < text.size(); ++i) {
        FT_UInt gi = FT_Get_Char_Index(f, (unsigned char)text[i]);
        if (FT_Load_Glyph(f, gi, FT_LOAD_DEFAULT) != 0) continue;
        if (FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
        const FT_Bitmap& bm = f->glyph->bitmap;
        // Adding half a pixel rounds the pen to the nearest column: 100 units become 132 >> 6 = 2.
        int ox = pad + int((pens[i] + 32) >> 6) + f->glyph->bitmap_left;
        int oy = line.baseline - f->glyph->bitmap_top;
        for (unsigned r = 0; r < bm.rows; ++r)
            for (unsigned c = 0; c < bm.width; ++c) {
                int x = ox + int(c), y = oy + int(r);
                if (x < 0 || y < 0 || x >= line.cov.w || y >= line.cov.h) continue;
                double v = bm.buffer[r * bm.pitch + c] / 255.0;
                double& d = line.cov.At(x, y);
                // Where neighbouring glyphs overlap, the stronger coverage wins; a sum could pass
                // 1.
                d = v > d ? v : d;
            }
    }
    return line;
}

} // namespace art
