// The worker threads of the swath engine: every block runs once, and a call returns only
// when all of its blocks are done, whether it has the kept workers or starts its own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
