// The project export page, its send list and the raw-plane run, driven through a fake of
// the Export Data form and checked with the independent store reader and SDreaddata.
#include "workspace_fixture.h"

#include "export/export.h"
#include "export/fake_panel.h"
#include "hdf/attributes.h"
#include "hdf/calibration.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "proj/proj.h"
#include "support/hdf_fixtures.h"
#include "support/hook_recorder.h"
#include "support/modis_fixtures.h"
#include "support/motif_readback.h"

#include <Xm/List.h>
#include <Xm/ToggleB.h>
#include <hdf/mfhdf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace gryvane_test;
using workspace::mirror;

namespace {

// The Export Data form's stand-in with the data-set list's rows and the busy buttons by name.
class FakePage : public export_test::FakePanel {
  public:
    // Holds the rows of the latest fill, whichever list it was meant for, because the list name is
    // ignored. A refill replaces the whole vector, so a row text must be read again after a click.
    std::vector<std::string> rows;
    std::vector<std::pair<std::string, bool>> busyButtons;
    void set_busy(const std::string &n, bool on) override {
        // The press is noted before the base class handles it, so the record stays in press order
        // even when the base call starts further work through whileBusy.
        busyButtons.push_back({n, on});
        FakePanel::set_busy(n, on);
    }
    void set_list_items(const std::string &, const std::vector<std::string> &items) override {
        rows = items;
    }
};

// Stored as attributes of counts and used again for the expected values, so file and expectation
// cannot drift apart.
constexpr float kScale = 0.5f, kOffset = 10.0f;

// Gives each test a four-data-set HDF file that is already read in, plus an empty project
// directory. Tests open the page, select rows by data-set name, start a run and then read the
// project's files back from disk.
class ProjectExport : public workspace_test::WorkspaceTest {
  protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        // The records are global to the process, so they are put back both here and in TearDown.
        // Otherwise a projection or calibration set by one test would reach the next.
        reset();
        file_ = test_root() + "/export_fixture.hdf";
        // The shapes are chosen for their plane counts: cube has 3 x 4 = 12 slices of 16 x 16, sst
        // and counts are one slice of 20 wide by 10 high, and time has rank 1, which the list
        // leaves out.
        HdfDataSet cube = data_set("cube", DFNT_INT16, {3, 4, 16, 16});
        HdfDataSet sst = data_set("sst", DFNT_FLOAT32, {10, 20});
        HdfDataSet counts = data_set("counts", DFNT_UINT16, {10, 20});
        counts.attributes = {number_attribute<float>("scale_factor", DFNT_FLOAT32, {kScale}),
                             number_attribute<float>("add_offset", DFNT_FLOAT32, {kOffset})};
        HdfDataSet time = data_set("time", DFNT_FLOAT64, {5});
        write_sds_file(file_, {cube, sst, counts, time});
        SDEND_ALL();
        // A fatal failure here leaves SetUp at once and the test body is skipped, so no test runs
        // against a file that was not read.
        ASSERT_EQ(HDFinfo(file_.c_str()), 1);
        std::snprintf(HDFFileName, sizeof HDFFileName, "%s", file_.c_str());
        project_ = test_root() + "/run.prj";
        make_dirs(project_);
        PRO_filename = project_;
        workspace::pro_filename_allocated = true;
    }
    void TearDown() override {
        reset();
        SDEND_ALL();
        WorkspaceTest::TearDown();
    }
    // The other subsystems' records the run reads; the workspace ones reset with the fixture.
    static void reset() {
        CALIBR.apply = 0;
        CALIBR.mode = 0;
        // The whole record is replaced first and the grid code set afterwards; the other way round
        // the assignment would overwrite the -1.
        GEOMETRY = startup_geometry();
        GEOMETRY.gridParams.code = -1;
        paramsTO = paramsTOBE = default_projection_params();
        ATMCOR.productType = 0;
    }
    // List row of a data set (1-based as the list counts).
    int row_of(const std::string &name) const {
        // Takes the first row that contains the name anywhere in its text, so a data-set name in
        // these fixtures must not occur inside another row. The row number minus one is the index
        // into LISTTOSEND, the header taking index 0.
        for (size_t r = 0; r < page_.rows.size(); r++)
            if (page_.rows[r].find(name) != std::string::npos) return int(r) + 1;
        return -1;
    }
    void click(const std::string &name) {
        // The row is looked up again at each click, and r > 1 rejects both a missing name (-1) and
        // the header (1). A second click on the same name releases the selection. The assertion
        // leaves this helper, not the calling test.
        const int r = row_of(name);
        ASSERT_GT(r, 1) << name;
        select_send_list_row(r);
    }
    void open_raw() {
        // The capture keeps the page's messages apart from those a test captures later for its own
        // checks.
        StdoutCapture out;
        HDF_SendTozelmarproject();
        opened_ = out.finish();
    }
    // One 16 x 16 slice of cube read with the HDF4 library itself.
    std::vector<unsigned char> cube_slice(int a, int b) {
        const int32_t sd = SDstart(file_.c_str(), DFACC_READ);
        const int32_t sds = SDselect(sd, SDnametoindex(sd, "cube"));
        // The first two indices are held at a and b while the last two run over the full 16 x 16,
        // and the null stride asks for neighbouring values. The result is 512 bytes of int16,
        // compared byte for byte with a plane file.
        int32_t start[4] = {a, b, 0, 0}, edge[4] = {1, 1, 16, 16};
        std::vector<unsigned char> out(16 * 16 * 2);
        EXPECT_NE(SDreaddata(sds, start, nullptr, edge, out.data()), FAIL);
        SDendaccess(sds);
        SDend(sd);
        return out;
    }
    std::vector<uint16_t> counts_values() {
        const int32_t sd = SDstart(file_.c_str(), DFACC_READ);
        const int32_t sds = SDselect(sd, SDnametoindex(sd, "counts"));
        int32_t start[2] = {0, 0}, edge[2] = {10, 20};
        // 10 rows of 20 give 200 values with the column running fastest, the same order in which
        // the exported plane is compared.
        std::vector<uint16_t> out(200);
        EXPECT_NE(SDreaddata(sds, start, nullptr, edge, out.data()), FAIL);
        SDendaccess(sds);
        SDend(sd);
        return out;
    }
    FakePage page_;
    std::string file_, project_, opened_;
};

TEST_F(ProjectExport, PageOpensInRawModeWithItsOwnControls) {
    // An equation is set before the page opens, so that the zeros checked below prove that opening
    // clears it.
    EXPORTCALIBRADD[0] = 1, EXPORTCALIBRADD[1] = 4;
    open_raw();
    EXPECT_EQ(page_.labels["label93"], "     (SEND RAW DATA)  ");
    EXPECT_EQ(page_.labels["label63"], project_);
    EXPECT_TRUE(page_.mapped["toggleButton30"]);
    EXPECT_FALSE(page_.mapped["pushButton42"]);
    for (const char *t : {"toggleButton33", "toggleButton37", "toggleButton38"})
        EXPECT_FALSE(page_.mapped[t]) << t;
    EXPECT_EQ(EXPORTCALIBRADD[0], 0) << "no equation until one is chosen again";
    EXPECT_EQ(EXPORTCALIBRADD[1], 0);
    // The header plus cube, sst and counts make the four rows.
    ASSERT_GE(page_.rows.size(), 4u);
    EXPECT_EQ(page_.rows[0], "SDS:Drx Planes:   : SDS list");
    EXPECT_EQ(row_of("time"), -1) << "rank 1 is not listed";

    // Projected-slice mode with no projection pending: back to raw with a message.
    paramsTOBE.code = 30;
    // Code 30 counts as no projection here, so the request for slice mode must end with
    // PRWHATTOSEND at 0 and the raw label back in place.
    StdoutCapture out;
    HDF_SendTozelmarprojectM();
    EXPECT_NE(out.finish().find("Projection is NOPROJECTION. Switch to RAW MODE!!"),
              std::string::npos);
    EXPECT_EQ(PRWHATTOSEND, 0);
    EXPECT_EQ(page_.labels["label93"], "     (SEND RAW DATA)  ");
}

TEST_F(ProjectExport, CellGeometryIsClampedToTheWorkspace) {
    open_raw();
    // With a workspace of 1024 the first case has room for 1024 - 100 = 924 columns, so 2000 is
    // cut to 924. Its height fits, as 200 + 300 stays below 1024. Blank fields become origin 0 and
    // size 512, and an x of 1024 is accepted but leaves a width of 0, without the message.
    mirror.workspaceWidth = mirror.workspaceHeight = 1024;
    struct Case {
        const char *x, *y, *w, *h;
        std::vector<std::string> fields;
        bool widthMessage;
    };
    const Case cases[] = {
        {"100", "200", "2000", "300", {"  100", "  200", "  924", "  300"}, true},
        {"", "", "", "", {"    0", "    0", "  512", "  512"}, false},
        {"1024", "0", "10", "10", {" 1024", "    0", "    0", "   10"}, false},
    };
    for (const Case &c : cases) {
        // All four fields are filled before the call because it reads them together and writes the
        // corrected numbers back into the same fields, padded to five characters.
        page_.texts["text75"] = c.x, page_.texts["text76"] = c.y;
        page_.texts["text78"] = c.w, page_.texts["text81"] = c.h;
        StdoutCapture out;
        get_dravost_cell_geometry();
        const std::string said = out.finish();
        EXPECT_EQ((std::vector<std::string>{page_.texts["text75"], page_.texts["text76"],
                                            page_.texts["text78"], page_.texts["text81"]}),
                  c.fields)
            << c.x;
        EXPECT_EQ(said.find("Image width > maximum width space. Modify Dravost workspace geometry!!") !=
                      std::string::npos,
                  c.widthMessage);
    }
    // These are the numbers left by the last case, which shows that the clamped cell is stored in
    // INDEXIMA and not just displayed.
    EXPECT_EQ(INDEXIMA.cellX, 1024);
    EXPECT_EQ(INDEXIMA.cellWidth, 0);

    // The first empty plane after nine occupied ones.
    ASSERT_GE(DisplayBase.nb_displ, 0) << "the opened project has a display table";
    // A plane counts as occupied when its box has an extent, so a 4 x 4 box in the mirror is
    // enough and no plane file is needed.
    for (int p = 1; p <= 9; p++) mirror.planes[p] = {0, 0, 4, 4};
    set_up_Dravost_editors(0);
    EXPECT_EQ(page_.labels["label41"], "   10");

    // "Add rivers map" switches classes 1 and 2 only.
    INDEXIMA.riverRanks[5] = 1;
    // Rank 5 was set beforehand to show that the toggle leaves other classes alone; classes 1 and
    // 2 are indices 0 and 1 of the array.
    workspace::store_map_toggle(1, 1);
    EXPECT_EQ(std::vector<int>(INDEXIMA.riverRanks, INDEXIMA.riverRanks + 8),
              (std::vector<int>{1, 1, 0, 0, 0, 1, 0, 0}));
}

TEST_F(ProjectExport, PlaneNumberingAcrossSelectionAndRelease) {
    open_raw();
    const int cubeRow = row_of("cube");
    click("cube");
    // The 12 slices of cube take planes 1 to 12, so the next free plane is 13. The sst slice then
    // takes 13 and moves the counter to 14.
    EXPECT_EQ(CURRENTPLANE, 13);
    EXPECT_EQ(page_.texts["text33"], "13");
    EXPECT_EQ(page_.labels["label57"], "Slices: 12");
    EXPECT_EQ(page_.labels["label56"], "Width:    16");
    const std::string cubeRowText = page_.rows[size_t(cubeRow - 1)];
    EXPECT_NE(cubeRowText.find(": ShS   1: 12:    "), std::string::npos) << cubeRowText;
    click("sst");
    EXPECT_EQ(page_.texts["text33"], "14");
    EXPECT_NE(page_.rows[size_t(row_of("sst") - 1)].find(" flt  13: 13:"), std::string::npos);
    // The start of the whole selection stays at 1 while CURRENTPLANE moves on; releasing a data
    // set renumbers the rest from this start.
    EXPECT_EQ(FIRSTCURRENTPLANE, 1);
    // The widest and highest of the selection each on its own: 20 and 16.
    EXPECT_EQ(REF_WIDTH, 20);
    EXPECT_EQ(REF_HEIGHT, 16);

    click("cube");  // release: sst moves down to plane 1
    EXPECT_EQ(page_.texts["text33"], "2");
    EXPECT_NE(page_.rows[size_t(row_of("sst") - 1)].find(" flt   1:  1:"), std::string::npos);
    // Releasing an entry also drops its dims, so a null pointer here marks a data set that is not
    // selected.
    EXPECT_EQ(LISTTOSEND[cubeRow - 1].dims, nullptr);
    select_send_list_row(1);  // the header does nothing
    EXPECT_EQ(page_.texts["text33"], "2");

    // A selection that would pass plane 4095 is refused.
    page_.texts["text33"] = "4090";
    // Starting at 4090, twelve slices would end at 4090 + 12 - 1 = 4101. The refusal has to leave
    // the entry unselected, which firstPlane 0 shows.
    StdoutCapture out;
    click("cube");
    EXPECT_NE(out.finish().find("would pass plane 4095"), std::string::npos);
    EXPECT_EQ(LISTTOSEND[cubeRow - 1].firstPlane, 0);

    // Planes that already hold data are marked.
    page_.texts["text33"] = "1";
    // The plane is made occupied while sst is still selected. The release and new selection that
    // follow rebuild the row, and the asterisk before the type appears in that new text.
    mirror.planes[1] = {0, 0, 4, 4};
    click("sst");  // release
    click("sst");
    EXPECT_NE(page_.rows[size_t(row_of("sst") - 1)].find(":*flt   1:  1:"), std::string::npos)
        << page_.rows[size_t(row_of("sst") - 1)];
}

TEST_F(ProjectExport, RawRunWritesEverySliceSavesTheStateAndLinksTheProject) {
    open_raw();
    click("cube");
    click("sst");
    // The recorder has to exist before the run, since the hand-over to the workspace program is
    // checked from the calls it collects.
    HookRecorder tap;
    StdoutCapture out;
    HDFPRJ_Adddata();
    const std::string said = out.finish();
    EXPECT_NE(said.find("CREATE ln -s " + project_ + " " + home_.home + "/.Dravost/run.prj"),
              std::string::npos)
        << said;
    // The second index runs fastest, so slice (a, b) lands in plane 4a + b + 1: (0, 0) in plane 1,
    // (1, 0) in plane 5 and (2, 3) in plane 12.
    for (int a = 0, p = 1; a < 3; a++)
        for (int b = 0; b < 4; b++, p++)
            EXPECT_EQ(read_plane_bytes(project_, p), cube_slice(a, b)) << p;
    // 10 x 20 float32 values of four bytes make 800 bytes.
    EXPECT_EQ(file_size(plane_path(project_, 13)), 800);
    const std::vector<StoredPlane> planes = read_data_format(project_);
    ASSERT_EQ(planes.size(), 13u);
    // The stored records count from 0 while planes count from 1, so planes[12] describes plane 13.
    // Type 2 goes with the int16 slices and type 4 with float32.
    EXPECT_EQ(planes[0].plane, 1);
    EXPECT_EQ(planes[0].x1, 16);
    EXPECT_EQ(planes[0].y1, 16);
    EXPECT_EQ(planes[0].type, 2);
    EXPECT_EQ(planes[12].type, 4);
    const std::vector<std::string> names = read_file_list(project_);
    // Unlike the stored records, this list is indexed by plane number, so plane 13 needs more than
    // 13 entries. Slice labels count from 1, and sst, having no slice index, starts with blanks
    // instead.
    ASSERT_GT(names.size(), 13u);
    EXPECT_EQ(names[1].rfind("[1x1]", 0), 0u) << names[1];
    EXPECT_EQ(names[12].rfind("[3x4]", 0), 0u) << names[12];
    EXPECT_EQ(names[13].rfind("   ", 0), 0u) << names[13];
    char target[1024] = "";
    // readlink does not write a terminating zero, so the string is built from the returned length.
    const ssize_t n = readlink((home_.dravost + "/run.prj").c_str(), target, sizeof target - 1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(target, size_t(n)), project_);
    EXPECT_EQ(tap.of("send_new_project"),
              std::vector<std::string>{"send_new_project(run.prj,1,14,0,0,0,0)"});
    EXPECT_EQ(workspace::projexport::APPLYRUN, 0);
    // Exactly one on and one off are expected; a button left busy or a second run would change
    // this list.
    EXPECT_EQ(page_.busyButtons, (std::vector<std::pair<std::string, bool>>{{"pushButton21", true},
                                                                      {"pushButton21", false}}));

    // float32 over int16 planes: one message per plane, the old values kept as floats.
    page_.texts["text33"] = "1";
    // Rebuilding the list drops the earlier selection and numbers from plane 1 again, so the next
    // click selects sst for the plane that still holds an int16 slice of cube.
    load_exchange_list4(1);
    click("sst");
    StdoutCapture convert;
    HDFPRJ_Adddata();
    // Position 0 means that the output begins with this message, so nothing else may be printed
    // ahead of it.
    EXPECT_EQ(convert.finish().find("[1] Plane :: Change data type !!!"), 0u);
    EXPECT_EQ(read_data_format(project_).at(0).type, 4);
    // Clearing first: the planes are emptied, so nothing is converted.
    page_.texts["text33"] = "2";
    // Plane 2 is used because it is still int16 from the first run, so a missing clear would bring
    // up the conversion message.
    load_exchange_list4(1);
    click("sst");
    StdoutCapture cleared;
    HDFPRJ_ClrDO();
    EXPECT_EQ(cleared.finish().find("Change data type"), std::string::npos);
}

TEST_F(ProjectExport, EquationGivesFloatPlanesAndTheRecordComesBack) {
    open_raw();
    click("counts");
    // The mode is set to a value other than the reset one so that its return after the run can be
    // told from a plain reset to 0.
    CALIBR.mode = 3;
    // Choosing the equation makes the run write floats although counts is uint16. The formula is
    // scale times value plus offset: a count of 4 gives 0.5 x 4 + 10 = 12.
    Plot_exportscalingadd(4);
    HDFPRJ_Adddata();
    EXPECT_EQ(read_data_format(project_).at(0).type, 4);
    const std::vector<float> got = read_plane_values<float>(project_, 1);
    const std::vector<uint16_t> counts = counts_values();
    ASSERT_EQ(got.size(), counts.size());
    for (size_t i = 0; i < got.size(); i++)
        ASSERT_FLOAT_EQ(got[i], kScale * float(counts[i]) + kOffset) << i;
    EXPECT_EQ(CALIBR.apply, 0) << "restored after the run";
    EXPECT_EQ(CALIBR.mode, 3);
}

TEST_F(ProjectExport, RefusedAndIgnoredRuns) {
    open_raw();
    {
        StdoutCapture out;
        // With nothing selected the run ends with a message.
        HDFPRJ_Adddata();
        EXPECT_NE(out.finish().find("No SDS selected!!"), std::string::npos);
    }
    click("sst");
    // A press while a run is going does nothing.
    workspace::projexport::APPLYRUN = 1;
    // APPLYRUN at 1 stands for a run in progress. A size of -1 means that no plane file exists, so
    // the press wrote nothing even though sst was selected.
    HDFPRJ_Adddata();
    EXPECT_EQ(file_size(plane_path(project_, 1)), -1);
    workspace::projexport::APPLYRUN = 0;
    int nested = 0;
    // The fake calls this while the first run holds the button busy, which presses the other
    // button in the middle of that run. Had the nested press been accepted, it would have gone
    // busy itself and raised the count above 1.
    page_.whileBusy = [&] {
        nested++;
        HDFPRJ_ClrDO();
    };
    HDFPRJ_Adddata();
    // The callback refers to a local variable, so it is taken off before that variable goes out of
    // scope.
    page_.whileBusy = nullptr;
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(file_size(plane_path(project_, 1)), 800);
}

TEST_F(ProjectExport, ClearingAPlaneShownRedDeletesItsViewFile) {
    open_raw();
    click("sst");
    HDFPRJ_Adddata();
    // Plane 1 is made the red plane and given a view box, a view mark and a view file, so that
    // each can be seen to disappear along with the data.
    mirror.red = 1;
    mirror.views[1] = {0, 0, 20, 10};
    mirror.viewMarks[1] = 1;
    write_file(project_ + "/DATA_PLANES/V001", "view");
    // Confirms that the run really wrote the plane; without this the later check for a missing
    // file could pass for the wrong reason.
    ASSERT_TRUE(file_exists(plane_path(project_, 1)));
    clear_data_planes(1, 2);
    EXPECT_FALSE(file_exists(plane_path(project_, 1)));
    EXPECT_FALSE(file_exists(project_ + "/DATA_PLANES/V001"));
    // The two boxes are emptied differently: the view gets -1 as its left edge, while the data
    // plane keeps a box of zero width.
    EXPECT_EQ(mirror.views[1].x0, -1);
    EXPECT_EQ(mirror.viewMarks[1], 0);
    EXPECT_EQ(mirror.planes[1].x0, mirror.planes[1].x1);
    EXPECT_EQ(mirror_format.sourceName[1], nullptr);
}

// The page and its send list on the real form: the same rules through the widgets.
class ProjectPageX : public ProjectExport {
  protected:
    void SetUp() override {
        ProjectExport::SetUp();
        NODISPLAY = 0;
        // The display is opened before the views are bound, as these work on real widgets. From
        // then on tests of this class read the widgets and not page_.
        server_ = open_own_display();
        ASSERT_TRUE(server_);
        gryvane::bind_export_panel_view();
        workspace::bind_project_page_view();
    }
    void TearDown() override {
        // The shell is destroyed here because the display server lives until the fixture object
        // itself goes, after TearDown. The test also runs when SetUp stopped early and no form was
        // made.
        if (Drawing_window[SLOT_EXPORT].created && HDF_Export_Data_shell) {
            XtDestroyWidget(HDF_Export_Data_shell);
            pump_toolkit();
        }
        ProjectExport::TearDown();
    }
    static Widget W(int entry) { return gryvane::export_data_widget(entry); }
    static void call(int entry, const char *callback) {
        // Runs the widget's callback list directly with null call data. No button event is sent,
        // so the callback must not depend on one.
        XtCallCallbacks(W(entry), callback, nullptr);
        pump_toolkit();
    }
    static int list_row(const std::string &name) {
        const std::vector<std::string> rows = list_items(W(ED_scrolledList4));
        for (size_t r = 0; r < rows.size(); r++)
            if (rows[r].find(name) != std::string::npos) return int(r) + 1;
        return -1;
    }
    static void pick(const std::string &name) {
        const int r = list_row(name);
        ASSERT_GT(r, 1) << name;
        // True makes the list run its selection callback as a user's click would; with False the
        // row would be highlighted and the send list left unchanged. Positions count from 1.
        XmListSelectPos(W(ED_scrolledList4), r, True);
        pump_toolkit();
    }
    std::unique_ptr<XvfbServer> server_;
};

TEST_F(ProjectPageX, RawPageListAndBothButtonsOnTheForm) {
    HDF_SendTozelmarproject();
    pump_toolkit();
    ASSERT_TRUE(is_mapped(W(ED_bulletinBoard23)));
    EXPECT_EQ(label_of(W(ED_label93)), "     (SEND RAW DATA)  ");
    EXPECT_EQ(label_of(W(ED_label63)), project_);
    EXPECT_TRUE(is_mapped(W(ED_toggleButton30)));
    EXPECT_FALSE(is_mapped(W(ED_toggleButton33)));
    EXPECT_FALSE(is_mapped(W(ED_pushButton42)));
    const std::vector<std::string> rows = list_items(W(ED_scrolledList4));
    // An exact count, unlike the lower bound in the test on the fake page, so a stray rank 1 row
    // would fail here.
    ASSERT_EQ(rows.size(), 4u) << "the header and three data sets of rank 2 or more";
    EXPECT_EQ(rows[0], "SDS:Drx Planes:   : SDS list");

    pick("cube");
    EXPECT_EQ(text_of(W(ED_text33)), "13");
    EXPECT_EQ(label_of(W(ED_label57)), "Slices: 12");
    EXPECT_NE(list_items(W(ED_scrolledList4))[size_t(list_row("cube") - 1)].find(": ShS   1: 12:"),
              std::string::npos);
    // The plane number staying at 13 shows that neither the cube selection nor the numbering was
    // disturbed.
    XmListSelectPos(W(ED_scrolledList4), 1, True);  // the header does nothing
    pump_toolkit();
    EXPECT_EQ(text_of(W(ED_text33)), "13");

    // The equation menu and a map toggle store their choices.
    call(ED_menu4_p10_b7, XmNactivateCallback);
    // One menu entry stores the pair 1, 4 and the other returns both to 0, so the run below
    // exports cube unscaled and its bytes can be compared directly.
    EXPECT_EQ(std::vector<int>(EXPORTCALIBRADD, EXPORTCALIBRADD + 2), (std::vector<int>{1, 4}));
    call(ED_menu4_p1_b16, XmNactivateCallback);
    EXPECT_EQ(std::vector<int>(EXPORTCALIBRADD, EXPORTCALIBRADD + 2), (std::vector<int>{0, 0}));
    // The last True runs the value-changed callback; setting the state alone would not reach
    // INDEXIMA.
    XmToggleButtonSetState(W(ED_toggleButton37), True, True);
    EXPECT_EQ(INDEXIMA.riverRanks[1], 1);

    // "Add/Modify": the twelve slices in planes 1 to 12; the page shows the next free plane.
    call(ED_pushButton21, XmNactivateCallback);
    // The first and last slices are enough to catch a shifted or reversed plane order.
    EXPECT_EQ(read_plane_bytes(project_, 1), cube_slice(0, 0));
    EXPECT_EQ(read_plane_bytes(project_, 12), cube_slice(2, 3));
    EXPECT_EQ(workspace::projexport::APPLYRUN, 0);
    // The label shows the first empty plane, 13, while the text field goes back to the start plane
    // 1. The sst picked next therefore goes to plane 1, over an int16 slice.
    EXPECT_EQ(label_of(W(ED_label41)), "   13");
    EXPECT_EQ(text_of(W(ED_text33)), "1") << "the list is rebuilt from the start plane";

    // "Clear data planes & Do it" runs as soon as it is pressed (arm).
    pick("sst");
    StdoutCapture out;
    call(ED_pushButton20, XmNarmCallback);
    EXPECT_EQ(out.finish().find("Change data type"), std::string::npos);
    // The old int16 plane had 512 bytes, so 800 shows that the file was replaced by the float32
    // slice.
    EXPECT_EQ(file_size(plane_path(project_, 1)), 800);
    EXPECT_EQ(read_data_format(project_).at(0).type, 4);
}

// A projected slice lands where the map hand-over says: a tilted swath exports its own
// Latitude and Longitude onto a LINEAR cell of 64 x 32, and each cell centre of the
// degree box handed to the workspace program is judged against the source pixel nearest
// to it, found by brute force over the source geolocation (great-circle distance).
TEST_F(ProjectExport, ProjectedSliceHoldsTheNearestSourcePixel) {
    const GreatCircleSwath swath{40.0, 10.0, 200.0, 10.0, 30, 24};
    const int rows = swath.rows, columns = swath.columns;
    // Kept in double for the distance search; the file gets float copies, which is why results are
    // later compared with float(lat) and float(lon).
    std::vector<double> lat(size_t(rows) * columns), lon(lat.size());
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < columns; c++)
            swath.at(r, c, &lat[size_t(r) * columns + c], &lon[size_t(r) * columns + c]);
    auto grid = [&](const char *name, const std::vector<double> &v) {
        return float_grid(name, rows, columns,
                          [&](int r, int c) { return float(v[size_t(r) * columns + c]); });
    };
    const std::string swathFile = test_root() + "/swath.hdf";
    write_sds_file(swathFile, {grid("Latitude", lat), grid("Longitude", lon)});
    SDEND_ALL();
    std::snprintf(HDFFileName, sizeof HDFFileName, "%s", swathFile.c_str());
    ASSERT_EQ(HDFinfo(swathFile.c_str()), 1);
    READ_GLOBALS(swathFile.c_str());
    MODIS_file_set(swathFile.c_str());
    paramsTO = paramsTOBE = default_projection_params();
    // Both records get code 28, LINEAR, since opening the page looks at the pending projection
    // while the writer, as the refusals at the end show, uses paramsTO.
    paramsTO.code = paramsTOBE.code = 28;
    USERGEOMETRY = UserGeometry{};

    {
        StdoutCapture out;
        HDF_SendTozelmarprojectM();
    }
    ASSERT_EQ(PRWHATTOSEND, 1);
    EXPECT_EQ(page_.labels["label93"].rfind("(PROJECTED SLICE)  ", 0), 0u) << page_.labels["label93"];
    // The reverse of raw mode: toggle 33 is shown and toggle 30 hidden.
    EXPECT_TRUE(page_.mapped["toggleButton33"]);
    EXPECT_FALSE(page_.mapped["toggleButton30"]);
    // Plane 1 holds 99 everywhere: "Add/Modify" keeps it where the map stays empty.
    constexpr float kOld = 99.0f;
    std::vector<float> old(64 * 32, kOld);
    make_dirs(project_ + "/DATA_PLANES");
    dump_to_zelmar(DFNT_FLOAT32, 1, 0, 0, old.data(), 64, 32, "old");
    // The click order decides the planes: Latitude goes over the old values in plane 1 and
    // Longitude into plane 2, which has no earlier contents.
    click("Latitude");
    click("Longitude");
    page_.texts["text75"] = "0", page_.texts["text76"] = "0";
    page_.texts["text78"] = "64", page_.texts["text81"] = "32";
    HookRecorder tap;
    {
        StdoutCapture out;
        HDFPRJ_Adddata();
    }
    const std::vector<StoredPlane> stored = read_data_format(project_);
    ASSERT_EQ(stored.size(), 2u);
    // Both planes must have the size typed into the cell fields, not that of the swath.
    for (const StoredPlane &p : stored) {
        EXPECT_EQ(p.x1 - p.x0, 64) << p.plane;
        EXPECT_EQ(p.y1 - p.y0, 32) << p.plane;
        EXPECT_EQ(p.type, 4) << p.plane;
    }
    const std::vector<float> gotLat = read_plane_values<float>(project_, 1);
    const std::vector<float> gotLon = read_plane_values<float>(project_, 2);
    ASSERT_EQ(gotLat.size(), 64u * 32u);
    ASSERT_EQ(gotLon.size(), gotLat.size());

    // The map the workspace program is told: LINEAR, the degree box in the first triples;
    // its edges are the centres of the first and last rows and columns (as a LINEAR
    // GeoTIFF export declares them), rows from the north.
    const std::vector<std::string> *geometry = nullptr;
    // If the hook was called more than once, the last call wins.
    for (const auto &c : tap.calls)
        if (c.first == "set_projection_from_geometry") geometry = &c.second;
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ((*geometry)[4], "28");
    auto first = [&](int k) {
        double v[3];
        // The hook argument carries three doubles as raw bytes in a string; copying them out
        // avoids reading doubles at an unaligned address.
        std::memcpy(v, (*geometry)[size_t(k)].data(), sizeof v);
        return v[0];
    };
    const double latFrom = first(5), latTo = first(6), lonFrom = first(7), lonTo = first(8);
    ASSERT_LT(latFrom, latTo);
    ASSERT_LT(lonFrom, lonTo);

    int inside = 0, nearest = 0, nearFour = 0, empty = 0, outsideFilled = 0;
    for (int r = 0; r < 32; r++)
        for (int c = 0; c < 64; c++) {
            // The box edges are cell centres, so 32 rows span 31 steps and 64 columns span 63. Row
            // 0 lies on latTo, row 31 on latFrom. Dividing by 32 and 64 would shift the positions
            // by up to a whole cell.
            const double la = latTo - r * (latTo - latFrom) / 31;
            const double lo = lonFrom + c * (lonTo - lonFrom) / 63;
            std::vector<std::pair<double, size_t>> d(lat.size());
            for (size_t i = 0; i < lat.size(); i++) d[i] = {distance_km(la, lo, lat[i], lon[i]), i};
            // Just the four closest pixels are put in order, which is all the checks need. Equal
            // distances are settled by the lower pixel index.
            std::partial_sort(d.begin(), d.begin() + 4, d.end());
            const int nr = int(d[0].second) / columns, nc = int(d[0].second) % columns;
            const size_t k = size_t(r) * 64 + c;
            // Longitude tells whether a cell was filled, because plane 2 started without data and
            // stays 0 there; plane 1 would show 99 instead.
            const bool filled = gotLon[k] != 0.0f;
            // Inside the swath: the nearest pixel is an inner one and lies within a spacing.
            if (nr == 0 || nc == 0 || nr == rows - 1 || nc == columns - 1 || d[0].first > swath.km) {
                // More than three spacings from the swath nothing may be written, so longitude
                // must be 0 and latitude still 99. Cells at the rim or between one and three
                // spacings away are not judged.
                if (d[0].first > 3 * swath.km && (filled || gotLat[k] != kOld)) outsideFilled++;
                continue;
            }
            inside++;
            if (!filled) {
                empty++;
                continue;
            }
            for (int n = 0; n < 4; n++) {
                const size_t i = d[size_t(n)].second;
                // Both values must come from the same source pixel, so a latitude of one neighbour
                // with the longitude of another does not count. Exact equality works because the
                // slice copies values and does not interpolate.
                if (gotLat[k] == float(lat[i]) && gotLon[k] == float(lon[i])) {
                    nearest += n == 0;
                    nearFour++;
                    break;
                }
            }
        }
    // The minimum keeps the shares below from passing on a handful of cells. With 1000 inner
    // cells, 950 must hold the nearest pixel, 990 one of the four nearest, and at most 10 may be
    // empty.
    EXPECT_GT(inside, 400);
    EXPECT_GE(nearest, inside * 95 / 100) << inside;
    EXPECT_GE(nearFour, inside * 99 / 100) << inside;
    EXPECT_LE(empty, inside / 100) << inside;
    EXPECT_EQ(outsideFilled, 0);

    // "Clear data planes & Do it" empties the plane first.
    click("Latitude");
    {
        StdoutCapture out;
        HDFPRJ_ClrDO();
    }
    const std::vector<float> cleared = read_plane_values<float>(project_, 1);
    ASSERT_EQ(cleared.size(), old.size());
    // No 99 may survive, and zeros must appear in its place where the map has no data; the earlier
    // run without clearing kept the old values there.
    EXPECT_EQ(std::count(cleared.begin(), cleared.end(), kOld), 0);
    EXPECT_GT(std::count(cleared.begin(), cleared.end(), 0.0f), 0);

    // Refusals of the writer itself: no slice size, then no projection to prepare.
    click("Latitude");
    const int entry = row_of("Latitude") - 1;
    // The writer is called directly below, so the entry has to be selected and numbered first.
    ASSERT_GT(LISTTOSEND[entry].firstPlane, 0);
    int found[3] = {0, 0, 0};
    struct Refusal {
        int width, code;
        const char *message;
    } refusals[] = {{0, 28, "(4) Unable to build an image with this SDS!!"},
                    {LISTTOSEND[entry].width, 30, "(5) Unable to initialize the projection parameters!!"}};
    for (const Refusal &r : refusals) {
        // The table was filled before the loop, so its second row still holds the real width. That
        // undoes the 0 of the first case and lets the call get as far as the projection check.
        LISTTOSEND[entry].width = int16_t(r.width);
        paramsTO.code = r.code;
        StdoutCapture out;
        EXPECT_EQ(HDF_readfilevaluesPro(entry, 0, 0, 0, &found[0], &found[1], &found[2], 1), 0);
        EXPECT_NE(out.finish().find(r.message), std::string::npos) << r.message;
    }
}

// CERES footprints: a rank-2 data set of 30 x 200 gives 30 planes labelled 0 to 29, each one
// line of 200 values along the larger dimension.
TEST_F(ProjectExport, CeresLinesBecomeOnePlaneEach) {
    const std::string ceres = test_root() + "/ceres.hdf";
    write_sds_file(ceres, {float_grid("flux", 30, 200, [](int r, int c) { return float(r * 1000 + c); })});
    SDEND_ALL();
    ASSERT_EQ(HDFinfo(ceres.c_str()), 1);
    std::snprintf(HDFFileName, sizeof HDFFileName, "%s", ceres.c_str());
    // Product type 20 with a slice of 1 x 200 selects the footprint layout; as a plain rank 2 data
    // set this one would be a single slice, like sst.
    ATMCOR.productType = 20;
    GEOMETRY.sdsWidth = 1, GEOMETRY.sdsHeight = 200;
    open_raw();
    click("flux");
    EXPECT_EQ(page_.labels["label57"], "Slices: 30");
    {
        StdoutCapture out;
        HDFPRJ_Adddata();
    }
    // First, inner and last line. Line k lies in plane k + 1 but its label keeps k, counting from
    // 0 where the cube labels count from 1.
    for (int k : {0, 7, 29}) {
        const std::vector<float> got = read_plane_values<float>(project_, k + 1);
        ASSERT_EQ(got.size(), 200u) << k;
        EXPECT_EQ(got[0], float(k * 1000)) << k;
        EXPECT_EQ(got[199], float(k * 1000 + 199)) << k;
        EXPECT_EQ(read_file_list(project_)[size_t(k + 1)].rfind("[" + std::to_string(k) + "]", 0), 0u);
    }
    EXPECT_EQ(read_data_format(project_).size(), 30u);
}

TEST(SliceHelpers, SliceCountsStridesAndDataSetText) {
    struct Case {
        int rank;
        std::vector<int32_t> dims;
        int widthDim, heightDim, count;
        std::vector<int32_t> strides;
    };
    // With 3 x 4 outer indices the strides 4 and 1 number the slices as 4a + b, up to 11. In the
    // third case the slice lies in dimensions 0 and 2, leaving the 5 of dimension 1 as the count.
    const Case cases[] = {
        {2, {10, 20}, 1, 0, 1, {7, 7, 7, 7}},
        {4, {3, 4, 512, 512}, 3, 2, 12, {4, 1, 0, 0}},
        {3, {16, 5, 16}, 2, 0, 5, {0, 1, 0, 7}},
    };
    for (const Case &c : cases) {
        // The 7s are markers: rank 2 leaves all four alone, and rank 3 leaves the fourth, so
        // entries that stay 7 were not written.
        int32_t strides[4] = {7, 7, 7, 7};
        int count = 0;
        compute_slice(c.rank, strides, &count, c.widthDim, c.heightDim, c.dims.data());
        EXPECT_EQ(count, c.count) << c.rank;
        EXPECT_EQ(std::vector<int32_t>(strides, strides + 4), c.strides) << c.rank;
    }
    char *out = nullptr;
    // The text after the closing bracket is returned with its leading blank, and text without a
    // bracket comes back whole. The result belongs to the caller, so it is freed before the
    // pointer is used again.
    get_dat_name("12) sst", &out);
    EXPECT_STREQ(out, " sst");
    std::free(out);
    get_dat_name("plain", &out);
    EXPECT_STREQ(out, "plain");
    std::free(out);
}

}  // namespace
