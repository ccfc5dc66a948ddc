// The launcher: the command line, then the game folder and its settings file,
// then WinMain. The game itself reads Data/ (and options.txt, unless the
// launcher names another settings file) from the working directory, so every
// option that picks a folder does it by changing into it first.
#include "app/Application.h"
#include "platform/launcher.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#ifndef TARVEL_VERSION
#define TARVEL_VERSION "0.1"
#endif

namespace {

namespace fs = std::filesystem;

// Paths are UTF-8 in the program. std::filesystem's narrow strings are the
// ANSI code page on Windows, which can't hold every folder's name, so a path
// is made from and told as UTF-8 explicitly (the same bytes on Linux).
fs::path PathOf(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}
std::string Utf8Of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Where the launcher's lines go: stderr, or, for a program without one, the
// box shown before the game starts.
std::FILE* Err() {
    return plat::launch::ErrorStream();
}

struct Launch {
    const char* gameDir = nullptr; // --game
    const char* options = nullptr; // --options
    bool help = false;
    bool version = false;
    const char* record = nullptr; // --record
    const char* scale = nullptr;  // --scale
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
    {"--options", "FILE", "read the settings from FILE instead of options.txt",
     [](Launch& l, const char* value) { l.options = value; }},
    {"--record", "FILE", "write the run to FILE as a replay script",
     [](Launch& l, const char* value) { l.record = value; }},
    {"--scale", "N|fit",
     "show the game at N times its size (1 to 8), or as large as the window (fit)",
     [](Launch& l, const char* value) { l.scale = value; }},
    {"--help", nullptr, "show this help and exit", [](Launch& l, const char*) { l.help = true; }},
    {"--version", nullptr, "print the version and exit",
     [](Launch& l, const char*) { l.version = true; }},
};

// GNU's short forms of the two flags every program has.
const struct {
    const char* shortName;
    const char* name;
} kShortForms[] = {{"-h", "--help"}, {"-V", "--version"}};

const char* ShortFormOf(const char* name) {
    for (const auto& form : kShortForms)
        if (std::strcmp(form.name, name) == 0) return form.shortName;
    return nullptr;
}

const char* LongFormOf(const char* arg) {
    for (const auto& form : kShortForms)
        if (std::strcmp(form.shortName, arg) == 0) return form.name;
    return arg;
}

void PrintUsage(std::FILE* out) {
    std::fprintf(out, "usage: tarvel [OPTION]...\n"
                      "Plays Tarvel from the game folder: options.txt and Data/ in the working\n");
    if (plat::launch::WhereGameFolderIs() == plat::launch::GameFolder::BesideProgram)
        std::fprintf(out, "directory, or else the folder tarvel.exe is in.\n\n");
    else
        std::fprintf(out, "directory, or else the game folder installed with the program (with\n"
                          "the player's own ~/.config/tarvel/options.txt when there is one).\n\n");
    for (const Option& option : kOptions) {
        std::string left = option.name;
        if (const char* shortName = ShortFormOf(option.name))
            left = std::string(shortName) + ", " + left;
        if (option.value) left += std::string(" ") + option.value;
        std::fprintf(out, "  %-16s %s\n", left.c_str(), option.help);
    }
}

// False (with the reason on Err()) for an unknown option or a missing value.
// "--name value" and "--name=value" both work. An argument that isn't an
// option (a file dropped on the program, a shortcut's argument) is ignored.
bool Parse(int argc, char** argv, Launch& launch) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-' || argv[i][1] == '\0') continue;
        const char* arg = LongFormOf(argv[i]);
        const char* equals = std::strchr(arg, '=');
        const size_t nameLength = equals ? size_t(equals - arg) : std::strlen(arg);
        const Option* found = nullptr;
        for (const Option& option : kOptions)
            if (std::strlen(option.name) == nameLength &&
                std::strncmp(option.name, arg, nameLength) == 0)
                found = &option;
        if (!found) {
            std::fprintf(Err(), "tarvel: unknown option '%s'\n", arg);
            return false;
        }
        if (equals && !found->value) {
            std::fprintf(Err(), "tarvel: %s takes no value\n", found->name);
            return false;
        }
        const char* value = nullptr;
        if (found->value) {
            if (equals) {
                value = equals + 1;
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                std::fprintf(Err(), "tarvel: %s needs %s\n", found->name, found->value);
                return false;
            }
            if (!*value) {
                std::fprintf(Err(), "tarvel: %s needs %s, not an empty name\n", found->name,
                             found->value);
                return false;
            }
        }
        found->apply(launch, value);
    }
    return true;
}

// True when DIR holds a game folder's own files: Data/ or options.txt.
bool HoldsGame(const fs::path& dir) {
    std::error_code error;
    return fs::is_directory(dir / "Data", error) || fs::exists(dir / "options.txt", error);
}

// The game folder installed with the binary: share/games/tarvel beside the
// folder of the binary (/usr/games/tarvel, /usr/share/games/tarvel). Empty
// when the binary's folder can't be told.
fs::path InstalledFolder(const char* argv0) {
    const fs::path folder = plat::launch::ProgramFolder(argv0);
    if (folder.empty()) return {};
    return folder.parent_path() / "share" / "games" / "tarvel";
}

bool IsFolder(const fs::path& a, const fs::path& b) {
    std::error_code error;
    return !a.empty() && !b.empty() && fs::equivalent(a, b, error);
}

// With neither Data/ nor options.txt here, the game folder that belongs to
// the binary: the installed one, or game/ beside a build tree's binary. The
// line saying so is for a player at a terminal; a desktop's launch keeps
// stderr for real failures.
void FindGameFolder(const char* argv0) {
    std::error_code error;
    if (HoldsGame(".")) return;
    const fs::path installed = InstalledFolder(argv0);
    if (installed.empty()) return;
    const fs::path buildTree = plat::launch::ProgramFolder(argv0) / "game";
    for (const fs::path& candidate : {installed, buildTree}) {
        if (!fs::is_directory(candidate / "Data", error)) continue;
        const fs::path chosen = fs::weakly_canonical(candidate, error);
        fs::current_path(chosen, error);
        if (error) continue;
        if (plat::StderrIsTerminal())
            std::fprintf(stderr,
                         "tarvel: no Data/ or options.txt here; playing the game folder %s\n",
                         Utf8Of(chosen).c_str());
        return;
    }
}

// The start folder is the game folder when it has Data/ or options.txt;
// otherwise the folder tarvel.exe lives in is (a shortcut with another start
// folder, a game started from a file manager). That is the game's own folder,
// so choosing it says nothing.
void FindGameFolderBesideProgram(const char* argv0) {
    if (HoldsGame(".")) return;
    const fs::path folder = plat::launch::ProgramFolder(argv0);
    std::error_code error;
    if (!folder.empty()) fs::current_path(folder, error);
}

// Without Data/ the game would show black screens and white boxes: the player
// is told in plain words what to do, and nothing else is shown. False then.
bool CheckData() {
    std::error_code error;
    if (fs::is_directory("Data", error)) return true;
    plat::MessageBox("Tarvel can't find its pictures: there is no Data folder beside it. "
                     "Extract the whole folder from the zip, then start tarvel.exe from the "
                     "extracted folder.",
                     "Tarvel");
    return false;
}

// What the launcher writes on Err() is shown in one box when the program has
// no stderr to show it, on every way out of main.
struct KeptLines {
    ~KeptLines() { Show(); }
    void Show() { plat::launch::ShowKeptLines("Tarvel"); }
};

// The player's own settings: options.txt in the player's settings folder
// (plat::launch::UserConfigFolder). Empty when there is no such folder.
fs::path UserOptionsFile() {
    const fs::path folder = plat::launch::UserConfigFolder();
    return folder.empty() ? folder : folder / "options.txt";
}

// The settings file for this run, decided once the game folder is the
// working directory: --options FILE (taken from the folder the player started
// in); else, when the installed folder is played, the player's own file if
// there is one; else the folder's options.txt. The game never writes any.
std::string ChooseOptionsFile(const std::string& given, const char* argv0) {
    if (!given.empty()) return given;
    std::error_code error;
    if (!IsFolder(fs::current_path(error), InstalledFolder(argv0))) return {};
    const fs::path own = UserOptionsFile();
    if (own.empty() || !fs::exists(own, error)) return {};
    return Utf8Of(own);
}

// A path the player gave, made absolute before the game changes folder.
std::string FromStartFolder(const char* path) {
    if (!path) return {};
    std::error_code error;
    const fs::path absolute = fs::absolute(PathOf(path), error);
    return error ? std::string(path) : Utf8Of(absolute);
}

} // namespace

int main(int argc, char** argv) {
    KeptLines keptLines;
    // The words in UTF-8 (plat::launch::Arguments), kept for the whole run.
    static std::vector<std::string> words;
    static std::vector<char*> wordPointers;
    words = plat::launch::Arguments(argc, argv);
    for (std::string& word : words) wordPointers.push_back(word.data());
    wordPointers.push_back(nullptr);
    argc = int(words.size());
    argv = wordPointers.data();
    const char* argv0 = argc > 0 ? argv[0] : nullptr;
    const bool besideProgram =
        plat::launch::WhereGameFolderIs() == plat::launch::GameFolder::BesideProgram;
    Launch launch;
    if (!Parse(argc, argv, launch)) {
        PrintUsage(Err());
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
    // The scale the game is shown at: --scale, else TARVEL_SCALE, else the
    // desktop's own.
    plat::Presentation presentation;
    if (launch.scale) {
        if (!plat::ParseScale(launch.scale, &presentation)) {
            std::fprintf(Err(), "tarvel: --scale takes 1 to 8 or fit, not '%s'\n", launch.scale);
            return 2;
        }
    } else {
        plat::launch::ScaleFromEnvironment(&presentation);
    }
    plat::SetPresentation(presentation);
    // Opened here, so that a relative FILE names a file in the folder the
    // player started from, not in the game folder the game changes into. A
    // failure leaves its line on stderr and the game plays on.
    const bool recording = launch.record && plat::OpenRecording(launch.record);
    const std::string optionsPath = FromStartFolder(launch.options);
    if (launch.gameDir) {
        std::error_code error;
        fs::current_path(PathOf(launch.gameDir), error);
        if (error) {
            std::fprintf(Err(), "tarvel: can't play the game folder %s: %s\n", launch.gameDir,
                         error.message().c_str());
            return 2;
        }
    } else if (besideProgram) {
        FindGameFolderBesideProgram(argv0);
    } else {
        FindGameFolder(argv0);
    }
    keptLines.Show();
    // A game folder named with --game is played as it is, pictures or not
    // (the tests play folders without them); one found beside the program
    // must have its Data/.
    if (besideProgram && !CheckData() && !launch.gameDir) return 1;
    plat::SetOptionsFilePath(ChooseOptionsFile(optionsPath, argv0).c_str());
    if (recording) plat::BeginRecording();
    static const char instanceToken = 0; // stands for the module handle
    return WinMain(&instanceToken, nullptr, nullptr, 0);
}
