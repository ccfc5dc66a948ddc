// Text setting for the asset generator, through FreeType.
#pragma once

#include "raster.h"

#include <map>
#include <string>

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

namespace art {

// One line of text as a coverage map. The map has `pad` clear pixels on
// every side; the pen started at x = pad and the baseline is row `baseline`.
struct TextLine {
    Gray cov;
    int baseline = 0;
    int width = 0; // advance width of the text, without the padding
    int ascent = 0;
    int descent = 0;
};

class Typesetter {
public:
    Typesetter() = default;
    ~Typesetter();
    Typesetter(const Typesetter&) = delete;
    Typesetter& operator=(const Typesetter&) = delete;

    // `fontDir` holds the DejaVu faces. False (with a message) when FreeType
    // or a face can't be opened.
    bool Open(const std::string& fontDir);

    // `face` is a file name inside the font folder, e.g. "DejaVuSans-Bold.ttf".
    // `tracking` adds pixels between letters.
    TextLine Render(const std::string& face, int pixelSize, const std::string& text, int pad = 2,
                    int tracking = 0);
    FT_Face Face(const std::string& face);

private:
    FT_Library lib_ = nullptr;
    std::string dir_;
    std::map<std::string, FT_Face> faces_;
};

} // namespace art
