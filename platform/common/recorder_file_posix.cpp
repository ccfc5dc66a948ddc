// The recorder's file calls on POSIX (recorder_file.h).
#include "platform/common/recorder_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::rec {

// Wraps the system calls with which the recorder either writes a temporary file and renames it
// over the target, or feeds a stream without blocking. For a file the order is OpenTarget, Lock,
// CreateTemporary, WriteSome, then MoveIntoPlace once the first lines are out. Descriptors belong
// to the caller until CloseFile, and errno must survive until the caller reads it.
bool Separator(char c) {
    return c == '/';
}
std::string FullPath(const std::string& path) {
    char* full = realpath(path.c_str(), nullptr);
    if (!full) return {};
    std::string out = full;
    std::free(full);
    return out;
}
bool IsRegular(const std::string& path, bool* exists) {
    struct stat info;
    *exists = stat(path.c_str(), &info) == 0;
    return *exists && S_ISREG(info.st_mode);
}
int OpenSink(const std::string& path) {
    return open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}
int OpenTarget(const std::string& path, bool* created) {
    const int flags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    // O_EXCL makes creation itself the test, so *created is true only for a file this call made,
    // which Release may then remove.
    int fd = open(path.c_str(), flags | O_CREAT | O_EXCL, 0644);
    *created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = open(path.c_str(), flags);
    struct stat info;
    if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        close(fd);
        errno = EINVAL; // it changed into something else meanwhile
        return -1;
    }
    return fd;
}
int Lock(int fd) {
    // The lock belongs to the open file, not its name, so it outlasts the rename.
    return flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
}
int CreateTemporary(const std::string& path, int mode) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // The umask trims open's mode but not fchmod's.
    if (fd >= 0) fchmod(fd, mode_t(mode ? mode : 0644));
    return fd;
}
int MoveIntoPlace(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str());
}
int Truncate(int fd, long long size) {
    return ftruncate(fd, off_t(size));
}
void RemoveFile(const std::string& path) {
    unlink(path.c_str());
}
bool WaitWritable(int fd, int ms) {
    pollfd p{fd, POLLOUT, 0};
    // A lone POLLERR or POLLHUP also returns 1, hence the test of revents.
    return poll(&p, 1, ms) == 1 && (p.revents & POLLOUT);
}
void IgnoreBrokenPipes() {
    std::signal(SIGPIPE, SIG_IGN);
}
bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    // An inode number is unique only within its device.
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}
std::string ProgramPath() {
    return "/proc/self/exe";
}
bool CurrentFolderExists() {
    char* here = getcwd(nullptr, 0);
    std::free(here);
    return here != nullptr;
}
int FileMode(int fd) {
    struct stat info;
    // Drops the file type: 0100644 gives 0644.
    return fstat(fd, &info) == 0 ? int(info.st_mode & 07777) : 0;
}
long ProcessId() {
    return long(getpid());
}
long long WriteSome(int fd, const char* data, std::size_t length) {
    return write(fd, data, length);
}
void CloseFile(int fd) {
    close(fd);
}

} // namespace plat::rec
