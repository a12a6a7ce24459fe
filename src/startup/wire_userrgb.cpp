// Fills the hooks through which userrgb reaches higher floors.
#include "startup/wiring.h"

namespace gryvane {
void wire_userrgb() {}
}  // namespace gryvane
