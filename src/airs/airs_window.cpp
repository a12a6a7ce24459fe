// AIRS mosaic and zoom windows.
#include "airs/airs.h"

// Returns at once: the AIRS mosaic window does not exist yet.
void Zel_pixelAIRScheck(XEvent *) {}

// Returns at once: the AIRS zoom window does not exist yet.
void Zel_pixelAIRScheckzoom(XEvent *) {}
