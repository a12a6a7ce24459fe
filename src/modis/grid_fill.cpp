// Inverse fill from grids.
#include "modis/modis.h"

// Stand-ins: no grid fill is built yet.
int coarselinearprojectioninvers(int, int) { return 0; }
int coarsestdprojectioninvers(int, int) { return 0; }
