// Latitude labels along a meridian and longitude labels along a parallel, written into
// output images at the pixels of the labelled coordinates.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/numeric.h"
#include "overlay/hooks.h"
#include "overlay/legend.h"
#include "overlay/overlay.h"
#include "proj/proj.h"

using gryvane::call_hook;
using gryvane::OVERLAY_HOOKS;

// Writes coordinate labels into image buffers from two tables of label records. For each used
// record, draw_table asks grid_label_plan for the values to label and the line they sit on, turns
// each pair into a pixel with label_pixel and draws the formatted number there. The tables own
// their records: next_grid_label_adding allocates a whole table at once and
// clear_grid_label_addings deletes both. A step of 8421 marks a free slot and ends the drawing, so
// used records must come first without gaps.
GridLabelAdding *LATADDING[GRIDLABEL_COUNT];
GridLabelAdding *LONADDING[GRIDLABEL_COUNT];

namespace {

// Means a free slot in step, no reference in reference, and automatic placement in line_position.
constexpr float kFree = 8421;
constexpr int kMaxLabels = 10000;
constexpr long kMaxLines = 1000000;

GridLabelAdding fresh_record() {
    GridLabelAdding a{};
    a.step = kFree;
    a.reference = kFree;
    return a;
}

// The bounds rule: the user's box where set, else the granule's.
void bounds(bool latitudeAxis, double *lo, double *hi) {
    if (latitudeAxis) {
        if (USERGEOMETRY.latMin != USERGEOMETRY.latMax)
            *lo = USERGEOMETRY.latMin, *hi = USERGEOMETRY.latMax;
        else
            *lo = GEOMETRY.latMin, *hi = GEOMETRY.latMax;
    } else {
        if (USERGEOMETRY.lonMin != USERGEOMETRY.lonMax)
            *lo = USERGEOMETRY.lonMin, *hi = USERGEOMETRY.lonMax;
        else
            *lo = GEOMETRY.lonMin, *hi = GEOMETRY.lonMax;
    }
    // Callers rely on ordered bounds; get_cross, for one, searches from a up to b.
    if (*lo > *hi) std::swap(*lo, *hi);
}

// Image pixel of a point in the projection of the output image; false when none.
bool label_pixel(double lon, double lat, int width, int height, int32_t gridWidth,
                 int32_t gridHeight, int *x, int *y) {
    if (paramsTO.code == 28) {
        call_hook(OVERLAY_HOOKS.image_pixel, lon, lat, x, y);
        return true;
    }
    if (paramsTO.code == 30) {
        int row = 0, col = 0;
        if (gridWidth <= 0 || gridHeight <= 0 ||
            !call_hook(OVERLAY_HOOKS.source_cell, lat, lon, &row, &col))
            return false;
        int zx = 0, zy = 0;
        call_hook(OVERLAY_HOOKS.zoom_cells, &zx, &zy, nullptr, nullptr);
        // Held as long long so that the products with row and column are computed in 64 bits.
        const long long tw = TOWOMOD.imageWidth, th = TOWOMOD.imageHeight;
        // Scales the source column to the output and takes off the start of the zoom. With tw =
        // 1000, gridWidth = 500, col = 100 and zx = 20 this is 200 - 40 = 160, which is then
        // counted from the right edge; rows are counted from the bottom in the same way.
        const long long xs = gryvane::float_to_int<long long>(
            double(tw * col / gridWidth) + 0.5 - double(tw * zx / gridWidth));
        const long long ys = gryvane::float_to_int<long long>(
            double(th * row / gridHeight) + 0.5 - double(th * zy / gridHeight));
        *x = gryvane::float_to_int<int>(double(width - 1 - xs));
        *y = gryvane::float_to_int<int>(double(height - 1 - ys));
        return true;
    }
    // A point the projection cannot take has no pixel.
    return call_hook(OVERLAY_HOOKS.projected_pixel, lon, lat, x, y) == 0;
}

void draw_table(GridLabelAdding *const *table, bool latitude, int interleaved,
                unsigned char *buf1, unsigned char *buf2, unsigned char *buf3, int width,
                int height) {
    // Slots are allocated together, so an empty first slot means an empty table.
    if (!table[0]) return;
    int32_t gw = 0, gh = 0;
    double px = 0, py = 0;
    call_hook(OVERLAY_HOOKS.geolocation_grid, &gw, &gh, &px, &py);
    for (int k = 0; k < GRIDLABEL_COUNT; k++) {
        const GridLabelAdding *a = table[k];
        if (!a || a->step == kFree) break;
        const gryvane::legend::GridLabelPlan plan = gryvane::legend::grid_label_plan(*a, latitude);
        for (double v : plan.values) {
            // A latitude label varies in latitude along a fixed meridian, and a longitude label
            // the other way round.
            const double lon = latitude ? plan.line_position : v;
            const double lat = latitude ? v : plan.line_position;
            int x, y;
            if (!label_pixel(lon, lat, width, height, gw, gh, &x, &y)) continue;
            const std::string label =
                gryvane::legend::format_value(a->number_format.c_str(), v).substr(0, 127);
            draw_text_onrgbarray(interleaved, x, y, a->text_background, a->text_color, a->border,
                                 a->font_name.c_str(), a->size_factor, a->rotation, 0,
                                 label.c_str(), width, height, buf1, buf2, buf3, -1, 0);
        }
    }
}

}  // namespace

// Looks for a round position close to one end of a..b: upward from a when flag is set, downward
// from b otherwise. For 30 to 47 that gives 32 with the flag and 45 without it.
void get_cross(double *out, int flag, double a, double b) {
    const double d = std::fabs(b - a);
    double start, step, margin;
    // The narrower the range, the finer the step and the smaller the distance kept from the edge.
    if (d > 10) {
        start = flag ? std::trunc(a) + 2 : std::trunc(b) - 2;
        step = 2, margin = 1;
    } else if (d > 5) {
        start = flag ? std::trunc(a) + 1 : std::trunc(b) - 1;
        step = 1, margin = 0.5;
    } else if (d > 1) {
        start = flag ? std::trunc(10 * a + 0.1) / 10 + 0.1 : std::trunc(10 * b - 0.1) / 10 - 0.1;
        step = 0.1, margin = 0.2;
    } else {
        start = flag ? std::trunc(100 * a + 0.01) / 100 + 0.025
                     : std::trunc(100 * b - 0.01) / 100 - 0.025;
        step = 0.025, margin = 0.05;
    }
    // A range too narrow for any candidate keeps its middle.
    *out = (a + b) / 2;
    if (!std::isfinite(start)) return;
    double c = start;
    // The count bounds the search even where c is so large that adding the step no longer changes
    // it.
    for (long k = 0; k < kMaxLines; k++, c += flag ? step : -step) {
        // Past the far end there is no candidate, and the middle set above stays.
        if (flag ? c > b : c < a) return;
        const bool inside = c >= a && c <= b;
        if (inside && (flag ? c - a : b - c) >= margin) {
            *out = c;
            return;
        }
    }
}

namespace gryvane::legend {

GridLabelPlan grid_label_plan(const GridLabelAdding &a, bool latitude) {
    GridLabelPlan plan;
    double lo = std::min(a.range_min, a.range_max);
    double hi = std::max(a.range_min, a.range_max);
    double step = a.step;
    // An empty range means automatic, and get_boundandstep may then also replace a step of 0. A
    // range given with step 0 gets a step of 2 further down.
    if (lo == hi) {
        bounds(latitude, &lo, &hi);
        get_boundandstep(&lo, &hi, &step);
    }
    double line = a.line_position;
    if (a.line_position == kFree) {
        double olo, ohi;
        bounds(!latitude, &olo, &ohi);
        // The line runs across the labels, so its position comes from the other axis: near the
        // upper longitude for latitude labels, near the lower latitude for longitude labels.
        get_cross(&line, latitude ? 0 : 1, olo, ohi);
    }
    if (step == 0) step = 2;
    // A negative or non-finite step or bound yields a plan without values, so nothing is drawn.
    if (!std::isfinite(step) || !(step > 0) || !std::isfinite(lo) || !std::isfinite(hi))
        return plan;
    if (a.reference != kFree) {
        const double limit = latitude ? 90 : 180;
        const double ref = a.reference;
        if (!std::isfinite(ref)) return plan;
        // A reference replaces the range by whole steps on both sides that reach the limits, so
        // the reference itself is one of the values. For latitude with reference 10 and step 20,
        // nLow = 5 and nHigh = 4 give -90 to 90.
        const double nLow = std::max(0.0, std::ceil((ref + limit) / step));
        const double nHigh = std::max(0.0, std::ceil((limit - ref) / step));
        if (nLow + nHigh > kMaxLines) return plan;
        lo = ref - nLow * step;
        hi = ref + nHigh * step;
    }
    plan.line_position = line;
    // Labels every n-th line, starting with the first: step 10 and label_step 3 from 0 give 0, 30,
    // 60. Zero or less counts as 1.
    const int labelStep = std::max(1, a.label_step);
    int counter = 0;
    long lines = 0;
    // The line count ends the loop even if a tiny step no longer changes v.
    for (double v = lo; v <= hi && lines < kMaxLines; v += step, lines++) {
        if (counter % labelStep == 0) {
            counter = 0;
            plan.values.push_back(v);
            if (int(plan.values.size()) >= kMaxLabels) break;
        }
        counter++;
    }
    return plan;
}

// Pointers handed out earlier become invalid. Resetting the slots to null lets the next request
// allocate a new table.
void clear_grid_label_addings() {
    for (GridLabelAdding **table : {LATADDING, LONADDING})
        for (int k = 0; k < GRIDLABEL_COUNT; k++) {
            delete table[k];
            table[k] = nullptr;
        }
}

GridLabelAdding *next_grid_label_adding(bool latitude) {
    GridLabelAdding **table = latitude ? LATADDING : LONADDING;
    if (!table[0])
        for (int k = 0; k < GRIDLABEL_COUNT; k++) table[k] = new GridLabelAdding(fresh_record());
    // The same slot is returned again until the caller gives it a step other than 8421. The table
    // keeps ownership, and null means that it is full.
    for (int k = 0; k < GRIDLABEL_COUNT; k++)
        if (table[k]->step == kFree) return table[k];
    return nullptr;
}

}  // namespace gryvane::legend

void insert_addings(int interleaved, unsigned char *buf1, unsigned char *buf2,
                    unsigned char *buf3, int width, int height) {
    // Only the first buffer is tested here; the other two are passed on as they are.
    if (!buf1) return;
    draw_table(LATADDING, true, interleaved, buf1, buf2, buf3, width, height);
    draw_table(LONADDING, false, interleaved, buf1, buf2, buf3, width, height);
}
