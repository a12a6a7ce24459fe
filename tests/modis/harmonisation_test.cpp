// Brightness harmonisation of mosaic seams on hand-made overlap boxes: edge detection and
// straightening, the measured gains, the ramp, the log and override files, and the box
// loads and write-backs of plane files and HDF mosaics.
#include <hdf/mfhdf.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "granule_fixture.h"
#include "hdf/hdf.h"
#include "modis/harmonisation.h"
#include "modis/modis.h"
#include "modis/mosaic.h"
#include "support/test_env.h"

using namespace gryvane_test;
using modis_test::stdout_of;

namespace {

constexpr int BW = 200, BH = 40;
constexpr uint8_t BG = 0;

struct Rgb {
    uint8_t r, g, b;
};

// A 200 x 40 box: before the update the mosaic holds `mosaic` from each row's edge column
// rightwards; the granule covers the whole box with `granule`, so after the update the
// left part holds the granule and the right part keeps the mosaic (the granule's values
// there went to the new-value buffers).
class Harmonisation : public ::testing::Test {
protected:
    void SetUp() override {
        std::snprintf(HDFFileName, sizeof HDFFileName, "%s", "/data/in/gran.hdf");
        LIGHTNING.on = 1;
        LIGHTNING.found = 1;
        LIGHTNING.width = BW;
        LIGHTNING.height = BH;
        LIGHTNING.firstRow = 0;
        LIGHTNING.endRow = BH;
        LIGHTNING.firstColumn = 0;
        LIGHTNING.endColumn = BW;
        LIGHTNING.borderwidth = 50;
        RECORDNB = 1;
        ATMCOR.workLat = ATMCOR.srcLat = ATMCOR.fileLat = nullptr;
    }
    void TearDown() override {
        CLEAR_LIGHTNING();
        ATMCOR.fileLat = ATMCOR.fileLon = nullptr;
    }

    void fill(const std::vector<int> &edges, Rgb mosaic, Rgb granule, bool granuleOnData = true) {
        CREATE_LIGHTNING_BUFFERS(BG);
        ASSERT_NE(LIGHTNING.newValues[2], nullptr);
        const uint8_t m[3] = {mosaic.r, mosaic.g, mosaic.b};
        const uint8_t g[3] = {granule.r, granule.g, granule.b};
        for (int r = 0; r < BH; r++)
            for (int c = 0; c < BW; c++) {
                const size_t p = size_t(r) * BW + c;
                const bool data = c >= edges[size_t(r)];
                for (int k = 0; k < 3; k++) {
                    LIGHTNING.before[k][p] = data ? m[k] : BG;
                    LIGHTNING.after[k][p] = data ? m[k] : g[k];
                    if (data && granuleOnData) LIGHTNING.newValues[k][p] = g[k];
                }
            }
    }

    // Geolocation whose middle column runs north to south with the longitude rising
    // (tilt) or falling (no tilt).
    void set_tilt(bool tilt) {
        lat_ = {50, 50, 50, 40, 40, 40};
        lon_ = tilt ? std::vector<float>{0, 0, 0, 5, 5, 5} : std::vector<float>{5, 5, 5, 0, 0, 0};
        ATMCOR.fileLat = lat_.data();
        ATMCOR.fileLon = lon_.data();
        ATMCOR.fileGeoWidth = 3;
        ATMCOR.fileGeoHeight = 2;
    }

    static Rgb after(int r, int c) {
        const size_t p = size_t(r) * BW + c;
        return {LIGHTNING.after[0][p], LIGHTNING.after[1][p], LIGHTNING.after[2][p]};
    }

    std::vector<float> lat_, lon_;
};

// Value of the ramp at distance k from the ramp's start for a granule/mosaic mean ratio:
// from the granule's own value towards value / ratio (the mosaic's level) at the edge.
int ramp(int value, int k, double ratio, int length = 50) {
    return int(value * (1 - k * (1 - 1 / ratio) / length));
}

TEST(HarmonisationRules, SaturatedPrimariesAreRefused) {
    const struct {
        int r, g, b, expected;
    } cases[] = {{201, 59, 59, 0}, {59, 201, 0, 0}, {0, 0, 255, 0},  {200, 59, 59, 1},
                 {201, 60, 59, 1}, {201, 201, 0, 1}, {100, 100, 100, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
        EXPECT_EQ(one_color_test(c.r, c.g, c.b), c.expected);
    }
}

TEST(HarmonisationRules, MissingEdgesTakeTheStraightLineFit) {
    // edge = 100 + 2 * coordinate on rows 1 and 3; rows 0, 2, 4 are filled from the fit.
    int edge[5] = {-1, 108, -1, 104, -1};
    const int coord[5] = {5, 4, 3, 2, 1};
    completeBDR(5, edge, coord);
    EXPECT_EQ(std::vector<int>(edge, edge + 5), (std::vector<int>{110, 108, 106, 104, 102}));
    int single[3] = {-1, 50, -1};
    const int coord3[3] = {3, 2, 1};
    completeBDR(3, single, coord3);
    EXPECT_EQ(std::vector<int>(single, single + 3), (std::vector<int>{-1, 50, -1}));
}

TEST(HarmonisationRules, BuffersFollowTheBoxAndNewValuesStartAsBackground) {
    LIGHTNING.width = 7;
    LIGHTNING.height = 3;
    CREATE_LIGHTNING_BUFFERS(0x1ff);
    for (int c = 0; c < 3; c++) {
        ASSERT_NE(LIGHTNING.before[c], nullptr);
        ASSERT_NE(LIGHTNING.after[c], nullptr);
        for (int p = 0; p < 21; p++) EXPECT_EQ(LIGHTNING.newValues[c][p], 0xff);
    }
    CLEAR_LIGHTNING();
    for (int c = 0; c < 3; c++) EXPECT_EQ(LIGHTNING.before[c], nullptr);
    // Without buffers nothing is measured and nothing is logged.
    LIGHTNING.width = BW;
    LIGHTNING.height = BH;
    EXPECT_EQ(COMPUTE_LIGHTNING(0), 0);
    EXPECT_FALSE(file_exists("BorderLightning.out"));
}

TEST_F(Harmonisation, StraightEdgeRampsTheNewPixelsLeftOfTheEdge) {
    fill(std::vector<int>(BH, 120), {100, 100, 100}, {150, 150, 150});
    const std::string out = stdout_of([] { EXPECT_EQ(COMPUTE_LIGHTNING(BG), 1); });
    EXPECT_EQ(out, "DONE 1 IMAGEOLD.R 40 width 200 height LIGHTNING.borderwidth 50\n");
    for (int r : {0, 17, 39}) {
        SCOPED_TRACE(r);
        EXPECT_EQ(after(r, 69).r, 150);  // outside the border width
        for (int k : {0, 1, 25, 49}) EXPECT_EQ(after(r, 70 + k).g, ramp(150, k, 1.5));
        EXPECT_EQ(after(r, 120).b, 100);  // held data before: never changed
    }
    EXPECT_EQ(read_file("BorderLightning.out"),
              "1 gran.hdf 1   0.01 0.01 0.01  150 150 150   100 100 100\n");
    EXPECT_EQ(RECORDNB, 2);
}

// Means far apart: the pixels beside the edge come close to the mosaic's level and never
// fall below both the granule and the mosaic.
TEST_F(Harmonisation, RampEndsAtTheMosaicLevelWhenTheMeansDifferMuch) {
    fill(std::vector<int>(BH, 120), {110, 90, 90}, {187, 150, 150});
    stdout_of([] { EXPECT_EQ(COMPUTE_LIGHTNING(BG), 1); });
    for (int col = 70; col < 120; col++) {
        const int v = after(9, col).r;
        EXPECT_GE(v, 110) << col;
        EXPECT_LE(v, 187) << col;
    }
    EXPECT_NEAR(after(9, 119).r, 110, 2);
    EXPECT_NEAR(after(9, 119).g, 90, 2);
    EXPECT_EQ(after(9, 70).b, 150);
}

// Edge lines of different shapes, with and without tilt: the rows that end up adjusted
// and the edge column each of them uses.
TEST_F(Harmonisation, EdgeShapesAreStraightenedBeforeTheRamp) {
    std::vector<int> straight(BH, 120), falling(BH), rising(BH), jump(BH, 120);
    for (int r = 0; r < BH; r++) {
        falling[size_t(r)] = 140 - r;
        rising[size_t(r)] = 100 + r;
    }
    jump[20] = 60;
    const struct {
        const char *name;
        const std::vector<int> &edges;
        bool tilt;
        int result;
        std::vector<int> rampEdge;  // edge the ramp uses per row; empty: nothing changes
    } cases[] = {
        {"falling, no tilt", falling, false, 1, falling},
        {"rising, no tilt: every step runs against the direction", rising, false, 0, {}},
        {"rising, tilt", rising, true, 1, rising},
        {"a jump row takes the line of the others", jump, false, 1, straight},
        {"a jump row with tilt", jump, true, 1, straight},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        set_tilt(c.tilt);
        fill(c.edges, {100, 100, 100}, {150, 150, 150});
        int result = -1;
        stdout_of([&] { result = COMPUTE_LIGHTNING(BG); });
        EXPECT_EQ(result, c.result);
        for (int r = 0; r < BH; r++) {
            const int own = c.edges[size_t(r)];
            for (int col = 0; col < own; col++) {
                int expected = 150;
                if (!c.rampEdge.empty()) {
                    const int e = c.rampEdge[size_t(r)], start = e - 50;
                    if (col >= start && col < e) expected = ramp(150, col - start, 1.5);
                }
                if (after(r, col).r != expected) {
                    ADD_FAILURE() << "row " << r << " column " << col << ": "
                                  << int(after(r, col).r) << " expected " << expected;
                    break;
                }
            }
        }
    }
    // One log line per harmonised update.
    EXPECT_EQ(RECORDNB, 6);
}

TEST_F(Harmonisation, SaturatedPrimaryKeepsItsUnadjustedValue) {
    fill(std::vector<int>(BH, 120), {150, 30, 30}, {250, 40, 40});
    stdout_of([] { EXPECT_EQ(COMPUTE_LIGHTNING(BG), 1); });
    const Rgb kept = after(5, 71);  // 248, 39, 39 would be a saturated red
    EXPECT_EQ(kept.r, 250);
    EXPECT_EQ(kept.g, 40);
    const Rgb ramped = after(5, 119);
    EXPECT_EQ(ramped.r, ramp(250, 49, 250.0 / 150));
    EXPECT_EQ(ramped.g, ramp(40, 49, 40.0 / 30));
}

TEST_F(Harmonisation, NoGranuleOnDataLogsZerosUnlessAnOverrideMatches) {
    fill(std::vector<int>(BH, 120), {100, 100, 100}, {150, 150, 150}, false);
    std::string out = stdout_of([] { EXPECT_EQ(COMPUTE_LIGHTNING(BG), 0); });
    EXPECT_EQ(out, "DONE 0 IMAGEOLD.R 40 width 200 height LIGHTNING.borderwidth 50\n");
    EXPECT_EQ(after(3, 100).r, 150);
    EXPECT_EQ(read_file("BorderLightning.out"), "1 gran.hdf 1   0 0 0  0 0 0   0 0 0\n");

    // Another file first, then this one under another directory: its values are used.
    const std::string longName = "/" + std::string(300, 'd') + "/gran.hdf";
    write_file("BorderLightning.in",
               "3 other.hdf 1 0.5 0.5 0.5 1 1 1 2 2 2\n"
               "9 " + longName + " 1 0.01 0.01 0.01 150 150 150 100 100 100\n");
    fill(std::vector<int>(BH, 120), {100, 100, 100}, {150, 150, 150}, false);
    out = stdout_of([] { EXPECT_EQ(COMPUTE_LIGHTNING(BG), 1); });
    EXPECT_EQ(out, "BorderLightning FOUNDED: " + longName +
                       "\nDONE 1 IMAGEOLD.R 40 width 200 height LIGHTNING.borderwidth 50\n");
    EXPECT_EQ(after(3, 95).r, ramp(150, 25, 1.5));
    EXPECT_EQ(RECORDNB, 3);
}

TEST_F(Harmonisation, BoxIsLoadedFromAndMergedIntoPlaneFiles) {
    const int W = 10, H = 6;
    LIGHTNING.firstRow = 2;
    LIGHTNING.height = 3;
    LIGHTNING.endRow = 5;
    LIGHTNING.firstColumn = 4;
    LIGHTNING.width = 5;
    LIGHTNING.endColumn = 9;
    for (char colour : {'R', 'G', 'B'}) {
        std::string plane(size_t(W * H), '\0');
        for (int p = 0; p < W * H; p++) plane[size_t(p)] = char(p + (colour - 'A'));
        write_file(std::string("mos.") + colour, plane);
    }
    CREATE_LIGHTNING_BUFFERS(0);
    LOAD_LIGHTNING(0, "mos.R", W, H);
    LOAD_LIGHTNING(1, "mos.B", W, H);
    EXPECT_EQ(LIGHTNING.before[0][0], 2 * W + 4 + ('R' - 'A'));
    EXPECT_EQ(LIGHTNING.before[2][2 * 5 + 4], 4 * W + 8 + ('B' - 'A'));
    EXPECT_EQ(LIGHTNING.after[1][7], 3 * W + 6 + ('G' - 'A'));
    for (int c = 0; c < 3; c++) std::memset(LIGHTNING.after[c], 200 + c, 15);
    MERGE_LIGHTNING("mos.G", W, H);
    const std::string g = read_file("mos.G");
    ASSERT_EQ(g.size(), size_t(W * H));
    for (int p = 0; p < W * H; p++) {
        const int r = p / W, c = p % W;
        const bool inBox = r >= 2 && r < 5 && c >= 4 && c < 9;
        EXPECT_EQ(uint8_t(g[size_t(p)]), inBox ? 201 : uint8_t(p + ('G' - 'A'))) << p;
    }
    // Nothing happens while no box is found.
    LIGHTNING.found = 0;
    std::memset(LIGHTNING.after[0], 9, 15);
    MERGE_LIGHTNING("mos.R", W, H);
    EXPECT_EQ(uint8_t(read_file("mos.R")[24]), 200);
}

TEST_F(Harmonisation, BoxIsLoadedFromAndMergedIntoHdfColourDataSets) {
    const int W = 8, H = 5;
    const std::string path = "mosaic.hdf";
    int32 sd = SDstart(path.c_str(), DFACC_CREATE);
    ASSERT_NE(sd, -1);
    for (int c = 0; c < 3; c++) {
        char name[256];
        set_sds_outputlabel(name, "my label", c);
        int32 dims[2] = {H, W};
        const int32 sds = SDcreate(sd, name, DFNT_UINT8, 2, dims);
        std::vector<uint8_t> v(size_t(W * H));
        for (int p = 0; p < W * H; p++) v[size_t(p)] = uint8_t(p + 100 * c);
        int32 start[2] = {0, 0};
        SDwritedata(sds, start, nullptr, dims, v.data());
        SDendaccess(sds);
    }
    SDend(sd);
    LIGHTNING.firstRow = 1;
    LIGHTNING.height = 2;
    LIGHTNING.firstColumn = 3;
    LIGHTNING.width = 4;
    CREATE_LIGHTNING_BUFFERS(0);
    LOAD_LIGHTNING_HDF(1, path.c_str(), "my label", W, H);
    EXPECT_EQ(LIGHTNING.after[0][0], 1 * W + 3);
    EXPECT_EQ(LIGHTNING.after[2][7], 2 * W + 6 + 200);
    for (int c = 0; c < 3; c++) std::memset(LIGHTNING.after[c], 7 + c, 8);
    MERGE_LIGHTNING_HDF(path.c_str(), "my label", W, H);
    sd = SDstart(path.c_str(), DFACC_READ);
    const int32 sds = SDselect(sd, SDnametoindex(sd, "(Green)_my_label"));
    std::vector<uint8_t> v(size_t(W * H));
    int32 start[2] = {0, 0}, edges[2] = {H, W};
    ASSERT_NE(SDreaddata(sds, start, nullptr, edges, v.data()), -1);
    SDendaccess(sds);
    SDend(sd);
    EXPECT_EQ(v[size_t(1 * W + 3)], 8);
    EXPECT_EQ(v[size_t(2 * W + 6)], 8);
    EXPECT_EQ(v[size_t(2 * W + 7)], uint8_t(2 * W + 7 + 100));
    EXPECT_EQ(v[size_t(0 * W + 3)], uint8_t(3 + 100));
    // A label whose data sets are missing stops with the selection message.
    const std::string out =
        stdout_of([&] { LOAD_LIGHTNING_HDF(0, path.c_str(), "nothing", W, H); });
    EXPECT_EQ(out, "Error:  in selecting sds -1\n");
}

}  // namespace
