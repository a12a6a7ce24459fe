// Index-map storage, the LINEAR output grid with its memory probe and cut columns, and
// the reading plan.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "granule_fixture.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "proj/proj.h"
#include "support/child.h"

using modis_test::GranuleTest;
using namespace gryvane_test;

namespace {

// Each test drives the index-map code through global records, chiefly TOWOMOD and INDEXCOMP, which
// carry the state from one call to the next. make_maps installs known maps, create_and_save_REFIJ
// keeps them in memory or moves them to two files, and get_IMAGEREFI then sets curREFI and curREFJ
// to one row. A first argument of 0 rewinds and 1 fetches a row, so a pass over files has to start
// with a rewind.
class IndexMaps : public GranuleTest {
protected:
    void SetUp() override {
        GranuleTest::SetUp();
        use_test_tmp_dir();
    }
    // Maps of w x h whose entries are 100 r + c (REFI) and 1000 + c (REFJ).
    static void make_maps(int32_t w, int32_t h) {
        // Clears earlier maps first, because the allocations below overwrite both pointers.
        clear_IMAREFI();
        TOWOMOD.gridWidth = w;
        TOWOMOD.gridHeight = h;
        // Two bytes per entry; the cast makes the whole product size_t, so a large grid does not
        // overflow int. TOWOMOD holds the buffers from here on, and the helper does not free them.
        TOWOMOD.REFI = (uint16_t *)std::malloc(2 * (size_t)w * h);
        TOWOMOD.REFJ = (uint16_t *)std::malloc(2 * (size_t)w * h);
        for (int r = 0; r < h; r++)
            for (int c = 0; c < w; c++) {
                TOWOMOD.REFI[r * w + c] = (uint16_t)(100 * r + c);
                TOWOMOD.REFJ[r * w + c] = (uint16_t)(1000 + c);
            }
    }
    // Names in the run's temporary directory that start with the prefix. Without a directory the
    // list is empty, so a check for no files also passes when none was ever made.
    static std::vector<std::string> run_files(const char *prefix) {
        std::vector<std::string> names;
        const char *dir = gryvane::run_tmp_dir();
        DIR *d = dir ? opendir(dir) : nullptr;
        if (!d) return names;
        while (dirent *e = readdir(d))
            if (std::strncmp(e->d_name, prefix, std::strlen(prefix)) == 0) names.push_back(e->d_name);
        closedir(d);
        return names;
    }
};

TEST_F(IndexMaps, MemoryOrFilesDecision) {
    // An unwidened grid stays in memory below 50,500,000 cells: 10,000 x 5,049 is 50,490,000 and
    // stays, 10,000 x 5,050 reaches the limit and goes to files. A set first field sends even 7 x
    // 5 to files.
    struct Case {
        int widened;
        int32_t w, h;
        bool memory;
    } cases[] = {
        {0, 50499999, 1, true},  {0, 1, 50500000, false}, {0, 10000, 5049, true},
        {0, 10000, 5050, false}, {1, 7, 5, false},        {0, 7, 5, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gryvane::maps_stay_in_memory(c.widened, c.w, c.h), c.memory) << c.w << "x" << c.h;
}

TEST_F(IndexMaps, MemoryModeServesRowsInPlace) {
    make_maps(4, 3);
    ASSERT_EQ(create_and_save_REFIJ(0), 1);
    EXPECT_EQ(TOWOMOD.fdREFI, -1);
    ASSERT_NE(TOWOMOD.REFI, nullptr);
    EXPECT_EQ(get_IMAGEREFI(0, 0), 1);
    EXPECT_EQ(get_IMAGEREFI(1, 2), 1);  // any order in memory
    // Row 2 of a map 4 wide begins at entry 8, and its column 1 holds 100 x 2 + 1 = 201. The
    // pointer lies inside the map itself, so it is valid only while the map is.
    EXPECT_EQ(TOWOMOD.curREFI, TOWOMOD.REFI + 8);
    EXPECT_EQ(TOWOMOD.curREFI[1], 201);
    EXPECT_EQ(get_IMAGEREFI(1, 3), 0);  // past the last row
    clear_IMAREFI();
    EXPECT_EQ(TOWOMOD.REFI, nullptr);
    EXPECT_EQ(get_IMAGEREFI(1, 0), 0);  // no rows from absent maps
    EXPECT_TRUE(run_files("GryvaneREF").empty());
}

TEST_F(IndexMaps, WidenedSaveInsertsEmptyMiddleColumns) {
    make_maps(7, 5);
    // The save widens the grid by this count, 7 + 3 = 10, and writes the new width back to
    // gridWidth.
    INDEXCOMP.cutColumns = 3;
    ASSERT_EQ(create_and_save_REFIJ(1), 1);
    EXPECT_EQ(TOWOMOD.gridWidth, 10);
    // Once on file the rows come through the descriptor, and the map in memory is gone.
    EXPECT_EQ(TOWOMOD.REFI, nullptr);
    EXPECT_GE(TOWOMOD.fdREFI, 0);
    const std::string refi = MISCFILES.refiFile, refj = MISCFILES.refjFile;
    const std::string dir = std::string(gryvane::run_tmp_dir()) + "/";
    EXPECT_EQ(refi.rfind(dir + "GryvaneREFI", 0), 0u);
    EXPECT_EQ(refj.rfind(dir + "GryvaneREFJ", 0), 0u);
    struct stat st;
    ASSERT_EQ(stat(refi.c_str(), &st), 0);
    // Two bytes for each of 10 x 5 cells, so the inserted columns are stored too.
    EXPECT_EQ(st.st_size, 2 * 10 * 5);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ASSERT_EQ(get_IMAGEREFI(0, 0), 1);
    ASSERT_EQ(get_IMAGEREFI(1, 5), 1);  // on file: the row index is not used
    // The 7 columns split at 7 / 2 = 3: three stay on the left, three empty ones marked 65535
    // follow, and the other four move to the right end.
    const uint16_t want0[10] = {0, 1, 2, 65535, 65535, 65535, 3, 4, 5, 6};
    for (int c = 0; c < 10; c++) EXPECT_EQ(TOWOMOD.curREFI[c], want0[c]) << c;
    // The last column was column 6 before widening, hence 1000 + 6.
    EXPECT_EQ(TOWOMOD.curREFJ[9], 1006);
    // Row 0 has been read already, so four more reads end on row 4, whose entries run from 400 to
    // 406.
    for (int r = 1; r < 5; r++) ASSERT_EQ(get_IMAGEREFI(1, r), 1);
    EXPECT_EQ(TOWOMOD.curREFI[0], 400);
    EXPECT_EQ(TOWOMOD.curREFI[9], 406);
    // A rewind starts again at row 0.
    get_IMAGEREFI(0, 0);
    // The first read after a rewind gives row 0 whatever index is passed; row 3 would show 302 in
    // column 2.
    get_IMAGEREFI(1, 3);
    EXPECT_EQ(TOWOMOD.curREFI[2], 2);

    // A second save in files reuses the names and writes from offset 0.
    make_maps(3, 2);
    INDEXCOMP.cutColumns = 0;
    ASSERT_EQ(create_and_save_REFIJ(1), 1);  // E = 0: files all the same
    EXPECT_EQ(MISCFILES.refiFile, refi);
    EXPECT_EQ(TOWOMOD.gridWidth, 3);
    get_IMAGEREFI(0, 0);
    get_IMAGEREFI(1, 0);
    // The second read after the rewind is row 1, so column 2 holds 100 + 2. Were the old 10-wide
    // rows still at the start of the file, the sixth entry would be an empty 65535.
    get_IMAGEREFI(1, 1);
    EXPECT_EQ(TOWOMOD.curREFI[2], 102);
    EXPECT_EQ(TOWOMOD.curREFJ[2], 1002);

    // Removes both files and resets name and descriptor, so nothing still refers to a deleted
    // file.
    destroy_tmp_files(1, 0);
    EXPECT_EQ(MISCFILES.refiFile, nullptr);
    EXPECT_EQ(TOWOMOD.fdREFI, -1);
    EXPECT_TRUE(run_files("GryvaneREF").empty());
}

TEST_F(IndexMaps, RefusedDirectoryLeavesNoRows) {
    // Asked in the parent, before the child changes its user.
    ASSERT_NE(gryvane::run_tmp_dir(), nullptr);
    const ForkResult r = run_forked([] {
        // The group goes first, since a process that has given up root can no longer change it. A
        // failed switch leaves with 3, which the status check below catches.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        make_maps(7, 5);
        INDEXCOMP.cutColumns = 3;
        const int saved = create_and_save_REFIJ(1);
        // The rewind and the row read must both refuse for the sum to be 0.
        const int row = get_IMAGEREFI(0, 0) + get_IMAGEREFI(1, 0);
        std::printf("saved %d rows %d maps %d\n", saved, row, TOWOMOD.REFI != nullptr);
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Unable to open temporary files!! ("), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("saved 0 rows 0 maps 0"), std::string::npos) << r.out;
}

TEST_F(IndexMaps, ProbeCutsWideGridsAndStorageWidensThemBack) {
    // 20,000 x 5,000 does not fit the budget; 15,000 x 5,000 does.
    gryvane::PROBE_BUDGET = 5LL * 15000 * 5000;
    int32_t w = 20000;
    check_amount_of_memory(&w, 5000);
    EXPECT_EQ(w, 15000);
    w = 6000;  // not over 7,000: unchanged
    check_amount_of_memory(&w, 5000);
    EXPECT_EQ(w, 6000);
    // This probe may shrink both sides. At 5 bytes a cell 4,000 x 3,000 needs 60,000,000, eight
    // times the budget of 7,500,000; a quarter of the width and half of the height bring it down
    // to that.
    int32_t a = 4000, b = 3000;
    gryvane::PROBE_BUDGET = 5LL * 1000 * 1500;
    check_amount_of_memory2(&a, &b);
    EXPECT_EQ(a, 1000);
    EXPECT_EQ(b, 1500);

    // A requested 9,000 x 100 output over 40 x 10 degrees: cut to 3 x 100 columns, then
    // widened back by the storage with the middle columns empty.
    gryvane::PROBE_BUDGET = 5LL * 300 * 100;
    paramsTO.pixelSizeLon = paramsTO.pixelSizeLat = 0.00899321;
    TOWOMOD.workBox[0] = 0, TOWOMOD.workBox[1] = 40, TOWOMOD.workBox[2] = 0, TOWOMOD.workBox[3] = 10;
    TOWOMOD.requestedWidth = 9000;
    TOWOMOD.requestedHeight = 100;
    // With 0 the two requested sizes hold independently, although 9,000 x 100 does not match the
    // shape of a 40 x 10 degree box.
    TOWOMOD.squarePixel = 0;
    TOWOMOD.dataWidth = TOWOMOD.dataHeight = 100;
    ASSERT_EQ(gryvane::linear_output_grid(), 1);
    EXPECT_EQ(TOWOMOD.gridWidth, 300);
    EXPECT_EQ(INDEXCOMP.columnsCut, 1);
    // The 9,000 requested columns less the 300 that fit; the storage needs this count to restore
    // the full width.
    EXPECT_EQ(INDEXCOMP.cutColumns, 8700);
    // New maps start out empty, every cell not yet assigned being 65535.
    EXPECT_EQ(TOWOMOD.REFI[0], 65535);
    // A value other than the empty mark tells the kept columns from the inserted ones after
    // widening.
    std::fill(TOWOMOD.REFI, TOWOMOD.REFI + 300L * 100, (uint16_t)7);
    ASSERT_EQ(create_and_save_REFIJ(INDEXCOMP.columnsCut), 1);
    EXPECT_EQ(TOWOMOD.gridWidth, 9000);
    get_IMAGEREFI(0, 0);
    get_IMAGEREFI(1, 0);
    // Half of the 300 kept columns fill 0 to 149, the 8,700 empty ones 150 to 8849, and the other
    // half 8850 to 8999.
    EXPECT_EQ(TOWOMOD.curREFI[149], 7);
    EXPECT_EQ(TOWOMOD.curREFI[150], 65535);
    EXPECT_EQ(TOWOMOD.curREFI[8849], 65535);
    EXPECT_EQ(TOWOMOD.curREFI[8850], 7);
}

TEST_F(IndexMaps, LinearGridOfARequestedSquareOutput) {
    paramsTO.pixelSizeLon = paramsTO.pixelSizeLat = 0.00899321;
    TOWOMOD.workBox[0] = 0, TOWOMOD.workBox[1] = 40, TOWOMOD.workBox[2] = 0, TOWOMOD.workBox[3] = 10;
    TOWOMOD.requestedWidth = TOWOMOD.requestedHeight = 1000;
    TOWOMOD.squarePixel = 1;
    TOWOMOD.dataWidth = TOWOMOD.dataHeight = 100;
    ASSERT_EQ(gryvane::linear_output_grid(), 1);
    // 40 degrees over 1,000 steps is 0.04, and the square pixel applies the same step to latitude:
    // 10 / 0.04 = 250 steps. Both grid sizes are one more than their steps, and placement holds
    // the last indices, 1000 and 250.
    EXPECT_DOUBLE_EQ(TOWOMOD.xScale, 0.04);
    EXPECT_DOUBLE_EQ(TOWOMOD.yScale, 0.04);
    EXPECT_EQ(TOWOMOD.imageWidth, 1001);
    EXPECT_EQ(TOWOMOD.imageHeight, 251);
    EXPECT_EQ(TOWOMOD.gridWidth, 1001);
    EXPECT_EQ(TOWOMOD.gridHeight, 251);
    EXPECT_EQ(TOWOMOD.placement[0], 0);
    EXPECT_EQ(TOWOMOD.placement[1], 1000);
    EXPECT_EQ(TOWOMOD.placement[3], 250);
    EXPECT_EQ(INDEXCOMP.columnsCut, 0);
    // Both records hold the same pointer, not copies, so freeing it through one leaves the other
    // dangling unless both are cleared.
    EXPECT_EQ(INDEXCOMP.REFI, TOWOMOD.REFI);
    EXPECT_DOUBLE_EQ(TOWOMOD.requestedBox[1], 40);  // the data box stood in

    // A requested box narrower than the data clips the working box.
    TOWOMOD.requestedBox[0] = 10, TOWOMOD.requestedBox[1] = 20;
    TOWOMOD.requestedBox[2] = 2, TOWOMOD.requestedBox[3] = 4;
    TOWOMOD.requestedWidth = TOWOMOD.requestedHeight = 0;  // from the pixel size
    // Both arrays have to match the 11 x 11 extents set just after.
    ATMCOR.workLat = (float *)std::malloc(4 * 11 * 11);
    ATMCOR.workLon = (float *)std::malloc(4 * 11 * 11);
    ATMCOR.workGeoWidth = ATMCOR.workGeoHeight = 11;
    GEOMETRY.gridParams.code = -1;
    TOWOMOD.dataWidth = TOWOMOD.dataHeight = 10;
    ASSERT_EQ(gryvane::linear_output_grid(), 1);
    // The working box shrinks from 0..40 by 0..10 to the requested 10..20 by 2..4.
    EXPECT_DOUBLE_EQ(TOWOMOD.workBox[0], 10);
    EXPECT_DOUBLE_EQ(TOWOMOD.workBox[3], 4);
    // Reference cell 0.00899321 x 9 / 10: (int)(10 / 0.008093889 + 1) columns.
    EXPECT_EQ(TOWOMOD.gridWidth, (int)(10 / (0.00899321 * 9 / 10) + 1));
    // The zero request is replaced by the computed size, so a later call sees it as a request
    // unless it is reset.
    EXPECT_EQ(TOWOMOD.requestedWidth, TOWOMOD.gridWidth);
    EXPECT_EQ(TOWOMOD.imageHeight, TOWOMOD.gridHeight);

    // An empty grid builds no maps.
    TOWOMOD.requestedBox[0] = TOWOMOD.requestedBox[1] = 5;
    // The upper longitude now lies below the lower one. The call returns 0 and also leaves none of
    // the maps the previous call built.
    TOWOMOD.requestedBox[1] = 4;
    EXPECT_EQ(gryvane::linear_output_grid(), 0);
    EXPECT_EQ(TOWOMOD.REFI, nullptr);
}

// The same box written a turn away, on the same cells: its span, divided by its cells'
// size, rounds a last bit below the whole number one way (129.587663 .. 288.268218 gave
// 458.99999999999994 cells of 459), which lost a cell and rescaled the grid by about 1e-6
// of a cell; the other way it is exactly 459.
TEST_F(IndexMaps, LinearGridOfABoxWrittenATurnAway) {
    paramsTO.pixelSizeLon = paramsTO.pixelSizeLat = 0.00899321;
    // The second pair is the first less 360. With 460 columns the span of 158.680555 degrees is
    // divided into 459 steps of about 0.3457.
    const double writings[][2] = {{129.587663, 288.268218}, {-230.412337, -71.731782}};
    double scale[2] = {0, 0};
    for (int k = 0; k < 2; k++) {
        const double *w = writings[k];
        // Set again in each round, because linear_output_grid can change the boxes and sizes it is
        // given.
        TOWOMOD.workBox[0] = TOWOMOD.requestedBox[0] = w[0];
        TOWOMOD.workBox[1] = TOWOMOD.requestedBox[1] = w[1];
        TOWOMOD.workBox[2] = TOWOMOD.requestedBox[2] = -89.764632;
        TOWOMOD.workBox[3] = TOWOMOD.requestedBox[3] = -62.584989;
        TOWOMOD.requestedWidth = 460, TOWOMOD.requestedHeight = 171;
        TOWOMOD.squarePixel = 0;
        TOWOMOD.dataWidth = TOWOMOD.dataHeight = 100;
        ASSERT_EQ(gryvane::linear_output_grid(false), 1) << w[0];
        EXPECT_EQ(TOWOMOD.gridWidth, 460) << w[0];
        EXPECT_EQ(TOWOMOD.gridHeight, 171) << w[0];
        EXPECT_EQ(TOWOMOD.placement[1], 459) << w[0];
        scale[k] = TOWOMOD.xScale;
    }
    // The tolerance lies far below the error described above, about 1e-6 of a 0.3457 degree cell.
    EXPECT_NEAR(scale[0], (288.268218 - 129.587663) / 459, 1e-12);
    EXPECT_NEAR(scale[1], scale[0], 1e-12);
}

TEST_F(IndexMaps, NoMemoryForTheMaps) {
    // With no budget even this small grid of 10 x 10 is refused.
    gryvane::PROBE_BUDGET = 0;
    paramsTO.pixelSizeLon = paramsTO.pixelSizeLat = 0.00899321;
    TOWOMOD.workBox[0] = 0, TOWOMOD.workBox[1] = 1, TOWOMOD.workBox[2] = 0, TOWOMOD.workBox[3] = 1;
    TOWOMOD.requestedWidth = TOWOMOD.requestedHeight = 10;
    TOWOMOD.dataWidth = TOWOMOD.dataHeight = 10;
    testing::internal::CaptureStdout();
    EXPECT_EQ(gryvane::linear_output_grid(), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "(image coarselinearprojection) Unable to get memory!\nNo memory space!!\n");
    EXPECT_EQ(TOWOMOD.REFI, nullptr);
    // The second pointer to the maps has to be empty as well.
    EXPECT_EQ(INDEXCOMP.REFI, nullptr);
}

TEST_F(IndexMaps, SquarePixelSwitchAndPole) {
    paramsTO.code = 28;
    GEOMETRY.lonMin = 0, GEOMETRY.lonMax = 40, GEOMETRY.latMin = 0, GEOMETRY.latMax = 10;
    HDFFILE.current = -1;
    // The argument comes back unchanged; the effect is on squarePixel. A box 40 x 10, four times
    // as wide as high, turns it off, and 30 x 10, three times, turns it on.
    EXPECT_EQ(compute_propor_at_pole(7), 7);
    EXPECT_EQ(TOWOMOD.squarePixel, 0);
    GEOMETRY.lonMax = 30;
    compute_propor_at_pole(0);
    EXPECT_EQ(TOWOMOD.squarePixel, 1);
    GEOMETRY.lonMax = 40;
    paramsTO.code = 30;
    compute_propor_at_pole(0);
    // Under code 30 the same 40 x 10 box ends with the switch on.
    EXPECT_EQ(TOWOMOD.squarePixel, 1);
    EXPECT_EQ(is_on_pole(), 0);
    GEOMETRY.latMin = -70.5;
    // The limit of -70 is strict: -70.5 counts as on the pole and -70 itself does not.
    EXPECT_EQ(is_on_pole(), 1);
    GEOMETRY.latMin = -70;
    EXPECT_EQ(is_on_pole(), 0);
}

TEST_F(IndexMaps, ReadingPlan) {
    make_maps(3, 2);
    // Each pair of entries names a source row and column. The third cell is empty by its 65535, so
    // its column 0 must not enter the plan.
    const uint16_t refi[6] = {65530, 5, 65535, 5, 0, 6};
    const uint16_t refj[6] = {65000, 9, 0, 2, 3, 7};
    std::memcpy(TOWOMOD.REFI, refi, sizeof refi);
    std::memcpy(TOWOMOD.REFJ, refj, sizeof refj);
    // The width has to exceed 536, the column of the flagged cell: 65536 - 65000, just as its row
    // is 65536 - 65530 = 6.
    TOWOMOD.dataWidth = 600;
    TOWOMOD.dataHeight = 8;
    ASSERT_EQ(create_and_save_REFIJ(0), 1);
    gryvane::build_reading_plan();
    // Row 6: the flagged cell (65530, 65000) read as (6, 536) and the cell (6, 7).
    EXPECT_EQ(TOWOMOD.plan_first[6], 7);
    // A row is read as one run from its lowest to its highest column, gaps included: 7 to 536 is
    // 530 values, though only two cells use the row. Row 5 likewise spans 2 to 9, 8 values.
    EXPECT_EQ(TOWOMOD.plan_count[6], 530);
    EXPECT_EQ(TOWOMOD.plan_first[5], 2);
    EXPECT_EQ(TOWOMOD.plan_count[5], 8);
    EXPECT_EQ(TOWOMOD.plan_first[0], 3);
    EXPECT_EQ(TOWOMOD.plan_count[0], 1);
    EXPECT_EQ(TOWOMOD.plan_first[1], 65535);  // unused row
    EXPECT_EQ(TOWOMOD.plan_count[1], 0);
    EXPECT_EQ(TOWOMOD.plan_offset[0], 0);
    // An offset is the sum of the counts of the rows before it: 1 for row 0, then 1 + 8 = 9 at row
    // 6, and 9 + 530 = 539 in total.
    EXPECT_EQ(TOWOMOD.plan_offset[5], 1);
    EXPECT_EQ(TOWOMOD.plan_offset[6], 9);
    EXPECT_EQ(TOWOMOD.plan_total, 539);
}

}  // namespace
