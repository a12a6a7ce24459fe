// The MODIS window's records read by the file-content window.
#include "content/modis_window_records.h"

int32_t MAINUSERWINDOW[2] = {0, 0};

SpectralFilter SPEC_FILTER = {0, nullptr};

AutoColorStretch AUTOCOLORSTR = {};
