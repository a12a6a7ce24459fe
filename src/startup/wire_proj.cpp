// Fills the hooks through which proj reaches higher floors.
#include "startup/wiring.h"

namespace gryvane {
void wire_proj() {}
}  // namespace gryvane
