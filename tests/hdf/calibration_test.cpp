// Calibration coefficients read from attribute texts, equation types, per-layer arrays of
// each mode and the conversion of single values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "airs/airs.h"
#include "content/content.h"
#include "hdf/hdf.h"
#include "hdf_test_support.h"

namespace {

// Fresh calibration record, content selection and AIRS flags for every test.
class Calibration : public ::testing::Test {
protected:
    // The calibration state is global, so it is reset on both sides of a test: nothing comes in
    // from an earlier test and nothing is left for a later one.
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        hdf_test::reset_calibration();
        // Entry 0 counts as selected. With a negative entry several conversions return their input
        // unchanged, which would hide the coefficients under test.
        HDFFILE.current = 0;
        INDEX = SliceSelection{};
        // Dimension 0 can be a real layer dimension, so "none" has to be -1 and must be set after
        // the whole structure is cleared.
        INDEX.layerDim = -1;
        AIRS.is_airs = AIRS.radiance_calibration = 0;
    }
    // Reads a data-set text for `layers` layers and builds the arrays of `mode`.
    static void read(const std::string &text, int layers, int mode = 0, int apply = 1) {
        // The readers overwrite commas in the text, so they get a writable, null-terminated copy
        // and the caller's string stays intact.
        std::vector<char> copy(text.begin(), text.end());
        copy.push_back('\0');
        // As the reader of a selected data set does: the record of the one before goes first.
        gryvane::clear_calibration_record();
        gryvane::read_calibration_text(copy.data(), layers, -1);
        // Set after reading and before the arrays are built, since set_up_calibration_arrays takes
        // both from the record.
        CALIBR.apply = apply;
        CALIBR.mode = mode;
        set_up_calibration_arrays();
    }
};

// Returns an empty vector when the reader leaves the pointer null, so a missing attribute differs
// from one that holds a zero. The reader's array is freed here.
std::vector<float> floats_of(char *text, const char *name, int count) {
    float *values = nullptr;
    get_float_from_ancil(text, name, &values, count);
    std::vector<float> out;
    if (values) out.assign(values, values + count);
    free(values);
    return out;
}

TEST(AttributeReaders, NumbersSpreadOverLayersAndCommasBecomeBlanks) {
    char text[] =
        "\t\tscale_factor:\t0.5 ,  0.25,  0.125\n"
        "\t\tvalid_range:\t0,  32767\n"
        "\t\tone:\t7 \n"
        "\t\tnoval:\tabc\n"
        "\t\tnoval:\t3\n"
        "\t\tstop:\t1,  -8421,  5\n";
    // The calls share one buffer and change it. The second scale_factor lookup reads a line whose
    // commas are already blanks, and must also match the name regardless of case.
    EXPECT_EQ(floats_of(text, "scale_factor", 3), (std::vector<float>{0.5f, 0.25f, 0.125f}));
    EXPECT_EQ(floats_of(text, "SCALE_FACTOR", 5),
              (std::vector<float>{0.5f, 0.25f, 0.125f, 0.125f, 0.125f}));
    EXPECT_EQ(floats_of(text, "one", 3), (std::vector<float>{7, 7, 7}));
    EXPECT_EQ(floats_of(text, "valid_range", 1), (std::vector<float>{0}));
    // Without a number after the first occurrence the next one is tried.
    EXPECT_EQ(floats_of(text, "noval", 1), (std::vector<float>{3}));
    // -8421 stands for no number: reading stops before it.
    EXPECT_EQ(floats_of(text, "stop", 3), (std::vector<float>{1, 1, 1}));
    EXPECT_TRUE(floats_of(text, "absent", 2).empty());
    // The lines read have lost their commas in the caller's text.
    EXPECT_NE(strstr(text, "scale_factor:\t0.5    0.25   0.125\n"), nullptr);
    // A comma is replaced by one blank, so the text keeps its length: "0,  32767" ends up with
    // three blanks. The whole line is changed although only one number was asked for.
    EXPECT_NE(strstr(text, "valid_range:\t0   32767\n"), nullptr);
    // Commas beyond the -8421 are replaced too, even though reading stopped there.
    EXPECT_NE(strstr(text, "stop:\t1   -8421   5\n"), nullptr);
}

TEST(AttributeReaders, TextValuesAndMissingName) {
    const char *text = "\t\tlong_name:\t   Surface reflectance\n\t\tunits:\tK\n";
    // Starts as a heap string because the call takes over the pointer: a found value replaces it,
    // an absent name sets it to null.
    char *value = strdup("old");
    get_char_from_ancil(text, "long_name", &value);
    EXPECT_STREQ(value, "Surface reflectance");
    get_char_from_ancil(text, "absent", &value);
    EXPECT_EQ(value, nullptr);
    value = strdup("kept");
    get_char_from_ancil(text, nullptr, &value);  // no name: the value stays as it is
    EXPECT_STREQ(value, "kept");
    free(value);

    float *values = nullptr;
    get_float_from_ancil(nullptr, "x", &values, 1);
    EXPECT_EQ(values, nullptr);
}

TEST(AttributeReaders, EquationTypeFromScalingText) {
    float scale = 1;
    const struct {
        const char *text;
        float *scales;
        int type;
    } cases[] = {
        {"y = slope * x + intercept", &scale, 4},
        {"Y=SLOPE*X+INTERCEPT and more", &scale, 4},
        {"Y = 10 ** (Slope * X + Intercept)", &scale, 5},
        {"radiance=Slope*Data+Intercept", &scale, 4},
        {"linear", &scale, 1},
        {"y = slope * x + intercept", nullptr, 0},
        {nullptr, &scale, 0},
    };
    for (const auto &c : cases) {
        // The conversion removes blanks in place, so it must not be handed a string literal.
        std::vector<char> text;
        if (c.text) text.assign(c.text, c.text + strlen(c.text) + 1);
        // No case expects -1, so a type of 0 proves that the call wrote it.
        int type = -1;
        anciliary_convert_scale(c.text ? text.data() : nullptr, c.scales, nullptr, 1, &type);
        EXPECT_EQ(type, c.type) << (c.text ? c.text : "(none)");
    }
    char text[] = "y = slope * x";
    int type = 0;
    anciliary_convert_scale(text, &scale, nullptr, 1, &type);
    EXPECT_STREQ(text, "y=slope*x");  // blanks removed in place
}

TEST_F(Calibration, ScaleFactorWithoutOffsetSuggestsLinearEquation) {
    read("\t\tscale_factor:\t0.01 \n", 1, 4);
    EXPECT_EQ(CALIBR.no_coefficients, 0);
    EXPECT_EQ(CALIBR.layer_count, 1);
    EXPECT_EQ(CALIBR.attribute_type, 4);
    // Without an offset attribute the offset is 0, and without a fill value the record holds
    // -8421, the same number that stands for "no number" in the attribute reader.
    EXPECT_EQ(CALIBR.offsets[0], 0.0f);
    EXPECT_EQ(CALIBR.fill_values[0], -8421.0f);
    CALIBR.apply = 1;
    // The float scale is widened to double before multiplying, so this comparison can be exact,
    // while the one with the decimal 2.5 needs a tolerance.
    EXPECT_DOUBLE_EQ(comp_val(0, 250), 250 * double(0.01f));
    EXPECT_NEAR(comp_val(0, 250), 2.5, 1e-6);
}

TEST_F(Calibration, GainAndOffsetBecomeScaleAndOffsetOfEveryLayer) {
    read("\t\tGain:\t2 \n\t\tOffset:\t10 \n", 2, 1);
    ASSERT_NE(CALIBR.scales, nullptr);
    // x = 2 * y + 10 has to be rewritten for mode 1, scale * (x - offset)... with scale 1 / 2 and
    // offset -20.
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(CALIBR.scales[k], 0.5f);
        EXPECT_EQ(CALIBR.offsets[k], -20.0f);
    }
    EXPECT_EQ(CALIBR.attribute_type, 1);
    // 0.5 * (100 + 20) = 60, and back again 60 / 0.5 - 20 = 100.
    EXPECT_DOUBLE_EQ(comp_val(1, 100), 60.0);
    EXPECT_DOUBLE_EQ(comp_inversval(1, 60), 100.0);
}

TEST_F(Calibration, PreferenceOrderOfScaleAttributes) {
    // A scale is paired only with the offset of its own naming scheme: scale_factor wins here, so
    // the offset is 0 and the Intercept of 1 is not borrowed.
    read("\t\tSlope:\t3 \n\t\tIntercept:\t1 \n\t\tscale_factor:\t2 \n", 1);
    EXPECT_EQ(CALIBR.scales[0], 2.0f);  // scale_factor first
    EXPECT_EQ(CALIBR.offsets[0], 0.0f);
    // Without scale_factor, Slope comes before Gain and brings its Intercept along.
    read("\t\tSlope:\t3 \n\t\tIntercept:\t1 \n\t\tGain:\t4 \n", 1);
    EXPECT_EQ(CALIBR.scales[0], 3.0f);
    EXPECT_EQ(CALIBR.offsets[0], 1.0f);
    EXPECT_EQ(CALIBR.attribute_type, 1);
}

TEST_F(Calibration, ScaleElementsSpreadOverThreeLayers) {
    const struct {
        const char *text;
        float expected[3];
    } cases[] = {
        {"\t\tscale_factor:\t2 \n", {2, 2, 2}},
        {"\t\tscale_factor:\t1 ,  2\n", {1, 2, 2}},
        {"\t\tscale_factor:\t1 ,  2,  3\n", {1, 2, 3}},
    };
    for (const auto &c : cases) {
        read(c.text, 3);
        ASSERT_EQ(CALIBR.layer_count, 3);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(CALIBR.scales[k], c.expected[k]) << c.text;
    }
}

TEST_F(Calibration, UnitsNameIsFoundInsideRadianceUnits) {
    // Names are searched as plain text and the first hit counts. The order of the two lines
    // matters: "units" already matches within radiance_units, so the later "none" is not reached.
    read("\t\tradiance_units:\tWatts/m^2/micrometer/steradian\n\t\tunits:\tnone\n", 1);
    EXPECT_STREQ(CALIBR.units, "Watts/m^2/micrometer/steradian");
    EXPECT_STREQ(CALIBR.radiance_units, "Watts/m^2/micrometer/steradian");
}

TEST_F(Calibration, ScalingTextTypeYieldsToRadianceAndReflectance) {
    read("\t\tscale_factor:\t0.5 \n\t\tadd_offset:\t1 \n"
         "\t\tscale_type:\ty = slope * x + intercept\n",
         1);
    EXPECT_EQ(CALIBR.attribute_type, 4);
    // The scaling text is the same as before, but the presence of reflectance_scales is enough to
    // turn type 4 into type 2.
    read("\t\treflectance_scales:\t0.5 \n\t\tscale_factor:\t0.5 \n\t\tadd_offset:\t1 \n"
         "\t\tscale_type:\ty = slope * x + intercept\n",
         1);
    EXPECT_EQ(CALIBR.attribute_type, 2);
    read("\t\tScaling Equation:\tY=10**(Slope*X+Intercept)\n\t\tSlope:\t0.1 \n"
         "\t\tIntercept:\t1 \n",
         1);
    EXPECT_EQ(CALIBR.attribute_type, 5);
}

TEST_F(Calibration, FillValueOfEveryLayerIsTheFirstElement) {
    // Unlike scales, fill values are not spread element by element: layers 1 and 2 get -3 as well,
    // and -4 is not used.
    read("\t\t_FillValue:\t-3 ,  -4\n\t\tscale_factor:\t1 \n", 3);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(CALIBR.fill_values[k], -3.0f);
}

TEST_F(Calibration, NoScaleMeansNoCoefficients) {
    // Four layers and mode 4 are requested, yet without a scale the layer count stays 0 and values
    // pass through unchanged. A units or fill attribute alone is not a calibration.
    read("\t\tunits:\tK\n\t\t_FillValue:\t0 \n", 4, 4);
    EXPECT_EQ(CALIBR.no_coefficients, 1);
    EXPECT_EQ(CALIBR.layer_count, 0);
    EXPECT_EQ(CALIBR.attribute_type, 0);
    EXPECT_EQ(DO_CALIBRATION(), 0);
    EXPECT_EQ(apply_calibration2(123.0), 123.0);
    GET_CALIBRATION_FILES(nullptr, 0);  // no text only clears
    EXPECT_EQ(CALIBR.units, nullptr);
    EXPECT_EQ(CALIBR.no_coefficients, 1);
}

struct ModeCase {
    int mode;
    double raw;
    double calibrated;
};

TEST_F(Calibration, EachModeConvertsAndInverts) {
    // All three families of coefficients are present with different numbers, so a mode that picked
    // the wrong one would give a wrong result.
    const std::string text =
        "\t\tscale_factor:\t4 \n\t\tadd_offset:\t1 \n"
        "\t\treflectance_scales:\t2 \n\t\treflectance_offsets:\t3 \n"
        "\t\tradiance_scales:\t0.5 \n\t\tradiance_offsets:\t10 \n";
    const ModeCase cases[] = {
        {0, 8, 8},
        {1, 8, 28},         // 4 (8 - 1)
        {2, 8, 10},         // 2 * 8 - 2 * 3
        {3, 8, -1},         // 0.5 * 8 - 0.5 * 10
        {4, 8, 33},         // 4 * 8 + 1
        {5, 0.25, 100},     // 10 ** (4 * 0.25 + 1)
        {6, 8, 3},          // 8 / 4 + 1
        {7, 8, 32},         // 4 * 8
    };
    for (const ModeCase &c : cases) {
        read(text, 1, c.mode);
        EXPECT_NEAR(comp_val(0, c.raw), c.calibrated, 1e-9) << "mode " << c.mode;
        // The inverse must use the same mode and arrays as the forward conversion, so a change to
        // one formula needs the matching change in the other.
        EXPECT_NEAR(comp_inversval(0, comp_val(0, c.raw)), c.raw, 1e-9) << "mode " << c.mode;
    }
}

TEST_F(Calibration, ZeroScaleIsReplacedExceptInModesFiveAndSix) {
    // In these modes the inverse divides by the slope, so a zero scale is stored as 1.
    const int replaced[] = {1, 4, 7};
    for (int mode : replaced) {
        read("\t\tscale_factor:\t0 \n\t\tadd_offset:\t2 \n", 1, mode);
        EXPECT_EQ(CALIBR.slopes[0], 1.0) << mode;
    }
    // Mode 5 keeps the zero in its exponent.
    read("\t\tscale_factor:\t0 \n\t\tadd_offset:\t2 \n", 1, 5);
    EXPECT_EQ(CALIBR.slopes[0], 0.0);
    read("\t\tscale_factor:\t0 \n\t\tadd_offset:\t2 \n", 1, 6);
    // Mode 6 stores the reciprocal of the scale as its slope, so a scale of 0 becomes infinity.
    EXPECT_TRUE(std::isinf(CALIBR.slopes[0]));
}

TEST_F(Calibration, ArraysAreIdentityWithoutApplyOrWithoutTheirScales) {
    read("\t\tscale_factor:\t4 \n\t\tadd_offset:\t1 \n", 2, 4, 0);
    // The bound includes layer 2 of a two-layer set because the arrays have one entry more than
    // there are layers.
    for (int k = 0; k <= 2; ++k) {
        EXPECT_EQ(CALIBR.slopes[k], 1.0);
        EXPECT_EQ(CALIBR.intercepts[k], 0.0);
    }
    read("\t\tscale_factor:\t4 \n\t\tadd_offset:\t1 \n", 2, 3);  // mode 3 without radiances
    EXPECT_EQ(CALIBR.slopes[0], 1.0);
    // The last entry (layer_count) is always the identity.
    read("\t\tscale_factor:\t4 \n\t\tadd_offset:\t1 \n", 2, 4);
    EXPECT_EQ(CALIBR.slopes[2], 1.0);
    EXPECT_EQ(CALIBR.slopes[1], 4.0);
}

// With mode 1 the plain scales yield to reflectance, then to radiance. Modes 2 and 3 fall back to
// the plain scales when their own are absent: in the third row mode 2 gives 4, not the radiance
// scale 3.
TEST_F(Calibration, ModeAdaptationOfTheSecondSetUp) {
    const struct {
        const char *text;
        int mode;
        double slope;  // of layer 0 after SET_UP_CALIBRATION_ARRAYS
    } cases[] = {
        {"\t\tscale_factor:\t4 \n\t\treflectance_scales:\t2 \n\t\tradiance_scales:\t3 \n", 1, 2},
        {"\t\tscale_factor:\t4 \n\t\tradiance_scales:\t3 \n", 1, 3},
        {"\t\tscale_factor:\t4 \n\t\tradiance_scales:\t3 \n", 2, 4},
        {"\t\tscale_factor:\t4 \n\t\treflectance_scales:\t2 \n", 3, 4},
        {"\t\tscale_factor:\t4 \n", 1, 4},
    };
    for (const auto &c : cases) {
        read(c.text, 1, c.mode);
        // Differs from the set-up inside read() only by its capital letters, but behaves
        // differently: it overwrites the arrays with those of the adapted mode.
        SET_UP_CALIBRATION_ARRAYS();
        EXPECT_EQ(CALIBR.slopes[0], c.slope) << c.text << " mode " << c.mode;
        EXPECT_EQ(CALIBR.mode, c.mode);  // the record keeps its mode
    }
    // The first set-up does not adapt: mode 1 stays on the plain scales.
    read("\t\tscale_factor:\t4 \n\t\tradiance_scales:\t3 \n", 1, 1);
    EXPECT_EQ(CALIBR.slopes[0], 4.0);
}

TEST_F(Calibration, ReflectanceInterceptIsFormedInSinglePrecision) {
    read("\t\treflectance_scales:\t0.1 \n\t\treflectance_offsets:\t0.3 \n", 1, 2);
    // The product is rounded to float before it is widened and negated. Multiplying in double
    // would change the last digits and break this exact comparison.
    EXPECT_EQ(CALIBR.intercepts[0], -double(float(0.1f * 0.3f)));
    EXPECT_EQ(CALIBR.slopes[0], double(0.1f));
}

TEST_F(Calibration, FamilyUsesTheCurrentLayerAndTheSelection) {
    read("\t\tscale_factor:\t1 ,  2,  3\n", 3, 7);
    INDEX.layerDim = 0;
    // The selection counts from 1 and the arrays from 0, so 3 means layer 2, whose scale 3 turns
    // 10 into 30.
    INDEX.dimIndex[0] = 3;  // third layer chosen
    EXPECT_EQ(apply_calibration2(10), 30);
    EXPECT_EQ(apply_calibration_invers(30), 10);
    EXPECT_EQ(apply_calibration_invers2(30), 10);
    // This variant takes the layer as an argument, counted from 0, and does not use the selected
    // one: layer 1 gives 2 * 10.
    EXPECT_EQ(apply_calibration_simple(1, 10), 20);
    EXPECT_EQ(apply_calibration_simple(-5, 10), 10);  // negative layer: layer 0
    EXPECT_EQ(apply_calibration_simple2(2, 10), 30);
    EXPECT_EQ(apply_calibration_simpleNT(1, 10), 20);
    // A negative selection is clamped to layer 0, whose scale is 1.
    INDEX.dimIndex[0] = -3;  // all layers: never below layer 0
    EXPECT_EQ(apply_calibration2(10), 10);

    HDFFILE.current = -1;  // nothing selected
    EXPECT_EQ(apply_calibration2(10), 10);
    EXPECT_EQ(apply_calibration_simple(1, 10), 10);
    // This variant does not depend on the selected entry, so it still converts; the others return
    // their input.
    EXPECT_EQ(apply_calibration_simpleNT(1, 10), 20);
    EXPECT_EQ(apply_calibration_invers(20), 20);

    HDFFILE.current = 0;
    CALIBR.apply = 0;  // not asked for: every member passes the value through
    EXPECT_EQ(apply_calibration_simpleNT(1, 10), 10);
}

TEST_F(Calibration, AirsRadiancesBecomeBrightnessTemperatures) {
    // read() is not called, so there are no scales at all. The two AIRS flags together with apply
    // are what make DO_CALIBRATION answer 1.
    CALIBR.apply = 1;  // no coefficients, but an AIRS radiance set is shown
    AIRS.is_airs = 1;
    AIRS.radiance_calibration = 1;
    ASSERT_EQ(DO_CALIBRATION(), 1);
    INDEX.layerDim = 0;
    INDEX.dimIndex[0] = 2;  // channel 1
    double radiance = airs_planck_radiance(AIRS_BANDS[1], 250.0);
    EXPECT_NEAR(apply_calibration2(radiance), 250.0, 1e-3);
    // For AIRS a negative layer means the selected channel, not layer 0 as with ordinary
    // coefficients.
    EXPECT_NEAR(apply_calibration_simple(-1, radiance), 250.0, 1e-3);
    EXPECT_NEAR(apply_calibration_simple2(1, radiance), 250.0, 1e-3);
    EXPECT_NEAR(apply_calibration_invers(250.0), radiance, radiance * 1e-6);
    // Channel 1 is 649.548 cm-1: 47.331703 reads as 220 K.
    EXPECT_NEAR(apply_calibration_simple2(0, 47.331703), 220.0, 1e-4);
    // A channel outside the table leaves the value alone.
    EXPECT_EQ(apply_calibration_simple2(-1, 5.0), 5.0);
    // Valid channels run from 0 to the count minus one, so the count itself is already outside.
    EXPECT_EQ(apply_calibration_simple2(AIRS_CHANNEL_COUNT, 5.0), 5.0);
}

TEST(Planck, TemperatureAndRadianceAreInverses) {
    const double wavenumbers[] = {650.0, 900.0, 2500.0};
    const double temperatures[] = {200.0, 288.15, 320.0};
    for (double v : wavenumbers)
        for (double t : temperatures) {
            double r = airs_planck_radiance(v, t);
            EXPECT_GT(r, 0.0);
            // The radiance is narrowed to float before the way back, so the temperature returns
            // only to within 1e-3 K.
            EXPECT_NEAR(airs_planck_temperature(v, float(r)), t, 1e-3) << v << " " << t;
        }
    // 900 cm-1 (11.1 um) at 300 K: 9.52 W m-2 sr-1 um-1, that is 117.5 mW m-2 sr-1 (cm-1)-1.
    EXPECT_NEAR(airs_planck_radiance(900.0, 300.0), 117.5, 0.2);
}

}  // namespace
