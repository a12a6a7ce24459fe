// The slots of every hook table, as the start-up check and the tests see them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace gryvane {
// One slot: its name as declared ("set_up_granule", "event_checks[2]") and its place in
// the table. Every slot is required: an empty one stops the start-up.
struct HookSlot {
    const char *name;
    std::size_t offset;
};
struct HookTable {
    const char *name;  // the table's type, "HdfHooks"
    void *table;       // the one instance, HDF_HOOKS
    std::size_t size;
    const HookSlot *slots;
    std::size_t count;
};

// Every hook table, lowest floor first.
const std::vector<HookTable> &hook_tables();
bool hook_slot_set(const HookTable &table, const HookSlot &slot);
// "HdfHooks.set_up_granule" for every empty slot, in table order.
std::vector<std::string> empty_hook_slots();
// Names every empty slot on standard error and ends the program with status 1.
void check_hook_slots();
}  // namespace gryvane
