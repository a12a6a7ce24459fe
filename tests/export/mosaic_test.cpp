// Data-set mosaics: the merge of a granule box into a raw mosaic file (row arithmetic,
// first granule wins, backgrounds by number type, sizes, the plain and span merges), the
// bottom-pixel filler, granules added slice by slice with their image numbers and flags,
// and the panel's mosaic actions.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "export/fake_panel.h"
#include "export/panel_fixture.h"
#include "export/projector_fixture.h"
#include "support/hook_recorder.h"
#include "workspace/workspace.h"

using export_test::contains;
using export_test::ProjectedExportTest;
using export_test::PROJECTOR;
using export_test::stdout_of;
using gryvane_test::read_file;

namespace {

// Values of a raw mosaic (machine order).
template <typename T>
std::vector<T> values_of(const std::string &path) {
    const std::string bytes = read_file(path);
    std::vector<T> v(bytes.size() / sizeof(T));
    if (!v.empty()) std::memcpy(v.data(), bytes.data(), v.size() * sizeof(T));
    return v;
}

class MosaicMerge : public ::testing::Test {
protected:
    std::string dir;
    float savedBackground = 0;
    void SetUp() override {
        dir = gryvane_test::work_dir();
        savedBackground = PIXELFILTER.background_value;
        PIXELFILTER.background_value = 0;
        gryvane::reset_mosaic_lists();
        gryvane::MOSAIC_PLAIN_ROWS = false;
    }
    void TearDown() override { PIXELFILTER.background_value = savedBackground; }
    std::string path(const std::string &name) const { return dir + "/" + name; }
};

// 6 x 4 mosaic, box 3 x 2 at column 1, row offset 1 from the top, rows from the bottom.
TEST_F(MosaicMerge, GranuleRowsLandFromTheBottomAndTheFirstGranuleWins) {
    const std::string P = path("m");
    const int16_t first[6] = {1, 2, 3, 4, 5, 6};  // granule rows 0 (bottom) and 1
    ASSERT_EQ(overlap_mosaic_file(P.c_str(), first, 1, 6, 4, 22, 2, 1, 1, 3, 2, 1), 1);
    // Granule row k lands in file row H - ry - h + k: rows 1 and 2.
    EXPECT_EQ(values_of<int16_t>(P), (std::vector<int16_t>{0, 0, 0, 0, 0, 0,  //
                                                            0, 1, 2, 3, 0, 0,  //
                                                            0, 4, 5, 6, 0, 0,  //
                                                            0, 0, 0, 0, 0, 0}));
    // A second granule one column to the right and one row up: earlier cells stay, its
    // background value (0) leaves a cell open for a third one.
    const int16_t second[6] = {10, 0, 30, 40, 0, 60};
    ASSERT_EQ(overlap_mosaic_file(P.c_str(), second, 0, 6, 4, 22, 2, 0, 2, 3, 2, 1), 1);
    EXPECT_EQ(values_of<int16_t>(P), (std::vector<int16_t>{0, 0, 0, 0, 0, 0,  //
                                                            0, 1, 2, 3, 0, 0,  //
                                                            0, 4, 5, 6, 30, 0, //
                                                            0, 0, 40, 0, 60, 0}));
    const int16_t third[1] = {7};
    ASSERT_EQ(overlap_mosaic_file(P.c_str(), third, 0, 6, 4, 22, 2, 0, 3, 1, 1, 1), 1);
    EXPECT_EQ(values_of<int16_t>(P)[3 * 6 + 3], 7);
    // Without the bottom-up flag (POLDER) row k lands in file row ry + k.
    const std::string Q = path("polder");
    ASSERT_EQ(overlap_mosaic_file(Q.c_str(), first, 1, 6, 4, 22, 2, 1, 1, 3, 2, 0), 1);
    EXPECT_EQ(values_of<int16_t>(Q), (std::vector<int16_t>{0, 0, 0, 0, 0, 0,  //
                                                            0, 1, 2, 3, 0, 0,  //
                                                            0, 4, 5, 6, 0, 0,  //
                                                            0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(overlap_mosaic_file(Q.c_str(), first, 1, 6, 4, 22, 2, 0, 0, 3, 2, 0), 1);
    EXPECT_EQ(values_of<int16_t>(Q)[0], 1);
    // Each merge registered its mosaic with its type.
    EXPECT_EQ(JPEGSDSOUT[0].name, P);
    EXPECT_EQ(JPEGSDSOUT[0].numberType, 22);
    EXPECT_EQ(JPEGSDSOUT[1].name, Q);
}

TEST_F(MosaicMerge, BackgroundComparedByNumberType) {
    struct Case {
        int type, size;
        float background;
        double granule;   // the value a granule brings
        double expected;  // what a background cell holds after the merge
    };
    const Case cases[] = {
        {22, 2, -8421, 7, 7},          {22, 2, 3.9f, 9, 9},  // truncated: background 3
        {25, 4, -8421, 12, 12},        {5, 4, -8421, 2.5, 2.5},
        {6, 8, -8421, -1.25, -1.25},   {21, 1, 255, 4, 4},
        {24, 4, -2.5f, 1, 1},          {23, 2, 0, 65535, 65535},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.type);
        PIXELFILTER.background_value = k.background;
        const std::string P = path("bg" + std::to_string(k.type));
        std::vector<unsigned char> g(size_t(k.size));
        memset_background(g.data(), 1, k.type, k.granule);
        ASSERT_EQ(overlap_mosaic_file(P.c_str(), g.data(), 1, 2, 1, k.type, k.size, 0, 0, 1, 1, 1), 1);
        const std::string bytes = read_file(P);
        ASSERT_EQ(bytes.size(), size_t(2 * k.size));
        std::vector<unsigned char> bg(size_t(k.size)), want(size_t(k.size));
        memset_background(bg.data(), 1, k.type, k.background);
        memset_background(want.data(), 1, k.type, k.expected);
        EXPECT_EQ(std::memcmp(bytes.data(), want.data(), size_t(k.size)), 0);
        // The cell the granule missed is the background.
        EXPECT_EQ(std::memcmp(bytes.data() + k.size, bg.data(), size_t(k.size)), 0);
        // A second granule does not replace it.
        std::vector<unsigned char> other(size_t(k.size));
        memset_background(other.data(), 1, k.type, 1);
        ASSERT_EQ(overlap_mosaic_file(P.c_str(), other.data(), 0, 2, 1, k.type, k.size, 0, 0, 1, 1, 1), 1);
        EXPECT_EQ(read_file(P), bytes);
    }
    // A float cell of -0 counts as a background of 0.
    PIXELFILTER.background_value = 0;
    const std::string F = path("zero");
    const float minusZero[2] = {-0.0f, 0.0f}, values[2] = {5, 6};
    ASSERT_EQ(overlap_mosaic_file(F.c_str(), minusZero, 1, 2, 1, 5, 4, 0, 0, 2, 1, 1), 1);
    ASSERT_EQ(overlap_mosaic_file(F.c_str(), values, 0, 2, 1, 5, 4, 0, 0, 2, 1, 1), 1);
    EXPECT_EQ(values_of<float>(F), (std::vector<float>{5, 6}));
}

TEST_F(MosaicMerge, MosaicOfAnotherSizeIsRefusedUnlessStartedAfresh) {
    const std::string P = path("m");
    const int16_t g[1] = {5};
    ASSERT_EQ(overlap_mosaic_file(P.c_str(), g, 1, 6, 4, 22, 2, 0, 0, 1, 1, 1), 1);
    const std::string before = read_file(P);
    std::string out = stdout_of([&] {
        EXPECT_EQ(overlap_mosaic_file(P.c_str(), g, 0, 5, 4, 22, 2, 0, 0, 1, 1, 1), 0);
    });
    EXPECT_TRUE(contains(out, "Mosaic file of another size: " + P + "!!")) << out;
    EXPECT_EQ(read_file(P), before);
    // The create flag starts it afresh at the new size.
    ASSERT_EQ(overlap_mosaic_file(P.c_str(), g, 1, 5, 4, 22, 2, 0, 0, 1, 1, 1), 1);
    EXPECT_EQ(read_file(P).size(), 40u);
}

TEST_F(MosaicMerge, NewMosaicIsGroupPrivateAndNeverFollowsALink) {
    const std::string P = path("m"), target = path("elsewhere");
    {
        std::FILE *f = std::fopen(target.c_str(), "w");
        std::fputs("keep", f);
        std::fclose(f);
    }
    ASSERT_EQ(symlink(target.c_str(), P.c_str()), 0);
    const uint8_t g[1] = {9};
    const mode_t old = umask(0);
    const int done = overlap_mosaic_file(P.c_str(), g, 0, 3, 2, 21, 1, 0, 0, 1, 1, 1);
    umask(old);
    ASSERT_EQ(done, 1);
    EXPECT_EQ(read_file(target), "keep");
    struct stat st;
    ASSERT_EQ(lstat(P.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0666u);  // the file-creation mask alone decides
    EXPECT_EQ(values_of<uint8_t>(P), (std::vector<uint8_t>{0, 0, 0, 9, 0, 0}));
}

// The span merge gives the bytes of the plain row-by-row merge, granules reaching past every
// edge included.
TEST_F(MosaicMerge, SpanMergeMatchesThePlainMerge) {
    std::mt19937 random(52);
    struct Box {
        int ry, cx, w, h, flip;
    };
    std::vector<Box> boxes = {{1, 1, 3, 2, 1}, {-2, -3, 8, 5, 1}, {5, 20, 9, 7, 0},
                              {10, 12, 10, 6, 1}, {0, 0, 25, 14, 0}, {13, -1, 4, 4, 1}};
    for (int i = 0; i < 12; i++)
        boxes.push_back({int(random() % 18) - 3, int(random() % 28) - 3, int(random() % 12) + 1,
                         int(random() % 9) + 1, int(random() % 2)});
    for (int type : {22, 5}) {
        SCOPED_TRACE(type);
        PIXELFILTER.background_value = -3;
        const std::string A = path("plain" + std::to_string(type)),
                          B = path("spans" + std::to_string(type));
        for (size_t n = 0; n < boxes.size(); n++) {
            const Box &b = boxes[n];
            std::vector<float> f(size_t(b.w) * b.h);
            std::vector<int16_t> s(f.size());
            for (size_t i = 0; i < f.size(); i++) {
                // A third of the values are the background; whole background rows happen.
                const int v = random() % 3 == 0 || (b.h > 2 && i / b.w == 1) ? -3 : int(random() % 500);
                f[i] = float(v), s[i] = int16_t(v);
            }
            const void *g = type == 5 ? static_cast<const void *>(f.data()) : s.data();
            const int size = type == 5 ? 4 : 2;
            gryvane::MOSAIC_PLAIN_ROWS = true;
            ASSERT_EQ(overlap_mosaic_file(A.c_str(), g, n == 0, 25, 14, type, size, b.ry, b.cx, b.w, b.h, b.flip), 1);
            gryvane::MOSAIC_PLAIN_ROWS = false;
            ASSERT_EQ(overlap_mosaic_file(B.c_str(), g, n == 0, 25, 14, type, size, b.ry, b.cx, b.w, b.h, b.flip), 1);
            ASSERT_EQ(read_file(A), read_file(B)) << "granule " << n;
        }
    }
}

TEST(BottomPixelFiller, ColumnsGrowTowardsBothEnds) {
    // One column of 8 cells, data in rows 3 and 4.
    auto column = [](int count, auto zero) {
        using T = decltype(zero);
        MISC_OPTIONS.bottom_pixel_filler = count;
        std::vector<T> c(8, T(0));
        c[3] = T(7), c[4] = T(9);
        fill_one_extra_pixel_slice(c.data(), int(sizeof(T)), 1, 8);
        return c;
    };
    EXPECT_EQ(column(-1, int16_t()), (std::vector<int16_t>{0, 0, 0, 7, 9, 0, 0, 0}));
    EXPECT_EQ(column(0, int16_t()), (std::vector<int16_t>{0, 0, 7, 7, 9, 9, 0, 0}));
    EXPECT_EQ(column(2, uint8_t()), (std::vector<uint8_t>{0, 0, 7, 7, 9, 9, 9, 9}));
    EXPECT_EQ(column(1, double()), (std::vector<double>{0, 0, 7, 7, 9, 9, 9, 0}));
    EXPECT_EQ(column(1, float()), (std::vector<float>{0, 0, 7, 7, 9, 9, 9, 0}));
    column(80, int32_t());
    EXPECT_EQ(MISC_OPTIONS.bottom_pixel_filler, 50);
    // Columns are filled apart: a 2-column slice.
    MISC_OPTIONS.bottom_pixel_filler = 0;
    int16_t two[8] = {0, 0, 0, 5, 4, 0, 0, 0};  // rows of 2
    fill_one_extra_pixel_slice(two, 2, 2, 4);
    EXPECT_EQ(std::vector<int16_t>(two, two + 8), (std::vector<int16_t>{0, 5, 4, 5, 4, 5, 4, 0}));
}

// Columns of 6 cells, one per case; the filler only ever writes into an empty cell, so
// data touching either end and a column already full keep their values.
template <typename T>
void expect_filler_columns(T unit) {
    SCOPED_TRACE(sizeof(T));
    const std::vector<std::vector<int>> columns = {
        {5, 6, 0, 0, 0, 0},  // touches row 0
        {0, 0, 0, 0, 5, 6},  // touches the last row
        {5, 0, 6, 0, 0, 7},  // holes between data at both ends
        {0, 0, 0, 0, 0, 0},  // empty
        {1, 2, 3, 4, 5, 6},  // full
        {0, 0, 3, 0, 0, 0},  // one cell in the middle
    };
    const struct {
        int count, storedBack;
        std::vector<std::vector<int>> want;
    } cases[] = {
        {0, 0, {{5, 6, 6, 0, 0, 0}, {0, 0, 0, 5, 5, 6}, {5, 6, 6, 6, 0, 7},
                {0, 0, 0, 0, 0, 0}, {1, 2, 3, 4, 5, 6}, {0, 3, 3, 3, 0, 0}}},
        {3, 3, {{5, 6, 6, 6, 6, 6}, {0, 0, 0, 5, 5, 6}, {5, 6, 6, 6, 6, 7},
                {0, 0, 0, 0, 0, 0}, {1, 2, 3, 4, 5, 6}, {0, 3, 3, 3, 3, 3}}},
        {60, 50, {{5, 6, 6, 6, 6, 6}, {0, 0, 0, 5, 5, 6}, {5, 6, 6, 6, 6, 7},
                  {0, 0, 0, 0, 0, 0}, {1, 2, 3, 4, 5, 6}, {0, 3, 3, 3, 3, 3}}},
    };
    const int w = int(columns.size()), h = 6;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        // Values whose low bytes are zero, so that a cell is empty only when all its bytes are.
        std::vector<T> slice(size_t(w * h));
        for (int col = 0; col < w; col++)
            for (int r = 0; r < h; r++) slice[size_t(r * w + col)] = T(columns[size_t(col)][size_t(r)] * unit);
        MISC_OPTIONS.bottom_pixel_filler = c.count;
        fill_one_extra_pixel_slice(slice.data(), int(sizeof(T)), w, h);
        EXPECT_EQ(MISC_OPTIONS.bottom_pixel_filler, c.storedBack);
        for (int col = 0; col < w; col++) {
            std::vector<int> got(h);
            for (int r = 0; r < h; r++) got[size_t(r)] = int(slice[size_t(r * w + col)] / unit);
            EXPECT_EQ(got, c.want[size_t(col)]) << "column " << col;
        }
    }
}

TEST(BottomPixelFiller, WritesOnlyIntoEmptyCellsForEveryCellSize) {
    expect_filler_columns<uint8_t>(1);
    expect_filler_columns<int16_t>(256);
    expect_filler_columns<int32_t>(65536);
    expect_filler_columns<double>(1.0 / 1024);  // 2^-10: every byte but the top two zero
}

// ---- granules added to the mosaic

class MosaicGranules : public ProjectedExportTest {
protected:
    void SetUp() override {
        ProjectedExportTest::SetUp();
        PIXELFILTER.background_value = -999;
        // Off: the ramp's value 0 is an empty cell the filler would fill; its own test has it on.
        MISC_OPTIONS.bottom_pixel_filler = -1;
        MISC_OPTIONS.dumpImageNb = 0;
        RGBMOSAICLOOP = 0;
        gryvane::reset_mosaic_lists();
        // A 40 x 30 map and a granule box of 10 x 8 at column 5, 4 rows below the top.
        PROJECTOR.W = 40, PROJECTOR.H = 30;
        PROJECTOR.boxW = 10, PROJECTOR.boxH = 8, PROJECTOR.cx = 5, PROJECTOR.ry = 4;
    }
    // Mosaic value at map row r from the top, column c.
    static int16_t at(const std::vector<int16_t> &m, int r, int c) { return m[size_t(29 - r) * 40 + c]; }
};

TEST_F(MosaicGranules, GranuleLandsInItsBoxWithTheMapsTopUp) {
    select("Refl");
    const std::string P = path("mosaic");
    HDF_filewriteRAWprojectionFILEMOSAICdoit(P, 1, -1, 0, 0, 0, nullptr);
    const std::vector<int16_t> m = values_of<int16_t>(P);
    ASSERT_EQ(m.size(), 1200u);
    // The projector's row i (from the top) of the box is map row 4 + i.
    for (int i = 0; i < 8; i++)
        for (int j = 0; j < 10; j++) ASSERT_EQ(at(m, 4 + i, 5 + j), i * 30 + j) << i << "," << j;
    EXPECT_EQ(at(m, 3, 5), -999);
    EXPECT_EQ(at(m, 12, 5), -999);
    EXPECT_EQ(at(m, 4, 4), -999);
    EXPECT_EQ(at(m, 4, 15), -999);
    // The box alone was projected, and the state stays narrowed to it.
    EXPECT_EQ(TOWOMOD.requestedWidth, 10);
    EXPECT_EQ(TOWOMOD.requestedHeight, 8);
    EXPECT_EQ(JPEGSDSOUT[0].name, P);
    // Adding the same granule again changes nothing.
    const std::string before = read_file(P);
    HDF_filewriteRAWprojectionFILEMOSAICdoit(P, 0, -1, 0, 0, 0, nullptr);
    EXPECT_EQ(read_file(P), before);
}

TEST_F(MosaicGranules, PolderMosaicRunsFromTheTop) {
    paramsTO.code = 27;
    select("Refl");
    const std::string P = path("polder");
    HDF_filewriteRAWprojectionFILEMOSAICdoit(P, 1, -1, 0, 0, 0, nullptr);
    const std::vector<int16_t> m = values_of<int16_t>(P);
    ASSERT_EQ(m.size(), 1200u);
    EXPECT_EQ(m[size_t(4) * 40 + 5], 0);
    EXPECT_EQ(m[size_t(11) * 40 + 14], 7 * 30 + 9);
}

TEST_F(MosaicGranules, ImageNumbersOfTheGranuleThatFilledEachCell) {
    MISC_OPTIONS.dumpImageNb = 1;
    select("Refl");
    const std::string P = path("mosaic");
    HDF_filewriteRAWprojectionFILEMOSAICdoit(P, 1, -1, 0, 0, 0, nullptr);
    // The second granule's box is 3 columns further right.
    RGBMOSAICLOOP = 1;
    PROJECTOR.cx = 8;
    HDF_filewriteRAWprojectionFILEMOSAICdoit(P, 0, -1, 0, 0, 0, nullptr);
    const std::vector<uint8_t> n = values_of<uint8_t>(P + "_ImageNb");
    ASSERT_EQ(n.size(), 1200u);
    auto number = [&](int r, int c) { return int(n[size_t(29 - r) * 40 + c]); };
    EXPECT_EQ(number(4, 5), 1);
    EXPECT_EQ(number(4, 14), 1);
    EXPECT_EQ(number(4, 15), 2);
    EXPECT_EQ(number(11, 17), 2);
    EXPECT_EQ(number(4, 18), 0);
    EXPECT_EQ(number(3, 10), 0);
    EXPECT_EQ(PIXELFILTER.background_value, -999);
    EXPECT_EQ(JPEGSDSOUT[1].name, P + "_ImageNb");
    EXPECT_EQ(JPEGSDSOUT[1].numberType, 21);
}

TEST_F(MosaicGranules, EachLayerOfACubeHasItsMosaic) {
    select("Cube");
    INDEX.dimSize[0] = 3;
    const std::string P = path("cube");
    HDF_filewriteRAWprojectionFILEMOSAICdoit(P, 1, -1, 0, 0, 0, nullptr);
    EXPECT_EQ(export_test::dir_entries(dir), (std::set<std::string>{"cube_1", "cube_2", "cube_3"}));
    for (int k = 1; k <= 3; k++)
        EXPECT_EQ(at(values_of<int16_t>(P + "_" + std::to_string(k)), 4, 5), (k - 1) * 600) << k;
}

TEST_F(MosaicGranules, FillerRunsOnRowsFromTheBottom) {
    // The slice's only empty cell is its value 0 at the box's top-left corner: the downward
    // pass (towards the last row, the top of the map) fills it from the row below. Every
    // other cell holds data, so the box's edge rows keep the granule's own values.
    MISC_OPTIONS.bottom_pixel_filler = 0;
    select("Refl");
    const std::string P = path("filled");
    HDF_filewriteRAWprojectionFILEMOSAICdoit(P, 1, -1, 0, 0, 0, nullptr);
    const std::vector<int16_t> m = values_of<int16_t>(P);
    EXPECT_EQ(at(m, 4, 5), 1 * 30);
    EXPECT_EQ(at(m, 5, 5), 1 * 30);
    EXPECT_EQ(at(m, 11, 5), 7 * 30);
    // Map column 6 is the box's column 1: rows 4 to 11 hold rows 0 to 7 of the slice.
    for (int i = 0; i < 8; i++) EXPECT_EQ(at(m, 4 + i, 6), i * 30 + 1) << i;
    EXPECT_EQ(at(m, 3, 6), -999);
    EXPECT_EQ(at(m, 12, 6), -999);
}

TEST_F(MosaicGranules, RefusalsAndSkippedSlices) {
    const std::string P = path("m");
    select("Line");
    EXPECT_TRUE(contains(stdout_of([&] { HDF_filewriteRAWprojectionFILEMOSAICdoit(P, 1, -1, 0, 0, 0, nullptr); }),
                         "(13) Unable to build an image with this SDS!!"));
    select("Refl");
    PROJECTOR.refusePrepare = true;
    EXPECT_TRUE(contains(stdout_of([&] { HDF_filewriteRAWprojectionFILEMOSAICdoit(P, 1, -1, 0, 0, 0, nullptr); }),
                         "(14) Unable to initialize the projection parameters!!"));
    PROJECTOR.refusePrepare = false;
    PROJECTOR.failSlice = 1;
    select("Cube");
    INDEX.dimSize[0] = 3;
    EXPECT_TRUE(contains(stdout_of([&] { HDF_filewriteRAWprojectionFILEMOSAICdoit(P, 1, -1, 0, 0, 0, nullptr); }),
                         "Unable to get memory!!"));
    EXPECT_EQ(export_test::dir_entries(dir), (std::set<std::string>{"m_1", "m_3"}));
}

TEST_F(MosaicGranules, HdfAndWorkspaceTargets) {
    select("Refl");
    const std::string H = path("mosaic.hdf");
    HDF_filewriteRAWprojectionFILEMOSAICdoit(H, 1, -1, 0, 0, 1, "RefMosaic");
    SDEND_ALL();
    const gryvane_test::HdfArray a = gryvane_test::read_sds(H, "RefMosaic");
    ASSERT_EQ(a.dims, (std::vector<int32_t>{30, 40}));
    // HDF mosaics run bottom-up like the raw ones.
    EXPECT_EQ(*reinterpret_cast<const int16_t *>(a.at({29 - 4, 5})), 0);
    EXPECT_EQ(*reinterpret_cast<const int16_t *>(a.at({29 - 11, 14})), 7 * 30 + 9);
    EXPECT_TRUE(contains(export_test::hdp({"dumpsds", "-h", H}), "Name = GryvaneInfoF"));

    gryvane_test::HookRecorder tap;
    select("Cube");
    INDEX.dimSize[0] = 2;
    HDF_filewriteRAWprojectionFILEMOSAICdoit(path("ws"), 0, 4, 1, 2, 0, nullptr);
    EXPECT_FALSE(gryvane_test::file_exists(path("ws_1")));
    ASSERT_FALSE(tap.of("send_new_project").empty());
    const std::string last = tap.of("send_new_project").back();
    EXPECT_EQ(last.substr(last.find(',')), ",4,6,1,2,40,30)");
}

TEST_F(MosaicGranules, FlagMosaicTakesTheFilterFlags) {
    // Flags of a 30 x 20 granule: 4 (rejected) in its first row, 2 elsewhere.
    PIXELFILTER.flags_width = 30, PIXELFILTER.flags_height = 20;
    PIXELFILTER.pixel_flags = static_cast<unsigned char *>(std::malloc(600));
    std::memset(PIXELFILTER.pixel_flags, 2, 600);
    std::memset(PIXELFILTER.pixel_flags, 4, 30);
    const std::string F = path("flags");
    HDF_filewriteRAWprojectionFILEMOSAICdoitFILTER(F, 1);
    const std::vector<uint8_t> m = values_of<uint8_t>(F);
    ASSERT_EQ(m.size(), 1200u);
    EXPECT_EQ(m[size_t(29 - 4) * 40 + 5], 4);
    EXPECT_EQ(m[size_t(29 - 5) * 40 + 5], 2);
    EXPECT_EQ(m[0], 255);
    EXPECT_EQ(PIXELFILTER.pixel_flags, nullptr);
    EXPECT_EQ(PIXELFILTER.background_value, -999);
    // Without flags nothing happens.
    HDF_filewriteRAWprojectionFILEMOSAICdoitFILTER(path("none"), 1);
    EXPECT_FALSE(gryvane_test::file_exists(path("none")));
}

// ---- the panel's actions

// Keeps every text the first panel line was given.
struct LinePanel : export_test::FakePanel {
    std::vector<std::string> label81s;
    void set_label81(const std::string &v) override {
        label81s.push_back(v);
        FakePanel::set_label81(v);
    }
};

class MosaicActions : public MosaicGranules {
protected:
    LinePanel panel;
    void SetUp() override {
        MosaicGranules::SetUp();
        NODISPLAY = 0;
        USERGEOMETRY.width = 1000, USERGEOMETRY.height = 500;
        USERGEOMETRY.latMin = 40, USERGEOMETRY.latMax = 50;
        USERGEOMETRY.lonMin = 0, USERGEOMETRY.lonMax = 10;
    }
};

TEST_F(MosaicActions, GeometryLinesThenTheGranule) {
    select("Refl");
    const std::string P = path("values");
    HDF_dumpvaluesPROMOSAICdoit(P);
    // The geometry first, then the mosaic's report.
    const std::string geometry =
        "FINAL IMAGE GEOMETRY:  Width:  1000 height:   500" + std::string(24, ' ');
    EXPECT_EQ(panel.label81s, (std::vector<std::string>{geometry, "Dump files: " + P + std::string(57, ' ')}));
    EXPECT_EQ(panel.labels["label82"], "width 40 height 30" + std::string(53, ' '));
    const std::string first = read_file(P);
    EXPECT_EQ(first.size(), 2400u);
    // Again: the mosaic is extended, never cleared, and its cells stay.
    HDF_dumpvaluesPROMOSAICdoit(P);
    EXPECT_EQ(read_file(P), first);

    // No data set selected: nothing added, the lines keep their text.
    USERGEOMETRY.width = 0;
    HDFFILE.current = -1;
    panel.label81s.clear();
    HDF_dumpvaluesPROMOSAICdoit(path("other"));
    EXPECT_FALSE(gryvane_test::file_exists(path("other")));
    EXPECT_TRUE(panel.label81s.empty());
}

TEST_F(MosaicActions, GeometryLinesAsTheyStand) {
    struct Case {
        int width, height;
        double lat0, lat1, lon0, lon1;
        const char *line81, *line82;
    } cases[] = {
        {1000, 500, 40, 50, 0, 10, "FINAL IMAGE GEOMETRY:  Width:  1000 height:   500",
         "Lat: (40.00,50.00) lon: (0.00,10.00)"},
        {0, 0, -90, 90, -180, 180, "FINAL IMAGE GEOMETRY:  Width:     0 height:     0",
         "Lat: (-90.00,90.00) lon: (-180.00,180.00)"},
        {123456, 7, 1.005, 2.125, -0.001, 0.5, "FINAL IMAGE GEOMETRY:  Width: 123456 height:     7",
         "Lat: (1.00,2.12) lon: (-0.00,0.50)"},
    };
    PROJECTOR.refusePrepare = true;  // the granule itself is not added
    for (const Case &k : cases) {
        USERGEOMETRY.width = k.width, USERGEOMETRY.height = k.height;
        USERGEOMETRY.latMin = k.lat0, USERGEOMETRY.latMax = k.lat1;
        USERGEOMETRY.lonMin = k.lon0, USERGEOMETRY.lonMax = k.lon1;
        select("Refl");
        stdout_of([&] { HDF_dumpvaluesPROMOSAICdoit(path("v")); });
        EXPECT_EQ(panel.labels["label81"], k.line81 + std::string(24, ' '));
        EXPECT_EQ(panel.labels["label82"], k.line82 + std::string(36, ' '));
    }
}

TEST_F(MosaicActions, ColourMosaicGoesToTheCompositeBuilder) {
    USERGEOMETRY.width = 0;
    // A granule whose geolocation is in place; its builder notes the call.
    ATMCOR.productType = 3;
    MAINUSERWINDOW[0] = 0;
    set_same_MODIS(HDFFileName);
    const std::string P = path("rgb");
    gryvane::clear_noted_calls();
    HDF_filedumpRGBMOSAICdoit(P);
    EXPECT_EQ(panel.labels["label81"],
              "FINAL IMAGE GEOMETRY:  Width:     0 height:   500" + std::string(24, ' '));
    std::vector<std::string> calls;
    for (const std::string &c : gryvane::noted_calls())
        if (c.rfind("build_", 0) == 0) calls.push_back(c);
    EXPECT_EQ(calls, std::vector<std::string>{"build_modis_RGBSPECFORMATONFILECOARSE(" +
                                              std::string(HDFFileName) + "," + P +
                                              ",0,1,-1,0,0,0,)"});
}

}  // namespace
