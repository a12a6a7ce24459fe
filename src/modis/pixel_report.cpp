// Pixel reports of the MODIS window.
#include "modis/modis.h"

// Returns at once: the MODIS pixel-value window does not exist yet.
void Zel_pixelvaluecheckMODIS(XEvent *) {}

// Returns at once: cities are not drawn yet.
void Zel_pixelvaluecheckCITIES(XEvent *) {}

int32_t PIXEL_LABEL_WIDTH = 0;
