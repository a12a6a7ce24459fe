// Pixels of a TIFF file as the TIFF library reads them, for checks of written images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gryvane_test {

struct RgbPixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // row 0 first, 3 bytes a pixel; empty when unreadable

    std::vector<int> at(int x, int y) const {
        const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// The image of a TIFF file as RGB (any layout the library converts).
RgbPixels read_tiff_rgb(const std::string &path);

// The georeferencing a GeoTIFF declares, as gdalinfo reads it: origin, pixel size and the
// coordinate system's text. `read` is false when gdalinfo gave no origin or pixel size.
struct DeclaredGrid {
    bool read = false;
    double originX = 0, originY = 0, pixelX = 0, pixelY = 0;
    std::string system;
    std::string info;  // gdalinfo's whole output, for failure messages
};
DeclaredGrid declared_grid(const std::string &path);
// Empty when both declare one grid: the same coordinate system and pixel size, origins
// within 0.01 cell; else what differs.
std::string grid_difference(const DeclaredGrid &got, const DeclaredGrid &want);

}  // namespace gryvane_test
