// The launcher's Windows pieces (platform/launcher.h).
//
// A GUI program started from Explorer or a shortcut has no console, and its
// C runtime's stderr has no file behind it. The launcher's lines then go to a
// pipe of this process instead, read back and shown in one box before the
// game starts (they are a few hundred bytes, far from filling it).
#include "platform/common/utf8_win32.h"

#include <shellapi.h>

#include "platform/launcher.h"

#undef PeekMessage
#undef MessageBox
#undef VK_LEFT
#undef VK_UP
#undef VK_RIGHT
#undef VK_DOWN
#include "platform/platform.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>

namespace plat::launch {

namespace {
std::FILE* g_kept = nullptr; // the pipe's write end, while lines are kept
HANDLE g_read = nullptr;     // and its read end
constexpr DWORD kPipeSize = 1 << 16;

// The running program's file; empty when it can't be told.
std::filesystem::path ProgramFile() {
    // The path can be longer than MAX_PATH; the call truncates silently, so
    // the buffer grows until the answer fits.
    for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
        std::wstring path(size, L'\0');
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), size);
        if (length == 0) return {};
        if (length < size) {
            path.resize(length);
            return std::filesystem::path(path);
        }
    }
    return {};
}
} // namespace

// The wide command line split as the C runtime splits it (CommandLineToArgvW
// follows the same quoting rules); argv as it is if that fails.
std::vector<std::string> Arguments(int argc, char** argv) {
    int count = 0;
    if (LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count)) {
        std::vector<std::string> utf8;
        for (int i = 0; i < count; ++i) utf8.push_back(win32::Utf8(words[i]));
        LocalFree(words);
        if (count == argc) return utf8;
    }
    std::vector<std::string> words;
    for (int i = 0; i < argc; ++i) words.emplace_back(argv[i] ? argv[i] : "");
    return words;
}

// The program's file names itself (GetModuleFileNameW), so argv0 is not
// needed.
std::filesystem::path ProgramFolder(const char*) {
    const std::filesystem::path program = ProgramFile();
    return program.empty() ? program : program.parent_path();
}

GameFolder WhereGameFolderIs() {
    return GameFolder::BesideProgram;
}

// The Windows program's settings are the game folder's options.txt: there
// is no folder of the player's own.
std::filesystem::path UserConfigFolder() {
    return {};
}

std::FILE* ErrorStream() {
    if (g_kept) return g_kept;
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (_fileno(stderr) >= 0 && error && error != INVALID_HANDLE_VALUE &&
        GetFileType(error) != FILE_TYPE_UNKNOWN)
        return stderr;
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, nullptr, kPipeSize)) return stderr;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(write), _O_WRONLY | _O_TEXT);
    std::FILE* file = fd >= 0 ? _fdopen(fd, "w") : nullptr;
    if (!file) {
        if (fd >= 0)
            _close(fd);
        else
            CloseHandle(write);
        CloseHandle(read);
        return stderr;
    }
    g_read = read;
    g_kept = file;
    return g_kept;
}

void ShowKeptLines(const char* caption) {
    if (!g_kept) return;
    // Closing the stream closes the pipe's only write end, so the read below
    // ends at what was written.
    std::fclose(g_kept);
    g_kept = nullptr;
    std::string text;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(g_read, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
    CloseHandle(g_read);
    g_read = nullptr;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!text.empty()) MessageBoxA(nullptr, text.c_str(), caption, MB_OK | MB_ICONWARNING);
}

bool ScaleFromEnvironment(Presentation* presentation) {
    wchar_t value[64];
    const DWORD length = GetEnvironmentVariableW(L"TARVEL_SCALE", value, 64);
    if (length == 0) return false;
    std::string text;
    if (length < 64)
        for (DWORD i = 0; i < length; ++i) text += value[i] < 128 ? char(value[i]) : '?';
    if (length < 64 && ParseScale(text.c_str(), presentation)) return true;
    std::fprintf(ErrorStream(),
                 "tarvel: TARVEL_SCALE=%s is neither 1 to 8 nor fit; the desktop's scale is used\n",
                 length < 64 ? text.c_str() : "...");
    return false;
}

} // namespace plat::launch
