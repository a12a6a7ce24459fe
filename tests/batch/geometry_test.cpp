// Output geometry of batch images: the granule centre and longitude range, the user box,
// the pixel scale of finished mosaics and the workspace-plane guard.
#include "batch_fixture.h"

#include "app/app.h"
#include "modis/modis.h"

#include <cmath>
#include <limits>

using namespace gryvane_test;

namespace {

// Latitude/longitude arrays handed to the geolocation accessor, and the records they touch
// put back afterwards.
class BatchGeometry : public BatchTest {
protected:
    void SetUp() override {
        BatchTest::SetUp();
        savedGeometry_ = GEOMETRY;
        savedAtmcor_ = ATMCOR;
        savedTowomod_ = TOWOMOD;
        paramsTO = default_projection_params();
        USERGEOMETRY = UserGeometry{};
        GEOMETRY.gridParams.code = -1;
        ATMCOR.fileLat = ATMCOR.fileLon = ATMCOR.srcLat = ATMCOR.srcLon = nullptr;
        ATMCOR.workLat = ATMCOR.workLon = nullptr;
    }
    void TearDown() override {
        GEOMETRY = savedGeometry_;
        ATMCOR = savedAtmcor_;
        TOWOMOD = savedTowomod_;
        paramsTO = default_projection_params();
        USERGEOMETRY = UserGeometry{};
        NODISPLAYFROMNET = 0;
        LASTDRXGEOMETRY = LastWorkspaceGeometry{};
        BatchTest::TearDown();
    }
    void box(double latMin, double latMax, double lonMin, double lonMax) {
        GEOMETRY.latMin = latMin;
        GEOMETRY.latMax = latMax;
        GEOMETRY.lonMin = lonMin;
        GEOMETRY.lonMax = lonMax;
    }
    // Rows of `width` pixels; row r at latitude lat(r), pixel c at longitude lon(r, c).
    template <typename Lat, typename Lon>
    void arrays(int width, int height, Lat lat, Lon lon) {
        lat_.assign(size_t(width) * height, 0);
        lon_.assign(size_t(width) * height, 0);
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) {
                lat_[size_t(r) * width + c] = lat(r);
                lon_[size_t(r) * width + c] = lon(r, c);
            }
        ATMCOR.workLat = lat_.data();
        ATMCOR.workLon = lon_.data();
        ATMCOR.workGeoWidth = width;
        ATMCOR.workGeoHeight = height;
    }
public:
    struct Shift {
        double lat, lon, low, high;
    };

protected:
    static Shift shift(bool range) {
        Shift s = {0, 0, 1234, 1234};
        compute_best_latlon_shift(range ? 0 : 1, &s.lat, &s.lon, range ? &s.low : nullptr,
                                  range ? &s.high : nullptr);
        return s;
    }
    std::vector<float> lat_, lon_;
    GranuleGeometry savedGeometry_;
    SatelliteFileState savedAtmcor_;
    ReprojectionState savedTowomod_;
};

void expect_shift(const BatchGeometry::Shift &got, double lat, double lon, double low, double high,
                  const char *what) {
    EXPECT_EQ(got.lat, lat) << what;
    EXPECT_EQ(got.lon, lon) << what;
    EXPECT_EQ(got.low, low) << what;
    EXPECT_EQ(got.high, high) << what;
}

}  // namespace

TEST_F(BatchGeometry, NarrowBoxesAreCentredOnTheirMidpoint) {
    // Pixels that wrap would move the centre if the search ran.
    arrays(3, 3, [](int r) { return 10.0f + r; }, [](int, int c) { return -180.0f + 170 * c; });
    box(0, 10, -80, 79.9);
    expect_shift(shift(true), 5, (-80 + 79.9) / 2, -80, 79.9, "159.9 with range");
    expect_shift(shift(false), 5, (-80 + 79.9) / 2, 1234, 1234, "159.9");
    // Without geolocation the wide box keeps its midpoints, the latitude at +-30 unless a
    // range is asked for.
    ATMCOR.workLat = ATMCOR.workLon = nullptr;
    box(10, 60, -80, 80);
    expect_shift(shift(true), 35, 0, -80, 80, "160 without pixels, range");
    expect_shift(shift(false), 30, 0, 1234, 1234, "160 without pixels");
    box(-60, -10, -80, 80);
    expect_shift(shift(false), -30, 0, 1234, 1234, "southern without pixels");
}

TEST_F(BatchGeometry, PolarGranuleDropsThePixelsNearestThePole) {
    // Rows every half degree from 60 to 90: from 85.5 up the pixels go round the pole; at 84
    // to 85 they reach 100 degrees east, below 84 only 70.
    arrays(61, 61, [](int r) { return 60.0f + 0.5f * r; }, [](int r, int c) {
        const float lat = 60.0f + 0.5f * r;
        if (lat >= 85.5f) return -180.0f + 6.0f * c;
        return lat >= 84.0f ? 10.0f + 1.5f * c : 10.0f + c;
    });
    // A pixel without latitude is never taken.
    lat_[5 * 61 + 3] = std::numeric_limits<float>::quiet_NaN();
    lon_[5 * 61 + 3] = 179;
    box(60, 90, -180, 180);
    // Two-degree steps stop below 84, half-degree steps below 85.5.
    expect_shift(shift(true), 75, 40, 10, 70, "range");
    expect_shift(shift(false), 30, 55, 1234, 1234, "no range");
}

TEST_F(BatchGeometry, SouthernPolarGranuleSearchesUpwards) {
    arrays(61, 31, [](int r) { return -90.0f + r; }, [](int r, int c) {
        return r <= 3 ? -180.0f + 6.0f * c : -20.0f + c;  // -90 to -87 wrap
    });
    box(-90, -60, -180, 180);
    expect_shift(shift(true), -75, 10, -20, 40, "range");
    expect_shift(shift(false), -30, 10, 1234, 1234, "no range");
}

TEST_F(BatchGeometry, DateLineGranuleAwayFromThePolesFallsBack) {
    arrays(61, 11, [](int r) { return 30.0f + r; }, [](int, int c) { return -180.0f + 6.0f * c; });
    box(30, 40, -180, 180);
    expect_shift(shift(true), 35, -170, -180, -170, "range");
    expect_shift(shift(false), 30, -170, 1234, 1234, "no range");
    // A box that is no number never loops.
    box(std::nan(""), 40, -180, 180);
    shift(true);
}

TEST_F(BatchGeometry, UserBoxFromTheOptionsAndTheGeolocation) {
    // Row r at latitude r, its pixels from 2r to 2r + 4 degrees of longitude.
    arrays(5, 31, [](int r) { return float(r); }, [](int r, int c) { return 2.0f * r + c; });
    box(0, 30, 0, 64);
    Set_Word("LatitudeMin=", 20);
    Set_Word("LatitudeMax=", 10);
    set_user_geometry();
    EXPECT_EQ(USERGEOMETRY.latMin, 10);
    EXPECT_EQ(USERGEOMETRY.latMax, 20);
    EXPECT_EQ(USERGEOMETRY.lonMin, 20);
    EXPECT_EQ(USERGEOMETRY.lonMax, 44);
    EXPECT_EQ(paramsTO.centreLat, 8421);

    // The ...To= pairs replace a pair only when their ends differ.
    Set_Word("LongitudeMin=", 1);
    Set_Word("LongitudeMax=", 3);
    Set_Word("LatitudeMinTo=", 5);
    Set_Word("LatitudeMaxTo=", 5);
    Set_Word("LongitudeMinTo=", 7);
    Set_Word("LongitudeMaxTo=", 6);
    Set_Word("CenterLatitudeTo=", 12);
    Set_Word("CenterLongitudeTo=", -4);
    set_user_geometry();
    EXPECT_EQ(USERGEOMETRY.latMin, 10);
    EXPECT_EQ(USERGEOMETRY.latMax, 20);
    EXPECT_EQ(USERGEOMETRY.lonMin, 6);
    EXPECT_EQ(USERGEOMETRY.lonMax, 7);
    EXPECT_EQ(paramsTO.centreLat, 12);
    EXPECT_EQ(paramsTO.centreLon, -4);
}

TEST_F(BatchGeometry, MosaicPixelScaleByProjection) {
    struct Case {
        int code, width, height;
        double lonMax, latMax;
        int result;
        double x, y;
    } cases[] = {
        {28, 11, 6, 10, 45, 1, 1.0, 1.0},     // degrees per pixel
        {27, 11, 6, 20, 45, 1, 0.5, 1.0},     // pixels per degree
        {30, 11, 6, 10, 45, 1, -7, -7},       // unchanged
        {28, 1, 6, 10, 45, 0, -7, -7},        // no scale: left as it was
        {28, 11, 1, 10, 45, 0, -7, -7},
        {27, 11, 6, 10, 40, 0, -7, -7},       // empty latitude range
        {28, 11, 6, std::nan(""), 45, 0, -7, -7},
    };
    for (const Case &c : cases) {
        paramsTO.code = c.code;
        TOWOMOD = ReprojectionState{};
        TOWOMOD.xScale = TOWOMOD.yScale = -7;
        Set_Word("LongitudeMinTo=", 0);
        Set_Word("LongitudeMaxTo=", c.lonMax);
        Set_Word("LatitudeMinTo=", 40);
        Set_Word("LatitudeMaxTo=", c.latMax);
        EXPECT_EQ(set_toscaxtoscay(c.width, c.height), c.result) << c.code << " " << c.width;
        EXPECT_EQ(TOWOMOD.xScale, c.x) << c.code << " " << c.width;
        EXPECT_EQ(TOWOMOD.yScale, c.y) << c.code << " " << c.width;
        EXPECT_EQ(TOWOMOD.imageWidth, c.width);
        EXPECT_EQ(TOWOMOD.requestedHeight, c.height);
    }
    // A box already in the state stays; a map projection scales by its projected extent.
    paramsTO.code = 21;
    paramsTO.centreLat = 45;
    paramsTO.centreLon = 5;
    init_projection(paramsTO);
    TOWOMOD = ReprojectionState{};
    TOWOMOD.requestedBox[0] = 0;
    TOWOMOD.requestedBox[1] = 10;
    TOWOMOD.requestedBox[2] = 40;
    TOWOMOD.requestedBox[3] = 50;
    Set_Word("LongitudeMinTo=", 100);
    Set_Word("LongitudeMaxTo=", 120);
    double x0, x1, y0, y1;
    get_prominmax(0, 10, 40, 50, &x0, &x1, &y0, &y1, TOPROJECT, 21);
    EXPECT_EQ(set_toscaxtoscay(101, 51), 1);
    EXPECT_EQ(TOWOMOD.requestedBox[0], 0);
    EXPECT_DOUBLE_EQ(TOWOMOD.xScale, 100 / (x1 - x0));
    EXPECT_DOUBLE_EQ(TOWOMOD.yScale, 50 / (y1 - y0));
}

TEST_F(BatchGeometry, PlaneOptionOnlyInRunsOfTheWorkspaceProgram) {
    for (double plane : {0.0, -3.0}) {
        Set_Word("Plane=", plane);
        set_last_dravost_geometry(0, 1);
    }
    Set_Word("Plane=", 1);
    ForkResult r = run_forked([] { set_last_dravost_geometry(0, 0); });
    EXPECT_EQ(r.out, "Plane option has to be used inside a Gryvane block << >> into a Dravost command file!!\n");
    EXPECT_EQ(r.status, 255);

    NODISPLAYFROMNET = 1;
    Set_Word("Plane=", 2.7);
    Set_Word("X=", 10);
    Set_Word("Y=", 20);
    Set_Word("WidthTo=", 300);
    Set_Word("HeightTo=", 200);
    set_last_dravost_geometry(0, 1);
    const LastWorkspaceGeometry &g = LASTDRXGEOMETRY;
    EXPECT_EQ(std::vector<int>({g.plane, g.x, g.y, g.width, g.height, g.singlePlane}),
              std::vector<int>({2, 10, 20, 300, 200, 1}));
    set_last_dravost_geometry(1, 0);
    EXPECT_EQ(LASTDRXGEOMETRY.width, 0);
}
