// Fills the hooks through which hdf reaches higher floors.
#include "startup/wiring.h"

namespace gryvane {
void wire_hdf() {}
}  // namespace gryvane
