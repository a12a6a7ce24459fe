// Fills the hooks through which export reaches higher floors.
#include "startup/wiring.h"

namespace gryvane {
void wire_export() {}
}  // namespace gryvane
