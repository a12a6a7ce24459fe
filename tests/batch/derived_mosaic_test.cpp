// Command-file mosaics beyond the plain true-colour planes: the polar mode with its SWIR
// index planes and snow normalisation, and derived composites into HDF mosaics and
// workspace planes.
#include "batch_fixture.h"
#include "support/modis_fixtures.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>

using namespace gryvane_test;

namespace {

// The cosine grid as the granule reader makes it from hundredths of a degree.
double mu_of(int hundredths) { return float(std::cos(hundredths * 0.01f * (M_PI / 180))); }

// Snow reflectance of the asymptotic model (angles in radians, grain size in metres) at
// 670, 565 or 490 nm, and the grain size that gives a measured reflectance.
double phase_and_r0(double t0, double t, double phi, double mu0, double *r0) {
    const double s = std::acos(-std::cos(t0) * std::cos(t) - std::sin(t0) * std::sin(t) * std::cos(phi));
    const double deg = s / (M_PI / 180);
    const double p = 11.1 * std::exp(-0.087 * deg) + 1.1 * std::exp(-0.014 * deg);
    const double mu = std::cos(t);
    *r0 = (1.247 + 1.186 * (mu0 + mu) + 5.157 * mu0 * mu + p) / (4 * (mu0 + mu));
    return 0.66 * (1 + mu0) * (1 + mu);
}
double snow_model(double t0, double t, double phi, double d, double lambdaNm, double ki) {
    double r0 = 0;
    const double mu0 = std::cos(std::min(t0, 68 * M_PI / 180));
    const double k = phase_and_r0(t0, t, phi, mu0, &r0);
    const double a = std::sqrt(4 * M_PI * ki * 1e-9 / (lambdaNm * 1e-9) * d);
    return r0 * std::exp(-(k / r0) * a);
}
double snow_size(double t0, double t, double phi, double r) {
    double r0 = 0;
    const double k = phase_and_r0(t0, t, phi, std::cos(t0), &r0);
    const double x = std::log(r0 / r) / (k / r0);
    return x * x / (4 * M_PI * 1.13e-5 / 1.23e-6);
}

constexpr int kW = 80, kH = 50;  // 0.01 degree cells over 42.5..43 N, 2.9..3.7 E

class DerivedMosaic : public BatchChild {
protected:
    void SetUp() override {
        BatchChild::SetUp();
        t_ = test_root();
        for (const char *d : {"/in", "/out"}) make_dirs(t_ + d);
    }
    std::string head(const std::string &input) const {
        return "VERBOSE\nSET_OUTPUT_DIRECTORY " + t_ + "/out\nSET_INPUT_HDF_FILE " + input +
               "\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=42.5 "
               "LatitudeMaxTo=43 LongitudeMinTo=2.9 LongitudeMaxTo=3.7 WidthTo=80 HeightTo=50\n";
    }
    std::string out(const std::string &name) const { return t_ + "/out/" + name; }
    // Byte of a plane at a position (rows from the north).
    static int at(const std::string &plane, double lat, double lon, int bytes = 1) {
        const int row = int((43.0 - lat) / 0.01), column = int((lon - 2.9) / 0.01);
        return uint8_t(plane.at(size_t(row * kW + column) * size_t(bytes)));
    }
    std::string t_;
};

// Six blocks of ten 1 km columns with their own sun and view angles: a low sun, a normal
// sun, the standard geometry of the snow model, a sun too low, a sun too high, a view too
// oblique.
struct Block {
    int solarZenith, sensorZenith, sensorAzimuth;
};
constexpr Block kBlocks[6] = {{7000, 0, 0},    {6000, 0, 0}, {4000, 0, 15000},
                              {8000, 0, 0},    {1500, 0, 0}, {4000, 7100, 0}};

LatticeGranuleOptions polar_granule() {
    LatticeGranuleOptions o;
    o.rows = 40, o.columns = 60;
    o.brightRow = -10;
    o.withHalfKm = true;
    o.halfKmDn[1] = 5100, o.halfKmDn[2] = 3000, o.halfKmDn[3] = 3110, o.halfKmDn[4] = 2050;
    o.solarZenith = [](int, int c) { return int16_t(kBlocks[c / 10].solarZenith); };
    o.sensorZenith = [](int, int c) { return int16_t(kBlocks[c / 10].sensorZenith); };
    o.sensorAzimuth = [](int, int c) { return int16_t(kBlocks[c / 10].sensorAzimuth); };
    return o;
}

}  // namespace

TEST_F(DerivedMosaic, PolarModeKeepsTheSwirIndexAndNormalisesTheSnow) {
    write_lattice_granule(t_ + "/in", polar_granule());
    // A second granule 0.05 degree further east, under a sun of 50 degrees everywhere.
    LatticeGranuleOptions o2 = polar_granule();
    o2.name = "A2003001.1205.005";
    o2.lon0 = 3.05f;
    o2.solarZenith = [](int, int) { return int16_t(5000); };
    o2.sensorZenith = o2.sensorAzimuth = [](int, int) { return int16_t(0); };
    write_lattice_granule(t_ + "/in", o2);
    // With RGBMode=SPEC the counts are stored as read, so that the normalised value is the
    // count (1600) times the snow model's ratio.
    ChildResult r = run_file(head(t_ + "/in/MOD021KM*.hdf") +
                             "SET_MISC_OPTIONS QuorpPOLAR250=YES\n"
                             "CREATE_MODIS_RGB_MOSAIC FileName=polar ClearFile=YES RGBMode=SPEC\n");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    std::map<std::string, std::string> p;
    for (const char *s : {".R", ".G", ".B", ".RVBP", ".GVBP", ".BVBP", "_swir.R", "_swir.G",
                          "_swir.B", "_swir.RVBP", "_swir.GVBP", "_swir.BVBP", "_swir.N",
                          "_swir.NVBP"}) {
        p[s] = read_file(out(std::string("polar") + s));
        ASSERT_EQ(p[s].size(), size_t(kW * kH)) << s;
    }
    const std::string S = read_file(out("polar_swir.S"));
    ASSERT_EQ(S.size(), size_t(2 * kW * kH));
    EXPECT_FALSE(file_exists(out("polar_swir.P"))) << "the selector lives for one update";

    // One pair of report lines per granule; every pixel of the first one's 60 x 40 update
    // is taken or rejected once.
    const std::regex report(R"(IMPLEMENTED PIXELS: +(\d+)  BACKGROUND: +(\d+) TEST1: 0 REDANOMALIES: +0
EJECTSW 0 EJECTSOL (\d+) EJECTBADP (\d+) EJECTETAV (\d+)
)");
    std::vector<std::vector<int>> counts;
    for (std::sregex_iterator it(r.out.begin(), r.out.end(), report), end; it != end; ++it) {
        counts.emplace_back();
        for (int k = 1; k <= 5; k++) counts.back().push_back(std::stoi((*it)[k]));
    }
    ASSERT_EQ(counts.size(), 2u) << r.out;
    const std::vector<int> &c1 = counts[0], &c2 = counts[1];
    EXPECT_EQ(c1[0], c1[1]);
    EXPECT_EQ(c1[0] + c1[2] + c1[3] + c1[4], 60 * 40);
    // An update starts on the cell of the mosaic grid that holds its data's north-west
    // corner. A LINEAR cell sits at its south-west corner, so the update's west column and
    // its south row lie beyond the swath's west and south edges (2.99 E against 2.995 E,
    // 42.59 N against 42.595 N): 40 + 59 cells outside the footprint, which hold the empty
    // marker 8421 in every extra band, read as a view zenith of 84.21 degrees: view
    // rejections, the second granule's only ones (its sun and view pass everywhere).
    const int rim = 40 + 59;
    EXPECT_EQ(c2[2], 0);
    EXPECT_EQ(c2[3], 0);
    EXPECT_EQ(c2[4], rim);
    // Each rejected block is 10 pixel columns by the 39 rows of the update inside the swath,
    // less at most a column where the 500 m cells at its sides fall to a neighbour.
    for (int k = 2; k <= 4; k++) {
        EXPECT_GE(c1[k] - (k == 4 ? rim : 0), 9 * 39) << k;
        EXPECT_LE(c1[k] - (k == 4 ? rim : 0), 10 * 39) << k;
    }

    // Band 4, 6, 7 bytes of a count over the sun's cosine.
    auto bytes = [](int sz) {
        const double mu0 = mu_of(sz);
        auto b = [&](int dn, double range) {
            return std::min(255, int(std::trunc(std::trunc(dn / mu0) * 255 / range)));
        };
        return std::vector<int>{b(5100, 25000), b(3110, 17000), b(2050, 17000)};
    };
    ASSERT_EQ(bytes(6000), std::vector<int>({104, 93, 61}));
    const double lat = 42.8;
    auto planes = [&](const std::string &prefix, const std::string &suffix, double lon) {
        std::vector<int> v;
        for (const char *c : {"R", "G", "B"}) v.push_back(at(p[prefix + c + suffix], lat, lon));
        return v;
    };
    auto zenith = [&](double lon) {
        return int16_t((at(S, lat, lon, 2) << 8) | at(S.substr(1) + '\0', lat, lon, 2));
    };
    // The solar zenith band holds whole hundredths of a degree of the cosine grid's angle
    // (within one: single or double precision).
    auto angle = [](int sz) { return int(std::trunc(std::acos(mu_of(sz)) / (M_PI / 180) * 100)); };
    const std::vector<int> none = {0, 0, 0};
    // Selection: the first granule's low-sun pixels go to the low-sun planes, and a later
    // normal-sun granule still fills the normal ones there; its normal pixels are never
    // replaced; the second granule takes what the first one rejected.
    struct Spot {
        double lon;
        std::vector<int> normal, lowSun;
        int marker, lowMarker, zenith;
    };
    const std::vector<Spot> spots = {
        {3.02, none, bytes(7000), 0, 1, 7000},
        {3.07, bytes(5000), bytes(7000), 2, 1, 5000},
        {3.14, bytes(6000), none, 1, 0, 6000},
        {3.24, bytes(4000), none, 1, 0, 4000},
        {3.34, bytes(5000), none, 2, 0, 5000},  // the sun too low for the first one
        {3.44, bytes(5000), none, 2, 0, 5000},  // too high
        {3.54, bytes(5000), none, 2, 0, 5000},  // the view too oblique
        {3.62, bytes(5000), none, 2, 0, 5000},  // the second one alone
        {2.94, none, none, 0, 0, 0},            // no granule
    };
    for (const Spot &s : spots) {
        SCOPED_TRACE(s.lon);
        EXPECT_EQ(planes("_swir.", "", s.lon), s.normal);
        EXPECT_EQ(planes("_swir.", "VBP", s.lon), s.lowSun);
        EXPECT_EQ(at(p["_swir.N"], lat, s.lon), s.marker);
        EXPECT_EQ(at(p["_swir.NVBP"], lat, s.lon), s.lowMarker);
        EXPECT_NEAR(zenith(s.lon), s.zenith ? angle(s.zenith) : 0, 1) << "big-endian";
    }
    // The planes' markers account for the reported pixels, and the colour planes were
    // written where the selector took a granule, nowhere else.
    int marked[3] = {0, 0, 0}, strays = 0;
    for (int i = 0; i < kW * kH; i++) {
        const int n = uint8_t(p["_swir.N"][size_t(i)]), v = uint8_t(p["_swir.NVBP"][size_t(i)]);
        if (n <= 2) marked[n]++;
        if (v == 1) marked[1]++;
        strays += (p[".R"][size_t(i)] != 0) != (n != 0);
        strays += (p[".RVBP"][size_t(i)] != 0) != (v != 0);
    }
    EXPECT_EQ(marked[1], c1[0]);
    EXPECT_EQ(marked[2], c2[0]);
    EXPECT_EQ(strays, 0);

    // Snow normalisation to a sun of 40 degrees seen from nadir: the count times the
    // model's ratio at 670, 565 and 490 nm, on the logarithmic stretch 5.0 to 8.5, with the
    // grain size inverted from the band 5 reflectance.
    const double rad = M_PI / 180;
    auto normalised = [&](int sz, double phiDegrees) {
        const double t0 = sz * 0.01 * rad, phi = phiDegrees * rad;
        const double d = snow_size(t0, 0, phi, 3000 * 3.55869e-5);
        std::vector<int> v;
        for (const auto &[lambda, ki] : {std::pair{670.0, 16.6}, {565.0, 3.29}, {490.0, 1.78}}) {
            const double ratio = snow_model(40 * rad, 0, 0, d, lambda, ki) / snow_model(t0, 0, phi, d, lambda, ki);
            v.push_back(int(std::trunc((std::log(1600 * ratio) - 5.0) * 256 / 3.5)));
        }
        return v;
    };
    EXPECT_EQ(normalised(4000, 0), std::vector<int>({173, 173, 173})) << "the standard geometry";
    EXPECT_EQ(planes(".", "", 3.24), normalised(4000, 0));
    EXPECT_EQ(planes(".", "", 3.14), normalised(6000, 150));
    EXPECT_EQ(planes(".", "VBP", 3.02), normalised(7000, 150));
    EXPECT_EQ(planes(".", "", 3.07), normalised(5000, 150));
    EXPECT_EQ(planes(".", "VBP", 3.07), normalised(7000, 150));
    EXPECT_EQ(planes(".", "", 3.44), normalised(5000, 150));
}

TEST_F(DerivedMosaic, PolarGranuleWithoutItsHalfKilometreCompanionAddsNothing) {
    LatticeGranuleOptions o1 = polar_granule();
    o1.withHalfKm = false;
    write_lattice_granule(t_ + "/in", o1);
    LatticeGranuleOptions o2 = polar_granule();
    o2.name = "A2003001.1205.005";
    o2.lon0 = 3.05f;
    o2.solarZenith = [](int, int) { return int16_t(5000); };
    write_lattice_granule(t_ + "/in", o2);
    ChildResult r = run_file(head(t_ + "/in/MOD021KM*.hdf") +
                             "SET_MISC_OPTIONS QuorpPOLAR250=YES\n"
                             "CREATE_MODIS_RGB_MOSAIC FileName=polar ClearFile=YES\n");
    EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
    const std::string listed = t_ + "/in//MOD021KM.A2003001.1200.005.hdf";
    const std::string said = "Error on open file_id data -1 ) " + listed +
                             "\nGeometry files unknown!!\nUnable to write " + out("polar") +
                             ": the granule could not be added to the mosaic\n";
    EXPECT_NE(r.out.find(said), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("IMPLEMENTED PIXELS"), r.out.rfind("IMPLEMENTED PIXELS")) << r.out;
    // The first granule's own columns hold nothing; the second one is added.
    for (const char *s : {".R", ".RVBP", "_swir.R", "_swir.RVBP", "_swir.N", "_swir.NVBP"}) {
        const std::string plane = read_file(out(std::string("polar") + s));
        ASSERT_EQ(plane.size(), size_t(kW * kH)) << s;
        EXPECT_EQ(at(plane, 42.8, 3.02), 0) << s;
    }
    EXPECT_EQ(at(read_file(out("polar_swir.N")), 42.8, 3.34), 2);
    EXPECT_FALSE(file_exists(out("polar_swir.P")));
}

// The polar mode on a polar map: each plane is the linear run's plane resampled onto the
// map's grid as its picture declares it (gdalwarp -et 0 -r near), not a refusal for memory.
TEST_F(DerivedMosaic, PolarModeOnAPolarMapIsTheLinearPlanesResampled) {
    write_lattice_granule(t_ + "/in", polar_granule());
    const std::string input = t_ + "/in/MOD021KM*.hdf";
    auto mosaic = [](const char *name) {
        return std::string("SET_MISC_OPTIONS QuorpPOLAR250=YES\nCREATE_MODIS_RGB_MOSAIC FileName=") + name +
               " ClearFile=YES RGBMode=SPEC CreateGEOTIFF=YES\n";
    };
    // The linear reference on cells a quarter of the map's, so that its resampling adds
    // little of its own.
    ChildResult r = run_file("VERBOSE\nSET_OUTPUT_DIRECTORY " + t_ + "/out\nSET_INPUT_HDF_FILE " + input +
                             "\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=42.5 LatitudeMaxTo=43 "
                             "LongitudeMinTo=2.9 LongitudeMaxTo=3.7 WidthTo=320 HeightTo=200\n" + mosaic("linear"));
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    r = run_file("VERBOSE\nSET_OUTPUT_DIRECTORY " + t_ + "/out\nSET_INPUT_HDF_FILE " + input +
                 "\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=LAMBERT CenterLatitudeTo=90 CenterLongitudeTo=0 "
                 "LatitudeMinTo=42.5 LatitudeMaxTo=43 LongitudeMinTo=2.9 LongitudeMaxTo=3.7 WidthTo=60 "
                 "HeightTo=60\n" + mosaic("map"));
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("No memory space"), std::string::npos) << r.out;
    ChildOptions o;
    o.args = {"-c",
              "import sys, numpy as np\nfrom osgeo import gdal\n"
              "out = sys.argv[1]\nlin = gdal.Open(out + 'linear.tif')\nmap_ = gdal.Open(out + 'map.tif')\n"
              "for plane in ('.R', '.G', '.B', '_swir.N', '_swir.R'):\n"
              "    a = np.fromfile(out + 'linear' + plane, 'u1').reshape(lin.RasterYSize, lin.RasterXSize)\n"
              "    m = np.fromfile(out + 'map' + plane, 'u1').reshape(map_.RasterYSize, map_.RasterXSize)\n"
              "    src = gdal.GetDriverByName('MEM').Create('', lin.RasterXSize, lin.RasterYSize, 1, gdal.GDT_Byte)\n"
              "    src.SetGeoTransform(lin.GetGeoTransform()); src.SetProjection(lin.GetProjection())\n"
              "    src.GetRasterBand(1).WriteArray(a)\n"
              "    gt = map_.GetGeoTransform(); w, h = map_.RasterXSize, map_.RasterYSize\n"
              "    want = gdal.Warp('', src, format='MEM', outputBounds=(gt[0], gt[3] + h * gt[5], gt[0] + w * gt[1], gt[3]),"
              " width=w, height=h, dstSRS=map_.GetProjection(), resampleAlg='near', errorThreshold=0).ReadAsArray()\n"
              "    held = (want != 0) | (m != 0)\n"
              "    print('%s cells=%d equal=%d' % (plane, held.sum(), (held & (want == m)).sum()))\n",
              t_ + "/out/"};
    const ChildResult ref = run_child("/usr/bin/python3", o);
    ASSERT_EQ(ref.exitStatus, 0) << ref.out << ref.err;
    std::istringstream lines(ref.out);
    int planes = 0;
    for (std::string plane; lines >> plane;) {
        int cells = 0, equal = 0;
        std::string c, e;
        lines >> c >> e;
        ASSERT_EQ(sscanf(c.c_str(), "cells=%d", &cells), 1) << ref.out;
        ASSERT_EQ(sscanf(e.c_str(), "equal=%d", &equal), 1) << ref.out;
        printf("%s: cells %d equal %d\n", plane.c_str(), cells, equal);
        EXPECT_GT(cells, 500) << plane;
        EXPECT_GE(equal, cells * 95 / 100) << plane;
        planes++;
    }
    EXPECT_EQ(planes, 5) << ref.out;
}

namespace {

// Byte of a value in a channel range: truncate((x - min) x 256 / (max - min)), capped.
int range_byte(double x, double min, double max) {
    return std::min(255, int(std::trunc((x - min) * 256 / (max - min))));
}

}  // namespace

TEST_F(DerivedMosaic, DerivedCompositesGoIntoHdfMosaics) {
    // Two granules with emissive bands, side by side, under a sun of 30 degrees.
    LatticeGranuleOptions o;
    o.rows = 40, o.columns = 40;
    o.brightRow = -10;
    o.withEmissive = true;
    write_lattice_granule(t_ + "/in", o);
    o.name = "A2003001.1205.005";
    o.lon0 = 3.3f;
    write_lattice_granule(t_ + "/in", o);
    const double over30 = 1600 / mu_of(3000);  // the counts over the sun's cosine
    struct Case {
        const char *composite;
        std::vector<int> bytes;
    };
    const std::vector<Case> cases = {
        {"THERMAL", {74, 67, 105}},  // bands 31, 29, 20 at 8, 7 and 0.5 W/m2/sr/um
        {"SWIR", {range_byte(over30, 0, 22000), range_byte(over30, 0, 16000),
                  range_byte(over30, 0, 14000)}},
        {"NDVI", std::vector<int>(3, range_byte(over30 / 100, 0, 100))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.composite);
        const std::string name = std::string(c.composite) + ".hdf";
        ChildResult r = run_file(head(t_ + "/in/MOD021KM*.hdf") + "SET_IMAGE_RGB_COMPOSITE " +
                                 c.composite + "\nCREATE_MODIS_RGB_HDF_MOSAIC FileName=" + name +
                                 " OUTPUTSDSname=\"derived\" ClearFile=YES\n");
        ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
        EXPECT_EQ(r.out.find("No Solar zenith"), std::string::npos) << r.out;
        std::vector<std::vector<int>> at1, at2, outside;
        for (const char *set : {"(Red)_derived", "(Green)_derived", "(Blue)_derived"}) {
            const HdfArray a = read_sds(out(name), set);
            ASSERT_EQ(a.numberType, DFNT_UINT8) << set;
            ASSERT_EQ(a.dims, (std::vector<int32_t>{kH, kW})) << set;
            const std::string plane(a.bytes.begin(), a.bytes.end());
            at1.push_back({at(plane, 42.8, 3.15)});
            at2.push_back({at(plane, 42.8, 3.55)});
            outside.push_back({at(plane, 42.8, 2.95), at(plane, 42.55, 3.15)});
        }
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(at1[size_t(k)][0], c.bytes[size_t(k)]) << k;
            EXPECT_EQ(at2[size_t(k)][0], c.bytes[size_t(k)]) << k;
            EXPECT_EQ(outside[size_t(k)], std::vector<int>({0, 0})) << k;
        }
    }
}

TEST_F(DerivedMosaic, UncorrectedCompositeWarnsOnceInARun) {
    // Two granules whose companions hold no angle grids (read with RGBMode=SPEC, which needs
    // no correction terms).
    LatticeGranuleOptions o;
    o.rows = 40, o.columns = 40;
    o.brightRow = -10;
    o.withAngleGrids = false;
    const LatticeGranule g1 = write_lattice_granule(t_ + "/in", o);
    o.name = "A2003001.1205.005";
    o.lon0 = 3.3f;
    const LatticeGranule g2 = write_lattice_granule(t_ + "/in", o);
    const std::string geometry = head(t_ + "/in/MOD021KM*.hdf");
    const std::string image = "CREATE_MODIS_GEOTIFF_IMAGE RGBMode=SPEC FileName=";
    ChildResult r = run_file(
        geometry.substr(0, geometry.find("SET_INPUT_HDF_FILE")) + "SET_IMAGE_RGB_COMPOSITE SWIR\n" +
        "SET_INPUT_HDF_FILE " + g1.oneKm + "\n" + image + "a.tif\n" +
        "SET_INPUT_HDF_FILE " + g2.oneKm + "\n" + image + "b.tif\n" +
        geometry.substr(geometry.find("SET_INPUT_HDF_FILE")) +
        "CREATE_MODIS_RGB_MOSAIC FileName=ice ClearFile=YES RGBMode=SPEC\n");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const std::string warning = "No Solar zenith angle correction (Adjust RGB enhance values)!!\n";
    const size_t first = r.out.find(warning);
    ASSERT_NE(first, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(warning, first + 1), std::string::npos) << r.out;
    EXPECT_TRUE(file_exists(out("a.tif")));
    EXPECT_TRUE(file_exists(out("b.tif")));
    // The mosaic holds both granules, from the counts as they are.
    const std::string red = read_file(out("ice.R")), blue = read_file(out("ice.B"));
    ASSERT_EQ(red.size(), size_t(kW * kH));
    for (double lon : {3.15, 3.55}) {
        EXPECT_EQ(at(red, 42.8, lon), range_byte(1600, 0, 22000)) << lon;
        EXPECT_EQ(at(blue, 42.8, lon), range_byte(1600, 0, 14000)) << lon;
    }
}
