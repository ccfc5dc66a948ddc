/*
 * Turns the text of a script into checked commands, one line at a time, and refuses a bad line
 * with a message that names it. A file's text goes from LineReader, which cuts it into lines
 * within the size limits, through Parser, which splits a line into words, checks them and adds up
 * what the run will cost, and out of FileSource, which drops blank and comment lines. Parse does
 * the same for text in memory, without the reader. Parser carries state from line to line (number,
 * step, totals), so lines must be given to it in order, and a second reading needs a fresh Parser,
 * which FileSource::Rewind provides.
 */
#include "Script.h"

#include "platform/platform.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string_view>

namespace replay {

// FileSource::Next compares this as a prefix, so the first line may go on after it. The leading #
// makes the line a comment to Parser, so it yields no command.
const char* const kRecordingHeader = "# Tarvel recording:";

namespace {
const char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr size_t kMarkBytes = 3;

// A text shorter than the mark compares unequal, so a true result also promises at least
// kMarkBytes bytes to skip.
bool StartsWithMark(const std::string& text) {
    return text.compare(0, kMarkBytes, kByteOrderMark) == 0;
}
} // namespace

// The whole text must be the number: comparing end with the text's full size also turns down a NUL
// inside it. A value too big for long comes back clamped to its limit, which the range test
// refuses. *value is untouched on failure, which IntArg counts on for its 0.
bool ToInt(const std::string& text, int* value) {
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != 0 || end != text.c_str() + text.size() ||
        parsed < -1000000000 || parsed > 1000000000)
        return false;
    *value = int(parsed);
    return true;
}

bool ToTime(const std::string& text, uint32_t* value) {
    char* end = nullptr;
    // strtoull takes a minus sign and wraps the result, so "-18446744073709551615" would read as
    // 1; the sign has to be refused before the conversion.
    if (text.empty() || text[0] == '-') return false;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != 0 || end != text.c_str() + text.size() ||
        parsed > 0xFFFFFFFFull)
        return false;
    *value = uint32_t(parsed);
    return true;
}

bool ToSide(const std::string& text, int* value) {
    char* end = nullptr;
    // strtoll sets errno on overflow but doesn't clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || end != text.c_str() + text.size() || errno == ERANGE ||
        parsed < INT_MIN || parsed > INT_MAX)
        return false;
    *value = int(parsed);
    return true;
}

int ButtonOf(const std::string& name) {
    if (name == "left") return 0;
    if (name == "right") return 1;
    if (name == "middle") return 2;
    if (name == "x1") return 3;
    return -1;
}

int KeyOf(const std::string& name) {
    static const std::map<std::string, int> keys = {
        {"up", plat::KEY_UP},        {"down", plat::KEY_DOWN}, {"left", plat::KEY_LEFT},
        {"right", plat::KEY_RIGHT},  {"w", plat::KEY_W},       {"a", plat::KEY_A},
        {"s", plat::KEY_S},          {"d", plat::KEY_D},       {"space", plat::KEY_SPACE},
        {"escape", plat::KEY_ESCAPE}};
    const auto found = keys.find(name);
    if (found != keys.end()) return found->second;
    // Any other key by its scan code.
    int code = 0;
    // Names are looked up first, so a number gets here only when no name matches. Code 0 and codes
    // from kKeyboardStateSize up give -1, which CheckArgs reports as an unknown key.
    if (ToInt(name, &code) && code > 0 && code < plat::kKeyboardStateSize) return code;
    return -1;
}

// An empty result means the name is good; PlainFileName and the shot check both read it that way.
// The message repeats the name with any control bytes still in it, and Parser::Line makes it
// printable.
std::string WhyNotPlain(const std::string& name) {
    if (name.empty()) return "no file name";
    if (name.size() > kMaxNameBytes)
        return "the name is too long: " + std::to_string(name.size()) + " bytes (at most " +
               std::to_string(kMaxNameBytes) + ")";
    const std::string shown = "not a plain file name: " + name;
    // Read as unsigned, since where char is signed the bytes of a UTF-8 name would be negative and
    // pass for control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) return shown + " (a control character in it)";
    // Both slashes are refused on every system. The dots are compared with the whole name, so
    // "..a" is still a plain name.
    if (name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos)
        return shown + " (a screenshot goes into the output folder; no folders, no ..)";
    return "";
}

bool PlainFileName(const std::string& name) {
    return WhyNotPlain(name).empty();
}

// Walks the bytes once, copying what shows and escaping the rest: an escape byte 0x1B becomes the
// four characters \x1B.
std::string Printable(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    auto escape = [&](unsigned char c) {
        out += "\\x";
        out += digits[c >> 4];
        out += digits[c & 15];
    };
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7f)
                escape(c);
            else
                out += char(c);
            ++i;
            continue;
        }
        // A whole UTF-8 sequence of a character that shows is kept as it is.
        const size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                              : c >= 0xE0 && c <= 0xEF ? 3
                              : c >= 0xF0 && c <= 0xF4 ? 4
                                                       : 0;
        // Takes the lead byte's payload bits. With length 0 the value is meaningless, but whole is
        // then false and it isn't used.
        uint32_t code = length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
        // The length test comes before the loop so that text[i + k] stays inside the text when a
        // sequence is cut off at its end.
        bool whole = length > 0 && i + length <= text.size();
        // Each continuation byte adds six bits: E2 82 AC starts as 0x02, becomes 0x82, then
        // 0x20AC.
        for (size_t k = 1; whole && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            whole = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3F);
        }
        // Refuses values written in more bytes than they need, values past 0x10FFFF, surrogates,
        // the control codes 0x80 to 0x9F and the byte-order mark. Two-byte forms need no such
        // length test, because a lead byte below C2 already got length 0.
        const bool shows = whole && !(length == 3 && code < 0x800) &&
                           !(length == 4 && (code < 0x10000 || code > 0x10FFFF)) &&
                           !(code >= 0xD800 && code <= 0xDFFF) && !(code >= 0x80 && code < 0xA0) &&
                           code != 0xFEFF;
        if (shows) {
            out.append(text, i, length);
            i += length;
        } else {
            // Byte by byte: the next one may begin a sequence that shows.
            escape(c);
            ++i;
        }
    }
    return out;
}

namespace {

// How many arguments each command takes, and whether they are numbers in
// their range.
bool CheckArgs(const Command& c, std::string* why) {
    auto count = [&](size_t lo, size_t hi) {
        if (c.args.size() < lo || c.args.size() > hi) {
            *why = "wrong number of arguments";
            return false;
        }
        return true;
    };
    // Checks arguments from up to, not including, to, and stops at those present, so an optional
    // number left out passes. The count has to be checked separately.
    auto numbers = [&](size_t from, size_t to) {
        for (size_t i = from; i < to && i < c.args.size(); ++i) {
            int ignored;
            if (!ToInt(c.args[i], &ignored)) {
                *why = "not a number: " + c.args[i];
                return false;
            }
        }
        return true;
    };
    // Numbers from lo to hi; what names them in the message.
    auto within = [&](size_t from, size_t to, int lo, int hi, const char* what) {
        if (!numbers(from, to)) return false;
        for (size_t i = from; i < to && i < c.args.size(); ++i) {
            int value = 0;
            // The result can go unchecked, since numbers() has already converted the same
            // arguments.
            ToInt(c.args[i], &value);
            if (value < lo || value > hi) {
                *why = std::string(what) + " from " + std::to_string(lo) + " to " +
                       std::to_string(hi) + ", not " + c.args[i];
                return false;
            }
        }
        return true;
    };
    // Window sizes: any int the game can hold, from lo up.
    auto sides = [&](size_t from, size_t to, int lo) {
        for (size_t i = from; i < to && i < c.args.size(); ++i) {
            int value = 0;
            if (!ToSide(c.args[i], &value)) {
                *why = "not a number: " + c.args[i];
                return false;
            }
            if (value < lo) {
                *why = "each side " + std::to_string(lo) + " or more, not " + c.args[i];
                return false;
            }
        }
        return true;
    };
    auto times = [&](size_t from) {
        for (size_t i = from; i < c.args.size(); ++i) {
            uint32_t ignored;
            if (!ToTime(c.args[i], &ignored)) {
                *why = "not a clock value: " + c.args[i];
                return false;
            }
        }
        return true;
    };
    // Looks at the last argument, so the count must be checked first: back() on an empty list is
    // undefined. The && chains and early returns below keep that order.
    auto either = [&](const char* a, const char* b) {
        if (c.args.back() == a || c.args.back() == b) return true;
        *why = c.name + " takes " + a + " or " + b;
        return false;
    };
    const std::string& n = c.name;
    if (n == "pass") return count(0, 8) && times(0);
    // The pass count is an ordinary number, but the second argument is a clock value and may go up
    // to 4294967295, past what ToInt takes.
    if (n == "idle") return count(2, 2) && numbers(0, 1) && times(1);
    if (n == "paint") return count(0, 0);
    if (n == "fail") {
        if (!count(2, 2)) return false;
        if (c.args[0] != "keyboard" && c.args[0] != "mouse") {
            *why = "fail takes keyboard or mouse";
            return false;
        }
        return either("on", "off");
    }
    if (n == "box") return true;
    if (n == "options") {
        for (const std::string& token : c.args)
            if (token.find_first_not_of("0123456789+-x") != std::string::npos &&
                !(token == "missing" && c.args.size() == 1)) {
                *why = "options takes the file's tokens (digits, signs, x) or missing";
                return false;
            }
        return count(0, 5);
    }
    if (n == "display")
        return count(3, 3) && sides(0, 2, 1) && within(2, 3, 1, 32, "bits per pixel");
    if (n == "mode") return count(2, 2) && sides(0, 2, 1);
    // The window the game asked for, which a recording names as it was asked
    // (an int of options.txt; one backend hands any size to the system).
    if (n == "window")
        return count(2, 3) && sides(0, 2, INT_MIN) &&
               (c.args.size() == 2 || either("framed", "popup"));
    // Negative numbers pass here; for step, wait and frame, Count takes them as 0.
    if (n == "step" || n == "wait" || n == "time") return count(1, 1) && numbers(0, 1);
    if (n == "frame") return count(0, 1) && numbers(0, 1);
    if (n == "move") return count(2, 2) && numbers(0, 2);
    // A size message may say 0 (a minimized window), or more than the surface
    // can be: the game sees the size, the surface keeps the one it has.
    if (n == "resize") return count(2, 2) && sides(0, 2, 0);
    if (n == "press" || n == "release" || n == "click") {
        if (!count(n == "click" ? 0 : 1, 1)) return false;
        if (!c.args.empty() && ButtonOf(c.args[0]) < 0) {
            *why = "unknown button: " + c.args[0];
            return false;
        }
        return true;
    }
    if (n == "key") {
        if (!count(2, 2)) return false;
        if (KeyOf(c.args[0]) < 0) {
            *why = "unknown key: " + c.args[0];
            return false;
        }
        if (c.args[1] != "down" && c.args[1] != "up") {
            *why = "key takes down or up";
            return false;
        }
        return true;
    }
    if (n == "focus") {
        if (!count(1, 1)) return false;
        if (c.args[0] != "on" && c.args[0] != "off") {
            *why = "focus takes on or off";
            return false;
        }
        return true;
    }
    if (n == "close") return count(0, 0);
    if (n == "shot") {
        if (!count(1, 1)) return false;
        *why = WhyNotPlain(c.args[0]);
        // Here the message decides the result: WhyNotPlain leaves it empty for a good name.
        return why->empty();
    }
    *why = "unknown command";
    return false;
}

int IntArg(const Command& c, size_t i) {
    int value = 0;
    if (i < c.args.size()) ToInt(c.args[i], &value);
    return value;
}

} // namespace

// What the line costs the run: its passes, and the game time its steps add.
bool Parser::Count(const Command& c, std::string* why) {
    // passes counts turns of the loop, and steps counts those that also move the clock by step_. A
    // pass or idle line brings its own clock values, so it adds passes but no steps.
    const std::string& n = c.name;
    uint64_t passes = 0, steps = 0;
    if (n == "step") {
        // Applies to the lines after this one, so the same frame line costs more game time after a
        // larger step.
        step_ = std::max(IntArg(c, 0), 0);
    } else if (n == "frame") {
        steps = passes = c.args.empty() ? 1 : uint64_t(std::max(IntArg(c, 0), 0));
    } else if (n == "wait") {
        const int ms = IntArg(c, 0);
        if (ms > 0 && step_ == 0) {
            *why = "the clock doesn't advance (step 0), so the wait would never end";
            return false;
        }
        // Rounds up to whole passes: wait 100 at step 16 gives (100 + 15) / 16 = 7 passes, or 112
        // ms. The test above keeps the divisor from being 0.
        if (ms > 0) steps = passes = (uint64_t(ms) + uint64_t(step_) - 1) / uint64_t(step_);
    } else if (n == "click") {
        steps = passes = 2;
    } else if (n == "close") {
        steps = passes = 100; // the most the run gives the game to end
    } else if (n == "pass") {
        passes = 1;
    } else if (n == "idle") {
        passes = uint64_t(std::max(IntArg(c, 0), 0));
    } else if (n == "mode" && ++modes_ > kMaxModes) {
        *why = "more than " + std::to_string(kMaxModes) + " mode lines";
        return false;
    }
    // Only the two totals are lifted for an unbounded run; the endless wait and the mode limit are
    // refused above in either case.
    if (unbounded_) return true;
    passes_ += passes;
    // Can't overflow: one line adds at most 1e9 steps of 1e9 ms, and a total past the limit ends
    // the parse. Reaching a limit exactly is allowed: at step 16, 5400000 frames make just one day
    // and one more is refused.
    gameMs_ += steps * uint64_t(step_);
    if (gameMs_ > kMaxGameMs) {
        *why = "the script would run past a day of game time (" + std::to_string(kMaxGameMs) +
               " ms); --long plays it";
        return false;
    }
    if (passes_ > kMaxPasses) {
        *why = "the script would run past " + std::to_string(kMaxPasses) +
               " passes of the loop; --long plays it";
        return false;
    }
    return true;
}

bool Parser::Line(const std::string& line, Command* command, std::string* error) {
    // Counts blank, comment and bad lines too, so the number in a message matches the line in the
    // file.
    ++number_;
    *command = Command{};
    command->line = number_;
    // Editors on Windows begin a file with a byte-order mark.
    if (number_ == 1) skippedMark_ = StartsWithMark(line);
    const std::string_view text =
        std::string_view(line).substr(number_ == 1 && skippedMark_ ? kMarkBytes : 0);
    // The comment is cut off before anything is checked. A # ends the command even inside a word,
    // so "box a#b" has the one argument "a".
    const std::string_view code = text.substr(0, text.find('#'));
    const std::string at = "line " + std::to_string(number_) + ": ";
    // Neither can stand in a word; the comment may hold anything.
    const size_t nul = code.find('\0');
    const size_t mark = code.find(kByteOrderMark);
    if (nul != std::string_view::npos) {
        // Columns count bytes from 1, and a mark skipped at the start of the file isn't counted.
        if (error) *error = at + "a NUL byte at column " + std::to_string(nul + 1);
        return false;
    }
    if (mark != std::string_view::npos) {
        if (error)
            *error = at + "a UTF-8 byte-order mark at column " + std::to_string(mark + 1) +
                     " (one is skipped only at the start of the file)";
        return false;
    }
    // Splitting at white space also drops the '\r' left by Windows line ends.
    std::istringstream words{std::string(code)};
    if (!(words >> command->name)) return true;
    for (std::string word; words >> word;) command->args.push_back(std::move(word));
    std::string why;
    // Count runs only on arguments that passed the check, so its conversions can't fail. Both
    // functions fill why whenever they return false, so testing why covers the two.
    if (CheckArgs(*command, &why)) Count(*command, &why);
    if (why.empty()) return true;
    // The message may quote words of the script, so the whole of it is made printable.
    if (error) *error = Printable(at + command->name + ": " + why);
    return false;
}

// Replaces the chunk, so it may be called only once everything in it has been used. It returns
// false for the end and for a read error alike; Next tells them apart with ferror.
bool LineReader::Fill() {
    if (eof_) return false;
    at_ = 0;
    have_ = std::fread(chunk_, 1, sizeof chunk_, file_);
    if (have_ == 0) eof_ = true;
    return have_ > 0;
}

// Gathers a line from as many chunks as it spans. Both limits are tested before the append, so the
// line never grows past kMaxLineBytes.
bool LineReader::Next(std::string* line, bool* terminated, std::string* error) {
    line->clear();
    *terminated = false;
    error->clear();
    for (;;) {
        if (at_ == have_ && !Fill()) {
            if (std::ferror(file_)) {
                *error = std::string("can't read the script: ") + std::strerror(errno);
                return false;
            }
            // Text after the last '\n' is still returned as a line, with *terminated false. A file
            // that ends in '\n' gives no extra empty line.
            return !line->empty();
        }
        const char* start = chunk_ + at_;
        const void* end = std::memchr(start, '\n', have_ - at_);
        const size_t length = end ? size_t(static_cast<const char*>(end) - start) : have_ - at_;
        // The line end counts toward the file's size but not toward the line's.
        total_ += length + (end ? 1 : 0);
        if (total_ > kMaxScriptBytes) {
            *error = "the script is longer than " + std::to_string(kMaxScriptBytes >> 20) + " MiB";
            return false;
        }
        if (line->size() + length > kMaxLineBytes) {
            *error = "the line is longer than " + std::to_string(kMaxLineBytes >> 20) + " MiB";
            return false;
        }
        line->append(start, length);
        at_ += length;
        if (end) {
            ++at_;
            *terminated = true;
            return true;
        }
    }
}

bool LineReader::Rewind() {
    std::clearerr(file_);
    // Forgets the buffered chunk along with the position. total_ must restart too, or a script of
    // 150 MiB would pass the 256 MiB limit on its second reading.
    at_ = have_ = total_ = 0;
    eof_ = false;
    return std::fseek(file_, 0, SEEK_SET) == 0;
}

bool FileSource::Rewind(std::string* error) {
    // A fresh Parser starts the line number, step and totals again. With the old totals, a script
    // of 13 hours would be refused as 26 on the second reading.
    parser_ = Parser(unbounded_);
    recording_ = false;
    cut_ = 0;
    if (reader_.Rewind()) return true;
    *error = std::string("can't read the script again: ") + std::strerror(errno);
    return false;
}

bool FileSource::Next(Command* command, std::string* error) {
    for (;;) {
        bool terminated = false;
        std::string why;
        if (!reader_.Next(&line_, &terminated, &why)) {
            // An empty why is the plain end of the file, and *error is left alone. The failing
            // line never reached the parser, hence the + 1.
            if (!why.empty())
                *error = "line " + std::to_string(parser_.LineNumber() + 1) + ": " + why;
            return false;
        }
        // Must come before parser_.Line, which moves the number on from 0. Skipping the mark can't
        // go past the end of line_, because StartsWithMark has found those bytes.
        if (parser_.LineNumber() == 0)
            recording_ = line_.compare(StartsWithMark(line_) ? kMarkBytes : 0,
                                       std::strlen(kRecordingHeader), kRecordingHeader) == 0;
        // In a script that isn't a recording, a last line without its line end is played like the
        // others. A cut line ends the commands without an error; only CutLine tells of it.
        if (!terminated && recording_) {
            // Every line the recorder writes ends with its line end: this one
            // was cut short, and what it says may be cut too ("pass 12" of
            // "pass 1234").
            cut_ = parser_.LineNumber() + 1;
            return false;
        }
        if (!parser_.Line(line_, command, error)) return false;
        if (!command->name.empty()) return true;
    }
}

// Commands read before a bad line stay in *commands. The limits on file and line size belong to
// LineReader and the cut-line test to FileSource, so neither applies here.
bool Parse(const std::string& text, std::vector<Command>* commands, std::string* error,
           bool unbounded) {
    Parser parser(unbounded);
    size_t at = 0;
    while (at < text.size()) {
        // Without another '\n', find gives npos and min makes it the end of the text; at then
        // lands past the end and the loop stops. As in LineReader, a final '\n' adds no empty
        // line.
        const size_t end = std::min(text.find('\n', at), text.size());
        Command command;
        if (!parser.Line(text.substr(at, end - at), &command, error)) return false;
        if (!command.name.empty()) commands->push_back(std::move(command));
        at = end + 1;
    }
    return true;
}

} // namespace replay
