// Pixel-filter masks named by command files.
#include "batch/batch.h"

// Stand-in: command files name no pixel-filter mask yet.
void INIT_MASK_INDEX() {}
