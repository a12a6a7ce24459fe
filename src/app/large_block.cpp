// Blocks for large working arrays.
#include "app/large_block.h"

#include <cstdlib>

namespace gryvane {

namespace {

constexpr size_t kHuge = 2 << 20;

}  // namespace

void *cleared_large_block(size_t bytes) { return std::calloc(bytes ? bytes : 1, 1); }

// The pages stay as the system's policy gives them. Asking for huge pages was dearer where
// it was measured last: a fresh huge page of a virtual machine whose host takes back free
// memory costs up to ten times a small one on first touch (a grid export 10 % slower, the
// first swath band twice as slow), and saves nothing once the pages are in use.
void *large_block(size_t bytes) {
    void *p = nullptr;
    if (bytes < kHuge / 2) return std::malloc(bytes ? bytes : 1);
    // On a huge page boundary and in whole huge pages, so that a system giving huge pages
    // to every large mapping can.
    const size_t rounded = (bytes + kHuge - 1) / kHuge * kHuge;
    if (posix_memalign(&p, kHuge, rounded) != 0) return nullptr;
    return p;
}

}  // namespace gryvane
