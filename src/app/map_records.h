// Map records that the projection code reads as well as the file windows and the
// photometer browser: the earth icon and the built-in land mask.
#pragma once

#include <cstdint>

// The earth icon: place and size set by its callers, the rendered corners of the box
// outline (rows from the icon's top) and, for the file windows, the icon as an X image.
struct LocationIcon {
    int32_t column;
    int32_t row;
    uint16_t width;
    uint16_t height;
    struct _XImage *image;
    int32_t corner1[2];  // column, row: one end of the north edge
    int32_t corner2[2];  // the other end of the north edge
    int32_t corner4[2];  // south corner below corner 1
    int32_t corner3[2];  // south corner below corner 2
    float box[4];        // latitude min, max, longitude min, max; equal latitudes: none
};
extern LocationIcon SMALLICON;

// The built-in world land mask: one bit per cell, row 0 the southernmost, the most
// significant bit of each byte first once the words are in the machine's byte order.
struct LandMask {
    int32_t width;    // 2048
    int32_t height;   // 1024
    int32_t swapped;  // 1 once the bit words were put into the machine's byte order
    uint32_t bits[2048 * 1024 / 32];
};
extern LandMask LANDMAP;
