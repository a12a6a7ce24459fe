// What the photometer browser needs of the floors beside and above it; the composition
// root fills the table.
#pragma once

namespace gryvane {
struct PhotometerHooks {
    // Marks the chosen sites on the image of the sibling program.
    int (*mark_sites_on_image)(int value) = nullptr;
};
extern PhotometerHooks PHOTOMETER_HOOKS;
}  // namespace gryvane
