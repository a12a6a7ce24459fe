// The filter-file mask: test encoding, grids of mixed resolution, AND/OR, slice choice,
// file rules and failures.
#include "mask_fixtures.h"

#include "imageview/pixel_filter.h"

namespace {

using namespace mask_test;

// Test codes as the command files write them: 100 e + 10 n + l.
constexpr int32_t EQ = 200, NOT = 10, EQ_NOT = 210;  // "=", "!", "=!" (demoted to "!")
constexpr int32_t AND = 1, NOT_AND = 11, EQ_AND = 201, EQ_NOT_AND = 211;
constexpr int32_t XOR = 2, NOT_XOR = 12, EQ_XOR = 202, EQ_NOT_XOR = 212;

TEST(FilterTest, EncodingTable) {
    struct Row {
        uint32_t v, c, e;
        int32_t code;
        bool passes;
    };
    const Row rows[] = {
        // no logic character: equality, e ignored
        {5, 5, 0, 0, true}, {5, 6, 0, 0, false}, {5, 5, 9, 0, true}, {5, 5, 0, EQ, true},
        {5, 6, 0, EQ, false}, {5, 6, 0, NOT, true}, {5, 5, 0, NOT, false},
        {5, 6, 9, NOT, true}, {5, 5, 0, EQ_NOT, false}, {5, 6, 0, EQ_NOT, true},
        // & : bitwise and
        {0x13, 0x10, 0, AND, true}, {0x03, 0x10, 0, AND, false},
        {0x13, 0x11, 0x10, AND, false}, {0x13, 0x11, 0x11, AND, true},
        {0x03, 0x10, 0, NOT_AND, true}, {0x13, 0x10, 0, NOT_AND, false},
        {0x13, 0x10, 0x10, NOT_AND, true}, {0x03, 0x10, 0x10, NOT_AND, false},
        {0x03, 0x10, 0, EQ_NOT_AND, true}, {0x13, 0x10, 0x10, EQ_NOT_AND, true},
        {0x13, 0x11, 0, EQ_AND, true}, {0x10, 0x11, 0, EQ_AND, false},
        {0x10, 0x11, 0x10, EQ_AND, true},
        {0xFFFFFFFFu, 0x80000000u, 0, AND, true},
        // | : bitwise exclusive or
        {0x0F, 0x0F, 0, XOR, false}, {0x0E, 0x0F, 0, XOR, true},
        {0x0E, 0x0F, 0x01, XOR, true}, {0x0E, 0x0F, 0x02, XOR, false},
        {0x0F, 0x0F, 0, NOT_XOR, true}, {0x0E, 0x0F, 0, NOT_XOR, false},
        {0x0E, 0x0F, 0x01, NOT_XOR, true}, {0x0F, 0x0F, 0, EQ_NOT_XOR, true},
        {0x00, 0x0F, 0, EQ_XOR, true}, {0x01, 0x0F, 0, EQ_XOR, false},
        {0x01, 0x0F, 0x0E, EQ_XOR, true},
        // any other combination passes nothing
        {5, 5, 0, 3, false}, {0, 0, 0, 3, false}, {5, 5, 0, 20, false}, {5, 5, 0, 100, false},
        {5, 5, 0, 30, false}, {5, 5, 0, 1001, false}, {5, 5, 0, -1, false},
        {0, 0, 0, 221, false},
    };
    for (const Row &r : rows)
        EXPECT_EQ(gryvane::filter_test_passes(r.v, r.c, r.e, r.code), r.passes)
            << "v=" << r.v << " c=" << r.c << " e=" << r.e << " code=" << r.code;
}

// mask.hdf: a 2 x 4 cloud mask and the data sets that are mapped onto its grid.
class FilterMask : public MaskTest {
protected:
    void SetUp() override {
        MaskTest::SetUp();
        HdfDataSet cloud = data_set("CloudMask", DFNT_UINT8, {2, 4});
        cloud.values = {0x00, 0x10, 0x13, 0x03, 0xFF, 0x0F, 0x30, 0x03};
        // Four times finer than the cloud mask; a few pixels hold 1.
        std::vector<int16_t> qa(8 * 16, 0);
        for (auto [r, c] : {std::pair{0, 4}, {3, 7}, {1, 0}, {2, 1}, {5, 9}, {6, 13}})
            qa[r * 16 + c] = 1;
        HdfDataSet fine = data_set("QA_250", DFNT_INT16, {8, 16});
        fine.values = bytes_of(qa);
        HdfDataSet refl = data_set("Reflectance", DFNT_FLOAT32, {2, 4});
        refl.values = bytes_of(std::vector<float>{1.0f, 0.5f, 2.0f, 1.0f, 0, -1, 1.0f, 3.5f});
        HdfDataSet sig = data_set("Signed16", DFNT_INT16, {2, 4});
        sig.values = bytes_of(std::vector<int16_t>{-1, 1, 0, -32768, 32767, 2, -2, 0});
        HdfDataSet grid2 = data_set("Grid2", DFNT_UINT8, {2, 2});
        grid2.values = {0, 0, 0, 0};
        HdfDataSet grid3 = data_set("Grid3", DFNT_UINT8, {3, 3});
        grid3.values = {0, 0, 0, 0, 1, 0, 1, 0, 0};
        HdfDataSet layers = data_set("Layers", DFNT_UINT8, {2, 3, 4});
        layers.values.assign(24, 0);
        layers.values[0] = 1;                  // layer 0, (0, 0)
        layers.values[12 + 2 * 4 + 3] = 1;     // layer 1, (2, 3)
        HdfDataSet wide = data_set("Wide", DFNT_FLOAT64, {2, 4});
        write_sds_file(path("mask.hdf"),
                       {cloud, fine, refl, sig, grid2, grid3, layers, wide});
        open_file(path("mask.hdf"));
    }

    std::vector<std::string> build() {
        BUILD_PIXELFILTER();
        const PixelFilter &f = PIXELFILTER;
        if (!f.filter_mask) return {"no mask"};
        return rows_of(f.filter_mask, f.filter_width, f.filter_height);
    }

    std::string build_output() {
        testing::internal::CaptureStdout();
        BUILD_PIXELFILTER();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(FilterMask, OneConditionMarksThePassingPixels) {
    struct Case {
        const char *sds;
        int32_t code, value, value2;
        std::vector<std::string> rows;
    };
    // CloudMask: 00 10 13 03 / FF 0F 30 03
    const Case cases[] = {
        {"CloudMask", AND, 0x10, 0, {"0110", "1010"}},
        {"CloudMask", NOT_AND, 0x10, 0, {"1001", "0101"}},
        {"CloudMask", AND, 0x10, 0x10, {"0110", "1010"}},
        {"CloudMask", NOT_AND, 0x10, 0x10, {"0110", "1010"}},
        {"CloudMask", AND, 0x110, 0, {"0110", "1010"}},  // value cut to 8 bits
        {"CloudMask", EQ, 3, 0, {"0001", "0001"}},
        {"CloudMask", NOT, 3, 0, {"1110", "1110"}},
        {"CloudMask", EQ_NOT, 3, 0, {"1110", "1110"}},
        {"CloudMask", EQ_AND, 0x13, 0, {"0010", "1000"}},
        {"CloudMask", XOR, 0x0F, 0, {"1111", "1011"}},
        {"CloudMask", NOT_XOR, 0x0F, 0, {"0000", "0100"}},
        {"CloudMask", EQ_XOR, 0x0F, 0, {"1000", "0000"}},
        {"cloudmask", EQ, 0xFF, 0, {"0000", "1000"}},  // names match in any case
        // Signed16: -1 1 0 -32768 / 32767 2 -2 0, read as unsigned 16-bit
        {"Signed16", EQ, 65535, 0, {"1000", "0000"}},
        {"Signed16", EQ, -1, 0, {"1000", "0000"}},
        {"Signed16", AND, 0x8000, 0, {"1001", "0010"}},
        // Reflectance: 1.0 0.5 2.0 1.0 / 0 -1 1.0 3.5, compared by bit pattern
        {"Reflectance", EQ, 1, 0, {"0000", "0000"}},
        {"Reflectance", EQ, 0x3F800000, 0, {"1001", "0010"}},
        {"Wide", NOT, 12345, 0, {"0000", "0000"}},  // 64-bit floats pass nothing
    };
    for (const Case &c : cases) {
        clear_filter();
        condition(0, c.sds, c.code, c.value, c.value2);
        EXPECT_EQ(build(), c.rows) << c.sds << " code " << c.code << " value " << c.value;
    }
}

TEST_F(FilterMask, FinerConditionMapsFourByFourOntoTheFirstGrid) {
    // Cloud "& 0x10" passes 0110/1010. QA "= 1" passes at 250 m pixels mapping onto mask
    // pixels (0,1) twice, (0,0) twice, (1,2) once and (1,3) once.
    struct Case {
        int and_rule;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {0, {"1110", "1011"}},
        // (0,1): cloud passes and two fine pixels pass: marked. (0,0): cloud fails although
        // two fine pixels pass: not marked.
        {1, {"0100", "0010"}},
    };
    for (const Case &c : cases) {
        clear_filter();
        PIXELFILTER.function_is_and = c.and_rule;
        condition(0, "CloudMask", AND, 0x10);
        condition(1, "QA_250", EQ, 1);
        EXPECT_EQ(build(), c.rows) << "AND " << c.and_rule;
        EXPECT_EQ(PIXELFILTER.filter_width, 4);
        EXPECT_EQ(PIXELFILTER.filter_height, 2);
    }
}

TEST_F(FilterMask, FirstFoundConditionFixesTheGrid) {
    PIXELFILTER.function_is_and = 0;
    condition(0, "Missing", EQ, 1);
    condition(1, "QA_250", EQ, 1);
    condition(2, "CloudMask", AND, 0x10);
    testing::internal::CaptureStdout();
    std::vector<std::string> rows = build();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(PIXELFILTER.filter_width, 16);
    ASSERT_EQ(PIXELFILTER.filter_height, 8);
    // Six fine pixels, and the cloud's four passing pixels at (4m, 4k), one of them (0, 4)
    // already marked.
    int marked = 0;
    for (const std::string &r : rows) marked += (int)std::count(r.begin(), r.end(), '1');
    EXPECT_EQ(marked, 9);
    EXPECT_EQ(rows[4][8], '1');
    EXPECT_EQ(rows[4][9], '0');
}

TEST_F(FilterMask, FloatFactorsTruncateTowardTheOrigin) {
    // A 3 x 3 slice over a 2 x 2 grid: factor 2/3; slice pixels (1,1) and (2,0) fall on
    // mask pixels (0,0) and (1,0).
    PIXELFILTER.function_is_and = 0;
    condition(0, "Grid2", EQ, 1);
    condition(1, "Grid3", EQ, 1);
    EXPECT_EQ(build(), (std::vector<std::string>{"10", "10"}));
}

TEST_F(FilterMask, EveryConditionMustPassUnderAnd) {
    // Twelve conditions: "!= 0x00", "!= 0x13" and ten that every pixel passes.
    condition(0, "CloudMask", NOT, 0x00);
    condition(1, "CloudMask", NOT, 0x13);
    for (int i = 2; i < 12; i++) condition(i, "CloudMask", NOT, 0x77);
    EXPECT_EQ(build(), (std::vector<std::string>{"0101", "1111"}));
    PIXELFILTER.function_is_and = 0;
    EXPECT_EQ(build(), (std::vector<std::string>{"1111", "1111"}));
}

TEST_F(FilterMask, MissingDataSetIsReportedAndRaisesNothing) {
    condition(0, "CloudMask", AND, 0x10);
    condition(1, "NoSuchSet", EQ, 1);
    std::string out = build_output();
    EXPECT_NE(out.find("NoSuchSet"), std::string::npos) << out;
    ASSERT_NE(PIXELFILTER.filter_mask, nullptr);
    EXPECT_EQ(rows_of(PIXELFILTER.filter_mask, 4, 2), (std::vector<std::string>{"0000", "0000"}));

    PIXELFILTER.function_is_and = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(build(), (std::vector<std::string>{"0110", "1010"}));
    testing::internal::GetCapturedStdout();

    // The only condition missing: no grid, no mask.
    clear_filter();
    condition(0, "NoSuchSet", EQ, 1);
    out = build_output();
    EXPECT_EQ(PIXELFILTER.filter_mask, nullptr);
    EXPECT_NE(out.find("NoSuchSet"), std::string::npos) << out;
}

TEST_F(FilterMask, NamelessFirstConditionLeavesNoMask) {
    condition(0, "CloudMask", AND, 0x10);
    BUILD_PIXELFILTER();
    ASSERT_NE(PIXELFILTER.filter_mask, nullptr);
    for (const char *first : {(const char *)nullptr, ""}) {
        std::free(PIXELFILTER.conditions[0].sds_name);
        PIXELFILTER.conditions[0].sds_name = first ? strdup(first) : nullptr;
        condition(1, "CloudMask", AND, 0x10);
        BUILD_PIXELFILTER();
        EXPECT_EQ(PIXELFILTER.filter_mask, nullptr);
        std::free(PIXELFILTER.conditions[1].sds_name);
        PIXELFILTER.conditions[1].sds_name = nullptr;
    }
}

TEST_F(FilterMask, SliceChoiceOfALayeredDataSet) {
    // Layers {2, 3, 4}: layer 0 holds a 1 at (0,0), layer 1 at (2,3).
    const std::vector<std::string> first = {"1000", "0000", "0000"};
    const std::vector<std::string> last = {"0000", "0000", "0001"};
    struct Case {
        int rank;       // -1: the shared layout rule
        int layer_index;  // 1-based index given for dimension 0 (0 or below: none)
        std::vector<std::string> rows;
    };
    const Case cases[] = {{-1, 0, first}, {3, 0, first}, {3, 1, first}, {3, 2, last},
                          {3, -2, first}};
    for (const Case &c : cases) {
        clear_filter();
        PixelFilterCondition &k = condition(0, "Layers", EQ, 1);
        k.rank = c.rank;
        if (c.rank >= 0) {
            const int32_t dims[6] = {2, 3, 4, 0, 0, 0};
            const int32_t index[6] = {c.layer_index, 3, 4, 0, 0, 0};
            std::memcpy(k.dims, dims, sizeof dims);
            std::memcpy(k.index, index, sizeof index);
            k.width_dim = 2;
            k.height_dim = 1;
            k.layer_dim = 0;
        }
        EXPECT_EQ(build(), c.rows) << "rank " << c.rank << " index " << c.layer_index;
    }
}

TEST_F(FilterMask, ReadErrorsLeaveNoMask) {
    condition(0, "CloudMask", AND, 0x10);
    BUILD_PIXELFILTER();
    ASSERT_NE(PIXELFILTER.filter_mask, nullptr);
    FAULT = ReadFault{};
    FAULT.nth_read = 2;
    EXPECT_EQ(build_output(), "4)HDF read error 0\n4)HDF read error!!\n");
    EXPECT_EQ(PIXELFILTER.filter_mask, nullptr);

    // A description that cannot be read ends the build, named by its file.
    clear_filter();
    condition(0, "QA_250", EQ, 1);
    FAULT = ReadFault{};
    FAULT.nth_describe = 1;
    const std::string out = build_output();
    EXPECT_EQ(PIXELFILTER.filter_mask, nullptr);
    EXPECT_NE(out.find(path("mask.hdf")), std::string::npos) << out;
}

TEST_F(FilterMask, ConditionFilesFollowTheOpenFilesDirectory) {
    make_dirs(path("granules"));
    HdfDataSet other = data_set("Other", DFNT_UINT8, {1, 3});
    other.values = {7, 0, 7};
    write_sds_file(path("granules/cmask.hdf"), {other});
    HdfDataSet plain = data_set("Plain", DFNT_UINT8, {1, 2});
    write_sds_file(path("granules/MOD021KM.A2004123.1234.005.hdf"), {plain});
    open_file(path("granules/MOD021KM.A2004123.1234.005.hdf"));

    struct Case {
        std::string file;  // condition's file
        bool found;
    };
    const Case cases[] = {
        {"cmask.hdf", true},              // beside the open file
        {"./granules/cmask.hdf", true},   // as given, from the working directory
        {path("granules/cmask.hdf"), true},
        {"granules/cmask.hdf", false},    // relative to the open file's directory
        {"./cmask.hdf", false},
    };
    for (const Case &c : cases) {
        clear_filter();
        condition(0, "Other", EQ, 7, 0, c.file.c_str());
        const std::string out = build_output();
        if (c.found) {
            ASSERT_NE(PIXELFILTER.filter_mask, nullptr) << c.file << ": " << out;
            EXPECT_EQ(rows_of(PIXELFILTER.filter_mask, 3, 1), std::vector<std::string>{"101"});
        } else {
            EXPECT_EQ(PIXELFILTER.filter_mask, nullptr) << c.file;
            EXPECT_NE(out.find(c.file), std::string::npos) << out;
        }
    }
    // Without a file of its own a condition reads the open file, which stays open.
    const int32_t shared = SDSTART(HDFFileName, DFACC_READ);
    EXPECT_EQ(open_filter_file(HDFFileName, nullptr), shared);
    EXPECT_EQ(open_filter_file(HDFFileName, ""), shared);
    // An open file without a directory part: the mask name alone.
    const int32_t bare = open_filter_file("MOD021KM.hdf", "granules/cmask.hdf");
    EXPECT_NE(bare, -1);
    if (bare != -1) SDend(bare);
}

}  // namespace
