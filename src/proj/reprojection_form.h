// Form of the reprojection settings window (X side): its context record, the preview
// record shared with the area preview, and the widgets by context position.
#pragma once

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include <cstdint>

#include "proj/reprojection_view.h"

struct HDFProjectionsContext {
    Widget entry[HP_ENTRY_COUNT];
};
extern HDFProjectionsContext *UxHDF_projectionsContext;

// The area preview: size of the drawing area in pixels, the image (none: null) and the
// scales of the drawn part.
struct PreviewDrawing {
    uint16_t width;
    uint16_t height;
    XImage *image;
    double scaleX;
    double scaleY;
};
extern PreviewDrawing DRAWING;

// Builds the form and registers its callbacks; returns the main board.
Widget create_HDF_projections();
// The widget at a context position of the built form; null while it does not exist.
Widget reprojection_widget(int entry);

// The login name that may write command files from the window.
extern const char *const DEVELOPER_USER;
