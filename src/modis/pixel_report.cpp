// Pixel reports of the MODIS window.
#include "modis/modis.h"

// Returns at once: the MODIS pixel-value window does not exist yet.
void Zel_pixelvaluecheckMODIS(XEvent *) {}

// Returns at once: cities are not drawn yet.
void Zel_pixelvaluecheckCITIES(XEvent *) {}

PixelValueSettings Pixel_value = {0, 0};
