// tarvel-assetgen OUTDIR [--summary]
//
// Writes the game's whole Data/ tree under OUTDIR: the font sheet, the
// cursor strip, the logo slides, the menu pictures, the control-panel atlas
// and the level plates. The output depends on nothing but this program and
// the DejaVu fonts, so two runs give the same bytes. --summary prints the
// average colour of every picture's shown area.
#include "assets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifndef TARVEL_FONT_DIR
#define TARVEL_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

int main(int argc, char** argv) {
    const char* outDir = nullptr;
    bool summary = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--summary") == 0)
            summary = true;
        else if (!outDir)
            outDir = argv[i];
        else
            outDir = nullptr, argc = 0;
    }
    if (!outDir || argc == 0) {
        std::fprintf(stderr, "usage: tarvel-assetgen OUTDIR [--summary]\n"
                             "writes OUTDIR/Data/... (every picture the game loads)\n");
        return 2;
    }

    const char* fontDir = std::getenv("TARVEL_FONT_DIR");
    art::Typesetter ts;
    if (!ts.Open(fontDir && *fontDir ? fontDir : TARVEL_FONT_DIR)) return 1;

    std::string data = std::string(outDir) + "/Data";
    for (const char* sub : {"/Font", "/Mouse", "/SlideShows/Logo", "/Menu", "/Level1/Scene1"})
        if (!art::MakeDirs(data + sub)) return 1;

    std::vector<art::Swatch> swatches;
    bool ok = art::MakeFont(ts, data) && art::MakeCursors(data) &&
              art::MakeSlides(ts, data, swatches) && art::MakeMenu(ts, data, swatches) &&
              art::MakePanel(ts, data) && art::MakeLevel(data, swatches);
    if (!ok) return 1;

    if (summary)
        for (const art::Swatch& s : swatches)
            std::printf("%-32s %4.0f %4.0f %4.0f\n", s.name.c_str(), s.average.r, s.average.g,
                        s.average.b);
    return 0;
}
