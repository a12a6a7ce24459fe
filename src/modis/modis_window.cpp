// The MODIS image window.
#include "modis/modis.h"

#include "app/forms.h"

// The default texts are static.
void STR_HDF_MODIS_image_Code() {}

// Pops the window down and clears its shown flag.
void close_drawingM(Widget) { gryvane::close_slot(SLOT_MODIS); }
