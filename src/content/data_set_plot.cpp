// "Show SDS as a plot": values of the selected data set along one dimension, at chosen
// positions of the others, as one curve of plot window 1.
#include "content/content.h"
#include "content/content_form.h"
#include "content/plot_dialogs.h"

#include "app/app.h"
#include "hdf/calibration.h"
#include "hdf/direct_read.h"
#include "hdf/hdf.h"
#include "hdf/number_types.h"
#include "imageview/imageview.h"
#include "plot/plot.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kPlotWindow = 1;
constexpr int kManyPoints = 9999;  // above this, dots without a line

void mark_busy(bool on) {
    if (gryvane::FileContentView *v = gryvane::content_view()) v->set_red(FC_pushButton3, 3, on);
}

// Reads the values at `positions` into raw and calibrated floats; the title receives the
// data set's name. False when nothing is to be plotted.
bool read_values(const int32_t *positions, std::vector<float> *raw, std::vector<float> *cal,
                 char *title, size_t titleSize) {
    int32_t type = 0, count = 0;
    void *data = nullptr;
    if (!HDFgetimagesimpleplot(HDFFileName, &type, &data, HDFFILE.current, positions,
                               PLOT_PARAM.dataDim, &count, title, titleSize)) {
        // The reader may have allocated before it failed; freeing a null pointer does nothing.
        std::free(data);
        return false;
    }
    bool ok = data && count > 0;
    if (ok) {
        raw->assign(size_t(count), 0.0f);
        cal->assign(size_t(count), 0.0f);
        // A type that cannot be drawn makes base_transform return 0, which turns the whole read
        // into a failure.
        ok = base_transform(type, data, raw->data(), cal->data(), count) != 0;
    }
    std::free(data);
    return ok;
}

// The positions of the dimensions other than the curve's, 1 to their size: a position
// outside is named in a message (the read would fail without saying why).
bool positions_inside(const int32_t *positions, const char *which) {
    for (int d = 0; d < 6 && d < INDEX.rank; ++d) {
        // The curve runs along its own dimension, so no position is needed there; a dimension
        // without a size has no range to check against.
        if (d == PLOT_PARAM.dataDim || INDEX.dimSize[d] < 1) continue;
        if (positions[d] >= 1 && positions[d] <= INDEX.dimSize[d]) continue;
        char text[160];
        // Dimensions are numbered from 1 in the message. In a first dimension of size 10,
        // positions 0 and 11 are both refused and named with "dimension 1".
        std::snprintf(text, sizeof text, "%s index %d of dimension %d is outside 1 to %d\n", which,
                      positions[d], d + 1, INDEX.dimSize[d]);
        XXX_message(text);
        return false;
    }
    return true;
}

// Stands in for the axis that is not read: 0, 1, 2 and so on, the same in raw and calibrated form.
void index_values(size_t n, std::vector<float> *raw, std::vector<float> *cal) {
    raw->resize(n);
    for (size_t i = 0; i < n; ++i) (*raw)[i] = float(i);
    *cal = *raw;
}

}  // namespace

// Fills raw with the stored values and cal with the calibrated ones, or with a copy of raw when
// calibration is off. Returns 0, with both arrays untouched, for a type that cannot be drawn.
int base_transform(int type, const void *data, float *raw, float *cal, int count) {
    if (!hdf_nt::is_drawn_type(type)) {
        std::printf("HDF non implemented data type: %d\n", type);
        std::fflush(stdout);
        return 0;
    }
    for (int i = 0; i < count; ++i) raw[i] = float(hdf_nt::stored_value(data, i, type));
    const bool calibrate = DO_CALIBRATION() != 0;
    for (int i = 0; i < count; ++i)
        cal[i] = calibrate ? float(apply_calibration_simple(PlaneNB2(i), raw[i])) : raw[i];
    return 1;
}

// Returns 1 when the curve must not be drawn: no points, or an axis that is zero throughout.
// Another constant is reported and still drawn: y values all 5 give a message and 0. A single
// point is constant on both axes, so (2, 3) gives two messages and 0.
int columlinenull(int count, const float *x, const float *y) {
    if (count <= 0) return 1;
    int result = 0;
    char text[96];
    bool constant = true;
    for (int i = 1; i < count && constant; ++i) constant = x[i] == x[0];
    if (constant) {
        std::snprintf(text, sizeof text, "PLOT X values constant: %g\n", double(x[0]));
        XXX_message(text);
        if (x[0] == 0.0f) result = 1;
    }
    constant = true;
    for (int i = 1; i < count && constant; ++i) constant = y[i] == y[0];
    if (constant) {
        std::snprintf(text, sizeof text, "PLOT Y values constant: %g\n", double(y[0]));
        XXX_message(text);
        if (y[0] == 0.0f) result = 1;
    }
    return result;
}

void HDF_readfileselectplot2() {
    if (HDFFILE.current < 0 || runlecture) return;
    // At least one axis must come from the data, since the other takes its length from it.
    if (!PLOT_PARAM.xFromData && !PLOT_PARAM.yFromData) PLOT_PARAM.yFromData = 1;
    // Checked before the flag and the red button are set, so this return has nothing to undo.
    if ((PLOT_PARAM.xFromData && !positions_inside(PLOT_PARAM.xIndex, "X")) ||
        (PLOT_PARAM.yFromData && !positions_inside(PLOT_PARAM.yIndex, "Y")))
        return;
    runlecture = 1;
    mark_busy(true);
    std::vector<float> rawX, calX, rawY, calY;
    char title[1024] = "";
    bool ok = true;
    if (PLOT_PARAM.xFromData)
        ok = read_values(PLOT_PARAM.xIndex, &rawX, &calX, title, sizeof title);
    // Skipped after a failed X read. When both axes are read, the title buffer is handed to this
    // read last.
    if (ok && PLOT_PARAM.yFromData)
        ok = read_values(PLOT_PARAM.yIndex, &rawY, &calY, title, sizeof title);
    mark_busy(false);
    runlecture = 0;
    if (!ok) return;
    if (!PLOT_PARAM.yFromData) index_values(rawX.size(), &rawY, &calY);
    if (!PLOT_PARAM.xFromData) index_values(rawY.size(), &rawX, &calX);
    // Cleared after the reads have succeeded, so a failed read leaves the curves already in the
    // window; in add mode they stay anyway.
    if (!PLOT_PARAM.addMode) send_clear_all(kPlotWindow);
    for (char *p = title; *p; ++p)
        if (*p == '_') *p = '-';

    // The shorter axis decides: 100 and 80 values give 80 points.
    const size_t count = rawX.size() < rawY.size() ? rawX.size() : rawY.size();
    std::vector<float> xs, ys;
    xs.reserve(count);
    ys.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        bool keep;
        // The mask test looks at the raw values, the other one at the calibrated values. A NaN
        // fails the comparison with 1e38 and is dropped too. A point goes as a whole, so xs and ys
        // stay paired.
        if (PLOT_PARAM.maskFilter)
            keep = is_not_mask(rawX[i]) && is_not_mask(rawY[i]);
        else
            keep = std::fabs(calX[i]) < 1e38f && std::fabs(calY[i]) < 1e38f;
        if (!keep) continue;
        xs.push_back(calX[i]);
        ys.push_back(calY[i]);
    }
    const int n = int(xs.size());
    // Skips the curve alone; the titles are still sent and the window still drawn. With n at 0 the
    // arrays are not touched.
    if (!columlinenull(n, xs.data(), ys.data())) {
        const CurveParamRecord &style = CURVE_PARAM[kPlotWindow];
        int lineType = style.lineType, mark = style.mark;
        // From 10000 points on, local copies of the style are replaced; CURVE_PARAM keeps the
        // user's choice.
        if (n > kManyPoints) {
            lineType = 0;
            mark = 2;
        }
        send_plot2(kPlotWindow, -1, xs.data(), ys.data(), n, style.colour, lineType, mark, 1);
    }
    send_format_titles(kPlotWindow, title, "X", "Y", "", "", 0, 0, 0);
    send_draw(kPlotWindow);
}

// Rank 1 has no other dimensions to choose positions in, so its curve is plotted straight away.
// The flag makes the next selection in the list come back here.
void HDF_readfileselectplot() {
    IS_ANY_PLOT_WINDOW = 1;
    if (INDEX.rank == 1) HDF_readfileselectplot2();
    Draw_SDS_indexes();
}
