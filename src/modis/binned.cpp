// Binned grids.
#include "modis/modis.h"

// Stand-in: no binned image is kept yet.
void clear_binned() {}
