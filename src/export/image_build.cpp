// Index images to RGB bytes, and the bounds of the current output image.
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "app/display.h"
#include "export/export.h"
#include "imageview/pixel_filter.h"
#include "modis/modis.h"
#include "plot/plot.h"
#include "proj/proj.h"

namespace {

// Only the low byte is kept, so levels wrap instead of clamping: 256 becomes 0 and -1 becomes 255.
void put_grey(unsigned char *p, int32_t level) { p[0] = p[1] = p[2] = (unsigned char)(level & 0xFF); }

// The index is not checked; callers here pass 0 to 255.
void put_table(unsigned char *p, int index) {
    p[0] = (unsigned char)(COLORMAP.lutRed[index] & 0xFF);
    p[1] = (unsigned char)(COLORMAP.lutGreen[index] & 0xFF);
    p[2] = (unsigned char)(COLORMAP.lutBlue[index] & 0xFF);
}

unsigned char *rgb_buffer(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    // Widened before multiplying, so large images do not overflow int. The bytes are uninitialised
    // and the caller frees them.
    return (unsigned char *)std::malloc(size_t(width) * size_t(height) * 3);
}

}  // namespace

// Each pixel is a colour index in the low byte plus flag bits 0x0200 and 0x0400. On failure `*rgb`
// stays null; otherwise the caller frees it.
void build_rgb_final_image16b(unsigned char **rgb, int width, int height, const uint16_t *image) {
    *rgb = nullptr;
    if (!image) return;
    unsigned char *out = rgb_buffer(width, height);
    if (!out) return;
    const int32_t background = TOWOMOD.background;
    const int32_t fill = TOWOMOD.backgroundSettings[0];
    const int32_t maskGrey = TOWOMOD.backgroundSettings[1];
    const PixelFilter &f = PIXELFILTER;
    const bool table = f.lut_on && f.lut_red && f.lut_green && f.lut_blue;
    const size_t n = size_t(width) * size_t(height);
    for (size_t i = 0; i < n; i++) {
        const unsigned v = image[i];
        unsigned char *p = out + 3 * i;
        // Tested before the plain index, so an index equal to the background value turns grey
        // instead of taking its table colour. Pixels flagged 0x0400 are exempt.
        if (!(v & 0x0400) && float(v) == f.background_value) {
            put_grey(p, background);
        } else if (v <= 255) {
            // The order of the tests decides: 0x0005 takes table entry 5, 0x0605 the fill grey
            // because 0x0200 wins, 0x0405 entry 5 of the filter's table, and 0x0105 the mask grey.
            put_table(p, int(v));
        } else if (v & 0x0200) {
            put_grey(p, fill);
        } else if ((v & 0x0400) && table) {
            p[0] = (unsigned char)(f.lut_red[v & 0xFF] & 0xFF);
            p[1] = (unsigned char)(f.lut_green[v & 0xFF] & 0xFF);
            p[2] = (unsigned char)(f.lut_blue[v & 0xFF] & 0xFF);
        } else {
            // Masked pixels without a table, and flags no rule knows, take the mask grey.
            put_grey(p, maskGrey);
        }
    }
    *rgb = out;
}

void build_rgb_final_image(unsigned char **rgb, int width, int height, const unsigned char *plane,
                           const unsigned char *mask, const unsigned char *) {
    *rgb = nullptr;
    if (!plane) return;
    unsigned char *out = rgb_buffer(width, height);
    if (!out) return;
    const size_t n = size_t(width) * size_t(height);
    for (size_t i = 0; i < n; i++) {
        unsigned char *p = out + 3 * i;
        // With a mask, a set bit alone marks background, so index 0 under a clear bit keeps its
        // table colour. Without one, index 0 is the background.
        const bool background = mask ? bitread(long(i), mask) != 0 : plane[i] == 0;
        if (background) put_grey(p, TOWOMOD.background);
        else put_table(p, plane[i]);
    }
    *rgb = out;
}

void get_image_geometry(double *latMin, double *latMax, double *lonMin, double *lonMax) {
    const double *data = TOWOMOD.workBox, *out = TOWOMOD.requestedBox;
    // Each axis is chosen separately, and equal bounds mean not requested. A requested box of 10,
    // 20, 0, 0 gives longitudes 10 to 20 and takes the latitudes from the work box.
    const double *lat = out[2] != out[3] ? out + 2 : data + 2;
    const double *lon = out[0] != out[1] ? out : data;
    *latMin = lat[0], *latMax = lat[1];
    *lonMin = lon[0], *lonMax = lon[1];
}

// Splits the interleaved image into three planes that the caller frees. On failure all three stay
// null, so callers can test any one of them.
void build_simple_sds_image(unsigned char **red, unsigned char **green, unsigned char **blue) {
    *red = *green = *blue = nullptr;
    uint16_t *image = paramsTO.code == 30 ? HDF_MODIS_oneplane_createNOREPdoit16b()
                                          : HDF_MODIS_oneplane_createstddoit16b();
    if (!image) {
        hdf_message("Unable to create the image file!!");
        return;
    }
    const int width = TOWOMOD.requestedWidth, height = TOWOMOD.requestedHeight;
    unsigned char *rgb = nullptr;
    build_rgb_final_image16b(&rgb, width, height, image);
    std::free(image);
    if (!rgb) return;
    const size_t n = size_t(width) * size_t(height);
    unsigned char *r = (unsigned char *)std::malloc(n), *g = (unsigned char *)std::malloc(n),
                  *b = (unsigned char *)std::malloc(n);
    if (!r || !g || !b) {
        // Freeing null does nothing, so this releases whichever planes were allocated.
        std::free(r), std::free(g), std::free(b), std::free(rgb);
        return;
    }
    for (size_t i = 0; i < n; i++) r[i] = rgb[3 * i], g[i] = rgb[3 * i + 1], b[i] = rgb[3 * i + 2];
    std::free(rgb);
    *red = r, *green = g, *blue = b;
}
