// Decoding of HDF-EOS grid projections from their metadata values, and the box of a
// tile's cells.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "granule_fixture.h"
#include "modis/grid_projection.h"
#include "modis/modis.h"

using modis_test::GranuleTest;

namespace {

// h18v05 of the MODIS sinusoidal tiling.
constexpr double kTileUlx = 0, kTileUly = 4447802.078667;
constexpr double kTileLrx = 1111950.519667, kTileLry = 3335851.559;
constexpr double kModisRadius = 6371007.181;
// The tile's north-east corner, at 40 N, is its easternmost point.
const double kTileLonMax = kTileLrx / (kModisRadius * std::cos(40 * PI180)) / PI180;

struct Decoded {
    ProjectionParams params = default_projection_params();
    double X[2] = {}, Y[2] = {};
    char projName[128] = "";
    char gridName[128] = "";
    GridForward forward = nullptr;
    GridInverse inverse = nullptr;
    double lonMin = 0, lonMax = 0, latMin = 0, latMax = 0, xPixel = 0, yPixel = 0;
    int result = 0;
};

// Metadata values: the corners, then ProjParams[0..].
Decoded decode(const char *projection, const char *grid, std::vector<double> values, int width,
               int height) {
    Decoded d;
    values.resize(26, 0.0);
    std::snprintf(d.projName, sizeof d.projName, "%s", projection);
    std::snprintf(d.gridName, sizeof d.gridName, "%s", grid);
    d.result = set_GEOMETRY_PROJ(&d.params, d.X, d.Y, values.data(), d.projName, d.gridName,
                                 width, height, &d.forward, &d.inverse, &d.lonMin, &d.lonMax,
                                 &d.latMin, &d.latMax, &d.xPixel, &d.yPixel);
    return d;
}

std::vector<double> tile(double radius, std::vector<double> projParams = {}) {
    std::vector<double> v = {kTileUlx, kTileUly, kTileLrx, kTileLry, radius};
    for (size_t k = 1; k < projParams.size(); k++) v.push_back(projParams[k]);
    return v;
}

using GridProjection = GranuleTest;

TEST_F(GridProjection, PackedDegreesDecode) {
    struct Case {
        double packed, degrees;
    } cases[] = {{-45030030.0, -45.508333}, {180000000.0, 180.0}, {90000000.0, 90.0},
                 {0.0, 0.0}, {12030000.0, 12.5}, {-90000000.0, -90.0}};
    for (const Case &c : cases) {
        double v = c.packed;
        decode_packedDMS(&v);
        EXPECT_NEAR(v, c.degrees, 1e-6) << c.packed;
    }
}

TEST_F(GridProjection, SinusoidalTileGetsCellSizeAndTheBoxOfEveryCell) {
    ATMCOR.productType = 5;
    Decoded d = decode("CTP_SNSOID", "MOD_Grid_500m", tile(kModisRadius), 2400, 2400);
    EXPECT_EQ(d.result, 1);
    EXPECT_STREQ(d.projName, "GCTP_SNSOID");
    EXPECT_EQ(d.params.code, 21);
    EXPECT_EQ(ATMCOR.productType, 5);
    EXPECT_DOUBLE_EQ(d.params.majorAxis, kModisRadius);
    // The corners are the outer edges of the corner cells: the extent over 2400 cells.
    EXPECT_NEAR(d.xPixel, 463.3127, 1e-4);
    EXPECT_NEAR(d.yPixel, 463.3127, 1e-4);
    EXPECT_NEAR(d.params.pixelSizeLon, 463.3127 / kModisRadius / PI180, 1e-9);
    EXPECT_DOUBLE_EQ(d.X[0], kTileUlx);
    EXPECT_DOUBLE_EQ(d.Y[0], kTileLry);
    // Every cell inside the box: up to the north-east corner at 13.05 E, not the 11.55 E
    // of the south-east one.
    EXPECT_NEAR(d.latMin, 30.0, 1e-6);
    EXPECT_NEAR(d.latMax, 40.0, 1e-6);
    EXPECT_NEAR(d.lonMin, 0.0, 1e-6);
    EXPECT_NEAR(d.lonMax, kTileLonMax, 1e-6);
    EXPECT_EQ(TOWOMOD.workBox[3], d.latMax);
    ASSERT_TRUE(d.forward && d.inverse);
    double lon = 0, lat = 0;
    ASSERT_EQ(d.inverse(kTileUlx, kTileUly, &lon, &lat, 1, d.gridName), 0);
    EXPECT_NEAR(lat / PI180, 40.0, 1e-6);
}

TEST_F(GridProjection, IntegerizedSinusoidalZoneWord) {
    std::vector<double> pp(13, 0.0);
    pp[8] = 86400;
    pp[10] = 1;
    Decoded d = decode("GCTP_ISINUS", "MOD12Q1", tile(kModisRadius, pp), 2400, 2400);
    EXPECT_STREQ(d.projName, "GCTP_ISINUS");
    EXPECT_EQ(d.params.code, 29);
    EXPECT_EQ(d.params.rowsJustify, 864001);
    EXPECT_EQ(ATMCOR.productType, 98);
    EXPECT_NEAR(d.xPixel, 463.3127, 1e-4);
    EXPECT_NEAR(d.latMin, 30.0, 1e-3);
    EXPECT_NEAR(d.latMax, 40.0, 1e-3);
    // Whole cells of 86400 rows: within a cell of the sinusoidal corner.
    EXPECT_NEAR(d.lonMax, kTileLonMax, 0.01);
}

TEST_F(GridProjection, GeographicGrids) {
    // Without a radius the corners are packed degrees.
    Decoded d = decode("GCTP_GEO", "G", {-180000000.0, 90000000.0, 180000000.0, -90000000.0}, 360, 180);
    EXPECT_EQ(d.params.code, 28);
    EXPECT_DOUBLE_EQ(d.lonMin, -180.0);
    EXPECT_DOUBLE_EQ(d.lonMax, 180.0);
    EXPECT_DOUBLE_EQ(d.latMin, -90.0);
    EXPECT_DOUBLE_EQ(d.latMax, 90.0);
    EXPECT_DOUBLE_EQ(d.params.pixelSizeLon, 1.0);
    EXPECT_DOUBLE_EQ(d.xPixel, 1.0);
    // With a radius they are metres on the sphere.
    const double r = 6370997.0, m = r * PI180;
    d = decode("CTP_EQRECT", "G", {-10 * m, 50 * m, 20 * m, 40 * m, r}, 31, 11);
    EXPECT_STREQ(d.projName, "GCTP_GEO");
    EXPECT_NEAR(d.lonMin, -10.0, 1e-9);
    EXPECT_NEAR(d.lonMax, 20.0, 1e-9);
    EXPECT_NEAR(d.latMin, 40.0, 1e-9);
    EXPECT_NEAR(d.latMax, 50.0, 1e-9);
    // A name no rule knows: the whole globe.
    d = decode("GCTP_HOM", "G", {1, 2, 3, 4, r}, 720, 360);
    EXPECT_STREQ(d.projName, "GCTP_GEO");
    EXPECT_EQ(d.params.code, 28);
    EXPECT_EQ(d.params.majorAxis, 0.0);
    EXPECT_DOUBLE_EQ(d.lonMin, -180.0);
    EXPECT_DOUBLE_EQ(d.latMax, 90.0);
    EXPECT_DOUBLE_EQ(d.params.pixelSizeLon, 0.5);
}

TEST_F(GridProjection, LambertAzimuthalPolarGrid) {
    const double c = 9036842.7625;
    std::vector<double> pp(13, 0.0);
    pp[5] = 90000000.0;
    std::vector<double> v = {-c, c, c, -c, 6371228.0};
    v.insert(v.end(), pp.begin() + 1, pp.end());
    Decoded d = decode("CTP_LAMAZ", "NpP", v, 4501, 4501);
    EXPECT_STREQ(d.projName, "GCTP_LAMAZ");
    EXPECT_EQ(d.params.code, 11);
    EXPECT_DOUBLE_EQ(d.params.centreLat, 90.0);
    EXPECT_NEAR(d.xPixel, 2 * c / 4501, 1e-9);
    // The pole inside: every longitude, up to the pole.
    EXPECT_DOUBLE_EQ(d.latMax, 90.0);
    EXPECT_DOUBLE_EQ(d.lonMin, -180.0);
    EXPECT_DOUBLE_EQ(d.lonMax, 180.0);
    // The square's corners reach beyond the equator, nearly to the other pole.
    EXPECT_LT(d.latMin, -80.0);
}

TEST_F(GridProjection, EaseHemisphereGrids) {
    ATMCOR.productType = 9;
    std::vector<double> v = {0, 0, 0, 0, 6371228.0, 0, 0, 0, 0, 90000000.0};
    Decoded d = decode("GCTP_BCEA", "Northern Hemisphere", v, 721, 721);
    EXPECT_EQ(d.gridName[1], 'l');
    EXPECT_EQ(d.gridName[4], 'N');
    EXPECT_EQ(d.params.code, 31);
    EXPECT_DOUBLE_EQ(d.lonMin, -180.0);
    EXPECT_DOUBLE_EQ(d.lonMax, 180.0);
    EXPECT_DOUBLE_EQ(d.latMin, 0.0);
    EXPECT_DOUBLE_EQ(d.latMax, 90.0);
    EXPECT_EQ(ATMCOR.productType, 9);
    d = decode("GCTP_BCEA", "Northern Hemisphere", v, 1441, 1441);
    EXPECT_EQ(d.gridName[1], 'h');
    v[9] = -90000000.0;
    d = decode("GCTP_BCEA", "Southern", v, 721, 721);
    EXPECT_EQ(d.gridName[4], 'S');
    EXPECT_DOUBLE_EQ(d.latMin, -90.0);
    EXPECT_DOUBLE_EQ(d.latMax, 0.0);
    // A name too short for the hemisphere letter gets room for it.
    d = decode("GCTP_BCEA", "N", v, 721, 721);
    EXPECT_STREQ(d.gridName, "Nl__N");
}

TEST_F(GridProjection, GlobalEaseGridKeepsItsExtentBox) {
    const double r = 6371228.0;
    Decoded d = decode("GCTP_CEA", "Global", {-17334193.94, 7338939.46, 17334193.94, -7338939.46, r, 0, 0, 0, 0, 30000000.0}, 1383, 586);
    EXPECT_EQ(d.params.code, 33);
    EXPECT_EQ(std::string(d.gridName).substr(0, 2), "Ml");
    EXPECT_DOUBLE_EQ(d.params.falseNorthing, 30.0);
    EXPECT_NEAR(d.lonMax, 17334193.94 / r / PI180, 1e-9);
    EXPECT_NEAR(d.latMin, -7338939.46 / r / PI180, 1e-9);
}

TEST_F(GridProjection, TileWithoutTransformablePointsIsTheGlobe) {
    // Far beyond the sinusoidal world: no sample point inverts.
    Decoded d = decode("GCTP_SNSOID", "X", {9e7, 9e7, 9.1e7, 8.9e7, 6371007.181}, 20, 20);
    EXPECT_DOUBLE_EQ(d.lonMin, -180.0);
    EXPECT_DOUBLE_EQ(d.lonMax, 180.0);
    EXPECT_DOUBLE_EQ(d.latMin, -90.0);
    EXPECT_DOUBLE_EQ(d.latMax, 90.0);
}

TEST_F(GridProjection, MissingRadiusOfAProjectedGridIsTheDefaultSphere) {
    Decoded d = decode("GCTP_SNSOID", "X", tile(0.0), 2400, 2400);
    EXPECT_DOUBLE_EQ(d.params.majorAxis, 6370997.0);
    EXPECT_GT(d.lonMax, 11.0);
}

}  // namespace
