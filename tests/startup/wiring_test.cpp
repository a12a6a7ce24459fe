// The composition root: after wire_subsystems() (the test main calls it, as the program
// does) no slot of any hook table is empty, every slot is listed once, and an empty one is
// named and stops the start-up.
#include <gtest/gtest.h>

#include "export/export.h"
#include "startup/hook_slots.h"
#include "startup/wiring.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace gryvane {
namespace {

std::string slot_name(const HookTable &t, const HookSlot &s) { return std::string(t.name) + "." + s.name; }

// Empties one slot for the scope, and puts its hook back.
class EmptiedSlot {
  public:
    EmptiedSlot(const HookTable &t, const HookSlot &s)
        : at_(static_cast<unsigned char *>(t.table) + s.offset) {
        std::memcpy(saved_, at_, sizeof saved_);
        std::memset(at_, 0, sizeof saved_);
    }
    ~EmptiedSlot() { std::memcpy(at_, saved_, sizeof saved_); }

  private:
    unsigned char *at_;
    unsigned char saved_[sizeof(void (*)())];
};

TEST(Wiring, ListsEverySlotOfEveryTableOnce) {
    ASSERT_EQ(hook_tables().size(), 10u);
    std::set<std::string> tables;
    for (const HookTable &t : hook_tables()) {
        SCOPED_TRACE(t.name);
        EXPECT_TRUE(tables.insert(t.name).second);
        EXPECT_EQ(t.count * sizeof(void (*)()), t.size);
        std::set<std::string> names;
        std::set<std::size_t> offsets;
        for (std::size_t i = 0; i < t.count; ++i) {
            const HookSlot &s = t.slots[i];
            EXPECT_TRUE(names.insert(s.name).second) << s.name;
            EXPECT_TRUE(offsets.insert(s.offset).second) << s.name;
            EXPECT_EQ(s.offset % sizeof(void (*)()), 0u) << s.name;
            EXPECT_LT(s.offset, t.size) << s.name;
        }
    }
}

TEST(Wiring, FillsEverySlot) {
    std::size_t slots = 0;
    for (const HookTable &t : hook_tables())
        for (std::size_t i = 0; i < t.count; ++i, ++slots)
            EXPECT_TRUE(hook_slot_set(t, t.slots[i])) << slot_name(t, t.slots[i]) << " is empty";
    EXPECT_GT(slots, 0u);
    EXPECT_EQ(empty_hook_slots(), std::vector<std::string>{});
}

TEST(Wiring, NamesEachEmptySlot) {
    for (const HookTable &t : hook_tables())
        for (std::size_t i = 0; i < t.count; ++i) {
            EmptiedSlot emptied(t, t.slots[i]);
            EXPECT_EQ(empty_hook_slots(), std::vector<std::string>{slot_name(t, t.slots[i])});
        }
    EXPECT_EQ(empty_hook_slots(), std::vector<std::string>{});
}

// The message names the slot: its name as a pattern of the death test.
std::string pattern(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (std::strchr("[].", c)) out += '\\';
        out += c;
    }
    return out;
}

// Slots whose emptiness once changed products silently (coastlines, the mosaic file, the
// colour table), and one of the event checks.
TEST(WiringDeathTest, AnEmptySlotStopsTheStartUpWithItsName) {
    const std::set<std::string> wanted = {"ModisHooks.draw_map_overlays", "ModisHooks.merge_mosaic_file",
                                          "AppHooks.set_colour_table", "AppHooks.event_checks[8]"};
    std::size_t found = 0;
    for (const HookTable &t : hook_tables())
        for (std::size_t i = 0; i < t.count; ++i) {
            const std::string name = slot_name(t, t.slots[i]);
            if (!wanted.count(name)) continue;
            ++found;
            EXPECT_EXIT(
                {
                    EmptiedSlot emptied(t, t.slots[i]);
                    check_hook_slots();
                    std::exit(0);
                },
                ::testing::ExitedWithCode(1), "hook slot " + pattern(name) + " is not wired");
        }
    EXPECT_EQ(found, wanted.size());
}

TEST(Wiring, BindsTheExportPanelView) {
    // The writers see the real form's view (whose calls do nothing while the form is not
    // built), not the no-op view of a run that was never wired.
    EXPECT_NE(typeid(export_panel_view()), typeid(ExportPanelView));
}

}  // namespace
}  // namespace gryvane
