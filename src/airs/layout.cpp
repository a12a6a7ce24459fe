// Layout and contents of the mosaic and zoom pictures: cell sizes, nearest sampling of
// the cube, the zoom scale and its colour bar.
#include "airs/airs.h"

#include <cstdio>
#include <cstdlib>

#include "hdf/read_memory.h"

namespace gryvane {

// Computes the sizes of the mosaic and zoom pictures and fills them by nearest sampling of the
// cube. Channel k sits at row k / AIRS_GRID and column k % AIRS_GRID, and airs_mosaic_cell_at
// reverses this with the cell sizes stored in AIRS, which must therefore be those of the picture
// on screen. For the zoom, airs_zoom_layout comes first, and its result must be given unchanged to
// both the value and the picture step, so that values, marks and colour bar line up.
AirsCells airs_mosaic_cells(int width, int height, int columns, int rows) {
    AirsCells c{0, 0};
    if (columns < 1 || rows < 1) return c;
    c.cell_height = (height - AIRS_TOP_MARGIN) / AIRS_GRID;
    // With 780 pixels of usable height, a grid of 50, 90 columns and 135 rows, the cell is 15 high
    // and 90*15/135 = 10 wide.
    c.cell_width = columns * c.cell_height / rows;
    // A grid too wide for the window is fitted to the width instead, and the height follows from
    // the cube's proportions.
    if (AIRS_GRID * c.cell_width > width) {
        c.cell_width = width / AIRS_GRID;
        c.cell_height = rows * c.cell_width / columns;
    }
    // The minimum of 4 pixels wins over the fit, so in a small window the grid can be larger than
    // the window.
    if (c.cell_width < 4) c.cell_width = 4;
    if (c.cell_height < 4) c.cell_height = 4;
    return c;
}

float *airs_mosaic_values(const AirsCells &cells) {
    if (!AIRS.cube || cells.cell_width < 1 || cells.cell_height < 1) return nullptr;
    const long W = long(AIRS_GRID) * cells.cell_width, H = long(AIRS_GRID) * cells.cell_height;
    auto *out = static_cast<float *>(
        hdf_memory::allocate_buffer(hdf_memory::checked_size(size_t(W), size_t(H), sizeof(float))));
    if (!out) return nullptr;
    // Zero marks cells without a channel; computeAIRSminmax leaves it out of the colour range.
    for (long i = 0; i < W * H; ++i) out[i] = 0.0f;
    const float sx = float(AIRS.columns) / float(cells.cell_width);
    const float sy = float(AIRS.rows) / float(cells.cell_height);
    // Channels beyond the number of grid cells are not drawn.
    const int channels = AIRS.channels < AIRS_GRID * AIRS_GRID ? AIRS.channels : AIRS_GRID * AIRS_GRID;
    for (int k = 0; k < channels; ++k) {
        const long x0 = long(cells.cell_width) * (k % AIRS_GRID);
        const long y0 = long(cells.cell_height) * (k / AIRS_GRID);
        // All channels share one colour range, so this offset shifts the later ones in the picture
        // only; the cube keeps its values.
        const float add = k > 1500 ? 10.0f : 0.0f;
        for (int j = 0; j < cells.cell_height; ++j) {
            int row = int(float(j) * sy + 0.5f);
            // Rounding can step past the end: 3 rows in a cell 8 high give int(7*0.375+0.5) = 3,
            // which is brought back to 2.
            if (row > AIRS.rows - 1) row = AIRS.rows - 1;
            const float *line = AIRS.cube + long(row) * AIRS.columns * AIRS.channels;
            float *dst = out + (y0 + j) * W + x0;
            for (int i = 0; i < cells.cell_width; ++i) {
                int col = int(float(i) * sx + 0.5f);
                if (col > AIRS.columns - 1) col = AIRS.columns - 1;
                const float v = line[long(col) * AIRS.channels + k];
                // The missing mark is copied without the offset, or it would no longer compare
                // equal to AIRS_MISSING.
                dst[i] = v == AIRS_MISSING ? v : v + add;
            }
        }
    }
    return out;
}

int airs_mosaic_cell_at(int x, int y, int *row, int *column) {
    if (AIRS.cell_width < 1 || AIRS.cell_height < 1) return -1;
    const int q = x / AIRS.cell_width, r = (y - AIRS_TOP_MARGIN) / AIRS.cell_height;
    if (q < 0 || q >= AIRS_GRID || r < 0 || r >= AIRS_GRID) return -1;
    const int k = r * AIRS_GRID + q;
    // The last grid rows can hold cells without a channel. With a grid of 50, row 2 and column 7
    // mean channel 107, which is refused if the cube has only 107 channels.
    if (k >= AIRS.channels) return -1;
    *row = r;
    *column = q;
    return k;
}

std::string airs_mosaic_readout_text(int k) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "band: %4d of %d (%.3f cm-1)                                       ", k + 1,
                  AIRS.channels, double(airs_wavenumber(k)));
    return text;
}

bool airs_zoom_layout(int zoomWidth, int zoomHeight, int columns, int rows, AirsZoomLayout *out) {
    if (columns < 1 || rows < 1 || zoomWidth - AIRS_BAR_WIDTH < 1 || zoomHeight < 1) return false;
    // The scale counts footprints per screen pixel, so the larger ratio is the one at which the
    // whole granule fits. For 90 by 135 footprints in 450 by 540 usable pixels, fx is 0.2 and fy
    // 0.25; 0.25 gives w=360 and H=540.
    const float fy = float(rows) / float(zoomHeight);
    const float fx = float(columns) / float(zoomWidth - AIRS_BAR_WIDTH);
    float s;
    if (fx < fy)
        s = float(columns) / fy <= float(zoomWidth - AIRS_BAR_WIDTH) ? fy : fx;
    else
        s = float(rows) / fx <= float(zoomHeight) ? fx : fy;
    AirsZoomLayout l;
    l.scale = s;
    l.W = zoomWidth;
    l.w = int(float(columns) / s);
    l.H = int(float(rows) / s);
    if (l.W <= 9 || l.H <= 9) return false;
    *out = l;
    return true;
}

float *airs_zoom_values(const AirsZoomLayout &l, int k) {
    auto *out = static_cast<float *>(hdf_memory::allocate_buffer(
        hdf_memory::checked_size(size_t(l.W), size_t(l.H), sizeof(float))));
    if (!out) return nullptr;
    // Pixels beyond the granule keep the missing mark, including those under the colour bar.
    for (long i = 0; i < long(l.W) * l.H; ++i) out[i] = AIRS_MISSING;
    if (!AIRS.cube || k < 0 || k >= AIRS.channels) return out;
    for (int i = 0; i < l.H; ++i) {
        const int row = airs_zoom_source(i, l.scale);
        if (row >= AIRS.rows) continue;
        for (int j = 0; j < l.W; ++j) {
            const int col = airs_zoom_source(j, l.scale);
            if (col >= AIRS.columns) continue;
            out[long(i) * l.W + j] = AIRS.cube[(long(row) * AIRS.columns + col) * AIRS.channels + k];
        }
    }
    return out;
}

uint16_t *airs_zoom_picture(const uint8_t *bytes, const AirsZoomLayout &l) {
    auto *pic = static_cast<uint16_t *>(hdf_memory::allocate_buffer(
        hdf_memory::checked_size(size_t(l.W), size_t(l.H), sizeof(uint16_t))));
    if (!pic) return nullptr;
    // The indexes are widened to 16 bits because the mark for selected footprints, 260, lies
    // outside the range of a byte.
    for (long i = 0; i < long(l.W) * l.H; ++i) pic[i] = bytes[i];
    if (const uint8_t *mask = AIRS_PLOT.selection_mask) {
        for (int i = 0; i < l.H; ++i) {
            const int row = airs_zoom_source(i, l.scale);
            if (row >= AIRS.rows) continue;
            for (int j = 0; j < l.W; ++j) {
                const int col = airs_zoom_source(j, l.scale);
                if (col < AIRS.columns && mask[long(row) * AIRS.columns + col])
                    pic[long(i) * l.W + j] = 260;
            }
        }
    }
    const float step = 255.0f / float(l.H);
    for (int i = 0; i < l.H; ++i) {
        const int v = int(float(i) * step + 0.5f);
        for (int j = l.w < 0 ? 0 : l.w; j < l.W; ++j) pic[long(i) * l.W + j] = uint16_t(255 - v);
    }
    return pic;
}

}  // namespace gryvane
