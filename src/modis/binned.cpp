// Binned grids.
#include "modis/modis.h"

// Stand-in: no binned image is kept yet.
void clear_binned() {}

// Stand-ins: binned geometry is not built yet.
int build_binned_latlon_geometry(const char *) { return 1; }
int get_MODIS_indexNSBINNED(int, int, double, double, int *row, int *col) {
    *row = *col = 0;
    return 0;
}
