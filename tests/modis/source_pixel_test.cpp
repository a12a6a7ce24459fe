// Source-pixel lookup, latitude/longitude under unprojected pixels and the display index
// cache.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "granule_fixture.h"
#include "modis/modis.h"
#include "modis/swath_parallel.h"
#include "support/orbit_granules.h"

using modis_test::GranuleTest;

namespace {

class SourcePixel : public GranuleTest {
protected:
    // A working geolocation of w x h points: latitude 40 + r, longitude 10 + c.
    static void install_lattice(int w, int h) {
        ATMCOR.workLat = (float *)std::malloc(sizeof(float) * w * h);
        ATMCOR.workLon = (float *)std::malloc(sizeof(float) * w * h);
        for (int r = 0; r < h; r++)
            for (int c = 0; c < w; c++) {
                ATMCOR.workLat[r * w + c] = 40.f + r;
                ATMCOR.workLon[r * w + c] = 10.f + c;
            }
        ATMCOR.workGeoWidth = w;
        ATMCOR.workGeoHeight = h;
        GEOMETRY.gridParams.code = -1;
    }
};

TEST_F(SourcePixel, PointInQuadrilateralTable) {
    struct Case {
        double x, y;
        int inside;
    } cases[] = {
        {0.5, 0.5, 1},   // centre of the unit square (no ray: inside)
        {0.9, 0.1, 1},
        {1.5, 0.5, 0},   // outside the box
        {1.0, 0.5, 0},   // on an edge
        {0.5, 0.0, 0},
        {-0.01, 0.5, 0},
    };
    for (const Case &k : cases)
        EXPECT_EQ(is_quadri(k.x, k.y, 0, 0, 1, 1, 0, 1, 1, 0), k.inside) << k.x << "," << k.y;
    // A parallelogram: inside its box but outside the figure.
    EXPECT_EQ(is_quadri(0.1, 0.9, 0, 0, 1, 1, 0, 1, 2, 1), 0);
    EXPECT_EQ(is_quadri(1.5, 0.9, 0, 0, 1, 1, 0, 1, 2, 1), 1);
}

TEST_F(SourcePixel, SwathLookupByCellCornerAndNearestCorner) {
    install_lattice(4, 3);
    int row = -1, col = -1;
    EXPECT_EQ(get_MODIS_indexNS(40.5, 11.5, &row, &col), 1);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 1);
    // An exact corner V3 of a cell that fails the continuity filter.
    ATMCOR.workLon[0 * 4 + 1] = 70.f;  // (0,1) far away: cell (0,0) filtered
    EXPECT_EQ(get_MODIS_indexNS(41.0, 11.0, &row, &col), 1);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 1);
    ATMCOR.workLon[1] = 11.f;
    // A shared edge belongs to both cells (decided on the sphere, edges included): the
    // first in scan order.
    EXPECT_EQ(get_MODIS_indexNS(40.5, 11.0, &row, &col), 1);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 0);
    // Ten degrees west: nearest swath corner.
    EXPECT_EQ(get_MODIS_indexNS(42.0, 0.0, &row, &col), 0);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 0);
    EXPECT_EQ(get_MODIS_indexNS(39.0, 20.0, &row, &col), 0);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 3);
}

// The row filter of the fast lookup passes over rows that cannot hold the position: the
// same cell (or nearest corner) as the plain scan, on a turned swath whose scans overlap
// (a position in two cells takes the first in scan order), with a row and points that are
// not numbers (in the rows' first columns and in their last, odd ones), for positions
// inside, on corners, outside and not a number.
TEST_F(SourcePixel, FastLookupFindsThePlainScansCell) {
    for (const int w : {40, 43}) {
        const int h = 30;
        std::free(ATMCOR.workLat), std::free(ATMCOR.workLon);
        install_lattice(w, h);
        for (int r = 0; r < h; r++)
            for (int c = 0; c < w; c++) {
                const int scan = r / 10, inScan = r % 10;   // each scan reaches back over the last
                ATMCOR.workLat[r * w + c] = float(40 + 0.3 * c + 0.7 * (scan * 8 + inScan));
                ATMCOR.workLon[r * w + c] = float(10 + 0.9 * c - 0.2 * r + 0.01 * ((r * 7 + c * 3) % 5));
            }
        for (int c = 0; c < w; c++) ATMCOR.workLat[17 * w + c] = NAN;
        ATMCOR.workLon[5 * w + 9] = NAN;
        ATMCOR.workLat[23 * w + w - 1] = NAN, ATMCOR.workLon[24 * w + w - 2] = NAN;
        std::vector<std::pair<double, double>> positions = {{NAN, 20}, {45, NAN}, {-80, 170}, {89, -170}};
        for (double lat = 39.5; lat < 62; lat += 0.37)
            for (double lon = 3; lon < 50; lon += 0.53) positions.push_back({lat, lon});
        for (int k = 0; k < w * h; k += 37) positions.push_back({ATMCOR.workLat[k], ATMCOR.workLon[k]});
        int inside = 0;
        for (const auto &[lat, lon] : positions) {
            int r0 = -1, c0 = -1, r1 = -1, c1 = -1;
            gryvane::set_swath_fast(false);
            const int plain = get_MODIS_indexNS(lat, lon, &r0, &c0);
            gryvane::set_swath_fast(true);
            const int fast = get_MODIS_indexNS(lat, lon, &r1, &c1);
            ASSERT_EQ(fast, plain) << w << ": " << lat << "," << lon;
            ASSERT_EQ(r1, r0) << w << ": " << lat << "," << lon;
            ASSERT_EQ(c1, c0) << w << ": " << lat << "," << lon;
            inside += plain;
        }
        EXPECT_GT(inside, 500) << w;   // most of the positions lie on the swath
    }
}

// Where two scans of a bow tie meet, a cell between them can be twisted across itself:
// it holds no position far beyond its corners. On a granule across 180 at the equator,
// every position is judged by the distance to its nearest pixel centre (a search over
// them all): a cell found lies round the position, positions well inside the swath find
// one, and positions well beyond its edges none.
TEST_F(SourcePixel, SwathLookupOnBowTieScansAcross180) {
    const gryvane_test::OrbitGranule g = gryvane_test::orbit_granule(0, 180, true);
    const int w = g.columns(), h = g.rows(), W = w + 1, H = h + 1;
    std::vector<float> lat, lon;
    g.fill(&lat, &lon);
    // The working lattice of pixel corners.
    ATMCOR.workLat = (float *)std::malloc(sizeof(float) * W * H);
    ATMCOR.workLon = (float *)std::malloc(sizeof(float) * W * H);
    for (int r = 0; r < H; r++)
        for (int c = 0; c < W; c++) {
            double a, o;
            g.at(r - 0.5, c - 0.5, &a, &o);
            ATMCOR.workLat[r * W + c] = (float)a, ATMCOR.workLon[r * W + c] = (float)o;
        }
    ATMCOR.workGeoWidth = W, ATMCOR.workGeoHeight = H;
    GEOMETRY.gridParams.code = -1;
    auto unit = [](double a, double o, double v[3]) {
        a *= M_PI / 180, o *= M_PI / 180;
        v[0] = std::cos(a) * std::cos(o), v[1] = std::cos(a) * std::sin(o), v[2] = std::sin(a);
    };
    auto angle = [&](double a0, double o0, double a1, double o1) {
        double p[3], q[3];
        unit(a0, o0, p), unit(a1, o1, q);
        return std::acos(std::clamp(p[0] * q[0] + p[1] * q[1] + p[2] * q[2], -1.0, 1.0)) * 180 / M_PI;
    };
    std::vector<double> centres(3 * (size_t)w * h);
    for (int k = 0; k < w * h; k++) unit(lat[k], lon[k], &centres[3 * k]);
    int wrong = 0, lost = 0, beyond = 0, inside = 0, outside = 0;
    for (double a = -9; a <= 9; a += 0.6)
        for (double o = 164; o <= 196; o += 0.75) {
            const double lo = o > 180 ? o - 360 : o;
            // The nearest pixel centre and the spacing there.
            double p[3], most = -2;
            unit(a, lo, p);
            int br = 0, bc = 0;
            for (int k = 0; k < w * h; k++) {
                const double d = p[0] * centres[3 * k] + p[1] * centres[3 * k + 1] + p[2] * centres[3 * k + 2];
                if (d > most) most = d, br = k / w, bc = k % w;
            }
            const int nr = br + (br + 1 < h ? 1 : -1), nc = bc + (bc + 1 < w ? 1 : -1);
            const double a0 = lat[br * w + bc], o0 = lon[br * w + bc];
            const double spacing = std::max(angle(a0, o0, lat[nr * w + bc], lon[nr * w + bc]),
                                            angle(a0, o0, lat[br * w + nc], lon[br * w + nc]));
            const double best = angle(a, lo, a0, o0);
            const bool deep = br > 0 && br + 1 < h && bc > 0 && bc + 1 < w && best < spacing / 2;
            const bool far = best > 2 * spacing;
            inside += deep, outside += far;
            int row = -1, col = -1;
            const int found = get_MODIS_indexNS(a, lo, &row, &col);
            if (found) {
                // Within the cell's own size of its corners.
                const float *A = ATMCOR.workLat, *O = ATMCOR.workLon;
                const int k[4] = {row * W + col, row * W + col + 1, (row + 1) * W + col + 1, (row + 1) * W + col};
                const double size = std::max(angle(A[k[0]], O[k[0]], A[k[2]], O[k[2]]),
                                             angle(A[k[1]], O[k[1]], A[k[3]], O[k[3]]));
                double from = 1e9;
                for (int i : k) from = std::min(from, angle(a, lo, A[i], O[i]));
                if (from > size && ++wrong <= 5)
                    ADD_FAILURE() << a << "," << lo << " found " << row << "," << col << " " << from << " deg from its corners";
            }
            lost += deep && !found;
            beyond += far && found;
        }
    EXPECT_GT(inside, 500);
    EXPECT_GT(outside, 200);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(beyond, 0);
}

TEST_F(SourcePixel, CeresTakesTheNearestFootprint) {
    install_lattice(1, 5);
    ATMCOR.productType = 20;
    int row = -1, col = -1;
    EXPECT_EQ(get_MODIS_indexNS(43.2, 50.0, &row, &col), 1);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(col, 0);
}

int grid_forward(double lon, double lat, double *x, double *y, const char *) {
    if (lon < 0) return -1;
    *x = lon / PI180;
    *y = lat / PI180;
    return 0;
}

int grid_inverse(double x, double y, double *lon, double *lat, int, const char *) {
    if (x > 1000) return -1;
    *lon = x * PI180;
    *lat = y * PI180;
    return 0;
}

TEST_F(SourcePixel, GridLookupAndRawIndexes) {
    GEOMETRY.gridParams.code = 11;
    GEOMETRY.gridForward = grid_forward;
    GEOMETRY.gridInverse = grid_inverse;
    GEOMETRY.gridXMin = 10, GEOMETRY.gridYMax = 50;
    GEOMETRY.gridXPixel = GEOMETRY.gridYPixel = 0.5;
    GEOMETRY.gridWidth = 20, GEOMETRY.gridHeight = 20;
    int row = -1, col = -1;
    EXPECT_EQ(get_MODIS_indexNS(45.0, 12.0, &row, &col), 1);
    EXPECT_EQ(row, 10);
    EXPECT_EQ(col, 4);
    // Cell (c, r) covers the frame from its north-west corner on.
    EXPECT_EQ(get_MODIS_indexNS(49.8, 12.4, &row, &col), 1);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 4);
    row = col = 0;
    EXPECT_EQ(get_MODIS_indexNS(50.1, 12.0, &row, &col), 0);  // just north: no cell
    EXPECT_EQ(get_MODIS_indexNS(30.0, 12.0, &row, &col), 0);  // beyond the last row
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 0);
    EXPECT_EQ(get_MODIS_indexNS(45.0, -5.0, &row, &col), 0);  // transform fails
    double lat = 0, lon = 0;
    get_MODIS_rawindex(4, 6, &lat, &lon);
    EXPECT_DOUBLE_EQ(lat, 48);
    EXPECT_DOUBLE_EQ(lon, 13);
    double a, b, c, d;
    get_MODIS_rawindex2(0, 4, 0, 2, &a, &b, &c, &d, 0, 100);
    EXPECT_DOUBLE_EQ(a, 10);
    EXPECT_DOUBLE_EQ(b, 12);
    EXPECT_DOUBLE_EQ(c, 49);
    EXPECT_DOUBLE_EQ(d, 50);
    GEOMETRY.gridXMin = 5000;  // every corner fails
    get_MODIS_rawindex2(0, 4, 0, 2, &a, &b, &c, &d, 0, 100);
    EXPECT_EQ(a, -180);
    EXPECT_EQ(b, 180);
    EXPECT_EQ(c, -90);
    EXPECT_EQ(d, 90);
}

TEST_F(SourcePixel, RawIndexOfASwath) {
    install_lattice(4, 3);
    TOWOMOD.imageHeight = 30;  // ten image rows per geolocation row
    double lat = 0, lon = 0;
    get_MODIS_rawindex(14, 26, &lat, &lon);
    EXPECT_EQ(lat, 41);
    EXPECT_EQ(lon, 13);
    get_MODIS_rawindex(40, 0, &lat, &lon);  // beyond the arrays
    EXPECT_EQ(lat, 0);
    double a, b, c, d;
    get_MODIS_rawindex2(0, 20, 0, 10, &a, &b, &c, &d, 0, 30);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 11);
    EXPECT_EQ(c, 40);
    EXPECT_EQ(d, 40);
    get_MODIS_rawindex2(5, 5, 0, 10, &a, &b, &c, &d, 0, 30);  // empty box
    EXPECT_EQ(a, 9999);
    EXPECT_EQ(b, -9999);
}

TEST_F(SourcePixel, DisplayIndexCache) {
    install_lattice(4, 3);
    const uint16_t rows[6] = {65536 - 100, 0, 65535, 7, 8, 9};
    const uint16_t cols[6] = {65536 - 500, 65536 - 5, 0, 1, 2, 3};
    EXPECT_EQ(FILL_IMAINDEX(3, 2, 600, 200, rows, cols), 1);  // cache off: nothing kept
    EXPECT_EQ(IMAINDEX.full.rowMap, nullptr);
    SET_IMAINDEX();
    EXPECT_EQ(FILL_IMAINDEX(3, 2, 600, 200, rows, cols), 1);
    ASSERT_NE(IMAINDEX.full.rowMap, nullptr);
    EXPECT_EQ(IMAINDEX.full.rowMap[0], 100);
    EXPECT_EQ(IMAINDEX.full.colMap[0], 500);
    EXPECT_EQ(IMAINDEX.full.rowMap[1], 0);
    EXPECT_EQ(IMAINDEX.full.colMap[1], 5);
    EXPECT_EQ(IMAINDEX.full.rowMap[2], 65535);
    EXPECT_EQ(IMAINDEX.full.sourceWidth, 600);
    // The first maps stay until the next SET_IMAINDEX.
    const uint16_t other[6] = {1, 1, 1, 1, 1, 1};
    FILL_IMAINDEX(3, 2, 600, 200, other, other);
    EXPECT_EQ(IMAINDEX.full.rowMap[3], 7);

    int row = -1, col = -1, cached = -1;
    // Screen row 0 reads the last map row (maps are stored bottom-up).
    EXPECT_EQ(get_MODIS_indexNS2(0, 0, 0, 0, &row, &col, &cached), 1);
    EXPECT_EQ(cached, 1);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(col, 1);
    EXPECT_EQ(get_MODIS_indexNS2(1, 2, 0, 0, &row, &col, &cached), 0);  // empty cell
    EXPECT_EQ(get_MODIS_indexNS2(2, 0, 0, 0, &row, &col, &cached), 0);  // row = map height
    EXPECT_EQ(cached, 1);
    EXPECT_EQ(row, 0);
    // The zoomed view has no slot yet: the search answers.
    BIGPREV.zoom_x1 = 5;
    EXPECT_EQ(get_MODIS_indexNS2(0, 0, 40.5, 11.5, &row, &col, &cached), 1);
    EXPECT_EQ(cached, 0);
    EXPECT_EQ(col, 1);
    CLEAR_IMAINDEX();
    EXPECT_EQ(IMAINDEX.active, 0);
    EXPECT_EQ(IMAINDEX.full.rowMap, nullptr);
}

}  // namespace
