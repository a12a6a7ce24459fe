// GeoTIFF files: what GDAL reads from the keys, and the ".met" listing of them.
#include "export_fixture.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

using namespace export_test;
using gryvane_test::file_exists;
using gryvane_test::read_file;

namespace {

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// Three bytes per pixel, all the same grey: the tests using it look at the keys and the
// georeferencing, not at the picture.
std::vector<unsigned char> grey_rgb(int w, int h) { return std::vector<unsigned char>(size_t(w) * h * 3, 90); }

TEST_F(ExportTest, LinearGeoTiffPlacesPixelCentres) {
    linear_box(0, 10, 40, 50);
    const std::string f = path("lin.tif");
    // 101 pixel centres span 10 degrees in 100 steps, so neighbouring centres are 0.1 degree apart
    // and both edges of the box lie on a centre.
    std::vector<unsigned char> rgb = grey_rgb(101, 101);
    write_GEOTIFF_file(f.c_str(), 101, 101, 3, rgb.data(), 1);
    create_geotiffMET(f, 101, 101, 3, 1);
    const std::string info = run_tool({"/usr/bin/gdalinfo", f});
    EXPECT_TRUE(has(info, "AREA_OR_POINT=Point")) << info;
    // 0.1 degree on a sphere of radius 6370997 m is 6370997 * pi / 1800, about 11119.487 m.
    EXPECT_TRUE(has(info, "Pixel Size = (11119.4874")) << info;
    EXPECT_TRUE(has(info, ",-11119.4874")) << info;
    // GDAL gives the outer corner of the first pixel, half a pixel beyond its centre: 0 - 5559.74
    // across, and 5559743.7 + 5559.74 for latitude 50.
    EXPECT_TRUE(has(info, "Origin = (-5559.7437")) << info;
    EXPECT_TRUE(has(info, ",5565303.4579")) << info;
    EXPECT_TRUE(has(info, "Band 3 Block=101x20 Type=Byte")) << info;
    const std::string srs = run_tool({"/usr/bin/gdalsrsinfo", "-o", "proj4", f});
    EXPECT_TRUE(has(srs, "+proj=eqc")) << srs;
    EXPECT_TRUE(has(srs, "+lat_0=0 +lon_0=0")) << srs;
    // Longitude 5 and latitude 45 are the middle of the box, 50 steps from either edge.
    const std::string at = run_tool({"/usr/bin/gdallocationinfo", "-wgs84", f, "5", "45"});
    EXPECT_TRUE(has(at, "(50P,50L)")) << at;
    const std::string met = read_file(f + ".met");
    EXPECT_TRUE(has(met, " Create geotiff file:" + f + "\n Sizes width: 101 height: 101  (PixelSize: 8 Bits)\n"));
    EXPECT_TRUE(has(met, "  Bits/Sample: 8\n  Photometric Interpretation: RGB color\n"));
    // The count in brackets is the length of the text without a terminator: "Gryvane: LINEAR" has
    // 15 characters.
    EXPECT_TRUE(has(met, "      GTCitationGeoKey (Ascii,15): \"Gryvane: LINEAR\"\n")) << met;
    EXPECT_TRUE(has(met, "      GTRasterTypeGeoKey (Short,1): RasterPixelIsPoint\n"));
    EXPECT_TRUE(has(met, "      ProjCoordTransGeoKey (Short,1): CT_Equirectangular\n"));
    EXPECT_TRUE(has(met, "      ProjCenterLatGeoKey (Double,1): 0\n"));
    EXPECT_TRUE(has(met, "      GeogSemiMinorAxisGeoKey (Double,1): 6370997\n"));
}

TEST_F(ExportTest, UtmGeoTiffNamesTheEpsgSystem) {
    // The last argument is pixels per metre, so 0.001 makes pixels of 1000 m.
    map_extent(31, 400000, 500000, 4400000, 4500000, 0.001);
    paramsTO.utmZone = 31;
    paramsTO.datum = 8;
    const std::string f = path("utm.tif");
    std::vector<unsigned char> rgb = grey_rgb(100, 100);
    write_GEOTIFF_file(f.c_str(), 100, 100, 3, rgb.data(), 1);
    create_geotiffMET(f, 100, 100, 3, 1);
    const std::string info = run_tool({"/usr/bin/gdalinfo", f});
    EXPECT_TRUE(has(info, "PROJCRS[\"WGS 84 / UTM zone 31N\"")) << info;
    // EPSG numbers the northern WGS 84 zones from 32600, thus 32631 for zone 31.
    EXPECT_TRUE(has(info, "ID[\"EPSG\",32631]"));
    // The first pixel's centre lies at (400000, 4499000), and the corner GDAL reports is 500 m
    // further out both ways.
    EXPECT_TRUE(has(info, "Origin = (399500.000000000000000,4499500.000000000000000)"));
    EXPECT_TRUE(has(info, "Pixel Size = (1000.000000000000000,-1000.000000000000000)"));
    const std::string met = read_file(f + ".met");
    EXPECT_TRUE(has(met, "      ProjectedCSTypeGeoKey (Short,1): PCS_WGS84_UTM_zone_31N\n")) << met;
    // The code of the projected system already implies its geographic system, so no key of its own
    // is written for that.
    EXPECT_FALSE(has(met, "GeographicTypeGeoKey"));
    // The listing counts from the first pixel's centre over the full number of pixels: 400000 +
    // 100 * 1000 gives the right side and 4499000 - 100 * 1000 the lower one.
    EXPECT_TRUE(has(met, "Upper Left    (400000,4499000)\nLower Left    (400000,4399000)\n"
                         "Upper Right   (500000,4499000)\nLower Right   (500000,4399000)\n"))
        << met;

    // A negative zone is a southern one. With datum 5 this is WGS 72, whose southern zones EPSG
    // numbers from 32300, thus 32320.
    paramsTO.utmZone = -20;
    paramsTO.datum = 5;
    write_GEOTIFF_file(f.c_str(), 100, 100, 3, rgb.data(), 1);
    create_geotiffMET(f, 100, 100, 3, 1);
    EXPECT_TRUE(has(run_tool({"/usr/bin/gdalinfo", f}), "ID[\"EPSG\",32320]"));
    EXPECT_TRUE(has(read_file(f + ".met"), "PCS_WGS72_UTM_zone_20S\n"));
}

TEST_F(ExportTest, MercatorCarriesAxesOriginAndTrueScale) {
    map_extent(32, -1000000, 1000000, 2000000, 4000000, 0.0001);
    paramsTO.datum = 12;  // WGS 84: the map is built on its spheroid, and says so
    paramsTO.centreLon = 15;
    paramsTO.centreLat = 30;
    // Runs after the last change to paramsTO, because the transform is set up from the values
    // passed here.
    init_projection(paramsTO);
    const std::string f = path("merc.tif");
    std::vector<unsigned char> rgb = grey_rgb(200, 200);
    write_GEOTIFF_file(f.c_str(), 200, 200, 3, rgb.data(), 1);
    create_geotiffMET(f, 200, 200, 3, 1);
    const std::string srs = run_tool({"/usr/bin/gdalsrsinfo", "-o", "proj4", f});
    EXPECT_TRUE(has(srs, "+proj=merc")) << srs;
    // The centre latitude of 30 is written as the standard parallel, the latitude of true scale,
    // whereas the centre latitude key stays 0.
    EXPECT_TRUE(has(srs, "+lat_ts=30")) << srs;
    EXPECT_TRUE(has(srs, "+lon_0=15")) << srs;
    EXPECT_TRUE(has(srs, "+ellps=WGS84")) << srs;
    const std::string met = read_file(f + ".met");
    EXPECT_TRUE(has(met, "      GTCitationGeoKey (Ascii,17): \"Gryvane: MERCATOR\"\n")) << met;
    EXPECT_TRUE(has(met, "      ProjNatOriginLongGeoKey (Double,1): 15\n"));
    EXPECT_TRUE(has(met, "      ProjStdParallel1GeoKey (Double,1): 30\n"));
    EXPECT_TRUE(has(met, "      ProjCenterLatGeoKey (Double,1): 0\n"));
}

TEST_F(ExportTest, ProjectionsWithoutRowWriteNoFile) {
    for (int code : {0, 20, 29, 30}) {
        paramsTO.code = code;
        const std::string f = path("none" + std::to_string(code) + ".tif");
        std::vector<unsigned char> rgb = grey_rgb(4, 4);
        testing::internal::CaptureStdout();
        write_GEOTIFF_file(f.c_str(), 4, 4, 3, rgb.data(), 1);
        const std::string out = testing::internal::GetCapturedStdout();
        // rfind() with position 0 tests for a prefix: the message has to be the first output,
        // followed by the list of projections that can be written.
        EXPECT_EQ(out.rfind("projection is not available in geotiff\n0: LINEAR\n", 0), 0u) << code;
        EXPECT_TRUE(has(out, "\n10: MERCATOR\n")) << code;
        EXPECT_FALSE(file_exists(f)) << code;
        // The listing does not depend on the image file: it is written even when the GeoTIFF was
        // refused, and says that the projection is unknown.
        create_geotiffMET(f, 4, 4, 3, 1);
        EXPECT_TRUE(has(read_file(f + ".met"), "Unknown  projection...\n"));
    }
}

TEST_F(ExportTest, OneSampleImagesGetPaletteOrSignedValues) {
    linear_box(0, 10, 40, 50);
    const std::string p = path("pal.tif");
    std::vector<unsigned char> bytes(16, 3);
    // One sample of one byte is a palette index, so the file has to carry a colour table.
    write_GEOTIFF_file(p.c_str(), 4, 4, 1, bytes.data(), 1);
    create_geotiffMET(p, 4, 4, 1, 1);
    EXPECT_TRUE(has(run_tool({"/usr/bin/gdalinfo", p}), "Color Table (RGB with 256 entries)"));
    EXPECT_TRUE(has(read_file(p + ".met"), "Photometric Interpretation: palette color (RGB from colormap)\n"));

    const std::string s = path("i16.tif");
    std::vector<int16_t> values(16, -5);
    write_GEOTIFF_file(s.c_str(), 4, 4, 1, values.data(), 2, 2);
    create_geotiffMET(s, 4, 4, 1, 2);
    const std::string info = run_tool({"/usr/bin/gdalinfo", "-stats", s});
    EXPECT_TRUE(has(info, "Type=Int16")) << info;
    // Shows that the sign is kept: read as unsigned, -5 would appear as 65531.
    EXPECT_TRUE(has(info, "Minimum=-5.000")) << info;
    const std::string met = read_file(s + ".met");
    EXPECT_TRUE(has(met, "(PixelSize: 16 Bits)"));
    EXPECT_FALSE(has(met, "Photometric"));
}

}  // namespace

namespace {

// Our forward transform of a point in degrees, in model metres.
bool forward(int code, double lon, double lat, double *x, double *y) {
    // The linear projection is worked out here: degrees times the metres per degree on the major
    // axis.
    if (code == 28) {
        const double r = paramsTO.majorAxis * M_PI / 180.0;
        *x = lon * r, *y = lat * r;
        return true;
    }
    // False if no transform is set up or if it reports an error; it returns 0 on success.
    return TOPROJECT && TOPROJECT(lon * M_PI / 180.0, lat * M_PI / 180.0, x, y) == 0;
}

// For each file F: its EPSG identification (F.epsg), its PROJ string (F.proj4), and the
// pixel/line positions of F.in through GDAL's CRS to latitude/longitude on the same earth
// (F.out). The tools run side by side: each mostly waits on its own start.
void read_back_with_gdal(const std::vector<std::string> &files) {
    // The script runs one background subshell per file. From each file's PROJ string it keeps only
    // the parameters that describe the earth and builds a longitude/latitude system from them, so
    // that no datum shift enters the comparison. Error output goes into the same files and can be
    // printed when a check fails.
    std::string script;
    for (const std::string &f : files)
        script += "( F='" + f + "'; gdalsrsinfo -o epsg \"$F\" > \"$F.epsg\" 2>&1; "
                  "gdalsrsinfo -o proj4 \"$F\" > \"$F.proj4\" 2>&1; "
                  "geo=\"+proj=longlat $(tr ' ' '\\n' < \"$F.proj4\" | "
                  "grep -E '^\\+(a|b|R|rf|ellps|datum|towgs84)=' | tr '\\n' ' ') +no_defs\"; "
                  "gdaltransform \"$F\" -t_srs \"$geo\" < \"$F.in\" > \"$F.out\" 2>&1 ) &\n";
    // Without this the shell could return before the result files are complete.
    script += "wait\n";
    run_tool({"/bin/sh", "-c", script});
}

}  // namespace

// Every projection the reprojection window offers: GeoTIFF either carries it as a CRS that
// GDAL reads completely and that places pixels within a metre of our own transform, or
// refuses it with no file left. UTM zones of the WGS spheroids go by their EPSG codes.
TEST_F(ExportTest, EveryOfferedProjectionIsACompleteCrsOrRefused) {
    struct Case {
        int code;
        int datum, zone;       // UTM only
        double lon0, lat0;     // south-west corner of a 2-degree box
        const char *epsg;      // expected EPSG code, or null
    } cases[] = {
        {28, 0, 0, 2, 41, nullptr},  {1, 0, 0, 2, 41, nullptr},  {2, 0, 0, 2, 41, nullptr},
        {4, 0, 0, 2, 41, nullptr},   {6, 0, 0, 2, 41, nullptr},  {11, 0, 0, 2, 41, nullptr},
        {15, 0, 0, 2, 41, nullptr},  {16, 0, 0, 2, 41, nullptr}, {17, 0, 0, 2, 41, nullptr},
        {20, 0, 0, 2, 41, nullptr},  {21, 0, 0, 2, 41, nullptr}, {24, 0, 0, 2, 41, nullptr},
        {26, 0, 0, 2, 41, nullptr},  {32, 5, 0, 2, 41, nullptr}, {29, 0, 0, 2, 41, nullptr},
        {27, 0, 0, 2, 41, nullptr},  {30, 0, 0, 2, 41, nullptr},
        {31, 8, 31, 2, 41, "EPSG:32631"},   {31, 12, 31, 2, 41, "EPSG:32631"},
        {31, 5, -20, -64, -43, "EPSG:32320"}, {31, 8, -33, 14, -35, "EPSG:32733"},
        {31, 0, 31, 2, 41, nullptr},  // Clarke 1866: no EPSG system of its own
    };
    // GeoTIFF has no transformation for these (Robinson's differs from ours in scale).
    const std::set<int> refused = {1, 2, 4, 16, 20, 26, 27, 29, 30};
    // 41 pixels make 40 steps. The test positions are two opposite corners and two points inside,
    // so an error in scale or shape shows as well as a shifted origin.
    const int w = 41, h = 41;
    const std::vector<std::pair<int, int>> pixels = {{0, 0}, {w - 1, h - 1}, {20, 10}, {5, 33}};
    // Prepares the global projection state for a case. It starts from the defaults, so that no
    // zone or datum of the case before remains, and puts the centre in the middle of the 2-degree
    // box. It runs once before writing and again before checking.
    auto set_up = [&](const Case &c) {
        paramsTO = default_projection_params();
        paramsTO.code = c.code;
        paramsTO.centreLon = c.lon0 + 1, paramsTO.centreLat = c.lat0 + 1;
        if (c.code == 31) paramsTO.utmZone = c.zone, paramsTO.datum = c.datum;
        if (c.code == 32) paramsTO.datum = c.datum;
        GEOMETRY.lonMin = c.lon0, GEOMETRY.lonMax = c.lon0 + 2;
        GEOMETRY.latMin = c.lat0, GEOMETRY.latMax = c.lat0 + 2;
        init_projection(paramsTO);
    };
    auto label = [](const Case &c) {
        return std::string(projection_name(c.code)) + " datum " + std::to_string(c.datum) +
               " zone " + std::to_string(c.zone);
    };
    // These three lists run in step: one element per file written, with refused cases in none of
    // them.
    std::vector<std::string> files;
    std::vector<GeoTiffSummary> written;
    std::vector<const Case *> carried;
    int n = 0;
    for (const Case &c : cases) {
        set_up(c);
        if (c.code == 28) {
            linear_box(c.lon0, c.lon0 + 2, c.lat0, c.lat0 + 2);
            // The linear scale is in degrees per pixel, 2 / 40 = 0.05.
            TOWOMOD.xScale = TOWOMOD.yScale = 2.0 / (w - 1);
        } else {
            double x0 = 0, y0 = 0;
            // A refused projection needs no real position and may have no usable transform, so its
            // extent simply starts at 0.
            if (!refused.count(c.code)) {
                ASSERT_TRUE(forward(c.code, c.lon0, c.lat0, &x0, &y0)) << label(c);
            }
            // Pixels of 5000 m, with 40 steps making 200 km from the south-west corner; the scale
            // is again given in pixels per metre.
            map_extent(c.code, x0, x0 + (w - 1) * 5000.0, y0, y0 + (h - 1) * 5000.0, 1 / 5000.0);
        }
        const std::string f = path("p" + std::to_string(n++) + ".tif");
        std::vector<unsigned char> rgb = grey_rgb(w, h);
        testing::internal::CaptureStdout();
        write_GEOTIFF_file(f.c_str(), h, w, 3, rgb.data(), 1);
        testing::internal::GetCapturedStdout();
        if (refused.count(c.code)) {
            EXPECT_FALSE(file_exists(f)) << label(c);
            continue;
        }
        ASSERT_TRUE(file_exists(f)) << label(c);
        // gdaltransform counts from a pixel's outer corner, so 0.5 is added to reach the centre:
        // pixel (20, 10) is asked for as 20.5 10.5.
        std::string input;
        for (const auto &p : pixels)
            input += std::to_string(p.first + 0.5) + " " + std::to_string(p.second + 0.5) + "\n";
        gryvane_test::write_file(f + ".in", input);
        files.push_back(f);
        // PRINT_GEOTIFF is a global that the next file written overwrites, so its values are
        // copied while they belong to this file.
        written.push_back(PRINT_GEOTIFF);
        carried.push_back(&c);
    }
    // Called once after all files are written, so that the tools can work side by side.
    read_back_with_gdal(files);
    for (size_t i = 0; i < files.size(); i++) {
        const Case &c = *carried[i];
        const std::string proj4 = read_file(files[i] + ".proj4"), epsg = read_file(files[i] + ".epsg");
        EXPECT_TRUE(has(proj4, "+proj=")) << label(c) << proj4;
        EXPECT_FALSE(has(epsg, "EPSG:0")) << label(c) << epsg;
        if (c.epsg) {
            EXPECT_TRUE(has(epsg, c.epsg)) << label(c) << epsg;
        } else if (c.code == 31) {
            // The zone's transverse Mercator on the spheroid of its own.
            EXPECT_TRUE(has(proj4, "+proj=utm +zone=31") || has(proj4, "+proj=tmerc")) << label(c) << proj4;
            EXPECT_TRUE(has(proj4, "+ellps=clrk66")) << label(c) << proj4;
        }
        // Pixel centres through GDAL's CRS back to latitude/longitude, then through our
        // transform: the same model coordinates within a metre.
        set_up(c);
        std::istringstream lines(read_file(files[i] + ".out"));
        for (const auto &p : pixels) {
            double lon = 0, lat = 0, z = 0;
            // Each output line holds longitude, latitude and height. An error message from the
            // tool cannot be read as numbers, so it ends the test here and is printed.
            ASSERT_TRUE(bool(lines >> lon >> lat >> z)) << label(c) << read_file(files[i] + ".out");
            double x = 0, y = 0;
            ASSERT_TRUE(forward(c.code, lon, lat, &x, &y)) << label(c);
            const GeoTiffSummary &s = written[i];
            // The tie point is the centre of pixel (0, 0), with x growing to the right and y
            // falling from row to row. At 5000 m per pixel, pixel (20, 10) must lie 100000 m right
            // of it and 50000 m below.
            EXPECT_NEAR(x, s.tieX + p.first * s.scaleX, 1.0) << label(c) << " pixel " << p.first;
            EXPECT_NEAR(y, s.tieY - p.second * s.scaleY, 1.0) << label(c) << " pixel " << p.second;
        }
    }
}
