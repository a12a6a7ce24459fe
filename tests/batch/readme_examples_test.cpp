// The command-file examples of the README, read out of it and run as written, each on a
// small file of the product kind it names; the checks are what the text around each one
// promises, measured with GDAL, PROJ and ghostscript.
#include "batch_fixture.h"
#include "support/modis_fixtures.h"
#include "support/tiff_pixels.h"
#include "support/workspace_home.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

using namespace gryvane_test;

namespace {

// The "```cmd NAME" blocks of the README by name.
std::map<std::string, std::string> readme_examples() {
    std::ifstream in(std::string(GRYVANE_SOURCE_DIR) + "/README.md");
    std::map<std::string, std::string> blocks;
    std::string name, block;
    bool fenced = false;
    for (std::string line; std::getline(in, line);) {
        if (!fenced && line.rfind("```cmd ", 0) == 0) {
            fenced = true;
            name = line.substr(7);
            block.clear();
        } else if (fenced && line.rfind("```", 0) == 0) {
            fenced = false;
            EXPECT_EQ(blocks.count(name), 0u) << "two examples named " << name;
            blocks[name] = block;
        } else if (fenced) {
            block += line + "\n";
        }
    }
    return blocks;
}

// The first fenced block of another language ("```sh NAME", "```python NAME") by name.
std::string readme_block(const std::string &fence) {
    std::ifstream in(std::string(GRYVANE_SOURCE_DIR) + "/README.md");
    std::string block;
    bool fenced = false;
    for (std::string line; std::getline(in, line);) {
        if (!fenced && line == "```" + fence) {
            fenced = true;
        } else if (fenced && line.rfind("```", 0) == 0) {
            return block;
        } else if (fenced) {
            block += line + "\n";
        }
    }
    ADD_FAILURE() << "the README has no block " << fence;
    return "";
}

// The example without the commands named (continuation lines go with their command).
std::string without(const std::string &text, const std::set<std::string> &commands) {
    std::istringstream in(text);
    std::string out;
    bool dropping = false;
    for (std::string line; std::getline(in, line);) {
        const bool continued = dropping;
        if (!continued) dropping = commands.count(line.substr(0, line.find(' '))) > 0;
        if (!dropping) out += line + "\n";
        dropping = dropping && !line.empty() && line.back() == '\\';
    }
    return out;
}

std::string tool(const std::string &program, const std::vector<std::string> &args) {
    ChildOptions o;
    o.args = args;
    return run_child(program, o).out;
}

// The value of the first band of a raster at a longitude and latitude (WGS 84), as GDAL
// places it; NaN off the raster.
double value_at(const std::string &path, double lon, double lat) {
    const std::string out = tool("/usr/bin/gdallocationinfo",
                                 {"-valonly", "-wgs84", path, std::to_string(lon), std::to_string(lat)});
    return out.empty() || out == "\n" ? std::nan("") : std::strtod(out.c_str(), nullptr);
}

// Pixel column and row of a longitude and latitude in a GeoTIFF, through PROJ and the
// file's own georeferencing.
std::pair<double, double> pixel_of(const std::string &path, double lon, double lat) {
    const std::string info = tool("/usr/bin/gdalinfo", {path});
    double x0 = 0, y0 = 0, dx = 1, dy = 1;
    const char *o = std::strstr(info.c_str(), "Origin = ("), *p = std::strstr(info.c_str(), "Pixel Size = (");
    EXPECT_TRUE(o && p) << info;
    if (!o || !p) return {-1, -1};
    std::sscanf(o, "Origin = (%lf,%lf)", &x0, &y0);
    std::sscanf(p, "Pixel Size = (%lf,%lf)", &dx, &dy);
    std::string srs = tool("/usr/bin/gdalsrsinfo", {"-o", "proj4", path});
    srs.erase(std::remove(srs.begin(), srs.end(), '\n'), srs.end());
    srs.erase(std::remove(srs.begin(), srs.end(), '\''), srs.end());
    ChildOptions c;
    c.args = {"-f", "%.6f", "+proj=longlat +datum=WGS84", "+to", srs};
    c.input = std::to_string(lon) + " " + std::to_string(lat) + "\n";
    const std::string xy = run_child("/usr/bin/cs2cs", c).out;
    double x = 0, y = 0;
    EXPECT_EQ(std::sscanf(xy.c_str(), "%lf %lf", &x, &y), 2) << xy;
    return {(x - x0) / dx, (y - y0) / dy};
}

bool is_colour(const std::vector<int> &p, int r, int g, int b) {
    return p[0] == r && p[1] == g && p[2] == b;
}

// Pixels within `radius` of (x, y) holding the colour.
int colour_near(const RgbPixels &im, double x, double y, int radius, int r, int g, int b) {
    int n = 0;
    for (int j = int(std::floor(y)) - radius; j <= int(std::floor(y)) + radius; j++)
        for (int i = int(std::floor(x)) - radius; i <= int(std::floor(x)) + radius; i++)
            if (i >= 0 && j >= 0 && i < im.width && j < im.height && is_colour(im.at(i, j), r, g, b)) n++;
    return n;
}

// Pixels of a box (fractions of the image) that differ between two pictures.
int changed(const RgbPixels &a, const RgbPixels &b, double x0, double y0, double x1, double y1) {
    int n = 0;
    for (int y = int(y0 * a.height); y < int(y1 * a.height); y++)
        for (int x = int(x0 * a.width); x < int(x1 * a.width); x++) n += a.at(x, y) != b.at(x, y);
    return n;
}

// A level-2 aerosol swath of rows x columns points from (lat0, lon0) spanning dlat, dlon:
// "Solar_Zenith" holds 7000 + 10 row + column, "Optical_Depth_Land_And_Ocean" `aod`; both
// declare -9999 as fill value.
void write_level2(const std::string &path, int rows, int columns, float lat0, float dlat,
                  float lon0, float dlon, int16_t aod) {
    std::vector<HdfDataSet> sets = latlon_pair(rows, columns, lat0, dlat, lon0, dlon);
    const HdfAttribute fill = number_attribute("_FillValue", DFNT_INT16, std::vector<int16_t>{-9999});
    HdfDataSet zenith = data_set("Solar_Zenith", DFNT_INT16, {rows, columns});
    std::vector<int16_t> z(size_t(rows * columns));
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < columns; c++) z[size_t(r * columns + c)] = int16_t(7000 + 10 * r + c);
    zenith.values = bytes_of(z);
    zenith.attributes = {fill};
    HdfDataSet depth = data_set("Optical_Depth_Land_And_Ocean", DFNT_INT16, {rows, columns});
    depth.values = bytes_of(std::vector<int16_t>(size_t(rows * columns), aod));
    depth.attributes = {fill};
    sets.push_back(zenith);
    sets.push_back(depth);
    write_sds_file(path, sets,
                   {text_attribute("CoreMetadata.0", ecs_metadata("2003-01-01", "12:00:00.000000", "Day"))});
}

// An HDF-EOS grid file written by the tests' grid writer.
void write_grid(const std::vector<std::string> &args) {
    ChildOptions o;
    o.args = args;
    const ChildResult r = run_child(GRYVANE_GRID_WRITER, o);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
}

class ReadmeExamples : public BatchChild {
protected:
    std::string out(const std::string &name) const { return work_dir() + "/out/" + name; }

    // Runs a command file in a fresh "out", with the maps directory that scripts/run sets.
    ChildResult run_text(const std::string &text) {
        std::filesystem::remove_all(work_dir() + "/out");
        make_dirs(work_dir() + "/out");
        write_file(work_dir() + "/run.cmd", text);
        return run({"run.cmd"}, {{"GRYVANEMAPS", GRYVANE_MAPS_DIR}});
    }
    std::string example(const std::string &name) {
        const std::map<std::string, std::string> all = readme_examples();
        const auto it = all.find(name);
        EXPECT_NE(it, all.end()) << "the README has no example " << name;
        return it == all.end() ? "" : it->second;
    }
    ChildResult run_example(const std::string &name) {
        ChildResult r = run_text(example(name));
        return r;
    }
};

}  // namespace

// Every example of the README has its test below, and no test lost its example.
TEST_F(ReadmeExamples, EveryExampleIsChecked) {
    std::set<std::string> names;
    for (const auto &e : readme_examples()) names.insert(e.first);
    const std::set<std::string> checked = {"true-colour", "level-2-swath", "land-tile",
                                           "level-1b", "mosaic", "pixel-dump", "print", "data-set",
                                           "sds-mosaic", "attributes", "filter", "failure",
                                           "sea-ice", "index-maps", "template"};
    EXPECT_EQ(names, checked);
}

TEST_F(ReadmeExamples, TrueColourWritesAGeoTiffOfTheBox) {
    write_lattice_granule(work_dir());
    const ChildResult r = run_example("true-colour");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_TRUE(file_exists(out("first.tif.met")));
    EXPECT_NE(tool("/usr/bin/gdalsrsinfo", {"-o", "proj4", out("first.tif")}).find("+proj=eqc"), std::string::npos);
    const std::string info = tool("/usr/bin/gdalinfo", {out("first.tif")});
    EXPECT_NE(info.find("Size is 200, 200"), std::string::npos) << info;
    EXPECT_NE(info.find("Band 3"), std::string::npos) << info;
    const std::pair<double, double> nw = pixel_of(out("first.tif"), 3, 43), se = pixel_of(out("first.tif"), 5, 41);
    // Pixel centres on the box's corners.
    EXPECT_NEAR(nw.first, 0.5, 0.01);
    EXPECT_NEAR(nw.second, 0.5, 0.01);
    EXPECT_NEAR(se.first, 199.5, 0.01);
    EXPECT_NEAR(se.second, 199.5, 0.01);
    // A number given twice on one line is a mistake: named, nothing written, status 1.
    std::string t = example("true-colour");
    t.replace(t.find("WidthTo=200"), 11, "WidthTo=120 WidthTo=80");
    std::filesystem::remove(out("first.tif"));
    const ChildResult twice = run_text(t);
    EXPECT_EQ(twice.exitStatus, 1) << twice.out;
    EXPECT_NE(twice.out.find(": SET_PROJECTION_TO_GEOMETRY: WidthTo= is given twice!!"), std::string::npos)
        << twice.out;
    EXPECT_FALSE(file_exists(out("first.tif")));
}

TEST_F(ReadmeExamples, Level2SwathOnAPolarMap) {
    constexpr int kRows = 60, kColumns = 60;
    write_level2(work_dir() + "/MOD04_L2.A2003001.1200.005.hdf", kRows, kColumns, 75, 5, 10, 20, 5);
    const ChildResult r = run_example("level-2-swath");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const std::string file = out("zenith.tif");
    const std::string srs = tool("/usr/bin/gdalsrsinfo", {"-o", "proj4", file});
    EXPECT_NE(srs.find("+proj=laea"), std::string::npos) << srs;
    EXPECT_NE(srs.find("+lat_0=90"), std::string::npos) << srs;
    EXPECT_NE(tool("/usr/bin/gdalinfo", {file}).find("NoData Value=-9999"), std::string::npos);
    // Points of the swath hold the value of the pixel there (or of a neighbour: a cell
    // shows the pixel that holds its corner); off the swath, the fill value.
    for (const auto &rc : std::vector<std::pair<int, int>>{{10, 10}, {30, 45}, {50, 20}}) {
        const double lat = 75 + 5.0 * rc.first / (kRows - 1), lon = 10 + 20.0 * rc.second / (kColumns - 1);
        const double v = value_at(file, lon, lat);
        EXPECT_NEAR(v, 7000 + 10 * rc.first + rc.second, 11) << rc.first << "," << rc.second;
    }
    EXPECT_EQ(value_at(file, 33, 78), -9999);
}

TEST_F(ReadmeExamples, SeaIceExtentOnAPolarMapWhereTheGridPutsIt) {
    // Both hemispheres on 721 x 721 EASE cells; the northern "Extent" holds each cell's column,
    // "row_n" its row, so a value names the grid cell that landed there.
    const char *const half = "9036842.762500";
    const std::string minus = std::string("-") + half;
    write_grid({work_dir() + "/NISE_SSMISF17_20260101.HDFEOS", "Northern Hemisphere", "LAMAZ", "721", "721",
                minus, half, half, minus, "6371228,0,0,0,0,90000000", "Extent,row_n", "Southern Hemisphere",
                "LAMAZ", "721", "721", minus, half, half, minus, "6371228,0,0,0,0,-90000000", "Extent"});
    const std::string text = example("sea-ice");
    ChildResult r = run_text(text);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const std::string columns = work_dir() + "/columns.tif", rows = work_dir() + "/rows.tif";
    std::filesystem::copy_file(out("extent.tif"), columns);
    const std::string picture = work_dir() + "/picture.tif";
    std::filesystem::copy_file(out("extent_map.tif"), picture);
    std::string byRow = text;
    byRow.replace(byRow.find("\"Extent\""), 8, "\"row_n\"");
    r = run_text(byRow);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    std::filesystem::copy_file(out("extent.tif"), rows);
    EXPECT_NE(tool("/usr/bin/gdalsrsinfo", {"-o", "proj4", columns}).find("+proj=laea"), std::string::npos);

    // Where PROJ puts each place on the grid's own sphere, one point in each quadrant and
    // near the pole and the map's edge.
    const double cell = 2 * 9036842.7625 / 721;
    std::set<double> inks;
    const std::pair<double, double> places[] = {{15, 78}, {100, 70}, {-160, 65}, {-60, 55}, {0, 89.5}, {179, 52}};
    for (const auto &p : places) {
        SCOPED_TRACE(std::to_string(p.first) + "," + std::to_string(p.second));
        ChildOptions c;
        c.args = {"-f", "%.6f", "+proj=longlat +R=6371228", "+to", "+proj=laea +lat_0=90 +lon_0=0 +R=6371228"};
        c.input = std::to_string(p.first) + " " + std::to_string(p.second) + "\n";
        const std::string xy = run_child("/usr/bin/cs2cs", c).out;
        double x = 0, y = 0;
        ASSERT_EQ(std::sscanf(xy.c_str(), "%lf %lf", &x, &y), 2) << xy;
        // The map's sphere may differ from the grid's: a cell of slack.
        EXPECT_NEAR(value_at(columns, p.first, p.second), std::floor((x + 9036842.7625) / cell), 1);
        EXPECT_NEAR(value_at(rows, p.first, p.second), std::floor((9036842.7625 - y) / cell), 1);
        inks.insert(value_at(picture, p.first, p.second));
    }
    // The picture shows the grid, not one flat colour.
    inks.erase(0);
    EXPECT_GE(inks.size(), 4u);
}

TEST_F(ReadmeExamples, SinusoidalLandTileWithNoData) {
    // h18v04: 0 to 1111950.52 m east, 5559752.60 to 4447802.08 m north, 240 x 240 cells.
    write_grid({work_dir() + "/MOD13A2.A2003001.h18v04.005.hdf", "MODIS_Grid_16DAY_1km_VI", "SNSOID",
                "240", "240", "0", "5559752.598333", "1111950.519667", "4447802.078667",
                "6371007.181", "NDVI"});
    const ChildResult r = run_example("land-tile");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const std::string file = out("ndvi.tif");
    EXPECT_NE(tool("/usr/bin/gdalinfo", {file}).find("NoData Value=65535"), std::string::npos);
    EXPECT_EQ(value_at(file, -0.5, 45), 65535);
    // The cell's column of the tile: x = R lon cos(lat) on the sphere of the grid.
    const double pi = std::acos(-1.0), cell = 1111950.519667 / 240;
    for (const double lon : {0.3, 1.0, 2.7}) {
        const double x = 6371007.181 * lon * pi / 180 * std::cos(45.1 * pi / 180);
        EXPECT_NEAR(value_at(file, lon, 45.1), std::floor(x / cell), 1) << lon;
    }
}

// White pixels of a box (fractions of the image).
int white(const RgbPixels &im, double x0, double y0, double x1, double y1) {
    int n = 0;
    for (int y = int(y0 * im.height); y < int(y1 * im.height); y++)
        for (int x = int(x0 * im.width); x < int(x1 * im.width); x++) n += is_colour(im.at(x, y), 255, 255, 255);
    return n;
}

TEST_F(ReadmeExamples, Level1BWithCoastlinesGridLegendAndText) {
    write_lattice_granule(work_dir());
    const std::string text = example("level-1b");
    ChildResult r = run_text(text);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const std::string file = out("gulf.tif");
    EXPECT_NE(tool("/usr/bin/gdalsrsinfo", {"-o", "epsg", file}).find("EPSG:32631"), std::string::npos);
    const RgbPixels with = read_tiff_rgb(file), band = read_tiff_rgb(out("band1.tif"));
    ASSERT_EQ(with.width, 169);
    ASSERT_EQ(band.width, 169);
    r = run_text(without(text, {"ADD_MAPS", "ADD_GRIDS", "ADD_SCALE_TO_IMAGE", "ADD_TEXT"}));
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const RgbPixels plain = read_tiff_rgb(file), plainBand = read_tiff_rgb(out("band1.tif"));
    ASSERT_EQ(plain.width, with.width);

    // Cap de Creus (42.3194 N, 3.3225 E): the green coastline passes within one pixel of
    // where PROJ puts it.
    const std::pair<double, double> cape = pixel_of(file, 3.3225, 42.3194);
    EXPECT_GT(colour_near(with, cape.first, cape.second, 1, 0, 255, 0), 0) << cape.first << "," << cape.second;
    EXPECT_EQ(colour_near(plain, cape.first, cape.second, 1, 0, 255, 0), 0);
    // Grid lines cross at 42 N 4 E.
    const std::pair<double, double> node = pixel_of(file, 4, 42);
    EXPECT_GT(colour_near(with, node.first, node.second, 1, 255, 255, 0), 0);
    EXPECT_EQ(colour_near(plain, node.first, node.second, 1, 255, 255, 0), 0);
    // The title's white ink at the top, on both images.
    EXPECT_GT(white(with, 0.1, 0, 0.95, 0.12), 30);
    EXPECT_GT(white(band, 0.1, 0, 0.95, 0.12), 30);
    EXPECT_EQ(white(plain, 0.1, 0, 0.95, 0.12), 0);
    // The legend's bar where it is put, and its labels' white ink below it.
    EXPECT_GT(changed(band, plainBand, 0.12, 0.8, 0.83, 0.85), 100);
    EXPECT_GT(white(band, 0, 0.86, 1, 1), 30);
    EXPECT_EQ(white(plainBand, 0, 0.86, 1, 1), 0);
}

TEST_F(ReadmeExamples, MosaicOfTwoGranules) {
    // 21 x 21 points over 10 degrees: the first from 2 to 12 E, the second from 10 to 20 E.
    write_level2(work_dir() + "/MOD04_L2.A2003001.1200.005.hdf", 21, 21, 2, 10, 2, 10, 10);
    write_level2(work_dir() + "/MOD04_L2.A2003001.1205.005.hdf", 21, 21, 2, 10, 10, 10, 20);
    const ChildResult r = run_example("mosaic");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const std::string bytes = read_file(out("aod"));
    ASSERT_EQ(bytes.size(), size_t(200 * 100 * 2));
    std::vector<int16_t> v(200 * 100);
    std::memcpy(v.data(), bytes.data(), bytes.size());
    // 0.2 degree cells, the southern row first.
    const auto at = [&](double lat, double lon) { return v[size_t(int(lat / 0.2)) * 200 + size_t(int(lon / 0.2))]; };
    EXPECT_EQ(at(7, 6), 10);
    EXPECT_EQ(at(7, 11), 10);
    EXPECT_EQ(at(7, 16), 20);
    EXPECT_EQ(at(18, 38), -1);
    EXPECT_EQ(at(1, 6), -1);
    EXPECT_TRUE(file_exists(out("aod.tif")));
}

TEST_F(ReadmeExamples, PixelDumpOfAPointAndABox) {
    write_lattice_granule(work_dir());
    const ChildResult r = run_example("pixel-dump");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    std::istringstream text(read_file(out("values.txt")));
    int names = 0, dated = 0;
    for (std::string line; std::getline(text, line);) {
        names += line.find("MOD021KM.A2003001") != std::string::npos;
        dated += line.find("2003/ 1 12:00") != std::string::npos;
    }
    EXPECT_EQ(names, 2);
    EXPECT_GT(dated, 2);
    // An option given twice on one line, whichever value comes last, is a mistake: named,
    // no dump, status 1.
    for (const char *twice : {"PrintFilename=NO PrintFilename=YES", "PrintFilename=YES PrintFilename=NO"}) {
        std::string t = example("pixel-dump");
        t.replace(t.find("PrintFilename=YES"), 17, twice);
        const ChildResult again = run_text(t);
        EXPECT_EQ(again.exitStatus, 1) << twice << again.out;
        EXPECT_NE(again.out.find(": PIXEL_DUMP_OPTION: PrintFilename= is given twice!!"), std::string::npos)
            << again.out;
        EXPECT_FALSE(file_exists(out("values.txt"))) << twice;
    }
}

TEST_F(ReadmeExamples, PrintToAPostScriptPage) {
    write_lattice_granule(work_dir());
    const ChildResult r = run_example("print");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    ChildOptions o;
    o.args = {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite", "-sOutputFile=-", out("page.ps")};
    const ChildResult text = run_child("/usr/bin/gs", o);
    EXPECT_EQ(text.exitStatus, 0) << text.err;
    EXPECT_NE(text.out.find("Gulf of Lion"), std::string::npos) << text.out;
    o.args = {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=bbox", out("page.ps")};
    const ChildResult box = run_child("/usr/bin/gs", o);
    EXPECT_NE(box.err.find("%%BoundingBox"), std::string::npos) << box.err;
    EXPECT_NE(read_file(out("page.ps")).find("width =  200, height = 200"), std::string::npos);
}

TEST_F(ReadmeExamples, DataSetInAColourTableAndAsStoredCounts) {
    write_lattice_granule(work_dir());
    const ChildResult r = run_example("data-set");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_TRUE(file_exists(out("band1.jpg.met")));
    EXPECT_NE(tool("/usr/bin/gdalsrsinfo", {"-o", "epsg", out("band1.tif")}).find("EPSG:32631"), std::string::npos);
    // The counts as stored (1600, and 14000 in the bright block), on square cells.
    const std::string info = tool("/usr/bin/gdalinfo", {"-mm", out("band1.tif")});
    EXPECT_NE(info.find("Computed Min/Max=1600.000,14000.000"), std::string::npos) << info;
    double dx = 0, dy = 0;
    const char *p = std::strstr(info.c_str(), "Pixel Size = (");
    ASSERT_NE(p, nullptr);
    std::sscanf(p, "Pixel Size = (%lf,%lf)", &dx, &dy);
    EXPECT_NEAR(std::fabs(dx) / std::fabs(dy), 1, 0.02) << dx << " " << dy;
    // Rainbow0 gives colours, not greys.
    const std::string sat = tool("/usr/bin/convert", {out("band1.jpg"), "-colorspace", "HSL", "-channel", "G",
                                                      "-separate", "-format", "%[fx:maxima]", "info:"});
    EXPECT_GT(std::strtod(sat.c_str(), nullptr), 0.5) << sat;
    // A stretch range changes the picture.
    const std::string before = read_file(out("band1.jpg"));
    std::string ranged = example("data-set");
    ranged.insert(ranged.find("CREATE_MODIS_SDS_JPEG_IMAGE"), "SET_SDS_ENHANCE Min=1000 Max=2000\n");
    ASSERT_EQ(run_text(ranged).exitStatus, 0);
    EXPECT_NE(read_file(out("band1.jpg")), before);
}

TEST_F(ReadmeExamples, ReferenceExamplesWriteWhatTheySay) {
    struct Promise {
        const char *name;
        int status;
        std::vector<std::string> written, absent;
        bool met = true;
    };
    const Promise promises[] = {
        {"sds-mosaic", 0, {"refl_1.tif"}, {}},
        {"attributes", 0, {"subset.hdf"}, {}, false},
        {"filter", 0, {"bright.tif"}, {}},
        {"failure", 1, {"robinson.jpg"}, {"robinson.tif", "robinson.tif.met"}},
    };
    write_lattice_granule(work_dir());
    for (const Promise &p : promises) {
        SCOPED_TRACE(p.name);
        const ChildResult r = run_example(p.name);
        EXPECT_EQ(r.exitStatus, p.status) << r.out << r.err;
        for (const std::string &f : p.written) {
            EXPECT_TRUE(file_exists(out(f))) << f << "\n" << r.out;
            if (p.met) {
                EXPECT_TRUE(file_exists(out(f + ".met"))) << f;
            }
        }
        for (const std::string &f : p.absent) EXPECT_FALSE(file_exists(out(f))) << f;
    }
}

// Two command files run side by side, as the README's "Many granules" does it, write the
// same files as the same two runs one after the other.
TEST_F(ReadmeExamples, RunsSideBySideEqualRunsInTurn) {
    write_lattice_granule(work_dir());
    const std::vector<std::string> runs = {"level-1b", "data-set"};
    const auto write_runs = [&](const std::string &root) {
        std::string list;
        for (const std::string &name : runs) {
            std::string text = example(name);
            const std::string dir = root + "/" + name;
            make_dirs(dir + "/out");
            text.replace(text.find("SET_OUTPUT_DIRECTORY out"), 24, "SET_OUTPUT_DIRECTORY " + dir + "/out");
            write_file(dir + "/run.cmd", text);
            list += dir + "/run.cmd\n";
        }
        return list;
    };
    ChildOptions o;
    o.setEnv = {{"GRYVANEMAPS", GRYVANE_MAPS_DIR}};
    o.unsetEnv = {"DISPLAY"};
    o.timeoutSeconds = 120;
    const std::string inTurn = work_dir() + "/in-turn", sideBySide = work_dir() + "/side-by-side";
    std::istringstream list(write_runs(inTurn));
    for (std::string cmd; std::getline(list, cmd);) {
        o.args = {cmd};
        ASSERT_EQ(run_gryvane(o).exitStatus, 0) << cmd;
    }
    o.args = {"-P", "2", "-n", "1", gryvane_exe()};
    o.input = write_runs(sideBySide);
    const ChildResult r = run_child("/usr/bin/xargs", o);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    for (const std::string &name : runs) {
        const std::vector<std::string> files = list_directory(inTurn + "/" + name + "/out");
        EXPECT_FALSE(files.empty());
        EXPECT_EQ(list_directory(sideBySide + "/" + name + "/out"), files);
        for (const std::string &f : files) {
            // Headers name their own directory.
            std::string got = read_file(sideBySide + "/" + name + "/out/" + f);
            for (size_t at; (at = got.find(sideBySide)) != std::string::npos;) got.replace(at, sideBySide.size(), inTurn);
            EXPECT_EQ(got, read_file(inTurn + "/" + name + "/out/" + f)) << name << "/" << f;
        }
    }
}

// The index maps of EXPORT_PROJECTION, read by the README's own reader, point every cell
// of the swath at the source pixel there: the swath is a lattice, so the pixel under a
// place follows from its latitude and longitude alone.
TEST_F(ReadmeExamples, IndexMapReaderPlacesEveryCellOnItsSourcePixel) {
    constexpr int kRows = 60, kColumns = 60;
    write_level2(work_dir() + "/MOD04_L2.A2003001.1200.005.hdf", kRows, kColumns, 75, 5, 10, 20, 5);
    const ChildResult r = run_example("index-maps");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const std::string script = work_dir() + "/check.py";
    write_file(script, readme_block("python index-map-reader") + R"PY(
import sys
cols, rows = read_index_maps(sys.argv[1])
out_h, out_w = cols.shape
inside = matched = outside = empty = 0
for y in range(out_h):
    for x in range(out_w):
        lat = 81 - (y + 0.5) * 7.0 / out_h
        lon = 8 + (x + 0.5) * 24.0 / out_w
        r = (lat - 75) * 59 / 5.0
        c = (lon - 10) * 59 / 20.0
        if 0.5 < r < 58.5 and 0.5 < c < 58.5:
            inside += 1
            # A cell shows the pixel that holds its corner: within a pixel and a half.
            matched += abs(int(rows[y, x]) - r) <= 1.5 and abs(int(cols[y, x]) - c) <= 1.5
        elif r < -1.5 or r > 60.5 or c < -1.5 or c > 60.5:
            outside += 1
            empty += rows[y, x] == 65535 and cols[y, x] == 65535
print(out_w, out_h, inside, matched, outside, empty)
)PY");
    ChildOptions o;
    o.args = {script, out("maps.bin")};
    const ChildResult c = run_child("/usr/bin/python3", o);
    ASSERT_EQ(c.exitStatus, 0) << c.out << c.err;
    int w = 0, h = 0, inside = 0, matched = 0, outside = 0, empty = 0;
    ASSERT_EQ(std::sscanf(c.out.c_str(), "%d %d %d %d %d %d", &w, &h, &inside, &matched, &outside, &empty), 6)
        << c.out;
    EXPECT_EQ(w, 240);
    EXPECT_EQ(h, 70);
    EXPECT_GT(inside, 240 * 70 / 2);
    EXPECT_EQ(matched, inside);
    EXPECT_GT(outside, 0);
    EXPECT_EQ(empty, outside);
}

// The "Many granules" recipe as printed: the template and the shell lines of the README,
// run from a directory of granules with the clone where the recipe says it is; every
// granule gets its picture with the coastlines and the text the template draws.
TEST_F(ReadmeExamples, ManyGranulesRecipeRunsAsWritten) {
    const std::string data = work_dir() + "/granules";
    make_dirs(data);
    write_lattice_granule(data);
    // A second granule of the day: the same swath at another time.
    for (const char *kind : {"MOD021KM", "MOD03"})
        std::filesystem::copy_file(data + "/" + kind + ".A2003001.1200.005.hdf",
                                   data + "/" + kind + ".A2003001.1205.005.hdf");
    std::string tmpl = example("template");
    write_file(data + "/template.cmd", tmpl);
    // The recipe's clone: its build directory is the one under test.
    const std::string clone = home_dir() + "/gryvane";
    make_dirs(clone);
    std::filesystem::create_directory_symlink(GRYVANE_BINARY_DIR, clone + "/build");
    ChildOptions o;
    o.args = {"-c", "cd " + data + " && " + readme_block("sh many-granules")};
    o.setEnv = {{"HOME", home_dir()}};
    o.unsetEnv = {"DISPLAY", "GRYVANEMAPS"};
    o.timeoutSeconds = 180;
    const ChildResult r = run_child("/bin/bash", o);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    for (const char *time : {"1200", "1205"}) {
        const std::string picture = data + "/runs/MOD021KM.A2003001." + time + ".005/out/quicklook.tif";
        ASSERT_TRUE(file_exists(picture)) << picture << "\n" << r.out;
        const RgbPixels im = read_tiff_rgb(picture);
        // Cap de Creus, where PROJ puts it on the picture's own grid.
        const std::pair<double, double> cape = pixel_of(picture, 3.32, 42.32);
        EXPECT_GT(colour_near(im, cape.first, cape.second, 2, 0, 255, 0), 0) << time;
        EXPECT_GT(white(im, 0, 0, 0.6, 0.15), 20) << time << ": the text";
    }
}

// The command file of section 10 of both built-in manuals runs as printed and writes its
// picture (it used to end with "filename error !!" and status 255).
TEST_F(ReadmeExamples, ManualCommandFileExampleRuns) {
    write_lattice_granule(work_dir());
    for (const auto &[french, heading] : {std::pair<const char *, const char *>{"0", "10. COMMAND FILES"},
                                          {"1", "10. TRAITEMENTS EN DIFFERE"}}) {
        SCOPED_TRACE(heading);
        write_file(home_dir() + "/.Gryvane/GryvaneDefaults", std::string("FRENCHMANUAL     ") + french + "\n");
        ChildOptions h;
        h.args = {"-help"};
        h.unsetEnv = {"DISPLAY"};
        const std::string manual = run_gryvane(h).out;
        const size_t section = manual.find(heading);
        ASSERT_NE(section, std::string::npos);
        std::istringstream in(manual.substr(section));
        std::string text, line;
        bool started = false;
        while (std::getline(in, line)) {
            if (line.rfind("    ", 0) == 0) {
                started = true;
                text += line.substr(4) + "\n";
            } else if (started) {
                break;
            }
        }
        ASSERT_NE(text.find("CREATE_MODIS_JPEG_IMAGE"), std::string::npos) << text;
        for (size_t at; (at = text.find("/data/")) != std::string::npos;) text.replace(at, 6, work_dir() + "/");
        const ChildResult r = run_text(text);
        ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
        EXPECT_NE(tool("/usr/bin/gdalinfo", {out("quicklook.jpg")}).find("Size is 200, 200"), std::string::npos);
    }
}
