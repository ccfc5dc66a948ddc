// Any bytes as a replay script, read both ways the runner reads one: whole
// from memory and as a stream (twice, as a run goes through it).
// The two must agree, whatever either accepts stays inside the bounds a run
// relies on (shots only as plain names, sizes the game can hold, the run's
// length), and every message is one line of bytes a terminal shows.
#include "Script.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

int Int(const std::string& word) {
    int value = 0;
    Check(replay::ToInt(word, &value));
    return value;
}

int Side(const std::string& word) {
    int value = 0;
    Check(replay::ToSide(word, &value));
    return value;
}

// No control byte (a NUL, a line end, an escape) in a message.
void CheckPrintable(const std::string& message) {
    for (unsigned char c : message) Check(c >= 0x20 && c != 0x7f);
}

// What a run relies on in the commands a parse accepted.
void CheckBounds(const std::vector<replay::Command>& commands) {
    for (const replay::Command& c : commands) {
        Check(!c.name.empty() && c.line > 0);
        if (c.name == "shot") {
            Check(c.args.size() == 1 && replay::PlainFileName(c.args[0]));
            Check(c.args[0].find('/') == std::string::npos && c.args[0] != "..");
        }
        if (c.name == "resize")
            for (const std::string& side : c.args) Check(Side(side) >= 0);
        if (c.name == "mode" || c.name == "display")
            for (size_t i = 0; i < 2; ++i) Check(Side(c.args[i]) >= 1);
        if (c.name == "window")
            for (size_t i = 0; i < 2; ++i) Side(c.args[i]);
        if (c.name == "idle") Check(Int(c.args[0]) <= int(replay::kMaxPasses));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<replay::Command> whole;
    std::string wholeError;
    const bool parsed = replay::Parse(text, &whole, &wholeError);
    if (parsed) CheckBounds(whole);
    Check(parsed == wholeError.empty());
    CheckPrintable(wholeError);

    if (size == 0) return 0; // a stream of nothing can't be opened in memory
    // In memory rather than on disk, for speed: the reader sees a FILE alike.
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    Check(file != nullptr);
    replay::FileSource source(file, false);
    std::vector<replay::Command> first;
    for (int round = 0; round < 2; ++round) {
        std::string error;
        Check(source.Rewind(&error));
        std::vector<replay::Command> streamed;
        replay::Command command;
        while (source.Next(&command, &error)) streamed.push_back(command);
        CheckBounds(streamed);
        CheckPrintable(error);
        if (round == 0) first = streamed;
        // Both rounds read the same commands.
        Check(streamed.size() == first.size());
        for (size_t i = 0; i < streamed.size(); ++i)
            Check(streamed[i].name == first[i].name && streamed[i].args == first[i].args &&
                  streamed[i].line == first[i].line);
        if (source.CutLine() == 0) {
            // Without a cut last line, the stream is the whole text.
            Check(error == wholeError);
            if (parsed) Check(streamed.size() == whole.size());
        } else {
            // A cut recording plays the lines before the cut.
            Check(error.empty());
            for (const replay::Command& c : streamed) Check(c.line < source.CutLine());
        }
    }
    std::fclose(file);
    return 0;
}
