// Fills the hooks through which plot reaches higher floors.
#include "startup/wiring.h"

namespace gryvane {
void wire_plot() {}
}  // namespace gryvane
