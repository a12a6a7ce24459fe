// Allocations of the picture readers, bounded by HDF_MEMORY_LIMITS.
#pragma once

#include <cstddef>

namespace hdf_memory {

// malloc of `bytes`, or null when it fails or exceeds the limit.
void *allocate_picture(size_t bytes);
void *allocate_buffer(size_t bytes);
// The same, filled with zeros.
void *allocate_zeroed_buffer(size_t bytes);
// The product of the factors in bytes, or 0 when it overflows.
size_t checked_size(size_t a, size_t b, size_t c = 1, size_t d = 1);

}  // namespace hdf_memory
