// Attribute texts built from HDF files: the text of one data set and the global text with
// its gluing rules, key positions and buffer growth.
#include "hdf_test_support.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <functional>
#include <cstdlib>
#include <string>
#include <vector>

#include "modis/modis.h"

#include <hdf/mfhdf.h>

namespace {

using namespace gryvane_test;
using hdf_test::HdfTest;

// Builds attribute texts from small HDF files that each test writes for itself, and compares them
// with the expected strings. READ_ANCILIARY leaves the text of one data set, addressed by its
// entry number, in ANCIL.sds_text; READ_GLOBALS leaves the file's text in ANCIL.global_text and
// the places of known metadata keys in ANCILPARA. The texts are heap strings held in globals, so
// the fixture frees them and resets the switches between tests. The last test bounds the time both
// builders take on long attribute lists.
class AttributeFiles : public HdfTest {
protected:
    void SetUp() override {
        HdfTest::SetUp();
        // A value of 1 switches the global text off, so each test starts from 0.
        UNSETATTRIB = 0;
    }
    void TearDown() override {
        free(ANCIL.sds_text);
        free(ANCIL.global_text);
        // The pointers must be null after the free, or the next TearDown would free the same
        // memory again.
        ANCIL = AttributeTexts{nullptr, nullptr};
        UNSETATTRIB = 0;
        SPEC_FORM = CompactStorageState{};
        HdfTest::TearDown();
    }
};

// Serves as a multi-line text that ends in a newline and contains two of the searched keys,
// Projection and MODIS.
const std::string kStruct =
    "GROUP=SwathStructure\n\tGROUP=SWATH_1\n\t\tSwathName=\"MODIS\"\n"
    "\t\tProjection=GCTP_SNSOID\n\t\tDataFieldName=\"sur_refl_b01\"\n"
    "\tEND_GROUP=SWATH_1\nEND_GROUP=SwathStructure\nEND\n";

// Must match the separator line of the text builder character for character, newline included,
// because whole texts are compared.
const char kRule[] =
    "-----------------------------------------------------------------------------------\n";

TEST_F(AttributeFiles, DataSetTextListsShapeTypeAndAttributes) {
    std::string file = path("attrs.hdf");
    std::vector<HdfDataSet> sets;
    // Four sets ahead of X give it index 4. The "Set no 4" expected below is thus a count from 0.
    for (int i = 0; i < 4; ++i) sets.push_back(data_set("filler" + std::to_string(i), 21, {2, 2}));
    HdfDataSet x = data_set("X", 22, {2, 30, 20});
    x.attributes = {number_attribute<float>("scale_factor", 5, {2.5e-05f})};
    sets.push_back(x);
    HdfDataSet chars = data_set("letters", 4, {3, 4});
    chars.attributes = {text_attribute("units", "none"),
                        number_attribute<int16_t>("valid_range", 22, {0, 32767})};
    sets.push_back(chars);
    write_sds_file(file, sets);

    int entry = hdf_test::entry_of(file, "X");
    ASSERT_GE(entry, 0);
    ASSERT_EQ(READ_ANCILIARY(file.c_str(), entry, 0), 1);
    EXPECT_STREQ(ANCIL.sds_text,
                 "Set no 4: Rank: 3, 2 x 30 x 20\n\tData set name: 'X'\n\tData type: 16-bit "
                 "integer\n\nSDS attributes\n\tNumber of attributes: 1\n\t\tscale_factor:\t2.5e-05 \n");
    EXPECT_EQ(SPEC_FORM.number_type, 22);

    ASSERT_EQ(READ_ANCILIARY(file.c_str(), hdf_test::entry_of(file, "letters"), 0), 1);
    // The set was written with character type 4, but it is reported as type 21, both in the text
    // and in SPEC_FORM.
    EXPECT_STREQ(ANCIL.sds_text,
                 "Set no 5: Rank: 2, 3 x 4\n\tData set name: 'letters'\n\tData type: 8-bit "
                 "unsigned integer\n\nSDS attributes\n\tNumber of attributes: 2\n"
                 "\t\tunits:\tnone\n\t\tvalid_range:\t0,  32767\n");
    EXPECT_EQ(SPEC_FORM.number_type, 21);
}

TEST_F(AttributeFiles, DataSetTextFeedsCalibrationAndValidRange) {
    std::string file = path("attrs.hdf");
    HdfDataSet x = data_set("refl", 22, {4, 5});
    x.attributes = {number_attribute<float>("scale_factor", 5, {0.01f}),
                    number_attribute<int16_t>("valid_range", 22, {-100, 16000})};
    write_sds_file(file, {x});
    snprintf(HDFFileName, sizeof HDFFileName, "%s", file.c_str());
    int entry = hdf_test::entry_of(file, "refl");
    // The last argument of 1 makes the call pass the scale and the valid range on to CALIBR and
    // CERES, besides building the text.
    ASSERT_EQ(READ_ANCILIARY(file.c_str(), entry, 1), 1);
    EXPECT_EQ(CALIBR.no_coefficients, 0);
    EXPECT_EQ(CALIBR.attribute_type, 4);
    EXPECT_EQ(CALIBR.scales[0], 0.01f);
    // The calibration reader replaced the commas of the lines it read.
    EXPECT_NE(std::string(ANCIL.sds_text).find("valid_range:\t-100,  16000\n"), std::string::npos);
    EXPECT_EQ(CERES.valid_min, -100.0);
    EXPECT_EQ(CERES.valid_max, 16000.0);
    // The calibration record and the file name are globals outside the fixture's TearDown, so the
    // test clears them itself.
    gryvane::clear_calibration_record();
    HDFFileName[0] = '\0';
}

TEST_F(AttributeFiles, EntriesThatAreNoDataSetGiveNoText) {
    std::string file = path("raster.hdf");
    HdfRaster8 raster;
    raster.width = raster.height = 4;
    // The raster goes in first so that it takes entry 0 and pushes the data set behind it.
    append_raster8(file, raster);
    write_sds_file(file, {data_set("d", 22, {2, 2})}, {}, false);
    ASSERT_EQ(HDFinfo(file.c_str()), 1);
    // A leftover text shows that a refused entry still drops the old one, so no caller is left
    // with the text of another data set. It comes from strdup because ANCIL holds heap strings.
    ANCIL.sds_text = strdup("old");
    EXPECT_EQ(READ_ANCILIARY(file.c_str(), 0, 0), 0);  // the raster
    EXPECT_EQ(ANCIL.sds_text, nullptr);
    EXPECT_EQ(READ_ANCILIARY(file.c_str(), 1500, 0), 0);  // a free position
    EXPECT_EQ(READ_ANCILIARY(file.c_str(), -1, 0), 0);
}

TEST_F(AttributeFiles, GlobalTextGluesPiecesAndRulesAfterNumbers) {
    std::string file = path("globals.hdf");
    // Ten metadata blocks of 60,000 bytes: together more than the 500,000-byte start.
    std::vector<HdfAttribute> globals = {text_attribute("HDFEOSVersion", "HDFEOS_V2.9"),
                                         text_attribute("StructMetadata.0", kStruct),
                                         number_attribute<uint32_t>("Counts", 25, {4294967295u, 7u}),
                                         number_attribute<float>("GridName", 5, {1.5f})};
    // The count of 14 is four attributes plus ten blocks. StructMetadata.0 spans several lines, so
    // a rule closes it before the numbers, and 4294967295 has its high bit set, so it is written
    // in hexadecimal.
    std::string expected = "\n\nGlobal attributes: 14 \nHDFEOSVersion: HDFEOS_V2.9\nStructMetadata.0: " +
                           kStruct + kRule + "\tCounts:\tffffffff,  7\n\tGridName:\t1.5 \n";
    for (int k = 0; k < 10; ++k) {
        std::string block = "GROUP=INVENTORYMETADATA\n  OBJECT=RANGEBEGINNINGDATE\n";
        // Pads the block to exactly 60,000 bytes, with 4 of them for the closing "END\n". Each
        // block has its own fill letter, so a lost or swapped piece would show in the comparison.
        block += std::string(60000 - block.size() - 4, char('a' + k)) + "END\n";
        globals.push_back(text_attribute("CoreMetadata." + std::to_string(k), block));
        // The ten pieces of one attribute: ruled after the numbers, named once, glued.
        expected += k == 0 ? std::string(kRule) + "CoreMetadata.0: " + block : block;
    }
    write_sds_file(file, {data_set("d", 22, {2, 2})}, globals);
    ASSERT_EQ(READ_GLOBALS(file.c_str()), 1);
    ASSERT_NE(ANCIL.global_text, nullptr);
    EXPECT_EQ(std::string(ANCIL.global_text), expected);

    // Keys found in text attributes only, at their offset less ten.
    EXPECT_EQ(ANCILPARA[3].position, int32_t(expected.find("Projection")) - 10);
    // The key stands in all ten blocks, and the first occurrence is the one that counts.
    EXPECT_EQ(ANCILPARA[5].position, int32_t(expected.find("RANGEBEGINNINGDATE")) - 10);
    EXPECT_EQ(ANCILPARA[10].position, int32_t(expected.find("MODIS")) - 10);
    EXPECT_EQ(ANCILPARA[7].position, -1);  // GridName only names a number attribute
    EXPECT_EQ(ANCILPARA[0].position, -1);
}

TEST_F(AttributeFiles, GlobalTextWithoutAttributesAndWhenSwitchedOff) {
    std::string file = path("plain.hdf");
    write_sds_file(file, {data_set("d", 22, {2, 2})});
    ANCIL.sds_text = strdup("selected");
    ASSERT_EQ(READ_GLOBALS(file.c_str()), 1);
    // Even without attributes the header line is written, with a count of 0.
    EXPECT_STREQ(ANCIL.global_text, "\n\nGlobal attributes: 0 \n");
    EXPECT_EQ(ANCIL.sds_text, nullptr);  // the data-set text goes too

    std::string named = path("named.hdf");
    write_sds_file(named, {data_set("d", 22, {2, 2})},
                   {text_attribute("Note", "RANGEBEGINNINGDATE here")});
    // The file holds a searched key in a text attribute, so the -1 positions below come from the
    // switch and not from a lack of matches. The call still returns 1.
    UNSETATTRIB = 1;
    ASSERT_EQ(READ_GLOBALS(named.c_str()), 1);
    EXPECT_EQ(ANCIL.global_text, nullptr);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(ANCILPARA[k].position, -1);
}

// CPU seconds of the fastest of `runs` calls of `body`.
double fastest_cpu_seconds(int runs, const std::function<void()> &body) {
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        timespec a{}, b{};
        // Processor time leaves out the time given to other processes, and the minimum over the
        // runs discards those slowed by a cold cache.
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
        body();
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
        // The nanosecond difference may be negative, and the sum still holds: from 1.9 s to 2.1 s
        // it is 1 - 0.8 = 0.2.
        best = std::min(best, double(b.tv_sec - a.tv_sec) + 1e-9 * double(b.tv_nsec - a.tv_nsec));
    }
    return best;
}

TEST_F(AttributeFiles, LongAttributeListsBuildTheirTextsInLinearTime) {
    // 32 float attributes of 16,000 values, on the file and on a data set: about 2 MB.
    std::vector<float> values(16000);
    // Steps of a quarter are exact in a float, so the printed values are short and predictable:
    // -1000, -999.75, -999.5.
    for (size_t i = 0; i < values.size(); ++i) values[i] = 0.25f * float(i) - 1000.0f;
    std::vector<HdfAttribute> attributes;
    for (int a = 0; a < 32; ++a)
        attributes.push_back(number_attribute<float>("table" + std::to_string(a), 5, values));
    HdfDataSet set = data_set("d", 22, {2, 2});
    set.attributes = attributes;
    const std::string file = path("long_lists.hdf");
    write_sds_file(file, {set}, attributes);

    // Reading the values, as the texts must, sets the scale.
    const double reading = fastest_cpu_seconds(5, [&] {
        int32 sd = SDstart(file.c_str(), DFACC_READ);
        int32 sds = SDselect(sd, 0);
        std::vector<float> buffer(values.size());
        // Attribute calls take a file identifier as well as a data set identifier, so one loop
        // reads both lists, 64 attributes in all.
        for (int32 id : {sd, sds}) {
            for (int32 a = 0; a < 32; ++a) {
                char name[H4_MAX_NC_NAME + 1];
                int32 type = 0, count = 0;
                SDattrinfo(id, a, name, &type, &count);
                SDreadattr(id, a, buffer.data());
            }
        }
        SDendaccess(sds);
        SDend(sd);
    });
    // The entry is looked up outside the timed body, so its cost does not count towards the texts.
    const int entry = hdf_test::entry_of(file, "d");
    ASSERT_GE(entry, 0);
    const double texts = fastest_cpu_seconds(2, [&] {
        READ_GLOBALS(file.c_str());
        READ_ANCILIARY(file.c_str(), entry, 0);
    });
    ASSERT_NE(ANCIL.global_text, nullptr);
    ASSERT_NE(ANCIL.sds_text, nullptr);
    EXPECT_NE(std::string(ANCIL.global_text).find("\ttable31:\t-1000 ,  -999.75,  -999.5"),
              std::string::npos);
    // More than 2,560,000 characters, or over five for each value with its separator, rules out a
    // list that was cut short and therefore fast.
    EXPECT_GT(strlen(ANCIL.sds_text), 32u * 16000u * 5u);
    // Formatting the values costs about a hundred times reading them; re-measuring the
    // text for every value costs some ten thousand times more.
    EXPECT_LT(texts, 1000.0 * reading) << "texts " << texts << " s, reading " << reading << " s";
}

}  // namespace
