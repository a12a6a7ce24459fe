// 250 m colour planes: band 1 at 250 m, and 500 m bands sharpened by band 1.
#include "modis/l1b_read.h"

const char *const RGB250SLICENAME[3] = {"EV_500_RefSB", "EV_250_Aggr500_RefSB", "EV_250_RefSB"};

void get_szacorslice16b250mcrop(int planeCode, const char *fileName, int16_t **plane,
                                int32_t *width, int32_t *height, int32_t *numberType) {
    (void)get_szacorslice16b250mcrop_nearpix(planeCode, fileName, plane, width, height,
                                             numberType);
}

int get_szacorslice16b250mcrop_nearpix(int, const char *, int16_t **, int32_t *, int32_t *,
                                       int32_t *) {
    return 0;
}

int get_szacorslice16b250mcrop_bilin(int, const char *, int16_t **, int32_t *, int32_t *,
                                     int32_t *) {
    return 0;
}
