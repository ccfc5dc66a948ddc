/*
 * Keeps a ring of at most kDepth states per button. Change appends a state only when it differs
 * from the newest one, which Latest finds, and each Take moves one state per button from the ring
 * into `shown`.
 */
#include "platform/common/button_queue.h"

namespace plat {

bool ButtonQueue::Latest(int button) const {
    if (button < 0 || button >= kButtons) return false;
    const Button& b = buttons_[button];
    // With first 14 and count 3, the newest is at (14 + 3 - 1) % 16 = 0.
    return b.count ? b.pending[(b.first + b.count - 1) % kDepth] : b.shown;
}

int ButtonQueue::Pending(int button) const {
    return button >= 0 && button < kButtons ? buttons_[button].count : 0;
}

void ButtonQueue::Change(int button, bool down) {
    if (button < 0 || button >= kButtons || Latest(button) == down) return;
    Button& b = buttons_[button];
    if (b.count == kDepth) {
        // Full: the oldest pair goes, so the rest still alternates from `shown`.
        b.first = (b.first + 2) % kDepth;
        b.count -= 2;
    }
    b.pending[(b.first + b.count) % kDepth] = down;
    ++b.count;
}

void ButtonQueue::Take(uint8_t out[kButtons]) {
    for (int i = 0; i < kButtons; ++i) {
        Button& b = buttons_[i];
        if (b.count) {
            b.shown = b.pending[b.first];
            b.first = (b.first + 1) % kDepth;
            --b.count;
        }
        out[i] = b.shown ? 0x80 : 0;
    }
}

void ButtonQueue::Settle() {
    for (int i = 0; i < kButtons; ++i) {
        Button& b = buttons_[i];
        // Latest reads first and count, so it has to run before both are zeroed.
        b.shown = Latest(i);
        b.first = b.count = 0;
    }
}

void ButtonQueue::Clear() {
    for (Button& b : buttons_) b = Button{};
}

} // namespace plat
