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

namespace {

// One copy pass of the bottom-pixel filler over every column of a w x h plane of T cells.
template <typename T>
void fill_pass(T *p, long w, long h, bool down, bool (*empty)(T, T), T bg) {
    for (long c = 0; c < w; c++) {
        if (down) {
            for (long r = h - 2; r >= 0; r--)
                if (!empty(p[r * w + c], bg)) {
                    p[(r + 1) * w + c] = p[r * w + c];
                    break;
                }
        } else {
            for (long r = 1; r < h; r++)
                if (!empty(p[r * w + c], bg)) {
                    p[(r - 1) * w + c] = p[r * w + c];
                    break;
                }
        }
    }
}

template <typename T>
void fill_plane(T *p, long w, long h, T bg, bool (*empty)(T, T)) {
    int &n = MISC_OPTIONS.bottom_pixel_filler;
    fill_pass(p, w, h, false, empty, bg);
    fill_pass(p, w, h, true, empty, bg);
    if (n > 50) n = 50;
    for (int k = 0; k < n; k++) fill_pass(p, w, h, true, empty, bg);
}

}  // namespace

int fill_one_extra_pixel(int byteCells) {
    ReprojectionState &t = TOWOMOD;
    const long w = t.requestedWidth, h = t.requestedHeight;
    if (MISC_OPTIONS.bottom_pixel_filler < 0 || !t.outputBuffer || w < 1 || h < 1) return byteCells;
    const size_t cells = size_t(w) * size_t(h);
    if (byteCells) {
        if (t.outputBytes < cells) return byteCells;
        fill_plane<uint8_t>(static_cast<uint8_t *>(t.outputBuffer), w, h,
                            uint8_t(t.background & 0xff),
                            [](uint8_t v, uint8_t bg) { return v == bg; });
    } else {
        if (t.outputBytes < cells * 2) return byteCells;
        fill_plane<int16_t>(static_cast<int16_t *>(t.outputBuffer), w, h,
                            int16_t(uint16_t(t.background & 0xffff)),
                            [](int16_t v, int16_t bg) { return v == bg || v == 8421; });
    }
    return byteCells;
}
