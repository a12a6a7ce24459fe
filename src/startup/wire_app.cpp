// Fills the hooks through which app reaches higher floors.
#include "startup/wiring.h"

namespace gryvane {
void wire_app() {}
}  // namespace gryvane
