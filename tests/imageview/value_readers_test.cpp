/*
 * Checks the readers that turn stored pixels into values, singly or as a block, and the switch
 * that decides whether calibration applies. The readers take the image, its tiles and the
 * coefficients from the globals IMAGE, ANNOT and CALIBR, which the fixture fills; a test adds the
 * pixel array and turns calibration on through CALIBR.apply. A pixel's tile gives its layer, and
 * the layer picks the coefficients.
 */
#include "fixtures.h"

#include "airs/airs.h"
#include "content/content.h"
#include "hdf/number_types.h"

namespace {

using namespace imageview_test;

// A two-layer image laid out as two 2x2 tiles side by side, with a calibration of
// y = 2x + 1 for layer 0 and y = 10x for layer 1.
class ConversionValueReaders : public ConversionState {
protected:
    float scales_[2] = {2.0f, 10.0f};
    float offsets_[2] = {1.0f, 0.0f};
    float fills_[2] = {-7.0f, -7.0f};
    // The same coefficients as scales_ and offsets_ in double precision, followed by an identity
    // entry of 1 and 0.
    double slopes_[3] = {2.0, 10.0, 1.0};
    double intercepts_[3] = {1.0, 0.0, 0.0};
    char label0_[2] = "1", label1_[2] = "2";

    void SetUp() override {
        ConversionState::SetUp();
        IMAGE.width = 4;
        IMAGE.height = 2;
        IMAGE.tileWidth = 2;
        IMAGE.tileHeight = 2;
        IMAGE.magnified = 0;
        ANNOT[0] = TileLabel{0, 2, 0, 2, 0, 0, label0_};
        // Columns 2 and 3 of both rows belong to layer 1; the end column 4 and end row 2 are
        // excluded.
        ANNOT[1] = TileLabel{2, 4, 0, 2, 0, 1, label1_};
        CALIBR.layer_count = 2;
        CALIBR.mode = 4;
        CALIBR.no_coefficients = 0;
        CALIBR.scales = scales_;
        CALIBR.offsets = offsets_;
        CALIBR.fill_values = fills_;
        CALIBR.slopes = slopes_;
        CALIBR.intercepts = intercepts_;
    }
    // The globals point into this fixture and at an array local to the test, so they must not
    // outlive either.
    void TearDown() override {
        ANNOT[0] = ANNOT[1] = TileLabel{};
        IMAGE.data = nullptr;
        CALIBR.scales = CALIBR.offsets = CALIBR.fill_values = nullptr;
        CALIBR.slopes = CALIBR.intercepts = nullptr;
        CALIBR.apply = 0;
        CALIBR.no_coefficients = 1;
    }
};

TEST_F(ConversionValueReaders, OnePixelCalibratedWithItsOwnLayer) {
    int16_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    IMAGE.data = data;
    IMAGE.numberType = hdf_nt::INT16;
    EXPECT_EQ(get_image_value(22, 1, 3), 8.0);
    CALIBR.apply = 1;
    EXPECT_EQ(get_image_value(22, 0, 0), 3.0);   // layer 0: 2*1+1
    // Row 1, column 3 is element 1 * 4 + 3 = 7, which holds 8.
    EXPECT_EQ(get_image_value(22, 1, 3), 80.0);  // layer 1: 10*8
    EXPECT_EQ(get_image_value(22, 2, 0), 0.0);   // outside the image
}

TEST_F(ConversionValueReaders, BlockSkipsFillValuesAndRoundsToFloat) {
    // 16777217 is 2^24 + 1, the first whole number a float cannot hold.
    uint32_t data[8] = {16777217u, 1, 2, 3, static_cast<uint32_t>(-7), 5, 6, 4000000000u};
    IMAGE.data = data;
    IMAGE.numberType = hdf_nt::UINT32;
    double values[4];
    uint32_t raw[4];
    // The arguments are column, row, width and height. This block takes elements 1, 2, 5 and 6 and
    // straddles both tiles, so each of its rows needs two calibrations.
    image_read_values_and_calib(1, 0, 2, 2, values, raw);
    EXPECT_EQ(values[0], 1.0);
    EXPECT_EQ(raw[3], 6u);
    image_read_values_and_calib(0, 0, 1, 1, values, raw);
    EXPECT_EQ(values[0], 16777216.0);  // single precision
    EXPECT_EQ(raw[0], 16777217u);      // exact
    CALIBR.apply = 1;
    image_read_values_and_calib(1, 0, 2, 2, values, raw);
    EXPECT_EQ(values[0], 3.0);    // column 1, layer 0
    EXPECT_EQ(values[1], 20.0);   // column 2, layer 1
    EXPECT_EQ(values[3], 60.0);
    // With calibration on, the raw buffer also receives the calibrated value, in the image's own
    // type.
    EXPECT_EQ(raw[1], 20u);
}

TEST_F(ConversionValueReaders, FillValueIsNotCalibrated) {
    int32_t data[8] = {-7, 1, 2, 3, 4, 5, 6, 7};
    IMAGE.data = data;
    IMAGE.numberType = hdf_nt::INT32;
    CALIBR.apply = 1;
    double values[2];
    image_read_values_and_calib(0, 0, 2, 1, values, nullptr);
    // Calibrated, it would become 2 * -7 + 1 = -13 and no longer be recognisable as fill. The null
    // raw buffer shows that this output is optional.
    EXPECT_EQ(values[0], -7.0);
    EXPECT_EQ(values[1], 3.0);
}

TEST(CalibrationSwitch, OnFlagCoefficientsAndAirsRadiances) {
    struct Case {
        int apply, none_found, is_airs, radiances, want;
    } cases[] = {
        {0, 0, 0, 0, 0}, {0, 1, 1, 1, 0},  // no scaling chosen
        {1, 0, 0, 0, 1}, {1, 1, 0, 0, 0},  // coefficients found or not
        {1, 1, 1, 1, 1},                   // AIRS radiances without attributes
        {1, 1, 1, 0, 0}, {1, 1, 0, 1, 0},
    };
    // Calibration must be chosen, and then either coefficients were found or both AIRS flags are
    // set.
    for (const Case &c : cases) {
        CALIBR.apply = c.apply;
        CALIBR.no_coefficients = c.none_found;
        AIRS.is_airs = c.is_airs;
        AIRS.radiance_calibration = c.radiances;
        EXPECT_EQ(DO_CALIBRATION(), c.want)
            << c.apply << c.none_found << c.is_airs << c.radiances;
    }
    // No fixture resets these globals here, so the test does it itself.
    CALIBR.apply = 0;
    CALIBR.no_coefficients = 1;
    AIRS.is_airs = AIRS.radiance_calibration = 0;
}

}  // namespace
