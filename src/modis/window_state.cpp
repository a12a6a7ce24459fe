// Records of the MODIS image window that other windows read.
#include <cstdlib>

#include "modis/modis.h"

LastZoomEntry LASTENTRY = {};

ExtraBands EXTRABANDS = {};

// Full image while the zoom pairs are equal.
int CHECK_FULL() {
    return BIGPREV.zoom_x0 == BIGPREV.zoom_x1 && BIGPREV.zoom_y0 == BIGPREV.zoom_y1 ? 1 : 0;
}
