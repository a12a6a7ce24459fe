/*
 * Tests how HDF4 vdatas are listed and read. The fixture writes a small file before each test, and
 * HDFinfo turns it into a global listing with one entry per field; the image, curve and text
 * readers take an index into that listing. HDFinfo therefore runs before those readers, while the
 * pixel dump reads go straight from the file name with a table reference or a name. Buffers handed
 * back through out pointers are released here with free.
 */
#include <hdf/mfhdf.h>

#include <cstring>

#include "hdf_test_support.h"
#include "modis/modis.h"

using namespace gryvane_test;
using hdf_test::HdfTest;

namespace {

class Vdata : public HdfTest {
protected:
    // Initialised while the fixture is constructed, so path() has to work before HdfTest::SetUp
    // has run.
    std::string file = path("tables.hdf");
    int32_t tableRef = 0, wideRef = 0;
    void SetUp() override {
        HdfTest::SetUp();
        // Append order fixes the listing order the tests index into: entries 0 to 2 are the fields
        // of Table, 3 and 4 those of Wide, and 5 that of Tagged.
        tableRef = append_vdata(file, vdata_table("Table", "Data",
                                                  {{"f1", DFNT_INT32, 1},
                                                   {"f2", DFNT_FLOAT32, 1},
                                                   {"f3", DFNT_INT16, 1}},
                                                  10));
        wideRef = append_vdata(file, vdata_table("Wide", "Data",
                                                 {{"quad", DFNT_UINT16, 4}, {"text", DFNT_CHAR8, 3}},
                                                 6));
        // The one field of this table must stay out of the listing: the four tables hold seven
        // fields, yet six lines are expected.
        append_vdata(file, vdata_table("fakeDim0", "DimVal0.1", {{"Values", DFNT_INT32, 1}}, 4));
        HdfVdata withAttribute = vdata_table("Tagged", "Data", {{"only", DFNT_UINT8, 1}}, 2);
        withAttribute.attributeName = "flag";
        append_vdata(file, withAttribute);
    }
    // Matches the end of the line because its start carries the table reference and the
    // dimensions. HDFinfo must have filled HDFFILE first. The search stops at the first null line
    // and gives -1 if nothing matches.
    int entry(const std::string &suffix) {
        for (int i = 0; i < CONTENT_SLOTS && HDFFILE.line[i]; i++) {
            std::string l = HDFFILE.line[i];
            if (l.size() >= suffix.size() && l.compare(l.size() - suffix.size(), suffix.size(), suffix) == 0)
                return i;
        }
        return -1;
    }
};

TEST_F(Vdata, FieldsOfDataTablesAreListed) {
    ATMCOR.productType = 0;  // left behind by a level-1B file opened before
    ASSERT_EQ(HDFinfo(file.c_str()), 1);
    char wide1[128], wide2[128], t1[128];
    std::snprintf(t1, sizeof t1, "%2.0d:[VD] (   10) Table : f1", (int)tableRef);
    std::snprintf(wide1, sizeof wide1, "%2.0d:[VD] (    6 x    4) Wide : quad", (int)wideRef);
    std::snprintf(wide2, sizeof wide2, "%2.0d:[VD] (    6 x    3) Wide : text", (int)wideRef);
    std::vector<std::string> got = lines();
    ASSERT_EQ(got.size(), 6u) << "no DimVal or attribute table";
    EXPECT_EQ(got[0], t1);
    EXPECT_EQ(got[3], wide1);
    EXPECT_EQ(got[4], wide2);
    // SetUp keeps no reference for Tagged, so only the last 13 characters, the length of this
    // text, are compared.
    EXPECT_EQ(got[5].substr(got[5].size() - 13), "Tagged : only") ;
    EXPECT_EQ(HDFFILE.vdataCount, 6);
    // Entries of one table share its reference in index; the field number, counted from 0 within
    // the table, tells them apart.
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(HDFFILE.kind[i], KIND_VDATA);
        EXPECT_EQ(HDFFILE.index[i], tableRef);
        EXPECT_EQ(HDFFILE.rank[i], 0);
        EXPECT_EQ(HDFFILE.vdataField[i].number, i);
    }
    EXPECT_STREQ(HDFFILE.vdataField[2].name, "f3");
    EXPECT_EQ(is_any_sds(), 1);
    ATMCOR.productType = 0;
}

TEST_F(Vdata, FieldReadIntoThePictureAndAsAnArray) {
    ASSERT_EQ(HDFinfo(file.c_str()), 1);
    int quad = entry("Wide : quad");
    ASSERT_GE(quad, 0);
    // With widthDim 1 the four values of a record run along the width, so the picture has the
    // stored order and 24 values of 2 bytes can be compared in one go.
    INDEX.widthDim = 1;
    ASSERT_EQ(HDFgetimage(file.c_str(), quad), 1);
    EXPECT_EQ(IMAGE.width, 4);
    EXPECT_EQ(IMAGE.height, 6);
    EXPECT_EQ(IMAGE.numberType, DFNT_UINT16);
    EXPECT_EQ(FROMIMAGE, 0);
    auto expected = pattern_bytes(DFNT_UINT16, 24);
    EXPECT_EQ(std::memcmp(IMAGE.data, expected.data(), 48), 0);
    // With widthDim 0 the records run along the width and the picture is transposed.
    INDEX.widthDim = 0;
    ASSERT_EQ(HDFgetimage(file.c_str(), quad), 1);
    EXPECT_EQ(IMAGE.width, 6);
    EXPECT_EQ(IMAGE.height, 4);
    const auto *p = static_cast<const uint16_t *>(IMAGE.data);
    const auto *e = reinterpret_cast<const uint16_t *>(expected.data());
    // Row 1, column 5 of the 6 wide picture is component 1 of record 5: index 11 here, index 21 in
    // the file.
    EXPECT_EQ(p[1 * 6 + 5], e[5 * 4 + 1]);

    int text = entry("Wide : text");
    int32_t type = 0, size = 0, order = 0, records = 0;
    void *buffer = nullptr;
    ASSERT_EQ(HDFgetimagesimple2Vdata(file.c_str(), &type, &size, &buffer, text, 0, 1, 0), 1);
    EXPECT_EQ(type, DFNT_UINT8) << "characters read as unsigned bytes";
    EXPECT_EQ(size, 1);
    std::free(buffer);
    ASSERT_EQ(HDFgetVdatasize(file.c_str(), text, &order, &records), 1);
    EXPECT_EQ(order, 3);
    EXPECT_EQ(records, 6);

    AttributeTexts texts = {nullptr, nullptr};
    ASSERT_EQ(READ_ANCILIARYVFILES(file.c_str(), text, &texts), 1);
    std::string t = texts.sds_text;
    // rfind with position 0 can only match at the start, so this checks a prefix and leaves the
    // rest of the text free.
    EXPECT_EQ(t.rfind("vdata_name:      Wide\nfieldname_list: quad,text\nn_records     : 6\n", 0), 0u) << t;
    EXPECT_NE(t.find("   02[field] name: text (8-bit character) size: 3  order: 3\n"), std::string::npos) << t;
    std::free(texts.sds_text);
}

TEST_F(Vdata, LongCurvesAreSampled) {
    std::string big = path("big.hdf");
    append_vdata(big, vdata_table("Long", "Data", {{"v", DFNT_INT16, 1}}, 1200000));
    ASSERT_EQ(HDFinfo(big.c_str()), 1);
    int32_t type = 0, count = 0;
    void *buffer = nullptr;
    char name[256] = "";
    testing::internal::CaptureStdout();
    ASSERT_EQ(HDFgetimagesimpleplotVdata(big.c_str(), &type, &buffer, 0, 0, 0, &count, name, sizeof name), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "(Too much data!) Sampling plot (step 3)\n");
    EXPECT_EQ(count, 400000);
    EXPECT_STREQ(name, "v");
    const auto *v = static_cast<const int16_t *>(buffer);
    // 1200000 records at step 3 leave 400000 samples, so sample 1000 is record 3000.
    EXPECT_EQ(v[1000], (int16_t)pattern_value(DFNT_INT16, 3000));
    std::free(buffer);
}

TEST_F(Vdata, PixelDumpReads) {
    int32_t type = 0, size = 0, order = 0, records = 0;
    void *buffer = nullptr;
    char *name = nullptr;
    // With reference 0 the name selects the entry by its number counted from 1, so VDRECNO1 is the
    // first field of the first table.
    ASSERT_EQ(HDFreadsimple2Vdata(file.c_str(), &type, &size, &order, &records, &buffer, 0, 0,
                                  "VDRECNO1", &name), 1);
    EXPECT_STREQ(name, "Table : f1");
    EXPECT_EQ(type, DFNT_INT32);
    EXPECT_EQ(records, 10);
    EXPECT_EQ(static_cast<int32_t *>(buffer)[2], (int32_t)pattern_value(DFNT_INT32, 2));
    ASSERT_EQ(HDFreadsimple2Vdata(file.c_str(), &type, &size, &order, &records, &buffer,
                                  wideRef, 0, "Wide: quad", &name), 1);
    EXPECT_EQ(order, 4);
    EXPECT_EQ(type, DFNT_UINT16);
    testing::internal::CaptureStdout();
    // Only six fields are listed, so 99 is out of range. The capture keeps printed output off the
    // test log; its text is not checked.
    EXPECT_EQ(HDFreadsimple2Vdata(file.c_str(), &type, &size, &order, &records, &buffer, 0, 0,
                                  "VDRECNO99", &name), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(HDFreadsimple2Vdata(file.c_str(), &type, &size, &order, &records, &buffer, 9999, 0,
                                  "x: y", &name), 0) << "no such table";
    // The same two pointers went through all the calls, so a failing call must leave them null or
    // still fit to be freed.
    std::free(buffer);
    std::free(name);
}

}  // namespace
