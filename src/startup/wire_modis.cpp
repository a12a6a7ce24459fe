// Fills the hooks through which modis reaches higher floors.
#include "startup/wiring.h"

namespace gryvane {
void wire_modis() {}
}  // namespace gryvane
