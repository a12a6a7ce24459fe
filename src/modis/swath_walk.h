// The walk of a swath's geolocation as quadrilaterals into the grid of INDEXCOMP, shared
// by the LINEAR fill and the map-projection staging fill.
#pragma once

#include <algorithm>
#include <cstdint>

#include "app/numeric.h"
#include "modis/modis.h"

namespace gryvane {

// The grid arithmetic of compute_minma, compute_bounds and compute_index, inline for the
// walk, which takes it for every quadrilateral.
inline void min_max4(double a, double b, double c, double d, double *lo, double *hi) {
    *lo = std::min(std::min(a, b), std::min(c, d));
    *hi = std::max(std::max(a, b), std::max(c, d));
}

inline void clip_to_grid(double *latMin, double *latMax, double *lonMin, double *lonMax) {
    const IndexMapGrid &g = INDEXCOMP;
    if (*latMin < g.latMin) *latMin = g.latMin;
    if (*latMax > g.latMax) *latMax = g.latMax;
    if (*lonMin < g.lonMin) *lonMin = g.lonMin;
    if (*lonMax > g.lonMax) *lonMax = g.lonMax;
}

// Row and column of INDEXCOMP's grid at a latitude and a longitude: the last one beyond
// the grid, and columns cut off the grid's end counted back. A position on a cell's edge
// (a box's own edge, on the last cell of a box narrowed to the data) lies in that cell
// whatever the rounding of the quotient.
constexpr double kOnCellEdge = 1e-6;

inline int grid_row(double lat) {
    const IndexMapGrid &g = INDEXCOMP;
    const int r = float_to_int<int>((lat - g.latMin) / g.latCell + kOnCellEdge);
    return r >= g.height ? g.height - 1 : r;
}

inline int grid_column(double lon) {
    const IndexMapGrid &g = INDEXCOMP;
    int q = float_to_int<int>((lon - g.lonMin) / g.lonCell + kOnCellEdge);
    if (g.columnsCut == 1 && q >= g.width) q = std::max(q - g.cutColumns, 0);
    return q >= g.width ? g.width - 1 : q;
}

inline void grid_index(double latMin, double latMax, double lonMin, double lonMax, int *r1,
                       int *r2, int *q1, int *q2) {
    *r1 = grid_row(latMin);
    *r2 = grid_row(latMax);
    *q1 = grid_column(lonMin);
    *q2 = grid_column(lonMax);
}

// Geolocation set a fill uses, with its row ratio and reading window.
struct SwathGeolocation {
    float *lat = nullptr;
    float *lon = nullptr;
    int32_t w = 0, h = 0;  // columns and rows
    int ratio = 1;         // data rows per geolocation row
    bool fileOwn = false;  // the file's own geolocation replaced the working one
    int first = 0, last = 0;  // reading window, data rows
};

// Working geolocation, or the file's own as a fallback (window made whole, footprint
// model dropped); hands the set over to the refinement. The window is computed with the
// given factor over `box` (the requested box when null); step 0 means the row ratio.
SwathGeolocation select_swath_geolocation(double windowFactor, int windowStep, const double *box = nullptr);

// Walks the source rows of the window, writing accepted quadrilaterals into INDEXCOMP;
// quadrilaterals must meet `box` (lon min, lon max, lat min, lat max). Columns run from
// `border` to `scanLast - border`. 0 (reported) when the densified files fail. With
// `unset`, INDEXCOMP's maps come unwritten and the walk empties them (65535) before its
// writes; on 0 they may be left partly unwritten.
int walk_swath(const SwathGeolocation &g, const double box[4], int border, int scanLast,
               bool linear, bool unset = false);

// Whether the quadrilateral of longitudes lo (corners in order round it) goes round a pole.
bool around_pole(const float lo[4]);

// fill_small_area (over false) or fill_small_areaover (over true) writing only the grid
// rows in [rowLo, rowHi).
void fill_area_rows(bool over, int row, int col, int r1, int r2, int q1, int q2, int exact,
                    const int rows[4], const int cols[4], int rowLo, int rowHi);

// The fill of a pixel of corners (la, lo) over its bounding box, grid rows r1 .. r2 within
// [rowLo, rowHi): a cell whose position (row + at, column + at in grid cells, where the
// refinement will ask) lies in the pixel takes the pixel over any earlier one; the other
// cells of the box take it only when still empty and within the pixel grown by half its
// size about its middle. The refinement then mostly finds each entry in its own pixel at once.
void fill_pixel_rows(int row, int col, int r1, int r2, int q1, int q2, const float la[4],
                     const float lo[4], double at, int rowLo, int rowHi);

}  // namespace gryvane
