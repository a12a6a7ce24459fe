// Fills the hooks through which photometer reaches higher floors.
#include "startup/wiring.h"

namespace gryvane {
void wire_photometer() {}
}  // namespace gryvane
