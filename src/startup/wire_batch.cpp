// Fills the hooks through which batch reaches higher floors.
#include "startup/wiring.h"

namespace gryvane {
void wire_batch() {}
}  // namespace gryvane
