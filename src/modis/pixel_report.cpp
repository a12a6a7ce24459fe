// Pixel reports of the MODIS window.
#include "modis/modis.h"
#include "modis/modis_window.h"

#include "app/journal.h"

// Returns at once: the MODIS pixel-value window does not exist yet.
void Zel_pixelvaluecheckMODIS(XEvent *) {}

// Stand-in: the pixel value window is not built.
void Values_drawingM() { gryvane::note_call("Values_drawingM"); }

int32_t PIXEL_LABEL_WIDTH = 0;

// Stand-in: no print status is kept yet; its reset is recorded (it marks a granule
// set-up).
void clear_PRINTSTATUS() { gryvane::note_call("clear_PRINTSTATUS"); }

