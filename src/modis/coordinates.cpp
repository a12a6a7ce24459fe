// Conversions between output pixels of the MODIS window and geographic coordinates.
#include "app/numeric.h"
#include "modis/modis.h"

void modimage_to_screen(double lon, double lat, int *x, int *y) {
    const ReprojectionState &t = TOWOMOD;
    *x = gryvane::float_to_int<int>((lon - t.requestedBox[0]) / t.xScale + 0.4);
    *y = gryvane::float_to_int<int>(t.imageHeight - (lat - t.requestedBox[2]) / t.yScale + 0.4);
}

// Stand-in: the projected extents of the output grid are not kept yet, so no point of a
// map projection is placed.
int modimage_to_screen2(double, double, int *x, int *y) {
    *x = *y = -1;
    return 1;
}
