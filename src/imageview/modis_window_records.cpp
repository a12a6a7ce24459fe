// The MODIS image window's records and their start values.
#include "imageview/modis_window_records.h"

#include <cstdlib>

// Defines the window's shared records with their start values, and renews the kept range record
// when the image changes.
MiscellaneousOptions MISC_OPTIONS = {};
WindowRangeTrack WINDOWKEEPTRACK = {};
int MAINWINDOWTYPE = -1;
ModisWindowView BIGPREV = {0, 0, 0, 0, 0, 0, 0, 0, 0, -1};

void setup_WINDOWKEEPTRACK(int width, int height, int numberType, int valueSize) {
    WindowRangeTrack &k = WINDOWKEEPTRACK;
    std::free(k.red);
    std::free(k.green);
    std::free(k.blue);
    // Cleared after the release, so that the next call does not free the same planes again.
    k.red = k.green = k.blue = nullptr;
    k.width = width, k.height = height;
    k.number_type = numberType, k.value_size = valueSize;
}

CeresState CERES = {8421.0, 8421.0, 8421.0, 8421.0, 0};
