// Switch, stage clock and large blocks of the swath engine's fast paths.
#include "modis/swath_parallel.h"

#include <sys/mman.h>

#include <chrono>
#include <cstdlib>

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

}  // namespace gryvane
