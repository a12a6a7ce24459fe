// Switch and stage clock of the swath engine's fast paths.
#include "modis/swath_parallel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "modis/modis.h"

namespace gryvane {

namespace {
bool fast = true;
}  // namespace

SwathStageTimes swath_times;

void set_swath_fast(bool on) { fast = on; }
bool swath_fast() { return fast; }

double swath_clock() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

namespace {

// Rounds of a worker's watch for the next call (a few tenths of a millisecond).
constexpr int kWatch = 20000;

void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// Worker threads kept between calls, idle on a condition variable. One call at a time uses
// them; a call made meanwhile (from a job, or from another thread) starts its own threads.
struct Workers {
    std::mutex lock;
    std::condition_variable wake, done;
    long started = 0;  // detached; they serve until the process ends
    bool starting = false;
    void (*job)(void *) = nullptr;
    void *context = nullptr;
    // Changed under the lock; atomic so that a watch can read them without it.
    std::atomic<unsigned long> generation{0};
    std::atomic<long> finished{0};
    long wanted = 0, taken = 0;

    void serve() {
        unsigned long seen = 0;
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            // The calls of one job follow each other closely: a worker watches for the next
            // one a little while before it sleeps, since waking a sleeping thread takes
            // about a tenth of a millisecond on a virtual machine.
            if (generation == seen) {
                held.unlock();
                for (int spin = 0; spin < kWatch && generation.load(std::memory_order_acquire) == seen; spin++)
                    spin_pause();
                held.lock();
            }
            wake.wait(held, [&] { return generation != seen; });
            seen = generation;
            if (taken >= wanted) continue;  // the call has closed, or has enough workers
            taken++;
            void (*const run)(void *) = job;
            void *const with = context;
            held.unlock();
            run(with);
            held.lock();
            if (++finished == taken) done.notify_all();
        }
    }

    // Starts workers up to `count`, one after another; each joins the call open when it
    // comes up. False when there are none.
    bool start(long count) {
        for (;;) {
            {
                std::lock_guard<std::mutex> held(lock);
                if (started >= count) return true;
            }
            try {
                std::thread([this] { serve(); }).detach();
            } catch (const std::system_error &) {
                std::lock_guard<std::mutex> held(lock);
                return started > 0;
            }
            std::lock_guard<std::mutex> held(lock);
            started++;
        }
    }
};

std::atomic<bool> workersBusy{false};

// Never destroyed: idle workers simply end with the process. Missing workers are started
// by a thread of their own while the call goes on: on a virtual machine a thread takes a
// few tenths of a millisecond to start, which the caller then spends working.
Workers *workers_for(long helpers) {
    static Workers *const kept = new Workers;
    {
        std::lock_guard<std::mutex> held(kept->lock);
        if (kept->started >= helpers || kept->starting) return kept;
        kept->starting = true;
    }
    try {
        std::thread([helpers] {
            kept->start(helpers);
            std::lock_guard<std::mutex> held(kept->lock);
            kept->starting = false;
        }).detach();
        return kept;
    } catch (const std::system_error &) {
    }
    const bool any = kept->start(helpers);
    std::lock_guard<std::mutex> held(kept->lock);
    kept->starting = false;
    return any ? kept : nullptr;
}

}  // namespace

bool run_on_workers(long helpers, void (*job)(void *), void *context) {
    bool idle = false;
    if (helpers < 1 || !workersBusy.compare_exchange_strong(idle, true)) return false;
    Workers *w = workers_for(helpers);
    if (!w) {
        workersBusy = false;
        return false;
    }
    {
        std::lock_guard<std::mutex> held(w->lock);
        w->job = job, w->context = context;
        // Workers still starting join while the call is open.
        w->wanted = helpers;
        w->taken = 0, w->finished = 0;
        w->generation++;
    }
    w->wake.notify_all();
    // Close the call, even when this thread's share throws: workers waking from then on
    // stay out of it, and the ones in it are waited for before the job's frame goes.
    auto close = [w] {
        std::unique_lock<std::mutex> held(w->lock);
        w->wanted = w->taken;
        // The last workers mostly finish within moments of this thread: watched for before
        // sleeping, as the workers watch for calls.
        if (w->finished != w->taken) {
            const long taken = w->taken;  // closed: no worker joins any more
            held.unlock();
            for (int spin = 0; spin < kWatch && w->finished.load(std::memory_order_acquire) != taken; spin++)
                spin_pause();
            held.lock();
        }
        w->done.wait(held, [&] { return w->finished == w->taken; });
        w->job = nullptr, w->context = nullptr;
        workersBusy = false;
    };
    try {
        job(context);
    } catch (...) {
        close();
        throw;
    }
    close();
    return true;
}

bool transform_reentrant(ProjectionTransform f) { return gctp_output_transform_reentrant(f); }

namespace {

constexpr long kInverseRun = 16;
constexpr long kInverseBand = 16;
constexpr double kInverseTolerance = 1e-8;

// The quadratic through (0, a), (1/2, m), (1, b): a + t (slope + t curve). Every caller
// takes these two terms, so that a value is the same wherever it is computed.
double slope_of(double a, double m, double b) { return 4 * m - 3 * a - b; }
double curve_of(double a, double m, double b) { return 2 * a + 2 * b - 4 * m; }

// The last cell of the run of a row of n cells that starts at c0.
long run_end(long c0, long n) { return std::min(c0 + kInverseRun, n - 1); }

struct RowPoint {
    ProjectionTransform inverse;
    double ox, xs, y;
    double *lon, *lat;
    uint8_t *status;
    void exact(long c) const {
        lon[c] = lat[c] = 0;
        status[c] = inverse(ox + c / xs, y, &lon[c], &lat[c]) != 0;
    }
};

// Cells (c0, c1] of the run of a row that starts at c0, the value at c0 in place.
void run_inverses(const RowPoint &p, long c0, long n) {
    double *lon = p.lon, *lat = p.lat;
    uint8_t *status = p.status;
    const long c1 = run_end(c0, n), len = c1 - c0;
    if (len < 1) return;
    p.exact(c1);
    if (len < 8) {
        for (long c = c0 + 1; c < c1; c++) p.exact(c);
        return;
    }
    const long mid = c0 + len / 2, q1 = c0 + len / 4, q3 = c0 + 3 * len / 4;
    p.exact(mid), p.exact(q1), p.exact(q3);
    bool smooth = !status[c0] && !status[c1] && !status[mid] && !status[q1] && !status[q3];
    // The quadratic runs through the middle node only when it lies half-way.
    smooth = smooth && 2 * (mid - c0) == len;
    auto at = [&](const double *v, long c) {
        return through_three(v[c0], v[mid], v[c1], (double)(c - c0) / len);
    };
    for (long q : {q1, q3})
        smooth = smooth && std::fabs(at(lon, q) - lon[q]) <= kInverseTolerance &&
                 std::fabs(at(lat, q) - lat[q]) <= kInverseTolerance;
    for (long c = c0 + 1; c < c1; c++) {
        if (c == mid || c == q1 || c == q3) continue;
        if (!smooth) {
            p.exact(c);
            continue;
        }
        lon[c] = at(lon, c), lat[c] = at(lat, c), status[c] = 0;
    }
}

}  // namespace

double through_three(double a, double m, double b, double t) {
    return a + t * (slope_of(a, m, b) + t * curve_of(a, m, b));
}

void row_inverses(ProjectionTransform inverse, double ox, double xs, double y, long n,
                  double *lon, double *lat, uint8_t *status) {
    const RowPoint p{inverse, ox, xs, y, lon, lat, status};
    if (n < 1) return;
    p.exact(0);
    for (long c0 = 0; c0 + 1 < n; c0 += kInverseRun) run_inverses(p, c0, n);
}

OutputInverses::OutputInverses(ProjectionTransform inverse, double ox, double xs, double oy,
                               double ys, long n)
    : inverse_(inverse), ox_(ox), xs_(xs), oy_(oy), ys_(ys), n_(std::max(n, 0L)) {
    for (Row *r : {&low_, &middle_, &high_}) r->resize(n_);
    for (std::vector<double> *v : {&lonSlope_, &lonCurve_, &latSlope_, &latCurve_}) v->resize((size_t)n_);
    smooth_.resize((size_t)(n_ / kInverseRun + 1));
}

void OutputInverses::Row::resize(long n) {
    lon.resize((size_t)n), lat.resize((size_t)n), status.resize((size_t)n);
}

double OutputInverses::row_y(long j) const { return oy_ + j / ys_; }

void OutputInverses::exact_row(long j, double *lon, double *lat, uint8_t *status) const {
    row_inverses(inverse_, ox_, xs_, row_y(j), n_, lon, lat, status);
}

void OutputInverses::prepare_band(long b) {
    if (band_ == b) return;
    const long j0 = b * kInverseBand;
    if (band_ >= 0 && band_ + 1 == b) std::swap(low_, high_);  // the last band's top row
    else exact_row(j0, low_.lon.data(), low_.lat.data(), low_.status.data());
    exact_row(j0 + kInverseBand / 2, middle_.lon.data(), middle_.lat.data(), middle_.status.data());
    exact_row(j0 + kInverseBand, high_.lon.data(), high_.lat.data(), high_.status.data());
    band_ = b;
    for (long c = 0; c < n_; c++) {
        const double a = low_.lon[c], m = middle_.lon[c], e = high_.lon[c];
        lonSlope_[c] = slope_of(a, m, e), lonCurve_[c] = curve_of(a, m, e);
        const double u = low_.lat[c], v = middle_.lat[c], w = high_.lat[c];
        latSlope_[c] = slope_of(u, v, w), latCurve_[c] = curve_of(u, v, w);
    }
    // The inverse at the quarter rows of a run's last column, which starts the next run.
    struct Shared {
        long c = -1;
        int status = 0;
        double lon = 0, lat = 0;
    } shared[2];
    // A run takes the quadratic across the band where the inverse at its quarter rows agrees
    // with it, at the run's ends, quarters and middle.
    for (long k = 0, c0 = 0; c0 + 1 < n_; k++, c0 += kInverseRun) {
        const long c1 = run_end(c0, n_), len = c1 - c0;
        bool smooth = len >= 8 && 2 * (len / 2) == len;
        // Longitudes jump by a turn where rows cross the date line: a column whose rows lie
        // on both sides anywhere in the run is not taken across the band.
        for (long c = c0; smooth && c <= c1; c++)
            smooth = !low_.status[c] && !middle_.status[c] && !high_.status[c] &&
                     std::fabs(low_.lon[c] - middle_.lon[c]) < M_PI &&
                     std::fabs(middle_.lon[c] - high_.lon[c]) < M_PI;
        const long cols[5] = {c0, c0 + len / 4, c0 + len / 2, c0 + 3 * len / 4, c1};
        for (int q = 0; smooth && q < 2; q++) {
            const long j = j0 + (q ? 3 * kInverseBand / 4 : kInverseBand / 4);
            const double t = q ? 0.75 : 0.25;
            const double y = row_y(j);
            Shared &kept = shared[q];
            for (long c : cols) {
                double lon = 0, lat = 0;
                int status = 0;
                if (kept.c == c) status = kept.status, lon = kept.lon, lat = kept.lat;
                else status = inverse_(ox_ + c / xs_, y, &lon, &lat);
                if (c == c1) kept = {c, status, lon, lat};
                smooth = status == 0 &&
                         std::fabs(low_.lon[c] + t * (lonSlope_[c] + t * lonCurve_[c]) - lon) <= kInverseTolerance &&
                         std::fabs(low_.lat[c] + t * (latSlope_[c] + t * latCurve_[c]) - lat) <= kInverseTolerance;
                if (!smooth) break;
            }
        }
        smooth_[(size_t)k] = smooth;
    }
}

void OutputInverses::row(long j, double *lon, double *lat, uint8_t *status) {
    if (n_ < 1) return;
    const long b = j >= 0 ? j / kInverseBand : -1, in = j - b * kInverseBand;
    if (b < 0) {
        exact_row(j, lon, lat, status);
        return;
    }
    // A band's first row starts the band (rows in order are the common case), so that it is
    // computed once.
    if (in == 0 || in == kInverseBand / 2) {
        if (b != band_ && in != 0) {
            exact_row(j, lon, lat, status);
            return;
        }
        prepare_band(b);
        const Row &r = in == 0 ? low_ : middle_;
        std::copy(r.lon.begin(), r.lon.end(), lon);
        std::copy(r.lat.begin(), r.lat.end(), lat);
        std::copy(r.status.begin(), r.status.end(), status);
        return;
    }
    prepare_band(b);
    const double t = (double)in / kInverseBand;
    // Every cell from the quadratic first, then the runs where it does not hold, in order: a
    // run of row_inverses starts from the value in place at its first cell.
    {
        const double *a = low_.lon.data(), *s = lonSlope_.data(), *q = lonCurve_.data();
        for (long c = 0; c < n_; c++) lon[c] = a[c] + t * (s[c] + t * q[c]);
        const double *u = low_.lat.data(), *v = latSlope_.data(), *w = latCurve_.data();
        for (long c = 0; c < n_; c++) lat[c] = u[c] + t * (v[c] + t * w[c]);
        std::fill(status, status + n_, (uint8_t)0);
    }
    const RowPoint p{inverse_, ox_, xs_, row_y(j), lon, lat, status};
    for (long k = 0, c0 = 0; c0 + 1 < n_; k++, c0 += kInverseRun) {
        if (smooth_[(size_t)k]) continue;
        if (c0 == 0) p.exact(0);
        run_inverses(p, c0, n_);
    }
    if (n_ == 1) p.exact(0);
}

// ---- Map build: allocation, scans and the fill ----

void fill_values(uint16_t *m, size_t n, uint16_t v) {
    if (!fast || n < (1u << 20)) {
        std::fill(m, m + n, v);
        return;
    }
    // Page faults of a fresh block cost more than the writes: spread them.
    parallel_blocks((long)n, 1 << 18, [&](long first, long last) { std::fill(m + first, m + last, v); });
}

bool map_entry_bounds(const uint16_t *refi, const uint16_t *refj, long cells, long *minRow,
                      long *maxRow, long *minCol, long *maxCol) {
    struct Box {
        long r0 = 999999, r1 = -1, c0 = 999999, c1 = -1;
    };
    auto scan = [&](long first, long last, Box &b) {
        for (long i = first; i < last; i++) {
            if (refi[i] == 65535) continue;
            b.r0 = std::min<long>(b.r0, refi[i]), b.r1 = std::max<long>(b.r1, refi[i]);
            b.c0 = std::min<long>(b.c0, refj[i]), b.c1 = std::max<long>(b.c1, refj[i]);
        }
    };
    Box all;
    if (!fast || cells < (1 << 20)) {
        scan(0, cells, all);
    } else {
        std::mutex lock;
        parallel_blocks(cells, 1 << 18, [&](long first, long last) {
            Box b;
            scan(first, last, b);
            std::lock_guard<std::mutex> hold(lock);
            all.r0 = std::min(all.r0, b.r0), all.r1 = std::max(all.r1, b.r1);
            all.c0 = std::min(all.c0, b.c0), all.c1 = std::max(all.c1, b.c1);
        });
    }
    *minRow = all.r0, *maxRow = all.r1, *minCol = all.c0, *maxCol = all.c1;
    return all.r1 >= 0;
}

}  // namespace gryvane
