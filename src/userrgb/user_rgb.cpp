// User RGB composition.
#include "userrgb/userrgb.h"

#include "app/journal.h"
#include "modis/composites.h"

// The slots keep their static initial values.
void init_user_rgb_structures() {}

UserRgbRecord UserRGB[10] = {{1, {0, 0, 0}}, {1, {0, 0, 0}}, {1, {0, 0, 0}}, {1, {0, 0, 0}},
                             {1, {0, 0, 0}}, {1, {0, 0, 0}}, {1, {0, 0, 0}}, {1, {0, 0, 0}},
                             {1, {0, 0, 0}}, {1, {0, 0, 0}}};
int32_t URGBWIND = 0;

// Stand-ins: the call is recorded and nothing is built or written.
int build_USER_RGB_select(const char *fileName, unsigned char **red, unsigned char **green,
                          unsigned char **blue, int *, int *, int a, int b) {
    gryvane::note_call("build_USER_RGB_select", gryvane::product_call_args(fileName, red, green, blue, a, b));
    return 0;
}

int build_USER_RGB_selectONFILE(const char *fileName, const char *baseName, int clearFile,
                                int bytePlanes, int plane, int x, int y, int hdfMode,
                                const char *label) {
    gryvane::note_call("build_USER_RGB_selectONFILE", gryvane::mosaic_call_args(fileName, baseName, clearFile,
                                                     bytePlanes, plane, x, y, hdfMode, label));
    return 0;
}
