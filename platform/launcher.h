// What the launcher (app/main.cpp) asks of the system before the game starts:
// where the program and the player's settings are, how the game folder is
// found, and where the launcher's lines go. The Windows program has its own
// (platform/win32/launcher_win32.cpp); the Linux program, the scripted backend
// and the page share the POSIX one (platform/common/launcher_posix.cpp).
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace plat {
struct Presentation; // platform.h
}

namespace plat::launch {

// The command line's words in UTF-8, the program's first. Windows hands main
// its words in the ANSI code page, which loses a name outside it (a folder
// "cjk-日本" becomes "cjk-??"): there they are read again from the system's
// UTF-16 command line. Elsewhere they are argv's own.
std::vector<std::string> Arguments(int argc, char** argv);

// The folder the running program's file is in; empty when it can't be told.
// argv0 (the command line's first word, may be null) is the fallback where
// the system can't name the program's file itself.
std::filesystem::path ProgramFolder(const char* argv0);

// Where the game folder is when the folder the game was started in holds
// neither Data/ nor options.txt.
enum class GameFolder {
    // The program's own folder: the program and its Data/ come unpacked
    // together, so choosing that folder says nothing, and a missing Data/
    // there is told to the player in a box.
    BesideProgram,
    // Installed apart from the program (share/games/tarvel beside the
    // program's folder), or game/ beside a build tree's program; the player's
    // own settings in UserConfigFolder() go with the installed one.
    Installed,
};
GameFolder WhereGameFolderIs();

// The folder of the player's own settings for Tarvel
// ($XDG_CONFIG_HOME/tarvel, or ~/.config/tarvel; a relative XDG_CONFIG_HOME
// counts as unset). Empty when there is none.
std::filesystem::path UserConfigFolder();

// Where the launcher writes its lines: stderr when the program has one (a
// console, a file or a pipe its starter gave it); otherwise (a GUI program
// started from Explorer or a shortcut has none) a stream that keeps them for
// ShowKeptLines.
std::FILE* ErrorStream();
// Shows what was kept, if anything, in one message box with the caption.
// Harmless when nothing was kept; ErrorStream starts keeping again after it.
void ShowKeptLines(const char* caption);

// The scale TARVEL_SCALE asks for ("1".."8" or "fit", as --scale takes), a
// shortcut for --scale. False when it is unset or empty; a value that is
// neither is told in one line on ErrorStream() and counts as unset.
bool ScaleFromEnvironment(Presentation* presentation);

} // namespace plat::launch
