// Masks built from file data into PIXELFILTER: the filter-file mask of the pixel-filter
// conditions, and the overflow and solar-zenith masks of a level-1B granule.
#pragma once

#include <cstdint>

// Rebuilds filter_mask from the conditions; no mask while condition 0 has no name.
void BUILD_PIXELFILTER();
// Saturation mask of the open level-1B granule, built once per granule while overflow_on is set.
void load_over_mask();
// Solar-zenith mask of the open granule while solar_on is set; tells the user when none results.
void load_solar_mask();
void load_solar_maskdoit();

namespace gryvane {

// One filter-condition test: v is the stored value read unsigned in the data's own width, c the
// condition's value cut to that width, e its expected value (0: none), test_code 100e+10n+l.
bool filter_test_passes(uint32_t v, uint32_t c, uint32_t e, int32_t test_code);

}  // namespace gryvane
