// Fills the hooks through which content reaches higher floors.
#include "startup/wiring.h"

#include "airs/airs.h"
#include "content/hooks.h"
#include "export/export.h"
#include "modis/modis.h"
#include "modis/modis_window.h"
#include "modis/oneplane.h"
#include "overlay/overlay.h"
#include "photometer/photometer.h"
#include "userrgb/userrgb.h"
#include "workspace/workspace.h"

namespace gryvane {
// Stores the addresses of window openers, value and image writers, senders and option dialogs in
// the CONTENT_HOOKS table, so that a call through a slot lands in the function named here. Nothing
// but assignment happens, so none of these functions runs during wiring. wire_subsystems calls it
// once among the other wire functions and ahead of check_hook_slots, so a slot added to the table
// needs its line here before that check.
void wire_content() {
    // A reference, not a copy: the assignments have to land in the shared table.
    ContentHooks &h = CONTENT_HOOKS;
    h.open_rgb_window = HDF_MODIS_image_create;
    h.open_thermal_anomalies_window = HDF_MODIS_thermal_create;
    h.open_one_layer_window = HDF_MODIS_oneplane_create;
    h.open_thermal_window = HDF_MODIS_THERMAL_create;
    h.open_swir_window = HDF_MODIS_ICEWATER_create;
    h.open_user_rgb_window = User_build_RGB;
    h.open_cube_image_window = HDF_AIRS_image_create;
    h.open_cube_zoom_window = HDF_AIRS_zoom_create;

    h.show_export_selection = SetExport_text2;
    h.refresh_send_page = refresh_send_zelmar;
    h.show_send_size = set_sds_label_size_send_zelmar;
    h.read_own_comments = get_Gryvane_comments;
    h.set_up_export_scaling = set_up_export_calib_togles;

    // Neighbouring slots with the same signature can be swapped without a compile error, and a
    // test for empty slots does not notice that either.
    h.dump_values = HDF_readfiledumpvalues1;
    h.dump_values_hdf = HDF_readfiledumpvalues1HDF;
    h.raw_image_jpeg = HDF_readfileSDSjpegRAW;
    h.raw_image_hdf = HDF_readfileSDSHDFjpegRAW;
    h.rgb_image_jpeg = HDF_readfiledumpjpeg;
    h.rgb_image_hdf = HDF_readfiledumpjpegHDF;
    h.rgb_image_geotiff = HDF_readfiledumpGEOTIFF;
    h.rgb_image_mosaic = HDF_filedumpRGBMOSAIC;
    h.sds_image_jpeg = HDF_readfileSDSjpeg;
    h.sds_image_hdf = HDF_readfileSDSHDFjpeg;
    h.sds_image_geotiff = HDF_readfileSDSGEOTIFF;
    h.reprojected_values = HDF_readfiledumpvaluesPRO;
    h.reprojected_values_hdf = HDF_readfiledumpvaluesPROHDF;
    h.reprojected_values_geotiff = HDF_readfiledumpvaluesGEOTIFF;
    h.reprojected_values_mosaic = HDF_dumpvaluesPROMOSAIC;

    // The quick slots take the names with zelmar2 and the advanced slots those with zelmarproject;
    // the ending MRGB goes with rgb and M with reprojected.
    h.quick_send = HDF_SendTozelmar2;
    h.advanced_send = HDF_SendTozelmarproject;
    h.quick_send_rgb = HDF_SendTozelmar2MRGB;
    h.advanced_send_rgb = HDF_SendTozelmarprojectMRGB;
    h.quick_send_reprojected = HDF_SendTozelmar2M;
    h.advanced_send_reprojected = HDF_SendTozelmarprojectM;

    h.open_misc_options = plot_setpixfiters;
    h.open_map_addings = plot_setmapadding;
    h.open_grid_addings = plot_setgridadding;

    h.open_photometer = create_QIMO_main_panel;

    h.load_enhance_values = load_user_enhance_values;
    h.save_enhance_values = save_user_enhance_values;
    h.apply_enhance = do_MODIS_image_enhance;
    // The imageview and overlay tables hold this same function under the same slot name.
    h.drop_full_image = DESTROY_FULLIMAGE;
    h.rebuild_shown_window = rebuild_shown_modis_window;
    h.build_rgb_preview = build_rgb_image_preview_select;

    h.is_reprojection = is_a_reprojection;
    h.set_up_cube_dimensions = check_misc_satellites;
    h.frozen_histogram_classes = airs_frozen_classes;
}
}  // namespace gryvane
