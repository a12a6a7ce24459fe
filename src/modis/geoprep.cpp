// Preparation of swath geolocation before the index maps are built: repair of missing
// and absurd values, clamping, the half-pixel shift onto pixel corners, the continuation
// of longitudes across the date line and the polar longitude cut.
#include "app/numeric.h"
#include "modis/modis.h"
#include "modis/swath_parallel.h"

#include <algorithm>
#include <cmath>
#include <utility>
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

// Points of an array small enough to be a scan that the workers hand over (a 250 m scan
// has 40 x 5417): such arrays are shifted on the calling thread in buffers it keeps, larger
// ones on the workers in buffers of their own.
constexpr long kScanPoints = 1L << 18;

// rows(first, last) over the h rows of a w-wide array.
template <typename F>
void over_rows(long w, long h, F rows) {
    if (w * h >= kScanPoints) gryvane::parallel_rows(h, 16, rows);
    else if (h > 0) rows(0, h);
}

// Working arrays of one shift. A thread shifting scan after scan keeps its own, so that
// each scan reuses the pages of the last instead of faulting in fresh ones.
struct ShiftBuffers {
    gryvane::large_vector<double> points, moved;
    gryvane::large_vector<uint8_t> valid, breaks;
};
ShiftBuffers &kept_buffers() {
    thread_local ShiftBuffers kept;
    return kept;
}

// The half-pixel shift moves every point by half a row step and half a column step onto
// the upper-left corner of its pixel (sign -1), the unshift moves a corner back onto the
// centre (sign +1). Both work on points of N coordinates: unit vectors for a pair of
// arrays, so that neither the poles nor the date line need a rule of their own, and plain
// values for one array alone.
//
// Along the track, scans that overlap (bow-tie) or leave a gap make the step between the
// last line of one scan and the first of the next unlike the steps inside the scans; the
// row step of a point is therefore taken inside its own scan.
template <int N>
class CornerShift {
public:
    CornerShift(double *points, const uint8_t *valid, long w, long h, bool wrap, ShiftBuffers &buffers)
        : p_(points), ok_(valid), w_(w), h_(h), wrap_(wrap), breaks_(buffers.breaks), out_(buffers.moved) {}

    // Every valid point moved by `sign` times half its row and column steps, into the
    // buffers' `moved` (the points stay as they were).
    void run(int sign) {
        gryvane::large_vector<double> &out = out_;
        if (N == 3 && !wrap_ && gryvane::swath_fast()) {
            out.resize((size_t)(w_ * h_ * N));
            mark_scan_breaks_from_steps();
            move_along_steps(sign);
            return;
        }
        mark_scan_breaks();
        out.resize((size_t)(w_ * h_ * N));
        over_rows(w_, h_, [&](long first, long last) {
            for (long r = first; r < last; r++)
                for (long c = 0; c < w_; c++) {
                    const long i = r * w_ + c;
                    if (!ok_[i]) {
                        for (int k = 0; k < N; k++) out[i * N + k] = p_[i * N + k];
                        continue;
                    }
                    double sr[N], sc[N];
                    row_step(r, c, sign, sr);
                    column_step(r, c, sign, sc);
                    for (int k = 0; k < N; k++) out[i * N + k] = p_[i * N + k] + sign * 0.5 * (sr[k] + sc[k]);
                }
        });
    }

private:
    double diff(long from, long to, int k) const {
        const double d = p_[to * N + k] - p_[from * N + k];
        return wrap_ ? gryvane::remainder_360(d) : d;
    }
    double dot(long a0, long a1, long b0, long b1) const {
        double s = 0;
        for (int k = 0; k < N; k++) s += diff(a0, a1, k) * diff(b0, b1, k);
        return s;
    }
    bool both(long a, long b) const { return ok_[a] && ok_[b]; }
    // Step a0 -> a1 against its neighbour b0 -> b1: a quarter shorter or longer along it.
    bool unlike_step(long a0, long a1, long b0, long b1) const {
        const double along = dot(a0, a1, b0, b1), n = dot(b0, b1, b0, b1);
        return along < 0.75 * n || along > 1.25 * n;
    }

    // breaks_[(r, c)]: the step from line r to r + 1 is not a step inside a scan, being
    // much shorter or longer than the steps beside it, or turned against them.
    void mark_scan_breaks() {
        breaks_.resize((size_t)(w_ * h_));
        std::fill(breaks_.begin() + (h_ - 1) * w_, breaks_.end(), 0);
        over_rows(w_, h_ - 1, [&](long first, long last) {
            for (long r = first; r < last; r++)
                for (long c = 0; c < w_; c++) {
                    const long i = r * w_ + c, j = i + w_;
                    breaks_[i] = 0;
                    if (!both(i, j)) continue;
                    int seen = 0, unlike = 0;
                    if (r >= 1 && both(i - w_, i)) {
                        seen++;
                        unlike += unlike_step(i, j, i - w_, i);
                    }
                    if (r + 2 < h_ && both(j, j + w_)) {
                        seen++;
                        unlike += unlike_step(i, j, j, j + w_);
                    }
                    breaks_[i] = seen > 0 && unlike == seen;
                }
        });
    }

    // The row steps of three lines in turn, over a tile of columns, each made once (with its
    // squared length) for every scan-break test and move that reads it instead of again in
    // each: the same differences, products and sums in the same order, so the same
    // decisions and moves as above. A point's tests read its own column only; the tiles
    // keep the steps small enough for the stack and the cache.
    static constexpr long kTile = 256;
    class RowSteps {
    public:
        RowSteps(const CornerShift &s, long c0, long c1) : s_(s), c0_(c0), n_(c1 - c0) {
            for (long &r : line_) r = -1;
        }
        // Steps from line r to r + 1 (r + 1 < h) of the tile's columns, N per point, then
        // their squared lengths; column c of the tile at c - c0.
        const double *at(long r) {
            double *d = steps_ + (r % 3) * kTile * (N + 1);
            if (line_[r % 3] == r) return d;
            line_[r % 3] = r;
            const double *a = s_.p_ + (r * s_.w_ + c0_) * N, *b = a + s_.w_ * N;
            double *len = d + n_ * N;
            for (long c = 0; c < n_; c++) {
                double sum = 0;
                for (int k = 0; k < N; k++) {
                    d[c * N + k] = b[c * N + k] - a[c * N + k];
                    sum += d[c * N + k] * d[c * N + k];
                }
                len[c] = sum;
            }
            return d;
        }

    private:
        const CornerShift &s_;
        const long c0_, n_;
        long line_[3];
        double steps_[3 * kTile * (N + 1)];
    };

    static double dot_of(const double *a, const double *b) {
        double s = 0;
        for (int k = 0; k < N; k++) s += a[k] * b[k];
        return s;
    }
    static bool unlike_of(double along, double n) { return along < 0.75 * n || along > 1.25 * n; }

    void mark_scan_breaks_from_steps() {
        breaks_.resize((size_t)(w_ * h_));
        std::fill(breaks_.begin() + (h_ - 1) * w_, breaks_.end(), 0);
        over_rows(w_, h_ - 1, [&](long first, long last) {
            uint8_t *breaks = breaks_.data();
            const uint8_t *ok = ok_;
            const long w = w_, h = h_;
            for (long c0 = 0; c0 < w; c0 += kTile) {
                const long n = std::min(kTile, w - c0);
                RowSteps steps(*this, c0, c0 + n);
                for (long r = first; r < last; r++) {
                    const double *here = steps.at(r);
                    const double *before = r >= 1 ? steps.at(r - 1) : nullptr;
                    const double *after = r + 2 < h ? steps.at(r + 1) : nullptr;
                    for (long t = 0; t < n; t++) {
                        const long i = r * w + c0 + t, j = i + w;
                        uint8_t mark = 0;
                        if (ok[i] && ok[j]) {
                            int seen = 0, unlike = 0;
                            if (before && ok[i - w]) {
                                seen++;
                                unlike += unlike_of(dot_of(here + t * N, before + t * N), before[n * N + t]);
                            }
                            if (after && ok[j + w]) {
                                seen++;
                                unlike += unlike_of(dot_of(here + t * N, after + t * N), after[n * N + t]);
                            }
                            mark = seen > 0 && unlike == seen;
                        }
                        breaks[i] = mark;
                    }
                }
            }
        });
    }

    void move_along_steps(int sign) {
        over_rows(w_, h_, [&](long first, long last) {
            const uint8_t *breaks = breaks_.data(), *ok = ok_;
            const double *p = p_;
            double *out = out_.data();
            const long w = w_, h = h_;
            for (long c0 = 0; c0 < w; c0 += kTile) {
                const long n = std::min(kTile, w - c0);
                RowSteps steps(*this, c0, c0 + n);
                for (long r = first; r < last; r++) {
                    const double *before = r >= 1 ? steps.at(r - 1) : nullptr;
                    const double *after = r + 1 < h ? steps.at(r) : nullptr;
                    for (long t = 0; t < n; t++) {
                        const long c = c0 + t, i = r * w + c;
                        if (!ok[i]) {
                            for (int k = 0; k < N; k++) out[i * N + k] = p[i * N + k];
                            continue;
                        }
                        const bool back = before && ok[i - w], ahead = after && ok[i + w];
                        const bool backGood = back && !breaks[i - w], aheadGood = ahead && !breaks[i];
                        const bool useBack = sign < 0 ? backGood || (!aheadGood && back)
                                                      : back && !aheadGood && (backGood || !ahead);
                        const double *sr = useBack ? before + t * N : ahead ? after + t * N : nullptr;
                        const bool left = c >= 1 && ok[i - 1], right = c + 1 < w && ok[i + 1];
                        const bool leftUsed = sign < 0 ? left : !right && left;
                        for (int k = 0; k < N; k++) {
                            const double row = sr ? sr[k] : 0.0;
                            const double column = leftUsed ? p[i * N + k] - p[(i - 1) * N + k]
                                                  : right  ? p[(i + 1) * N + k] - p[i * N + k]
                                                           : 0.0;
                            out[i * N + k] = p[i * N + k] + sign * 0.5 * (row + column);
                        }
                    }
                }
            }
        });
    }

    // Step from line r - 1 to r (`back`) or from r to r + 1, inside the scan when it can be.
    // The shift prefers the step behind (the corner lies between the two centres), the
    // unshift the step ahead.
    void row_step(long r, long c, int sign, double *s) const {
        const long i = r * w_ + c;
        const bool back = r >= 1 && both(i - w_, i), ahead = r + 1 < h_ && both(i, i + w_);
        const bool backGood = back && !breaks_[i - w_], aheadGood = ahead && !breaks_[i];
        bool useBack;
        if (sign < 0) useBack = backGood || (!aheadGood && back);
        else useBack = back && !aheadGood && (backGood || !ahead);
        step(useBack ? i - w_ : i, useBack ? i : i + w_, useBack || ahead, s);
    }
    void column_step(long r, long c, int sign, double *s) const {
        const long i = r * w_ + c;
        const bool back = c >= 1 && both(i - 1, i), ahead = c + 1 < w_ && both(i, i + 1);
        const bool useBack = sign < 0 ? back : !ahead && back;
        step(useBack ? i - 1 : i, useBack ? i : i + 1, useBack || ahead, s);
    }
    void step(long from, long to, bool any, double *s) const {
        for (int k = 0; k < N; k++) s[k] = any ? diff(from, to, k) : 0.0;
    }

    double *p_;
    const uint8_t *ok_;
    long w_, h_;
    bool wrap_;
    gryvane::large_vector<uint8_t> &breaks_;
    gryvane::large_vector<double> &out_;
};

// Latitude on the sphere of a value that the continuation may have carried past a pole.
double true_latitude(double lat) {
    return lat > 90 ? lat - 180 : lat < -90 ? lat + 180 : lat;
}

bool usable(float lat, float lon) {
    return std::fabs(lat) <= 180.0f && std::fabs(lon) <= 360.0f;
}

// A moved longitude on the turn of the value it came from: in arrays within +-180 it
// stays within them (a step across the date line folds); in arrays continued across the
// date line it stays continued, also where it was just short of 180 degrees.
double same_turn(double from, double to, bool continued) {
    if (!continued && std::fabs(from) <= 180 && std::fabs(to) > 180) return to > 0 ? to - 360 : to + 360;
    return to;
}

// Whether some usable longitude of the array lies beyond +-180 degrees.
bool continued_longitudes(const float *lon, const uint8_t *ok, long n) {
    for (long i = 0; i < n; i++)
        if (ok[i] && std::fabs(lon[i]) > 180.0f) return true;
    return false;
}

// Whether some usable point of the pair has its longitude beyond +-180 degrees.
bool continued_pair(const float *lat, const float *lon, long n) {
    for (long i = 0; i < n; i++)
        if (usable(lat[i], lon[i]) && std::fabs(lon[i]) > 180.0f) return true;
    return false;
}

// The clamp of the valid ranges on the usable points; missing ones stay missing.
void clamp_usable(float *lat, float *lon, const uint8_t *ok, long n, int32_t w,
                  int32_t h) {
    std::vector<std::pair<long, std::pair<float, float>>> kept;
    for (long i = 0; i < n; i++)
        if (!ok[i]) kept.push_back({i, {lat ? lat[i] : 0.0f, lon ? lon[i] : 0.0f}});
    filtervalues180(lat, lon, w, h);
    for (const auto &k : kept) {
        if (lat) lat[k.first] = k.second.first;
        if (lon) lon[k.first] = k.second.second;
    }
}

// Both arrays of h rows through unit vectors, with `continued` telling whether the whole
// array holds longitudes beyond +-180; rows [keepFirst, keepLast) take their results, the
// others (neighbours lent to a band) stay as they were. Results keep each value's own
// continuation (its longitude turn and its side of a continued pole).
void shift_rows(float *lat, float *lon, long w, long h, int sign, bool continued, long keepFirst,
                long keepLast) {
    const long n = w * h;
    ShiftBuffers own;
    ShiftBuffers &buffers = n < kScanPoints ? kept_buffers() : own;
    gryvane::large_vector<double> &v = buffers.points;
    gryvane::large_vector<uint8_t> &ok = buffers.valid;
    v.resize((size_t)n * 3);
    ok.resize((size_t)n);
    over_rows(w, h, [&](long first, long last) {
        for (long i = first * w; i < last * w; i++) {
            ok[i] = usable(lat[i], lon[i]);
            if (!ok[i]) {
                v[i * 3] = v[i * 3 + 1] = v[i * 3 + 2] = 0;
                continue;
            }
            const double phi = true_latitude(lat[i]) * PI180, lambda = lon[i] * PI180;
            v[i * 3] = std::cos(phi) * std::cos(lambda);
            v[i * 3 + 1] = std::cos(phi) * std::sin(lambda);
            v[i * 3 + 2] = std::sin(phi);
        }
    });
    CornerShift<3>(v.data(), ok.data(), w, h, false, buffers).run(sign);
    const double *moved = buffers.moved.data();
    over_rows(w, keepLast - keepFirst, [&](long first, long last) {
        for (long i = (keepFirst + first) * w; i < (keepFirst + last) * w; i++) {
            if (!ok[i]) continue;
            const double x = moved[i * 3], y = moved[i * 3 + 1], z = moved[i * 3 + 2];
            const double norm = std::sqrt(x * x + y * y);
            double phi = std::atan2(z, norm) / PI180;
            if (lat[i] > 90) phi += 180;
            else if (lat[i] < -90) phi -= 180;
            lat[i] = (float)phi;
            // A point on the pole keeps its longitude.
            if (norm > 0)
                lon[i] = (float)same_turn(
                    lon[i], lon[i] + gryvane::remainder_360(std::atan2(y, x) / PI180 - lon[i]), continued);
        }
    });
    const long kept = keepFirst * w;
    clamp_usable(lat + kept, lon + kept, ok.data() + kept, (keepLast - keepFirst) * w, (int32_t)w,
                 (int32_t)(keepLast - keepFirst));
}

// Rows a point's shift reads on either side of its own: the steps to the neighbouring rows
// and the scan breaks next to them.
constexpr long kReach = 2;

// The shift of a large array in bands of rows on the workers, each band copied with the
// rows it reads around it into buffers its thread keeps (small enough for the cache and
// never faulted in again), instead of working arrays of the whole array's size. Neighbour
// rows are taken from copies made before any band writes, so that every band reads the
// original values, as the whole-array shift does; the results are the same. False when the
// array is too wide for such bands.
bool shift_in_bands(float *lat, float *lon, long w, long h, int sign) {
    // A quarter of a scan's points where the rows are narrow enough: each thread's buffers
    // are faulted in once, and a band stays below the size whose shift would itself go to
    // the workers.
    const long band = std::max(8 * kReach, kScanPoints / 4 / w - 2 * kReach);
    if ((band + 2 * kReach) * w >= kScanPoints || h <= band) return false;
    const long n = w * h;
    const bool continued = continued_pair(lat, lon, n);
    // Rows [b - reach, b + reach) around every inner band edge b, before any band moves.
    const long bands = (h + band - 1) / band, edgeRows = 2 * kReach;
    std::vector<float> edges[2];
    for (std::vector<float> &e : edges) e.resize((size_t)(bands * edgeRows * w));
    for (long k = 1; k < bands; k++)
        for (long q = 0; q < edgeRows; q++) {
            const long row = std::min(k * band - kReach + q, h - 1);
            std::copy(lat + row * w, lat + (row + 1) * w, edges[0].begin() + (k * edgeRows + q) * w);
            std::copy(lon + row * w, lon + (row + 1) * w, edges[1].begin() + (k * edgeRows + q) * w);
        }
    gryvane::parallel_blocks(bands, 1, [&](long first, long last) {
        thread_local std::vector<float> part[2];
        for (long k = first; k < last; k++) {
            const long r0 = k * band, r1 = std::min(h, r0 + band);
            const long from = std::max(0L, r0 - kReach), to = std::min(h, r1 + kReach);
            for (int a = 0; a < 2; a++) {
                const float *src = a ? lon : lat;
                std::vector<float> &p = part[a];
                p.resize((size_t)((to - from) * w));
                for (long row = from; row < to; row++) {
                    const float *line = row < r0   ? edges[a].data() + (k * edgeRows + row - (r0 - kReach)) * w
                                        : row < r1 ? src + row * w
                                                   : edges[a].data() + ((k + 1) * edgeRows + kReach + row - r1) * w;
                    std::copy(line, line + w, p.begin() + (row - from) * w);
                }
            }
            shift_rows(part[0].data(), part[1].data(), w, to - from, sign, continued, r0 - from, r1 - from);
            std::copy(part[0].begin() + (r0 - from) * w, part[0].begin() + (r1 - from) * w, lat + r0 * w);
            std::copy(part[1].begin() + (r0 - from) * w, part[1].begin() + (r1 - from) * w, lon + r0 * w);
        }
    });
    return true;
}

void halfpixel(float *lat, float *lon, int32_t w, int32_t h, int sign) {
    if (!MISC_OPTIONS.halfPixel || !lat || !lon || w < 1 || h < 1 || (w < 2 && h < 2)) return;
    const long n = count_of(w, h);
    if (n >= kScanPoints && gryvane::swath_fast() && shift_in_bands(lat, lon, w, h, sign)) return;
    const bool continued = continued_pair(lat, lon, n);
    shift_rows(lat, lon, w, h, sign, continued, 0, h);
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
    if (!MISC_OPTIONS.halfPixel || !values || w < 1 || h < 1 || (w < 2 && h < 2)) return;
    // One array alone: the same corners in plain degrees, longitudes stepped the short way
    // round the date line.
    const long n = count_of(w, h);
    std::vector<double> v(values, values + n);
    std::vector<uint8_t> ok((size_t)n);
    const float limit = kind == 0 ? 180.0f : 360.0f;
    for (long i = 0; i < n; i++) ok[i] = std::fabs(values[i]) <= limit;
    ShiftBuffers buffers;
    CornerShift<1>(v.data(), ok.data(), w, h, kind != 0, buffers).run(-1);
    const double *moved = buffers.moved.data();
    const bool continued = kind != 0 && continued_longitudes(values, ok.data(), n);
    for (long i = 0; i < n; i++)
        if (ok[i]) values[i] = (float)(kind == 0 ? moved[i] : same_turn(values[i], moved[i], continued));
    clamp_usable(kind == 0 ? values : nullptr, kind == 0 ? nullptr : values, ok.data(), n, w, h);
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
    if (!GEOMETRY.lonShifted && GEOMETRY.lonShift == 0) {
        // The granule's own longitudes lie within -180 .. 180: a position of a box written
        // past 180 or -180 is taken there before it is looked for among them.
        if (longitude && std::fabs(*longitude) > 180) *longitude = std::remainder(*longitude, 360.0);
        return;
    }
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
