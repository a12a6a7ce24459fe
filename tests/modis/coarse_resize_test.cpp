// Coarse geolocation resize: the five-fold rebuild, the bilinear path, the date line, the
// extra line and column and the least-squares fit.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "granule_fixture.h"
#include "modis/modis.h"

using modis_test::GranuleTest;

namespace {

// Checks how a coarse latitude/longitude grid is enlarged, comparing the output of
// coarseresizelonlat with values worked out from simple formulas. The tests build inputs with
// make, pass the wanted size in W and H, and index the result with the width that comes back.
// Input and output arrays belong to the test, which frees them. The last tests call the fitting
// and spline helpers directly on small tables.
class CoarseResize : public GranuleTest {};

// Sample (r, c) sits at r * w + c and the caller frees the block. As f is a plain function
// pointer, a lambda given here cannot capture.
float *make(int w, int h, float (*f)(int, int)) {
    float *v = (float *)std::malloc(sizeof(float) * w * h);
    for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++) v[r * w + c] = f(r, c);
    return v;
}

TEST_F(CoarseResize, FiveFoldTiePointsLandOnTheirFineLines) {
    const int w = 270, h = 406;
    float *lat = make(w, h, [](int r, int c) { return 30.f + 0.05f * r + 0.001f * c * c / 270; });
    float *lon = make(w, h, [](int r, int c) { return 10.f + 0.05f * c - 0.01f * r; });
    float *outLat = nullptr, *outLon = nullptr;
    int32_t W = 1354, H = 2030;
    // W and H carry the wanted size in and the real size out, one larger, so the row offsets below
    // need the updated W.
    EXPECT_EQ(coarseresizelonlat(lat, lon, &outLat, &outLon, w, h, &W, &H), 1);
    ASSERT_EQ(W, 1355);
    ASSERT_EQ(H, 2031);
    for (int p : {0, 1, 100, 202})
        for (int c : {0, 1, 57, 269}) {
            const long fine = 5L * c + 2;
            EXPECT_EQ(outLat[(10L * p + 2) * W + fine], lat[(2 * p) * w + c]) << p << " " << c;
            EXPECT_NEAR(outLat[(10L * p + 7) * W + fine], lat[(2 * p + 1) * w + c], 2e-5);
            EXPECT_NEAR(outLon[(10L * p + 2) * W + fine], lon[(2 * p) * w + c], 2e-5);
        }
    // Lines 10p and 10p + 1 are extrapolated backwards along the scan.
    const float step = (lat[w] - lat[0]) / 5;
    EXPECT_NEAR(outLat[0 * W + 2], lat[0] - 2 * step, 1e-5);
    // The extra line continues the last one linearly.
    EXPECT_NEAR(outLat[2030L * W + 2], 2 * outLat[2029L * W + 2] - outLat[2028L * W + 2], 1e-4);
    std::free(outLat);
    std::free(outLon);
    std::free(lat);
    std::free(lon);
}

// A ratio of 48 / 10 = 4.8 keeps the first sample at index 0, while 50 / 10 = 5 moves it to index
// 2. The same grid goes through both paths to show the switch.
TEST_F(CoarseResize, RatioOfExactlyFourPointEightIsBilinear) {
    const int w = 10, h = 10;
    float *lat = make(w, h, [](int r, int) { return 40.f + r; });
    float *lon = make(w, h, [](int, int c) { return 5.f + c; });
    float *outLat = nullptr, *outLon = nullptr;
    int32_t W = 48, H = 48;
    coarseresizelonlat(lat, lon, &outLat, &outLon, w, h, &W, &H);
    EXPECT_EQ(W, 49);
    EXPECT_EQ(H, 49);
    EXPECT_FLOAT_EQ(outLat[0], 40.f);  // five-fold would put 40 on line 2
    EXPECT_FLOAT_EQ(outLon[0], 5.f);
    std::free(outLat);
    std::free(outLon);

    // Same ratio five-fold: line 0 lies two fine lines before the first tie point.
    W = 50, H = 50;
    coarseresizelonlat(lat, lon, &outLat, &outLon, w, h, &W, &H);
    EXPECT_NEAR(outLat[2L * W + 2], 40.f, 1e-6);
    EXPECT_NEAR(outLat[0], 40.f - 2 * 0.2f, 1e-5);
    std::free(outLat);
    std::free(outLon);
    std::free(lat);
    std::free(lon);
}

TEST_F(CoarseResize, DateLineIsPinnedAtOneEightyOppositeThePrecedingValue) {
    const int w = 5, h = 4;
    float *lat = make(w, h, [](int r, int) { return 60.f + 0.1f * r; });
    float *lon = make(w, h, [](int, int c) {
        const float knots[5] = {170.f, 175.f, 179.f, -179.f, -175.f};
        return knots[c];
    });
    float *outLat = nullptr, *outLon = nullptr;
    int32_t W = 25, H = 20;
    coarseresizelonlat(lat, lon, &outLat, &outLon, w, h, &W, &H);
    ASSERT_EQ(W, 26);
    const float *line = outLon + 5L * W;
    EXPECT_NEAR(line[12], 179.f, 1e-4);
    // The knots 179 and -179 sit on columns 12 and 17, and the segments on either side rise 0.8 a
    // column. Going on from 179 gives 179.8, then 180.6, which is pinned; going back from -179
    // gives -179.8, then -180.6, which becomes 179.4.
    EXPECT_NEAR(line[13], 179.8f, 1e-4);
    EXPECT_FLOAT_EQ(line[14], -180.f);  // first beyond 180, after a positive value
    EXPECT_NEAR(line[15], 179.4f, 1e-4);  // later ones move by 360
    EXPECT_NEAR(line[16], -179.8f, 1e-4);
    EXPECT_NEAR(line[17], -179.f, 1e-4);
    EXPECT_NEAR(line[22], -175.f, 1e-4);  // the last segment carries on
    std::free(outLat);
    std::free(outLon);
    std::free(lat);
    std::free(lon);
}

TEST_F(CoarseResize, SameSizeGainsOneExtrapolatedLineAndColumn) {
    // Latitudes linear, longitudes quadratic: both extensions are exact.
    float *lat = make(4, 5, [](int r, int c) { return 10.f + r + 0.5f * c; });
    float *lon = make(4, 5, [](int r, int c) { return 20.f + 0.1f * c * c + 0.2f * r * r; });
    float *outLat = nullptr, *outLon = nullptr;
    // This request already counts the extra line and column of the 4 by 5 input, so the size comes
    // back unchanged.
    int32_t W = 5, H = 6;
    coarseresizelonlat(lat, lon, &outLat, &outLon, 4, 5, &W, &H);
    ASSERT_EQ(W, 5);
    ASSERT_EQ(H, 6);
    for (int r = 0; r <= 5; r++)
        for (int c = 0; c <= 4; c++) {
            EXPECT_NEAR(outLat[r * 5 + c], 10.f + r + 0.5f * c, 1e-5);
            if (r == 5 && c == 4) continue;  // the corner is linear
            EXPECT_NEAR(outLon[r * 5 + c], 20.f + 0.1f * c * c + 0.2f * r * r, 1e-3);
        }
    std::free(outLat);
    std::free(outLon);

    // Under four lines the fit degree drops: two lines extend linearly.
    float *lat2 = make(2, 2, [](int r, int c) { return 1.f * r + c; });
    float *lon2 = make(2, 2, [](int r, int c) { return 2.f * r + c; });
    // Column 0 of the longitudes goes 0, 2 and on to 4; row 0 goes 0, 1 and on to 2.
    add_one_column_line(lat2, lon2, &outLat, &outLon, 2, 2, &W, &H);
    ASSERT_EQ(W, 3);
    EXPECT_NEAR(outLon[2 * 3 + 0], 4.f, 1e-5);
    EXPECT_NEAR(outLon[0 * 3 + 2], 2.f, 1e-5);
    EXPECT_NEAR(outLat[2 * 3 + 2], 4.f, 1e-5);
    std::free(outLat);
    std::free(outLon);
    std::free(lat);
    std::free(lon);
    std::free(lat2);
    std::free(lon2);
}

TEST_F(CoarseResize, LeastSquaresMeanLineAndSingular) {
    const double x[3] = {0, 1, 2}, y[3] = {1, 3, 5};
    const double at[2] = {3, -1};
    double r[2] = {0, 0};
    EXPECT_EQ(nuag_regrescomphdf(x, y, 3, 0, at, r, 2), 2);
    EXPECT_DOUBLE_EQ(r[0], 3);
    EXPECT_DOUBLE_EQ(r[1], 3);
    // The points lie on y = 2x + 1, so positions 3 and -1 give 7 and -1.
    EXPECT_EQ(nuag_regrescomphdf(x, y, 3, 2, at, r, 2), 2);
    EXPECT_NEAR(r[0], 7, 1e-9);
    EXPECT_NEAR(r[1], -1, 1e-9);
    const double same[3] = {1, 1, 1};
    // The marker 42 shows that a fit with equal abscissas returns 0 and leaves the results
    // untouched.
    r[0] = r[1] = 42;
    EXPECT_EQ(nuag_regrescomphdf(same, y, 3, 2, at, r, 2), 0);
    EXPECT_EQ(r[0], 42);
    EXPECT_EQ(r[1], 42);
}

TEST_F(CoarseResize, NaturalSplineThroughKnots) {
    const double x[4] = {0, 1, 2, 4}, y[4] = {0, 1, 0, 2};
    double y2[4], u[4], v = -1;
    // The second derivatives go into y2, which the evaluation needs; a natural spline has them
    // zero at both ends.
    new_spline_run(x, y, 4, y2, u);
    EXPECT_DOUBLE_EQ(y2[0], 0);
    EXPECT_DOUBLE_EQ(y2[3], 0);
    for (int k = 0; k < 4; k++) {
        new_spline_eval(x[k], &v, x, y, 4, y2);
        EXPECT_NEAR(v, y[k], 1e-12);
    }
    const double dup[2] = {1, 1}, vals[2] = {3, 7}, zero[2] = {0, 0};
    new_spline_eval(1, &v, dup, vals, 2, zero);
    EXPECT_DOUBLE_EQ(v, 7);  // an interval of zero width gives its upper knot
    EXPECT_EQ(check_disc_lon(x, vals, 2), 0);
    const double jump[3] = {179, -179, -178};
    // The step from 179 to -179 is 358 degrees, which counts as a break; the step from 3 to 7
    // above does not.
    EXPECT_EQ(check_disc_lon(x, jump, 3), 1);
}

}  // namespace
