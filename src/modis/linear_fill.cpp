// Direct swath fill for the LINEAR output.
#include "modis/modis.h"

#include <algorithm>

// Stand-in: no swath fill is built yet.
int coarselinearprojectiondirect(int, int) { return 0; }

void check_extreme_longitudes() {
    double *work = TOWOMOD.workBox;
    const double *req = TOWOMOD.requestedBox;
    if (work[1] - work[0] < 160) return;
    const SatelliteFileState &a = ATMCOR;
    const long n = a.workLon && a.workGeoWidth > 0 && a.workGeoHeight > 0
                       ? (long)a.workGeoWidth * a.workGeoHeight
                       : 0;
    double lo = 9999, hi = -9999;
    for (long i = 0; i < n; i++) {
        const double v = a.workLon[i];
        if (v < req[0] || v >= req[1]) continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    if (hi > 0 && hi + 0.5 > 180) hi = 180;
    if (lo < 0 && lo - 0.5 < -180) lo = -180;
    work[0] = lo, work[1] = hi;
}
