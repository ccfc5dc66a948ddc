// The launcher: the command line, then the game folder, then WinMain. The game
// itself reads options.txt and Data/ from the working directory, so every
// option that picks a folder does it by changing into it first.
#include "app/Application.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#ifndef TARVEL_VERSION
#define TARVEL_VERSION "0.1"
#endif

namespace {

namespace fs = std::filesystem;

struct Launch {
    const char* gameDir = nullptr; // --game
    bool help = false;
    bool version = false;
    const char* record = nullptr; // --record
};

struct Option {
    const char* name;
    const char* value; // the value's name in the usage, or null for a flag
    const char* help;
    void (*apply)(Launch& launch, const char* value);
};

const Option kOptions[] = {
    {"--game", "DIR", "play the game folder DIR (its options.txt and Data/)",
     [](Launch& l, const char* value) { l.gameDir = value; }},
    {"--record", "FILE", "write the run to FILE as a replay script (tarvel-replay plays it)",
     [](Launch& l, const char* value) { l.record = value; }},
    {"--help", nullptr, "show this help and exit", [](Launch& l, const char*) { l.help = true; }},
    {"--version", nullptr, "print the version and exit",
     [](Launch& l, const char*) { l.version = true; }},
};

void PrintUsage(std::FILE* out) {
    std::fprintf(out, "usage: tarvel [OPTION]...\n"
                      "Plays Tarvel from the game folder: options.txt and Data/ in the working\n"
                      "directory, or else the game folder installed with the program.\n\n");
    for (const Option& option : kOptions) {
        std::string left = option.name;
        if (option.value) left += std::string(" ") + option.value;
        std::fprintf(out, "  %-14s %s\n", left.c_str(), option.help);
    }
}

// False (with the reason on stderr) for an unknown option, a stray argument
// or a missing value. "--name value" and "--name=value" both work.
bool Parse(int argc, char** argv, Launch& launch) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* equals = std::strchr(arg, '=');
        const size_t nameLength = equals ? size_t(equals - arg) : std::strlen(arg);
        const Option* found = nullptr;
        for (const Option& option : kOptions)
            if (std::strlen(option.name) == nameLength &&
                std::strncmp(option.name, arg, nameLength) == 0)
                found = &option;
        if (!found) {
            std::fprintf(stderr, "tarvel: unknown option '%s'\n", arg);
            return false;
        }
        if (equals && !found->value) {
            std::fprintf(stderr, "tarvel: %s takes no value\n", found->name);
            return false;
        }
        const char* value = nullptr;
        if (found->value) {
            if (equals) {
                value = equals + 1;
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                std::fprintf(stderr, "tarvel: %s needs %s\n", found->name, found->value);
                return false;
            }
            if (!*value) {
                std::fprintf(stderr, "tarvel: %s needs %s, not an empty name\n", found->name,
                             found->value);
                return false;
            }
        }
        found->apply(launch, value);
    }
    return true;
}

// The folder the running binary lives in; empty when it can't be told.
fs::path BinaryFolder(const char* argv0) {
    std::error_code error;
    fs::path binary = fs::read_symlink("/proc/self/exe", error);
    if (error && argv0 && std::strchr(argv0, '/')) binary = fs::absolute(argv0, error);
    if (error || binary.empty()) return {};
    return binary.parent_path();
}

// With no Data/ here, the game folder that belongs to the binary: the
// installed share/tarvel/ beside bin/, or game/ beside a build tree's binary.
void FindGameFolder(const char* argv0) {
    std::error_code error;
    if (fs::is_directory("Data", error)) return;
    const fs::path folder = BinaryFolder(argv0);
    if (folder.empty()) return;
    for (const fs::path& candidate : {folder.parent_path() / "share" / "tarvel", folder / "game"}) {
        if (!fs::is_directory(candidate / "Data", error)) continue;
        const fs::path chosen = fs::weakly_canonical(candidate, error);
        fs::current_path(chosen, error);
        if (error) continue;
        std::fprintf(stderr, "tarvel: no Data/ folder here; playing the game folder %s\n",
                     chosen.string().c_str());
        return;
    }
}

} // namespace

int main(int argc, char** argv) {
    Launch launch;
    if (!Parse(argc, argv, launch)) {
        PrintUsage(stderr);
        return 2;
    }
    if (launch.help) {
        PrintUsage(stdout);
        return 0;
    }
    if (launch.version) {
        std::printf("Tarvel %s\n", TARVEL_VERSION);
        return 0;
    }
    // Opened here, so that a relative FILE names a file in the folder the
    // player started from, not in the game folder the game changes into. A
    // failure leaves its line on stderr and the game plays on.
    const bool recording = launch.record && plat::OpenRecording(launch.record);
    if (launch.gameDir) {
        std::error_code error;
        fs::current_path(launch.gameDir, error);
        if (error) {
            std::fprintf(stderr, "tarvel: can't play the game folder %s: %s\n", launch.gameDir,
                         error.message().c_str());
            return 2;
        }
    } else {
        FindGameFolder(argc > 0 ? argv[0] : nullptr);
    }
    if (recording) plat::BeginRecording();
    static const char instanceToken = 0; // stands for the module handle
    return WinMain(&instanceToken, nullptr, nullptr, 0);
}
