// Swath reprojection: quadrilateral fill and footprint model, the LINEAR and map-projection
// fills, refinement of the maps, source-cell interpolation and resampling.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "granule_fixture.h"
#include "hdf/hdf.h"
#include "imageview/pixel_filter.h"
#include "modis/bilinear_rows.h"
#include "modis/modis.h"
#include "modis/swath_parallel.h"
#include "modis/swath_walk.h"
#include "proj/proj.h"
#include "workspace/workspace.h"

using modis_test::GranuleTest;

namespace {

using Formula = std::function<void(int r, int c, float *lat, float *lon)>;

class SwathFill : public GranuleTest {
protected:
    void SetUp() override {
        GranuleTest::SetUp();
        use_test_tmp_dir();
        reset_engine();
    }
    void TearDown() override {
        reset_engine();
        GranuleTest::TearDown();
    }
    static void reset_engine() {
        clear_FOV();
        clear_BILINPIXEL();
        BILINPIXEL = BilinearPixelState{};
        clear_AUTOCROP();
        std::free(TOWOMOD.outputBuffer);
        TOWOMOD.outputBuffer = nullptr;
        TOWOMOD.outputBytes = 0;
        MISC_OPTIONS.noBorders = 0;
        MISC_OPTIONS.footprintFactor = 0;
        INDEXCOMP = IndexMapGrid{};
        GEOMETRY.autoCrop = 0;
    }
    // Corners of w x h from a formula as the working geolocation of a (w-1) x (h-1) swath.
    static void set_swath(int w, int h, const Formula &f, double pixel) {
        float *la = (float *)std::malloc(sizeof(float) * w * h);
        float *lo = (float *)std::malloc(sizeof(float) * w * h);
        double box[4] = {1e9, -1e9, 1e9, -1e9};
        for (int r = 0; r < h; r++)
            for (int c = 0; c < w; c++) {
                f(r, c, &la[r * w + c], &lo[r * w + c]);
                box[0] = std::min(box[0], (double)lo[r * w + c]);
                box[1] = std::max(box[1], (double)lo[r * w + c]);
                box[2] = std::min(box[2], (double)la[r * w + c]);
                box[3] = std::max(box[3], (double)la[r * w + c]);
            }
        ATMCOR.workLat = la, ATMCOR.workLon = lo;
        ATMCOR.workGeoWidth = w, ATMCOR.workGeoHeight = h;
        TOWOMOD.dataWidth = w - 1, TOWOMOD.dataHeight = h - 1;
        GEOMETRY.gridParams.code = -1;
        GEOMETRY.lonMin = box[0], GEOMETRY.lonMax = box[1];
        GEOMETRY.latMin = box[2], GEOMETRY.latMax = box[3];
        std::copy(box, box + 4, TOWOMOD.workBox);
        paramsTO.code = 28;
        paramsTO.pixelSizeLon = paramsTO.pixelSizeLat = pixel;
    }
    static void set_grid(double lonMin, double latMin, double cell, int w, int h) {
        static std::vector<uint16_t> refi, refj;
        refi.assign((size_t)w * h, 65535);
        refj.assign((size_t)w * h, 65535);
        INDEXCOMP = IndexMapGrid{};
        INDEXCOMP.lonMin = lonMin, INDEXCOMP.latMin = latMin;
        INDEXCOMP.lonMax = lonMin + cell * (w - 1), INDEXCOMP.latMax = latMin + cell * (h - 1);
        INDEXCOMP.lonCell = INDEXCOMP.latCell = cell;
        INDEXCOMP.width = w, INDEXCOMP.height = h;
        INDEXCOMP.REFI = refi.data(), INDEXCOMP.REFJ = refj.data();
    }
    static uint16_t I(int r, int c) { return INDEXCOMP.REFI[r * INDEXCOMP.width + c]; }
    static uint16_t J(int r, int c) { return INDEXCOMP.REFJ[r * INDEXCOMP.width + c]; }
    static uint16_t mapI(int r, int c) { return TOWOMOD.REFI[r * TOWOMOD.gridWidth + c]; }
    static uint16_t mapJ(int r, int c) { return TOWOMOD.REFJ[r * TOWOMOD.gridWidth + c]; }
    // Geolocation cell (r, c) of the working set contains (lon, lat), with tolerance.
    static bool contains(int r, int c, double lon, double lat, double tol) {
        const int w = ATMCOR.workGeoWidth;
        const float *a = ATMCOR.workLat, *o = ATMCOR.workLon;
        auto A = [&](int i, int j) { return (double)a[i * w + j]; };
        auto O = [&](int i, int j) { return (double)o[i * w + j]; };
        return is_quadri2(lon, lat, A(r, c), A(r, c + 1), A(r + 1, c + 1), A(r + 1, c), O(r, c),
                          O(r, c + 1), O(r + 1, c + 1), O(r + 1, c), tol) != 0;
    }
    static void lattice(double pixel) {
        set_swath(21, 17, [](int r, int c, float *lat, float *lon) {
            *lat = 30 + r * 0.25f, *lon = 10 + c * 0.25f;
        }, pixel);
    }
};

TEST_F(SwathFill, RectangleAndExactQuadrilaterals) {
    set_grid(0, 0, 1, 40, 30);
    const int none[4] = {0, 0, 0, 0};
    fill_small_area(3, 4, 2, 4, 5, 8, 0, none, none);  // 3 x 4 cells: the whole rectangle
    for (int r = 0; r < 30; r++)
        for (int c = 0; c < 40; c++) {
            const bool in = r >= 2 && r <= 4 && c >= 5 && c <= 8;
            EXPECT_EQ(I(r, c), in ? 3 : 65535) << r << "," << c;
            if (in) {
                EXPECT_EQ(J(r, c), 4);
            }
        }

    // A 12-cell-high rectangle: its inside over r1..r2-1, q1..q2-1.
    set_grid(0, 0, 1, 40, 30);
    const int rr[4] = {0, 0, 12, 12}, cc[4] = {0, 3, 3, 0};
    fill_small_area(1, 1, 0, 12, 0, 3, 1, rr, cc);
    for (int r = 0; r <= 12; r++)
        for (int c = 0; c <= 3; c++)
            EXPECT_EQ(I(r, c), (r < 12 && c < 3) ? 1 : 65535) << r << "," << c;

    // The parallelogram (0,0) (0,20) (12,4) (12,24): rows 0-11 between the slanted edges.
    set_grid(0, 0, 1, 40, 30);
    const int pr[4] = {0, 0, 12, 12}, pc[4] = {0, 20, 4, 24};
    fill_small_area(2, 2, 0, 12, 0, 24, 1, pr, pc);
    for (int r = 0; r < 12; r++) EXPECT_EQ(I(r, 12), 2) << r;
    for (int c = 0; c < 40; c++) EXPECT_EQ(I(12, c), 65535) << c;
    EXPECT_EQ(I(9, 0), 65535);   // left of the left edge (column 3 there), grown by one
    EXPECT_EQ(I(9, 2), 2);
    EXPECT_EQ(I(3, 23), 65535);  // right of the right edge (column 21), grown by one
    EXPECT_EQ(I(3, 22), 2);

    // An exact quadrilateral of a single row writes nothing.
    set_grid(0, 0, 1, 40, 30);
    const int fr[4] = {5, 5, 5, 5}, fc[4] = {0, 20, 20, 0};
    fill_small_area(1, 1, 5, 5, 0, 20, 1, fr, fc);
    for (int c = 0; c < 40; c++) EXPECT_EQ(I(5, c), 65535);
}

TEST_F(SwathFill, LaterWriteWinsUnlessOverOnlyFillsEmptyCells) {
    set_grid(0, 0, 1, 10, 10);
    const int none[4] = {0, 0, 0, 0};
    fill_small_area(1, 1, 0, 2, 0, 2, 0, none, none);
    fill_small_area(2, 5, 1, 3, 1, 3, 0, none, none);
    fill_small_areaover(3, 7, 0, 4, 0, 4, 0, none, none);
    EXPECT_EQ(I(0, 0), 1);
    EXPECT_EQ(I(2, 2), 2);
    EXPECT_EQ(J(2, 2), 5);
    EXPECT_EQ(I(4, 4), 3);
    EXPECT_EQ(J(4, 4), 7);
    // Negative first row or column: nothing.
    fill_small_area(9, 9, -1, 2, 0, 2, 0, none, none);
    EXPECT_EQ(I(0, 0), 1);
}

TEST_F(SwathFill, GridIndexesTruncateAndFoldCutColumns) {
    set_grid(10, 20, 0.5, 8, 6);
    int r1, r2, q1, q2;
    compute_index(20.7, 40, 10.99, 11.01, &r1, &r2, &q1, &q2);
    EXPECT_EQ(r1, 1);
    EXPECT_EQ(r2, 5);  // beyond the grid: last row
    EXPECT_EQ(q1, 1);
    EXPECT_EQ(q2, 2);
    INDEXCOMP.columnsCut = 1, INDEXCOMP.cutColumns = 5;
    compute_index(20, 20, 10 + 0.5 * 11, 10 + 0.5 * 14, &r1, &r2, &q1, &q2);
    EXPECT_EQ(q1, 6);  // width + 3 of the unreduced grid lands 5 columns left
    EXPECT_EQ(q2, 7);  // clamped to the last column
    int r, c;
    compute_simple_index(-90, 1000, &r, &c);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(c, 7);  // clamped to the box's east edge
    double a = 0, b = 50, lo = 5, hi = 11;
    compute_bounds(&a, &b, &lo, &hi);
    EXPECT_EQ(a, 20);
    EXPECT_EQ(b, 22.5);
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 11);
}

TEST_F(SwathFill, FootprintModelAndSpans) {
    // 40 columns 0.1 degree apart on the equator, rows 0.1 apart.
    std::vector<float> lat(40 * 5), lon(40 * 5);
    for (int r = 0; r < 5; r++)
        for (int c = 0; c < 40; c++) lat[r * 40 + c] = r * 0.1f, lon[r * 40 + c] = c * 0.1f;
    compute_FOV(lat.data(), lon.data(), 40, 5, 80);  // 500 m: 2 data columns per point
    ASSERT_NE(FOV.limits, nullptr);
    EXPECT_EQ(FOV.fixedFactor, 0);
    EXPECT_NEAR(FOV.latStepLimit, 0.5, 1e-5);
    EXPECT_NEAR(FOV.lonStepLimit, 0.5, 1e-5);
    EXPECT_FLOAT_EQ(FOV.binFactor, 10.0f / 80);
    // Mean step (0.1 across, 0 along) over 2 samples, times 10.
    for (int b = 0; b < 10; b++) EXPECT_NEAR(FOV.limits[b], 0.5, 1e-4) << b;
    const float *kept = FOV.limits;
    compute_FOV(lat.data(), lon.data(), 40, 5, 80);
    EXPECT_EQ(FOV.limits, kept);  // built once per granule
    clear_FOV();
    EXPECT_EQ(FOV.limits, nullptr);

    // "PixelSize=" 2: twice the mean of the 20 central columns everywhere.
    for (int r = 0; r < 5; r++)
        for (int c = 0; c < 40; c++) lon[r * 40 + c] = c < 20 ? c * 0.1f : 2 + (c - 20) * 0.3f;
    MISC_OPTIONS.footprintFactor = 2;
    compute_FOV(lat.data(), lon.data(), 40, 5, 40);
    EXPECT_EQ(FOV.fixedFactor, 1);
    for (int b = 0; b < 10; b++) EXPECT_GT(FOV.limits[b], 0) << b;
    EXPECT_NEAR(FOV.limits[9], FOV.limits[0], 1e-6);

    // A swath narrower than ten columns: bins without samples take the nearest limit.
    clear_FOV();
    MISC_OPTIONS.footprintFactor = 0;
    std::vector<float> la4(4 * 3), lo4(4 * 3);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) la4[r * 4 + c] = r * 0.1f, lo4[r * 4 + c] = c * 0.1f;
    compute_FOV(la4.data(), lo4.data(), 4, 3, 4);
    for (int b = 0; b < 10; b++) EXPECT_GT(FOV.limits[b], 0.4) << b;

    // Spans from the requested box and the granule box.
    set_grid(0, 0, 0.1, 101, 51);
    TOWOMOD.requestedBox[0] = 0, TOWOMOD.requestedBox[1] = 10;
    TOWOMOD.requestedBox[2] = 0, TOWOMOD.requestedBox[3] = 5;
    GEOMETRY.lonMin = 0, GEOMETRY.lonMax = 10, GEOMETRY.latMin = 0, GEOMETRY.latMax = 5;
    paramsTO.code = 28;
    get_maximmum_vector();
    EXPECT_EQ(FOV.maxRowSpan, 40);
    EXPECT_EQ(FOV.maxColumnSpan, 40);
    GEOMETRY.latMax = 85;  // near a pole the column span triples, bounded by the box rows
    get_maximmum_vector();
    EXPECT_EQ(FOV.maxColumnSpan, 50);
    paramsTO.code = 27;
    get_maximmum_vector();
    EXPECT_EQ(FOV.maxRowSpan, 40);
}

TEST_F(SwathFill, EachFootprintBinTakesTheStepsOfItsOwnColumns) {
    // 41 columns on the equator whose step across grows with the column, no step along the
    // track: bin b holds the columns j with j * 10 / 41 in [b, b + 1), and its limit is ten
    // times the mean of its samples (the step across and the zero step along).
    const int w = 41, h = 6;
    std::vector<float> lat(w * h, 0.0f), lon(w * h);
    for (int r = 0; r < h; r++) {
        double x = 0;
        for (int c = 0; c < w; c++) lon[r * w + c] = (float)x, x += 0.01 * (c + 1);
    }
    compute_FOV(lat.data(), lon.data(), w, h, w);
    ASSERT_NE(FOV.limits, nullptr);
    for (int b = 0; b < 10; b++) {
        double sum = 0, n = 0;
        for (int j = 0; j + 1 < w; j++)
            if (j * 10 / w == b) sum += (double)lon[j + 1] - lon[j], n += 2;
        EXPECT_NEAR(FOV.limits[b], 10 * sum / n, 1e-5) << b;
    }
    EXPECT_GT(FOV.limits[9], 5 * FOV.limits[0]);
    clear_FOV();
}

TEST(AroundPole, OnlyCornersWindingAWholeTurnGoRoundThePole) {
    const float nan = std::nanf("");
    const struct {
        float lo[4];
        bool round;
    } cases[] = {
        {{0, 90, 180, -90}, true},         // four quarters
        {{0, 120, -120, 0}, true},         // a step of 240 taken the short way
        {{0, 179, -2, -90}, true},         // a step just beyond half a turn
        {{170, -170, -170, 170}, false},   // across the date line only
        {{-179.9f, 179.9f, 179.9f, -179.9f}, false},
        {{10, 11, 11, 10}, false},
        {{0, 180, 180, 0}, false},         // half a turn out and back
        {{0, 90, nan, -90}, false},        // a corner that is not a number
    };
    for (const auto &c : cases)
        EXPECT_EQ(gryvane::around_pole(c.lo), c.round)
            << c.lo[0] << " " << c.lo[1] << " " << c.lo[2] << " " << c.lo[3];
}

TEST_F(SwathFill, SwathDirectionAndOverlapMarks) {
    // Two scans of 10 rows: latitude grows, then steps back from row 9 to 10 in columns
    // 0-3 (the bow-tie edges).
    const int w = 12, h = 20;
    std::vector<float> lat(w * h);
    for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++) lat[r * w + c] = 50 + r * 0.01f - ((r >= 10 && c < 4) ? 0.05f : 0);
    EXPECT_EQ(COMPUTE_BJUMP(lat.data(), w, h), 1);
    std::vector<uint8_t> marks(w + 2, 9);
    compute_bitjump(1, marks.data(), w, lat.data() + 9 * w, w - 1);
    for (int c = 0; c < w; c++) EXPECT_EQ(marks[c], c < 4 ? 1 : 0) << c;
    // A descending swath: columns whose next latitude is higher are marked.
    std::vector<float> down(w * h);
    for (int i = 0; i < w * h; i++) down[i] = -lat[i];
    EXPECT_EQ(COMPUTE_BJUMP(down.data(), w, h), 0);
    compute_bitjump(0, marks.data(), w, down.data() + 9 * w, w - 1);
    for (int c = 0; c < w; c++) EXPECT_EQ(marks[c], c < 4 ? 1 : 0) << c;
    // Narrower than 11 columns: the direction is judged on the last column.
    const float narrow[3 * 4] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3};
    EXPECT_EQ(COMPUTE_BJUMP(narrow, 3, 4), 1);
}

TEST_F(SwathFill, LatticeMapsNameTheCellHoldingEachCorner) {
    lattice(0.125);
    double *req = TOWOMOD.requestedBox;
    req[0] = 10.0625, req[1] = 14.8125, req[2] = 30.0625, req[3] = 33.8125;
    TOWOMOD.requestedWidth = 39, TOWOMOD.requestedHeight = 31;  // cells of 1/8 degree
    ASSERT_EQ(coarselinearprojection(0, 0), 1);
    ASSERT_NE(TOWOMOD.REFI, nullptr);
    EXPECT_EQ(TOWOMOD.xScale, 0.125);
    EXPECT_EQ(TOWOMOD.gridWidth, 39);
    EXPECT_EQ(TOWOMOD.gridHeight, 31);
    int filled = 0;
    for (int g = 0; g < TOWOMOD.gridHeight; g++)
        for (int k = 0; k < TOWOMOD.gridWidth; k++) {
            if (mapI(g, k) == 65535) continue;
            filled++;
            const double lat = 30.0625 + g * 0.125, lon = 10.0625 + k * 0.125;
            EXPECT_EQ(mapI(g, k), (int)((lat - 30) / 0.25)) << g << "," << k;
            EXPECT_EQ(mapJ(g, k), (int)((lon - 10) / 0.25)) << g << "," << k;
        }
    EXPECT_GT(filled, 39 * 29);
    EXPECT_EQ(BILINPIXEL.active, 0);  // refined, but the switch is off
    EXPECT_GT(BILINPIXEL.refineCounters[1] + BILINPIXEL.refineCounters[2], 0);
    // The reading plan spans the columns each source row is used in.
    ASSERT_NE(TOWOMOD.plan_first, nullptr);
    EXPECT_EQ(TOWOMOD.plan_first[0], 0);
    EXPECT_EQ(TOWOMOD.plan_count[0], 20);
}

TEST_F(SwathFill, RoundTripThroughNearestResampling) {
    lattice(0.125);
    double *req = TOWOMOD.requestedBox;
    req[0] = 10.0625, req[1] = 14.8125, req[2] = 30.0625, req[3] = 33.8125;
    TOWOMOD.requestedWidth = 39, TOWOMOD.requestedHeight = 31;
    ASSERT_EQ(coarselinearprojection(0, 0), 1);
    const int W = TOWOMOD.dataWidth, H = TOWOMOD.dataHeight;
    std::vector<uint16_t> band(W * H);
    for (int r = 0; r < H; r++)
        for (int c = 0; c < W; c++) band[r * W + c] = (uint16_t)(r * W + c);
    PIXELFILTER.background_value = 7;
    samereprojectionnoshift(0, band.data(), 0, 23);
    const uint16_t *out = (const uint16_t *)TOWOMOD.outputBuffer;
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(TOWOMOD.outputBytes, 2u * 39 * 31);
    const int RW = TOWOMOD.requestedWidth, RH = TOWOMOD.requestedHeight;
    for (int g = 0; g < TOWOMOD.gridHeight; g++)
        for (int k = 0; k < TOWOMOD.gridWidth; k++) {
            const uint16_t v = out[(RH - 1 - g) * RW + k];
            if (mapI(g, k) == 65535) EXPECT_EQ(v, 7);
            else EXPECT_EQ(v, mapI(g, k) * W + mapJ(g, k)) << g << "," << k;
        }

    // A packed source through the reading plan gives the same picture.
    std::vector<uint16_t> packed(TOWOMOD.plan_total);
    for (int r = 0; r < H; r++)
        for (int i = 0; i < TOWOMOD.plan_count[r]; i++)
            packed[TOWOMOD.plan_offset[r] + i] = band[r * W + TOWOMOD.plan_first[r] + i];
    std::vector<uint16_t> nearest(out, out + RW * RH);
    samereprojectioncrop(0, packed.data(), 1, 22);
    const uint16_t *crop = (const uint16_t *)TOWOMOD.outputBuffer;
    for (int g = 0; g < TOWOMOD.gridHeight; g++)
        for (int k = 0; k < TOWOMOD.gridWidth; k++) {
            const int i = (RH - 1 - g) * RW + k;
            EXPECT_EQ(crop[i], mapI(g, k) == 65535 ? 8421 : nearest[i]) << g << "," << k;
        }

    // A buffer of another size is replaced, never written past.
    const std::vector<int32_t> wide(band.begin(), band.end());
    samereprojectionnoshift(0, wide.data(), 0, 24);
    EXPECT_EQ(TOWOMOD.outputBytes, 4u * 39 * 31);
    // Unknown types copy nothing.
    samereprojectionnoshift(0, band.data(), 0, 26);
}

TEST_F(SwathFill, FlaggedCellsResampleFromTheirUnflaggedIndex) {
    TOWOMOD.dataWidth = 10, TOWOMOD.dataHeight = 10;
    TOWOMOD.gridWidth = 2, TOWOMOD.gridHeight = 1;
    TOWOMOD.requestedWidth = 2, TOWOMOD.requestedHeight = 1, TOWOMOD.imageHeight = 1;
    TOWOMOD.REFI = (uint16_t *)std::malloc(4);
    TOWOMOD.REFJ = (uint16_t *)std::malloc(4);
    TOWOMOD.REFI[0] = 65533, TOWOMOD.REFJ[0] = 65531;  // row 3, column 5
    TOWOMOD.REFI[1] = 0, TOWOMOD.REFJ[1] = 65535;      // row 0 (kept), column 1
    ASSERT_EQ(create_and_save_REFIJ(0), 1);
    std::vector<uint8_t> band(100);
    for (int i = 0; i < 100; i++) band[i] = (uint8_t)i;
    samereprojectionnoshift(1, band.data(), 0, 21);
    const uint8_t *out = (const uint8_t *)TOWOMOD.outputBuffer;
    EXPECT_EQ(out[0], 35);
    EXPECT_EQ(out[1], 1);
}

TEST_F(SwathFill, BordersStayOutOfLinearMaps) {
    lattice(0.25);
    TOWOMOD.requestedWidth = TOWOMOD.requestedHeight = 5;
    TOWOMOD.squarePixel = 0;
    int lowest[2] = {99, 99}, highest[2] = {0, 0};
    for (int border : {0, 5}) {
        MISC_OPTIONS.noBorders = border;
        clear_FOV();
        TOWOMOD.requestedBox[0] = TOWOMOD.requestedBox[1] = 0;
        TOWOMOD.requestedWidth = TOWOMOD.requestedHeight = 5;
        TOWOMOD.workBox[0] = 10, TOWOMOD.workBox[1] = 15;
        TOWOMOD.workBox[2] = 30, TOWOMOD.workBox[3] = 34;
        ASSERT_EQ(coarselinearprojection(0, 0), 1);
        const int b = border ? 1 : 0;
        for (int g = 0; g < TOWOMOD.gridHeight; g++)
            for (int k = 0; k < TOWOMOD.gridWidth; k++)
                if (mapI(g, k) != 65535) {
                    lowest[b] = std::min<int>(lowest[b], mapJ(g, k));
                    highest[b] = std::max<int>(highest[b], mapJ(g, k));
                }
    }
    EXPECT_LT(lowest[0], 5);
    EXPECT_GE(lowest[1], 5);
    EXPECT_LE(highest[1], 14);
}

TEST_F(SwathFill, DateLineQuadrilateralsSplitIntoTwoPieces) {
    set_swath(21, 9, [](int r, int c, float *lat, float *lon) {
        *lat = 40 + r * 0.5f;
        const float v = 170 + c * 1.0f;
        *lon = v > 180 ? v - 360 : v;
    }, 0.25);
    ASSERT_EQ(coarselinearprojection(0, 0), 1);
    const IndexMapGrid &g = INDEXCOMP;
    int east = 0, west = 0, middle = 0;
    for (int r = 0; r < TOWOMOD.gridHeight; r++)
        for (int k = 0; k < TOWOMOD.gridWidth; k++) {
            if (mapI(r, k) == 65535) continue;
            const double lon = g.lonMin + k * g.lonCell;
            if (lon > 175) east++;
            else if (lon < -175) west++;
            else if (lon > -169 && lon < 169) middle++;
        }
    EXPECT_GT(east, 0);
    EXPECT_GT(west, 0);
    EXPECT_EQ(middle, 0);
}

// A box of 160 degrees and more narrows to the longitudes its pixels span, whichever way
// it is written: near a pole the positions lie degrees apart, and a ring of them round the
// pole holds every longitude though none lies within half a degree of the box's seam.
TEST_F(SwathFill, WideBoxNarrowsToTheLongitudesThePixelsSpan) {
    auto wrap = [](double v) { return (float)std::remainder(v, 360.0); };
    const struct {
        const char *what;
        Formula f;
        int w, h;
        double west, east, narrowedWest, narrowedEast;
    } cases[] = {
        // Rings at 89 N and beyond, a position every 30 degrees from 10 E.
        {"round the pole, 0..360", [&](int r, int c, float *la, float *lo) { *la = 89 + 0.4f * r, *lo = wrap(10 + 30 * c); },
         13, 3, 0, 360, 0, 360},
        {"round the pole, -180..180", [&](int r, int c, float *la, float *lo) { *la = 89 + 0.4f * r, *lo = wrap(10 + 30 * c); },
         13, 3, -180, 180, -180, 180},
        {"far from the seam", [&](int r, int c, float *la, float *lo) { *la = 60 + r, *lo = (float)(20 + 4 * c); }, 21, 3,
         -180, 180, 20, 100},
        // The box's west edge at 90 E lies between positions at 89.6 and 90.4.
        {"across the west edge", [&](int r, int c, float *la, float *lo) { *la = 70 + r, *lo = wrap(85.6 + 0.8 * c); }, 221, 3,
         90, 300, 90, 261.6},
    };
    for (const auto &c : cases) {
        set_swath(c.w, c.h, c.f, 0.1);
        double *work = TOWOMOD.workBox, *req = TOWOMOD.requestedBox;
        req[0] = work[0] = c.west, req[1] = work[1] = c.east;
        req[2] = work[2] = -90, req[3] = work[3] = 90;
        check_extreme_longitudes();
        EXPECT_NEAR(work[0], c.narrowedWest, 1e-4) << c.what;
        EXPECT_NEAR(work[1], c.narrowedEast, 1e-4) << c.what;
        release_geolocation_stages();
    }
}

TEST_F(SwathFill, NoMemoryForTheLinearMaps) {
    lattice(0.125);
    gryvane::PROBE_BUDGET = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(coarselinearprojection(0, 0), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "(image coarselinearprojection) Unable to get memory!\nNo memory space!!\n");
    EXPECT_EQ(TOWOMOD.REFI, nullptr);
}

TEST_F(SwathFill, FiveHundredMetreGranuleStreamsDensifiedRows) {
    // 1 km companion of 15 x 20 points, data 30 x 40.
    set_swath(15, 20, [](int r, int c, float *lat, float *lon) {
        *lat = 40 + r * 0.01f, *lon = 10 + c * 0.01f;
    }, 0.005);
    TOWOMOD.dataWidth = 30, TOWOMOD.dataHeight = 40;
    ATMCOR.productType = 1;
    std::snprintf(HDFFileName, sizeof HDFFileName, "%s", path("MOD02HKM.hdf").c_str());
    testing::internal::CaptureStdout();
    ASSERT_EQ(coarselinearprojection(0, 1), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "");  // 15 x 2 columns reach the data width: no warning
    ASSERT_NE(MISCFILES.curLatFile, nullptr);
    const std::string latFile = MISCFILES.curLatFile;
    struct stat st {};
    ASSERT_EQ(stat(latFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, (off_t)(31 * 41 * 4));
    int filled = 0;
    for (int g = 0; g < TOWOMOD.gridHeight; g++)
        for (int k = 0; k < TOWOMOD.gridWidth; k++) {
            if (mapI(g, k) == 65535) continue;
            filled++;
            uint16_t i = mapI(g, k), j = mapJ(g, k);
            if (i > 32767 || j > 32767) i = i ? 65536 - i : 0, j = j ? 65536 - j : 0;
            EXPECT_LE(i, 39);
            EXPECT_LE(j, 29);
        }
    EXPECT_GT(filled, 0);
    EXPECT_EQ(BILINPIXEL.geoRows, 41);
    EXPECT_EQ(BILINPIXEL.geoColumns, 31);
    // The second build reuses the densified pair.
    const ino_t inode = st.st_ino;
    ASSERT_EQ(coarselinearprojection(0, 1), 1);
    EXPECT_EQ(latFile, MISCFILES.curLatFile);
    ASSERT_EQ(stat(latFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, inode);

    // A densified file that cannot be read: a message and no maps.
    ASSERT_EQ(truncate(latFile.c_str(), 100), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(coarselinearprojection(0, 1), 0);
    const std::string failed = testing::internal::GetCapturedStdout();
    EXPECT_NE(failed.find("Unable to open temporary files!! ("), std::string::npos) << failed;
    EXPECT_EQ(TOWOMOD.REFI, nullptr);
}

TEST_F(SwathFill, InMemoryRatioTwoStaysInsideTheResizedBlock) {
    // A product outside the densified types at two data rows per point: in memory.
    set_swath(6, 5, [](int r, int c, float *lat, float *lon) {
        *lat = 40 + r * 0.02f, *lon = 10 + c * 0.02f;
    }, 0.01);
    TOWOMOD.dataWidth = 12, TOWOMOD.dataHeight = 10;
    ATMCOR.productType = 0;
    ASSERT_EQ(coarselinearprojection(0, 0), 1);
    int maxRow = 0, maxCol = 0;
    for (int g = 0; g < TOWOMOD.gridHeight; g++)
        for (int k = 0; k < TOWOMOD.gridWidth; k++)
            if (mapI(g, k) != 65535) maxRow = std::max<int>(maxRow, mapI(g, k)), maxCol = std::max<int>(maxCol, mapJ(g, k));
    EXPECT_LT(maxRow, (5 - 1) * 2);  // rows before (geolocation rows - 1) x ratio
    EXPECT_LT(maxCol, 6 * 2 - 1);    // columns before geolocation columns x ratio - 1
    EXPECT_GT(maxRow, 0);
}

// Refinement state over a lattice of w x h points 0.01 degree apart.
void lattice_arrays(std::vector<float> &lat, std::vector<float> &lon, int w, int h) {
    lat.resize((size_t)w * h), lon.resize((size_t)w * h);
    for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++) lat[r * w + c] = r * 0.01f, lon[r * w + c] = c * 0.01f;
    BILINPIXEL.latitudes = lat.data(), BILINPIXEL.longitudes = lon.data();
    BILINPIXEL.geoRows = h, BILINPIXEL.geoColumns = w, BILINPIXEL.rowsPerGeoRow = 1;
}

TEST_F(SwathFill, RefinementWindowAtEveryResolution) {
    std::vector<float> lat, lon;
    paramsTO.code = 28;
    set_grid(0, 0, 0.01, 2, 1);
    lattice_arrays(lat, lon, 300, 300);
    BILINPIXEL.bilinear = 1;
    uint16_t refi[2] = {100, 200}, refj[2] = {50, 60};
    ADJUST_ACCURACY(2, 1, refi, refj);
    EXPECT_EQ(BILINPIXEL.winFirstRow, 88);
    EXPECT_EQ(BILINPIXEL.winLastRow, 212);
    EXPECT_EQ(BILINPIXEL.winFirstCol, 40);
    EXPECT_EQ(BILINPIXEL.winLastCol, 70);
    EXPECT_EQ(BILINPIXEL.winRows, 124);
    EXPECT_EQ(BILINPIXEL.winColumns, 30);
    EXPECT_EQ(BILINPIXEL.active, 1);

    // Maps up to four times coarser than the window and beyond: both entries are refined, the
    // first one moved from a pixel 12 rows off onto the pixel that holds its cell.
    for (int maxCol : {380, 390, 1200}) {
        clear_BILINPIXEL();
        BILINPIXEL = BilinearPixelState{};
        lattice_arrays(lat, lon, 1300, 500);
        set_grid(0.005, 0.005, 0.01, 100, 100);  // cell 0 inside pixel (0, 0)
        std::vector<uint16_t> ri(100 * 100, 65535), rj(100 * 100, 65535);
        ri[0] = 12, rj[0] = 10, ri[1] = 378, rj[1] = (uint16_t)maxCol;
        ADJUST_ACCURACY(100, 100, ri.data(), rj.data());
        const int tried = BILINPIXEL.refineCounters[0] + BILINPIXEL.refineCounters[1] +
                          BILINPIXEL.refineCounters[2];
        EXPECT_EQ(tried, 2) << maxCol;
        EXPECT_EQ(ri[0], 0) << maxCol;
        EXPECT_EQ(rj[0], 0) << maxCol;
        EXPECT_EQ(BILINPIXEL.active, 0);  // switch off: refined or not, nearest pixels
        EXPECT_EQ(BILINPIXEL.latitudes, nullptr);
    }
}

TEST_F(SwathFill, RefinementMovesOrFlagsEntries) {
    std::vector<float> lat, lon;
    paramsTO.code = 28;
    lattice_arrays(lat, lon, 100, 100);
    BILINPIXEL.winRows = 100, BILINPIXEL.winColumns = 100;
    uint16_t i = 0, j = 0;
    // The point lies in the up-left neighbour of the entry's cell.
    triadjust(21, 31, 0.205, 0.305, &j, &i);
    EXPECT_EQ(i, 30);
    EXPECT_EQ(j, 20);
    // Found only by the wide search.
    triadjust(10, 10, 0.405, 0.305, &j, &i);
    EXPECT_EQ(i, 30);
    EXPECT_EQ(j, 40);
    // Nowhere: both indices flagged, row 0 stays 0.
    triadjust(7, 0, 50, 50, &j, &i);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(j, 65529);
    EXPECT_EQ(BILINPIXEL.refineCounters[0], 1);
    // A tolerant edge: a point just outside the cell's east edge is accepted.
    EXPECT_EQ(is_quadri2(1.0001, 0.5, 0, 0, 1, 1, 0, 1, 1, 0, 0.01), 1);
    EXPECT_EQ(is_quadri(1.0001, 0.5, 0, 0, 1, 1, 0, 1, 1, 0), 0);

    // A 1 km product at two data rows per geolocation row is not refined.
    BILINPIXEL.rowsPerGeoRow = 2;
    BILINPIXEL.bilinear = 1;
    uint16_t ri[1] = {5}, rj[1] = {5};
    ADJUST_ACCURACY(1, 1, ri, rj);
    EXPECT_EQ(BILINPIXEL.active, 0);
    EXPECT_EQ(BILINPIXEL.latitudes, nullptr);
}

// The cells of a LINEAR box up to 90 N: the last row's position, the box's south edge plus
// its rows of cells, came out a last bit past 90 for these boxes, where it reads as a
// latitude continued past the pole (the South Pole), and the refinement emptied the whole
// row that a pass over the pole fills. The last of them is a 160-row box from 67.16433 N
// narrowed to its last 147 rows.
TEST_F(SwathFill, LastRowOfABoxUpToThePoleLiesOnThePole) {
    paramsTO.code = 28;
    const double narrowedCell = (90 - 67.164330) / 159;
    const struct {
        double latMin, cell;
        int rows;
    } cases[] = {
        {0, 90.0 / 169, 170},
        {-90, 180.0 / 169, 170},
        {30.3, (90 - 30.3) / 13, 14},
        {67.164330 + 13 * narrowedCell, narrowedCell, 147},
    };
    for (const auto &c : cases) {
        INDEXCOMP = IndexMapGrid{};
        INDEXCOMP.lonMin = -180, INDEXCOMP.lonMax = 180, INDEXCOMP.lonCell = 0.45;
        INDEXCOMP.latMin = c.latMin, INDEXCOMP.latMax = 90, INDEXCOMP.latCell = c.cell;
        INDEXCOMP.width = 801, INDEXCOMP.height = c.rows;
        for (long k : {0L, 400L, 800L}) {
            double lon = 0, lat = 0, v[3];
            gryvane::map_cell_position(c.rows - 1, k, &lon, &lat);
            EXPECT_LE(lat, 90) << c.latMin << " " << c.rows;
            EXPECT_NEAR(lat, 90, 1e-9) << c.latMin << " " << c.rows;
            gryvane::unit_vector(lat, lon, v);
            EXPECT_GT(v[2], 1 - 1e-12) << c.latMin << " " << c.rows << " column " << k;
            // The rows below keep their own positions.
            gryvane::map_cell_position(c.rows - 2, k, &lon, &lat);
            EXPECT_EQ(lat, c.latMin + (c.rows - 2) * c.cell);
        }
    }
}

class Bilinear : public SwathFill {
protected:
    void SetUp() override {
        SwathFill::SetUp();
        // One unit cell: corners 00 (0,0), 01 (x 1), 10 (y 1), 11.
        lat = {0, 0, 1, 1}, lon = {0, 1, 0, 1};
        BilinearPixelState &b = BILINPIXEL;
        b.latitudes = lat.data(), b.longitudes = lon.data();
        b.geoRows = b.geoColumns = 2, b.rowsPerGeoRow = 1;
        b.winColumns = b.winRows = b.rowLimit = b.colLimit = 2;
        paramsTO.code = 28;
    }
    std::vector<float> lat, lon;
};

TEST_F(Bilinear, SchemesAndNoDataRules) {
    struct Case {
        std::vector<int16_t> v;
        int scheme;
        double x, y;
        int16_t expected;
    } cases[] = {
        {{100, 200, 300, 400}, 0, 0.5, 0.5, 250},
        {{100, 200, 300, 400}, 1, 0.5, 0.5, 249},
        {{100, 200, 300, 400}, 0, 0, 0, 100},
        {{100, 200, 300, 400}, 1, 1, 1, 400},
        {{50, 8421, 300, 400}, 0, 0.5, 0.5, 50},
        {{8411, 8431, 8411, 8431}, 0, 0.5, 0.5, 8420},
    };
    for (const Case &c : cases) {
        EXTRABANDS.bilinear = c.scheme;
        int16_t out = 0;
        triinterpol_sht(c.v.data(), 0, 0, c.x, c.y, &out);
        EXPECT_EQ(out, c.expected) << c.v[0] << " scheme " << c.scheme;
    }
    EXTRABANDS.bilinear = 0;
    // Other number types: 8-bit clamped, floats lose their fraction.
    const uint8_t bytes[4] = {250, 255, 250, 255};
    double d = 0;
    triinterpol(bytes, 0, 0, 0.5, 0.5, &d, 21);
    EXPECT_GE(d, 250);
    EXPECT_LE(d, 255);
    const float floats[4] = {1.5f, 2.5f, 3.5f, 4.5f};
    triinterpol(floats, 0, 0, 0.5, 0.5, &d, 5);
    EXPECT_EQ(d, 3);
    triinterpol(floats, 0, 0, 0.5, 0.5, &d, 99);  // unknown type: zeros
    EXPECT_EQ(d, 0);
    EXPECT_EQ(get_a_pixel(floats, 1, 5), 2.5);
    const uint32_t big[1] = {4000000000u};
    EXPECT_EQ(get_a_pixel(big, 0, 25), 4000000000.0);
}

TEST_F(Bilinear, FlaggedEntriesReadTheirPixelAsIs) {
    // A window of 6 x 8 starting at source row 0, column 0.
    std::vector<int16_t> data(6 * 8);
    for (int i = 0; i < 48; i++) data[i] = (int16_t)(i * 10);
    BilinearPixelState &b = BILINPIXEL;
    b.winColumns = 8, b.winRows = 6, b.rowLimit = 6, b.colLimit = 8;
    std::vector<float> la(6 * 8), lo(6 * 8);
    for (int r = 0; r < 6; r++)
        for (int c = 0; c < 8; c++) la[r * 8 + c] = (float)r, lo[r * 8 + c] = (float)c;
    b.latitudes = la.data(), b.longitudes = lo.data(), b.geoRows = 6, b.geoColumns = 8;
    int16_t out = 0;
    triinterpol_sht(data.data(), 65531, 65533, 0.5, 0.5, &out);  // row 3, column 5
    EXPECT_EQ(out, (3 * 8 + 5) * 10);
    // The last row: the cell is the last full one, nothing beyond is read.
    triinterpol_sht(data.data(), 2, 5, 2.5, 4.5, &out);
    EXPECT_EQ(out, (int16_t)((4 * 8 + 2) * 10 + 45));
}

TEST_F(SwathFill, OutputGridInProjectionUnits) {
    // A plain linear test projection: 100000 units per degree of longitude, 1000 per
    // degree of latitude.
    paramsTO.code = 11;
    paramsTO.centreLon = 0;
    TOPROJECT = [](double lon, double lat, double *x, double *y) {
        *x = lon / PI180 * 100000, *y = lat / PI180 * 1000;
        return 0;
    };
    TOWOMOD.workBox[0] = 0, TOWOMOD.workBox[1] = 200, TOWOMOD.workBox[2] = 0, TOWOMOD.workBox[3] = 5;
    TOWOMOD.squarePixel = 0;
    set_up_final_MODIS_image_param(0, 200, 0, 5, 1000.0);
    EXPECT_EQ(TOWOMOD.requestedWidth, 1024);
    EXPECT_EQ(TOWOMOD.requestedHeight, 5);
    EXPECT_EQ(TOWOMOD.placement[0], 0);
    EXPECT_EQ(TOWOMOD.placement[2], 0);

    // Square pixels: 2000 x 1000 units asked as 100 x 100 give 100 x 50.
    TOWOMOD.requestedBox[0] = TOWOMOD.requestedBox[1] = 0;
    TOWOMOD.requestedWidth = TOWOMOD.requestedHeight = 100;
    TOWOMOD.squarePixel = 1;
    set_up_final_MODIS_image_param(0, 0.02, 0, 1, 1000.0);
    EXPECT_EQ(TOWOMOD.imageWidth, 100);
    EXPECT_EQ(TOWOMOD.imageHeight, 50);
    EXPECT_NEAR(TOWOMOD.xScale, 1.0 / 20, 1e-9);

    // ISIN with an automatic centre: 0, 0.
    paramsTO = default_projection_params();
    paramsTO.code = 29;
    paramsTO.centreLon = 8421;
    paramsTO.centreLat = 33;
    set_up_final_MODIS_image_param(10, 20, 40, 50, 1000.0);
    EXPECT_EQ(paramsTO.centreLat, 0);
    EXPECT_EQ(paramsTO.centreLon, 0);
}

TEST_F(SwathFill, StagingFactorAndDateLineInverse) {
    paramsTO.pixelSizeLon = paramsTO.pixelSizeLat = 0.01;
    ATMCOR.workLat = (float *)std::calloc(4, sizeof(float));
    ATMCOR.workLon = (float *)std::calloc(4, sizeof(float));
    ATMCOR.workGeoWidth = ATMCOR.workGeoHeight = 2;
    GEOMETRY.gridParams.code = -1;
    int32_t gw, gh;
    double a, b, f;
    // 1 degree over 10 cells: 10 nominal pixels per cell, factor 2 / 10.
    compute_resolution_factor(&gw, &gh, &a, &b, &f, 0, 1, 0, 10, 10, 1000);
    EXPECT_DOUBLE_EQ(f, 0.2);
    compute_resolution_factor(&gw, &gh, &a, &b, &f, 0, 1, 0, 1, 1000, 1000);
    EXPECT_DOUBLE_EQ(f, 1);

    // Shifted longitudes: a point east of the date line comes back below -180.
    paramsTO.code = 11;
    TOPROJECT = [](double lon, double lat, double *x, double *y) {
        *x = lon / PI180, *y = lat / PI180;
        return 0;
    };
    TOINVPROJECT = [](double x, double y, double *lon, double *lat) {
        *lon = x * PI180, *lat = y * PI180;
        return 0;
    };
    double lon, lat;
    GEOMETRY.lonShifted = 0;
    EXPECT_EQ(TOINVPROJECTNEW(10, 20, &lon, &lat), 0);
    EXPECT_DOUBLE_EQ(lon, 10);
    EXPECT_DOUBLE_EQ(lat, 20);
    GEOMETRY.lonShifted = 1;
    GEOMETRY.lonMax = -170;
    EXPECT_EQ(TOINVPROJECTNEW(-185, 20, &lon, &lat), 0);
    EXPECT_DOUBLE_EQ(lon, -185);  // west of -180, and already so: the same place
    EXPECT_EQ(TOINVPROJECTNEW(-100, 20, &lon, &lat), 0);
    EXPECT_DOUBLE_EQ(lon, -100);
    GEOMETRY.lonMax = 10;
    EXPECT_EQ(TOINVPROJECTNEW(185, 20, &lon, &lat), 0);
    EXPECT_DOUBLE_EQ(lon, -175);  // east of 180: 185 - 360
}

class MapProjection : public SwathFill {
protected:
    // A lattice at 60-64 N, 10-15 E in Lambert azimuthal equal-area centred on it.
    void build(int width, int height) {
        set_swath(21, 17, [](int r, int c, float *lat, float *lon) {
            *lat = 60 + r * 0.25f, *lon = 10 + c * 0.25f;
        }, 0.25);
        paramsTO.code = 11;
        paramsTO.centreLon = 8421;
        TOWOMOD.requestedWidth = width, TOWOMOD.requestedHeight = height;
        TOWOMOD.squarePixel = 0;
    }
    // Cells of the maps filled, of those naming a pixel, and of those whose pixel holds the
    // cell's position.
    struct Placed {
        int filled = 0, named = 0, held = 0;
    };
    static Placed placed_cells() {
        Placed p;
        if (!TOWOMOD.REFI) return p;
        const double *e = TOWOMOD.extents;
        for (int r = 0; r < TOWOMOD.gridHeight; r++)
            for (int c = 0; c < TOWOMOD.gridWidth; c++) {
                const uint16_t i = mapI(r, c), j = mapJ(r, c);
                if (i == 65535) continue;
                p.filled++;
                if (i > 32767 || j > 32767) continue;
                p.named++;
                double lon, lat;
                if (TOINVPROJECT(e[6] + c / TOWOMOD.xScale, e[4] + r / TOWOMOD.yScale, &lon, &lat) == 0 &&
                    contains(i, j, lon / PI180, lat / PI180, 0.1))
                    p.held++;
            }
        return p;
    }
    // A lattice at 75-80 N, 10-18 E with the automatic crop on, in an 80 x 80 Lambert
    // azimuthal map centred on the pole.
    void build_polar_crop() {
        set_swath(21, 17, [](int r, int c, float *lat, float *lon) {
            *lat = 75 + r * 0.25f, *lon = 10 + c * 0.5f;
        }, 0.25);
        TOWOMOD.workBox[0] = -180, TOWOMOD.workBox[1] = 180;
        TOWOMOD.workBox[2] = 60, TOWOMOD.workBox[3] = 90;
        GEOMETRY.lonMin = -179.5, GEOMETRY.lonMax = 179.5;
        GEOMETRY.autoCrop = 1;
        paramsTO.code = 11;
        paramsTO.centreLat = 90, paramsTO.centreLon = 0;
        init_projection(paramsTO);
        TOWOMOD.requestedWidth = TOWOMOD.requestedHeight = 80;
        TOWOMOD.squarePixel = 0;
    }
};

TEST_F(MapProjection, SwathMapsNameTheCellHoldingEachPixel) {
    // The whole granule, placed by its pixels' quadrilaterals in the map alone, and a box
    // inside it, through the staging grid and its lookup.
    for (bool boxed : {false, true}) {
        SCOPED_TRACE(boxed ? "box inside the granule" : "whole granule");
        build(60, 60);
        const double box[4] = {10.5, 14.5, 60.5, 63.5};
        if (boxed) std::copy(box, box + 4, TOWOMOD.requestedBox);
        INDEXCOMP = IndexMapGrid{};
        ASSERT_EQ(coarsestdprojection(0, 0), 1);
        EXPECT_EQ(INDEXCOMP.width, boxed ? 1000 : 0);  // staging floor; none needed
        EXPECT_EQ(INDEXCOMP.height, boxed ? 1000 : 0);
        EXPECT_DOUBLE_EQ(paramsTO.centreLat, 62);
        const Placed p = placed_cells();
        EXPECT_GT(p.filled, 60 * 60 / 2);
        EXPECT_GT(p.named, p.filled * 9 / 10);
        EXPECT_EQ(p.held, p.named);
    }
}

TEST_F(MapProjection, CellsBeyondTheRimOfAWholeGranuleStayEmpty) {
    // A bent swath: its latitude/longitude box holds map cells beyond its rim.
    set_swath(21, 17, [](int r, int c, float *lat, float *lon) {
        const double x = (c - 10) / 10.0;
        *lat = (float)(60 + r * 0.25 + 0.8 * x * x), *lon = (float)(10 + c * 0.25);
    }, 0.25);
    paramsTO.code = 11;
    paramsTO.centreLon = 8421;
    TOWOMOD.requestedWidth = TOWOMOD.requestedHeight = 60;
    TOWOMOD.squarePixel = 0;
    ASSERT_EQ(coarsestdprojection(0, 0), 1);
    const Placed p = placed_cells();
    EXPECT_GT(p.filled, 60 * 60 / 3);
    EXPECT_EQ(p.held, p.named);
    EXPECT_EQ(p.named, p.filled);  // no cell flagged with a rim pixel it does not lie in
}

TEST_F(MapProjection, AFoldedLatticeIsPlacedThroughTheStagingGrid) {
    // Rows that run east, then rows that run back west: pixels turning both ways in the
    // map, which their quadrilaterals cannot place alone.
    set_swath(21, 17, [](int r, int c, float *lat, float *lon) {
        *lat = 60 + r * 0.25f, *lon = r < 8 ? 10 + c * 0.25f : 15 - c * 0.25f;
    }, 0.25);
    paramsTO.code = 11;
    paramsTO.centreLon = 8421;
    TOWOMOD.requestedWidth = TOWOMOD.requestedHeight = 60;
    TOWOMOD.squarePixel = 0;
    INDEXCOMP = IndexMapGrid{};
    ASSERT_EQ(coarsestdprojection(0, 0), 1);
    EXPECT_EQ(INDEXCOMP.width, 1000);
    // Only pixels twisted at the fold may miss.
    const Placed p = placed_cells();
    EXPECT_GT(p.filled, 60 * 60 / 3);
    EXPECT_GT(p.named, p.filled * 9 / 10);
    EXPECT_GT(p.held, p.named * 49 / 50);
}

TEST_F(MapProjection, PolarAutoCropShrinksTheImage) {
    build_polar_crop();
    ASSERT_EQ(IS_AUTOCROP(), 1);
    ASSERT_EQ(coarsestdprojection(0, 0), 1);
    const double *e = TOWOMOD.extents;
    // The image extent shrank to the swath: it holds the swath's corners, and not much more.
    double x0 = 1e30, x1 = -1e30, y0 = 1e30, y1 = -1e30;
    for (double lat : {75.0, 80.0})
        for (double lon : {10.0, 18.0}) {
            double x = 0, y = 0;
            ASSERT_EQ(TOPROJECT(lon * PI180, lat * PI180, &x, &y), 0);
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    EXPECT_LE(e[2], x0);
    EXPECT_GE(e[3], x1);
    EXPECT_LE(e[0], y0);
    EXPECT_GE(e[1], y1);
    EXPECT_LT(e[3] - e[2], 2 * (x1 - x0));
    EXPECT_LT(e[1] - e[0], 2 * (y1 - y0));
    // The grid is the crop box: it starts at the image's corner.
    EXPECT_EQ(e[6], e[2]);
    EXPECT_EQ(e[4], e[0]);
    EXPECT_EQ(TOWOMOD.placement[0], 0);
    EXPECT_EQ(TOWOMOD.placement[2], 0);
    for (int k = 0; k < 6; k++) EXPECT_EQ(AUTOCROP.window[k], AUTOCROP.found[k]) << k;
    EXPECT_NE(AUTOCROP.found[0], AUTOCROP.found[2]);
    int filled = 0;
    for (int i = 0; i < TOWOMOD.gridWidth * TOWOMOD.gridHeight; i++) filled += TOWOMOD.REFI[i] != 65535;
    EXPECT_GT(filled, 0);

    // A crop box stored by the zoom (pairs in either order) skips the search.
    const double found[6] = {AUTOCROP.found[0], AUTOCROP.found[1], AUTOCROP.found[2],
                             AUTOCROP.found[3], AUTOCROP.found[4], AUTOCROP.found[5]};
    AUTOCROP.crop[0] = 200000, AUTOCROP.crop[1] = -100000;
    AUTOCROP.crop[2] = -1500000, AUTOCROP.crop[3] = -1000000;
    TOWOMOD.requestedBox[0] = TOWOMOD.requestedBox[1] = 0;
    ASSERT_EQ(coarsestdprojection(0, 0), 1);
    EXPECT_EQ(e[2], -100000);
    EXPECT_EQ(e[3], 200000);
    EXPECT_DOUBLE_EQ(TOWOMOD.xScale, 80 / 300000.0);
    for (int k = 0; k < 6; k++) EXPECT_EQ(AUTOCROP.found[k], found[k]);
    EXPECT_EQ(AUTOCROP.window[0], -100000);
}

TEST_F(MapProjection, PolarAutoCropFindingNoDataLeavesEmptyMaps) {
    // The requested box lies beside the swath: the crop search finds nothing and the maps
    // must come out empty, though no lookup wrote them.
    build_polar_crop();
    TOWOMOD.requestedBox[0] = -120, TOWOMOD.requestedBox[1] = -100;
    TOWOMOD.requestedBox[2] = 70, TOWOMOD.requestedBox[3] = 85;
    ASSERT_EQ(IS_AUTOCROP(), 1);
    if (coarsestdprojection(0, 0) != 1) GTEST_SKIP() << "no map build for an empty box";
    ASSERT_NE(TOWOMOD.REFI, nullptr);
    const long cells = (long)TOWOMOD.gridWidth * TOWOMOD.gridHeight;
    ASSERT_GT(cells, 0);
    long empty = 0;
    for (long i = 0; i < cells; i++) empty += TOWOMOD.REFI[i] == 65535 && TOWOMOD.REFJ[i] == 65535;
    EXPECT_EQ(empty, cells);
}

TEST_F(MapProjection, NoMemoryForTheOutputMapsListsTheGranule) {
    build(3000, 3000);
    std::snprintf(HDFFileName, sizeof HDFFileName, "%s", "/data/granule one.hdf");
    EXTRABANDS.polarMode = 1;
    gryvane::PROBE_BUDGET = 3000000;
    testing::internal::CaptureStdout();
    EXPECT_EQ(coarsestdprojection(0, 0), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("(image(2)) Unable to get memory! 30"), std::string::npos) << out;
    EXPECT_NE(out.find("No memory space!!"), std::string::npos);
    EXPECT_EQ(TOWOMOD.REFI, nullptr);
    const std::string list = std::string(gryvane::run_tmp_dir()) + "/BADIMAGESLIST" + std::to_string(getpid());
    std::ifstream in(list);
    std::string line;
    ASSERT_TRUE(std::getline(in, line)) << out << list;
    EXPECT_EQ(line, "/data/granule one.hdf");
    struct stat st {};
    ASSERT_EQ(stat(list.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // In the retry pass nothing more is listed.
    EXTRABANDS.retryPass = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(coarsestdprojection(0, 0), 0);
    testing::internal::GetCapturedStdout();
    std::ifstream again(list);
    int lines = 0;
    while (std::getline(again, line)) lines++;
    EXPECT_EQ(lines, 1);
}

// The band as the bilinear resampler reads it: from the refinement window's origin on.
std::vector<uint16_t> window_plane(const std::vector<uint16_t> &band) {
    const BilinearPixelState &b = BILINPIXEL;
    const int W = TOWOMOD.dataWidth, H = TOWOMOD.dataHeight;
    std::vector<uint16_t> window((size_t)(H + 1) * (W + 1));
    for (int r = b.winFirstRow; r < H; r++)
        for (int c = b.winFirstCol; c < W && c - b.winFirstCol < b.winColumns; c++)
            window[(size_t)(r - b.winFirstRow) * b.winColumns + c - b.winFirstCol] =
                band[(size_t)r * W + c];
    return window;
}

// The worker-thread paths against the plain single-threaded one: the same maps, the same
// refinement counts and the same planes, byte for byte.
TEST_F(MapProjection, FastPathsGiveThePlainMapsAndPlanes) {
    struct Result {
        std::vector<uint16_t> maps;
        std::vector<char> nearest, bilinear;
        int32_t counters[3];
        std::vector<float> footprint;  // step limits and the ten bin limits
    };
    // Scans of 8 rows whose along-track extent grows toward the edges (bow-tie), slightly
    // curved, so that the refinement meets overlaps, near and wide searches. Two scans, a
    // long swath, a 500 m granule refined on a window of its densified files, and a pass
    // 0.3 degrees beside the pole (pieces cut at the date line, large exact quadrilaterals,
    // writes that keep the first value); the 500 m granule again in a box narrower than the
    // swath, so the refinement window is narrower than the geolocation.
    // At the lattice's resolution a whole swath is placed in a map projection by its
    // pixels' quadrilaterals alone; `boxed` asks for the middle half of the granule's box
    // (its fill box, a tenth wider on each side, still inside), so that the staging fill
    // and its lookup run too.
    enum Swath { kTwoScans, kLong, kHalfKm, kPolar, kHalfKmPart };
    // `fresh`: the engine starts empty; else it keeps what the build before left (its
    // refinement window among others), as builds on one granule do.
    auto run = [&](Swath swath, int code, bool bilinear, bool fast, bool boxed, bool fresh = true) {
        if (fresh) reset_engine();
        release_geolocation_stages();  // the previous run's swath
        const int rows = swath == kTwoScans ? 17 : 301;
        const double step = swath == kTwoScans ? 0.1 : 0.02;
        if (swath == kPolar) {
            set_swath(41, rows, [](int r, int c, float *lat, float *lon) {
                const double x = (c - 20) * 0.05, y = (r - 150) * 0.05 + 0.3 * (c - 20) / 20.0;
                *lat = (float)(90 - std::hypot(x, y + 0.3));
                *lon = (float)(std::atan2(x, y + 0.3) / PI180);
            }, 0.05);
        } else {
            set_swath(41, rows, [step](int r, int c, float *lat, float *lon) {
                const double x = (c - 20) / 20.0, scan = r / 8, in = r - scan * 8 - 4;
                *lat = (float)(60 + (scan * 8 + in * (1 + 0.5 * x * x) + 4) * step + 0.3 * x * x);
                *lon = (float)(10 + x * 3 + 0.05 * r * step * 10);
            }, 0.05);
        }
        ATMCOR.productType = 0;
        const bool halfKm = swath == kHalfKm || swath == kHalfKmPart;
        if (halfKm) {
            TOWOMOD.dataWidth = 82, TOWOMOD.dataHeight = 2 * rows;
            ATMCOR.productType = 1;
            paramsTO.pixelSizeLon = paramsTO.pixelSizeLat = 0.01;
            std::snprintf(HDFFileName, sizeof HDFFileName, "%s", path("MOD02HKM.fast.hdf").c_str());
        }
        paramsTO.code = code;
        paramsTO.centreLon = 8421;
        std::fill(TOWOMOD.requestedBox, TOWOMOD.requestedBox + 4, 0.0);
        if (swath == kHalfKmPart) {
            const double box[4] = {9, 11, 61.5, 63.5};
            std::copy(box, box + 4, TOWOMOD.requestedBox);
        } else if (boxed) {
            const double *w = TOWOMOD.workBox;
            const double dx = (w[1] - w[0]) / 4, dy = (w[3] - w[2]) / 4;
            const double box[4] = {w[0] + dx, w[1] - dx, w[2] + dy, w[3] - dy};
            std::copy(box, box + 4, TOWOMOD.requestedBox);
        }
        // A box beside the pole gives a map rectangle reaching round it, whose cells take
        // every position of the granule: its fill is not staged.
        const bool staged = code == 28 || halfKm || (boxed && swath != kPolar);
        TOWOMOD.requestedWidth = 150, TOWOMOD.requestedHeight = swath == kTwoScans ? 70 : 200;
        TOWOMOD.squarePixel = 0;
        BILINPIXEL.bilinear = bilinear ? 1 : 0;
        BILINPIXEL.refineCounters[0] = BILINPIXEL.refineCounters[1] = BILINPIXEL.refineCounters[2] = 0;
        gryvane::set_swath_fast(fast);
        Result out{};
        const int ok = code == 28 ? coarselinearprojection(0, ATMCOR.productType)
                                  : coarsestdprojection(0, ATMCOR.productType);
        EXPECT_EQ(ok, 1);
        if (!ok || !TOWOMOD.REFI) return out;
        // Long swaths, in memory or in densified files, are filled in bands of grid rows.
        EXPECT_EQ(gryvane::swath_times.bandedFill, staged && fast && swath != kTwoScans);
        const size_t cells = (size_t)TOWOMOD.gridWidth * TOWOMOD.gridHeight;
        out.maps.assign(TOWOMOD.REFI, TOWOMOD.REFI + cells);
        out.maps.insert(out.maps.end(), TOWOMOD.REFJ, TOWOMOD.REFJ + cells);
        std::copy(BILINPIXEL.refineCounters, BILINPIXEL.refineCounters + 3, out.counters);
        out.footprint = {FOV.latStepLimit, FOV.lonStepLimit};
        if (FOV.limits) out.footprint.insert(out.footprint.end(), FOV.limits, FOV.limits + 10);
        // Every 23rd filled cell flagged, as the refinement leaves cells it cannot confirm;
        // every 31st moved three columns on, to a cell whose projected corners the build may
        // not have kept.
        for (size_t k = 0, n = 0; k < cells; k++) {
            uint16_t &i = TOWOMOD.REFI[k], &j = TOWOMOD.REFJ[k];
            if (i == 65535 || i > 32767 || j > 32767) continue;
            if (++n % 31 == 0) j = (uint16_t)(j + 3);
            if (n % 23) continue;
            if (i) i = (uint16_t)(65536 - i);
            if (j) j = (uint16_t)(65536 - j);
        }
        // Values 8421 here and there: cells holding one are not interpolated.
        const int W = TOWOMOD.dataWidth, H = TOWOMOD.dataHeight;
        std::vector<uint16_t> band((size_t)W * H);
        for (int i = 0; i < W * H; i++) band[i] = (uint16_t)(i % 29 == 0 ? 8421 : i * 37 % 5000);
        auto plane = []() {
            const char *p = (const char *)TOWOMOD.outputBuffer;
            return std::vector<char>(p, p + TOWOMOD.outputBytes);
        };
        PIXELFILTER.background_value = 0;
        TOWOMOD.background = 0;
        samereprojectionnoshift(0, band.data(), 0, 23);
        out.nearest = plane();
        // The same band packed along the reading plan, as the band readers hand it over.
        std::vector<uint16_t> packed((size_t)std::max(TOWOMOD.plan_total, 0));
        for (int r = 0; r < H; r++) {
            if (!TOWOMOD.plan_first || TOWOMOD.plan_first[r] == 65535) continue;
            for (int k = 0; k < TOWOMOD.plan_count[r]; k++)
                packed[(size_t)TOWOMOD.plan_offset[r] + k] =
                    band[(size_t)r * W + TOWOMOD.plan_first[r] + k];
        }
        samereprojectioncrop_nearpix(0, packed.data(), 1, 22);
        auto keep = [&]() {
            const std::vector<char> p = plane();
            out.nearest.insert(out.nearest.end(), p.begin(), p.end());
        };
        keep();
        // A further packed band laid over the kept buffer without the fill, then other value
        // sizes: 8-bit and 64-bit full sources, 32-bit and 8-bit packed ones.
        std::vector<uint16_t> other(packed.size());
        for (size_t k = 0; k < packed.size(); k++) other[k] = (uint16_t)(packed[k] ^ 0x5a5a);
        samereprojectioncrop_nearpix(0, other.data(), 0, 22);
        keep();
        std::vector<uint8_t> bytes((size_t)W * H);
        std::vector<double> reals((size_t)W * H);
        for (size_t k = 0; k < bytes.size(); k++) bytes[k] = (uint8_t)(band[k] * 3), reals[k] = band[k] * 0.25;
        PIXELFILTER.background_value = 17;
        samereprojectionnoshift(1, bytes.data(), 0, 21);
        keep();
        samereprojectionnoshift(0, reals.data(), 0, 6);
        keep();
        PIXELFILTER.background_value = 0;
        std::vector<int32_t> wide(packed.begin(), packed.end());
        std::vector<uint8_t> narrow(packed.size());
        for (size_t k = 0; k < packed.size(); k++) narrow[k] = (uint8_t)(packed[k] * 5);
        samereprojectioncrop_nearpix(2, wide.data(), 1, 24);
        keep();
        TOWOMOD.background = 9;
        samereprojectioncrop_nearpix(1, narrow.data(), 1, 21);
        keep();
        TOWOMOD.background = 0;
        if (bilinear) {
            EXPECT_EQ(BILINPIXEL.active, 1);
            const std::vector<uint16_t> window = window_plane(band);
            auto resample = [&](int sizeCode, const void *data, int numberType, bool kept = false) {
                if (!kept) {
                    std::free(TOWOMOD.outputBuffer);
                    TOWOMOD.outputBuffer = nullptr, TOWOMOD.outputBytes = 0;
                }
                samereprojectionnoshiftcrop(sizeCode, data, 1, numberType);
                const std::vector<char> p = plane();
                out.bilinear.insert(out.bilinear.end(), p.begin(), p.end());
            };
            // Signed and unsigned 16-bit (a further band into the kept buffer), 8-bit, float;
            // then the inverse-distance scheme.
            resample(0, window.data(), 22);
            std::vector<uint16_t> shifted(window.size());
            for (size_t k = 0; k < window.size(); k++) shifted[k] = window[k] == 8421 ? 8421 : (uint16_t)(window[k] / 2 + 7);
            resample(0, shifted.data(), 22, true);
            resample(2, window.data(), 23);
            // Values past 32767, signed in the 16-bit frame and for type 22, unsigned for 23.
            std::vector<uint16_t> high(window.size());
            for (size_t k = 0; k < window.size(); k++) high[k] = window[k] == 8421 ? 8421 : (uint16_t)(window[k] * 13 + 30000);
            resample(0, high.data(), 22);
            resample(2, high.data(), 22);
            resample(2, high.data(), 23);
            // Values about 8421 (never 8421 itself): estimates of 8421 are stored as 8420.
            std::vector<uint16_t> near(window.size());
            for (size_t k = 0; k < window.size(); k++) {
                const uint16_t v = (uint16_t)(8400 + window[k] % 45);
                near[k] = window[k] == 8421 ? 8421 : (v == 8421 ? 8422 : v);
            }
            resample(0, near.data(), 22);
            std::vector<uint8_t> bytes(window.size());
            for (size_t k = 0; k < window.size(); k++) bytes[k] = (uint8_t)(window[k] * 7);
            resample(1, bytes.data(), 21);
            std::vector<float> real(window.begin(), window.end());
            resample(4, real.data(), 5);
            EXTRABANDS.bilinear = 1;
            resample(0, window.data(), 22);
            EXTRABANDS.bilinear = 0;
        }
        return out;
    };
    const std::pair<int, bool> outputs[] = {{28, false}, {11, false}, {11, true}};
    for (Swath swath : {kTwoScans, kLong, kHalfKm, kPolar, kHalfKmPart})
    for (const auto &[code, boxed] : outputs)
        for (bool bilinear : {false, true}) {
            if (boxed && (swath == kHalfKm || swath == kHalfKmPart)) continue;  // staged already
            const bool staged = code == 28 || (boxed && swath != kPolar) || swath == kHalfKm || swath == kHalfKmPart;
            const Result plain = run(swath, code, bilinear, false, boxed);
            const Result fast = run(swath, code, bilinear, true, boxed);
            // 16-bit values four lanes at a time (where the processor has eight) and through
            // the queued copies instead of straight into the lanes.
            std::vector<Result> narrower;
            for (int lanes : {4, 0}) {
                if (!bilinear) break;
                gryvane::set_bilinear_lanes(lanes);
                narrower.push_back(run(swath, code, bilinear, true, boxed));
            }
            gryvane::set_bilinear_lanes(8);
            SCOPED_TRACE(testing::Message() << "swath " << swath << " code " << code
                                            << (boxed ? " boxed" : "") << (bilinear ? " bilinear" : " nearest"));
            ASSERT_FALSE(plain.maps.empty());
            EXPECT_TRUE(plain.maps == fast.maps);
            EXPECT_TRUE(plain.nearest == fast.nearest);
            EXPECT_TRUE(plain.bilinear == fast.bilinear);
            for (const Result &other : narrower) EXPECT_TRUE(plain.bilinear == other.bilinear);
            for (int k = 0; k < 3; k++) EXPECT_EQ(plain.counters[k], fast.counters[k]) << k;
            EXPECT_EQ(plain.footprint, fast.footprint);
            if (staged) {
                EXPECT_GT(plain.footprint.size(), 2u);
            }
            // Some entries were moved by the searches; bilinear planes were written.
            EXPECT_GT(plain.counters[1] + plain.counters[2], 100);
            if (bilinear) {
                EXPECT_FALSE(plain.bilinear.empty());
            }
            // The narrower window after the whole granule's, and the whole one after it: each
            // build gives what it gives on an empty engine, whatever window the one before left.
            if (swath == kHalfKmPart && bilinear) {
                for (bool wideFirst : {true, false}) {
                    run(wideFirst ? kHalfKm : kHalfKmPart, code, true, true, false);
                    const Result after = run(wideFirst ? kHalfKmPart : kHalfKm, code, true, true, false, false);
                    const Result alone = wideFirst ? fast : run(kHalfKm, code, true, true, false);
                    EXPECT_TRUE(after.maps == alone.maps) << wideFirst;
                    EXPECT_TRUE(after.bilinear == alone.bilinear) << wideFirst;
                }
            }
        }
    gryvane::set_swath_fast(true);
}

// The projected corners kept for the bilinear resampler belong to one set of maps: a new
// projection, a second granule or a second build over it never reuses them.
TEST_F(MapProjection, KeptBilinearCornersFollowProjectionAndGranule) {
    auto granule = [&](float shift) {
        set_swath(31, 25, [shift](int r, int c, float *lat, float *lon) {
            const double x = (c - 15) / 15.0;
            *lat = (float)(60 + r * 0.1 + 0.3 * x * x + shift), *lon = (float)(10 + x * 2 + shift);
        }, 0.1);
        paramsTO.code = 11;
        paramsTO.centreLon = 8421;
        std::fill(TOWOMOD.requestedBox, TOWOMOD.requestedBox + 4, 0.0);
        TOWOMOD.requestedWidth = 90, TOWOMOD.requestedHeight = 80;
        TOWOMOD.squarePixel = 0;
        BILINPIXEL.bilinear = 1;
    };
    // The bilinear plane of the current maps, through the fast path or the plain one.
    auto plane = [&](bool fast) {
        gryvane::set_swath_fast(fast);
        const int W = TOWOMOD.dataWidth, H = TOWOMOD.dataHeight;
        std::vector<uint16_t> band((size_t)W * H);
        for (int i = 0; i < W * H; i++) band[i] = (uint16_t)(i * 53 % 3000);
        const std::vector<uint16_t> window = window_plane(band);
        std::free(TOWOMOD.outputBuffer);
        TOWOMOD.outputBuffer = nullptr, TOWOMOD.outputBytes = 0;
        samereprojectionnoshiftcrop(0, window.data(), 1, 22);
        const int16_t *p = (const int16_t *)TOWOMOD.outputBuffer;
        std::vector<int16_t> out(p, p + TOWOMOD.outputBytes / 2);
        gryvane::set_swath_fast(true);
        return out;
    };
    auto interpolated = [](const std::vector<int16_t> &p) {
        return std::count_if(p.begin(), p.end(), [](int16_t v) { return v != 8421; });
    };
    granule(0);
    gryvane::set_swath_fast(true);
    ASSERT_EQ(coarsestdprojection(0, 0), 1);
    ASSERT_EQ(BILINPIXEL.active, 1);
    const std::vector<int16_t> first = plane(true);
    EXPECT_GT(interpolated(first), 90 * 80 / 3);
    EXPECT_EQ(first, plane(false));

    // Another centre under the same maps: the corners move with it.
    paramsTO.centreLon = 12.5, paramsTO.centreLat = 61.5;
    init_projection(paramsTO);
    const std::vector<int16_t> moved = plane(true);
    EXPECT_EQ(moved, plane(false));
    EXPECT_NE(moved, first);

    // A second granule, rebuilt without clearing anything in between, as a batch does.
    granule(0.4f);
    ASSERT_EQ(coarsestdprojection(0, 0), 1);
    const std::vector<int16_t> second = plane(true);
    EXPECT_EQ(second, plane(false));
    EXPECT_GT(interpolated(second), 90 * 80 / 3);

    // A second build over the same granule, in the plain path: nothing kept is read.
    gryvane::set_swath_fast(false);
    TOWOMOD.requestedWidth = 70;
    ASSERT_EQ(coarsestdprojection(0, 0), 1);
    const std::vector<int16_t> rebuilt = plane(false);
    EXPECT_EQ(plane(true), rebuilt);
}

TEST_F(SwathFill, BackgroundFillByNumberType) {
    uint8_t bytes[16];
    std::memset(bytes, 0xAB, sizeof bytes);
    memset_background(bytes, 2, 22, -2);
    int16_t s[2];
    std::memcpy(s, bytes, 4);
    EXPECT_EQ(s[0], -2);
    EXPECT_EQ(s[1], -2);
    EXPECT_EQ(bytes[4], 0xAB);
    memset_background(bytes, 2, 26, 1);  // unknown type: unchanged
    EXPECT_EQ(bytes[4], 0xAB);
    memset_background(bytes, 1, 21, 300);  // the low 8 bits
    EXPECT_EQ(bytes[0], 44);

    // Wider elements, on aligned planes and on one that is not: every element, nothing after.
    alignas(8) uint8_t wide[8 * 5 + 1];
    for (const int offset : {0, 1}) {
        SCOPED_TRACE(offset);
        auto laid = [&](int type, int size, double value, auto expected) {
            std::memset(wide, 0xAB, sizeof wide);
            memset_background(wide + offset, 4, type, value);
            for (int i = 0; i < 4; i++) {
                decltype(expected) v;
                std::memcpy(&v, wide + offset + i * size, sizeof v);
                EXPECT_EQ(v, expected) << type << " " << i;
            }
            EXPECT_EQ(wide[offset + 4 * size], 0xAB) << type;
        };
        laid(5, 4, -2.5, -2.5f);
        laid(6, 8, -2.5, -2.5);
        laid(24, 4, -7, int32_t(-7));
        laid(23, 2, 65535, uint16_t(65535));
    }
}

}  // namespace

