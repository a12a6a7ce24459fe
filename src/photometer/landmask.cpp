// Built-in land mask.
#include "photometer/photometer.h"

#include "overlay/overlay.h"

// Stand-in: no land is set until the mask data is built in.
LandMask LANDMAP = {2048, 1024, 0, {}};

void swap_LANDMAP() {
    if (LANDMAP.swapped || !test_my_computer_data_type2()) return;
    long words = long(LANDMAP.width) * LANDMAP.height / 32;
    if (words < 0 || words > long(sizeof LANDMAP.bits / 4)) words = long(sizeof LANDMAP.bits / 4);
    for (long i = 0; i < words; i++) swap_integer(&LANDMAP.bits[i]);
    LANDMAP.swapped = 1;
}
