// Swath placement on random geometry: each case draws, from its seed, an orbit granule
// (any latitude, over either pole, any longitude, on 180 and with an edge exactly on the
// date line, ascending or descending, full or reduced, its 1 km or a 500 m field), a
// projection (LINEAR; SINUSOIDAL and MERCATOR of any centre; LAMBERT and AZIMUTHAL
// centred on either pole at any longitude or on the granule; UTM of the automatic zone), a
// box (the footprint, narrow, at the pole or nearly a whole turn round it ending at 180 or
// starting from -180, cut across the swath on each side, ending at or starting from 180)
// written one way or another (past 180 on either side, 0..360, -180..180) and a size. The
// export of each pixel's column and row is judged against the granule's own geolocation (a
// k-d tree, GDAL/PROJ for the GeoTIFF's georeferencing): nothing farther than the pixel
// spacing from the pixel it holds, at most 1 % of the cells inside the footprint empty, at
// least 99 % on one of the four nearest pixels, and the box written the other way gives the
// same cells (but for one in ten thousand, on an edge two pixels share); and by the
// granule's footprint (each pixel reaching half the step to its neighbours, half the step
// inward at an edge): no filled cell outside it, at most 1 % of the cells inside it empty.
// Mosaics of consecutive granules of a pass hold in every cell the first covering granule's
// own pixel, and without the filler, judged by the footprints, no cell outside the footprint
// of the granule it holds or holding a later granule inside an earlier one's; so do mosaics
// of a pass of 500 m or 250 m granules, judged on their fine centres.
//
// A failing case prints its seed and its command file. GRYVANE_PLACEMENT_SEEDS=FIRST:COUNT
// runs that range of seeds instead (tools/placement_random runs thousands), and
// GRYVANE_PLACEMENT_KEEP=DIR keeps the files of the failing ones.
#include "batch_fixture.h"
#include "support/orbit_granules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

using namespace gryvane_test;

namespace {

// A small generator of its own, so that a seed draws the same case everywhere.
class Draw {
public:
    explicit Draw(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    double uniform(double a = 0, double b = 1) { return a + (b - a) * double(next() >> 11) / double(1ull << 53); }
    int below(int n) { return int(uniform() * n) % n; }
    bool chance(double p) { return uniform() < p; }
    template <typename T>
    T pick(std::initializer_list<T> v) {
        return *(v.begin() + below(int(v.size())));
    }

private:
    uint64_t next() {  // splitmix64
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint64_t s_;
};

// The latitudes and the longitudes (continuous, east - west at most a turn) of a set of
// positions; `pole`: they hold a pole and every longitude.
struct Footprint {
    double latMin = 90, latMax = -90, west = 0, east = 0;
    bool pole = false;
};
Footprint footprint_of(const std::vector<float> &lat, const std::vector<float> &lon, double middleLon) {
    Footprint f;
    double lo = 1e9, hi = -1e9;
    for (size_t i = 0; i < lat.size(); i++) {
        if (lat[i] == -999) continue;
        f.latMin = std::min(f.latMin, double(lat[i])), f.latMax = std::max(f.latMax, double(lat[i]));
        const double d = std::remainder(double(lon[i]) - middleLon, 360.0);
        lo = std::min(lo, d), hi = std::max(hi, d);
    }
    f.west = middleLon + lo, f.east = middleLon + hi;
    if (hi - lo > 300) {
        f.pole = true, f.west = -180, f.east = 180;
        if (f.latMax + f.latMin > 0) f.latMax = 90;
        else f.latMin = -90;
    }
    return f;
}

struct Case {
    uint32_t seed = 0;  // 0: a case of its own, named
    std::string name;
    OrbitGranule g;
    bool fine = false;  // the 500 m field of a level-1B granule
    bool quarter = false;  // with `fine`: its 250 m field instead
    std::string projection, form;
    double latMin = 0, latMax = 0;
    std::vector<std::pair<double, double>> writings;  // the box's longitudes, one or two ways
    bool exactOther = false;  // the other writing's longitudes lie on the first's cells: every digit counts
    int width = 0, height = 0;

    std::string label() const { return seed ? "seed " + std::to_string(seed) : name; }
    std::string text() const {
        char b[512];
        std::snprintf(b, sizeof b,
                      "%s: granule lat %.4f lon %.4f %s reduce %d scans %d samples %d+%d turn %.9f seam %g%s; %s box "
                      "%s lat %.4f..%.4f lon %.4f..%.4f%s, %d x %d",
                      label().c_str(), g.latitude, g.longitude, g.ascending ? "ascending" : "descending", g.reduce, g.scans(),
                      g.firstSample, g.columns(), g.turn, g.seam, !fine ? "" : quarter ? " 250 m" : " 500 m", projection.c_str(), form.c_str(), latMin, latMax,
                      writings[0].first, writings[0].second, writings.size() > 1 ? " (and the other way)" : "",
                      width, height);
        return b;
    }
};

double wrap180(double v) { return std::remainder(v, 360.0); }

// GRYVANE_PLACEMENT_KEEP=DIR keeps a failing case's files there, as `name`.
void keep_failed(const std::string &dir, const std::string &name) {
    if (const char *keep = std::getenv("GRYVANE_PLACEMENT_KEEP"))
        std::filesystem::copy(dir, std::string(keep) + "/" + name,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
}

// The granule of a case: anywhere, over or near either pole, round 180 and on it.
OrbitGranule draw_granule(Draw &d, bool fine) {
    const double where = d.uniform(), sign = d.chance(0.5) ? 1 : -1;
    const double lat = where < 0.25 ? 90 * sign : where < 0.4 ? sign * d.uniform(75, 88) : d.uniform(-80, 80);
    const double how = d.uniform();
    const double lon = how < 0.35 ? wrap180(180 + d.uniform(-14, 14))
                       : how < 0.45 ? d.pick({180.0, -180.0})
                                    : d.uniform(-180, 180);
    const double size = d.uniform();
    // A 500 m granule is read as one only at the full width: a few of its scans.
    const int reduce = fine ? 1 : size < 0.06 ? 1 : size < 0.16 ? 2 : size < 0.35 ? 5 : 10;
    OrbitGranule g = orbit_granule(lat, lon, d.chance(0.5), reduce, fine ? 6 + d.below(8) : 0);
    // Its first or last column (at its middle row) exactly on the date line.
    if (d.chance(0.12)) {
        double la, lo;
        g.at(g.rows() / 2, d.chance(0.5) ? 0 : g.columns() - 1, &la, &lo);
        g.seam = d.pick({180.0, -180.0});
        g.turn = g.seam - lo;
    }
    return g;
}

// The ways of writing longitudes west..east (continuous, west in -180..180): shifted by
// whole turns while they still meet -180..180; a whole turn also from -180, 0 and `west`.
std::vector<std::pair<double, double>> writings_of(double west, double east) {
    std::vector<std::pair<double, double>> out;
    if (east - west >= 360 - 1e-9) {
        for (double w : {-180.0, 0.0, west}) out.push_back({w, w + 360});
        return out;
    }
    for (int k : {0, -1, 1}) {
        const double w = west + 360 * k, e = east + 360 * k;
        if (w < 180 && e > -180 && w >= -540 && e <= 540) out.push_back({w, e});
    }
    return out;
}

// The box of a case, drawn round the granule's footprint `f`; false when the form does not
// apply to it.
bool draw_box(Draw &d, const Case &c, const Footprint &f, const std::vector<float> &lat,
              const std::vector<float> &lon, Case *out) {
    const int form = d.below(6);
    double latMin = f.latMin, latMax = f.latMax, west = f.west, east = f.east;
    const double margin = d.uniform(0, 1);
    switch (form) {
    case 0:  // the footprint and a little round it
        out->form = "footprint";
        latMin = std::max(-90.0, latMin - margin), latMax = std::min(90.0, latMax + margin);
        if (!f.pole) west -= margin, east += margin;
        break;
    case 1: {  // narrow, round one of its pixels
        out->form = "narrow";
        size_t i = 0;
        do i = size_t(d.below(int(lat.size())));
        while (lat[i] == -999);
        const double h = d.uniform(0.3, 3), w = std::min(60.0, h / std::max(0.05, std::cos(lat[i] * M_PI / 180)));
        latMin = std::max(-90.0, lat[i] - h), latMax = std::min(90.0, lat[i] + h);
        west = lon[i] - w, east = lon[i] + w;
        if (latMax == 90 || latMin == -90) west = -180, east = 180, out->form = "narrowAtPole";
        break;
    }
    case 2: {  // one side cut across the swath
        const int side = f.pole ? d.below(2) : d.below(4);
        const double share = d.uniform(0.15, 0.45);
        out->form = std::string("cut") + "SNEW"[side];
        if (side == 0) latMin += share * (latMax - latMin);
        if (side == 1) latMax -= share * (latMax - latMin);
        if (side == 2) east -= share * (east - west);
        if (side == 3) west += share * (east - west);
        break;
    }
    case 3:  // round the pole
        if (std::max(std::fabs(f.latMin), std::fabs(f.latMax)) < 80) return false;
        out->form = "pole";
        if (f.latMax > 0) {
            const double edge = 90 - d.uniform(0.5, 8);
            if (f.latMax < edge) return false;  // the cap would miss the granule
            latMin = std::max(latMin, edge), latMax = 90;
        } else {
            const double edge = -90 + d.uniform(0.5, 8);
            if (f.latMin > edge) return false;
            latMax = std::min(latMax, edge), latMin = -90;
        }
        west = -180, east = 180;
        {
            // Or nearly a whole turn, ending at 180 or starting from -180 (drawn on a generator
            // of its own, so that the other cases of a seed stay as they were).
            Draw more(uint64_t(c.seed) * 0x2545F4914F6CDD1Dull + 180);
            if (more.chance(0.4)) {
                const double shave = more.pick({0.1, 1.0, more.uniform(0.01, 3.0)});
                if (more.chance(0.5)) east = 180 - shave, out->form = "poleEndsAt180";
                else west = -180 + shave, out->form = "poleStartsAt180";
            }
        }
        break;
    default: {  // ending at or starting from 180, where the footprint crosses it
        const double w = wrap180(west), e = w + (east - west);
        if (f.pole || e <= 180) return false;
        const bool endsAt = form == 4;
        out->form = endsAt ? "endsAt180" : "startsAt180";
        west = endsAt ? w : 180, east = endsAt ? 180 : e;
        break;
    }
    }
    if (latMax - latMin < 0.2 || east - west < 0.2) return false;
    const double w = east - west >= 360 ? west : std::remainder(west, 360.0);
    out->writings = writings_of(w == 180 ? -180 : w, (w == 180 ? -180 : w) + std::min(east - west, 360.0));
    // One writing, and another one of the same area to compare with.
    std::vector<std::pair<double, double>> &v = out->writings;
    std::swap(v[0], v[size_t(d.below(int(v.size())))]);
    if (v.size() > 2) std::swap(v[1], v[1 + size_t(d.below(int(v.size()) - 1))]);
    if (v.size() > 2) v.resize(2);
    out->latMin = latMin, out->latMax = latMax;
    (void)c;
    return true;
}

void draw_projection(Draw &d, const Footprint &f, Case *c) {
    const double middleLat = (c->latMin + c->latMax) / 2;
    const double middleLon = wrap180((c->writings[0].first + c->writings[0].second) / 2);
    auto centre = [&] { return d.pick({0.0, 60.0, 180.0, -120.0, -180.0, middleLon, d.uniform(-180, 180)}); };
    const bool polar = std::fabs(c->latMin) > 89.99 || std::fabs(c->latMax) > 89.99;
    const double across = c->writings[0].second - c->writings[0].first;
    char text[160];
    for (;;) {
        const int p = d.below(7);
        if (p <= 1) {
            c->projection = "LINEAR";
        } else if (p == 2) {
            std::snprintf(text, sizeof text, "SINUSOIDAL CenterLongitudeTo=%g", centre());
            c->projection = text;
        } else if (p == 3) {
            if (c->latMax > 80 || c->latMin < -80) continue;
            std::snprintf(text, sizeof text, "MERCATOR CenterLongitudeTo=%g", centre());
            c->projection = text;
        } else if (p <= 5) {
            const bool onPole = polar || d.chance(0.7);
            const double la = onPole ? (middleLat > 0 ? 90 : -90) : std::round(middleLat * 100) / 100;
            std::snprintf(text, sizeof text, "%s CenterLatitudeTo=%g CenterLongitudeTo=%g",
                          p == 4 ? "LAMBERT" : "AZIMUTHAL", la, onPole ? centre() : std::round(middleLon * 100) / 100);
            c->projection = text;
        } else {
            if (c->latMax > 80 || c->latMin < -80 || across > 12) continue;
            c->projection = "UTM";
        }
        break;
    }
    // Cells from 0.4 to 2.5 times the pixels where the box is widest (on LINEAR finer
    // toward the pole), at most 800 a side: cells many times the pixels would hold a pixel
    // the cell's width from their centre.
    const double cell = c->g.reduce * (!c->fine ? 1.0 : c->quarter ? 0.25 : 0.5) * d.uniform(0.4, 2.5);
    const double equatorward = std::min(std::fabs(c->latMin), std::fabs(c->latMax));
    double wide = across * 111 * std::cos(equatorward * M_PI / 180), high = (c->latMax - c->latMin) * 111;
    if (c->projection != "LINEAR" && across > 180) wide = high = 2 * (90 - equatorward) * 111;
    (void)f;
    c->width = std::clamp(int(wide / cell), 30, 800);
    c->height = std::clamp(int(high / cell), 30, 800);
}

// A LINEAR box of a whole turn has its cells' centres on both of its edges, a turn over
// width - 1 cells: written from another start, it holds the same cells only when the start
// moves by whole cells. The other writing starts so.
void on_the_same_cells(Case *c) {
    if (c->projection != "LINEAR" || c->writings.size() < 2 || c->width < 2) return;
    const double span = c->writings[0].second - c->writings[0].first, cell = span / (c->width - 1);
    std::pair<double, double> &other = c->writings[1];
    if (span < 360 - 1e-9 || other.second - other.first < 360 - 1e-9) return;
    other.first = c->writings[0].first + cell * std::round((other.first - c->writings[0].first) / cell);
    other.second = other.first + span;
    c->exactOther = true;
}

// The box, the projection and the size of a case round its granule, whose pixel centres
// are `lat` and `lon`; false when no box form applied.
bool draw_geometry(Draw &d, Case *c, const std::vector<float> &lat, const std::vector<float> &lon) {
    double la, middle;
    c->g.at(c->g.rows() / 2, c->g.columns() / 2, &la, &middle);
    const Footprint f = footprint_of(lat, lon, middle);
    for (int tries = 0; tries < 20; tries++)
        if (draw_box(d, *c, f, lat, lon, c)) {
            draw_projection(d, f, c);
            on_the_same_cells(c);
            return true;
        }
    return false;
}

Case draw_case(uint32_t seed, std::vector<float> *lat, std::vector<float> *lon) {
    Draw d(seed);
    Case c;
    c.seed = seed;
    for (;;) {
        c.fine = d.chance(0.2);
        c.g = draw_granule(d, c.fine);
        c.g.fill(lat, lon, c.fine ? 2 : 1);
        if (draw_geometry(d, &c, *lat, *lon)) return c;
    }
}

// The cells of an export (or a mosaic: `granules` in the order written) judged by the
// granules' footprints (tests/support/footprint_reference.py): no filled cell outside the footprint of the granule whose pixel it
// holds, none holding a later granule's pixel inside an earlier one's, at most `emptyLimit` (1 %)
// of the cells inside a footprint empty (or `emptyFloor` cells, if more) and none of them amid
// filled cells.
// `edge`: the share of a pixel's half diagonal within which a cell lies on a footprint's
// edge (either side counts).
// Returns the filled cells of all the exports, -1 when the judge gave no figures.
long judge_footprints(const std::string &label, const std::string &columns, const std::string &rows, int scanRows,
                      const std::vector<std::string> &granules, std::ostringstream &why, double edge = 0.02,
                      double outside = -1, double emptyLimit = 0.01, long emptyFloor = 0) {
    ChildOptions o;
    o.args = {GRYVANE_SOURCE_DIR "/tests/support/footprint_reference.py", "--edge", std::to_string(edge), "--outside",
              std::to_string(outside < 0 ? edge : outside), columns, rows, std::to_string(scanRows)};
    o.args.insert(o.args.end(), granules.begin(), granules.end());
    // A mosaic of 250 m granules takes it minutes on a loaded machine.
    o.timeoutSeconds = 480;
    const ChildResult r = run_child("/usr/bin/python3", o);
    std::istringstream lines(r.out);
    std::string text;
    long all = 0;
    for (size_t k = 0, n = size_t(std::count(columns.begin(), columns.end(), ',')) + 1; k < n; k++) {
        long cells = 0, filled = 0, inside = 0, holes = 0;
        double outside = 0, earlier = 0, empty = 0;
        if (!std::getline(lines, text) ||
            std::sscanf(text.c_str(), "cells=%ld filled=%ld outside=%lf earlier=%lf inside=%ld empty=%lf holes=%ld",
                        &cells, &filled, &outside, &earlier, &inside, &empty, &holes) != 7) {
            why << "footprint reference (status " << r.exitStatus << "): " << r.out << r.err << "\n";
            return -1;
        }
        all += filled;
        const std::string of = n > 1 ? label + " writing " + std::to_string(k) : label;
        std::printf("%s by the footprints: filled %ld outside %.6f earlier %.6f inside %ld empty %.6f holes %ld\n",
                    of.c_str(), filled, outside, earlier, inside, empty, holes);
        if (outside > 0) why << of << ": " << outside << " of the filled cells outside the footprint of the granule they hold\n";
        if (earlier > 0)
            why << of << ": " << earlier << " of the filled cells hold a later granule inside an earlier one's footprint\n";
        if (inside >= 100 && empty > emptyLimit && std::lround(empty * (double)inside) > emptyFloor) why << of << ": " << empty << " of the cells inside a footprint empty\n";
        // An empty cell amid filled ones is no rounding of a rim.
        if (holes > 0) why << of << ": " << holes << " empty cells inside a footprint with their four neighbours filled\n";
    }
    return all;
}

struct Figures {
    int inside = 0;
    double nearest = 0, four = 0, empty = 1, ratio = 0, within = 0, far = 1, held = 1;
};

class RandomPlacement : public BatchChild {
protected:
    // Runs the case: true when every judgement holds; else prints why, the seed and the
    // command file.
    bool run_case(uint32_t seed) {
        std::vector<float> lat, lon;
        return run_case(draw_case(seed, &lat, &lon), lat, lon);
    }
    // A case of its own, on its granule's 1 km centres.
    bool run_named(const Case &c) {
        std::vector<float> lat, lon;
        c.g.fill(&lat, &lon);
        return run_case(c, lat, lon);
    }
    // `lat` and `lon`: the centres of the case's pixels.
    bool run_case(const Case &c, const std::vector<float> &lat, const std::vector<float> &lon) {
        const std::string tag = c.seed ? std::to_string(c.seed) : c.name;
        const std::string dir = test_root() + "/case" + tag;
        make_dirs(dir + "/out");
        std::string input, sets[2], index[2];
        if (c.fine) {
            LatticeGranuleOptions o = orbit_level1b_options(c.g);
            o.withHalfKm = !c.quarter, o.withQuarterKm = c.quarter;
            const LatticeGranule files = write_lattice_granule(dir, o);
            input = c.quarter ? files.quarterKm : files.halfKm;
            sets[0] = sets[1] = c.quarter ? "EV_250_RefSB" : "EV_500_RefSB";
            index[0] = " Index=1,h,w", index[1] = " Index=2,h,w";
        } else {
            input = write_orbit_swath(dir, "granule", c.g).hdf;
            sets[0] = "Column", sets[1] = "Row";
        }
        write_file(dir + "/lat.raw", std::string((const char *)lat.data(), lat.size() * 4));
        write_file(dir + "/lon.raw", std::string((const char *)lon.data(), lon.size() * 4));
        std::string cmd = "SET_OUTPUT_DIRECTORY " + dir + "/out\nSET_INPUT_HDF_FILE " + input + "\n", files[2];
        for (size_t k = 0; k < c.writings.size(); k++) {
            char line[512];
            // Six decimals would move a whole turn started between cells by up to half a
            // millionth of a degree, off the first writing's cells.
            const char *lon = k > 0 && c.exactOther ? "%.17g" : "%.6f";
            std::snprintf(line, sizeof line,
                          ("SET_PROJECTION_TO_GEOMETRY ProjectionTo=%s LatitudeMinTo=%.6f LatitudeMaxTo=%.6f "
                           "LongitudeMinTo=" + std::string(lon) + " LongitudeMaxTo=" + lon + " WidthTo=%d HeightTo=%d\n")
                              .c_str(),
                          c.projection.c_str(), c.latMin, c.latMax, c.writings[k].first, c.writings[k].second, c.width,
                          c.height);
            cmd += line;
            for (int s = 0; s < 2; s++) {
                const std::string file = "w" + std::to_string(k) + "_" + std::to_string(s) + ".tif";
                cmd += "SELECT_SDS SDSName=\"" + sets[s] + "\"\nEXPORT_MODIS_GEOTIFF_SDS FileName=" + file + index[s] +
                       " IntScale=1 Scaling=NONE\n";
                files[k] += (files[k].empty() ? "" : ",") + dir + "/out/" + file;
            }
        }
        std::ostringstream why;
        const ChildResult r = run_file(cmd);
        if (r.exitStatus != 0) why << "status " << r.exitStatus << ": " << r.out << r.err << "\n";
        // The nearest reference over both writings (column images, then row images).
        std::string columns, rows;
        for (size_t k = 0; k < c.writings.size(); k++) {
            columns += (k ? "," : "") + dir + "/out/w" + std::to_string(k) + "_0.tif";
            rows += (k ? "," : "") + dir + "/out/w" + std::to_string(k) + "_1.tif";
        }
        const int a = !c.fine ? 1 : c.quarter ? 4 : 2, W = c.g.columns() * a, H = c.g.rows() * a;
        if (r.exitStatus == 0) {
            ChildOptions o;
            o.args = {GRYVANE_SOURCE_DIR "/tests/support/nearest_reference.py", dir + "/lat.raw", dir + "/lon.raw",
                      std::to_string(W), std::to_string(H), columns, rows, "1", "index"};
            // A 500 m case takes the reference seconds alone, and long runs load the machine.
            o.timeoutSeconds = 240;
            const ChildResult ref = run_child("/usr/bin/python3", o);
            std::istringstream lines(ref.out);
            std::string text;
            for (size_t k = 0; k < c.writings.size(); k++) {
                Figures f;
                if (!std::getline(lines, text) ||
                    std::sscanf(text.c_str(),
                                "inside=%d nearest=%lf four=%lf empty=%lf ratio=%lf within=%lf far=%lf held=%lf",
                                &f.inside, &f.nearest, &f.four, &f.empty, &f.ratio, &f.within, &f.far, &f.held) != 8) {
                    why << "reference: " << ref.out << ref.err << "\n";
                    break;
                }
                std::printf("%s writing %zu: inside %d nearest %.4f four %.4f empty %.4f far %.4f held %.4f\n",
                            c.label().c_str(), k, f.inside, f.nearest, f.four, f.empty, f.far, f.held);
                if (f.far > 0) why << "writing " << k << ": " << f.far << " of the filled cells far from every pixel\n";
                if (f.held > 0)
                    why << "writing " << k << ": " << f.held << " of the filled cells far from the pixel they hold\n";
                // A box that barely meets the swath holds too few cells for a share.
                if (f.inside >= 100 && f.empty > 0.01) why << "writing " << k << ": " << f.empty << " empty\n";
                if (f.inside >= 100 && f.four < 0.99)
                    why << "writing " << k << ": only " << f.four << " on one of the four nearest\n";
            }
            // Each writing by the granule's footprint (a scan holds 10 rows of 1 km, 20 of 500 m,
            // 40 of 250 m). The fine centres here come from the orbit itself; the program can only
            // densify the file's 1 km ones by splines, a few thousandths of a pixel off them at
            // the real size and up to about a tenth at a scan's corner on the swath's edge with
            // pixels ten times as large: a filled cell may lie beyond the footprint by a twentieth
            // of a pixel for each time the pixels are larger, no farther.
            judge_footprints(c.label(), columns, rows, 10 * a,
                             {dir + "/lat.raw:" + dir + "/lon.raw:" + std::to_string(W) + ":" + std::to_string(H) + ":0"},
                             why, c.fine ? 0.15 : 0.02, c.fine ? 0.05 * std::max(1, c.g.reduce) : 0.02);
            if (c.writings.size() > 1) {
                ChildOptions s;
                s.args = {GRYVANE_SOURCE_DIR "/tests/support/same_cells.py", dir + "/out/w0_0.tif",
                          dir + "/out/w1_0.tif", dir + "/out/w0_1.tif", dir + "/out/w1_1.tif"};
                const ChildResult same = run_child("/usr/bin/python3", s);
                std::istringstream sl(same.out);
                for (int k = 0; k < 2; k++) {
                    int cells = 0, differ = -2;
                    if (!std::getline(sl, text) || std::sscanf(text.c_str(), "cells=%d differ=%d", &cells, &differ) != 2)
                        why << "same cells: " << same.out << same.err << "\n";
                    // A position a turn away rounds apart from its twin by a last bit: a
                    // cell on the edge two pixels share may take the other one.
                    else if (differ < 0 || differ > cells / 10000)
                        why << "the other writing: " << (differ < 0 ? "another grid" : std::to_string(differ) + " cells differ")
                            << " (" << sets[k] << ")\n";
                }
            }
        }
        if (why.str().empty()) {
            std::filesystem::remove_all(dir);  // long runs draw thousands
            return true;
        }
        keep_failed(dir, "case" + tag);
        ADD_FAILURE() << c.text() << "\n" << why.str() << "command file:\n" << cmd
                      << (c.seed ? "(GRYVANE_PLACEMENT_SEEDS=" + tag + ":1 draws this case again)" : "");
        return false;
    }
};

class RandomPlacementSeeds : public RandomPlacement, public testing::WithParamInterface<uint32_t> {};

// The sanitizer build, several times slower, runs every 8th seed of the fixed lists: the
// placement of each is judged in the normal build, and the sample still takes every fill.
TEST_P(RandomPlacementSeeds, EveryCellOnItsNearestPixels) {
    if (GetParam() % unsigned(sanitized_sample_step())) GTEST_SKIP() << "sampled out under the sanitizers";
    run_case(GetParam());
}

// The fixed seeds of the suite; among them 500 m granules at their last column (10, 15: the
// cells beyond it took column 0 of the next row), granules round a pole on pole-centred
// maps (17, 23: the last row of a scan at the scan's edges held cells of the next scan),
// 500 m granules whose cells beyond the swath kept a pixel no search found (5004, 5007),
// reduced granules on LINEAR whose cells beyond the swath's first or last column, past a
// scan's last row, held that row's pixel beyond its reach (22 over the pole; 9018, 9208,
// 9222 in middle latitudes, 9081, 9152, 9199, 9283 round a pole), polar granules on
// sinusoidals: caps of cells far wider than the pixels (9036, 9037), a narrow box far from
// the map's middle (9051), and boxes of a whole turn written from 0 and from -180 (9, 9001,
// 9259: the first made another grid; 9276: cells by the seam held pixels of another scan one
// way); 500 m granules whose scans cross the date line or pass near a pole, densified there
// through latitudes and longitudes: a 500 m granule round the South Pole on a pole-centred
// map (18: the cells past its last row round the pole held pixels 150 km away), a narrow
// LINEAR box at 80 S of which only a strip was drawn (9016), the same on LINEAR (9010),
// LAMBERT (9129), AZIMUTHAL (9171) and SINUSOIDAL (9110); 500 m granules along 180 on
// pole-centred maps, whose cells on the date line were looked up in a staging cell only
// pixels across it write (9099, 9170), and a UTM box across the date line, staged over a
// whole turn in cells 7 km wide that left the granule's first rows empty (9274), and a 500 m
// granule across 180 at 56 N on a polar AZIMUTHAL map, whose cells east of the date line
// were looked up reflected about it (30047: 12 % empty); a polar granule across the seam of
// a SINUSOIDAL map centred on 0, a few cells by its first column at a scan's last row just
// beyond the reach of the pixel they held (8), and a narrow LINEAR box across 180 written past
// -180 (51300: the swath rows its corners were looked for at, as written, left out the rows
// of its south-west corner); polar caps on sinusoidals whose seam crosses the cap, of cells
// many pixels wide: cells beyond the sinusoid's edge near the swath's first columns stayed
// empty (50848, 70306, 70342), and cells within a few pixels of the pole held a diagonal
// neighbour of the pixel nearest them (70143, 70498, 70501, 70505, 70507, 70852, 70895);
// polar granules on sinusoidals of cells a few pixels large, where a cell past the swath's
// first or last row that no search placed kept the rim row's pixel beyond its reach (70173,
// 70214, 70330, 70672, 70807); and coarse maps of polar granules on sinusoidals, boxes
// askew to the swath whose cells kept the staging grid's pixel of the other scan or rows
// from the nearest (9047, 70784, 70817: 60-64 % on the nearest pixel), and a cap across a
// sinusoid's cut by the pole, where a cell a pixel's quadrilateral held in the map lay
// nearer, on the sphere, a pixel rows from it (83724); boxes far from the map's middle,
// where the map shears the swath so that cells come out over four times coarser than the
// pixels across it, left unrefined on the pixel the fill gave them (70421, 70777 and 90496
// at 500 m; 90005, 90692: only 0.33-0.49 of the cells on the nearest pixel);
// 1 km granules on pole-centred maps, a LAMBERT on 90 N with a box
// near 180 (20467: an empty export) and an AZIMUTHAL over the South Pole (20842: a cell at the
// rim just beyond its pixel's reach); and 500 m granules over a pole on pole-centred maps,
// where at the swath's edge the last row of a scan reaches across the rows of the scans that
// overlap it, one scan deep or two: a cell beyond the edge kept that row's pixel, within its
// reach but beyond that of the pixels nearer to it (70473, 70614, 70754); 500 m granules
// round a pole on sinusoidals, whose cells beyond the map's edge there, each spanning many
// turns, held the pixel of whatever place the inverse's rounding gave (9054, 9134, 70061,
// 70215); a box ending on a sinusoid's edge at 180, whose cells by the edge lie in pixels
// the edge tears apart (9027); the same area written two ways: a LINEAR box of 158.7
// degrees whose span rounded a last bit short of its cells one way (70130: another grid),
// and 500 m granules on maps, a cap of a whole turn over a granule across 0 (70133) and a
// box across 180 on a Mercator centred on 180 (70585), staged in other cells one way; and
// narrow boxes far from the middle of a map (a pole-centred AZIMUTHAL, 84023; a
// SINUSOIDAL, 84270), whose image reaches well beyond the box, where the rows read for
// the box alone left a corner of it empty; a 500 m granule along 180 over the North Pole on a
// whole turn of LINEAR (96182: a pixels' edge lies on 180, and the other writing, written to
// six decimals, lay off the first one's cells), and a 500 m granule at 79 S on AZIMUTHAL
// whose cells just past the swath's first or last row passed a pixel's reach on the error of
// its float corners alone (96831); whole turns round the South Pole on LINEAR, whose last
// column, on the first one's meridian, held another pixel than the first or none (90631,
// 92018, 93800), and a cap over the pole where the pole lies by a granule's last row, whose
// cells by the pole were moved onto the pixel one past that row, which no file holds, and so
// left empty (100220); a 500 m granule along 180 round the South Pole on a pole-centred
// AZIMUTHAL, whose cells on 180 itself stayed empty (80976), and the same on a SINUSOIDAL
// centred on 180, the swath's rim along 180 (102377); a narrow box across a sinusoid's seam
// over a 500 m polar granule, whose image spans the map's width in cells 37 pixels wide
// (90867: at the swath's first and last rows the staging cells' centres lay beyond the rim
// while the cells' own lay inside, 1.9 % empty); a narrow LINEAR box past the first rows
// of a granule, whose rows read stopped at the row of its north-west corner with no margin,
// so its top row stayed empty by the swath's first columns (103231); and caps of a
// SINUSOIDAL centred on 180 at either pole over reduced granules whose overlapping scans pass
// within a pixel of the pole, whose cells there, a quarter turn wide, no holder marked
// (107175, 107176, 110875: 1.0-1.4 % empty); a full 1 km granule along 180 over the North
// Pole on a whole turn of LINEAR written -180..180 and from half a cell, whose pixels' edge
// along 180 fell to the east pixel on the box's west edge and to the west one inside the
// other writing (105908: 130 cells differ); and a reduced granule whose last row passes by
// the South Pole, on an AZIMUTHAL cap, where cells past that row held a rim pixel whose
// quadrilateral, its corners continued, reaches beyond the pixel's spacing (103026); and a
// whole turn of a MERCATOR centred on -180 over a granule across 0, whose first column lies
// on the map's cut, half a turn from the image's middle as its last does: taken for a column
// beyond the map's edge, it stayed empty (129344: 1.25 %); and a 500 m granule's last row
// on a SINUSOIDAL, a cell just past it kept that row's pixel at 1.0003 times its spacing,
// within its reach by the centre of its corners, the lower ones continued (130942); and a
// reduced granule that passes the South Pole and crosses 180 as read, on a LINEAR box from
// -180, whose data's extent, from its points alone, ended a little east of -180, so that the
// box was narrowed past its first column and the pixels across 180 there were lost (136219).
INSTANTIATE_TEST_SUITE_P(Fixed, RandomPlacementSeeds,
                         testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u,
                                         19u, 20u, 21u, 22u, 23u, 24u, 5004u, 5007u, 9001u, 9010u, 9016u, 9018u,
                                         9036u, 9037u, 9051u, 9081u, 9099u, 9110u, 9129u, 9152u, 9170u, 9171u, 9199u,
                                         9027u, 9047u, 9054u, 9134u, 9208u, 9222u, 9259u, 9274u, 9276u, 9283u,
                                         20467u, 20842u, 30047u, 50848u, 51300u, 70061u, 70130u, 70133u, 70143u,
                                         70173u, 70214u, 70215u, 70306u, 70330u, 70342u, 70421u, 70473u, 70498u,
                                         70501u, 70505u, 70507u, 70585u, 70614u, 70672u, 70754u, 70777u, 70784u,
                                         70807u, 70817u, 70852u, 70895u, 83724u, 84023u, 84270u, 90005u, 90496u,
                                         90692u, 96182u, 96831u, 90631u, 92018u, 93800u, 100220u, 80976u, 102377u,
                                         90867u, 103231u, 107175u, 107176u, 110875u, 105908u, 103026u, 129344u, 130942u, 136219u));

// Runs `run` (true: the case holds) over the seeds FIRST:COUNT that the environment's
// `variable` names, for long runs, and prints how many ran and failed under `what`.
template <typename Run>
void run_seed_range(const char *variable, const char *what, Run run) {
    const char *range = std::getenv(variable);
    unsigned first = 0, count = 0;
    if (!range || std::sscanf(range, "%u:%u", &first, &count) != 2) GTEST_SKIP() << variable << " unset";
    int failed = 0;
    for (unsigned s = first; s < first + count; s++) failed += !run(s);
    std::printf("%s %u failed %d seeds %u..%u\n", what, count, failed, first, first + count - 1);
}

TEST_F(RandomPlacement, SeedRangeFromTheEnvironment) {
    run_seed_range("GRYVANE_PLACEMENT_SEEDS", "cases", [this](uint32_t s) { return run_case(s); });
}

}  // namespace

namespace {

// A case of its own: `g`'s 1 km field on `projection` over the box, written each way.
Case named_case(const std::string &name, const OrbitGranule &g, const std::string &projection, double latMin,
                double latMax, std::vector<std::pair<double, double>> writings, int width, int height) {
    Case c;
    c.name = name, c.g = g, c.projection = projection, c.form = "named";
    c.latMin = latMin, c.latMax = latMax, c.writings = std::move(writings), c.width = width, c.height = height;
    return c;
}

// A granule descending across 180 near 20 N at full size, in its middle and at its
// southern end (on maps it smeared pixels over the next granule's rows; on LINEAR its
// second row was lost). One test a case: each takes a full granule's references.
class FullGranuleDescendingAcross180 : public RandomPlacement, public testing::WithParamInterface<int> {};

TEST_P(FullGranuleDescendingAcross180, EveryCellOnItsNearestPixels) {
    const OrbitGranule across = orbit_granule(20, 180, false, 1);
    const std::pair<double, double> near180{178, 182}, near180West{-182, -178};
    const Case cases[] = {
        named_case("acrossSinusoidal", across, "SINUSOIDAL CenterLongitudeTo=180", 18, 22, {near180, near180West}, 450, 450),
        named_case("acrossLambert", across, "LAMBERT CenterLatitudeTo=20 CenterLongitudeTo=180", 18, 22, {near180}, 450, 450),
        named_case("acrossMercator", across, "MERCATOR CenterLongitudeTo=180", 18, 22, {near180}, 450, 450),
        named_case("acrossLinear", across, "LINEAR", 18, 22, {near180, near180West}, 450, 450),
        named_case("acrossEndLinear", across, "LINEAR", 7, 13, {{177, 183}, {-183, -177}}, 600, 600),
    };
    run_named(cases[GetParam()]);
}

INSTANTIATE_TEST_SUITE_P(RandomPlacement, FullGranuleDescendingAcross180, testing::Range(0, 5));

// A level-2 swath west of 180 written past it (its cells were looked for a turn away), and
// granules whose first or last column lies exactly on 180 or -180.
TEST_F(RandomPlacement, GranulesWrittenPast180) {
    OrbitGranule first = orbit_granule(-20, 175, true), last = orbit_granule(30, -175, false);
    for (OrbitGranule *e : {&first, &last}) {
        double la, lo;
        e->at(e->rows() / 2, e == &first ? 0 : e->columns() - 1, &la, &lo);
        e->seam = e == &first ? 180 : -180;
        e->turn = e->seam - lo;
    }
    const Case cases[] = {
        named_case("westWrittenPast180", orbit_granule(45, -162, false), "LINEAR", 30, 60, {{180, 230}, {-180, -130}},
                   300, 330),
        named_case("firstColumnOn180", first, "LINEAR", -30, -10, {{170, 200}, {-190, -160}}, 300, 220),
        named_case("lastColumnOnMinus180", last, "LINEAR", 20, 40, {{160, 190}, {-200, -170}}, 300, 220),
    };
    for (const Case &c : cases) run_named(c);
    // A 500 m granule across 180, its cells a turn from the swath's longitudes one way:
    // the refinement took their longitudes and the pixels' a turn apart.
    Case fine = named_case("fineWrittenPastEitherSide", orbit_granule(11.5, 177.7, true, 1, 6), "LINEAR", 9.5, 13.1,
                           {{-197, -179.9}, {163, 180.1}}, 800, 433);
    fine.fine = true;
    std::vector<float> lat, lon;
    fine.g.fill(&lat, &lon, 2);
    run_case(fine, lat, lon);
}

// Granules across 180 on maps whose box is written past 180 on one side and past -180 on
// the other: the same cells either way (the swath's rim was left empty one way only).
TEST_F(RandomPlacement, MapBoxesWrittenPast180EitherWay) {
    const Case cases[] = {
        named_case("lambertSouthPole", orbit_granule(-0.5, 172.8, false), "LAMBERT CenterLatitudeTo=-90 CenterLongitudeTo=-120",
                   -11.1, 3.8, {{157.6, 182}, {-202.4, -178}}, 314, 192),
        named_case("sinusoidalOnTheGranule", orbit_granule(3, 177, false), "SINUSOIDAL CenterLongitudeTo=177", -8.3, 14.2,
                   {{164.1, 189.9}, {-195.9, -170.1}}, 142, 126),
    };
    for (const Case &c : cases) run_named(c);
}

// The same area written two ways on maps filled through a staging grid: a box across 180
// on a Mercator centred on 180, whose cells' corners fall on the staging cells' edges in
// every third column (written past 180 they rounded into the cell beside), and a cap of a
// whole turn on a pole-centred map over a granule across 0, written 0..360 and -180..180
// (the first writing staged the granule from both sides of its seam, in other cells).
TEST_F(RandomPlacement, MapBoxesWrittenTwoWaysOnTheSameStagingCells) {
    Case cases[] = {
        named_case("mercatorStagingEdges", orbit_granule(-22.7242, -180, false, 1, 6), "MERCATOR CenterLongitudeTo=180",
                   -24.2, -20.6, {{178.2, 190.2}, {-181.8, -169.8}}, 600, 300),
        named_case("capAcrossItsSeam", orbit_granule(80.0509, -60.4919, true, 1, 8),
                   "AZIMUTHAL CenterLatitudeTo=90 CenterLongitudeTo=180", 83.6, 90, {{0, 360}, {-180, 180}}, 600, 600),
    };
    for (Case &c : cases) {
        c.fine = true;  // the 500 m field: staged far finer than its 1 km geolocation
        std::vector<float> lat, lon;
        c.g.fill(&lat, &lon, 2);
        run_case(c, lat, lon);
    }
}

// 500 m granules round the South Pole on maps whose cells on 180 lie on an edge of the
// staging cells, a whole turn written -180..180 and 0..360: an AZIMUTHAL centred on the pole
// at 0, the granule's scans along 180, whose cells there lie on the eastern edge of the
// staging grid's turn (the inverse gives a few ulps short of 180 near the pole); and a
// SINUSOIDAL centred on 180, the swath's rim along 180 on the western edge of the staging
// cell that the fill samples beyond the rim. Both left the map's middle column empty down
// the swath.
TEST_F(RandomPlacement, CellsOnTheStagingCellsEdges) {
    OrbitGranule along = orbit_granule(-90, -180, true, 1, 9);
    along.seam = 180, along.turn = 0.028338473;
    Case cases[] = {
        named_case("alongTheMeridian", along, "AZIMUTHAL CenterLatitudeTo=-90 CenterLongitudeTo=0", -90, -70.785449,
                   {{-180, 180}, {0, 360}}, 800, 800),
        named_case("rimOnTheMeridian", orbit_granule(-90, 178.0898, true, 1, 12), "SINUSOIDAL CenterLongitudeTo=180",
                   -84.189437, -71.313545, {{-180, 180}, {0, 360}}, 800, 800),
    };
    for (Case &c : cases) {
        c.fine = true;
        std::vector<float> lat, lon;
        c.g.fill(&lat, &lon, 2);
        run_case(c, lat, lon);
    }
}

// A LINEAR box of a whole turn written -180..180 and 0..360 (its cells half a degree, the
// same cells either way) over a polar granule whose rim crosses 180: its pixels across the
// seam of the first writing were written as two rectangles.
TEST_F(RandomPlacement, WholeTurnWrittenFromAnotherStart) {
    run_named(named_case("rimAcross180", orbit_granule(90, -163.4, true), "LINEAR", 69.3, 80.85, {{-180, 180}, {0, 360}},
                         721, 68));
}

// Polar caps written a whole turn from 0 and from -180 (or half a cell west of it, on the
// other writing's cells): near the pole the granule's positions lie degrees apart, none
// within half a degree of one writing's seam, and that writing narrowed its grid to them,
// losing the cells by the seam that the other writing fills.
TEST_F(RandomPlacement, PolarCapsWrittenAWholeTurnEitherWay) {
    const double cell = 360.0 / 799;
    run_named(named_case("northCap", orbit_granule(90, 160.646, false), "LINEAR", 88, 90,
                         {{0, 360}, {-180 - cell / 2, 180 - cell / 2}}, 800, 60));
    run_named(named_case("southCap", orbit_granule(-90, -178.4, true), "LINEAR", -90, -88, {{-180, 180}, {0, 360}}, 721, 60));
}

// A granule across 180 short of the pole, whose positions run on past 180, under a cap of
// a whole turn: written -180..180 the cells east of 180 (a quarter of the granule's) stayed
// empty, its positions past 180 compared as they are with the box's bounds.
TEST_F(RandomPlacement, GranuleRunningOnPast180UnderAWholeTurn) {
    OrbitGranule g = orbit_granule(75.326, 173.8142, true);
    g.turn = 322.368775804;
    run_named(named_case("runningOn", g, "LINEAR", 85, 90, {{0, 360}, {-180, 180}}, 653, 104));
}

// The same round the South Pole down to 82.7 S: about 150 cells by one writing's seam stayed
// empty one way and held the swath's first columns the other, and a few cells beyond a
// scan's last row at the swath's first column held it from beyond its reach.
TEST_F(RandomPlacement, WholeTurnRoundThePole) {
    run_named(named_case("roundTheSouthPole", orbit_granule(-90, -178.4, true), "LINEAR", -90, -82.7,
                         {{-180, 180}, {0, 360}}, 721, 66));
}

// A whole turn round the South Pole whose cells' centres lie on both of its edges: its
// first and last columns lie on one meridian. Over the swath's rim, where scans overlap,
// the last column held another pixel than the first or none at all (the fill reached it
// only from west of the meridian): the other writing holds that meridian inside.
TEST_F(RandomPlacement, WholeTurnEdgeColumnsOnOneMeridian) {
    const std::pair<double, double> whole{-180, 180}, turn{0, 360};
    const Case cases[] = {
        named_case("edgesOverlappingScans", orbit_granule(-90, -35.5001, false), "LINEAR", -90, -82.637452,
                   {whole, turn}, 219, 34),
        named_case("edgesRimOn180", orbit_granule(-80.9874, -180, false), "LINEAR", -90, -85.628925,
                   {whole, {1.44, 361.44}}, 126, 30),
        named_case("edgesRimFromZero", orbit_granule(-87.9012, 138.5855, false), "LINEAR", -90, -85.252498,
                   {turn, whole}, 169, 30),
    };
    for (const Case &c : cases) run_named(c);
}

// A cap round the North Pole over a granule whose last rows pass by the pole: the cells
// by the pole, nearest to the pixels of the last rows but one, were moved onto a pixel
// one past the last row (the lattice's last corners), which the data do not hold, and
// stayed empty (3.9 %).
TEST_F(RandomPlacement, CapWithThePoleByTheLastRow) {
    run_named(named_case("poleByTheLastRow", orbit_granule(77.7992, 179.0512, true), "LINEAR", 89.43359, 90,
                         {{-180, 180}, {6.206897, 366.206897}}, 30, 30));
}

// Reduced granules (pixels ten and five times the size, neighbouring scans overlapping at
// the swath's edges) on LINEAR: a box cut across the swath's last column, caps round either
// pole, and a cap whose cells are coarser than the pixels (its maps are not refined). Cells
// beyond the swath's first or last column, past a scan's last row, kept that row's pixel up
// to a quarter beyond its reach (its quadrilateral reaches back across the next scan's
// first rows).
TEST_F(RandomPlacement, RimCellsPastAScansLastRow) {
    const Case cases[] = {
        named_case("rimCutSouth", orbit_granule(66.8784, 82.2355, true, 10), "LINEAR", 59.3798, 77.6793,
                   {{45.2539, 111.9846}}, 198, 106),
        named_case("rimNorthernCap", orbit_granule(90, 134.8083, true, 10), "LINEAR", 68.4911, 90, {{-180, 180}}, 800,
                   354),
        named_case("rimSouthernCap", orbit_granule(-90, 151.4083, false, 5), "LINEAR", -90, -68.2393, {{0, 360}}, 800,
                   329),
        named_case("rimCoarseCells", orbit_granule(-90, -180, true, 10), "LINEAR", -90, -82.600177, {{-180, 180}}, 287,
                   45),
    };
    for (const Case &c : cases) run_named(c);
}

// Narrow LINEAR boxes inside granules that run askew to them: the rows read for a box
// ran from its south-west corner's row to its north-east corner's, widened only for an
// ascending granule, so the cells by its south-west corner in a descending granule, and by
// its north-west corner in an ascending one heading west, stayed empty.
TEST_F(RandomPlacement, NarrowBoxesAskewToTheSwath) {
    const Case cases[] = {
        named_case("narrowDescending", orbit_granule(-35.2092, -143.483, false, 10), "LINEAR", -36.6284, -35.2396,
                   {{-151.3762, -149.661}}, 30, 30),
        named_case("narrowAscendingWest", orbit_granule(57.4204, 177.7651, true, 10), "LINEAR", 62.4657, 63.3663,
                   {{170.9261, 172.9041}}, 30, 30),
    };
    for (const Case &c : cases) run_named(c);
}

// A narrow granule across 180 by the South Pole (not over it) under LINEAR boxes of nearly
// a whole turn that end at 180 or start from -180: the granule's longitudes past 180, made
// continuous, were compared with the box as they came, and its cells beyond 180 stayed
// empty (43-57 % of the cells within 4 degrees of it).
TEST_F(RandomPlacement, PolarBoxesEndingAt180) {
    OrbitGranule g = orbit_granule(-90, 0, false, 1, 10);
    // The 200 samples round the one whose middle lies at 87.6 S, turned onto 178.6 E.
    int best = 0;
    double gap = 1e9, la, lo;
    for (int c = 0; c < g.columns(); c++) {
        g.at(g.rows() / 2, c, &la, &lo);
        if (std::fabs(la + 87.6) < gap) gap = std::fabs(la + 87.6), best = c;
    }
    g.firstSample = std::max(0, best - 100), g.sampleCount = 200;
    g.at(g.rows() / 2, 100, &la, &lo);
    g.turn = 178.6 - lo;
    for (const std::pair<double, double> &box : {std::pair<double, double>{-180, 179}, {-180, 179.9}, {-179.5, 180}, {-179, 180}}) {
        char name[64];
        std::snprintf(name, sizeof name, "polarEnd%g_%g", box.first, box.second);
        run_named(named_case(name, g, "LINEAR", -88.5, -86.5, {box}, 4000, 300));
    }
}

// A granule across the seam of a map centred away from it: a sinusoidal centred on 0
// whose box reaches past the map's edge (cells there show, through the inverse, the places
// across the seam once more), its cells far wider than high (pixels torn across the seam
// span the map), a polar granule far from a sinusoidal's middle, where a step across the
// map is mostly one along it, and a box ending at -180 on a sinusoidal centred west of it.
TEST_F(RandomPlacement, GranulesAcrossTheSeamOfAMapCentredAway) {
    // Granules of the scans' middle samples, where neighbouring scans do not overlap.
    OrbitGranule high = orbit_granule(72, 180, false), coarse = orbit_granule(72, 180, false, 20),
                 polar = orbit_granule(85, 171, true), west = orbit_granule(76.97, -91.87, false, 5);
    for (OrbitGranule *g : {&high, &polar}) g->firstSample = 40, g->sampleCount = 55;
    coarse.firstSample = 20, coarse.sampleCount = 27;
    west.firstSample = 100, west.sampleCount = 70;
    const std::pair<double, double> whole{-180, 180};
    const Case cases[] = {
        named_case("seamWideCells", coarse, "SINUSOIDAL CenterLongitudeTo=0", 66, 78, {whole}, 800, 200),
        named_case("seamTornPixels", high, "SINUSOIDAL CenterLongitudeTo=0", 66, 78, {whole}, 800, 800),
        named_case("polarFarFromTheMiddle", polar, "SINUSOIDAL CenterLongitudeTo=0", 69.3, 81.8, {whole}, 800, 800),
        named_case("endsAtMinus180", west, "SINUSOIDAL CenterLongitudeTo=-111.1", 63.1, 89.2, {{-180, -42.2}}, 653, 273),
    };
    for (const Case &c : cases) run_named(c);
}

// Over the North Pole on sinusoidals: a cap of cells far wider than the pixels (a cell
// spans tens of degrees of longitude there; pixels of the other scan and beside the right
// one took a tenth of them), and a whole turn written 0..360 and -180..180 on a map
// centred on 0, whose seam the box holds inside or at its edges (the first writing made
// another grid, narrower by a few kilometres).
TEST_F(RandomPlacement, PolarGranulesOnSinusoidals) {
    const Case cases[] = {
        named_case("capOfWideCells", orbit_granule(90, 167.1314, false), "SINUSOIDAL CenterLongitudeTo=60", 87.42, 90,
                   {{-180, 180}, {0, 360}}, 30, 30),
        named_case("wholeTurnFromZero", orbit_granule(79.9153, -30.0402, false), "SINUSOIDAL CenterLongitudeTo=0",
                   69.8155, 90, {{0, 360}, {-180, 180}}, 608, 608),
    };
    for (const Case &c : cases) run_named(c);
}

// A narrow box across the cut of a Mercator map centred on 0 holds the box alone, the same
// cells written either way, and not the map's whole width.
TEST_F(RandomPlacement, NarrowBoxAcrossTheCutOfAMercator) {
    const OrbitGranule across = orbit_granule(20, 180, false, 2);
    run_named(named_case("narrowAcrossTheCut", across, "MERCATOR CenterLongitudeTo=0", 18, 22, {{178, 182}, {-182, -178}},
                         200, 200));
}

// At the southern end of the same granule, on maps centred on 180 (about one cell in ten
// thousand held a pixel beyond its reach).
TEST_F(RandomPlacement, EndOfAGranuleAcross180OnMaps) {
    const OrbitGranule across = orbit_granule(20, 180, false, 1);
    for (const char *projection : {"SINUSOIDAL CenterLongitudeTo=180", "MERCATOR CenterLongitudeTo=180"}) {
        // The name becomes a folder of the command file: one word.
        run_named(named_case(std::string("acrossEnd") + std::string(projection).substr(0, 3), across, projection, 7,
                             13, {{177, 183}}, 600, 600));
    }
}

// A narrow granule 87.4 .. 89.5 N beyond the pole, its rows across 180, on maps centred on
// the pole at 0 or 60: 2.5 % of its cells were on a scan's last row 20 km away, and the box
// written 0..360 put a fringe round the swath that -180..180 leaves empty (3 % of the cells).
TEST_F(RandomPlacement, NarrowGranuleBeyondThePoleOnPoleCentredMaps) {
    OrbitGranule nearPole = orbit_granule(90, 0, false, 5, 4);
    int top = 0, c0 = -1, c1 = -1;
    double best = -90, la, lo;
    for (int c = 0; c < nearPole.columns(); c++) {
        nearPole.at(nearPole.rows() / 2, c, &la, &lo);
        if (la > best) best = la, top = c;
    }
    for (int c = top; c < nearPole.columns(); c++) {
        nearPole.at(nearPole.rows() / 2, c, &la, &lo);
        if (la <= 89.5 && la >= 87.4) c1 = c, c0 = c0 < 0 ? c : c0;
    }
    nearPole.firstSample = c0, nearPole.sampleCount = c1 - c0 + 1;
    const std::pair<double, double> whole{-180, 180}, turn{0, 360};
    for (const Case &c : {named_case("nearPoleLambert", nearPole, "LAMBERT CenterLatitudeTo=90 CenterLongitudeTo=0", 87,
                                     90, {whole, turn}, 300, 300),
                          named_case("nearPoleAzimuthal", nearPole, "AZIMUTHAL CenterLatitudeTo=90 CenterLongitudeTo=60",
                                     87, 90, {whole, turn}, 300, 300)})
        run_named(c);
}

// A box across a sinusoid's seam spans the map's width: its cells are many pixels wide
// and a few high, and the map fills through a staging grid as coarse across. A 500 m
// granule over the pole whose first and last rows cross the box askew: cells inside the
// swath met staging cells whose centres lay beyond it (1.8 % of the cells inside stayed
// empty).
TEST_F(RandomPlacement, EndsOfAGranuleInCellsManyPixelsWide) {
    Case fine = named_case("fineEndsInWideCells", orbit_granule(90, 175.2520, true, 1, 6),
                           "SINUSOIDAL CenterLongitudeTo=-180", 77.3401, 79.1634, {{-3.4147, 5.5402}}, 469, 435);
    fine.g.turn = 185.704121911;
    fine.fine = true;
    std::vector<float> lat, lon;
    fine.g.fill(&lat, &lon, 2);
    run_case(fine, lat, lon);
}

}  // namespace

namespace {

// The first lines of a mosaic's command file: its output directory and the geometry of `m`.
std::string mosaic_start(const Case &m, const std::string &dir) {
    char geometry[512];
    std::snprintf(geometry, sizeof geometry,
                  "SET_PROJECTION_TO_GEOMETRY ProjectionTo=%s LatitudeMinTo=%.6f LatitudeMaxTo=%.6f "
                  "LongitudeMinTo=%.6f LongitudeMaxTo=%.6f WidthTo=%d HeightTo=%d\n",
                  m.projection.c_str(), m.latMin, m.latMax, m.writings[0].first, m.writings[0].second, m.width,
                  m.height);
    return "SET_OUTPUT_DIRECTORY " + dir + "/out\n" + geometry;
}

// Consecutive granules of a pass in a mosaic, drawn as the cases above (the middle
// granule's geometry, a box round it that takes in its neighbours' ends, a projection and
// a size): every cell some granule's own pixels cover holds the first such granule's own
// pixel, as its single export (without filler) places it. False, with the seed and the
// command file, when a cell does not.
class RandomMosaic : public RandomPlacement, public testing::WithParamInterface<uint32_t> {
protected:
    // `wide`: granules of the full width or a half or a fifth of it, a few scans long, in
    // place of the tenth.
    bool run_mosaic(uint32_t seed, bool onPass = false, bool wide = false) {
        Draw d(seed ^ 0x5eedu);
        std::vector<float> lat, lon;
        Case c = draw_case(seed, &lat, &lon);
        OrbitGranule middle = c.g;
        middle.reduce = 10, middle.scanCount = 0, middle.firstSample = middle.sampleCount = 0;
        middle = orbit_granule(middle.latitude, middle.longitude, middle.ascending, 10);
        if (wide) {
            Draw w(seed ^ 0x77696465u);
            const int reduce = w.pick({1, 2, 5});
            middle = orbit_granule(middle.latitude, middle.longitude, middle.ascending, reduce,
                                   reduce == 1 ? 6 + w.below(8) : reduce == 2 ? 8 + w.below(10) : 0);
        }
        // The box round the middle granule, reaching into the other two.
        middle.fill(&lat, &lon);
        double la, centre;
        middle.at(middle.rows() / 2, middle.columns() / 2, &la, &centre);
        const Footprint f = footprint_of(lat, lon, centre);
        Case m = c;
        m.g = middle, m.fine = false;
        const double margin = d.uniform(0.5, 3);
        m.latMin = std::max(-90.0, f.latMin - margin), m.latMax = std::min(90.0, f.latMax + margin);
        const double w = f.pole ? -180 : std::remainder(f.west - margin, 360.0);
        const double e = f.pole ? 180 : w + std::min(360.0, f.east - f.west + 2 * margin);
        m.writings = {writings_of(w, e)[size_t(d.below(int(writings_of(w, e).size())))]};
        draw_projection(d, f, &m);
        const std::string tag = "mosaic" + std::to_string(seed) + (onPass ? "pass" : "") + (wide ? "wide" : "");
        return judge_mosaic("mosaic seed " + std::to_string(seed) + (onPass ? " (no filler)" : "") + (wide ? " (wide)" : ""), tag,
                            middle, m, onPass);
    }

    // The pass of three granules round `middle` in one mosaic on the geometry of `m`.
    // With `onPass`, the mosaic is judged on the pass's own geolocation too.
    bool judge_mosaic(const std::string &label, const std::string &tag, const OrbitGranule &middle, const Case &m,
                      bool onPass = false) {
        const std::vector<OrbitGranule> pass = pass_granules(middle, -1, 3);
        const std::string dir = test_root() + "/" + tag;
        make_dirs(dir + "/out");
        int rows = 0;
        std::string passLat, passLon;  // the pass's own geolocation, granule after granule
        std::vector<std::string> footprints;  // each granule's centres for the footprint judge
        for (int k = 0; k < 3; k++) {
            const OrbitSwathFiles f =
                write_orbit_swath(dir, "SEQ.A2003001.12" + std::to_string(k) + "0", pass[size_t(k)], 0, rows);
            footprints.push_back(f.latRaw + ":" + f.lonRaw + ":" + std::to_string(f.columns) + ":" +
                                 std::to_string(f.rows) + ":" + std::to_string(rows));
            rows += f.rows;
            passLat += read_file(f.latRaw), passLon += read_file(f.lonRaw);
        }
        write_file(dir + "/pass_lat.raw", passLat), write_file(dir + "/pass_lon.raw", passLon);
        std::string cmd = mosaic_start(m, dir);
        // The filler's count holds for later lines: each mosaic names its own. Its cells lie
        // a cell beyond the pixels they copy, so the pass's geolocation judges the mosaic
        // without them.
        const std::string filler = onPass ? "-1" : "0";
        for (const char *field : {"Column", "Row"}) {
            cmd += "SET_INPUT_HDF_FILE " + dir + "/SEQ.A2003001.*.hdf\nCREATE_MODIS_SDS_MOSAIC FileName=" + field +
                   " ClearFile=YES BottomPixelFiller=" + filler + " SDSName=\"" + field +
                   "\" Scaling=NONE CreateGEOTIFF=YES\n";
            for (int k = 0; k < 3; k++)
                cmd += "SET_INPUT_HDF_FILE " + dir + "/SEQ.A2003001.12" + std::to_string(k) +
                       "0.hdf\nCREATE_MODIS_SDS_MOSAIC FileName=" + field + std::to_string(k) +
                       " ClearFile=YES BottomPixelFiller=-1 SDSName=\"" + field + "\" Scaling=NONE\n";
        }
        const ChildResult r = run_file(cmd);
        std::ostringstream why;
        if (r.exitStatus != 0) why << "status " << r.exitStatus << ": " << r.out << r.err << "\n";
        long covered = 0, wrong = 0;
        if (r.exitStatus == 0) {
            std::string mosaic[2], own[2][3];
            for (int s = 0; s < 2; s++) {
                const std::string field = s ? "Row" : "Column";
                mosaic[s] = read_file(dir + "/out/" + field);
                for (int k = 0; k < 3; k++) own[s][k] = read_file(dir + "/out/" + field + std::to_string(k));
            }
            const size_t n = mosaic[0].size();
            bool sized = n > 0 && mosaic[1].size() == n;
            for (int s = 0; s < 2; s++)
                for (int k = 0; k < 3; k++) sized = sized && own[s][k].size() == n;
            if (!sized) why << "planes of other sizes\n";
            for (size_t i = 0; sized && i + 1 < n; i += 2) {
                for (int k = 0; k < 3; k++) {
                    if (own[0][k].compare(i, 2, "\0\0", 2) == 0 && own[1][k].compare(i, 2, "\0\0", 2) == 0) continue;
                    covered++;
                    wrong += mosaic[0].compare(i, 2, own[0][k], i, 2) != 0 || mosaic[1].compare(i, 2, own[1][k], i, 2) != 0;
                    break;
                }
            }
            std::printf("%s: %ld cells covered, %ld not the first covering granule's own pixel\n", label.c_str(),
                        covered, wrong);
            if (wrong > 0) why << wrong << " of " << covered << " covered cells not the first covering granule's own pixel\n";
            if (covered == 0) why << "no cell covered\n";
            // The mosaic on the pass's own geolocation: nothing farther than a pixel's reach
            // from the pixel it holds (the rows of a pass numbered along it).
            if (onPass && sized && n == size_t(2) * m.width * m.height) {
                for (const char *field : {"Column", "Row"}) {
                    ChildOptions t;
                    t.args = {GRYVANE_SOURCE_DIR "/tests/support/raw_to_geotiff.py", dir + "/out/" + field,
                              std::to_string(m.width), std::to_string(m.height), "<i2", "0",
                              dir + "/out/" + field + ".tif", dir + "/out/" + field + "_values.tif", "1"};
                    const ChildResult c = run_child("/usr/bin/python3", t);
                    if (c.exitStatus != 0) why << "raw_to_geotiff: " << c.out << c.err << "\n";
                }
                ChildOptions o;
                o.args = {GRYVANE_SOURCE_DIR "/tests/support/nearest_reference.py", dir + "/pass_lat.raw",
                          dir + "/pass_lon.raw", std::to_string(middle.columns()), std::to_string(rows),
                          dir + "/out/Column_values.tif", dir + "/out/Row_values.tif", "1", "index"};
                const ChildResult ref = run_child("/usr/bin/python3", o);
                Figures g;
                if (std::sscanf(ref.out.c_str(),
                                "inside=%d nearest=%lf four=%lf empty=%lf ratio=%lf within=%lf far=%lf held=%lf",
                                &g.inside, &g.nearest, &g.four, &g.empty, &g.ratio, &g.within, &g.far, &g.held) != 8)
                    why << "reference: " << ref.out << ref.err << "\n";
                else if (g.held > 0 || g.far > 0)
                    why << g.held << " of the mosaic's cells far from the pixel they hold, " << g.far
                        << " far from every pixel of the pass\n";
                std::printf("%s on the pass: inside %d four %.4f empty %.4f far %.4f held %.4f\n", label.c_str(),
                            g.inside, g.four, g.empty, g.far, g.held);
                // The 1 km mosaics leave a cell or two empty where the rounding of a rim meets
                // the judge's (a few more on maps of 100 000 cells and more): a row of cells
                // lost at the pole made 1 %.
                judge_footprints(label, dir + "/out/Column_values.tif", dir + "/out/Row_values.tif", 10, footprints, why,
                                 0.02, -1, 0.001, 4);
            }
        }
        if (why.str().empty()) {
            std::filesystem::remove_all(dir);
            return true;
        }
        keep_failed(dir, tag);
        ADD_FAILURE() << label << ": pass round the granule at lat " << middle.latitude << " lon "
                      << middle.longitude << (middle.ascending ? " ascending" : " descending") << "\n"
                      << why.str() << "command file:\n" << cmd;
        return false;
    }
};

TEST_P(RandomMosaic, EveryCellIsTheFirstCoveringGranulesOwnPixel) { run_mosaic(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Fixed, RandomMosaic, testing::Range(1u, 9u));

// Passes without the filler, judged by the footprints on the pass: a granule's edge pixel
// where two scans overlap (its cell found only across the scan), on a map that holds the
// whole granule (MERCATOR) and on one that does not (SINUSOIDAL); a pass straight over
// the North Pole on a LINEAR box up to 90, whose top row (the pole itself) stayed empty;
// and a pass by 87 N on LINEAR (610269), where the last row of a scan reaches past the
// first rows of the next one at the swath's edge: a cell there, searched from a pixel in
// the middle of the next scan, was not searched on the scan's edge rows, and the next
// granule took it.
class RandomMosaicByFootprints : public RandomMosaic {};
TEST_P(RandomMosaicByFootprints, NoCellOfAnEarlierGranuleHeldByALaterOne) { run_mosaic(GetParam(), true); }
INSTANTIATE_TEST_SUITE_P(Fixed, RandomMosaicByFootprints, testing::Values(400115u, 400139u, 500466u, 610269u));

// Granules wider than the scan, judged the same way: a pass round the South Pole on a
// sinusoidal (510590), where the first granule's edge pixels just beyond the map's cut
// hold in their footprints the centres of the cells just before it, beside none of the
// granule's filled cells (those lie at the row's other end): the next granule took them.
class RandomWideMosaicByFootprints : public RandomMosaic {};
TEST_P(RandomWideMosaicByFootprints, NoCellOfAnEarlierGranuleHeldByALaterOne) { run_mosaic(GetParam(), true, true); }
INSTANTIATE_TEST_SUITE_P(Fixed, RandomWideMosaicByFootprints, testing::Values(510590u));

}  // namespace

namespace {

class RandomMosaicRange : public RandomMosaic {};

// A descending pass across 180 near 20 N on maps centred on 180 (the granule's pixels were
// smeared over the next one's first rows, which kept half its row 0) and on LINEAR.
TEST_F(RandomMosaicRange, DescendingPassAcross180) {
    const OrbitGranule middle = orbit_granule(20, 180, false);
    for (const char *projection : {"SINUSOIDAL CenterLongitudeTo=180", "LAMBERT CenterLatitudeTo=20 CenterLongitudeTo=180",
                                   "MERCATOR CenterLongitudeTo=180", "LINEAR"}) {
        const Case m = named_case(projection, middle, projection, 0, 40, {{165, 195}}, 300, 400);
        judge_mosaic(std::string("pass on ") + projection, "pass" + std::string(projection).substr(0, 3), middle, m);
    }
}

// Judged on the pass's own geolocation, across the granules' joins: every cell within a
// pixel's reach of the pixel it holds.
TEST_F(RandomMosaicRange, MosaicsOnThePassGeolocation) {
    for (uint32_t seed = 1; seed < 7; seed++) run_mosaic(seed, true);
    const OrbitGranule middle = orbit_granule(20, 180, false);
    const Case m = named_case("LINEAR", middle, "LINEAR", 0, 40, {{165, 195}}, 300, 400);
    judge_mosaic("pass on LINEAR", "passLinear", middle, m, true);
}

// Full-width granules of a pass at 56.6 N on a LINEAR box over their seams: the earlier
// granule's last row took cells of the next granule's first row beyond its own footprint
// (16 % of the cells nearest that row), as each granule's single export spilled them too.
TEST_F(RandomMosaicRange, FullWidthPassOnLinear) {
    const OrbitGranule middle = orbit_granule(56.6, 30, false, 1, 12);
    const std::vector<OrbitGranule> pass = pass_granules(middle, -1, 3);
    double la0, lo0, la1, lo1;
    pass[1].at(-0.5, 0, &la0, &lo0), pass[1].at(-0.5, middle.columns() - 1, &la1, &lo1);
    // Each seam of the middle granule within the box, its whole width.
    const Case m = named_case("fullWidthLinear", middle, "LINEAR", std::min(la0, la1) - 1.3, std::max(la0, la1) + 0.2,
                              {{std::min(lo0, lo1) - 0.5, std::max(lo0, lo1) + 0.5}}, 800, 440);
    judge_mosaic("full-width pass on LINEAR", "fullWidthLinear", middle, m, true);
}

// Passes of granules of the full width, a half or a fifth of it (the other mosaics take a
// tenth), judged on the pass by the footprints: on LINEAR the earlier granule's edge pixels
// reached beyond its footprint over the next granule's first row.
TEST_F(RandomMosaicRange, WidePassesByTheFootprints) {
    for (uint32_t seed : {1u, 2u, 3u, 5u, 7u}) run_mosaic(seed, true, true);
}

// LINEAR boxes up to the North Pole, where a few cells at the swath's first or last
// column, inside the next scan's first row, held the last row of the scan before it (a
// tenth beyond its reach).
TEST_F(RandomMosaicRange, PolarMosaicsOnThePassGeolocation) {
    for (uint32_t seed : {7u, 8u}) run_mosaic(seed, true);
}

// Passes on maps centred on the South Pole whose box a granule reaches past, on the west
// and round the pole on the south: that granule's cells sat a cell off the mosaic's grid
// (its extent's first cell rounded toward the box's edge), a diagonal neighbour of the
// pixel each cell lies on where the cells are far higher than wide.
TEST_F(RandomMosaicRange, GranulesReachingPastTheBoxOfAMap) {
    const OrbitGranule west = orbit_granule(-75.3408, -30.0124, true, 10), south = orbit_granule(-87.3011, 150.4765, true, 10);
    judge_mosaic("pass reaching past the west", "pastWest", west,
                 named_case("pastWest", west, "LAMBERT CenterLatitudeTo=-90 CenterLongitudeTo=60", -88.52507, -60.232033,
                            {{-100.880287, 19.813176}}, 388, 183),
                 true);
    judge_mosaic("pass reaching past the south", "pastSouth", south,
                 named_case("pastSouth", south, "LAMBERT CenterLatitudeTo=-90 CenterLongitudeTo=-120", -90, -67.938436,
                            {{-180, 180}}, 480, 480),
                 true);
}

// Each mosaic of the range is judged both ways: with the default filler by the first
// covering granule, and without it on the pass's geolocation.
TEST_F(RandomMosaicRange, SeedRangeFromTheEnvironment) {
    run_seed_range("GRYVANE_MOSAIC_SEEDS", "mosaics", [this](uint32_t s) {
        // A third of them of wider granules, judged on the pass by the footprints.
        const bool wide = Draw(s ^ 0x3d1du).chance(1.0 / 3);
        return run_mosaic(s) & run_mosaic(s, true) & (!wide || run_mosaic(s, true, true));
    });
}

}  // namespace


namespace {

// Granules of the finer fields: 500 m and 250 m level-1B granules at the full width of the
// scan, with pixels a few times larger or cut to a part of the scan, often by 180 and with
// a pixel centre exactly on it, drawn from seeds of their own with the boxes, projections
// and sizes of the cases above. Their pixel centres are the 1 km ones densified: fine
// column x at 1 km column x / a, fine row m at 1 km line (m + 0.5) / a - 0.5, a fine
// pixels per 1 km pixel. GRYVANE_FINE_SEEDS=FIRST:COUNT runs that range instead.

// Turns `g` so that the centre of fine pixel (m, x), `a` per 1 km pixel, lies exactly on
// `seam`.
void centre_on(OrbitGranule *g, int a, int m, int x, double seam) {
    double la, lo;
    g->turn = 0;
    g->at((m + 0.5) / a - 0.5, double(x) / a, &la, &lo);
    g->seam = seam, g->turn = seam - lo;
}

OrbitGranule draw_fine_granule(Draw &d, int a) {
    const double where = d.uniform(), sign = d.chance(0.5) ? 1 : -1;
    const double lat = where < 0.2 ? 90 * sign : where < 0.3 ? sign * d.uniform(75, 88) : d.uniform(-80, 80);
    const double how = d.uniform();
    const double lon = how < 0.4    ? wrap180(180 + d.uniform(-5, 5))
                       : how < 0.55 ? d.pick({180.0, -180.0})
                                    : d.uniform(-180, 180);
    // The whole scan, pixels a few times larger, or a part of the scan; a few scans (a
    // whole 250 m granule holds 44 million pixels).
    const double width = d.uniform();
    const int reduce = width < 0.7 ? 1 : d.pick({2, 3, 5, 10});
    OrbitGranule g = orbit_granule(lat, lon, d.chance(0.5), reduce, a == 4 ? 3 + d.below(6) : 4 + d.below(10));
    if (width >= 0.35 && width < 0.7) {
        const int n = g.samples();
        g.sampleCount = 12 + d.below(n - 12);
        g.firstSample = d.below(n - g.sampleCount + 1);
    }
    // The middle of the granule or a pixel of its middle line exactly on the date line.
    if (d.chance(0.35)) {
        const int x = d.chance(0.5) ? a * g.columns() / 2 : d.below(a * g.columns());
        centre_on(&g, a, a * g.rows() / 2, x, d.pick({180.0, -180.0}));
    }
    return g;
}

Case draw_fine_case(uint32_t seed, std::vector<float> *lat, std::vector<float> *lon) {
    Draw d(uint64_t(seed) + 0xF1AE000000000000ull);
    Case c;
    c.name = "fine" + std::to_string(seed);
    c.fine = true;
    for (;;) {
        c.quarter = d.chance(0.5);
        const int a = c.quarter ? 4 : 2;
        c.g = draw_fine_granule(d, a);
        c.g.fill(lat, lon, a);
        if (draw_geometry(d, &c, *lat, *lon)) return c;
    }
}

// A fine case of its own: `g`'s 500 m (a = 2) or 250 m (a = 4) field.
Case fine_case(const std::string &name, const OrbitGranule &g, int a, const std::string &projection, double latMin,
               double latMax, std::vector<std::pair<double, double>> writings, int width, int height) {
    Case c = named_case(name, g, projection, latMin, latMax, std::move(writings), width, height);
    c.fine = true, c.quarter = a == 4;
    return c;
}

class FinePlacement : public RandomPlacement {
protected:
    bool run_fine(uint32_t seed) {
        std::vector<float> lat, lon;
        if (run_case(draw_fine_case(seed, &lat, &lon), lat, lon)) return true;
        std::printf("(GRYVANE_FINE_SEEDS=%u:1 draws fine%u again)\n", seed, seed);
        return false;
    }
    bool run_fine(const Case &c) {
        std::vector<float> lat, lon;
        c.g.fill(&lat, &lon, c.quarter ? 4 : 2);
        return run_case(c, lat, lon);
    }
};

class RandomFinePlacement : public FinePlacement, public testing::WithParamInterface<uint32_t> {};

TEST_P(RandomFinePlacement, EveryCellOnItsNearestPixels) {
    if (GetParam() % unsigned(sanitized_sample_step())) GTEST_SKIP() << "sampled out under the sanitizers";
    run_fine(GetParam());
}

// Beside the range: the last column of a 500 m granule ending at 180 on a UTM box, the
// first two columns of 250 m cuts whose scans stand sideways of each other, and cells on the
// seam of two overlapping 250 m scans whose holder lies columns beside the nearest centre of
// the other scan (in the middle of the scan, by a cut's first and last columns).
INSTANTIATE_TEST_SUITE_P(Fixed, RandomFinePlacement,
                         testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u,
                                         19u, 20u, 21u, 22u, 23u, 24u, 400030u, 400035u, 400118u, 410009u, 410073u,
                                         410158u));

class RandomFineRange : public FinePlacement {};

TEST_F(RandomFineRange, SeedRangeFromTheEnvironment) {
    run_seed_range("GRYVANE_FINE_SEEDS", "fine cases", [this](uint32_t s) { return run_fine(s); });
}

// The footprint of `g`'s pixels at `a` per 1 km pixel and a little round it, in cells
// about a fine pixel large.
Case fine_footprint_case(const std::string &name, const OrbitGranule &g, int a, const std::string &projection) {
    std::vector<float> lat, lon;
    g.fill(&lat, &lon, a);
    double la, middle;
    g.at(g.rows() / 2, g.columns() / 2, &la, &middle);
    const Footprint f = footprint_of(lat, lon, middle);
    const double km = g.reduce * 1.0 / a, across = (f.east - f.west + 0.2) * 111 * std::cos(la * M_PI / 180);
    return fine_case(name, g, a, projection, f.latMin - 0.1, f.latMax + 0.1, {{f.west - 0.1, f.east + 0.1}},
                     std::clamp(int(across / km), 30, 800), std::clamp(int((f.latMax - f.latMin + 0.2) * 111 / km), 30, 800));
}

// 500 m and 250 m granules narrower than the scan: 250 of its 1 km columns, or pixels five
// times larger. Their 1 km positions were stretched over the finer pixels as a grid of tie
// points, which put the pixels up to one and a half pixels off across the line (a tenth
// of the cells on the nearest pixel, 0.36-0.37 on one of the four nearest).
TEST_F(FinePlacement, GranulesNarrowerThanTheScan) {
    OrbitGranule cut = orbit_granule(20, 30, false, 1, 6);
    cut.firstSample = 552, cut.sampleCount = 250;
    const OrbitGranule reduced = orbit_granule(20, 30, false, 5, 6);
    for (int a : {2, 4})
        for (const OrbitGranule *g : {(const OrbitGranule *)&cut, &reduced})
            for (const char *projection : {"LINEAR", "LAMBERT CenterLatitudeTo=20 CenterLongitudeTo=30"}) {
                const std::string name = std::string(g == &cut ? "cut" : "reduced") + std::to_string(a) +
                                         std::string(projection).substr(0, 3);
                run_fine(fine_footprint_case(name, *g, a, projection));
            }
}

// Descending granules whose middle pixel lies exactly on 180, at 20 S and 60 N, at the
// full width and cut to 250 columns, on LINEAR and on a SINUSOIDAL centred on 180, each box
// written either side of 180. Cut to 250 columns, their longitudes were stretched over the
// finer pixels across the date line: cells were written over the whole box, pixels up to
// 200 km from their cells.
struct OnTheDateLine {
    int a;
    bool cut;
};
class FineCentresOnTheDateLine : public FinePlacement, public testing::WithParamInterface<OnTheDateLine> {};

TEST_P(FineCentresOnTheDateLine, AreNotSmeared) {
    const int a = GetParam().a;
    for (double lat : {-20.0, 60.0}) {
        OrbitGranule g = orbit_granule(lat, 180, false, 1, 6);
        if (GetParam().cut) g.firstSample = 552, g.sampleCount = 250;
        centre_on(&g, a, a * g.rows() / 2, a * g.columns() / 2, 180);
        const std::pair<double, double> east{179, 181}, west{-181, -179};
        for (const char *projection : {"LINEAR", "SINUSOIDAL CenterLongitudeTo=180"}) {
            const std::string name = std::string(projection).substr(0, 3) + std::to_string(int(lat)) + "_" +
                                     std::to_string(a) + (GetParam().cut ? "cut" : "full");
            run_fine(fine_case(name, g, a, projection, lat - 1, lat + 1, {east, west}, 600, 600));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, FineCentresOnTheDateLine,
                         testing::Values(OnTheDateLine{2, true}, OnTheDateLine{4, true}, OnTheDateLine{2, false},
                                         OnTheDateLine{4, false}),
                         [](const testing::TestParamInfo<OnTheDateLine> &i) {
                             return std::string(i.param.a == 2 ? "HalfKm" : "QuarterKm") + (i.param.cut ? "Cut" : "Full");
                         });

}  // namespace

namespace {

// Mosaics of the finer fields: three consecutive 500 m or 250 m level-1B granules of a pass,
// each with its 1 km geolocation, at the full width of the scan, with pixels a few times
// larger or cut to a part of the scan, in one data-set mosaic on LINEAR or a map, its box
// round the pass, across a seam the whole width of the swath or narrow on a seam. Judged on
// each granule's fine centres by the footprints: no cell outside the footprint of the
// granule it holds, none of an earlier granule's footprint taken by a later one, the cells
// inside a footprint filled. GRYVANE_FINE_MOSAIC_SEEDS=FIRST:COUNT runs that range instead.
class RandomFineMosaic : public FinePlacement, public testing::WithParamInterface<uint32_t> {
protected:
    bool run_fine_mosaic(uint32_t seed) {
        // Seeds next to each other draw the same stream one value apart from the generator
        // as seeded: the seed is mixed first, so that they draw apart.
        Draw mix(uint64_t(seed) + 0x5EA3000000000000ull);
        Draw d(uint64_t(mix.uniform() * 9007199254740992.0));
        const int a = d.chance(0.5) ? 4 : 2;
        const OrbitGranule middle = draw_fine_granule(d, a);
        const std::vector<OrbitGranule> pass = pass_granules(middle, -1, 3);
        Case m;
        m.name = "fineMosaic" + std::to_string(seed);
        m.g = middle, m.fine = true, m.quarter = a == 4;
        // The box: round the middle granule into its neighbours, the whole width of the
        // swath over a seam, or narrow on a seam.
        std::vector<float> lat, lon;
        const int seam = 1 + d.below(2);  // the first row of pass[seam]
        const double box = d.uniform();
        double margin = d.uniform(0.05, 0.6);
        if (box < 0.3) {
            middle.fill(&lat, &lon);
            m.form = "pass";
            margin = d.uniform(0.1, 1.5);
        } else {
            const double x = d.uniform(0, middle.columns() - 1);
            for (int k = 0, n = box < 0.65 ? 41 : 1; k < n; k++) {
                double la, lo;
                pass[size_t(seam)].at(-0.5, n > 1 ? (middle.columns() - 1) * k / 40.0 : x, &la, &lo);
                lat.push_back(float(la)), lon.push_back(float(lo));
            }
            m.form = box < 0.65 ? "acrossSeam" : "onSeam";
        }
        double la, centre;
        middle.at(middle.rows() / 2, middle.columns() / 2, &la, &centre);
        const Footprint f = footprint_of(lat, lon, lon.size() > 1 ? centre : lon[0]);
        m.latMin = std::max(-90.0, f.latMin - margin), m.latMax = std::min(90.0, f.latMax + margin);
        const double across = std::min(60.0, margin / std::max(0.05, std::cos(f.latMax * M_PI / 180)));
        bool pole = f.pole || m.latMax == 90 || m.latMin == -90;
        const double w = pole ? -180 : std::remainder(f.west - across, 360.0);
        const double e = pole ? 180 : w + std::min(360.0, f.east - f.west + 2 * across);
        const std::vector<std::pair<double, double>> ways = writings_of(w, e);
        m.writings = {ways[size_t(d.below(int(ways.size())))]};
        draw_projection(d, f, &m);
        return judge_fine_mosaic(m, pass, a);
    }

    bool judge_fine_mosaic(const Case &m, const std::vector<OrbitGranule> &pass, int a) {
        const std::string dir = test_root() + "/" + m.name, kind = a == 4 ? "MOD02QKM" : "MOD02HKM";
        const std::string set = a == 4 ? "EV_250_RefSB" : "EV_500_RefSB";
        make_dirs(dir + "/out");
        std::vector<std::string> footprints;  // each granule's fine centres for the footprint judge
        int first = 0;
        for (size_t k = 0; k < pass.size(); k++) {
            LatticeGranuleOptions o = orbit_level1b_options(pass[k], "A2003001.12" + std::to_string(k) + "0.005");
            o.withHalfKm = a == 2, o.withQuarterKm = a == 4;
            // Band 2 numbers the rows along the pass.
            o.fineValue = [first](int band, int r, int c) { return uint16_t(band == 0 ? c + 1 : first + r + 1); };
            write_lattice_granule(dir, o);
            std::vector<float> lat, lon;
            pass[k].fill(&lat, &lon, a);
            const std::string name = dir + "/g" + std::to_string(k);
            write_file(name + "_lat.raw", std::string((const char *)lat.data(), lat.size() * 4));
            write_file(name + "_lon.raw", std::string((const char *)lon.data(), lon.size() * 4));
            const int W = a * pass[k].columns(), H = a * pass[k].rows();
            footprints.push_back(name + "_lat.raw:" + name + "_lon.raw:" + std::to_string(W) + ":" + std::to_string(H) +
                                 ":" + std::to_string(first));
            first += H;
        }
        std::string cmd = mosaic_start(m, dir);
        for (const char *field : {"Column", "Row"})
            cmd += "SET_INPUT_HDF_FILE " + dir + "/" + kind + ".A2003001.*.hdf\nCREATE_MODIS_SDS_MOSAIC FileName=" + field +
                   " ClearFile=YES BottomPixelFiller=-1 SDSName=\"" + set + "\" Index=" +
                   (field[0] == 'C' ? "1" : "2") + ",h,w Scaling=NONE CreateGEOTIFF=YES\n";
        std::printf("%s\n", m.text().c_str());
        const ChildResult r = run_file(cmd);
        std::ostringstream why;
        if (r.exitStatus != 0) why << "status " << r.exitStatus << ": " << r.out << r.err << "\n";
        // A mosaic of a band is named after it.
        for (const char *field : {"Column_1", "Row_2"}) {
            if (r.exitStatus != 0) break;
            ChildOptions t;
            t.args = {GRYVANE_SOURCE_DIR "/tests/support/raw_to_geotiff.py", dir + "/out/" + field,
                      std::to_string(m.width), std::to_string(m.height), "<i2", "0", dir + "/out/" + field + ".tif",
                      dir + "/out/" + field + "_values.tif", "1"};
            const ChildResult c = run_child("/usr/bin/python3", t);
            if (c.exitStatus != 0) why << "raw_to_geotiff: " << c.out << c.err << "\n";
        }
        if (why.str().empty()) {
            // The program densifies the 1 km centres, the judge takes the fine ones from the
            // orbit: the edges of single fine exports.
            const long filled = judge_footprints(m.label(), dir + "/out/Column_1_values.tif", dir + "/out/Row_2_values.tif",
                                                 10 * a, footprints, why, 0.15, 0.4);
            if (filled == 0) why << "no cell filled\n";
        }
        if (why.str().empty()) {
            std::filesystem::remove_all(dir);
            return true;
        }
        keep_failed(dir, m.name);
        ADD_FAILURE() << m.text() << " (" << pass.size() << " granules of a pass)\n"
                      << why.str() << "command file:\n" << cmd;
        return false;
    }
};

TEST_P(RandomFineMosaic, EveryCellInTheFootprintOfItsGranule) {
    if (GetParam() % unsigned(sanitized_sample_step())) GTEST_SKIP() << "sampled out under the sanitizers";
    if (!run_fine_mosaic(GetParam())) std::printf("(GRYVANE_FINE_MOSAIC_SEEDS=%u:1 draws it again)\n", GetParam());
}

// The fixed seeds: 500 m and 250 m, reduced and cut, over a pole, across 180, a box round
// the pass, across a seam and on it; among them a narrow UTM box on a seam of 500 m
// granules far from their middle (4: the first granule misses the box, and the mosaic was
// built on the UTM zone of a granule's middle while its georeferencing named the box's,
// 39 % of the cells outside their granule's footprint); and narrow boxes on a seam whose
// map rectangle reaches a granule that misses the box itself (30: 250 m on a polar
// azimuthal at 58 N, 186: 500 m on a sinusoidal at 81 N), which the mosaic left out: its
// cells beyond the box stayed empty (9 %) or went to the next granule (1.2 %); and a LINEAR
// box across 180 whose edge the swath's edge crosses where two granules' scans overlap (123:
// 250 m pixels ten times as large), where the first granule's grid ended at its 1 km
// corners, short of its fine pixels' reach, and the next granule took the cells between;
// and a sinusoidal's cut at 86 N, cells many times as large as the pixels (145), where the
// first granule's rim held the middle of a cell beside none of its filled ones, which the
// next granule then took; and a pass over the South Pole on a sinusoidal centred on 180
// (195), whose cells span scores of the granule's rows: a cell searched in vain from one
// filled neighbour's pixel was not searched again from the next one's (0.2 % of the cells
// inside a footprint empty, holes among them); and a narrow UTM box on a seam at 72 N that
// the first granule misses (230), whose rectangle was drawn on the zone of that granule's
// middle, not the box's: the granule seemed to reach the map, held no cell of it, and
// the mosaic ended with "no valid data" and status 1; and passes over the North Pole of
// 250 m granules with pixels ten times as large, on LINEAR (358) and on an azimuthal
// centred on the pole (447), whose swath's last fine columns lie beyond the last 1 km
// column: continued as numbers there, latitudes and longitudes bent the fine positions
// away from the scan by a third of a pixel, and the granule's box, not widened to the
// fine pixels near a pole, ended short of its edge pixels: cells inside the first
// granule's footprint went to the next one; and a box on a seam at 88 S smaller than a
// 1 km pixel of a 250 m pass with pixels five times as large (568), whose 1 km centres
// all lie beside it while the fine pixels cover it whole: the mosaic said the box holds
// no data of the 3 granules and ended with status 1.
INSTANTIATE_TEST_SUITE_P(Fixed, RandomFineMosaic,
                         testing::Values(2u, 3u, 4u, 6u, 7u, 8u, 30u, 123u, 145u, 186u, 195u, 230u, 358u, 447u, 568u));

class RandomFineMosaicRange : public RandomFineMosaic {};

TEST_F(RandomFineMosaicRange, SeedRangeFromTheEnvironment) {
    run_seed_range("GRYVANE_FINE_MOSAIC_SEEDS", "fine mosaics", [this](uint32_t s) { return run_fine_mosaic(s); });
}

}  // namespace
