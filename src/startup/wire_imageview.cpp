// Fills the hooks through which imageview reaches higher floors.
#include "startup/wiring.h"

#include "batch/batch.h"
#include "content/content.h"
#include "content/plot_dialogs.h"
#include "export/export.h"
#include "imageview/hooks.h"
#include "modis/modis.h"
#include "modis/modis_window.h"
#include "modis/oneplane.h"
#include "overlay/overlay.h"
#include "workspace/workspace.h"

namespace gryvane {
// Fills IMAGEVIEW_HOOKS with the functions for printing, sending, companion files, one-plane
// rebuilding and screen-to-data conversion. The targets are stored as they are, with no adapting
// lambda, so each has to fit its slot's signature.
void wire_imageview() {
    ImageviewHooks &h = IMAGEVIEW_HOOKS;
    h.print_image = HDF_print_image;
    h.open_plot_settings = Draw_set_plot_param;
    h.send_image = HDF_Sendto;
    h.read_histogram_settings = Get_freezeXstepnew;
    h.show_histogram_classes = SET_text7;
    h.open_250m_companion = check_file_for250m;
    h.open_geometry_companion = get_file_ASSDIR;
    h.modis_option_range = get_minmax2;
    h.modis_view_shown = CHECK_BIGPREV;
    h.modis_form_widget = modis_form_widget;
    h.drop_full_image = DESTROY_FULLIMAGE;
    h.rebuild_one_plane_image = HDF_MODIS_oneplane_createdoitfast;
    h.unprojected_view = check_set_no_projection;
    // Four slots convert from the screen but to different targets, so a mix-up gives wrong
    // positions rather than an empty slot.
    h.screen_to_lonlat = screen_to_modimage;
    h.screen_to_lonlat_box = screen_to_modimage2;
    h.screen_to_grid_cell = screen_to_modimagePOLDER;
    h.screen_to_source_pixel = screen_to_modimagenp;
    // The overlay table uses this function too, as source_cell.
    h.source_pixel_of = get_MODIS_indexNS;
    h.one_km_geometry = set_onekm_geometry;
    h.slice_index = compute_sizefromindex;
}
}  // namespace gryvane
