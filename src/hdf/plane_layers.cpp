// Layer of an image pixel from the tile labels of a layer mosaic.
#include "hdf/hdf.h"

// Finds the layer under a pixel by tile arithmetic while the image is not magnified, otherwise by
// the first label rectangle holding it. With width 300 and 100 by 100 tiles, row 150 and column
// 250 give tile 5.
int32_t PlaneNB(int32_t row, int32_t col) {
    if (!ANNOT[0].label) return 0;
    if (!ANNOT[1].label) return ANNOT[0].layer;
    if (IMAGE.magnified == 0) {
        if (IMAGE.tileWidth <= 0 || IMAGE.tileHeight <= 0) return 0;
        const int32_t per_row = IMAGE.width / IMAGE.tileWidth;
        const int32_t tile = (row / IMAGE.tileHeight) * per_row + col / IMAGE.tileWidth;
        if (tile < 0 || tile >= 256 || !ANNOT[tile].label) return 0;
        return ANNOT[tile].layer;
    }
    for (int i = 0; i < 256 && ANNOT[i].label; ++i)
        if (col >= ANNOT[i].x0 && col < ANNOT[i].x1 && row >= ANNOT[i].y0 && row < ANNOT[i].y1)
            return ANNOT[i].layer;
    return 0;
}
