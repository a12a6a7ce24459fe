// Geometry of batch images.
#include "batch/batch.h"

#include "modis/modis.h"

// Stand-in: the middle of the granule's box, the box's longitudes as the range.
void compute_best_latlon_shift(int, double *centreLat, double *centreLon, double *lonMin,
                               double *lonMax) {
    *centreLat = (GEOMETRY.latMin + GEOMETRY.latMax) / 2;
    *centreLon = (GEOMETRY.lonMin + GEOMETRY.lonMax) / 2;
    if (lonMin && lonMax) *lonMin = GEOMETRY.lonMin, *lonMax = GEOMETRY.lonMax;
}
