// Where reprojected swath pixels land: synthetic swaths export their own Latitude and
// Longitude through the real program, and every output pixel is judged against the source
// pixel nearest to its centre (GDAL/PROJ for the GeoTIFF's georeferencing, a k-d tree over
// the source geolocation by great-circle distance).
#include "batch_fixture.h"
#include "support/modis_fixtures.h"
#include "support/tiff_pixels.h"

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
    double nearest = 0, four = 0, empty = 1, ratio = 0, within = 0;
};

// The nearest-source-pixel reference over a pair of raw geolocation planes against the
// Latitude/Longitude GeoTIFFs of an export; a failure to run it is reported under `label`.
Figures nearest_figures(const std::string &latRaw, const std::string &lonRaw, int columns, int rows,
                        const std::string &latTif, const std::string &lonTif, const std::string &label) {
    ChildOptions o;
    o.args = {GRYVANE_SOURCE_DIR "/tests/support/nearest_reference.py", latRaw, lonRaw, std::to_string(columns),
              std::to_string(rows), latTif, lonTif, "10000"};
    const ChildResult ref = run_child("/usr/bin/python3", o);
    Figures f;
    if (std::sscanf(ref.out.c_str(), "inside=%d nearest=%lf four=%lf empty=%lf", &f.inside, &f.nearest, &f.four,
                    &f.empty) != 4) {
        ADD_FAILURE() << label << ": " << ref.out << ref.err;
        return Figures{};
    }
    std::printf("%s: inside %d nearest %.4f four %.4f empty %.4f\n", label.c_str(), f.inside, f.nearest, f.four,
                f.empty);
    return f;
}

class SwathPlacement : public BatchChild {
protected:
    // A granule along `model` whose finer bands hold each pixel's column + 1 (band 1) and
    // row + 1 (band 2).
    static LatticeGranuleOptions indexed_granule(const GreatCircleSwath &model) {
        LatticeGranuleOptions o;
        o.rows = model.rows, o.columns = model.columns;
        o.withAngleGrids = false;
        o.position = [model](int r, int c, float *la, float *lo) {
            double x, y;
            model.at(r, c, &x, &y);
            *la = float(x), *lo = float(y);
        };
        o.fineValue = [](int band, int r, int c) { return uint16_t(band == 0 ? c + 1 : r + 1); };
        return o;
    }

    // Centres of the pixels of a granule with a x a pixels per 1 km pixel, as the
    // densification samples the 1 km centres: column x at 1 km column x / a, row m at 1 km
    // row (m + 0.5) / a - 0.5. Written raw as `tag`lat.raw and `tag`lon.raw.
    static void fine_centres(const GreatCircleSwath &model, int a, const std::string &tag,
                             std::vector<float> *lat, std::vector<float> *lon) {
        const int W = a * model.columns, H = a * model.rows;
        lat->assign((size_t)W * H, 0), lon->assign(lat->size(), 0);
        for (int m = 0; m < H; m++)
            for (int x = 0; x < W; x++) {
                double la, lo;
                model.at((m + 0.5) / a - 0.5, double(x) / a, &la, &lo);
                (*lat)[(size_t)m * W + x] = float(la), (*lon)[(size_t)m * W + x] = float(lo);
            }
        write_file(tag + "lat.raw", std::string((const char *)lat->data(), lat->size() * 4));
        write_file(tag + "lon.raw", std::string((const char *)lon->data(), lon->size() * 4));
    }

    // The reference's figures for two exported images over the centres of fine_centres:
    // index images (scale 1) or the source's own Latitude and Longitude.
    static Figures reference(const std::string &tag, int W, int H, const std::string &first,
                             const std::string &second, bool index) {
        ChildOptions ro;
        ro.args = {GRYVANE_SOURCE_DIR "/tests/support/nearest_reference.py", tag + "lat.raw",
                   tag + "lon.raw", std::to_string(W), std::to_string(H), first, second,
                   index ? "1" : "10000"};
        if (index) ro.args.push_back("index");
        const ChildResult ref = run_child("/usr/bin/python3", ro);
        Figures f;
        const int got = std::sscanf(ref.out.c_str(), "inside=%d nearest=%lf four=%lf empty=%lf ratio=%lf within=%lf",
                                    &f.inside, &f.nearest, &f.four, &f.empty, &f.ratio, &f.within);
        EXPECT_EQ(got, 6) << ref.out << ref.err;
        return f;
    }

    // Writes the swath with a few missing positions at its start (as a granule that
    // begins mid-scan) and the raw centres the reference reads.
    std::string write_swath(const Swath &s, Box *box, bool withFine = false) {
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
        std::vector<HdfDataSet> sets = {la, lo};
        // Twice as fine as the positions, each pixel holding 1000 x row + column.
        if (withFine) {
            HdfDataSet fine = data_set("Fine", DFNT_INT32, {2 * s.model.rows, 2 * s.model.columns});
            std::vector<int32_t> v;
            for (int r = 0; r < 2 * s.model.rows; r++)
                for (int c = 0; c < 2 * s.model.columns; c++) v.push_back(1000 * r + c);
            fine.values = bytes_of(v);
            sets.push_back(fine);
        }
        write_sds_file(dir + "/swath.hdf", sets);
        return dir;
    }

    // Exports both data sets onto `projection` and judges the result.
    Figures judge(const Swath &s, const std::string &dir, const Box &b, const std::string &projection,
                  int size, const std::string &extra = "") {
        const std::string out = dir + "/out/" + projection;
        char box[256];
        std::snprintf(box, sizeof box,
                      " LatitudeMinTo=%.4f LatitudeMaxTo=%.4f LongitudeMinTo=%.4f LongitudeMaxTo=%.4f",
                      b.latMin, b.latMax, b.lonMin, b.lonMax);
        std::string cmd = "SET_OUTPUT_DIRECTORY " + dir + "/out\nSET_INPUT_HDF_FILE " + dir +
                          "/swath.hdf\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=" + projection + box +
                          " WidthTo=" + std::to_string(size) + " HeightTo=" + std::to_string(size) + extra + "\n";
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

// 500 m and 250 m granules whose 1 km geolocation is wider than 999 columns (as every real
// one): band 1 holds each pixel's column + 1, band 2 its row + 1, and each output pixel
// must name the finer pixel nearest to its centre. Those centres follow the
// densification's sampling of the 1 km centres: fine column x at 1 km column x / a, fine
// row m at 1 km row (m + 0.5) / a - 0.5, a finer pixels per 1 km pixel.
struct FineCase {
    int a;  // finer pixels per 1 km pixel
    const char *projection;
};
class FinePlacement : public SwathPlacement, public testing::WithParamInterface<FineCase> {};

TEST_P(FinePlacement, PixelsOfAWideGranuleLandNearestToTheirCentres) {
    const GreatCircleSwath model{40.0, 10.0, 0.0, 1.0, 1000, 20};
    const int a = GetParam().a;
    const std::string projection = GetParam().projection;
    LatticeGranuleOptions o = indexed_granule(model);
    // The 250 m granule comes without its 500 m companion: its positions are MOD03's.
    o.withHalfKm = a == 2, o.withQuarterKm = true;
    const std::string dir = test_root() + "/fine";
    make_dirs(dir + "/out");
    const LatticeGranule g = write_lattice_granule(dir, o);

    const int W = a * model.columns, H = a * model.rows;
    std::vector<float> lat, lon;
    fine_centres(model, a, dir + "/", &lat, &lon);
    // The middle of the swath only at 250 m, to stay small; square output pixels about as
    // large as the data's.
    Box b = box_of(lat, lon, false);
    const double cut = (b.lonMax - b.lonMin) * (1 - 2.0 / a) / 2;
    b.lonMin += cut, b.lonMax -= cut;
    const int width = 1800,
              height = int(width * (b.latMax - b.latMin) / (b.lonMax - b.lonMin) / std::cos(40 * M_PI / 180)) + 1;
    char box[256];
    std::snprintf(box, sizeof box,
                  " LatitudeMinTo=%.4f LatitudeMaxTo=%.4f LongitudeMinTo=%.4f LongitudeMaxTo=%.4f",
                  b.latMin, b.latMax, b.lonMin, b.lonMax);
    std::string cmd = "SET_OUTPUT_DIRECTORY " + dir + "/out\nSET_INPUT_HDF_FILE " +
                      (a == 2 ? g.halfKm : g.quarterKm) + "\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=" +
                      projection + box + " WidthTo=" + std::to_string(width) +
                      " HeightTo=" + std::to_string(height) + "\nSELECT_SDS SDSName=\"" +
                      (a == 2 ? "EV_500_RefSB" : "EV_250_RefSB") + "\"\n";
    for (const char *band : {"1", "2"})
        cmd += std::string("EXPORT_MODIS_GEOTIFF_SDS FileName=band") + band + ".tif Index=" + band +
               ",h,w IntScale=1 Scaling=NONE\n";
    const ChildResult r = run_file(cmd);
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    const Figures f = reference(dir + "/", W, H, dir + "/out/band1.tif", dir + "/out/band2.tif", true);
    const double within = f.within;
    std::printf("%d per 1 km, %s: inside %d nearest %.4f within one pixel %.4f empty %.4f\n", a,
                projection.c_str(), f.inside, f.nearest, within, f.empty);
    EXPECT_GT(f.inside, 20000);
    EXPECT_GE(f.nearest, 0.95);
    EXPECT_GE(within, 0.99);
    EXPECT_LE(f.empty, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, FinePlacement,
                         testing::Values(FineCase{2, "LINEAR"}, FineCase{2, "LAMBERT"}, FineCase{4, "LINEAR"}),
                         [](const testing::TestParamInfo<FineCase> &i) {
                             return std::string(i.param.a == 2 ? "HalfKm" : "QuarterKm") + i.param.projection;
                         });

// A 500 m granule whose named geolocation file's positions cannot be read falls back on
// the granule's own 1 km pixel centres. Exported at 500 m (band 1 the column + 1, band 2
// the row + 1) and at the centres' own resolution (its own Latitude and Longitude), every
// output pixel must still take the source pixel nearest to its centre.
TEST_F(SwathPlacement, GranuleOwnCentresPlaceEveryResolution) {
    const GreatCircleSwath model{40.0, 10.0, 0.0, 1.0, 1000, 20};
    LatticeGranuleOptions o = indexed_granule(model);
    o.withHalfKm = true;
    const std::string dir = test_root() + "/own";
    make_dirs(dir + "/out");
    const LatticeGranule g = write_lattice_granule(dir, o);
    auto at = [&](double r, double c) {
        double la, lo;
        model.at(r, c, &la, &lo);
        return std::make_pair(float(la), float(lo));
    };
    // The geolocation file named for the run: its positions, at the granule's data set
    // numbers, do not match (the Longitude lacks a row).
    const std::string broken = dir + "/broken.hdf";
    auto latitude = [&](int r, int c) { return at(r, c).first; };
    write_sds_file(broken, {float_grid("Height", model.rows, model.columns, latitude),
                            float_grid("Range", model.rows, model.columns, latitude),
                            float_grid("Latitude", model.rows, model.columns, latitude),
                            float_grid("Longitude", model.rows - 1, model.columns,
                                       [&](int r, int c) { return at(r, c).second; })});

    struct Case {
        int a;  // source pixels per 1 km pixel
        const char *projection;
    };
    for (const Case k : {Case{2, "LINEAR"}, Case{2, "LAMBERT"}, Case{1, "LINEAR"}, Case{1, "LAMBERT"}}) {
        SCOPED_TRACE(std::to_string(k.a) + " " + k.projection);
        const int a = k.a, W = a * model.columns, H = a * model.rows;
        const std::string tag = dir + "/out/" + std::to_string(a) + k.projection;
        std::vector<float> lat, lon;
        fine_centres(model, a, tag, &lat, &lon);
        // The middle of the swath, square output pixels about as large as the data's.
        Box b = box_of(lat, lon, false);
        const double cut = (b.lonMax - b.lonMin) * 0.4;
        b.lonMin += cut, b.lonMax -= cut;
        const int width = W / 5,
                  height = int(width * (b.latMax - b.latMin) / (b.lonMax - b.lonMin) / std::cos(40 * M_PI / 180)) + 1;
        char box[256];
        std::snprintf(box, sizeof box,
                      " LatitudeMinTo=%.4f LatitudeMaxTo=%.4f LongitudeMinTo=%.4f LongitudeMaxTo=%.4f",
                      b.latMin, b.latMax, b.lonMin, b.lonMax);
        std::string cmd = "SET_OUTPUT_DIRECTORY " + dir + "/out\nSET_GEOMETRY_FILE " + broken +
                          "\nSET_INPUT_HDF_FILE " + g.halfKm + "\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=" + k.projection + box +
                          " WidthTo=" + std::to_string(width) + " HeightTo=" + std::to_string(height) + "\n";
        std::string first, second;
        if (a == 2) {
            cmd += "SELECT_SDS SDSName=\"EV_500_RefSB\"\n";
            for (const char *band : {"1", "2"})
                cmd += std::string("EXPORT_MODIS_GEOTIFF_SDS FileName=") + std::to_string(a) + k.projection + band +
                       ".tif Index=" + band + ",h,w IntScale=1 Scaling=NONE\n";
            first = tag + "1.tif", second = tag + "2.tif";
        } else {
            for (const char *set : {"Latitude", "Longitude"})
                cmd += std::string("SELECT_SDS SDSName=\"") + set + "\"\nEXPORT_MODIS_GEOTIFF_SDS FileName=" +
                       std::to_string(a) + k.projection + set + ".tif IntScale=10000\n";
            first = tag + "Latitude.tif", second = tag + "Longitude.tif";
        }
        const ChildResult r = run_file(cmd);
        EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
        // A 1 km data set of the 500 m file is refined on the 1 km lattice, not on densified
        // files that were never made.
        EXPECT_EQ(r.out.find("temporary files"), std::string::npos) << r.out;
        const Figures f = reference(tag, W, H, first, second, a == 2);
        std::printf("own centres, %d per 1 km, %s: inside %d nearest %.4f four %.4f within %.4f empty %.4f\n", a,
                    k.projection, f.inside, f.nearest, f.four, f.within, f.empty);
        EXPECT_GT(f.inside, 2000);
        EXPECT_GE(f.nearest, 0.95);
        EXPECT_GE(a == 2 ? f.within : f.four, 0.99);
        EXPECT_LE(f.empty, 0.01);
    }
}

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

// A lat/lon box inside a polar swath on a pole-centred Lambert map and on a sinusoidal map:
// the output rectangle reaches beyond the box, and every cell of it that has a source pixel
// within one spacing holds it there too, not only inside the box.
TEST_F(SwathPlacement, ABoxInsideAPolarSwathFillsItsWholeRectangle) {
    const Swath s{"polarbox10km", {80.0, 60.0, 90.0, 10.0, 100, 120}};
    Box whole;
    const std::string dir = write_swath(s, &whole);
    Box box;
    box.latMin = 76.5, box.latMax = 81.0, box.lonMin = 45.0, box.lonMax = 75.0;
    for (const char *projection : {"LAMBERT", "SINUSOIDAL"}) {
        const std::string extra = std::string(projection) == "LAMBERT"
                                      ? " CenterLatitudeTo=90 CenterLongitudeTo=0"
                                      : "";
        const Figures f = judge(s, dir, box, projection, 300, extra);
        SCOPED_TRACE(projection);
        EXPECT_GT(f.inside, 20000);
        EXPECT_GE(f.nearest, 0.95);
        EXPECT_LE(f.empty, 0.01);
        std::printf("box %s: inside %d nearest %.4f four %.4f empty %.4f\n", projection, f.inside,
                    f.nearest, f.four, f.empty);
    }
}

// What a GeoTIFF declares depends only on its own command: one run takes a swath through
// every output projection in turn (UTM and Mercator on a spheroid first, then the
// sphere projections, LINEAR, and UTM again), then boxes without a size on LINEAR and UTM,
// a data set twice as fine as the positions, a sinusoidal tile, and the swath once more;
// each file must declare the georeferencing of the same command run alone (as GDAL reads
// it) and hold the same pixels, and every swath pixel lies on the source pixel nearest to
// its declared centre.
TEST_F(SwathPlacement, EachCommandDeclaresWhatItAloneWouldDeclare) {
    const Swath s{"sequence10km", {40.0, 10.0, 192.0, 10.0, 100, 120}};
    Box b;
    const std::string dir = write_swath(s, &b, true);
    // A tile of 2 km cells from 0 m east and 3400 km north, its cells holding their row.
    constexpr int kCells = 60;
    const std::string tile = dir + "/tile.hdf";
    ChildOptions w;
    w.args = {tile, "Sin", "SNSOID", std::to_string(kCells), std::to_string(kCells), "0", "3400000",
              std::to_string(kCells * 2000), std::to_string(3400000 - kCells * 2000), "6371007.181", "row_s"};
    ASSERT_EQ(run_child(GRYVANE_GRID_WRITER, w).exitStatus, 0);
    char swathBox[256];
    std::snprintf(swathBox, sizeof swathBox,
                  " LatitudeMinTo=%.4f LatitudeMaxTo=%.4f LongitudeMinTo=%.4f LongitudeMaxTo=%.4f",
                  b.latMin, b.latMax, b.lonMin, b.lonMax);
    const std::string tileBox = " LatitudeMinTo=29.6 LatitudeMaxTo=30.5 LongitudeMinTo=0.1 LongitudeMaxTo=1.1";
    struct Step {
        std::string projection;
        bool sized, onTile;
        std::vector<std::string> sets = {"Latitude", "Longitude"};
    };
    std::vector<Step> steps;
    for (const char *p : {"UTM", "MERCATOR", "SINUSOIDAL", "MILLER", "VANDERGRINTEN", "LAMBERT", "AZIMUTHAL",
                          "ORTHOGRAPHIC", "LINEAR", "UTM"})
        steps.push_back({p, true, false});
    for (const Step &k : {Step{"LINEAR", false, false}, Step{"UTM", false, false}, Step{"LINEAR", true, false, {"Fine"}},
                          Step{"UTM", false, false, {"Fine"}}, Step{"SINUSOIDAL", true, true, {"row_s"}},
                          Step{"LINEAR", false, true, {"row_s"}}, Step{"LAMBERT", false, false}})
        steps.push_back(k);
    const std::string swathFile = dir + "/swath.hdf";
    // The data set a box without a size is sized for is selected before the projection line.
    auto commands = [&](const Step &k, const std::string &name) {
        std::string cmd = "SELECT_SDS SDSName=\"" + k.sets[0] + "\"\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=" + k.projection + (k.onTile ? tileBox : swathBox) +
                          (k.sized ? " WidthTo=160 HeightTo=160\n" : "\n");
        for (const std::string &set : k.sets)
            cmd += "SELECT_SDS SDSName=\"" + set + "\"\nEXPORT_MODIS_GEOTIFF_SDS FileName=" + name + "_" + set +
                   ".tif IntScale=" + (set == "Latitude" || set == "Longitude" ? "10000" : "1") + "\n";
        return cmd;
    };
    auto input = [&](const Step &k) { return "SET_INPUT_HDF_FILE " + (k.onTile ? tile : swathFile) + "\n"; };
    std::string sequence = "SET_OUTPUT_DIRECTORY " + dir + "/out\n";
    for (size_t i = 0; i < steps.size(); i++) {
        if (i == 0 || steps[i].onTile != steps[i - 1].onTile) sequence += input(steps[i]);
        sequence += commands(steps[i], "seq" + std::to_string(i));
    }
    ChildResult r = run_file(sequence);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;

    // gdalinfo's account of a file without its name.
    auto declared = [](const std::string &path) {
        ChildOptions o;
        o.args = {"-nomd", "-noct", path};
        const ChildResult info = run_child("/usr/bin/gdalinfo", o);
        std::istringstream in(info.out);
        std::string line, kept;
        while (std::getline(in, line))
            if (line.find(path) == std::string::npos && line.find("Files:") == std::string::npos) kept += line + "\n";
        return kept;
    };
    for (size_t i = 0; i < steps.size(); i++) {
        const Step &k = steps[i];
        SCOPED_TRACE(k.projection + (k.sized ? "" : " without a size") + (k.onTile ? " on the tile" : "") +
                     " at step " + std::to_string(i));
        const std::string alone = dir + "/alone" + std::to_string(i);
        make_dirs(alone);
        r = run_file("SET_OUTPUT_DIRECTORY " + alone + "\n" + input(k) + commands(k, "alone"));
        ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
        const std::string seq = dir + "/out/seq" + std::to_string(i);
        const std::string set = "_" + k.sets[0] + ".tif";
        const std::string mine = declared(seq + set);
        EXPECT_NE(mine.find("Origin"), std::string::npos) << mine;
        EXPECT_EQ(mine, declared(alone + "/alone" + set));
        EXPECT_TRUE(read_file(seq + set) == read_file(alone + "/alone" + set)) << "the pixels differ";
        if (k.sets[0] != "Latitude") continue;

        const Figures f = nearest_figures(dir + "/lat.raw", dir + "/lon.raw", s.model.columns, s.model.rows,
                                          seq + "_Latitude.tif", seq + "_Longitude.tif", k.projection);
        EXPECT_GT(f.inside, k.sized ? 1000 : 500);
        EXPECT_GE(f.nearest, 0.95);
        EXPECT_GE(f.four, 0.99);
        EXPECT_LE(f.empty, 0.01);
    }
}

// A swath across the date line on a Mercator map centred on the other side of the Earth:
// the swath straddles the map's left and right edges, and both sides must reach the map.
TEST_F(SwathPlacement, ASwathAcrossTheCutOfAMapKeepsBothSides) {
    const Swath s{"cut10km", {50.0, 179.0, 200.0, 10.0, 100, 120}};
    Box box;
    const std::string dir = write_swath(s, &box);
    const Figures f = judge(s, dir, box, "MERCATOR", 600, " CenterLongitudeTo=0");
    EXPECT_GT(f.inside, 1000);
    EXPECT_GE(f.nearest, 0.95);
    EXPECT_GE(f.four, 0.99);
    EXPECT_LE(f.empty, 0.01);
    std::printf("cut MERCATOR: inside %d nearest %.4f four %.4f empty %.4f\n", f.inside, f.nearest, f.four, f.empty);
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

// A projection line without a size gives cells of the native pixel of the data set in force,
// as gdalinfo reads them from the GeoTIFF: the pixel tall and, on a swath, the pixel narrowed
// by the cosine of the granule's middle latitude wide (a tile's cells are its grid's own).
// Inputs: the real polar granule (10 km positions, a 10 km and a 500 m field), a synthetic
// 10 km swath with a 5 km data set, and a tile with a 1 km and a 500 m grid over the same
// corners.
TEST_F(SwathPlacement, SizelessLinesGiveCellsOfTheNativePixel) {
    const std::string real = GRYVANE_SOURCE_DIR "/tests/data/real/MOD04_L2.A2021213.0005.061.2021269031524.hdf";
    const Swath s{"native10km", {40.0, 10.0, 192.0, 10.0, 100, 120}};
    Box b;
    const std::string dir = write_swath(s, &b, true);
    const std::string tile = dir + "/MOD09GA.A2005001.h18v05.005.hdf";
    const std::string corners[4] = {"0", "4447802.078667", "111195.0519667", "4336607.0267003"};
    ChildOptions w;
    w.args = {tile, "MODIS_Grid_1km_2D", "SNSOID", "120", "120", corners[0], corners[1], corners[2], corners[3],
              "6371007.181", "row_1km", "MODIS_Grid_500m_2D", "SNSOID", "240", "240", corners[0], corners[1],
              corners[2], corners[3], "6371007.181", "row_500m"};
    ASSERT_EQ(run_child(GRYVANE_GRID_WRITER, w).exitStatus, 0);
    const double tileCell = 111195.0519667 / 240;
    struct Case {
        std::string file, set, projection, box;
        double metres;  // the native pixel
        double midLat;  // the granule's middle latitude (90: a tile, not narrowed)
    };
    // The real granule's positions run from 69.23 to 89.90 N.
    const double realMid = (69.23 + 89.90) / 2, synthMid = (b.latMin + b.latMax) / 2;
    const std::string polarBox = " LatitudeMinTo=72 LatitudeMaxTo=82 LongitudeMinTo=-120 LongitudeMaxTo=-60";
    const std::string zoneBox = " LatitudeMinTo=72 LatitudeMaxTo=82 LongitudeMinTo=-108 LongitudeMaxTo=-102";
    const std::string fineBox = " LatitudeMinTo=75 LatitudeMaxTo=76 LongitudeMinTo=-100 LongitudeMaxTo=-95";
    const std::string midBox = " LatitudeMinTo=38 LatitudeMaxTo=42 LongitudeMinTo=8 LongitudeMaxTo=12";
    const std::string tileBox = " LatitudeMinTo=39.2 LatitudeMaxTo=39.9 LongitudeMinTo=0.1 LongitudeMaxTo=1.1";
    const Case cases[] = {
        {real, "Land_sea_Flag", "LINEAR", polarBox, 10000, realMid},
        {real, "Land_sea_Flag", "UTM ZoneTo=13", zoneBox, 10000, realMid},
        {real, "Land_sea_Flag", "LAMBERT CenterLatitudeTo=90", polarBox, 10000, realMid},
        {real, "Aerosol_Cldmask_Land_Ocean", "LINEAR", fineBox, 500, realMid},
        {dir + "/swath.hdf", "Latitude", "SINUSOIDAL", midBox, 10000, synthMid},
        {dir + "/swath.hdf", "Latitude", "LINEAR", midBox, 10000, synthMid},
        {dir + "/swath.hdf", "Fine", "LAMBERT", midBox, 5000, synthMid},
        {dir + "/swath.hdf", "Fine", "LINEAR", midBox, 5000, synthMid},
        {tile, "row_500m", "LINEAR", tileBox, tileCell, 90},
        {tile, "row_500m", "UTM", tileBox, tileCell, 90},
        {tile, "row_1km", "SINUSOIDAL", tileBox, 2 * tileCell, 90},
        {tile, "row_1km", "LINEAR", tileBox, 2 * tileCell, 90},
    };
    int k = 0;
    for (const Case &c : cases) {
        const std::string what = c.set + " on " + c.projection + c.box;
        SCOPED_TRACE(what);
        const std::string name = "native" + std::to_string(k++) + ".tif";
        const ChildResult r = run_file("SET_OUTPUT_DIRECTORY " + dir + "/out\nSET_INPUT_HDF_FILE " + c.file + "\nSELECT_SDS SDSName=\"" + c.set +
                                       "\"\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=" + c.projection + c.box +
                                       "\nEXPORT_MODIS_GEOTIFF_SDS FileName=" + name + "\n");
        ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
        EXPECT_EQ(r.out.find("!!"), std::string::npos) << r.out;
        const DeclaredGrid g = declared_grid(dir + "/out/" + name);
        ASSERT_TRUE(g.read) << g.info;
        // LINEAR GeoTIFFs count degrees in metres of the sphere's equator.
        const double y = c.metres;
        const double x = c.midLat == 90 ? c.metres : c.metres * std::cos(c.midLat * M_PI / 180);
        // The instrument's pixels grow a little off nadir, a whole number of cells spans the
        // box, and near 80 N the cosine moves 1 % for each 0.1 degree of middle latitude.
        EXPECT_NEAR(std::fabs(g.pixelX) / x, 1.0, 0.06) << g.pixelX << " for " << x;
        EXPECT_NEAR(std::fabs(g.pixelY) / y, 1.0, 0.04) << g.pixelY << " for " << y;
    }
}

// A mosaic of two consecutive granules of one swath: every picture of the mosaic declares
// the grid a data-set GeoTIFF of the same geometry declares, and every cell of each granule
// holds the source pixel nearest to its centre on that grid.
TEST_F(SwathPlacement, GranulesOfAMosaicAreSampledOnTheMosaicGrid) {
    const GreatCircleSwath model{40.0, 10.0, 192.0, 10.0, 100, 120};
    const std::string dir = test_root() + "/mosaic";
    make_dirs(dir + "/in"), make_dirs(dir + "/whole");
    std::vector<float> lat, lon;
    model.fill(model.columns, model.rows, &lat, &lon);
    const Box b = box_of(lat, lon, false);
    // Rows [first, end) of the swath as one granule, and its centres for the reference.
    auto granule = [&](const std::string &path, int first, int end) {
        const size_t from = size_t(first) * model.columns, to = size_t(end) * model.columns;
        const std::vector<float> la(lat.begin() + long(from), lat.begin() + long(to)),
            lo(lon.begin() + long(from), lon.begin() + long(to));
        write_file(path + ".lat.raw", std::string((const char *)la.data(), la.size() * 4));
        write_file(path + ".lon.raw", std::string((const char *)lo.data(), lo.size() * 4));
        auto grid = [&](const char *name, const std::vector<float> &v) {
            return float_grid(name, end - first, model.columns,
                              [&](int r, int c) { return v[size_t(r) * model.columns + c]; });
        };
        write_sds_file(path, {grid("Latitude", la), grid("Longitude", lo)});
    };
    granule(dir + "/in/swath_a.hdf", 0, 60);
    granule(dir + "/in/swath_b.hdf", 60, model.rows);
    granule(dir + "/whole/swath.hdf", 0, model.rows);
    char box[256];
    std::snprintf(box, sizeof box,
                  " LatitudeMinTo=%.4f LatitudeMaxTo=%.4f LongitudeMinTo=%.4f LongitudeMaxTo=%.4f", b.latMin,
                  b.latMax, b.lonMin, b.lonMax);
    const int size = 160;
    const std::string geometry = box + std::string(" WidthTo=") + std::to_string(size) +
                                 " HeightTo=" + std::to_string(size);
    struct Case {
        const char *projection, *extra;
    } cases[] = {
        {"LINEAR", ""},
        {"SINUSOIDAL", ""},
        {"LAMBERT", " CenterLatitudeTo=90 CenterLongitudeTo=0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.projection);
        const std::string out = dir + "/out_" + c.projection;
        make_dirs(out);
        const std::string projection =
            std::string("SET_PROJECTION_TO_GEOMETRY ProjectionTo=") + c.projection + geometry + c.extra + "\n";
        ChildResult r = run_file("SET_OUTPUT_DIRECTORY " + out + "\nSET_INPUT_HDF_FILE " + dir +
                                 "/whole/swath.hdf\n" + projection +
                                 "SELECT_SDS SDSName=\"Latitude\"\nEXPORT_MODIS_GEOTIFF_SDS FileName=whole.tif\n");
        ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
        std::string mosaics = "SET_OUTPUT_DIRECTORY " + out + "\nSET_INPUT_HDF_FILE " + dir +
                              "/in/swath_*.hdf\n" + projection + "SET_PIXEL_BACKGROUND Value=-999\n";
        for (const char *set : {"Latitude", "Longitude"})
            mosaics += std::string("SELECT_SDS SDSName=\"") + set + "\"\nCREATE_MODIS_SDS_MOSAIC FileName=" + set +
                       " ClearFile=YES SDSName=\"" + set + "\" CreateGEOTIFF=YES" + geometry + c.extra + "\n";
        r = run_file(mosaics);
        ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
        const DeclaredGrid whole = declared_grid(out + "/whole.tif");
        for (const char *set : {"Latitude", "Longitude"}) {
            EXPECT_EQ(grid_difference(declared_grid(out + "/" + set + ".tif"), whole), "") << set;
            const std::string raw = read_file(out + "/" + set);
            ASSERT_EQ(raw.size(), size_t(size) * size * 4) << set << r.out;
            ChildOptions o;
            o.args = {GRYVANE_SOURCE_DIR "/tests/support/raw_to_geotiff.py", out + "/" + set, std::to_string(size),
                      std::to_string(size), "<f4", "-999", out + "/" + set + ".tif",
                      out + "/" + set + "_values.tif", "10000"};
            const ChildResult made = run_child("/usr/bin/python3", o);
            ASSERT_EQ(made.exitStatus, 0) << made.out << made.err;
        }
        for (const char *g : {"a", "b"}) {
            SCOPED_TRACE(g);
            const std::string path = dir + "/in/swath_" + g + ".hdf";
            const Figures f = nearest_figures(path + ".lat.raw", path + ".lon.raw", model.columns, 60,
                                              out + "/Latitude_values.tif", out + "/Longitude_values.tif",
                                              std::string(c.projection) + " " + g);
            EXPECT_GT(f.inside, 1000);
            EXPECT_GE(f.nearest, 0.99);
            EXPECT_LE(f.empty, 0.01);
        }
    }
}

// A granule across the date line on a LINEAR box written past 180 (and its mirror written
// past -180): both halves are filled, each cell with the source pixel nearest to it.
TEST_F(SwathPlacement, AGranuleAcrossTheDateLineFillsABoxWrittenPast180) {
    const Swath s{"dateline2km", {50.0, 180.0, 10.0, 2.0, 60, 60}};
    Box box;
    const std::string dir = write_swath(s, &box);
    for (const double west : {179.0, -181.0}) {
        SCOPED_TRACE(west);
        Box b = box;
        b.lonMin = west, b.lonMax = west + 2;
        for (const char *set : {"Latitude", "Longitude"})
            unlink((dir + "/out/LINEAR_" + set + ".tif").c_str());
        const Figures f = judge(s, dir, b, "LINEAR", 120);
        EXPECT_GT(f.inside, 2000);
        EXPECT_GE(f.nearest, 0.99);
        EXPECT_LE(f.empty, 0.01);
        std::printf("date line %g: inside %d nearest %.4f four %.4f empty %.4f\n", west, f.inside, f.nearest,
                    f.four, f.empty);
    }
}
