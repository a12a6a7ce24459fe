// Filled by startup/wire_photometer.cpp through gryvane::wire_subsystems(), which the program
// and every test binary call first; startup/hook_slots.cpp lists each slot, and an
// empty one stops the start-up with its table and slot name.
// What the photometer browser needs of the floors beside and above it.
#pragma once

namespace gryvane {
struct PhotometerHooks {
    // Marks the chosen sites on the image of the sibling program.
    int (*mark_sites_on_image)(int value) = nullptr;
};
extern PhotometerHooks PHOTOMETER_HOOKS;
}  // namespace gryvane
