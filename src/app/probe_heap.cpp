// The probe child's guarded heap (probe_heap.h). The program's allocator is the C library's;
// in a child after guard_heap(), new blocks come from one private mapping, each between a
// header and guard bytes, so that a write past a block lands on its own guard bytes; a freed
// block is overwritten, and only a large one is used again, for a block of its own size. The
// address sanitizer's build keeps its own allocator, which finds such writes itself.
#include "app/probe_heap.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#if !defined(__SANITIZE_ADDRESS__)

extern "C" {
void *__libc_malloc(size_t);
void __libc_free(void *);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
}

namespace {

constexpr size_t kHead = 32;  // a block's size and state before it
constexpr size_t kTail = 32;  // guard bytes after it, and up to the next 16 bytes
constexpr uint64_t kLive = 0x6b636f6c42657669ULL, kFreed = 0x6b636f6c42646572ULL;

struct Head {
    uint64_t size;
    uint64_t state;
};

char *base = nullptr;  // the mapping, in the child only
size_t room = 0, used = 0;

size_t span(size_t size) { return kHead + ((size + 15) & ~size_t(15)) + kTail; }

unsigned char guard_byte(const char *block, size_t k) {
    uint64_t x = uint64_t(uintptr_t(block)) + (k >> 3);
    x ^= x >> 31;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 29;
    return (unsigned char)(x >> (8 * (k & 7)));
}

bool ours(const void *p) { return base && p >= base && p < base + used; }

Head *head_of(void *p) { return reinterpret_cast<Head *>(static_cast<char *>(p) - kHead); }

// Aborts unless the block at `h` is whole: its state known, its guard bytes untouched.
void check_block(Head *h) {
    if (h->state != kLive && h->state != kFreed) std::abort();
    const char *p = reinterpret_cast<char *>(h) + kHead;
    const size_t end = span(h->size) - kHead;
    for (size_t k = h->size; k < end; k++)
        if ((unsigned char)p[k] != guard_byte(p, k)) std::abort();
}

// Large blocks freed lately, kept with their pages for the next block of the same size: the
// library takes a conversion buffer for every band it reads, and fresh pages for each would
// cost the child more than its reading. Their guard bytes were whole when they were freed
// and stay in place, so a write past the new block still lands on them.
constexpr size_t kLarge = 65536;
constexpr int kKept = 8;
Head *kept[kKept] = {};

void give_back_pages(void *p, size_t size) {
    // The pages wholly inside a large block go back; its header and guard bytes stay.
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (uintptr_t(p) + page - 1) & ~(page - 1);
    const uintptr_t to = (uintptr_t(p) + size) & ~(page - 1);
    if (to > from) madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
}

void *guarded_malloc(size_t size) {
    if (size >= kLarge)
        for (Head *&h : kept)
            if (h && h->size == size && h->state == kFreed) {
                Head *reused = h;
                h = nullptr;
                reused->state = kLive;
                return reinterpret_cast<char *>(reused) + kHead;
            }
    if (size > room || span(size) > room - used) return __libc_malloc(size);
    Head *h = reinterpret_cast<Head *>(base + used);
    used += span(size);
    h->size = size;
    h->state = kLive;
    char *p = reinterpret_cast<char *>(h) + kHead;
    const size_t end = span(size) - kHead;
    for (size_t k = size; k < end; k++) p[k] = char(guard_byte(p, k));
    return p;
}

void guarded_free(void *p) {
    Head *h = head_of(p);
    if (h->state != kLive) std::abort();  // freed twice, or its header overwritten
    check_block(h);
    h->state = kFreed;
    // What the library reads of a block after freeing it is no longer what it wrote there,
    // as on the run's heap, where the allocator reuses the block.
    std::memset(p, 0xdb, std::min<size_t>(h->size, kLarge));
    if (h->size < kLarge) return;
    // Kept in place of the oldest kept block, whose pages go back.
    Head *out = kept[kKept - 1];
    std::memmove(kept + 1, kept, (kKept - 1) * sizeof *kept);
    kept[0] = h;
    if (out) give_back_pages(reinterpret_cast<char *>(out) + kHead, out->size);
}

}  // namespace

extern "C" {

void *malloc(size_t size) { return base ? guarded_malloc(size) : __libc_malloc(size); }

void free(void *p) {
    if (ours(p)) guarded_free(p);
    else __libc_free(p);
}

void *calloc(size_t n, size_t size) {
    if (!base) return __libc_calloc(n, size);
    if (size && n > SIZE_MAX / size) {
        errno = ENOMEM;
        return nullptr;
    }
    void *p = guarded_malloc(n * size);
    if (p) std::memset(p, 0, n * size);
    return p;
}

void *realloc(void *p, size_t size) {
    if (!ours(p)) return base && !p ? guarded_malloc(size) : __libc_realloc(p, size);
    if (size == 0) {
        guarded_free(p);
        return nullptr;
    }
    void *q = guarded_malloc(size);
    if (!q) return nullptr;
    std::memcpy(q, p, std::min<size_t>(head_of(p)->size, size));
    guarded_free(p);
    return q;
}

}  // extern "C"

void gryvane::guard_heap() {
    if (base) return;
    // Address room only: pages are taken as blocks are written.
    for (size_t gb : {64, 16, 4}) {
        void *m = mmap(nullptr, gb << 30, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (m == MAP_FAILED) continue;
        room = gb << 30;
        used = 0;
        base = static_cast<char *>(m);
        return;
    }
}

void gryvane::check_guarded_heap() {
    for (size_t at = 0; base && at < used;) {
        Head *h = reinterpret_cast<Head *>(base + at);
        check_block(h);
        if (span(h->size) > used - at) std::abort();
        at += span(h->size);
    }
}

#else

void gryvane::guard_heap() {}
void gryvane::check_guarded_heap() {}

#endif
