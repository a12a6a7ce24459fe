// The latitude/longitude grid drawn into image memory on the output projection.
#include <cmath>
#include <cstdlib>
#include "overlay/map_drawing.h"
#include "overlay/overlay.h"
#include "proj/proj.h"

using namespace gryvane::overlay;

// Draws the latitude and longitude grid as short chords between projected points. Each axis takes
// its bounds from ADDINGS when they differ, else from the user's box, else from the granule; the
// last two are rounded to whole or even degrees and get a step suited to the span if none is set.
// grid_bounds then cuts both axes to the allowed limits. Each chord handed out by
// for_each_grid_chord has its two ends projected to pixels and is drawn only if grid_chord_drawn
// accepts them.
void get_boundandstep(double *min, double *max, double *step) {
    const double span = std::fabs(*max - *min);
    double fallback;
    // The span is measured before rounding, so rounding cannot change the choice of step. For 31
    // to 47 the span is 16, the bounds become 30 and 48 and the default step is 2.
    if (span > 10) {
        *min = 2 * std::trunc(*min / 2);
        *max = 2 * std::trunc(*max / 2) + 2;
        fallback = 2;
    } else {
        *min = std::trunc(*min);
        *max = std::trunc(*max) + 1;
        fallback = span > 5 ? 1 : span > 1 ? 0.2 : 0.05;
    }
    // A step chosen by the user is kept, and only 0 means automatic.
    if (*step == 0) *step = fallback;
}

namespace gryvane::overlay {

// Bounds of one axis: those of ADDINGS, or automatic from the requested box, else the
// granule's box.
void grid_axis(double *min, double *max, double *step, double userMin, double userMax,
               double granuleMin, double granuleMax) {
    // Differing bounds are used exactly as entered, together with their step; equal bounds mean
    // unset.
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
    // The added 1 counts both end lines: 30 to 48 with step 2 gives 10.
    const int count = to_int((max - min) / step + 1);
    return count >= 1 && count <= cap ? count : 0;
}

GridBounds grid_bounds(double lonLimit, double latLimit) {
    GridBounds b{ADDINGS.lat_min, ADDINGS.lat_max, ADDINGS.lat_step,
                 ADDINGS.lon_min, ADDINGS.lon_max, ADDINGS.lon_step};
    grid_axis(&b.lonMin, &b.lonMax, &b.lonStep, USERGEOMETRY.lonMin, USERGEOMETRY.lonMax,
              GEOMETRY.lonMin, GEOMETRY.lonMax);
    grid_axis(&b.latMin, &b.latMax, &b.latStep, USERGEOMETRY.latMin, USERGEOMETRY.latMax,
              GEOMETRY.latMin, GEOMETRY.latMax);
    // Needed after rounding, which can pass the limit: an upper latitude of 90 becomes 92 and is
    // brought back to 90 here.
    if (b.lonMin < -lonLimit) b.lonMin = -lonLimit;
    if (b.lonMax > lonLimit) b.lonMax = lonLimit;
    if (b.latMin < -latLimit) b.latMin = -latLimit;
    if (b.latMax > latLimit) b.latMax = latLimit;
    return b;
}

bool grid_chord_drawn(int xa, int ya, int xb, int yb, int width, int height, bool limited,
                      int columnLimit, int rowLimit) {
    if (xa < 0 || xa >= width || ya < 0 || ya >= height) return false;
    if (xb < 1 || xb >= width || yb < 1 || yb >= height) return false;
    // Both ends on one pixel leave nothing to draw.
    if (xa == xb && ya == yb) return false;
    // The length limit applies only when limited is set, which the caller does for parallels. A
    // parallel that leaves one edge of the map and returns at the other would otherwise draw a
    // line across the image.
    return !limited || (std::abs(xb - xa) < columnLimit && std::abs(yb - ya) < rowLimit);
}

}  // namespace gryvane::overlay

void Zel_drop_gridsdraw(int mode, int colorCode, unsigned char *plane1, unsigned char *plane2,
                        unsigned char *plane3, int width, int height, int indexValue) {
    const int code = paramsTO.code;
    const Target target =
        make_target(mode, colorCode, plane1, plane2, plane3, width, height, indexValue);
    int columnLimit, rowLimit;
    long_jump_limits(width, height, false, &columnLimit, &rowLimit);
    // Shifted longitudes run beyond 180, so the limits passed to grid_bounds are doubled.
    const bool shifted = GEOMETRY.lonShifted != 0;
    const GridBounds bounds = grid_bounds(shifted ? 360 : 180, shifted ? 180 : 90);
    for_each_grid_chord(bounds, 2000, [&](double lonA, double latA, double lonB, double latB,
                                          bool parallel) {
        int xa, ya, xb, yb;
        project_point(code, lonA, latA, &xa, &ya);
        project_point(code, lonB, latB, &xb, &yb);
        if (grid_chord_drawn(xa, ya, xb, yb, width, height, parallel, columnLimit, rowLimit))
            target.line(xa, ya, xb, yb, ADDINGS.grid_line_width);
    });
}
