// The recorder's file calls on Windows (recorder_file.h). There are no
// advisory locks, and a file that is open can't be replaced: nothing is held
// on the target (a stand-in descriptor keeps the bookkeeping), and a second
// recorder of one file is not told apart (the last one to start replaces the
// file). A sink is written as it comes: there is no waiting on it.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/common/recorder_file.h"

#include <algorithm>
#include <cerrno>
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <stdlib.h>
#include <sys/stat.h>

namespace plat::rec {

bool Separator(char c) {
    return c == '\\' || c == '/';
}
std::string FullPath(const std::string& path) {
    char full[_MAX_PATH];
    return _fullpath(full, path.c_str(), sizeof full) ? std::string(full) : std::string();
}
bool IsRegular(const std::string& path, bool* exists) {
    struct _stat info;
    *exists = _stat(path.c_str(), &info) == 0;
    return *exists && (info.st_mode & _S_IFREG);
}
int OpenSink(const std::string& path) {
    return _open(path.c_str(), _O_WRONLY | _O_BINARY);
}
int OpenTarget(const std::string&, bool* created) {
    *created = false;
    return _open("NUL", _O_RDONLY | _O_BINARY);
}
int Lock(int) {
    return 0;
}
int CreateTemporary(const std::string& path, int) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        errno = GetLastError() == ERROR_FILE_EXISTS ? EEXIST : EACCES;
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), 0);
    if (fd < 0) CloseHandle(file);
    return fd;
}
int MoveIntoPlace(const std::string& from, const std::string& to) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return 0;
    errno = EACCES;
    return -1;
}
int Truncate(int fd, long long size) {
    return _chsize_s(fd, size) == 0 ? 0 : -1;
}
void RemoveFile(const std::string& path) {
    _unlink(path.c_str());
}
bool WaitWritable(int, int) {
    return false;
}
void IgnoreBrokenPipes() {
}
// The same full name, told apart without regard to case.
bool SameFile(const std::string& a, const std::string& b) {
    const std::string fa = FullPath(a), fb = FullPath(b);
    return !fa.empty() && _stricmp(fa.c_str(), fb.c_str()) == 0;
}
std::string ProgramPath() {
    return _pgmptr ? std::string(_pgmptr) : std::string();
}
bool CurrentFolderExists() {
    char here[_MAX_PATH];
    return _getcwd(here, sizeof here) != nullptr;
}
int FileMode(int) {
    return 0;
}
long ProcessId() {
    return long(_getpid());
}
long long WriteSome(int fd, const char* data, std::size_t length) {
    return _write(fd, data, unsigned(std::min<std::size_t>(length, 1u << 30)));
}
void CloseFile(int fd) {
    _close(fd);
}

} // namespace plat::rec
