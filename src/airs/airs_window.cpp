// AIRS mosaic and zoom windows.
#include "airs/airs.h"

#include "app/journal.h"

// Returns at once: the AIRS mosaic window does not exist yet.
void Zel_pixelAIRScheck(XEvent *) {}

// Returns at once: the AIRS zoom window does not exist yet.
void Zel_pixelAIRScheckzoom(XEvent *) {}

// The mosaic window does not exist yet: records the call.
void Exit_drawingCloseA() { gryvane::note_call("Exit_drawingCloseA"); }
