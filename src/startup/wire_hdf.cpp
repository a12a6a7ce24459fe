// Fills the hooks through which hdf reaches higher floors.
#include "startup/wiring.h"

#include "airs/airs.h"
#include "content/content.h"
#include "hdf/hooks.h"
#include "imageview/conversion.h"
#include "imageview/imageview.h"
#include "imageview/inspect_tools.h"
#include "modis/modis.h"
#include "proj/proj.h"
#include "workspace/workspace.h"

namespace gryvane {
// Fills HDF_HOOKS with the functions that set up a granule, load the content lists, and open,
// reset or close windows. Most slots take a function directly; two take small lambdas that adapt
// the call. Only assignments happen here, and the targets run later, when a slot is called.
void wire_hdf() {
    HdfHooks &h = HDF_HOOKS;
    h.set_up_granule = MODIS_file_set;
    h.entry_attributes_read = get_extra_ancil_parameters;

    h.load_content_lists = Hdf_load_init;
    h.load_other_lists = Hdf_load_listeOther;
    h.reset_other_lists = Hdf_reset_listeOther;
    h.set_content_title = SET_content_title;
    h.select_plot_slice = HDF_readfileselectplotsel;
    h.pop_up_content_window = HDF_popupcontent;
    h.close_content_window = HDF_filecontentExit;
    h.draw_location_icon = Small_icons_buildexpose;
    h.draw_location_map = Small_map_Expose2;

    h.create_image_window = HDF_image_create;
    // The slot is called without arguments, so the lambda supplies the null argument that
    // close_drawing is given.
    h.close_image_window = [] { close_drawing(nullptr); };
    h.close_stretch_dialog = HDF_stretchexit;
    h.reset_zoom = clear_zoom;
    h.reset_conversion = init_CONVERT;
    h.draw_image_unconverted = draw_imagenocomp;
    h.zoom_index = shift_zoom_index;

    h.calibration_read = set_up_calib_togles;
    // One slot stands for two calls, run in this order whenever the hook fires.
    h.calibration_arrays_built = [] {
        Zel_values_printext();
        show_dump_values();
    };

    h.close_airs_window = Exit_drawingCloseA;
    h.close_reprojection_window = Zel_projectionexit;
    h.clear_reprojection_preview = clear_reprojectiondrawingImage;
    h.send_to_workspace = Zel_selectedimagetozelmar;
}
}  // namespace gryvane
