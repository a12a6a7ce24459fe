// Where reprojected swath pixels land: synthetic swaths export their own Latitude and
// Longitude through the real program, and every output pixel is judged against the source
// pixel nearest to its centre (GDAL/PROJ for the GeoTIFF's georeferencing, a k-d tree over
// the source geolocation by great-circle distance).
#include "batch_fixture.h"
#include "support/modis_fixtures.h"

#include <cmath>
#include <cstdio>
#include <sstream>

using namespace gryvane_test;

namespace {

struct Swath {
    const char *name;
    GreatCircleSwath model;
    void centre(int r, int c, float *la, float *lo) const {
        double a, b;
        model.at(r, c, &a, &b);
        *la = float(a), *lo = float(b);
    }
};

// The box of the swath's centres, continued across the date line; a swath around a pole
// takes every longitude up to the pole.
struct Box {
    double lonMin = 1e9, lonMax = -1e9, latMin = 1e9, latMax = -1e9;
};
Box box_of(const std::vector<float> &lat, const std::vector<float> &lon, bool pole) {
    Box b, shifted;
    for (size_t i = 0; i < lat.size(); i++) {
        if (lat[i] == -999.0f) continue;
        b.latMin = std::min(b.latMin, (double)lat[i]), b.latMax = std::max(b.latMax, (double)lat[i]);
        b.lonMin = std::min(b.lonMin, (double)lon[i]), b.lonMax = std::max(b.lonMax, (double)lon[i]);
        const double l = lon[i] < 0 ? lon[i] + 360.0 : lon[i];
        shifted.lonMin = std::min(shifted.lonMin, l), shifted.lonMax = std::max(shifted.lonMax, l);
    }
    if (pole) b.lonMin = -180, b.lonMax = 180, b.latMax = 90;
    else if (b.lonMax - b.lonMin > 180) b.lonMin = shifted.lonMin, b.lonMax = shifted.lonMax;
    return b;
}

struct Figures {
    int inside = 0;
    double nearest = 0, four = 0, empty = 1, ratio = 0;
};

class SwathPlacement : public BatchChild {
protected:
    // Writes the swath with a few missing positions at its start (as a granule that
    // begins mid-scan) and the raw centres the reference reads.
    std::string write_swath(const Swath &s, Box *box) {
        std::vector<float> lat((size_t)s.model.columns * s.model.rows), lon(lat.size());
        for (int r = 0; r < s.model.rows; r++)
            for (int c = 0; c < s.model.columns; c++) {
                const size_t i = (size_t)r * s.model.columns + c;
                s.centre(r, c, &lat[i], &lon[i]);
                if (r < 2 && c < s.model.columns / 4) lat[i] = lon[i] = -999.0f;
            }
        *box = box_of(lat, lon, s.model.lat > 80);
        const std::string dir = test_root() + "/" + s.name;
        make_dirs(dir + "/out");
        write_file(dir + "/lat.raw", std::string((const char *)lat.data(), lat.size() * 4));
        write_file(dir + "/lon.raw", std::string((const char *)lon.data(), lon.size() * 4));
        auto grid = [&](const char *name, const std::vector<float> &v) {
            return float_grid(name, s.model.rows, s.model.columns, [&](int r, int c) { return v[(size_t)r * s.model.columns + c]; });
        };
        HdfDataSet la = grid("Latitude", lat), lo = grid("Longitude", lon);
        for (HdfDataSet *d : {&la, &lo})
            d->attributes.push_back(number_attribute<float>("_FillValue", DFNT_FLOAT32, {-999.0f}));
        write_sds_file(dir + "/swath.hdf", {la, lo});
        return dir;
    }

    // Exports both data sets onto `projection` and judges the result.
    Figures judge(const Swath &s, const std::string &dir, const Box &b, const std::string &projection,
                  int size) {
        const std::string out = dir + "/out/" + projection;
        char box[256];
        std::snprintf(box, sizeof box,
                      " LatitudeMinTo=%.4f LatitudeMaxTo=%.4f LongitudeMinTo=%.4f LongitudeMaxTo=%.4f",
                      b.latMin, b.latMax, b.lonMin, b.lonMax);
        std::string cmd = "SET_OUTPUT_DIRECTORY " + dir + "/out\nSET_INPUT_HDF_FILE " + dir +
                          "/swath.hdf\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=" + projection + box +
                          " WidthTo=" + std::to_string(size) + " HeightTo=" + std::to_string(size) + "\n";
        for (const char *set : {"Latitude", "Longitude"})
            cmd += std::string("SELECT_SDS SDSName=\"") + set + "\"\nEXPORT_MODIS_GEOTIFF_SDS FileName=" +
                   projection + "_" + set + ".tif IntScale=10000\n";
        ChildResult r = run_file(cmd);
        EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
        ChildOptions o;
        o.args = {GRYVANE_SOURCE_DIR "/tests/support/nearest_reference.py", dir + "/lat.raw",
                  dir + "/lon.raw", std::to_string(s.model.columns), std::to_string(s.model.rows),
                  out + "_Latitude.tif", out + "_Longitude.tif", "10000"};
        const ChildResult ref = run_child("/usr/bin/python3", o);
        Figures f;
        const int got = std::sscanf(ref.out.c_str(), "inside=%d nearest=%lf four=%lf empty=%lf ratio=%lf",
                                    &f.inside, &f.nearest, &f.four, &f.empty, &f.ratio);
        EXPECT_EQ(got, 5) << ref.out << ref.err << " status " << ref.exitStatus << " signal " << ref.termSignal << (ref.timedOut ? " timed out" : "");
        return f;
    }
};

class SwathPlacementOf : public SwathPlacement, public testing::WithParamInterface<Swath> {};

TEST_P(SwathPlacementOf, EveryPixelHoldsTheNearestSourcePixel) {
    const Swath &s = GetParam();
    Box box;
    const std::string dir = write_swath(s, &box);
    const bool polar = s.model.lat > 75;
    for (const char *projection : {"LINEAR", "LAMBERT", polar ? "AZIMUTHAL" : nullptr}) {
        if (!projection) continue;
        // About one output pixel per source pixel.
        const int size = std::string(projection) == "LINEAR" && polar ? 400 : 200;
        const Figures f = judge(s, dir, box, projection, size);
        SCOPED_TRACE(std::string(s.name) + " " + projection);
        EXPECT_GT(f.inside, 1000);
        EXPECT_GE(f.nearest, 0.95);
        EXPECT_GE(f.four, 0.99);
        EXPECT_LE(f.empty, 0.01);
        std::printf("%s %s: inside %d nearest %.4f four %.4f empty %.4f\n", s.name, projection, f.inside,
                    f.nearest, f.four, f.empty);
    }
}

// A polar swath whose rows run east-west near 80 N, one in middle latitudes, at 10 km
// and at 1 km; one across the date line at both spacings, one over the pole itself, and
// two whose scans overlap toward the swath's edges (bow-tie), one of them descending.
INSTANTIATE_TEST_SUITE_P(Swaths, SwathPlacementOf,
                         testing::Values(Swath{"polar10km", {80.0, 60.0, 90.0, 10.0, 100, 120}},
                                         Swath{"midlatitude10km", {40.0, 10.0, 192.0, 10.0, 100, 120}},
                                         Swath{"polar1km", {80.0, 30.0, 270.0, 1.0, 150, 180}},
                                         Swath{"midlatitude1km", {40.0, 10.0, 12.0, 1.0, 150, 180}},
                                         Swath{"dateline10km", {50.0, 179.0, 200.0, 10.0, 100, 120}},
                                         Swath{"dateline1km", {50.0, 180.0, 12.0, 1.0, 150, 180}},
                                         Swath{"pole10km", {89.5, 30.0, 0.0, 10.0, 100, 120}},
                                         Swath{"bowtie1km", {40.0, 10.0, 12.0, 1.0, 150, 180, 10, 0.8}},
                                         Swath{"bowtie10km", {62.0, -40.0, 170.0, 10.0, 100, 120, 10, 1.0}}),
                         [](const testing::TestParamInfo<Swath> &i) { return std::string(i.param.name); });

}  // namespace
