// Fills the hooks through which export reaches higher floors.
#include "startup/wiring.h"

#include "airs/airs.h"
#include "batch/batch.h"
#include "export/hooks.h"
#include "userrgb/userrgb.h"
#include "workspace/workspace.h"

namespace gryvane {
void wire_export() {
    ExportHooks &h = EXPORT_HOOKS;
    h.fill_background = memset_background;
    h.write_plane = dump_to_zelmar;
    h.create_mosaic_plane = create_dravost_mosaic_plane;
    h.merge_mosaic_data_set = dump_to_zelmar_mosaicSDS;
    h.merge_mosaic_image = dump_to_zelmar_mosaic_image;
    h.record_image_planes = dump_zelmarproject;
    h.record_data_planes = dump_zelmarproject2;
    h.note_mosaic_file = load_dumpfilename;
    h.user_rgb_composite = build_USER_RGB_select;
    h.is_airs_file = is_AIRS_file;
    h.airs_calibrate = airs_calib_image;
}
}  // namespace gryvane
