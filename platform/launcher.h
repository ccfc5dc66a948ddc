// What the launcher (app/main.cpp) needs from Windows before the game starts:
// the program's own file, and a way to show its lines when the program has no
// console. Only the Windows program uses it (platform/win32/launcher_win32.cpp).
#pragma once

#include <cstdio>
#include <filesystem>

namespace plat::launch {

// The running program's file (GetModuleFileNameW); empty when it can't be
// told.
std::filesystem::path ProgramFile();

// Where the launcher writes its lines: stderr when the program has one (a
// console, a file or a pipe its starter gave it); otherwise (a GUI program
// started from Explorer or a shortcut has none) a stream that keeps them for
// ShowKeptLines.
std::FILE* ErrorStream();
// Shows what was kept, if anything, in one message box with the caption.
// Harmless when nothing was kept; ErrorStream starts keeping again after it.
void ShowKeptLines(const char* caption);

} // namespace plat::launch
