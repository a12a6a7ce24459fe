// The generic image window.
#include "imageview/imageview.h"

#include "app/forms.h"

// Pops the window down and clears its shown flag.
void close_drawing(Widget) { gryvane::close_slot(SLOT_IMAGE); }
