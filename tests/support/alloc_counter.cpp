#include "support/alloc_counter.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <execinfo.h>
#include <link.h>
#include <sys/mman.h>
#include <unwind.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ALLOC_COUNTER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ALLOC_COUNTER_ASAN 1
#endif

namespace {

// Static TLS of the executable: reading it allocates nothing, so it is safe
// from inside malloc.
[[gnu::tls_model("initial-exec")]] thread_local bool t_counting = false;
[[gnu::tls_model("initial-exec")]] thread_local bool t_inside = false;
[[gnu::tls_model("initial-exec")]] thread_local long t_count = 0;
[[gnu::tls_model("initial-exec")]] thread_local size_t t_bytes = 0;
[[gnu::tls_model("initial-exec")]] thread_local long t_library = 0;
[[gnu::tls_model("initial-exec")]] thread_local long long t_held = 0;

// The code of the other libraries: every loaded object but the program itself,
// the dynamic loader and the C and C++ runtimes. Refreshed when a scope opens
// (the GL driver is loaded late, when the first context is made).
struct Range {
    uintptr_t begin, end;
};
constexpr int kMaxRanges = 512;
Range g_ranges[kMaxRanges];
int g_rangeCount = 0;

bool IsRuntime(const char* name) {
    static const char* const runtimes[] = {"/libc.so",  "/libstdc++.so", "/libgcc_s.so",
                                           "/libm.so",  "/ld-linux",     "/libpthread.so",
                                           "linux-vdso"};
    for (const char* runtime : runtimes)
        if (std::strstr(name, runtime)) return true;
    return false;
}

// The unwinder's code (libgcc_s): it allocates and frees while holding the
// lock that a walk of the stack takes, so a call from it is never walked.
Range g_unwinder[8];
int g_unwinderCount = 0;

int CollectRanges(dl_phdr_info* info, size_t, void*) {
    const char* name = info->dlpi_name;
    if (name && std::strstr(name, "/libgcc_s.so")) {
        for (int i = 0; i < info->dlpi_phnum && g_unwinderCount < 8; ++i) {
            const ElfW(Phdr)& segment = info->dlpi_phdr[i];
            if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
            const uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
            g_unwinder[g_unwinderCount++] = {begin, begin + segment.p_memsz};
        }
    }
    if (!name || !*name || IsRuntime(name)) return 0; // "" is the program itself
    for (int i = 0; i < info->dlpi_phnum && g_rangeCount < kMaxRanges; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
        const uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
        g_ranges[g_rangeCount++] = {begin, begin + segment.p_memsz};
    }
    return 0;
}

bool InUnwinder(void* address) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    for (int i = 0; i < g_unwinderCount; ++i)
        if (a >= g_unwinder[i].begin && a < g_unwinder[i].end) return true;
    return false;
}

bool InLibrary(void* address) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    for (int i = 0; i < g_rangeCount; ++i)
        if (a >= g_ranges[i].begin && a < g_ranges[i].end) return true;
    return false;
}

// Whether the call under way comes from inside another library. caller: the
// allocator's caller when known (a library calling malloc directly needs no
// walk of the stack), else null.
bool FromLibrary(void* caller) {
    // The unwinder's own blocks are a library's, and its lock may be held.
    if (caller && InUnwinder(caller)) return true;
    if (caller && InLibrary(caller)) return true;
    // The walk stops at the first frame inside a library.
    struct Walk {
        bool library = false;
        int depth = 0;
    } walk;
    _Unwind_Backtrace(
        [](_Unwind_Context* context, void* arg) {
            Walk* w = static_cast<Walk*>(arg);
            const uintptr_t ip = _Unwind_GetIP(context);
            if (ip && InLibrary(reinterpret_cast<void*>(ip))) {
                w->library = true;
                return _URC_END_OF_STACK;
            }
            return ++w->depth < 48 ? _URC_NO_REASON : _URC_END_OF_STACK;
        },
        &walk);
    return walk.library;
}

// The blocks the game's side allocated while counting and still holds, with
// what each takes: an open-addressed set in memory of its own (never the
// heap), used by the counting thread only. A free finds its block here, so
// no stack is walked for it (the unwinder frees while holding the lock a
// walk takes). Full, it counts no more blocks.
struct HeldBlock {
    uintptr_t pointer; // 0: an empty slot
    size_t bytes;
};
constexpr size_t kHeldSlots = size_t(1) << 17;
constexpr size_t kHeldMask = kHeldSlots - 1;
HeldBlock* g_held = nullptr;
size_t g_heldCount = 0;

size_t Slot(uintptr_t pointer) {
    return size_t((pointer >> 4) * 0x9E3779B97F4A7C15ull >> 40) & kHeldMask;
}

bool Remember(void* pointer, size_t bytes) {
    if (!g_held || g_heldCount >= kHeldSlots / 2) return false;
    const uintptr_t p = reinterpret_cast<uintptr_t>(pointer);
    size_t i = Slot(p);
    while (g_held[i].pointer != 0) i = (i + 1) & kHeldMask;
    g_held[i] = {p, bytes};
    ++g_heldCount;
    return true;
}

// What the block took when it was remembered, and forgets it; 0 if unknown.
// Linear probing with backward-shift deletion: no tombstones, so a search
// for a block that isn't there stops at the first empty slot.
size_t Forget(void* pointer) {
    if (!g_held || g_heldCount == 0) return 0;
    const uintptr_t p = reinterpret_cast<uintptr_t>(pointer);
    size_t i = Slot(p);
    while (g_held[i].pointer != p) {
        if (g_held[i].pointer == 0) return 0;
        i = (i + 1) & kHeldMask;
    }
    const size_t bytes = g_held[i].bytes;
    for (size_t j = i;;) {
        j = (j + 1) & kHeldMask;
        if (g_held[j].pointer == 0) break;
        const size_t home = Slot(g_held[j].pointer);
        // The entry at j may move to the hole at i unless its home lies
        // cyclically in (i, j].
        const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
        if (!stays) {
            g_held[i] = g_held[j];
            i = j;
        }
    }
    g_held[i].pointer = 0;
    --g_heldCount;
    return bytes;
}

// An allocation of size bytes at pointer (null when it failed); held: what
// the block really takes.
inline void Note(size_t size, void* pointer, size_t held, void* caller = nullptr) {
    if (!t_counting || t_inside) return;
    t_inside = true;
    if (FromLibrary(caller)) {
        ++t_library;
    } else {
        ++t_count;
        t_bytes += size;
        if (pointer && Remember(pointer, held)) t_held += (long long)held;
    }
    t_inside = false;
}

// A block given back: the game's side holds less if it was one of its own.
inline void NoteFree(void* pointer) {
    if (!t_counting || t_inside || !pointer) return;
    t_held -= (long long)Forget(pointer);
}

// The unwinder loads itself on its first use, which allocates: done once
// before anything is counted.
struct PrimeUnwinder {
    PrimeUnwinder() {
        void* frames[4];
        backtrace(frames, 4);
    }
} primeUnwinder;

} // namespace

namespace alloc {

Scope::Scope()
    : startCount_(t_count), startBytes_(t_bytes), startLibrary_(t_library), startHeld_(t_held),
      wasCounting_(t_counting) {
    if (!g_held) {
        void* table = mmap(nullptr, kHeldSlots * sizeof(HeldBlock), PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (table != MAP_FAILED) g_held = static_cast<HeldBlock*>(table);
    }
    if (!t_counting) {
        g_rangeCount = 0;
        g_unwinderCount = 0;
        dl_iterate_phdr(CollectRanges, nullptr);
    }
    t_counting = true;
}

Scope::~Scope() {
    t_counting = wasCounting_;
}

long Scope::Count() const {
    return t_count - startCount_;
}

size_t Scope::Bytes() const {
    return t_bytes - startBytes_;
}

long Scope::LibraryCount() const {
    return t_library - startLibrary_;
}

long long Scope::HeldBytes() const {
    return t_held - startHeld_;
}

} // namespace alloc

#ifdef ALLOC_COUNTER_ASAN

#include <sanitizer/allocator_interface.h>

namespace {

void OnMalloc(const volatile void* pointer, size_t size) {
    Note(size, const_cast<void*>(pointer), size);
}
void OnFree(const volatile void* pointer) {
    NoteFree(const_cast<void*>(pointer));
}

struct InstallHooks {
    InstallHooks() { __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree); }
} installHooks;

} // namespace

const char* alloc::Mechanism() {
    return "sanitizer hook";
}

#else

// glibc's own allocator under its internal names. Replacing the public names
// in the executable makes every library of the process (the C++ runtime's
// operator new among them) call these instead.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);

#define ALLOC_COUNTER_EXPORT __attribute__((visibility("default"), used))

size_t malloc_usable_size(void* pointer);

inline size_t Held(void* pointer) {
    return pointer && t_counting ? malloc_usable_size(pointer) : 0;
}

ALLOC_COUNTER_EXPORT void* malloc(size_t size) {
    void* pointer = __libc_malloc(size);
    Note(size, pointer, Held(pointer), __builtin_return_address(0));
    return pointer;
}

ALLOC_COUNTER_EXPORT void* calloc(size_t count, size_t size) {
    void* pointer = __libc_calloc(count, size);
    Note(count * size, pointer, Held(pointer), __builtin_return_address(0));
    return pointer;
}

ALLOC_COUNTER_EXPORT void* realloc(void* pointer, size_t size) {
    void* moved = __libc_realloc(pointer, size);
    // A failed realloc (not one to size 0, which frees) keeps the old block.
    if (moved || size == 0) {
        NoteFree(pointer);
        if (moved) Note(size, moved, Held(moved), __builtin_return_address(0));
    }
    return moved;
}

ALLOC_COUNTER_EXPORT void free(void* pointer) {
    NoteFree(pointer);
    __libc_free(pointer);
}

ALLOC_COUNTER_EXPORT void* memalign(size_t alignment, size_t size) {
    void* pointer = __libc_memalign(alignment, size);
    Note(size, pointer, Held(pointer));
    return pointer;
}

ALLOC_COUNTER_EXPORT void* aligned_alloc(size_t alignment, size_t size) {
    void* pointer = __libc_memalign(alignment, size);
    Note(size, pointer, Held(pointer));
    return pointer;
}

ALLOC_COUNTER_EXPORT int posix_memalign(void** out, size_t alignment, size_t size) {
    if (alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment % sizeof(void*) != 0)
        return EINVAL;
    void* pointer = __libc_memalign(alignment, size);
    Note(size, pointer, Held(pointer));
    if (!pointer) return ENOMEM;
    *out = pointer;
    return 0;
}
}

const char* alloc::Mechanism() {
    return "malloc";
}

#endif
