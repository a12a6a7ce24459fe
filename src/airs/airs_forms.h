// Context records of the AIRS forms and access to their widgets by name.
#pragma once

#include <X11/Intrinsic.h>

#include <cstdint>

namespace gryvane {

constexpr int AIRS_MOSAIC_HANDLES = 63;
struct AirsMosaicForm {
    Widget w[AIRS_MOSAIC_HANDLES];
    int count;
};
constexpr int AIRS_ZOOM_HANDLES = 46;
struct AirsZoomForm {
    Widget w[AIRS_ZOOM_HANDLES];
    int count;
};

// A widget of the mosaic or zoom form by its name; null while the form does not exist.
Widget airs_mosaic_widget(const char *name);
Widget airs_zoom_widget(const char *name);

}  // namespace gryvane

extern gryvane::AirsMosaicForm *UxHDF_AIRS_imageContext;
extern gryvane::AirsZoomForm *UxAIRS_zoomContext;
Widget _Ux_create_HDF_AIRS_image();
Widget _Ux_create_AIRS_zoom();

namespace gryvane {
// Replaces *pixmap by a new one of W x H for `window` holding the picture (LoadDirectImage
// type 1 bytes or type 2 16-bit indexes, with the current colour table) and loads the
// table into the AIRS colormap. False (the old pixmap kept) without a display.
bool airs_put_picture(Window window, void *picture, int W, int H, int type, Pixmap *pixmap);
// Copies the whole pixmap to (dx, dy) of the window, clipped to the exposed rectangles of
// `event` and of the exposures queued behind it (taken off the queue); all without one.
// The drawing area's final size once no button is held; true, and the size stored, when
// it differs by 2 pixels or more from the one held and both exceed 9.
bool airs_take_new_size(Widget drawing, uint16_t *width, uint16_t *height);
void airs_copy_exposed(Window window, Pixmap pixmap, int W, int H, int dx, int dy,
                       XEvent *event);
}  // namespace gryvane
