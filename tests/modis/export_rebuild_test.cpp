// Export-time rebuild: the builder chosen by window content, product and projection, the
// reprojection and full-image contexts, and data-set slices projected through the maps.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/journal.h"
#include "granule_fixture.h"
#include "imageview/pixel_filter.h"
#include "modis/modis.h"
#include "modis/modis_window.h"
#include "proj/proj.h"

namespace {

// Checks which builder an export calls, what the saved reprojection contexts keep, and how
// data-set slices are projected. The first group of tests turns on call recording, sets the
// globals that steer the choice and compares the recorded calls, so the image file need not exist.
// The context tests fill the global state from one seed, save, overwrite with another seed and
// restore. The slice tests lay a small regular swath into the globals, let a preparing call build
// the index maps, and then compare projected pixels with the cells those maps name.
const char kFile[] = "/nonexistent/MOD021KM.A2024001.1200.hdf";

// Builder calls of the journal (the other services it records left out).
std::vector<std::string> builder_calls() {
    // Order and repeats are kept, so a builder called twice shows up as two entries. No call can
    // match two of the prefixes, hence none is listed double.
    std::vector<std::string> out;
    for (const std::string &c : gryvane::noted_calls())
        for (const char *p : {"build_", "thermal_", "icewater_", "ndvi_"})
            if (c.rfind(p, 0) == 0) out.push_back(c);
    return out;
}

// Recording starts from an empty journal, and the window, zoom and RGB mode globals are put back
// afterwards, because they would otherwise steer the builder choice of later tests.
class ExportRebuild : public modis_test::GranuleTest {
protected:
    void SetUp() override {
        GranuleTest::SetUp();
        gryvane::clear_noted_calls();
        gryvane::record_calls(true);
        MAINUSERWINDOW[0] = 0;
        savedMode_ = RGBSHIFT.mode;
    }
    void TearDown() override {
        gryvane::record_calls(false);
        gryvane::clear_noted_calls();
        MAINUSERWINDOW[0] = 0;
        RGBSHIFT.mode = savedMode_;
        BIGPREV.full_pixmap = 0;
        BIGPREV.zoom_x0 = BIGPREV.zoom_x1 = BIGPREV.zoom_y0 = BIGPREV.zoom_y1 = 0;
        MAINWINDOWTYPE = -1;
        GranuleTest::TearDown();
    }
    // The level-1B geometry of kFile counts as built.
    static void geometry_ready(int product) {
        ATMCOR.productType = product;
        // Without this the choice would stop at the geolocation, which cannot be opened for a file
        // that does not exist; the test without geolocation shows that path.
        set_same_MODIS(kFile);
    }
    int32_t savedMode_ = 0;
};

TEST_F(ExportRebuild, ImageBuilderByContentProductAndProjection) {
    // The argument list the recorded thermal, ice/water and vegetation builders are expected to
    // show, closing bracket included.
    const std::string product = std::string(kFile) + ",set,null,null,0,0)";
    struct Case {
        int type, product, code;
        std::string call;  // empty: nothing is built
    };
    // Columns are window content, product type and projection code. Code 30 selects the RAW
    // variant where one exists: content 2 with product 0 gives thermal_anomalieslevel1b for code
    // 21 and thermal_anomalieslevel1bRAW for code 30. The coarse builder for product 3 is the same
    // for both codes.
    const std::vector<Case> cases = {
        {1, 0, 21, ""},
        {0, 3, 21, "build_modis_RGBSPECFORMATCOARSE"},
        {0, 3, 30, "build_modis_RGBSPECFORMATCOARSE"},
        {0, 5, 30, "build_modis_RGBSPECFORMATMOD09A1"},
        {0, 8, 28, "build_modis_RGBSPECFORMATIDS"},
        {0, 6, 30, "build_modis_RGBSPECFORMATMOD09VRIK"},
        // Level-1B builders are not recorded: nothing is built for the missing file.
        {0, 0, 21, ""},
        {0, 1, 28, ""},
        {0, 0, 30, ""},
        {2, 0, 21, "thermal_anomalieslevel1b(" + product},
        {2, 0, 30, "thermal_anomalieslevel1bRAW(" + product},
        {2, 1, 21, ""},
        {2, 7, 21, "build_modis_rgbMOD09THERMALVRIK(" + product},
        {2, 4, 30, "build_modis_rgbRAWMOD09THERMALVRIK(" + product},
        {3, 0, 28, "thermal_level1b(" + product},
        {3, 0, 30, "thermal_level1bRAW(" + product},
        {3, 1, 28, ""},
        {4, 1, 21, "icewater_level1b(" + product},
        {4, 0, 30, "icewater_level1bRAW(" + product},
        {4, 2, 21, ""},
        {5, 1, 28, "ndvi_level1b(" + product},
        {5, 0, 30, "ndvi_level1bRAW(" + product},
        {5, 6, 21, ""},
        // The user composite refuses a slot without data sets before it reads anything.
        {100, 0, 21, ""},
        {91, 3, 30, ""},
        {6, 0, 21, ""},
        {90, 0, 21, ""},
        {-1, 0, 21, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " product " + std::to_string(c.product) +
                     " code " + std::to_string(c.code));
        geometry_ready(c.product);
        paramsTO.code = c.code;
        // Cleared in each pass, so the count of one below refers to this case alone.
        gryvane::clear_noted_calls();
        unsigned char *image = nullptr;
        int w = -5, h = -5;
        EXPECT_EQ(build_modis_RGBSPECFORMAT(c.type, kFile, &image, &w, &h), 0);
        EXPECT_EQ(image, nullptr);
        const auto calls = builder_calls();
        if (c.call.empty()) {
            // The message part runs only when the check fails, so front() is not reached on an
            // empty list.
            EXPECT_TRUE(calls.empty()) << calls.front();
        } else {
            ASSERT_EQ(calls.size(), 1u);
            // Rows without a bracket name a builder that records just the file, so "(" + kFile +
            // ")" is appended; the others already hold their whole argument list.
            const std::string expected =
                c.call.find('(') == std::string::npos ? c.call + "(" + kFile + ")" : c.call;
            EXPECT_EQ(calls[0], expected);
        }
    }
}

TEST_F(ExportRebuild, MosaicBuilderByWindowAndProduct) {
    const std::string nine = std::string(kFile) + ",/out/mos,1,0,3,10,20,1,label)";
    // The same call as above, but recorded with -1 where the caller passed 0 as fourth argument.
    const std::string eight = std::string(kFile) + ",/out/mos,1,-1,3,10,20,1,label)";
    struct Case {
        int user, product, code;
        std::string call;
    };
    const std::vector<Case> cases = {
        {1, 0, 21, ""},  // the user composite: a slot without data sets writes nothing
        {0, 3, 21, "build_modis_RGBSPECFORMATONFILECOARSE(" + nine},
        {0, 8, 30, "build_modis_RGBSPECFORMATONFILEIDS(" + nine},
        {0, 5, 21, "build_modis_RGBSPECFORMATONFILEMOD09A1(" + eight},
        {0, 4, 30, "build_modis_RGBSPECFORMATONFILEMOD09VRIK(" + eight},
        {0, 7, 21, "build_modis_RGBSPECFORMATONFILEMOD09VRIK(" + eight},
        // Level-1B granules reach the level-1B builders, which hand a derived-product
        // window on to its builder.
        {0, 0, 30, "thermal_anomalieslevel1bRAW_FILE(" + eight},
        {0, 1, 21, "thermal_anomalieslevel1b_FILE(" + eight},
        {0, 98, 28, "thermal_anomalieslevel1b_FILE(" + eight},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call);
        geometry_ready(c.product);
        MAINUSERWINDOW[0] = c.user;
        paramsTO.code = c.code;
        gryvane::clear_noted_calls();
        // A geolocation of one point is enough for the file to count as located; no builder here
        // reads real coordinates.
        ATMCOR.fileLat = static_cast<float *>(std::calloc(1, sizeof(float)));
        ATMCOR.fileLon = static_cast<float *>(std::calloc(1, sizeof(float)));
        ATMCOR.fileGeoWidth = ATMCOR.fileGeoHeight = 1;
        RGBSHIFT.mode = 2;
        // Content 2 is why the level-1B rows expect the thermal anomalies builders.
        MAINWINDOWTYPE = 2;
        EXPECT_EQ(build_modis_RGBSPECFORMATONFILE(kFile, "/out/mos", 1, 0, 3, 10, 20, 1, "label"),
                  0);
        // Comparing whole lists checks the number of calls along with their text.
        EXPECT_EQ(builder_calls(),
                  c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call});
    }
}

// Sets the twelve image fields and the six swath-box integers from one seed.
void fill_context(int seed) {
    // Every field gets its own offset, so two fields exchanged by save or restore are noticed:
    // seed 100 gives imageHeight 101, requestedBox 103 to 106 and zoomHeight 118. The halves in
    // the scales would expose a cut to whole numbers.
    ReprojectionState &t = TOWOMOD;
    t.imageHeight = seed + 1, t.imageWidth = seed + 2;
    for (int i = 0; i < 4; i++) t.requestedBox[i] = seed + 3 + i;
    t.xScale = seed + 7.5, t.yScale = seed + 8.5;
    t.fullDataWidth = seed + 9, t.fullDataHeight = seed + 10;
    t.requestedWidth = seed + 11, t.requestedHeight = seed + 12;
    UserGeometry &u = USERGEOMETRY;
    u.zoomRow0 = seed + 13, u.zoomRow1 = seed + 14, u.zoomCol0 = seed + 15;
    u.zoomCol1 = seed + 16, u.zoomWidth = seed + 17, u.zoomHeight = seed + 18;
}

// Offsets must stay in step with fill_context. The swath box has its own check because the
// full-image context restores these twelve fields without it.
void expect_context(int seed) {
    const ReprojectionState &t = TOWOMOD;
    EXPECT_EQ(t.imageHeight, seed + 1);
    EXPECT_EQ(t.imageWidth, seed + 2);
    for (int i = 0; i < 4; i++) EXPECT_EQ(t.requestedBox[i], seed + 3 + i);
    EXPECT_EQ(t.xScale, seed + 7.5);
    EXPECT_EQ(t.yScale, seed + 8.5);
    EXPECT_EQ(t.fullDataWidth, seed + 9);
    EXPECT_EQ(t.fullDataHeight, seed + 10);
    EXPECT_EQ(t.requestedWidth, seed + 11);
    EXPECT_EQ(t.requestedHeight, seed + 12);
}

void expect_swath_box(int seed) {
    const UserGeometry &u = USERGEOMETRY;
    EXPECT_EQ(u.zoomRow0, seed + 13);
    EXPECT_EQ(u.zoomRow1, seed + 14);
    EXPECT_EQ(u.zoomCol0, seed + 15);
    EXPECT_EQ(u.zoomCol1, seed + 16);
    EXPECT_EQ(u.zoomWidth, seed + 17);
    EXPECT_EQ(u.zoomHeight, seed + 18);
}

TEST_F(ExportRebuild, ContextSurvivesARebuildAtAnotherSize) {
    fill_context(100);
    TOWOMOD.dataWidth = 55;
    MODIS_save_context();
    fill_context(2000);
    // Stands for a rebuild at another requested size; the restore has to bring back 111 and 112.
    TOWOMOD.requestedWidth = 2000, TOWOMOD.requestedHeight = 1500;
    TOWOMOD.dataWidth = 66;
    MODIS_restore_context();
    expect_context(100);
    expect_swath_box(100);
    EXPECT_EQ(TOWOMOD.dataWidth, 66);  // not part of the context
    // The snapshot stays: a second restore gives the same.
    fill_context(7);
    MODIS_restore_context();
    expect_context(100);
}

TEST_F(ExportRebuild, WithoutGeolocationNothingIsBuiltAndTheContextIsLeftAlone) {
    fill_context(10);
    MODIS_save_context();
    // The snapshot holds seed 10 and the live state seed 20. Had either failed build below saved
    // the context again, the later restore would give 20.
    fill_context(20);
    ATMCOR.productType = 0;  // level-1B whose geometry cannot be opened
    RGBSHIFT.mode = 0;
    unsigned char *image = nullptr;
    int w = 0, h = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(build_modis_RGBSPECFORMAT(0, kFile, &image, &w, &h), 0);
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    // The in-memory build fails silently about geometry, whereas the on-file build below prints
    // both the open error and the general message.
    EXPECT_EQ(out.find("satellite view geometry"), std::string::npos);
    EXPECT_EQ(out.find("Satellite view geometry"), std::string::npos);

    testing::internal::CaptureStdout();
    EXPECT_EQ(build_modis_RGBSPECFORMATONFILE(kFile, "/out/m", 1, 1, 0, 0, 0, 0, "x"), 0);
    std::fflush(stdout);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(std::string("Error on open satellite view geometry ") + kFile + "\n"),
              std::string::npos);
    EXPECT_NE(out.find("Satellite view geometry files unknown!!\n"), std::string::npos);
    EXPECT_TRUE(builder_calls().empty());
    MODIS_restore_context();  // the snapshot is the one taken before
    expect_context(10);

    // In RGB mode 2 the message is not given.
    RGBSHIFT.mode = 2;
    testing::internal::CaptureStdout();
    view_message(kFile);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ExportRebuild, FullContextOnlyWhileTheFullImageIsShown) {
    // Sets all eight extents alike, so that the halves which are restored and left alone can be
    // told apart.
    auto set_extents = [](double v) {
        for (double &e : TOWOMOD.extents) e = v;
    };
    MAINWINDOWTYPE = 0;
    BIGPREV.full_pixmap = 4321;  // no display: dropping only forgets it
    fill_context(100);
    set_extents(1);
    MODIS_save_full_context();
    fill_context(200);
    set_extents(2);
    MODIS_restore_full_context();
    EXPECT_EQ(BIGPREV.full_pixmap, 4321u);  // same content type
    expect_context(100);
    // The first four extents keep the current value 2; only the last four return to the saved 1.
    for (int i = 0; i < 4; i++) EXPECT_EQ(TOWOMOD.extents[i], 2) << i;
    for (int i = 4; i < 8; i++) EXPECT_EQ(TOWOMOD.extents[i], 1) << i;
    expect_swath_box(200);  // the swath box is not part of it

    // While zoomed neither saves nor restores.
    BIGPREV.zoom_x0 = 5, BIGPREV.zoom_x1 = 50;
    fill_context(300);
    MODIS_save_full_context();
    fill_context(400);
    MODIS_restore_full_context();
    // Seed 400 still standing shows that the restore did nothing. That the save of seed 300 did
    // nothing either appears only at the end, where the unzoomed restore yields seed 100.
    expect_context(400);

    // Unzoomed after the content changed from RGB to one plane: the full image is dropped
    // and the window type stays the new one.
    BIGPREV.zoom_x0 = BIGPREV.zoom_x1 = 0;
    MAINWINDOWTYPE = 1;
    MODIS_restore_full_context();
    EXPECT_EQ(BIGPREV.full_pixmap, 0u);
    EXPECT_EQ(MAINWINDOWTYPE, 1);
    expect_context(100);
}

TEST_F(ExportRebuild, RgbImageByWindowAndProduct) {
    // Columns are the user-window flag, the product type and the expected answer. Products 98 and
    // 99 are not RGB by themselves, but a set user flag makes them so.
    const int cases[][3] = {{0, 0, 1}, {0, 5, 1}, {0, -1, 1}, {0, 98, 0}, {0, 99, 0},
                            {1, 98, 1}, {1, 99, 1}};
    for (const auto &c : cases) {
        MAINUSERWINDOW[0] = c[0];
        ATMCOR.productType = c[1];
        EXPECT_EQ(is_rgb_image(), c[2]) << c[0] << " " << c[1];
    }
}

// ---- slice projection on a regular swath

constexpr int kW = 20, kH = 16;  // data size; the geolocation has one more of each

// Lays out a swath whose coordinates grow evenly, so the expected grid can be worked out by hand:
// 17 rows from latitude 30 to 34 and 21 columns from longitude 10 to 15, in steps of 0.25 degrees.
class SliceProjection : public modis_test::GranuleTest {
protected:
    void SetUp() override {
        GranuleTest::SetUp();
        use_test_tmp_dir();
        const int gw = kW + 1, gh = kH + 1;
        auto *la = (float *)std::malloc(sizeof(float) * gw * gh);
        auto *lo = (float *)std::malloc(sizeof(float) * gw * gh);
        for (int r = 0; r < gh; r++)
            for (int c = 0; c < gw; c++) la[r * gw + c] = 30 + r * 0.25f, lo[r * gw + c] = 10 + c * 0.25f;
        ATMCOR.workLat = la, ATMCOR.workLon = lo;
        ATMCOR.workGeoWidth = gw, ATMCOR.workGeoHeight = gh;
        ATMCOR.productType = 0;
        GEOMETRY.gridParams.code = -1;
        GEOMETRY.lonMin = TOWOMOD.workBox[0] = 10, GEOMETRY.lonMax = TOWOMOD.workBox[1] = 15;
        GEOMETRY.latMin = TOWOMOD.workBox[2] = 30, GEOMETRY.latMax = TOWOMOD.workBox[3] = 34;
        paramsTO.code = 28;
        // Half the geolocation step, so one data cell covers about two output pixels each way.
        paramsTO.pixelSizeLon = paramsTO.pixelSizeLat = 0.125;
        UserGeometry &u = USERGEOMETRY;
        // The box runs between pixel centres, which fixes the size below: 4.75 degrees of
        // longitude are 38 steps of 0.125, hence 39 columns, and 3.75 degrees of latitude are 30
        // steps, hence 31 rows.
        u.latMin = 30.0625, u.latMax = 33.8125, u.lonMin = 10.0625, u.lonMax = 14.8125;
        u.width = 39, u.height = 31;
        // The two backgrounds differ so that they can be told apart: pixels outside the swath must
        // come out as 0, while TOWOMOD.background must still read 5 after a projection.
        PIXELFILTER.background_value = 0;
        TOWOMOD.background = 5;
    }
    void TearDown() override {
        // Frees a buffer that a call left in the global state; after a completed projection the
        // pointer is already null and this does nothing. Pointer and size are cleared together so
        // that nobody uses the freed block.
        std::free(TOWOMOD.outputBuffer);
        TOWOMOD.outputBuffer = nullptr;
        TOWOMOD.outputBytes = 0;
        GranuleTest::TearDown();
    }
    // REFI gives the data row and REFJ the data column for grid row g and column k. A row of 65535
    // marks a grid cell without data, so test for it before using either as an index.
    static uint16_t mapI(int g, int k) { return TOWOMOD.REFI[g * TOWOMOD.gridWidth + k]; }
    static uint16_t mapJ(int g, int k) { return TOWOMOD.REFJ[g * TOWOMOD.gridWidth + k]; }
};

// Value r * kW + c in the number type (8-bit types keep it below 128), and back.
void put_value(void *slice, int numberType, long i, long v) {
    switch (numberType) {
    case 5: ((float *)slice)[i] = float(v); break;
    case 6: ((double *)slice)[i] = double(v); break;
    // The mask keeps 8-bit values from turning negative: the largest index, 319, is stored as 63.
    // The comparison has to apply the same mask.
    case 20: ((int8_t *)slice)[i] = int8_t(v & 0x7f); break;
    case 21: ((uint8_t *)slice)[i] = uint8_t(v & 0x7f); break;
    case 22: ((int16_t *)slice)[i] = int16_t(v); break;
    case 23: ((uint16_t *)slice)[i] = uint16_t(v); break;
    case 24: ((int32_t *)slice)[i] = int32_t(v); break;
    case 25: ((uint32_t *)slice)[i] = uint32_t(v); break;
    }
}

double get_value(const void *plane, int numberType, long i) {
    switch (numberType) {
    case 5: return ((const float *)plane)[i];
    case 6: return ((const double *)plane)[i];
    case 20: return ((const int8_t *)plane)[i];
    case 21: return ((const uint8_t *)plane)[i];
    case 22: return ((const int16_t *)plane)[i];
    case 23: return ((const uint16_t *)plane)[i];
    case 24: return ((const int32_t *)plane)[i];
    case 25: return ((const uint32_t *)plane)[i];
    }
    // Stored test values are never negative, so an unhandled type cannot pass for a match.
    return -1;
}

TEST_F(SliceProjection, EveryNumberTypeDecodesBackToTheMaps) {
    const int types[][2] = {{5, 4}, {6, 8}, {20, 1}, {21, 1}, {22, 2}, {23, 2}, {24, 4}, {25, 4}};
    for (const auto &t : types) {
        const int type = t[0], size = t[1];
        SCOPED_TRACE(type);
        void *slice = std::malloc(size_t(kW) * kH * size);
        // Each element holds its own index, so an output pixel tells which data cell it came from.
        // The largest, 319, is exact in every type wider than 8 bits.
        for (long i = 0; i < kW * kH; i++) put_value(slice, type, i, i);
        int ow = 0, oh = 0;
        // First argument 1 prepares: it builds the maps and reports the output size without
        // delivering an image. The call with 0 further down uses these maps, so the order matters.
        ASSERT_EQ(MODISliceProjection(1, type, &slice, kW, kH, size, nullptr, &ow, &oh, -1), 1);
        EXPECT_EQ(ow, 39);
        EXPECT_EQ(oh, 31);
        EXPECT_EQ(TOWOMOD.squarePixel, 0);  // the user's size
        EXPECT_EQ(TOWOMOD.dataWidth, kW);
        EXPECT_EQ(TOWOMOD.fullDataHeight, kH);
        void *out = nullptr;
        // Zeroed so that the second call has to report the size itself.
        ow = oh = 0;
        ASSERT_EQ(MODISliceProjection(0, type, &slice, kW, kH, size, &out, &ow, &oh, -1), 1);
        ASSERT_NE(out, nullptr);
        // The finished image now belongs to the caller, who frees it below; a pointer left here
        // would be freed again in TearDown.
        EXPECT_EQ(TOWOMOD.outputBuffer, nullptr);
        EXPECT_EQ(TOWOMOD.background, 5);
        EXPECT_EQ(ow, 39);
        EXPECT_EQ(oh, 31);
        int inside = 0;
        for (int g = 0; g < TOWOMOD.gridHeight; g++)
            for (int k = 0; k < TOWOMOD.gridWidth; k++) {
                // Output rows run opposite to grid rows: with 31 rows, grid row 0 is read from
                // output row 30.
                const double v = get_value(out, type, long(oh - 1 - g) * ow + k);
                if (mapI(g, k) == 65535) {
                    ASSERT_EQ(v, 0) << g << "," << k;
                } else {
                    // Row 3, column 7 holds 3 * 20 + 7 = 67. For 8-bit types index 200 was stored
                    // as 72, hence the mask.
                    long expected = long(mapI(g, k)) * kW + mapJ(g, k);
                    if (size == 1) expected &= 0x7f;
                    ASSERT_EQ(v, double(expected)) << g << "," << k;
                    inside++;
                }
            }
        // More than 604 of the 1209 pixels must carry data, otherwise maps filled with 65535 would
        // pass.
        EXPECT_GT(inside, 39 * 31 / 2);
        std::free(out);
        std::free(slice);
    }
}

TEST_F(SliceProjection, SlicesOfAnotherSizeAreResizedFirst) {
    int ow = 0, oh = 0;
    // The maps are prepared once for 20 x 16 data and serve all three slices: 40 x 32, 40 x 16 and
    // 20 x 8.
    ASSERT_EQ(MODISliceProjection(1, 23, nullptr, kW, kH, 2, nullptr, &ow, &oh, -1), 1);
    for (auto [w, h] : {std::pair<int, int>{2 * kW, 2 * kH}, {2 * kW, kH}, {kW, kH / 2}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        auto *slice = (uint16_t *)std::malloc(sizeof(uint16_t) * w * h);
        for (int i = 0; i < w * h; i++) slice[i] = uint16_t(i * 7 % 1000);
        std::vector<uint16_t> resized(kW * kH);
        // The same resizer supplies the expected cells, so this test is about when it is applied
        // and to which size, not about its arithmetic.
        resizeUSSH(slice, resized.data(), w, h, kW, kH);
        void *s = slice, *out = nullptr;
        ASSERT_EQ(MODISliceProjection(0, 23, &s, w, h, 2, &out, &ow, &oh, -1), 1);
        ASSERT_NE(s, (void *)slice);  // the caller's slice was replaced
        EXPECT_EQ(std::memcmp(s, resized.data(), resized.size() * 2), 0);
        const auto *o = (const uint16_t *)out;
        for (int g = 0; g < TOWOMOD.gridHeight; g++)
            for (int k = 0; k < TOWOMOD.gridWidth; k++) {
                if (mapI(g, k) == 65535) continue;
                ASSERT_EQ(o[(oh - 1 - g) * ow + k], resized[mapI(g, k) * kW + mapJ(g, k)]);
            }
        std::free(out);
        // After the call s points to the resized block, and that is what gets freed; slice must
        // not be read any more.
        std::free(s);
    }

    // No resizer, or a value size the type does not have: refused, nothing handed over.
    struct Bad {
        int type, size;
    };
    // Type 26 has no resizer, and type 23 takes two bytes, not 3 or 4. The 40 x 32 slices differ
    // from the prepared size, so resizing cannot be skipped.
    for (const Bad &b : {Bad{26, 2}, Bad{23, 3}, Bad{23, 4}}) {
        void *s = std::calloc(size_t(2 * kW) * 2 * kH, 4);
        // Starts as a non-null pointer, so the null expected below must be written by the refusing
        // call.
        void *out = (void *)&ow;
        testing::internal::CaptureStdout();
        EXPECT_EQ(MODISliceProjection(0, b.type, &s, 2 * kW, 2 * kH, b.size, &out, &ow, &oh, -1),
                  0);
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "RESIZE MODE UNKNOWN!! " + std::to_string(b.type) + "\n");
        EXPECT_EQ(out, nullptr);
        std::free(s);
    }
}

TEST_F(SliceProjection, SizeRulesOfThePreparingCall) {
    int ow = 0, oh = 0;
    // The file's own geolocation width brings its height as data height.
    ATMCOR.fileGeoWidth = kW, ATMCOR.fileGeoHeight = kH;
    ASSERT_EQ(MODISliceProjection(1, 22, nullptr, kW, 5, 2, nullptr, &ow, &oh, -1), 1);
    // The height passed in was 5; since the width 20 equals fileGeoWidth, the file's height 16
    // wins.
    EXPECT_EQ(TOWOMOD.dataHeight, kH);
    EXPECT_EQ(TOWOMOD.fullDataWidth, kW);
    // Otherwise the width of the following calls would match again and bring in the file's height.
    ATMCOR.fileGeoWidth = ATMCOR.fileGeoHeight = 0;

    // No user size: the granule's ideal size with square pixels, unless forced.
    USERGEOMETRY.width = USERGEOMETRY.height = 0;
    GEOMETRY.idealWidth = 40, GEOMETRY.idealHeight = 32;
    ASSERT_EQ(MODISliceProjection(1, 22, nullptr, kW, kH, 2, nullptr, &ow, &oh, -1), 1);
    EXPECT_EQ(ow, 40);
    EXPECT_EQ(oh, 32);
    EXPECT_EQ(TOWOMOD.squarePixel, 1);
    // Last argument 0 forces square pixels off, where -1 leaves the choice to the call.
    ASSERT_EQ(MODISliceProjection(1, 22, nullptr, kW, kH, 2, nullptr, &ow, &oh, 0), 1);
    EXPECT_EQ(TOWOMOD.squarePixel, 0);
    // The user box becomes the requested box; a degenerate pair keeps what was there.
    EXPECT_EQ(TOWOMOD.requestedBox[0], 10.0625);
    EXPECT_EQ(TOWOMOD.requestedBox[3], 33.8125);
    USERGEOMETRY.lonMin = USERGEOMETRY.lonMax = 3;
    // With both longitudes at 3 the pair spans nothing, so this 11 must survive instead of
    // becoming 3.
    TOWOMOD.requestedBox[0] = 11;
    MODISliceProjection(1, 22, nullptr, kW, kH, 2, nullptr, &ow, &oh, -1);
    EXPECT_EQ(TOWOMOD.requestedBox[0], 11);

    // Nothing to project, or no projection: no maps.
    EXPECT_EQ(MODISliceProjection(1, 22, nullptr, 0, kH, 2, nullptr, &ow, &oh, -1), 0);
    // Code 30 is the unprojected case, the one that picks the RAW builders above, so the preparing
    // call reports 0.
    paramsTO.code = 30;
    EXPECT_EQ(MODISliceProjection(1, 22, nullptr, kW, kH, 2, nullptr, &ow, &oh, -1), 0);
}

}  // namespace
