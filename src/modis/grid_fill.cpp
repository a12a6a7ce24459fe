// Inverse fill from grids: every output cell is located at the position the exported
// image declares for it, taken into the grid's own frame through the grid's forward
// transform, and given the grid cell it falls in. Nearest sampling whatever the ratio of
// output to grid cells, and no source row or column is out of reach.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/app.h"
#include "app/numeric.h"
#include "modis/modis.h"
#include "modis/swath_engine.h"
#include "modis/swath_parallel.h"

namespace {

constexpr int kCodePolder = 27;
// Cells by which a point may lie past the grid's far edges and still belong to it: the
// rounding of an output cell placed on the edge.
constexpr double kEdge = 1e-6;

// The grid frame: cell (c, r) covers x from x0 + c dx and y downward from y0 - r dy.
struct GridFrame {
    GridForward forward = nullptr;
    const char *name = "";
    double x0 = 0, y0 = 0, dx = 0, dy = 0;
    long width = 0, height = 0;
    bool degrees = false;  // a geographic frame
};

GridFrame grid_frame() {
    const GranuleGeometry &g = GEOMETRY;
    GridFrame f;
    f.forward = g.gridForward;
    f.name = g.gridName;
    f.x0 = g.gridXMin, f.y0 = g.gridYMax;
    f.dx = g.gridXPixel, f.dy = g.gridYPixel;
    f.degrees = f.forward == static_cast<GridForward>(tolinear);
    // The data set bounds the indexes; the grid its frame.
    f.width = std::min<long>(TOWOMOD.dataWidth, g.gridWidth > 0 ? g.gridWidth : TOWOMOD.dataWidth);
    f.height =
        std::min<long>(TOWOMOD.dataHeight, g.gridHeight > 0 ? g.gridHeight : TOWOMOD.dataHeight);
    return f;
}

bool usable(const GridFrame &f) {
    return f.forward && f.dx > 0 && f.dy > 0 && f.width > 0 && f.height > 0 && f.width <= 65535 &&
           f.height <= 65535;
}

// Grid cell under (lon, lat) in degrees into the map entry k; left empty off the grid.
inline void look_up(const GridFrame &f, double lon, double lat, uint16_t *refi, uint16_t *refj,
                    long k) {
    double x = 0, y = 0;
    if (f.forward(lon * PI180, lat * PI180, &x, &y, f.name) != 0) return;
    double c = (x - f.x0) / f.dx;
    double r = (f.y0 - y) / f.dy;
    // A geographic grid may run past the date line, in longitudes beyond 180.
    if (f.degrees && !(c >= 0 && c < f.width + kEdge)) {
        const double turn = 360.0 / f.dx;
        c += c < 0 ? turn : -turn;
    }
    // The grid's east and south edges belong to its last cells; negated tests also turn
    // NaN away.
    if (!(c >= 0 && c < f.width + kEdge && r >= 0 && r < f.height + kEdge)) return;
    c = std::min(c, f.width - 0.5);
    r = std::min(r, f.height - 0.5);
    refi[k] = (uint16_t)(long)r;
    refj[k] = (uint16_t)(long)c;
}

// Whether the grid's forward transform may run on several threads at once: ours only
// read the state their initialisers wrote.
bool forward_reentrant(GridForward f) {
    return f == static_cast<GridForward>(tolinear) || f == ezlh_convert || f == Isin_fwdFR ||
           gryvane::gctp_grid_transform_reentrant(f);
}

// Runs rows(first, last) over [0, n) on the workers when the transforms allow it.
template <typename F>
void over_rows(long n, bool reentrant, F rows) {
    if (reentrant) gryvane::parallel_rows(n, 8, rows);
    else if (n > 0) rows(0, n);
}

// Refinement, display cache, storage and reading plan; 0 when the maps could not be
// stored.
int finish_maps(int columnsCut) {
    ReprojectionState &t = TOWOMOD;
    // Each entry already names the cell under its point: the refinement against the cell
    // corners serves the bilinear choice only, which builds its neighbours there.
    if (BILINPIXEL.bilinear) {
        ADJUST_ACCURACY(t.gridWidth, t.gridHeight, t.REFI, t.REFJ);
    } else {
        BILINPIXEL.active = 0;
        clear_BILINPIXEL();
    }
    FILL_IMAINDEX(t.gridWidth, t.gridHeight, t.dataWidth, t.dataHeight, t.REFI, t.REFJ);
    const int stored = create_and_save_REFIJ(columnsCut);
    INDEXCOMP.REFI = INDEXCOMP.REFJ = nullptr;
    if (!stored) return 0;
    gryvane::build_reading_plan();
    return 1;
}

}  // namespace

int coarselinearprojectioninvers(int, int) {
    const GridFrame f = grid_frame();
    if (!GEOMETRY.gridInverse || !usable(f)) return 0;
    if (!gryvane::linear_output_grid(false)) return 0;
    const IndexMapGrid &g = INDEXCOMP;
    uint16_t *refi = g.REFI, *refj = g.REFJ;
    const long W = g.width;
    // Map cell (r, c) stands for the point lon min + c x lon cell, lat min + r x lat cell.
    over_rows(g.height, forward_reentrant(f.forward), [&](long first, long last) {
        for (long r = first; r < last; r++) {
            const double lat = g.latMin + r * g.latCell;
            for (long c = 0; c < W; c++) look_up(f, g.lonMin + c * g.lonCell, lat, refi, refj, r * W + c);
        }
    });
    return finish_maps(INDEXCOMP.columnsCut);
}

int coarsestdprojectioninvers(int, int) {
    ReprojectionState &t = TOWOMOD;
    const GridFrame f = grid_frame();
    if (!GEOMETRY.gridInverse || !usable(f) || !TOINVPROJECT) return 0;
    const int code = paramsTO.code;
    const double *w = t.workBox;
    double box[4] = {w[0], w[1], w[2], w[3]};
    set_up_fill_box(box, code);
    if (t.gridWidth < 1 || t.gridHeight < 1 || !(t.xScale > 0) || !(t.yScale > 0)) return 0;
    INDEXCOMP = IndexMapGrid{};
    if (!gryvane::allocate_projection_maps("(image(4))")) return 0;
    // Output cell (r, c) stands for the point x min + c / x scale, y min + r / y scale of
    // the data extent; POLDER rows run bottom-up.
    const double ox = t.extents[6], oy = t.extents[4];
    const long W = t.gridWidth, H = t.gridHeight;
    const bool bottomUp = code == kCodePolder;
    const ProjectionTransform inverse = TOINVPROJECT;
    uint16_t *refi = t.REFI, *refj = t.REFJ;
    const bool reentrant =
        forward_reentrant(f.forward) && gryvane::transform_reentrant(inverse);
    over_rows(H, reentrant, [&](long first, long last) {
        for (long r = first; r < last; r++) {
            const long row = bottomUp ? H - 1 - r : r;
            const double y = oy + r / t.yScale;
            for (long c = 0; c < W; c++) {
                double lon = 0, lat = 0;
                if (inverse(ox + c / t.xScale, y, &lon, &lat) != 0) continue;
                look_up(f, lon / PI180, lat / PI180, refi, refj, row * W + c);
            }
        }
    });
    return finish_maps(0);
}
