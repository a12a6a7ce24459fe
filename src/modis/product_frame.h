// Steps shared by the derived-product builders: the walk along the reading plan and the
// resampled plane taken out of the reprojection state.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "modis/modis.h"

namespace gryvane::products {

// Calls f(index in the compact plane, swath row, swath column) for every pixel that the
// reading plan marks as needed, in plan order.
template <typename F>
void walk_plan(int32_t rows, F f) {
    const ReprojectionState &t = TOWOMOD;
    if (!t.plan_first || !t.plan_count || !t.plan_offset) return;
    const int32_t n = std::min(rows, t.dataHeight);
    for (int32_t r = 0; r < n; r++) {
        if (t.plan_first[r] == 65535) continue;
        const int32_t count = uint16_t(t.plan_count[r]);
        for (int32_t k = 0; k < count; k++) {
            const int64_t i = int64_t(t.plan_offset[r]) + k;
            if (i < 0 || i >= t.plan_total) break;
            f(size_t(i), r, int(t.plan_first[r]) + k);
        }
    }
}

// A compact 16-bit plane resampled onto the output grid (8421 where nothing lands); the
// caller owns the result; null when it could not be made.
int16_t *resample_compact(const int16_t *compact);

// Index maps of the projection in use for a product type; false for "No Projection".
bool build_product_index_maps(int productType);

}  // namespace gryvane::products
