// The transitions of the mouse buttons, and of the keys, between two reads of
// their device.
//
// The devices are read by snapshot, once a pass; a press and a release that
// both come between two reads would leave no trace in either snapshot. So a
// backend tells the queue every transition as it happens (Change), and each
// read (Take) hands out one transition per button or key, oldest first: a
// click or a key press shorter than a frame reads down in one pass and up in
// the next, a quick double click takes four passes, and a held button or a
// slow click reads as the plain snapshot would. No backend headers: every
// backend can use it.
//
// The queue holds up to kDepth transitions a button (or key). One more drops
// the oldest two, a down and an up (or an up and a down), so that what is
// left still alternates from the state last handed out: never a lone edge.
// Its memory is fixed: nothing is allocated as transitions come and go.
#pragma once

#include <cstdint>

namespace plat {

template <int Count> class TransitionQueue {
public:
    static constexpr int kCount = Count; // buttons or keys, numbered 0..kCount-1
    static constexpr int kDepth = 16;    // transitions kept per button or key

    // The button went down or up. A change to the state it already has (the
    // latest one told), or a button outside 0..kCount-1, is no transition and
    // is ignored; true when it was queued.
    bool Change(int button, bool down) {
        if (button < 0 || button >= kCount || Latest(button) == down) return false;
        Button& b = buttons_[button];
        if (b.count == kDepth) {
            // Full: the oldest pair goes, so the rest still alternates from `shown`.
            b.first = uint8_t((b.first + 2) % kDepth);
            b.count = uint8_t(b.count - 2);
        }
        b.pending[(b.first + b.count) % kDepth] = down;
        ++b.count;
        return true;
    }
    // One read: each button's next state, 0x80 while down, into out[kCount].
    void Take(uint8_t out[kCount]) {
        for (int i = 0; i < kCount; ++i) {
            Button& b = buttons_[i];
            if (b.count) {
                b.shown = b.pending[b.first];
                b.first = uint8_t((b.first + 1) % kDepth);
                --b.count;
            }
            out[i] = b.shown ? 0x80 : 0;
        }
    }
    // Forgets what is pending: the next read shows the latest state of every
    // button (a device that is acquired afresh starts from the buttons as
    // they are, with no history from before).
    void Settle() {
        for (int i = 0; i < kCount; ++i) {
            Button& b = buttons_[i];
            b.shown = Latest(i);
            b.first = b.count = 0;
        }
    }
    // Back to every button up and nothing pending.
    void Clear() {
        for (Button& b : buttons_) b = Button{};
    }

    // The newest state told, down or up.
    bool Latest(int button) const {
        if (button < 0 || button >= kCount) return false;
        const Button& b = buttons_[button];
        return b.count ? b.pending[(b.first + b.count - 1) % kDepth] : b.shown;
    }
    // Transitions not handed out yet.
    int Pending(int button) const {
        return button >= 0 && button < kCount ? buttons_[button].count : 0;
    }

private:
    struct Button {
        bool shown = false;        // the state the last read handed out
        bool pending[kDepth] = {}; // states to hand out, oldest at `first`
        uint8_t first = 0, count = 0;
    };
    Button buttons_[kCount];
};

// The mouse's four buttons: left, right, middle, fourth.
class ButtonQueue : public TransitionQueue<4> {
public:
    static constexpr int kButtons = kCount;
};

// The keyboard's 256 keys, by PC set-1 scan code (about 5 KB).
using KeyQueue = TransitionQueue<256>;

} // namespace plat
