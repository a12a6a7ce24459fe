// The built-in land mask in the machine's byte order.
#include "photometer/photometer.h"

#include "overlay/overlay.h"

void swap_LANDMAP() {
    if (LANDMAP.swapped || !test_my_computer_data_type2()) return;
    long words = long(LANDMAP.width) * LANDMAP.height / 32;
    if (words < 0 || words > long(sizeof LANDMAP.bits / 4)) words = long(sizeof LANDMAP.bits / 4);
    // The built-in mask is compiled in the machine's order already; this swaps one still in
    // big-endian words.
    for (long i = 0; i < words; i++) LANDMAP.bits[i] = __builtin_bswap32(LANDMAP.bits[i]);
    LANDMAP.swapped = 1;
}
