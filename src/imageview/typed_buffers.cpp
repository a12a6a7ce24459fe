// Element reads, valid ranges and the MODIS stretch histogram of typed data buffers.
#include "imageview/typed_buffers.h"

#include "imageview/conversion.h"
#include "imageview/hooks.h"
#include "imageview/pixel_filter.h"

#include "app/numeric.h"
#include "hdf/hdf.h"
#include "hdf/number_types.h"
#include <cmath>
#include <cstdlib>
#include "imageview/modis_window_records.h"

// Reads typed buffers, finds their valid range and counts the MODIS stretch histogram into the
// shared HISTOM. compute_HISTOM settles the range, sizes the bins, counts the values and copies
// the range to CONVERT. get_minmax then picks, from the ranges held in the shared records, the one
// to show. Throughout, a pair with equal ends counts as unset.
ModisStretchHistogram HISTOM = {0, nullptr, 0, 0, 250, 0.0, 0.0, 0.0};

double get_DATA_value(const void *buffer, long i, int type) {
    return hdf_nt::stored_value(buffer, i, type);
}

// A range_min of 8421 switches the limits off; otherwise both ends are included and NaN fails.
int compar_range(double v) {
    if (CERES.range_min == 8421.0) return 1;
    return (CERES.range_min <= v && v <= CERES.range_max) ? 1 : 0;
}

// If no value qualifies, the result stays at 1e30 and -1e30, so min > max tells the caller that
// nothing was found.
void computeMINMAX(const void *buffer, long n, int type, double *min, double *max) {
    *min = 1e30;
    *max = -1e30;
    if (!buffer || !hdf_nt::is_drawn_type(type)) return;
    const double fill = CALIBR.fill_values ? CALIBR.fill_values[0] : -8421.0f;
    const double background = PIXELFILTER.background_value;
    for (long i = 0; i < n; ++i) {
        const double v = get_DATA_value(buffer, i, type);
        if (!std::isfinite(v) || v == background || v == fill || !compar_range(v)) continue;
        if (v < *min) *min = v;
        if (v > *max) *max = v;
    }
}

// Stand-in: the MODIS contrast-stretch dialog is never shown yet.

void compute_HISTOM(const void *data, int width, int height, int type, int row0, int row1,
                    int col0, int col1) {
    const bool whole = row0 == row1 && col0 == col1;
    const long cells = static_cast<long>(width) * height;
    long step = 1;
    // 4,000,000 cells give a step of 4, applied to rows and columns, so about 250,000 values are
    // read.
    if (whole && width > 2 && cells > 1000000) step = (cells + 999999) / 1000000;

    WindowRangeTrack &cut = WINDOWKEEPTRACK;
    if (cut.display_high < CONVERT.min || cut.display_low > CONVERT.max)
        cut.display_low = cut.display_high = -1.0f;

    HISTOM.min = cut.display_low;
    HISTOM.max = cut.display_high;
    if (HISTOM.min == HISTOM.max) {
        HISTOM.min = CONVERT.min;
        HISTOM.max = CONVERT.max;
    }
    if (HISTOM.min == HISTOM.max) computeMINMAX(data, cells, type, &HISTOM.min, &HISTOM.max);

    int drawing_width = 0, drawing_height = 0;
    if (modis_stretch_dialog_shown(&drawing_width, &drawing_height) && drawing_height > 0) {
        HISTOM.width = drawing_width;
        HISTOM.height = drawing_height;
        // One class per drawing row; modis_stretch_mouse_cutoffs relies on this to turn rows into
        // values.
        HISTOM.bin_count = drawing_height;
    } else {
        HISTOM.bin_count = 250;
    }
    HISTOM.class_width = (HISTOM.max - HISTOM.min) / HISTOM.bin_count;
    // HISTOM owns the bins and each call replaces them, so a pointer kept from before is no longer
    // valid.
    std::free(HISTOM.bins);
    HISTOM.bins = static_cast<int *>(std::calloc(HISTOM.bin_count + 2, sizeof(int)));

    if (HISTOM.bins && data) {
        int y0 = 0, y1 = height, x0 = 0, x1 = width;
        if (!whole) {
            y0 = row0 < 0 ? 0 : row0;
            // An end of 0 means up to the edge of the plane.
            y1 = (row1 == 0 || row1 > height) ? height : row1;
            x0 = col0 < 0 ? 0 : col0;
            x1 = (col1 == 0 || col1 > width) ? width : col1;
        }
        for (long y = y0; y < y1; y += step) {
            for (long x = x0; x < x1; x += step) {
                const double v = static_cast<float>(get_DATA_value(data, y * width + x, type));
                // Written as a negated test so that NaN, which fails both comparisons, is skipped
                // as well.
                if (!(HISTOM.min <= v && v <= HISTOM.max)) continue;
                if (HISTOM.class_width == 0.0) {
                    ++HISTOM.bins[0];  // a constant plane: every value in the first class
                    continue;
                }
                const int bin = gryvane::float_to_int<int>((v - HISTOM.min) / HISTOM.class_width + 0.5);
                if (bin > 0 && bin < HISTOM.bin_count) ++HISTOM.bins[bin];
            }
        }
    }
    CONVERT.min = HISTOM.min;
    CONVERT.max = HISTOM.max;
}

void get_minmax(double *min, double *max) {
    float stretch_min = 0.0f, stretch_max = 0.0f;
    gryvane::call_hook(gryvane::IMAGEVIEW_HOOKS.modis_option_range, &stretch_min, &stretch_max);
    const double pairs[4][2] = {
        {stretch_min, stretch_max},
        {WINDOWKEEPTRACK.display_low, WINDOWKEEPTRACK.display_high},
        {HISTOM.min, HISTOM.max},
        {CONVERT.min, CONVERT.max},
    };
    // Falls back to CONVERT when no pair has different ends.
    int chosen = 3;
    for (int i = 0; i < 4; ++i)
        if (pairs[i][0] != pairs[i][1]) {
            chosen = i;
            break;
        }
    *min = apply_calibration2(pairs[chosen][0]);
    *max = apply_calibration2(pairs[chosen][1]);
    // Also catches a calibration that maps both ends to the same value.
    if (*min == *max) {
        *min = 0.0;
        *max = 256.0;
    }
}
