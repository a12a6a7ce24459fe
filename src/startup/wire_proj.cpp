// Fills the hooks through which proj reaches higher floors.
#include "startup/wiring.h"

#include "batch/batch.h"
#include "batch/launch_files.h"
#include "export/export.h"
#include "modis/modis.h"
#include "proj/hooks.h"
#include "proj/proj.h"
#include "workspace/workspace.h"

namespace gryvane {
// Fills PROJ_HOOKS with the functions that work out sizes, extents and centres, and with those
// that refresh what depends on the projection.
void wire_proj() {
    ProjHooks &h = PROJ_HOOKS;
    h.ideal_size_and_shift = compute_ideal_size_and_shift;
    h.ideal_sizes = compute_ideal_sizes;
    h.projected_extent = get_prominmax;
    h.best_centre = compute_best_latlon_shift;
    h.geolocation_arrays = set_geometry_arrays;
    h.user_box_changed = check_USERBOUNDARIES;
    // The leading :: picks the global function whatever namespace gryvane declares under that
    // name.
    h.set_autoadjust = ::set_autoadjust;

    h.output_files_changed = set_output_files;
    h.drop_full_image = CLEAR_FULLIMAGEFROM;
    // One slot updates two labels, so both show the same name.
    h.show_projection_name = [](const char *name) {
        set_label93(name);
        set_label94(name);
    };
    h.redraw_send_panels = redraw_all_send_tp_zelmar;
    h.write_command_files = Zel_createbuildfile;
}
}  // namespace gryvane
