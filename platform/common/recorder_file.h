// The few file calls the recorder (recorder.cpp) makes, one file of them a
// system: recorder_file_posix.cpp and recorder_file_win32.cpp. Opening never
// waits: a pipe with no reader is refused, not waited for. A sink that is no
// regular file (a pipe, a FIFO, a terminal) is written without blocking: what
// it can't take now stays in the recorder's buffer. Failures set errno.
#pragma once

#include <cstddef>
#include <string>

namespace plat::rec {

// Whether c ends a folder's name in a path.
bool Separator(char c);
// The full name of an existing path, links followed; empty when it has none.
std::string FullPath(const std::string& path);
// Whether path is a regular file; *exists tells whether it is anything.
bool IsRegular(const std::string& path, bool* exists);
// A stream that is no regular file, opened for writing without blocking.
int OpenSink(const std::string& path);
// Something to hold the lock on from the start: the file to be replaced, or a
// new empty one (*created). Opened for reading only, so it is never changed.
int OpenTarget(const std::string& path, bool* created);
// Takes the file's lock without waiting: 0, or the errno of the refusal
// (EWOULDBLOCK when another holds it).
int Lock(int fd);
// A new file to write, with mode's permissions (0: the usual ones), shared
// so that it can be renamed into place while it is being written.
int CreateTemporary(const std::string& path, int mode);
// Puts from in to's place in one step.
int MoveIntoPlace(const std::string& from, const std::string& to);
int Truncate(int fd, long long size);
void RemoveFile(const std::string& path);
// Waits up to ms for the sink to take more; false when it won't.
bool WaitWritable(int fd, int ms);
// A reader that goes away is an EPIPE for the recorder to report, not the
// end of the game.
void IgnoreBrokenPipes();
// Whether two names are one file.
bool SameFile(const std::string& a, const std::string& b);
// A name of the running program's file.
std::string ProgramPath();
bool CurrentFolderExists();
// The permissions of the file a recording replaces, for the new one.
int FileMode(int fd);
long ProcessId();
// Some of length bytes written: how many, or -1.
long long WriteSome(int fd, const char* data, std::size_t length);
void CloseFile(int fd);

} // namespace plat::rec
