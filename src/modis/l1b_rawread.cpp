// Level-1B band reading on the swath grid and 250 m planes over the whole swath.
#include "modis/l1b_read.h"

SwathGridPlane RAW = {0, 0, nullptr, 0};

int get_szacorsliceRAW16b(int, int32_t, const char *, int, float, float, const float *,
                          const float *, int, int) {
    return 0;
}

int get_RAW16b(int32_t, const char *, int, int, int) { return 0; }

int get_szacorsliceRAW16b250m(int, const char *, int16_t **, int, int) { return 0; }

int get_RAW16b250m(int, const char *, int16_t **, int, int) { return 0; }

int get_sdsslicebyname250m(int, const char *, int32_t *, int32_t *, int32_t *, int32_t *,
                           int16_t **) {
    return 0;
}
