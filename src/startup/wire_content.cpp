// Fills the hooks through which content reaches higher floors.
#include "startup/wiring.h"

namespace gryvane {
void wire_content() {}
}  // namespace gryvane
