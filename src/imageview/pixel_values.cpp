// Pixel-value window of the generic image window.
#include "imageview/imageview.h"

// Returns at once: the pixel-value window does not exist yet.
void Zel_pixelvaluecheck(XEvent *) {}

// No pixel-value window is shown yet.
void Zel_values_printext() {}
