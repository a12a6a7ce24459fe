// The ADDINGS record, its Addings file and the setting operations of the overlay panel.
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "overlay_fixture.h"

#include "app/forms.h"
#include "app/journal.h"
#include "imageview/pixel_filter.h"

using namespace gryvane_test;
using namespace overlay_test;

namespace {

// The path is worked out afresh from home_dir() at each call. Tests that do not set ADDINGS first,
// such as the next one, count on it holding the built-in values when they start.
class OverlayAddings : public OverlayTest {
protected:
    std::string addings() const { return home_dir() + "/.Gryvane/Addings"; }
};

TEST_F(OverlayAddings, ColourChangeWithoutFileWritesTheBuiltInValues) {
    // Menu index 0 is the coast colour and 3 is already its built-in value, so the record does not
    // change and the saved text shows the built-in values alone.
    Zelmar_colorprojm(0, 3);
    EXPECT_EQ(read_file(addings()),
              "0 3\n0 4\n0 2 0 2 0 2 0 2 0 2 0 2\n0 6\n0 0 0\n0 0 0\n");
}

TEST_F(OverlayAddings, MenuIndexChoosesTheColourField) {
    // In menu order, which is not the record's river order: boundaries sit between river slots 0
    // and 1, so river slot n from 1 to 5 is at index n + 2. Slot 3, for example, is index 5.
    const int32_t *fields[9] = {&ADDINGS.coast_color,    &ADDINGS.river_color[0],
                                &ADDINGS.boundaries_color, &ADDINGS.river_color[1],
                                &ADDINGS.river_color[2], &ADDINGS.river_color[3],
                                &ADDINGS.river_color[4], &ADDINGS.river_color[5],
                                &ADDINGS.grid_color};
    for (int k = 0; k < 9; k++) {
        ADDINGS = default_map_addings();
        MapAddings want = ADDINGS;
        // The byte offset found in ADDINGS is applied to the copy, so one loop can set a different
        // field each time. Comparing the whole records then also catches a write to a wrong field.
        const size_t offset = size_t(reinterpret_cast<const char *>(fields[k]) -
                                     reinterpret_cast<const char *>(&ADDINGS));
        *reinterpret_cast<int32_t *>(reinterpret_cast<char *>(&want) + offset) = 11;
        Zelmar_colorprojm(k, 11);
        EXPECT_EQ(std::memcmp(&ADDINGS, &want, sizeof want), 0) << "menu " << k;
    }
    // Index 8 with code 11: Coral grid, saved at once.
    EXPECT_NE(read_file(addings()).find("\n0 11\n"), std::string::npos);
}

TEST_F(OverlayAddings, LoadingKeepsWhatTheFileDoesNotSay) {
    struct Case {
        const char *name;
        const char *content;  // null: no file
        // Takes the record as it was before the load and returns what it must be afterwards, so
        // each case lists just the fields that change.
        MapAddings (*expect)(MapAddings before);
    };
    // Before each load: values that differ from the file and from the built-in ones.
    auto prior = [] {
        // River slots 0 and 3 are both on with colours of their own, which tells a kept slot from
        // a reset one. Slot 6 has no place in the file, so it must stay on through every load.
        MapAddings a = default_map_addings();
        a.coast_on = 1, a.coast_color = 9;
        a.river_on[0] = 1, a.river_color[0] = 12;
        a.river_on[3] = 1, a.river_color[3] = 13;
        a.river_on[6] = 1;
        a.grid_on = 1, a.grid_color = 9;
        a.lat_min = 5, a.lat_step = 0.5;
        return a;
    };
    const Case cases[] = {
        {"full", "1 10\n1 11\n1 1 0 2 1 3 0 4 1 5 0 6\n1 14\n40 50 2\n-5 5 1.5\n",
         [](MapAddings a) {
             a.coast_on = 1, a.coast_color = 10, a.boundaries_on = 1, a.boundaries_color = 11;
             const int rivers[12] = {1, 1, 0, 2, 1, 3, 0, 4, 1, 5, 0, 6};
             // The pairs are flattened as flag, colour: for k = 2, entries 4 and 5 give flag 1 and
             // colour 3.
             for (int k = 0; k < 6; k++) a.river_on[k] = rivers[2 * k], a.river_color[k] = rivers[2 * k + 1];
             a.grid_on = 1, a.grid_color = 14;
             a.lat_min = 40, a.lat_max = 50, a.lat_step = 2;
             a.lon_min = -5, a.lon_max = 5, a.lon_step = 1.5;
             return a;
         }},
        // Ends after line 3: the grid fields keep their values.
        {"three lines", "0 3\n0 4\n0 8 0 8 0 8 0 8 0 8 0 8\n",
         [](MapAddings a) {
             a.coast_on = 0, a.coast_color = 3, a.boundaries_on = 0, a.boundaries_color = 4;
             for (int k = 0; k < 6; k++) a.river_on[k] = 0, a.river_color[k] = 8;
             return a;
         }},
        // Bad token on line 2: it and every later field keep their values, except river
        // slots 1-5, which loading resets (slot 0 is not reset, as loading does).
        {"bad token", "0 3\n1 x\n1 1 1 1 1 1 1 1 1 1 1 1\n1 1\n1 1 1\n1 1 1\n",
         [](MapAddings a) {
             // Fields are stored one by one as they are read: the 1 before the x already switches
             // boundaries on, while their colour stays built-in. River slot 3 drops from 1 and 13
             // to 0 and 2, but slot 0 keeps 1 and 12.
             a.coast_on = 0, a.coast_color = 3, a.boundaries_on = 1;
             for (int k = 1; k <= 5; k++) a.river_on[k] = 0, a.river_color[k] = 2;
             return a;
         }},
        // A number beyond 32 bits counts as the first bad token.
        {"out of range", "0 99999999999\n", [](MapAddings a) {
             // The flag 0 is taken, then 99999999999 exceeds 2147483647, so the coast colour stays
             // 9 and the boundaries are not reached.
             a.coast_on = 0;
             for (int k = 1; k <= 5; k++) a.river_on[k] = 0, a.river_color[k] = 2;
             return a;
         }},
        {"missing", nullptr, [](MapAddings a) { return a; }},
    };
    for (const Case &c : cases) {
        // Clears the previous case's file, without which "missing" would load it. With no file
        // even the river reset is skipped, so slot 3 keeps colour 13.
        std::remove(addings().c_str());
        if (c.content) write_file(addings(), c.content);
        ADDINGS = prior();
        load_user_addings();
        const MapAddings want = c.expect(prior());
        EXPECT_EQ(std::memcmp(&ADDINGS, &want, sizeof want), 0) << c.name;
    }
}

TEST_F(OverlayAddings, BoundsComeBackWithSixDigits) {
    ADDINGS.lat_min = 12.3456789;
    ADDINGS.lon_step = -0.25;
    save_user_addings();
    // Six significant digits, not six decimals: 12.3456789 becomes 12.3457, while -0.25 is short
    // enough to survive unchanged.
    EXPECT_EQ(read_file(addings()),
              "0 3\n0 4\n0 2 0 2 0 2 0 2 0 2 0 2\n0 6\n12.3457 0 0\n0 0 -0.25\n");
    // Wipes both values from memory, so that what is compared next can only come from the file.
    ADDINGS = default_map_addings();
    load_user_addings();
    EXPECT_DOUBLE_EQ(ADDINGS.lat_min, 12.3457);
    EXPECT_DOUBLE_EQ(ADDINGS.lon_step, -0.25);
}

TEST_F(OverlayAddings, UnwritableFileChangesNothingAndSaysNothing) {
    // The settings directory is not created here.
    std::filesystem::remove_all(home_dir() + "/.Gryvane");
    testing::internal::CaptureStdout();
    Zelmar_colorprojm(8, 11);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The colour in memory is set even though the save fails; the two are independent.
    EXPECT_EQ(ADDINGS.grid_color, 11);
    EXPECT_FALSE(file_exists(addings()));
}

TEST_F(OverlayAddings, RiverSlotsSixAndSevenCountAsOverlays) {
    EXPECT_EQ(check_set_nomap_drawings(), 0);
    // Slots 0 and 5 are the ends of the range the file stores; 6 and 7 lie beyond it but still
    // count.
    for (int slot : {0, 5, 6, 7}) {
        ADDINGS = default_map_addings();
        ADDINGS.river_on[slot] = 1;
        EXPECT_EQ(is_river(), 1) << slot;
        EXPECT_EQ(check_set_nomap_drawings(), 1) << slot;
    }
    ADDINGS = default_map_addings();
    ADDINGS.grid_on = 1;
    // The grid alone counts as a drawing but not as a river.
    EXPECT_EQ(is_river(), 0);
    EXPECT_EQ(check_set_nomap_drawings(), 1);
    EXPECT_EQ(check_set_no_projection(), 0);
}

TEST_F(OverlayAddings, MapSwitchWithoutMapsDirectoryTellsTheUserAndSavesNothing) {
    std::free(MAPDIRECT);
    MAPDIRECT = nullptr;
    FakePanel panel;
    gryvane::set_overlay_panel_view(&panel);
    panel.toggles[OverlayToggle::DrawCoasts] = true;
    testing::internal::CaptureStdout();
    Zel_addworldmapcoast();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "set the environment parameter GRYVANEMAPS with the maps directory PATH\n");
    // The switch is stored in the record before the missing directory stops the call, so memory
    // and file differ from here on.
    EXPECT_EQ(ADDINGS.coast_on, 1);
    EXPECT_FALSE(file_exists(addings()));

    // With GRYVANEMAPS the directory is taken silently; the change is saved.
    setenv("GRYVANEMAPS", maps.c_str(), 1);
    panel.toggles[OverlayToggle::River4] = true;
    testing::internal::CaptureStdout();
    // The argument counts from 1: river 4 is slot 3, the fourth pair in the saved line.
    Zel_addworldmaprivers(4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(MAPDIRECT, nullptr);
    EXPECT_EQ(std::string(MAPDIRECT), maps);
    EXPECT_EQ(ADDINGS.river_on[3], 1);
    // A save writes the whole record, so the coast switch left unsaved by the earlier call appears
    // here as the leading 1.
    EXPECT_EQ(read_file(addings()), "1 3\n0 4\n0 2 0 2 0 2 1 2 0 2 0 2\n0 6\n0 0 0\n0 0 0\n");

    panel.toggles[OverlayToggle::DrawBoundaries] = true;
    Zel_addworldmapBoundaries();
    EXPECT_EQ(ADDINGS.boundaries_on, 1);
    // The first line, "1 3" and its newline, takes four characters, so the boundaries line starts
    // at offset 4.
    EXPECT_EQ(read_file(addings()).substr(4, 4), "1 4\n");
}

TEST_F(OverlayAddings, GridFieldsAreReadSavedAndShownBack) {
    FakePanel panel;
    gryvane::set_overlay_panel_view(&panel);
    // Gives the unreadable "abc" below a value to fall back on that differs from the built-in 0.
    ADDINGS.lon_max = 7;
    panel.toggles[OverlayToggle::DrawGrids] = true;
    panel.fields = {{OverlayField::LatMin, "12.3456789"}, {OverlayField::LatMax, "50"},
                    {OverlayField::LatStep, " 2.5xyz"},   {OverlayField::LonMin, "-3"},
                    {OverlayField::LonMax, "abc"},        {OverlayField::LonStep, ""}};
    std::free(MAPDIRECT);
    MAPDIRECT = nullptr;  // the grid needs no maps directory
    testing::internal::CaptureStdout();
    set_draw_grids();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(ADDINGS.grid_on, 1);
    // The panel gets five decimals and the file six significant digits, so the same input shows as
    // 12.34568 here and is saved as 12.3457.
    EXPECT_EQ(panel.fields[OverlayField::LatMin], "12.34568");
    // The leading blank and the trailing letters are ignored; the number between them counts.
    EXPECT_EQ(panel.fields[OverlayField::LatStep], "2.50000");
    EXPECT_EQ(panel.fields[OverlayField::LonMax], "7.00000");  // not a number: kept
    EXPECT_EQ(panel.fields[OverlayField::LonStep], "0.00000");
    EXPECT_EQ(read_file(addings()),
              "0 3\n0 4\n0 2 0 2 0 2 0 2 0 2 0 2\n1 6\n12.3457 50 2.5\n-3 7 0\n");
}

TEST_F(OverlayAddings, TownsSwitchSavesMiscOptionsAndRebuildsTheComposite) {
    FakePanel panel;
    gryvane::set_overlay_panel_view(&panel);
    panel.toggles[OverlayToggle::Towns] = true;
    set_SHOWCITIES();
    EXPECT_EQ(MISC_OPTIONS.show_cities, 1);
    // The towns flag is the second number; the first is the clouds switch, still 0 until it is
    // turned on below.
    EXPECT_EQ(read_file(home_dir() + "/.Gryvane/MiscOptions"), "0 1\n");
    // The MODIS window is not shown: no rebuild.
    EXPECT_TRUE(gryvane::noted_calls().empty());
    // The toggle is marked busy and then released, in that order, even when nothing is rebuilt.
    EXPECT_EQ(panel.busy, (std::vector<std::pair<OverlayToggle, bool>>{
                              {OverlayToggle::Towns, true}, {OverlayToggle::Towns, false}}));
    panel.toggles[OverlayToggle::CloudsEnhance] = true;
    set_filterCLOUDSRGBENHANCE();
    EXPECT_EQ(SPEC_FILTER.cloudsEnhance, 1);
    EXPECT_EQ(read_file(home_dir() + "/.Gryvane/MiscOptions"), "1 1\n");
    // Shown with the composite, then with thermal anomalies: the content is rebuilt.
    // The composite is redrawn from its kept planes, stored again each time.
    Drawing_window[SLOT_MODIS].shown = 1;
    MAINWINDOWTYPE = 0;
    setup_WINDOWKEEPTRACK(3, 2, 22, 2);
    // Six samples for the 3 by 2 window set up above.
    WINDOWKEEPTRACK.red = static_cast<int16_t *>(std::calloc(6, sizeof(int16_t)));
    // Zero serves as a marker: a redraw puts the width back to 3. It is cleared again before the
    // second switch so that each one has to prove its own redraw.
    AUTOCOLORSTR.width = 0;
    set_SHOWCITIES();
    EXPECT_EQ(AUTOCOLORSTR.width, 3);
    AUTOCOLORSTR.width = 0;
    set_filterCLOUDSRGBENHANCE();
    EXPECT_EQ(AUTOCOLORSTR.width, 3);
    setup_WINDOWKEEPTRACK(0, 0, 0, 0);
    MAINWINDOWTYPE = 2;
    set_SHOWCITIES();
    set_filterCLOUDSRGBENHANCE();
    // One entry for all the switches made since the window was shown: the composite redraws are
    // not noted, and the two switches under window type 2 leave a single call between them.
    EXPECT_EQ(gryvane::noted_calls(),
              (std::vector<std::string>{"HDF_MODIS_thermal_createdoit"}));
    // These are globals that outlive the test, so they are put back for the ones that follow.
    Drawing_window[SLOT_MODIS].shown = 0;
    MAINWINDOWTYPE = -1;
    MISC_OPTIONS.show_cities = 0;
    SPEC_FILTER.cloudsEnhance = 0;
}

TEST_F(OverlayAddings, SolarTogglesFormAPair) {
    FakePanel panel;
    gryvane::set_overlay_panel_view(&panel);
    PixelFilter saved = PIXELFILTER;
    PIXELFILTER.solar_mask = static_cast<unsigned char *>(std::malloc(16));
    PIXELFILTER.solar_drop_night = 1;
    // Both sides start on, which the pair does not allow to last: the call for side 0 keeps
    // SolarAbove87 and clears the other.
    panel.toggles[OverlayToggle::SolarBelow87] = true;
    panel.toggles[OverlayToggle::SolarAbove87] = true;
    testing::internal::CaptureStdout();
    LEVEL1BRGBSOLARANGLE(0);
    // No open file holds solar zenith angles: the new mask for side 0 cannot be built.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unable to get solar zenith angles!!\n");
    EXPECT_FALSE(panel.toggles[OverlayToggle::SolarBelow87]);
    EXPECT_EQ(PIXELFILTER.solar_on, 1);
    EXPECT_EQ(PIXELFILTER.solar_drop_night, 0);
    // The old mask is dropped although no new one could be built, so a mask for the other side
    // cannot linger while solar_on is 1.
    EXPECT_EQ(PIXELFILTER.solar_mask, nullptr);
    // Turning it off builds nothing.
    panel.toggles[OverlayToggle::SolarAbove87] = false;
    testing::internal::CaptureStdout();
    LEVEL1BRGBSOLARANGLE(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(PIXELFILTER.solar_on, 0);
    // The overflow switch keeps any mask on the way off.
    panel.toggles[OverlayToggle::Level1BOverflow] = false;
    PIXELFILTER.over_mask = static_cast<unsigned char *>(std::malloc(4));
    unsigned char *kept = PIXELFILTER.over_mask;
    LEVEL1BRGBOVER();
    EXPECT_EQ(PIXELFILTER.overflow_on, 0);
    EXPECT_EQ(PIXELFILTER.over_mask, kept);
    // Freed before the saved record is copied back, since that overwrites the pointer.
    std::free(PIXELFILTER.over_mask);
    PIXELFILTER = saved;
}

}  // namespace
