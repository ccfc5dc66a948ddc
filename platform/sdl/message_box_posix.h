// The message box's signals on a POSIX system (message_box_posix.cpp): while
// SDL shows a box from a process of its own and waits for it, SIGINT, SIGTERM,
// SIGHUP and SIGQUIT end that process, so the game can close. Internal to the
// SDL backend.
#pragma once

#include <csignal>
#include <iterator>

namespace plat {

// Holds the box's signals for as long as it lives (one box at a time); the
// handlers before (SDL's own once video is up, the backend's hang-up watch)
// come back afterwards. Without the shared page it needs, it holds nothing
// and Stopped stays false.
class BoxSignals {
public:
    BoxSignals();
    ~BoxSignals();
    BoxSignals(const BoxSignals&) = delete;
    BoxSignals& operator=(const BoxSignals&) = delete;

    // A signal came while the box was up (its process is killed by then).
    bool Stopped() const;
    // Waits for the killed box process, so none is left behind: the signal
    // may have cut SDL's own wait for it short.
    void ReapBox() const;

    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

private:
    bool watching_;
    struct sigaction previous_[std::size(kSignals)]{};
};

} // namespace plat
