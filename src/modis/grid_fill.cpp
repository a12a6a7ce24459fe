// Inverse fill from grids.
#include "modis/modis.h"

// Stand-in: no grid fill is built yet.
int coarselinearprojectioninvers(int, int) { return 0; }
