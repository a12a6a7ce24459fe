// Preparation of swath geolocation before the index maps are built: repair of missing
// and absurd values, clamping, the half-pixel shift onto pixel corners, the continuation
// of longitudes across the date line and the polar longitude cut.
#include "modis/modis.h"

#include <algorithm>
#include <cmath>
#include <vector>

int32_t INDLA = -1;
int32_t INDLO = -1;

namespace {

constexpr float kMissing = -999.0f;

// Fills the missing values of one line of `count` values `step` apart: from the previous
// valid value, and before the first valid value from that one.
void fill_line(float *v, long count, long step) {
    long first = -1;
    for (long i = 0; i < count; i++) {
        float &x = v[i * step];
        if (x != kMissing) {
            if (first < 0) first = i;
        } else if (first >= 0) {
            x = v[(i - 1) * step];
        }
    }
    if (first <= 0) return;
    for (long i = 0; i < first; i++) v[i * step] = v[first * step];
}

void fill_columns(long width, long height, float *v) {
    for (long c = 0; c < width; c++) fill_line(v + c, height, width);
}

void fill_rows(long width, long height, float *v) {
    for (long r = 0; r < height; r++) fill_line(v + r * width, width, 1);
}

long count_of(int32_t width, int32_t height) {
    return width > 0 && height > 0 ? (long)width * height : 0;
}

// Difference of two neighbours with the previous difference P carried through one call:
// a jump beyond the threshold is taken as a sign flip, else as the last good step.
struct DifferenceRule {
    double previous = 0.0;
    double operator()(double a, double b, double threshold) {
        double d = b - a;
        if (std::fabs(d) > threshold) d = a + b;
        if (std::fabs(d) > threshold) d = previous;
        previous = d;
        return d;
    }
};

// Lower limit of an array: its minimum less one step of its span over `n`.
float lower_limit(const float *v, long count, int32_t n) {
    float lo = 9999.0f, hi = -9999.0f;
    for (long i = 0; i < count; i++) {
        lo = std::min(lo, v[i]);
        hi = std::max(hi, v[i]);
    }
    return lo - (hi - lo) / (float)n;
}

// Moves one value by d (sign -1 shift, +1 unshift) when v - d stays above the limit.
struct Mover {
    float limit;
    int sign;
    void operator()(float &v, double d) const {
        if ((float)(v - d) < limit) return;
        v = (float)(v + sign * d);
    }
};

void latitude_pass(float *lat, int32_t w, int32_t h, const uint8_t *flags, const Mover &move,
                   DifferenceRule &rule) {
    std::vector<double> d((size_t)w, 0.0);
    const int32_t even = h & ~1;
    auto at = [&](long r, long c) -> float & { return lat[r * w + c]; };
    for (long r = 0; r < even; r += 2) {
        for (long c = 0; c < w; c++) {
            if (flags[(r + 1) * w + c] == 0) {
                d[c] = rule(at(r, c), at(r + 1, c), 45.0) / 2;
                move(at(r, c), d[c]);
                move(at(r + 1, c), d[c]);
            } else {
                move(at(r, c), d[c]);
                if (r + 3 < even) d[c] = rule(at(r + 2, c), at(r + 3, c), 45.0) / 2;
                move(at(r + 1, c), d[c]);
            }
        }
    }
    if (h & 1)
        for (long c = 0; c < w; c++) move(at(h - 1, c), d[c]);
}

void longitude_pass(float *lon, int32_t w, int32_t h, const Mover &move, DifferenceRule &rule) {
    const int32_t even = w & ~1;
    for (long r = 0; r < h; r++) {
        float *line = lon + r * w;
        double e = 0.0;
        for (long c = 0; c < even; c += 2) {
            e = rule(line[c], line[c + 1], 90.0) / 2;
            move(line[c], e);
            move(line[c + 1], e);
        }
        if (w & 1) move(line[w - 1], e);
    }
}

// Both passes of the shift (sign -1) or the unshift (sign +1).
void halfpixel(float *lat, float *lon, int32_t w, int32_t h, int sign) {
    if (!MISC_OPTIONS.halfPixel || !lat || !lon || w < 1 || h < 2) return;
    const long n = count_of(w, h);
    std::vector<uint8_t> flags((size_t)n);
    compute_bitjump2(flags.data(), lat, w, h);
    const Mover latMove{lower_limit(lat, n, h), sign};
    const Mover lonMove{lower_limit(lon, n, w), sign};
    DifferenceRule rule;
    latitude_pass(lat, w, h, flags.data(), latMove, rule);
    longitude_pass(lon, w, h, lonMove, rule);
    filtervalues180(lat, lon, w, h);
}

// Sign quadrant of a point: 0 (-,-), 1 (-,+), 2 (+,+), 3 (+,-); -1 on an axis.
int quadrant(float lat, float lon) {
    if (lat == 0.0f || lon == 0.0f) return -1;
    if (lat < 0) return lon < 0 ? 0 : 1;
    return lon > 0 ? 2 : 3;
}

// Latitude rule of quadrant q.
template <typename T>
void continue_latitude(T &lat, int q) {
    if (q <= 1 && lat > 0) lat -= 180;
    if (q >= 2 && lat < 0) lat += 180;
}

// Longitude rule of quadrant q with the continuation flag `on`.
template <typename T>
void continue_longitude(T &lon, int q, bool on) {
    switch (q) {
    case 0:
        if (on ? lon > 120 : lon < 0) lon += on ? -360 : 360;
        break;
    case 1:
    case 2:
        if (on ? lon < 0 : lon > 0) lon += on ? 360 : -360;
        break;
    default:
        if (on ? lon > 0 : lon < 0) lon += on ? -360 : 360;
        break;
    }
}

}  // namespace

void compute_bitjump2(uint8_t *flags, const float *lat, int32_t w, int32_t h) {
    const long n = count_of(w, h);
    if (!flags || !lat || n == 0) return;
    // Narrow swaths are judged on their last column.
    const long col = std::min<long>(10, w - 1);
    long northward = 0;
    for (long r = 0; r + 2 < h; r++)
        if (lat[r * w + col] < lat[(r + 1) * w + col]) northward++;
    std::fill(flags, flags + n, 0);
    const bool north = northward > h / 2;
    for (long r = 0; r + 1 < h; r++)
        for (long c = 0; c < w; c++) {
            const float a = lat[r * w + c], b = lat[(r + 1) * w + c];
            flags[r * w + c] = (north ? b < a : a < b) ? 1 : 0;
        }
}

void shift_all_halfpixel(float *lat, float *lon, int32_t w, int32_t h) {
    halfpixel(lat, lon, w, h, -1);
}

void unshift_all_halfpixel(float *lat, float *lon, int32_t w, int32_t h) {
    halfpixel(lat, lon, w, h, +1);
}

void shift_all_halfpixel_simplelatlon(int kind, float *values, int32_t w, int32_t h) {
    if (!MISC_OPTIONS.halfPixel || !values || w < 1 || h < 2) return;
    const long n = count_of(w, h);
    DifferenceRule rule;
    if (kind == 0) {
        std::vector<uint8_t> flags((size_t)n);
        compute_bitjump2(flags.data(), values, w, h);
        latitude_pass(values, w, h, flags.data(), Mover{lower_limit(values, n, h), -1}, rule);
        filtervalues180(values, nullptr, w, h);
    } else {
        longitude_pass(values, w, h, Mover{lower_limit(values, n, w), -1}, rule);
        filtervalues180(nullptr, values, w, h);
    }
}

void filtervalues180(float *lat, float *lon, int32_t w, int32_t h) {
    const long n = count_of(w, h);
    const bool wide = GEOMETRY.lonShifted != 0;
    const float latLimit = wide ? 180.0f : 90.0f, lonLimit = wide ? 360.0f : 180.0f;
    for (long i = 0; i < n; i++) {
        if (lat) lat[i] = std::clamp(lat[i], -latLimit, latLimit);
        if (lon) lon[i] = std::clamp(lon[i], -lonLimit, lonLimit);
    }
}

void filtervalues999bad_lines(float *lat, float *lon, int32_t w, int32_t h) {
    const long n = count_of(w, h);
    // NaN counts as absurd too: it would pass every later range test.
    for (long i = 0; i < n; i++) {
        if (lat && !(std::fabs(lat[i]) <= 180.0f)) lat[i] = kMissing;
        if (lon && !(std::fabs(lon[i]) <= 360.0f)) lon[i] = kMissing;
    }
}

void clear_bad_lines(int32_t width, int32_t height, float *latitudes, float *longitudes) {
    if (!latitudes || !longitudes || width < 1 || height < 1) return;
    filtervalues999bad_lines(latitudes, longitudes, width, height);
    fill_columns(width, height, latitudes);
    fill_columns(width, height, longitudes);
    fill_rows(width, height, latitudes);
    fill_rows(width, height, longitudes);
}

void latitude_longitude_shiftsimple(float *latitudes, float *longitudes, int32_t width,
                                    int32_t height) {
    GEOMETRY.lonShift = 0;
    INDLA = INDLO = -1;
    const long n = count_of(width, height);
    if (!latitudes || !longitudes || n == 0) return;
    float latMin = latitudes[0], latMax = latitudes[0];
    float lonMin = longitudes[0], lonMax = longitudes[0];
    long count[4] = {0, 0, 0, 0};
    for (long i = 0; i < n; i++) {
        latMin = std::min(latMin, latitudes[i]);
        latMax = std::max(latMax, latitudes[i]);
        lonMin = std::min(lonMin, longitudes[i]);
        lonMax = std::max(lonMax, longitudes[i]);
        const int q = quadrant(latitudes[i], longitudes[i]);
        if (q >= 0) count[q]++;
    }
    const bool latWide = latMax - latMin > 90.0f, lonWide = lonMax - lonMin > 180.0f;
    if (!latWide && !lonWide) return;
    int q = -1;
    for (int k = 0; k < 4 && q < 0; k++) {
        bool dominant = true;
        for (int j = 0; j < 4; j++)
            if (j != k && count[k] <= count[j]) dominant = false;
        if (dominant) q = k;
    }
    if (q < 0) return;
    if (latWide) INDLA = q;
    if (lonWide) INDLO = q;
    if (INDLA == q)
        for (long i = 0; i < n; i++) continue_latitude(latitudes[i], q);
    if (INDLO != q) return;
    const bool on = GEOMETRY.lonShifted != 0;
    if (on) GEOMETRY.lonShift = (q == 0 || q == 3) ? -360.0 : 360.0;
    for (long i = 0; i < n; i++) continue_longitude(longitudes[i], q, on);
}

void adjust_LONGITADJUST(double *longitude, double *latitude) {
    gryvane::continue_position(longitude, latitude);
}

void gryvane::continue_position(double *longitude, double *latitude) {
    // Reads the records only, so that worker threads may call it.
    if (!GEOMETRY.lonShifted && GEOMETRY.lonShift == 0) return;
    const bool on = GEOMETRY.lonShift != 0 || GEOMETRY.lonShifted != 0;
    if (INDLA >= 0 && latitude) continue_latitude(*latitude, INDLA);
    if (INDLO >= 0 && longitude) continue_longitude(*longitude, INDLO, on);
}

int latitude_longitude_cutsize(double *low, double *high, const float *lat, const float *lon,
                               int32_t w, int32_t h) {
    *low = *high = 0;
    const long n = count_of(w, h);
    if (!lat || !lon || !EXTRABANDS.polarMode) return 0;
    double west = USERGEOMETRY.lonMin, east = USERGEOMETRY.lonMax;
    bool wide = false;
    if (east - west > 180) {
        west = -180, east = 180;
        wide = true;
    }
    double lo = 999999.99, hi = -999999.99;
    for (long i = 0; i < n; i++) {
        if (lon[i] >= west) lo = std::min(lo, (double)lon[i]);
        if (lon[i] <= east) hi = std::max(hi, (double)lon[i]);
    }
    if (!wide) {
        *low = lo, *high = hi;
        return 0;
    }
    if (hi - lo <= 180) return 0;
    long bins[360] = {};
    for (long i = 0; i < n; i++) {
        const double b = std::trunc((double)lon[i] + 180.0);
        if (b >= 0 && b <= 359) bins[(int)b]++;
    }
    int peak = 0;
    for (int b = 1; b < 360; b++)
        if (bins[b] > bins[peak]) peak = b;
    // No longitude counted: no peak to grow a range from.
    if (bins[peak] == 0) return 0;
    const long threshold = bins[peak] / 15;
    int up = peak;
    while (up < 360 && bins[up] >= threshold) up++;
    int down = peak;
    while (down > 0 && bins[down] >= threshold) down--;
    *high = up - 180;
    *low = down - 180;
    return 0;
}
