// Reprojection state and the geolocation clean-up services of the reprojection engine.
#include "modis/modis.h"

#include <algorithm>

ReprojectionState TOWOMOD = {};

// Stand-ins: no auto-crop box, bilinear preparation or footprint limits are kept yet.
void clear_AUTOCROP() {}
void clear_BILINPIXEL() {}
void clear_FOV() {}

BilinearPixelSwitch BILINPIXEL = {0};
