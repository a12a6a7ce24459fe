// Direct swath fill: the geolocation of a swath walked as quadrilaterals into the LINEAR
// output grid (or a map projection's staging grid), from memory or, for 500 m and 250 m
// granules, from densified files streamed two rows at a time.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/app.h"
#include "app/numeric.h"
#include "modis/modis.h"
#include "modis/swath_parallel.h"
#include "modis/swath_walk.h"

namespace {

using gryvane::float_to_int;

int row_ratio(int32_t geoRows) {
    if (geoRows < 1) return 1;
    const int k = float_to_int<int>((double)TOWOMOD.dataHeight / geoRows + 0.5);
    return k < 1 ? 1 : k;
}

bool is_fine_type(int type) { return type == 1 || type == 2 || type == 4 || type == 7; }

struct Scan {
    const double *box;
    int border;
    int scanLast;
    const uint8_t *marks;
    bool banded = false;  // writes only grid rows [rowLo, rowHi)
    int rowLo = 0, rowHi = 0;
    double at = 0;  // where in its grid cell the refinement asks: 0 LINEAR, 0.5 staging
    bool unset = false;  // the maps are not yet empty: the walk empties them first
    // A box written past 180 or -180 takes longitudes in its own turn, from `west` on.
    bool turned = false;
    double west = -180;
};

// Rows [first, last) of the maps of INDEXCOMP emptied.
void empty_rows(long first, long last) {
    const IndexMapGrid &g = INDEXCOMP;
    const long W = g.width;
    std::fill(g.REFI + first * W, g.REFI + last * W, (uint16_t)65535);
    std::fill(g.REFJ + first * W, g.REFJ + last * W, (uint16_t)65535);
}

// The maps of INDEXCOMP emptied whole, when the walk does not empty them band by band.
void empty_maps(const Scan &s) {
    const IndexMapGrid &g = INDEXCOMP;
    if (!s.unset || !g.REFI || !g.REFJ || g.width < 1 || g.height < 1) return;
    const size_t cells = (size_t)g.width * (size_t)g.height;
    gryvane::fill_values(g.REFI, cells, 65535);
    gryvane::fill_values(g.REFJ, cells, 65535);
}

void fill_area(const Scan &s, bool over, int row, int col, int r1, int r2, int q1, int q2,
               int exact, const int rows[4], const int cols[4]) {
    if (s.banded) gryvane::fill_area_rows(over, row, col, r1, r2, q1, q2, exact, rows, cols, s.rowLo, s.rowHi);
    else if (over) fill_small_areaover(row, col, r1, r2, q1, q2, exact, rows, cols);
    else fill_small_area(row, col, r1, r2, q1, q2, exact, rows, cols);
}

// One piece of a quadrilateral: clipped, measured and written.
void fill_piece(const Scan &s, double latMin, double latMax, double lonMin, double lonMax,
                const float *la, const float *lo, int row, int col, int bin, bool whole = true) {
    gryvane::clip_to_grid(&latMin, &latMax, &lonMin, &lonMax);
    // A piece wholly beside the grid (one half of a pixel cut at a seam) writes nothing: its
    // clipped edges would cross.
    if (lonMin > lonMax || latMin > latMax) return;
    const float limit = FOV.limits ? FOV.limits[bin] : 0.0f;
    const double span = std::fabs(lonMax - lonMin);
    // The cosine is at most 1: a piece narrower than both limits passes both tests at any
    // finite latitude, and most do, so the cosine is taken only for the others.
    const bool narrow = span < limit && span < FOV.lonStepLimit && std::isfinite(latMax);
    const double x = narrow ? 0.0 : span * std::cos(latMax * PI180);
    if (!narrow && !check_pixelsize(x)) return;
    int r1, r2, q1, q2;
    gryvane::grid_index(latMin, latMax, lonMin, lonMax, &r1, &r2, &q1, &q2);
    // A pixel's longitudes widen as 1 / cos toward the pole: the column span allowed widens
    // with them, as from the piece's poleward edge.
    const double poleward = std::min(std::max(std::fabs(latMin), std::fabs(latMax)), 89.9);
    const double columns = FOV.maxColumnSpan / std::max(std::cos(poleward * PI180), 1e-3);
    if (!(r2 - r1 < FOV.maxRowSpan && q2 - q1 < columns)) return;
    // A pixel many cells large is written by the test of its own edges too: the trapeze of
    // its corner cells takes a pixel turned across the grid (round a pole) for another shape.
    if (x < limit && whole) {
        gryvane::fill_pixel_rows(row, col, r1, r2, q1, q2, la, lo, s.at, s.banded ? s.rowLo : INT_MIN,
                                 s.banded ? s.rowHi : INT_MAX);
        return;
    }
    // The corners of a piece cut at the date line lie on both sides of the grid: a piece is
    // written whole.
    const int exact = whole && (r2 - r1 > 9 || q2 - q1 > 9) ? 1 : 0;
    int rows[4] = {0, 0, 0, 0}, cols[4] = {0, 0, 0, 0};
    if (exact)
        for (int i = 0; i < 4; i++) compute_simple_index(la[i], lo[i], &rows[i], &cols[i]);
    if (x < limit) fill_area(s, false, row, col, r1, r2, q1, q2, exact, rows, cols);
    else if (FOV.fixedFactor == 0 && (latMax > 89 || latMax < -89))
        fill_area(s, true, row, col, r1, r2, q1, q2, exact, rows, cols);
}

using gryvane::around_pole;

// The cap of a pixel round a pole: every longitude from its corners to the pole, written
// only where no other pixel wrote (the refinement settles the cells by their pixels).
void fill_cap(const Scan &s, const float la[4], int row, int col) {
    double latMin, latMax;
    gryvane::min_max4(la[0], la[1], la[2], la[3], &latMin, &latMax);
    const bool north = latMax + latMin > 0;
    double a = north ? latMin : -90.0, b = north ? 90.0 : latMax;
    double lonMin = INDEXCOMP.lonMin, lonMax = INDEXCOMP.lonMax;  // every longitude, in the grid's turn
    gryvane::clip_to_grid(&a, &b, &lonMin, &lonMax);
    if (a > b || lonMin > lonMax) return;
    int r1, r2, q1, q2;
    gryvane::grid_index(a, b, lonMin, lonMax, &r1, &r2, &q1, &q2);
    const int none[4] = {0, 0, 0, 0};
    fill_area(s, true, row, col, r1, r2, q1, q2, 0, none, none);
}

// Column scan of one row pair: `t`/`g` hold row r, the next row follows at `width`.
void scan_row(const Scan &s, const float *t, const float *g, long width, int r) {
    for (long k = s.border; k <= s.scanLast - s.border; k++) {
        if (s.marks[k] || s.marks[k + 1]) continue;
        const int bin = std::min(float_to_int<int>((float)k * FOV.binFactor), 9);
        const long a = k, b = k + 1, c = width + k + 1, d = width + k;
        const float la[4] = {t[a], t[b], t[c], t[d]};
        float lo[4] = {g[a], g[b], g[c], g[d]};
        double latMin, latMax, lonMin, lonMax;
        gryvane::min_max4(lo[0], lo[1], lo[2], lo[3], &lonMin, &lonMax);
        // A pixel round a pole holds every longitude (its corners span more than half a
        // turn): its corners' own say nothing of whether it meets the box.
        const bool pole = lonMax - lonMin >= 180 && around_pole(lo);
        if (s.turned && !pole) {
            for (float &v : lo) v = (float)gryvane::longitude_in_turn(v, s.west);
            gryvane::min_max4(lo[0], lo[1], lo[2], lo[3], &lonMin, &lonMax);
        }
        gryvane::min_max4(la[0], la[1], la[2], la[3], &latMin, &latMax);
        if (latMax - latMin > FOV.latStepLimit) continue;
        if (latMin > s.box[3] || latMax < s.box[2]) continue;
        if (std::fabs(lonMax - lonMin) < 180 && !pole) {
            // A box of a turn or wider (a staging grid over a map's whole width and the
            // granule's own turn beside it) holds the pixel in each turn that meets it: a
            // pixel touching one edge of a whole turn touches the other too, and the cells
            // on both edges take it in the same order as the cells inside a turn do.
            for (double turn : {0.0, 360.0, -360.0}) {
                if (turn != 0 && s.box[1] - s.box[0] < 360 - 1e-9) break;
                if (lonMin + turn > s.box[1] || lonMax + turn < s.box[0]) continue;
                float at[4];
                for (int i = 0; i < 4; i++) at[i] = (float)(lo[i] + turn);
                fill_piece(s, latMin, latMax, lonMin + turn, lonMax + turn, la, at, r, (int)k, bin);
            }
            continue;
        }
        if (!pole && (lonMin > s.box[1] || lonMax < s.box[0])) continue;
        if (std::fabs(latMax) > 60 && pole) {
            fill_cap(s, la, r, (int)k);
        } else {
            // Across the date line (or the seam of the box's own turn): the quadrilateral
            // itself, its corners in the turn of its first one, on either side of the seam.
            float turn[4];
            for (int i = 0; i < 4; i++) turn[i] = (float)(lo[0] + gryvane::remainder_360((double)lo[i] - lo[0]));
            gryvane::min_max4(turn[0], turn[1], turn[2], turn[3], &lonMin, &lonMax);
            for (double shift : {0.0, 360.0, -360.0}) {
                const float at[4] = {(float)(turn[0] + shift), (float)(turn[1] + shift), (float)(turn[2] + shift),
                                     (float)(turn[3] + shift)};
                fill_piece(s, latMin, latMax, lonMin + shift, lonMax + shift, la, at, r, (int)k, bin);
            }
        }
    }
}

bool read_row(int fd, float *row, long width, long index) {
    const size_t bytes = sizeof(float) * (size_t)width;
    return gryvane::pread_fully(fd, row, bytes, (off_t)index * (off_t)bytes);
}

// Geolocation rows of a walk: in memory, or in the densified files (read on demand, the
// longitudes brought back as the serial walk brings them).
struct RowSource {
    const float *lat = nullptr, *lon = nullptr;
    int fdLat = -1, fdLon = -1;
    long width = 0;

    // Rows r and r + 1 of both (the second `width` after the first) at *t and *u; the file
    // rows go to the buffers. False when a file read fails.
    bool pair(long r, std::vector<float> &latBuf, std::vector<float> &lonBuf, const float **t,
              const float **u) const {
        if (lat) {
            *t = lat + r * width, *u = lon + r * width;
            return true;
        }
        latBuf.resize((size_t)(2 * width)), lonBuf.resize((size_t)(2 * width));
        for (long k = 0; k < 2; k++)
            if (!read_row(fdLat, latBuf.data() + k * width, width, r + k) ||
                !read_row(fdLon, lonBuf.data() + k * width, width, r + k))
                return false;
        COMPUTE_GEOMETRY_ADJUST(lonBuf.data(), (int32_t)(2 * width));
        *t = latBuf.data(), *u = lonBuf.data();
        return true;
    }
};

bool walk_rows_banded(const RowSource &src, const Scan &s, long first, long last, bool overlap,
                      int dir, bool *readFailed);

// A densified file mapped whole for reading, when it holds `bytes`: its rows are then read
// in place, without a copy or a system call each.
class MappedRows {
public:
    MappedRows(int fd, size_t bytes) {
        struct stat st {};
        if (fd < 0 || bytes == 0 || fstat(fd, &st) != 0 || (size_t)st.st_size < bytes) return;
        void *p = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) at_ = p, bytes_ = bytes;
    }
    ~MappedRows() {
        if (at_) munmap(at_, bytes_);
    }
    MappedRows(const MappedRows &) = delete;
    MappedRows &operator=(const MappedRows &) = delete;
    const float *rows() const { return (const float *)at_; }

private:
    void *at_ = nullptr;
    size_t bytes_ = 0;
};

int walk_files(const gryvane::SwathGeolocation &g, Scan s, uint8_t *marks, bool overlap,
               int dir) {
    TempFileNames &m = MISCFILES;
    const int made = create_tmp_files(ATMCOR.productType);
    if (made < 0) return 0;
    if (made == 1 && !COMPUTE_GEOMETRY_INTERPOLATION(g.ratio, g.lat, g.lon, g.w, g.h)) return 0;
    const long D = (long)g.w * g.ratio + 1, fileRows = (long)g.h * g.ratio + 1;
    const int fdLat = m.curLatFile ? open(m.curLatFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
    const int fdLon = m.curLonFile ? open(m.curLonFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
    std::vector<float> lat((size_t)2 * D), lon((size_t)2 * D);
    s.scanLast = (int)std::min<long>(s.scanLast, D - 2);
    const long last = std::min<long>(g.last, fileRows - 1);
    bool ok = fdLat >= 0 && fdLon >= 0;
    RowSource src;
    src.fdLat = fdLat, src.fdLon = fdLon, src.width = D;
    const size_t fileBytes = sizeof(float) * (size_t)D * (size_t)fileRows;
    const MappedRows mappedLat(ok ? fdLat : -1, fileBytes), mappedLon(ok ? fdLon : -1, fileBytes);
    // Longitudes brought back across the date line need a copy of their rows.
    if (mappedLat.rows() && mappedLon.rows() && GEOMETRY.lonShift == 0)
        src.lat = mappedLat.rows(), src.lon = mappedLon.rows();
    bool failed = false;
    const bool banded = ok && walk_rows_banded(src, s, g.first, last, overlap, dir, &failed);
    if (!banded) empty_maps(s);
    if (banded) ok = !failed;
    if (ok && !banded && g.first < last)
        ok = read_row(fdLat, lat.data(), D, g.first) && read_row(fdLon, lon.data(), D, g.first);
    if (ok && !banded) COMPUTE_GEOMETRY_ADJUST(lon.data(), (int32_t)D);
    for (long r = g.first; ok && !banded && r < last; r++) {
        ok = read_row(fdLat, lat.data() + D, D, r + 1) && read_row(fdLon, lon.data() + D, D, r + 1);
        if (!ok) break;
        COMPUTE_GEOMETRY_ADJUST(lon.data() + D, (int32_t)D);
        if (overlap) compute_bitjump(dir, marks, (int32_t)D, lat.data(), std::min<int32_t>(s.scanLast + 1, (int32_t)D - 1));
        scan_row(s, lat.data(), lon.data(), D, (int)r);
        std::copy(lat.begin() + D, lat.end(), lat.begin());
        std::copy(lon.begin() + D, lon.end(), lon.begin());
    }
    if (fdLat >= 0) close(fdLat);
    if (fdLon >= 0) close(fdLon);
    if (!ok) gryvane::report_tmp_failure(fdLat < 0 || !m.curLonFile ? m.curLatFile : m.curLonFile);
    return ok ? 1 : 0;
}

// Geolocation rows b and b + 1 brought to the data resolution: ratio + 1 rows of RW.
void resize_block(const float *src, long w, int ratio, long RW, float *dst) {
    resizeFLTCUT(src, dst, (int)w, 2, (int)RW, ratio, ratio);
    resizeFLTCUT(src + w, dst + (long)ratio * RW, (int)w, 1, (int)RW, 1, 1);
}

// Grid rows that quadrilaterals of the row pair at t (the next row at `width`) can write:
// row indexes are monotonic in latitude, so the pair's extreme latitudes bound them. False
// when a latitude is not a finite number.
bool reach_rows(const Scan &s, const float *t, const float *lons, long width, int *lo, int *hi) {
    const long k0 = s.border, k1 = s.scanLast - s.border + 1;
    if (k1 < k0) {
        *lo = 1, *hi = 0;
        return true;
    }
    // Without a branch per value: the test for numbers is taken once at the end.
    float a = t[k0], b = a;
    bool finite = true;
    for (long k = k0; k <= k1; k++) {
        const float u = t[k], v = t[width + k];
        finite = finite & std::isfinite(u) & std::isfinite(v);
        a = std::min(a, std::min(u, v)), b = std::max(b, std::max(u, v));
    }
    if (!finite) return false;
    // A pixel round a pole writes up to the pole. It has a longitude step beyond half a
    // turn: none has where the pair's longitudes span no more than that.
    float west = lons[k0], east = west;
    if (b > 60 || a < -60)
        for (long k = k0; k <= k1; k++) {
            west = std::min(west, std::min(lons[k], lons[width + k]));
            east = std::max(east, std::max(lons[k], lons[width + k]));
        }
    if ((b > 60 || a < -60) && !((double)east - west <= 180))
        for (long k = s.border; k <= s.scanLast - s.border; k++) {
            const float lo4[4] = {lons[k], lons[k + 1], lons[width + k + 1], lons[width + k]};
            const float la = std::max(std::fabs(t[k]), std::fabs(t[width + k]));
            if (!(la > 60) || (t[k] > 0 ? b == 90 : a == -90) || !around_pole(lo4)) continue;
            if (t[k] > 0) b = 90;
            else a = -90;
        }
    const IndexMapGrid &g = INDEXCOMP;
    double la = a, lb = b, u = 0, v = 0;
    gryvane::clip_to_grid(&la, &lb, &u, &v);
    int ra, rb, qa, qb;
    gryvane::grid_index(la, lb, 0, 0, &ra, &rb, &qa, &qb);
    *lo = std::max(std::min(ra, rb), 0), *hi = std::min(std::max(ra, rb), g.height - 1);
    return true;
}

// The walk of the row pairs [first, last) (rows at ratio 1, or the densified files) on
// worker threads: each writes its own band of grid rows and walks, in source order, every
// row pair that can reach the band, so that each cell sees the writes of the plain walk in
// the same order. False (nothing written) when the bands would repeat too much of the walk;
// *readFailed when a file row could not be read (the maps are then incomplete).
bool walk_rows_banded(const RowSource &src, const Scan &s, long first, long last, bool overlap,
                      int dir, bool *readFailed) {
    const long w = src.width, H = INDEXCOMP.height;
    *readFailed = false;
    if (!gryvane::swath_fast() || last - first < 64 || H < 64) return false;
    std::vector<int> lo((size_t)(last - first)), hi(lo.size());
    std::atomic<bool> finite{true}, read{true};
    gryvane::parallel_blocks(last - first, 64, [&](long a, long b) {
        std::vector<float> latBuf, lonBuf;
        for (long i = a; i < b; i++) {
            const float *t, *u;
            if (!src.pair(first + i, latBuf, lonBuf, &t, &u)) {
                read = false;
                return;
            }
            if (!reach_rows(s, t, u, w, &lo[i], &hi[i])) finite = false;
        }
    });
    if (!read) {
        *readFailed = true;
        return true;
    }
    if (!finite) return false;
    // Bands several times as high as a row pair reaches, so that few pairs are walked twice.
    long reach = 0, pairs = 0;
    for (size_t i = 0; i < lo.size(); i++)
        if (hi[i] >= lo[i]) reach += hi[i] - lo[i] + 1, pairs++;
    const long band = std::max({16L, H / 64, pairs ? 4 * reach / pairs : 0});
    long visits = 0;
    for (size_t i = 0; i < lo.size(); i++)
        if (hi[i] >= lo[i]) visits += hi[i] / band - lo[i] / band + 1;
    if (H < 2 * band || visits > 2 * (long)lo.size()) return false;
    gryvane::parallel_blocks(H, band, [&](long b0, long b1) {
        Scan own = s;
        std::vector<uint8_t> marks((size_t)std::max(s.scanLast, 0) + 3, 0);
        std::vector<float> latBuf, lonBuf;
        own.marks = marks.data();
        own.banded = true, own.rowLo = (int)b0, own.rowHi = (int)b1;
        // The band empties its own rows: their pages are touched by the thread that fills
        // them, just before it does.
        if (s.unset) empty_rows(b0, b1);
        for (long r = first; r < last; r++) {
            const long i = r - first;
            if (hi[i] < b0 || lo[i] >= b1) continue;
            const float *t, *u;
            if (!src.pair(r, latBuf, lonBuf, &t, &u)) {
                read = false;
                return;
            }
            if (overlap) compute_bitjump(dir, marks.data(), (int32_t)w, t, std::min<int32_t>(own.scanLast + 1, (int32_t)w - 1));
            scan_row(own, t, u, w, (int)r);
        }
    });
    *readFailed = !read;
    gryvane::swath_times.bandedFill = true;
    return true;
}

void walk_memory(const gryvane::SwathGeolocation &g, Scan s, uint8_t *marks, bool overlap,
                 int dir) {
    const long w = g.w, h = g.h;
    if (g.ratio == 1) {
        const long last = g.last >= h ? h - 2 : g.last;
        if (s.scanLast + 1 >= w) s.scanLast = (int)w - 2;
        RowSource src;
        src.lat = g.lat, src.lon = g.lon, src.width = w;
        bool failed = false;
        if (walk_rows_banded(src, s, std::max(g.first, 0), last, overlap, dir, &failed)) return;
        empty_maps(s);
        for (long r = std::max(g.first, 0); r < last; r++) {
            const float *t = g.lat + r * w, *u = g.lon + r * w;
            if (overlap) compute_bitjump(dir, marks, (int32_t)w, t, std::min<int32_t>(s.scanLast + 1, (int32_t)w - 1));
            scan_row(s, t, u, w, (int)r);
        }
        return;
    }
    // Reads stay inside the resized block: rows before (h - 1) x ratio, columns before
    // w x ratio - 1.
    empty_maps(s);
    const int k = g.ratio;
    const long RW = w * k;
    s.scanLast = (int)std::min<long>(s.scanLast, RW - 2);
    const long last = std::min<long>(g.last, (h - 1) * k);
    std::vector<float> lat((size_t)(k + 1) * RW), lon((size_t)(k + 1) * RW);
    long b = -1;
    const long first = std::max(g.first, 0);
    if (first % k != 0 && first < last) {
        b = first / k;
        resize_block(g.lat + b * w, w, k, RW, lat.data());
        resize_block(g.lon + b * w, w, k, RW, lon.data());
    }
    for (long r = first; r < last; r++) {
        if (r % k == 0) {
            b = r / k;
            resize_block(g.lat + b * w, w, k, RW, lat.data());
            resize_block(g.lon + b * w, w, k, RW, lon.data());
            if (overlap) compute_bitjump(dir, marks, (int32_t)RW, lat.data(), std::min<int32_t>(s.scanLast + 1, (int32_t)RW - 1));
        }
        const long at = (r - b * k) * RW;
        scan_row(s, lat.data() + at, lon.data() + at, RW, (int)r);
    }
}

// A grid of a whole turn whose cells' centres lie on both of its edges shows its first
// column's places again in its last. The fill reaches the first column from east of its
// meridian, as it reaches every other column, but the last one only from west of it (the
// box ends there): the last column takes the first one's pixels.
void repeat_first_column(const IndexMapGrid &g, uint16_t *refi, uint16_t *refj) {
    if (g.width < 2 || g.columnsCut == 1 || !refi || !refj) return;
    const double turn = (g.width - 1) * g.lonCell;
    if (std::fabs(turn - 360) > 1e-6 || std::fabs(g.lonMax - g.lonMin - 360) > 1e-6) return;
    for (long r = 0, W = g.width; r < g.height; r++) {
        refi[r * W + W - 1] = refi[r * W];
        refj[r * W + W - 1] = refj[r * W];
    }
}

}  // namespace

gryvane::SwathGeolocation gryvane::select_swath_geolocation(double factor, int step, const double *box) {
    const SatelliteFileState &a = ATMCOR;
    const int32_t dw = TOWOMOD.dataWidth, dh = TOWOMOD.dataHeight;
    SwathGeolocation g;
    g.lat = a.workLat, g.lon = a.workLon, g.w = a.workGeoWidth, g.h = a.workGeoHeight;
    g.ratio = row_ratio(g.h);
    compute_indi1indi2(&g.first, &g.last, factor, step > 0 ? step : g.ratio, box);
    const bool sizeOff = std::abs(g.h - dh) > 1 || std::abs(g.w - dw) > 1;
    const bool fileFits = a.fileGeoWidth == dw && a.fileGeoHeight == dh;
    if (sizeOff && (fileFits || g.h == 0) && a.fileLat) {
        g.lat = a.fileLat, g.lon = a.fileLon, g.w = a.fileGeoWidth, g.h = a.fileGeoHeight;
        g.ratio = row_ratio(g.h);
        g.first = 0, g.last = dh;
        g.fileOwn = true;
        clear_FOV();
    }
    BilinearPixelState &B = BILINPIXEL;
    if (B.owned) clear_BILINPIXEL();
    // The fills take quadrilaterals of pixel corners, and the densification of finer data
    // takes off a half-pixel shift: the file's centres move onto their corners as the work
    // lattice does. The record owns them until the next fill or the granule's close.
    float *la = nullptr, *lo = nullptr;
    int32_t W = 0, H = 0;
    // The centres a lattice of the pixels' own corners was made from.
    const float *centreLat = nullptr, *centreLon = nullptr;
    if (g.ratio == 1) own_pixel_positions(g.lat, g.w, g.h, &centreLat, &centreLon);
    if (g.fileOwn && (g.ratio == 1 || (is_fine_type(a.productType) && g.ratio >= 2)) &&
        corner_lattice(g.lat, g.lon, g.w, g.h, &la, &lo, &W, &H)) {
        if (g.ratio == 1 && W == g.w + 1 && H == g.h + 1) centreLat = g.lat, centreLon = g.lon;
        g.lat = la, g.lon = lo, g.w = W, g.h = H;
        B.owned = 1;
    }
    B.latitudes = g.lat, B.longitudes = g.lon;
    B.centreLat = centreLat, B.centreLon = centreLon;
    B.geoRows = g.h, B.geoColumns = g.w;
    B.rowsPerGeoRow = g.ratio;
    if (is_fine_type(a.productType) && g.ratio >= 2) {
        B.geoRows = g.h * g.ratio + 1;
        B.geoColumns = g.w * g.ratio + 1;
    }
    return g;
}

int gryvane::walk_swath(const SwathGeolocation &g, const double box[4], int border,
                        int scanLast, bool linear, bool unset) {
    Scan s{box, std::max(border, 0), scanLast, nullptr};
    s.unset = unset;
    // The geolocation made continuous across the date line holds longitudes past 180 too:
    // a box of a whole turn or less takes them in its own turn (a box wider than a turn,
    // as they come, in each turn that meets them).
    const double across = box[1] - box[0];
    s.turned = box[0] < -180 || box[1] > 180 || (GEOMETRY.lonShifted != 0 && across < 360 + 1e-6);
    s.west = (box[0] + box[1]) / 2 - 180;
    if (!g.lat || !g.lon || g.w < 2 || g.h < 2) {
        empty_maps(s);
        return 1;
    }
    const int type = g.ratio == 1 ? 77 : ATMCOR.productType;
    const bool overlap = !is_on_pole();
    const int dir = COMPUTE_BJUMP(g.lat, g.w, g.h);
    std::vector<uint8_t> marks((size_t)std::max(scanLast, 0) + 3, 0);
    s.marks = marks.data();
    s.at = linear ? 0.0 : 0.5;
    if (is_fine_type(type) && g.ratio >= 2) return walk_files(g, s, marks.data(), overlap, dir);
    walk_memory(g, s, marks.data(), overlap, dir);
    return 1;
}

bool gryvane::around_pole(const float lo[4]) {
    // Its longitude steps, each taken the short way, add up to a whole turn.
    double turn = 0;
    for (int i = 0; i < 4; i++) {
        const double d = (double)lo[(i + 1) % 4] - lo[i];
        turn += gryvane::remainder_360(d);
    }
    return std::fabs(turn) > 180;
}

int coarselinearprojectiondirect(int, int) {
    // The walk empties the maps, band by band.
    if (!gryvane::linear_output_grid(true, true)) return 0;
    ReprojectionState &t = TOWOMOD;
    int32_t gw = 0, gh = 0;
    double dx = 0, dy = 0;
    set_onekm_geometry(&gw, &gh, &dx, &dy);
    const double factor = gh > 0 ? std::max(1.0, (double)t.dataHeight / gh) : 1.0;
    const gryvane::SwathGeolocation g = gryvane::select_swath_geolocation(factor, 0);
    // The last quadrilateral walked names the last data column: a corner lattice densified
    // reaches a column or two past it.
    const long reach = (long)g.w * g.ratio;
    const long scanWidth = std::min<long>(reach, t.dataWidth) - 1;
    if (reach < t.dataWidth) {
        std::printf("WARNING ###################################   POSSIBLE ERROR %d %d\n",
                    (int)reach, t.dataWidth);
        std::fflush(stdout);
    }
    compute_FOV(g.lat, g.lon, g.w, g.h, (int32_t)std::max<long>(scanWidth, 1));
    get_maximmum_vector();
    gryvane::SwathStageTimes &times = gryvane::swath_times;
    times = {};
    double t0 = gryvane::swath_clock();
    const int ok =
        gryvane::walk_swath(g, t.workBox, MISC_OPTIONS.noBorders, (int)scanWidth, true, true);
    times.fill = gryvane::swath_clock() - t0;
    if (!ok) {
        clear_IMAREFI();
        INDEXCOMP.REFI = INDEXCOMP.REFJ = nullptr;
        if (g.fileOwn) clear_FOV();
        return 0;
    }
    t0 = gryvane::swath_clock();
    ADJUST_ACCURACY(t.gridWidth, t.gridHeight, t.REFI, t.REFJ);
    repeat_first_column(INDEXCOMP, t.REFI, t.REFJ);
    // Cells coarser than the pixels take the pixel that holds their position, which may lie
    // in a border the fill left out: they stay empty as the border's own cells do.
    if (MISC_OPTIONS.noBorders > 0) {
        const long first = MISC_OPTIONS.noBorders, last = scanWidth - MISC_OPTIONS.noBorders;
        for (long i = 0, n = (long)t.gridWidth * t.gridHeight; i < n; i++) {
            const long c = t.REFJ[i] > 32767 ? 65536L - t.REFJ[i] : t.REFJ[i];
            if (t.REFI[i] != 65535 && (c < first || c > last)) t.REFI[i] = t.REFJ[i] = 65535;
        }
    }
    times.refinement = gryvane::swath_clock() - t0;
    t0 = gryvane::swath_clock();
    FILL_IMAINDEX(t.gridWidth, t.gridHeight, t.dataWidth, t.dataHeight, t.REFI, t.REFJ);
    const int stored = create_and_save_REFIJ(INDEXCOMP.columnsCut);
    INDEXCOMP.REFI = INDEXCOMP.REFJ = nullptr;
    if (g.fileOwn) clear_FOV();
    if (stored) gryvane::build_reading_plan();
    times.storage = gryvane::swath_clock() - t0;
    return stored ? 1 : 0;
}

void check_extreme_longitudes() {
    double *work = TOWOMOD.workBox;
    const double *req = TOWOMOD.requestedBox;
    if (work[1] - work[0] < 160) return;
    const SatelliteFileState &a = ATMCOR;
    const long w = a.workLon && a.workGeoWidth > 0 && a.workGeoHeight > 0 ? a.workGeoWidth : 0;
    const long h = w ? a.workGeoHeight : 0;
    // Longitudes in the box's own turn, which starts half a turn west of its middle: its
    // seam, where the data may continue beyond the box, plays the date line's part.
    const double west = (req[0] + req[1]) / 2 - 180, east = west + 360;
    double lo = 9999, hi = -9999;
    // The longitudes from a to b (a <= b) that lie in the box.
    auto take = [&](double from, double to) {
        if (to < req[0] || from >= req[1]) return;
        lo = std::min(lo, std::max(from, req[0]));
        hi = std::max(hi, std::min(to, req[1]));
    };
    // A pixel's edge holds the longitudes between its two ends, the short way: near a pole
    // the positions lie degrees apart, and an edge may run across a box edge, or across the
    // turn's seam (as every pixel round a pole does), with no position in between.
    auto edge = [&](double u, double v) {
        if (u > v) std::swap(u, v);
        if (v - u <= 180) {
            if (u < req[0] || v >= req[1]) take(u, v);
        } else {
            take(v, east), take(west, u);
        }
    };
    auto valid = [&](long i) { return std::fabs(a.workLat ? a.workLat[i] : 0.0f) <= 90 && std::isfinite(a.workLon[i]); };
    std::vector<double> above((size_t)w), row((size_t)w);
    for (long r = 0; r < h; r++) {
        for (long c = 0; c < w; c++) {
            const long i = r * w + c;
            const double v = gryvane::longitude_in_turn(a.workLon[i], west);
            row[(size_t)c] = v;
            if (v >= req[0] && v < req[1]) lo = std::min(lo, v), hi = std::max(hi, v);
            if (!valid(i)) continue;
            if (c > 0 && valid(i - 1)) edge(row[(size_t)c - 1], v);
            if (r > 0 && valid(i - w)) edge(above[(size_t)c], v);
        }
        std::swap(above, row);
    }
    if (hi > west + 180 && hi + 0.5 > east) hi = east;
    if (lo < west + 180 && lo - 0.5 < west) lo = west;
    work[0] = std::max(lo, req[0]), work[1] = std::min(hi, req[1]);
}

void compute_indi1indi2(int *first, int *last, double factor, int step, const double *box) {
    const int32_t dh = TOWOMOD.dataHeight;
    *first = 0, *last = dh;
    if (is_on_pole() || GEOMETRY.gridParams.code == 31) return;
    const double *req = box ? box : TOWOMOD.requestedBox;
    // A box that holds the granule's whole box reads every row: no corner of it lies on the
    // swath, and each of the four lookups would search the whole swath to say so.
    const GranuleGeometry &geo = GEOMETRY;
    const double west = geo.lonMin, east = geo.lonMax < geo.lonMin ? geo.lonMax + 360 : geo.lonMax;
    if (req[2] <= geo.latMin && req[3] >= geo.latMax && req[0] < req[1])
        for (double turn : {0.0, 360.0, -360.0, 720.0, -720.0})
            if (req[1] - req[0] >= 360 || (req[0] <= west + turn && east + turn <= req[1])) return;
    // The rows of the box's four corners: where the swath runs askew to the box, the
    // north-west or south-east corner lies beyond the rows of the other two. The corners
    // are looked for as places: a box written past 180 or -180 names the same ones as
    // written within them.
    const double w0 = std::remainder(req[0], 360.0), e0 = std::remainder(req[1], 360.0);
    const double corners[4][2] = {{req[2], w0}, {req[3], e0}, {req[3], w0}, {req[2], e0}};
    int rows[4] = {0, 0, 0, 0}, cols[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; k++)
        if (!get_MODIS_indexNS(corners[k][0], corners[k][1], &rows[k], &cols[k])) return;
    int r1 = *std::min_element(rows, rows + 4), r2 = *std::max_element(rows, rows + 4);
    const int columns = *std::max_element(cols, cols + 4) - *std::min_element(cols, cols + 4);
    int32_t w = 0, h = 0;
    float *la = nullptr, *lo = nullptr;
    set_geometry_arrays(&w, &h, &la, &lo);
    // The scans overlapping at the box's edges reach a few rows beyond, whichever way the
    // swath runs, and on the box's side within the granule too when the other side runs
    // past the granule's end.
    if (la && w > 0 && h > 1) {
        int margin = std::max((r2 - r1) / 4, columns / 4);
        if (margin == 0) margin = 4;
        r1 = std::max(r1 - margin, 0);
        r2 = std::min(r2 + margin, (int)dh);
    }
    if (r1 == r2) return;
    if (factor < 1) factor = 1;
    int f = float_to_int<int>(r1 / factor), l = float_to_int<int>(r2 * factor);
    f = std::max(f, 0);
    l = std::min(l, (int)dh);
    if (f > dh) return;
    if (step > 1) f = f / step * step;
    *first = f, *last = l;
}

int COMPUTE_GEOMETRY_INTERPOLATION(int ratio, const float *lat, const float *lon, int32_t w,
                                   int32_t h) {
    if (!lat || !lon || w < 1 || h < 1) return 0;
    const size_t n = (size_t)w * h;
    gryvane::large_vector<float> la(lat, lat + n), lo(lon, lon + n);
    const int32_t saved = GEOMETRY.lonShifted;
    GEOMETRY.lonShifted = 1;
    latitude_longitude_shiftsimple(la.data(), lo.data(), w, h);
    GEOMETRY.lonShifted = saved;
    const float *centreLat = nullptr, *centreLon = nullptr;
    if (own_pixel_positions(lat, w, h, &centreLat, &centreLon))
        return gryvane::densify_pixel_centres(MISCFILES.curLatFile, MISCFILES.curLonFile, ratio, w - 1, h - 1,
                                              centreLat, centreLon);
    return compute_geometry_interpolation(MISCFILES.curLatFile, MISCFILES.curLonFile, ratio, w,
                                          h, la.data(), lo.data());
}

void COMPUTE_GEOMETRY_ADJUST(float *lon, int32_t n) {
    const double shift = GEOMETRY.lonShift;
    if (shift == 0 || !lon) return;
    for (long i = 0; i < n; i++)
        if (lon[i] < -180 || lon[i] > 180) lon[i] = (float)(lon[i] - shift);
}
