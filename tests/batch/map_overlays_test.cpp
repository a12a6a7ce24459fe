// ADD_MAPS, ADD_GRIDS and ADD_DRAVOST_MAPS: the overlay records and their echoes.
#include "batch_fixture.h"

#include "overlay/overlay.h"
#include "workspace/workspace.h"

using namespace gryvane_test;

namespace {

// Dispatches overlay commands as text and checks the echo printed once VERBOSE is on and the
// values left in the global records: ADDINGS for the image overlays and the grid, INDEXIMA for
// ADD_DRAVOST_MAPS. The records and the option slots outlive a command, so later dispatches in a
// test build on earlier ones and their order matters. The fixture puts both records back to their
// defaults before and after each test, with the base class set up first and torn down last.
class MapOverlayCommands : public BatchTest {
protected:
    void SetUp() override {
        BatchTest::SetUp();
        ADDINGS = default_map_addings();
        INDEXIMA = default_project_export_settings();
    }
    void TearDown() override {
        ADDINGS = default_map_addings();
        INDEXIMA = default_project_export_settings();
        BatchTest::TearDown();
    }
    static std::string blanks(int n) { return std::string(size_t(n), ' '); }
};

TEST_F(MapOverlayCommands, EchoesAndRecordsOfTheThreeCommands) {
    // Without this the commands print nothing, and the echo checks below would meet an empty text.
    std::string out = dispatch("VERBOSE");
    EXPECT_EQ(out, verbose_banner());
    out = dispatch("ADD_MAPS Coastlines=YES RiversRank5=YES ColorRank5=CYAN");
    EXPECT_EQ(out,
              "add_maps Coastlines=YES Boundaries=NO  CoastlineColor=GREEN  BoundaryColor=MAGENTA \\\n" +
                  blanks(23) + "RiversRank5=Yes ColorRank5=CYAN  \n");
    EXPECT_EQ(ADDINGS.coast_on, 1);
    EXPECT_EQ(ADDINGS.coast_color, 3);
    EXPECT_EQ(ADDINGS.boundaries_on, 0);
    EXPECT_EQ(ADDINGS.boundaries_color, 4);
    EXPECT_EQ(ADDINGS.map_line_width, 1);
    // Rank n sits at index n - 1, so RiversRank5 sets slot 4 and leaves the other seven off.
    for (int k = 0; k < 8; k++) EXPECT_EQ(ADDINGS.river_on[k], k == 4 ? 1 : 0) << k;
    EXPECT_EQ(ADDINGS.river_color[4], 14);

    out = dispatch("ADD_GRIDS LatitudeStep=10 LongitudeStep=10");
    EXPECT_EQ(out,
              "add_grids Color= RED LatitudeMin=0.00000  LatitudeMax=0.00000 LatitudeStep=10.00000\\\n"
              "             LongitudeMin=0.00000 LongitudeMax=0.00000 LongitudeStep=10.00000\n");
    EXPECT_EQ(ADDINGS.grid_on, 1);
    EXPECT_EQ(ADDINGS.grid_color, 2);
    EXPECT_DOUBLE_EQ(ADDINGS.lat_step, 10);
    EXPECT_DOUBLE_EQ(ADDINGS.lon_step, 10);
    EXPECT_DOUBLE_EQ(ADDINGS.lat_min, 0);

    // Cleared here so that the last check can tell whether ADD_DRAVOST_MAPS writes to this record.
    ADDINGS.coast_on = 0;
    // No river option is given, yet rank 5 in CYAN is echoed and recorded: the options of the
    // earlier ADD_MAPS still hold.
    out = dispatch("ADD_DRAVOST_MAPS Coastlines=YES");
    EXPECT_EQ(out,
              "add_Dravost_maps Coastlines=YES Boundaries=NO  CoastlineColor=GREEN BoundaryColor=MAGENTA \\\n" +
                  blanks(23) + "RiversRank5=Yes ColorRank5=CYAN  \n");
    EXPECT_EQ(INDEXIMA.coastlines, 1);
    EXPECT_EQ(INDEXIMA.coastlineColor, 3);
    EXPECT_EQ(INDEXIMA.boundaries, 0);
    EXPECT_EQ(INDEXIMA.boundaryColor, 4);
    EXPECT_EQ(INDEXIMA.riverRanks[4], 1);
    EXPECT_EQ(INDEXIMA.riverColors[4], 14);
    EXPECT_EQ(ADDINGS.coast_on, 0);  // the image overlays keep their coastline switch
}

TEST_F(MapOverlayCommands, RiversYesSwitchesEveryClassInTheRiverColour) {
    dispatch("VERBOSE");
    std::string out = dispatch("ADD_MAPS Rivers=YES");
    // The rank colour slots are not defaulted on this path: they print empty.
    const std::string cont = " \\\n" + blanks(23);
    EXPECT_EQ(out, "add_maps Coastlines=NO Boundaries=NO  CoastlineColor=GREEN  BoundaryColor=MAGENTA" +
                       cont + "RiversRank1=Yes ColorRank1=  RiversRank2=Yes ColorRank2=  " + cont +
                       "RiversRank3=Yes ColorRank3=  RiversRank4=Yes ColorRank4=  " + cont +
                       "RiversRank5=Yes ColorRank5=  RiversRank6=Yes ColorRank6=  \n");
    // All eight slots are switched on, though the echo lists six ranks; 6 is the code of BLUE.
    for (int k = 0; k < 8; k++) {
        EXPECT_EQ(ADDINGS.river_on[k], 1) << k;
        EXPECT_EQ(ADDINGS.river_color[k], 6) << k;
    }
    dispatch("ADD_MAPS Coastlines=YES");
    for (int k = 0; k < 8; k++) EXPECT_EQ(ADDINGS.river_on[k], 1) << k;
    EXPECT_EQ(ADDINGS.coast_on, 1);
}

TEST_F(MapOverlayCommands, ContinuationOnlyBetweenPairsOfClasses) {
    dispatch("VERBOSE");
    const std::string cont = " \\\n" + blanks(23);
    // Pairs are counted over the classes that are on, not by rank number: ranks 1 and 3 share a
    // line, and rank 6, added by the next command, opens a second one.
    EXPECT_EQ(dispatch("ADD_MAPS RiversRank1=YES RiversRank3=YES ColorRank3=RED"),
              "add_maps Coastlines=NO Boundaries=NO  CoastlineColor=GREEN  BoundaryColor=MAGENTA" +
                  cont + "RiversRank1=Yes ColorRank1=BLUE  RiversRank3=Yes ColorRank3=RED  \n");
    EXPECT_EQ(ADDINGS.river_color[0], 6);
    EXPECT_EQ(ADDINGS.river_color[2], 2);
    EXPECT_EQ(dispatch("ADD_MAPS RiversRank6=YES"),
              "add_maps Coastlines=NO Boundaries=NO  CoastlineColor=GREEN  BoundaryColor=MAGENTA" +
                  cont + "RiversRank1=Yes ColorRank1=BLUE  RiversRank3=Yes ColorRank3=RED  " + cont +
                  "RiversRank6=Yes ColorRank6=BLUE  \n");
}

TEST_F(MapOverlayCommands, DefaultsAndGivenColoursPersist) {
    // Set straight in the record, with no command behind it, to show that ADD_MAPS without river
    // options leaves the switches alone.
    ADDINGS.river_on[2] = 1;
    dispatch("ADD_MAPS LineWidth=3 Boundaries=YES BoundaryColor=YELLOW CoastlineColor=Plum");
    EXPECT_EQ(ADDINGS.map_line_width, 3);
    EXPECT_EQ(ADDINGS.boundaries_color, 10);
    dispatch("ADD_MAPS");  // no options: overlays off, rivers kept, width back to 1
    EXPECT_EQ(ADDINGS.coast_on, 0);
    EXPECT_EQ(ADDINGS.boundaries_on, 0);
    EXPECT_EQ(ADDINGS.river_on[2], 1);
    EXPECT_EQ(ADDINGS.map_line_width, 1);
    EXPECT_EQ(ADDINGS.coast_color, 13);     // the colour given earlier stays
    EXPECT_EQ(ADDINGS.boundaries_color, 10);
    // Stops the test before the dereference below if the slot is unset.
    ASSERT_TRUE(STRINGS.RiverColor);
    EXPECT_EQ(*STRINGS.RiverColor, "BLUE");  // a default written into the slot stays
}

TEST_F(MapOverlayCommands, GridsSwitchOnWithTheirOwnColourAndRange) {
    // Unlike a bare ADD_MAPS, which turns coastlines and boundaries off, a bare ADD_GRIDS turns
    // the grid on, in colour 2 and width 1.
    dispatch("ADD_GRIDS");
    EXPECT_EQ(ADDINGS.grid_on, 1);
    EXPECT_EQ(ADDINGS.grid_color, 2);
    EXPECT_EQ(ADDINGS.grid_line_width, 1);
    dispatch("ADD_GRIDS Color=CYAN LatitudeMin=-10 LatitudeMax=30 LineWidth=2");
    EXPECT_EQ(ADDINGS.grid_color, 14);
    EXPECT_DOUBLE_EQ(ADDINGS.lat_min, -10);
    EXPECT_DOUBLE_EQ(ADDINGS.lat_max, 30);
    EXPECT_EQ(ADDINGS.grid_line_width, 2);
    EXPECT_EQ(dispatch("ADD_GRIDS"), "");  // silent without VERBOSE
    EXPECT_EQ(ADDINGS.grid_color, 14);
    // The range is not kept as the colour is: the -10 of the command before falls back to 0.
    EXPECT_DOUBLE_EQ(ADDINGS.lat_min, 0);
}

}  // namespace
