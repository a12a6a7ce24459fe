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
    // A point on the date line may take either side (a map's positions, where 180 E and
    // 180 W are one point); on LINEAR the side the box is written on holds.
    bool eitherSide = false;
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

// Source position (fractional column and row) of (lon, lat) in degrees; false where the
// transform has none.
inline bool position(const GridFrame &f, double lon, double lat, double *col, double *row) {
    // GCTP takes 180 E for 180 W: a point on the date line is placed on the side it is
    // written on, where the cells beside a map's side hold it; on a map also on the other
    // side when the grid holds only that one (a map centred on 180 writes its middle as
    // -180).
    const bool onDateLine = !f.degrees && std::fabs(std::fabs(lon) - 180) < 1e-9;
    if (onDateLine) lon = std::copysign(std::nextafter(180.0, 0.0), lon);
    for (int side = 0;; side++) {
        double x = 0, y = 0;
        if (f.forward(lon * PI180, lat * PI180, &x, &y, f.name) != 0) return false;
        double c = (x - f.x0) / f.dx;
        // A geographic grid may run past the date line, in longitudes beyond 180.
        if (f.degrees && !(c >= 0 && c < f.width + kEdge)) {
            const double turn = 360.0 / f.dx;
            c += c < 0 ? turn : -turn;
        }
        *col = c, *row = (f.y0 - y) / f.dy;
        if (!onDateLine || !f.eitherSide || side == 1 || (c >= 0 && c < f.width + kEdge)) return true;
        lon = -lon;
    }
}

// The grid cell at source position (c, r) into the map entry k; left empty off the grid.
inline void store(const GridFrame &f, double c, double r, uint16_t *refi, uint16_t *refj,
                  long k) {
    // The grid's east and south edges belong to its last cells; negated tests also turn
    // NaN away.
    if (!(c >= 0 && c < f.width + kEdge && r >= 0 && r < f.height + kEdge)) return;
    c = std::min(c, f.width - 0.5);
    r = std::min(r, f.height - 0.5);
    refi[k] = (uint16_t)(long)r;
    refj[k] = (uint16_t)(long)c;
}

// Cells between two exactly placed ones: the transforms are smooth over a run, and four
// exact evaluations in 128 cells cost far less than 128 (a quadratic through three of them
// follows the position to a few thousandths of a cell over a run).
constexpr long kRun = 128;
// Largest interpolation error (in source cells) at a run's check points for the run to be
// interpolated at all, and the slack added to twice that error for the rounding of both
// positions and the east edge's tolerance.
constexpr double kRunError = 0.05;
constexpr double kSlack = 1e-5;

// Cells first .. first + count - 1 (count < kRun) of the run from cell a over `span` cells,
// placed on the quadratic q(t) = c0 + t dc + bend t (t - 1) (and likewise r): the grid cell
// of each into refi[k], refj[k] (65535 off the grid, as store leaves it) and into exact[k]
// whether its position may lie within `margin` of a cell edge. Free of branches, and in
// doubles until the results are whole, so that the compiler turns it into vector code
// without narrowing every test, in the widest vectors the processor has (from SSE 4.1 on,
// which rounds to whole numbers without a library call).
__attribute__((target_clones("avx2", "sse4.1", "default"))) void interpolate_run(
    long first, long count, long a, long span, double c0, double dc, double bendC, double r0,
    double dr, double bendR, double margin, const GridFrame &f, uint16_t *__restrict refi,
    uint16_t *__restrict refj, uint8_t *__restrict exact) {
    const double wEdge = f.width + kEdge, hEdge = f.height + kEdge;
    const double wLast = f.width - 0.5, hLast = f.height - 0.5;
    // A product for the quotient: an ulp apart at most, far inside the slack.
    const double inv = 1.0 / (double)span;
    const int from = (int)(first - a), n = (int)std::min(count, kRun);
    int32_t ri[kRun], rj[kRun], near[kRun];
    for (int k = 0; k < n; k++) {
        const double t = double(from + k) * inv, w = t * (t - 1);
        const double c = c0 + t * dc + bendC * w;
        const double r = r0 + t * dr + bendR * w;
        // Within the margin of a whole number; positions below -1 or far beyond the grid are
        // off it both ways and need no exact placement. A position between -1 and -1/2
        // within the margin of -1 counts too, and only costs an exact placement.
        const bool nearC = (c > -1) & (c < 1e9) & (std::fabs(c - std::nearbyint(c)) < margin);
        const bool nearR = (r > -1) & (r < 1e9) & (std::fabs(r - std::nearbyint(r)) < margin);
        const bool inside = (c >= 0) & (c < wEdge) & (r >= 0) & (r < hEdge);
        const double c2 = c < 0.0 ? 0.0 : c > wLast ? wLast : c;
        const double r2 = r < 0.0 ? 0.0 : r > hLast ? hLast : r;
        ri[k] = (int32_t)(inside ? r2 : 65535.0);
        rj[k] = (int32_t)(inside ? c2 : 65535.0);
        near[k] = (int32_t)(nearC | nearR ? 1.0 : 0.0);
    }
    for (int k = 0; k < n; k++) {
        refi[k] = (uint16_t)ri[k];
        refj[k] = (uint16_t)rj[k];
        exact[k] = (uint8_t)near[k];
    }
}

// One row of n output cells, cell j standing for the point at(j, &lon, &lat) (degrees;
// false off the map), into the map entries refi[j], refj[j], every one written. The plain
// path places every cell through the transforms. The fast path places the cells of a run
// on the quadratic through the source positions at the run's ends and middle, after
// checking it against the exact one at a quarter and three quarters of the run: a cell
// takes the interpolated cell only when its position lies farther from every cell edge
// than twice the largest error seen, so that its floor is the exact one's; any other cell,
// and every cell of a run that fails the check (a seam, the edge of the map), is placed
// exactly.
template <typename At>
void fill_row(const GridFrame &f, long n, bool interpolate, At at, uint16_t *refi,
              uint16_t *refj) {
    // The maps come unwritten: a cell off the grid stays empty.
    std::fill(refi, refi + n, (uint16_t)65535);
    std::fill(refj, refj + n, (uint16_t)65535);
    auto exact = [&](long j, double *c, double *r) {
        double lon = 0, lat = 0;
        return at(j, &lon, &lat) && position(f, lon, lat, c, r) && std::isfinite(*c) &&
               std::isfinite(*r);
    };
    auto place = [&](long j) {
        double c = 0, r = 0;
        if (exact(j, &c, &r)) store(f, c, r, refi, refj, j);
    };
    if (!interpolate || n < 3) {
        for (long j = 0; j < n; j++) place(j);
        return;
    }
    double ca = 0, ra = 0;
    bool okA = exact(0, &ca, &ra);
    if (okA) store(f, ca, ra, refi, refj, 0);
    for (long a = 0; a + 1 < n;) {
        const long b = std::min(a + kRun, n - 1), span = b - a;
        double cb = 0, rb = 0;
        const bool okB = exact(b, &cb, &rb);
        if (okB) store(f, cb, rb, refi, refj, b);
        const long checks[3] = {a + span / 4, a + span / 2, a + 3 * span / 4};
        // The quadratic through the run's ends and its middle: q(t) = end a + t (b - a) +
        // bend t (t - 1), t from 0 at a to 1 at b.
        const double tm = double(checks[1] - a) / span;
        double bendC = 0, bendR = 0;
        auto q = [&](long j, double *c, double *r) {
            const double t = double(j - a) / span, w = t * (t - 1);
            *c = ca + t * (cb - ca) + bendC * w;
            *r = ra + t * (rb - ra) + bendR * w;
        };
        double margin = -1;  // negative: the run is placed exactly
        double checkC[3] = {}, checkR[3] = {};  // exact positions at the check points
        if (okA && okB && span >= 8) {
            bool ok = exact(checks[1], &checkC[1], &checkR[1]);
            if (ok) {
                const double wm = tm * (tm - 1);
                bendC = (checkC[1] - ca - tm * (cb - ca)) / wm;
                bendR = (checkR[1] - ra - tm * (rb - ra)) / wm;
            }
            double worst = 0;
            for (const int k : {0, 2}) {
                double qc = 0, qr = 0;
                if (!ok || !exact(checks[k], &checkC[k], &checkR[k])) {
                    ok = false;
                    break;
                }
                q(checks[k], &qc, &qr);
                worst = std::max({worst, std::fabs(qc - checkC[k]), std::fabs(qr - checkR[k])});
            }
            if (ok && worst < kRunError) margin = 2 * worst + kSlack;
        }
        if (margin < 0) {
            for (long j = a + 1; j < b; j++) place(j);
        } else {
            // Every cell from the quadratic, then those near a cell edge exactly; the check
            // points keep their exact places.
            uint8_t nearEdge[kRun];
            interpolate_run(a + 1, span - 1, a, span, ca, cb - ca, bendC, ra, rb - ra, bendR,
                            margin, f, refi + a + 1, refj + a + 1, nearEdge);
            for (long j = a + 1; j < b; j++)
                if (nearEdge[j - a - 1]) {
                    refi[j] = refj[j] = 65535;
                    place(j);
                }
            for (int k = 0; k < 3; k++) {
                refi[checks[k]] = refj[checks[k]] = 65535;
                store(f, checkC[k], checkR[k], refi, refj, checks[k]);
            }
        }
        a = b, ca = cb, ra = rb, okA = okB;
    }
}

// Whether the grid's forward transform may run on several threads at once: ours only
// read the state their initialisers wrote.
bool forward_reentrant(GridForward f) {
    return f == static_cast<GridForward>(tolinear) || f == ezlh_convert || f == Isin_fwdFR ||
           gryvane::gctp_grid_transform_reentrant(f);
}

// Whether source positions may be interpolated along output rows: in the fast path, for
// grids whose forward transform is smooth apart from seams the run check sees (not the
// integerized sinusoidal, whose rows step; not geographic grids, which wrap at the date
// line and cost nothing to place), and for outputs whose inverse is continuous on a
// convex domain (linear, the azimuthal maps and the polar stereographic).
bool interpolated(const GridFrame &f, int outputCode) {
    if (!gryvane::swath_fast() || f.degrees) return false;
    const int grid = GEOMETRY.gridParams.code;
    const bool smoothGrid = f.forward == ezlh_convert ||
                            (gryvane::gctp_grid_transform_reentrant(f.forward) &&
                             (grid == 6 || grid == 11 || grid == 19 || grid == 21 || grid == 22));
    const bool smoothOutput = outputCode == 28 || outputCode == 6 || outputCode == 11 ||
                              outputCode == 19 || outputCode == 22;
    return smoothGrid && smoothOutput;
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
    if (!gryvane::linear_output_grid(false, true)) return 0;
    const IndexMapGrid &g = INDEXCOMP;
    uint16_t *refi = g.REFI, *refj = g.REFJ;
    const long W = g.width;
    const bool fast = interpolated(f, 28);
    // Map cell (r, c) stands for the point lon min + c x lon cell, lat min + r x lat cell.
    over_rows(g.height, forward_reentrant(f.forward), [&](long first, long last) {
        for (long r = first; r < last; r++) {
            const double lat = g.latMin + r * g.latCell;
            auto at = [&](long c, double *lon, double *la) {
                *lon = g.lonMin + c * g.lonCell, *la = lat;
                return true;
            };
            fill_row(f, W, fast, at, refi + r * W, refj + r * W);
        }
    });
    return finish_maps(INDEXCOMP.columnsCut);
}

int coarsestdprojectioninvers(int, int) {
    ReprojectionState &t = TOWOMOD;
    GridFrame f = grid_frame();
    f.eitherSide = true;
    if (!GEOMETRY.gridInverse || !usable(f) || !TOINVPROJECT) return 0;
    const int code = paramsTO.code;
    const double *w = t.workBox;
    double box[4] = {w[0], w[1], w[2], w[3]};
    set_up_fill_box(box, code);
    if (t.gridWidth < 1 || t.gridHeight < 1 || !(t.xScale > 0) || !(t.yScale > 0)) return 0;
    INDEXCOMP = IndexMapGrid{};
    if (!gryvane::allocate_projection_maps("(image(4))", true)) return 0;
    // Output cell (r, c) stands for the point x min + c / x scale, y min + r / y scale of
    // the data extent; POLDER rows run bottom-up.
    const double ox = t.extents[6], oy = t.extents[4];
    const long W = t.gridWidth, H = t.gridHeight;
    const bool bottomUp = code == kCodePolder;
    const ProjectionTransform inverse = TOINVPROJECT;
    uint16_t *refi = t.REFI, *refj = t.REFJ;
    const bool reentrant =
        forward_reentrant(f.forward) && gryvane::transform_reentrant(inverse);
    const bool fast = interpolated(f, code);
    over_rows(H, reentrant, [&](long first, long last) {
        for (long r = first; r < last; r++) {
            const long row = bottomUp ? H - 1 - r : r;
            const double y = oy + r / t.yScale;
            auto at = [&](long c, double *lon, double *lat) {
                if (inverse(ox + c / t.xScale, y, lon, lat) != 0) return false;
                *lon /= PI180, *lat /= PI180;
                return true;
            };
            fill_row(f, W, fast, at, refi + row * W, refj + row * W);
        }
    });
    return finish_maps(0);
}
