// The cell-mapping page: stepping through the current display's cells and past them,
// proposing, creating and deleting cells, and the cell map drawn on the real form.
#include "workspace_fixture.h"

#include "app/display.h"
#include "app/forms.h"
#include "export/export.h"
#include "support/motif_readback.h"
#include "workspace/HDF_Export_Data.h"

#include <X11/Xutil.h>
#include <map>

using namespace gryvane_test;

namespace {

struct FakeCellPage : ExportPanelView {
    std::map<std::string, std::string> texts;
    void set_text(const std::string &n, const std::string &v) override { texts[n] = v; }
    std::string text(const std::string &n) const override {
        auto it = texts.find(n);
        return it == texts.end() ? "" : it->second;
    }
    std::vector<std::string> main_fields() {
        return {texts["text75"], texts["text76"], texts["text78"], texts["text81"]};
    }
    void type_cell(const char *x, const char *y, const char *w, const char *h) {
        texts["text35"] = x, texts["text36"] = y, texts["text37"] = w, texts["text38"] = h;
    }
};

std::vector<std::vector<int>> cells_of(const WorkspaceDisplay &d) {
    std::vector<std::vector<int>> out;
    for (int k = 0; d.cells && k <= d.nb_cell; k++)
        out.push_back({d.cells[k].x, d.cells[k].y, d.cells[k].width, d.cells[k].height});
    return out;
}

class CellMapping : public workspace_test::WorkspaceTest {
  protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        set_export_panel_view(&page_);
        // A 1024 x 1024 display of four 512 x 512 cells.
        init_gridsettingfinal(0, 512, 512, 1024, 1024, 0);
        display_ = workspace::current_display();
        ASSERT_NE(display_, nullptr);
    }
    void TearDown() override {
        set_export_panel_view(nullptr);
        WorkspaceTest::TearDown();
    }
    FakeCellPage page_;
    WorkspaceDisplay *display_ = nullptr;
};

TEST_F(CellMapping, StepsThroughTheCellsThenProposesRightBelowAHoleAndStartsAgain) {
    using Fields = std::vector<std::string>;
    const Fields expected[] = {
        {"  512", "    0", "  512", "  512"},  // cell 1
        {"    0", "  512", "  512", "  512"},  // cell 2
        {"  512", "  512", "  512", "  512"},  // cell 3
        {" 1024", "    0", "  512", "  512"},  // right of the display
        {"    0", " 1024", "  512", "  512"},  // below it; no hole in a full display
        {"    0", "    0", "  512", "  512"},  // cell 0 again
        {"  512", "    0", "  512", "  512"},
    };
    for (const Fields &f : expected) {
        Drx_Pro_next_cell();
        EXPECT_EQ(page_.main_fields(), f);
    }
    EXPECT_EQ(display_->currentCell, 1);
    EXPECT_FALSE(workspace::PROPOSEDCELL.set);
    EXPECT_EQ(INDEXIMA.cellWidth, 0) << "the fields are proposed, not taken";

    // Deleting cell 1 leaves a hole where it was; the others move down one number.
    HDFPRJ_deletecell();
    EXPECT_EQ(cells_of(*display_),
              (std::vector<std::vector<int>>{{0, 0, 512, 512}, {0, 512, 512, 512}, {512, 512, 512, 512}}));
    EXPECT_EQ(page_.texts["text35"], "0");
    EXPECT_EQ(page_.texts["text36"], "0");
    for (int k = 0; k < 4; k++) Drx_Pro_next_cell();
    EXPECT_EQ(page_.main_fields(), (Fields{"  512", "    0", "  512", "  512"})) << "the hole";
    EXPECT_EQ(workspace::PROPOSEDCELL.step, 2);
}

TEST_F(CellMapping, CreatedCellsComeFromTheFieldsTheProposalOrTheDefaultAndAreSaved) {
    const std::string project = new_project();
    // Typed fields: the map proposes them, Create adds them once.
    page_.type_cell("1024", "0", "256", "128");
    HDF_gridexposeArea3(nullptr, nullptr, nullptr);
    EXPECT_TRUE(workspace::PROPOSEDCELL.set);
    HDFPRJ_createcell();
    HDFPRJ_createcell();
    ASSERT_EQ(display_->nb_cell, 4);
    EXPECT_EQ(cells_of(*display_).back(), (std::vector<int>{1024, 0, 256, 128}));
    EXPECT_NE(state(project, "DisplayGrid000").find("     4   1024      0    256    128"), std::string::npos)
        << state(project, "DisplayGrid000");

    // One unreadable field: the proposal past the last cell, else 0, 0, 512, 512.
    page_.type_cell("", "0", "256", "128");
    HDF_gridexposeArea3(nullptr, nullptr, nullptr);
    EXPECT_FALSE(workspace::PROPOSEDCELL.set) << "a created cell is no proposal any more";
    display_->currentCell = 4;
    Drx_Pro_next_cell();  // right of the display: taken by the new cell; below it is free
    EXPECT_EQ(workspace::PROPOSEDCELL.step, 1);
    HDFPRJ_createcell();
    EXPECT_EQ(cells_of(*display_).back(), (std::vector<int>{0, 1024, 256, 128}));
    EXPECT_FALSE(workspace::PROPOSEDCELL.set);
    HDFPRJ_createcell();
    EXPECT_EQ(display_->nb_cell, 5) << "0, 0, 512, 512 exists already";

    // Deleting the current cell; its x and y fields become 0, which Create then reads.
    HDFPRJ_deletecell();
    HDFPRJ_deletecell();
    EXPECT_EQ(display_->nb_cell, 3);
    EXPECT_EQ(display_->currentCell, 3);
    HDFPRJ_createcell();
    EXPECT_EQ(cells_of(*display_).back(), (std::vector<int>{0, 0, 256, 128}));
    EXPECT_NE(state(project, "DisplayGrid000").find("nb_cell:      4"), std::string::npos);

    // No display: nothing to do.
    Zel_cleardisplaybase();
    Drx_Pro_next_cell();
    HDFPRJ_createcell();
    HDFPRJ_deletecell();
    EXPECT_EQ(workspace::current_display(), nullptr);
}

TEST(CellPlaces, RightBelowAndHoles) {
    WorkspaceDisplay d{};
    d.width = 100, d.height = 60;
    d.cells = new WorkspaceCell[3]{{0, 0, 40, 30}, {40, 0, 60, 30}, {0, 30, 50, 30}};
    d.nb_cell = 2;
    struct Case {
        int where, w, h;
        bool found;
        std::vector<int> cell;
    } cases[] = {
        {0, 20, 20, true, {100, 0, 20, 20}},
        {1, 20, 20, true, {0, 60, 20, 20}},
        {2, 50, 30, true, {50, 30, 50, 30}},
        {2, 51, 30, false, {}},
        {2, 20, 31, false, {}},
        {3, 20, 20, false, {}},
        {0, 0, 20, false, {}},
    };
    for (const Case &c : cases) {
        WorkspaceCell out{-1, -1, -1, -1};
        EXPECT_EQ(workspace::propose_cell(d, c.where, c.w, c.h, &out), c.found) << c.where << " " << c.w;
        if (c.found) {
            EXPECT_EQ((std::vector<int>{out.x, out.y, out.width, out.height}), c.cell);
        }
    }
    EXPECT_FALSE(workspace::delete_cell(d, 3));
    EXPECT_TRUE(workspace::delete_cell(d, 0));
    EXPECT_TRUE(workspace::delete_cell(d, 0));
    EXPECT_TRUE(workspace::delete_cell(d, 0));
    EXPECT_EQ(d.nb_cell, -1);
    EXPECT_EQ(d.currentCell, 0);
    EXPECT_TRUE(workspace::add_cell(d, {1, 2, 3, 4}));
    EXPECT_EQ(d.nb_cell, 0);
    delete[] d.cells;
}

// The map on the real page: the current cell red, a proposal yellow, a release anywhere
// changes nothing.
class CellMappingX : public workspace_test::WorkspaceFormTest {
  protected:
    // Colour of the map at a workspace position, scaled as the map scales the display.
    unsigned long map_pixel(int x, int y, double scale) {
        Widget area = gryvane::export_data_widget(ED_drawingArea3);
        XImage *image = XGetImage(display, XtWindow(area), 1 + int(x * scale), 33 + int(y * scale), 1, 1,
                                  AllPlanes, ZPixmap);
        if (!image) return ~0ul;
        const unsigned long p = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return p;
    }
};

TEST_F(CellMappingX, MapShowsTheCurrentCellAndTheProposal) {
    new_project();
    workspace::pro_filename_allocated = true;
    PRWHATTOSEND = 0;
    HDF_SendTozelmarprojectdoit();
    pump_toolkit();
    init_gridsettingfinal(0, 512, 512, 1024, 1024, 0);
    HDF_changezelmarcellmapping();
    pump_toolkit();
    ASSERT_TRUE(is_mapped(gryvane::export_data_widget(ED_bulletinBoard16)));
    ASSERT_NE(RGB[2].pixel, RGB[0].pixel);
    ASSERT_NE(RGB[10].pixel, RGB[0].pixel);
    HDF_gridexposeArea3(nullptr, nullptr, nullptr);
    XSync(display, False);
    // The drawing area is 276 x 256: the 1024 x 1024 display under 32 title pixels.
    const double scale = std::min(273.0 / 1024, (256.0 - 35) / 1024);
    EXPECT_EQ(map_pixel(256, 256, scale), RGB[2].pixel) << "cell 0 is current";
    EXPECT_EQ(map_pixel(768, 256, scale), RGB[0].pixel);
    Drx_Pro_next_cell();
    XSync(display, False);
    EXPECT_EQ(map_pixel(768, 256, scale), RGB[2].pixel);
    EXPECT_EQ(map_pixel(256, 256, scale), RGB[0].pixel);

    // A proposal right of the display widens the map.
    for (int k = 0; k < 3; k++) Drx_Pro_next_cell();
    XSync(display, False);
    const double wide = std::min(273.0 / 1536, (256.0 - 35) / 1024);
    EXPECT_EQ(map_pixel(1280, 256, wide), RGB[10].pixel);

    // A button release never touches the map.
    XEvent release{};
    release.type = ButtonRelease;
    release.xbutton.window = XtWindow(gryvane::export_data_widget(ED_drawingArea3));
    release.xbutton.x = 5, release.xbutton.y = 40;
    Zel_gridcheckpos(&release);
    EXPECT_EQ(workspace::current_display()->nb_cell, 3);
    EXPECT_EQ(workspace::PROPOSEDCELL.step, 0);
}

}  // namespace
