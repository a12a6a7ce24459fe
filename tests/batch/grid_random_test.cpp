// Seeded random geometry on grids: each case draws a grid (a sinusoidal tile anywhere, the
// date line's and the poles' tiles among them, a synthetic EASE North or South grid, or the
// real EASE grids), a box of any form round a position on it (crossing 180, ending at or
// starting from +-180, written past it on either side, 0..360, -180..180, narrow, at the
// pole, cutting the grid's edges), an output projection and a size, exports the grid's row
// and column indexes and judges every cell against gdalwarp -et 0 -r near on the grid the
// export declares. A failure prints the seed, the grid and the case as a command file.
//
// GRYVANE_GRID_RANDOM_SEEDS=FIRST-LAST runs those seeds instead of the fixed ones
// (tools/grid_random_check runs thousands of cases that way, outside the suite).
#include "batch_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>

using namespace gryvane_test;

namespace {

const std::string kRealIce = GRYVANE_SOURCE_DIR "/tests/data/real/MOD29E1D_2000_02_24.EXAMPLE.hdf";
constexpr double kSinR = 6371007.181, kEaseR = 6371228.0;
constexpr double kTile = 1111950.5197;  // a sinusoidal tile's side, 10 degrees
constexpr double kEaseHalf = 9036842.7625;

// A grid the cases draw from; written once per run of the test.
struct Grid {
    std::string key, file, grid, srs;
    std::vector<std::string> fields;   // judged one by one
    std::vector<std::string> writer;   // grid writer arguments after the file (none: real)
    bool sinusoidal = false;
    int pole = 0;                      // EASE: 90 or -90
    double ulx = 0, uly = 0, cell = 0; // sinusoidal tile frame
    double half = kEaseHalf;           // EASE: half the grid's side
    int cells = 0;
};

// Whether the centre of some cell of the grid lies in the box (longitudes in any turn),
// from the projections' own formulas: a box holding none is refused by the program.
bool centre_in_box(const Grid &g, double latMin, double latMax, double west, double east) {
    const double d = g.sinusoidal ? g.cell : 2 * g.half / g.cells;
    const double x0 = g.sinusoidal ? g.ulx : -g.half, y0 = g.sinusoidal ? g.uly : g.half;
    auto inside = [&](double lat, double lon) {
        if (!(lat >= latMin && lat <= latMax)) return false;
        for (int k = -2; k <= 2; k++)
            if (lon + 360.0 * k >= west && lon + 360.0 * k <= east) return true;
        return false;
    };
    for (int r = 0; r < g.cells; r++)
        for (int c = 0; c < g.cells; c++) {
            const double x = x0 + (c + 0.5) * d, y = y0 - (r + 0.5) * d;
            double lat, lon;
            if (g.sinusoidal) {
                lat = y / kSinR;
                lon = x / (kSinR * std::cos(lat)) * 180 / M_PI;
                lat *= 180 / M_PI;
                if (!(std::fabs(lon) <= 180)) continue;
            } else {
                const double rho = std::hypot(x, y);
                if (rho > 2 * kEaseR) continue;
                const double z = 2 * std::asin(rho / (2 * kEaseR)) * 180 / M_PI;
                lat = g.pole > 0 ? 90 - z : z - 90;
                lon = (g.pole > 0 ? std::atan2(x, -y) : std::atan2(x, y)) * 180 / M_PI;
            }
            if (inside(lat, lon)) return true;
        }
    return false;
}

Grid sinusoidal_tile(int h, int v, int cells) {
    Grid g;
    g.key = "sin_h" + std::to_string(h) + "v" + std::to_string(v) + "_" + std::to_string(cells);
    g.grid = "Sin";
    g.srs = "+proj=sinu +R=6371007.181 +units=m";
    g.fields = {"row_f", "col_f"};
    g.sinusoidal = true;
    g.ulx = -20015109.354 + h * kTile, g.uly = 10007554.677 - v * kTile;
    g.cell = kTile / cells, g.cells = cells;
    char ul[2][32], lr[2][32];
    std::snprintf(ul[0], 32, "%.4f", g.ulx), std::snprintf(ul[1], 32, "%.4f", g.uly);
    std::snprintf(lr[0], 32, "%.4f", g.ulx + kTile), std::snprintf(lr[1], 32, "%.4f", g.uly - kTile);
    g.writer = {"Sin", "SNSOID", std::to_string(cells), std::to_string(cells), ul[0], ul[1], lr[0], lr[1],
                "6371007.181", "row_f,col_f"};
    return g;
}

Grid ease(int pole, int cells) {
    Grid g;
    g.key = std::string(pole > 0 ? "easeN_" : "easeS_") + std::to_string(cells);
    g.grid = pole > 0 ? "North" : "South";
    g.srs = std::string("+proj=laea +lat_0=") + (pole > 0 ? "90" : "-90") + " +lon_0=0 +R=6371228 +units=m";
    g.fields = {"row_f", "col_f"};
    g.pole = pole;
    char a[32], b[32];
    std::snprintf(a, 32, "%.4f", -kEaseHalf), std::snprintf(b, 32, "%.4f", kEaseHalf);
    g.writer = {g.grid, "LAMAZ", std::to_string(cells), std::to_string(cells), a, b, b, a,
                std::string("6371228,0,0,0,0,") + (pole > 0 ? "90000000" : "-90000000"), "row_f,col_f"};
    g.cells = cells;
    return g;
}

Grid real_ease(int pole) {
    Grid g;
    g.key = pole > 0 ? "realN" : "realS";
    g.file = kRealIce;
    g.grid = pole > 0 ? "MOD_Grid_Seaice_4km_North" : "MOD_Grid_Seaice_4km_South";
    g.srs = std::string("+proj=laea +lat_0=") + (pole > 0 ? "90" : "-90") + " +lon_0=0 +R=6371228 +units=m";
    g.fields = {pole > 0 ? "Ice_Surface_Temperature_NP" : "Ice_Surface_Temperature_SP"};
    g.pole = pole;
    g.half = 9026314.402, g.cells = 4501;
    return g;
}

// One drawn case: the grid, a position on it, the box as written and the output.
struct Case {
    Grid grid;
    double lat = 0, lon = 0;  // the position the box holds
    double latMin = 0, latMax = 0, west = 0, east = 0;
    std::string form, projection;
    int width = 0, height = 0;
};

class Draw {
public:
    explicit Draw(unsigned seed) : rng_(seed) {}
    double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng_); }
    int integer(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng_); }
    bool chance(double p) { return uniform(0, 1) < p; }
    template <typename T>
    const T &pick(const std::vector<T> &v) { return v[size_t(integer(0, int(v.size()) - 1))]; }

    Case draw() {
        Case c;
        for (;;) {
            c.grid = grid();
            if (position(c.grid, &c.lat, &c.lon)) break;
        }
        box(&c);
        output(&c);
        return c;
    }

private:
    Grid grid() {
        const double k = uniform(0, 1);
        if (k < 0.5) {
            // Tiles at the date line and next to the poles half the time.
            int h = integer(0, 35), v = integer(0, 17);
            if (chance(0.35)) h = chance(0.5) ? 0 : 35;
            if (chance(0.35)) v = pick(std::vector<int>{0, 1, 16, 17});
            return sinusoidal_tile(h, v, chance(0.5) ? 120 : 240);
        }
        if (k < 0.85) return ease(chance(0.5) ? 90 : -90, chance(0.5) ? 361 : 721);
        return real_ease(chance(0.5) ? 90 : -90);
    }

    // A position on the grid's own part of the Earth (false when none was found).
    bool position(const Grid &g, double *lat, double *lon) {
        for (int tries = 0; tries < 200; tries++) {
            if (g.sinusoidal) {
                const double top = g.uly / kSinR * 180 / M_PI;
                *lat = uniform(top - 10, top);
                const double cosLat = std::cos(*lat * M_PI / 180);
                const double w = std::max(-180.0, g.ulx / (kSinR * cosLat) * 180 / M_PI);
                const double e = std::min(180.0, (g.ulx + kTile) / (kSinR * cosLat) * 180 / M_PI);
                if (!(e - w > 1e-3)) continue;
                // At the tile's edge a fifth of the time.
                *lon = chance(0.2) ? (chance(0.5) ? w : e) + uniform(-0.01, 0.01) * (e - w) : uniform(w, e);
                *lon = std::clamp(*lon, -180.0, 180.0);
                return true;
            }
            // The EASE grids hold their whole hemisphere; the date line a third of the time.
            *lat = g.pole * uniform(0.0, 1.0);
            *lon = chance(0.33) ? (chance(0.5) ? 180 : -180) + uniform(-1, 1) : uniform(-180, 180);
            *lon = std::clamp(*lon, -180.0, 180.0);
            return true;
        }
        return false;
    }

    // A box round the position in one of its written forms.
    void box(Case *c) {
        // Sizes from a few grid cells to tens of degrees.
        const double cellKm = c->grid.sinusoidal ? kTile / 1000 / c->grid.cells : 2 * kEaseHalf / 1000 / 721;
        const double minLat = 4 * cellKm / 111;
        const double cosLat = std::max(0.05, std::cos(c->lat * M_PI / 180));
        const bool narrow = chance(0.2);
        double height = narrow ? uniform(minLat, 4 * minLat) : uniform(minLat, 12);
        double width = narrow ? uniform(minLat / cosLat, 4 * minLat / cosLat) : uniform(minLat / cosLat, 40);
        width = std::min(width, 359.0);
        c->latMin = std::max(-90.0, c->lat - uniform(0, 1) * height);
        c->latMax = std::min(90.0, c->latMin + height);
        if (c->latMax < c->lat) c->latMax = std::min(90.0, c->lat + 1e-3);
        double west = c->lon - uniform(0, 1) * width, east = west + width;
        // At the pole: the cap round it, every longitude.
        if (std::fabs(c->lat) > 60 && chance(0.25)) {
            if (c->lat > 0) c->latMax = 90;
            else c->latMin = -90;
            west = -180, east = 180;
        }
        // The written form; every one keeps the position inside.
        const double k = uniform(0, 1);
        const double span = east - west;
        west = gryvane_lon(west), east = west + span;
        if (east - west >= 359.999) {
            c->form = chance(0.5) ? "whole" : "zeroTo360";
            if (c->form == "zeroTo360") west = 0, east = 360;
            else west = -180, east = 180;
        } else if (k < 0.25) {
            c->form = east > 180 ? "pastEast" : "plain";
        } else if (k < 0.45 && east > 180) {
            c->form = "pastWest";
            west -= 360, east -= 360;
        } else if (k < 0.6 && east > 180) {
            // Cut at the date line on the position's side, written either way.
            const double at = c->lon < west ? c->lon + 360 : c->lon;
            if (at <= 180) {
                c->form = chance(0.5) ? "endsAt180" : "endsAtMinus180";
                east = 180;
                if (c->form == "endsAtMinus180") west -= 360, east -= 360;
            } else {
                c->form = chance(0.5) ? "startsAt180" : "startsAtMinus180";
                west = 180;
                if (c->form == "startsAtMinus180") west -= 360, east -= 360;
            }
        } else if (k < 0.75) {
            // West of 0 written from 180 to 360.
            c->form = east <= 0 ? "zeroTo360Frame" : east > 180 ? "pastEast" : "plain";
            if (east <= 0) west += 360, east += 360;
        } else if (k < 0.85 && c->lat < 60 && c->lat > -60 && c->grid.sinusoidal) {
            c->form = chance(0.5) ? "whole" : "zeroTo360";
            if (c->form == "zeroTo360") west = 0, east = 360;
            else west = -180, east = 180;
        } else {
            c->form = east > 180 ? "pastEast" : "plain";
        }
        c->west = west, c->east = east;
    }

    void output(Case *c) {
        const double midLat = (c->latMin + c->latMax) / 2, midLon = (c->west + c->east) / 2;
        char centre[160];
        const double k = uniform(0, 1);
        const bool polar = std::fabs(midLat) > 55;
        if (k < 0.35) {
            c->projection = "LINEAR";
        } else if (k < 0.6) {
            const char *name = chance(0.5) ? "LAMBERT" : "AZIMUTHAL";
            const double lat0 = polar && chance(0.6) ? (midLat > 0 ? 90 : -90) : std::round(midLat);
            const double lon0 = pick(std::vector<double>{0, 60, 180, -120, std::round(gryvane_lon(midLon))});
            std::snprintf(centre, sizeof centre, "%s CenterLatitudeTo=%g CenterLongitudeTo=%g", name, lat0, lon0);
            c->projection = centre;
        } else if (k < 0.75) {
            const double lon0 = pick(std::vector<double>{0, 180, std::round(gryvane_lon(midLon))});
            std::snprintf(centre, sizeof centre, "SINUSOIDAL CenterLongitudeTo=%g", lon0);
            c->projection = centre;
        } else if (k < 0.88 && !polar) {
            const double lon0 = pick(std::vector<double>{0, 180, std::round(gryvane_lon(midLon))});
            std::snprintf(centre, sizeof centre, "MERCATOR CenterLongitudeTo=%g", lon0);
            c->projection = centre;
        } else if (!polar && c->east - c->west < 4) {
            // Within a few degrees of the zone's meridian, where the zone's series and
            // PROJ's transverse Mercator agree to far below a cell.
            c->projection = "UTM";
        } else {
            c->projection = "LINEAR";
        }
        c->width = integer(40, 320), c->height = integer(40, 320);
    }

    static double gryvane_lon(double lon) { return lon - 360 * std::floor((lon + 180) / 360); }

    std::mt19937 rng_;
};

std::string command_file(const Case &c, const std::string &file, const std::string &out) {
    char line[512];
    std::snprintf(line, sizeof line,
                  "SET_PROJECTION_TO_GEOMETRY ProjectionTo=%s LatitudeMinTo=%.6f LatitudeMaxTo=%.6f "
                  "LongitudeMinTo=%.6f LongitudeMaxTo=%.6f WidthTo=%d HeightTo=%d\n",
                  c.projection.c_str(), c.latMin, c.latMax, c.west, c.east, c.width, c.height);
    std::string cmd = "SET_OUTPUT_DIRECTORY " + out + "\nSET_INPUT_HDF_FILE " + file + "\n" + line;
    for (const std::string &f : c.grid.fields)
        cmd += "SELECT_SDS SDSName=\"" + f + "\"\nEXPORT_MODIS_GEOTIFF_SDS FileName=" + f +
               ".tif IntScale=1 Scaling=NONE\n";
    return cmd;
}

class GridRandom : public BatchChild {
protected:
    // The grid's file, written on first use.
    std::string grid_file(const Grid &g) {
        if (g.writer.empty()) return g.file;
        auto at = written_.find(g.key);
        if (at != written_.end()) return at->second;
        const std::string file = test_root() + "/" + g.key + ".hdf";
        ChildOptions w;
        w.args = {file};
        w.args.insert(w.args.end(), g.writer.begin(), g.writer.end());
        const ChildResult r = run_child(GRYVANE_GRID_WRITER, w);
        EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
        return written_[g.key] = file;
    }

    // Exports and judges one case; false (with the seed and the case said) when it fails,
    // or when gdalwarp fills fewer than `minCells` cells of a field (a box holding data).
    bool judge(unsigned seed, int index, const Case &c, int minCells = 0) {
        const std::string file = grid_file(c.grid);
        const std::string out = test_root() + "/case" + std::to_string(seed) + "_" + std::to_string(index);
        make_dirs(out);
        const std::string cmd = command_file(c, file, out);
        std::ostringstream said;
        said << "seed " << seed << " case " << index << " (" << c.form << ", position " << c.lat << " " << c.lon
             << ") on " << c.grid.key;
        if (!c.grid.writer.empty()) {
            said << ", written by grid_writer FILE";
            for (const std::string &a : c.grid.writer) said << " " << a;
        }
        said << "\n" << cmd;
        const ChildResult r = run_file(cmd);
        // A box round the position between cell centres holds none of the grid's positions:
        // refused, as it must be, when no centre lies in it.
        if (r.exitStatus == 1 && r.out.find("holds no data") != std::string::npos &&
            !centre_in_box(c.grid, c.latMin, c.latMax, c.west, c.east)) {
            std::printf("seed %u case %d %s %s: refused, no cell centre in the box\n", seed, index,
                        c.grid.key.c_str(), c.form.c_str());
            return true;
        }
        if (r.exitStatus != 0) {
            ADD_FAILURE() << said.str() << "status " << r.exitStatus << "\n" << r.out << r.err;
            return false;
        }
        std::string input;
        for (const std::string &f : c.grid.fields)
            input += "HDF4_EOS:EOS_GRID:\"" + file + "\":" + c.grid.grid + ":" + f + "\t" + c.grid.srs + "\t" + out +
                     "/" + f + ".tif\n";
        ChildOptions o;
        o.args = {GRYVANE_SOURCE_DIR "/tests/support/warp_geotiff_compare.py", "-"};
        o.input = input;
        o.timeoutSeconds = 120;
        const ChildResult ref = run_child("/usr/bin/python3", o);
        std::istringstream lines(ref.out);
        bool ok = true;
        for (const std::string &f : c.grid.fields) {
            std::string text;
            int cells = 0;
            double equal = 0, empty = 1, extra = 1;
            if (!std::getline(lines, text) ||
                std::sscanf(text.c_str(), "cells=%d equal=%lf empty=%lf extra=%lf", &cells, &equal, &empty, &extra) !=
                    4) {
                ADD_FAILURE() << said.str() << "no judgement: " << ref.out << ref.err;
                return false;
            }
            // Every cell gdalwarp fills holds its cell; nothing is written where it has none
            // but the rounding of a cell centre on the grid's very edge (an output whose
            // cells all pass beside the grid's own, as gdalwarp's do, stays empty).
            std::printf("seed %u case %d %s %s [%g %g] [%g %g] %s %dx%d %s: cells %d equal %.4f extra %.4f\n", seed, index,
                        c.grid.key.c_str(), c.form.c_str(), c.latMin, c.latMax, c.west, c.east, c.projection.c_str(),
                        c.width, c.height, f.c_str(), cells, equal, extra);
            if ((cells > 0 && equal != 1.0) || extra > 0.001 || cells < minCells) {
                ADD_FAILURE() << said.str() << f << ": cells " << cells << " equal " << equal << " empty " << empty
                              << " extra " << extra;
                ok = false;
            }
        }
        return ok;
    }

    std::map<std::string, std::string> written_;
};

// A tile running off the sinusoidal map's side at 50-60 S holds, below the last row of its
// corners on the map, a sliver of cells up to the side: boxes there at 180 W, on LINEAR and
// on a map, keep those cells.
TEST_F(GridRandom, TileRunningOffTheMapsSideKeepsItsLastRows) {
    const Grid tile = sinusoidal_tile(6, 14, 120);
    struct Box {
        double latMin, latMax, west, east;
        const char *projection;
        int width, height;
    };
    const Box boxes[] = {{-52.306225, -52.2, -180, -179.5, "LINEAR", 20, 20},
                         {-52.306225, -50.272414, -180, 180, "LINEAR", 117, 291},
                         {-52.4, -52.1, 179.2, 180.5, "LINEAR", 60, 40},
                         {-52.4, -52.0, -180.3, -179.3, "LAMBERT CenterLatitudeTo=-52 CenterLongitudeTo=180", 80, 60}};
    int k = 0;
    for (const Box &b : boxes) {
        Case c;
        c.grid = tile;
        c.form = "named";
        c.latMin = b.latMin, c.latMax = b.latMax, c.west = b.west, c.east = b.east;
        c.projection = b.projection, c.width = b.width, c.height = b.height;
        judge(0, k++, c);
    }
}

// A sinusoidal map whose box reaches a pole: the output's bottom row lies on the pole,
// where the map's inverse must still answer, from the EASE South grid.
TEST_F(GridRandom, SinusoidalMapToThePoleKeepsItsPoleRow) {
    Case c;
    c.grid = ease(-90, 361);
    c.form = "named";
    c.latMin = -90, c.latMax = -79.682077, c.west = -180, c.east = 180;
    c.projection = "SINUSOIDAL CenterLongitudeTo=0", c.width = 92, c.height = 197;
    judge(0, 0, c);
}

// Output cells whose centre lies on 180 E exactly (a LINEAR 0..360 box of an odd number of
// columns) take the cells of a tile on the map's east side, not of its west side.
TEST_F(GridRandom, CellsOn180EastTakeTheEastSide) {
    struct Tile {
        int h, v;
        double latMin, latMax;  // a band where the tile reaches the map's east side
    };
    const double boxes[][2] = {{0, 360}, {170, 190}};
    int k = 0;
    for (const Tile &t : {Tile{31, 4, 37.47328, 44.560193}, Tile{35, 7, 10.5, 19.5}})
        for (const auto &b : boxes) {
            Case c;
            c.grid = sinusoidal_tile(t.h, t.v, 120);
            c.form = "named";
            c.latMin = t.latMin, c.latMax = t.latMax, c.west = b[0], c.east = b[1];
            c.projection = "LINEAR", c.width = b[1] - b[0] > 100 ? 55 : 41, c.height = 142;
            judge(0, k++, c);
        }
}

// A narrow box ending at -180 on EASE North holds the cells whose centres lie on the date
// line (their longitude 180): the box is not refused.
TEST_F(GridRandom, BoxEndingAtMinus180HoldsTheCellsOnTheDateLine) {
    Case c;
    c.grid = ease(90, 721);
    c.form = "named";
    c.latMin = 80.120569, c.latMax = 86.052693, c.west = -180.773583, c.east = -180;
    c.projection = "AZIMUTHAL CenterLatitudeTo=83 CenterLongitudeTo=0", c.width = 311, c.height = 68;
    ASSERT_TRUE(centre_in_box(c.grid, c.latMin, c.latMax, c.west, c.east));
    judge(0, 0, c);
}

// A polar tile onto a sinusoidal map centred on 180 with the box 0..360 up to the pole: the
// map's middle column lies on the date line, which the tile reaches at its east side (its
// cells there are written -180 by the map), and which the data's box ends on.
TEST_F(GridRandom, PolarTileKeepsTheDateLineInTheMiddleOfAMapCentredOn180) {
    Case c;
    c.grid = sinusoidal_tile(22, 1, 240);
    c.form = "named";
    c.latMin = 67.444366, c.latMax = 90, c.west = 0, c.east = 360;
    c.projection = "SINUSOIDAL CenterLongitudeTo=180", c.width = 320, c.height = 55;
    judge(0, 0, c, 300);
}

// Boxes across the cut of a Mercator map centred on 180 (the meridian 0), or ending on it:
// the image holds the box past the map's side, not the whole width of the map with the box
// squeezed into its edge columns. The tiles meet at 0, on the cut.
TEST_F(GridRandom, MercatorBoxOnTheMapsCutHoldsTheBox) {
    struct Box {
        int h;
        double west, east;
        int width, minCells;
    };
    const Box boxes[] = {{17, -0.721467, 0.727489, 45, 2500},
                         {18, -0.721467, 0.727489, 45, 2400},
                         {17, -0.9, 0, 40, 4400},
                         {18, 0, 0.9, 40, 4300},
                         {18, 359.2, 360.6, 60, 2700}};
    int k = 0;
    for (const Box &b : boxes) {
        Case c;
        c.grid = sinusoidal_tile(b.h, 6, 120);
        c.form = "named";
        c.latMin = 15.205597, c.latMax = 26.314147, c.west = b.west, c.east = b.east;
        c.projection = "MERCATOR CenterLongitudeTo=180", c.width = b.width, c.height = 213;
        judge(0, k++, c, b.minCells);
    }
    // A box round the whole turn: the tile ending on the cut meets the image at both ends.
    for (const int h : {17, 35}) {
        Case c;
        c.grid = sinusoidal_tile(h, 7, 240);
        c.form = "named";
        c.latMin = 9.129894, c.latMax = 19.749882, c.west = -180, c.east = 180;
        c.projection = h == 17 ? "MERCATOR CenterLongitudeTo=180" : "MERCATOR CenterLongitudeTo=0";
        c.width = 162, c.height = 243;
        judge(0, k++, c, h == 17 ? 1000 : 250);
    }
}

// The same box across the cut written -0.9..0.6 and 359.1..360.6 gives the same image.
TEST_F(GridRandom, MercatorBoxOnTheMapsCutIsOneImageEitherWayItIsWritten) {
    const Grid tile = sinusoidal_tile(18, 6, 120);
    const std::string file = grid_file(tile);
    std::string images[2];
    int k = 0;
    for (const double west : {-0.9, 359.1}) {
        Case c;
        c.grid = tile;
        c.latMin = 18, c.latMax = 24, c.west = west, c.east = west + 1.5;
        c.projection = "MERCATOR CenterLongitudeTo=180", c.width = 50, c.height = 150;
        const std::string out = test_root() + "/either" + std::to_string(k);
        make_dirs(out);
        const ChildResult r = run_file(command_file(c, file, out));
        ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
        images[k++] = read_file(out + "/row_f.tif");
        EXPECT_GT(images[k - 1].size(), 50u * 150u) << west;
    }
    EXPECT_TRUE(images[0] == images[1]) << "the two writings differ";
}

TEST_F(GridRandom, EveryDrawnBoxEqualsGdalwarp) {
    std::vector<unsigned> seeds = {11, 12, 13, 14, 15};
    int perSeed = 6;
    if (const char *range = std::getenv("GRYVANE_GRID_RANDOM_SEEDS")) {
        unsigned first = 0, last = 0;
        ASSERT_EQ(std::sscanf(range, "%u-%u", &first, &last), 2) << range;
        seeds.clear();
        for (unsigned s = first; s <= last; s++) seeds.push_back(s);
    }
    int cases = 0, failed = 0;
    for (unsigned seed : seeds) {
        Draw draw(seed);
        for (int k = 0; k < perSeed; k++) {
            const Case c = draw.draw();
            cases++;
            if (!judge(seed, k, c)) failed++;
        }
    }
    std::printf("grid random check: %d cases, %d failed\n", cases, failed);
}

}  // namespace
