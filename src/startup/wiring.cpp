// Fills every hook table, lowest floor first, then checks that no slot stayed empty.
#include "startup/wiring.h"

#include "startup/hook_slots.h"

namespace gryvane {
void wire_subsystems() {
    wire_app();
    wire_hdf();
    wire_proj();
    wire_plot();
    wire_imageview();
    wire_content();
    wire_modis();
    wire_overlay();
    wire_export();
    wire_batch();
    wire_photometer();
    check_hook_slots();
}
}  // namespace gryvane
