// 3-D view state of the plot windows: switching the mode on and off, the view angles and
// level, the traversal order they give, and the parallel projection of the view cube.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/numeric.h"
#include "plot/plot.h"

using gryvane::float_to_int;

// Keeps one VIEW3D record per plot window and projects points of a cube from -1 to 1 through it.
// gra_init3D passes angles and level through set_method3D, which normalises and clamps them,
// whereas init_3D_from_Ftrace stores them as given and then calls xplot_do_mapping. proj_persp3D
// must have filled a record's trigonometric terms, scales and offsets before the proj_trd
// functions use it. The level depends on the value range of RealComputedSurface, which
// get_minmax3D computes on demand and caches.
unsigned char From_Plot_Ftrace = 0;

namespace {

bool valid(int n) { return n >= 0 && n < PLOT_WINDOWS; }

// Checked before the record is touched, so a refused call changes nothing. A NaN would otherwise
// pass through the range comparisons of set_method3D unnoticed.
bool finite_view(double tilt, double azimuth, double level, double shift, double scale) {
    return std::isfinite(tilt) && std::isfinite(azimuth) && std::isfinite(level) &&
           std::isfinite(shift) && std::isfinite(scale);
}

// Once around when beyond a full turn, then into [-180, 180].
float normalised_angle(float a) {
    // The cast drops the fraction towards zero: 800 is 2.2 turns and becomes 80. An angle of 270
    // skips this step and becomes -90 below.
    if ((a >= 0.0f && a > 360.0f) || (a < 0.0f && a < -360.0f)) {
        float turns = a / 360.0f;
        a = a - 360.0f * float(int(turns));
    }
    if (a > 180.0f) a -= 360.0f;
    else if (a < -180.0f) a += 360.0f;
    return a;
}

// Unrounded image position of a cube point.
void project(double x, double y, double z, const View3DRecord &v, double *u, double *w) {
    double xf = float(x), yf = float(y), zf = float(z);
    // Turns by the azimuth, then tilts. With both angles 0, h is x and `up` is z; at half-image
    // scales and zero offsets, x from -1 to 1 covers the width and z = 1 lands on row 0, since
    // rows count downwards.
    double h = xf * v.trig[0] - yf * v.trig[2];
    double up = zf * v.trig[1] - xf * v.trig[4] - yf * v.trig[5];
    *u = double(v.scaleX) * (h + 1.0) + v.offsetX;
    *w = double(v.imageHeight) - double(v.scaleY) * (up + 1.0) - v.offsetY;
}

}  // namespace

bool gra_init3D(int n, double tilt, double azimuth, double level, double shift, double scale,
                int meshColor, int meshCount, int meshWidth, const int8_t *options) {
    if (!valid(n) || !finite_view(tilt, azimuth, level, shift, scale)) return false;
    View3DRecord &v = VIEW3D[n];
    v.on = 1;
    v.shift = float(shift);
    v.scale = float(scale);
    v.meshColor = meshColor;
    v.meshCount = meshCount;
    v.meshWidth = meshWidth;
    // Null keeps the earlier options; otherwise the caller's array must be at least as large as
    // the field.
    if (options) std::memcpy(v.options, options, sizeof v.options);
    set_method3D(tilt, azimuth, level, &v);
    gra_unsensitive3D(n);
    return true;
}

// Takes meshCount before meshColor, the reverse of gra_init3D; both are int, so the compiler does
// not notice a swap.
bool init_3D_from_Ftrace(int n, double tilt, double azimuth, double level, double shift,
                         double scale, int meshCount, int meshColor, int meshWidth,
                         const int8_t *options) {
    if (!valid(n) || !finite_view(tilt, azimuth, level, shift, scale)) return false;
    View3DRecord &v = VIEW3D[n];
    v.on = 1;
    v.tilt = float(tilt);
    v.azimuth = float(azimuth);
    v.level = float(level);
    v.shift = float(shift);
    v.scale = float(scale);
    v.meshCount = meshCount;
    v.meshColor = meshColor;
    v.meshWidth = meshWidth;
    if (options) std::memcpy(v.options, options, sizeof v.options);
    xplot_do_mapping(n, 1);
    return true;
}

void contour_draw_add3d(int n, const int8_t *options) {
    if (valid(n) && options) std::memcpy(VIEW3D[n].options, options, sizeof VIEW3D[n].options);
}

void clear_RealComputedSurface(int n) {
    if (!valid(n)) return;
    ComputedSurface &s = RealComputedSurface[n];
    s.columns = s.rows = 0;
    // Equal limits make get_minmax3D scan again, so clearing also discards the cached range.
    s.valueMin = s.valueMax = 0.0f;
    std::free(s.values);
    s.values = nullptr;
}

void gra_clear3D(int n) {
    if (!valid(n)) return;
    VIEW3D[n].on = 0;
    clear_grid3d(n);
    gra_sensitive3D(n);
}

void get_minmax3D(float *middle) {
    ComputedSurface &s = RealComputedSurface[valid(windownum) ? windownum : 0];
    // Equal limits stand for "not computed yet". A surface with one constant value is thus scanned
    // on each call, with the same result.
    if (s.valueMin == s.valueMax) {
        float lo = 3.4028235e38f, hi = -3.4028235e38f;
        size_t count = s.values && s.columns > 0 && s.rows > 0 ? size_t(s.columns) * size_t(s.rows) : 0;
        for (size_t k = 0; k < count; ++k) {
            float v = s.values[k];
            if (v == PLOT_MISSING || !std::isfinite(v)) continue;  // a cell without a value
            if (v < lo) lo = v;
            if (v > hi) hi = v;
        }
        s.valueMin = lo;
        s.valueMax = hi;
    }
    *middle = (s.valueMin + s.valueMax) * 0.5f;
}

void set_method3D(double tilt, double azimuth, double level, View3DRecord *v) {
    float t = normalised_angle(float(tilt)), a = normalised_angle(float(azimuth));
    v->tilt = t;
    v->azimuth = a;
    float middle = 0.0f;
    // Must come before the clamping below, because it may be what fills valueMin and valueMax.
    get_minmax3D(&middle);
    v->level = middle;
    const ComputedSurface &s = RealComputedSurface[valid(windownum) ? windownum : 0];
    // With a range of 2 to 8, a level of 10 becomes 8, and PLOT_MISSING leaves the middle, 5.
    if (s.valueMin != s.valueMax && level != PLOT_MISSING) {
        float l = float(level);
        if (l < s.valueMin) l = s.valueMin;
        else if (l > s.valueMax) l = s.valueMax;
        v->level = l;
    }
    bool beyond = t < -90.0f || t > 90.0f;
    int order;
    // Each order covers a quarter turn centred on 0, 90, 180 or -90 degrees. The quarter around
    // 180 needs two branches because normalised angles wrap there. An azimuth of 100 with tilt 30
    // gives order 1.
    if (a >= -45.0f && a < 45.0f) order = beyond ? 2 : 0;
    else if (a >= 45.0f && a < 135.0f) order = beyond ? 3 : 1;
    else if (a >= 135.0f && a <= 180.0f) order = beyond ? 1 : 2;
    else if (a >= -180.0f && a < -135.0f) order = beyond ? 1 : 2;
    else order = beyond ? 0 : 3;
    v->order = order;
}

void proj_trdnot(double x, double y, double z, float *u, float *w, const View3DRecord *v) {
    double U, Wd;
    project(x, y, z, *v, &U, &Wd);
    *u = float(U);
    *w = float(Wd);
}

int proj_trd(double x, double y, double z, int *column, int *row, const View3DRecord *v) {
    double U, Wd;
    project(x, y, z, *v, &U, &Wd);
    *column = float_to_int<int>(U + 0.5);
    *row = float_to_int<int>(Wd + 0.5);
    // Column and row are written even when the point falls outside; only the result tells.
    return *column >= 0 && *column < v->imageWidth && *row >= 0 && *row < v->imageHeight ? 1 : 0;
}

int proj_trd_wi(const PlotLayout *L, int offset, double x, double y, double z, int *column,
                int *row, const View3DRecord *v) {
    // The inside test refers to the image itself, before the layout's origin and the offset are
    // added.
    int inside = proj_trd(x, y, z, column, row, v);
    *column += L->left;
    *row += offset + L->top;
    return inside;
}

// Takes the azimuth first, unlike the functions above, which take the tilt first.
void proj_persp3D(double azimuth, double tilt, View3DRecord *v) {
    v->azimuth = float(azimuth);
    v->tilt = float(tilt);
    const double rad = 0.017453292519943295;
    double a = azimuth * rad, t = tilt * rad;
    v->trig[0] = std::cos(a);
    v->trig[1] = std::cos(t);
    v->trig[2] = std::sin(a);
    v->trig[3] = std::sin(t);
    v->trig[4] = std::sin(t) * std::sin(a);
    v->trig[5] = std::cos(a) * std::sin(t);
    int hw = v->imageWidth / 2, hh = v->imageHeight / 2;
    // A first pass with half-image scales and no offsets measures the turned cube; imageWidth and
    // imageHeight must be set before.
    v->scaleX = float(hw);
    v->scaleY = float(hh);
    v->offsetX = v->offsetY = 0.0f;
    float u0, w0;
    proj_trdnot(0, 0, 0, &u0, &w0, v);
    float umin = u0, umax = u0, wmin = w0, wmax = w0;
    float x = -1.0f;
    // Samples 21 positions per axis in steps of 0.1, from -1 to about 1.
    for (int i = 0; i < 21; ++i, x = float(double(x) + 0.1)) {
        float y = -1.0f;
        for (int j = 0; j < 21; ++j, y = float(double(y) + 0.1)) {
            float z = -1.0f;
            for (int k = 0; k < 21; ++k, z = float(double(z) + 0.1)) {
                float u, w;
                proj_trdnot(x, y, z, &u, &w, v);
                if (u < umin) umin = u;
                if (u > umax) umax = u;
                if (w < wmin) wmin = w;
                if (w > wmax) wmax = w;
            }
        }
    }
    // A degenerate image keeps the unfitted scale rather than dividing by zero.
    float kx = umax > umin ? float(double(v->imageWidth) / (double(umax) - umin)) : 1.0f;
    float ky = wmax > wmin ? float(double(v->imageHeight) / (double(wmax) - wmin)) : 1.0f;
    v->scaleX = float(hw) * kx;
    v->scaleY = float(hh) * ky;
    // Keeps the cube's centre where it was while the scale changes. At width 200, azimuth 45 and
    // tilt 0, u runs from -41.4 to 241.4, so kx is 0.707, scaleX 70.7 and offsetX 29.3, and the
    // cube then spans 0 to 200.
    v->offsetX = float(hw) - kx * u0;
    v->offsetY = float(hh) - ky * w0;
}
