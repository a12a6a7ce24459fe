// Axis label listing: the labels an axis of the current window would carry, as the text
// of an annotation list (position value, then the label in double quotes).
#include <cmath>
#include <cstring>
#include <string>

#include "app/numeric.h"
#include "plot/plot.h"

using gryvane::float_to_int;

// Appends one line per label to the caller's text. The range is settled first, converted to
// decades for type 1, and put in the shared rmin, rmax and pixel-scale globals; set_incr and
// initGridLbl then start the shared tick iterator, which stepGrid advances. Each tick is turned
// into a pixel and back into a value of the window's own axis. As the iterator state is global, no
// other axis walk may run in between.
void LabelsAxis(int code, double lower, double upper, int type, const char *formula,
                int labelStep, double tickStep, double reference, const char *format,
                char *out, int capacity) {
    // The third-axis code 2 has no pixel frame of its own: nothing is listed for it.
    if (!out || capacity <= 0 || code == 2) return;
    // The format is never empty, so WriteValue takes its custom branch: with "%g", a type 1 tick
    // at 2 reads 100, not 10^{2}.
    const char *fmt = Format_valid(format) ? format : "%g";
    const PlotLayout *L = gra_win_info;
    // Equality is tested first so that 0 and 0 never reach the division.
    auto tiny = [](double l, double u) { return l == u || std::fabs(l - u) / std::fabs(u) < 0.000001; };
    if (tiny(lower, upper)) {
        if (!L) return;
        if (code == 1 || code == 4) {
            lower = L->axXLow;
            upper = L->axXHigh;
        } else if (code == 0 || code == 3) {
            lower = L->axYLow;
            upper = L->axYHigh;
        }
        if (tiny(lower, upper)) return;
    }
    if (type == 1) {
        // A range of 0 to 1000 becomes 0.1 to 1000, hence -1 to 3 in decades.
        if (lower <= 0) lower = 0.1;
        if (upper <= 0) upper = lower + 0.1;
        lower = lower > 0 ? std::log10(lower) : 0.0;
        upper = upper > 0 ? std::log10(upper) : 0.0;
    }
    char formulaText[65] = "";
    if (formula) std::snprintf(formulaText, sizeof formulaText, "%s", formula);
    rmin = float(lower);
    rmax = float(upper);
    if (type == 2 && !plot_axis_limit(formulaText, lower, upper, &rmin, &rmax)) type = 0;
    if (!L) return;
    if (GRWIN->pad == 1) pad_extra_range();
    mix = L->left;
    may = L->bottom;
    tmp_XUnitsPerPixel = tmp_YUnitsPerPixel = 0.0f;
    if (code == 1 || code == 4) tmp_XUnitsPerPixel = (rmax - rmin) / float(L->right - L->left);
    if (code == 0 || code == 3) tmp_YUnitsPerPixel = (rmax - rmin) / float(L->bottom - L->top);
    // The iterator only climbs, so a reversed range is swapped here, after rmin and rmax have
    // fixed the drawing direction.
    if (lower > upper) std::swap(lower, upper);
    if (tickStep == 0.0) return;
    float inc = 0.0f;
    int count = labelStep;
    float lo = float(lower), hi = float(upper);
    set_incr(type, lo, hi, float(tickStep), &inc, &count);
    if (count == 0) return;
    float first = initGridLbl(lo, inc, type, float(reference), count);
    int exponent = 0, decimals = 2;
    define_labelsize(float(count) * inc, first, hi, &exponent, type, &decimals);
    const PlotWindowRecord &W = *GRWIN;
    // New lines go after existing text, so the buffer must hold a terminated string on entry.
    size_t length = std::strlen(out);
    char label[WRITEVALUE_SIZE], place[WRITEVALUE_SIZE];
    for (float v = first; axis_value_within(v, lo, hi); v = stepGrid()) {
        float u = v;
        if (type == 2) xplot_convert_1(code == 1 || code == 4 ? 0 : 1, 2, v, v, &u, formulaText);
        float position = v;
        if (code == 1 || code == 4) {
            int column = float_to_int<int>((u - rmin) / tmp_XUnitsPerPixel + 0.5) + mix;
            xplot_convert_3(0, W.axis[0].type, column, &position, W.axis[0].formula);
        } else if (code == 0 || code == 3) {
            int row = may - float_to_int<int>((u - rmin) / tmp_YUnitsPerPixel + 0.5);
            xplot_convert_3(1, W.axis[1].type, row, &position, W.axis[1].formula);
        }
        WriteValue(label, v, exponent, type, decimals, fmt);
        WriteValue(place, position, exponent, 0, decimals, fmt);
        std::string line = std::string(place) + " \t \"" + label + "\"\n";
        // A line that does not fit with its terminator is dropped whole, never cut.
        if (length + line.size() + 1 > size_t(capacity)) return;
        std::memcpy(out + length, line.c_str(), line.size() + 1);
        length += line.size();
        // The signed casts keep a capacity below 50 from wrapping round.
        if (long(length) > long(capacity) - 50) return;
    }
}

// The ints receive the raw bits of floats, so 1.0 arrives as 1065353216 and must be copied back
// into a float. Other codes leave both outputs untouched.
void get_min_max(int *low, int *high, int code) {
    if (!low || !high || !GRWIN) return;
    const float *lim = GRWIN->limits;
    float a, b;
    if (code == 1 || code == 4) {
        a = lim[1];
        b = lim[4];
    } else if (code == 2 || code == 5) {
        a = lim[0];
        b = lim[3];
    } else {
        return;
    }
    std::memcpy(low, &a, sizeof a);
    std::memcpy(high, &b, sizeof b);
}
