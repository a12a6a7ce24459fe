// Blocks for large working arrays.
#pragma once

#include <cstddef>

namespace gryvane {

// A block for large arrays from malloc, which hands back a block freed by an earlier step
// without page faults; from 1 MB on it is whole huge pages, starting on a huge page
// boundary. free() releases it.
void *large_block(size_t bytes);
// A large block of zeros: from calloc, which takes fresh pages for it without clearing
// them again, so that the parts never written are never faulted in. free() releases it.
void *cleared_large_block(size_t bytes);

}  // namespace gryvane
