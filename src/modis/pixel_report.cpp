// Pixel reports of the MODIS window.
#include "modis/modis.h"

#include "app/journal.h"

// Returns at once: the MODIS pixel-value window does not exist yet.
void Zel_pixelvaluecheckMODIS(XEvent *) {}

// Returns at once: cities are not drawn yet.
void Zel_pixelvaluecheckCITIES(XEvent *) {}

int32_t PIXEL_LABEL_WIDTH = 0;

// Stand-ins: no print status or city list is kept yet; the reset of the print status
// is recorded (it marks a granule set-up).
void clear_PRINTSTATUS() { gryvane::note_call("clear_PRINTSTATUS"); }
void clear_all_cities() {}

// Stand-in: no pixel dump set is defined yet.
int is_DUMPSET() { return 0; }
