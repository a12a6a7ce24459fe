// Projected extents of a latitude/longitude box.
#include "modis/modis.h"

#include <cmath>

// Stand-in: samples the four edges of the box, 101 points each; for the POLDER grid the
// results are whole grid units.
int get_prominmax(double lonMin, double lonMax, double latMin, double latMax, double *xMin,
                  double *xMax, double *yMin, double *yMax, ProjectionTransform forward,
                  int code) {
    constexpr double kFar = 3.4028234663852886e38;
    *xMin = *yMin = kFar;
    *xMax = *yMax = -kFar;
    int status = 0;
    if (!forward) return 1;
    constexpr int kSteps = 100;
    auto take = [&](double lon, double lat) {
        double x = 0, y = 0;
        status = forward(lon * PI180, lat * PI180, &x, &y);
        if (status != 0) return;
        *xMin = std::fmin(*xMin, x), *xMax = std::fmax(*xMax, x);
        *yMin = std::fmin(*yMin, y), *yMax = std::fmax(*yMax, y);
    };
    for (int i = 0; i <= kSteps; i++) {
        const double lon = lonMin + (lonMax - lonMin) * i / kSteps;
        const double lat = latMin + (latMax - latMin) * i / kSteps;
        take(lon, latMin);
        take(lon, latMax);
        take(lonMin, lat);
        take(lonMax, lat);
    }
    if (code == 27 && *xMin <= *xMax) {
        *xMin = std::round(*xMin), *xMax = std::round(*xMax);
        *yMin = std::round(*yMin), *yMax = std::round(*yMax);
    }
    return status;
}
