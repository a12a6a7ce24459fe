// Independent GCTP states through the adapter.
#include "proj_fixtures.h"

using namespace proj_test;
using gryvane::GctpParams;
using gryvane::GctpState;

namespace {

// The transforms are fetched anew on each call. A failed lookup is recorded and answers status -1,
// because calling through the null pointer would end the whole run.
XY gctp_forward(GctpState state, int code, double lon, double lat) {
    ProjectionTransform f = nullptr, i = nullptr;
    EXPECT_TRUE(gryvane::gctp_transforms(state, code, &f, &i));
    return f ? forward(f, lon, lat) : XY{-1, 0, 0};
}

}  // namespace

// Both states are set up before either is used. If they shared their parameters, the second
// gctp_init would move the output map's centre to 100 E and both points would get the same x.
TEST(GctpStates, OutputAndSourceGridSinusoidalAreBothLive) {
    GctpParams out;
    out.r = kR;
    GctpParams grid = out;
    grid.lon0 = rad(100.0);
    ASSERT_EQ(gryvane::gctp_init(GctpState::Output, 21, out), 0);
    ASSERT_EQ(gryvane::gctp_init(GctpState::SourceGrid, 21, grid), 0);
    // echo "10 45" | proj -f "%.4f" +proj=sinu +R=6370997 [+lon_0=100]
    XY o = gctp_forward(GctpState::Output, 21, 10.0, 45.0);
    XY g = gctp_forward(GctpState::SourceGrid, 21, 10.0, 45.0);
    EXPECT_NEAR(o.x, 786266.4964, kCm);
    EXPECT_NEAR(o.y, 5003769.3428, kCm);
    // 10 E lies 90 degrees west of this grid's centre, so x is -R * pi/2 * cos 45 = -7076398; y
    // depends on the latitude alone.
    EXPECT_NEAR(g.x, -7076398.4676, kCm);
    EXPECT_NEAR(g.y, 5003769.3428, kCm);

    // The source-grid forms of the same state, as the grid slots hold them.
    GridForwardTransform gf = nullptr;
    GridInverseTransform gi = nullptr;
    ASSERT_TRUE(gryvane::gctp_grid_transforms(GctpState::SourceGrid, 21, &gf, &gi));
    double x, y, lon, lat;
    ASSERT_EQ(gf(rad(10.0), rad(45.0), &x, &y, "GCTP_SNSOID"), 0);
    EXPECT_EQ(x, g.x);
    ASSERT_EQ(gi(x, y, &lon, &lat, 1, "GCTP_SNSOID"), 0);
    EXPECT_NEAR(deg(lon), 10.0, 1e-9);
}

// The icon state is set up last, with radius 50 and centre 120 W, yet the output point must still
// come out in metres on the 45 N map.
TEST(GctpStates, EarthIconOrthographicLeavesTheOutputMapAlone) {
    GctpParams out;
    out.a = kR;
    out.lat0 = rad(45.0);
    ASSERT_EQ(gryvane::gctp_init(GctpState::Output, 17, out), 0);
    GctpParams icon;
    icon.a = 50.0;
    icon.lon0 = rad(-120.0);
    ASSERT_EQ(gryvane::gctp_init(GctpState::Icons, 17, icon), 0);
    // echo "10 50" | proj -f "%.4f" +proj=ortho +R=6370997 +lat_0=45
    XY o = gctp_forward(GctpState::Output, 17, 10.0, 50.0);
    EXPECT_NEAR(o.x, 711123.6582, kCm);
    EXPECT_NEAR(o.y, 599261.8067, kCm);
    XY i = gctp_forward(GctpState::Icons, 17, -120.0, 0.0);
    EXPECT_NEAR(i.x, 0.0, 1e-9);
    EXPECT_NEAR(i.y, 0.0, 1e-9);
}

TEST(GctpStates, RefusalsAndCodesWithoutProjection) {
    GctpParams p;
    p.a = 6378137.0;
    p.b = 6356752.314245;
    for (long zone : {0L, 61L, -61L}) {
        p.zone = zone;
        // A refusal has to be silent, so both captures start before the call; each pass ends them
        // before the next begins.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_NE(gryvane::gctp_init(GctpState::Output, 31, p), 0) << zone;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
    for (int code : {0, 7, 27, 28, 29, 30, 33, 77, -1}) {
        EXPECT_FALSE(gryvane::gctp_has_projection(code));
        EXPECT_EQ(gryvane::gctp_init(GctpState::SourceGrid, code, p), -1);
        // Starting from noproj instead of null shows that a refused lookup leaves the caller's
        // pointer as it was.
        ProjectionTransform f = noproj, i = noproj;
        EXPECT_FALSE(gryvane::gctp_transforms(GctpState::Output, code, &f, &i));
        EXPECT_EQ(f, noproj);
    }
}

TEST(GctpStates, Spheroids) {
    double a = 0, b = 0, r = 0;
    ASSERT_TRUE(gryvane::gctp_spheroid(12, &a, &b, &r));
    EXPECT_EQ(a, 6378137.0);
    EXPECT_EQ(b, 6356752.314245);
    EXPECT_EQ(r, 6370997.0);
    ASSERT_TRUE(gryvane::gctp_spheroid(19, &a, &b, &r));
    EXPECT_EQ(a, 6370997.0);
    // No axis is -1, so a refused code that wrote to a would show.
    a = b = r = -1;
    EXPECT_FALSE(gryvane::gctp_spheroid(-1, &a, &b, &r));
    EXPECT_EQ(a, -1);
}
