/*
 * Builds images with known runs of equal pixels, lets the mask detection work on them and reads
 * the outcome back from the mask slots of the global CONVERT record. Some tests go through
 * HDF_mask_create, others call AddFillMask, Compute_stats or Compute_mask32b directly to pin down
 * one stage. Detected values are expected in ascending order, while a fill value from HDFUNDEF
 * goes to slot 0 whatever its size. The fixture resets these globals before each test, and a test
 * that runs a second scenario calls init_CONVERT itself.
 */
#include "fixtures.h"

#include "hdf/number_types.h"

#include <cmath>

namespace {

using namespace imageview_test;

class MaskDetect : public ConversionState {
protected:
    // Reads up to the first slot that is off, so a value behind a gap would not show up.
    std::vector<double> slot_values() const {
        std::vector<double> v;
        for (int i = 0; i < 14 && CONVERT.mask_on[i]; ++i) v.push_back(CONVERT.mask_value[i]);
        return v;
    }
};

TEST_F(MaskDetect, ConstantImageBecomesSlotZeroMagenta) {
    std::vector<int16_t> img(100, 42);
    HDF_mask_create(img.data(), 22, 10, 10);
    EXPECT_EQ(slot_values(), std::vector<double>{42});
    EXPECT_EQ(CONVERT.mask_color[0], 0);
    EXPECT_STREQ(CONVERT.mask_color_name[CONVERT.mask_color[0]], "Magenta");
    EXPECT_FLOAT_EQ(CONVERT.mask_share[0], 100.0f);
    EXPECT_EQ(CONVERT.masks_done, 1);
}

TEST_F(MaskDetect, HeaviestRunsSortedByValue) {
    // Runs of 30 x 7, 60 x 3 and 15 x 9 separated by distinct values.
    std::vector<uint16_t> img;
    uint16_t noise = 1000;
    // The separator after each run is new each time, so runs cannot join and no separator repeats.
    auto run = [&](uint16_t v, int n) { img.insert(img.end(), n, v); img.push_back(noise++); };
    run(7, 30);
    run(3, 60);
    run(9, 15);
    HDF_mask_create(img.data(), 23, static_cast<int>(img.size()), 1);
    EXPECT_EQ(slot_values(), (std::vector<double>{3, 7, 9}));
    // 30 + 60 + 15 pixels and 3 separators make 108, so the value 3 in slot 0 has 6000 / 108,
    // about 55.6 percent.
    const double n = static_cast<double>(img.size());
    EXPECT_FLOAT_EQ(CONVERT.mask_share[0], static_cast<float>(60 * 100 / n));
    EXPECT_FLOAT_EQ(CONVERT.mask_share[2], static_cast<float>(15 * 100 / n));
}

TEST_F(MaskDetect, OnlyTheFourteenHeaviestAreKept) {
    std::vector<int32_t> img;
    for (int v = 0; v < 20; ++v) {
        img.insert(img.end(), 12 * (v + 1), 100 - v);  // lighter runs for larger values
        img.push_back(-1 - v);
    }
    HDF_mask_create(img.data(), 24, static_cast<int>(img.size()), 1);
    std::vector<double> want;
    // Value 100 has 12 pixels and value 81 has 240, so the fourteen heaviest are 81 to 94.
    for (int v = 100 - 19; v <= 100 - 6; ++v) want.push_back(v);
    EXPECT_EQ(slot_values(), want);
}

TEST_F(MaskDetect, LargeImagesAreSampled) {
    // 2,000,000 pixels: step 5, a value credited 15 per three equal samples.
    std::vector<uint8_t> img(2000000);
    // Samples 5 apart differ by 5 modulo 251, so two neighbouring samples are equal only inside
    // the block of 77.
    for (size_t i = 0; i < img.size(); ++i) img[i] = static_cast<uint8_t>(i % 251);
    for (size_t i = 500000; i < 500000 + 20; ++i) img[i] = 77;  // samples 100000..100003
    HDF_mask_create(img.data(), 21, 2000, 1000);
    EXPECT_EQ(slot_values(), std::vector<double>{77});
    // Shares count samples, each weighing the step.
    const int samples = 4 + static_cast<int>(2000000 / 5 / 251);
    // The count is 4 + 1593 = 1597 samples, about 0.399 percent. One sample weighs 0.00025, so the
    // tolerance absorbs the rounded-down division.
    EXPECT_NEAR(CONVERT.mask_share[0], samples * 5 * 100.0 / 2000000, 1e-3);
}

TEST_F(MaskDetect, VeryLargeImageWeighsEachSampleByTheStep) {
    // 11,000,000 pixels: step 27, threshold 1; 407,408 samples of 27 pixels each.
    std::vector<uint8_t> img(11000000, 3);
    HDF_mask_create(img.data(), 21, 11000, 1000);
    EXPECT_EQ(slot_values(), std::vector<double>{3});
    // The last sample weighs a full 27 although 11 pixels remain: 407,408 * 27 = 11,000,016, so
    // the expected share lies just above 100.
    EXPECT_FLOAT_EQ(CONVERT.mask_share[0], static_cast<float>(407408.0 * 27 * 100 / 11000000));
}

TEST_F(MaskDetect, NoRunLeavesSlotsAndAddsTheFillValue) {
    std::vector<float> img;
    for (int i = 0; i < 300; ++i) img.push_back(static_cast<float>(i));
    set_masks({5, 6});
    // HDFUNDEF still has the fixture's 3.4028235e38 here, and no slot is added for it.
    HDF_mask_create(img.data(), 5, 300, 1);
    EXPECT_EQ(slot_values(), (std::vector<double>{5, 6}));
    init_CONVERT();
    HDFUNDEF = -3.5f;
    HDF_mask_create(img.data(), 5, 300, 1);
    EXPECT_EQ(slot_values(), std::vector<double>{-3.5});
    EXPECT_EQ(CONVERT.mask_share[0], 0.0f);
}

TEST_F(MaskDetect, FillValueAlreadyDetectedSwapsIntoSlotZero) {
    set_masks({1, 2, 3, 40});
    for (int i = 0; i < 14; ++i) CONVERT.mask_color[i] = i;
    HDFUNDEF = 40.0f;
    AddFillMask();
    // A swap, not a shift: 1 moves to slot 3 and the list is no longer in ascending order.
    EXPECT_EQ(slot_values(), (std::vector<double>{40, 2, 3, 1}));
    EXPECT_EQ(CONVERT.mask_color[0], 0);
    EXPECT_EQ(CONVERT.mask_color[3], 3);
}

TEST_F(MaskDetect, NewFillValueShiftsSlotsAndDropsTheLast) {
    for (int i = 0; i < 14; ++i) set_masks({});
    for (int i = 0; i < 14; ++i) {
        CONVERT.mask_on[i] = 1;
        CONVERT.mask_value[i] = 100 + i;
    }
    HDFUNDEF = -1.0f;
    AddFillMask();
    std::vector<double> want = {-1};
    for (int i = 0; i < 13; ++i) want.push_back(100 + i);
    EXPECT_EQ(slot_values(), want);
    // Colours belong to the slot, not the value: 100 moves to slot 1 and takes colour 1.
    for (int i = 0; i < 14; ++i) EXPECT_EQ(CONVERT.mask_color[i], i);
}

TEST_F(MaskDetect, TypedListSurvivesButFillAndSharesFollow) {
    std::vector<int16_t> img(100, 42);
    img[0] = 9;
    CONVERT.user_masks = 1;
    CONVERT.masks_done = 1;
    set_masks({9});
    HDFUNDEF = 42.0f;
    HDF_mask_create(img.data(), 22, 100, 1);
    // 9 occurs in a single pixel, so its slot shows that the list was kept rather than detected
    // anew.
    EXPECT_EQ(slot_values(), (std::vector<double>{42, 9}));
    EXPECT_FLOAT_EQ(CONVERT.mask_share[0], 99.0f);
    EXPECT_FLOAT_EQ(CONVERT.mask_share[1], 1.0f);
}

// Raw pixel bytes in memory order; the type alone decides how they split into values.
struct ShareCase {
    int type;
    std::vector<uint8_t> bytes;
    double mask;
    float share;
};

TEST_F(MaskDetect, SharesCompareInTheDataType) {
    const float big = 1e12f;
    std::vector<uint8_t> fbytes(8);
    const float fvals[2] = {0.1f, 2.0f};
    std::memcpy(fbytes.data(), fvals, 8);
    // The double 0.1 differs from 0.1f widened to double, so both float cases match only if the
    // comparison is made in single precision.
    const ShareCase cases[] = {
        {hdf_nt::INT8, {0xFF, 0x00, 0xFF, 0x01}, -1.0, 50.0f},          // signed bytes
        {hdf_nt::UINT8, {0xFF, 0x00, 0xFF, 0x01}, 255.0, 50.0f},        // unsigned bytes
        {hdf_nt::UINT8, {0xFF, 0x00, 0xFF, 0x01}, -1.0, 50.0f},         // -1 narrows to 0xFF
        {hdf_nt::FLOAT32, fbytes, static_cast<double>(0.1f), 50.0f},  // a float mask held widened
        {hdf_nt::FLOAT32, fbytes, 0.1, 50.0f},  // rounded to single precision first
        {hdf_nt::INT16, {0x01, 0x00, 0x02, 0x00}, big, 0.0f},  // out of range: defined, no match
    };
    for (const ShareCase &c : cases) {
        SCOPED_TRACE(c.type);
        // Clears the slots and shares of the previous case.
        init_CONVERT();
        set_masks({c.mask});
        const int width = hdf_nt::value_bytes(c.type);
        Compute_stats(c.bytes.data(), static_cast<long>(c.bytes.size() / width), c.type);
        EXPECT_FLOAT_EQ(CONVERT.mask_share[0], c.share);
    }
}

TEST_F(MaskDetect, The257thRunValueIsLost) {
    std::vector<int32_t> img;
    // Run values are even and separators odd, so the two never coincide.
    for (int v = 0; v < 256; ++v) {
        img.insert(img.end(), 12, v * 2);
        img.push_back(v * 2 + 1);
    }
    // The 257th run value has by far the longest runs, yet the table of 256 is full.
    img.insert(img.end(), 2000, 99999);
    Compute_mask32b(img.data(), static_cast<long>(img.size()));
    // Equal credits keep their order; the first 14 values found are kept.
    std::vector<double> want;
    for (int v = 0; v < 14; ++v) want.push_back(v * 2);
    EXPECT_EQ(slot_values(), want);
}

TEST_F(MaskDetect, FloatCandidatesOfLargeIntegersMerge) {
    std::vector<int32_t> img;
    // A float has 24 significant bits, so 16777217 is not representable. The 0 keeps the two runs
    // apart, yet they must end in one slot.
    img.insert(img.end(), 12, 16777217);  // rounds to 16777216 as a float
    img.push_back(0);
    img.insert(img.end(), 12, 16777216);
    Compute_mask32b(img.data(), static_cast<long>(img.size()));
    EXPECT_EQ(slot_values(), std::vector<double>{16777216});
}

}  // namespace
