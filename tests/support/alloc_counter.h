// Counts the heap allocations made on one thread while a scope is open.
//
// Every allocation of the process goes through the counter: malloc, calloc,
// realloc, the aligned allocators and, through them, operator new and new[].
// Only allocations made on the thread that opened a Scope, while it is open,
// are counted; the GL driver's worker threads are not.
//
// Each counted allocation is put on one of two sides by the call stack that
// made it:
//   - the game's: made by our code, or by the C and C++ runtimes on its
//     behalf (operator new, fopen, a growing vector, ...);
//   - a library's: made while a call into another shared library (the GL
//     driver, SDL, X11, ...) is on the stack - the software rasteriser, for
//     one, allocates inside glEnd and the buffer swap. That memory is the
//     library's business; it is counted so that it can be reported.
// The stack is looked at 48 frames deep. A program whose own code is called
// back from a shared library (a shared test framework, say) would see that
// code's allocations put on the library's side; ours is linked statically.
//
// While a scope is open it also keeps the bytes the game's side holds: each
// of its blocks is remembered (in a table of its own, outside the heap) until
// it is freed, on that thread, by anyone. The soak uses this to tell a leak
// of ours from the driver's pools.
//
// In a plain build the counter replaces malloc and its kin (forwarding to
// glibc's own); under AddressSanitizer, which owns the allocator, it counts
// through the sanitizer's allocation hook instead. Both see the same calls.
//
// The counter is linked into the programs that use it only (not the shared
// test support library): test_allocations, and through tarvel_replay's soak
// the replay runner and test_soak. No other program runs on a replaced malloc.
#pragma once

#include <cstddef>

namespace alloc {

class Scope {
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    // The game's allocations since this scope opened, and their bytes.
    long Count() const;
    size_t Bytes() const;
    // Allocations made inside other libraries' calls since it opened.
    long LibraryCount() const;
    // Heap bytes the game's side holds now more than when the scope opened:
    // what its allocations took, less what it freed (a block freed from our
    // code counts as ours, one freed inside a library as the library's).
    long long HeldBytes() const;

private:
    long startCount_;
    size_t startBytes_;
    long startLibrary_;
    long long startHeld_;
    bool wasCounting_;
};

// Which mechanism counts: "malloc" (replaced) or "sanitizer hook".
const char* Mechanism();

} // namespace alloc
