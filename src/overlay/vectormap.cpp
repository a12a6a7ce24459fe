// Coastlines, rivers and boundaries from the vector map files, drawn into image memory on
// the output projection; the line drawer and the byte-order helpers.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "overlay/hooks.h"
#include "overlay/map_drawing.h"
#include "overlay/overlay.h"
#include "proj/proj.h"
#include "imageview/modis_window_records.h"

using gryvane::call_hook;
using gryvane::OVERLAY_HOOKS;

// Draws coastlines, rivers, boundaries and the grid over a picture, either straight into its
// planes (insert_map_drawings) or through a separate index image that is merged plane by plane
// (build_merge_map_addings). Both go through draw_overlays, which hands each enabled layer to a
// drawer; the map drawer reads the file, adjusts and projects each point and joins points with
// lines. Layer choices, the boxes and the projection code come from shared settings that have to
// be filled in beforehand.
int SWAPMAP = 0;
// One colour index per pixel, 255 where nothing is drawn; allocated in the call for plane 0 and
// kept until the call for plane 2 frees it.
unsigned char *gryvane::overlay::DRAWING = nullptr;

// The order is tied to map_row: 0 is the coast, 1 to 6 the rivers, 7 the boundaries.
const char *const MAP_FILE_NAMES[8] = {
    "KVWORLD_MAP",        "KVRIVERS_MAP_RANK1",   "KVRIVERS_MAP_RANK2", "KVRIVERS_MAP_RANK3",
    "KVRIVERS_MAP_RANK4", "KVRIVERS_MAP_RANK567", "KVRIVERS_MAP_RANK8", "KVBOUNDARIES_MAP",
};

using gryvane::overlay::DRAWING;

namespace {

// Size DRAWING was built for: a merge into a plane of another size is refused.
int drawingWidth = 0;
int drawingHeight = 0;

void free_drawing() {
    std::free(DRAWING);
    DRAWING = nullptr;
    drawingWidth = drawingHeight = 0;
}

}  // namespace

namespace gryvane::overlay {

bool map_row(int k, int *color) {
    if (k == 0) {
        *color = ADDINGS.coast_color;
        return ADDINGS.coast_on != 0;
    }
    if (k == 7) {
        *color = ADDINGS.boundaries_color;
        return ADDINGS.boundaries_on != 0;
    }
    *color = ADDINGS.river_color[k - 1];
    return ADDINGS.river_on[k - 1] != 0;
}

// Each limit is a fifth of the image, lowered when that spans more than 2 degrees (36 by 18 for
// code 27). An image 1000 wide over 20 degrees starts at 200, which is 4 degrees, and ends at 100.
// A zero span does not reach the division, since 0 is not above the limit.
void long_jump_limits(int width, int height, bool setBack, int *columnLimit, int *rowLimit) {
    const int fifthW = width / 5, fifthH = height / 5;
    int col = fifthW, row = fifthH;
    const double lonSpan = TOWOMOD.requestedBox[1] - TOWOMOD.requestedBox[0];
    const double latSpan = TOWOMOD.requestedBox[3] - TOWOMOD.requestedBox[2];
    const bool polder = paramsTO.code == 27;
    const double lonDeg = polder ? 36.0 : 2.0, latDeg = polder ? 18.0 : 2.0;
    if (std::fabs(col * lonSpan / width) > lonDeg) col = to_int(std::fabs(lonDeg * width / lonSpan));
    if (std::fabs(row * latSpan / height) > latDeg)
        row = to_int(std::fabs(latDeg * height / latSpan));
    if (polder && setBack) {
        if (col <= 9) col = fifthW;
        if (row <= 9) row = fifthH;
    }
    *columnLimit = col;
    *rowLimit = row;
}

void draw_overlays(MapDrawer drawMap, GridDrawer drawGrid, int mode, unsigned char *plane1,
                   unsigned char *plane2, unsigned char *plane3, int width, int height,
                   int indexOffset) {
    for (int k = 0; k < 8; k++) {
        int color;
        if (!map_row(k, &color)) continue;
        drawMap(mode, MAP_FILE_NAMES[k], color, plane1, plane2, plane3, width, height,
                drawable_color(color) + indexOffset);
    }
    // The grid comes last and so covers the map lines where they cross.
    if (ADDINGS.grid_on)
        drawGrid(mode, ADDINGS.grid_color, plane1, plane2, plane3, width, height,
                 drawable_color(ADDINGS.grid_color) + indexOffset);
}

void project_point(int code, double lon, double lat, int *x, int *y) {
    if (code == 28)
        call_hook(OVERLAY_HOOKS.image_pixel, lon, lat, x, y);
    else
        call_hook(OVERLAY_HOOKS.projected_pixel, lon, lat, x, y);
}

}  // namespace gryvane::overlay

using namespace gryvane::overlay;

void insert_map_drawings(int mode, unsigned char *plane1, unsigned char *plane2,
                         unsigned char *plane3, int width, int height) {
    if (!overlays_drawable()) return;
    if (paramsTO.code == 30) {
        if (MISC_OPTIONS.noProjectionMaps)
            insert_map_drawings_noproj(mode, plane1, plane2, plane3, width, height);
        return;
    }
    draw_overlays(Zel_drop_world_map_accur, Zel_drop_gridsdraw, mode, plane1, plane2, plane3,
                  width, height, 1);
}

// Call it for planes 0, 1 and 2 in that order: plane 0 draws the overlays once into DRAWING, each
// plane takes its own colour component from it, and plane 2 frees it. If DRAWING cannot be
// allocated, the plane stays as it was.
void build_merge_map_addings(int planeIndex, unsigned char *plane, int width, int height) {
    if (!check_set_nomap_drawings() || paramsTO.code == 30 || !overlays_drawable()) return;
    if (planeIndex == 0) {
        free_drawing();
        if (width > 0 && height > 0) {
            const size_t n = size_t(width) * size_t(height);
            DRAWING = static_cast<unsigned char *>(std::malloc(n));
            if (DRAWING) {
                std::memset(DRAWING, 255, n);
                drawingWidth = width, drawingHeight = height;
                // The offset is 0 here, not the 1 of insert_map_drawings, because the stored
                // values go straight to color_components below.
                draw_overlays(Zel_drop_world_map_accur, Zel_drop_gridsdraw, 0, DRAWING, nullptr,
                              nullptr, width, height, 0);
            }
        }
    }
    if (DRAWING && plane && width == drawingWidth && height == drawingHeight) {
        const size_t n = size_t(width) * size_t(height);
        for (size_t i = 0; i < n; i++) {
            const unsigned char v = DRAWING[i];
            if (v == 255) continue;
            int c[3];
            color_components(v, &c[0], &c[1], &c[2]);
            if (planeIndex >= 0 && planeIndex <= 2) plane[i] = static_cast<unsigned char>(c[planeIndex]);
        }
    }
    if (planeIndex == 2) free_drawing();
}

// Returns 0 when the map file cannot be read and 1 otherwise, even if no line was drawn. A line is
// drawn only when pen.step accepts the new point, and it starts at the x0, y0 that step hands
// back.
int Zel_drop_world_map_accur(int mode, const char *fileName, int colorCode,
                             unsigned char *plane1, unsigned char *plane2,
                             unsigned char *plane3, int width, int height, int indexValue) {
    VectorMap map;
    if (!read_vector_map(fileName, map)) return 0;
    const int code = paramsTO.code;
    const Target target =
        make_target(mode, colorCode, plane1, plane2, plane3, width, height, indexValue);
    Pen pen;
    long_jump_limits(width, height, true, &pen.columnLimit, &pen.rowLimit);
    for_each_map_point(map, [&] { pen.lift(); }, [&](double lon, double lat) {
        auto_adjust(&lon, &lat);
        int x, y, x0, y0;
        project_point(code, lon, lat, &x, &y);
        if (pen.step(x, y, width, height, &x0, &y0))
            target.line(x0, y0, x, y, ADDINGS.map_line_width);
    });
    return 1;
}

// Moves a point into a work box that runs past the usual range: with a box from 170 to 190,
// longitude -175 becomes 185 while 175 stays. Nothing changes when lonShifted is 0 or the box's
// upper ends lie within 180 and 90 degrees.
void auto_adjust(double *lon, double *lat) {
    if (GEOMETRY.lonShifted == 0) return;
    const double lonLow = TOWOMOD.workBox[0], lonHigh = TOWOMOD.workBox[1];
    const double latLow = TOWOMOD.workBox[2], latHigh = TOWOMOD.workBox[3];
    if (lonHigh > -180.001 && lonHigh < 180.001 && latHigh > -90.001 && latHigh < 90.001)
        return;
    if (*lon + 360 >= lonLow && *lon + 360 <= lonHigh) *lon += 360;
    if (*lat + 180 >= latLow && *lat + 180 <= latHigh) *lat += 180;
}

namespace {

// Three layouts: interleaved puts red, green and blue side by side in plane1; a second plane means
// one plane per colour, the third optional; otherwise plane1 gets the index byte. Points outside
// the image are dropped.
void put_pixel(int x, int y, int interleaved, int indexValue, int red, int green, int blue,
               unsigned char *plane1, unsigned char *plane2, unsigned char *plane3, int width,
               int height) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    const size_t p = size_t(y) * size_t(width) + size_t(x);
    if (interleaved) {
        plane1[3 * p] = static_cast<unsigned char>(red);
        plane1[3 * p + 1] = static_cast<unsigned char>(green);
        plane1[3 * p + 2] = static_cast<unsigned char>(blue);
    } else if (plane2) {
        plane1[p] = static_cast<unsigned char>(red);
        plane2[p] = static_cast<unsigned char>(green);
        if (plane3) plane3[p] = static_cast<unsigned char>(blue);
    } else {
        plane1[p] = static_cast<unsigned char>(indexValue & 0xff);
    }
}

}  // namespace

void ze_draw_lineonmem_gryvane(int x0, int y0, int x1, int y1, int interleaved, int indexValue,
                               int red, int green, int blue, unsigned char *plane1,
                               unsigned char *plane2, unsigned char *plane3, int width,
                               int height, int thickness) {
    if (!plane1 || width <= 0 || height <= 0) return;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 < 0) x1 = 0;
    if (y1 < 0) y1 = 0;
    // Thickness 3 covers offsets -1 to 1; thickness 4 covers -2 to 1.
    const int half = thickness / 2, odd = thickness % 2 != 0 ? 1 : 0;
    // Offsets across the line; thickness 1 or less is the pixel itself.
    const long from = thickness > 1 ? -long(half) : 0;
    const long to = thickness > 1 ? long(half) + odd - 1 : 0;
    // Draws the run across the line at (along, across), only where it lies in the image.
    auto run = [&](long x, long y, bool acrossIsX) {
        const long dim = acrossIsX ? width : height;
        const long c = acrossIsX ? x : y;
        const long lo = std::max(c + from, 0L), hi = std::min(c + to, dim - 1);
        for (long a = lo; a <= hi; a++) {
            const long px = acrossIsX ? a : x, py = acrossIsX ? y : a;
            if (px < width && py < height)
                put_pixel(int(px), int(py), interleaved, indexValue, red, green, blue, plane1,
                          plane2, plane3, width, height);
        }
    };
    // Only the part of the line inside the image is stepped along.
    if (x0 == x1) {
        // Vertical lines are handled apart because the slope would divide by zero; two equal ends
        // give a single dot.
        const long lo = std::max<long>(std::min(y0, y1), 0);
        const long hi = std::min<long>(std::max(y0, y1), height - 1);
        for (long y = lo; y <= hi; y++) run(x0, y, true);
        return;
    }
    const double s = double(y1 - y0) / double(x1 - x0);
    // Stepping along the longer axis leaves no gaps. From (0,0) to (10,4) the slope is 0.4, so x 7
    // gives 2.8, cut to y 2. The other branch can divide by the slope because its size is above 1
    // there.
    if (std::labs(long(x1) - x0) >= std::labs(long(y1) - y0)) {
        const long lo = std::max<long>(std::min(x0, x1), 0);
        const long hi = std::min<long>(std::max(x0, x1), width - 1);
        for (long x = lo; x <= hi; x++) run(x, y0 + long(std::trunc(double(x - x0) * s)), false);
    } else {
        const long lo = std::max<long>(std::min(y0, y1), 0);
        const long hi = std::min<long>(std::max(y0, y1), height - 1);
        for (long y = lo; y <= hi; y++) run(long(std::trunc(x0 + double(y - y0) / s)), y, true);
    }
}

// Returns 1 on a little-endian machine, which stores the top byte 01 last, and 0 on a big-endian
// one.
int test_my_computer_data_type2() {
    const uint32_t word = 0x01000000u;
    unsigned char bytes[4];
    std::memcpy(bytes, &word, 4);
    return bytes[3] == 1 ? 1 : 0;
}

void swap_chars(unsigned char *a, unsigned char *b) {
    const unsigned char t = *a;
    *a = *b;
    *b = t;
}

// Reverses four bytes in place, 1 2 3 4 becoming 4 3 2 1; working bytewise, it needs no alignment.
void swap_integer(void *p) {
    auto *b = static_cast<unsigned char *>(p);
    swap_chars(b, b + 3);
    swap_chars(b + 1, b + 2);
}

void swap_short(void *p) {
    auto *b = static_cast<unsigned char *>(p);
    swap_chars(b, b + 1);
}
