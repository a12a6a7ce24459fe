// Fills the hooks through which modis reaches higher floors.
#include "startup/wiring.h"

#include "airs/airs.h"
#include "batch/batch.h"
#include "export/data_output.h"
#include "export/export.h"
#include "modis/hooks.h"
#include "overlay/legend.h"
#include "overlay/overlay.h"
#include "userrgb/userrgb.h"
#include "workspace/workspace.h"

namespace gryvane {
// Fills MODIS_HOOKS with the functions that draw overlays, handle user RGB windows, calibrate,
// write files and mosaics, and send results on. Two slots go through lambdas that pass their
// arguments along; the others hold the function itself. The order of the assignments does not
// matter, since nothing is called until wiring is over.
void wire_modis() {
    ModisHooks &h = MODIS_HOOKS;
    h.draw_map_overlays = insert_map_drawings;
    h.draw_grid_labels = insert_addings;
    h.draw_annotations = insert_annots;
    h.merge_map_overlays = build_merge_map_addings;
    h.overlays_wanted = check_set_nomap_drawings;
    h.draw_colour_scale = draw_color_box;

    h.rebuild_user_rgb_windows = HDF_USR_RGB_build_imageLoop;
    h.resize_user_rgb_windows = Resize_USRRGB_loop;
    h.unzoom_user_rgb_windows = Unzoom_drawingUSR_loop;
    // This is the builder in userrgb/build.cpp; it reads the UserRGB record that URGBWIND selects
    // at the time of the call.
    h.build_user_rgb = build_USER_RGB_select;
    h.write_user_rgb = build_USER_RGB_selectONFILE;

    h.calibrate_airs = airs_calib_image;

    h.calibrate_for_export = calib_image;
    h.correct_solar_zenith = solar_zenith_angle_correction;

    h.write_header = filecom_header;
    h.projection_title = exportio::projection_title;
    h.slice_info = get_sdssliceinfo;
    h.file_name = get_file_name;
    // The lambda passes its four arguments on in order and returns nothing, so a result of the
    // copy would not reach the caller.
    h.copy_sds_attributes = [](int32_t id, int32_t sds, const char *inputFile,
                               int32_t sdsIndex) {
        CopyLocalAttrNotAll(id, sds, inputFile, sdsIndex);
    };
    h.copy_global_attributes = CopyGlobalAttr;
    // Unlike the wrapper above, this one returns the result. Nine of the twelve arguments are
    // plain int values in a row, so an exchanged pair would compile unnoticed; keep both lists in
    // the same order.
    h.merge_mosaic_file = [](const char *path, const void *image, int clear, int width, int height,
                             int numberType, int valueSize, int firstRow, int firstColumn,
                             int sourceWidth, int sourceHeight, int flipRows) {
        return overlap_mosaic_file(path, image, clear, width, height, numberType, valueSize,
                                   firstRow, firstColumn, sourceWidth, sourceHeight, flipRows);
    };
    h.mosaic_background = mosaic_background;
    h.mosaic_row = mosaic_row;
    h.merge_mosaic_row = merge_mosaic_row;
    h.is_mosaic_number_type = is_mosaic_number_type;
    // The same print function also serves the imageview table.
    h.print_image = HDF_print_image;

    h.send_plane = dump_to_zelmar;
    h.create_mosaic_plane = create_dravost_mosaic_plane;
    h.send_mosaic_sds = dump_to_zelmar_mosaicSDS;
    h.send_mosaic_image = dump_to_zelmar_mosaic_image;
    h.send_mosaic_image_overlap = dump_to_zelmar_mosaic_image2;
    h.check_mosaic_overlap = CHECK_OVERLAP_ZEL;
    h.load_lightning = LOAD_LIGHTNING_ZEL;
    h.merge_lightning = MERGE_LIGHTNING_ZEL;
    h.send_rgb_project = dump_zelmarproject;
    h.send_data_project = dump_zelmarproject2;

    h.set_up_pixel_masks = INIT_MASK_INDEX;
    h.note_mosaic_output = load_dumpfilename;
}
}  // namespace gryvane
