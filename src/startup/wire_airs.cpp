// Fills the hooks through which airs reaches higher floors.
#include "startup/wiring.h"

namespace gryvane {
void wire_airs() {}
}  // namespace gryvane
