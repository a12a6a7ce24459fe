// Quick-send panel rules, the placement grid's picking and the target rectangle, driven
// through a stand-in form.
#include "quick_send_fixture.h"

#include <string>

namespace workspace_test {
namespace {

using QuickSendPanel = QuickSendTest;

// A shown raster of width x height: its size is the natural size of the data.
void raster_of(QuickSendPanel *t, int width, int height) {
    // The values are all zero because the panel tests using this raster look at labels, sizes and
    // modes, not at pixels.
    t->show_slice<uint8_t>(width, height, 21, [](int, int) { return 0; });
    FROMIMAGE = 1;
}

// The projection picks the label text and whether the overlay toggles show: 30 gives the raw
// labels with the toggles hidden, 28 the projected ones with them shown. The mode picks the plane
// menu: 0 and 1 allow a plane number, while the RGB modes 2 and 102 disable that entry and fall
// back to menu1_p17_b7.
TEST_F(QuickSendPanel, OpeningLaysThePageOutPerMode) {
    // The name is looked up rather than spelled out, so the expected labels follow whatever the
    // program calls projection 28.
    const std::string linear = projection_name(28);
    struct Case {
        int mode, projection;
        std::string label;
        bool overlays, planeNumber;
        const char *planeEntry;
    } cases[] = {
        {0, 30, "     (SEND RAW DATA)  ", false, true, "menu1_p54_b8"},
        {1, 30, "     (SEND RAW DATA)  ", false, true, "menu1_p54_b8"},
        {2, 30, "     (SEND RAW RGB)  ", false, false, "menu1_p17_b7"},
        {102, 30, "     (SEND RAW DATA)  ", false, false, "menu1_p17_b7"},
        {1, 28, "(PROJECTED SLICE)  " + linear, true, true, "menu1_p54_b8"},
        {2, 28, "(PROJECTED RGB)" + linear, true, false, "menu1_p17_b7"},
        {102, 28, "(PROJECTED USER RGB)" + linear, true, false, "menu1_p17_b7"},
    };
    raster_of(this, 300, 200);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " projection " + std::to_string(c.projection));
        // Labels and mapped widgets are emptied so that a case cannot pass on what the previous
        // opening left behind.
        form.labels.clear();
        form.mapped.clear();
        WHATTOSEND = c.mode;
        paramsTO.code = c.projection;
        HDF_Sendto();
        // The list of opened panels is not cleared between cases, so only its last entry belongs
        // to this opening.
        EXPECT_EQ(form.panelsOpened.back(), "bulletinBoard17");
        EXPECT_EQ(form.labels["label94"], c.label);
        EXPECT_EQ(form.labels["label91"], "width :300");
        EXPECT_EQ(form.labels["label92"], "height:200");
        for (const char *t : {"toggleButton40", "toggleButton42", "toggleButton43"})
            EXPECT_EQ(form.is_mapped(t), c.overlays) << t;
        EXPECT_EQ(form.history["menu62"], c.planeEntry);
        EXPECT_FALSE(form.sensitive["menu1_p54_b7"]);  // "All planes"
        EXPECT_EQ(form.sensitive["menu1_p54_b8"], c.planeNumber);
        EXPECT_FALSE(form.is_mapped("label224"));
    }
}

TEST_F(QuickSendPanel, FirstOpeningFillsThePositionFieldsAndLaterOnesKeepTypedSizes) {
    // The width exceeds the 1024 workspace and the height does not, so one field shows the limit
    // and the other the untouched data size.
    raster_of(this, 2000, 500);
    place(form, "5", "6", "7", "8");
    // Switched on beforehand so that the check below proves that opening the panel turns it off.
    Send.byLayers = 1;
    WHATTOSEND = 0;
    HDF_Sendto();
    // Emptied by the first opening, then the data size limited to the workspace.
    EXPECT_EQ(form.text("text124") + " " + form.text("text125") + " " + form.text("text126") +
                  " " + form.text("text127"),
              "0 0 1024 500");
    EXPECT_EQ(Send.byLayers, 0);
    // Neither size matches the 1024 500 that a first opening would compute, so a second fill would
    // show up at once.
    form.texts["text126"] = "77";
    form.texts["text127"] = "88";
    HDF_Sendto();
    EXPECT_EQ(form.text("text126") + " " + form.text("text127"), "77 88");
    // The small button puts the whole workspace in.
    hdf_initeditorposition(nullptr, nullptr, nullptr, nullptr);
    // The button ignores the 2000x500 data: the height becomes 1024 here, where the opening gave
    // 500.
    EXPECT_EQ(form.text("text124") + " " + form.text("text125") + " " + form.text("text126") +
                  " " + form.text("text127"),
              "0 0 1024 1024");
}

TEST_F(QuickSendPanel, PlaneNumberIsClampedWhenTheChoiceIsShown) {
    // Each pair is the typed text and what the field holds afterwards. Plane numbers run from 1 to
    // 4095: 5000 drops to 4095, while 0, -5 and text without a number all become 1.
    const std::pair<const char *, const char *> cases[] = {
        {"0", "1"}, {"-5", "1"}, {"5000", "4095"}, {"abc", "1"}, {"4095", "4095"}, {"12", "12"}};
    for (const auto &c : cases) {
        form.texts["text214"] = c.first;
        // Choice 5 means numbered planes; showing it both maps the number field and rewrites its
        // text with the clamped value.
        hdf_send_widget_bank(5);
        EXPECT_EQ(form.text("text214"), c.second) << c.first;
        EXPECT_TRUE(form.is_mapped("text214"));
    }
    // Moving to a colour plane hides the number field and leaves a choice other than 5, so the
    // switch by layers below has something to change.
    hdf_sendzel_bank(2);
    EXPECT_EQ(Send.planeChoice, 2);
    EXPECT_FALSE(form.is_mapped("text214"));
    // "Send by layers" switches to numbered planes.
    form.toggles["toggleButton28"] = true;
    EXPECT_EQ(send_by_layers(), 1);
    EXPECT_EQ(Send.planeChoice, 5);
    EXPECT_EQ(form.history["menu62"], "menu1_p54_b8");
}

TEST_F(QuickSendPanel, EntryPointsSetTheModeOrRefuseWithoutSelection) {
    // A current entry of -1 means that nothing is selected, which both entry points must report
    // without opening the panel.
    HDFFILE.current = -1;
    testing::internal::CaptureStdout();
    HDF_SendTozelmar2();
    HDF_SendTozelmar2M();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Select a SDS  first!!\nSelect a SDS  first!!\n");
    EXPECT_TRUE(form.panelsOpened.empty());
    // The refused calls must leave the mode at -1, since that value is what keeps HDF_Sendto from
    // opening the panel next.
    EXPECT_EQ(WHATTOSEND, -1);
    // The image window's entry does nothing without a mode.
    HDF_Sendto();
    EXPECT_TRUE(form.panelsOpened.empty());
    raster_of(this, 10, 10);
    // The argument chooses between the two RGB modes: 1 gives the user RGB mode 102, 0 gives mode
    // 2.
    HDF_SendTozelmar2MRGB(1);
    EXPECT_EQ(WHATTOSEND, 102);
    HDF_SendTozelmar2MRGB(0);
    EXPECT_EQ(WHATTOSEND, 2);
    // The two RGB calls account for both openings; the three earlier calls added none.
    EXPECT_EQ(form.panelsOpened.size(), 2u);
    // Leaving the panel resets the mode to -1, so the image window's entry is inert again until a
    // mode is set.
    hdf_sendzeleexit();
    EXPECT_EQ(WHATTOSEND, -1);
    EXPECT_FALSE(form.shown());
}

TEST_F(QuickSendPanel, PlacementModesShowTheirControls) {
    // Placement 1 replaces the plane controls with label224 and asks the workspace once for its
    // editor box.
    hdf_sendzelpos(1);
    EXPECT_EQ(Send.placement, 1);
    EXPECT_FALSE(form.is_mapped("menu62"));
    EXPECT_FALSE(form.is_mapped("text214"));
    EXPECT_TRUE(form.is_mapped("label224"));
    EXPECT_TRUE(hooks.of("Zel_geteditorboxfromzelmar").size() == 1u);
    // The next layout refresh maps the plane controls again.
    Send.planeChoice = 5;
    hdf_send_refreshtext(0, 0, 10, 10, 0);
    EXPECT_TRUE(form.is_mapped("menu62"));
    EXPECT_TRUE(form.is_mapped("text214"));
    EXPECT_FALSE(form.is_mapped("label224"));
    EXPECT_EQ(form.history["menu20"], "menu1_p1_b71");
    // Placement 2 takes the target from a grid cell, so the drawing area takes the place of
    // bulletinBoard66.
    hdf_sendzelpos(2);
    EXPECT_FALSE(form.is_mapped("bulletinBoard66"));
    EXPECT_TRUE(form.is_mapped("drawingArea20"));
}

TEST_F(QuickSendPanel, CellPickPrefersTheNearestCorner) {
    // The default grid splits the 1024x1024 workspace into four 512 cells, numbered left to right
    // and then downwards. Its far edge still counts as inside, so 1024 picks cell 3 while 1025 and
    // -1 pick nothing.
    workspace::quicksend::init_gridsetting();
    struct Case {
        int x, y, cell;
    } fourCells[] = {
        {512, 512, 0},   // common centre: lowest index
        {100, 100, 0},  {900, 100, 1},  {100, 900, 2}, {900, 900, 3},
        {1024, 1024, 3}, {1025, 10, -1}, {-1, 10, -1},
    };
    for (const Case &c : fourCells)
        EXPECT_EQ(workspace::quicksend::pick_cell(displ, c.x, c.y), c.cell) << c.x << "," << c.y;
    // Unequal cells sharing an edge: the one with the nearer corner wins.
    WorkspaceCell cells[2] = {{0, 0, 100, 100}, {100, 40, 100, 300}};
    WorkspaceDisplay grid = {0, 0, 1024, 1024, cells, 1};
    // The point lies on the shared edge x = 100. It is 2 away from the corner (100,40) of cell 1
    // but 42 from the nearest corner of cell 0, so cell 1 wins.
    EXPECT_EQ(workspace::quicksend::pick_cell(grid, 100, 42), 1);
    // Further down the same edge the corner (100,100) of cell 0 is 5 away and the corner (100,40)
    // of cell 1 is 55 away, so the answer flips.
    EXPECT_EQ(workspace::quicksend::pick_cell(grid, 100, 95), 0);
}

TEST_F(QuickSendPanel, TargetRectangleFromFieldsOrCell) {
    raster_of(this, 300, 200);
    // The returned rectangle and the rewritten fields can differ. A width of 2000 is cut to 1024
    // in both, but an X of 1500 yields 0 while the field keeps 1500. A full 1024x1024 at the
    // origin, like empty sizes, means the natural 300x200. A negative X sends both coordinates to
    // 0, even a valid Y of 9. A rectangle reaching past the edge, 900 plus 500, is kept. Placement
    // 2 ignores the fields and writes cell 3 into them.
    struct Case {
        int placement, cell;
        const char *x, *y, *w, *h;
        int tx, ty, tw, th;
        const char *fields;  // X Y Width Height afterwards
    } cases[] = {
        {0, 0, "10", "20", "2000", "500", 10, 20, 1024, 500, "10 20 1024 500"},
        {0, 0, "1500", "3", "100", "100", 0, 3, 100, 100, "1500 3 100 100"},
        {0, 0, "0", "0", "1024", "1024", 0, 0, 300, 200, "0 0 1024 1024"},
        {0, 0, "-4", "9", "", "", 0, 0, 300, 200, "0 0  "},
        {0, 0, "900", "900", "500", "500", 900, 900, 500, 500, "900 900 500 500"},
        {2, 3, "", "", "", "", 512, 512, 512, 512, "512 512 512 512"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.x) + " " + c.y + " " + c.w + " " + c.h);
        place(form, c.x, c.y, c.w, c.h);
        // Starting from -1, which no case expects, makes an output that was never written fail its
        // check.
        int32_t x = -1, y = -1, w = -1, h = -1;
        EXPECT_EQ(Zel_geteditor3(c.placement, c.cell, &x, &y, &w, &h, "text124", "text125",
                                 "text126", "text127"),
                  1);
        EXPECT_EQ(x, c.tx);
        EXPECT_EQ(y, c.ty);
        EXPECT_EQ(w, c.tw);
        EXPECT_EQ(h, c.th);
        EXPECT_EQ(form.text("text124") + " " + form.text("text125") + " " +
                      form.text("text126") + " " + form.text("text127"),
                  c.fields);
    }
}

}  // namespace
}  // namespace workspace_test
