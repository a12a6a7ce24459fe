// The output lists of mosaics: RGB mosaic outputs counted before a run starts, so that
// the last command writing into one makes its pictures, and the data-set mosaic files
// written during one mosaic command.
#include "batch/batch.h"

#include "app/numeric.h"
#include "imageview/pixel_filter.h"

#include <cstring>

namespace gryvane {
namespace {

// First word of a table that was never used.
constexpr int kNeverUsed = 8421;

bool rgb_untouched() { return JPEGRGBOUT[0].count == kNeverUsed; }
bool sds_untouched() { return JPEGSDSOUT[0].numberType == kNeverUsed; }

void clear_rgb() {
    for (MosaicOutputEntry &e : JPEGRGBOUT) e = MosaicOutputEntry{0, 0, 0, {}};
}

void clear_sds() {
    for (SdsMosaicOutputEntry &e : JPEGSDSOUT) e = SdsMosaicOutputEntry{0, {}};
}

int truncated(const char *key) { return float_to_int<int>(Get_Word(key)); }

}  // namespace

void reset_mosaic_lists() {
    clear_rgb();
    clear_sds();
    JPEGRGBOUT[0].count = kNeverUsed;
    JPEGSDSOUT[0].numberType = kNeverUsed;
}

}  // namespace gryvane

MosaicOutputEntry JPEGRGBOUT[kMosaicOutputCount] = {{8421, 0, 0, {}}};
SdsMosaicOutputEntry JPEGSDSOUT[kMosaicOutputCount] = {{8421, {}}};

void load_dumprgbfilename(const char *text) {
    if (gryvane::rgb_untouched()) gryvane::clear_rgb();
    Set_Word("CreateJPEG=", 0);
    Set_Word("CreateGEOTIFF=", 0);
    Set_Word("Plane=", -1);
    Ftr_anallineoptions(text);
    Ftr_analstrings(text);
    const std::string name = STRINGS.FileName.value_or("");
    const int plane = gryvane::truncated("Plane=");
    if (name.empty() && plane < 1) {
        printf("create_MODIS_RGB_Mosaic(15) filename error !!\n");
        HDF_exitquitNetERR();
    }
    // A mosaic into workspace planes has no picture to make.
    if (plane >= 1) return;
    const int jpeg = gryvane::truncated("CreateJPEG=");
    const int geotiff = gryvane::truncated("CreateGEOTIFF=");
    for (MosaicOutputEntry &e : JPEGRGBOUT) {
        if (e.name != name) continue;
        ++e.count;
        if (jpeg) e.createJpeg = 1;
        if (geotiff) e.createGeotiff = 1;
        return;
    }
    for (MosaicOutputEntry &e : JPEGRGBOUT) {
        if (!e.name.empty()) continue;
        e = MosaicOutputEntry{1, jpeg, geotiff, name};
        return;
    }
}

int check_dumprgbfilename(const char *name) {
    if (gryvane::rgb_untouched() || !name || !name[0]) return 0;
    for (MosaicOutputEntry &e : JPEGRGBOUT) {
        if (e.name != name) continue;
        if (--e.count != 0) return 0;
        const int pictures = e.createJpeg + e.createGeotiff;
        e = MosaicOutputEntry{0, 0, 0, {}};
        return pictures;
    }
    return 0;
}

void print_dumprgbfilename() {
    if (gryvane::rgb_untouched()) return;
    for (int i = 0; i < kMosaicOutputCount; ++i) {
        const MosaicOutputEntry &e = JPEGRGBOUT[i];
        if (e.name.empty()) continue;
        printf("JPEGRGBOUT[%d]  filename: %s tag: %d dojpeg %d dogeo %d\n", i, e.name.c_str(), e.count,
               e.createJpeg, e.createGeotiff);
    }
}

void load_dumpfilename(const char *name, int numberType) {
    if (gryvane::sds_untouched()) gryvane::clear_sds();
    if (!name || !name[0]) return;
    // Companion files of the look-up-table filter are no mosaics of their own.
    if (PIXELFILTER.lut_on && PIXELFILTER.lut_marker && PIXELFILTER.lut_marker[0] &&
        strstr(name, PIXELFILTER.lut_marker))
        return;
    for (const SdsMosaicOutputEntry &e : JPEGSDSOUT)
        if (e.name == name) return;
    for (SdsMosaicOutputEntry &e : JPEGSDSOUT) {
        if (!e.name.empty()) continue;
        e = SdsMosaicOutputEntry{numberType, name};
        return;
    }
}

void clear_dumpfilename() {
    if (gryvane::sds_untouched()) return;
    gryvane::clear_sds();
}
