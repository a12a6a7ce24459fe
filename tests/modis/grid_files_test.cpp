// HDF-EOS grid files written by the HDF-EOS library: their decoding against gdalinfo and
// PROJ, and their reprojection through the inverse fill against gdalwarp; the inverse fill
// on grids built in the test.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "granule_fixture.h"
#include "hdf/hdf.h"
#include "modis/grid_projection.h"
#include "modis/modis.h"
#include "proj/proj.h"
#include "support/child.h"
#include "support/test_env.h"

using modis_test::GranuleTest;

namespace {

constexpr double kModisRadius = 6371007.181;
// Tile h18v05 of the MODIS sinusoidal tiling.
const char *kH18v05[4] = {"0", "4447802.078667", "1111950.519667", "3335851.559"};
const std::vector<std::pair<int, int>> kTileNodes = {{0, 0},     {2399, 2399}, {1200, 800},
                                                     {17, 2395}, {2397, 11},   {800, 1200}};

// The arguments of one grid of the writer.
std::vector<std::string> grid(const std::string &name, const std::string &proj, int w, int h,
                              const char *const corners[4], const std::string &params,
                              const std::string &fields) {
    return {name, proj, std::to_string(w), std::to_string(h), corners[0], corners[1],
            corners[2], corners[3], params, fields};
}

gryvane_test::ChildResult run(const std::string &program, const std::vector<std::string> &args,
                              const std::string &input = "") {
    gryvane_test::ChildOptions o;
    o.args = args;
    o.input = input;
    o.timeoutSeconds = 120;
    return gryvane_test::run_child(program, o);
}

class GridFiles : public GranuleTest {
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

    static std::string write_grids(const std::string &name,
                                   const std::vector<std::vector<std::string>> &grids) {
        const std::string file = path(name);
        std::vector<std::string> args = {file};
        for (const auto &g : grids) args.insert(args.end(), g.begin(), g.end());
        const gryvane_test::ChildResult r = run(GRYVANE_GRID_WRITER, args);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        return file;
    }

    static int entry_named(const char *gridName) {
        for (int i = 0; i < GRID_SWATH_NB; i++)
            if (GRID_SWATH[i].gridName && std::strcmp(GRID_SWATH[i].gridName, gridName) == 0)
                return i;
        return -1;
    }

    // Content entry of a data set, as the content window lists it.
    static int content_entry(const std::string &name) {
        for (int i = 0; i < CONTENT_SLOTS && HDFFILE.line[i]; i++) {
            if (HDFFILE.kind[i] != 2) continue;
            const std::string line = HDFFILE.line[i];
            const size_t close = line.find(") ");
            if (close != std::string::npos && line.substr(close + 2) == name) return i;
        }
        return -1;
    }

    // Upper-left and lower-right corners that gdalinfo reports for a subdataset.
    static void gdal_corners(const std::string &file, const std::string &grid,
                             const std::string &field, double c[4]) {
        const std::string sub = "HDF4_EOS:EOS_GRID:\"" + file + "\":" + grid + ":" + field;
        const gryvane_test::ChildResult r = run("/usr/bin/gdalinfo", {sub});
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        for (const char *key : {"Upper Left", "Lower Right"}) {
            const size_t p = r.out.find(key);
            ASSERT_NE(p, std::string::npos) << r.out;
            const size_t open = r.out.find('(', p);
            double x = 0, y = 0;
            ASSERT_EQ(std::sscanf(r.out.c_str() + open + 1, "%lf ,%lf", &x, &y), 2) << r.out;
            const int k = key[0] == 'U' ? 0 : 2;
            c[k] = x, c[k + 1] = y;
        }
    }

    // Longitude and latitude of grid nodes through `proj -I`.
    static std::vector<double> proj_inverse(const std::string &definition,
                                            const std::vector<double> &xy) {
        std::ostringstream in;
        in.precision(17);
        for (size_t k = 0; k < xy.size(); k += 2) in << xy[k] << ' ' << xy[k + 1] << '\n';
        std::vector<std::string> args = {"-I", "-f", "%.12f"};
        std::istringstream words(definition);
        for (std::string w; words >> w;) args.push_back(w);
        const gryvane_test::ChildResult r = run("/usr/bin/proj", args, in.str());
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        std::vector<double> out;
        std::istringstream values(r.out);
        for (double v; values >> v;) out.push_back(v);
        return out;
    }

    // The grid's inverse at sampled nodes equals PROJ's within 1e-7 degree.
    static void check_nodes_against_proj(const std::string &definition,
                                         const std::vector<std::pair<int, int>> &nodes) {
        const GranuleGeometry &g = GEOMETRY;
        std::vector<double> xy;
        for (const auto &n : nodes) {
            xy.push_back(g.gridXMin + n.first * g.gridXPixel);
            xy.push_back(g.gridYMax - n.second * g.gridYPixel);
        }
        const std::vector<double> ll = proj_inverse(definition, xy);
        ASSERT_EQ(ll.size(), xy.size());
        for (size_t k = 0; k < xy.size(); k += 2) {
            double lon = 0, lat = 0;
            ASSERT_EQ(g.gridInverse(xy[k], xy[k + 1], &lon, &lat, 1, g.gridName), 0);
            EXPECT_NEAR(lon / PI180, ll[k], 1e-7) << xy[k] << " " << xy[k + 1];
            EXPECT_NEAR(lat / PI180, ll[k + 1], 1e-7) << xy[k] << " " << xy[k + 1];
        }
    }

    static void expect_extents_as_gdal(const std::string &file, const char *gridName,
                                       const char *field) {
        const int e = entry_named(gridName);
        ASSERT_GE(e, 0) << gridName;
        double c[4];
        gdal_corners(file, gridName, field, c);
        const GeoDataSet &s = GRID_SWATH[e];
        EXPECT_NEAR(s.gridXMin, c[0], 1e-3) << gridName;
        EXPECT_NEAR(s.gridYMax, c[1], 1e-3) << gridName;
        EXPECT_NEAR(s.gridXMax, c[2], 1e-3) << gridName;
        EXPECT_NEAR(s.gridYMin, c[3], 1e-3) << gridName;
    }

    // Selects a data set as the content window does and loads its grid.
    static void select(const std::string &file, const std::string &field) {
        const int entry = content_entry(field);
        ASSERT_GE(entry, 0) << field;
        HDFFILE.current = entry;
        ASSERT_EQ(build_1km_latlon_resolution(file.c_str(), 0, entry), 1);
        TOWOMOD.dataWidth = GEOMETRY.gridWidth;
        TOWOMOD.dataHeight = GEOMETRY.gridHeight;
        std::copy(TOWOMOD.workBox, TOWOMOD.workBox + 4, TOWOMOD.requestedBox);
    }

    // gdalwarp of a subdataset with nearest pixels onto width x height pixel centres from
    // (x0, y0) by steps (dx, dy), bottom row first like our maps.
    static std::vector<uint16_t> gdalwarp(const std::string &file, const std::string &grid,
                                          const std::string &field, const std::string &srs,
                                          double x0, double y0, double dx, double dy,
                                          int width, int height) {
        const std::string out = gryvane_test::tmp_dir() + "/" + field + ".raw";
        char te[4][64];
        std::snprintf(te[0], sizeof te[0], "%.12f", x0 - dx / 2);
        std::snprintf(te[1], sizeof te[1], "%.12f", y0 - dy / 2);
        std::snprintf(te[2], sizeof te[2], "%.12f", x0 + (width - 0.5) * dx);
        std::snprintf(te[3], sizeof te[3], "%.12f", y0 + (height - 0.5) * dy);
        const std::string sub = "HDF4_EOS:EOS_GRID:\"" + file + "\":" + grid + ":" + field;
        const gryvane_test::ChildResult r =
            run("/usr/bin/gdalwarp",
                {"-q", "-overwrite", "-r", "near", "-t_srs", srs, "-te", te[0], te[1], te[2],
                 te[3], "-ts", std::to_string(width), std::to_string(height), "-dstnodata",
                 "65535", "-of", "ENVI", sub, out});
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        const std::string bytes = gryvane_test::read_file(out);
        std::vector<uint16_t> v((size_t)width * height, 65535);
        if (bytes.size() != v.size() * 2) {
            ADD_FAILURE() << "gdalwarp wrote " << bytes.size() << " bytes";
            return v;
        }
        std::vector<uint16_t> top((size_t)width * height);
        std::memcpy(top.data(), bytes.data(), bytes.size());
        for (int r = 0; r < height; r++)
            std::copy(top.begin() + (size_t)(height - 1 - r) * width,
                      top.begin() + (size_t)(height - r) * width, v.begin() + (size_t)r * width);
        return v;
    }

    struct Agreement {
        long both = 0, within = 0, oursOnly = 0, theirsOnly = 0;
    };

    // Our maps (refinement flags read back) against gdalwarp's index fields of a grid of
    // n x n cells. Our nodes are extent / (n - 1) apart, GDAL's pixels extent / n: index i
    // of ours sits where GDAL counts i n / (n - 1), a drift of up to one cell across the
    // tile, taken out before the comparison. Then one source pixel between nearest
    // sampling at a pixel centre and the last cell written over a pixel, and half of one
    // for the rounding of both.
    static constexpr double kTolerance = 1.5;
    static Agreement compare(const std::vector<uint16_t> &rows, const std::vector<uint16_t> &cols,
                             int n) {
        Agreement a;
        const ReprojectionState &t = TOWOMOD;
        auto back = [n](uint16_t v) { return (v > 32767 ? 65536 - v : (int)v) * n / (n - 1.0); };
        for (long k = 0; k < (long)t.gridWidth * t.gridHeight; k++) {
            const bool ours = t.REFI[k] != 65535, theirs = rows[k] != 65535;
            if (ours && theirs) {
                a.both++;
                if (std::fabs(back(t.REFI[k]) - rows[k]) <= kTolerance &&
                    std::fabs(back(t.REFJ[k]) - cols[k]) <= kTolerance)
                    a.within++;
            } else if (ours) {
                a.oursOnly++;
            } else if (theirs) {
                a.theirsOnly++;
            }
        }
        return a;
    }

    static std::string mod09ga() {
        return write_grids("MOD09GA.A2005001.h18v05.005.2008011101010.hdf",
                           {grid("MODIS_Grid_1km_2D", "SNSOID", 1200, 1200, kH18v05, "6371007.181",
                                 "row_1km,col_1km"),
                            grid("MODIS_Grid_500m_2D", "SNSOID", 2400, 2400, kH18v05,
                                 "6371007.181", "row_500m,col_500m")});
    }
};

TEST_F(GridFiles, SinusoidalTilesAgreeWithGdalAndProj) {
    const std::string file = mod09ga();
    const char *h12v04[4] = {"-7783653.637667", "5559752.598333", "-6671703.118",
                             "4447802.078667"};
    const std::string lai = write_grids("MCD15A2H.A2019001.h12v04.006.hdf",
                                        {grid("MOD_Grid_MOD15A2H", "SNSOID", 2400, 2400, h12v04,
                                              "6371007.181", "row_lai")});
    open_granule(file);
    expect_extents_as_gdal(file, "MODIS_Grid_1km_2D", "row_1km");
    expect_extents_as_gdal(file, "MODIS_Grid_500m_2D", "row_500m");
    const GeoDataSet &fine = GRID_SWATH[entry_named("MODIS_Grid_500m_2D")];
    EXPECT_STREQ(fine.projName, "GCTP_SNSOID");
    EXPECT_NEAR(fine.gridXPixel, 463.5058, 1e-4);
    EXPECT_NEAR(fine.latMin, 30.0, 1e-3);
    EXPECT_NEAR(fine.latMax, 40.0, 1e-3);
    EXPECT_NEAR(fine.lonMin, 0.0, 1e-3);
    EXPECT_NEAR(fine.lonMax, 11.5470, 1e-3);

    // Selecting a 500 m field loads the 500 m grid, a 1 km field the 1 km one.
    select(file, "row_500m");
    EXPECT_EQ(GEOMETRY.gridWidth, 2400);
    EXPECT_EQ(GEOMETRY.gridParams.code, 21);
    EXPECT_NEAR(GEOMETRY.gridXPixel, 463.5058, 1e-4);
    check_nodes_against_proj("+proj=sinu +R=6371007.181", kTileNodes);
    select(file, "col_1km");
    EXPECT_EQ(GEOMETRY.gridWidth, 1200);
    EXPECT_NEAR(GEOMETRY.gridXPixel, 1111950.519667 / 1199, 1e-6);

    modis_test::reset_granule_records();
    open_granule(lai);
    expect_extents_as_gdal(lai, "MOD_Grid_MOD15A2H", "row_lai");
    select(lai, "row_lai");
    check_nodes_against_proj("+proj=sinu +R=6371007.181", kTileNodes);
}

TEST_F(GridFiles, PolarLambertAzimuthalGridAgreesWithGdalAndProj) {
    const char *corners[4] = {"-9036842.762500", "9036842.762500", "9036842.762500",
                              "-9036842.762500"};
    const std::string file = write_grids(
        "NSIDC_polar.hdf", {grid("Northern Hemisphere", "LAMAZ", 4501, 4501, corners,
                                 "6371228,0,0,0,0,90000000", "col_polar")});
    open_granule(file);
    expect_extents_as_gdal(file, "Northern Hemisphere", "col_polar");
    select(file, "col_polar");
    EXPECT_EQ(GEOMETRY.gridParams.code, 11);
    EXPECT_EQ(GEOMETRY.gridWidth, 4501);
    EXPECT_DOUBLE_EQ(GEOMETRY.gridParams.centreLat, 90.0);
    // Inside the disc that the projection reaches (the square's corners lie beyond it).
    check_nodes_against_proj("+proj=laea +lat_0=90 +R=6371228",
                             {{2250, 2240}, {1125, 1500}, {1000, 3000}, {2250, 100},
                              {100, 2250}, {3500, 3400}, {4400, 2000}});
}

TEST_F(GridFiles, LinearAndLambertFillsAgreeWithGdalwarp) {
    const std::string file = mod09ga();
    open_granule(file);
    select(file, "row_1km");
    const std::string grid1 = "MODIS_Grid_1km_2D";

    // LINEAR at about the tile's own pixel: pixel corners from the box's south-west corner.
    paramsTO.code = 28;
    TOWOMOD.requestedWidth = 1386, TOWOMOD.requestedHeight = 1200;
    ASSERT_EQ(coarselinearprojection(0, 0), 1);
    const ReprojectionState &t = TOWOMOD;
    ASSERT_NE(t.REFI, nullptr);
    const std::string geographic = "+proj=longlat +R=6371007.181 +no_defs";
    Agreement a = compare(
        gdalwarp(file, grid1, "row_1km", geographic, INDEXCOMP.lonMin, INDEXCOMP.latMin,
                 t.xScale, t.yScale, t.gridWidth, t.gridHeight),
        gdalwarp(file, grid1, "col_1km", geographic, INDEXCOMP.lonMin, INDEXCOMP.latMin,
                 t.xScale, t.yScale, t.gridWidth, t.gridHeight),
        1200);
    EXPECT_GT(a.both, (long)t.gridWidth * t.gridHeight / 2);
    EXPECT_EQ(a.within, a.both);
    EXPECT_LT(a.oursOnly + a.theirsOnly, a.both / 50) << a.oursOnly << " " << a.theirsOnly;

    // Lambert azimuthal centred on the tile.
    modis_test::reset_granule_records();
    open_granule(file);
    select(file, "row_1km");
    paramsTO.code = 11;
    paramsTO.centreLat = 35, paramsTO.centreLon = 5;
    init_projection(paramsTO);
    TOWOMOD.requestedWidth = 1200, TOWOMOD.requestedHeight = 1200;
    TOWOMOD.requestedBox[0] = TOWOMOD.requestedBox[1] = 0;
    TOWOMOD.squarePixel = 0;
    ASSERT_EQ(coarsestdprojection(0, 0), 1);
    ASSERT_NE(t.REFI, nullptr);
    const double *e = t.extents;
    const std::string laea = "+proj=laea +lat_0=35 +lon_0=5 +R=6370997";
    a = compare(gdalwarp(file, grid1, "row_1km", laea, e[6], e[4], 1 / t.xScale, 1 / t.yScale,
                         t.gridWidth, t.gridHeight),
                gdalwarp(file, grid1, "col_1km", laea, e[6], e[4], 1 / t.xScale, 1 / t.yScale,
                         t.gridWidth, t.gridHeight),
                1200);
    EXPECT_GT(a.both, (long)t.gridWidth * t.gridHeight / 3);
    EXPECT_EQ(a.within, a.both);
    EXPECT_LT(a.oursOnly + a.theirsOnly, a.both / 20) << a.oursOnly << " " << a.theirsOnly;
    // The tile's last row and column are never written.
    int lastRow = 0, lastColumn = 0;
    for (long k = 0; k < (long)t.gridWidth * t.gridHeight; k++) {
        if (t.REFI[k] == 65535) continue;
        lastRow = std::max<int>(lastRow, t.REFI[k] > 32767 ? 0 : t.REFI[k]);
        lastColumn = std::max<int>(lastColumn, t.REFJ[k] > 32767 ? 0 : t.REFJ[k]);
    }
    EXPECT_LE(lastRow, 1198);
    EXPECT_LE(lastColumn, 1198);
    EXPECT_GT(lastRow, 1190);
    EXPECT_GT(lastColumn, 1190);
}

TEST_F(GridFiles, SmallTileOntoLinearAtItsOwnPixelMatchesTheLookup) {
    // 24 x 24 cells of h18v05, 46.33 km each.
    const char *corners[4] = {"0", "4447802.078667", "1111950.519667", "3335851.559"};
    const std::string file = write_grids(
        "small.hdf", {grid("Small", "SNSOID", 24, 24, corners, "6371007.181", "row_s")});
    open_granule(file);
    select(file, "row_s");
    paramsTO.code = 28;
    const double cell = GEOMETRY.gridParams.pixelSizeLat;
    TOWOMOD.requestedWidth =
        (int)((TOWOMOD.requestedBox[1] - TOWOMOD.requestedBox[0]) / cell + 1.5);
    TOWOMOD.requestedHeight =
        (int)((TOWOMOD.requestedBox[3] - TOWOMOD.requestedBox[2]) / cell + 1.5);
    ASSERT_EQ(coarselinearprojection(0, 0), 1);
    const ReprojectionState &t = TOWOMOD;
    long filled = 0, exact = 0, near = 0;
    for (int r = 0; r < t.gridHeight; r++)
        for (int c = 0; c < t.gridWidth; c++) {
            const long k = (long)r * t.gridWidth + c;
            if (t.REFI[k] == 65535 || t.REFI[k] > 32767 || t.REFJ[k] > 32767) continue;
            const double lat = INDEXCOMP.latMin + r * t.yScale;
            const double lon = INDEXCOMP.lonMin + c * t.xScale;
            int row = -1, col = -1;
            if (!get_MODIS_indexNS(lat, lon, &row, &col)) continue;
            filled++;
            const int dr = std::abs(row - t.REFI[k]), dc = std::abs(col - t.REFJ[k]);
            EXPECT_LE(dr, 1) << r << "," << c;
            EXPECT_LE(dc, 1) << r << "," << c;
            exact += dr == 0 && dc == 0;
            near += dr <= 1 && dc <= 1;
        }
    EXPECT_GT(filled, 200);
    EXPECT_EQ(near, filled);
    EXPECT_GT(exact, filled / 5);
}

// Inverse fill on grids built in the test: date-line cells, nodes whose inverse fails and
// the EASE-Grid frame against the lookup.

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

// Grids built in the test rather than written to a file.
class GridFill : public GridFiles {
protected:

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
