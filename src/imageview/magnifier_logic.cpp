// Magnifier rules: box size and moves, scales, the box picture and the value line.
#include "imageview/magnifier_logic.h"

#include "hdf/hdf.h"
#include "hdf/number_types.h"
#include "imageview/imageview.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Keeps a box over the image and turns the pixels under it into an enlarged picture. Presses,
// arrow moves and selections change the box in ZOOM; extract_subimage copies box pixels and
// converts them to bytes, and magnifier_picture spreads those bytes over the drawing. The bytes
// must be made for the current box size, and the scales renewed after a change of box or drawing
// size, because magnifier_picture combines all three.
int smaller_side() { return std::min(IMAGE.width, IMAGE.height); }

int tenth_side() {
    const int side = smaller_side() / 10;
    return side < 10 ? 10 : side;
}

void set_box_side(int side) {
    ZOOM.box_side = side;
    ZOOM.box_width = ZOOM.box_height = side;
}

float ratio(int box, int drawing) {
    return drawing > 0 ? static_cast<float>(box) / static_cast<float>(drawing) : 1.0f;
}

int converter_code(int type) {
    // -100 marks an unsupported type; a test for any negative code would also refuse INT8, whose
    // code is -1.
    switch (type) {
    case hdf_nt::UINT8: return 0;
    case hdf_nt::INT8: return -1;
    case hdf_nt::UINT16: return 1;
    case hdf_nt::INT16: return 2;
    case hdf_nt::INT32: return 3;
    case hdf_nt::UINT32: return 5;
    case hdf_nt::FLOAT32: return 4;
    case hdf_nt::FLOAT64: return 6;
    default: return -100;
    }
}

}  // namespace

void set_geom() {
    // With an unchanged image size the box side stays, so one that the user has grown or shrunk
    // survives.
    if (IMAGE.width == ZOOM.geom_width && IMAGE.height == ZOOM.geom_height) return;
    ZOOM.geom_width = IMAGE.width;
    ZOOM.geom_height = IMAGE.height;
    set_box_side(tenth_side());
    ZOOM.scale_x = ratio(ZOOM.box_width, ZOOM.draw_width);
    ZOOM.scale_y = ratio(ZOOM.box_height, ZOOM.draw_height);
    ZOOM.marker_shown = 0;
}

int extract_subimage(uint8_t **out, int width, int height, int x, int y, double *low,
                     double *high) {
    *out = nullptr;
    const int code = converter_code(IMAGE.numberType);
    int32_t size = 0;
    getimagedeep(&size, IMAGE.numberType);
    if (code == -100 || size <= 0 || width <= 0 || height <= 0 || !IMAGE.data) return 0;
    // Zeroed, since box pixels outside the image are skipped below and enter the conversion as 0.
    void *buffer = std::calloc(static_cast<size_t>(width) * height, static_cast<size_t>(size));
    if (!buffer) return 0;
    const char *src = static_cast<const char *>(IMAGE.data);
    for (int r = 0; r < height; ++r) {
        const long row = long(y) + r;
        if (row < 0 || row >= IMAGE.height) continue;
        for (int c = 0; c < width; ++c) {
            const long col = long(x) + c;
            if (col < 0 || col >= IMAGE.width) continue;
            std::memcpy(static_cast<char *>(buffer) + (long(r) * width + c) * size,
                        src + (row * IMAGE.width + col) * size, static_cast<size_t>(size));
        }
    }
    // Takes the address of the pointer and so can replace the buffer; *out is set only afterwards.
    conv_gener3(&buffer, code, width, height, low, high);
    *out = static_cast<uint8_t *>(buffer);
    return 1;
}

namespace gryvane {

void magnifier_initial_box() {
    ZOOM.box_x = ZOOM.box_y = 10;
    set_box_side(tenth_side());
}

bool magnifier_press(MagnifierButton button, int x, int y) {
    // The centre is worked out with the old side, before the switch changes it.
    int cx = ZOOM.box_x + ZOOM.box_side / 2, cy = ZOOM.box_y + ZOOM.box_side / 2;
    switch (button) {
    case MAG_LEFT: {
        int side = static_cast<int>(ZOOM.box_side * 1.5);
        // A side that would outgrow the image falls back to two thirds of the smaller image side:
        // in a 1000-pixel image 800 would become 1200, so it becomes 666.
        if (smaller_side() < side) side = static_cast<int>(smaller_side() / 1.5);
        if (side > 1024) side = 1024;
        ZOOM.box_side = side;
        break;
    }
    case MAG_RIGHT: {
        const int side = static_cast<int>(ZOOM.box_side / 1.5);
        ZOOM.box_side = side < 4 ? 4 : side;
        break;
    }
    case MAG_MIDDLE:
        cx = x;
        cy = y;
        break;
    default: return false;
    }
    // Only the left and top are limited here; box parts past the right or bottom edge are drawn as
    // 256 by magnifier_picture.
    ZOOM.box_x = std::max(0, cx - ZOOM.box_side / 2);
    ZOOM.box_y = std::max(0, cy - ZOOM.box_side / 2);
    ZOOM.box_width = ZOOM.box_height = ZOOM.box_side;
    return true;
}

void magnifier_arrow(int dx, int dy) {
    // Only the signs of dx and dy count; their size does not change the step.
    if (dy < 0) ZOOM.box_y = std::max(0, ZOOM.box_y - 1);
    if (dy > 0 && ++ZOOM.box_y >= IMAGE.height) ZOOM.box_y = IMAGE.height - 2;
    if (dx < 0) ZOOM.box_x = std::max(0, ZOOM.box_x - 1);
    if (dx > 0 && ++ZOOM.box_x >= IMAGE.width) ZOOM.box_x = IMAGE.width - 2;
}

void magnifier_scales() {
    ZOOM.scale_x = ratio(ZOOM.box_width, ZOOM.draw_width);
    ZOOM.scale_y = ratio(ZOOM.box_height, ZOOM.draw_height);
    // The larger scale lets the whole box fit: a 100 x 100 box in a 400 x 200 drawing gives 0.25
    // and 0.5, so both become 0.5 and the box fills 200 x 200.
    const float larger = std::max(ZOOM.scale_x, ZOOM.scale_y);
    ZOOM.scale_x = ZOOM.scale_y = larger;  // the box keeps its aspect
}

uint16_t *magnifier_picture(const uint8_t *box) {
    const int w = std::max(ZOOM.draw_width, 0), h = std::max(ZOOM.draw_height, 0);
    // The extra element keeps the request above zero for an empty drawing, so a null result means
    // that memory ran out.
    auto *picture = static_cast<uint16_t *>(std::calloc(size_t(w) * h + 1, sizeof(uint16_t)));
    if (!picture) return nullptr;
    for (int i = 0; i < h; ++i) {
        const int R = static_cast<int>(static_cast<float>(i) * ZOOM.scale_y);
        for (int j = 0; j < w; ++j) {
            const int C = static_cast<int>(static_cast<float>(j) * ZOOM.scale_x);
            const int row = ZOOM.box_y + R, col = ZOOM.box_x + C;
            uint16_t &out = picture[size_t(i) * w + j];
            // Tested before box is read, since R and C can run past the box along the drawing's
            // longer side.
            if (row < IMAGE.height && col < IMAGE.width && R < ZOOM.box_height && C < ZOOM.box_width)
                out = get_mask_value(row, col, box + size_t(R) * ZOOM.box_width + C);
            else
                out = 256;
        }
    }
    return picture;
}

bool magnifier_value_text(int x, int y, std::string *text) {
    if (x < 0 || y < 0 || x >= IMAGE.width || y >= IMAGE.height) return false;
    double value = 0.0;
    uint32_t raw = 0;
    image_read_values_and_calib(x, y, 1, 1, &value, &raw);
    // The value is read at the full position, but the line shows the position inside the tile:
    // x=1500 with tiles 1000 wide prints 500.
    const int sx = IMAGE.tileWidth > 0 ? x % IMAGE.tileWidth : x;
    const int sy = IMAGE.tileHeight > 0 ? y % IMAGE.tileHeight : y;
    char line[128];
    if (IMAGE.numberType == hdf_nt::UINT32)  // stored unsigned values print unsigned
        std::snprintf(line, sizeof line, "x=%d y=%d : %u", sx, sy, static_cast<unsigned>(raw));
    else
        std::snprintf(line, sizeof line, "x=%d y=%d : %g", sx, sy, value);
    *text = line;
    return true;
}

bool magnifier_show_box(int x1, int y1, int x2, int y2) {
    const int bx0 = ZOOM.box_x, bx1 = ZOOM.box_x + ZOOM.box_width;
    const int by0 = ZOOM.box_y, by1 = ZOOM.box_y + ZOOM.box_height;
    auto out_x = [&](int x) { return x < bx0 || x > bx1; };
    auto out_y = [&](int y) { return y < by0 || y > by1; };
    if (!out_x(x1) && !out_x(x2) && !out_y(y1) && !out_y(y2)) return false;
    // A selection from (100, 20) to (180, 50) gives side 80 around (140, 35), so box_x becomes 100
    // and box_y is held at 0 instead of -5.
    const int side = std::max({x2 - x1, y2 - y1, 50});
    ZOOM.box_x = std::max(0, x1 + (x2 - x1) / 2 - side / 2);
    ZOOM.box_y = std::max(0, y1 + (y2 - y1) / 2 - side / 2);
    set_box_side(side);
    return true;
}

}  // namespace gryvane
