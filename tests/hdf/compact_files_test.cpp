// Level-2G compact variables read from a file: recognition, companions and unpacking into
// one tile per observation.
#include "hdf_test_support.h"

#include "app/app.h"
#include "app/display.h"
#include "support/xvfb.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace gryvane_test;
using hdf_test::HdfTest;

// Two rows of three cells with counts 0 3 2 / 1 1 4: the packed list holds 20 21 (second
// cell), 30 (third cell), then 60 61 62 (last cell).
std::vector<HdfDataSet> granule(bool withRowCounts = true, int rowCountsRank = 1) {
    // Holds only the observations after the first of each cell, cell by cell and row by row,
    // without gaps. Its positions make sense only together with the counts below.
    HdfDataSet packed = data_set("sur_refl_b01_c", 22, {6});
    packed.values = bytes_of(std::vector<int16_t>{20, 21, 30, 60, 61, 62});
    HdfDataSet first = data_set("sur_refl_b01_1", 22, {2, 3});
    first.values = bytes_of(std::vector<int16_t>{1, 2, 3, 4, 5, 6});
    // A count includes the first observation, so a cell owns count - 1 packed values: 3 gives 20
    // and 21, 2 gives 30, 4 gives 60 to 62, while 0 and 1 give none.
    HdfDataSet counts = data_set("num_observations_500m", 21, {2, 3});
    counts.values = bytes_of(std::vector<uint8_t>{0, 3, 2, 1, 1, 4});
    HdfDataSet rows = rowCountsRank == 1 ? data_set("nadd_obs_row_500m", 22, {2})
                                         : data_set("nadd_obs_row_500m", 22, {2, 1});
    // Packed values per row: 2 + 1 in the first, 0 + 0 + 3 in the second.
    rows.values = bytes_of(std::vector<int16_t>{3, 3});
    // The order fixes the indexes the tests rely on: 0 is an ordinary set, 1 the packed list, 2
    // the first observations, 3 the counts and 4 the row counts.
    std::vector<HdfDataSet> sets = {data_set("other", 22, {2, 3}), packed, first, counts};
    if (withRowCounts) sets.push_back(rows);
    return sets;
}

class CompactFiles : public HdfTest {
protected:
    void SetUp() override {
        HdfTest::SetUp();
        NODISPLAY = 1;  // messages on standard output
        SCREEN_DEF.width = 1600;
        SCREEN_DEF.height = 300;
        // Cells without the wanted observation are filled with this value, which is the -1 in the
        // expected pictures.
        HDFUNDEF = -1;
        SPEC_FORM = CompactStorageState{};
    }
    void TearDown() override {
        SPEC_FORM = CompactStorageState{};
        HDFUNDEF = HDF_NO_FILL;
        free(IMAGE.data);
        IMAGE.data = nullptr;
        NODISPLAY = 0;
        HdfTest::TearDown();
    }
    // Reads the image as 16-bit values, so it may be called only after a successful unpacking of
    // these int16 sets.
    std::vector<int16_t> picture() const {
        const int16_t *v = static_cast<const int16_t *>(IMAGE.data);
        return std::vector<int16_t>(v, v + size_t(IMAGE.width) * size_t(IMAGE.height));
    }
    std::string write(const std::vector<HdfDataSet> &sets) {
        std::string file = path("compact.hdf");
        write_sds_file(file, sets,
                       {text_attribute("ArchiveMetadata.0",
                                       "OBJECT=L2GSTORAGEFORMAT\n VALUE=\"compact\"\n")});
        return file;
    }
};

TEST_F(CompactFiles, SwitchComesFromTheGlobalTextAndOtherDataSetsAreLeftAlone) {
    std::string file = write(granule());
    // Fills ANCIL.global_text, which decode_compacformat then searches for the storage format, so
    // the two calls must keep this order.
    ASSERT_EQ(READ_GLOBALS(file.c_str()), 1);
    decode_compacformat(ANCIL.global_text);
    EXPECT_EQ(SPEC_FORM.compact_on, 1);
    EXPECT_EQ(comfirmcompacformatfile(1, file.c_str()), 1);
    EXPECT_EQ(comfirmcompacformatfile(2, file.c_str()), 0);
    EXPECT_EQ(getimagecompacformat(0, file.c_str()), 0);  // not a compact variable
    SPEC_FORM.compact_on = 0;
    EXPECT_EQ(getimagecompacformat(1, file.c_str()), 0);  // switch off: read as stored
    int32_t first = 0, counts = 0, rows = 0;
    // The name is given in capitals although the file has it in lower case: companions are found
    // regardless of case.
    EXPECT_EQ(get_compac_tags(file.c_str(), "SUR_REFL_B01_C", &first, &counts, &rows), 1);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(counts, 3);
    EXPECT_EQ(rows, 4);
    free(ANCIL.global_text);
    ANCIL.global_text = nullptr;
}

TEST_F(CompactFiles, LargestCountOfFourGivesFourTiles) {
    std::string file = write(granule());
    SPEC_FORM.compact_on = 1;
    ASSERT_EQ(getimagecompacformat(1, file.c_str()), 1);
    ASSERT_EQ(IMAGE.width, 12);  // one row of four tiles on a wide screen
    ASSERT_EQ(IMAGE.height, 2);
    EXPECT_EQ(IMAGE.tileWidth, 3);
    EXPECT_EQ(IMAGE.tileHeight, 2);
    EXPECT_EQ(IMAGE.numberType, 22);
    // The first image row is row 0 of the four tiles side by side: 1 2 3, then -1 20 30, then -1
    // 21 -1, then three fillers. The list here holds both rows.
    EXPECT_EQ(picture(), (std::vector<int16_t>{1, 2, 3, -1, 20, 30, -1, 21, -1, -1, -1, -1,
                                               4, 5, 6, -1, -1, 60, -1, -1, 61, -1, -1, 62}));
    EXPECT_EQ(INDEX.widthDim, 1);
    EXPECT_EQ(INDEX.heightDim, 0);
    EXPECT_STREQ(ANNOT[3].label, "4");
    // The list of tile labels ends with a null label after the fourth.
    EXPECT_EQ(ANNOT[4].label, nullptr);
}

TEST_F(CompactFiles, ChosenObservationsAreSettled) {
    std::string file = write(granule());
    SPEC_FORM.compact_on = 1;
    SPEC_FORM.observation = 5;  // beyond the largest count: the first
    ASSERT_EQ(getimagecompacformat(1, file.c_str()), 1);
    EXPECT_EQ(SPEC_FORM.observation, 1);
    EXPECT_EQ(picture(), (std::vector<int16_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_STREQ(ANNOT[0].label, "1");

    SPEC_FORM.observation = 3;
    ASSERT_EQ(getimagecompacformat(1, file.c_str()), 1);
    // The third observation is the second packed value of a cell: 21 for the cell with count 3, 61
    // for the one with count 4. The cell with count 2 has none.
    EXPECT_EQ(picture(), (std::vector<int16_t>{-1, 21, -1, -1, -1, 61}));
    EXPECT_STREQ(ANNOT[0].label, "3");

    SPEC_FORM.observation = 0;
    // A count of 1 with no observation chosen is settled as observation 1, and the count goes back
    // to 0.
    SPEC_FORM.observation_count = 1;
    ASSERT_EQ(getimagecompacformat(1, file.c_str()), 1);
    EXPECT_EQ(SPEC_FORM.observation, 1);
    EXPECT_EQ(SPEC_FORM.observation_count, 0);
}

TEST_F(CompactFiles, MissingOrMisshapenCompanionsFail) {
    std::string file = write(granule(false));
    SPEC_FORM.compact_on = 1;
    // A compact variable that cannot be unpacked gives -1, distinct from 0, which means the set is
    // to be read as stored.
    EXPECT_EQ(getimagecompacformat(1, file.c_str()), -1);
    // The next write reuses the same path, so the open file is closed first.
    SDEND_ALL();

    // Here the row counts exist but have two dimensions instead of one, which is refused with a
    // message.
    file = write(granule(true, 2));
    StdoutCapture capture;
    EXPECT_EQ(getimagecompacformat(1, file.c_str()), -1);
    EXPECT_NE(capture.finish().find("HDF file sequence error!!"), std::string::npos);
}

}  // namespace
