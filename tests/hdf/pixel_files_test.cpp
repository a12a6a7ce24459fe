// Per-pixel records of every data set of a file and the readers of one pixel per rank.
#include "hdf_test_support.h"

#include <hdf/mfhdf.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "modis/modis.h"

namespace {

using namespace gryvane_test;
using hdf_test::HdfTest;

// The tables built by BUILD_GLOBAL_PIXEL are global and outlive a test, so the file is written
// anew in SetUp and the tables are cleared in TearDown. The data sets differ in rank and number
// type, and most hold a ramp, so an expected pixel value can be worked out from its position.
class PixelFiles : public HdfTest {
protected:
    void SetUp() override {
        HdfTest::SetUp();
        file = path("pixels.hdf");
        HdfDataSet lat = data_set("lat", 5, {5});
        HdfDataSet refl = data_set("refl", 22, {4, 5});
        refl.values = bytes_of(ramp<int16_t>(20));
        refl.attributes = {number_attribute<float>("scale_factor", 5, {2.0f})};
        HdfDataSet qa = data_set("state_QA", 21, {4, 5});
        HdfDataSet cube = data_set("cube", 22, {3, 4, 5});
        cube.values = bytes_of(ramp<int16_t>(60, -30));
        // Two fill values for three layers: the first test uses this mismatch to see how the
        // values are spread, giving -1, -2, -2.
        cube.attributes = {text_attribute("long_name", "Cube values"),
                           number_attribute<int16_t>("_FillValue", 22, {-1, -2})};
        HdfDataSet four = data_set("four", 21, {2, 3, 4, 5});
        four.values = bytes_of(ramp<uint8_t>(120));
        HdfDataSet dbl = data_set("dbl", 6, {4, 5});
        dbl.values = bytes_of(ramp<double>(20, 0.5));
        HdfDataSet s8 = data_set("s8", 20, {4, 5});
        // A stored -1 is the byte 0xFF, which tells a signed from an unsigned reading of 8-bit
        // data.
        s8.values = bytes_of(std::vector<int8_t>(20, -1));
        write_sds_file(file, {lat, refl, qa, cube, four, dbl, s8});
    }
    void TearDown() override {
        CLEAR_GLOBAL_PIXEL();
        HdfTest::TearDown();
    }
    // Looks a record up by its data set name, not by its label, since "cube" is labelled with its
    // long_name. The null check on GLOBAL makes it return nullptr when no table is built.
    static SdsPixelRecord *record(const char *name) {
        for (int i = 0; GLOBAL && GLOBAL[i]; ++i)
            if (GLOBAL[i]->name && std::string(GLOBAL[i]->name) == name) return GLOBAL[i];
        return nullptr;
    }
    std::string file;
};

TEST_F(PixelFiles, TableHoldsEveryDataSetOfRankTwoOrMore) {
    ASSERT_EQ(BUILD_GLOBAL_PIXEL(file.c_str()), 1);
    // The table ends with a record labelled "*", followed by a null pointer. Counting stops at
    // that label, so count is also the index of the end record.
    int count = 0;
    while (GLOBAL[count] && std::string(GLOBAL[count]->label) != "*") ++count;
    EXPECT_EQ(count, 6);  // "lat" has rank 1
    ASSERT_NE(GLOBAL[count], nullptr);
    EXPECT_EQ(GLOBAL[count + 1], nullptr);
    // GLOBAL_PRINT starts as the identity order 0 to 5 and has -1 at the place of the "*" record.
    for (int i = 0; i < count; ++i) EXPECT_EQ(GLOBAL_PRINT[i], i);
    EXPECT_EQ(GLOBAL_PRINT[count], -1);

    SdsPixelRecord *refl = record("refl");
    ASSERT_NE(refl, nullptr);
    // The index is the position in the file, not in the table: "lat" takes index 0 although it
    // gets no record.
    EXPECT_EQ(refl->sds_index, 1);
    EXPECT_EQ(refl->scales[0], 0.5f);  // a scale above 1 without offset is inverted
    EXPECT_EQ(refl->fill_values[0], 8421.0f);
    EXPECT_STREQ(refl->label, "refl");
    EXPECT_EQ(refl->is_quality, 0);
    EXPECT_EQ(refl->attribute_type, 4);
    EXPECT_EQ(record("state_QA")->is_quality, 1);

    SdsPixelRecord *cube = record("cube");
    EXPECT_STREQ(cube->label, "Cube values");
    EXPECT_EQ(cube->layer_count, 3);
    EXPECT_EQ(cube->layer_dim, 0);
    // Spread over the layers (the calibration record takes the first for every layer).
    EXPECT_EQ(cube->fill_values[0], -1.0f);
    EXPECT_EQ(cube->fill_values[1], -2.0f);
    EXPECT_EQ(cube->fill_values[2], -2.0f);
    EXPECT_EQ(PIXEL_LABEL_WIDTH, 8);  // "state_QA", the longest name without long_name

    CLEAR_GLOBAL_PIXEL();
    EXPECT_EQ(GLOBAL, nullptr);
    EXPECT_EQ(GLOBAL_PRINT, nullptr);
    // A failed build returns -1 and leaves no table behind.
    EXPECT_EQ(BUILD_GLOBAL_PIXEL(path("missing.hdf").c_str()), -1);
    EXPECT_EQ(GLOBAL, nullptr);
}

TEST_F(PixelFiles, OnePixelOfEveryRank) {
    ASSERT_EQ(BUILD_GLOBAL_PIXEL(file.c_str()), 1);
    int32_t sd = SDSTART(file.c_str(), 1);
    auto open = [&](const char *name) { return SDselect(sd, SDnametoindex(sd, name)); };
    // The same pointer goes through all the calls below and is freed once at the end. A pixel
    // outside the data set brings it back as null.
    float *values = nullptr;

    int32_t dims1[1] = {5};
    int32_t lat = open("lat");
    direct_load_data0(lat, 5, 4, 4, 0, dims1, &values);
    EXPECT_NE(values, nullptr);
    direct_load_data0(lat, 5, 4, 5, 0, dims1, &values);
    EXPECT_EQ(values, nullptr);  // outside

    int32_t dims2[2] = {4, 5};
    int32_t refl = open("refl");
    direct_load_data1(refl, 22, 2, 1, 2, dims2, &values);
    ASSERT_NE(values, nullptr);
    // Row 1, column 2 of rows 5 wide: 1 * 5 + 2 = 7, unscaled although the data set has a scale
    // factor.
    EXPECT_EQ(values[0], 7.0f);
    direct_load_data1(refl, 22, 2, 4, 2, dims2, &values);  // row equal to the height
    EXPECT_EQ(values, nullptr);

    direct_load_data1(open("s8"), 20, 1, 0, 0, dims2, &values);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values[0], 255.0f);  // 8-bit values are read unsigned

    direct_load_data1(open("dbl"), 6, 8, 3, 4, dims2, &values);
    ASSERT_NE(values, nullptr);
    // The buffer holds the 8 bytes of the double itself, hence the cast. Element 3 * 5 + 4 = 19 of
    // a ramp from 0.5 is 19.5.
    EXPECT_EQ(reinterpret_cast<double *>(values)[0], 19.5);

    SdsPixelRecord *cube = record("cube");
    int32_t dims3[3] = {3, 4, 5};
    // The layer, width and height dimensions come from the record, so the table must have been
    // built before this call.
    direct_load_data3(open("cube"), 22, 2, 2, 1, dims3, cube->layer_dim, cube->width_dim,
                      cube->height_dim, &values);
    ASSERT_NE(values, nullptr);
    for (int l = 0; l < 3; ++l) EXPECT_EQ(values[l], float(-30 + l * 20 + 2 * 5 + 1)) << l;

    SdsPixelRecord *four = record("four");
    int32_t dims4[4] = {2, 3, 4, 5};
    direct_load_data4(open("four"), 21, 1, 3, 4, dims4, 4, four->width_dim, four->height_dim,
                      &four->layer_count, &four->layer_dim, &values);
    ASSERT_NE(values, nullptr);
    // The call writes the count and dimension into the record: the two leading dimensions are
    // joined into 2 * 3 = 6 layers.
    EXPECT_EQ(four->layer_count, 6);
    EXPECT_EQ(four->layer_dim, 3);
    // Layers run with the second dimension fastest. For o = 1 and i = 2 the index is 5 and the
    // value 60 + 40 + 19 = 119, the last of the ramp.
    for (int o = 0; o < 2; ++o)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(values[o * 3 + i], float(o * 60 + i * 20 + 3 * 5 + 4));
    free(values);
}

}  // namespace
