// Built-in land mask: 2048 x 1024 cells, row 0 the southernmost, made from the Natural
// Earth 1:50m country polygons (CC0) by tools/landmask/make_landmask.
#include "photometer/photometer.h"

#include "overlay/overlay.h"

LandMask LANDMAP = {2048, 1024, 0, {
#include "photometer/landmask_data.inc"
}};

void swap_LANDMAP() {
    if (LANDMAP.swapped || !test_my_computer_data_type2()) return;
    long words = long(LANDMAP.width) * LANDMAP.height / 32;
    if (words < 0 || words > long(sizeof LANDMAP.bits / 4)) words = long(sizeof LANDMAP.bits / 4);
    for (long i = 0; i < words; i++) swap_integer(&LANDMAP.bits[i]);
    LANDMAP.swapped = 1;
}
