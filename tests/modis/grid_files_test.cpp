// HDF-EOS grid files written by the HDF-EOS library: their decoding against gdalinfo and
// PROJ, and their reprojection through the inverse fill against gdalwarp; the inverse fill
// on grids built in the test.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "granule_fixture.h"
#include "hdf/hdf.h"
#include "modis/grid_projection.h"
#include "modis/modis.h"
#include "modis/swath_parallel.h"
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
    // Writes `text` to `path` and runs the program on it as a command file, without a display.
    static gryvane_test::ChildResult run_command_file(const std::string &path, const std::string &text) {
        gryvane_test::write_file(path, text);
        gryvane_test::ChildOptions o;
        o.args = {path};
        o.unsetEnv = {"DISPLAY"};
        o.timeoutSeconds = 120;
        return gryvane_test::run_gryvane(o);
    }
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

    // EASE-Grid North and South as Lambert azimuthal grids of 301 x 301 coarse cells.
    static std::string write_ease_grids(const std::string &name, const std::string &northFields,
                                        const std::string &southFields) {
        const char *corners[4] = {"-9036842.762500", "9036842.762500", "9036842.762500",
                                  "-9036842.762500"};
        return write_grids(
            name, {grid("Northern Hemisphere", "LAMAZ", 301, 301, corners, "6371228,0,0,0,0,90000000",
                        northFields),
                   grid("Southern Hemisphere", "LAMAZ", 301, 301, corners,
                        "6371228,0,0,0,0,-90000000", southFields)});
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
                                          int width, int height,
                                          const std::string &sourceSrs = "") {
        const std::string out = gryvane_test::tmp_dir() + "/" + field + ".raw";
        char te[4][64];
        std::snprintf(te[0], sizeof te[0], "%.12f", x0 - dx / 2);
        std::snprintf(te[1], sizeof te[1], "%.12f", y0 - dy / 2);
        std::snprintf(te[2], sizeof te[2], "%.12f", x0 + (width - 0.5) * dx);
        std::snprintf(te[3], sizeof te[3], "%.12f", y0 + (height - 0.5) * dy);
        const std::string sub = "HDF4_EOS:EOS_GRID:\"" + file + "\":" + grid + ":" + field;
        std::vector<std::string> args = {"-q", "-overwrite", "-r", "near", "-et", "0", "-t_srs", srs,
                                         "-te", te[0], te[1], te[2], te[3], "-ts",
                                         std::to_string(width), std::to_string(height),
                                         "-dstnodata", "65535", "-of", "ENVI", sub, out};
        if (!sourceSrs.empty()) args.insert(args.begin(), {"-s_srs", sourceSrs});
        const gryvane_test::ChildResult r = run("/usr/bin/gdalwarp", args);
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

    // Our maps (refinement flags read back) against gdalwarp's index fields, cell by cell.
    struct Agreement {
        long theirs = 0, equal = 0, oursOnly = 0, theirsOnly = 0;
    };
    static Agreement compare(const std::vector<uint16_t> &rows, const std::vector<uint16_t> &cols) {
        Agreement a;
        const ReprojectionState &t = TOWOMOD;
        auto back = [](uint16_t v) { return v > 32767 ? 65536 - v : (int)v; };
        for (long k = 0; k < (long)t.gridWidth * t.gridHeight; k++) {
            const bool ours = t.REFI[k] != 65535, theirs = rows[k] != 65535;
            if (theirs) {
                a.theirs++;
                if (!ours) a.theirsOnly++;
                else if (back(t.REFI[k]) == rows[k] && back(t.REFJ[k]) == cols[k]) a.equal++;
            } else if (ours) {
                a.oursOnly++;
            }
        }
        return a;
    }

    // One output of a fill: LINEAR (code 28) or Lambert azimuthal (11) centred at
    // (lat0, lon0), of width x height, over the grid's box grown by `margin` degrees.
    struct Output {
        const char *what;
        int code;
        int width, height;
        double margin;
        double lat0, lon0;
    };

    // The selected grid filled onto the output agrees with gdalwarp onto the grid our maps
    // declare: at least 99 % of the pixels equal, every pixel that gdalwarp fills filled.
    // (Sizes whose cells fall on the grid's cell edges leave ties to rounding: the cases
    // avoid them.)
    static void expect_as_gdalwarp(const std::string &file, const std::string &grid,
                                   const std::string &rowField, const std::string &colField,
                                   const Output &o, double share,
                                   const std::string &sourceSrs = "") {
        SCOPED_TRACE(o.what);
        ReprojectionState &t = TOWOMOD;
        const double *w = GEOMETRY.gridParams.code >= 0 ? t.workBox : nullptr;
        ASSERT_NE(w, nullptr);
        const double box[4] = {w[0] - o.margin, w[1] + o.margin, w[2] - o.margin, w[3] + o.margin};
        std::copy(box, box + 4, t.requestedBox);
        t.requestedWidth = o.width, t.requestedHeight = o.height;
        t.squarePixel = 0;
        paramsTO.code = o.code;
        std::vector<uint16_t> rows, cols;
        if (o.code == 28) {
            ASSERT_EQ(coarselinearprojection(0, 0), 1);
            const std::string srs = "+proj=longlat +R=6371007.181 +no_defs";
            for (const std::string &f : {rowField, colField})
                (f == rowField ? rows : cols) =
                    gdalwarp(file, grid, f, srs, INDEXCOMP.lonMin, INDEXCOMP.latMin, t.xScale,
                             t.yScale, t.gridWidth, t.gridHeight, sourceSrs);
        } else {
            paramsTO.centreLat = o.lat0, paramsTO.centreLon = o.lon0;
            init_projection(paramsTO);
            ASSERT_EQ(coarsestdprojection(0, 0), 1);
            char srs[160];
            std::snprintf(srs, sizeof srs, "+proj=laea +lat_0=%.12g +lon_0=%.12g +R=%.12g",
                          o.lat0, o.lon0, paramsTO.majorAxis);
            const double *e = t.extents;
            for (const std::string &f : {rowField, colField})
                (f == rowField ? rows : cols) =
                    gdalwarp(file, grid, f, srs, e[6], e[4], 1 / t.xScale, 1 / t.yScale,
                             t.gridWidth, t.gridHeight, sourceSrs);
        }
        ASSERT_NE(t.REFI, nullptr);
        const Agreement a = compare(rows, cols);
        // gdalwarp fills at least this share of the maps.
        EXPECT_GT(a.theirs, share * t.gridWidth * t.gridHeight);
        EXPECT_GE(a.equal, a.theirs * 0.99) << a.equal << " of " << a.theirs;
        EXPECT_EQ(a.theirsOnly, 0);
        // Points on the grid's edges belong to its outer cells here, and may belong to none
        // for gdalwarp: at most two rows and two columns.
        EXPECT_LE(a.oursOnly, 2 * (t.gridWidth + t.gridHeight));
    }

    // One data set exported by a command file with EXPORT_MODIS_GEOTIFF_SDS and
    // CREATE_MODIS_SDS_GEOTIFF_IMAGE on an output projection, against gdalwarp -r near of
    // the data set onto the grid the GeoTIFF declares: the cells gdalwarp fills, the share of
    // them the export holds equal, the share the picture inks, and the correlation of the
    // picture's grey with gdalwarp's values.
    struct Exported {
        long valid = 0;
        double equal = 0, inked = 0, correlation = 0;
    };
    static Exported export_and_warp(const std::string &file, const std::string &gridName,
                                    const std::string &field, const std::string &projection,
                                    const std::string &sourceSrs = "") {
        static const char *oracle =
            "import sys\n"
            "import numpy as np\n"
            "from osgeo import gdal\n"
            "tif, img, sub, srs = sys.argv[1:5]\n"
            "ds = gdal.Open(tif)\n"
            "gt, w, h = ds.GetGeoTransform(), ds.RasterXSize, ds.RasterYSize\n"
            "types = {gdal.GDT_Byte: 'u1', gdal.GDT_UInt16: '<u2', gdal.GDT_Int16: '<i2', gdal.GDT_Int32: '<i4', gdal.GDT_Float32: '<f4'}\n"
            "def band(d):\n"
            "    b = d.GetRasterBand(1)\n"
            "    return np.frombuffer(b.ReadRaster(), types[b.DataType]).astype(np.float64)\n"
            "ours = band(ds)\n"
            "pic = gdal.Open(img)\n"
            "assert pic.GetGeoTransform() == gt and (pic.RasterXSize, pic.RasterYSize) == (w, h)\n"
            "grey = band(pic)\n"
            "ref = gdal.Warp('', sub, format='MEM', dstSRS=ds.GetProjection(), resampleAlg='near',\n"
            "                srcSRS=srs or None,\n"
            "                outputBounds=(gt[0], gt[3] + h * gt[5], gt[0] + w * gt[1], gt[3]),\n"
            "                width=w, height=h, dstNodata=65535, errorThreshold=0)\n"
            "r = np.frombuffer(ref.GetRasterBand(1).ReadRaster(), '<u2').astype(np.float64)\n"
            "valid = r != 65535\n"
            "n = int(valid.sum())\n"
            "c = float(np.corrcoef(grey[valid], r[valid])[0, 1]) if n > 1 else 0.0\n"
            "print(n, float((ours[valid] == r[valid]).mean()) if n else 0.0,\n"
            "      float((grey[valid] != 0).mean()) if n else 0.0, c)\n";
        const std::string dir = gryvane_test::tmp_dir();
        gryvane_test::write_file(dir + "/oracle.py", oracle);
        const gryvane_test::ChildResult r = run_command_file(
            dir + "/export.cmd", "SET_OUTPUT_DIRECTORY " + dir + "\nSET_INPUT_HDF_FILE " + file +
                                     "\nSET_PROJECTION_TO_GEOMETRY " + projection + "\nSELECT_SDS SDSName=\"" +
                                     field + "\"\nEXPORT_MODIS_GEOTIFF_SDS FileName=band.tif\n"
                                     "CREATE_MODIS_SDS_GEOTIFF_IMAGE FileName=picture.tif\n");
        Exported e;
        EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
        if (r.exitStatus != 0) return e;
        const gryvane_test::ChildResult ref =
            run("/usr/bin/python3", {dir + "/oracle.py", dir + "/band.tif", dir + "/picture.tif",
                                     "HDF4_EOS:EOS_GRID:\"" + file + "\":" + gridName + ":" + field,
                                     sourceSrs});
        EXPECT_EQ(std::sscanf(ref.out.c_str(), "%ld %lf %lf %lf", &e.valid, &e.equal, &e.inked,
                              &e.correlation),
                  4)
            << ref.out << ref.err;
        return e;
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
    EXPECT_NEAR(fine.gridXPixel, 463.3127, 1e-4);
    EXPECT_NEAR(fine.latMin, 30.0, 1e-3);
    EXPECT_NEAR(fine.latMax, 40.0, 1e-3);
    EXPECT_NEAR(fine.lonMin, 0.0, 1e-3);
    // The north-east corner cell's edge, not the south-east one's 11.547.
    EXPECT_NEAR(fine.lonMax, 13.0541, 1e-3);
    // Both grids of the tile get the same box.
    const GeoDataSet &coarse = GRID_SWATH[entry_named("MODIS_Grid_1km_2D")];
    EXPECT_NEAR(coarse.lonMax, fine.lonMax, 1e-9);
    EXPECT_NEAR(coarse.latMin, fine.latMin, 1e-9);

    // Selecting a 500 m field loads the 500 m grid, a 1 km field the 1 km one.
    select(file, "row_500m");
    EXPECT_EQ(GEOMETRY.gridWidth, 2400);
    EXPECT_EQ(GEOMETRY.gridParams.code, 21);
    EXPECT_NEAR(GEOMETRY.gridXPixel, 463.3127, 1e-4);
    check_nodes_against_proj("+proj=sinu +R=6371007.181", kTileNodes);
    select(file, "col_1km");
    EXPECT_EQ(GEOMETRY.gridWidth, 1200);
    EXPECT_NEAR(GEOMETRY.gridXPixel, 1111950.519667 / 1200, 1e-6);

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

TEST_F(GridFiles, FillsAgreeWithGdalwarpFinerCoarserAndBeyondTheTile) {
    // 240 x 240 cells of 463.3127 m at the north-west corner of h18v05, and a geographic
    // grid of 0.1 degree cells.
    const char *sinCorners[4] = {"0", "4447802.078667", "111195.0519667", "4336607.0267003"};
    const char *geoCorners[4] = {"10000000", "50000000", "30000000", "40000000"};
    const std::string file = write_grids(
        "grids.hdf", {grid("Sin", "SNSOID", 240, 240, sinCorners, "6371007.181", "row_s,col_s"),
                      grid("Geo", "GEO", 200, 100, geoCorners, "-", "row_g,col_g")});
    open_granule(file);
    const Output sinusoidal[] = {
        {"linear, finer", 28, 503, 392, 0, 0, 0},
        {"linear, coarser", 28, 91, 78, 0, 0, 0},
        {"linear, box beyond the tile", 28, 401, 301, 0.5, 0, 0},
        {"lambert, finer", 11, 400, 400, 0, 39.5, 0.6},
        {"lambert, coarser", 11, 70, 70, 0, 39.5, 0.6},
        {"lambert, box beyond the tile", 11, 300, 300, 1.0, 39.5, 0.6},
    };
    for (const Output &o : sinusoidal) {
        select(file, "row_s");
        expect_as_gdalwarp(file, "Sin", "row_s", "col_s", o, o.code == 28 ? 0.9 : 0.5);
    }
    const Output geographic[] = {
        {"geographic onto linear, finer", 28, 450, 230, 0, 0, 0},
        {"geographic onto linear, coarser", 28, 60, 30, 0, 0, 0},
        {"geographic onto lambert, beyond", 11, 300, 200, 2.0, 45, 20},
    };
    for (const Output &o : geographic) {
        select(file, "row_g");
        expect_as_gdalwarp(file, "Geo", "row_g", "col_g", o, o.code == 28 ? 0.9 : 0.5);
    }
}

// A thin band at a tile's east edge, outside the box inscribed in the tile, exported by a
// command file: the image holds the band's cells.
TEST_F(GridFiles, ThinBandAtATileEdgeExports) {
    const char *corners[4] = {"0", "4447802.078667", "111195.0519667", "4336607.0267003"};
    const std::string file = write_grids(
        "MOD09A1.A2005001.h18v05.005.hdf",
        {grid("Sin", "SNSOID", 240, 240, corners, "6371007.181", "col_s")});
    const std::string dir = gryvane_test::tmp_dir();
    // The tile's east edge runs from 1.2855 E at 39 N to 1.3054 E at 40 N.
    const std::string command =
        "SET_OUTPUT_DIRECTORY " + dir + "\nSET_INPUT_HDF_FILE " + file +
        "\nSELECT_SDS SDSName=\"col_s\"\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR "
        "LatitudeMinTo=39.6 LatitudeMaxTo=40 LongitudeMinTo=1.29 LongitudeMaxTo=1.31 WidthTo=40 "
        "HeightTo=80\nEXPORT_MODIS_GEOTIFF_SDS FileName=band.tif\n";
    const gryvane_test::ChildResult r = run_command_file(dir + "/band.cmd", command);
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("Unable to create the image file"), std::string::npos) << r.out;
    const gryvane_test::ChildResult info = run("/usr/bin/gdalinfo", {"-mm", dir + "/band.tif"});
    ASSERT_EQ(info.exitStatus, 0) << info.err;
    // The band holds the tile's last columns: 233 to 239.
    const size_t at = info.out.find("Computed Min/Max=");
    ASSERT_NE(at, std::string::npos) << info.out;
    double lo = 0, hi = 0;
    ASSERT_EQ(std::sscanf(info.out.c_str() + at, "Computed Min/Max=%lf,%lf", &lo, &hi), 2);
    EXPECT_EQ(hi, 239) << info.out;
}

// The fast fill interpolates source positions along output rows: its maps (and the reading
// plan drawn from them on the workers) equal the plain path's where cells fall on the grid's
// cell edges (linear rows along the equator), across the grid's seam (a world sinusoidal grid
// onto a map centred on the date line), at the rim of an azimuthal map, and on a polar grid
// onto a polar map.
TEST_F(GridFiles, FastFillGivesThePlainPathsMaps) {
    const char *world[4] = {"-20015109.354", "10007554.677", "20015109.354", "-10007554.677"};
    const char *polar[4] = {"-9036842.7625", "9036842.7625", "9036842.7625", "-9036842.7625"};
    const std::string file = write_grids(
        "world.hdf", {grid("World", "SNSOID", 360, 180, world, "6371007.181", "col_w"),
                      grid("Northern Hemisphere", "LAMAZ", 361, 361, polar,
                           "6371228,0,0,0,0,90000000", "col_n")});
    open_granule(file);
    struct Case {
        const char *what, *field;
        int code;
        double box[4];  // lon min, lon max, lat min, lat max
        int width, height;
        double lat0, lon0;
    };
    const Case cases[] = {
        {"world onto linear, cells on edges", "col_w", 28, {-180, 180, -90, 90}, 1440, 721, 0, 0},
        {"world onto lambert on the date line", "col_w", 11, {-180, 180, -90, 90}, 601, 557, 0, 180},
        {"world onto lambert on the north pole", "col_w", 11, {-180, 180, 20, 90}, 500, 500, 90, 0},
        {"world onto fine lambert cells far north", "col_w", 11, {60, 140, 40, 80}, 1600, 1500, 60, 100},
        {"polar grid onto polar lambert", "col_n", 11, {-180, 180, 30, 90}, 700, 700, 90, 0},
        {"polar grid onto linear", "col_n", 28, {-180, 180, 40, 90}, 1000, 300, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint16_t> maps[2];
        std::vector<long> plans[2];
        for (const bool fast : {true, false}) {
            gryvane::set_swath_fast(fast);
            select(file, c.field);
            ReprojectionState &t = TOWOMOD;
            std::copy(c.box, c.box + 4, t.requestedBox);
            t.requestedWidth = c.width, t.requestedHeight = c.height;
            t.squarePixel = 0;
            paramsTO.code = c.code;
            if (c.code == 28) {
                ASSERT_EQ(coarselinearprojection(0, 0), 1);
            } else {
                paramsTO.centreLat = c.lat0, paramsTO.centreLon = c.lon0;
                init_projection(paramsTO);
                ASSERT_EQ(coarsestdprojection(0, 0), 1);
            }
            ASSERT_NE(t.REFI, nullptr);
            const long n = (long)t.gridWidth * t.gridHeight;
            maps[fast].assign(t.REFI, t.REFI + n);
            maps[fast].insert(maps[fast].end(), t.REFJ, t.REFJ + n);
            // The reading plan the maps give: first column and count of every source row.
            ASSERT_NE(t.plan_first, nullptr);
            for (long r = 0; r < t.dataHeight; r++)
                plans[fast].push_back((long)t.plan_first[r] << 16 | (uint16_t)t.plan_count[r]);
        }
        gryvane::set_swath_fast(true);
        EXPECT_TRUE(plans[0] == plans[1]);
        const long filled = std::count_if(maps[0].begin(), maps[0].end(),
                                          [](uint16_t v) { return v != 65535; });
        EXPECT_GT(filled, (long)maps[0].size() / 4);
        ASSERT_EQ(maps[0].size(), maps[1].size());
        long differ = 0;
        for (size_t k = 0; k < maps[0].size(); k++) differ += maps[0][k] != maps[1][k];
        EXPECT_EQ(differ, 0);
    }
}

// An export of part of a tile onto coarser cells reads only the rows its maps reach: the
// picture is gdalwarp's on the grid that its GeoTIFF declares (each cell holds its row).
TEST_F(GridFiles, PartOfATileOntoCoarserCellsAgreesWithGdalwarp) {
    const std::string file = write_grids("MOD09A1.A2005001.h18v05.005.hdf",
                                         {grid("Sin", "SNSOID", 1200, 1200, kH18v05, "6371007.181", "row_s")});
    const std::string dir = gryvane_test::tmp_dir();
    const std::string command =
        "SET_OUTPUT_DIRECTORY " + dir + "\nSET_INPUT_HDF_FILE " + file +
        "\nSELECT_SDS SDSName=\"row_s\"\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR "
        "LatitudeMinTo=33.1 LatitudeMaxTo=36.7 LongitudeMinTo=3.2 LongitudeMaxTo=8.9 WidthTo=150 "
        "HeightTo=101\nEXPORT_MODIS_GEOTIFF_SDS FileName=part.tif\n";
    const gryvane_test::ChildResult r = run_command_file(dir + "/part.cmd", command);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const gryvane_test::ChildResult info = run("/usr/bin/gdalinfo", {dir + "/part.tif"});
    ASSERT_EQ(info.exitStatus, 0) << info.err;
    int w = 0, h = 0;
    double x0 = 0, y0 = 0, dx = 0, dy = 0;
    const char *text = info.out.c_str();
    ASSERT_EQ(std::sscanf(std::strstr(text, "Size is "), "Size is %d, %d", &w, &h), 2);
    ASSERT_EQ(std::sscanf(std::strstr(text, "Origin = ("), "Origin = (%lf,%lf)", &x0, &y0), 2);
    ASSERT_EQ(std::sscanf(std::strstr(text, "Pixel Size = ("), "Pixel Size = (%lf,%lf)", &dx, &dy), 2);
    char te[4][64];
    std::snprintf(te[0], sizeof te[0], "%.12f", x0);
    std::snprintf(te[1], sizeof te[1], "%.12f", y0 + h * dy);
    std::snprintf(te[2], sizeof te[2], "%.12f", x0 + w * dx);
    std::snprintf(te[3], sizeof te[3], "%.12f", y0);
    const std::string sub = "HDF4_EOS:EOS_GRID:\"" + file + "\":Sin:row_s";
    const gryvane_test::ChildResult warp =
        run("/usr/bin/gdalwarp", {"-q", "-overwrite", "-r", "near", "-et", "0", "-t_srs", "+proj=eqc +R=6370997 +units=m +no_defs", "-te",
                                  te[0], te[1], te[2], te[3], "-ts", std::to_string(w), std::to_string(h),
                                  "-dstnodata", "0", "-of", "ENVI", sub, dir + "/theirs.raw"});
    ASSERT_EQ(warp.exitStatus, 0) << warp.err;
    const gryvane_test::ChildResult ours =
        run("/usr/bin/gdal_translate", {"-q", "-of", "ENVI", dir + "/part.tif", dir + "/ours.raw"});
    ASSERT_EQ(ours.exitStatus, 0) << ours.err;
    const std::string a = gryvane_test::read_file(dir + "/ours.raw"), b = gryvane_test::read_file(dir + "/theirs.raw");
    ASSERT_EQ(a.size(), (size_t)w * h * 2);
    ASSERT_EQ(b.size(), a.size());
    std::vector<uint16_t> va(a.size() / 2), vb(va.size());
    std::memcpy(va.data(), a.data(), a.size());
    std::memcpy(vb.data(), b.data(), b.size());
    long filled = 0, equal = 0, theirsOnly = 0;
    for (size_t k = 0; k < va.size(); k++) {
        if (vb[k] == 0) continue;
        filled++;
        equal += va[k] == vb[k];
        theirsOnly += va[k] == 0;
    }
    EXPECT_GT(filled, (long)va.size() * 9 / 10);
    EXPECT_GE(equal, filled * 99 / 100) << equal << " of " << filled;
    EXPECT_EQ(theirsOnly, 0);
}

// A daily surface-reflectance tile in small: a 1 km grid listed first and a 500 m grid over
// the same corners. Every road that reads a 500 m band (the true colour's own choice of
// data set, a named data set, the index maps a command file exports) reads it through the
// 500 m grid, on LINEAR and on a pole-centred Lambert map.
TEST_F(GridFiles, FineGridOfATwoGridTileIsReadThroughItsOwnGeometry) {
    const char *corners[4] = {"0", "4447802.078667", "111195.0519667", "4336607.0267003"};
    const std::string file = write_grids(
        "MOD09GA.A2005001.h18v05.005.hdf",
        {grid("MODIS_Grid_1km_2D", "SNSOID", 120, 120, corners, "6371007.181",
              "row_1km,state_1km_1"),
         grid("MODIS_Grid_500m_2D", "SNSOID", 240, 240, corners, "6371007.181",
              "sur_refl_b01_1,row_500m,col_500m,sur_refl_b04_1,sur_refl_b03_1")});
    open_granule(file);
    ASSERT_EQ(ATMCOR.productType, 5);
    const Output outputs[] = {{"linear", 28, 300, 260, 0, 0, 0},
                              {"lambert at the pole", 11, 300, 300, 0, 90, 0}};
    const int saved = MAINWINDOWTYPE;
    for (const Output &o : outputs) {
        // The true colour chooses its red band, whatever data set the list shows.
        select(file, "state_1km_1");
        MAINWINDOWTYPE = 0;
        ASSERT_EQ(build_1km_latlon_resolution(file.c_str(), 1, -1), 1);
        MAINWINDOWTYPE = saved;
        EXPECT_EQ(GEOMETRY.gridWidth, 240);
        EXPECT_EQ(GEOMETRY.selectedSds, content_entry("sur_refl_b01_1"));
        TOWOMOD.dataWidth = GEOMETRY.gridWidth, TOWOMOD.dataHeight = GEOMETRY.gridHeight;
        std::copy(TOWOMOD.workBox, TOWOMOD.workBox + 4, TOWOMOD.requestedBox);
        expect_as_gdalwarp(file, "MODIS_Grid_500m_2D", "row_500m", "col_500m", o,
                           o.code == 28 ? 0.9 : 0.5);
        // A data set named by a prefix of its name, after the 1 km grid was loaded.
        select(file, "row_1km");
        EXPECT_EQ(build_geometry_of_data_set(file.c_str(), "sur_refl_b04"),
                  content_entry("sur_refl_b04_1"));
        EXPECT_EQ(GEOMETRY.gridWidth, 240);
    }
    EXPECT_EQ(build_geometry_of_data_set(file.c_str(), "no_such_band"), -1);

    // A 500 m band exported by a command file onto LINEAR and onto a pole-centred Lambert
    // map equals gdalwarp's nearest pixels on the grid its GeoTIFF declares.
    for (const char *projection :
         {"ProjectionTo=LINEAR LatitudeMinTo=39 LatitudeMaxTo=40.1 LongitudeMinTo=-0.1 "
          "LongitudeMaxTo=1.5 WidthTo=300 HeightTo=260",
          "ProjectionTo=LAMBERT CenterLatitudeTo=90 CenterLongitudeTo=0 LatitudeMinTo=39 "
          "LatitudeMaxTo=40.1 LongitudeMinTo=-0.1 LongitudeMaxTo=1.5 WidthTo=300 HeightTo=300"}) {
        SCOPED_TRACE(projection);
        const Exported e = export_and_warp(file, "MODIS_Grid_500m_2D", "col_500m", projection);
        EXPECT_GT(e.valid, 20000);
        EXPECT_GE(e.equal, 0.99) << e.valid;
    }

    // A command file's index maps of the selected 500 m band address 500 m cells: the
    // largest source column and line are those of the 500 m grid, not half of them.
    const std::string dir = gryvane_test::tmp_dir();
    const gryvane_test::ChildResult r = run_command_file(
        dir + "/maps.cmd",
        "SET_OUTPUT_DIRECTORY " + dir + "\nSET_INPUT_HDF_FILE " + file +
            "\nSELECT_SDS SDSName=\"row_500m\"\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR "
            "LatitudeMinTo=39 LatitudeMaxTo=40.1 LongitudeMinTo=-0.1 LongitudeMaxTo=1.5 "
            "WidthTo=200 HeightTo=200\nEXPORT_PROJECTION FileName=maps.bin\n");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const std::string maps = gryvane_test::read_file(dir + "/maps.bin");
    ASSERT_GT(maps.size(), 60u);
    // Big-endian: 15 header words, then per line the source columns and the source lines.
    auto byte = [&](size_t at) { return unsigned(uint8_t(maps[at])); };
    auto word = [&](int k) {
        return int32_t(byte(4 * k) << 24 | byte(4 * k + 1) << 16 | byte(4 * k + 2) << 8 |
                       byte(4 * k + 3));
    };
    const int w = word(0), h = word(1);
    ASSERT_EQ(maps.size(), 60 + size_t(w) * h * 4);
    EXPECT_EQ(word(2), 240);
    int most[2] = {0, 0};
    for (int line = 0; line < h; line++)
        for (int k = 0; k < 2; k++)
            for (int x = 0; x < w; x++) {
                const size_t at = 60 + (size_t(line) * 2 + k) * w * 2 + size_t(x) * 2;
                const int v = int(byte(at) << 8 | byte(at + 1));
                if (v != 65535) most[k] = std::max(most[k], v > 32767 ? 65536 - v : v);
            }
    EXPECT_GE(most[0], 230);  // columns
    EXPECT_GE(most[1], 230);  // lines
}

// The true colour of the same two-grid tile from a command file, on LINEAR and on a
// pole-centred Lambert map: every channel of every cell is the composite's stretch (no
// brightness, 0 to 2000 over the byte range, truncated, the background byte 0 moved to 1)
// of the 500 m band that gdalwarp puts there on the grid the GeoTIFF declares. The bands
// hold their column, so cells read at half the index show.
TEST_F(GridFiles, TrueColourOfATwoGridTileIsTheStretchOfGdalwarpsBands) {
    const char *corners[4] = {"0", "4447802.078667", "111195.0519667", "4336607.0267003"};
    const std::string file = write_grids(
        "MOD09GA.A2005001.h18v05.005.hdf",
        {grid("MODIS_Grid_1km_2D", "SNSOID", 120, 120, corners, "6371007.181", "row_1km,state_1km_1"),
         grid("MODIS_Grid_500m_2D", "SNSOID", 240, 240, corners, "6371007.181",
              "sur_refl_b01_1,sur_refl_b04_1,sur_refl_b03_1")});
    static const char *oracle =
        "import sys\n"
        "import numpy as np\n"
        "from osgeo import gdal\n"
        "tif, hdf = sys.argv[1:3]\n"
        "ds = gdal.Open(tif)\n"
        "gt, w, h = ds.GetGeoTransform(), ds.RasterXSize, ds.RasterYSize\n"
        "slope = float(np.float32(256) / np.float32(2000))\n"
        "out = []\n"
        "for k, band in enumerate(['sur_refl_b01_1', 'sur_refl_b04_1', 'sur_refl_b03_1']):\n"
        "    ref = gdal.Warp('', 'HDF4_EOS:EOS_GRID:\"%s\":MODIS_Grid_500m_2D:%s' % (hdf, band), format='MEM',\n"
        "                    dstSRS=ds.GetProjection(), resampleAlg='near',\n"
        "                    outputBounds=(gt[0], gt[3] + h * gt[5], gt[0] + w * gt[1], gt[3]),\n"
        "                    width=w, height=h, dstNodata=65535, errorThreshold=0)\n"
        "    v = np.frombuffer(ref.GetRasterBand(1).ReadRaster(), '<u2').astype(np.float64)\n"
        "    ours = np.frombuffer(ds.GetRasterBand(k + 1).ReadRaster(), 'u1')\n"
        "    valid = v != 65535\n"
        "    want = np.clip(np.trunc(v * slope), 0, 255)\n"
        "    want[want == 0] = 1\n"
        "    out += [int(valid.sum()), float((ours[valid] == want[valid]).mean()) if valid.any() else 0.0]\n"
        "print(*out)\n";
    const std::string dir = gryvane_test::tmp_dir();
    gryvane_test::write_file(dir + "/oracle.py", oracle);
    const char *box = " LatitudeMinTo=39 LatitudeMaxTo=40.1 LongitudeMinTo=-0.1 LongitudeMaxTo=1.5";
    for (const std::string &projection :
         {std::string("ProjectionTo=LINEAR") + box + " WidthTo=300 HeightTo=260",
          std::string("ProjectionTo=LAMBERT CenterLatitudeTo=90 CenterLongitudeTo=0") + box +
              " WidthTo=300 HeightTo=300"}) {
        SCOPED_TRACE(projection);
        const gryvane_test::ChildResult r =
            run_command_file(dir + "/tc.cmd", "SET_OUTPUT_DIRECTORY " + dir + "\nSET_INPUT_HDF_FILE " + file +
                                                  "\nSET_PROJECTION_TO_GEOMETRY " + projection +
                                                  "\nCREATE_MODIS_GEOTIFF_IMAGE FileName=tc.tif\n");
        ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
        const gryvane_test::ChildResult ref = run("/usr/bin/python3", {dir + "/oracle.py", dir + "/tc.tif", file});
        long valid[3] = {0, 0, 0};
        double equal[3] = {0, 0, 0};
        ASSERT_EQ(std::sscanf(ref.out.c_str(), "%ld %lf %ld %lf %ld %lf", &valid[0], &equal[0], &valid[1], &equal[1],
                              &valid[2], &equal[2]),
                  6)
            << ref.out << ref.err;
        std::printf("true colour: %s\n", ref.out.c_str());
        for (int k = 0; k < 3; k++) {
            EXPECT_GT(valid[k], 20000) << k;
            EXPECT_GE(equal[k], 0.99) << "channel " << k << " of " << valid[k];
        }
    }
}

// EASE-Grid North and South in one file (coarse cells for speed): each grid is read
// through its own projection, whichever was decoded last.
TEST_F(GridFiles, NorthAndSouthGridsOfOneFileKeepTheirOwnProjection) {
    const std::string file = write_ease_grids("seaice.hdf", "row_n,col_n", "row_south,col_south");
    open_granule(file);
    // GDAL takes these grids' centre latitude for radians: their projection is given by
    // hand, the corners are GDAL's.
    const std::string north = "+proj=laea +lat_0=90 +R=6371228", south = "+proj=laea +lat_0=-90 +R=6371228";
    const std::vector<std::pair<int, int>> nodes = {{150, 150}, {75, 100}, {60, 200}, {150, 10},
                                                    {10, 150}, {230, 220}, {290, 140}};
    select(file, "row_n");
    check_nodes_against_proj("+proj=laea +lat_0=90 +R=6371228", nodes);
    expect_as_gdalwarp(file, "Northern Hemisphere", "row_n", "col_n",
                       {"north onto a polar lambert", 11, 300, 300, 0, 90, 0}, 0.5, north);
    select(file, "row_south");
    check_nodes_against_proj("+proj=laea +lat_0=-90 +R=6371228", nodes);
    expect_as_gdalwarp(file, "Southern Hemisphere", "row_south", "col_south",
                       {"south onto a polar lambert", 11, 300, 300, 0, -90, 0}, 0.5, south);
    // Back to the north, after the south was set up last.
    select(file, "col_n");
    check_nodes_against_proj("+proj=laea +lat_0=90 +R=6371228", nodes);
    expect_as_gdalwarp(file, "Northern Hemisphere", "row_n", "col_n",
                       {"north onto linear", 28, 720, 200, 0, 0, 0}, 0.5, north);
}

// Sea-ice extent grids (an "Extent" data set) that declare the Lambert azimuthal projection,
// at a size other than the standard EASE ones: a command file puts every cell where the
// file's corners say, north and south, on LINEAR and on a Lambert map centred on the pole.
TEST_F(GridFiles, ExtentGridsExportWhereTheirCornersSay) {
    const std::string file = write_ease_grids("NISE_SSMISF17_20260101.HDFEOS", "Extent,row_n", "Age,row_s");
    const struct {
        const char *grid, *field, *srs, *projection;
    } cases[] = {
        {"Northern Hemisphere", "Extent", "+proj=laea +lat_0=90 +R=6371228",
         "ProjectionTo=LINEAR LatitudeMinTo=50 LatitudeMaxTo=90 LongitudeMinTo=-180 "
         "LongitudeMaxTo=180 WidthTo=360 HeightTo=80"},
        {"Northern Hemisphere", "row_n", "+proj=laea +lat_0=90 +R=6371228",
         "ProjectionTo=LAMBERT CenterLatitudeTo=90 CenterLongitudeTo=0 LatitudeMinTo=40 "
         "LatitudeMaxTo=90 LongitudeMinTo=-180 LongitudeMaxTo=180 WidthTo=300 HeightTo=300"},
        {"Southern Hemisphere", "Age", "+proj=laea +lat_0=-90 +R=6371228",
         "ProjectionTo=LINEAR LatitudeMinTo=-90 LatitudeMaxTo=-50 LongitudeMinTo=-180 "
         "LongitudeMaxTo=180 WidthTo=360 HeightTo=80"},
        {"Southern Hemisphere", "row_s", "+proj=laea +lat_0=-90 +R=6371228",
         "ProjectionTo=LAMBERT CenterLatitudeTo=-90 CenterLongitudeTo=0 LatitudeMinTo=-90 "
         "LatitudeMaxTo=-40 LongitudeMinTo=-180 LongitudeMaxTo=180 WidthTo=300 HeightTo=300"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + ": " + c.projection);
        // GDAL takes these grids' centre latitude for radians: the projection is given by hand.
        const Exported e = export_and_warp(file, c.grid, c.field, c.projection, c.srs);
        EXPECT_GT(e.valid, 20000);
        EXPECT_GE(e.equal, 0.99) << e.valid;
        EXPECT_GE(e.inked, 0.99);
        EXPECT_GT(e.correlation, 0.99);
    }
}

// Whether a box holds a grid cell is answered from a few cells, as testing every cell's
// centre answers it: boxes of every size round cell centres and between them, beside the
// grid, round the poles and written past 180, on a tile inside the map, tiles running off
// the map's side and to the pole, and both EASE grids.
TEST_F(GridFiles, BoxCheckAnswersAsEveryCellDoes) {
    const char *edge[4] = {"-20015109.354", "1111950.520", "-18903158.834", "0"};
    const char *polar[4] = {"-1111950.5197", "10007554.677", "0", "8895604.157"};
    const std::string tiles =
        write_grids("tiles.hdf", {grid("Sin", "SNSOID", 240, 240, kH18v05, "6371007.181", "row_a"),
                                  grid("Edge", "SNSOID", 240, 240, edge, "6371007.181", "row_b"),
                                  grid("Polar", "SNSOID", 240, 240, polar, "6371007.181", "row_c")});
    const std::string ease = write_ease_grids("ease.hdf", "row_n", "row_s");
    std::mt19937 rng(2718);
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    for (const auto &[file, field] : std::vector<std::pair<std::string, std::string>>{
             {tiles, "row_a"}, {tiles, "row_b"}, {tiles, "row_c"}, {ease, "row_n"}, {ease, "row_s"}}) {
        SCOPED_TRACE(field);
        open_granule(file);
        select(file, field);
        const GranuleGeometry &g = GEOMETRY;
        int held = 0, empty = 0;
        for (int k = 0; k < 400; k++) {
            const int r = int(uniform(0, g.gridHeight)), c = int(uniform(0, g.gridWidth));
            double lo = 0, la = 0;
            if (g.gridInverse(g.gridXMin + g.gridXPixel * (c + 0.5), g.gridYMax - g.gridYPixel * (r + 0.5), &lo, &la,
                              1, g.gridName) != 0)
                continue;
            const double lat = la / PI180, lon = lo / PI180;
            // Sizes from a hundredth of a cell to tens of degrees, the centre inside or beside.
            const double size = std::pow(10.0, uniform(-4, 1.5));
            double latMin = lat + uniform(-1.5, 0.5) * size, lonMin = lon + uniform(-1.5, 0.5) * size;
            double latMax = latMin + size * uniform(0.2, 1), lonMax = lonMin + size * uniform(0.2, 3);
            if (k % 10 == 0) latMin = std::max(latMin, 89.0), latMax = 90;
            if (k % 10 == 1) latMin = -90, latMax = std::min(latMax, -89.0);
            if (k % 10 == 2) lonMin = -180, lonMax = 180;
            if (k % 10 == 3) lonMin += 360, lonMax += 360;
            if (k % 10 == 4) lonMin -= 360, lonMax -= 360;
            if (k % 10 == 5) lonMin = lonMin > 0 ? lonMin - 180 : lonMin + 180, lonMax = lonMin + 2;
            if (k % 10 == 6) latMin = -latMax, latMax = latMin + 1;
            latMin = std::clamp(latMin, -90.0, 90.0), latMax = std::clamp(latMax, -90.0, 90.0);
            int r0, r1, c0, c1;
            const bool every = gryvane::box_cells(latMin, latMax, lonMin, lonMax, &r0, &r1, &c0, &c1);
            EXPECT_EQ(gryvane::box_holds_cells(latMin, latMax, lonMin, lonMax), every)
                << latMin << " " << latMax << " " << lonMin << " " << lonMax;
            (every ? held : empty)++;
        }
        EXPECT_GT(held, 60);
        EXPECT_GT(empty, 60);
    }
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

// Inverse fill on grids built in the test: the cell of each output cell's declared point
// at any output cell size, geographic grids past the date line, and the EASE-Grid frame
// against the lookup.

// Grids built in the test rather than written to a file.
class GridFill : public GridFiles {
protected:
    // A geographic grid of width x height cells of `cell` degrees from (lon0, lat0) at its
    // north-west corner.
    static void geographic_grid(double lon0, double lat0, double cell, int width, int height) {
        GranuleGeometry &g = GEOMETRY;
        g.gridParams.code = 28;
        g.gridParams.pixelSizeLon = g.gridParams.pixelSizeLat = cell;
        g.gridXMin = lon0, g.gridXMax = lon0 + width * cell;
        g.gridYMax = lat0, g.gridYMin = lat0 - height * cell;
        g.gridXPixel = g.gridYPixel = cell;
        g.gridForward = tolinear;
        g.gridInverse = toinvlinear;
        g.gridWidth = width, g.gridHeight = height;
        g.lonMin = g.gridXMin, g.lonMax = g.gridXMax, g.latMin = g.gridYMin, g.latMax = g.gridYMax;
        TOWOMOD.dataWidth = width, TOWOMOD.dataHeight = height;
        const double box[4] = {g.lonMin, g.lonMax, g.latMin, g.latMax};
        std::copy(box, box + 4, TOWOMOD.workBox);
        std::copy(box, box + 4, TOWOMOD.requestedBox);
    }

    // Whether map entry k names the cell of the geographic grid that holds (lon, lat), and
    // whether it should hold one (the point inside the grid, off its cell edges).
    static void check_cell(long k, double lon, double lat, long *inside, long *right) {
        const GranuleGeometry &g = GEOMETRY;
        const ReprojectionState &t = TOWOMOD;
        if (lon < g.gridXMin) lon += 360;
        const double c = (lon - g.gridXMin) / g.gridXPixel, r = (g.gridYMax - lat) / g.gridYPixel;
        const double eps = 1e-6;
        const bool clear = c > eps && c < g.gridWidth - eps && r > eps && r < g.gridHeight - eps &&
                           std::fabs(c - std::round(c)) > eps && std::fabs(r - std::round(r)) > eps;
        if (!clear) return;
        (*inside)++;
        if (t.REFI[k] != 65535 && t.REFI[k] == (uint16_t)r && t.REFJ[k] == (uint16_t)c) (*right)++;
        else ADD_FAILURE() << "point " << lon << "," << lat << " cell " << (int)r << "," << (int)c
                           << " map " << t.REFI[k] << "," << t.REFJ[k];
    }
};

TEST_F(GridFill, EveryOutputCellTakesTheCellOfItsDeclaredPoint) {
    // 50 x 30 cells of 0.1 degree onto LINEAR maps from 13 x 8 cells (about four source
    // cells each) to 173 x 101 (about a third of one).
    const int sizes[][2] = {{13, 8}, {20, 12}, {22, 14}, {50, 30}, {173, 101}};
    for (const auto &size : sizes) {
        SCOPED_TRACE(size[0]);
        geographic_grid(10, 20, 0.1, 50, 30);
        paramsTO.code = 28;
        TOWOMOD.requestedWidth = size[0], TOWOMOD.requestedHeight = size[1];
        TOWOMOD.squarePixel = 0;
        ASSERT_EQ(coarselinearprojectioninvers(0, 0), 1);
        const ReprojectionState &t = TOWOMOD;
        long inside = 0, right = 0;
        for (long r = 0; r < t.gridHeight; r++)
            for (long c = 0; c < t.gridWidth; c++)
                check_cell(r * t.gridWidth + c, INDEXCOMP.lonMin + c * t.xScale,
                           INDEXCOMP.latMin + r * t.yScale, &inside, &right);
        EXPECT_GE(inside, (long)t.gridWidth * t.gridHeight / 2);
        EXPECT_EQ(right, inside);
        // The maps span the grid's box exactly: none of them is empty, the cells on its
        // edges included.
        EXPECT_EQ(std::count(t.REFI, t.REFI + (long)t.gridWidth * t.gridHeight, 65535), 0);
    }
}

TEST_F(GridFill, GeographicGridPastTheDateLineOntoLambert) {
    // 170 E to 190 E (170 W), 0 to 10 N, onto a Lambert azimuthal map centred on the date
    // line: the points west of it answer negative longitudes.
    geographic_grid(170, 10, 0.1, 200, 100);
    paramsTO.code = 11;
    paramsTO.centreLat = 5, paramsTO.centreLon = 180;
    init_projection(paramsTO);
    TOWOMOD.requestedWidth = 150, TOWOMOD.requestedHeight = 80;
    TOWOMOD.requestedBox[0] = TOWOMOD.requestedBox[1] = 0;
    TOWOMOD.squarePixel = 0;
    ASSERT_EQ(coarsestdprojectioninvers(0, 0), 1);
    const ReprojectionState &t = TOWOMOD;
    long inside = 0, right = 0, west = 0;
    for (long r = 0; r < t.gridHeight; r++)
        for (long c = 0; c < t.gridWidth; c++) {
            double lon = 0, lat = 0;
            if (TOINVPROJECT(t.extents[6] + c / t.xScale, t.extents[4] + r / t.yScale, &lon, &lat) != 0)
                continue;
            const long before = right;
            check_cell(r * t.gridWidth + c, lon / PI180, lat / PI180, &inside, &right);
            west += right > before && lon < 0;
        }
    EXPECT_GT(inside, 150L * 80 / 2);
    EXPECT_EQ(right, inside);
    EXPECT_GT(west, inside / 4);
}

TEST_F(GridFill, WorkerThreadsAndThePlainPathGiveTheSameMaps) {
    for (const int code : {28, 11}) {
        SCOPED_TRACE(code);
        std::vector<uint16_t> maps[2];
        for (const bool fast : {true, false}) {
            gryvane::set_swath_fast(fast);
            geographic_grid(170, 10, 0.1, 200, 100);
            paramsTO.code = code;
            paramsTO.centreLat = 5, paramsTO.centreLon = 180;
            if (code != 28) init_projection(paramsTO);
            TOWOMOD.requestedWidth = 333, TOWOMOD.requestedHeight = 171;
            TOWOMOD.squarePixel = 0;
            ASSERT_EQ(code == 28 ? coarselinearprojectioninvers(0, 0) : coarsestdprojectioninvers(0, 0), 1);
            const ReprojectionState &t = TOWOMOD;
            const long n = (long)t.gridWidth * t.gridHeight;
            maps[fast].assign(t.REFI, t.REFI + n);
            maps[fast].insert(maps[fast].end(), t.REFJ, t.REFJ + n);
        }
        gryvane::set_swath_fast(true);
        EXPECT_GT(maps[1].size(), 333u * 2);
        EXPECT_TRUE(maps[0] == maps[1]);
    }
}

TEST_F(GridFill, NoGridTransformNoMaps) {
    GEOMETRY.gridParams.code = 21;
    GEOMETRY.gridInverse = nullptr;
    EXPECT_EQ(coarselinearprojectioninvers(0, 0), 0);
    EXPECT_EQ(coarsestdprojectioninvers(0, 0), 0);
}

// The EASE frame: the fill and the lookup both name the EASE cell around a cell's centre.
TEST_F(GridFill, EaseCellCentresLookUpTheirOwnCell) {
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

    // The EASE columns and rows are those of the Lambert azimuthal equal-area projection on
    // the sphere of 6371.228 km centred on the pole, in cells of 25.067525 km from the
    // pole's cell 360.
    const std::vector<double> ll = {56.0, 60.0, -120.0, 30.0, 170.0, 85.0, 0.0, 1.0};
    std::ostringstream in;
    in.precision(17);
    for (size_t k = 0; k < ll.size(); k += 2) in << ll[k] << ' ' << ll[k + 1] << '\n';
    const gryvane_test::ChildResult pr =
        run("/usr/bin/proj", {"-f", "%.6f", "+proj=laea", "+lat_0=90", "+R=6371228"}, in.str());
    ASSERT_EQ(pr.exitStatus, 0) << pr.err;
    std::istringstream xy(pr.out);
    for (size_t k = 0; k < ll.size(); k += 2) {
        double px = 0, py = 0, x = 0, y = 0;
        ASSERT_TRUE(xy >> px >> py);
        ASSERT_EQ(g.gridForward(ll[k] * PI180, ll[k + 1] * PI180, &x, &y, g.gridName), 0);
        EXPECT_NEAR((x - g.gridXMin) / xPixel - 0.5, 360 + px / 25067.525, 1e-6) << ll[k + 1];
        EXPECT_NEAR((g.gridYMax - y) / yPixel - 0.5, 360 - py / 25067.525, 1e-6) << ll[k + 1];
    }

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
    int checked = 0;
    for (int dr = -2; dr <= 2; dr++)
        for (int dc = -2; dc <= 2; dc++) {
            double lon, lat;
            centre(col0 + dc, row0 + dr, &lon, &lat);
            const int c = (int)std::lround((lon - INDEXCOMP.lonMin) / t.xScale);
            const int r = (int)std::lround((lat - INDEXCOMP.latMin) / t.yScale);
            const long k = (long)r * t.gridWidth + c;
            ASSERT_NE(t.REFI[k], 65535);
            auto back = [](uint16_t v) { return v > 32767 ? 65536 - v : (int)v; };
            EXPECT_EQ(back(t.REFI[k]), row0 + dr);
            EXPECT_EQ(back(t.REFJ[k]), col0 + dc);
            int lr = -1, lc = -1;
            ASSERT_EQ(get_MODIS_indexNS(lat, lon, &lr, &lc), 1);
            EXPECT_EQ(lr, row0 + dr);
            EXPECT_EQ(lc, col0 + dc);
            checked++;
        }
    EXPECT_EQ(checked, 25);
}

}  // namespace
