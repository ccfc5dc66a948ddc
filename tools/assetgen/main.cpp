// tarvel-assetgen [OUTDIR] [--summary] [--icons DIR]
//
// Writes the game's whole Data/ tree under OUTDIR: the font sheet, the
// cursor strip, the logo slides, the menu pictures, the control-panel atlas
// and the level plates. The output depends on nothing but this program and
// the DejaVu fonts, so two runs give the same bytes. --summary prints the
// average colour of every picture's shown area. --icons writes the desktop
// icon as DIR/hicolor/<N>x<N>/apps/tarvel.png and the Windows icon as
// DIR/tarvel.ico.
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
    const char* iconDir = nullptr;
    bool summary = false, bad = false;
    for (int i = 1; i < argc && !bad; ++i) {
        if (std::strcmp(argv[i], "--summary") == 0)
            summary = true;
        else if (std::strcmp(argv[i], "--icons") == 0 && i + 1 < argc && !iconDir)
            iconDir = argv[++i];
        else if (argv[i][0] != '-' && !outDir)
            outDir = argv[i];
        else
            bad = true;
    }
    if (bad || (!outDir && !iconDir) || (summary && !outDir)) {
        std::fprintf(stderr, "usage: tarvel-assetgen [OUTDIR] [--summary] [--icons DIR]\n"
                             "writes OUTDIR/Data/... (every picture the game loads)\n"
                             "and DIR/hicolor/<N>x<N>/apps/tarvel.png (the desktop icon)\n"
                             "and DIR/tarvel.ico (the Windows program's icon)\n");
        return 2;
    }
    if (iconDir && !art::MakeIcons(iconDir)) return 1;
    if (!outDir) return 0;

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
