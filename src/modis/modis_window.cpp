// The MODIS image window.
#include "modis/modis.h"

#include "app/forms.h"
#include "app/journal.h"
#include "overlay/legend.h"

// The default texts are static.
void STR_HDF_MODIS_image_Code() {}

// Pops the window down and clears its shown flag.
void close_drawingM(Widget) { gryvane::close_slot(SLOT_MODIS); }

// Stand-in: the window keeps no picture, so only the legend preview is drawn.
void Expose_drawingM(Widget, int, int) {
    if (MAINWINDOWTYPE == 1) draw_color_box();
}

// Stand-in: no enhancement values are remembered.
void load_user_enhance_values() {}

// Stand-ins: the MODIS window is not built; the rebuild requests are recorded.
void build_RGB_MODIS_windowfast() { gryvane::note_call("build_RGB_MODIS_windowfast"); }
void HDF_MODIS_oneplane_createdoitfast(int keep) {
    gryvane::note_call("HDF_MODIS_oneplane_createdoitfast", std::to_string(keep));
}
void HDF_MODIS_thermal_createdoit() { gryvane::note_call("HDF_MODIS_thermal_createdoit"); }
void HDF_MODIS_THERMAL_createdoit() { gryvane::note_call("HDF_MODIS_THERMAL_createdoit"); }
void HDF_MODIS_ICEWATER_createdoit() { gryvane::note_call("HDF_MODIS_ICEWATER_createdoit"); }
void HDF_MODIS_NDVI_createdoit() { gryvane::note_call("HDF_MODIS_NDVI_createdoit"); }

// Stand-ins: the window keeps no full-image picture and the content window no preview.
void DESTROY_FULLIMAGE() {}
void build_rgb_image_preview_select() {}

// Stand-in: no full-image view is cached.
void CLEAR_FULLIMAGEFROM() {}
