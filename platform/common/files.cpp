// Files the game reads: options.txt and the pictures under Data/. Shared by
// both backends.
#include "platform/platform.h"

#include "platform/common/backend.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#ifdef _WIN32
#include "platform/common/utf8_win32.h"

#include <io.h>
#else
#include <unistd.h>
#endif

namespace plat {

namespace {
// Why the last OpenReadFile refused its file, in strerror's words.
std::string g_refusal;

std::FILE* Refuse(const char* why) {
    g_refusal = why;
    return nullptr;
}
std::FILE* RefuseErrno() {
    return Refuse(std::strerror(errno));
}
// A name that is there but no regular file.
std::FILE* RefuseKind(unsigned mode) {
    return Refuse(S_ISDIR(mode) ? std::strerror(EISDIR) : "not a regular file");
}
} // namespace

std::FILE* OpenReadFile(const char* path) {
    if (!path) return Refuse(std::strerror(ENOENT));
        // A FIFO with no writer, or a device, in place of the file would make
        // open() or the reads wait forever: only a regular file is opened. The
        // first look spares a device the open; the second is of what was opened,
        // in case the name changed hands in between.
#ifdef _WIN32
    // The name is UTF-8: the wide calls take any folder's name.
    const std::wstring wide = win32::Wide(path);
    struct _stat64 info;
    if (_wstat64(wide.c_str(), &info) != 0) return RefuseErrno();
    if (!S_ISREG(info.st_mode)) return RefuseKind(info.st_mode);
    std::FILE* file = _wfopen(wide.c_str(), L"rb");
    if (!file) return RefuseErrno();
    if (_fstat64(_fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(file);
        return RefuseKind(info.st_mode);
    }
    return file;
#else
    struct stat info;
    if (stat(path, &info) != 0) return RefuseErrno();
    if (!S_ISREG(info.st_mode)) return RefuseKind(info.st_mode);
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return RefuseErrno();
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return RefuseKind(info.st_mode);
    }
    std::FILE* file = fdopen(fd, "rb");
    if (!file) {
        close(fd);
        return RefuseErrno();
    }
    return file;
#endif
}

namespace {
std::string g_optionsPath = "options.txt";
bool g_optionsNamed = false; // the launcher named the file: --options or the player's own
} // namespace

const char* OptionsFilePath() {
    return g_optionsPath.c_str();
}

void SetOptionsFilePath(const char* path) {
    g_optionsNamed = path && *path;
    g_optionsPath = g_optionsNamed ? path : "options.txt";
}

void ReportOptionsFileRefused(const char* why) {
    // The game folder's own options.txt is told by the game's box alone.
    if (!g_optionsNamed) return;
    const std::string line = std::string("the settings file ") + g_optionsPath +
                             " can't be read: " + (why ? why : g_refusal.c_str());
    WriteFailureLine(line.c_str());
}

bool StderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) == 1;
#endif
}

} // namespace plat
