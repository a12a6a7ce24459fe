// Thermal, ice/water and vegetation composites of level-1B granules.
#include "app/journal.h"
#include "modis/composites.h"

// Stand-ins: the call is recorded and nothing is built.
int thermal_anomalieslevel1b(const char *fileName, unsigned char **red, unsigned char **green,
                             unsigned char **blue, int *, int *, int a, int b) {
    gryvane::note_call("thermal_anomalieslevel1b", gryvane::product_call_args(fileName, red, green, blue, a, b));
    return 0;
}

int thermal_anomalieslevel1bRAW(const char *fileName, unsigned char **red, unsigned char **green,
                                unsigned char **blue, int *, int *, int a, int b) {
    gryvane::note_call("thermal_anomalieslevel1bRAW", gryvane::product_call_args(fileName, red, green, blue, a, b));
    return 0;
}

int thermal_level1b(const char *fileName, unsigned char **red, unsigned char **green,
                    unsigned char **blue, int *, int *, int a, int b) {
    gryvane::note_call("thermal_level1b", gryvane::product_call_args(fileName, red, green, blue, a, b));
    return 0;
}

int thermal_level1bRAW(const char *fileName, unsigned char **red, unsigned char **green,
                       unsigned char **blue, int *, int *, int a, int b) {
    gryvane::note_call("thermal_level1bRAW", gryvane::product_call_args(fileName, red, green, blue, a, b));
    return 0;
}

int icewater_level1b(const char *fileName, unsigned char **red, unsigned char **green,
                     unsigned char **blue, int *, int *, int a, int b) {
    gryvane::note_call("icewater_level1b", gryvane::product_call_args(fileName, red, green, blue, a, b));
    return 0;
}

int icewater_level1bRAW(const char *fileName, unsigned char **red, unsigned char **green,
                        unsigned char **blue, int *, int *, int a, int b) {
    gryvane::note_call("icewater_level1bRAW", gryvane::product_call_args(fileName, red, green, blue, a, b));
    return 0;
}

int ndvi_level1b(const char *fileName, unsigned char **red, unsigned char **green,
                 unsigned char **blue, int *, int *, int a, int b) {
    gryvane::note_call("ndvi_level1b", gryvane::product_call_args(fileName, red, green, blue, a, b));
    return 0;
}

int ndvi_level1bRAW(const char *fileName, unsigned char **red, unsigned char **green,
                    unsigned char **blue, int *, int *, int a, int b) {
    gryvane::note_call("ndvi_level1bRAW", gryvane::product_call_args(fileName, red, green, blue, a, b));
    return 0;
}

// Stand-in: the atmospheric planes of the thermal products are never loaded here, so
// both results say so.
void compute_all_for_thermal(float, float, int, int, const float *, const float *, float *albedo,
                             float *water) {
    *albedo = 9999.0f;
    *water = 9999.0f;
}
