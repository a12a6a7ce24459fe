// Switch, stage clock and large blocks of the swath engine's fast paths.
#include "modis/swath_parallel.h"

#include <sys/mman.h>

#include <chrono>
#include <cstdlib>

#include "modis/modis.h"

namespace gryvane {

namespace {
bool fast = true;
InverseCache kept;
void *keptBlock = nullptr;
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

void release_inverse_cache() {
    std::free(keptBlock);
    keptBlock = nullptr;
    kept = InverseCache{};
}

InverseCache *begin_inverse_cache(long width, long height, double ox, double oy, double xs,
                                  double ys, ProjectionTransform inverse) {
    release_inverse_cache();
    if (width < 1 || height < 1 || !inverse) return nullptr;
    const size_t n = (size_t)width * (size_t)height;
    keptBlock = large_block(n * (2 * sizeof(double) + 1));
    if (!keptBlock) return nullptr;
    kept.width = width, kept.height = height;
    kept.ox = ox, kept.oy = oy, kept.xs = xs, kept.ys = ys;
    kept.inverse = inverse;
    kept.generation = projection_generation();
    kept.lon = (double *)keptBlock, kept.lat = kept.lon + n;
    kept.status = (uint8_t *)(kept.lat + n);
    return &kept;
}

const InverseCache *cached_inverse(long width, long height, double ox, double oy, double xs,
                                   double ys, ProjectionTransform inverse) {
    const InverseCache &k = kept;
    if (!keptBlock || k.width != width || k.height != height || k.ox != ox || k.oy != oy ||
        k.xs != xs || k.ys != ys || k.inverse != inverse ||
        k.generation != projection_generation())
        return nullptr;
    return &kept;
}

}  // namespace gryvane
