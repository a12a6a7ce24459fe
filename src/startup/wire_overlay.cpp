// Fills the hooks through which overlay reaches the granule model and the MODIS window.
#include "startup/wiring.h"

#include "modis/modis.h"
#include "modis/modis_window.h"
#include "overlay/hooks.h"

namespace gryvane {
// Fills OVERLAY_HOOKS with the pixel and geolocation conversions that overlay drawing needs, and
// with the calls that redraw or rebuild the MODIS windows. Only assignments happen here.
void wire_overlay() {
    OverlayHooks &h = OVERLAY_HOOKS;
    h.image_pixel = modimage_to_screen;
    h.projected_pixel = modimage_to_screen2;
    h.source_cell = get_MODIS_indexNS;
    h.zoom_cells = shift_zoom_index;
    h.geolocation_grid = set_onekm_geometry;
    h.coarse_geolocation = coarseresizelonlat;

    // Supplies a null first argument and two zeros, so the slot can be called with no arguments.
    h.expose_modis_window = [] { Expose_drawingM(nullptr, 0, 0); };
    h.modis_form_widget = modis_form_widget;
    h.drop_full_image = DESTROY_FULLIMAGE;
    h.show_town_labels = set_text62;
    h.save_options = save_misc_options;
    h.rebuild_preview = build_rgb_image_preview_select;
    h.rebuild_rgb_window = build_RGB_MODIS_windowfast;
    h.rebuild_thermal_window = HDF_MODIS_thermal_createdoit;
}
}  // namespace gryvane
