// Switch, stage clock and large blocks of the swath engine's fast paths.
#include "modis/swath_parallel.h"

#include <sys/mman.h>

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

// Worker threads kept between calls, idle on a condition variable. One call at a time uses
// them; a call made meanwhile (from a job, or from another thread) starts its own threads.
struct Workers {
    std::mutex lock;
    std::condition_variable wake, done;
    long started = 0;  // detached; they serve until the process ends
    void (*job)(void *) = nullptr;
    void *context = nullptr;
    unsigned long generation = 0;
    long wanted = 0, taken = 0, finished = 0;

    void serve() {
        unsigned long seen = 0;
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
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
};

std::atomic<bool> workersBusy{false};

// Never destroyed: idle workers simply end with the process.
Workers *workers_for(long helpers) {
    static Workers *const kept = new Workers;
    std::lock_guard<std::mutex> held(kept->lock);
    for (; kept->started < helpers; kept->started++) {
        try {
            std::thread([] { kept->serve(); }).detach();
        } catch (const std::system_error &) {
            break;
        }
    }
    return kept->started ? kept : nullptr;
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
        w->wanted = std::min(helpers, w->started);
        w->taken = w->finished = 0;
        w->generation++;
    }
    w->wake.notify_all();
    // Close the call, even when this thread's share throws: workers waking from then on
    // stay out of it, and the ones in it are waited for before the job's frame goes.
    auto close = [w] {
        std::unique_lock<std::mutex> held(w->lock);
        w->wanted = w->taken;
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

void *large_block(size_t bytes) {
    constexpr size_t kHuge = 2 << 20;
    void *p = nullptr;
    if (bytes < kHuge) return std::malloc(bytes ? bytes : 1);
    const size_t rounded = (bytes + kHuge - 1) / kHuge * kHuge;
    if (posix_memalign(&p, kHuge, rounded) != 0) return nullptr;
    // Fewer page faults on first touch, which cost much more than the work here.
    madvise(p, rounded, MADV_HUGEPAGE);
    return p;
}

namespace {

constexpr long kInverseRun = 16;
constexpr double kInverseTolerance = 1e-8;

// The quadratic through (0, a), (1/2, m), (1, b) at t.
double through_three(double a, double m, double b, double t) {
    return a + t * ((4 * m - 3 * a - b) + t * (2 * a + 2 * b - 4 * m));
}

}  // namespace

void row_inverses(ProjectionTransform inverse, double ox, double xs, double y, long n,
                  double *lon, double *lat, uint8_t *status) {
    auto exact = [&](long c) {
        lon[c] = lat[c] = 0;
        status[c] = inverse(ox + c / xs, y, &lon[c], &lat[c]) != 0;
    };
    for (long c0 = 0; c0 < n; c0 += kInverseRun) {
        const long c1 = std::min(c0 + kInverseRun, n - 1), len = c1 - c0;
        if (c0 == 0) exact(0);
        if (len < 1) break;
        exact(c1);
        if (len < 8) {
            for (long c = c0 + 1; c < c1; c++) exact(c);
            continue;
        }
        const long mid = c0 + len / 2, q1 = c0 + len / 4, q3 = c0 + 3 * len / 4;
        exact(mid), exact(q1), exact(q3);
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
                exact(c);
                continue;
            }
            lon[c] = at(lon, c), lat[c] = at(lat, c), status[c] = 0;
        }
    }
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
