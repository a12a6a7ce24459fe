// Display path of the generic image window: fit of the zoom box into the drawing,
// sampling into the display buffer, the 16-bit index picture with mask colours, tile
// labels and the colour bar.
#include "imageview/imageview.h"

#include "app/display_logic.h"
#include "hdf/hdf.h"
#include "hdf/number_types.h"
#include "imageview/stroke_text.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Zoom box of the last sampling; matches no box at start.
int sampled_box[4] = {-1, -1, -1, -2};

// Cuts toward zero, so 2.9 gives 2 and -0.5 gives 0.
int trunc_float(float v) { return int(std::trunc(v)); }

// An untiled image counts as a single tile of its full width. The final 1 keeps the divisor in
// sample_into_buffer from being zero.
int tile_width() { return IMAGE.tileWidth > 0 ? IMAGE.tileWidth : (IMAGE.width > 0 ? IMAGE.width : 1); }
int tile_height() {
    return IMAGE.tileHeight > 0 ? IMAGE.tileHeight : (IMAGE.height > 0 ? IMAGE.height : 1);
}

// Source row of buffer row i, source column of buffer column j.
int source_row(int i) {
    // When magnified, the buffer holds the zoom box pixel for pixel and the scale is applied
    // later, in picture_value; otherwise the scale is applied here.
    if (IMAGE.magnified) return IMAGE.zoomY0 + i;
    return trunc_float(float(i) * IMAGE.scaleY + float(IMAGE.zoomY0));
}
int source_column(int j) {
    if (IMAGE.magnified) return IMAGE.zoomX0 + j;
    return IMAGE.zoomX0 + trunc_float(float(j) * IMAGE.scaleX);
}

// T only has to match the size of a value: the bits are copied unchanged, and code tells the
// conversion how to read them. That is how float and int32 images can both pass as uint32_t.
template <typename T>
void sample_into_buffer(int code, bool convert) {
    // The old buffer goes first, so every early return leaves displayData null, which
    // picture_value shows as the outside value.
    std::free(IMAGE.displayData);
    IMAGE.displayData = nullptr;
    const int dw = IMAGE.displayWidth, dh = IMAGE.displayHeight;
    if (dw <= 0 || dh <= 0 || !IMAGE.data) return;
    // Zeroed, since cells whose source row or column lies outside the image are skipped below.
    T *buffer = static_cast<T *>(std::calloc(size_t(dw) * size_t(dh), sizeof(T)));
    if (!buffer) return;
    const T *data = static_cast<const T *>(IMAGE.data);
    const int tw = tile_width(), th = tile_height();
    for (int i = 0; i < dh; ++i) {
        const int r = source_row(i);
        if (r < 0 || r >= IMAGE.height) continue;
        // Records the tile for conv_gener: with tiles 100 high, source row 250 belongs to tile 2.
        // Rows outside the image keep the -1 from set_geometry.
        if (SUBSET.rows) SUBSET.rows[i] = r / th;
        T *out = buffer + size_t(i) * dw;
        const T *in = data + size_t(r) * IMAGE.width;
        for (int j = 0; j < dw; ++j) {
            const int c = source_column(j);
            if (c < 0 || c >= IMAGE.width) continue;
            if (SUBSET.columns) SUBSET.columns[j] = c / tw;
            out[j] = in[c];
        }
    }
    // conv_gener may free the buffer and store another one, so the pointer to keep is the one it
    // hands back.
    void *converted = buffer;
    if (convert) conv_gener(&converted, code, dw, dh);
    IMAGE.displayData = converted;
}

// The picture value at picture pixel (y, x) of the image area.
uint16_t picture_value(int y, int x, int *row, int *column) {
    const uint8_t *disp = static_cast<const uint8_t *>(IMAGE.displayData);
    const int dw = IMAGE.displayWidth, dh = IMAGE.displayHeight;
    int br, bc;
    if (!IMAGE.magnified) {
        *row = trunc_float(float(y) * IMAGE.scaleY + float(IMAGE.zoomY0));
        *column = trunc_float(float(x) * IMAGE.scaleX + float(IMAGE.zoomX0));
        // The buffer was already sampled at screen scale, so picture and buffer positions are the
        // same.
        br = y;
        bc = x;
    } else {
        // The scale leads from the picture to the buffer: with scaleX 0.25 and zoomX0 40, picture
        // column 10 reads buffer column 2, which is image column 42.
        br = trunc_float(float(y) * IMAGE.scaleY);
        bc = trunc_float(float(x) * IMAGE.scaleX);
        *row = IMAGE.zoomY0 + br;
        *column = IMAGE.zoomX0 + bc;
    }
    // A buffer smaller than the area (or none) shows the outside value.
    if (!disp || br >= dh || bc >= dw || br < 0 || bc < 0) {
        *row = *column = -1;
        // 256 is the first value above the display bytes, so it cannot be confused with data.
        return 256;
    }
    return get_mask_value(*row, *column, disp + size_t(br) * dw + bc);
}

// Looks at every fourth picture pixel and places a tile's label by the first one that falls inside
// the tile, so the label follows the visible part of it.
void draw_tile_labels(uint16_t *picture) {
    const int W = SCREEN.width, H = SCREEN.height;
    for (auto &a : ANNOT) a.drawn = 0;
    if (!ANNOT[0].label) return;
    for (int y = 0; y < H; y += 4) {
        for (int x = 0; x < W - 12; x += 4) {
            int row, column;
            picture_value(y, x, &row, &column);
            if (row < 0) continue;
            // The list ends at the first entry without a label, or after 256 entries.
            for (int k = 0; k < 256 && ANNOT[k].label; ++k) {
                TileLabel &t = ANNOT[k];
                // The upper bounds are exclusive, so a pixel on the border of two adjoining tiles
                // belongs to just one.
                if (t.drawn || column < t.x0 || column >= t.x1 || row < t.y0 || row >= t.y1)
                    continue;
                t.drawn = 1;
                int first = 1, second = 1;
                const int length = int(std::strlen(t.label));
                // Reads the picture under the label to choose its colours, so it has to run before
                // the text is drawn there.
                surface_annal_color(x + 2, y + 12, length, picture, W, &first, &second);
                bytcara_short(t.label, 0.0, x + 2, y + 12, 0.6, picture, W, H, 256 + first,
                              256 + second);
                break;
            }
        }
    }
}

}  // namespace

void set_geometry(int *display_width, int *display_height) {
    const int dx = IMAGE.zoomX1 - IMAGE.zoomX0, dy = IMAGE.zoomY1 - IMAGE.zoomY0;
    const int A = SCREEN.image_area_width, H = SCREEN.height;
    // Scales are source pixels per screen pixel, and the larger one is used for both directions so
    // that the whole box fits undistorted. A box of 1000 x 500 in an area of 500 x 500 gives 2 and
    // 1, so both become 2 and 250 rows are filled.
    float sy = float(double(dy) / double(H));
    float sx = float(double(dx) / double(A));
    if (sy > sx) {
        if (float(dx) / sy > float(A)) sy = sx;
        else sx = sy;
    } else {
        if (float(dy) / sx > float(H)) sx = sy;
        else sy = sx;
    }
    IMAGE.scaleX = sx;
    IMAGE.scaleY = sy;
    // One direction with room to spare is enough. The buffer then takes the size of the box, and
    // picture_value does the scaling.
    IMAGE.magnified = (A > dx || H > dy) ? 1 : 0;
    *display_width = IMAGE.magnified ? dx : A;
    *display_height = IMAGE.magnified ? dy : H;
    // The index arrays must match the display size returned here, because sample_into_buffer
    // writes one entry per buffer row and column.
    std::free(SUBSET.columns);
    std::free(SUBSET.rows);
    SUBSET.columns = static_cast<int32_t *>(std::malloc(sizeof(int32_t) * size_t(*display_width > 0 ? *display_width : 1)));
    SUBSET.rows = static_cast<int32_t *>(std::malloc(sizeof(int32_t) * size_t(*display_height > 0 ? *display_height : 1)));
    if (SUBSET.columns)
        for (int j = 0; j < *display_width; ++j) SUBSET.columns[j] = -1;
    if (SUBSET.rows)
        for (int i = 0; i < *display_height; ++i) SUBSET.rows[i] = -1;
}

void do_image8b() {
    // Converts only while HISTO.converted is 1; otherwise the bytes are shown as they are. The
    // wider types are always converted.
    sample_into_buffer<uint8_t>(IMAGE.numberType == hdf_nt::INT8 ? CONV_INT8 : CONV_UINT8,
                                HISTO.converted == 1);
}

void do_image16b() {
    sample_into_buffer<uint16_t>(IMAGE.numberType == hdf_nt::INT16 ? CONV_INT16 : CONV_UINT16, true);
}

void do_image32b() {
    const int code = IMAGE.numberType == hdf_nt::FLOAT32 ? CONV_FLOAT32
                     : IMAGE.numberType == hdf_nt::INT32 ? CONV_INT32
                                                         : CONV_UINT32;
    sample_into_buffer<uint32_t>(code, true);
}

void do_image64b() { sample_into_buffer<double>(CONV_FLOAT64, true); }

namespace gryvane {

// sample_if_needed compares only the zoom box and the display size, so a change of data or range
// under the same view is not picked up until this has been called.
void forget_sampling() {
    sampled_box[0] = sampled_box[1] = sampled_box[2] = -1;
    sampled_box[3] = -2;
}

bool sample_if_needed(int display_width, int display_height) {
    const int box[4] = {IMAGE.zoomX0, IMAGE.zoomY0, IMAGE.zoomX1, IMAGE.zoomY1};
    if (std::memcmp(box, sampled_box, sizeof box) == 0 && display_width == IMAGE.displayWidth &&
        display_height == IMAGE.displayHeight)
        return false;
    // Stored before the sampling, which takes the buffer size from IMAGE rather than from
    // arguments.
    IMAGE.displayWidth = display_width;
    IMAGE.displayHeight = display_height;
    std::memcpy(sampled_box, box, sizeof box);
    switch (IMAGE.numberType) {
    case hdf_nt::FLOAT32: case hdf_nt::INT32: case hdf_nt::UINT32: do_image32b(); break;
    case hdf_nt::FLOAT64: do_image64b(); break;
    case hdf_nt::INT8: case hdf_nt::UINT8: do_image8b(); break;
    case hdf_nt::INT16: case hdf_nt::UINT16: do_image16b(); break;
    default:
        // Not a drawn type: no buffer, so the picture shows the outside value.
        std::free(IMAGE.displayData);
        IMAGE.displayData = nullptr;
        break;
    }
    return true;
}

}  // namespace gryvane

uint16_t get_mask_value(int row, int column, const uint8_t *display_value) {
    // Without detection, or where no image value can be looked up, the converted byte is returned
    // unchanged.
    if (!CONVERT.mask_detection || row < 0 || column < 0 || row >= IMAGE.height ||
        column >= IMAGE.width || !IMAGE.data)
        return *display_value;
    const double v = get_image_value(IMAGE.numberType, row, column);
    const bool calibrate = DO_CALIBRATION() != 0;
    // The first matching slot wins when two hold the same value.
    for (int i = 0; i < 14; ++i) {
        if (!CONVERT.mask_on[i]) continue;
        double m = CONVERT.mask_value[i];
        // Mask values are kept uncalibrated, so with calibration on they are brought to the scale
        // of the pixel's layer first.
        if (calibrate) m = apply_calibration_simple(PlaneNB(row, column), m);
        if (m == v) {
            const int colour = CONVERT.mask_color[i];
            // A colour index outside 0 to 13 falls back to code 0, giving 256, the same as the
            // outside value.
            const int code = (colour >= 0 && colour < 14) ? CONVERT.mask_color_code[colour] : 0;
            return uint16_t(256 + code);
        }
    }
    return *display_value;
}

void load_ximage(uint16_t *picture) {
    const int W = SCREEN.width, H = SCREEN.height;
    // The rightmost 12 columns belong to the colour bar, so a picture no wider than that has no
    // image area.
    if (!picture || W <= 12 || H <= 0) return;
    for (int y = 0; y < H; ++y) {
        uint16_t *out = picture + size_t(y) * W;
        for (int x = 0; x < W - 12; ++x) {
            int row, column;
            out[x] = picture_value(y, x, &row, &column);
        }
    }
    SET_titleBANDEAU();
    // Labels come after the whole area is filled, as their colours depend on the pixels beneath
    // and their strokes overwrite them.
    draw_tile_labels(picture);
}

void add_lut_to_image(uint16_t *picture) {
    const int W = SCREEN.width, H = SCREEN.height;
    if (!picture || W < 12 || H <= 0) return;
    // The bar runs from 0 in the bottom row to nearly 255 at the top: with 100 rows the step is
    // 2.55 and the top row gets 252.
    const float step = float(255.0 / double(H));
    for (int r = 0; r < H; ++r) {
        const uint16_t v = uint16_t(trunc_float(float(H - 1 - r) * step));
        uint16_t *out = picture + size_t(r) * W;
        for (int x = W - 12; x < W; ++x) out[x] = v;
    }
}

void surface_annal_color(int x, int y, int length, const uint16_t *picture, int row_length,
                         int *first, int *second) {
    *first = *second = 1;
    if (!picture || length <= 0 || row_length <= 0) return;
    const int H = SCREEN.height;
    // The label's strokes rise from its start point: the 10 rows above it.
    long differ = 0, samples = 0, red = 0, green = 0, blue = 0;
    bool have_first = false;
    uint16_t reference = 0;
    const gryvane::LutLevels lut = gryvane::current_lut();
    for (int r = y - 10; r < y; ++r) {
        if (r < 0 || r >= H) continue;
        // Reckons 5 pixels per character, so the patch examined is 50 pixels for each one.
        for (int c = x; c < x + 5 * length; ++c) {
            if (c < 0 || c >= row_length - 12) continue;
            const uint16_t s = picture[size_t(r) * row_length + c];
            if (!have_first) {
                reference = s;
                have_first = true;
            }
            if (s != reference) ++differ;
            ++samples;
            // Mask and label values have no entry in the colour table. They still count as samples
            // and so lower the averages.
            if (s < 256) {
                red += lut.red[s];
                green += lut.green[s];
                blue += lut.blue[s];
            }
        }
    }
    // More than half of the full patch differs from its first pixel: for 4 characters, over 100 of
    // 200. Such a busy ground gets index 2, an even and light one 0, and the rest keep 1.
    if (differ > 25L * length) {
        *first = *second = 2;
    } else if (samples > 0 && red / samples > 160 && green / samples > 160 &&
               blue / samples > 160) {
        *first = *second = 0;
    }
}
