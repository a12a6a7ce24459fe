#include "support/tiff_pixels.h"

#include <tiffio.h>

namespace gryvane_test {

RgbPixels read_tiff_rgb(const std::string &path) {
    RgbPixels p;
    TIFFSetWarningHandler(nullptr);
    TIFF *tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return p;
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    std::vector<uint32_t> raster(size_t(w) * h);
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

}  // namespace gryvane_test
