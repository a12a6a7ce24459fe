// The worker threads of the swath engine: every block runs once, and a call returns only
// when all of its blocks are done, whether it has the kept workers or starts its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "modis/swath_parallel.h"

namespace {

// Runs parallel_blocks over n items and checks each was visited exactly once by the time
// it returns; `inner` > 0 makes every block run a call of its own over that many items.
bool covers_once(long n, long block, long inner = 0) {
    std::vector<std::atomic<int>> seen((size_t)n);
    std::atomic<bool> innerOk{true};
    gryvane::parallel_blocks(n, block, [&](long first, long last) {
        for (long i = first; i < last; i++) seen[(size_t)i]++;
        if (inner > 0 && !covers_once(inner, 3)) innerOk = false;
    });
    for (auto &s : seen)
        if (s.load() != 1) return false;
    return innerOk;
}

TEST(SwathWorkers, EveryBlockRunsOnceBeforeTheCallReturns) {
    const struct {
        long n, block;
    } cases[] = {{1, 1}, {7, 1}, {7, 100}, {1000, 8}, {100000, 64}, {100001, 1 << 18}};
    for (const auto &c : cases) EXPECT_TRUE(covers_once(c.n, c.block)) << c.n << " by " << c.block;
    // Back to back, so that workers still waking from one call meet the next.
    for (int k = 0; k < 2000; k++) ASSERT_TRUE(covers_once(64 + k % 7, 4)) << k;
}

TEST(SwathWorkers, WorkersStillStartingJoinTheOpenCall) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core";
    // In a process of its own (as ctest runs it) this is the first call: it starts the
    // workers while its own blocks run, and those that come up take the blocks left.
    std::mutex lock;
    std::set<std::thread::id> threads;
    gryvane::parallel_blocks(64, 1, [&](long, long) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::lock_guard<std::mutex> held(lock);
        threads.insert(std::this_thread::get_id());
    });
    EXPECT_GT(threads.size(), 1u);
    EXPECT_TRUE(covers_once(1000, 8));
}

TEST(SwathWorkers, CallsFromJobsAndFromOtherThreadsRunThemselves) {
    // A call made inside a job finds the workers busy and starts threads of its own.
    EXPECT_TRUE(covers_once(64, 4, 50));
    std::atomic<int> failures{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; t++)
        callers.emplace_back([&failures, t] {
            for (int k = 0; k < 200; k++)
                if (!covers_once(500 + t * 13 + k, 16)) failures++;
        });
    for (std::thread &c : callers) c.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(SwathWorkers, AThrowingBlockLeavesTheWorkersForTheNextCall) {
    // Only the calling thread's share may throw (a worker's would end the program); the
    // blocks take long enough for it to get some.
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> thrown{false};
    EXPECT_THROW(gryvane::parallel_blocks(64, 1, [&](long, long) {
                     std::this_thread::sleep_for(std::chrono::milliseconds(1));
                     if (std::this_thread::get_id() == caller && !thrown.exchange(true))
                         throw std::runtime_error("caller's block");
                 }),
                 std::runtime_error);
    // The kept workers are free again.
    std::atomic<int> runs{0};
    EXPECT_TRUE(gryvane::run_on_workers(1, [](void *c) { ++*(std::atomic<int> *)c; }, &runs));
    EXPECT_GE(runs.load(), 1);
    EXPECT_TRUE(covers_once(1000, 8));
}

}  // namespace

// ---- Output positions ----

// Spherical Lambert azimuthal equal-area inverse about (45 N, 10 E), metres in, radians out:
// smooth, with a longitude jump across the antimeridian and no answer on or beyond the rim
// of the disk (2R from the centre).
int laea_inverse(double x, double y, double *lon, double *lat) {
    const double R = 6370997, phi0 = 45 * M_PI / 180, lambda0 = 10 * M_PI / 180;
    const double rho = std::hypot(x, y);
    if (rho >= 2 * R) return 1;
    const double c = 2 * std::asin(rho / (2 * R));
    if (rho == 0) {
        *lon = lambda0, *lat = phi0;
        return 0;
    }
    *lat = std::asin(std::cos(c) * std::sin(phi0) + y * std::sin(c) * std::cos(phi0) / rho);
    *lon = std::remainder(lambda0 + std::atan2(x * std::sin(c), rho * std::cos(phi0) * std::cos(c) -
                                                                    y * std::sin(phi0) * std::sin(c)),
                          2 * M_PI);
    return 0;
}

TEST(OutputPositions, RowsAgreeWithTheInverseAndDependOnTheirIndexOnly) {
    // 1 km cells over a grid that reaches the antimeridian and the edge of the disk where the
    // inverse has no answer, so that runs fall back to exact values.
    const struct {
        double ox, oy, cell;
        long w, h;
        bool rim;  // reaches the rim: mostly exact values there
    } grids[] = {{-1.2e6, -0.9e6, 1000, 333, 203, false}, {1.2e6, 9.6e6, 1000, 400, 90, false},
                 {1.23e7, 0.3e7, 1000, 300, 70, true}, {-2.0e5, 1.0e5, 250, 97, 41, false}};
    for (const auto &g : grids) {
        const double xs = 1 / g.cell, ys = 1 / g.cell;
        std::vector<double> lon(g.w), lat(g.w), lon2(g.w), lat2(g.w);
        std::vector<uint8_t> status(g.w), status2(g.w);
        gryvane::OutputInverses forward(laea_inverse, g.ox, xs, g.oy, ys, g.w);
        std::vector<std::vector<double>> kept;
        long interpolated = 0, failed = 0;
        for (long j = 0; j < g.h; j++) {
            forward.row(j, lon.data(), lat.data(), status.data());
            for (long c = 0; c < g.w; c++) {
                double elon = 0, elat = 0;
                const int s = laea_inverse(g.ox + c / xs, g.oy + j / ys, &elon, &elat);
                ASSERT_EQ(status[c], s != 0) << j << " " << c;
                if (s) {
                    failed++;
                    continue;
                }
                EXPECT_NEAR(lon[c], elon, 2e-8) << g.ox << ": " << j << " " << c;
                EXPECT_NEAR(lat[c], elat, 2e-8) << g.ox << ": " << j << " " << c;
                interpolated += lon[c] != elon || lat[c] != elat;
            }
            kept.push_back(lon);
            kept.back().insert(kept.back().end(), lat.begin(), lat.end());
            if (j % 16 == 0) {
                // Rows 0 and 8 of a band are the rows of the one-row routine.
                gryvane::row_inverses(laea_inverse, g.ox, xs, g.oy + j / ys, g.w, lon2.data(),
                                      lat2.data(), status2.data());
                EXPECT_EQ(lon, lon2);
                EXPECT_EQ(lat, lat2);
            }
        }
        if (g.rim) {
            EXPECT_GT(failed, 0);
        } else {
            EXPECT_GT(interpolated, g.w * g.h / 2) << g.ox;
        }
        // Rows asked for backwards and one object per row: the same values.
        gryvane::OutputInverses backward(laea_inverse, g.ox, xs, g.oy, ys, g.w);
        for (long j = g.h - 1; j >= 0; j--) {
            gryvane::OutputInverses single(laea_inverse, g.ox, xs, g.oy, ys, g.w);
            for (gryvane::OutputInverses *o : {&backward, &single}) {
                o->row(j, lon2.data(), lat2.data(), status2.data());
                std::vector<double> both = lon2;
                both.insert(both.end(), lat2.begin(), lat2.end());
                ASSERT_EQ(both, kept[(size_t)j]) << g.ox << ": row " << j;
            }
        }
    }
}
