/*
 * Reads back what an image file holds in two ways: libtiff gives the pixels, and the gdalinfo
 * program gives the georeferencing. A failure shows in the result, as empty pixels or as a grid
 * whose read flag stays false. Two such grids can then be compared, with a text for the failure
 * message.
 */
#include "support/tiff_pixels.h"

#include <tiffio.h>

#include <cmath>
#include <cstdio>

#include "support/child.h"

namespace gryvane_test {

RgbPixels read_tiff_rgb(const std::string &path) {
    RgbPixels p;
    // Silences libtiff's warnings for the whole process, not just for this file.
    TIFFSetWarningHandler(nullptr);
    TIFF *tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return p;
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    // One packed 32-bit value per pixel; widening w first keeps the product from wrapping at 32
    // bits.
    std::vector<uint32_t> raster(size_t(w) * h);
    // The top-left orientation puts row 0 at the top, where libtiff's plain RGBA reader would
    // start with the bottom row. The last 0 tells it not to stop at the first read error.
    if (w && h && TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
        p.width = int(w);
        p.height = int(h);
        p.rgb.resize(raster.size() * 3);
        for (size_t i = 0; i < raster.size(); ++i) {
            p.rgb[3 * i] = uint8_t(TIFFGetR(raster[i]));
            p.rgb[3 * i + 1] = uint8_t(TIFFGetG(raster[i]));
            p.rgb[3 * i + 2] = uint8_t(TIFFGetB(raster[i]));
        }
    }
    TIFFClose(tif);
    return p;
}

DeclaredGrid declared_grid(const std::string &path) {
    DeclaredGrid g;
    ChildOptions o;
    o.args = {path};
    g.info = run_child("/usr/bin/gdalinfo", o).out;
    const size_t origin = g.info.find("Origin = ("), size = g.info.find("Pixel Size = (");
    if (origin == std::string::npos || size == std::string::npos) return g;
    g.read = std::sscanf(g.info.c_str() + origin, "Origin = (%lf,%lf)", &g.originX, &g.originY) == 2 &&
             std::sscanf(g.info.c_str() + size, "Pixel Size = (%lf,%lf)", &g.pixelX, &g.pixelY) == 2;
    // Without both markers the system text stays empty, while the read flag keeps its value.
    const size_t system = g.info.find("Coordinate System is:"), end = g.info.find("Data axis");
    if (system != std::string::npos && end != std::string::npos && end > system)
        g.system = g.info.substr(system, end - system);
    return g;
}

std::string grid_difference(const DeclaredGrid &got, const DeclaredGrid &want) {
    if (!got.read || !want.read) return "no georeferencing read:\n" + got.info + want.info;
    char text[256];
    std::snprintf(text, sizeof text, "origin (%.9g, %.9g) pixel (%.9g, %.9g) against (%.9g, %.9g) (%.9g, %.9g)\n",
                  got.originX, got.originY, got.pixelX, got.pixelY, want.originX, want.originY,
                  want.pixelX, want.pixelY);
    // The tolerances scale with the wanted cell: for 1000-unit cells, pixel sizes may differ by
    // 0.001 and origins by 10. fabs is needed because north-up images have a negative pixel
    // height. The coordinate system texts must match exactly.
    const bool same = got.system == want.system &&
                      std::fabs(got.pixelX - want.pixelX) <= 1e-6 * std::fabs(want.pixelX) &&
                      std::fabs(got.pixelY - want.pixelY) <= 1e-6 * std::fabs(want.pixelY) &&
                      std::fabs(got.originX - want.originX) <= 0.01 * std::fabs(want.pixelX) &&
                      std::fabs(got.originY - want.originY) <= 0.01 * std::fabs(want.pixelY);
    return same ? std::string() : text + got.system + want.system;
}

}  // namespace gryvane_test
