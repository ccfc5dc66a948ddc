#include "support/alloc_counter.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <execinfo.h>
#include <link.h>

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

int CollectRanges(dl_phdr_info* info, size_t, void*) {
    const char* name = info->dlpi_name;
    if (!name || !*name || IsRuntime(name)) return 0; // "" is the program itself
    for (int i = 0; i < info->dlpi_phnum && g_rangeCount < kMaxRanges; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
        const uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
        g_ranges[g_rangeCount++] = {begin, begin + segment.p_memsz};
    }
    return 0;
}

bool InLibrary(void* address) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    for (int i = 0; i < g_rangeCount; ++i)
        if (a >= g_ranges[i].begin && a < g_ranges[i].end) return true;
    return false;
}

// caller: the allocator's caller when known (a library calling malloc
// directly needs no walk of the stack), else null.
inline void Note(size_t size, void* caller = nullptr) {
    if (!t_counting || t_inside) return;
    t_inside = true;
    bool library = caller && InLibrary(caller);
    if (!library) {
        void* frames[48];
        const int depth = backtrace(frames, 48);
        for (int i = 0; i < depth && !library; ++i) library = InLibrary(frames[i]);
    }
    if (library) {
        ++t_library;
    } else {
        ++t_count;
        t_bytes += size;
    }
    t_inside = false;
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
    : startCount_(t_count), startBytes_(t_bytes), startLibrary_(t_library),
      wasCounting_(t_counting) {
    if (!t_counting) {
        g_rangeCount = 0;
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

} // namespace alloc

#ifdef ALLOC_COUNTER_ASAN

#include <sanitizer/allocator_interface.h>

namespace {

void OnMalloc(const volatile void*, size_t size) {
    Note(size);
}
void OnFree(const volatile void*) {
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

ALLOC_COUNTER_EXPORT void* malloc(size_t size) {
    Note(size, __builtin_return_address(0));
    return __libc_malloc(size);
}

ALLOC_COUNTER_EXPORT void* calloc(size_t count, size_t size) {
    Note(count * size, __builtin_return_address(0));
    return __libc_calloc(count, size);
}

ALLOC_COUNTER_EXPORT void* realloc(void* pointer, size_t size) {
    Note(size, __builtin_return_address(0));
    return __libc_realloc(pointer, size);
}

ALLOC_COUNTER_EXPORT void free(void* pointer) {
    __libc_free(pointer);
}

ALLOC_COUNTER_EXPORT void* memalign(size_t alignment, size_t size) {
    Note(size);
    return __libc_memalign(alignment, size);
}

ALLOC_COUNTER_EXPORT void* aligned_alloc(size_t alignment, size_t size) {
    Note(size);
    return __libc_memalign(alignment, size);
}

ALLOC_COUNTER_EXPORT int posix_memalign(void** out, size_t alignment, size_t size) {
    if (alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment % sizeof(void*) != 0)
        return EINVAL;
    Note(size);
    void* pointer = __libc_memalign(alignment, size);
    if (!pointer) return ENOMEM;
    *out = pointer;
    return 0;
}
}

const char* alloc::Mechanism() {
    return "malloc";
}

#endif
