// Transect and histogram plots of the generic image: a rubber-band line or box over the
// slice shown, its values (calibrated when the scaling equation applies) sent as one curve
// to plot window 1.
#include "imageview/image_plots.h"
#include "imageview/imageview.h"

#include "app/display.h"
#include "app/numeric.h"
#include "hdf/calibration.h"
#include "hdf/hdf.h"
#include "imageview/hooks.h"
#include "plot/plot.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include "imageview/plot_settings.h"

int POSIT_CUR = -1;
int COLOR_PLOT = -1;
int plot_rad = -1;
int plot_hist = -1;
// The scale starts at 1 because it is used as a divisor.
ImagePlotSeries IMAGE_PLOTS = {{0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0.0f, 0.0f, 1.0f};

namespace {

constexpr int kPlotWindow = 1;

bool image_ready() { return IMAGE.data && IMAGE.width > 0 && IMAGE.height > 0; }

bool inside(long row, long col) {
    return row >= 0 && col >= 0 && row < IMAGE.height && col < IMAGE.width;
}

// Stored value before calibration, from a row-major index. The index is not checked here, so
// callers test inside() first.
double raw_value(int type, long row, long col) {
    return get_DATA_value(IMAGE.data, row * IMAGE.width + col, type);
}

// The mask test of a stored value: it compares calibrated values.
bool passes_filter(double raw, int row, int col) {
    const double v = DO_CALIBRATION() ? apply_calibration_simple(PlaneNB(row, col), raw) : raw;
    return is_not_mask_cal(v, row, col) != 0;
}

// A box that can be plotted: 3 pixels or more each way, starting inside the image.
bool usable_box(const int32_t *b) {
    // The difference of the corners counts: columns 10 to 12 are refused, 10 to 13 accepted.
    // Starts below 0 are not looked at here, since Draw_histogram raises negative corners to 0
    // beforehand.
    return std::abs(b[2] - b[0]) >= 3 && std::abs(b[3] - b[1]) >= 3 && b[0] <= IMAGE.width - 1 &&
           b[1] <= IMAGE.height - 1;
}

}  // namespace

// The counter moves on only in add mode and stays within 0 to 15: after 15 comes 0, and the
// starting -1 becomes 0 in either mode. A curve colour other than -1 set for the window wins, but
// the counter has advanced all the same.
int SET_color() {
    if (PLOT_PARAM.addMode) ++COLOR_PLOT;
    if (COLOR_PLOT > 15 || COLOR_PLOT < 0) COLOR_PLOT = 0;
    const int fixed = CURVE_PARAM[kPlotWindow].colour;
    return fixed != -1 ? fixed : COLOR_PLOT;
}

// A non-zero state changes nothing. With 0 the series state returns to -1, so the next transect
// chooses its axis again and the next histogram, unless its settings are frozen, takes its range
// from the box.
void Draw_Image_addmod(int state) {
    if (state) return;
    Clear_drawing();
    POSIT_CUR = -1;
    plot_rad = -1;
    plot_hist = -1;
    IMAGE_PLOTS.series = -1;
    COLOR_PLOT = -1;
}

// ---- transect

int radial_nbp(int x1, int y1, int x2, int y2, int *count) {
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    int n;
    // One point for each step along the longer side, both ends included: (10,5) to (16,8) gives 7.
    // Spans of at most 1 each way give 2, even when both ends are the same pixel.
    if (dx <= 1 && dy <= 1) n = 2;
    else if (x1 == x2) n = dy + 1;
    else n = (dx >= dy ? dx : dy) + 1;
    if (count) *count = n;
    return n;
}

// Walks from the first end to the last, one step at a time along the longer side, and stores a
// position and a value for each pixel. The result is smaller than count when part of the line lies
// outside the image. byRow only selects which coordinate goes to xout; it does not alter the walk.
int fill_xvalues(int type, int x1, int y1, int x2, int y2, float *xout, float *yout, int count,
                 int, int byRow) {
    int n = 0;
    auto take = [&](int row, int col) {
        // count is the capacity of both arrays. Draw_radial lets a line end one pixel past the
        // last column or row, and such points are dropped here.
        if (n >= count || !inside(row, col)) return;
        xout[n] = float(byRow ? row : col);
        yout[n] = float(get_image_value(type, row, col));
        ++n;
    };
    // A vertical line is walked separately because the slope below divides by x2 - x1.
    if (x1 == x2) {
        const int step = y2 >= y1 ? 1 : -1;
        for (int r = y1;; r += step) {
            take(r, x1);
            if (r == y2) break;
        }
        return n;
    }
    const float slope = float(y2 - y1) / float(x2 - x1);
    if (std::abs(x2 - x1) >= std::abs(y2 - y1)) {
        const int step = x2 >= x1 ? 1 : -1;
        for (int c = x1;; c += step) {
            // From (10,5) to (16,8) the slope is 0.5, so column 14 has offset 2 and reads row 7.
            const float offset = float(c - x1) * slope;
            take(y1 + gryvane::float_to_int<int>(offset), c);
            if (c == x2) break;
        }
    } else {
        const int step = y2 >= y1 ? 1 : -1;
        for (int r = y1;; r += step) {
            // The slope cannot be 0 here, because this branch needs more rows than columns. From
            // (0,0) to (2,4) it is 2, so row 2 reads column 1.
            const float column = float(r - y1) / slope + float(x1);
            take(r, gryvane::float_to_int<int>(column));
            if (r == y2) break;
        }
    }
    return n;
}

// Plots the line stored in IMAGE_PLOTS.line, which Draw_radial fills before the call.
void plot_radial(int mode) {
    if (!image_ready()) return;
    const int x1 = IMAGE_PLOTS.line[0], y1 = IMAGE_PLOTS.line[1];
    const int x2 = IMAGE_PLOTS.line[2], y2 = IMAGE_PLOTS.line[3];
    int slot = -1;
    // In add mode a transect after the first keeps slot -1 and the axis already chosen, so that
    // the curves share one X axis. Otherwise the axis follows the longer side of the line, with
    // rows winning a tie.
    if (!(PLOT_PARAM.addMode && POSIT_CUR >= 0)) {
        slot = 0;
        POSIT_CUR = std::abs(y2 - y1) >= std::abs(x2 - x1) ? 1 : 0;
    }
    char title[128];
    std::snprintf(title, sizeof title, "From (x=%d,y=%d) to (x=%d,y=%d)", x1, y1, x2, y2);
    const char *xTitle = POSIT_CUR == 1 ? "Row number" : "Column number";
    int count = 0;
    radial_nbp(x1, y1, x2, y2, &count);
    if (count <= 1) return;
    const size_t capacity = size_t(count);
    std::vector<float> xs(capacity), values(capacity);
    int n = fill_xvalues(IMAGE.numberType, x1, y1, x2, y2, xs.data(), values.data(), count, mode,
                         POSIT_CUR == 1);
    if (PLOT_PARAM.maskFilter) {
        // Both arrays are compacted in place. kept never passes i, so no entry is overwritten
        // before it has been read.
        int kept = 0;
        for (int i = 0; i < n; ++i) {
            if (!is_not_mask_cal(values[size_t(i)], y1, x1)) continue;
            xs[size_t(kept)] = xs[size_t(i)];
            values[size_t(kept)] = values[size_t(i)];
            ++kept;
        }
        n = kept;
    }
    // A curve needs two points. Leaving before SET_color keeps the colour counter where it was.
    if (n <= 1) return;
    const int colour = SET_color();
    plot_rad = colour;
    const CurveParamRecord &style = CURVE_PARAM[kPlotWindow];
    send_plot2(kPlotWindow, slot, xs.data(), values.data(), n, colour, style.lineType, style.mark, 1);
    send_format_titles(kPlotWindow, title, xTitle, "Pixel value", "%.0f", "%.0f", 0, 0, 0);
    send_draw(kPlotWindow);
}

void Draw_radial() {
    if (!image_ready()) return;
    Window drawing = 0;
    int x1, y1, x2, y2;
    for (;;) {
        ze_get_line(&drawing, &x1, &y1, &x2, &y2);
        // Asks again until the line spans 3 pixels or more in at least one direction and does not
        // start beyond the last column or row.
        if (std::abs(x2 - x1) < 3 && std::abs(y2 - y1) < 3) continue;
        if (x1 > IMAGE.width - 1 || y1 > IMAGE.height - 1) continue;
        break;
    }
    // The limit is the width, not the last column, so the end may lie one pixel outside;
    // fill_xvalues skips it.
    if (x2 > IMAGE.width) x2 = IMAGE.width;
    if (y2 > IMAGE.height) y2 = IMAGE.height;
    ze_draw_line(drawing, x1, y1, x2, y2, 4, 4);
    IMAGE_PLOTS.line[0] = x1;
    IMAGE_PLOTS.line[1] = y1;
    IMAGE_PLOTS.line[2] = x2;
    IMAGE_PLOTS.line[3] = y2;
    plot_radial(3);
}

// ---- histogram

long Zel_get_minmax_filter(int type, int x1, int y1, int x2, int y2, float *min, float *max,
                           int filter) {
    double lo = 0.0, hi = 0.0;
    long taken = 0;
    for (long r = y1; r < y2; ++r)
        for (long c = x1; c < x2; ++c) {
            if (!inside(r, c)) continue;
            const double v = raw_value(type, r, c);
            // Infinities have no class, as they have no place in the automatic range.
            if (!std::isfinite(v)) continue;
            // The range stays in stored units; calibration enters only inside the filter test.
            if (filter && !passes_filter(v, int(r), int(c))) continue;
            // The first value taken sets both limits, so the initial zeros never enter the range.
            if (taken == 0 || v < lo) lo = v;
            if (taken == 0 || v > hi) hi = v;
            ++taken;
        }
    if (taken > 0) {
        *min = float(lo);
        *max = float(hi);
    }
    return taken;
}

// Spreads a tenth of the pixels, at most 2048 classes, over the range: 10000 pixels from 0 to 250
// give 1000 classes and a scale of 4. Equal limits get 1, which avoids a division by 0.
void compute_sca(long pixels, float min, float max, float *scale) {
    if (min == max) {
        *scale = 1.0f;
        return;
    }
    const long n = pixels / 10 < 2048 ? pixels / 10 : 2048;
    *scale = float(n) / (max - min);
}

// Adds to counts without clearing them, so the caller must pass zeros.
long fill_plot_histo(int type, int x1, int y1, int x2, int y2, float *counts, int nclasses,
                     int filter, float min, float max, float scale) {
    long counted = 0;
    for (long r = y1; r < y2; ++r)
        for (long c = x1; c < x2; ++c) {
            if (!inside(r, c)) continue;
            const double v = raw_value(type, r, c);
            if (!std::isfinite(v)) continue;
            if (filter && (!passes_filter(v, int(r), int(c)) || v < min || v > max)) continue;
            // With min 10 and scale 4, the value 12.5 falls into class 10.
            const int k = gryvane::float_to_int<int>((v - double(min)) * double(scale));
            // Values without a class are missing from the returned total too, so the percentages
            // are shares of the values counted.
            if (k < 0 || k >= nclasses) continue;
            counts[k] += 1.0f;
            ++counted;
        }
    return counted;
}

// Finds the range first to last - 1 that holds the filled classes: counts 0, 0, 5, 1, 0 give 2 and
// 4. With one filled class or none the whole range 0 to n is returned.
void plot_histo_bound(const float *counts, int *first, int *last, int n) {
    int a = 0;
    while (a < n && counts[a] == 0.0f) ++a;
    int b = n - 1;
    while (b >= 0 && counts[b] == 0.0f) --b;
    if (a >= b) {
        *first = 0;
        *last = n;
        return;
    }
    *first = a;
    *last = b + 1;
}

void Draw_image_histogramdoit(unsigned long drawing) {
    int32_t *b = IMAGE_PLOTS.box;
    if (!image_ready() || !usable_box(b)) return;
    // b points into IMAGE_PLOTS, so the cut corners are also what a later call starts from.
    if (b[2] > IMAGE.width) b[2] = IMAGE.width;
    if (b[3] > IMAGE.height) b[3] = IMAGE.height;
    const int x1 = b[0], y1 = b[1], x2 = b[2], y2 = b[3];
    if (drawing) ze_draw_box(Window(drawing), x1, y1, x2, y2, 4, 4);
    char title[96];
    std::snprintf(title, sizeof title, "st:%4d,%4d, end:%4d,%4d", x1, y1, x2, y2);
    const long pixels = long(x2 - x1 + 1) * long(y2 - y1 + 1);
    const int type = IMAGE.numberType;
    // Kept so that from_box can take back the increment below.
    const int previousSeries = IMAGE_PLOTS.series;
    ++IMAGE_PLOTS.series;
    // This has to run before PLOT_PARAM is read, because it brings in the settings of the dialog.
    gryvane::call_hook(gryvane::IMAGEVIEW_HOOKS.read_histogram_settings);
    const int filter = PLOT_PARAM.maskFilter;
    float min = 0.0f, max = 0.0f, scale = 1.0f;
    auto from_box = [&]() {
        if (Zel_get_minmax_filter(type, x1, y1, x2, y2, &min, &max, filter) > 0) return true;
        IMAGE_PLOTS.series = previousSeries;  // nothing passed the filter: nothing changes
        return false;
    };
    // Frozen settings supply range and class size themselves. Otherwise the first histogram of a
    // series takes its range from the box, and later ones reuse it so that their classes coincide.
    if (PLOT_PARAM.freeze) {
        min = PLOT_PARAM.minimum;
        max = PLOT_PARAM.maximum;
        scale = 1.0f / PLOT_PARAM.classSize;
        // Equal frozen limits are replaced by those of the box, while the scale still comes from
        // the frozen class size.
        if (min == max && !from_box()) return;
    } else {
        if (IMAGE_PLOTS.series > 0) {
            min = IMAGE_PLOTS.minimum;
            max = IMAGE_PLOTS.maximum;
            scale = IMAGE_PLOTS.scale;
        } else {
            if (!from_box()) return;
            compute_sca(pixels, min, max, &scale);
            gryvane::call_hook(gryvane::IMAGEVIEW_HOOKS.show_histogram_classes, 1.0f / scale, min,
                               max);
        }
        // Written back so that the settings hold the range and class size in use.
        PLOT_PARAM.classSize = 1.0f / scale;
        PLOT_PARAM.minimum = min;
        PLOT_PARAM.maximum = max;
    }
    IMAGE_PLOTS.minimum = min;
    IMAGE_PLOTS.maximum = max;
    IMAGE_PLOTS.scale = scale;

    const bool calibrate = DO_CALIBRATION() != 0;
    // The plane at the first corner of the box supplies the calibration of the whole X axis.
    const int layer = PlaneNB(y1, x1);
    double top = max;
    if (calibrate) top = apply_calibration_simple(layer, top);
    // Outside add mode the series ends here, after its range has been used, so the next histogram
    // counts as a first one.
    if (!PLOT_PARAM.addMode) IMAGE_PLOTS.series = -1;

    std::vector<float> counts(HISTOGRAM_CLASSES, 0.0f);
    long total = fill_plot_histo(type, x1, y1, x2, y2, counts.data(), HISTOGRAM_CLASSES, filter,
                                 min, max, scale);
    // Only prevents a division by 0 in the percentages.
    if (total == 0) total = 1;
    int first = 0, last = 0;
    plot_histo_bound(counts.data(), &first, &last, HISTOGRAM_CLASSES);
    std::vector<float> xs, ys;
    for (int i = first; i < last; ++i) {
        // Lower edge of the class, the reverse of the step in fill_plot_histo: with min 10 and
        // scale 4, class 10 gives 12.5.
        double value = double(float(float(i) / scale) + min);
        if (calibrate) value = apply_calibration_simple(layer, value);
        if (value > top) break;
        xs.push_back(float(value));
        ys.push_back(float(double(counts[size_t(i)]) * 100.0 / double(total)));
    }
    const int slot = PLOT_PARAM.addMode ? -1 : 0;
    if (xs.empty()) return;
    const int colour = SET_color();
    plot_hist = colour;
    const CurveParamRecord &style = CURVE_PARAM[kPlotWindow];
    send_plot2(kPlotWindow, slot, xs.data(), ys.data(), int(xs.size()), colour, style.lineType,
               style.mark, 1);
    send_format_titles(kPlotWindow, title, "Class", "%", "%.0f", "%.2f", 0, 0, 0);
    send_draw(kPlotWindow);
}

void Draw_histogram() {
    if (!image_ready()) return;
    Window drawing = 0;
    int32_t *b = IMAGE_PLOTS.box;
    for (;;) {
        int x1, y1, x2, y2;
        ze_get_box(&drawing, &x1, &y1, &x2, &y2);
        // The band may end left of or above the image.
        b[0] = x1 < 0 ? 0 : x1;
        b[1] = y1 < 0 ? 0 : y1;
        b[2] = x2 < 0 ? 0 : x2;
        b[3] = y2 < 0 ? 0 : y2;
        // The corners already stand in IMAGE_PLOTS.box, where Draw_image_histogramdoit reads them;
        // an unusable box is simply asked for again.
        if (usable_box(b)) break;
    }
    Draw_image_histogramdoit(drawing);
}
