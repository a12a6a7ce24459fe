// The heap of one of the input probe's children. A damaged file can make the HDF library write past
// the end of a block it allocated, without a word: the allocator sees it later or never,
// depending on what lies behind the block. In the child, every block allocated after
// guard_heap() is followed by guard bytes, checked when the block is freed and by
// check_guarded_heap(), so that such a write ends the child (SIGABRT), whatever the layout
// of the heap, instead of passing the file to a run that would make the same write.
#pragma once

namespace gryvane {

// Only in a single-threaded child of a fork: blocks allocated before stay the C library's.
void guard_heap();

// Aborts when a guard byte of a block allocated since guard_heap() was overwritten.
void check_guarded_heap();

}  // namespace gryvane
