// The launcher's POSIX pieces (platform/launcher.h): the Linux program, the
// scripted backend and the page. A POSIX program always has its stderr, so
// nothing is kept for a box.
#include "platform/launcher.h"
#include "platform/platform.h"

#include <cstdlib>
#include <cstring>
#include <system_error>

namespace plat::launch {

namespace fs = std::filesystem;

std::vector<std::string> Arguments(int argc, char** argv) {
    std::vector<std::string> words;
    // A null entry becomes an empty word, since a std::string can't be built from null, and each
    // word keeps its index in argv.
    for (int i = 0; i < argc; ++i) words.emplace_back(argv[i] ? argv[i] : "");
    return words;
}

fs::path ProgramFolder(const char* argv0) {
    std::error_code error;
    fs::path binary = fs::read_symlink("/proc/self/exe", error);
    // Without a slash argv0 is a bare name found through PATH, which would resolve wrongly against
    // the current folder; the error then stays set and the result is empty. A successful
    // absolute() clears it.
    if (error && argv0 && std::strchr(argv0, '/')) binary = fs::absolute(argv0, error);
    if (error || binary.empty()) return {};
    return binary.parent_path();
}

GameFolder WhereGameFolderIs() {
    return GameFolder::Installed;
}

fs::path UserConfigFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative value is passed over: "conf" with HOME=/home/u gives /home/u/.config/tarvel.
    if (config && fs::path(config).is_absolute()) return fs::path(config) / "tarvel";
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home) / ".config" / "tarvel";
    return {};
}

std::FILE* ErrorStream() {
    return stderr;
}

void ShowKeptLines(const char*) {
}

bool ScaleFromEnvironment(Presentation* presentation) {
    const char* value = std::getenv("TARVEL_SCALE");
    if (!value || !*value) return false;
    // ParseScale writes only on success, so "9" or "2x" leaves *presentation as the caller had it.
    if (ParseScale(value, presentation)) return true;
    std::fprintf(ErrorStream(),
                 "tarvel: TARVEL_SCALE=%s is neither 1 to 8 nor fit; the desktop's scale is used\n",
                 value);
    return false;
}

} // namespace plat::launch
