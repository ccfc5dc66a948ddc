// The recorder's file calls on Windows (recorder_file.h). There are no
// advisory locks, and a file that is open can't be replaced: nothing is held
// on the target (a stand-in descriptor keeps the bookkeeping), and a second
// recorder of one file is not told apart (the last one to start replaces the
// file). A sink is written as it comes: there is no waiting on it.
#include "platform/common/utf8_win32.h"

#include "platform/common/recorder_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <cstdlib>
#include <wchar.h>

namespace plat::rec {

bool Separator(char c) {
    return c == '\\' || c == '/';
}
// The names are UTF-8 here and UTF-16 at each system call (utf8_win32.h).
using win32::FailWithLastError;
using win32::Utf8;
using win32::Wide;

// An existing path's full name, as on POSIX: a name that isn't there has none
// (errno says why: a missing folder on the way is ENOENT).
std::string FullPath(const std::string& path) {
    const std::wstring wide = Wide(path);
    const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        FailWithLastError();
        return {};
    }
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) {
        FailWithLastError();
        return {};
    }
    full.resize(length);
    if (GetFileAttributesW(full.c_str()) == INVALID_FILE_ATTRIBUTES) {
        FailWithLastError();
        return {};
    }
    return Utf8(full);
}
bool IsRegular(const std::string& path, bool* exists) {
    struct _stat64 info;
    *exists = _wstat64(Wide(path).c_str(), &info) == 0;
    return *exists && (info.st_mode & _S_IFREG);
}
int OpenSink(const std::string& path) {
    return _wopen(Wide(path).c_str(), _O_WRONLY | _O_BINARY);
}
int OpenTarget(const std::string&, bool* created) {
    *created = false;
    return _open("NUL", _O_RDONLY | _O_BINARY);
}
int Lock(int) {
    return 0;
}
int CreateTemporary(const std::string& path, int) {
    const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FailWithLastError();
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), 0);
    if (fd < 0) CloseHandle(file);
    return fd;
}
int MoveIntoPlace(const std::string& from, const std::string& to) {
    if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return 0;
    return FailWithLastError();
}
int Truncate(int fd, long long size) {
    return _chsize_s(fd, size) == 0 ? 0 : -1;
}
void RemoveFile(const std::string& path) {
    _wunlink(Wide(path).c_str());
}
bool WaitWritable(int, int) {
    return false;
}
void IgnoreBrokenPipes() {
}
// The same full name, told apart without regard to case.
bool SameFile(const std::string& a, const std::string& b) {
    const std::string fa = FullPath(a), fb = FullPath(b);
    return !fa.empty() && _wcsicmp(Wide(fa).c_str(), Wide(fb).c_str()) == 0;
}
std::string ProgramPath() {
    // The path can be longer than MAX_PATH; the call truncates silently, so
    // the buffer grows until the answer fits.
    for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
        std::wstring path(size, L'\0');
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), size);
        if (length == 0) return {};
        if (length < size) {
            path.resize(length);
            return Utf8(path);
        }
    }
    return {};
}
bool CurrentFolderExists() {
    wchar_t* here = _wgetcwd(nullptr, 0);
    std::free(here);
    return here != nullptr;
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
