// Files the game reads: options.txt and the pictures under Data/. Shared by
// both backends.
#include "platform/platform.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace plat {

std::FILE* OpenReadFile(const char* path) {
    if (!path) return nullptr;
    // A FIFO with no writer, or a device, in place of the file would make
    // open() or the reads wait forever: only a regular file is opened. The
    // first look spares a device the open; the second is of what was opened,
    // in case the name changed hands in between.
    struct stat info;
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
#ifdef _WIN32
    std::FILE* file = std::fopen(path, "rb");
    if (file && (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))) {
        std::fclose(file);
        return nullptr;
    }
    return file;
#else
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "rb");
    if (!file) close(fd);
    return file;
#endif
}

namespace {
std::string g_optionsPath = "options.txt";
} // namespace

const char* OptionsFilePath() {
    return g_optionsPath.c_str();
}

void SetOptionsFilePath(const char* path) {
    g_optionsPath = path && *path ? path : "options.txt";
}

bool StderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) == 1;
#endif
}

} // namespace plat
