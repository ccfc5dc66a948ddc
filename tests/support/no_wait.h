// A FIFO with no writer in place of a file the game reads, and a bound on the
// call that meets it: a reader that waits on the FIFO fails the test instead
// of hanging it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fixtures {

inline void MakeFifo(const std::string& path) {
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
}

// Runs call on a thread of its own; true when it returned within ten
// seconds. If it didn't, the FIFO's write end is opened and closed, which
// ends any open() or read() waiting on it, so that the thread can be joined.
inline bool ReturnsWithoutWaiting(const std::string& fifo, const std::function<void()>& call) {
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return true;
    const int fd = open(fifo.c_str(), O_WRONLY);
    if (fd >= 0) close(fd);
    done.wait();
    return false;
}

} // namespace fixtures
