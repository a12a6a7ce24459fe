// GeoTIFF files: what GDAL reads from the keys, and the ".met" listing of them.
#include "export_fixture.h"

using namespace export_test;
using gryvane_test::file_exists;
using gryvane_test::read_file;

namespace {

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

std::vector<unsigned char> grey_rgb(int w, int h) { return std::vector<unsigned char>(size_t(w) * h * 3, 90); }

TEST_F(ExportTest, LinearGeoTiffPlacesPixelCentres) {
    linear_box(0, 10, 40, 50);
    const std::string f = path("lin.tif");
    std::vector<unsigned char> rgb = grey_rgb(101, 101);
    write_GEOTIFF_file(f.c_str(), 101, 101, 3, rgb.data(), 1);
    create_geotiffMET(f, 101, 101, 3, 1);
    const std::string info = run_tool({"/usr/bin/gdalinfo", f});
    EXPECT_TRUE(has(info, "AREA_OR_POINT=Point")) << info;
    EXPECT_TRUE(has(info, "Pixel Size = (11119.4874")) << info;
    EXPECT_TRUE(has(info, ",-11119.4874")) << info;
    EXPECT_TRUE(has(info, "Origin = (-5559.7437")) << info;
    EXPECT_TRUE(has(info, ",5565303.4579")) << info;
    EXPECT_TRUE(has(info, "Band 3 Block=101x20 Type=Byte")) << info;
    const std::string srs = run_tool({"/usr/bin/gdalsrsinfo", "-o", "proj4", f});
    EXPECT_TRUE(has(srs, "+proj=eqc")) << srs;
    EXPECT_TRUE(has(srs, "+lat_0=0 +lon_0=0")) << srs;
    const std::string at = run_tool({"/usr/bin/gdallocationinfo", "-wgs84", f, "5", "45"});
    EXPECT_TRUE(has(at, "(50P,50L)")) << at;
    const std::string met = read_file(f + ".met");
    EXPECT_TRUE(has(met, " Create geotiff file:" + f + "\n Sizes width: 101 height: 101  (PixelSize: 8 Bits)\n"));
    EXPECT_TRUE(has(met, "  Bits/Sample: 8\n  Photometric Interpretation: RGB color\n"));
    EXPECT_TRUE(has(met, "      GTCitationGeoKey (Ascii,15): \"Gryvane: LINEAR\"\n")) << met;
    EXPECT_TRUE(has(met, "      GTRasterTypeGeoKey (Short,1): RasterPixelIsPoint\n"));
    EXPECT_TRUE(has(met, "      ProjCoordTransGeoKey (Short,1): CT_Equirectangular\n"));
    EXPECT_TRUE(has(met, "      ProjCenterLatGeoKey (Double,1): 0\n"));
    EXPECT_TRUE(has(met, "      GeogSemiMinorAxisGeoKey (Double,1): 6370997\n"));
}

TEST_F(ExportTest, UtmGeoTiffNamesTheEpsgSystem) {
    map_extent(31, 400000, 500000, 4400000, 4500000, 0.001);
    paramsTO.utmZone = 31;
    paramsTO.datum = 8;
    const std::string f = path("utm.tif");
    std::vector<unsigned char> rgb = grey_rgb(100, 100);
    write_GEOTIFF_file(f.c_str(), 100, 100, 3, rgb.data(), 1);
    create_geotiffMET(f, 100, 100, 3, 1);
    const std::string info = run_tool({"/usr/bin/gdalinfo", f});
    EXPECT_TRUE(has(info, "PROJCRS[\"WGS 84 / UTM zone 31N\"")) << info;
    EXPECT_TRUE(has(info, "ID[\"EPSG\",32631]"));
    EXPECT_TRUE(has(info, "Origin = (399500.000000000000000,4499500.000000000000000)"));
    EXPECT_TRUE(has(info, "Pixel Size = (1000.000000000000000,-1000.000000000000000)"));
    const std::string met = read_file(f + ".met");
    EXPECT_TRUE(has(met, "      ProjectedCSTypeGeoKey (Short,1): PCS_WGS84_UTM_zone_31N\n")) << met;
    EXPECT_FALSE(has(met, "GeographicTypeGeoKey"));
    EXPECT_TRUE(has(met, "Upper Left    (400000,4499000)\nLower Left    (400000,4399000)\n"
                         "Upper Right   (500000,4499000)\nLower Right   (500000,4399000)\n"))
        << met;

    paramsTO.utmZone = -20;
    paramsTO.datum = 5;
    write_GEOTIFF_file(f.c_str(), 100, 100, 3, rgb.data(), 1);
    create_geotiffMET(f, 100, 100, 3, 1);
    EXPECT_TRUE(has(run_tool({"/usr/bin/gdalinfo", f}), "ID[\"EPSG\",32320]"));
    EXPECT_TRUE(has(read_file(f + ".met"), "PCS_WGS72_UTM_zone_20S\n"));
}

TEST_F(ExportTest, MercatorCarriesAxesOriginAndTrueScale) {
    map_extent(32, -1000000, 1000000, 2000000, 4000000, 0.0001);
    paramsTO.majorAxis = 6378137;
    paramsTO.minorAxis = 6356752.314245;
    paramsTO.centreLon = 15;
    paramsTO.centreLat = 30;
    const std::string f = path("merc.tif");
    std::vector<unsigned char> rgb = grey_rgb(200, 200);
    write_GEOTIFF_file(f.c_str(), 200, 200, 3, rgb.data(), 1);
    create_geotiffMET(f, 200, 200, 3, 1);
    const std::string srs = run_tool({"/usr/bin/gdalsrsinfo", "-o", "proj4", f});
    EXPECT_TRUE(has(srs, "+proj=merc")) << srs;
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
        EXPECT_EQ(out.rfind("projection is not available in geotiff\n0: LINEAR\n", 0), 0u) << code;
        EXPECT_TRUE(has(out, "\n10: MERCATOR\n")) << code;
        EXPECT_FALSE(file_exists(f)) << code;
        create_geotiffMET(f, 4, 4, 3, 1);
        EXPECT_TRUE(has(read_file(f + ".met"), "Unknown  projection...\n"));
    }
}

TEST_F(ExportTest, OneSampleImagesGetPaletteOrSignedValues) {
    linear_box(0, 10, 40, 50);
    const std::string p = path("pal.tif");
    std::vector<unsigned char> bytes(16, 3);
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
    EXPECT_TRUE(has(info, "Minimum=-5.000")) << info;
    const std::string met = read_file(s + ".met");
    EXPECT_TRUE(has(met, "(PixelSize: 16 Bits)"));
    EXPECT_FALSE(has(met, "Photometric"));
}

}  // namespace
