// Records of the MODIS image window that other windows read.
#include "modis/modis.h"

MiscellaneousOptions MISC_OPTIONS = {};
WindowRangeTrack WINDOWKEEPTRACK = {};
int MAINWINDOWTYPE = -1;
ModisWindowView BIGPREV = {0, 0, 0, 0, 0, 0, 0, 0, 0, -1};
