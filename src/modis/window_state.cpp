// Records of the MODIS image window that other windows read.
#include <cstdlib>

#include "modis/modis.h"

MiscellaneousOptions MISC_OPTIONS = {};
WindowRangeTrack WINDOWKEEPTRACK = {};
int MAINWINDOWTYPE = -1;
ModisWindowView BIGPREV = {0, 0, 0, 0, 0, 0, 0, 0, 0, -1};

void setup_WINDOWKEEPTRACK(int width, int height, int numberType, int valueSize) {
    WindowRangeTrack &k = WINDOWKEEPTRACK;
    std::free(k.red);
    std::free(k.green);
    std::free(k.blue);
    k.red = k.green = k.blue = nullptr;
    k.width = width, k.height = height;
    k.number_type = numberType, k.value_size = valueSize;
}

LastZoomEntry LASTENTRY = {};

int32_t MAINUSERWINDOW[2] = {0, 0};
ExtraBands EXTRABANDS = {};

// Full image while the zoom pairs are equal.
int CHECK_FULL() {
    return BIGPREV.zoom_x0 == BIGPREV.zoom_x1 && BIGPREV.zoom_y0 == BIGPREV.zoom_y1 ? 1 : 0;
}
