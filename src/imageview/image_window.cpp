// The generic image window.
#include "imageview/imageview.h"

#include "app/forms.h"
#include "app/journal.h"
#include "hdf/hdf.h"

// Pops the window down and clears its shown flag.
void close_drawing(Widget) { gryvane::close_slot(SLOT_IMAGE); }

ImageDrawing SCREEN = {};
MagnifierState ZOOM = {};

// Stand-in: the image window draws nothing yet, so there is nothing to redraw.
void redraw_image() {}

// The window is not built yet: these record their calls. Each showing takes the QA
// dictionary of the selected data set along.
void HDF_image_create() {
    gryvane::note_call("HDF_image_create");
    IMAGE_QUALITY_CONTROL = QUALITY_CONTROL;
    if (!IMAGE_QUALITY_CONTROL) clear_qualitybits();
}

void clear_zoom(int flag) { gryvane::note_call("clear_zoom", std::to_string(flag)); }

void draw_imagenocomp() { gryvane::note_call("draw_imagenocomp"); }

void draw_image() { gryvane::note_call("draw_image"); }
