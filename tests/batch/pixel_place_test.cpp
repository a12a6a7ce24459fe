// Which pixel a PIXEL_DUMP writes: points and boxes on swaths across the date line, over
// a pole and at mid-latitudes, judged against the nearest pixel by great-circle distance;
// line/column rectangles beyond the grid; fill geolocation; refused places.
#include "batch_fixture.h"
#include "support/modis_fixtures.h"
#include "support/tiff_pixels.h"

#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <sstream>

using namespace gryvane_test;

namespace {

constexpr float kFill = -999.0f;

// A swath of rows x columns pixels whose pixel (r, c) lies at place(r, c) (latitude,
// longitude; kFill where the geolocation is missing), with data sets "Row" and "Col" that
// hold each pixel's own row and column.
struct Swath {
    int rows, columns;
    std::function<std::pair<double, double>(int, int)> place;
    std::pair<double, double> at(int r, int c) const { return place(r, c); }
    bool valid(int r, int c) const { return at(r, c).first != kFill; }
};

void write_swath(const std::string &path, const Swath &s) {
    std::vector<HdfDataSet> sets = {
        float_grid("Latitude", s.rows, s.columns, [&](int r, int c) { return float(s.at(r, c).first); }),
        float_grid("Longitude", s.rows, s.columns, [&](int r, int c) { return float(s.at(r, c).second); })};
    for (const char *name : {"Row", "Col"}) {
        HdfDataSet d = data_set(name, DFNT_INT16, {s.rows, s.columns});
        std::vector<int16_t> v(size_t(s.rows) * size_t(s.columns));
        for (size_t k = 0; k < v.size(); ++k)
            v[k] = int16_t(name[0] == 'R' ? k / size_t(s.columns) : k % size_t(s.columns));
        d.values = bytes_of(v);
        sets.push_back(d);
    }
    for (HdfDataSet &d : sets)
        if (d.name == "Latitude" || d.name == "Longitude")
            d.attributes = {number_attribute<float>("_FillValue", DFNT_FLOAT32, {kFill})};
    write_sds_file(path, sets);
}

double wrap(double lon) { return lon > 180 ? lon - 360 : lon; }

// Rows run east-west near 80 N across the date line, about 10 km apart each way.
Swath date_line_swath() {
    return {40, 60, [](int r, int c) -> std::pair<double, double> {
                if ((r == 5 && c == 7) || (r == 20 && c == 30)) return {kFill, kFill};
                return {78 + 0.09 * r + 0.002 * c, wrap(170 + 0.5 * c + 0.01 * r)};
            }};
}

// A 10 km lattice over the North Pole: pixel (20, 20) is the pole.
Swath polar_swath() {
    return {41, 41, [](int r, int c) -> std::pair<double, double> {
                const double x = (c - 20) * 10.0, y = (r - 20) * 10.0;
                const double rho = std::hypot(x, y) / 6371.007;
                const double lon = rho == 0 ? 0 : std::atan2(x, -y) * 180 / M_PI;
                return {90 - rho * 180 / M_PI, lon};
            }};
}

Swath mid_latitude_swath() {
    return {30, 40, [](int r, int c) -> std::pair<double, double> {
                if (r == 12 && c >= 10 && c < 14) return {kFill, kFill};
                return {40 + 0.01 * r + 0.002 * c, 10 + 0.013 * c - 0.003 * r};
            }};
}

// The nearest valid pixel to (lat, lon) when the point lies within the pixel spacing there
// (the farthest of its valid neighbours), else none.
std::optional<std::pair<int, int>> nearest_pixel(const Swath &s, double lat, double lon) {
    double best = 1e300;
    int br = -1, bc = -1;
    for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < s.columns; ++c) {
            if (!s.valid(r, c)) continue;
            const double d = distance_km(lat, lon, s.at(r, c).first, s.at(r, c).second);
            if (d < best) best = d, br = r, bc = c;
        }
    double spacing = 0;
    const int step[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto &k : step) {
        const int r = br + k[0], c = bc + k[1];
        if (r < 0 || c < 0 || r >= s.rows || c >= s.columns || !s.valid(r, c)) continue;
        spacing = std::max(spacing, distance_km(s.at(br, bc).first, s.at(br, bc).second,
                                                s.at(r, c).first, s.at(r, c).second));
    }
    if (best > spacing) return std::nullopt;
    return std::make_pair(br, bc);
}

struct DumpLine {
    int count, row, column;
    double lat, lon;
    int rowValue, columnValue;
    std::string text;
};

std::vector<DumpLine> dump_lines(const std::string &text) {
    std::vector<DumpLine> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("scaling:", 0) == 0) continue;
        DumpLine d{};
        d.text = line;
        if (sscanf(line.c_str(), "%d %d %d %lf %lf %d %d", &d.count, &d.row, &d.column, &d.lat, &d.lon,
                   &d.rowValue, &d.columnValue) == 7)
            out.push_back(d);
        else
            out.push_back(DumpLine{-1, -1, -1, 0, 0, -1, -1, line});
    }
    return out;
}

class PixelPlace : public BatchChild {
protected:
    // Runs one PIXEL_DUMP per place on the swath; the dump lines of each place.
    std::vector<std::vector<DumpLine>> dump_places(const Swath &s, const std::vector<std::string> &places,
                                                   ChildResult *result = nullptr) {
        write_swath(work_dir() + "/swath.hdf", s);
        std::string cmd = "SET_INPUT_HDF_FILE swath.hdf\nPIXEL_DUMP_SET SDSNAME=Row SCALING=NONE SDSNAME=Col SCALING=NONE\n";
        for (size_t k = 0; k < places.size(); ++k)
            cmd += "PIXEL_DUMP FileName=p" + std::to_string(k) + ".txt " + places[k] + "\n";
        ChildResult r = run_file(cmd);
        EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
        if (result) *result = r;
        std::vector<std::vector<DumpLine>> out;
        for (size_t k = 0; k < places.size(); ++k)
            out.push_back(dump_lines(read_file(work_dir() + "/p" + std::to_string(k) + ".txt")));
        return out;
    }

    void expect_nearest(const Swath &s, const std::vector<std::pair<double, double>> &points) {
        std::vector<std::string> places;
        char text[96];
        for (const auto &p : points) {
            snprintf(text, sizeof text, "Point=%.6f,%.6f", p.first, p.second);
            places.push_back(text);
        }
        const auto dumps = dump_places(s, places);
        for (size_t k = 0; k < points.size(); ++k) {
            const auto want = nearest_pixel(s, points[k].first, points[k].second);
            const std::vector<DumpLine> &got = dumps[k];
            if (!want) {
                EXPECT_TRUE(got.empty()) << places[k] << ": " << got.size() << " lines, first row "
                                         << (got.empty() ? -1 : got[0].row);
                continue;
            }
            ASSERT_EQ(got.size(), 1u) << places[k];
            EXPECT_EQ(got[0].row, want->first) << places[k] << ": " << got[0].text;
            EXPECT_EQ(got[0].column, want->second) << places[k];
            // The values are those of the pixel named, at its own position.
            EXPECT_EQ(got[0].rowValue, want->first) << places[k];
            EXPECT_EQ(got[0].columnValue, want->second) << places[k];
            EXPECT_NEAR(got[0].lat, s.at(want->first, want->second).first, 1e-4) << places[k];
            EXPECT_NEAR(got[0].lon, s.at(want->first, want->second).second, 1e-4) << places[k];
        }
    }
};

TEST_F(PixelPlace, PointsAcrossTheDateLineDumpTheNearestPixel) {
    const Swath s = date_line_swath();
    expect_nearest(s, {{80.0, 179.95},  {80.0, -179.95}, {79.5, 180.0},  {79.5, -180.0},
                       {79.0, 175.3},   {80.5, -172.1},  {81.2, 172.77}, {78.2, 170.1},
                       {79.86, -174.8},  // beside a pixel of fill geolocation
                       {78.55, 173.0},    // beside the other one
                       {85.0, 180.0},   {0.0, 0.0},      {80.0, 100.0},  {79.5, 160.0},
                       {80.0, 539.95 - 360}});
}

TEST_F(PixelPlace, PointsOverThePoleDumpTheNearestPixel) {
    const Swath s = polar_swath();
    expect_nearest(s, {{90.0, 0.0}, {89.9, -60.0}, {89.95, 120.0}, {89.5, 45.0}, {89.7, 180.0},
                       {89.7, -179.9}, {88.3, -135.0}, {88.3, 10.0}, {85.0, 0.0}, {-89.9, 0.0}});
}

TEST_F(PixelPlace, PointsAtMidLatitudesDumpTheNearestPixel) {
    const Swath s = mid_latitude_swath();
    expect_nearest(s, {{40.1, 10.2}, {40.123, 10.311}, {40.15, 10.1},  {40.0, 10.0},
                       {40.147, 10.107}, {40.134, 10.162},  // among the fill pixels
                       {40.2, 10.7}, {39.0, 10.2}, {40.15, 10.9}, {45.0, 15.0}});
}

// Boxes: every valid pixel whose position lies inside is written, none far outside; boxes
// on the edges of the earth hold everything up to them.
TEST_F(PixelPlace, BoxesAtTheDateLineAndThePole) {
    const Swath line = date_line_swath();
    const struct {
        const char *place;
        double la0, la1, lo0, lo1;  // the box, longitudes in one turn
    } boxes[] = {
        {"LatitudeMin=79 LatitudeMax=81 LongitudeMin=175 LongitudeMax=180", 79, 81, 175, 180},
        {"LatitudeMin=79 LatitudeMax=81 LongitudeMin=178 LongitudeMax=185", 79, 81, 178, 185},
        {"LatitudeMin=-90 LatitudeMax=90 LongitudeMin=-180 LongitudeMax=180", -90, 90, -180, 180},
        {"LatitudeMin=-89.9 LatitudeMax=89.9 LongitudeMin=-179.9 LongitudeMax=179.9", -89.9, 89.9, -179.9, 179.9},
    };
    std::vector<std::string> places;
    for (const auto &b : boxes) places.push_back(b.place);
    const auto dumps = dump_places(line, places);
    for (size_t k = 0; k < places.size(); ++k) {
        const auto &b = boxes[k];
        auto inside = [&](double lat, double lon, double margin) {
            const double dlat = margin / 111.0, dlon = dlat / std::cos(lat * M_PI / 180);
            for (double l : {lon - 360, lon, lon + 360})
                if (lat >= b.la0 - dlat && lat <= b.la1 + dlat && l >= b.lo0 - dlon && l <= b.lo1 + dlon)
                    return true;
            return false;
        };
        std::set<std::pair<int, int>> written;
        for (const DumpLine &d : dumps[k]) {
            written.insert({d.row, d.column});
            if (d.lat == -999) continue;
            // Within about a pixel of the box.
            EXPECT_TRUE(inside(d.lat, d.lon, 15)) << b.place << ": pixel " << d.row << "," << d.column
                                                  << " at " << d.lat << "," << d.lon;
        }
        for (int r = 0; r < line.rows; ++r)
            for (int c = 0; c < line.columns; ++c)
                if (line.valid(r, c) && inside(line.at(r, c).first, line.at(r, c).second, -3)) {
                    EXPECT_TRUE(written.count({r, c})) << b.place << ": pixel " << r << "," << c << " missing";
                }
    }
    // Over the pole, a box up to 90 N holds every pixel north of its edge.
    const Swath pole = polar_swath();
    const auto top = dump_places(pole, {"LatitudeMin=89 LatitudeMax=90 LongitudeMin=-180 LongitudeMax=180"});
    std::set<std::pair<int, int>> written;
    for (const DumpLine &d : top[0]) written.insert({d.row, d.column});
    size_t north = 0;
    for (int r = 0; r < pole.rows; ++r)
        for (int c = 0; c < pole.columns; ++c)
            if (pole.at(r, c).first > 89.03) {
                ++north;
                EXPECT_TRUE(written.count({r, c})) << r << "," << c;
            }
    EXPECT_GT(north, 200u);
    for (const DumpLine &d : top[0]) EXPECT_GT(d.lat, 88.9) << d.row << "," << d.column;
}

// Line/column rectangles stop at the grid: the rest is counted in one message; a pixel of
// fill geolocation is written without a made-up position; a rectangle wholly off the grid
// holds nothing, writes nothing and fails the run.
TEST_F(PixelPlace, RectanglesStopAtTheGridAndFillHasNoPosition) {
    const Swath s = mid_latitude_swath();
    ChildResult r;
    const auto dumps = dump_places(s, {"LCPoint=0,0 LCPoint=100000,100000", "LCPoint=-5,38 LCPoint=1,45",
                                       "LCPoint=12,11", "LCPoint=3,4"},
                                   &r);
    ASSERT_EQ(dumps[0].size(), 30u * 40u);
    EXPECT_EQ(dumps[0].back().row, 29);
    EXPECT_EQ(dumps[0].back().column, 39);
    EXPECT_NE(r.out.find("PIXEL_DUMP: 10000198801 of the 10000200001 line/column points"), std::string::npos)
        << r.out;
    // Lines 0 and 1, columns 38 and 39.
    ASSERT_EQ(dumps[1].size(), 4u);
    EXPECT_EQ(dumps[1][0].row, 0);
    EXPECT_EQ(dumps[1][0].column, 38);
    EXPECT_EQ(dumps[1][3].row, 1);
    EXPECT_EQ(dumps[1][3].column, 39);
    ASSERT_EQ(dumps[2].size(), 1u);
    EXPECT_EQ(dumps[2][0].lat, -999);
    EXPECT_EQ(dumps[2][0].lon, -999);
    EXPECT_EQ(dumps[2][0].rowValue, 12);
    EXPECT_EQ(dumps[2][0].columnValue, 11);
    ASSERT_EQ(dumps[3].size(), 1u);
    EXPECT_NEAR(dumps[3][0].lat, s.at(3, 4).first, 1e-4);
    EXPECT_NEAR(dumps[3][0].lon, s.at(3, 4).second, 1e-4);

    r = run_file("SET_INPUT_HDF_FILE swath.hdf\nPIXEL_DUMP_SET SDSNAME=Row\n"
                 "PIXEL_DUMP FileName=off.txt LCPoint=2147483647,10\n");
    EXPECT_EQ(r.exitStatus, 1) << r.out;
    EXPECT_NE(r.out.find("PIXEL_DUMP: 1 of the 1 line/column points lie outside the 40 x 30 grid: not written\n"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(file_exists(work_dir() + "/off.txt"));
}

// A pixel whose geolocation is fill lies in no box, also where the positions made up for it
// around it lie inside: a box over the whole swath writes every valid pixel once and no line
// without a position.
TEST_F(PixelPlace, FillGeolocationLiesInNoBox) {
    const Swath s = mid_latitude_swath();
    const auto dumps = dump_places(s, {"LatitudeMin=39.9 LatitudeMax=40.5 LongitudeMin=9.8 LongitudeMax=10.6"});
    ASSERT_EQ(dumps.size(), 1u);
    std::set<std::pair<int, int>> written;
    for (const DumpLine &d : dumps[0]) {
        EXPECT_NE(d.lat, -999) << d.row << "," << d.column;
        EXPECT_TRUE(s.valid(d.row, d.column)) << d.row << "," << d.column;
        written.insert({d.row, d.column});
    }
    EXPECT_EQ(written.size(), dumps[0].size());
    // The box's pixels: every one of the 30 x 40 less the 4 of fill, but for the last line
    // and column, which close cells only.
    EXPECT_GE(written.size(), size_t(29 * 39 - 4));
}

// Bad places are refused before anything is written, and the run ends with status 1: a
// place that is not written as one ends the run at once, as any mistake of a line does.
TEST_F(PixelPlace, BadPlacesAreRefused) {
    write_swath(work_dir() + "/swath.hdf", mid_latitude_swath());
    const std::string set = "PIXEL_DUMP_SET SDSNAME=Row\n";
    const struct {
        std::string before, place, message;
        bool atOnce;
    } cases[] = {
        {set, "Point=abc,def", "PIXEL_DUMP: Point=abc,def is not two numbers separated by a comma!!", true},
        {set, "Point=95,400", "PIXEL_DUMP: Point=95,400 refused: latitude outside -90 .. 90!!", false},
        {set, "Point=45,400", "PIXEL_DUMP: Point=45,400 refused: longitude outside -180 .. 360!!", false},
        {set, "Point=45,-180.5", "PIXEL_DUMP: Point=45,-180.5 refused: longitude outside -180 .. 360!!", false},
        {set, "Point=nan,nan", "PIXEL_DUMP: Point=nan,nan is not two numbers separated by a comma!!", true},
        {set, "Point=82.49", "PIXEL_DUMP: Point=82.49 is not two numbers separated by a comma!!", true},
        {set, "Point=40.1,10.2 Point=40,x", "PIXEL_DUMP: Point=40,x is not two numbers separated by a comma!!", true},
        {set, "LCPoint=7", "PIXEL_DUMP: LCPoint=7 is not two numbers separated by a comma!!", true},
        {set, "LatitudeMin=-95 LatitudeMax=40 LongitudeMin=10 LongitudeMax=11",
         "PIXEL_DUMP: LatitudeMin=-95 is outside [-90, 90]!!", true},
        {set, "LatitudeMin=40 LatitudeMax=41 LongitudeMin=10 LongitudeMax=365",
         "PIXEL_DUMP: LongitudeMax=365 refused: longitude outside -180 .. 360!!", false},
        {set, "LatitudeMin=40 LongitudeMin=10 LongitudeMax=11",
         "PIXEL_DUMP: LongitudeMax= is given without LatitudeMax=!!", true},
        {"", "Point=40.1,10.2", "PIXEL_DUMP: no PIXEL_DUMP_SET before it: nothing written!!", false},
    };
    for (const auto &c : cases) {
        std::remove((work_dir() + "/bad.txt").c_str());
        std::remove((work_dir() + "/next.txt").c_str());
        // The commands after it still run, unless the line itself was miswritten.
        ChildResult r = run_file("SET_INPUT_HDF_FILE swath.hdf\n" + c.before + "PIXEL_DUMP FileName=bad.txt " +
                                 c.place + "\n" + set + "PIXEL_DUMP FileName=next.txt Point=40.1,10.2\n");
        EXPECT_EQ(r.exitStatus, 1) << c.place << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message + "\n"), std::string::npos) << c.place << "\n" << r.out;
        EXPECT_EQ(file_exists(work_dir() + "/next.txt"), !c.atOnce) << c.place;
        EXPECT_FALSE(file_exists(work_dir() + "/bad.txt")) << c.place;
    }
    // Good places beside them still run with status 0; an unquoted annotation is kept.
    ChildResult r = run_file("SET_INPUT_HDF_FILE swath.hdf\n" + set +
                             "PIXEL_DUMP FileName=good.txt Annotation=P5 Point=40.1,10.2\n"
                             "PIXEL_DUMP FileName=good.txt Annotation=\"Site 6\" Point=40.0 , 10.0\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    const std::string text = read_file(work_dir() + "/good.txt");
    EXPECT_NE(text.find("\nP5   1 "), std::string::npos) << text;
    EXPECT_NE(text.find("\nSite 6   2     0     0 40.0000 10.0000"), std::string::npos) << text;
}

}  // namespace

namespace {

ChildResult run_tool(const std::string &program, const std::vector<std::string> &args,
                     const std::string &input = "") {
    ChildOptions o;
    o.args = args;
    o.input = input;
    o.timeoutSeconds = 120;
    return run_child(program, o);
}

struct GridSpec {
    std::string name, proj, params, gctp;  // gctp: the grid's projection for PROJ
    int columns, rows;
    double ulx, uly, lrx, lry;  // map corners (GEO: packed degrees for the writer)
    double cellX() const { return (lrx - ulx) / columns; }
    double cellY() const { return (uly - lry) / rows; }
};

std::string number(double v) {
    char t[64];
    snprintf(t, sizeof t, "%.9f", v);
    return t;
}

void write_grid(const std::string &file, const GridSpec &g) {
    auto corner = [&](double v) { return g.proj == "GEO" ? std::to_string(long(std::lround(v * 1e6))) : number(v); };
    const ChildResult r = run_tool(GRYVANE_GRID_WRITER, {file, g.name, g.proj, std::to_string(g.columns),
                                                         std::to_string(g.rows), corner(g.ulx), corner(g.uly),
                                                         corner(g.lrx), corner(g.lry), g.params, "row_v,col_v"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
}

// Longitude and latitude of map points through PROJ (GEO grids are in degrees already).
std::vector<std::pair<double, double>> inverse(const GridSpec &g, const std::vector<std::pair<double, double>> &xy) {
    std::vector<std::pair<double, double>> out;
    if (g.proj == "GEO") return xy;
    std::string in;
    for (const auto &p : xy) in += number(p.first) + " " + number(p.second) + "\n";
    std::vector<std::string> args = {"-I", "-f", "%.10f"};
    std::istringstream words(g.gctp);
    for (std::string w; words >> w;) args.push_back(w);
    const ChildResult r = run_tool("/usr/bin/proj", args, in);
    std::istringstream lines(r.out);
    double lon = 0, lat = 0;
    while (lines >> lon >> lat) out.push_back({lon, lat});
    return out;
}

class GridPlace : public BatchChild {
protected:
    // Dumps each (longitude, latitude) point of the grid file: the cell named, or (-1, -1).
    std::vector<std::pair<int, int>> dump_points(const std::string &file,
                                                 const std::vector<std::pair<double, double>> &points,
                                                 const std::string &rowField = "row_v",
                                                 const std::string &columnField = "col_v") {
        std::string cmd = "SET_INPUT_HDF_FILE " + file + "\nPIXEL_DUMP_SET SDSNAME=" + rowField +
                          " SCALING=NONE SDSNAME=" + columnField + " SCALING=NONE\n";
        for (size_t k = 0; k < points.size(); ++k)
            cmd += "PIXEL_DUMP FileName=g" + std::to_string(k) + ".txt Point=" + number(points[k].second) + "," +
                   number(points[k].first) + "\n";
        const ChildResult r = run_file(cmd);
        EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
        std::vector<std::pair<int, int>> out;
        for (size_t k = 0; k < points.size(); ++k) {
            const auto lines = dump_lines(read_file(work_dir() + "/g" + std::to_string(k) + ".txt"));
            EXPECT_LE(lines.size(), 1u) << k;
            if (lines.empty()) {
                out.push_back({-1, -1});
                continue;
            }
            // The values are the cell's own.
            EXPECT_EQ(lines[0].rowValue, lines[0].row) << k;
            EXPECT_EQ(lines[0].columnValue, lines[0].column) << k;
            out.push_back({lines[0].row, lines[0].column});
        }
        return out;
    }
};

// The cells that gdallocationinfo -wgs84 names for the points, (-1, -1) when off the grid.
std::vector<std::pair<int, int>> gdal_cells(const std::string &file, const GridSpec &g,
                                            const std::vector<std::pair<double, double>> &points,
                                            const std::string &field = "row_v") {
    std::string in;
    for (const auto &p : points) in += number(p.first) + " " + number(p.second) + "\n";
    const std::string sub = "HDF4_EOS:EOS_GRID:\"" + file + "\":" + g.name + ":" + field;
    const ChildResult r = run_tool("/usr/bin/gdallocationinfo", {"-wgs84", sub}, in);
    std::vector<std::pair<int, int>> out;
    size_t at = 0;
    for (size_t k = 0; k < points.size(); ++k) {
        const size_t report = r.out.find("Report:", at);
        if (report == std::string::npos) break;
        const size_t next = r.out.find("Report:", report + 1);
        const std::string block = r.out.substr(report, next == std::string::npos ? std::string::npos : next - report);
        int column = -1, line = -1;
        const size_t loc = block.find("Location: (");
        if (loc == std::string::npos || sscanf(block.c_str() + loc, "Location: (%dP,%dL)", &column, &line) != 2 ||
            block.find("off this file") != std::string::npos)
            column = line = -1;
        out.push_back({line, column});
        at = report + 1;
    }
    EXPECT_EQ(out.size(), points.size()) << r.out << r.err;
    return out;
}

// Points in every quarter of chosen cells, as longitude and latitude.
std::vector<std::pair<double, double>> quarter_points(const GridSpec &g, const std::vector<std::pair<int, int>> &cells) {
    std::vector<std::pair<double, double>> xy;
    for (const auto &c : cells)
        for (double fy : {0.27, 0.73})
            for (double fx : {0.23, 0.77})
                xy.push_back({g.ulx + (c.second + fx) * g.cellX(), g.uly - (c.first + fy) * g.cellY()});
    return inverse(g, xy);
}

const GridSpec kSinusoidal{"Tile", "SNSOID", "6371007.181", "+proj=sinu +R=6371007.181", 2400, 2400,
                           0, 4447802.078667, 1111950.519667, 3335851.559};
const GridSpec kGeographic{"Earth", "GEO", "-", "", 360, 180, -180, 90, 180, -90};
const GridSpec kEaseNorth{"Northern Hemisphere", "LAMAZ", "6371228,0,0,0,0,90000000",
                          "+proj=laea +lat_0=90 +R=6371228", 301, 301, -9036842.7625, 9036842.7625,
                          9036842.7625, -9036842.7625};

TEST_F(GridPlace, PointsNameTheCellThatHoldsThem) {
    for (const GridSpec *g : {&kSinusoidal, &kGeographic}) {
        const std::string file = work_dir() + "/" + g->proj + ".hdf";
        write_grid(file, *g);
        const int last = g->rows - 1, lastColumn = g->columns - 1;
        const auto points = quarter_points(*g, {{0, 0}, {last, lastColumn}, {g->rows / 2, g->columns / 3},
                                                {17, lastColumn - 4}, {last - 3, 11}, {g->rows / 3, g->columns / 2}});
        ASSERT_EQ(points.size(), 24u);
        const auto ours = dump_points(file, points);
        const auto theirs = gdal_cells(file, *g, points);
        for (size_t k = 0; k < points.size(); ++k)
            EXPECT_EQ(ours[k], theirs[k]) << g->name << " " << points[k].second << "," << points[k].first;
    }
}

// The edges of the earth and the pole belong to the grid; PROJ places the cell.
TEST_F(GridPlace, EdgesAndThePole) {
    const std::string geo = work_dir() + "/geo.hdf";
    write_grid(geo, kGeographic);
    const std::vector<std::pair<double, double>> edges = {{0, 90}, {10, -90}, {180, 10}, {-180, 10}, {180, -90}};
    const std::vector<std::pair<int, int>> cells = {{0, 180}, {179, 190}, {80, 359}, {80, 0}, {179, 359}};
    EXPECT_EQ(dump_points(geo, edges), cells);
    const std::string ease = work_dir() + "/ease.hdf";
    write_grid(ease, kEaseNorth);
    const std::vector<std::pair<double, double>> points = {{0, 90},    {-60, 89.9}, {180, 75}, {-180, 75},
                                                           {45, 60.3}, {-120.7, 33}, {100, 1}};
    std::string in;
    for (const auto &p : points) in += number(p.first) + " " + number(p.second) + "\n";
    const ChildResult r = run_tool("/usr/bin/proj", {"-f", "%.6f", "+proj=laea", "+lat_0=90", "+R=6371228"}, in);
    std::istringstream xy(r.out);
    std::vector<std::pair<int, int>> want;
    for (double x = 0, y = 0; xy >> x >> y;)
        want.push_back({int(std::floor((kEaseNorth.uly - y) / kEaseNorth.cellY())),
                        int(std::floor((x - kEaseNorth.ulx) / kEaseNorth.cellX()))});
    ASSERT_EQ(want.size(), points.size()) << r.out << r.err;
    EXPECT_EQ(want[0], std::make_pair(150, 150));
    EXPECT_EQ(dump_points(ease, points), want);
}

// Sinusoidal tiles holding the map's west edge (180 W) at several latitudes, north and
// south, and two holding its east edge (180 E): points within a cell of the edge, among
// them points in the edge cells whose outer corners lie beyond 180, name the cell
// gdallocationinfo -wgs84 names.
TEST_F(GridPlace, PointsAtTheDateLineOfSinusoidalTiles) {
    constexpr double kTile = 1111950.519667, kHalfTurn = 20015109.354;
    constexpr int kCells = 240;  // 4633 m cells: only the geometry matters
    const std::pair<int, int> rows[] = {{1, -1}, {3, -1}, {5, -1}, {8, -1}, {9, -1}, {12, -1}, {16, -1}, {1, 1}, {8, 1}};
    for (const auto &[v, side] : rows) {
        // The tile of row v where the edge crosses its middle latitude.
        const double middle = 85 - 10.0 * v;
        const int h = int(18 * (1 + side * std::cos(middle * M_PI / 180)));
        GridSpec g{"Tile", "SNSOID", "6371007.181", "+proj=sinu +R=6371007.181", kCells, kCells,
                   -kHalfTurn + h * kTile, (9 - v) * kTile, -kHalfTurn + (h + 1) * kTile, (8 - v) * kTile};
        SCOPED_TRACE("h" + std::to_string(h) + "v" + std::to_string(v));
        // Latitudes of the tile where the edge lies inside it, two cells from the tile's
        // other side at least, eight of them spread across.
        std::vector<double> lats;
        for (double lat = middle - 4.9; lat < middle + 4.9; lat += 0.05) {
            const double edge = side * kHalfTurn * std::cos(lat * M_PI / 180);
            if (edge - 2 * g.cellX() > g.ulx && edge + 2 * g.cellX() < g.lrx) lats.push_back(lat);
        }
        ASSERT_GE(lats.size(), 8u);
        std::vector<std::pair<double, double>> points;
        for (size_t k = 0; k < 8; k++) {
            // The edge's own cell and its neighbour inside.
            const double lat = lats[k * (lats.size() - 1) / 7];
            const double cell = g.cellX() / (6371007.181 * std::cos(lat * M_PI / 180)) * 180 / M_PI;  // degrees
            for (double f : {0.0, 0.1, 0.5, 0.9, 1.3}) points.push_back({side * (180 - f * cell), lat});
        }
        const std::string file = work_dir() + "/h" + std::to_string(h) + "v" + std::to_string(v) + ".hdf";
        write_grid(file, g);
        const auto ours = dump_points(file, points), theirs = gdal_cells(file, g, points);
        for (size_t k = 0; k < points.size(); ++k) {
            EXPECT_NE(theirs[k].first, -1) << points[k].second << "," << points[k].first;
            EXPECT_EQ(ours[k], theirs[k]) << points[k].second << "," << points[k].first;
        }
    }
}

// A box dumps every cell whose centre lies inside it, lines outer.
TEST_F(GridPlace, BoxesDumpTheCellsWhoseCentresLieInside) {
    const struct {
        const GridSpec *g;
        double la0, la1, lo0, lo1;
        int i0, i1, j0, j1;  // window of cells to judge, wider than the box
    } boxes[] = {
        {&kSinusoidal, 35.0, 35.5, 10.0, 11.0, 1050, 1230, 1900, 2250},
        {&kGeographic, -10.3, 20.0, 170.0, 180.0, 60, 110, 340, 359},
        {&kEaseNorth, 80.0, 90.0, -180.0, 180.0, 90, 210, 90, 210},
    };
    for (const auto &b : boxes) {
        const std::string file = work_dir() + "/" + b.g->proj + ".hdf";
        write_grid(file, *b.g);
        std::vector<std::pair<double, double>> xy;
        std::vector<std::pair<int, int>> cells;
        for (int i = b.i0; i <= b.i1; ++i)
            for (int j = b.j0; j <= b.j1; ++j) {
                xy.push_back({b.g->ulx + (j + 0.5) * b.g->cellX(), b.g->uly - (i + 0.5) * b.g->cellY()});
                cells.push_back({i, j});
            }
        const auto centres = inverse(*b.g, xy);
        ASSERT_EQ(centres.size(), cells.size());
        std::vector<std::pair<int, int>> want;
        for (size_t k = 0; k < cells.size(); ++k)
            if (centres[k].second >= b.la0 && centres[k].second <= b.la1 && centres[k].first >= b.lo0 &&
                centres[k].first <= b.lo1)
                want.push_back(cells[k]);
        ASSERT_GT(want.size(), 100u);
        // The window holds the whole box.
        for (const auto &c : want) {
            EXPECT_TRUE(c.first > b.i0 && c.first < b.i1 && c.second > b.j0 && (c.second < b.j1 || b.j1 == b.g->columns - 1))
                << b.g->name;
        }
        char place[160];
        snprintf(place, sizeof place, "LatitudeMin=%g LatitudeMax=%g LongitudeMin=%g LongitudeMax=%g", b.la0, b.la1,
                 b.lo0, b.lo1);
        const ChildResult r = run_file("SET_INPUT_HDF_FILE " + file +
                                       "\nPIXEL_DUMP_SET SDSNAME=row_v SCALING=NONE SDSNAME=col_v SCALING=NONE\n"
                                       "PIXEL_DUMP FileName=box.txt " + place + "\n");
        EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
        std::vector<std::pair<int, int>> got;
        for (const DumpLine &d : dump_lines(read_file(work_dir() + "/box.txt"))) {
            got.push_back({d.row, d.column});
            EXPECT_EQ(d.rowValue, d.row);
            EXPECT_EQ(d.columnValue, d.column);
        }
        EXPECT_EQ(got, want) << b.g->name << ": " << got.size() << " lines, " << want.size() << " centres inside";
    }
}

// A tile with a 1 km and a 500 m grid over the same extent: the 500 m fields are dumped
// through their own grid, cell for cell as gdallocationinfo finds them, and a set that mixes
// both gives each 500 m cell with the 1 km cell that holds it.
TEST_F(GridPlace, ASecondGridIsDumpedThroughItsOwnCells) {
    const GridSpec oneKm{"MOD_Grid_1km", "SNSOID", "6371007.181", "+proj=sinu +R=6371007.181", 1200, 1200,
                         0, 4447802.078667, 1111950.519667, 3335851.559};
    GridSpec halfKm = oneKm;
    halfKm.name = "MOD_Grid_500m";
    halfKm.columns = halfKm.rows = 2400;
    const std::string file = work_dir() + "/two.hdf";
    std::vector<std::string> args = {file};
    const std::pair<const GridSpec *, std::string> grids[] = {{&oneKm, "row_1km,col_1km"},
                                                             {&halfKm, "row_500m,col_500m"}};
    for (const auto &g : grids)
        for (const std::string &a : std::vector<std::string>{g.first->name, g.first->proj, std::to_string(g.first->columns),
                                     std::to_string(g.first->rows), number(g.first->ulx), number(g.first->uly),
                                     number(g.first->lrx), number(g.first->lry), g.first->params, g.second})
            args.push_back(a);
    const ChildResult w = run_tool(GRYVANE_GRID_WRITER, args);
    ASSERT_EQ(w.exitStatus, 0) << w.err;
    const auto points = quarter_points(halfKm, {{0, 0}, {2399, 2399}, {1201, 799}, {17, 2395}, {2396, 11}, {801, 1200}});
    const auto theirs = gdal_cells(file, halfKm, points, "row_500m");
    EXPECT_EQ(dump_points(file, points, "row_500m", "col_500m"), theirs);
    // The 1 km grid's own fields keep their own cells.
    EXPECT_EQ(dump_points(file, points, "row_1km", "col_1km"), gdal_cells(file, oneKm, points, "row_1km"));

    std::string cmd = "SET_INPUT_HDF_FILE " + file +
                      "\nPIXEL_DUMP_SET SDSNAME=row_1km SCALING=NONE SDSNAME=col_1km SCALING=NONE "
                      "SDSNAME=row_500m SCALING=NONE SDSNAME=col_500m SCALING=NONE\n";
    for (size_t k = 0; k < points.size(); ++k)
        cmd += "PIXEL_DUMP FileName=m" + std::to_string(k) + ".txt Point=" + number(points[k].second) + "," +
               number(points[k].first) + "\n";
    const ChildResult r = run_file(cmd);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    for (size_t k = 0; k < points.size(); ++k) {
        const auto lines = dump_lines(read_file(work_dir() + "/m" + std::to_string(k) + ".txt"));
        ASSERT_EQ(lines.size(), 1u) << k;
        int count = 0, row = -1, column = -1, r1 = -1, c1 = -1, r5 = -1, c5 = -1;
        double lat = 0, lon = 0;
        ASSERT_EQ(sscanf(lines[0].text.c_str(), "%d %d %d %lf %lf %d %d %d %d", &count, &row, &column, &lat, &lon,
                         &r1, &c1, &r5, &c5), 9)
            << lines[0].text;
        EXPECT_EQ(std::make_pair(row, column), theirs[k]) << lines[0].text;
        EXPECT_EQ(std::make_pair(r5, c5), theirs[k]) << lines[0].text;
        EXPECT_EQ(std::make_pair(r1, c1), std::make_pair(theirs[k].first / 2, theirs[k].second / 2)) << lines[0].text;
    }
}

}  // namespace

namespace {

// A mosaic of the two halves of a sinusoidal tile: every picture of it declares the grid a
// data-set GeoTIFF of the same geometry declares, and its cells are those gdalwarp -r near
// puts on that grid. The bottom-pixel filler is on: it fills only empty cells, so the
// mosaic holds the first half-tile's own export cell for cell, edge rows included.
TEST_F(GridPlace, HalfTilesOfAMosaicAreSampledOnTheMosaicGrid) {
    constexpr double kCell = 926.625433, kWest = 1111950.519667, kNorth = 4447802.078667;
    const std::string in = test_root() + "/tiles";
    make_dirs(in);
    std::vector<std::string> sources;
    for (int half = 0; half < 2; half++) {
        const double west = kWest + half * 60 * kCell;
        const GridSpec g{"MOD_Grid_1km", "SNSOID", "6371007.181", "", 60, 120, west, kNorth, west + 60 * kCell,
                         kNorth - 120 * kCell};
        const std::string file = in + "/MOD13A2.A2000001.h19v05." + std::to_string(half) + ".hdf";
        write_grid(file, g);
        sources.push_back("HDF4_EOS:EOS_GRID:\"" + file + "\":MOD_Grid_1km:row_v,HDF4_EOS:EOS_GRID:\"" + file +
                          "\":MOD_Grid_1km:col_v");
    }
    const std::string geometry =
        " LatitudeMinTo=39.1 LatitudeMaxTo=39.9 LongitudeMinTo=13.1 LongitudeMaxTo=14.1 WidthTo=150 HeightTo=110";
    const char *projections[] = {"LINEAR", "SINUSOIDAL", "LAMBERT"};
    for (const char *projection : projections) {
        SCOPED_TRACE(projection);
        const std::string out = test_root() + "/out_" + projection;
        make_dirs(out);
        const std::string head = "SET_OUTPUT_DIRECTORY " + out + "\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=" +
                                 projection + geometry + "\n";
        ChildResult r = run_file(head + "SET_INPUT_HDF_FILE " + in +
                                 "/MOD13A2.A2000001.h19v05.0.hdf\nSELECT_SDS SDSName=\"row_v\"\n"
                                 "EXPORT_MODIS_GEOTIFF_SDS FileName=alone.tif\n");
        ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
        std::string cmd = head + "SET_INPUT_HDF_FILE " + in + "/MOD13A2.A2000001.h19v05.*.hdf\n"
                                 "SET_PIXEL_BACKGROUND Value=65535\n";
        for (const char *field : {"row_v", "col_v"})
            cmd += std::string("SELECT_SDS SDSName=\"") + field + "\"\nCREATE_MODIS_SDS_MOSAIC FileName=" + field +
                   " ClearFile=YES SDSName=\"" + field + "\" Scaling=NONE CreateGEOTIFF=YES" +
                   geometry + "\n";
        r = run_file(cmd);
        ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
        const DeclaredGrid alone = declared_grid(out + "/alone.tif");
        for (const char *field : {"row_v", "col_v"})
            EXPECT_EQ(grid_difference(declared_grid(out + "/" + field + ".tif"), alone), "") << field;
        ChildOptions o;
        o.args = {GRYVANE_SOURCE_DIR "/tests/support/warp_compare.py", out + "/row_v.tif", "150", "110",
                  out + "/row_v", out + "/col_v", sources[0], sources[1]};
        const ChildResult ref = run_child("/usr/bin/python3", o);
        int cells = 0;
        double equal = 0, empty = 1;
        ASSERT_EQ(sscanf(ref.out.c_str(), "cells=%d equal=%lf empty=%lf", &cells, &equal, &empty), 3)
            << ref.out << ref.err;
        printf("%s: cells %d equal %.4f empty %.4f\n", projection, cells, equal, empty);
        EXPECT_GT(cells, 10000);
        EXPECT_GE(equal, 0.999);
        EXPECT_LE(empty, 0.01);
        // The first half-tile exported alone (0 where it holds no data) against the mosaic.
        o.args = {"-c",
                  "import sys, numpy as np\nfrom osgeo import gdal\n"
                  "ds = gdal.Open(sys.argv[1])\na = ds.GetRasterBand(1).ReadAsArray()\n"
                  "m = np.fromfile(sys.argv[2], '<u2').reshape(a.shape)[::-1]\n"
                  "held = a != 0\n"
                  "rows = np.nonzero(held.any(axis=1))[0]\n"
                  "print('held=%d differ=%d edge=%d' % (held.sum(), (held & (m != a)).sum(),"
                  " (held[[rows[0], rows[-1]]] & (m[[rows[0], rows[-1]]] != a[[rows[0], rows[-1]]])).sum()))\n",
                  out + "/alone.tif", out + "/row_v"};
        const ChildResult own = run_child("/usr/bin/python3", o);
        int held = 0, differ = -1, edge = -1;
        ASSERT_EQ(sscanf(own.out.c_str(), "held=%d differ=%d edge=%d", &held, &differ, &edge), 3)
            << own.out << own.err;
        EXPECT_GT(held, 5000);
        EXPECT_EQ(differ, 0) << "edge rows " << edge;
    }
}

}  // namespace
