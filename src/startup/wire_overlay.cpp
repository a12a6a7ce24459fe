// Fills the hooks through which overlay reaches higher floors.
#include "startup/wiring.h"

namespace gryvane {
void wire_overlay() {}
}  // namespace gryvane
