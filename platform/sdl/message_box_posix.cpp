// The message box's process control on a POSIX system.
//
// SDL shows its message box from a process of its own (X11: a fork that
// draws the box and reports the button; Wayland: a dialog program) and waits
// for it, taking no signal as a reason to stop. So while a box is up SIGINT,
// SIGTERM, SIGHUP and SIGQUIT come here instead: the handler kills the box's
// process, which ends SDL's wait, and the backend asks the game to close. The
// box's process makes itself known through a fork hook; a page shared with it
// carries its pid one way and the request to end the other, so that a signal
// that comes just as the box's process starts is never lost (whichever of the
// two looks second sees the other's mark). A signal that is ignored (nohup)
// stays ignored.
#include "platform/sdl/message_box_posix.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plat {
namespace {

struct BoxWatch {
    std::atomic<pid_t> child{0}; // the process showing the box, once it runs
    std::atomic<int> stop{0};    // a signal came while the box was up
};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

BoxWatch* g_boxWatch = nullptr;    // MAP_SHARED: the box's process writes to it
volatile sig_atomic_t g_boxUp = 0; // a box is being shown (copied into a fork)

void StopBox(int) {
    g_boxWatch->stop.store(1);
    const pid_t child = g_boxWatch->child.load();
    if (child > 0) kill(child, SIGKILL);
}

// In every child forked while a box is up (only async-signal-safe calls).
void BoxChildStarts() {
    if (!g_boxUp) return;
    g_boxUp = 0; // the forks this one makes are not the box
    struct sigaction plain;
    std::memset(&plain, 0, sizeof plain);
    plain.sa_handler = SIG_DFL;
    for (int signal : BoxSignals::kSignals) sigaction(signal, &plain, nullptr);
    g_boxWatch->child.store(getpid());
    if (g_boxWatch->stop.load()) _exit(1);
}

bool WatchBoxes() {
    if (g_boxWatch) return true;
    void* page =
        mmap(nullptr, sizeof(BoxWatch), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return false;
    g_boxWatch = new (page) BoxWatch;
    pthread_atfork(nullptr, nullptr, BoxChildStarts);
    return true;
}

} // namespace

BoxSignals::BoxSignals() : watching_(WatchBoxes()) {
    if (!watching_) return;
    g_boxWatch->child.store(0);
    g_boxWatch->stop.store(0);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = StopBox;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], nullptr, &previous_[i]);
        if (previous_[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &action, nullptr);
    }
    g_boxUp = 1;
}

BoxSignals::~BoxSignals() {
    if (!watching_) return;
    g_boxUp = 0;
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
    g_boxWatch->child.store(0);
}

bool BoxSignals::Stopped() const {
    return watching_ && g_boxWatch->stop.load();
}

void BoxSignals::ReapBox() const {
    if (!watching_) return;
    const pid_t child = g_boxWatch->child.load();
    if (child > 0)
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
}

} // namespace plat
