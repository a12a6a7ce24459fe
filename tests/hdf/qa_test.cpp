// QA dictionaries: their shape, the reading of fill value, compact switch and dictionary
// from attribute texts, and the pixel distribution text.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hdf/hdf.h"
#include "hdf/number_types.h"

namespace {

// The order matters: the shape test pairs these entries by index with its table of expected
// counts, so a dictionary added here needs a row there and a higher loop bound.
const QaBitDictionary *const kAll[] = {&SPEC_PIXEL_A, &Band_QC,            &Aggregate_QC,
                                       &Aggregate_QC2, &Lai_1km_QC,        &Fpar_1km_QC_Browse,
                                       &Lai_1km_QC_Browse};

// Walks each dictionary as one flat list of rows. A positive bit_count opens a field, -1 ends the
// list, and the other rows are values of the field opened last.
TEST(QaDictionaries, FieldsAndValueRowsAreWellFormed) {
    const struct {
        int fields, values;
    } expected[] = {{10, 33}, {3, 16}, {10, 33}, {4, 16}, {4, 16}, {4, 16}, {4, 16}};
    for (size_t d = 0; d < 7; ++d) {
        const QaBitDictionary *dict = kAll[d];
        int fields = 0, values = 0, bits = 0, fieldCount = 0;
        for (const QaBitRow *row = dict->rows; row->bit_count != -1; ++row) {
            if (row->bit_count > 0) {
                ++fields;
                // A field has to start where the previous one ended, so the running sum of widths
                // is the expected position. The first field starts at bit 0.
                EXPECT_EQ(row->bit_position, bits) << dict->sds_name;  // fields tile the word
                bits += row->bit_count;
                // Kept for the value rows that follow: with a field of 2 bits they may run from 0
                // to 3, as 1 << 2 is 4.
                fieldCount = row->bit_count;
            } else {
                ++values;
                // A value row before the first field would have no width to be checked against, so
                // the test stops there.
                ASSERT_GT(fields, 0);
                EXPECT_GE(row->value, 0);
                EXPECT_LT(row->value, 1 << fieldCount) << dict->sds_name << " " << row->meaning;
            }
        }
        EXPECT_EQ(bits, dict->total_bits) << dict->sds_name;
        EXPECT_EQ(fields, expected[d].fields) << dict->sds_name;
        EXPECT_EQ(values, expected[d].values) << dict->sds_name;
    }
    // The reflectance labels are padded: the first three to 24 characters, the rest to 25.
    int field = 0;
    for (const QaBitRow *row = SPEC_PIXEL_A.rows; row->bit_count != -1; ++row) {
        if (row->bit_count > 0) {
            // The macro evaluates its arguments once, so field goes up by one per field row and
            // the first three rows see 0, 1 and 2.
            EXPECT_EQ(strlen(row->meaning), field++ < 3 ? 24u : 25u);
        }
    }
}

class QaDecode : public ::testing::Test {
protected:
    // decode_compacformat leaves its results in these globals. They go back to their starting
    // values, with HDFUNDEF at the largest float, which here means that no fill value was found.
    void TearDown() override {
        SPEC_FORM = CompactStorageState{};
        QUALITY_CONTROL = nullptr;
        HDFUNDEF = 3.4028235e38f;
    }
};

// Integer fill values wrap to the width of the type: -1 becomes 255 for UINT8, and 257 becomes 257
// - 256 = 1. For UINT32 the expected 4294967295 is itself rounded to the nearest float.
TEST_F(QaDecode, FillValueFollowsTheNumberTypeOfTheDataSet) {
    const struct {
        int32_t type;
        const char *text;
        float expected;
    } cases[] = {
        {hdf_nt::UINT8, "\t\t_FillValue:\t-1\n", 255.0f},
        {hdf_nt::UCHAR8, "\t\t_FillValue:\t257\n", 1.0f},
        {hdf_nt::UINT16, "\t\t_FillValue:\t65535\n", 65535.0f},
        {hdf_nt::UINT16, "\t\t_FillValue:\t-1\n", 65535.0f},
        {hdf_nt::INT16, "\t\t_FillValue:\t-28672\n", -28672.0f},
        {hdf_nt::UINT32, "\t\t_FillValue:\t-1\n", 4294967295.0f},
        {hdf_nt::FLOAT32, "\t\t_FillValue:\t-999.5\n", -999.5f},
        {hdf_nt::INT16, "no fill value here", 3.4028235e38f},
        {hdf_nt::INT16, "\t\t_FillValue:\t1\n\t\tother_FillValue:\t2\n", 2.0f},  // the last one wins
        {hdf_nt::INT16, "\t\t_FillValue:\t5\n\t\t_FillValue:\tnone\n", 5.0f},     // unreadable: kept
    };
    // Nothing is reset between the cases, so the text without a fill value, which follows the one
    // with -999.5, also shows that each call starts again from the largest float.
    for (const auto &c : cases) {
        SPEC_FORM.number_type = c.type;
        decode_compacformat(c.text);
        EXPECT_EQ(HDFUNDEF, c.expected) << c.text << " type " << c.type;
    }
}

// The key and the word "compact" are matched in either case, with "=", ":" or just a blank between
// them. The walk ends at that line, so a fill value counts if it stands before the switch and is
// ignored after it.
TEST_F(QaDecode, CompactSwitchNeedsBothWordsAndStopsTheWalk) {
    SPEC_FORM.number_type = 22;
    decode_compacformat("L2GSTORAGEFORMAT=\"other\"\n");
    EXPECT_EQ(SPEC_FORM.compact_on, 0);
    decode_compacformat("\tl2gstorageformat: Compact\n\t\t_FillValue:\t7\n");
    EXPECT_EQ(SPEC_FORM.compact_on, 1);
    EXPECT_EQ(HDFUNDEF, 3.4028235e38f);  // the fill value further on is not read
    decode_compacformat("\t\t_FillValue:\t7\nL2GSTORAGEFORMAT compact");
    EXPECT_EQ(SPEC_FORM.compact_on, 1);
    EXPECT_EQ(HDFUNDEF, 7.0f);
}

// The name is looked for just behind the first label. After long_name, Band_QC is still found
// behind 34 other characters but not behind 41. When the data set name matches nothing, a later
// long_name is not tried.
TEST_F(QaDecode, DictionaryFromTheNameNearTheFirstLabel) {
    const struct {
        const char *text;
        const QaBitDictionary *expected;
    } cases[] = {
        {"Set no 3: Rank: 2, 4 x 4\n\tData set name: '1km Reflectance Data State QA'\n",
         &SPEC_PIXEL_A},
        {"Set no 1: Rank: 2, 4 x 4\n\tData set name: 'band_qc'\n", &Band_QC},
        {"\tData set name: 'Fpar_1km_QC_Browse'\n", &Aggregate_QC2},  // a prefix is tried first
        {"\tData set name: 'Lai_1km_QC'\n", &Lai_1km_QC},
        {"\tData set name: 'Aggregate_QC'\n", &Aggregate_QC},
        {"\tData set name: 'sur_refl_b01_500m_reflectance'\n\t\tlong_name:\tBand_QC\n", nullptr},
        {"global only\n\t\tlong_name:\t" "0123456789012345678901234567890123" "Band_QC\n",
         &Band_QC},
        {"global only\n\t\tlong_name:\t" "01234567890123456789012345678901234567890" "Band_QC\n",
         nullptr},
        {"no label at all: Band_QC", nullptr},
    };
    for (const auto &c : cases) {
        // Set to a dictionary beforehand, so that an expected nullptr proves the call cleared it
        // rather than left it alone.
        QUALITY_CONTROL = &Lai_1km_QC_Browse;
        decode_compacformat(c.text);
        EXPECT_EQ(QUALITY_CONTROL, c.expected) << c.text;
    }
}

// A 4 x 4 picture of 16-bit QA words.
void set_picture(std::vector<uint16_t> &pixels, int32_t numberType = hdf_nt::UINT16) {
    // IMAGE only borrows the vector's storage, so the vector has to live as long as the picture is
    // counted.
    IMAGE.width = 4;
    IMAGE.height = 4;
    IMAGE.numberType = numberType;
    IMAGE.bytesPerValue = 2;
    IMAGE.data = pixels.data();
}

class QaDistribution : public ::testing::Test {
protected:
    void TearDown() override {
        // The pixels belong to a vector local to the test body, which is gone by now, so the
        // pointer must not stay in IMAGE.
        IMAGE.data = nullptr;
        IMAGE_QUALITY_CONTROL = nullptr;
    }
};

TEST_F(QaDistribution, WholeImageTextOfReflectanceQa) {
    std::vector<uint16_t> pixels(16, 0);
    // 9 is binary 1001: bits 0-1 hold 1 and bits 3-5 hold 1.
    pixels[5] = 9;             // cloudy, land
    pixels[6] = 3 << 13;       // BRDF 3: no row for it
    set_picture(pixels);
    IMAGE_QUALITY_CONTROL = &SPEC_PIXEL_A;
    // One pixel of 16 is 6.25%. The percentages of a field need not add up to 100: for BRDF the
    // pixel with value 3 is in the total but in no row, which leaves 15, 0 and 0.
    std::string text = gryvane::quality_distribution_text(0, 0, 4, 4);
    EXPECT_EQ(text.rfind("\t1km Reflectance Data State QA (Pixel distribution)\n"
                         "x=    0 y=    0 width 4 heigh 4: 1-11-1-1-1-11-11-111-1-11\n\n"
                         "-11..............-  Cloud state             \n"
                         "      15  93.75%     0 :clear\n"
                         "       1   6.25%     1 :cloudy\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("-...111..........-  Land/water flag         \n"
                        "      15  93.75%     0 :shallow ocean\n"
                        "       1   6.25%     1 :land (Nothing else but land)\n"),
              std::string::npos);
    EXPECT_NE(text.find("-.............11.-  BRDF correction performed\n"
                        "      15  93.75%     0 :none\n"
                        "       0   0.00%     1 :Montana methodology\n"
                        "       0   0.00%     2 :Boston methodology\n"),
              std::string::npos);
    EXPECT_NE(text.find("      16 100.00%     0 :no\n"), std::string::npos);
}

TEST_F(QaDistribution, BoxBeyondTheImageCountsOutsidePixelsInTheTotal) {
    std::vector<uint16_t> pixels(16, 0);
    set_picture(pixels, hdf_nt::UINT8);
    std::vector<uint8_t> bytes(16, 0x04);  // Band_QC: bits 2-5 = 1 (no row for it)
    IMAGE.data = bytes.data();
    IMAGE_QUALITY_CONTROL = &Band_QC;
    // The left edge -3 is moved to 0 while the width stays 4. Of rows 2 to 5 only 2 and 3 lie in
    // the image, so 2 * 4 = 8 pixels are counted against a total of 4 * 4 = 16, or 50%.
    std::string text = gryvane::quality_distribution_text(-3, 2, 4, 4);
    EXPECT_EQ(text.rfind("\tQC in bands 1-7 (Pixel distribution)\n"
                         "x=    0 y=    2 width 4 heigh 4: 11-1111-11\n\n"
                         "-11......-  Land QA bits\n"
                         "       8  50.00%     0 :Product produced at ideal quality\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("-..1111..-  Atmospheric Quality Flags\n"
                        "       0   0.00%     0 :Highest Quality\n"),
              std::string::npos);
}

TEST_F(QaDistribution, UnreadableTypesCountNothingAndNoDictionaryShowsNothing) {
    std::vector<uint16_t> pixels(16, 0);
    set_picture(pixels, hdf_nt::FLOAT32);
    IMAGE_QUALITY_CONTROL = &Band_QC;
    std::string text = gryvane::quality_distribution_text(0, 0, 4, 4);
    EXPECT_NE(text.find("       0   0.00%     0 :Product produced at ideal quality\n"),
              std::string::npos);
    IMAGE_QUALITY_CONTROL = nullptr;
    EXPECT_EQ(gryvane::quality_distribution_text(0, 0, 4, 4), "");
    long counts[1];
    // Starts at -1 so that the 1 expected below can only come from the call.
    long total = -1;
    uint32_t mask = 1, wanted = 0;
    compute_quality(1, &mask, &wanted, counts, &total, 0, 0, 0, 0);
    EXPECT_EQ(total, 1);  // an empty box counts as one pixel
}

// As an int16 the word 0x8000 is -32768. It still has to match a mask of bit 15 alone, in all 16
// pixels.
TEST_F(QaDistribution, SignedWordsAreReadAsUnsignedBits) {
    std::vector<uint16_t> pixels(16, 0x8000);  // bit 15 of an int16 word
    set_picture(pixels, hdf_nt::INT16);
    uint32_t mask = 0x8000, wanted = 0x8000;
    long count = 0, total = 0;
    compute_quality(1, &mask, &wanted, &count, &total, 0, 0, 4, 4);
    EXPECT_EQ(count, 16);
    EXPECT_EQ(total, 16);
}

}  // namespace
