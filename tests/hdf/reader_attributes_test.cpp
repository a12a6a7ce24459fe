/*
 * Checks how readers use attributes: scale and offset on latitude and longitude arrays, structure
 * metadata stored as a file attribute, and the compact switch. The tests write a small HDF file,
 * call HDFinfo on it, run the reader under test and compare its return value or the global records
 * it fills, such as GRID_SWATH. Those records are shared between readers, so the fixture resets
 * them around each test.
 */
#include <hdf/mfhdf.h>

#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "modis/modis.h"
#include "reader_fixture.h"

using namespace gryvane_test;
using hdf_test::entry_of;
using hdf_test::ReaderTest;

namespace {

class ReadersWithAttributes : public ReaderTest {
protected:
    void TearDown() override {
        // Cleared here because reset_records in the shared fixture does not touch the compact
        // switch, and the last test turns it on.
        SPEC_FORM.compact_on = 0;
        ReaderTest::TearDown();
    }
};

// Geolocation arrays take their own scale and offset, except 32-bit floats.
TEST_F(ReadersWithAttributes, IntegerLatitudesAreScaledFloatLongitudesAreNot) {
    HdfDataSet lat = data_set("Latitude", DFNT_INT16, {8, 4});
    std::vector<int16_t> lv(32);
    // Columns hold 1000 to 1003 in each row, so scaled latitudes run from 1000 * 0.01 + 0.5 = 10.5
    // to 10.53.
    for (int i = 0; i < 32; i++) lv[i] = (int16_t)(1000 + i % 4);
    lat.values = bytes_of(lv);
    lat.attributes = {number_attribute("scale_factor", DFNT_FLOAT64, std::vector<double>{0.01}),
                      number_attribute("add_offset", DFNT_FLOAT64, std::vector<double>{0.5})};
    HdfDataSet lon = data_set("Longitude", DFNT_FLOAT32, {8, 4});
    std::vector<float> fv(32);
    for (int i = 0; i < 32; i++) fv[i] = 5.0f + (float)(i % 4);
    lon.values = bytes_of(fv);
    // Would turn 5 to 8 into 500 to 800 if it were applied; the limits below stay 5 and 8.
    lon.attributes = {number_attribute("scale_factor", DFNT_FLOAT32, std::vector<float>{100.0f})};
    std::string f = path("swath.hdf");
    write_sds_file(f, {lat, lon});
    ASSERT_EQ(HDFinfo(f.c_str()), 1);
    ASSERT_EQ(analyze_latitude_longitude_swath(f.c_str()), 1);
    EXPECT_NEAR(GRID_SWATH[0].latMin, 10.5, 1e-5);
    EXPECT_NEAR(GRID_SWATH[0].latMax, 10.53, 1e-5);
    EXPECT_NEAR(GRID_SWATH[0].lonMin, 5, 1e-6);
    EXPECT_NEAR(GRID_SWATH[0].lonMax, 8, 1e-6);

    int32_t w = 0, h = 0;
    float *lats = nullptr, *lons = nullptr;
    ASSERT_EQ(get_latitude_longitude(SDSTART(f.c_str(), 1), &w, &h, &lats, &lons), 1);
    // The expected value is worked out in float arithmetic, because the comparison is exact.
    EXPECT_EQ(lats[1], (float)1001 * 0.01f + 0.5f);
    EXPECT_EQ(lons[1], 6.0f);
    // Both arrays belong to the caller after a successful read.
    std::free(lats);
    std::free(lons);
}

// The structure metadata read from the file itself, with the attribute switch given back.
TEST_F(ReadersWithAttributes, GridAnalysisReadsTheGlobalsWithTheSwitchCleared) {
    const char metadata[] =
        "GROUP=GridStructure\n\tGROUP=GRID_1\n\t\tGridName=\"G1\"\n"
        "\t\tUpperLeftPointMtrs=(-20.0,10.0)\n\t\tLowerRightMtrs=(20.0,-10.0)\n"
        "\t\tProjection=GCTP_GEO\n\t\tGROUP=DataField\n\t\t\tOBJECT=DataField_1\n"
        "\t\t\t\tDataFieldName=\"Band\"\n\t\t\tEND_OBJECT=DataField_1\n"
        "\t\tEND_GROUP=DataField\n\tEND_GROUP=GRID_1\nEND_GROUP=GridStructure\n";
    std::string f = path("grid.hdf");
    write_sds_file(f, {data_set("Band", DFNT_INT16, {6, 8})},
                   {text_attribute("StructMetadata.0", metadata)});
    std::snprintf(HDFFileName, sizeof HDFFileName, "%s", f.c_str());
    ASSERT_EQ(HDFinfo(f.c_str()), 1);
    // Returns 1 although the file has no latitude or longitude data set; the one record counted
    // below comes from the grid analysis.
    ASSERT_EQ(analyze_latitude_longitude_swath(f.c_str()), 1);
    UNSETATTRIB = 1;
    analyze_latitude_longitude_grid(f.c_str());
    EXPECT_EQ(UNSETATTRIB, 1);
    ASSERT_NE(ANCIL.global_text, nullptr);
    ASSERT_EQ(GRID_SWATH_NB, 1);
    EXPECT_STREQ(GRID_SWATH[0].gridName, "G1");
    // HDF lists the row count first, so dimensions {6, 8} give a height of 6 and a width of 8.
    EXPECT_EQ(GRID_SWATH[0].setWidth, 8);
    EXPECT_EQ(GRID_SWATH[0].setHeight, 6);
    EXPECT_EQ(HDFFILE.geoRecord[0], 0);
}

TEST_F(ReadersWithAttributes, SimpleThreeTakesCompactEntriesEvenWhenTheirReaderFails) {
    std::string f = path("compact.hdf");
    write_sds_file(f, {data_set("refl_c", DFNT_INT16, {10}), data_set("Plane", DFNT_INT16, {4, 6})});
    ASSERT_EQ(HDFinfo(f.c_str()), 1);
    // With the switch on, a return of 1 means that the entry was taken as compact, not that an
    // image was loaded; 0 leaves it to other readers.
    SPEC_FORM.compact_on = 1;
    // No first layer, counts or row counts: the compact reader fails and reports it.
    EXPECT_EQ(HDFgetimagesimple3(f.c_str(), entry_of(f, "refl_c")), 1);
    EXPECT_EQ(HDFgetimagesimple3(f.c_str(), entry_of(f, "Plane")), 0);
}

}  // namespace
