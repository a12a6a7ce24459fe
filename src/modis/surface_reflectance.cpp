// Surface-reflectance composites.
#include "app/journal.h"
#include "modis/composites.h"
#include "modis/modis.h"

// Stand-in: the product type stays as recognised.
void set_1km500mMOD09(int32_t, int *) {}

// Stand-ins: the call is recorded and nothing is built or written.
int build_modis_RGBSPECFORMATCOARSE(const char *fileName, unsigned char **, int *, int *) {
    gryvane::note_call("build_modis_RGBSPECFORMATCOARSE", fileName ? fileName : "");
    return 0;
}

int build_modis_RGBSPECFORMATIDS(const char *fileName, unsigned char **, int *, int *) {
    gryvane::note_call("build_modis_RGBSPECFORMATIDS", fileName ? fileName : "");
    return 0;
}

int build_modis_RGBSPECFORMATMOD09A1(const char *fileName, unsigned char **, int *, int *) {
    gryvane::note_call("build_modis_RGBSPECFORMATMOD09A1", fileName ? fileName : "");
    return 0;
}

int build_modis_RGBSPECFORMATMOD09VRIK(const char *fileName, unsigned char **, int *, int *) {
    gryvane::note_call("build_modis_RGBSPECFORMATMOD09VRIK", fileName ? fileName : "");
    return 0;
}

int build_modis_rgbMOD09THERMALVRIK(const char *fileName, unsigned char **red, unsigned char **green,
                                    unsigned char **blue, int *, int *, int a, int b) {
    gryvane::note_call("build_modis_rgbMOD09THERMALVRIK", gryvane::product_call_args(fileName, red, green, blue, a, b));
    return 0;
}

int build_modis_rgbRAWMOD09THERMALVRIK(const char *fileName, unsigned char **red, unsigned char **green,
                                       unsigned char **blue, int *, int *, int a, int b) {
    gryvane::note_call("build_modis_rgbRAWMOD09THERMALVRIK", gryvane::product_call_args(fileName, red, green, blue, a, b));
    return 0;
}

int build_modis_RGBSPECFORMATONFILEMOD09A1(const char *fileName, const char *baseName, int clearFile,
                                           int plane, int x, int y, int hdfMode, const char *label) {
    gryvane::note_call("build_modis_RGBSPECFORMATONFILEMOD09A1", gryvane::mosaic_call_args(fileName, baseName, clearFile, -1,
                                                     plane, x, y, hdfMode, label));
    return 0;
}

int build_modis_RGBSPECFORMATONFILEMOD09VRIK(const char *fileName, const char *baseName, int clearFile,
                                             int plane, int x, int y, int hdfMode, const char *label) {
    gryvane::note_call("build_modis_RGBSPECFORMATONFILEMOD09VRIK", gryvane::mosaic_call_args(fileName, baseName, clearFile, -1,
                                                     plane, x, y, hdfMode, label));
    return 0;
}

int build_modis_RGBSPECFORMATONFILECOARSE(const char *fileName, const char *baseName, int clearFile,
                                          int bytePlanes, int plane, int x, int y, int hdfMode,
                                          const char *label) {
    gryvane::note_call("build_modis_RGBSPECFORMATONFILECOARSE", gryvane::mosaic_call_args(fileName, baseName, clearFile,
                                                     bytePlanes, plane, x, y, hdfMode, label));
    return 0;
}

int build_modis_RGBSPECFORMATONFILEIDS(const char *fileName, const char *baseName, int clearFile,
                                       int bytePlanes, int plane, int x, int y, int hdfMode,
                                       const char *label) {
    gryvane::note_call("build_modis_RGBSPECFORMATONFILEIDS", gryvane::mosaic_call_args(fileName, baseName, clearFile,
                                                     bytePlanes, plane, x, y, hdfMode, label));
    return 0;
}

// Stand-ins: the window composites of surface-reflectance products are not built; the
// call is recorded and nothing is built.
int build_modis_rgbCOARSE(const char *fileName, unsigned char **red, unsigned char **green,
                unsigned char **blue, int a, int b) {
    gryvane::note_call("build_modis_rgbCOARSE", gryvane::product_call_args(fileName, red, green, blue, a, b));
    return 0;
}

int build_modis_rgbRAWCOARSE(const char *fileName, unsigned char **red, unsigned char **green,
                unsigned char **blue, int a, int b, int) {
    gryvane::note_call("build_modis_rgbRAWCOARSE", gryvane::product_call_args(fileName, red, green, blue, a, b));
    return 0;
}

int build_modis_rgbMOD09VRIK(const char *fileName, unsigned char **red, unsigned char **green,
                unsigned char **blue, int a, int b) {
    gryvane::note_call("build_modis_rgbMOD09VRIK", gryvane::product_call_args(fileName, red, green, blue, a, b));
    return 0;
}

int build_modis_rgbRAWMOD09VRIK(const char *fileName, unsigned char **red, unsigned char **green,
                unsigned char **blue, int a, int b, int) {
    gryvane::note_call("build_modis_rgbRAWMOD09VRIK", gryvane::product_call_args(fileName, red, green, blue, a, b));
    return 0;
}

int build_modis_rgbMOD09A1(const char *fileName, unsigned char **red, unsigned char **green,
                unsigned char **blue, int a, int b) {
    gryvane::note_call("build_modis_rgbMOD09A1", gryvane::product_call_args(fileName, red, green, blue, a, b));
    return 0;
}

int build_modis_rgbRAWMOD09A1(const char *fileName, unsigned char **red, unsigned char **green,
                unsigned char **blue, int a, int b, int) {
    gryvane::note_call("build_modis_rgbRAWMOD09A1", gryvane::product_call_args(fileName, red, green, blue, a, b));
    return 0;
}

int build_modis_rgbIDS(const char *fileName, unsigned char **red, unsigned char **green,
                unsigned char **blue, int a, int b) {
    gryvane::note_call("build_modis_rgbIDS", gryvane::product_call_args(fileName, red, green, blue, a, b));
    return 0;
}

int build_modis_rgbRAWIDS(const char *fileName, unsigned char **red, unsigned char **green,
                unsigned char **blue, int a, int b, int) {
    gryvane::note_call("build_modis_rgbRAWIDS", gryvane::product_call_args(fileName, red, green, blue, a, b));
    return 0;
}
