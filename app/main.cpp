#include "app/Application.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        // --record FILE: the run is written to FILE as a replay script
        // (tarvel-replay plays it back); the game plays the same either way.
        if (std::strcmp(argv[i], "--record") == 0 && i + 1 < argc) {
            plat::StartRecording(argv[++i]); // a failure leaves its line on stderr
            continue;
        }
        std::fprintf(stderr, "usage: tarvel [--record FILE]\n");
        return 2;
    }
    static const char instanceToken = 0; // stands for the module handle
    return WinMain(&instanceToken, nullptr, nullptr, 0);
}
