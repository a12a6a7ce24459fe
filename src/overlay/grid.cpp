// The latitude/longitude grid drawn into image memory on the output projection.
#include <cmath>
#include <cstdlib>

#include "modis/modis.h"
#include "overlay/map_drawing.h"
#include "overlay/overlay.h"
#include "proj/proj.h"

using namespace gryvane::overlay;

void get_boundandstep(double *min, double *max, double *step) {
    const double span = std::fabs(*max - *min);
    double fallback;
    if (span > 10) {
        *min = 2 * std::trunc(*min / 2);
        *max = 2 * std::trunc(*max / 2) + 2;
        fallback = 2;
    } else {
        *min = std::trunc(*min);
        *max = std::trunc(*max) + 1;
        fallback = span > 5 ? 1 : span > 1 ? 0.2 : 0.05;
    }
    if (*step == 0) *step = fallback;
}

namespace gryvane::overlay {

// Bounds of one axis: those of ADDINGS, or automatic from the requested box, else the
// granule's box.
void grid_axis(double *min, double *max, double *step, double userMin, double userMax,
               double granuleMin, double granuleMax) {
    if (*min != *max) return;
    if (userMin != userMax) {
        *min = userMin, *max = userMax;
    } else {
        *min = granuleMin, *max = granuleMax;
    }
    get_boundandstep(min, max, step);
}

// Number of lines of one family; 0 when it is outside 1..cap (a step of 0 or of the wrong
// sign, a bound that is not a number).
int grid_line_count(double min, double max, double step, int cap) {
    const int count = to_int((max - min) / step + 1);
    return count >= 1 && count <= cap ? count : 0;
}

}  // namespace gryvane::overlay

void Zel_drop_gridsdraw(int mode, int colorCode, unsigned char *plane1, unsigned char *plane2,
                        unsigned char *plane3, int width, int height, int indexValue) {
    const int code = paramsTO.code;
    const Target target =
        make_target(mode, colorCode, plane1, plane2, plane3, width, height, indexValue);
    int columnLimit, rowLimit;
    long_jump_limits(width, height, false, &columnLimit, &rowLimit);
    double latMin = ADDINGS.lat_min, latMax = ADDINGS.lat_max, latStep = ADDINGS.lat_step;
    double lonMin = ADDINGS.lon_min, lonMax = ADDINGS.lon_max, lonStep = ADDINGS.lon_step;
    grid_axis(&lonMin, &lonMax, &lonStep, USERGEOMETRY.lonMin, USERGEOMETRY.lonMax,
              GEOMETRY.lonMin, GEOMETRY.lonMax);
    grid_axis(&latMin, &latMax, &latStep, USERGEOMETRY.latMin, USERGEOMETRY.latMax,
              GEOMETRY.latMin, GEOMETRY.latMax);
    const double lonLimit = GEOMETRY.lonShifted ? 360 : 180;
    const double latLimit = GEOMETRY.lonShifted ? 180 : 90;
    if (lonMin < -lonLimit) lonMin = -lonLimit;
    if (lonMax > lonLimit) lonMax = lonLimit;
    if (latMin < -latLimit) latMin = -latLimit;
    if (latMax > latLimit) latMax = latLimit;
    // A chord is drawn when both ends are in the image (the far end off row and column 0)
    // and they differ.
    auto chord = [&](double lonA, double latA, double lonB, double latB, bool limited) {
        int xa, ya, xb, yb;
        project_point(code, lonA, latA, &xa, &ya);
        project_point(code, lonB, latB, &xb, &yb);
        if (xa < 0 || xa >= width || ya < 0 || ya >= height) return;
        if (xb < 1 || xb >= width || yb < 1 || yb >= height) return;
        if (xa == xb && ya == yb) return;
        if (limited && (std::abs(xb - xa) >= columnLimit || std::abs(yb - ya) >= rowLimit))
            return;
        target.line(xa, ya, xb, yb, ADDINGS.grid_line_width);
    };
    if (lonMin != lonMax) {
        const int count = grid_line_count(lonMin, lonMax, lonStep, 1023);
        const double d = (latMax - latMin) / 1999;
        for (int k = 0; k < count; k++) {
            const double lon = lonMin + k * lonStep;
            for (int j = 0; j < 2000; j++) {
                const double lat = latMin + j * d;
                chord(lon, lat, lon, lat + d, false);
            }
        }
    }
    if (latMin != latMax) {
        const int count = grid_line_count(latMin, latMax, latStep, 255);
        const double d = (lonMax - lonMin) / 1999;
        for (int k = 0; k < count; k++) {
            const double lat = latMin + k * latStep;
            for (int j = 0; j < 2000; j++) {
                const double lon = lonMin + j * d;
                chord(lon, lat, lon + d, lat, true);
            }
        }
    }
}
