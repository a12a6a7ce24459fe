// The earth icon and the built-in land mask: 2048 x 1024 cells, row 0 the southernmost,
// made from the Natural Earth 1:50m country polygons (CC0) by tools/landmask/make_landmask.
#include "app/map_records.h"

#include <cstddef>

LocationIcon SMALLICON = {};

namespace {

constexpr uint32_t kMaskWords[] = {
#include "app/landmask_data.inc"
};
static_assert(sizeof kMaskWords == sizeof LandMask::bits, "the mask holds 2048 x 1024 bits");

// The mask with its words already in the machine's byte order, made by the compiler: a
// start then writes none of its 64 pages, and a run that never reads it never loads them.
constexpr LandMask machine_order_mask() {
    LandMask m{2048, 1024, 0, {}};
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    for (std::size_t i = 0; i < sizeof kMaskWords / 4; i++) m.bits[i] = __builtin_bswap32(kMaskWords[i]);
    m.swapped = 1;
#else
    for (std::size_t i = 0; i < sizeof kMaskWords / 4; i++) m.bits[i] = kMaskWords[i];
#endif
    return m;
}

}  // namespace

LandMask LANDMAP = machine_order_mask();
