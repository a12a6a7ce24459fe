// JPEG and GeoTIFF images of the open granule: composites, one data set in colour, or its
// values, with additions, legends, frame and the ".met" header.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "app/numeric.h"
#include "content/content.h"
#include "export/export.h"
#include "export/temp_output.h"
#include "hdf/calibration.h"
#include "hdf/hdf.h"
#include "imageview/pixel_filter.h"
#include "modis/export_rebuild.h"
#include "modis/modis.h"
#include "overlay/legend.h"
#include "proj/proj.h"

namespace {

int jpeg_quality() { return gryvane::float_to_int<int>(MISC_OPTIONS.quality); }

int window_type() { return MAINWINDOWTYPE < 0 ? 0 : MAINWINDOWTYPE; }

int writer_type() { return 100 * MAINUSERWINDOW[0] + window_type(); }

namespace io = gryvane::exportio;

// Fill value of a data set without one.
constexpr float kNoFill = -8421.0f;

// Images narrower or lower than 2 pixels have no defined pixel scale.
bool size_usable(const std::string &path, int width, int height) {
    if (width >= 2 && height >= 2) return true;
    io::fail(path, "the image is smaller than 2 x 2 pixels");
    return false;
}

void not_built(const std::string &path) { io::fail(path, "the image could not be built"); }

// Additions, then legends with the annotations again when legend 1 is on.
void draw_layers(unsigned char **rgb, int width, int height, bool additions) {
    if (additions) insert_all_addings(rgb, nullptr, nullptr, width, height);
    if (COLORSCALE[0].on) {
        insert_color_scale(1, *rgb, nullptr, nullptr, width, height);
        insert_annots(1, *rgb, nullptr, nullptr, width, height);
    }
}

// The image and its header are renamed into place together, or neither is left.
void finish_jpeg(const std::string &path, int width, int height, unsigned char **rgb) {
    add_frame_to_file24b(&width, &height, rgb);
    io::begin_group(path);
    write_JPEG_file(path.c_str(), jpeg_quality(), height, width, 3, 0, *rgb);
    std::free(*rgb);
    *rgb = nullptr;
    create_jpegMET(path, width, height);
    io::end_group();
}

void finish_geotiff(const std::string &path, int width, int height, unsigned char **rgb) {
    add_frame_to_file24b(&width, &height, rgb);
    io::begin_group(path);
    write_GEOTIFF_file(path.c_str(), height, width, 3, *rgb, 1);
    std::free(*rgb);
    *rgb = nullptr;
    create_geotiffMET(path, width, height, 3, 1);
    io::end_group();
}

// Layers over the built colours, then frame, file and header. JPEG images of the data's
// own grid get no additions.
void write_layered(const std::string &path, unsigned char *rgb, int width, int height, bool jpeg) {
    if (!rgb) {
        not_built(path);
        return;
    }
    draw_layers(&rgb, width, height, !(jpeg && FORCETONOPROJ));
    if (jpeg) finish_jpeg(path, width, height, &rgb);
    else finish_geotiff(path, width, height, &rgb);
}

// The slice editors of the content window accept the selection; refused ones are rewritten.
bool selection_usable() {
    if (HDFFILE.current < 0) return false;
    if (!get_sizeeditors()) {
        refresh_sizeeditors();
        return false;
    }
    return true;
}

// Numbered name, shown in the panel; false when every numbered name is taken.
bool panel_name(std::string &path) {
    if (!set_unique_name(path)) {
        hdf_message("Unable to write Output files!!");
        return false;
    }
    set_text2(path);
    TOWOMOD.requestedBox[2] = TOWOMOD.requestedBox[3] = 0;
    return true;
}

// Signed HDF number types: 8-, 16- and 32-bit signed integers.
bool signed_type(int numberType) { return numberType == 20 || numberType == 22 || numberType == 24; }

}  // namespace

void HDF_filewritejpeg(const std::string &requested) {
    std::string path = requested;
    const int type = writer_type();
    if (!panel_name(path)) return;
    const int mode = OUTFILE.mode;
    if (mode == 1 || mode == 101) {
        HDF_filewriteJPEGdoit(type, path);
    } else if (mode == 8) {
        if (selection_usable()) HDF_filewriteJPEGsingledoit(window_type(), path);
    }
}

void HDF_filewriteGEOTIFF(const std::string &requested) {
    std::string path = requested;
    const int type = writer_type();
    if (!panel_name(path)) return;
    const int mode = OUTFILE.mode;
    if (mode == 11 || mode == 111) {
        HDF_filewriteGEOTIFFdoit(type, path);
    } else if (mode == 10 || mode == 100) {
        if (!selection_usable()) return;
        if (mode == 100) {
            // A field without a number counts as 0: the values are scaled by 1.
            float factor = 0;
            if (std::sscanf(export_panel_view().text84().c_str(), "%f", &factor) != 1) factor = 0;
            HDF_filewriteGEOTIFFsingleSDSdoit(window_type(), path, factor);
        } else {
            HDF_filewriteGEOTIFFsingledoit(window_type(), path);
        }
    }
}

void WRITE_JPEG_FILE(const std::string &path, int height, int width, unsigned char **rgb) {
    finish_jpeg(path, width, height, rgb);
}

namespace {

// The composite rebuilt at export size, framed and written with its header.
void write_composite(int writerType, const std::string &path, bool jpeg) {
    if (paramsTO.code != 30) TOWOMOD.squarePixel = 0;
    if (!jpeg) TOWOMOD.requestedBox[2] = TOWOMOD.requestedBox[3] = 0;
    unsigned char *rgb = nullptr;
    int width = 0, height = 0;
    if (!build_modis_RGBSPECFORMAT(writerType, HDFFileName, &rgb, &width, &height) || !rgb) {
        std::free(rgb);
        not_built(path);
        return;
    }
    if (!size_usable(path, width, height)) {
        std::free(rgb);
        return;
    }
    if (jpeg) WRITE_JPEG_FILE(path, height, width, &rgb);
    else gryvane::with_built_grid([&] { finish_geotiff(path, width, height, &rgb); });
}

}  // namespace

void HDF_filewriteJPEGdoit(int writerType, const std::string &path) {
    write_composite(writerType, path, true);
}

void HDF_filewriteGEOTIFFdoit(int writerType, const std::string &path) {
    write_composite(writerType, path, false);
}

void HDF_filewriteJPEGsingledoit(int, const std::string &path) {
    uint16_t *image = paramsTO.code == 30 || FORCETONOPROJ ? HDF_MODIS_oneplane_createNOREPdoit16b()
                                                           : HDF_MODIS_oneplane_createstddoit16b();
    if (!image) {
        not_built(path);
        return;
    }
    HDF_JPEGcreatefile16b(path, image, TOWOMOD.requestedWidth, TOWOMOD.requestedHeight);
    std::free(image);
}

void HDF_filewriteGEOTIFFsingledoit(int, const std::string &path) {
    uint16_t *image = paramsTO.code == 30 ? HDF_MODIS_oneplane_createNOREPdoit16b()
                                          : HDF_MODIS_oneplane_createstddoit16b();
    if (!image) {
        not_built(path);
        return;
    }
    HDF_GEOTIFFcreatefile16b(path, image, TOWOMOD.requestedWidth, TOWOMOD.requestedHeight);
    std::free(image);
}

void HDF_filewriteGEOTIFFsingleSDSdoit(int, const std::string &path, double factor) {
    int bytes = 0, numberType = 0;
    void *values = nullptr;
    // Cells outside the data take the data set's fill value, so that one declared value
    // marks them and the fill cells alike: 0 may be a valid value.
    const float fill = CALIBR.fill_values ? CALIBR.fill_values[0] : kNoFill;
    const bool hasFill = fill != kNoFill;
    const float background = PIXELFILTER.background_value;
    if (hasFill) PIXELFILTER.background_value = fill;
    if (paramsTO.code == 30) {
        values = HDF_MODIS_oneplane_createNOREPSDSdoit(&bytes);
        // The unprojected builder gives no number type: a calibrated slice is 32-bit
        // float, else it keeps the data set's own type.
        numberType = CALIBR.apply && CALIBR.mode ? 5 : 0;
        if (!numberType && bytes > 0) numberType = IMAGE.numberType;
    } else {
        values = HDF_MODIS_oneplane_createstdSDSdoit(&bytes, &numberType);
    }
    PIXELFILTER.background_value = background;
    double noData = hasFill ? fill : background;
    if (!values) {
        not_built(path);
        return;
    }
    const int width = TOWOMOD.requestedWidth, height = TOWOMOD.requestedHeight;
    if (!size_usable(path, width, height)) {
        std::free(values);
        return;
    }
    float f = float(factor);
    if (f == 0) f = 1;
    const size_t n = size_t(width) * size_t(height);
    int sampleFormat = signed_type(numberType) ? 2 : 1;
    if (numberType == 5) {
        float *in = static_cast<float *>(values);
        int32_t *out = static_cast<int32_t *>(values);
        for (size_t i = 0; i < n; i++) out[i] = gryvane::float_to_int<int32_t>(in[i] * f);
        noData = gryvane::float_to_int<int32_t>(float(noData) * f);
        sampleFormat = 2;
    } else if (numberType == 6) {
        const double *in = static_cast<const double *>(values);
        int32_t *out = static_cast<int32_t *>(values);
        // Packed from the start: entry i is written after entry i has been read.
        for (size_t i = 0; i < n; i++) {
            const double v = in[i] * double(f);
            out[i] = gryvane::float_to_int<int32_t>(v);
        }
        noData = gryvane::float_to_int<int32_t>(double(float(noData)) * double(f));
        bytes = 4;
        sampleFormat = 2;
    }
    char noDataText[32];
    std::snprintf(noDataText, sizeof noDataText, "%.0f", noData);
    io::begin_group(path);
    write_GEOTIFF_file(path.c_str(), height, width, 1, values, bytes, sampleFormat, noDataText);
    create_geotiffMET(path, width, height, 1, bytes);
    io::end_group();
    std::free(values);
}

void HDF_JPEGcreatefile(const std::string &path, const unsigned char *plane, int width, int height,
                        const unsigned char *mask, const unsigned char *second) {
    if (!plane || !size_usable(path, width, height)) return;
    unsigned char *rgb = nullptr;
    build_rgb_final_image(&rgb, width, height, plane, mask, second);
    write_layered(path, rgb, width, height, true);
}

void HDF_GEOTIFFcreatefile(const std::string &path, const unsigned char *plane, int width,
                           int height, const unsigned char *mask, const unsigned char *second) {
    if (!plane || !size_usable(path, width, height)) return;
    unsigned char *rgb = nullptr;
    build_rgb_final_image(&rgb, width, height, plane, mask, second);
    write_layered(path, rgb, width, height, false);
}

void HDF_JPEGcreatefile16b(const std::string &path, const uint16_t *image, int width, int height) {
    if (!image || !size_usable(path, width, height)) return;
    unsigned char *rgb = nullptr;
    build_rgb_final_image16b(&rgb, width, height, image);
    write_layered(path, rgb, width, height, true);
}

void HDF_GEOTIFFcreatefile16b(const std::string &path, const uint16_t *image, int width,
                              int height) {
    if (!image || !size_usable(path, width, height)) return;
    unsigned char *rgb = nullptr;
    build_rgb_final_image16b(&rgb, width, height, image);
    write_layered(path, rgb, width, height, false);
}
