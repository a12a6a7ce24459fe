// 3-D mesh and projected curves of the plot windows: the mesh bounds and hidden-line test,
// the mesh collected into one polyline curve, the window's curves projected onto the
// floor or ceiling of the view cube, and their removal before the next rendering.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/numeric.h"
#include "plot/hooks.h"
#include "plot/plot.h"

using gryvane::float_to_int;

// Gathers mesh segments in pixels and turns them, along with the window's own curves, into
// generated curves in axis units. proj_line3Dgrid fills this collector, with PLOT_MISSING points
// between separate strokes, and send_xxxyyy converts it, stores a copy as a curve and empties it.
// add_base_plot3D adds the projected curves. Generated curves have kind 3 or 5, by which
// clear_grid3d finds and frees them before the next rendering. Limits come from GRWIN but curves
// go into GRAPH[n], so n has to be the current window.
MeshCollector BKGRID = {0, 0, nullptr, nullptr};

namespace {

// Points added per allocation, so that most segments are stored without a reallocation.
constexpr int GROWTH = 10000;

bool valid(int n) { return n >= 0 && n < PLOT_WINDOWS; }

// Also valid on an empty collector, as free accepts null. The null pointers make the next segment
// allocate again.
void empty_collector() {
    std::free(BKGRID.x);
    std::free(BKGRID.y);
    BKGRID = {0, 0, nullptr, nullptr};
}

// A failed growth drops the whole mesh; the rest of the rendering collects nothing.
bool dropped = false;

// Refuses a point when the arrays are full. proj_line3Dgrid keeps ten places free and adds at most
// three points per call, so it does not check the result.
bool append(float x, float y) {
    MeshCollector &g = BKGRID;
    if (g.count >= g.capacity) return false;
    g.x[g.count] = x;
    g.y[g.count] = y;
    ++g.count;
    return true;
}

// The current window's X and Y limits, padded like its 2-D layout.
void window_limits(float *xl, float *xh, float *yl, float *yh) {
    const PlotWindowRecord &r = *GRWIN;
    *xl = r.limits[0];
    *xh = r.limits[3];
    *yl = r.limits[1];
    *yh = r.limits[4];
    pad_plot_range(r, xl, xh);
    pad_plot_range(r, yl, yh);
}

// A new curve of window n in slot s holding the two arrays (taken over).
void install_curve(int n, int s, float *x, float *y, int count, int kind) {
    // The slot becomes the owner of both arrays, and clear_grid3d releases them with free, so they
    // must come from malloc.
    PlotWindowRecord &r = GRAPH[n];
    CurveData &c = r.curves[s];
    c.first = 0.0f;
    c.x = x;
    c.y = y;
    c.count = count;
    c.allocated = count;
    r.present[s] = r.shown[s] = 1;
    r.kind[s] = int16_t(kind);
}

}  // namespace

// Finds the box around the values that are not PLOT_MISSING. The upper bounds are exclusive: data
// in rows 3 to 7 give 3 and 8. An image with no values keeps its full extent.
void crop_image(int *x0, int *x1, int *y0, int *y1, const float *F, int W, int H) {
    auto row_has = [&](int j) {
        for (int i = 0; i < W; ++i)
            if (F[size_t(j) * W + i] != PLOT_MISSING) return true;
        return false;
    };
    auto column_has = [&](int i) {
        for (int j = 0; j < H; ++j)
            if (F[size_t(j) * W + i] != PLOT_MISSING) return true;
        return false;
    };
    *y0 = 0;
    for (int j = 0; j < H; ++j)
        if (row_has(j)) {
            *y0 = j;
            break;
        }
    *y1 = H;
    for (int j = H - 1; j > 0; --j)
        if (row_has(j)) {
            *y1 = j + 1;
            break;
        }
    *x0 = 0;
    for (int i = 0; i < W; ++i)
        if (column_has(i)) {
            *x0 = i;
            break;
        }
    *x1 = W;
    for (int i = W - 1; i > 0; --i)
        if (column_has(i)) {
            *x1 = i + 1;
            break;
        }
}

// Compares the line's row or column with the position stored for the pixel, with a tolerance of 6
// so that a line lying on the surface is not hidden by it. For order 0 and a stored 100, row 95
// passes and 94 does not; for order 2, 105 passes and 106 does not. An unknown order gives 0.
int check_posit3D(int lineRow, int lineColumn, int pixelRow, int pixelColumn, const uint16_t *X,
                  int W, int order) {
    int v = X[size_t(pixelRow) * size_t(W) + size_t(pixelColumn)];
    switch (order) {
    case 0: return lineRow > v - 6;
    case 1: return lineColumn > v - 6;
    case 2: return v + 6 > lineRow;
    case 3: return v + 6 > lineColumn;
    default: return 0;
    }
}

// Adds a segment to the polyline. A start that nearly meets the last point continues the stroke
// with the end point alone; otherwise a PLOT_MISSING point lifts the pen first.
void proj_line3Dgrid(int x1, int y1, int x2, int y2, int, int, uint16_t *) {
    MeshCollector &g = BKGRID;
    if (dropped) return;
    if (!g.x) {
        g.x = static_cast<float *>(std::malloc(GROWTH * sizeof(float)));
        g.y = static_cast<float *>(std::malloc(GROWTH * sizeof(float)));
        if (!g.x || !g.y) {
            empty_collector();
            dropped = true;
            return;
        }
        g.capacity = GROWTH;
        g.count = 0;
        append(float(x1), float(y1));
        append(float(x2), float(y2));
        return;
    }
    if (g.count > g.capacity - 10) {
        size_t grown = size_t(g.capacity) + GROWTH;
        // The capacity is a 32-bit count, so growth beyond that range is treated like a failed
        // allocation.
        float *nx = grown <= size_t(INT32_MAX) ? static_cast<float *>(std::realloc(g.x, grown * sizeof(float))) : nullptr;
        // Stored at once, because realloc has already released the old block. If the second array
        // then fails, empty_collector still frees valid pointers.
        if (nx) g.x = nx;
        float *ny = nx ? static_cast<float *>(std::realloc(g.y, grown * sizeof(float))) : nullptr;
        if (ny) g.y = ny;
        if (!nx || !ny) {
            empty_collector();
            dropped = true;
            return;
        }
        g.capacity = int32_t(grown);
    }
    float lx = g.x[g.count - 1], ly = g.y[g.count - 1];
    // Both distances must be below 2 pixels: from (10, 10), a start at (11, 9) joins and one at
    // (12, 10) begins a new stroke.
    if (std::fabs(float(x1) - lx) < 2.0f && std::fabs(float(y1) - ly) < 2.0f) {
        append(float(x2), float(y2));
        return;
    }
    if (lx != PLOT_MISSING) append(PLOT_MISSING, PLOT_MISSING);
    append(float(x1), float(y1));
    append(float(x2), float(y2));
}

// Steps along the longer direction, so the line has no gaps, and spreads the thickness across the
// other one. A thickness of 3 covers offsets -1 to 1, and one of 2 covers -1 and 0.
void proj_line3D(int x1, int y1, int x2, int y2, int value, int thickness, uint16_t *P, int W,
                 int H) {
    if (thickness < 1) thickness = 1;
    int dx = x2 - x1, dy = y2 - y1;
    bool alongX = std::abs(dx) >= std::abs(dy);
    int steps = alongX ? std::abs(dx) : std::abs(dy);
    auto put = [&](int c, int r) {
        // Clips pixel by pixel, so the end points may lie outside the image.
        if (c >= 0 && c < W && r >= 0 && r < H) P[size_t(r) * size_t(W) + size_t(c)] = uint16_t(value);
    };
    for (int k = 0; k <= steps; ++k) {
        // When both ends coincide there are no steps; the single point is drawn without dividing
        // by zero.
        double f = steps ? double(k) / steps : 0.0;
        int c = float_to_int<int>(x1 + f * dx), r = float_to_int<int>(y1 + f * dy);
        for (int t = 0; t < thickness; ++t) {
            if (alongX) put(c, r + t - thickness / 2);
            else put(c + t - thickness / 2, r);
        }
    }
}

void send_xxxyyy(const PlotLayout *, int n, int W, int H, int meshColor, int meshWidth) {
    // Lets the next rendering collect again after a failed allocation, so this call has to end
    // each one.
    dropped = false;
    MeshCollector &g = BKGRID;
    if (!g.x) {
        empty_collector();
        return;
    }
    // A lone segment has only two points and is not stored.
    if (g.count > 2 && valid(n) && W > 0 && H > 0) {
        float xl, xh, yl, yh;
        window_limits(&xl, &xh, &yl, &yh);
        for (int k = 0; k < g.count; ++k) {
            if (g.x[k] == PLOT_MISSING) continue;
            g.x[k] = xl + (xh - xl) / float(W) * g.x[k];
            // Image rows count downward, so the row is subtracted from H: row 0 maps to the upper
            // Y limit.
            g.y[k] = yl + (yh - yl) / float(H) * (float(H) - g.y[k]);
        }
        float *x = g.x, *y = g.y;
        int count = g.count;
        // The hook receives the addresses of local copies, so it can substitute other arrays and
        // another count while the collector keeps its own pointers for freeing.
        gryvane::call_hook(gryvane::PLOT_HOOKS.smooth_polyline, &x, &y, &count);
        int s = get_plot_stack();
        if (s >= 0 && count > 0) {
            // The curve gets its own copy, since the collector's arrays are freed at the end of
            // this function.
            float *cx = static_cast<float *>(std::malloc(size_t(count) * sizeof(float)));
            float *cy = static_cast<float *>(std::malloc(size_t(count) * sizeof(float)));
            if (cx && cy) {
                std::memcpy(cx, x, size_t(count) * sizeof(float));
                std::memcpy(cy, y, size_t(count) * sizeof(float));
                PlotWindowRecord &r = GRAPH[n];
                xplot_color(n, s, meshColor);
                r.lineOff[s] = r.marker[s] = r.markerStyle[s] = r.lineStyle[s] = 0;
                r.lineWidth[s] = meshWidth;
                install_curve(n, s, cx, cy, count, 3);
            } else {
                std::free(cx);
                std::free(cy);
            }
        }
    }
    empty_collector();
}

// Projects each ordinary curve onto the plane at height z of the view cube and stores the result
// as a new curve with the source's style. Points outside the view are left out.
void add_base_plot3D(int n, int W, int H, double z, const View3DRecord *V) {
    if (!valid(n) || W <= 0 || H <= 0) return;
    float xl, xh, yl, yh;
    window_limits(&xl, &xh, &yl, &yh);
    const float kx = (xh - xl) / float(W), ky = (yh - yl) / float(H);
    PlotWindowRecord &r = GRAPH[n];
    // Cube position of a data point projected onto the plane; false when outside.
    auto place = [&](float x, float y, float *px, float *py) {
        // Maps the limits to -1 and 1, so the middle of the range is 0. Y is mapped with the
        // opposite sign.
        float cx = float(2.0f * (x - xl) / (xh - xl) - 1.0f);
        float cy = float(-2.0f * (y - yl) / (yh - yl) + 1.0f);
        int c, row;
        if (!proj_trd(cx, cy, z, &c, &row, V)) return false;
        *px = xl + kx * float(c);
        *py = yl + ky * float(H - row);
        return true;
    };
    for (int i = 0; i < PLOT_CURVES; ++i) {
        int kind = r.kind[i];
        // Generated curves are skipped. This also matters within the loop, as curves installed by
        // earlier passes may sit in slots still to be visited.
        if (kind == 3 || kind == 5 || !is_a_curve(i, n)) continue;
        const CurveData &c = r.curves[i];
        int N = c.count;
        if (N <= 0 || !c.x || !c.y) continue;
        // N elements are enough: the plain branch writes at most one point per input point, and
        // the kind 4 branch its first element plus two per pair.
        float *x = static_cast<float *>(std::malloc(size_t(N) * sizeof(float)));
        float *y = static_cast<float *>(std::malloc(size_t(N) * sizeof(float)));
        if (!x || !y) {
            std::free(x);
            std::free(y);
            continue;
        }
        int m = 0;
        if (kind != 4) {
            for (int k = 0; k < N; ++k) {
                if (c.x[k] == PLOT_MISSING) {
                    // Break points are copied without projection, so the strokes stay separate.
                    x[m] = c.x[k];
                    y[m++] = c.y[k];
                    continue;
                }
                float px, py;
                if (place(c.x[k], c.y[k], &px, &py)) {
                    x[m] = px;
                    y[m++] = py;
                }
            }
        } else {
            // Kind 4 holds a scale factor in its first x, followed by pairs of position and
            // vector. The result holds start and end points instead: a factor of 2, position (1,
            // 1) and vector (0.5, 0) give an end at (2, 1) before projection.
            x[m] = c.x[0];
            y[m++] = c.y[0];
            float a = c.x[0];
            for (int k = 1; k + 1 < N; k += 2) {
                if (c.x[k] == PLOT_MISSING) {
                    x[m] = c.x[k];
                    y[m++] = c.y[k];
                    continue;
                }
                float sx, sy, ex, ey;
                // A vector is kept only when both of its ends can be projected.
                if (place(c.x[k], c.y[k], &sx, &sy) &&
                    place(c.x[k] + a * c.x[k + 1], c.y[k] + a * c.y[k + 1], &ex, &ey)) {
                    x[m] = sx;
                    y[m++] = sy;
                    x[m] = ex;
                    y[m++] = ey;
                }
            }
        }
        // A slot is requested only when at least two points remain, so an empty projection does
        // not use one up.
        int s = m > 1 ? get_plot_stack() : -1;
        if (s < 0) {
            std::free(x);
            std::free(y);
            continue;
        }
        r.lineOff[s] = r.lineOff[i];
        r.marker[s] = r.marker[i];
        r.color[s] = r.color[i];
        r.markerStyle[s] = r.markerStyle[i];
        r.lineStyle[s] = r.lineStyle[i];
        r.lineWidth[s] = r.lineWidth[i];
        r.step[s] = r.step[i];
        // Kind 5 marks vectors already turned into end points and kind 3 a plain line.
        install_curve(n, s, x, y, m, kind == 4 ? 5 : 3);
    }
}

// Frees the generated curves of window n and leaves the window's other curves alone.
void clear_grid3d(int n) {
    if (!valid(n)) return;
    PlotWindowRecord &r = GRAPH[n];
    for (int i = 0; i < PLOT_CURVES; ++i) {
        CurveData &c = r.curves[i];
        if (c.allocated == 0 || r.present[i] != 1 || (r.kind[i] != 3 && r.kind[i] != 5)) continue;
        std::free(c.x);
        std::free(c.y);
        // Null pointers and a zero allocation make a second call skip the slot instead of freeing
        // it twice.
        c.x = c.y = nullptr;
        c.allocated = 0;
        r.present[i] = r.shown[i] = r.savedShown[i] = 0;
        r.kind[i] = -1;
    }
}
