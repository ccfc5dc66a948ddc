// The mouse-button transition queue as one table, for every backend that has
// it: the transitions a button makes before a read ('d' down, 'u' up; '|'
// puts a read between them), and what the reads from then on show ('1' down,
// '0' up), one character a read.
#pragma once

#include <string>
#include <vector>

namespace button_cases {

struct Case {
    const char* name;
    std::string changes;
    std::string reads;
};

inline std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

inline const std::vector<Case>& Table() {
    static const std::vector<Case> cases = {
        // A click shorter than a frame: down in one read, up in the next.
        {"ClickBetweenTwoReads", "du", "100"},
        {"DownUpDown", "dud", "1011"},
        {"QuickDoubleClick", "dudu", "10100"},
        // Held, and a slow click, read as the plain snapshot would.
        {"Held", "d", "111"},
        {"SlowClick", "d|||u", "1110"},
        // The same state told twice is one transition.
        {"DownTwice", "dd|u", "10"},
        {"UpWhileUp", "u", "00"},
        // Twenty clicks between two reads: the oldest pairs go, the last
        // eight clicks stay, and no read shows a lone edge.
        {"TwentyClicksKeepTheLastEight", Repeat("du", 20), Repeat("10", 8) + "0"},
        // Seventeen transitions ending down: one pair goes, the button ends
        // held.
        {"OverflowEndingDown", Repeat("du", 8) + "d", Repeat("10", 7) + "111"},
    };
    return cases;
}

// Plays one case through `change(down)` and `read()` (the button's state as
// a read of the mouse hands it out); returns the reads as a string of '0'
// and '1'.
template <typename Change, typename Read>
std::string Play(const Case& c, Change change, Read read) {
    std::string seen;
    for (char ch : c.changes) {
        if (ch == '|')
            seen += read() ? '1' : '0';
        else
            change(ch == 'd');
    }
    while (seen.size() < c.reads.size()) seen += read() ? '1' : '0';
    return seen;
}

} // namespace button_cases
