// Filled by startup/wire_batch.cpp through gryvane::wire_subsystems(), which the program
// and every test binary call first; startup/hook_slots.cpp lists each slot, and an
// empty one stops the start-up with its table and slot name.
// What the command-file language needs of the workspace link.
#pragma once

namespace gryvane {
struct BatchHooks {
    // The overlays drawn into the planes of workspace project exports.
    void (*set_project_overlays)(int coastOn, const int *riverOn, int boundariesOn,
                                 int coastColor, const int *riverColor,
                                 int boundariesColor) = nullptr;
    // Tells the workspace program how a block of commands it sent has ended.
    int (*acknowledge_block)(int status) = nullptr;
    // The stretch of the workspace planes written last.
    void (*send_last_enhancement)() = nullptr;
};
extern BatchHooks BATCH_HOOKS;
}  // namespace gryvane
