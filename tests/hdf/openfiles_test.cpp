/*
 * Exercises the table of open SD files that SDSTART fills and SDEND_ALL empties, the data set
 * count, the step from a picture position to its layer and calibration coefficients, and reads
 * through an identifier held open while its file is probed. The state lies in globals (OPENFILE,
 * IMAGE, CALIBR, AIRS, NODISPLAY) that the tests set or inspect directly. OPENFILE entries are
 * checked by fixed index, so those tests need an empty table when they start.
 */
#include <hdf/mfhdf.h>

#include <cstdlib>
#include <cstring>

#include "airs/airs.h"
#include "app/app.h"
#include "hdf/hdf.h"
#include "hdf_test_support.h"

using namespace gryvane_test;
using hdf_test::HdfTest;

namespace {

void small_sds_file(const std::string &file) {
    HdfDataSet set;
    set.name = "v";
    set.dims = {2, 3};
    write_sds_file(file, {set});
}

class OpenFileTable : public HdfTest {};

TEST_F(OpenFileTable, SamePathGivesSameIdentifierAndSdendClosesNothing) {
    std::string f = path("a.hdf");
    small_sds_file(f);
    int32_t id = SDSTART(f.c_str(), DFACC_READ);
    ASSERT_NE(id, -1);
    SDEND(id);
    EXPECT_EQ(SDSTART(f.c_str(), DFACC_READ), id);
    int32_t n = 0, g = 0;
    EXPECT_NE(SDfileinfo(id, &n, &g), -1) << "SDEND must leave the file open";
    EXPECT_EQ(n, 1);
    EXPECT_STREQ(OPENFILE[0].path, f.c_str());
    // The second SDSTART found the path and took no new entry; a null path marks an unused one.
    EXPECT_EQ(OPENFILE[1].path, nullptr);
}

TEST_F(OpenFileTable, NamesDifferingInCaseOrSpellingAreDifferentFiles) {
    std::string lower = path("case.hdf"), upper = path("CASE.hdf");
    small_sds_file(lower);
    small_sds_file(upper);
    int32_t a = SDSTART(lower.c_str(), DFACC_READ);
    int32_t b = SDSTART(upper.c_str(), DFACC_READ);
    ASSERT_NE(a, -1);
    ASSERT_NE(b, -1);
    EXPECT_NE(a, b);
    // A relative spelling of the first file takes an entry of its own.
    int32_t c = SDSTART("case.hdf", DFACC_READ);
    // This succeeds only with the directory of path() as the current one.
    EXPECT_NE(c, -1);
    EXPECT_NE(c, a);
    ASSERT_NE(OPENFILE[2].path, nullptr);
    EXPECT_STREQ(OPENFILE[2].path, "case.hdf");
}

TEST_F(OpenFileTable, TwentyFirstPathIsRefusedWithTheTableListing) {
    std::vector<std::string> names;
    for (int i = 0; i < 20; i++) names.push_back(path("missing" + std::to_string(i) + ".hdf"));
    // A failed open takes an entry too, so 20 absent files fill the table without one real
    // identifier.
    for (const auto &n : names) EXPECT_EQ(SDSTART(n.c_str(), DFACC_READ), -1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(SDSTART(path("one-more.hdf").c_str(), DFACC_READ), -1);
    std::string out = testing::internal::GetCapturedStdout();
    std::string expected = "*************** OPEN FILE LIST ERROR *****************\n";
    for (int j = 0; j < 20; j++) {
        char line[512];
        std::snprintf(line, sizeof line, "%2d: %d : %s\n", j, -1, names[j].c_str());
        expected += line;
    }
    EXPECT_EQ(out, expected);
    // A listed path is still found, without a second banner.
    testing::internal::CaptureStdout();
    EXPECT_EQ(SDSTART(names[5].c_str(), DFACC_READ), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(OpenFileTable, FailedOpenIsRememberedUntilCloseAll) {
    std::string f = path("late.hdf");
    EXPECT_EQ(SDSTART(f.c_str(), DFACC_READ), -1);
    small_sds_file(f);
    EXPECT_EQ(SDSTART(f.c_str(), DFACC_READ), -1) << "no second attempt before SDEND_ALL";
    SDEND_ALL();
    EXPECT_EQ(OPENFILE[0].path, nullptr);
    EXPECT_EQ(OPENFILE[0].id, -1);
    EXPECT_NE(SDSTART(f.c_str(), DFACC_READ), -1);
}

TEST_F(OpenFileTable, DataSetCountIsTheLargerCountUnlessTheFirstIsZero) {
    HdfDataSet set;
    set.name = "v";
    set.dims = {4, 4};
    HdfDataSet unwritten = set;
    unwritten.writeValues = false;
    std::string g = path("values.hdf");
    write_sds_file(g, {set, unwritten, set});
    EXPECT_EQ(DFSDNDATASETS(g.c_str()), 3);

    // Only global attributes: both counts are 0. The SD interface is asked whatever the
    // old count says, since that count fails (-1) on files the SD interface reads.
    std::string globals = path("globals.hdf");
    write_sds_file(globals, {}, {text_attribute("title", "x")});
    EXPECT_EQ(DFSDNDATASETS(globals.c_str()), 0);

    // Neither a non-HDF file nor an absent one gives a negative count, so a 0 does not tell them
    // from a file without data sets.
    write_file(path("text.hdf"), "not an HDF file\n");
    EXPECT_EQ(DFSDNDATASETS(path("text.hdf").c_str()), 0);
    EXPECT_EQ(DFSDNDATASETS(path("absent.hdf").c_str()), 0);
}

// Tiles of a 3 x 2 mosaic of 10 x 5 tiles showing layers 1 to 5.
void five_tiles() {
    IMAGE.width = 30;
    IMAGE.height = 10;
    IMAGE.tileWidth = 10;
    IMAGE.tileHeight = 5;
    set_annot(5, 3, 0, 10, 5);
}

TEST_F(OpenFileTable, LayerUnderAPixel) {
    clear_annot();
    EXPECT_EQ(PlaneNB(3, 3), 0) << "no tiles";
    // The 7 counts layers from 1 and PlaneNB from 0, hence the 6 below.
    set_annot(1, 1, 7, 10, 5);
    EXPECT_EQ(PlaneNB(100, 100), 6) << "a single tile answers for every pixel";

    five_tiles();
    // The tile is row / 5 * 3 + col / 10: (9, 19) gives 1 * 3 + 1 = 4, while (9, 25) gives 5, one
    // past the last tile, and falls back to 0. That 0 is also the answer for the first layer.
    struct Case { int magnified, row, col, layer; } cases[] = {
        {0, 0, 0, 0}, {0, 4, 29, 2}, {0, 5, 0, 3}, {0, 9, 19, 4},
        {0, 9, 25, 0},   // the empty sixth place of the grid
        {0, 3, 31, 0},   // beyond the last tile column
        {1, 0, 0, 0}, {1, 6, 12, 4}, {1, 9, 25, 0},
    };
    for (const auto &c : cases) {
        IMAGE.magnified = c.magnified;
        EXPECT_EQ(PlaneNB(c.row, c.col), c.layer) << c.magnified << " " << c.row << "," << c.col;
    }
    IMAGE.magnified = 0;
}

TEST_F(OpenFileTable, LayerAndCoefficientsBoundedByTheCalibrationRecord) {
    five_tiles();
    IMAGE.magnified = 0;
    static double slopes[4] = {1.5, 2.5, 3.5, 4.5}, intercepts[4] = {-1, -2, -3, -4};
    // CALIBR is shared and will point at the local arrays, so it is put back at the end; the
    // checks in between are EXPECTs, which do not leave the test early.
    CalibrationState saved = CALIBR;
    CALIBR.layer_count = 3;
    CALIBR.slopes = slopes;
    CALIBR.intercepts = intercepts;
    CALIBR.apply = 1;
    CALIBR.mode = 4;
    // PlaneNB2 takes one offset, row * width + col: 150 is row 5, column 0, so tile 3.
    EXPECT_EQ(PlaneNB2(5 * 30 + 0), 0) << "layer 3 is not below layer_count";
    EXPECT_EQ(PlaneNB2(0 * 30 + 25), 2);
    IMAGE.width = 0;
    EXPECT_EQ(PlaneNB2(25), 0);
    IMAGE.width = 30;

    int32_t layer = -5, mode = -5;
    double a = 0, b = 0;
    // Column 15 lies in tile 1, which picks slopes[1] and intercepts[1].
    EXPECT_EQ(get_calibration_coef(0, 15, &layer, &a, &b, &mode), 1);
    EXPECT_EQ(layer, 1);
    EXPECT_EQ(a, 2.5);
    EXPECT_EQ(b, -2);
    EXPECT_EQ(mode, 4);
    // Layer 4 lies beyond the arrays: the identity, nothing read outside them.
    EXPECT_EQ(get_calibration_coef(9, 19, &layer, &a, &b, &mode), 1);
    // Row 9, column 19 is tile 4; unlike in PlaneNB2, a layer beyond layer_count is still
    // reported, not replaced by 0.
    EXPECT_EQ(layer, 4);
    EXPECT_EQ(a, 1.0);
    EXPECT_EQ(b, 0.0);
    CALIBR.apply = 0;
    get_calibration_coef(0, 0, &layer, &a, &b, &mode);
    // CALIBR.mode is still 4, but the caller sees 0 while apply is off.
    EXPECT_EQ(mode, 0);
    AIRS.is_airs = 1;
    layer = -5;
    // A return of 0 leaves layer unwritten, so callers must test the result before using it.
    EXPECT_EQ(get_calibration_coef(0, 0, &layer, &a, &b, &mode), 0);
    EXPECT_EQ(layer, -5);
    AIRS.is_airs = 0;
    CALIBR = saved;
}

}  // namespace

namespace {

class OpenProbe : public HdfTest {};

// Reads every value of data set `index` through an SD identifier; empty on failure.
std::vector<int16_t> read_all(int32_t sd, int32_t index, int n) {
    // The set must be n x n and hold 16-bit integers, since SDreaddata fills the buffer in the
    // stored type without converting.
    std::vector<int16_t> v(size_t(n) * n);
    const int32 sds = SDselect(sd, index);
    int32 start[2] = {0, 0}, count[2] = {n, n};
    const bool ok = sds != -1 && SDreaddata(sds, start, nullptr, count, v.data()) != -1;
    if (sds != -1) SDendaccess(sds);
    return ok ? v : std::vector<int16_t>{};
}

}  // namespace

// A command-file run opens each input in a child first; the child must not move the file
// offset of a descriptor the run already holds for the same file.
TEST_F(OpenProbe, ProbingAnOpenFileLeavesItsReadsIntact) {
    const std::string f = path("held.hdf");
    const int n = 120;
    std::vector<HdfDataSet> sets;
    for (const char *name : {"first", "second"}) {
        HdfDataSet s;
        s.name = name;
        s.dims = {n, n};
        std::vector<int16_t> v(size_t(n) * n);
        // 120 x 120 is 14400 values, below 30000, so value i is i itself in "first" and i + 1 in
        // "second"; a read that lands in the wrong set shows up in the comparison with index
        // below.
        for (size_t i = 0; i < v.size(); i++) v[i] = int16_t(i % 30000 + (name[0] == 's' ? 1 : 0));
        s.values = bytes_of(v);
        sets.push_back(s);
    }
    write_sds_file(f, sets);
    const int saved = NODISPLAY;
    NODISPLAY = 1;
    const int32_t sd = SDSTART(f.c_str(), DFACC_READ);
    ASSERT_NE(sd, -1);
    for (int round = 0; round < 3; round++) {
        for (int32_t index = 0; index < 2; index++) {
            // The probe comes before each read while sd stays open. A descriptor inherited across
            // fork shares its file offset with the parent, so a seek in the child could make the
            // parent's next read start in the wrong place.
            ASSERT_EQ(Zel_readfilecheckHDF(f.c_str()), 1);
            const std::vector<int16_t> v = read_all(sd, index, n);
            ASSERT_EQ(v.size(), size_t(n) * n) << "round " << round << " data set " << index;
            for (size_t i = 0; i < v.size(); i += 997)
                ASSERT_EQ(v[i], int16_t(i % 30000 + index)) << i;
        }
    }
    NODISPLAY = saved;
}
