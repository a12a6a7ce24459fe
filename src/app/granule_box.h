// How a granule's box is reported and drawn.
#pragma once

#include "app/geometry_records.h"

// The longitudes a granule's box is reported and drawn with: a granule holding every
// longitude (round a pole) spans -180 .. 180, not the turn its continuous longitudes took.
inline void reported_longitudes(const GranuleGeometry &g, double *lonMin, double *lonMax) {
    *lonMin = g.lonMin, *lonMax = g.lonMax;
    if (g.lonMax - g.lonMin >= 359) *lonMin = -180, *lonMax = 180;
}
