// The conversion record, its resets, the mask tests and the automatic display range.
#include "imageview/conversion.h"

#include "app/numeric.h"
#include "hdf/hdf.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

// Holds the reset and mask rules the display conversion relies on, and picks a display range from
// a histogram. anal_hist_siz turns the converter code into a typed reader for hist_range, which
// goes over the data twice: once for the extremes of the finite unmasked values, once to count
// bins whose thin tails are then cut off. The mask tests read HDFUNDEF and the mask slots of
// CONVERT, so these must be set before a range is computed.
StretchState HISTO = {0, 0, 0, 0, 0, 0, 0, 0.0, 0.0, 0.0, 1};

namespace {
constexpr float kNoFillValue = 3.4028235e38f;
}

void init_HISTO_STR() {
    HISTO.x0 = HISTO.x1 = HISTO.y0 = HISTO.y1 = 0;
}

void init_CONVERTALL(int with_area) {
    // Equal ends are what the converters take as a request for an automatic range.
    CONVERT.min = -1.0;
    CONVERT.max = -1.0;
    CONVERT.rank = -1;
    CONVERT.masks_done = 0;
    CONVERT.user_masks = 0;
    for (int i = 0; i < 14; ++i) {
        CONVERT.mask_color[i] = i;
        CONVERT.mask_on[i] = 0;
        CONVERT.mask_value[i] = 0.0;
        CONVERT.mask_share[i] = 0.0f;
    }
    if (with_area) init_HISTO_STR();
}

void init_CONVERT() { init_CONVERTALL(1); }
void init_CONVERTS() { init_CONVERTALL(0); }

int is_not_mask(double value) {
    // Tested ahead of the detection switch, so the fill value is excluded even with mask detection
    // off.
    if (value == static_cast<double>(HDFUNDEF)) return 0;
    if (!CONVERT.mask_detection) return 1;
    for (int i = 0; i < 14; ++i)
        if (CONVERT.mask_on[i] && CONVERT.mask_value[i] == value) return 0;
    return 1;
}

int is_not_mask_cal(double value, int row, int column) {
    const int layer = PlaneNB(row, column);
    // Data values arrive calibrated, so the fill value goes through the calibration of the pixel's
    // layer before the comparison. A fill value equal to the largest float counts as none.
    if (HDFUNDEF != kNoFillValue &&
        value == apply_calibration_simple(layer, static_cast<double>(HDFUNDEF)))
        return 0;
    if (!CONVERT.mask_detection) return 1;
    for (int i = 0; i < 14; ++i)
        if (CONVERT.mask_on[i] && apply_calibration_simple(layer, CONVERT.mask_value[i]) == value)
            return 0;
    return 1;
}

namespace {

template <typename T>
const T *as(const void *data) { return static_cast<const T *>(data); }

template <typename Read>
void hist_range(int code, long count, Read read, double *low, double *high) {
    double lo = DBL_MAX, hi = -DBL_MAX;
    bool integral = true;
    const bool real = code == CONV_FLOAT32 || code == CONV_FLOAT64;
    for (long i = 0; i < count; ++i) {
        const double v = read(i);
        if (!std::isfinite(v) || !is_not_mask(v)) continue;
        if (v < lo) lo = v;
        if (v > hi) hi = v;
        // One value with a fraction, such as 2.5, or one outside int32 rules out the 256-bin
        // histogram.
        if (real && v != static_cast<double>(gryvane::float_to_int<int32_t>(v))) integral = false;
    }
    // Still inverted means no finite unmasked value was found. The default case returns equal
    // ends, so no histogram follows.
    if (hi < lo) {
        switch (code) {
        case CONV_UINT8: lo = 0; hi = 255; break;
        case CONV_UINT16: lo = 0; hi = 65535; break;
        case CONV_INT16: lo = -32767; hi = 32767; break;
        default: lo = hi = -DBL_MAX; break;
        }
    }
    *low = lo;
    *high = hi;
    if (lo == hi) return;

    const long n = (integral && lo >= 0 && hi < 256) ? 256 : 32768;
    // A span beyond the largest double (-1e308 to 1e308) is binned at half scale.
    const double k = std::isfinite(hi - lo) ? 1.0 : 0.5;
    // Maps lo to bin 0 and hi to bin n - 1. With lo 10, hi 61 and 256 bins s is 5, so value 20
    // falls in bin 50 and bin_value(50) gives 20 back.
    const double s = static_cast<double>(n - 1) / (hi * k - lo * k);
    auto bin_value = [&](long b) {
        const double step = b / s;
        return k == 1.0 ? lo + step : (lo + step) + step;
    };
    std::vector<long> bins(n + 1, 0);  // the last cell takes everything beyond the top
    std::vector<char> apart(n + 1, 0);
    for (long i = 0; i < count; ++i) {
        const double v = read(i);
        if (!std::isfinite(v)) continue;
        long b = gryvane::float_to_int<long>((v * k - lo * k) * s);
        if (b < 0) b = 0;
        if (b >= n) b = n;
        ++bins[b];
    }
    long total = 0;
    // Cell n is left out, so values beyond the top do not weigh in the shares.
    for (long b = 0; b < n; ++b) total += bins[b];
    long remaining = total;
    const float inv_total = total > 0 ? 1.0f / static_cast<float>(total) : 0.0f;
    for (long b = 0; b < n; ++b) {
        const float share = static_cast<float>(bins[b]) * inv_total;
        // A bin with more than 4% of the counts is set apart, so one dominant value cannot use up
        // the tail percentages. Of 1000 counts, a bin of 50 leaves 950 remaining.
        if (share > 0.04) {
            apart[b] = 1;
            remaining -= bins[b];
        }
    }

    double cut_low = lo, cut_high = hi;
    long lower = 0, upper = n;
    if (remaining < 1) {
        // Everything sits in bins set apart, so both searches below start at the middle. Values 0
        // and 100 in equal numbers give bins 0 and 255, and the range 0 to 100.
        lower = upper = n / 2;
    } else {
        float sum = 0.0f;
        bool low_found = false;
        for (long b = 0; b < n; ++b) {
            if (apart[b]) continue;
            sum += static_cast<float>(bins[b]) / static_cast<float>(remaining);
            if (!low_found && sum >= 0.012) {
                cut_low = bin_value(b);
                lower = b;
                low_found = true;
            }
            if (sum >= 0.987) {
                cut_high = bin_value(b);
                upper = b;
                break;
            }
        }
    }
    // Widens the cut again to take in dominant bins in the tails; the outermost one wins because
    // it is visited last.
    for (long b = lower; b >= 0; --b)
        if (apart[b]) cut_low = bin_value(b);
    for (long b = upper; b < n; ++b)
        if (apart[b]) cut_high = bin_value(b);
    *low = cut_low;
    *high = cut_high;
}

}  // namespace

void anal_hist_siz(int code, long count, const void *data, double *low, double *high) {
    switch (code) {
    case CONV_UINT8:
        return hist_range(code, count, [data](long i) { return double(as<uint8_t>(data)[i]); }, low, high);
    case CONV_UINT16:
        return hist_range(code, count, [data](long i) { return double(as<uint16_t>(data)[i]); }, low, high);
    case CONV_INT16:
        return hist_range(code, count, [data](long i) { return double(as<int16_t>(data)[i]); }, low, high);
    case CONV_INT32:
        return hist_range(code, count, [data](long i) { return double(as<int32_t>(data)[i]); }, low, high);
    case CONV_FLOAT32:
        return hist_range(code, count, [data](long i) { return double(as<float>(data)[i]); }, low, high);
    case CONV_UINT32:
        return hist_range(code, count, [data](long i) { return double(as<uint32_t>(data)[i]); }, low, high);
    case CONV_FLOAT64:
        return hist_range(code, count, [data](long i) { return as<double>(data)[i]; }, low, high);
    default:
        *low = *high = -DBL_MAX;
    }
}
