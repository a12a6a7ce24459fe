// Boxes at the date line and round the poles: every way of writing a box that reaches 180
// or -180 (crossing it, ending at it, starting from it, written past it on either side,
// 0..360, -180..180) must place the swath as a box inside -180..180 would. Swaths from
// orbit geometry and a real polar granule export their own Latitude and Longitude; every
// output pixel is judged against the source pixel nearest to its centre (GDAL/PROJ for the
// GeoTIFF's georeferencing, a k-d tree over the granule's own geolocation).
#include "batch_fixture.h"
#include "support/orbit_granules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

using namespace gryvane_test;

namespace {

const std::string kRealSwath = GRYVANE_SOURCE_DIR "/tests/data/real/MOD04_L2.A2021213.0005.061.2021269031524.hdf";

struct Figures {
    int inside = 0;
    double nearest = 0, four = 0, empty = 1, ratio = 0, within = 0, far = 1;
};

struct Granule {
    std::string name, hdf, latRaw, lonRaw;
    int columns = 0, rows = 0;
    double latMin, latMax;  // the band of latitudes its boxes take
};

struct BoxForm {
    const char *name;
    double west, east;
};

// Every form of a box at the date line, and one box away from it for comparison.
const BoxForm kForms[] = {{"crossing", 170, 190},      {"narrow", 178, 182},       {"endsAt180", 170, 180},
                          {"startsAt180", 180, 190},   {"startsAtMinus180", -180, -170},
                          {"endsAtMinus180", -190, -180}, {"westPast", -190, -170}, {"narrowWest", -182, -178},
                          {"zeroTo360", 0, 360},       {"whole", -180, 180}};

class DateLine : public BatchChild {
protected:
    std::string prelude_;  // command lines before the input file
    Granule synthetic(const std::string &name, const OrbitGranule &g, double latMin, double latMax) {
        const std::string dir = test_root() + "/" + name;
        make_dirs(dir);
        const OrbitSwathFiles f = write_orbit_swath(dir, name, g);
        return {name, f.hdf, f.latRaw, f.lonRaw, f.columns, f.rows, latMin, latMax};
    }
    Granule real() {
        const std::string dir = test_root() + "/real";
        make_dirs(dir);
        Granule g{"real", kRealSwath, dir + "/lat.raw", dir + "/lon.raw", 0, 0, 80, 88};
        ChildOptions o;
        o.args = {GRYVANE_SOURCE_DIR "/tests/support/swath_geolocation.py",
                  "HDF4_EOS:EOS_SWATH:\"" + kRealSwath + "\":mod04:Latitude",
                  "HDF4_EOS:EOS_SWATH:\"" + kRealSwath + "\":mod04:Longitude", g.latRaw, g.lonRaw};
        const ChildResult r = run_child("/usr/bin/python3", o);
        EXPECT_EQ(std::sscanf(r.out.c_str(), "%d %d", &g.columns, &g.rows), 2) << r.out << r.err;
        return g;
    }

    // Exports Latitude and Longitude of `g` onto `projection` (with `extra` options) for each
    // box form, in one run, and judges each pair; keyed by the form's name.
    std::map<std::string, Figures> judge(const Granule &g, const std::string &projection, const std::string &extra,
                                         const std::vector<BoxForm> &forms, int width, int height) {
        const std::string out = test_root() + "/" + g.name + "/out";
        make_dirs(out);
        std::string cmd = "SET_OUTPUT_DIRECTORY " + out + "\n" + prelude_ + "SET_INPUT_HDF_FILE " + g.hdf + "\n",
                    lats, lons;
        const bool sized = width <= 0;
        for (const BoxForm &f : forms) {
            // Without a size: cells about as large as the source pixels (10 km).
            if (width <= 0) {
                const double middle = (g.latMin + g.latMax) / 2 * M_PI / 180;
                width = std::clamp(int((f.east - f.west) * 111 * std::cos(middle) / 10), 20, 1000);
                height = std::max(20, int((g.latMax - g.latMin) * 111 / 10));
            }
            char line[512];
            std::snprintf(line, sizeof line,
                          "SET_PROJECTION_TO_GEOMETRY ProjectionTo=%s LatitudeMinTo=%g LatitudeMaxTo=%g "
                          "LongitudeMinTo=%g LongitudeMaxTo=%g WidthTo=%d HeightTo=%d%s\n",
                          projection.c_str(), g.latMin, g.latMax, f.west, f.east, width, height, extra.c_str());
            cmd += line;
            if (sized) width = height = 0;
            for (const char *set : {"Latitude", "Longitude"}) {
                const std::string file = std::string(f.name) + "_" + set + ".tif";
                cmd += std::string("SELECT_SDS SDSName=\"") + set + "\"\nEXPORT_MODIS_GEOTIFF_SDS FileName=" + file +
                       " IntScale=10000\n";
                std::string &list = set[1] == 'a' ? lats : lons;
                list += (list.empty() ? "" : ",") + out + "/" + file;
            }
        }
        const ChildResult r = run_file(cmd);
        EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
        ChildOptions o;
        o.args = {GRYVANE_SOURCE_DIR "/tests/support/nearest_reference.py", g.latRaw, g.lonRaw,
                  std::to_string(g.columns), std::to_string(g.rows), lats, lons, "10000"};
        const ChildResult ref = run_child("/usr/bin/python3", o);
        std::map<std::string, Figures> result;
        std::istringstream lines(ref.out);
        std::string text;
        for (const BoxForm &f : forms) {
            Figures k;
            std::getline(lines, text);
            EXPECT_EQ(std::sscanf(text.c_str(), "inside=%d nearest=%lf four=%lf empty=%lf ratio=%lf within=%lf far=%lf",
                                  &k.inside, &k.nearest, &k.four, &k.empty, &k.ratio, &k.within, &k.far),
                      7)
                << f.name << ": " << ref.out << ref.err;
            std::printf("%s %s%s %s: inside %d nearest %.4f four %.4f empty %.4f far %.4f\n", g.name.c_str(),
                        projection.c_str(), extra.c_str(), f.name, k.inside, k.nearest, k.four, k.empty, k.far);
            result[f.name] = k;
        }
        return result;
    }

    // Every form filled: the cells inside the footprint on one of the four nearest source
    // pixels (`nearest`: on the nearest, at least `nearest`), at most 1 % empty, and
    // nothing written farther from every source pixel than the pixel spacing.
    // `some`: the forms crossing, ending and starting at 180, written past it and 0..360.
    void expect_every_form(const Granule &g, const std::string &projection, const std::string &extra, int width,
                           int height, int minimumInside, double nearest = 0.96, bool some = false) {
        std::vector<BoxForm> forms(std::begin(kForms), std::end(kForms));
        if (some) forms = {kForms[0], kForms[2], kForms[4], kForms[6], kForms[8]};
        const std::map<std::string, Figures> got = judge(g, projection, extra, forms, width, height);
        for (const auto &[name, f] : got) {
            SCOPED_TRACE(g.name + " " + projection + extra + " " + name);
            EXPECT_GE(f.inside, minimumInside);
            // A whole turn on a map this size away from the poles has cells ten times the
            // pixels, which are not refined: one of the four nearest.
            EXPECT_GE(f.nearest, some && name == "zeroTo360" && projection != "LINEAR" ? 0.7 : nearest);
            EXPECT_GE(f.four, 0.9);
            EXPECT_LE(f.empty, 0.01);
            EXPECT_EQ(f.far, 0);
        }
    }
};

TEST_F(DateLine, EveryBoxFormOnLinear) {
    for (const Granule &g : {real(), synthetic("north", orbit_granule(90, 180), 80, 88),
                             synthetic("south", orbit_granule(-90, 180), -88, -80)})
        // The synthetic scans overlap more toward their edges than the real 10 km ones: the
        // later scan's pixel often holds a cell whose nearest pixel is the earlier scan's.
        expect_every_form(g, "LINEAR", "", 0, 0, 100, g.name == "real" ? 0.96 : 0.75);
}

// LINEAR round the pole and at a swath's own edges: a box holding the pole, cells much
// finer than the pixels near it, and boxes holding a granule's ends and sides leave no
// holes inside the swath, and nothing is written farther than the pixel spacing from a
// pixel (the edge pixels are not repeated past the swath's sides).
TEST_F(DateLine, LinearRoundThePoleAndAtTheSwathsEdges) {
    struct Case {
        Granule g;
        std::vector<BoxForm> forms;
        int width, height;
        double nearest;
    };
    Granule pole = real(), fine = pole;
    pole.latMin = 88, pole.latMax = 90;
    fine.latMin = 80;
    const Granule ends = synthetic("equator", orbit_granule(0, 180, true), -15, 15);
    const Case cases[] = {{pole, {{"aroundPole", -180, 180}}, 720, 100, 0.96},
                          {fine, {{"fine", 100, 104}}, 200, 200, 0.96},
                          {fine, {{"fineWest", -60, -56}}, 200, 200, 0.96},
                          {ends, {{"crossing", 160, 200}, {"westPast", -200, -160}}, 0, 0, 0.75}};
    for (const Case &c : cases)
        for (const auto &[name, f] : judge(c.g, "LINEAR", "", c.forms, c.width, c.height)) {
            SCOPED_TRACE(c.g.name + " " + name);
            EXPECT_GE(f.inside, 1000);
            EXPECT_GE(f.nearest, c.nearest);
            EXPECT_LE(f.empty, 0.01);
            EXPECT_EQ(f.far, 0);
        }
}

TEST_F(DateLine, EveryBoxFormOnMaps) {
    const Granule g = real();
    for (const char *p : {"LAMBERT", "AZIMUTHAL"})
        for (const char *centre : {" CenterLatitudeTo=90 CenterLongitudeTo=0", " CenterLatitudeTo=84 CenterLongitudeTo=180"})
            expect_every_form(g, p, centre, 200, 200, 100);
    // Sheared cells this near the pole: the nearest pixel is one of four neighbours. Centred
    // on 0, a box across 180 straddles the map's own edge and its rectangle spans the whole
    // map: every cell of it the swath covers is filled, beyond the box too.
    for (const char *centre : {" CenterLongitudeTo=180", " CenterLongitudeTo=0"})
        expect_every_form(g, "SINUSOIDAL", centre, 200, 200, 100, 0.85);
}

// Auto crop on (as the window has it by default): a polar swath on a pole-centred map is
// cropped to the cells it fills, drawn once, and every cell holds its nearest source pixel
// (a copy of the swath drawn beside it named pixels hundreds of km away).
TEST_F(DateLine, AutoCropOfAPolarSwathOnAPoleCentredMap) {
    Granule g = real();
    g.latMin = 69, g.latMax = 90;
    prelude_ = "SET_MISC_OPTIONS AutoCrop=YES\n";
    for (const char *p : {"LAMBERT", "AZIMUTHAL"}) {
        const std::map<std::string, Figures> got =
            judge(g, p, " CenterLatitudeTo=90 CenterLongitudeTo=0", {{"autoCrop", -180, 180}}, 532, 440);
        const Figures &f = got.at("autoCrop");
        SCOPED_TRACE(p);
        EXPECT_GE(f.inside, 50000);
        EXPECT_GE(f.nearest, 0.96);
        EXPECT_LE(f.empty, 0.01);
        EXPECT_EQ(f.far, 0);
    }
}

TEST_F(DateLine, GranulesAcross180AwayFromThePoles) {
    for (const Granule &g : {synthetic("sixty", orbit_granule(60, 180, false), 55, 65),
                             synthetic("equator", orbit_granule(0, 180, true), -5, 5)})
        for (const char *p : {"LINEAR", "SINUSOIDAL", "LAMBERT"})
            expect_every_form(g, p, std::string(p) == "LINEAR" ? "" : " CenterLongitudeTo=180",
                              std::string(p) == "LINEAR" ? 0 : 200, std::string(p) == "LINEAR" ? 0 : 100, 100, 0.85,
                              true);
}

}  // namespace

namespace {

const std::string kRealIce = GRYVANE_SOURCE_DIR "/tests/data/real/MOD29E1D_2000_02_24.EXAMPLE.hdf";

// Point dumps on the real file's north and south EASE grids, at random places and on the
// date line, name the cell (and its value) that gdallocationinfo -wgs84 names on the grid
// georeferenced by PROJ's Lambert azimuthal equal-area on the file's sphere.
TEST_F(DateLine, PointDumpsOnBothPolarGridsNameGdalsCell) {
    struct Grid {
        const char *grid, *set;
        double pole;
    };
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / double(1u << 24);
    };
    for (const Grid &k : {Grid{"MOD_Grid_Seaice_4km_North", "Sea_Ice_by_Reflectance_NP", 90},
                          Grid{"MOD_Grid_Seaice_4km_South", "Sea_Ice_by_Reflectance_SP", -90}}) {
        SCOPED_TRACE(k.set);
        std::vector<std::pair<double, double>> points;  // latitude, longitude
        for (int i = 0; i < 60; i++) points.push_back({k.pole * (0.3 + 0.69 * next()), -180 + 360 * next()});
        for (double lon : {180.0, -180.0, 179.99, -179.99, 0.0})
            for (double lat : {0.5, 0.8, 0.95}) points.push_back({k.pole * lat, lon});
        const std::string out = test_root() + "/" + k.set;
        make_dirs(out);
        std::string cmd = "SET_OUTPUT_DIRECTORY " + out + "\nSET_INPUT_HDF_FILE " + kRealIce +
                          "\nPIXEL_DUMP_SET SDSNAME=\"" + k.set + "\"\n", stdinText;
        for (const auto &[lat, lon] : points) {
            char line[160];
            std::snprintf(line, sizeof line, "PIXEL_DUMP FileName=dump.txt Point=%.6f,%.6f\n", lat, lon);
            cmd += line;
            std::snprintf(line, sizeof line, "%.6f %.6f\n", lon, lat);
            stdinText += line;
        }
        const ChildResult r = run_file(cmd);
        ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
        // The reference: the grid as a VRT carrying PROJ's definition, asked for each point.
        const std::string vrt = out + "/grid.vrt";
        ChildOptions t;
        t.args = {"-q", "-of", "VRT", "-a_srs",
                  std::string("+proj=laea +lat_0=") + (k.pole > 0 ? "90" : "-90") + " +lon_0=0 +R=6371228 +units=m",
                  "HDF4_EOS:EOS_GRID:\"" + kRealIce + "\":" + k.grid + ":" + k.set, vrt};
        ASSERT_EQ(run_child("/usr/bin/gdal_translate", t).exitStatus, 0);
        write_file(out + "/points.txt", stdinText);
        ChildOptions q;
        q.args = {"-c", "/usr/bin/gdallocationinfo -wgs84 " + vrt + " < " + out + "/points.txt"};
        const ChildResult ref = run_child("/bin/sh", q);
        std::istringstream refLines(ref.out), dump(read_file(out + "/dump.txt"));
        std::vector<std::string> values, places;
        std::string text;
        while (std::getline(refLines, text)) {
            if (text.find("Location:") != std::string::npos) places.push_back(text);
            const size_t v = text.find("Value:");
            if (v != std::string::npos) values.push_back(text.substr(v + 6));
        }
        ASSERT_EQ(values.size(), places.size()) << ref.out;
        ASSERT_EQ(places.size(), points.size()) << ref.out << ref.err;
        std::vector<std::string> got;
        while (std::getline(dump, text))
            if (!text.empty() && std::isdigit((unsigned char)text[0])) got.push_back(text);
        ASSERT_EQ(got.size(), points.size()) << read_file(out + "/dump.txt");
        for (size_t i = 0; i < points.size(); i++) {
            int P = -1, L = -1, row = -2, col = -2, box = 0;
            double lat = 0, lon = 0, value = 0;
            char date[32], time[32];
            std::sscanf(places[i].c_str(), " Location: (%dP,%dL)", &P, &L);
            ASSERT_GE(std::sscanf(got[i].c_str(), "%31s %31s %d %d %d %lf %lf %lf", date, time, &box, &row, &col, &lat,
                                  &lon, &value),
                      8)
                << got[i];
            EXPECT_EQ(row, L) << points[i].first << " " << points[i].second;
            EXPECT_EQ(col, P) << points[i].first << " " << points[i].second;
            EXPECT_EQ(value, std::atof(values[i].c_str())) << got[i];
        }
    }
}

}  // namespace

namespace {

std::vector<float> raw_floats(const std::string &path) {
    const std::string bytes = read_file(path);
    std::vector<float> v(bytes.size() / 4);
    std::memcpy(v.data(), bytes.data(), v.size() * 4);
    return v;
}

// A lat/lon box on a swath's raw export takes every line and column holding a pixel whose
// own position lies inside the box, and no more: boxes at the date line, round the pole
// and cut slantwise across the scans, on the real polar swath and on a synthetic one.
TEST_F(DateLine, RawExportOfABoxTakesEveryPixelInsideIt) {
    struct Box {
        double latMin, latMax, lonMin, lonMax;
    };
    const std::vector<Box> boxes = {{81.39, 81.6, 152.437, 154}, {75, 80, -120, -90}, {80, 88, 170, 190},
                                    {80, 88, -181, -179},       {84, 86, 179, 181},  {72, 76, 160, 200},
                                    {86, 89.9, -180, 180},      {78, 82, 0, 360},    {80, 88, -130, -112}};
    for (const Granule &g : {real(), synthetic("north", orbit_granule(90, 180), 0, 0)}) {
        SCOPED_TRACE(g.name);
        const std::vector<float> lat = raw_floats(g.latRaw), lon = raw_floats(g.lonRaw);
        ASSERT_EQ(lat.size(), size_t(g.columns) * g.rows);
        const std::string out = test_root() + "/" + g.name + "/raw";
        make_dirs(out);
        std::string cmd = "VERBOSE\nSET_OUTPUT_DIRECTORY " + out + "\nSET_INPUT_HDF_FILE " + g.hdf +
                          "\nSELECT_SDS SDSName=\"Latitude\"\n";
        for (size_t k = 0; k < boxes.size(); k++) {
            char line[256];
            std::snprintf(line, sizeof line,
                          "EXPORT_MODIS_RAW_SDS FileName=box%zu LatitudeMin=%g LatitudeMax=%g LongitudeMin=%g "
                          "LongitudeMax=%g\n",
                          k, boxes[k].latMin, boxes[k].latMax, boxes[k].lonMin, boxes[k].lonMax);
            cmd += line;
        }
        const ChildResult r = run_file(cmd);
        ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
        size_t at = 0;
        for (size_t k = 0; k < boxes.size(); k++) {
            const Box &b = boxes[k];
            SCOPED_TRACE(k);
            int r0 = INT32_MAX, r1 = -1, c0 = INT32_MAX, c1 = -1, inside = 0;
            for (int i = 0; i < g.rows; i++)
                for (int j = 0; j < g.columns; j++) {
                    const float la = lat[size_t(i) * g.columns + j], lo = lon[size_t(i) * g.columns + j];
                    if (la == -999 || la < b.latMin || la > b.latMax) continue;
                    if (std::fmod(std::fmod(lo - b.lonMin, 360.0) + 360.0, 360.0) > b.lonMax - b.lonMin) continue;
                    inside++;
                    r0 = std::min(r0, i), r1 = std::max(r1, i), c0 = std::min(c0, j), c1 = std::max(c1, j);
                }
            ASSERT_GT(inside, 0);
            at = r.out.find(" ( line: (start ", at);
            ASSERT_NE(at, std::string::npos) << r.out;
            int firstLine = 0, lastLine = 0, firstColumn = 0, lastColumn = 0;
            std::sscanf(r.out.c_str() + at, " ( line: (start %d end %d) column: (start %d end %d)", &firstLine,
                        &lastLine, &firstColumn, &lastColumn);
            at++;
            std::printf("%s box %zu: %d pixels inside, lines %d..%d columns %d..%d, window %d..%d, %d..%d\n",
                        g.name.c_str(), k, inside, r0 + 1, r1 + 1, c0 + 1, c1 + 1, firstLine, lastLine, firstColumn,
                        lastColumn);
            EXPECT_EQ(firstLine, r0 + 1);
            EXPECT_EQ(lastLine, r1 + 1);
            EXPECT_EQ(firstColumn, c0 + 1);
            EXPECT_EQ(lastColumn, c1 + 1);
            // The plane holds those pixels' own latitudes.
            const std::string bytes = read_file(out + "/box" + std::to_string(k));
            ASSERT_EQ(bytes.size(), size_t(4) * (r1 - r0 + 1) * (c1 - c0 + 1));
            uint32_t u = 0;
            for (int q = 0; q < 4; q++) u = (u << 8) | uint8_t(bytes[size_t(q)]);
            float first;
            std::memcpy(&first, &u, 4);
            if (lat[size_t(r0) * g.columns + c0] != -999) {
                EXPECT_EQ(first, lat[size_t(r0) * g.columns + c0]);
            }
        }
    }
}

}  // namespace

namespace {

// The automatic UTM zone is the zone of the requested box's centre, south where the box
// lies south of the equator: boxes written past 180 on the real polar swath and on a
// southern granule, placed on the nearest source pixel.
TEST_F(DateLine, AutomaticUtmZoneIsTheBoxCentres) {
    struct Case {
        BoxForm form;
        int zone;  // of the box's centre, negative in the south
    };
    const Granule north = real(), south = synthetic("south", orbit_granule(-90, 180), -84, -76);
    for (const Granule *g : {&north, &south}) {
        const int sign = g->latMin < 0 ? -1 : 1;
        std::vector<Case> cases = {{{"eastOf180", 172, 190}, sign * 1}, {{"westOf180", -190, -172}, sign * 60}};
        if (g == &north) cases.push_back({{"far", -130, -112}, 10});
        std::vector<BoxForm> forms;
        for (const Case &c : cases) forms.push_back(c.form);
        const std::map<std::string, Figures> got = judge(*g, "UTM", "", forms, 200, 200);
        for (const Case &c : cases) {
            SCOPED_TRACE(g->name + " " + c.form.name);
            const Figures &f = got.at(c.form.name);
            EXPECT_GE(f.inside, 100);
            EXPECT_GE(f.nearest, 0.96);
            EXPECT_LE(f.empty, 0.01);
            EXPECT_EQ(f.far, 0);
            ChildOptions o;
            o.args = {"-c",
                      "import sys\nfrom osgeo import gdal, osr\n"
                      "s = osr.SpatialReference(gdal.Open(sys.argv[1]).GetProjection())\nprint(s.GetUTMZone())",
                      test_root() + "/" + g->name + "/out/" + c.form.name + "_Latitude.tif"};
            const ChildResult z = run_child("/usr/bin/python3", o);
            EXPECT_EQ(std::atoi(z.out.c_str()), c.zone) << z.out << z.err;
        }
    }
}

}  // namespace

namespace {

// A box cutting a tile's south, east or west edge keeps every cell gdalwarp -et 0 -r near
// fills on the grid the export declares, whatever the box's size: on LINEAR the narrowed
// box's last row and column are not lost to rounding; on a map the cells of the output
// rectangle beyond the box are filled where the tile continues.
TEST_F(DateLine, BoxesCuttingATilesEdgesEqualGdalwarp) {
    const std::string tile = test_root() + "/tile.hdf";
    ChildOptions w;
    // 240 x 240 cells of 4633 m from 10 degrees west of the central meridian to it, 40-50 N.
    w.args = {tile, "Sin", "SNSOID", "240", "240", "-1111950.5197", "5559752.598", "0", "4447802.079", "6371007.181",
              "row_f,col_f"};
    ASSERT_EQ(run_child(GRYVANE_GRID_WRITER, w).exitStatus, 0);
    struct Box {
        double latMin, latMax, lonMin, lonMax;
        int width, height;
        const char *projection = "LINEAR";
    };
    const Box boxes[] = {{38, 42, -2, 2, 300, 300},
                         {38.3, 41.1, -1.7, 1.3, 217, 131},
                         {44, 46, -15, -13, 401, 97},
                         {39.5, 40.5, -12, -11, 123, 321},
                         {38, 42, -2, 2, 200, 200, "LAMBERT CenterLatitudeTo=45 CenterLongitudeTo=-5"},
                         {47, 52, -16, -11, 150, 120, "SINUSOIDAL CenterLongitudeTo=0"},
                         {36, 41, -14, -9, 180, 150, "UTM"}};
    const std::string out = test_root() + "/tileout";
    make_dirs(out);
    std::string cmd = "SET_OUTPUT_DIRECTORY " + out + "\nSET_INPUT_HDF_FILE " + tile + "\n", rows, columns;
    for (size_t k = 0; k < std::size(boxes); k++) {
        const Box &b = boxes[k];
        char line[256];
        std::snprintf(line, sizeof line,
                      "SET_PROJECTION_TO_GEOMETRY ProjectionTo=%s LatitudeMinTo=%g LatitudeMaxTo=%g "
                      "LongitudeMinTo=%g LongitudeMaxTo=%g WidthTo=%d HeightTo=%d\n",
                      b.projection, b.latMin, b.latMax, b.lonMin, b.lonMax, b.width, b.height);
        cmd += line;
        for (const char *set : {"row_f", "col_f"}) {
            const std::string file = out + "/" + set + std::to_string(k) + ".tif";
            cmd += std::string("SELECT_SDS SDSName=\"") + set + "\"\nEXPORT_MODIS_GEOTIFF_SDS FileName=" + set +
                   std::to_string(k) + ".tif IntScale=1 Scaling=NONE\n";
            std::string &list = set[0] == 'r' ? rows : columns;
            list += (list.empty() ? "" : ",") + file;
        }
    }
    const ChildResult r = run_file(cmd);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    for (const char *set : {"row_f", "col_f"}) {
        ChildOptions o;
        o.args = {GRYVANE_SOURCE_DIR "/tests/support/warp_geotiff_compare.py",
                  "HDF4_EOS:EOS_GRID:\"" + tile + "\":Sin:" + set, "+proj=sinu +R=6371007.181 +units=m",
                  set[0] == 'r' ? rows : columns};
        const ChildResult ref = run_child("/usr/bin/python3", o);
        std::istringstream lines(ref.out);
        std::string text;
        for (size_t k = 0; k < std::size(boxes); k++) {
            SCOPED_TRACE(std::string(set) + " box " + std::to_string(k));
            int cells = 0;
            double equal = 0, empty = 1, extra = 1;
            ASSERT_TRUE(std::getline(lines, text)) << ref.out << ref.err;
            ASSERT_EQ(std::sscanf(text.c_str(), "cells=%d equal=%lf empty=%lf extra=%lf", &cells, &equal, &empty, &extra),
                      4)
                << text;
            std::printf("tile %s box %zu: cells %d equal %.4f empty %.4f extra %.4f\n", set, k, cells, equal, empty,
                        extra);
            EXPECT_GT(cells, 1000);
            EXPECT_EQ(equal, 1.0);
            EXPECT_EQ(extra, 0.0);
        }
    }
}

}  // namespace

namespace {

// The geometry report of a swath round a pole: every longitude, -180 .. 180 (not a turn
// of the continuous longitudes, -360 .. 0), and the latitudes its own geolocation spans.
TEST_F(DateLine, GeometryReportOfAPolarSwathTakesEveryLongitude) {
    const Granule g = real();
    const std::vector<float> lat = raw_floats(g.latRaw);
    double latMin = 90, latMax = -90;
    for (float v : lat)
        if (v != -999) latMin = std::min(latMin, double(v)), latMax = std::max(latMax, double(v));
    const ChildResult r = run_file("MODIS_GEOMETRY_PRINT " + g.hdf + "\n");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    double box[4] = {0, 0, 0, 0}, common[4] = {0, 0, 0, 0};
    const size_t at = r.out.find("latitute:");
    ASSERT_NE(at, std::string::npos) << r.out;
    ASSERT_EQ(std::sscanf(r.out.c_str() + at, "latitute: %lf %lf longitude: %lf %lf", &box[0], &box[1], &box[2],
                          &box[3]),
              4)
        << r.out;
    const size_t area = r.out.find("AREA latitute:");
    ASSERT_NE(area, std::string::npos) << r.out;
    ASSERT_EQ(std::sscanf(r.out.c_str() + area, "AREA latitute: %lf %lf longitude: %lf %lf", &common[0], &common[1],
                          &common[2], &common[3]),
              4);
    EXPECT_NEAR(box[0], latMin, 1e-3);
    EXPECT_NEAR(box[1], latMax, 1e-3);
    for (const double *b : {box, common}) {
        EXPECT_EQ(b[2], -180) << r.out;
        EXPECT_EQ(b[3], 180) << r.out;
    }
}

}  // namespace

namespace {

// Grids at the date line on LINEAR: boxes written past 180 on a sinusoidal tile at 180 W
// (0-10 N) and on the real EASE North grid equal gdalwarp -et 0 -r near on the grid each
// export declares.
TEST_F(DateLine, LinearBoxesPast180OnGridsEqualGdalwarp) {
    const std::string tile = test_root() + "/tile180.hdf";
    ChildOptions w;
    w.args = {tile, "Sin", "SNSOID", "240", "240", "-20015109.354", "1111950.520", "-18903158.834", "0", "6371007.181",
              "row_f,col_f"};
    ASSERT_EQ(run_child(GRYVANE_GRID_WRITER, w).exitStatus, 0);
    struct Source {
        std::string file, grid, set, srs;
        double latMin, latMax;
        std::vector<BoxForm> forms;
    };
    const std::vector<Source> sources = {
        {tile, "Sin", "row_f", "+proj=sinu +R=6371007.181 +units=m", 1, 9,
         {{"minus180", -180, -170}, {"crossing", 179, 190}, {"westPast", -181, -175}, {"from180", 180, 190},
          {"across", 170, 185}}},
        {kRealIce, "MOD_Grid_Seaice_4km_North", "Ice_Surface_Temperature_NP",
         "+proj=laea +lat_0=90 +lon_0=0 +R=6371228 +units=m", 65, 80,
         {{"narrow", 179, 181}, {"crossing", 170, 190}, {"westPast", -190, -170}, {"from180", 180, 190},
          {"to180", 170, 180}}}};
    for (const Source &s : sources) {
        SCOPED_TRACE(s.set);
        const std::string out = test_root() + "/" + s.set;
        make_dirs(out);
        std::string cmd = "SET_OUTPUT_DIRECTORY " + out + "\nSET_INPUT_HDF_FILE " + s.file + "\nSELECT_SDS SDSName=\"" +
                          s.set + "\"\n", files;
        for (const BoxForm &f : s.forms) {
            char line[256];
            std::snprintf(line, sizeof line,
                          "SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=%g LatitudeMaxTo=%g "
                          "LongitudeMinTo=%g LongitudeMaxTo=%g WidthTo=150 HeightTo=150\n",
                          s.latMin, s.latMax, f.west, f.east);
            cmd += line;
            cmd += std::string("EXPORT_MODIS_GEOTIFF_SDS FileName=") + f.name + ".tif IntScale=1 Scaling=NONE\n";
            files += (files.empty() ? "" : ",") + out + "/" + f.name + ".tif";
        }
        const ChildResult r = run_file(cmd);
        ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
        ChildOptions o;
        o.args = {GRYVANE_SOURCE_DIR "/tests/support/warp_geotiff_compare.py",
                  "HDF4_EOS:EOS_GRID:\"" + s.file + "\":" + s.grid + ":" + s.set, s.srs, files};
        const ChildResult ref = run_child("/usr/bin/python3", o);
        std::istringstream lines(ref.out);
        std::string text;
        for (const BoxForm &f : s.forms) {
            SCOPED_TRACE(f.name);
            int cells = 0;
            double equal = 0, empty = 1, extra = 1;
            ASSERT_TRUE(std::getline(lines, text)) << ref.out << ref.err;
            ASSERT_EQ(std::sscanf(text.c_str(), "cells=%d equal=%lf empty=%lf extra=%lf", &cells, &equal, &empty, &extra),
                      4)
                << text;
            std::printf("%s %s: cells %d equal %.4f extra %.4f\n", s.set.c_str(), f.name, cells, equal, extra);
            EXPECT_GT(cells, 5000);
            EXPECT_EQ(equal, 1.0);
            EXPECT_LE(extra, 0.001);
        }
    }
}

}  // namespace

namespace {

// Boxes on the real polar swath that lost cells inside it: written past 180 round the pole
// (the cap above 89.8 N), with an edge on 90 E or 60 W there, and cutting the swath's
// south edge (the box's top row).
TEST_F(DateLine, LinearBoxesPast180AtThePoleAndCuttingTheSouthEdge) {
    struct Case {
        Granule g;
        std::vector<BoxForm> forms;
        int width, height;
    };
    Granule cap = real(), south = real(), southWide = real();
    cap.latMin = 89, cap.latMax = 90;
    south.latMin = 66, south.latMax = 72;
    southWide.latMin = 60, southWide.latMax = 71;
    OrbitGranule edge = orbit_granule(30, -175, false);
    double la, lo;
    edge.at(edge.rows() / 2, edge.columns() - 1, &la, &lo);
    edge.seam = -180, edge.turn = -180 - lo;
    const Granule last = synthetic("last", edge, 20, 40);
    const Case cases[] = {
        {last, {{"lastPast180", 160, 190}, {"lastWestPast", -200, -170}}, 0, 0},
        {cap, {{"past260", 100, 260}, {"past300", 100, 300}, {"edge90E", -30, 90}, {"edge60W", -60, 60}}, 400, 100},
        {south, {{"cutSouth", -150, -110}}, 400, 300},
        {southWide, {{"cutSouthWide", -170, -130}}, 400, 300}};
    for (const Case &c : cases)
        for (const auto &[name, f] : judge(c.g, "LINEAR", "", c.forms, c.width, c.height)) {
            SCOPED_TRACE(name);
            EXPECT_GE(f.inside, 2000);
            EXPECT_GE(f.nearest, 0.96);
            EXPECT_GE(f.four, 0.99);
            EXPECT_LE(f.empty, 0.01);
            EXPECT_EQ(f.far, 0);
        }
}

}  // namespace
