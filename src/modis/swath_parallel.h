// Fast paths of the swath engine: worker threads over pure numeric loops, and results one
// stage keeps for the next. They give the same maps and planes as the plain
// single-threaded path, which stays callable through the switch.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/large_block.h"
#include "proj/proj.h"

namespace gryvane {

// On by default; off runs the plain single-threaded path.
void set_swath_fast(bool on);
bool swath_fast();

// Seconds of the stages of the last map build.
struct SwathStageTimes {
    double fill = 0;        // swath walk into the grid (staging grid for map projections)
    double lookup = 0;      // staging lookup, auto-crop passes included
    double refinement = 0;  // accuracy refinement with the bilinear preparation
    double storage = 0;     // display cache, map storage and reading plan
    bool bandedFill = false;  // the fill ran in bands of grid rows on worker threads
};
extern SwathStageTimes swath_times;
double swath_clock();

// Runs job(context) on up to `helpers` kept worker threads beside the calling thread, which
// runs it too, and returns once every worker that took part is done. False (nothing run)
// when the workers are busy with another call or cannot be started.
bool run_on_workers(long helpers, void (*job)(void *), void *context);

// Runs f(first, last) over blocks of [0, n) on up to as many workers as the machine has
// cores; every worker is done before it returns. f must touch no shared state but the
// items of its own block.
template <typename F>
void parallel_blocks(long n, long block, F f) {
    if (n <= 0) return;
    unsigned cores = std::thread::hardware_concurrency();
    long workers = cores == 0 ? 1 : (long)std::min(cores, 16u);
    if (block < 1) block = 1;
    workers = std::min(workers, (n + block - 1) / block);
    std::atomic<long> next{0};
    auto run = [&]() {
        for (;;) {
            const long first = next.fetch_add(block);
            if (first >= n) return;
            f(first, std::min(first + block, n));
        }
    };
    if (workers <= 1) return run();
    // Kept workers: starting threads costs about as much as a band's whole work.
    if (run_on_workers(workers - 1, [](void *c) { (*(decltype(run) *)c)(); }, &run)) return;
    std::vector<std::thread> threads;
    for (long i = 1; i < workers; i++) {
        try {
            threads.emplace_back(run);
        } catch (const std::system_error &) {
            break;  // the workers started, and this thread, share the blocks
        }
    }
    run();
    for (std::thread &t : threads) t.join();
}


// Allocator of large working arrays: large_block's blocks, and elements left
// uninitialised by resize (every user writes them before reading), so that a fresh array
// is not cleared twice.
template <typename T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <typename U>
    LargeAllocator(const LargeAllocator<U> &) {}
    T *allocate(size_t n) {
        void *p = large_block(n * sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T *>(p);
    }
    void deallocate(T *p, size_t) { std::free(p); }
    template <typename U>
    void construct(U *p) {
        ::new ((void *)p) U;
    }
    template <typename U, typename... Args>
    void construct(U *p, Args &&...args) {
        ::new ((void *)p) U(std::forward<Args>(args)...);
    }
    bool operator==(const LargeAllocator &) const { return true; }
    bool operator!=(const LargeAllocator &) const { return false; }
};
template <typename T>
using large_vector = std::vector<T, LargeAllocator<T>>;

// The quadratic through (0, a), (1/2, m), (1, b) at t.
double through_three(double a, double m, double b, double t);

// True when the installed output transform may run on several threads at once.
bool transform_reentrant(ProjectionTransform f);

// Raw inverse results (radians; status 0 where the inverse gave one) of the cells
// c = 0 .. n-1 of an output row at x = ox + c / xs and y. The inverse runs exactly at every
// 16th cell and half-way between; the cells between take the quadratic through those three
// when the inverse at the quarters agrees with it within 1e-8 rad (under 7 cm on the earth),
// else every cell of the run is exact. Every path of the engine takes its positions from
// here, so that threads change no map.
void row_inverses(ProjectionTransform inverse, double ox, double xs, double y, long n,
                  double *lon, double *lat, uint8_t *status);

// The same for the rows j of an output grid at y = oy + j / ys, taken across bands of 16
// rows: rows 0, 8 and 16 of a band are rows of row_inverses; between them each run of 16
// cells takes the quadratic through those rows where the inverse at the quarter rows (at
// the run's ends, quarters and middle) agrees with it within 1e-8 rad and no column of the
// run crosses the date line within the band, else the run is a run of row_inverses. A
// row's values depend on nothing but its index, so that blocks of rows can go to any
// thread; rows in order cost least.
class OutputInverses {
public:
    OutputInverses(ProjectionTransform inverse, double ox, double xs, double oy, double ys, long n);
    void row(long j, double *lon, double *lat, uint8_t *status);

private:
    struct Row {
        std::vector<double> lon, lat;
        std::vector<uint8_t> status;
        void resize(long n);
    };
    double row_y(long j) const;
    void exact_row(long j, double *lon, double *lat, uint8_t *status) const;
    void prepare_band(long b);

    ProjectionTransform inverse_;
    double ox_, xs_, oy_, ys_;
    long n_;
    long band_ = -1;
    Row low_, middle_, high_;
    // The quadratic across the prepared band, per column: low + t (slope + t curve).
    std::vector<double> lonSlope_, lonCurve_, latSlope_, latCurve_;
    std::vector<uint8_t> smooth_;  // per run of the prepared band
};

// Projected geolocation corners of the bilinear members, computed once per build for the
// cells that the refined maps (mapW x mapH) name.
void prepare_bilinear_corners(const uint16_t *refi, const uint16_t *refj, long mapW, long mapH);
void release_bilinear_corners();

// ---- Map build: allocation, scans and the fill ----

// parallel_blocks in the fast path; one plain call of f(0, n) otherwise.
template <typename F>
void parallel_rows(long n, long block, F f) {
    if (swath_fast()) parallel_blocks(n, block, f);
    else if (n > 0) f(0, n);
}

// Sets n values of m to v, on worker threads in the fast path.
void fill_values(uint16_t *m, size_t n, uint16_t v);

// Smallest and largest row and column of the non-empty (not 65535) entries of a pair of
// maps; false when every entry is empty.
bool map_entry_bounds(const uint16_t *refi, const uint16_t *refj, long cells, long *minRow,
                      long *maxRow, long *minCol, long *maxCol);

}  // namespace gryvane
