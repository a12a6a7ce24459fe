// Fills the hooks through which imageview reaches higher floors.
#include "startup/wiring.h"

namespace gryvane {
void wire_imageview() {}
}  // namespace gryvane
