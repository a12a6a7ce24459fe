// A level-1B granule through a command file to a reprojected true-colour JPEG and GeoTIFF
// with coastlines: the real program on its own files, checked with GDAL's readers.
#include "batch_fixture.h"
#include "support/krv_writer.h"
#include "support/modis_fixtures.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>

using namespace gryvane_test;

namespace {

constexpr double kRadius = 6370997.0;                 // sphere of the LINEAR GeoTIFF
constexpr double kMetresPerDegree = kRadius * M_PI / 180.0;
constexpr int kSize = 401;                            // 0.01 degree over 4 degrees

std::string tool(const std::vector<std::string> &argv, const std::string &input = "") {
    ChildOptions o;
    o.args.assign(argv.begin() + 1, argv.end());
    o.input = input;
    return run_child(argv[0], o).out;
}

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// Decoded pixels of an image file, three bytes each.
struct Rgb {
    int width = 0, height = 0;
    std::string bytes;
    const unsigned char *at(int x, int y) const {
        return reinterpret_cast<const unsigned char *>(bytes.data()) + 3 * (size_t(y) * width + x);
    }
    bool is(int x, int y, int r, int g, int b) const {
        const unsigned char *p = at(x, y);
        return p[0] == r && p[1] == g && p[2] == b;
    }
    std::set<std::pair<int, int>> where(int r, int g, int b) const {
        std::set<std::pair<int, int>> s;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                if (is(x, y, r, g, b)) s.insert({x, y});
        return s;
    }
};
Rgb decode(const std::string &file, int width, int height) {
    return {width, height, tool({"/usr/bin/convert", file, "-depth", "8", "rgb:-"})};
}

// The six numbers of "geoTransform" in gdalinfo -json.
std::vector<double> geo_transform(const std::string &file) {
    const std::string json = tool({"/usr/bin/gdalinfo", "-json", file});
    std::vector<double> gt;
    size_t at = json.find("\"geoTransform\"");
    if (at == std::string::npos) return gt;
    at = json.find('[', at);
    const char *p = json.c_str() + at + 1;
    while (gt.size() < 6) {
        char *end = nullptr;
        const double v = std::strtod(p, &end);
        if (end == p) break;
        gt.push_back(v);
        p = end;
        while (*p == ',' || *p == ' ' || *p == '\n') p++;
    }
    return gt;
}

class MainRoad : public BatchChild {
protected:
    void SetUp() override {
        BatchChild::SetUp();
        t_ = test_root();
        for (const char *d : {"/in", "/maps", "/out"}) make_dirs(t_ + d);
        write_lattice_granule(t_ + "/in");
        // A coast along 42.5 N from 3 E to 5 E, one point every 0.05 degree.
        std::vector<std::vector<int32_t>> coast;
        for (int k = 0; k <= 40; k++) coast.push_back(krv_point(3 + 0.05 * k, 42.5));
        write_krv(t_ + "/maps/KVWORLD_MAP", true, 2, {1000, 1000}, coast);
    }

    // The command file of the road; `overlays` replaces the ADD_MAPS line.
    std::string command_file(const std::string &projection = "LINEAR",
                             const std::string &overlays = "ADD_MAPS Coastlines=YES\n",
                             int pixels = kSize) const {
        const std::string size = std::to_string(pixels);
        return "VERBOSE\nSET_OUTPUT_DIRECTORY " + t_ + "/out\nSET_MAP_DIRECTORY " + t_ +
               "/maps\nSET_INPUT_HDF_FILE " + granule() + "\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=" +
               projection + " LatitudeMinTo=40 LatitudeMaxTo=44 LongitudeMinTo=2 LongitudeMaxTo=6 WidthTo=" +
               size + " HeightTo=" + size + "\n" + overlays +
               "CREATE_MODIS_JPEG_IMAGE FileName=scene.jpg\nCREATE_MODIS_GEOTIFF_IMAGE FileName=scene.tif\n";
    }
    // The same lattice over the whole requested box and beyond, bright block still at
    // 42 N 4 E.
    static LatticeGranuleOptions wide_lattice() {
        LatticeGranuleOptions o;
        o.rows = o.columns = 410;
        o.lat0 = 44.05f, o.lon0 = 1.95f;
        o.brightRow = o.brightColumn = 205;
        return o;
    }
    std::string granule() const { return t_ + "/in/MOD021KM.A2003001.1200.005.hdf"; }
    std::string out(const std::string &name) const { return t_ + "/out/" + name; }
    Rgb tif(int pixels = kSize) const { return decode(out("scene.tif"), pixels, pixels); }

    std::string t_;
};

TEST_F(MainRoad, CommandFileWritesTheTwoImagesWithTheirHeaders) {
    ChildResult r = run_file(command_file());
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const std::string w = std::to_string(kSize);
    const std::string box = "                  LatitudeMin= 40.000000 LatitudeMax= 44.000000 \\ \n"
                            "                  LongitudeMin=  2.000000 LongitudeMax= 6.000000 \n";
    // The echoes in file order.
    const std::vector<std::string> lines = {
        verbose_banner(),
        "set_output_directory  \"" + t_ + "/out/\"\n",
        "set_map_directory  \"" + t_ + "/maps/\"\n",
        "set_input_hdf_file  " + granule() + "\n",
        "-SDS no       4:",
        "set_projection_to_geometry  WidthTo=" + w + " HeightTo=" + w + "\\\n"
        "                ProjectionTo=\"LINEAR\" \\\n",
        "add_maps Coastlines=YES Boundaries=NO  CoastlineColor=GREEN  BoundaryColor=MAGENTA\n",
        "create_MODIS_JPEG_image    Filename=\"scene.jpg\" width= " + w + " height= " + w +
            " Quality=96\\ \n" + box,
        "create_MODIS_GEOTIFF_image    Filename=\"scene.tif\" width= " + w + " height= " + w + " \\ \n" + box,
    };
    size_t at = 0;
    for (const std::string &line : lines) {
        const size_t found = r.out.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << r.out;
        at = found + line.size();
    }
    EXPECT_EQ(at, r.out.size()) << r.out;
    EXPECT_FALSE(has(r.out, "CenterLatitudeTo")) << "LINEAR has no centre lines";
    EXPECT_EQ(r.err, "");

    const std::string size = "Size is " + w + ", " + w + "\n";
    const std::string jpg = tool({"/usr/bin/gdalinfo", out("scene.jpg")});
    EXPECT_TRUE(has(jpg, "Driver: JPEG/JPEG JFIF\n")) << jpg;
    EXPECT_TRUE(has(jpg, size)) << jpg;
    const std::string tifInfo = tool({"/usr/bin/gdalinfo", out("scene.tif")});
    EXPECT_TRUE(has(tifInfo, "Driver: GTiff/GeoTIFF\n")) << tifInfo;
    EXPECT_TRUE(has(tifInfo, size)) << tifInfo;
    EXPECT_TRUE(has(tifInfo, "AREA_OR_POINT=Point")) << tifInfo;
    for (const std::string &info : {jpg, tifInfo})
        for (int band = 1; band <= 3; band++)
            EXPECT_TRUE(has(info, "Band " + std::to_string(band) + " Block=" + w)) << info;
    for (const std::string &info : {jpg, tifInfo}) {
        EXPECT_FALSE(has(info, "Band 4"));
        EXPECT_TRUE(has(info, "Type=Byte, ColorInterp=Blue")) << info;
    }
    EXPECT_TRUE(has(tool({"/usr/bin/gdalsrsinfo", "-o", "proj4", out("scene.tif")}), "+proj=eqc"));

    const std::string jpgMet = read_file(out("scene.jpg.met"));
    EXPECT_TRUE(has(jpgMet, " Create jpeg file:" + out("scene.jpg") + "\n Sizes width: " + w +
                                " height: " + w + "\n Latitudes: 40.000000 44.000000 \n"
                                " Longitudes: 2.000000 6.000000\n Projection: LINEAR\n"))
        << jpgMet;
    const std::string tifMet = read_file(out("scene.tif.met"));
    EXPECT_TRUE(has(tifMet, " Create geotiff file:" + out("scene.tif") + "\n Sizes width: " + w +
                                " height: " + w + "  (PixelSize: 8 Bits)\n"))
        << tifMet;
    EXPECT_TRUE(has(tifMet, "      GTCitationGeoKey (Ascii,15): \"Gryvane: LINEAR\"\n")) << tifMet;
    EXPECT_TRUE(has(tifMet, "      ProjCoordTransGeoKey (Short,1): CT_Equirectangular\n")) << tifMet;

    // The JPEG holds the same picture as the GeoTIFF, up to its compression.
    const Rgb a = tif(), b = decode(out("scene.jpg"), kSize, kSize);
    ASSERT_EQ(a.bytes.size(), size_t(3 * kSize * kSize));
    ASSERT_EQ(b.bytes.size(), a.bytes.size());
    double sum = 0;
    for (size_t i = 0; i < a.bytes.size(); i++)
        sum += std::abs(int((unsigned char)a.bytes[i]) - int((unsigned char)b.bytes[i]));
    EXPECT_LE(sum / double(a.bytes.size()), 8.0);

    // Batch runs never number their names: a second run writes scene.jpg again.
    write_file(out("scene.jpg"), "old");
    r = run_file(command_file());
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(has(tool({"/usr/bin/gdalinfo", out("scene.jpg")}), "Driver: JPEG/JPEG JFIF\n"));
    EXPECT_FALSE(file_exists(out("scene1.jpg")));
    EXPECT_FALSE(file_exists(out("scene_1.jpg")));
}

TEST_F(MainRoad, GeoTiffGridIsTheOutputGrid) {
    // LINEAR: radius times angle; GDAL gives the corner of the point-sampled pixel (0, 0),
    // half a cell out. The grid is the requested box's own (2 E, 44 N to 6 E, 40 N), whether
    // the data (here the lattice's footprint from 2.995 E, 40.995 N) fill the box or not:
    // a box narrowed to the data starts on one of its cells.
    struct Case {
        const char *what;
        bool wide;
        double west, north, east, south;   // first and last pixel, degrees
    };
    for (const Case &c : {Case{"inside the box", false, 2.0, 44.0, 6.0, 40.0},
                          Case{"over the box", true, 2.0, 44.0, 6.0, 40.0}}) {
        SCOPED_TRACE(c.what);
        if (c.wide) write_lattice_granule(t_ + "/in", wide_lattice());
        ASSERT_EQ(run_file(command_file()).exitStatus, 0);
        const std::vector<double> gt = geo_transform(out("scene.tif"));
        ASSERT_EQ(gt.size(), 6u);
        const double cell = 0.01 * kMetresPerDegree;
        EXPECT_NEAR(gt[1], cell, 2e-6 * cell);
        EXPECT_NEAR(gt[5], -cell, 2e-6 * cell);
        EXPECT_EQ(gt[2], 0);
        EXPECT_EQ(gt[4], 0);
        // Within a thousandth of a cell at the first and the last pixel.
        EXPECT_NEAR((gt[0] + gt[1] / 2) / kMetresPerDegree, c.west, 1e-5);
        EXPECT_NEAR((gt[3] + gt[5] / 2) / kMetresPerDegree, c.north, 1e-5);
        EXPECT_NEAR((gt[0] + gt[1] * (kSize - 0.5)) / kMetresPerDegree, c.east, 1e-5);
        EXPECT_NEAR((gt[3] + gt[5] * (kSize - 0.5)) / kMetresPerDegree, c.south, 1e-5);
    }
}

TEST_F(MainRoad, OverlaysLieOnTheirRowsAndColumns) {
    // Output pixel of a longitude and latitude on the LINEAR grid.
    auto column = [](double lon) { return int((lon - 2) / 0.01 + 0.4); };
    auto row = [](double lat) { return int(kSize - 1 - (lat - 40) / 0.01 + 0.4); };

    ASSERT_EQ(run_file(command_file()).exitStatus, 0);
    const auto green = tif().where(0, 255, 0);
    ASSERT_FALSE(green.empty());
    std::set<int> rows, columns;
    for (const auto &[x, y] : green) rows.insert(y), columns.insert(x);
    EXPECT_EQ(rows, std::set<int>{row(42.5)});
    EXPECT_EQ(*columns.begin(), column(3));
    EXPECT_EQ(*columns.rbegin(), column(5));
    EXPECT_EQ(columns.size(), size_t(column(5) - column(3) + 1));

    ASSERT_EQ(run_file(command_file("LINEAR", "")).exitStatus, 0);
    EXPECT_TRUE(tif().where(0, 255, 0).empty());

    ASSERT_EQ(run_file(command_file("LINEAR", "ADD_GRIDS LatitudeStep=1 LongitudeStep=1\n")).exitStatus, 0);
    const auto red = tif().where(255, 0, 0);
    ASSERT_FALSE(red.empty());
    std::set<int> latitudes, longitudes;
    for (const auto &[x, y] : red) {
        bool onLine = false;
        for (int d = 40; d <= 44; d++)
            if (std::abs(y - row(d)) <= 1) onLine = true, latitudes.insert(d);
        for (int d = 2; d <= 6; d++)
            if (std::abs(x - column(d)) <= 1) onLine = true, longitudes.insert(d);
        EXPECT_TRUE(onLine) << x << "," << y;
    }
    for (int d : {41, 42, 43}) EXPECT_EQ(latitudes.count(d), 1u) << d;
    for (int d : {3, 4, 5}) EXPECT_EQ(longitudes.count(d), 1u) << d;
}

// The coast along 42.5 N is drawn on the row that shows the data at 42.5 N: the bright
// block sits on the coast, which covers its middle row and leaves the rows above and below.
TEST_F(MainRoad, CoastlineLiesOnTheRowOfItsDataPixels) {
    LatticeGranuleOptions o = wide_lattice();
    o.brightRow = 155;   // 44.05 - 1.55 = 42.5 N
    write_lattice_granule(t_ + "/in", o);
    ASSERT_EQ(run_file(command_file()).exitStatus, 0);
    const Rgb image = tif();
    const int row = 150, column = 200;   // 42.5 N, 4 E on the 0.01 degree grid from 44 N, 2 E
    std::set<std::pair<int, int>> block;
    for (int dy : {-1, 1})
        for (int dx = -1; dx <= 1; dx++) block.insert({column + dx, row + dy});
    EXPECT_EQ(image.where(255, 255, 255), block);
    for (int dx = -1; dx <= 1; dx++) EXPECT_TRUE(image.is(column + dx, row, 0, 255, 0)) << dx;
}

// The bright block's centroid and GDAL's own lookup of 42 N 4 E, by the file's
// georeferencing, on a plain latitude/longitude grid and on a map projection. The grid
// samples each cell at one point and shows the pixel whose footprint holds it, so a pixel
// may land anywhere within half a cell of its centre. A lattice inside the box starts the
// grid on its own footprint corner, every sample on a corner shared by four pixels; here
// the lattice covers the whole box and the sizes give 0.01 degree steps (LINEAR spreads
// the span over size - 1 cells, the map projections over size), so the samples fall on
// the pixels' centres and a quarter pixel sees the placement alone.
TEST_F(MainRoad, BrightBlockLandsOnItsLatitudeAndLongitude) {
    write_lattice_granule(t_ + "/in", wide_lattice());
    for (const auto &[projection, pixels] : {std::pair<const char *, int>{"LINEAR", kSize},
                                             std::pair<const char *, int>{"SINUSOIDAL", kSize - 1}}) {
        SCOPED_TRACE(projection);
        ASSERT_EQ(run_file(command_file(projection, "ADD_MAPS Coastlines=YES\n", pixels)).exitStatus, 0);
        const Rgb image = tif(pixels);
        ASSERT_EQ(image.bytes.size(), size_t(3 * pixels * pixels));
        const auto bright = image.where(255, 255, 255);
        EXPECT_EQ(bright.size(), 9u) << "the 3 x 3 block, each pixel sampled once";
        ASSERT_FALSE(bright.empty());
        double cx = 0, cy = 0;
        for (const auto &[x, y] : bright) cx += x, cy += y;
        cx /= double(bright.size()), cy /= double(bright.size());

        const std::string file = out("scene.tif");
        const std::string srs = tool({"/usr/bin/gdalsrsinfo", "-o", "proj4", file});
        const std::string projected =
            tool({"/usr/bin/gdaltransform", "-s_srs", "EPSG:4326", "-t_srs", srs.substr(srs.find('+'))},
                 "4 42\n");
        double X = 0, Y = 0;
        ASSERT_EQ(std::sscanf(projected.c_str(), "%lf %lf", &X, &Y), 2) << projected;
        const std::vector<double> gt = geo_transform(file);
        ASSERT_EQ(gt.size(), 6u);
        // Pixel centres lie half a pixel inside GDAL's corners.
        EXPECT_NEAR((X - gt[0]) / gt[1] - 0.5, cx, 0.25);
        EXPECT_NEAR((Y - gt[3]) / gt[5] - 0.5, cy, 0.25);

        const std::string at = tool({"/usr/bin/gdallocationinfo", "-wgs84", file, "4", "42"});
        for (int band = 1; band <= 3; band++)
            EXPECT_TRUE(has(at, "Band " + std::to_string(band) + ":\n    Value: 255\n")) << at;
    }
}

}  // namespace

namespace {

TEST_F(MainRoad, ThermalBandCompositeGoesIntoTheGeoTiff) {
    LatticeGranuleOptions o;
    o.withEmissive = true;
    write_lattice_granule(t_ + "/in", o);
    const ChildResult r = run_file(command_file("LINEAR", "SET_IMAGE_RGB_COMPOSITE THERMAL\n"));
    ASSERT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_EQ(r.out.find("No Solar zenith"), std::string::npos) << r.out;
    // Radiances 8, 7 and 0.5 of bands 31, 29, 20 are 288.35 K, 284.14 K and 302.60 K.
    const Rgb image = tif();
    EXPECT_TRUE(image.is(200, 200, 74, 67, 105));
    EXPECT_GT(image.where(74, 67, 105).size(), size_t(150 * 150));
    EXPECT_TRUE(image.is(20, 20, 0, 0, 0)) << "outside the granule";
}

}  // namespace
