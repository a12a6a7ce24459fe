// Blocks for large working arrays, in huge pages where the system allows.
#include "app/large_block.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace gryvane {

namespace {

constexpr size_t kHuge = 2 << 20;

// Huge pages for the whole 2 MB pages inside [m, m + bytes).
void huge_middle(void *m, size_t bytes) {
    const uintptr_t huge = kHuge, from = ((uintptr_t)m + huge - 1) / huge * huge;
    const uintptr_t to = ((uintptr_t)m + bytes) / huge * huge;
    if (to > from) madvise((void *)from, to - from, MADV_HUGEPAGE);
}

}  // namespace

void *cleared_large_block(size_t bytes) {
    void *m = std::calloc(bytes ? bytes : 1, 1);
    if (m) huge_middle(m, bytes);
    return m;
}

void *large_block(size_t bytes) {
    void *p = nullptr;
    // From half a huge page on, a whole one: small pages cost more to fault in than the
    // unused half of it.
    if (bytes < kHuge / 2) return std::malloc(bytes ? bytes : 1);
    const size_t rounded = (bytes + kHuge - 1) / kHuge * kHuge;
    if (posix_memalign(&p, kHuge, rounded) != 0) return nullptr;
    // Fewer page faults on first touch, which cost much more than the work here.
    madvise(p, rounded, MADV_HUGEPAGE);
    return p;
}

}  // namespace gryvane
