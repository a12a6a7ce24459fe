// Band readers of the swath surface-reflectance product: plan and box layouts, value
// limits, the pixel filter, the scaled byte reader and the 250 m sharpened channels.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "granule_fixture.h"
#include "hdf/hdf.h"
#include "imageview/pixel_filter.h"
#include "modis/modis.h"
#include "modis/sr_read.h"
#include "plot/plot.h"
#include "support/test_env.h"

using modis_test::GranuleTest;
using modis_test::clear_plan;
using modis_test::set_drop_mask;
using modis_test::set_plan;
using modis_test::stdout_of;

namespace {

class SrRead : public GranuleTest {
protected:
    void SetUp() override {
        GranuleTest::SetUp();
        BILINPIXEL.active = 0;
    }
    void TearDown() override {
        clear_plan();
        std::free(PIXELFILTER.filter_mask);
        PIXELFILTER.filter_mask = nullptr;
        BILINPIXEL = BilinearPixelState{};
        BIGPREV.zoom_x0 = BIGPREV.zoom_x1 = BIGPREV.zoom_y0 = BIGPREV.zoom_y1 = 0;
        SDEND_ALL();
        GranuleTest::TearDown();
    }
    static std::string write(const std::vector<gryvane_test::HdfDataSet> &sets) {
        const std::string file = path("swath.hdf");
        gryvane_test::write_sds_file(file, sets);
        return file;
    }
    static gryvane_test::HdfDataSet band(const std::string &name, int w, int h,
                                         const std::vector<int16_t> &v) {
        gryvane_test::HdfDataSet d = gryvane_test::data_set(name, 22, {h, w});
        d.values = gryvane_test::bytes_of(v);
        return d;
    }
};

// 6 x 4 band: value 10 r + c, with the limits' cases at (1, 1), (1, 2), (2, 2).
std::vector<int16_t> band6x4() {
    std::vector<int16_t> v(24);
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 6; c++) v[size_t(r) * 6 + c] = int16_t(10 * r + c);
    v[1 * 6 + 1] = -32768;
    v[1 * 6 + 2] = 32767;
    v[2 * 6 + 2] = -32700;
    return v;
}

TEST_F(SrRead, PlanReaderLimitsFiltersAndSkipsUnusedRows) {
    const std::string file = write({band("Other band", 6, 4, std::vector<int16_t>(24, 7)),
                                    band("500m Surface Reflectance Band 1", 6, 4, band6x4())});
    const int32_t sd = SDSTART(file.c_str(), 1);
    ASSERT_NE(sd, -1);
    // Rows 0 and 2 unused; row 1 columns 0-5, row 3 columns 2-6 (5 values).
    set_plan(4, {{1, 0, 6}, {3, 1, 5}});
    set_drop_mask(6, 4, {{3, 4}});
    int16_t *buffer = nullptr;
    int32_t w = 0, h = 0;
    ASSERT_EQ(get_simpleszacorslice16bcrop(sd, "500M SURFACE REFLECTANCE BAND 1", 1, &buffer, &w,
                                           &h),
              1);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 4);
    const std::vector<int16_t> want = {10, -32700, 32700, 13, 14, 15, 31, 32, 33, 0, 35};
    EXPECT_EQ(std::vector<int16_t>(buffer, buffer + 11), want);

    // A plan whose run passes the band's right edge is refused before anything is read.
    set_plan(4, {{1, 3, 6}});
    EXPECT_EQ(get_simpleszacorslice16bcrop(sd, "500m Surface Reflectance Band 1", 1, &buffer,
                                           &w, &h),
              0);
    // So is a plan made for another number of rows, and an absent band says nothing.
    set_plan(5, {{1, 0, 6}});
    EXPECT_EQ(get_simpleszacorslice16bcrop(sd, "500m Surface Reflectance Band 1", 1, &buffer,
                                           &w, &h),
              0);
    const std::string out = stdout_of([&] {
        EXPECT_EQ(get_simpleszacorslice16bcrop(sd, "1km Surface Reflectance Band 1", 1, &buffer,
                                               &w, &h),
                  0);
    });
    EXPECT_TRUE(out.empty()) << out;
    std::free(buffer);
}

TEST_F(SrRead, BoxReaderLeavesCellsPastTheBandZero) {
    const std::string file = write({band("500m Surface Reflectance Band 1", 6, 4, band6x4())});
    const int32_t sd = SDSTART(file.c_str(), 1);
    BilinearPixelState &b = BILINPIXEL;
    b.active = 1;
    b.winFirstRow = 2, b.winFirstCol = 3, b.winRows = 3, b.winColumns = 4;
    int16_t *buffer = nullptr;
    int32_t w = 0, h = 0;
    ASSERT_EQ(get_simpleszacorslice16bcrop(sd, "500m Surface Reflectance Band 1", 1, &buffer, &w,
                                           &h),
              1);
    const std::vector<int16_t> want = {23, 24, 25, 0, 33, 34, 35, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<int16_t>(buffer, buffer + 12), want);
    // A box starting right of the band is refused.
    b.winFirstCol = 6;
    EXPECT_EQ(get_simpleszacorslice16bcrop(sd, "500m Surface Reflectance Band 1", 1, &buffer, &w,
                                           &h),
              0);
    std::free(buffer);
}

TEST_F(SrRead, ScaledReaderStretchesLinearlyToBytes) {
    const std::vector<int16_t> v = {1500, 2999, 3000, 0, -20, 4000};
    const std::string file = write({band("BAND20ALBEDO", 6, 1, v)});
    const int32_t sd = SDSTART(file.c_str(), 1);
    set_plan(1, {{0, 0, 6}});
    BILINPIXEL.active = 1;  // ignored: the plan is followed
    uint8_t *bytes = nullptr;
    int32_t w = 0, h = 0;
    ASSERT_EQ(get_simpleszacorsliceautoscalecrop(sd, 1, "BAND20ALBEDO", 1, &bytes, &w, &h,
                                                 256.0 / 3000.0, 0.0f),
              1);
    EXPECT_EQ(std::vector<int>(bytes, bytes + 6), (std::vector<int>{128, 255, 255, 0, 0, 255}));
    std::free(bytes);
    // A negative offset lifts a dropped pixel above 0.
    set_drop_mask(6, 1, {{0, 3}});
    ASSERT_EQ(get_simpleszacorsliceautoscalecrop(sd, 1, "BAND20ALBEDO", 1, &bytes, &w, &h, 1.0,
                                                 -10.0f),
              1);
    EXPECT_EQ(bytes[3], 10);
    std::free(bytes);
}

TEST_F(SrRead, SharpenedValuesFollowTheBandOneRatio) {
    struct Case {
        int16_t b250, b500, x, v;
    } cases[] = {{100, 100, 500, 500},     {200, 100, 500, 1000}, {0, 100, 500, 0},
                 {100, 0, 500, 32700},     {100, 0, -500, -32700}, {0, 0, 500, 0},
                 {20000, 100, 500, 32700}, {100, 0, 0, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(gryvane::sharpen_value(c.b250, c.b500, c.x), c.v)
            << c.b250 << " " << c.b500 << " " << c.x;
}

// 250 m band 1 of 8 x 4, 500 m bands of 4 x 2: an odd segment start pairs its columns
// from its own first column.
class Sr250 : public SrRead {
protected:
    std::string write250(bool withBlue = true) {
        std::vector<int16_t> b250(32), b500(8, 100), green(8), blue(8);
        for (int i = 0; i < 32; i++) b250[size_t(i)] = int16_t(200);
        for (int i = 0; i < 8; i++) green[size_t(i)] = int16_t(10 * (i + 1));
        for (int i = 0; i < 8; i++) blue[size_t(i)] = int16_t(-5 * (i + 1));
        std::vector<gryvane_test::HdfDataSet> sets = {
            band("250m Surface Reflectance Band 1", 8, 4, b250),
            band("500m Surface Reflectance Band 1", 4, 2, b500),
            band("500m Surface Reflectance Band 4", 4, 2, green)};
        if (withBlue) sets.push_back(band("500m Surface Reflectance Band 3", 4, 2, blue));
        return write(sets);
    }
};

TEST_F(Sr250, PlanSegmentsPairFromTheirFirstColumn) {
    const int32_t sd = SDSTART(write250().c_str(), 1);
    // Row 1 columns 3-6: pairs (3,4) and (5,6) take 500 m columns 1 and 2 of row 0.
    // Row 2 columns 7-7: one column at the right edge.
    set_plan(4, {{1, 3, 4}, {2, 7, 1}});
    int16_t *buffer = nullptr;
    int32_t w = 0, h = 0;
    ASSERT_EQ(get_simpleszacorslice16b250crop(1, sd, &buffer, &w, &h), 1);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 4);
    // Green doubled by band 1 (200 at 250 m over 100 at 500 m).
    EXPECT_EQ(std::vector<int16_t>(buffer, buffer + 5),
              (std::vector<int16_t>{40, 40, 60, 60, 160}));
    ASSERT_EQ(get_simpleszacorslice16b250crop(0, sd, &buffer, &w, &h), 1);
    EXPECT_EQ(std::vector<int16_t>(buffer, buffer + 5), std::vector<int16_t>(5, 200));
    // An odd segment: its last column takes one more 500 m value.
    set_plan(4, {{0, 0, 3}});
    ASSERT_EQ(get_simpleszacorslice16b250crop(2, sd, &buffer, &w, &h), 1);
    EXPECT_EQ(std::vector<int16_t>(buffer, buffer + 3), (std::vector<int16_t>{-10, -10, -20}));
    std::free(buffer);
}

TEST_F(Sr250, UnprojectedPicturePairsByTheAbsoluteColumn) {
    const int32_t sd = SDSTART(write250().c_str(), 1);
    TOWOMOD.requestedWidth = 5, TOWOMOD.requestedHeight = 3;
    void *buffer = nullptr;
    int32_t w = 0, h = 0, nt = 0, vs = 0;
    // One output pixel per 250 m pixel from column 3, row 2 of the zoom box, ... none set:
    // columns 0-4, rows 0-2.
    ASSERT_EQ(get_sdsslicesubsetbyname250mod09(1, sd, &w, &h, &nt, &vs, &buffer, 1.0, 1.0), 1);
    EXPECT_EQ(vs, 2);
    const int16_t *p = static_cast<int16_t *>(buffer);
    EXPECT_EQ(std::vector<int16_t>(p, p + 5), (std::vector<int16_t>{20, 20, 40, 40, 60}));
    EXPECT_EQ(std::vector<int16_t>(p + 10, p + 15), (std::vector<int16_t>{100, 100, 120, 120, 140}));
    std::free(buffer);
    buffer = nullptr;
    // Half a step: output rows past the 250 m band stay 0.
    TOWOMOD.requestedWidth = 2, TOWOMOD.requestedHeight = 10;
    ASSERT_EQ(get_sdsslicesubsetbyname250mod09(0, sd, &w, &h, &nt, &vs, &buffer, 1.0, 2.0), 1);
    p = static_cast<int16_t *>(buffer);
    EXPECT_EQ(p[2 * 7], 200);
    EXPECT_EQ(p[2 * 8], 0);
    EXPECT_EQ(p[2 * 9 + 1], 0);
    std::free(buffer);
}

TEST_F(Sr250, EveryChannelNeedsAllFourDataSets) {
    const int32_t sd = SDSTART(write250(false).c_str(), 1);
    set_plan(4, {{1, 0, 8}});
    for (int channel = 0; channel < 3; channel++) {
        int16_t *buffer = nullptr;
        int32_t w = 0, h = 0;
        EXPECT_EQ(get_simpleszacorslice16b250crop(channel, sd, &buffer, &w, &h), 0) << channel;
        EXPECT_EQ(buffer, nullptr);
    }
}

}  // namespace
