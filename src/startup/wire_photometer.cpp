// Fills the hooks through which photometer reaches higher floors.
#include "startup/wiring.h"

#include "photometer/hooks.h"
#include "workspace/workspace.h"

namespace gryvane {
void wire_photometer() { PHOTOMETER_HOOKS.mark_sites_on_image = draw_MODIS_spot2; }
}  // namespace gryvane
