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

// Stand-in: the call is recorded and nothing is written.
int thermal_anomalieslevel1b_FILE(const char *fileName, const char *baseName, int clearFile, int plane, int x, int y,
        int hdfMode, const char *label) {
    gryvane::note_call("thermal_anomalieslevel1b_FILE", gryvane::mosaic_call_args(fileName, baseName, clearFile, -1,
                                                     plane, x, y, hdfMode, label));
    return 0;
}

// Stand-in: the call is recorded and nothing is written.
int thermal_anomalieslevel1bRAW_FILE(const char *fileName, const char *baseName, int clearFile, int plane, int x, int y,
        int hdfMode, const char *label) {
    gryvane::note_call("thermal_anomalieslevel1bRAW_FILE", gryvane::mosaic_call_args(fileName, baseName, clearFile, -1,
                                                     plane, x, y, hdfMode, label));
    return 0;
}

// Stand-in: the call is recorded and nothing is written.
int thermal_level1b_FILE(const char *fileName, const char *baseName, int clearFile, int plane, int x, int y,
        int hdfMode, const char *label) {
    gryvane::note_call("thermal_level1b_FILE", gryvane::mosaic_call_args(fileName, baseName, clearFile, -1,
                                                     plane, x, y, hdfMode, label));
    return 0;
}

// Stand-in: the call is recorded and nothing is written.
int thermal_level1bRAW_FILE(const char *fileName, const char *baseName, int clearFile, int plane, int x, int y,
        int hdfMode, const char *label) {
    gryvane::note_call("thermal_level1bRAW_FILE", gryvane::mosaic_call_args(fileName, baseName, clearFile, -1,
                                                     plane, x, y, hdfMode, label));
    return 0;
}

// Stand-in: the call is recorded and nothing is written.
int icewater_level1b_FILE(const char *fileName, const char *baseName, int clearFile, int plane, int x, int y,
        int hdfMode, const char *label) {
    gryvane::note_call("icewater_level1b_FILE", gryvane::mosaic_call_args(fileName, baseName, clearFile, -1,
                                                     plane, x, y, hdfMode, label));
    return 0;
}

// Stand-in: the call is recorded and nothing is written.
int icewater_level1bRAW_FILE(const char *fileName, const char *baseName, int clearFile, int plane, int x, int y,
        int hdfMode, const char *label) {
    gryvane::note_call("icewater_level1bRAW_FILE", gryvane::mosaic_call_args(fileName, baseName, clearFile, -1,
                                                     plane, x, y, hdfMode, label));
    return 0;
}

// Stand-in: the call is recorded and nothing is written.
int ndvi_level1b_FILE(const char *fileName, const char *baseName, int clearFile, int plane, int x, int y,
        int hdfMode, const char *label) {
    gryvane::note_call("ndvi_level1b_FILE", gryvane::mosaic_call_args(fileName, baseName, clearFile, -1,
                                                     plane, x, y, hdfMode, label));
    return 0;
}

// Stand-in: the call is recorded and nothing is written.
int ndvi_level1bRAW_FILE(const char *fileName, const char *baseName, int clearFile, int plane, int x, int y,
        int hdfMode, const char *label) {
    gryvane::note_call("ndvi_level1bRAW_FILE", gryvane::mosaic_call_args(fileName, baseName, clearFile, -1,
                                                     plane, x, y, hdfMode, label));
    return 0;
}

// Stand-ins: the call is recorded and nothing is built.
int create_polar_swir_files(const char *fileName, int *first, int *second) {
    gryvane::note_call("create_polar_swir_files", fileName ? fileName : "");
    if (first) *first = 0;
    if (second) *second = 0;
    return 0;
}

int create_polar_ice_brdfKokZeg(const char *baseName, int ry, int cx) {
    gryvane::note_call("create_polar_ice_brdfKokZeg",
                       gryvane::call_args("%s,%d,%d", baseName ? baseName : "", ry, cx));
    return 0;
}

int create_polar_swir_index(const char *baseName, int baseLength, int W, int H, int bottomUp,
                            int first, int second, int clear, int background, const uint8_t *) {
    gryvane::note_call("create_polar_swir_index",
                       gryvane::call_args("%s,%d,%d,%d,%d,%d,%d,%d,%d", baseName ? baseName : "",
                                          baseLength, W, H, bottomUp, first, second, clear,
                                          background));
    return 0;
}
