// The transitions of the mouse buttons between two reads of the mouse.
//
// The devices are read by snapshot, once a pass; a press and a release that
// both come between two reads would leave no trace in either snapshot. So a
// backend tells the queue every transition as it happens (Change), and each
// read (Take) hands out one transition per button, oldest first: a click
// shorter than a frame reads down in one pass and up in the next, a quick
// double click takes four passes, and a held button or a slow click reads as
// the plain snapshot would. No backend headers: every backend can use it.
//
// The queue holds up to kDepth transitions a button. One more drops the oldest
// two, a down and an up (or an up and a down), so that what is left still
// alternates from the state last handed out: never a lone edge.
#pragma once

#include <cstdint>

namespace plat {

class ButtonQueue {
public:
    static constexpr int kButtons = 4; // left, right, middle, fourth
    static constexpr int kDepth = 16;  // transitions kept per button

    // The button went down or up. A change to the state it already has (the
    // latest one told) is no transition and is ignored.
    void Change(int button, bool down);
    // One read: each button's next state, 0x80 while down, into out[kButtons].
    void Take(uint8_t out[kButtons]);
    // Forgets what is pending: the next read shows the latest state of every
    // button (a device that is acquired afresh starts from the buttons as
    // they are, with no history from before).
    void Settle();
    // Back to every button up and nothing pending.
    void Clear();

    bool Latest(int button) const; // the newest state told, down or up
    int Pending(int button) const; // transitions not handed out yet

private:
    struct Button {
        bool shown = false;        // the state the last read handed out
        bool pending[kDepth] = {}; // states to hand out, oldest at `first`
        int first = 0, count = 0;
    };
    Button buttons_[kButtons];
};

} // namespace plat
