// The earth locator icon in output images: the globe of the projection subsystem with the
// granule outline drawn in, stamped into interleaved RGB images or mosaic plane files.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/numeric.h"
#include "app/staged_update.h"
#include "modis/modis.h"
#include "modis/mosaic.h"
#include "proj/proj.h"

// Takes the globe raster, draws the granule outline into it and copies its coloured pixels into an
// interleaved RGB image or into three plane files. Both routes start in outlined_icon, which calls
// the renderer through this pointer and only then reads SMALLICON, whose size, corners and
// position belong to that raster. Both then clip with visible_span and colour with plane_value.
// They release the raster with std::free, so a renderer put in here must allocate it with malloc.
void (*gryvane::SMALL_ICON_RENDERER)(unsigned char **raster) = BuildSmallIconmem;

namespace {

constexpr unsigned char kOutline = 2, kLand = 3, kSea = 6;
// Found in corner1[1], this value stands for a missing outline; that one field decides for all
// four edges.
constexpr int32_t kNoOutline = -8421;

// Colour of an icon code in plane 0 (red), 1 (green) or 2 (blue); -1 keeps the pixel.
int plane_value(unsigned char code, int plane) {
    switch (code) {
    case kOutline: return plane == 0 ? 255 : 0;
    case kLand: return plane == 1 ? 255 : 0;
    case kSea: return plane == 2 ? 255 : 0;
    default: return -1;
    }
}

// The icon raster with the granule outline; null when none could be had.
unsigned char *outlined_icon() {
    // Stays null when the renderer delivers nothing, which is the failure test below.
    unsigned char *raster = nullptr;
    gryvane::SMALL_ICON_RENDERER(&raster);
    if (!raster) return nullptr;
    const LocationIcon &s = SMALLICON;
    const int w = s.width, h = s.height;
    if (s.corner1[1] != kNoOutline) {
        auto line = [&](const int32_t *a, const int32_t *b) {
            drawgraphline(a[0], a[1], b[0], b[1], kOutline, 2, w, h, raster);
        };
        // Around the box: north edge, east, south, west.
        line(s.corner1, s.corner2);
        line(s.corner2, s.corner3);
        line(s.corner3, s.corner4);
        line(s.corner4, s.corner1);
    }
    return raster;
}

// First and last icon index (inclusive) whose position at + i lies in [0, limit).
bool visible_span(long at, long size, long limit, long *first, long *last) {
    *first = at < 0 ? -at : 0;
    *last = std::min(size, limit - at) - 1;
    // With at = -3, size = 10 and limit = 5 the span is 3 to 7, which lands on positions 0 to 4.
    // At = 5 with the same limit gives last = -1, so nothing is visible.
    return *first <= *last;
}

}  // namespace

// Steps along the longer axis, so the line has no gaps, and spreads the thickness across it: over
// columns for steep lines, over rows for flat ones. Both end points are drawn.
void drawgraphline(int x1, int y1, int x2, int y2, int value, int width, int rowLength,
                   int rows, unsigned char *buffer) {
    if (!buffer || rowLength < 1 || rows < 1) return;
    const long long size = (long long)rowLength * rows;
    const int half = width / 2;
    int lo = 0, hi = 0;
    // Width 2 covers offsets -1 and 0, width 3 covers -1 to 1, and width 1 keeps the single offset
    // 0.
    if (width != 1) lo = -half, hi = width % 2 ? half : half - 1;
    const unsigned char v = (unsigned char)value;
    auto put = [&](long long index, long long step) {
        for (int o = lo; o <= hi; o++) {
            const long long k = index + o * step;
            if (k >= 0 && k < size) buffer[k] = v;
        }
    };
    const int dy = y2 >= y1 ? 1 : -1, dx = x2 >= x1 ? 1 : -1;
    // Vertical lines and single points go here because the slope below divides by x2 - x1.
    if (x1 == x2) {
        for (long long y = y1;; y += dy) {
            put(y * rowLength + x1, 1);
            if (y == y2) break;
        }
        return;
    }
    const float s = float(y2 - y1) / float(x2 - x1);
    // A steep line has a slope other than zero, so dividing by s is possible. From (0,0) to (2,4)
    // s is 2, and row 2 gets column 1.
    if (std::labs(long(x2) - x1) < std::labs(long(y2) - y1)) {
        for (long long y = y1;; y += dy) {
            const float col = float(y - y1) / s + float(x1);
            put(y * rowLength + gryvane::float_to_int<long long>(col), 1);
            if (y == y2) break;
        }
    } else {
        for (long long x = x1;; x += dx) {
            const float row = float(y1) + float(x - x1) * s;
            put(gryvane::float_to_int<long long>(row) * rowLength + x, rowLength);
            if (x == x2) break;
        }
    }
}

// The caller owns the raster and releases it with std::free; null when the renderer gave none.
unsigned char *gryvane::earth_icon_raster() { return outlined_icon(); }

int gryvane::earth_icon_colour(unsigned char code, int plane) { return plane_value(code, plane); }

void insert_hearth_icon(unsigned char *image) {
    gryvane::stamp_earth_icon(image, TOWOMOD.requestedWidth, TOWOMOD.requestedHeight);
}

void gryvane::stamp_earth_icon(unsigned char *image, long W, long H) {
    if (!image || W < 1 || H < 1) return;
    unsigned char *icon = outlined_icon();
    if (!icon) return;
    const LocationIcon &s = SMALLICON;
    long i0, i1, j0, j1;
    if (visible_span(s.row, s.height, H, &i0, &i1) && visible_span(s.column, s.width, W, &j0, &j1))
        for (long i = i0; i <= i1; i++)
            for (long j = j0; j <= j1; j++) {
                const unsigned char code = icon[i * s.width + j];
                // One plane is enough for this test, since a code without a colour gives -1 in all
                // three.
                if (plane_value(code, 0) < 0) continue;
                // For W = 100, icon row 3 of the image and column 5, the pixel starts at byte (3 *
                // 100 + 5) * 3 = 915.
                unsigned char *p = image + ((s.row + i) * W + s.column + j) * 3;
                for (int k = 0; k < 3; k++) p[k] = (unsigned char)plane_value(code, k);
            }
    std::free(icon);
}

void insert_hearth_iconfile(char *name, int suffixAt, int width, int height) {
    if (!name || suffixAt < 0 || width < 1 || height < 1) return;
    unsigned char *icon = outlined_icon();
    if (!icon) return;
    const LocationIcon &s = SMALLICON;
    long i0, i1, j0, j1;
    if (visible_span(s.row, s.height, height, &i0, &i1) &&
        visible_span(s.column, s.width, width, &j0, &j1)) {
        std::vector<unsigned char> row(size_t(width), 0);
        static const char *const kSuffix[3] = {".R", ".G", ".B"};
        for (int plane = 0; plane < 3; plane++) {
            // Copies the terminating zero too, so name needs room for suffixAt + 3 bytes; it is
            // left ending in the last suffix.
            std::memcpy(name + suffixAt, kSuffix[plane], 3);
            // Mode r+b neither creates nor truncates, so a missing plane file ends in the message
            // below.
            FILE *f = std::fopen(gryvane::staged_name(std::string(name)).c_str(), "r+b");
            // A file too short for the icon's rows is left as it is.
            const long long needed = (long long)(s.row + i1 + 1) * width;
            bool ok = f && std::fseek(f, 0, SEEK_END) == 0 && std::ftell(f) >= needed;
            for (long i = i0; ok && i <= i1; i++) {
                const long long at = (long long)(s.row + i) * width;
                ok = std::fseek(f, long(at), SEEK_SET) == 0 &&
                     std::fread(row.data(), 1, row.size(), f) == row.size();
                if (!ok) break;
                for (long j = j0; j <= j1; j++) {
                    const int v = plane_value(icon[i * s.width + j], plane);
                    if (v >= 0) row[size_t(s.column + j)] = (unsigned char)v;
                }
                // The read moved the position past the row, and C also requires a seek between
                // reading and writing one stream.
                ok = std::fseek(f, long(at), SEEK_SET) == 0 &&
                     std::fwrite(row.data(), 1, row.size(), f) == row.size();
            }
            // Buffered bytes may be written only here, so a failing close counts as a failed
            // plane.
            if (f && std::fclose(f) != 0) ok = false;
            if (!ok) hdf_message(("Unable to draw the earth icon into " + std::string(name)).c_str());
        }
    }
    std::free(icon);
}
