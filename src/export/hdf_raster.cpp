// HDF 24-bit raster images of the composite or of the selected data set, one more image
// per export in the named file, labelled with the input's name.
#include <hdf/mfhdf.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdint>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/app.h"
#include "app/numeric.h"
#include "app/staged_update.h"
#include "content/content.h"
#include "export/export.h"
#include "hdf/hdf.h"
#include "hdf/whole_file.h"
#include "modis/export_rebuild.h"
#include "modis/modis.h"
#include "overlay/legend.h"
#include "proj/proj.h"

namespace {

// Longest label text kept from the input's name.
constexpr size_t kLabelLength = 22;

void not_stored(const std::string &path) {
    hdf_message("Unable to create the image file!!");
    gryvane::report_output_failure(path, "the raster image cannot be stored");
}

}  // namespace

void HDF_filewritejpegHDF(const std::string &path) {
    const int windowType = MAINWINDOWTYPE < 0 ? 0 : MAINWINDOWTYPE;
    if (MISC_OPTIONS.quality < 10) MISC_OPTIONS.quality = 75;
    const int mode = OUTFILE.mode;
    if (mode == 4 || mode == 104) {
        HDF_filewritejpegHDFdoit(100 * MAINUSERWINDOW[0] + windowType, path);
    } else if (mode == 9) {
        if (HDFFILE.current < 0) return;
        if (!get_sizeeditors()) {
            refresh_sizeeditors();
            return;
        }
        HDF_filewritejpegsingleHDFdoit(windowType, path);
    }
}

void HDF_filewritejpegHDFdoit(int writerType, const std::string &path) {
    if (paramsTO.code != 30) TOWOMOD.squarePixel = 0;
    TOWOMOD.requestedBox[2] = TOWOMOD.requestedBox[3] = 0;
    unsigned char *rgb = nullptr;
    int width = 0, height = 0;
    if (!build_modis_RGBSPECFORMAT(writerType, HDFFileName, &rgb, &width, &height) || !rgb) {
        std::free(rgb);
        gryvane::report_output_failure(path, "the image could not be built");
        return;
    }
    add_frame_to_file24b(&width, &height, &rgb);
    WRITE_HDF_IMAGE(path, width, height, rgb);
    std::free(rgb);
}

void HDF_filewritejpegsingleHDFdoit(int, const std::string &path) {
    uint16_t *image = FORCETONOPROJ || paramsTO.code == 30
                          ? HDF_MODIS_oneplane_createNOREPdoit16b()
                          : HDF_MODIS_oneplane_createstddoit16b();
    if (!image) {
        not_stored(path);
        return;
    }
    const int width = TOWOMOD.requestedWidth, height = TOWOMOD.requestedHeight;
    unsigned char *rgb = nullptr;
    if (width > 0 && height > 0) build_rgb_final_image16b(&rgb, width, height, image);
    std::free(image);
    if (!rgb) {
        not_stored(path);
        return;
    }
    if (!FORCETONOPROJ) insert_all_addings(&rgb, nullptr, nullptr, width, height);
    if (COLORSCALE[0].on) {
        insert_color_scale(1, rgb, nullptr, nullptr, width, height);
        insert_annots(1, rgb, nullptr, nullptr, width, height);
    }
    WRITE_HDF_IMAGE(path, width, height, rgb);
    std::free(rgb);
}

bool WRITE_HDF_IMAGE(const std::string &path, int width, int height, const unsigned char *rgb) {
    // Set for every image: the library keeps a JPEG request for later images.
    comp_info c;
    std::memset(&c, 0, sizeof c);
    if (MISC_OPTIONS.hdfCompress) {
        c.jpeg.quality = gryvane::float_to_int<intn>(MISC_OPTIONS.quality);
        c.jpeg.force_baseline = 1;
        DF24setcompress(COMP_JPEG, &c);
    } else {
        DF24setcompress(COMP_NONE, &c);
    }
    if (!rgb || width < 1 || height < 1) {
        not_stored(path);
        return false;
    }
    // The image is added to a copy of the file, put in place only when whole.
    gryvane::StagedUpdate stage(path);
    if (!stage.ready()) {
        hdf_message("Unable to create the image file!!");
        gryvane::report_output_failure(path, stage.reason().c_str());
        return false;
    }
    const char *name = stage.name().c_str();
    // The library does not survive a write cut short by a full disk: an uncompressed image
    // that cannot fit is refused before it starts.
    struct statvfs fs;
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * 3 + (uint64_t(1) << 16);
    if (!MISC_OPTIONS.hdfCompress && statvfs(name, &fs) == 0 &&
        uint64_t(fs.f_bavail) * fs.f_frsize < bytes) {
        hdf_message("Unable to create the image file!!");
        gryvane::report_output_failure(path, std::strerror(ENOSPC));
        return false;
    }
    // A new file's copy starts as an empty HDF file the image is added to.
    if (!stage.existed()) {
        const int32 made = Hopen(name, DFACC_CREATE, 0);
        if (made != FAIL) Hclose(made);
    }
    if (DF24addimage(name, rgb, int32(width), int32(height)) == FAIL) {
        not_stored(path);
        return false;
    }
    const std::string base = get_file_name(HDFFileName);
    std::snprintf(text, sizeof text, "%s", base.substr(0, kLabelLength).c_str());
    if (DFANputlabel(name, DFTAG_RIG, DF24lastref(), text) == FAIL ||
        !gryvane::hdf_file_whole(name)) {
        hdf_message("Unable to create the image file!!");
        gryvane::report_output_failure(path, "the file was not written whole (is the disk full?)");
        return false;
    }
    if (!stage.commit()) {
        hdf_message("Unable to create the image file!!");
        gryvane::report_output_failure(path, stage.reason().c_str());
        return false;
    }
    print_hdf_raster_report(path, width, height);
    return true;
}
