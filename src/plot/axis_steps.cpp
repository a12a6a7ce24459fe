// Axis arithmetic shared by every axis drawing: the step choice, the tick and label
// iterator, label precision, label texts, step rounding, the float clamp and the label
// format check. Values are single-precision axis units unless noted.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/numeric.h"
#include "plot/plot.h"

using gryvane::float_to_int;

const float ainc[9] = {0.01f, 0.05f, 0.1f, 0.2f, 0.5f, 1.0f, 2.0f, 5.0f, 10.0f};
float gridStep = 0.0f;
float gridBase = 0.0f;
float gridJuke[101];
int gridNJuke = 1;
int gridCurJuke = -1;

namespace {

constexpr float SMALLEST_USER_STEP = 1.1920929e-7f;

// The iterator's k-th base is origin + k x step, computed in double, so that a long walk
// neither drifts nor stalls; it stops (PLOT_FLT_MAX) once capped or no longer growing.
double g_origin = 0.0;
long g_k = 0;
int g_count = 0;
float g_last = 0.0f;
bool g_done = false;

int trunc_int(float v) { return float_to_int<int>(v); }

// x scaled by 10 to the power p by repeated multiplication or division.
float scale10(float x, int p) {
    for (int k = 0; k < p && k < 64; ++k) x *= 10.0f;
    for (int k = 0; k < -p && k < 64; ++k) x /= 10.0f;
    return x;
}

void iterator_reset() {
    gridCurJuke = 0;
    gridJuke[0] = 0.0f;
    gridNJuke = 1;
    g_k = 0;
    g_count = 0;
    g_done = false;
    g_last = -PLOT_FLT_MAX;
}

void set_base(double base) {
    g_origin = base;
    g_k = 0;
    gridBase = float(base);
}

void advance_base() {
    ++g_k;
    gridBase = float(g_origin + double(g_k) * double(gridStep));
}

float clamped(double v) {
    test_flt(&v);
    return float(v);
}

// The origin of a walk, kept in double: rounded to a float first, every tick far from zero
// would carry that rounding, and one meant for the axis end could land a float step past it.
double origin_below(float lo, float step) {
    double v = double(step) * std::floor(double(lo) / double(step));
    test_flt(&v);
    return v;
}

// Returns v as the iterator's current value, or PLOT_FLT_MAX once the walk must stop.
float emit(float v) {
    if (g_done || !std::isfinite(v) || v <= g_last || ++g_count > GRID_MAX_STEPS) {
        g_done = true;
        return PLOT_FLT_MAX;
    }
    g_last = v;
    return v;
}

// Offsets of a logarithmic iteration; current offset = last not above the fraction of lo.
void log_offsets(float lo, const float *units, int count) {
    gridNJuke = 0;
    for (int k = 0; k < count && gridNJuke < 101; ++k) gridJuke[gridNJuke++] = std::log10(units[k]);
    if (gridNJuke == 0) {
        gridJuke[0] = 0.0f;
        gridNJuke = 1;
    }
    float fraction = lo - std::floor(lo);
    gridCurJuke = 0;
    for (int k = 0; k < gridNJuke; ++k)
        if (gridJuke[k] <= fraction) gridCurJuke = k;
}

void log_base(float lo, float d) {
    set_base(std::floor(lo));
    gridStep = std::ceil(d);
    if (!(gridStep >= 1.0f)) gridStep = 1.0f;  // whole decades
}

// Alignment on a reference value r (decimal); returns the base.
float align_on_reference(float lo, float r) {
    double step = gridStep;
    double k = std::ceil((double(lo) - r) / step);
    double base = r + k * step;
    if (base - step >= double(lo) - step / 10000.0) base -= step;
    set_base(base);
    return emit(gridBase);
}

}  // namespace

void test_flt(double *value) {
    const double fmax = 3.4028234663852886e38, fmin = 1.1754943508222875e-38;
    double v = *value;
    if (v > 0) {
        if (v > fmax) v = fmax;
        else if (v < fmin) v = fmin;
    } else if (v < 0) {
        if (v < -fmax) v = -fmax;
        else if (v > -fmin) v = -fmin;
    }
    *value = v;
}

float RoundUp(float x) {
    if (x == 0 || !std::isfinite(x)) return x == 0 ? 0.0f : x;
    float a = std::fabs(x);
    int q = int(std::floor(std::log10(double(a)) + 1e-15));
    float m = scale10(a, -q);
    float r = m > 5 ? 10.0f : m > 2 ? 5.0f : m > 1 ? 2.0f : 1.0f;
    r = scale10(r, q);
    return x < 0 ? -r : r;
}

float RoundUpTime(float x) {
    if (x < 1) {
        if (x > 0.75f) return 1.0f;
        if (x > 0.5f) return 0.75f;
        if (x > 0.33333333f) return 0.5f;
        if (x > 0.25f) return 1.0f / 3.0f;
        if (x > 0.16666667f) return 0.25f;
        if (x > 0.083333333f) return 1.0f / 6.0f;
        if (x > 0.016666667f) return 1.0f / 12.0f;
        return 1.0f / 60.0f;
    }
    if (x <= 10) return x;
    if (x <= 30) return 30.0f;
    if (x <= 60) return 60.0f;
    if (x <= 180) return 180.0f;
    if (x <= 270) return 270.0f;
    if (x <= 360) return 360.0f;
    return RoundUp(x);
}

void set_incr(int type, float low, float high, float userStep, float *step, int *labelStep) {
    if (type == 1) {
        *step = userStep > SMALLEST_USER_STEP ? userStep : 0.1f;
        return;
    }
    if (low == high) {
        high = high + 1.0f;
        low = low - 1.0f;
    }
    float r = high - low;
    int e = 0;
    if (r / 10.0f > 0) {
        float L = std::log10(r / 10.0f);
        e = L >= 0 ? trunc_int(L) : trunc_int(L - 1.0f);
    }
    float s = std::pow(10.0f, float(-e));
    int k = 0;
    float best = 1e33f;
    for (int i = 0; i < 9; ++i) {
        float distance = std::fabs(r * s / ainc[i] - 10.0f);
        if (distance < best) {
            best = distance;
            k = i;
        }
    }
    long long n = trunc_int(r * s / ainc[k]);
    if (n < 1) n = 1;
    float d = ainc[k] / s;
    int a = trunc_int(low);
    int b = trunc_int(float(a) * s);
    int c = trunc_int(float(b) / ainc[k]);
    int g = trunc_int(float(c) * ainc[k]);
    float f = float(g) / s;
    if (low < 0 && std::fabs((f - low) / (float(n) * d)) > 1e-5f) f = f - d;
    float t = f + float(n) * d;
    if (t < high) {
        // Far from 0 the first tick saturates at the int range while the span is tiny:
        // the count of extra steps can reach the int limit, so it is counted in 64 bits
        // and kept within the int range that every ordinary axis stays in.
        const long long m = std::min<long long>(float_to_int<long long>((high - t) / d - 1e-4f), INT_MAX);
        n = std::min<long long>(n + m + 1, INT_MAX);
        t = f + float(n) * d;
    }
    float M = std::fmax(std::fabs(f), std::fabs(t));
    if (M > 0) {
        if (std::fabs(f) / M < 1e-5f) f = 0.0f;
        if (std::fabs(t) / M < 1e-5f) t = 0.0f;
    }
    *step = (t - f) / float(n);
    if (*step == 0 || !std::isfinite(*step)) *step = 1.0f;
    if (type == 3 || type == 4) {
        *step = RoundUpTime(*step);
        gridStep = *step;
    } else {
        gridStep = RoundUp(*step);
    }
    if (userStep > SMALLEST_USER_STEP) {
        float u = userStep;
        if (type == 3 || type == 4) plot_axis_dec(&u);
        if (u > 0 && r / u < 1000.0f) {
            *step = u;
            gridStep = u;
        }
    }
    if (*labelStep < 0) {
        float q = r / *step;
        *labelStep = q > 5 ? trunc_int(RoundUp(q / 10.0f)) : 1;
    } else if (*labelStep > 0) {
        float q = r / (float(*labelStep) * *step);
        if (q > 50) *labelStep = trunc_int(RoundUp(q / 10.0f));
    }
}

float initGridLbl(float lo, float d, int type, float reference, int labelStep) {
    iterator_reset();
    if (type == 1) {
        log_base(lo, d);
        static const float lists[8][9] = {{1, 5},       {1, 3, 5},          {1, 2, 3, 5},
                                          {1, 2, 3, 5, 7}, {1, 2, 3, 4, 5, 7}, {1, 2, 3, 4, 5, 6, 7},
                                          {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8, 9}};
        static const int counts[8] = {2, 3, 4, 5, 6, 7, 8, 9};
        if (labelStep >= 1 && labelStep <= 8) log_offsets(lo, lists[labelStep - 1], counts[labelStep - 1]);
    } else {
        float r = reference;
        if ((type == 3 || type == 4) && r != -1.0f) plot_axis_dec(&r);
        gridStep = clamped(double(float(labelStep) * d));
        set_base(origin_below(lo, gridStep));
        if (!std::isfinite(gridBase)) set_base(lo);
        if (reference != -1.0f && gridStep != 0) return align_on_reference(lo, r);
    }
    if (gridBase + gridStep <= lo + gridStep / 10000.0f) advance_base();
    return stepGrid();
}

float initGrid(float lo, float d, int type, float reference) {
    iterator_reset();
    if (type == 1) {
        double u = std::pow(10.0, std::fmin(double(d), 38.53183944498959));
        log_base(lo, d);
        float units[101];
        int count = 0;
        if (u > 3) {
            count = 0;
        } else if (u > 1.25) {
            for (int v = 1; v <= 9; ++v) units[count++] = float(v);
        } else {
            units[count++] = 1.0f;
            for (int v = 1; v <= 9 && u <= (v + 0.5) / (v + 0.4); ++v)
                for (int t = 1; t <= 10; ++t)
                    if (!(v == 9 && t == 10) && count < 101) units[count++] = float(v) + 0.1f * float(t);
        }
        log_offsets(lo, units, count);
    } else {
        float r = reference;
        if ((type == 3 || type == 4) && r != -1.0f) plot_axis_dec(&r);
        gridStep = clamped(double(d));
        set_base(origin_below(lo, gridStep));
        if (!std::isfinite(gridBase)) set_base(lo);
        if (reference != -1.0f && gridStep != 0) return align_on_reference(lo, r);
    }
    if (std::fabs(gridBase - lo) < 0.00001f) return emit(gridBase);
    return stepGrid();
}

float stepGrid() {
    if (g_done) return PLOT_FLT_MAX;
    gridCurJuke++;
    if (gridCurJuke < gridNJuke) return emit(gridBase + gridJuke[gridCurJuke]);
    gridCurJuke = 0;
    advance_base();
    return emit(gridBase);
}

bool axis_value_within(float v, float lo, float hi) {
    // A hair above hi still counts: a hundred-thousandth of hi, but never more than that
    // share of the axis span, or an axis far from zero (times in seconds, say) would run
    // thousands of units past its end and pile those labels up at the frame's edge. A few
    // float steps at hi are allowed too, so that a tick meant for hi stays on the axis, but
    // only while they are a thousandth of the span: where the float steps are coarse
    // beside the span (times near 5 x 10^8 over a few hundred seconds), the next float
    // above hi is a tick of its own beyond the end, not hi rounded.
    float hair = hi * 0.00001f;
    const float magnitude = std::fabs(hi), span = std::fabs(hi - lo);
    const float floats = 4.0f * (std::nextafter(magnitude, HUGE_VALF) - magnitude);
    const float cap = std::fmax(span * 0.00001f, std::fmin(floats, span * 0.001f));
    if (cap > 0.0f && std::fabs(hair) > cap) hair = std::copysign(cap, hair);
    return (v - hi) < hair;
}

void define_labelsize(float s, float f0, float h, int *exponent, int type, int *decimals) {
    *exponent = 0;
    if (type == 1) return;
    int q = 0;
    if (s > 0) q = int(std::floor((std::log10(double(s)) + 1e-15) / 3.0));
    if (q < 0) q += 1;
    *exponent = 3 * q;
    int p = 2;
    for (; p < LABEL_MAX_DECIMALS; ++p) {
        bool distinct = true;
        long long previous = 0;
        for (int k = 0; k < GRID_MAX_STEPS; ++k) {
            float v = float(double(f0) + double(k) * double(s));
            if (!(v < h) || (k > 0 && s <= 0)) break;
            long long scaled = float_to_int<long long>(scale10(scale10(v, -*exponent), p));
            if (k > 0 && scaled == previous) {
                distinct = false;
                break;
            }
            previous = scaled;
        }
        if (distinct) break;
    }
    *decimals = p;
}

int Format_valid(const char *text) {
    if (!text || !text[0] || std::strlen(text) >= 64) return 0;
    int conversions = 0;
    for (const char *p = text; *p; ++p) {
        if (*p != '%') continue;
        if (p[1] == '%') {  // a literal percent sign
            ++p;
            continue;
        }
        const char *c = p + 1;
        while (*c && (std::strchr("+-.", *c) || (*c >= '0' && *c <= '9'))) ++c;
        if (!*c || !std::strchr("defgoux", *c)) return 0;
        ++conversions;
        p = c;
    }
    return conversions == 1 ? 1 : 0;
}

void format_label_value(char *out, size_t cap, const char *format, double value,
                        const char *fallback) {
    if (!out || cap == 0) return;
    if (!Format_valid(format)) {
        if (!Format_valid(fallback)) fallback = "%g";
        format = fallback;
    }
    const char *p = std::strchr(format, '%');
    while (p && p[1] == '%') p = std::strchr(p + 2, '%');
    const char *c = p ? p + 1 : format;
    while (*c && (std::strchr("+-.", *c) || (*c >= '0' && *c <= '9'))) ++c;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    if (*c == 'd')
        std::snprintf(out, cap, format, float_to_int<int>(value));
    else if (*c == 'o' || *c == 'u' || *c == 'x')
        std::snprintf(out, cap, format, static_cast<unsigned>(float_to_int<int>(value)));
    else
        std::snprintf(out, cap, format, value);
#pragma GCC diagnostic pop
}

void WriteValue(char *out, float value, int exponent, int type, int decimals, const char *format) {
    char text[256];
    bool custom = format && format[0];
    if (type == 3 || type == 4) {
        float packed = value;
        int d = 0, m = 0, s = 0;
        plot_axis_deg(&packed, &d, &m, &s);
        if (custom) format_label_value(text, sizeof text, format, packed);
        else if (type == 3)
            std::snprintf(text, sizeof text, s <= 0 ? "%2d:%.2d" : "%2d:%.2d:%.2d", d, m, s);
        else
            std::snprintf(text, sizeof text, s <= 0 ? "%2d^o%.2d'" : "%2d^o%.2d'%.2d", d, m, s);
    } else if (type == 1) {
        if (custom) format_label_value(text, sizeof text, format, std::pow(10.0, double(value)));
        else if (value == std::floor(value))
            std::snprintf(text, sizeof text, "10^{%d}", float_to_int<int>(value));
        else
            std::snprintf(text, sizeof text, "%.2g", std::pow(10.0, double(value - std::floor(value))));
    } else if (custom) {
        format_label_value(text, sizeof text, format, value);
    } else {
        float v = scale10(value, -exponent);
        if (decimals <= 4) std::snprintf(text, sizeof text, "%.*f", decimals < 0 ? 0 : decimals, double(v));
        else std::snprintf(text, sizeof text, "%.5f", double(v));
    }
    if (filtlen(text, out) == 0) out[0] = '\0';
}
