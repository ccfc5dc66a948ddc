// The replay script language, read as a stream: a line at a time, with the
// bounds that make any file safe to run. The commands themselves are listed
// in Replay.h.
//
// What a script may ask, unless the runner is told --long: at most a day of
// game time (kMaxGameMs) and kMaxPasses passes of the loop, counted over the
// whole script (a `frame`, `idle` or `wait` line that goes past either is
// refused, naming its line). Always: a file of at most kMaxScriptBytes, lines
// of at most kMaxLineBytes, at most kMaxModes `mode` lines, and a `shot` that
// names a plain file (no folder, no "..": it lands in the runner's output
// folder). Window sizes are whatever the game can hold and a recording can
// say (ints, 0 too for a size message): only a screenshot's picture is
// bounded, by kMaxShotSide, when it is taken.
//
// A UTF-8 byte-order mark at the very start of a script is skipped; one
// anywhere else in a command, or a NUL byte there, is refused with its column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace replay {

struct Command {
    std::string name;
    std::vector<std::string> args;
    int line = 0; // 0: not from the script (the runner's --shot)
};

constexpr size_t kMaxScriptBytes = size_t(256) << 20;
constexpr size_t kMaxLineBytes = size_t(4) << 20;
constexpr uint64_t kMaxGameMs = 24ull * 60 * 60 * 1000;
constexpr uint64_t kMaxPasses = 10000000;
// The largest side of a screenshot: the largest drawing surface the scripted
// platform makes, and a picture of at most 1 GiB.
constexpr int kMaxShotSide = 16384;
// A shot's name, as a file name may be long.
constexpr size_t kMaxNameBytes = 255;
constexpr int kMaxModes = 1024;

// The first line of every recording: a recording's last line without its
// line end was cut short (a full disk, a crash), not written that way.
extern const char* const kRecordingHeader;

// A name a `shot` line may give: a plain file name, no folder.
bool PlainFileName(const std::string& name);
// Why name is no plain file name, as a line's message says it; empty when it is one.
std::string WhyNotPlain(const std::string& name);

// text as a terminal may show it: control bytes, bytes that aren't UTF-8 and
// the invisible byte-order mark as \xNN.
std::string Printable(const std::string& text);

// The words of a line as the commands read them.
bool ToInt(const std::string& text, int* value);       // -1e9..1e9
bool ToTime(const std::string& text, uint32_t* value); // a clock value, 0..2^32-1
bool ToSide(const std::string& text, int* value);      // a window side: any int
int ButtonOf(const std::string& name);                 // 0..3, or -1
int KeyOf(const std::string& name);                    // a scan code, or -1

// Checks one line after another, keeping what later lines depend on (the
// step, the passes and the game time so far).
class Parser {
public:
    explicit Parser(bool unbounded = false) : unbounded_(unbounded) {}
    // One line without its line end. True with *command filled (its name
    // empty for a blank or comment line), or false with *error naming the line.
    bool Line(const std::string& text, Command* command, std::string* error);
    int LineNumber() const { return number_; }
    // The first line began with a UTF-8 byte-order mark, which was skipped.
    bool SkippedMark() const { return skippedMark_; }

private:
    bool Count(const Command& c, std::string* why);
    bool unbounded_;
    int number_ = 0;
    int step_ = 16; // as the run will have it
    int modes_ = 0;
    bool skippedMark_ = false;
    uint64_t passes_ = 0, gameMs_ = 0;
};

// The lines of a file, read in pieces: memory is a line's, not the file's.
class LineReader {
public:
    // Reads from file (not owned), which must be a regular file.
    explicit LineReader(std::FILE* file) : file_(file) {}
    // The next line without its line end; false at the end of the file or on
    // an error (then *error says which). *terminated: the line had its '\n'.
    bool Next(std::string* line, bool* terminated, std::string* error);
    bool Rewind();

private:
    bool Fill();
    std::FILE* file_;
    char chunk_[1 << 16];
    size_t at_ = 0, have_ = 0;
    size_t total_ = 0;
    bool eof_ = false;
};

// Where the runner takes its commands from: gone through twice, once for the
// setup lines and once to play.
class Source {
public:
    virtual ~Source() = default;
    // Back to the first command; false with *error when that fails.
    virtual bool Rewind(std::string* error) = 0;
    // The next command; false at the end, or with *error on a bad line.
    virtual bool Next(Command* command, std::string* error) = 0;
};

class VectorSource : public Source {
public:
    explicit VectorSource(const std::vector<Command>& commands) : commands_(commands) {}
    bool Rewind(std::string*) override {
        at_ = 0;
        return true;
    }
    bool Next(Command* command, std::string*) override {
        if (at_ >= commands_.size()) return false;
        *command = commands_[at_++];
        return true;
    }

private:
    const std::vector<Command>& commands_;
    size_t at_ = 0;
};

// A script file, parsed as it is read. A recording whose last line was cut
// short plays without that line (CutLine says which).
class FileSource : public Source {
public:
    FileSource(std::FILE* file, bool unbounded)
        : reader_(file), parser_(unbounded), unbounded_(unbounded) {}
    bool Rewind(std::string* error) override;
    bool Next(Command* command, std::string* error) override;
    int CutLine() const { return cut_; }
    bool SkippedMark() const { return parser_.SkippedMark(); }

private:
    LineReader reader_;
    Parser parser_;
    bool unbounded_;
    bool recording_ = false;
    int cut_ = 0;
    std::string line_;
};

// Parses a whole script held in memory; false with a message naming the line
// on a bad command.
bool Parse(const std::string& text, std::vector<Command>* commands, std::string* error,
           bool unbounded = false);

} // namespace replay
