// The generic image window.
#include "imageview/imageview.h"

#include "app/forms.h"

// Pops the window down and clears its shown flag.
void close_drawing(Widget) { gryvane::close_slot(SLOT_IMAGE); }

ImageDrawing SCREEN = {};
MagnifierState ZOOM = {};

// Stand-in: the image window draws nothing yet, so there is nothing to redraw.
void redraw_image() {}
