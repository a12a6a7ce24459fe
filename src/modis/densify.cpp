// Densification of 1 km geolocation to 500 m or 250 m by two-dimensional natural cubic
// splines, one 10-line scan at a time, into raw float files or into memory.
#include "modis/modis.h"
#include "modis/swath_parallel.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr double kSixth = 0.16666666;  // the splines' own sixth, not 1/6

// Natural spline at unit knot spacing: second derivatives of n values.
void spline_unit(const double *y, int n, double *y2, std::vector<double> &u) {
    u.resize((size_t)n);
    u[0] = y2[0] = 0;
    for (int i = 1; i < n - 1; i++) {
        const double p = 0.5 * y2[i - 1] + 2;
        y2[i] = -0.5 / p;
        u[i] = (3 * (y[i + 1] - 2 * y[i] + y[i - 1]) - 0.5 * u[i - 1]) / p;
    }
    y2[n - 1] = 0;
    for (int i = n - 2; i >= 0; i--) y2[i] = y2[i] * y2[i + 1] + u[i];
}

double splint_unit(const double *y, const double *y2, int n, double at) {
    int k = (int)at;
    k = std::clamp(k, 0, n - 2);
    const double A = k + 1 - at, B = at - k;
    return A * y[k] + B * y[k + 1] + ((A * A * A - A) * y2[k] + (B * B * B - B) * y2[k + 1]) * kSixth;
}

// The elimination factors of spline_unit, which depend on the position alone: p of each
// position and the -0.5 / p it leaves in y2, made once for the longest spline asked.
struct SplineFactors {
    std::vector<double> p, f;
    void reach(int n) {
        if ((int)p.size() >= n) return;
        const int from = std::max<int>(1, (int)p.size());
        p.resize((size_t)n), f.resize((size_t)n);
        p[0] = f[0] = 0;
        for (int i = from; i < n; i++) {
            p[i] = 0.5 * f[i - 1] + 2;
            f[i] = -0.5 / p[i];
        }
    }
};

// spline_unit of L lines of n values side by side, each line's divisions independent of
// the others'. Each y2 holds the line's u until the back substitution turns it into the
// second derivatives: the factor that spline_unit keeps in y2 meanwhile is fa.f.
template <int L>
void spline_lines(double *const *y, int n, double *const *y2, const SplineFactors &fa) {
    for (int l = 0; l < L; l++) y2[l][0] = 0;
    for (int i = 1; i < n - 1; i++) {
        const double p = fa.p[i];
        for (int l = 0; l < L; l++) {
            const double *v = y[l];
            y2[l][i] = (3 * (v[i + 1] - 2 * v[i] + v[i - 1]) - 0.5 * y2[l][i - 1]) / p;
        }
    }
    for (int l = 0; l < L; l++) y2[l][n - 1] = 0;
    for (int i = n - 2; i >= 0; i--) {
        const double f = fa.f[i];
        for (int l = 0; l < L; l++) y2[l][i] = f * y2[l][i + 1] + y2[l][i];
    }
}

// One coarse array densified block by block; each block hands its fine rows (10a rows of
// `outWidth` floats, the extra column included when asked) to `emit`.
class Densifier {
public:
    Densifier(const float *v, int32_t w, int32_t h, int a, bool extraColumn)
        : v_(v), w_(w), h_(h), a_(a), extra_(extraColumn),
          outWidth_(a * w + (extraColumn ? 1 : 0)) {}

    int32_t out_width() const { return outWidth_; }

    // Position of fine row m of a block among the block's 12 knot rows.
    double row_position(int m) const {
        double y = 1.0 / (2 * a_) + (double)(m + 2) / a_;
        if (a_ == 2) y += -0.5;
        return y;
    }

    // Fine rows of the block starting at coarse row r (10a rows). Every value of the
    // working arrays and of `fine` is written before it is read.
    void block(int32_t r, gryvane::large_vector<float> &fine) {
        const int W1 = w_ + 1;
        Scratch &s = scratch();
        std::vector<double> &grid = s.grid;
        std::vector<float> &rows = s.rows;
        grid.resize(12 * (size_t)W1);
        rows.resize(12 * (size_t)w_);
        // Coarse rows r..r+9; rows past the granule continue its last step.
        const int32_t have = std::min<int32_t>(10, h_ - r);
        for (int k = 0; k < 10; k++) {
            float *dst = rows.data() + (size_t)(k + 1) * w_;
            for (int c = 0; c < w_; c++) {
                if (k < have) {
                    dst[c] = v_[(long)(r + k) * w_ + c];
                } else {
                    const float last = v_[(long)(r + have - 1) * w_ + c];
                    const float step = have >= 2 ? last - v_[(long)(r + have - 2) * w_ + c] : 0.0f;
                    dst[c] = last + (float)(k - have + 1) * step;
                }
            }
        }
        for (int c = 0; c < w_; c++) {
            rows[c] = 2.0f * rows[(size_t)w_ + c] - rows[2 * (size_t)w_ + c];
            rows[11 * (size_t)w_ + c] = 2.0f * rows[10 * (size_t)w_ + c] - rows[9 * (size_t)w_ + c];
        }
        for (int k = 0; k < 12; k++) {
            const float *src = rows.data() + (size_t)k * w_;
            double *g = grid.data() + (size_t)k * W1;
            for (int c = 0; c < w_; c++) g[c] = src[c];
            if (k == 0 || k == 11)
                g[w_] = w_ >= 2 ? 2.0 * g[w_ - 1] - g[w_ - 2] : g[w_ - 1];
            else
                g[w_] = w_ >= 2 ? 2.0f * src[w_ - 1] - src[w_ - 2] : src[w_ - 1];
        }
        // Column splines through the 12 rows.
        std::vector<double> &column = s.column, &columnY2 = s.columnY2, &columnValues = s.columnValues;
        column.resize(12);
        columnY2.resize(12 * (size_t)W1);
        columnValues.resize(12 * (size_t)W1);
        // Phase weights hold where x / a is exact at every fine point: a of 1, 2 or 4.
        const bool fast = gryvane::swath_fast() && (a_ == 1 || a_ == 2 || a_ == 4);
        if (fast) {
            s.factors.reach(std::max(12, W1));
            for (int c = 0; c < W1; c++) {
                double *values = columnValues.data() + (size_t)c * 12, *y2 = columnY2.data() + (size_t)c * 12;
                for (int k = 0; k < 12; k++) values[k] = grid[(size_t)k * W1 + c];
                spline_lines<1>(&values, 12, &y2, s.factors);
            }
        } else {
            for (int c = 0; c < W1; c++) {
                for (int k = 0; k < 12; k++) column[k] = grid[(size_t)k * W1 + c];
                spline_unit(column.data(), 12, columnY2.data() + (size_t)c * 12, s.u);
                std::copy(column.begin(), column.end(), columnValues.begin() + (size_t)c * 12);
            }
        }
        const int rowsOut = 10 * a_;
        fine.resize((size_t)rowsOut * outWidth_);
        if (fast) {
            fine_rows_four_at_a_time(s, W1, fine.data());
            return;
        }
        std::vector<double> &line = s.line, &lineY2 = s.lineY2;
        line.resize((size_t)W1);
        lineY2.resize((size_t)W1);
        for (int m = 0; m < rowsOut; m++) {
            const double y = row_position(m);
            for (int c = 0; c < W1; c++)
                line[c] = splint_unit(columnValues.data() + (size_t)c * 12,
                                      columnY2.data() + (size_t)c * 12, 12, y);
            spline_unit(line.data(), W1, lineY2.data(), s.u);
            float *out = fine.data() + (size_t)m * outWidth_;
            const int n = a_ * w_;
            for (int x = 0; x < n; x++)
                out[x] = (float)splint_unit(line.data(), lineY2.data(), W1, (double)x / a_);
            if (extra_) out[n] = n >= 2 ? 2.0f * out[n - 1] - out[n - 2] : out[n - 1];
        }
    }

private:
    // Working arrays of a thread's blocks, kept between blocks: fresh ones would be faulted
    // in again for every scan.
    struct Scratch {
        std::vector<double> grid, column, columnY2, columnValues, line, lineY2, u;
        std::vector<float> rows;
        SplineFactors factors;
    };

    // The fine rows of a block four at a time, from the column splines: each row's knots
    // from the column splines at its position, the row's spline, its fine points. A fine
    // point lies a whole multiple of 1/a past its knot, so its weights are those of its
    // phase at every knot. The operations and their order are those of spline_unit and
    // splint_unit: the same floats.
    void fine_rows_four_at_a_time(Scratch &s, int W1, float *fine) {
        constexpr int L = 4;
        const int rowsOut = 10 * a_, n = a_ * w_;
        s.line.resize((size_t)L * W1);
        s.lineY2.resize((size_t)L * W1);
        double A[4], B[4], CA[4], CB[4];
        for (int q = 0; q < a_; q++) {
            const double at = (double)q / a_;
            A[q] = 1 - at, B[q] = at;
            CA[q] = A[q] * A[q] * A[q] - A[q], CB[q] = B[q] * B[q] * B[q] - B[q];
        }
        const double *values = s.columnValues.data(), *valuesY2 = s.columnY2.data();
        for (int m0 = 0; m0 < rowsOut; m0 += L) {
            const int count = std::min(L, rowsOut - m0);
            double *lines[L], *linesY2[L];
            for (int j = 0; j < count; j++) {
                const int m = m0 + j;
                const double y = row_position(m);
                const int k = std::clamp((int)y, 0, 10);
                const double a = k + 1 - y, b = y - k, ca = a * a * a - a, cb = b * b * b - b;
                double *line = lines[j] = s.line.data() + (size_t)j * W1;
                linesY2[j] = s.lineY2.data() + (size_t)j * W1;
                for (int c = 0; c < W1; c++) {
                    const double *v = values + (size_t)c * 12 + k, *v2 = valuesY2 + (size_t)c * 12 + k;
                    line[c] = a * v[0] + b * v[1] + (ca * v2[0] + cb * v2[1]) * kSixth;
                }
            }
            if (count == L) spline_lines<L>(lines, W1, linesY2, s.factors);
            else
                for (int j = 0; j < count; j++) spline_lines<1>(lines + j, W1, linesY2 + j, s.factors);
            for (int j = 0; j < count; j++) {
                const double *line = lines[j], *y2 = linesY2[j];
                float *out = fine + (size_t)(m0 + j) * outWidth_;
                for (int k = 0; k < w_; k++)
                    for (int q = 0; q < a_; q++)
                        out[k * a_ + q] =
                            (float)(A[q] * line[k] + B[q] * line[k + 1] + (CA[q] * y2[k] + CB[q] * y2[k + 1]) * kSixth);
                if (extra_) out[n] = n >= 2 ? 2.0f * out[n - 1] - out[n - 2] : out[n - 1];
            }
        }
    }
    static Scratch &scratch() {
        thread_local Scratch kept;
        return kept;
    }

    const float *v_;
    int32_t w_, h_;
    int a_;
    bool extra_;
    int32_t outWidth_;
};

// The coarse positions as unit vectors, one array per axis. Latitude and longitude are no
// smooth functions of the lattice where a scan crosses the date line or comes near a pole
// (its longitudes there turn through any angle from one pixel to the next): the splines of
// such a scan run through the three axes instead, which are smooth everywhere.
struct UnitAxes {
    std::vector<float> axis[3];
    UnitAxes(const float *lat, const float *lon, size_t n) {
        for (std::vector<float> &a : axis) a.resize(n);
        for (size_t i = 0; i < n; i++) {
            const double phi = lat[i] * PI180, lambda = lon[i] * PI180;
            axis[0][i] = (float)(std::cos(phi) * std::cos(lambda));
            axis[1][i] = (float)(std::cos(phi) * std::sin(lambda));
            axis[2][i] = (float)std::sin(phi);
        }
    }
};

// Whether the coarse rows [r0, r1) reach beyond 60 degrees or hold longitudes more than
// half a turn apart.
bool needs_axes(const float *lat, const float *lon, int32_t w, int32_t r0, int32_t r1) {
    float west = lon[(size_t)r0 * w], east = west;
    for (size_t i = (size_t)r0 * w; i < (size_t)r1 * w; i++) {
        if (std::fabs(lat[i]) > 60) return true;
        west = std::min(west, lon[i]), east = std::max(east, lon[i]);
    }
    return east - west > 180;
}

// Fine points of the three axes back to latitudes (into x) and longitudes (into y).
void positions_of_axes(float *x, float *y, const float *z, size_t n) {
    for (size_t i = 0; i < n; i++) {
        const double a = x[i], b = y[i];
        x[i] = (float)(std::atan2((double)z[i], std::sqrt(a * a + b * b)) / PI180);
        y[i] = (float)(std::atan2(b, a) / PI180);
    }
}

// Densifies both arrays into their open files, a x height + 1 rows of a x width + 1 values
// each; -1 when both were written, else the index of the file that failed. A scan's fine
// rows move onto their pixel corners together, so that the shift works on positions rather
// than on one coordinate at a time. Scans depend on nothing but their own coarse rows and
// their place in the files is known beforehand: each is written there as soon as it is
// made, on whichever worker made it, so that only one scan per thread is held in memory.
int densify_to_files(const int fd[2], const float *lat, const float *lon, int32_t w, int32_t h,
                      int a) {
    const int32_t W = Densifier(lat, w, h, a, true).out_width();
    std::vector<int32_t> starts;
    for (int32_t r = 0; r < h; r += 10)
        if (r + 1 != h) starts.push_back(r);
    std::vector<uint8_t> spherical(starts.size());
    bool anySpherical = false;
    for (size_t b = 0; b < starts.size(); b++)
        anySpherical |= spherical[b] = needs_axes(lat, lon, w, starts[b], std::min(h, starts[b] + 10));
    const UnitAxes axes(lat, lon, anySpherical ? (size_t)w * (size_t)h : 0);
    // A short last block keeps only the fine rows of its own coarse rows.
    auto rows_of = [&](long b) { return std::min<long>(10L * a, (long)a * (h - starts[b])); };
    long written = 0;
    for (long b = 0; b < (long)starts.size(); b++) written += rows_of(b);
    std::vector<float> lastTwo[2];
    std::atomic<int> failed{-1};
    const size_t rowBytes = sizeof(float) * (size_t)W;
    gryvane::parallel_rows((long)starts.size(), 1, [&](long first, long last) {
        thread_local gryvane::large_vector<float> fine[3];
        Densifier d[2] = {Densifier(lat, w, h, a, true), Densifier(lon, w, h, a, true)};
        Densifier u[3] = {Densifier(axes.axis[0].data(), w, h, a, true), Densifier(axes.axis[1].data(), w, h, a, true),
                          Densifier(axes.axis[2].data(), w, h, a, true)};
        for (long b = first; b < last && failed.load(std::memory_order_relaxed) < 0; b++) {
            if (spherical[b]) {
                for (int k = 0; k < 3; k++) u[k].block(starts[b], fine[k]);
                positions_of_axes(fine[0].data(), fine[1].data(), fine[2].data(), fine[0].size());
            } else {
                d[0].block(starts[b], fine[0]);
                d[1].block(starts[b], fine[1]);
            }
            shift_all_halfpixel(fine[0].data(), fine[1].data(), W, 10 * a);
            const long rows = rows_of(b);
            const off_t at = (off_t)a * starts[b] * (off_t)rowBytes;
            for (int k = 0; k < 2; k++) {
                if (!gryvane::pwrite_fully(fd[k], fine[k].data(), rowBytes * (size_t)rows, at)) {
                    int none = -1;
                    failed.compare_exchange_strong(none, k);
                    return;
                }
                if (b + 1 == (long)starts.size()) {
                    const float *tail = fine[k].data() + (size_t)(rows - 2) * W;
                    lastTwo[k].assign(tail, tail + 2 * (size_t)W);
                }
            }
        }
    });
    if (failed.load() >= 0) return failed.load();
    if (written < 2) return 0;
    // One fine row beyond the last: the lower corners of the last fine row, a step on from
    // them as the last scan was densified (on the sphere where it was: stepped on as
    // numbers, latitudes and longitudes there would land far from the swath).
    const long total = (long)a * h + 1;
    std::vector<float> extra[3];
    if (spherical.back()) {
        const UnitAxes tail(lastTwo[0].data(), lastTwo[1].data(), lastTwo[0].size());
        for (int k = 0; k < 3; k++) {
            extra[k].resize((size_t)W);
            for (int32_t c = 0; c < W; c++) extra[k][c] = 2.0f * tail.axis[k][(size_t)W + c] - tail.axis[k][c];
        }
        positions_of_axes(extra[0].data(), extra[1].data(), extra[2].data(), (size_t)W);
    } else {
        for (int k = 0; k < 2; k++) {
            extra[k].resize((size_t)W);
            for (int32_t c = 0; c < W; c++) extra[k][c] = 2.0f * lastTwo[k][(size_t)W + c] - lastTwo[k][c];
        }
    }
    for (int k = 0; k < 2; k++)
        for (long row = written; row < total; row++)
            if (!gryvane::pwrite_fully(fd[k], extra[k].data(), rowBytes, (off_t)row * (off_t)rowBytes)) return k;
    return -1;
}

void densify_in_memory(const float *v, float **array, int a, int32_t w, int32_t h,
                       int32_t *aw, int32_t *ah) {
    *aw = a * w;
    *ah = a * h;
    *array = nullptr;
    if (!v || w < 1 || h < 2 || a < 1) return;
    const long total = (long)*aw * *ah;
    float *out = (float *)std::malloc(sizeof(float) * (size_t)total);
    if (!out) return;
    Densifier d(v, w, h, a, false);
    gryvane::large_vector<float> fine;
    for (int32_t r = 0; r < h; r += 10) {
        d.block(r, fine);
        const long first = 10L * a * (r / 10);
        const long rows = std::min<long>(10L * a, *ah - first);
        std::copy(fine.begin(), fine.begin() + rows * *aw, out + first * *aw);
    }
    *array = out;
}

// Positions continued past a pole or the date line back on the sphere's own ranges,
// which the shift keeps values within: a scan across the date line is then densified
// through unit vectors, one continued whole through its plain longitudes.
void on_the_sphere(float *lat, float *lon, size_t n) {
    for (size_t i = 0; i < n; i++) {
        if (!(std::fabs(lat[i]) <= 180.0f && std::fabs(lon[i]) <= 360.0f)) continue;
        if (lat[i] > 90) lat[i] -= 180;
        else if (lat[i] < -90) lat[i] += 180;
        if (std::fabs(lon[i]) > 180) lon[i] = (float)std::remainder((double)lon[i], 360.0);
    }
}

// Densifies a lattice of pixel centres (width x height, its last line and column beyond
// the pixels) into both files.
int densify_centre_lattice(const char *latFile, const char *lonFile, int a, int32_t width, int32_t height,
                           float *lat, float *lon) {
    const char *names[2] = {latFile, lonFile};
    int fd[2] = {-1, -1};
    bool ok = true;
    for (int k = 0; k < 2 && ok; k++) {
        fd[k] = gryvane::open_work_file(names[k]);
        ok = fd[k] >= 0 && ftruncate(fd[k], 0) == 0;
        if (!ok) gryvane::report_tmp_failure(names[k]);
    }
    const int failed = ok ? densify_to_files(fd, lat, lon, width, height, a) : -1;
    if (failed >= 0) {
        gryvane::report_tmp_failure(names[failed]);
        ok = false;
    }
    for (int k = 0; k < 2; k++)
        if (fd[k] >= 0) close(fd[k]);
    if (!ok) return 0;
    return 1;
}

// The centres and one more line and column beyond the last pixels, continued on the sphere:
// continued as numbers, latitudes and longitudes near a pole bend away from the scan, and
// the finer pixels between the last centres and the continued ones would follow them.
// Where a point is missing the extension of the coarse lattice stands.
void extend_on_the_sphere(float *lat, float *lon, float **outLat, float **outLon, int32_t w, int32_t h,
                          int32_t *W, int32_t *H) {
    add_one_column_line(lat, lon, outLat, outLon, w, h, W, H);
    if (*outLat == lat || *W != w + 1 || *H != h + 1) return;
    float *a = *outLat, *b = *outLon;
    const long W1 = *W;
    for (long r = 0; r < h; r++)
        gryvane::continued_on_the_sphere(a + r * W1 + w - 1, b + r * W1 + w - 1, 1, w, 1.0, a + r * W1 + w, b + r * W1 + w);
    for (long c = 0; c <= w; c++)
        gryvane::continued_on_the_sphere(a + (h - 1) * W1 + c, b + (h - 1) * W1 + c, W1, h, 1.0, a + h * W1 + c, b + h * W1 + c);
}

}  // namespace

int compute_geometry_interpolation(const char *latFile, const char *lonFile, int a,
                                   int32_t width, int32_t height, const float *latitudes,
                                   const float *longitudes) {
    if (!latitudes || !longitudes || width < 2 || height < 2 || (a != 2 && a != 4)) return 0;
    const size_t n = (size_t)width * height;
    gryvane::large_vector<float> lat(latitudes, latitudes + n), lon(longitudes, longitudes + n);
    on_the_sphere(lat.data(), lon.data(), n);
    unshift_all_halfpixel(lat.data(), lon.data(), width, height);
    return densify_centre_lattice(latFile, lonFile, a, width, height, lat.data(), lon.data());
}

bool gryvane::continued_on_the_sphere(const float *lat, const float *lon, long step, int available, double at,
                                     float *outLat, float *outLon) {
    const int k = std::min(4, available);
    if (k < 2) return false;
    double xs[4], axes[3][4];
    for (int j = 0; j < k; j++) {
        const float la = lat[-(long)j * step], lo = lon[-(long)j * step];
        if (!(std::fabs(la) <= 90.0f && std::fabs(lo) <= 360.0f)) return false;
        const double phi = la * PI180, lambda = lo * PI180;
        xs[j] = -j;
        axes[0][j] = std::cos(phi) * std::cos(lambda);
        axes[1][j] = std::cos(phi) * std::sin(lambda);
        axes[2][j] = std::sin(phi);
    }
    double u[3];
    for (int a = 0; a < 3; a++)
        if (nuag_regrescomphdf(xs, axes[a], k, std::min(2, k - 1), &at, &u[a], 1) != 1) return false;
    const double n = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (!(n > 0)) return false;
    *outLat = (float)(std::asin(std::clamp(u[2] / n, -1.0, 1.0)) / PI180);
    // In the turn of the last point: the lattice's longitudes may run on past 180.
    const double last = lon[0], v = std::atan2(u[1], u[0]) / PI180;
    *outLon = (float)(last + std::remainder(v - last, 360.0));
    return true;
}

int gryvane::densify_pixel_centres(const char *latFile, const char *lonFile, int a, int32_t width, int32_t height,
                                   const float *latitudes, const float *longitudes) {
    if (!latitudes || !longitudes || width < 2 || height < 2 || (a != 2 && a != 4)) return 0;
    const size_t n = (size_t)width * height;
    std::vector<float> lat(latitudes, latitudes + n), lon(longitudes, longitudes + n);
    // The lattice the corners were made from: the centres and one more line and column.
    float *la = nullptr, *lo = nullptr;
    int32_t W = 0, H = 0;
    extend_on_the_sphere(lat.data(), lon.data(), &la, &lo, width, height, &W, &H);
    if (la == lat.data()) return 0;
    on_the_sphere(la, lo, (size_t)W * H);
    const int done = densify_centre_lattice(latFile, lonFile, a, W, H, la, lo);
    std::free(la);
    std::free(lo);
    return done;
}

void compute_geometry_interpolation_latitude(const float *latitudes, float **array, int a,
                                             int32_t width, int32_t height,
                                             int32_t *arrayWidth, int32_t *arrayHeight) {
    densify_in_memory(latitudes, array, a, width, height, arrayWidth, arrayHeight);
}

void compute_geometry_interpolation_longitude(const float *longitudes, float **array, int a,
                                              int32_t width, int32_t height,
                                              int32_t *arrayWidth, int32_t *arrayHeight) {
    densify_in_memory(longitudes, array, a, width, height, arrayWidth, arrayHeight);
}
