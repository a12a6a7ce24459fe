// Image-map state of the plot windows: installing, showing and freeing a surface, the
// same-surface grid of the window's pixels, and the map drawing with its saved picture.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/numeric.h"
#include "plot/hooks.h"
#include "plot/plot.h"
#include "plot/xplot.h"

using gryvane::float_to_int;

namespace {

// Holds a surface for each plot window and turns it into a coloured picture. xplot_update_mapping
// copies the caller's arrays, and xplot_do_mapping switches the map on and asks for a redraw.
// compute_xysurface compares the layout with the cached one and raises a changed flag; DrawImage
// then either rebuilds the picture through sample_map and finish_map or puts the saved one back.
// xplot_force_mapping spoils the cached width to make the next comparison fail. The per-window
// state sits in GRAPH and SAMESURF.
bool valid(int n) { return n >= 0 && n < PLOT_WINDOWS; }

// Cleared by DrawImage before it draws and set by finish_map after the image call; DrawImage
// lowers the changed flag only if this is set.
bool map_drawn = false;  // the last map drawing reached the device

// The old pointer is overwritten without being freed, so the caller must have released it. A null
// source counts as success and leaves a null copy. The extra byte keeps the request above zero,
// for which malloc may return null and look like a failure.
template <typename T>
bool copy_array(T **to, const T *from, size_t count) {
    *to = nullptr;
    if (!from) return true;
    *to = static_cast<T *>(std::malloc(count * sizeof(T) + 1));
    if (!*to) return false;
    if (count) std::memcpy(*to, from, count * sizeof(T));
    return true;
}

}  // namespace

void destroy_mapping(int n) {
    if (!valid(n)) return;
    ImageMapState &m = GRAPH[n].map;
    m.shown = 0;
    m.pictureWidth = m.pictureHeight = 0;
    m.pictureLeft = m.pictureTop = 0;
    m.installed = 0;
    // surfacePresent says whether the arrays belong to the record. Without it the pointers are
    // left untouched, so a second call frees nothing.
    if (!m.surfacePresent) return;
    m.surfacePresent = 0;
    for (float **p : {&m.pointX, &m.pointY, &m.pointValue, &m.outlineX, &m.outlineY}) {
        std::free(*p);
        *p = nullptr;
    }
    std::free(m.triangles);
    std::free(m.neighbours);
    std::free(m.rejected);
    m.triangles = m.neighbours = nullptr;
    m.rejected = nullptr;
}

// Equal low and high limits mean automatic stretch to finish_map, so this puts the window back to
// it.
void clear_pmima(int n) {
    if (!valid(n)) return;
    ImageMapState &m = GRAPH[n].map;
    m.stretchLow = m.stretchHigh = 0.0f;
    m.stretchFirst = m.stretchLast = 0;
}

// Returns 0 when the surface is installed and -1 otherwise. The old surface goes first, so a
// rejected call leaves the window without one. The arrays are copied and remain the caller's.
int xplot_update_mapping(int n, int, int columns, int rows, int outlineLength, int oneWord,
                         int triangleCount, int pointCount, const float *tenWords,
                         const float *pointX, const float *pointY, const float *pointValue,
                         const int32_t *triangles, const int32_t *neighbours,
                         const unsigned char *rejected, const SurfaceDisplay *gfx) {
    if (!valid(n)) return -1;
    destroy_mapping(n);
    xplot_force_mapping(n);
    if (columns < 0 || rows < 0 || triangleCount < 0 || pointCount < 0) return -1;
    // Vertex and neighbour indices are used to index the point and triangle arrays.
    for (size_t k = 0; triangles && k < size_t(triangleCount) * 3; ++k)
        if (triangles[k] < 0 || triangles[k] >= pointCount) return -1;
    // Unlike a vertex, a neighbour may be -1, which is not an index. The count is widened to
    // size_t before the multiplication so that it cannot overflow an int.
    for (size_t k = 0; neighbours && k < size_t(triangleCount) * 3; ++k)
        if (neighbours[k] < -1 || neighbours[k] >= triangleCount) return -1;
    ImageMapState &m = GRAPH[n].map;
    if (gfx) m.gfx = *gfx;
    m.installed = 0;
    m.gridColumns = columns;
    m.gridRows = rows;
    m.outlineLength = outlineLength;
    m.oneWord = oneWord;
    m.triangleCount = triangleCount;
    m.pointCount = pointCount;
    for (int k = 0; k < 10; ++k) m.tenWords[k] = tenWords ? tenWords[k] : 0.0f;
    m.outlineX = m.outlineY = nullptr;
    m.twoWords[0] = m.twoWords[1] = 0;
    size_t points = size_t(pointCount), tri = size_t(triangleCount) * 3;
    // In the lines below the copy call stands left of && ok, so it runs even after an earlier
    // failure and each pointer ends up null or owned.
    bool ok = copy_array(&m.pointX, pointX, points);
    ok = copy_array(&m.pointY, pointY, points) && ok;
    ok = copy_array(&m.pointValue, pointValue, points) && ok;
    ok = copy_array(&m.triangles, triangles, tri) && ok;
    ok = copy_array(&m.neighbours, neighbours, tri) && ok;
    // One bit per triangle, with a spare byte at multiples of eight: 7 triangles read 1 byte, 8
    // read 2. The caller's array must be that long.
    ok = copy_array(&m.rejected, rejected, (size_t(triangleCount) + 8) / 8) && ok;
    m.lastWord = 0;
    // Set before the check of ok, because destroy_mapping frees the arrays only when this is set.
    m.surfacePresent = 1;
    if (!ok) {
        destroy_mapping(n);
        return -1;
    }
    return 0;
}

void xplot_do_mapping(int n, int flag) {
    if (!valid(n)) return;
    PlotWindowRecord &r = GRAPH[n];
    ImageMapState &m = r.map;
    if (m.shown == flag) return;
    // Without a surface, a request to show is stored as 0.
    m.shown = m.surfacePresent ? flag : 0;
    // If either range is empty, both are taken from the surface limits in words 4 to 7: x low, x
    // high, y low, y high, as xplot_limit_map writes them.
    if (r.limits[0] == r.limits[3] || r.limits[1] == r.limits[4]) {
        r.limits[0] = m.tenWords[4];
        r.limits[3] = m.tenWords[5];
        r.limits[1] = m.tenWords[6];
        r.limits[4] = m.tenWords[7];
    }
    xplot_force_mapping(n);
    xplot_redrawindow(n);
}

void xplot_redraw_mapping(int n) {
    if (!valid(n) || !GRAPH[n].map.shown) return;
    xplot_force_mapping(n);
    xplot_redrawindow(n);
}

// check_same_surf compares this width with the present one and then overwrites it, so the mark
// forces one rebuild. It relies on PLOT_MISSING not being a real width.
void xplot_force_mapping(int n) {
    if (valid(n)) SAMESURF[n].areaWidth = PLOT_MISSING;
}

// Stored without a redraw, and check_same_surf does not compare it, so the caller must force a
// rebuild to see the effect.
void xplot_do_nearpix(int n, int flag) {
    if (valid(n)) GRAPH[n].map.nearestPixel = flag;
}

// The limits are kept twice: xplot_do_mapping reads them from tenWords and sample_map from gfx, so
// both must change together. No redraw is requested here.
void xplot_limit_map(int n, float xLow, float xHigh, float yLow, float yHigh) {
    if (!valid(n)) return;
    ImageMapState &m = GRAPH[n].map;
    m.tenWords[4] = m.gfx.x_min = xLow;
    m.tenWords[5] = m.gfx.x_max = xHigh;
    m.tenWords[6] = m.gfx.y_min = yLow;
    m.tenWords[7] = m.gfx.y_max = yHigh;
}

void xplot_update_regdist(int n, float fraction) {
    if (!valid(n) || !GRAPH[n].map.surfacePresent) return;
    GRAPH[n].map.tenWords[1] = fraction;
    // Zero makes DrawImage1 and DrawImage2 pass a recompute request to sample_map.
    GRAPH[n].map.outlineLength = 0;
    xplot_force_mapping(n);
    xplot_redrawindow(n);
}

// The source must hold as many bytes as contourAddings, since the size is taken from the
// destination.
void xplot_updatecontouraddings(int n, const int32_t *eight) {
    if (!valid(n) || !eight) return;
    std::memcpy(GRAPH[n].map.contourAddings, eight, sizeof GRAPH[n].map.contourAddings);
}

void xplot_updatecontourGfx(int n, const SurfaceDisplay *gfx) {
    if (valid(n) && gfx) GRAPH[n].map.gfx = *gfx;
}

// ---- Same-surface grid and check ----

namespace {

// Keeps a formula copy in step with the axis; true when it changed.
bool same_formula(char **kept, const char *formula) {
    // Equal text gives true and leaves the copy alone. Otherwise the copy is replaced and the
    // result is false, which check_same_surf counts as a change. The formula must not be null.
    if (*kept && std::strcmp(*kept, formula) == 0) return true;
    std::free(*kept);
    *kept = strdup(formula);
    return false;
}

}  // namespace

// Compares the layout with the one cached by the last call, then stores the new one, so a change
// is returned once. A NaN limit is unequal to itself and counts as a change at each call.
int check_same_surf(const PlotLayout *L, int n) {
    if (!valid(n)) return 0;
    SameSurfaceCache &c = SAMESURF[n];
    const PlotWindowRecord &r = GRAPH[n];
    float now[12] = {float(L->right - L->left), float(L->bottom - L->top), L->axXLow, L->axXHigh,
                     L->axYLow, L->axYHigh, L->xLow, L->xHigh, L->yLow, L->yHigh,
                     r.sampling[0], r.sampling[1]};
    float was[12] = {c.areaWidth, c.areaHeight, c.axisRange[0], c.axisRange[1], c.axisRange[2],
                     c.axisRange[3], c.userRange[0], c.userRange[1], c.userRange[2],
                     c.userRange[3], c.sampling[0], c.sampling[1]};
    int changed = 0;
    for (int k = 0; k < 12; ++k)
        if (now[k] != was[k]) changed = 1;
    if (c.xType != r.axis[0].type || c.yType != r.axis[1].type) changed = 1;
    if (c.xType == 2 && !same_formula(&c.xFormula, r.axis[0].formula)) changed = 1;
    if (c.yType == 2 && !same_formula(&c.yFormula, r.axis[1].formula)) changed = 1;
    c.areaWidth = now[0];
    c.areaHeight = now[1];
    for (int k = 0; k < 4; ++k) {
        c.axisRange[k] = now[2 + k];
        c.userRange[k] = now[6 + k];
    }
    c.sampling[0] = now[10];
    c.sampling[1] = now[11];
    c.xType = r.axis[0].type;
    c.yType = r.axis[1].type;
    // A formula axis chosen now is remembered for the next comparison.
    if (c.xType == 2 && !c.xFormula) same_formula(&c.xFormula, r.axis[0].formula);
    if (c.yType == 2 && !c.yFormula) same_formula(&c.yFormula, r.axis[1].formula);
    // The flag stays up until the map drawing has rebuilt its picture.
    c.changed = changed || c.changed ? 1 : 0;
    // This covers the present call alone and decides on the grid, while c.changed gathers changes
    // until DrawImage has saved a new picture.
    return changed;
}

// Fills a grid with the axis coordinates of every second pixel of the device area, for
// xplot_interpSAMESURF to read later. A nonzero changedFlag just marks the picture as out of date
// and leaves the grid as it is.
void compute_xysurface(int n, const PlotLayout *L, int changedFlag) {
    if (!valid(n)) return;
    SameSurfaceCache &c = SAMESURF[n];
    if (changedFlag) {
        c.changed = 1;
        return;
    }
    int w = L->dev.areaWidth, h = L->dev.areaHeight;
    if (w == 0 || h == 0 || L->right <= L->left || L->bottom <= L->top) return;
    double dx = double(L->xHigh) - L->xLow, dy = double(L->yHigh) - L->yLow;
    test_flt(&dx);
    test_flt(&dy);
    // User units per pixel. The test above has ruled out a plotting box without width or height,
    // so the divisors are positive.
    c.unitsX = dx / (L->right - L->left);
    c.unitsY = dy / (L->bottom - L->top);
    c.gridLeft = float(L->left);
    c.gridTop = float(L->top);
    c.gridXLow = L->xLow;
    c.gridYHigh = L->yHigh;
    bool sizeChanged = c.gridColumns != w / 2 || c.gridRows != h / 2;
    // check_same_surf stands first so that it runs even when the grid must be rebuilt for another
    // reason: it also refreshes the cache and the changed flag.
    if (!check_same_surf(L, n) && c.gridX && !sizeChanged) return;
    std::free(c.gridX);
    std::free(c.gridY);
    c.gridColumns = w / 2;
    c.gridRows = h / 2;
    size_t cells = size_t(c.gridColumns) * size_t(c.gridRows);
    c.gridX = static_cast<float *>(std::malloc(cells * sizeof(float) + 1));
    c.gridY = static_cast<float *>(std::malloc(cells * sizeof(float) + 1));
    // Back to an empty grid: xplot_interpSAMESURF then passes coordinates through, and the null
    // pointer makes the next call try again.
    if (!c.gridX || !c.gridY) {
        std::free(c.gridX);
        std::free(c.gridY);
        c.gridX = c.gridY = nullptr;
        c.gridColumns = c.gridRows = 0;
        return;
    }
    PlotWindowRecord &r = GRAPH[n];
    for (int i = 0; i < c.gridRows; ++i)
        for (int j = 0; j < c.gridColumns; ++j) {
            // 2 * j is a pixel of the device area, not of the plotting box. With left = 100, right
            // = 600 and x from 0 to 10, unitsX is 0.02, so j = 50 gives 0 and j = 300 gives 10.
            // Points left of the box get values below xLow.
            float x = float(L->xLow + (2 * j - L->left) * c.unitsX);
            float y = float(L->yHigh - (2 * i - L->top) * c.unitsY);
            float u = x, v = y;
            if (r.axis[0].type != 0) xplot_convert_1(0, r.axis[0].type, x, y, &u, r.axis[0].formula);
            if (r.axis[1].type != 0) xplot_convert_1(1, r.axis[1].type, x, y, &v, r.axis[1].formula);
            c.gridX[size_t(i) * c.gridColumns + j] = u;
            c.gridY[size_t(i) * c.gridColumns + j] = v;
        }
}

// Finds the axis position of a user point by mixing four neighbouring grid points. For a bad
// window nothing is written, so the caller should preset u and v; without a usable grid x and y
// come back unchanged.
void xplot_interpSAMESURF(int n, double x, double y, float *u, float *v) {
    if (!valid(n)) return;
    const SameSurfaceCache &g = SAMESURF[n];
    if (!g.gridX || !g.gridY || g.gridColumns < 2 || g.gridRows < 2 || g.unitsX == 0.0 ||
        g.unitsY == 0.0) {
        *u = float(x);
        *v = float(y);
        return;
    }
    // Inverse of the pixel formula in compute_xysurface, rounded to the nearest grid column. With
    // the numbers there, x = 5.03 is pixel 351.5 and column 176, whose own x is 5.04; wx is then
    // -0.25, so weights may lie outside 0 to 1.
    int c = float_to_int<int>(((x - g.gridXLow) / g.unitsX + g.gridLeft) / 2.0 + 0.5);
    int r = float_to_int<int>((g.gridTop - (y - g.gridYHigh) / g.unitsY) / 2.0 + 0.5);
    // The mix reads column c + 1 and row r + 1, so the last start is two below the count. Points
    // outside the grid are extrapolated from its edge cells.
    if (c >= g.gridColumns - 1) c = g.gridColumns - 2;
    if (r >= g.gridRows - 1) r = g.gridRows - 2;
    if (c < 0) c = 0;
    if (r < 0) r = 0;
    // Offsets in grid cells (a grid point every second pixel).
    double wx = (x - (g.gridXLow + (2.0 * c - g.gridLeft) * g.unitsX)) / (2.0 * g.unitsX);
    double wy = -(y - (g.gridYHigh - (2.0 * r - g.gridTop) * g.unitsY)) / (2.0 * g.unitsY);
    size_t C = size_t(g.gridColumns), k00 = size_t(r) * C + size_t(c);
    size_t k01 = k00 + 1, k10 = k00 + C, k11 = k10 + 1;
    auto mix2 = [&](const float *a) {
        return (1 - wy) * (1 - wx) * a[k00] + (1 - wy) * wx * a[k01] + wy * (1 - wx) * a[k10] +
               wy * wx * a[k11];
    };
    *u = float(mix2(g.gridX));
    *v = float(mix2(g.gridY));
}

// ---- Map drawing ----

namespace {

// Cells of the picture being made and where it goes.
struct MapPicture {
    int w = 0, h = 0;  // plotting area in device units
    int W = 0, H = 0;  // cells
    int left = 0, top = 0;
};

MapPicture picture_frame(const PlotLayout *L, ImageMapState &m) {
    MapPicture p;
    p.w = L->right - L->left;
    p.h = L->bottom - L->top;
    p.left = L->left;
    p.top = L->top;
    // On a page one cell covers ten device units, rounded: a width of 1004 gives 100 cells and
    // 1005 gives 101. On the screen a cell is one unit.
    if (HARDCOPY) {
        p.W = (p.w + 5) / 10;
        p.H = (p.h + 5) / 10;
    } else {
        p.W = p.w;
        p.H = p.h;
    }
    m.pictureWidth = p.W;
    m.pictureHeight = p.H;
    m.pictureLeft = p.left;
    m.pictureTop = p.top;
    return p;
}

// Types above 2 count as linear when the map is drawn, whereas compute_xysurface converts for each
// nonzero type.
int linear_type(int type) { return type > 2 ? 0 : type; }

// The block is the caller's to free; null means that memory ran out.
float *missing_cells(size_t count) {
    float *v = static_cast<float *>(std::malloc(count * sizeof(float) + 1));
    if (v)
        for (size_t k = 0; k < count; ++k) v[k] = PLOT_NO_VALUE;
    return v;
}

// The map sampled on nx x ny cells from (xLo, yHi) at the first cell to (xHi, yLo) at the
// last; null when no picture can be had.
float *sample_map(ImageMapState &m, double xLo, double xHi, double yLo, double yHi, int nx,
                  int ny, int recompute) {
    // The result is a malloc block that the caller frees. Geometry that cannot be sampled gives a
    // picture full of missing cells instead of null, so the drawing still goes on.
    size_t cells = size_t(nx) * size_t(ny);
    const SurfaceDisplay &g = m.gfx;
    // A grid with missing cells keeps all its cells (missing ones as PLOT_NO_VALUE) and is
    // drawn as a grid: its missing cells stay background.
    const bool regular = g.grid_mode == 0 ||
                         (g.grid_mode == 2 && m.gridColumns >= 2 && m.gridRows >= 2 &&
                          m.pointCount == m.gridColumns * m.gridRows);
    if (regular) {
        int nc = m.gridColumns, nr = m.gridRows;
        float *values = nullptr;
        if (nc < 2 || nr < 2 || !m.pointValue || m.pointCount < 0 ||
            size_t(m.pointCount) < size_t(nc) * size_t(nr) || g.x_max == g.x_min ||
            g.y_max == g.y_min)
            return missing_cells(cells);
        double dx = (double(g.x_max) - g.x_min) / (nc - 1), dy = (double(g.y_max) - g.y_min) / (nr - 1);
        // Finds the grid nodes that cover from..to, both measured from the first node. With step
        // 0.5, 0.6 to 2.1 gives 1.2 and 4.2, hence nodes 1 to 5: the end is raised unless it falls
        // on a node. Then the range is clamped to the grid, and a view beside the grid leaves
        // start > end.
        auto index_window = [](double from, double to, double step, int count, int *i0, int *i1) {
            double a = from / step, b = to / step;
            *i0 = float_to_int<int>(a);
            *i1 = float_to_int<int>(b);
            if (double(*i1) != b) ++*i1;
            if (*i0 < 0) *i0 = 0;
            if (*i1 > count - 1) *i1 = count - 1;
        };
        int j0, j1, i0, i1;
        index_window(xLo - g.x_min, xHi - g.x_min, dx, nc, &j0, &j1);
        // Rows count down from the top, so distances are taken from y_max and the upper limit
        // comes first.
        index_window(g.y_max - yHi, g.y_max - yLo, dy, nr, &i0, &i1);
        if (j0 > j1 || i0 > i1) return missing_cells(cells);
        // One coordinate beyond the last node, because the bracket search in xplot_interparraybi
        // reads entry k + 1 for the last k too.
        std::vector<double> gx(size_t(nc) + 1), gy(size_t(nr) + 1);
        for (int j = 0; j <= nc; ++j) gx[size_t(j)] = g.x_min + j * dx;
        for (int i = 0; i <= nr; ++i) gy[size_t(i)] = g.y_max - i * dy;
        size_t count = size_t(nc) * size_t(nr);
        // xplot_interparraybi frees its input and puts the resampled block in its place, so it
        // gets a copy and the stored surface survives.
        values = static_cast<float *>(std::malloc(count * sizeof(float) + 1));
        if (!values) return nullptr;
        std::memcpy(values, m.pointValue, count * sizeof(float));
        xplot_interparraybi(&values, nc, nr, nx, ny, xLo, yHi, xHi, yLo, i0, i1, j0, j1,
                            gx.data(), gy.data(), m.nearestPixel);
        return values;
    }
    double bw = double(g.x_max) - g.x_min, bh = double(g.y_max) - g.y_min;
    if (bw == 0.0 || bh == 0.0) return missing_cells(cells);
    float *values = nullptr;
    // Start and span as fractions of the surface box, with height counted from the bottom. For a
    // box of 0 to 10 both ways and a view of x 2 to 7 and y 5 to 10, a0 = 0.2, da = 0.5, b0 = 1
    // and db = -0.5, negative because rows go down.
    double a0 = (xLo - g.x_min) / bw, b0 = 1.0 - (g.y_max - yHi) / bh;
    double da = (xHi - xLo) / bw, db = -(yHi - yLo) / bh;
    xplot_interpolate(&m, &values, nx, ny, a0, b0, da, db, recompute, m.nearestPixel, g.grid_mode);
    return values;
}

// Positions of cells 0..count (one beyond the last) through an axis conversion.
std::vector<double> cell_positions(int axis, int type, char *formula, double from, double to,
                                   int count) {
    // The extra entry, one step past the last cell, is there for the k + 1 read of the bracket
    // search.
    std::vector<double> out(size_t(count) + 1);
    double step = count > 1 ? (to - from) / (count - 1) : 0.0;
    for (int k = 0; k <= count; ++k) {
        double p = from + k * step;
        float u = float(p);
        if (type == 1 || type == 2) xplot_convert_1(axis, type, p, p, &u, formula);
        out[size_t(k)] = u;
    }
    return out;
}

// Computed surface, colour conversion and the device's image operation.
void finish_map(PlotLayout *L, int n, const MapPicture &p, float *values) {
    // Takes over values: the conversion below replaces the block with 16-bit colour indices, so
    // the numbers are first copied to RealComputedSurface.
    ImageMapState &m = GRAPH[n].map;
    size_t cells = size_t(p.W) * size_t(p.H);
    clear_RealComputedSurface(n);
    ComputedSurface &s = RealComputedSurface[n];
    s.columns = p.W;
    s.rows = p.H;
    s.valueMin = s.valueMax = 0.0f;
    s.extent[0] = L->xLow;
    s.extent[1] = L->yLow;
    s.extent[2] = L->xHigh;
    s.extent[3] = L->yHigh;
    s.values = static_cast<float *>(std::malloc(cells * sizeof(float) + 1));
    if (s.values) std::memcpy(s.values, values, cells * sizeof(float));
    else s.columns = s.rows = 0;
    // Equal limits select the automatic stretch over indices 0 to 255. The 0.0, 0.0 passed below
    // makes the conversion look for a range in the data; unequal stretch limits then override it.
    bool automatic = m.stretchLow == m.stretchHigh;
    void *picture = values;
    // Cells without a value are no number; every number, -8421 too, is a value.
    xplot_conv_floatMAP(n, &picture, int(cells), 0.0, 0.0, PLOT_NO_VALUE, nullptr, &s.stretchMin,
                        &s.stretchMax, m.stretchLow, m.stretchHigh,
                        automatic ? 0 : m.stretchFirst, automatic ? 255 : m.stretchLast);
    if (!picture) return;
    if (From_Plot_Ftrace) {
        std::free(picture);
        return;
    }
    unsigned long drawable = HARDCOPY ? 0 : mainplotwindow[n].pixmap;
    L->dev.imageOp(L->dev.userState, p.left, p.top, p.W, p.H, p.w, p.h, picture, m.red, m.green,
                   m.blue, drawable, imageGc, PLOT_MISSING, 2);
    std::free(picture);
    map_drawn = true;
}

}  // namespace

// Serves axes where a position depends on one coordinate. The map is sampled evenly in user units
// and, if an axis is converted, resampled so that cells are even in axis units.
void DrawImage1(PlotLayout *L, int n) {
    if (!valid(n) || !L->dev.imageOp) return;
    PlotWindowRecord &r = GRAPH[n];
    ImageMapState &m = r.map;
    MapPicture p = picture_frame(L, m);
    if (p.W <= 0 || p.H <= 0) return;
    float *values = sample_map(m, L->xLow, L->xHigh, L->yLow, L->yHigh, p.W, p.H,
                               m.outlineLength == 0);
    if (!values) return;
    int tx = linear_type(r.axis[0].type), ty = linear_type(r.axis[1].type);
    if (tx != 0 || ty != 0) {
        // The converted cell positions act as uneven grid coordinates for the second pass. Y
        // starts at yHigh because row 0 is the top.
        std::vector<double> X = cell_positions(0, tx, r.axis[0].formula, L->xLow, L->xHigh, p.W);
        std::vector<double> Y = cell_positions(1, ty, r.axis[1].formula, L->yHigh, L->yLow, p.H);
        xplot_interparraybi(&values, p.W, p.H, p.W, p.H, L->axXLow, L->axYHigh, L->axXHigh,
                            L->axYLow, 0, p.H - 1, 0, p.W - 1, X.data(), Y.data(), m.nearestPixel);
        if (!values) return;
    }
    finish_map(L, n, p, values);
}

// Serves axes that depend on x and y together, where a row or column has no single position.
// Samples are therefore thrown forward: each is converted and written into the cell it lands in,
// and a later one overwrites an earlier one.
void DrawImage2(PlotLayout *L, int n) {
    if (!valid(n) || !L->dev.imageOp) return;
    PlotWindowRecord &r = GRAPH[n];
    ImageMapState &m = r.map;
    MapPicture p = picture_frame(L, m);
    if (p.W <= 0 || p.H <= 0) return;
    size_t cells = size_t(p.W) * size_t(p.H);
    float *values = missing_cells(cells);
    if (!values) return;
    xplot_check_sampling(n, L->xLow, L->xHigh, L->yLow, L->yHigh, L->axXLow, L->axXHigh,
                         L->axYLow, L->axYHigh);
    int recompute = m.outlineLength == 0;
    double sx = p.W > 1 ? (double(L->axXHigh) - L->axXLow) / (p.W - 1) : 1.0;
    double sy = p.H > 1 ? (double(L->axYHigh) - L->axYLow) / (p.H - 1) : 1.0;
    auto put = [&](int col, int row, float v) {
        if (col >= 0 && col < p.W && row >= 0 && row < p.H) values[size_t(row) * p.W + col] = v;
    };
    for (int b = 0; b < sampling.count && sampling.columns; ++b) {
        int nx = sampling.columns[b], ny = sampling.rows[b];
        if (nx <= 0 || ny <= 0) continue;
        double left = sampling.left[b], right = sampling.right[b];
        double top = sampling.top[b], bottom = sampling.bottom[b];
        float *block = sample_map(m, left, right, bottom, top, nx, ny, recompute);
        if (!block) continue;
        for (int i = 0; i < ny; ++i)
            for (int j = 0; j < nx; ++j) {
                float v = block[size_t(i) * nx + j];
                // Samples include both ends: left = 0, right = 10 and nx = 11 put j = 3 at x = 3.
                // A single sample sits on left.
                double x = left + (nx > 1 ? j * (right - left) / (nx - 1) : 0.0);
                double y = top - (ny > 1 ? i * (top - bottom) / (ny - 1) : 0.0);
                float X = float(x), Y = float(y);
                // On the screen the axis position is read from the same-surface grid. That grid
                // follows window pixels, so a page converts the point itself.
                if (!HARDCOPY) {
                    xplot_interpSAMESURF(n, x, y, &X, &Y);
                    int col = float_to_int<int>((X - L->axXLow) / sx);
                    int row = float_to_int<int>((L->axYHigh - Y) / sy);
                    if (col >= 0 && col < p.W && row >= 0 && row < p.H) {
                        put(col, row, v);
                        // The diagonal neighbour gets the value too, which closes holes where
                        // samples spread apart; put drops it beyond the edge.
                        put(col + 1, row + 1, v);
                    }
                } else {
                    xplot_convert_1(0, linear_type(r.axis[0].type), x, y, &X, r.axis[0].formula);
                    xplot_convert_1(1, linear_type(r.axis[1].type), x, y, &Y, r.axis[1].formula);
                    int k = float_to_int<int>((X - L->axXLow) / sx + 0.5);
                    if (k < 0 || k >= p.W) continue;
                    double rr = (L->axYHigh - Y) / sy;
                    int row = float_to_int<int>(rr + 0.5);
                    if (row < 0 || row >= p.H) continue;
                    put(k, row, v);
                    // Without the rounding term, a sample at column 4.7 and row 2.6 marks cell (4,
                    // 2) as well as (5, 3).
                    int k2 = float_to_int<int>((X - L->axXLow) / sx), r2 = float_to_int<int>(rr);
                    if (k2 >= 0 && r2 >= 0) put(k2, r2, v);
                }
            }
        std::free(block);
        // One sampled block is enough for the recompute request; the blocks after it go without.
        recompute = 0;
    }
    // Fills holes one cell wide from the left neighbour. Wider holes stay, since each of their
    // cells has an empty cell beside it. Border rows and columns are left as they are.
    if (r.sampling[0] >= 1.0f && r.sampling[1] >= 1.0f)
        for (int i = 1; i < p.H - 1; ++i)
            for (int j = 1; j < p.W - 1; ++j) {
                float *row = values + size_t(i) * p.W;
                if (std::isnan(row[j]) && !std::isnan(row[j - 1]) && !std::isnan(row[j + 1]))
                    row[j] = row[j - 1];
            }
    finish_map(L, n, p, values);
}

void DrawImage(PlotLayout *L, int n) {
    if (!valid(n) || !L) return;
    PlotWindowRecord &r = GRAPH[n];
    if (!r.map.shown) return;
    SameSurfaceCache &c = SAMESURF[n];
    PlotWindowSlot &s = mainplotwindow[n];
    // A page or a request for the surface alone is computed afresh even when nothing changed, as
    // the saved picture holds screen pixels and no values.
    if (c.changed || HARDCOPY || From_Plot_Ftrace) {
        bool both = (r.axis[0].type == 2 && plot_axis_chexkxy(r.axis[0].formula)) ||
                    (r.axis[1].type == 2 && plot_axis_chexkxy(r.axis[1].formula));
        map_drawn = false;
        if (both) DrawImage2(L, n);
        else DrawImage1(L, n);
        // Only the surface was asked for: nothing was drawn and the saved picture stays.
        if (From_Plot_Ftrace) return;
        // A page drawing leaves the screen's saved picture alone: the backing pixmap holds
        // the screen's map, not the page's, and the next screen drawing rebuilds its own.
        if (HARDCOPY) return;
        if (localimageMap[n]) XDestroyImage(localimageMap[n]);
        localimageMap[n] = nullptr;
        // The whole pixmap is read back, so the saved picture includes whatever else was drawn on
        // it before.
        if (s.pixmap && disp && s.pixmapWidth > 1 && s.pixmapHeight > 0)
            localimageMap[n] = XGetImage(disp, Pixmap(s.pixmap), 0, 0, unsigned(s.pixmapWidth),
                                         unsigned(s.pixmapHeight), AllPlanes, ZPixmap);
        // The hook is called even when no picture was taken, and its result, which may be null,
        // becomes the saved one.
        if (gryvane::PLOT_HOOKS.surface_drawn_as_image)
            localimageMap[n] = gryvane::PLOT_HOOKS.surface_drawn_as_image(localimageMap[n]);
        // If drawing or saving failed, the flag stays up and the next call tries again.
        if (map_drawn && localimageMap[n]) c.changed = 0;
        return;
    }
    // Nothing changed, so the saved picture is copied back instead of being computed.
    if (localimageMap[n] && s.pixmap && disp && imageGc)
        XPutImage(disp, Pixmap(s.pixmap), imageGc, localimageMap[n], 0, 0, 0, 0,
                  unsigned(localimageMap[n]->width), unsigned(localimageMap[n]->height));
}

// Overwrites rows 0, 2, 4 and so on in place with the low byte of white_pixel; the odd rows keep
// the picture. bytesPerRow is the full distance between rows.
void xplot_image_fuzzy(unsigned char *picture, int bytesPerRow, int rows) {
    if (!picture || bytesPerRow <= 0) return;
    for (int i = 0; i < rows; i += 2)
        std::memset(picture + size_t(i) * size_t(bytesPerRow), int(white_pixel & 0xFF),
                    size_t(bytesPerRow));
}
