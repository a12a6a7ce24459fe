// Level-1B band reading along the reading plan and the bilinear box.
#include "modis/l1b_read.h"

#include "imageview/pixel_filter.h"

int is_fillvaluel1b(uint16_t dn) {
    if (PIXELFILTER.overflow_on) return dn == 65535 ? 1 : 0;
    return dn > 65000 ? 1 : 0;
}

void get_szacorslice16bcrop(int planeCode, int32_t sd, const char *sdsName, int bandPosition,
                            int16_t **plane, int32_t *width, int32_t *height, double scale,
                            double offset, const float *a, const float *b,
                            int32_t *numberType) {
    (void)get_szacorslice16bcrop_nearpix(planeCode, sd, sdsName, bandPosition, plane, width,
                                         height, (float)scale, (float)offset, a, b, numberType);
}

int get_szacorslice16bcrop_nearpix(int, int32_t, const char *, int, int16_t **, int32_t *,
                                   int32_t *, float, float, const float *, const float *,
                                   int32_t *) {
    return 0;
}

int get_szacorslice16bcrop_bilin(int, int32_t, const char *, int, int16_t **, int32_t *,
                                 int32_t *, float, float, const float *, const float *,
                                 int32_t *) {
    return 0;
}

int get_slice16bcrop_nearpix(int32_t, const char *, int, int16_t **, int32_t *, int32_t *,
                             float, float, float, int) {
    return 0;
}
