// Curve store of the plot windows: storing and freeing curves, finding a free slot, the
// setters of titles, limits, axes and curve attributes, the clear operations, the queries,
// and the packed degree form of time and degree axes.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/numeric.h"
#include "plot/plot.h"

// Keeps the curves and settings of the plot windows in GRAPH, addressed by window number and curve
// slot. fill_data copies points into a slot, raises its present and shown flags and widens the
// shared Bound_box; the setters then change attributes in place and the queries read the same
// flags. A nonzero allocated count marks a slot whose arrays are in use, separately from those
// flags. get_plot_stack and get_plot_no work on the window behind GRWIN instead of a numbered one.
// Axis types have to be set before limits, because limits are packed according to the type in
// force at the call.
static int trunc_int(float v) { return gryvane::float_to_int<int>(v); }
static bool valid_window(int n) { return n >= 0 && n < PLOT_WINDOWS; }
static bool valid_slot(int i) { return i >= 0 && i < PLOT_CURVES; }

// Pointers and allocated count are reset together, so a second call is harmless and the slot reads
// as free. The point count, flags and kind stay as they were; the caller has to settle them.
static void free_slot_arrays(CurveData &c) {
    std::free(c.x);
    std::free(c.y);
    c.x = c.y = nullptr;
    c.allocated = 0;
}

// The slot receives its own copy, so the caller keeps ownership of x and y. They must not point
// into the slot being filled, because its old arrays are freed before the copy starts.
void fill_data(int n, const float *x, const float *y, int count, int slot, int kind) {
    if (!valid_window(n) || !valid_slot(slot) || count < 0 || (count > 0 && (!x || !y))) return;
    PlotWindowRecord &r = GRAPH[n];
    CurveData &c = r.curves[slot];
    if (c.allocated != 0) free_slot_arrays(c);
    c.first = 0.0f;
    // malloc(0) may return null, which the test below would take for lack of memory, so an empty
    // curve still asks for one float.
    size_t bytes = sizeof(float) * size_t(count > 0 ? count : 1);
    float *nx = static_cast<float *>(std::malloc(bytes));
    float *ny = static_cast<float *>(std::malloc(bytes));
    // One of the two allocations may have succeeded, and free accepts null, so both are released.
    // The slot's previous points are already gone by now.
    if (!nx || !ny) {
        std::free(nx);
        std::free(ny);
        c.count = 0;
        Plot_message("No memory for the curve");
        return;
    }
    c.x = nx;
    c.y = ny;
    c.allocated = count;
    for (int k = 0; k < count; ++k) {
        nx[k] = x[k];
        ny[k] = y[k];
        // Odd indices are the tips. Skipping the even ones also keeps element 0 out of the box,
        // the place where xplot_arrowstyle stores its pair of values.
        if (kind == 4 && k % 2 == 0) continue;  // arrow curves: only the tips count
        // X and Y are tested separately, so a point with a missing Y still widens the X range.
        // Bound_box holds lowest X, lowest Y, highest X, highest Y, and only grows here;
        // xplot_init_winmcurve resets it.
        if (x[k] != PLOT_MISSING) {
            if (x[k] < Bound_box[0]) Bound_box[0] = x[k];
            if (x[k] > Bound_box[2]) Bound_box[2] = x[k];
        }
        if (y[k] != PLOT_MISSING) {
            if (y[k] < Bound_box[1]) Bound_box[1] = y[k];
            if (y[k] > Bound_box[3]) Bound_box[3] = y[k];
        }
    }
    c.count = count;
    r.present[slot] = r.shown[slot] = 1;
    r.kind[slot] = int16_t(kind);
    xplot_mark_redraw(n);
}

// Prefers the slot after the highest one in use, so new curves go behind the existing ones even
// when there are gaps: with 0, 2 and 5 taken the answer is 6. Gaps are reused, lowest first, only
// once the last slot is occupied. The slot is not reserved, so a second call before filling it
// gives the same number.
int get_plot_stack() {
    const PlotWindowRecord &r = *GRWIN;
    int highest = -1;
    for (int i = PLOT_CURVES - 1; i >= 0; --i) {
        if (r.curves[i].allocated != 0) {
            highest = i;
            break;
        }
    }
    if (highest < PLOT_CURVES - 1) return highest + 1;
    for (int i = 0; i < PLOT_CURVES; ++i)
        if (r.curves[i].allocated == 0) return i;
    Plot_message("No more plot stack space");
    return -1;
}

// The result never falls below 100, which is also the answer for a bad window number. Hidden
// curves count too, since only the present flag is tested.
int get_max_items(int n) {
    int most = 100;
    if (!valid_window(n)) return most;
    const PlotWindowRecord &r = GRAPH[n];
    for (int i = 0; i < PLOT_CURVES; ++i)
        if (r.present[i] == 1 && r.curves[i].count > most) most = r.curves[i].count;
    return most;
}

// Frees slot i of record r and marks it empty.
static void forget_curve(PlotWindowRecord &r, int i) {
    free_slot_arrays(r.curves[i]);
    r.present[i] = r.shown[i] = r.savedShown[i] = 0;
    r.kind[i] = -1;
}

void clear_data(int n) {
    if (!valid_window(n)) return;
    PlotWindowRecord &r = GRAPH[n];
    bool freed = false;
    for (int i = 0; i < PLOT_CURVES; ++i) {
        // A slot needs both arrays and the present flag to be cleared; arrays without the flag are
        // left alone. The redraw mark is set only if something was freed.
        if (r.curves[i].allocated != 0 && r.present[i] == 1) {
            forget_curve(r, i);
            freed = true;
        }
    }
    if (freed) xplot_mark_redraw(n);
}

void clear_all_data() {
    for (CurveData &c : GRWIN->curves)
        if (c.allocated != 0) free_slot_arrays(c);
    for (int n = 0; n < PLOT_WINDOWS; ++n) {
        xplot_mark_redraw(n);
        PlotWindowRecord &r = GRAPH[n];
        for (int i = 0; i < PLOT_CURVES; ++i) {
            r.present[i] = r.shown[i] = r.savedShown[i] = 0;
            r.kind[i] = -1;
        }
    }
}

// The patch owns every text as well as the three arrays, so the texts go first, while the array of
// their pointers still exists. Nulling the pointers and the count makes a repeated call harmless.
void clear_one_axis_patch(AxisPatch *p) {
    if (!p) return;
    if (p->annotTexts)
        for (int k = 0; k < p->annotCount; ++k) std::free(p->annotTexts[k]);
    std::free(p->annotTexts);
    std::free(p->annotAxis);
    std::free(p->annotValues);
    p->annotTexts = nullptr;
    p->annotAxis = p->annotValues = nullptr;
    p->annotCount = 0;
}

// Same ownership rule as for a patch, applied to the lists of an axis. The other axis settings are
// untouched.
void clearaxis(AxisRecord *a) {
    if (!a) return;
    if (a->annotTexts)
        for (int k = 0; k < a->annotCount; ++k) std::free(a->annotTexts[k]);
    std::free(a->annotTexts);
    std::free(a->annotAxis);
    std::free(a->annotValues);
    a->annotTexts = nullptr;
    a->annotAxis = a->annotValues = nullptr;
    a->annotCount = 0;
}

// Works in two passes over the text: the first counts the entries, the second fills arrays of that
// size. Existing lists are not freed here, only their pointers are overwritten, so an axis that
// still holds some must go through clearaxis first.
void fillaxis(AxisRecord *a, char *text) {
    if (!a) return;
    int count = 0;
    frst_anal_list_values(text, &count);
    a->annotCount = 0;
    a->annotAxis = a->annotValues = nullptr;
    a->annotTexts = nullptr;
    if (count <= 0) return;
    a->annotAxis = static_cast<float *>(std::calloc(size_t(count), sizeof(float)));
    a->annotValues = static_cast<float *>(std::calloc(size_t(count), sizeof(float)));
    a->annotTexts = static_cast<char **>(std::calloc(size_t(count), sizeof(char *)));
    int stored = 0;
    // If any allocation failed, stored stays 0 and the clearaxis call below releases whichever
    // arrays were obtained.
    if (a->annotAxis && a->annotValues && a->annotTexts)
        anal_list_values(text, a->annotAxis, a->annotValues, a->annotTexts, &stored, count);
    a->annotCount = stored;
    if (stored == 0) clearaxis(a);
}

void clear_append(int n) {
    if (!valid_window(n)) return;
    PlotWindowRecord &r = GRAPH[n];
    for (GraphicObject &o : r.objects) {
        // For object types below 100 that end in 5, such as 5, 15 or 25, size is the index of the
        // object's axis patch. The patch has to be released before type is overwritten, since the
        // type is what identifies it.
        if (o.type != PLOT_FREE && o.owner == n && o.type < 100 && o.type % 10 == 5 &&
            o.size < PLOT_AXIS_PATCHES) {
            AxisPatch &p = r.patches[o.size];
            p.kind = PLOT_FREE;
            clear_one_axis_patch(&p);
        }
        o.type = PLOT_FREE;
        std::free(o.text);
        o.text = nullptr;
    }
}

// Patches are walked directly instead of through their objects, so one that no object refers to is
// released as well.
void clear_all_append() {
    for (GraphicObject &o : GRWIN->objects) {
        o.type = PLOT_FREE;
        std::free(o.text);
        o.text = nullptr;
    }
    for (AxisPatch &p : GRWIN->patches) {
        p.kind = PLOT_FREE;
        clear_one_axis_patch(&p);
    }
}

// PLOT_MISSING marks the centre, radius and steps as unset. The lists are owned by the grid state
// and nulled after freeing, so clearing twice is harmless.
void clear_cirdia(int n) {
    if (!valid_window(n)) return;
    CircularGridState &c = GRAPH[n].circ;
    c.on = 0;
    c.centerX = c.centerY = c.radius = PLOT_MISSING;
    c.sineStep = c.circleStep = c.rayStep = PLOT_MISSING;
    std::free(c.sineList);
    std::free(c.circleList);
    std::free(c.rayList);
    c.sineList = c.circleList = c.rayList = nullptr;
}

void clear_all_all(int n) {
    if (!valid_window(n)) return;
    // The current curve is dropped before the slot it may refer to is freed.
    GRAPH[n].currentCurve = -1;
    clear_data(n);
    clear_append(n);
    clear_contourlabel(n);
    clear_pmima(n);
    destroy_mapping(n);
    clear_rainbow(n);
    clear_cirdia(n);
    clear_RealComputedSurface(n);
    gra_clear3D(n);
}

// A lighter clear than clear_all_all: currentCurve is kept, and the calls for mapping, rainbow,
// circular grid, computed surface and 3D are not made.
void clear_all_all2(int n) {
    clear_data(n);
    clear_append(n);
    clear_contourlabel(n);
}

// ---- Setters ----

static void copy_text(char *field, size_t size, const char *text) {
    if (!text) text = "";
    std::strncpy(field, text, size - 1);
    field[size - 1] = '\0';
}

// Null or empty units become a single blank, so the field is never an empty string.
static void copy_units(char *field, size_t size, const char *text) {
    copy_text(field, size, text && text[0] ? text : " ");
}

void xplot_title(int n, const char *text) {
    if (valid_window(n)) copy_text(GRAPH[n].title, sizeof GRAPH[n].title, text);
}
void xplot_xunits(int n, const char *text) {
    if (valid_window(n)) copy_units(GRAPH[n].xUnits, sizeof GRAPH[n].xUnits, text);
}
void xplot_yunits(int n, const char *text) {
    if (valid_window(n)) copy_units(GRAPH[n].yUnits, sizeof GRAPH[n].yUnits, text);
}
void xplot_zunits(int n, const char *text) {
    if (valid_window(n)) copy_units(GRAPH[n].zUnits, sizeof GRAPH[n].zUnits, text);
}
void xplot_xtitle(int n, const char *format) {
    if (valid_window(n))
        copy_text(GRAPH[n].axis[0].labelFormat, sizeof GRAPH[n].axis[0].labelFormat, format);
}
void xplot_ytitle(int n, const char *format) {
    if (valid_window(n))
        copy_text(GRAPH[n].axis[1].labelFormat, sizeof GRAPH[n].axis[1].labelFormat, format);
}
// The flag goes into noLabel as given, narrowed to eight bits, so a value such as 256 would arrive
// as 0.
void xplot_xlabel(int n, int flag) {
    if (valid_window(n)) GRAPH[n].axis[0].noLabel = int8_t(flag);
}
void xplot_ylabel(int n, int flag) {
    if (valid_window(n)) GRAPH[n].axis[1].noLabel = int8_t(flag);
}
void xplot_xlog(int n, int type) {
    if (valid_window(n)) GRAPH[n].axis[0].type = type;
}
void xplot_ylog(int n, int type) {
    if (valid_window(n)) GRAPH[n].axis[1].type = type;
}
void xplot_tic(int n, float xstep, float ystep) {
    if (!valid_window(n)) return;
    GRAPH[n].axis[0].tickStep = xstep;
    GRAPH[n].axis[1].tickStep = ystep;
}

// The four limits as stored: packed d.mmss on time and degree axes.
static void packed_limits(int n, double xmin, double xmax, double ymin, double ymax, float *out) {
    out[0] = float(xmin);
    out[1] = float(xmax);
    out[2] = float(ymin);
    out[3] = float(ymax);
    int d, m, s;
    int xt = GRAPH[n].axis[0].type, yt = GRAPH[n].axis[1].type;
    if (xt == 3 || xt == 4) {
        plot_axis_deg(&out[0], &d, &m, &s);
        plot_axis_deg(&out[1], &d, &m, &s);
    }
    if (yt == 3 || yt == 4) {
        plot_axis_deg(&out[2], &d, &m, &s);
        plot_axis_deg(&out[3], &d, &m, &s);
    }
}

void xplot_limit(int n, double xmin, double xmax, double ymin, double ymax) {
    if (!valid_window(n)) return;
    float v[4];
    packed_limits(n, xmin, xmax, ymin, ymax, v);
    float *l = GRAPH[n].limits;
    // Limits are laid out as minima at 0 and 1 and maxima at 3 and 4; elements 2 and 5 are not
    // touched here.
    l[0] = v[0];
    l[3] = v[1];
    l[1] = v[2];
    l[4] = v[3];
}

// Exact float comparison works because the arguments pass through the same narrowing and packing
// as in xplot_limit. If the axis type changed after the limits were stored, equal arguments may no
// longer match.
int xplot_limit_equal(int n, double xmin, double xmax, double ymin, double ymax) {
    if (!valid_window(n)) return 0;
    float v[4];
    packed_limits(n, xmin, xmax, ymin, ymax, v);
    const float *l = GRAPH[n].limits;
    return l[0] == v[0] && l[3] == v[1] && l[1] == v[2] && l[4] == v[3] ? 1 : 0;
}

// Turns decimal degrees into packed d.mmss in place: 12.5 gives 1800 seconds after the whole
// degrees, so 30 minutes and 0 seconds, packed as 12.30. The sign is taken off first and put back
// on the packed value and the degrees; minutes and seconds stay non-negative. The three outputs
// may be null, value may not.
void plot_axis_deg(float *value, int *degrees, int *minutes, int *seconds) {
    float v = *value;
    // The small addition, 0.036 seconds of arc, keeps a value stored just below a whole second
    // from being truncated to the one before.
    float a = std::fabs(v) + 1e-5f;
    int d = trunc_int(a);
    int s = trunc_int((a - float(d)) * 3600.0f);
    int m = s / 60;
    int sec = s - 60 * m;
    float packed = float(d) + float(m) * 0.01f + float(sec) * 1e-4f;
    if (v < 0) {
        packed = -packed;
        d = -d;
    }
    *value = packed;
    if (degrees) *degrees = d;
    if (minutes) *minutes = m;
    if (seconds) *seconds = sec;
}

// Inverse of plot_axis_deg, also in place: 12.30 splits into 12 degrees, 30 minutes and 0 seconds
// and gives 12.5. Seconds are truncated, so fractions of a second are lost.
void plot_axis_dec(float *value) {
    float v = *value;
    float a = std::fabs(v) + 1e-5f;
    int d = trunc_int(a);
    float f = a - float(d);
    int mm = trunc_int(100.0f * f);
    int ss = trunc_int((f - float(mm) / 100.0f) * 10000.0f);
    float dec = float(d) + float(mm) / 60.0f + float(ss) / 3600.0f;
    *value = v < 0 ? -dec : dec;
}

void xplot_box(int n, int flag) {
    if (valid_window(n)) GRAPH[n].frame = flag;
}

// The return leaves the function that uses the macro, so it fits only functions returning void.
#define CURVE_GUARD(n, i) \
    if (!valid_window(n) || !valid_slot(i)) return

void xplot_step(int n, int i, int step) {
    CURVE_GUARD(n, i);
    GRAPH[n].step[i] = step <= 0 ? 1 : step;
}
void xplot_linewidth(int n, int i, int width) {
    CURVE_GUARD(n, i);
    GRAPH[n].lineWidth[i] = std::abs(width);
}
// Switching a line off keeps its style and width, so they are still there when it is switched on
// again by other means.
void xplot_line(int n, int i, int on, int style, int width) {
    CURVE_GUARD(n, i);
    GRAPH[n].lineOff[i] = !on;
    if (on) {
        GRAPH[n].lineStyle[i] = style % 8;
        GRAPH[n].lineWidth[i] = std::abs(width);
    }
}
void xplot_linestyle(int n, int i, int style) {
    CURVE_GUARD(n, i);
    GRAPH[n].lineStyle[i] = style % 8;
}
void xplot_marker(int n, int i, int on, int style, int size) {
    CURVE_GUARD(n, i);
    GRAPH[n].marker[i] = on;
    if (on) {
        GRAPH[n].markerStyle[i] = style % 15;
        GRAPH[n].markerSize[i] = size;
    }
}
void xplot_markerwidth(int n, int i, int size) {
    CURVE_GUARD(n, i);
    GRAPH[n].markerSize[i] = size;
}
void xplot_markercolor(int n, int i) {
    CURVE_GUARD(n, i);
    GRAPH[n].marker[i] = 1;
}
void xplot_color(int n, int i, int color) {
    CURVE_GUARD(n, i);
    // 16 is a colour value of its own and must not wrap to 0; larger ones do wrap, so 17 becomes
    // 1.
    GRAPH[n].color[i] = color == 16 ? 16 : color % 16;
}
void xplot_barflag(int n, int i, int flag) {
    CURVE_GUARD(n, i);
    GRAPH[n].bar[i] = flag;
    // Setting the flag forces line style 1; clearing it does not bring the earlier style back.
    if (flag) GRAPH[n].lineStyle[i] = 1;
}
void xplot_barhist(int n, int i, int flag) {
    CURVE_GUARD(n, i);
    GRAPH[n].barHist[i] = flag;
}
// Overwrites element 0 of a kind 4 curve, so the curve must have been filled first, and filling it
// again replaces the pair.
void xplot_arrowstyle(int n, int i, float a, float b) {
    CURVE_GUARD(n, i);
    CurveData &c = GRAPH[n].curves[i];
    if (GRAPH[n].kind[i] != 4 || c.allocated < 1 || !c.x || !c.y) return;
    c.x[0] = a;
    c.y[0] = b;
}

void xplot_init_winmcurve(int n) {
    if (!valid_window(n)) return;
    // Minima start at the largest value and maxima at the smallest, so the first real point sets
    // both. The box is shared, so initialising one window discards the bounds gathered for
    // another.
    Bound_box[0] = Bound_box[1] = PLOT_FLT_MAX;
    Bound_box[2] = Bound_box[3] = -PLOT_FLT_MAX;
    bdrPixel = black_pixel;
    PlotWindowRecord &r = GRAPH[n];
    r.legend = PlotLegend{0, 0.0f, -0.06f, 60.0f / 512.0f, 8.0f / 512.0f};
    r.frame = 1;
    for (AxisRecord &a : r.axis) {
        a.type = 0;
        a.formula[0] = '\0';
        a.tickStep = -1.0f;
        a.labelStep = -1;
        a.color = 3;
        a.thickness = 1;
        a.noAxis = 0;
        a.labelAngle = 0.0f;
        clearaxis(&a);
    }
    r.axis[0].labelFormat[0] = r.axis[1].labelFormat[0] = '\0';
    r.limits[0] = r.limits[1] = PLOT_FLT_MAX;
    r.limits[3] = r.limits[4] = -PLOT_FLT_MAX;
    for (int i = 0; i < PLOT_CURVES; ++i) xplot_reset_curve_attributes(r, i);
    for (GraphicObject &o : r.objects) {
        // Only objects owned by this window are released; the rest of the record's objects stay.
        if (o.type == PLOT_FREE || o.owner != n) continue;
        if (o.type < 100 && o.type % 10 == 5 && o.size < PLOT_AXIS_PATCHES) {
            r.patches[o.size].kind = PLOT_FREE;
            clear_one_axis_patch(&r.patches[o.size]);
        }
        o.type = PLOT_FREE;
        std::free(o.text);
        o.text = nullptr;
    }
}

void xplot_expand_plots(int n, float xfrom, float xto, float yfrom, float yto, float nxmin,
                        float nxmax, float nymin, float nymax, int kind) {
    if (!valid_window(n)) return;
    PlotWindowRecord &r = GRAPH[n];
    for (int i = 0; i < PLOT_CURVES; ++i) {
        if (!is_a_curve(i, n) || r.kind[i] != kind || r.curves[i].allocated == 0) continue;
        CurveData &c = r.curves[i];
        for (int k = 0; k < c.count && k < c.allocated; ++k) {
            if (c.x[k] == PLOT_MISSING || c.y[k] == PLOT_MISSING) continue;
            c.x[k] = (c.x[k] - xfrom) * (nxmax - nxmin) / (xto - xfrom) + nxmin;
            c.y[k] = (c.y[k] - yfrom) * (nymax - nymin) / (yto - yfrom) + nymin;
        }
    }
    // Elements 4 to 7 of tenWords mirror the map bounds in gfx, so both are written together.
    // Their order, min then max per axis, differs from that of the window limits.
    float *lim = &r.map.tenWords[4];
    lim[0] = r.map.gfx.x_min = nxmin;
    lim[1] = r.map.gfx.x_max = nxmax;
    lim[2] = r.map.gfx.y_min = nymin;
    lim[3] = r.map.gfx.y_max = nymax;
    xplot_limit(n, nxmin, nxmax, nymin, nymax);
    xplot_redrawindow(n);
}

// Mode 1 adds 20 and mode 2 adds 10, so 5 becomes 25 or 15; the last digit of a small value
// survives.
int get_draw_type(int value, int mode) {
    if (mode == 1) return value + 20;
    if (mode == 2) return value + 10;
    return value;
}

// ---- Queries ----

static bool occupied(const PlotWindowRecord &r, int i) { return r.curves[i].allocated != 0; }

int is_a_curve(int i, int n) {
    if (!valid_window(n) || !valid_slot(i)) return 0;
    return GRAPH[n].present[i] == 1 && GRAPH[n].shown[i] == 1 ? 1 : 0;
}
// Ignores the shown flag, so hidden curves count as well; is_a_maskcurve picks out just those.
int is_just_a_curve(int i, int n) {
    if (!valid_window(n) || !valid_slot(i)) return 0;
    return GRAPH[n].present[i] == 1 ? 1 : 0;
}
int is_a_maskcurve(int i, int n) {
    if (!valid_window(n) || !valid_slot(i)) return 0;
    return GRAPH[n].present[i] == 1 && GRAPH[n].shown[i] != 1 ? 1 : 0;
}
// Besides being visible, the curve must have a first point with neither coordinate missing.
int is_a_curveMAJIC(int i, int n) {
    if (!is_a_curve(i, n)) return 0;
    const CurveData &c = GRAPH[n].curves[i];
    if (c.allocated < 1 || !c.x || !c.y) return 0;
    return c.x[0] != PLOT_MISSING && c.y[0] != PLOT_MISSING ? 1 : 0;
}
int is_a_domap(int n) { return valid_window(n) ? GRAPH[n].map.shown : 0; }
int is_a_surface(int n) { return valid_window(n) && GRAPH[n].map.surfacePresent == 1 ? 1 : 0; }
int is_3d(int n) { return valid_window(n) ? VIEW3D[n].on : 0; }
int get_plotwin_no(int n) {
    if (!valid_window(n)) return 0;
    int count = 0;
    for (int i = 0; i < PLOT_CURVES; ++i)
        if (occupied(GRAPH[n], i) && GRAPH[n].present[i] == 1) ++count;
    return count;
}
// Zero means that the window has neither curves nor a shown map; hidden curves keep it from
// counting as empty.
int get_emptywin(int n) { return get_plotwin_no(n) + (is_a_domap(n) == 1 ? 1 : 0); }
// Counts slots by their arrays alone, whatever their present flags say, unlike get_plotwin_no.
int get_plot_no() {
    int count = 0;
    for (int i = 0; i < PLOT_CURVES; ++i)
        if (occupied(*GRWIN, i)) ++count;
    return count;
}
// -1 stands both for a bad index and for a slot that has been cleared.
int get_plot_type(int i, int n) {
    if (!valid_window(n) || !valid_slot(i)) return -1;
    return GRAPH[n].kind[i];
}
int this_curve_exist(int i, int n) {
    if (!valid_window(n) || !valid_slot(i)) return 0;
    return occupied(GRAPH[n], i) && GRAPH[n].present[i] == 1 ? 1 : 0;
}
int get_plotwin_noT3(int n) {
    if (!valid_window(n)) return 0;
    int count = 0;
    for (int i = 0; i < PLOT_CURVES; ++i)
        if (occupied(GRAPH[n], i) && GRAPH[n].present[i] == 1 && GRAPH[n].kind[i] == 3) ++count;
    return count;
}
