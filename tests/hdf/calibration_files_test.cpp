// Calibration records read from the attributes of data sets in a file, the HDF calibration
// record as fall-back, and the quick scale and offset of an open data set.
#include "hdf_test_support.h"

#include <hdf/mfhdf.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace gryvane_test;
using hdf_test::HdfTest;

// Writes one file whose seven data sets each carry a different kind of scaling: attributes under
// several names, an HDF calibration record, or nothing. A test picks a set by name with select()
// and compares the coefficients left in the global CALIBR, or opens the file itself for the quick
// reader. Base set-up runs before path() is used, and tear-down clears the globals before the base
// class finishes.
class CalibrationFiles : public HdfTest {
protected:
    void SetUp() override {
        HdfTest::SetUp();
        file = path("calib.hdf");
        // Type code 22 reads back as "16-bit integer"; the attribute codes 5, 6 and 23 go with
        // float, double and uint16_t. A code has to match its template argument.
        HdfDataSet sf = data_set("sf", 22, {4, 5});
        sf.attributes = {number_attribute<float>("scale_factor", 5, {0.01f})};
        HdfDataSet both = data_set("both", 22, {4, 5});
        // Both naming schemes are present with different numbers, so the result shows which one a
        // reader took: select() yields 3 and 0, the quick extraction 2 and 1.
        both.attributes = {number_attribute<float>("Slope", 5, {2.0f}),
                           number_attribute<float>("Intercept", 5, {1.0f}),
                           number_attribute<float>("scale_factor", 5, {3.0f})};
        HdfDataSet gain = data_set("gain", 22, {2, 4, 5});
        gain.attributes = {number_attribute<float>("Gain", 5, {2.0f}),
                           number_attribute<float>("Offset", 5, {10.0f})};
        HdfDataSet bands = data_set("bands", 23, {3, 4, 5});
        // Three layers with arrays of unequal length: three radiance elements, two reflectance
        // scales and one reflectance offset.
        bands.attributes = {
            text_attribute("radiance_units", "Watts/m^2/micrometer/steradian"),
            number_attribute<float>("radiance_scales", 5, {0.5f, 0.25f, 0.125f}),
            number_attribute<float>("radiance_offsets", 5, {316.9f, 316.9f, 316.9f}),
            number_attribute<float>("reflectance_scales", 5, {2e-05f, 3e-05f}),
            number_attribute<float>("reflectance_offsets", 5, {0.0f}),
            text_attribute("units", "none"),
            number_attribute<uint16_t>("_FillValue", 23, {65535})};
        HdfDataSet typed = data_set("typed", 22, {4, 5});
        typed.attributes = {number_attribute<double>("scale_factor", 6, {0.5}),
                            number_attribute<double>("add_offset", 6, {-1.0}),
                            text_attribute("scale_type", "y = slope * x + intercept")};
        HdfDataSet cal = data_set("cal", 22, {4, 5});
        // The coefficients sit in the data set's own calibration record, so no attribute text
        // mentions them.
        cal.calibration.set = true;
        cal.calibration.scale = 0.5;
        cal.calibration.offset = 3;
        HdfDataSet plain = data_set("plain", 22, {4, 5});
        write_sds_file(file, {sf, both, gain, bands, typed, cal, plain});
        // GET_CALIBRATION_FILES and READ_FAST_ANCILIARY_TAG receive an index but no path, so the
        // global file name is set to this file.
        snprintf(HDFFileName, sizeof HDFFileName, "%s", file.c_str());
    }
    void TearDown() override {
        hdf_test::reset_calibration();
        free(ANCIL.sds_text);
        // Cleared after the free, so that later code can free or replace the text without touching
        // the old block.
        ANCIL.sds_text = nullptr;
        HDFFileName[0] = '\0';
        HdfTest::TearDown();
    }
    // Selects the data set as the file-content window does and builds the arrays of `mode`.
    void select(const char *name, int mode) {
        int entry = hdf_test::entry_of(file, name);
        ASSERT_GE(entry, 0) << name;
        HDFFILE.current = entry;
        // apply and mode must be in place before READ_ANCILIARY, because that call also builds the
        // per-layer arrays from them.
        CALIBR.apply = 1;
        CALIBR.mode = mode;
        ASSERT_EQ(READ_ANCILIARY(file.c_str(), entry, 1), 1);
    }
    std::string file;
};

TEST_F(CalibrationFiles, EveryScalingVariantOfTheFile) {
    select("sf", 4);
    EXPECT_EQ(CALIBR.attribute_type, 4);
    // Mode 4 is scale * x + offset: 0.01 * 250 + 0 = 2.5. The tolerance covers 0.01 being stored
    // as a float.
    EXPECT_NEAR(apply_calibration2(250), 2.5, 1e-6);

    select("both", 1);  // scale_factor is preferred to Slope
    EXPECT_EQ(CALIBR.scales[0], 3.0f);
    EXPECT_EQ(CALIBR.offsets[0], 0.0f);

    select("gain", 1);
    ASSERT_EQ(CALIBR.layer_count, 2);
    // Gain 2 and Offset 10 turn into scale 1 / 2 = 0.5 and offset -10 * 2 = -20. Mode 1 then gives
    // 0.5 * (100 + 20) = 60 in both layers.
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(CALIBR.scales[k], 0.5f);
        EXPECT_EQ(CALIBR.offsets[k], -20.0f);
        EXPECT_DOUBLE_EQ(comp_val(k, 100), 60.0);
    }

    // Mode 6 divides by the scale: 8 / 0.5 - 1 = 15. The double attributes end up in the same
    // record as float ones.
    select("typed", 6);
    EXPECT_EQ(CALIBR.attribute_type, 4);  // lower case with blanks
    EXPECT_DOUBLE_EQ(apply_calibration2(8), 8 / 0.5 - 1);
}

TEST_F(CalibrationFiles, RadianceAndReflectanceArraysOverTheLayers) {
    select("bands", 3);
    ASSERT_EQ(CALIBR.layer_count, 3);
    EXPECT_EQ(CALIBR.attribute_type, 2);
    EXPECT_STREQ(CALIBR.units, "Watts/m^2/micrometer/steradian");  // found inside radiance_units
    EXPECT_EQ(CALIBR.radiance_scales[2], 0.125f);
    EXPECT_EQ(CALIBR.reflectance_scales[2], 3e-05f);  // two elements: the last one repeats
    EXPECT_EQ(CALIBR.fill_values[1], 65535.0f);
    // The intercept is the float product of scale and offset, widened afterwards, so the expected
    // value multiplies in float too: 250 - 79.225 = 170.775.
    EXPECT_NEAR(comp_val(1, 1000), 0.25 * 1000 - double(0.25f * 316.9f), 1e-9);
    // The coefficients of both kinds are already in the record, so a new mode needs only new
    // arrays, not another read.
    CALIBR.mode = 2;
    set_up_calibration_arrays();
    EXPECT_NEAR(comp_val(0, 1000), double(2e-05f) * 1000, 1e-12);
}

TEST_F(CalibrationFiles, HdfCalibrationRecordIsTheFallBack) {
    // A text without scale attributes for a data set that has an HDF calibration record.
    char text[] = "\t\tunits:\tK\n";
    // Converts the position in the content list to the data set's index in the file, which is what
    // the reader takes.
    int index = HDFFILE.index[hdf_test::entry_of(file, "cal")];
    GET_CALIBRATION_FILES(text, index);
    EXPECT_EQ(CALIBR.no_coefficients, 0);
    EXPECT_EQ(CALIBR.layer_count, 1);
    EXPECT_EQ(CALIBR.scales[0], 0.5f);
    EXPECT_EQ(CALIBR.offsets[0], 3.0f);
    EXPECT_EQ(CALIBR.attribute_type, 0);  // no scaling text

    // The equation type needs scales as well as a scaling text. Here the text comes from the
    // attributes and the scales from the HDF record.
    char named[] = "\t\tscale_type:\tY = Slope * X + Intercept\n";
    GET_CALIBRATION_FILES(named, index);
    EXPECT_EQ(CALIBR.attribute_type, 4);

    // With neither attributes nor a record, the coefficients of the previous call must be gone.
    char none[] = "\t\tunits:\tK\n";
    GET_CALIBRATION_FILES(none, HDFFILE.index[hdf_test::entry_of(file, "plain")]);
    EXPECT_EQ(CALIBR.no_coefficients, 1);
    EXPECT_EQ(CALIBR.layer_count, 0);
}

TEST_F(CalibrationFiles, QuickExtractionPrefersSlope) {
    int32_t sd = SDSTART(file.c_str(), 1);
    const struct {
        const char *name;
        float scale, offset;
    } cases[] = {
        {"both", 2.0f, 1.0f}, {"sf", 0.01f, 0.0f}, {"gain", 0.5f, -20.0f},
        {"typed", 0.5f, -1.0f}, {"plain", 1.0f, 0.0f},
    };
    for (const auto &c : cases) {
        int32_t sds = SDselect(sd, SDnametoindex(sd, c.name));
        ASSERT_NE(sds, -1);
        // Start values that no case expects, so "plain" shows that 1 and 0 are written and not
        // just left alone.
        float scale = -1, offset = -1;
        fast_extract_calibration(sds, &scale, &offset);
        EXPECT_EQ(scale, c.scale) << c.name;
        EXPECT_EQ(offset, c.offset) << c.name;
        SDendaccess(sds);
    }
    // The reader allocates the text and replaces it on the next call; the caller frees the last
    // one.
    char *text = nullptr;
    ASSERT_EQ(READ_FAST_ANCILIARY_TAG(SDnametoindex(sd, "sf"), &text), 1);
    EXPECT_STREQ(text, "\tData type: 16-bit integer\n\t\tscale_factor:\t0.01 \n");
    ASSERT_EQ(READ_FAST_ANCILIARY_TAG(SDnametoindex(sd, "plain"), &text), 1);
    EXPECT_STREQ(text, "\tData type: 16-bit integer\n");  // the old text was replaced
    free(text);
}

}  // namespace
