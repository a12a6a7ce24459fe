// Fills every hook table, lowest floor first.
#include "startup/wiring.h"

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
}
}  // namespace gryvane
