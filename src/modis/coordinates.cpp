// Conversions between output pixels of the MODIS window and geographic coordinates.
#include "app/numeric.h"
#include "modis/modis.h"
#include "proj/proj.h"

void modimage_to_screen(double lon, double lat, int *x, int *y) {
    const ReprojectionState &t = TOWOMOD;
    *x = gryvane::float_to_int<int>((lon - t.requestedBox[0]) / t.xScale + 0.4);
    *y = gryvane::float_to_int<int>(t.imageHeight - (lat - t.requestedBox[2]) / t.yScale + 0.4);
}

int modimage_to_screen2(double lon, double lat, int *x, int *y) {
    const ReprojectionState &t = TOWOMOD;
    double X = 0, Y = 0;
    const int status = TOPROJECT ? TOPROJECT(lon * PI180, lat * PI180, &X, &Y) : 1;
    if (status != 0) {
        *x = *y = -1;
        return status;
    }
    // Scales are pixels per projected unit; the POLDER grid's rows are not flipped.
    const double rows = (Y - t.extents[0]) * t.yScale;
    *x = gryvane::float_to_int<int>((X - t.extents[2]) * t.xScale + 0.4);
    *y = gryvane::float_to_int<int>(paramsTO.code == 27 ? rows + 0.4 : t.imageHeight - rows + 0.4);
    return 0;
}
