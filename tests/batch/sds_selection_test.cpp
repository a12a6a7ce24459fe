// Data-set selection by name or number, and the slice expressions of the selected data set.
#include "batch_fixture.h"

#include "content/content.h"

using namespace gryvane_test;

namespace {

class Selection : public BatchTest {
protected:
    void SetUp() override {
        BatchTest::SetUp();
        path_ = test_root() + "/sel.hdf";
        write_selection_fixture(path_);
        open(path_);
    }
    void TearDown() override {
        SDEND_ALL();
        BatchTest::TearDown();
    }
    static void open(const std::string &path) {
        snprintf(HDFFileName, sizeof HDFFileName, "%s", path.c_str());
        ASSERT_TRUE(Zel_readfilecheckHDF(HDFFileName));
        READ_GLOBALS(HDFFileName);
    }
    // Name of the data set on the current content line.
    static std::string current_name() {
        const int k = HDFFILE.current - HDFFILE.rasters8Count - HDFFILE.rasters24Count;
        return k >= 0 && k < HDFFILE.sdsCount && HDFitems[k] ? HDFitems[k] : "?";
    }
    // Runs the SELECT_SDS line and the selection in a child: what it printed, its status
    // and the name chosen.
    static ForkResult select(const std::string &line) {
        return run_forked([&] {
            std::string l = line;
            Ftr_get_scan_line(l);
            SDS_SELECTION();
            printf("-> %s\n", current_name().c_str());
            fflush(stdout);
        });
    }
    std::string path_;
};

struct Slice {
    int32_t width, height, layer;
    std::vector<int32_t> entries;
};

Slice slice_of(int rank) {
    return {INDEX.widthDim, INDEX.heightDim, INDEX.layerDim,
            std::vector<int32_t>(INDEX.dimIndex, INDEX.dimIndex + rank)};
}

bool operator==(const Slice &a, const Slice &b) {
    return a.width == b.width && a.height == b.height && a.layer == b.layer && a.entries == b.entries;
}

std::ostream &operator<<(std::ostream &o, const Slice &s) {
    o << "w" << s.width << " h" << s.height << " l" << s.layer << " [";
    for (int32_t e : s.entries) o << e << " ";
    return o << "]";
}

}  // namespace

TEST_F(Selection, ByNameThenPrefixOrByNumberWithoutCoordinateVariables) {
    struct Case {
        std::string line, out;
        int status;
    } cases[] = {
        {"SELECT_SDS SDSName=\"band_1\"", "-> Band_1\n", 0},  // equal before prefix
        {"SELECT_SDS SDSName=\"BAND\"", "-> Band_10\n", 0},   // first prefix in file order
        {"SELECT_SDS SDSName=\"Cube\"", "-> Cube\n", 0},
        {"SELECT_SDS SDSNo=1", "-> Cube\n", 0},
        {"SELECT_SDS SDSNo=2", "-> Band_10\n", 0},  // the coordinate variable is passed over
        {"SELECT_SDS SDSNo=3", "-> Band_1\n", 0},
        {"SELECT_SDS SDSNo=4", "select_sds_no error !! 4 (from 1 to 3)\n", 255},
        {"SELECT_SDS SDSNo=0", "select_sds_no error !! 0 (from 1 to 3)\n", 255},
        // A one-letter name is a name too, matched as a prefix when no name equals it.
        {"SELECT_SDS SDSName=\"B\"", "-> Band_10\n", 0},
        {"SELECT_SDS SDSName=\"nope\"", "ERROR: Unable to find this SDSname name!! nope\n", 255},
    };
    for (const Case &c : cases) {
        ForkResult r = select(c.line);
        EXPECT_EQ(r.out, c.out) << c.line;
        EXPECT_EQ(r.status, c.status) << c.line;
    }
}

// An input without data sets says why before the number is refused.
TEST_F(Selection, InputWithoutDataSetsSaysWhy) {
    const std::string text = test_root() + "/notes.txt", empty = test_root() + "/empty.hdf";
    write_file(text, "not an HDF file\n");
    SDend(SDstart(empty.c_str(), DFACC_CREATE));
    for (const auto &[path, why] : std::vector<std::pair<std::string, std::string>>{
             {text, "The input is not an HDF file: "}, {empty, "The input holds no data set: "}}) {
        snprintf(HDFFileName, sizeof HDFFileName, "%s", path.c_str());
        HDFFILE.sdsCount = 0;
        ForkResult r = select("SELECT_SDS SDSNo=1");
        EXPECT_EQ(r.out, why + path + "\nselect_sds_no error !! 1 (from 1 to 0)\n");
        EXPECT_EQ(r.status, 255);
    }
}

TEST_F(Selection, SelectionOfAMissingFileEndsTheRun) {
    const std::string missing = test_root() + "/gone.hdf";
    snprintf(HDFFileName, sizeof HDFFileName, "%s", missing.c_str());
    ForkResult r = select("SELECT_SDS SDSName=\"Cube\"");
    EXPECT_EQ(r.out, "select_sds_name  error unable to read input file!! (" + missing + ")\n");
    EXPECT_EQ(r.status, 255);
}

TEST_F(Selection, SelectionNamesTheLastListedFileInListMode) {
    const std::string dir = test_root() + "/list";
    make_dirs(dir);
    write_selection_fixture(dir + "/a.hdf");
    write_selection_fixture(dir + "/b.hdf");
    dispatch("SET_INPUT_HDF_FILE " + dir + "/*.hdf");
    HDFFileName[0] = '\0';
    get_one_file();
    EXPECT_EQ(std::string(HDFFileName), dir + "//b.hdf");
    // A file already named stays.
    get_one_file();
    EXPECT_EQ(std::string(HDFFileName), dir + "//b.hdf");
    fileFilter[0] = '\0';
}

TEST_F(Selection, SelectSdsEchoesNameAndKeptExpression) {
    EXPECT_EQ(dispatch("VERBOSE").empty(), false);
    EXPECT_EQ(dispatch("SELECT_SDS SDSName=\"band_1\""), "select_sds      SDSName=\"band_1\" \n");
    EXPECT_EQ(dispatch("SELECT_SDS SDSName=\"cube\" Index=2, h ,w"),
              "select_sds      SDSName=\"cube\" Index=2,height,width\n");
    EXPECT_EQ(Get_Word("SDSno="), -1);
    // Index= is kept from the line before; SDSName= is emptied.
    EXPECT_EQ(dispatch("SELECT_SDS SDSNo=2"), "select_sds      SDSName=\"\" Index=2,height,width\n");
    EXPECT_EQ(Get_Word("SDSno="), 2);
}

TEST_F(Selection, AttributePrintShowsTheCurrentEntryAndTheFile) {
    dispatch("SELECT_SDS SDSName=\"Band_1\"");
    SDS_SELECTION();
    std::string out = dispatch("ANCILIARY_PRINT anything");
    ASSERT_NE(ANCIL.sds_text, nullptr);
    ASSERT_NE(ANCIL.global_text, nullptr);
    EXPECT_EQ(out, std::string("\n\n") + ANCIL.sds_text + "\n\n\n\n" + ANCIL.global_text + "\n\n");
    EXPECT_NE(out.find("scale_factor"), std::string::npos);
    EXPECT_NE(out.find("selection fixture"), std::string::npos);
}

TEST_F(Selection, SliceExpressionsChooseWidthHeightAndLayer) {
    const int32_t cube = HDFFILE.rasters8Count + HDFFILE.rasters24Count;  // Cube: 7 x 20 x 30
    struct Case {
        const char *expression;
        Slice slice;
    } cases[] = {
        {"2", {2, 1, 0, {2, 20, 30}}},
        {"7", {2, 1, 0, {7, 20, 30}}},  // an index equal to the size passes
        {"width,height,3", {0, 1, 2, {7, 20, 3}}},
        {"*,h,w", {2, 1, -1, {-7, 20, 30}}},
        {"x", {2, 1, -1, {-7, 20, 30}}},
        {"2.9,height,width,5,5,5,5", {2, 1, 0, {2, 20, 30}}},
    };
    for (const Case &c : cases) {
        INIT_INDEX(cube, c.expression);
        EXPECT_EQ(INDEX.rank, 3) << c.expression;
        EXPECT_EQ(slice_of(3), c.slice) << c.expression;
        EXPECT_EQ(std::vector<int32_t>(INDEX.dimSize, INDEX.dimSize + 4),
                  (std::vector<int32_t>{7, 20, 30, 0}));
    }
    // No expression: the data set's own default slice (every layer), never the slice
    // chosen before.
    for (const char *none : {"", static_cast<const char *>(nullptr)}) {
        INIT_INDEX(cube, "3");
        INIT_ALL_INDEX(cube, none);
        EXPECT_EQ(slice_of(3), (Slice{2, 1, -1, {-7, 20, 30}}));
    }
    // A data set of two dimensions is its one slice, whatever the expression says (kept,
    // it may have been written for another data set).
    const int32_t band = cube + 2;  // Band_1: 20 x 30
    for (const char *expression : {"", "1,h,w", "h,w", "w", "3", "5,5"}) {
        INIT_INDEX(band, expression);
        EXPECT_EQ(INDEX.rank, 2) << expression;
        EXPECT_EQ(slice_of(2), (Slice{1, 0, -1, {20, 30}})) << expression;
    }
    // One dimension named, the other never the same one.
    INIT_INDEX(cube, "h");
    EXPECT_EQ(slice_of(3), (Slice{2, 0, -1, {7, -20, 30}}));
    INIT_INDEX(cube, "1,w");
    EXPECT_EQ(slice_of(3), (Slice{1, 2, 0, {1, 20, 30}}));

    // A slice beyond the data set's layers is refused with the line named, status 1.
    ForkResult r = run_forked([&] {
        current_line = "EXPORT_RAW_SDS FileName=x Index=8";
        current_line_number = 4;
        INIT_INDEX(cube, "8");
    });
    EXPECT_EQ(r.out, "Line 4: EXPORT_RAW_SDS: SDS Index error 8 > 7: the slice Index=8 reaches beyond the 7 "
                     "layers of dimension 0 of Cube!!\n");
    EXPECT_EQ(r.status, 1);
}

TEST_F(Selection, EqualLargestDimensionsAndRankLimits) {
    const std::string path = test_root() + "/ranks.hdf";
    HdfDataSet square = data_set("Square", DFNT_INT16, {4, 9, 9});
    HdfDataSet deep = data_set("Deep", DFNT_UINT8, std::vector<int32_t>(17, 1));
    HdfDataSet sixteen = data_set("Sixteen", DFNT_UINT8, std::vector<int32_t>(16, 1));
    write_sds_file(path, {square, deep, sixteen});
    open(path);
    INIT_INDEX(0, "*");
    EXPECT_EQ(slice_of(3), (Slice{2, 1, -1, {-4, 9, 9}}));  // the later of two equals is the width
    INIT_INDEX(2, "*");
    EXPECT_EQ(INDEX.rank, 16);
    ForkResult r = run_forked([] { INIT_INDEX(1, "*"); });
    EXPECT_EQ(r.out, "SDS rank error 17 > 16!!\n");
    EXPECT_EQ(r.status, 255);
}
