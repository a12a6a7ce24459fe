// Inverse fill from grids on grids built in the test: date-line cells, nodes whose inverse
// fails, the rows a requested box reaches, and the EASE-Grid frame against the lookup.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "granule_fixture.h"
#include "modis/grid_projection.h"
#include "modis/modis.h"
#include "proj/proj.h"

using modis_test::GranuleTest;

namespace {

// Node longitudes of a one-row test grid, by node column; NaN: the inverse fails.
std::vector<double> g_nodeLon;

// Grid frame: node i at x = i, node row j at y = -j; latitude 0.1 degree per row from 1.
int table_inverse(double x, double y, double *lon, double *lat, int, const char *) {
    const long i = std::lround(x);
    if (i < 0 || i >= (long)g_nodeLon.size() || std::isnan(g_nodeLon[i])) return 1;
    *lon = g_nodeLon[i] * PI180;
    *lat = (1.0 + 0.1 * y) * PI180;
    return 0;
}

int table_forward(double lon, double lat, double *x, double *y, const char *) {
    *x = 0;
    *y = (lat / PI180 - 1.0) / 0.1;
    (void)lon;
    return 0;
}

class GridFill : public GranuleTest {
protected:
    void SetUp() override {
        GranuleTest::SetUp();
        use_test_tmp_dir();
    }
    void TearDown() override {
        clear_FOV();
        clear_BILINPIXEL();
        BILINPIXEL = BilinearPixelState{};
        INDEXCOMP = IndexMapGrid{};
        GranuleTest::TearDown();
    }

    // A grid of one row of cells between the node longitudes, onto LINEAR over the
    // whole globe at `cell` degrees, `rows` rows over the 0.1 degree of latitude (the
    // quadrilateral writer bounds a cell's columns by the output rows).
    static void fill_table(const std::vector<double> &lons, double lonStep, double cell,
                           int rows = 9) {
        g_nodeLon = lons;
        GranuleGeometry &g = GEOMETRY;
        g.gridParams.code = 99;
        g.gridParams.pixelSizeLon = lonStep;
        g.gridParams.pixelSizeLat = 0.1;
        g.gridXMin = 0, g.gridXPixel = 1, g.gridYMax = 0, g.gridYPixel = 1;
        g.gridForward = table_forward;
        g.gridInverse = table_inverse;
        g.gridWidth = (int)lons.size() - 1, g.gridHeight = 1;
        g.lonMin = -180, g.lonMax = 180, g.latMin = 0.9, g.latMax = 1.0;
        TOWOMOD.dataWidth = (int)lons.size() - 1, TOWOMOD.dataHeight = 1;
        const double box[4] = {-180, 180, 0.9, 1.0};
        std::copy(box, box + 4, TOWOMOD.workBox);
        std::copy(box, box + 4, TOWOMOD.requestedBox);
        paramsTO.code = 28;
        TOWOMOD.requestedWidth = (int)(360 / cell + 1.5);
        TOWOMOD.requestedHeight = rows;
        ASSERT_EQ(coarselinearprojectioninvers(0, 0), 1);
    }

    // Source column written at a longitude in the middle map row; -1 for none.
    static int column_at(double lon) {
        const ReprojectionState &t = TOWOMOD;
        const int c = (int)std::lround((lon - INDEXCOMP.lonMin) / t.xScale);
        const long k = (long)(t.gridHeight / 2) * t.gridWidth + c;
        const uint16_t v = t.REFJ[k];
        if (t.REFI[k] == 65535) return -1;
        return v > 32767 ? 65536 - v : v;
    }
};

TEST_F(GridFill, DateLineCellsSplitAndWideCellsStayWhole) {
    // Cell 1 runs from 179.95 to -179.95 across the date line.
    fill_table({179.85, 179.95, -179.95, -179.85}, 0.1, 0.025);
    EXPECT_EQ(column_at(179.975), 1);
    EXPECT_EQ(column_at(-179.975), 1);
    EXPECT_EQ(column_at(179.9), 0);
    EXPECT_EQ(column_at(-179.9), 2);
    // Written as two halves, not across the globe.
    EXPECT_EQ(column_at(0.0), -1);

    // A cell spanning 179.8 degrees is written whole.
    clear_FOV();
    fill_table({-89.9, 89.9}, 20.0, 10.0, 31);
    EXPECT_EQ(column_at(0.0), 0);
    EXPECT_EQ(column_at(-89.0), 0);
    EXPECT_EQ(column_at(120.0), -1);
}

TEST_F(GridFill, CellsWithAFailedNodeAreNotWritten) {
    fill_table({10.0, 10.1, NAN, 10.3, 10.4}, 0.1, 0.025);
    EXPECT_EQ(column_at(10.05), 0);
    EXPECT_EQ(column_at(10.15), -1);
    EXPECT_EQ(column_at(10.25), -1);
    EXPECT_EQ(column_at(10.35), 3);
}

TEST_F(GridFill, NoGridTransformNoMaps) {
    GEOMETRY.gridParams.code = 21;
    GEOMETRY.gridInverse = nullptr;
    EXPECT_EQ(coarselinearprojectioninvers(0, 0), 0);
    EXPECT_EQ(coarsestdprojectioninvers(0, 0), 0);
}

// The EASE frame: the fill takes node i as the west edge of EASE cell i, the lookup rounds
// to the nearest node, so a cell's centre sits on its rounding boundary and the lookup
// may answer the next row or column.
TEST_F(GridFill, EaseCellCentresMayLookUpOneCellOn) {
    ATMCOR.productType = 9;
    std::vector<double> v(26, 0.0);
    v[4] = 6371228.0;
    v[9] = 90000000.0;
    ProjectionParams p = default_projection_params();
    double X[2], Y[2];
    char projName[128] = "GCTP_BCEA", gridName[128] = "Northern Hemisphere";
    GridForward f;
    GridInverse i;
    double lonMin, lonMax, latMin, latMax, xPixel, yPixel;
    ASSERT_EQ(set_GEOMETRY_PROJ(&p, X, Y, v.data(), projName, gridName, 721, 721, &f, &i,
                                &lonMin, &lonMax, &latMin, &latMax, &xPixel, &yPixel),
              1);
    GranuleGeometry &g = GEOMETRY;
    g.gridParams = p;
    g.gridXMin = X[0], g.gridXMax = X[1], g.gridYMin = Y[0], g.gridYMax = Y[1];
    g.gridXPixel = xPixel, g.gridYPixel = yPixel;
    g.gridForward = f, g.gridInverse = i;
    std::snprintf(g.gridName, sizeof g.gridName, "%s", gridName);
    g.gridWidth = g.gridHeight = 721;
    g.lonMin = lonMin, g.lonMax = lonMax, g.latMin = latMin, g.latMax = latMax;
    ASSERT_EQ(g.gridParams.code, 31);

    // EASE cells around (row 200, column 300), about 60 N 56 E: a small LINEAR window.
    const int row0 = 200, col0 = 300;
    double lonC, latC;
    auto centre = [&](int col, int row, double *lon, double *lat) {
        const double x = g.gridXMin + col * xPixel + xPixel / 2;
        const double y = g.gridYMax - row * yPixel - yPixel / 2;
        double lo, la;
        ASSERT_EQ(g.gridInverse(x, y, &lo, &la, 1, g.gridName), 0);
        *lon = lo / PI180, *lat = la / PI180;
    };
    centre(col0, row0, &lonC, &latC);
    TOWOMOD.dataWidth = TOWOMOD.dataHeight = 721;
    const double box[4] = {lonC - 2, lonC + 2, latC - 1, latC + 1};
    std::copy(box, box + 4, TOWOMOD.workBox);
    std::copy(box, box + 4, TOWOMOD.requestedBox);
    paramsTO.code = 28;
    TOWOMOD.requestedWidth = 401, TOWOMOD.requestedHeight = 201;
    ASSERT_EQ(coarselinearprojectioninvers(0, 0), 1);
    const ReprojectionState &t = TOWOMOD;
    int checked = 0, rowsOn = 0, columnsOn = 0;
    for (int dr = -2; dr <= 2; dr++)
        for (int dc = -2; dc <= 2; dc++) {
            double lon, lat;
            centre(col0 + dc, row0 + dr, &lon, &lat);
            const int c = (int)std::lround((lon - INDEXCOMP.lonMin) / t.xScale);
            const int r = (int)std::lround((lat - INDEXCOMP.latMin) / t.yScale);
            const long k = (long)r * t.gridWidth + c;
            ASSERT_NE(t.REFI[k], 65535);
            auto back = [](uint16_t v) { return v > 32767 ? 65536 - v : (int)v; };
            // The fill names the EASE cell itself ...
            EXPECT_EQ(back(t.REFI[k]), row0 + dr);
            EXPECT_EQ(back(t.REFJ[k]), col0 + dc);
            // ... the lookup, rounding on the boundary, the same or the next one.
            int lr = -1, lc = -1;
            ASSERT_EQ(get_MODIS_indexNS(lat, lon, &lr, &lc), 1);
            EXPECT_TRUE(lr == row0 + dr || lr == row0 + dr + 1) << lr;
            EXPECT_TRUE(lc == col0 + dc || lc == col0 + dc + 1) << lc;
            rowsOn += lr == row0 + dr + 1;
            columnsOn += lc == col0 + dc + 1;
            checked++;
        }
    EXPECT_EQ(checked, 25);
    EXPECT_GT(rowsOn, 0);
    EXPECT_GT(columnsOn, 0);
    std::printf("EASE centres looked up one row on: %d of 25, one column on: %d of 25\n", rowsOn,
                columnsOn);
}

}  // namespace
