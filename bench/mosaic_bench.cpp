// Benchmark of RGB mosaics of level-1B granules: eight 1354 x 2030 lattice granules, four
// by two, overlapping by about 10 %, into one LINEAR full area, as plane files and as an
// HDF mosaic, with seam harmonisation off and on, each run of the program timed whole.
// Peers in the same run: gdalwarp -geoloc -r near of the same three bands into one GeoTIFF
// of the same grid, and gdal_merge.py -n 0 of the eight update tiles, set beside our merge
// step alone (the plane writers fed the same tiles). Run through bench/run mosaic.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "bench_common.h"
#include "modis/mosaic.h"
#include "support/modis_fixtures.h"
#include "startup/wiring.h"

namespace {

using bench::figure;
using bench::now;
using bench::Run;
using bench::spawn;
using bench::write_text;

constexpr int kCols = 1354, kRows = 2030;
int gRuns = 5;  // runs per figure (bench/run mosaic N for another count)
constexpr double kStep = 0.01;                       // granule pixel, degrees
constexpr double kLonShift = 12.2, kLatShift = 18.3;  // granule to granule: ~10 % overlap
constexpr double kRes = 0.02;                          // mosaic pixel, degrees
constexpr double kLonMin = 0, kLonMax = 50.14, kLatMin = 21.40, kLatMax = 60.0;
constexpr int kW = 2507, kH = 1930;                    // (max - min) / kRes

double granule_lon0(int k) { return (k % 4) * kLonShift; }
double granule_lat0(int k) { return 60.0 - (k / 4) * kLatShift; }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// Median of the runs of argv; negative when any failed.
double timed(const std::vector<std::string> &argv) {
    std::vector<double> t;
    for (int i = 0; i < gRuns; i++) {
        const Run r = spawn(argv);
        if (!r.ok) return -1;
        t.push_back(r.seconds);
    }
    return median(t);
}

std::string granule_name(int k) { return "A2004123.10" + std::to_string(10 + k) + ".005"; }

// Granule k's true-colour bands (1, 4, 3) with the geolocation of its MOD03 file.
std::string granule_vrt(const std::string &in, int k) {
    const std::string km = in + "/MOD021KM." + granule_name(k) + ".hdf";
    const std::string geo = in + "/MOD03." + granule_name(k) + ".hdf";
    std::string v = "<VRTDataset rasterXSize=\"" + std::to_string(kCols) + "\" rasterYSize=\"" +
                    std::to_string(kRows) + "\">\n  <Metadata domain=\"GEOLOCATION\">\n" +
                    "    <MDI key=\"SRS\">EPSG:4326</MDI>\n" + "    <MDI key=\"X_DATASET\">" +
                    bench::hdf4_sds(geo, 1) + "</MDI><MDI key=\"X_BAND\">1</MDI>\n" + "    <MDI key=\"Y_DATASET\">" +
                    bench::hdf4_sds(geo, 0) + "</MDI><MDI key=\"Y_BAND\">1</MDI>\n" +
                    "    <MDI key=\"PIXEL_OFFSET\">0</MDI><MDI key=\"LINE_OFFSET\">0</MDI>\n"
                    "    <MDI key=\"PIXEL_STEP\">1</MDI><MDI key=\"LINE_STEP\">1</MDI>\n  </Metadata>\n";
    const int set[3] = {0, 1, 1}, layer[3] = {1, 2, 1};
    for (int b = 0; b < 3; b++)
        v += "  <VRTRasterBand dataType=\"UInt16\" band=\"" + std::to_string(b + 1) +
             "\">\n    <SimpleSource><SourceFilename>" + bench::hdf4_sds(km, set[b]) +
             "</SourceFilename><SourceBand>" + std::to_string(layer[b]) +
             "</SourceBand></SimpleSource>\n  </VRTRasterBand>\n";
    return v + "</VRTDataset>\n";
}

// Where granule k's update lies in the full area (rows counted from the bottom).
MosaicUpdate tile_update(int k) {
    MosaicUpdate u{kW, kH, int(std::lround(kCols * kStep / kRes)), int(std::lround(kRows * kStep / kRes)),
                   int(std::lround((granule_lon0(k) - kLonMin) / kRes)), 0, 1};
    const int top = int(std::lround((kLatMax - granule_lat0(k)) / kRes));
    u.ry = kH - top - u.h;
    return u;
}

// Our merge step alone: the eight tiles through the plane writers, median of the runs.
double our_merge(const std::string &dir) {
    std::vector<std::vector<uint8_t>> tiles;
    for (int k = 0; k < 8; k++) {
        const MosaicUpdate u = tile_update(k);
        tiles.emplace_back(size_t(u.w) * size_t(u.h), uint8_t(40 + 20 * k));
    }
    std::vector<double> t;
    for (int run = 0; run < gRuns; run++) {
        const double t0 = now();
        for (int k = 0; k < 8; k++)
            for (const char *plane : {"/merge.R", "/merge.G", "/merge.B"})
                if (!write_on_fileSTD((dir + plane).c_str(), tiles[size_t(k)].data(), k == 0, 0,
                                      tile_update(k), nullptr))
                    return -1;
        t.push_back(now() - t0);
    }
    return median(t);
}

}  // namespace

int main(int argc, char **argv) {
    gryvane::wire_subsystems();
    if (argc > 1) gRuns = std::max(1, std::atoi(argv[1]));
    const std::string runs = "_median_of_" + std::to_string(gRuns);
    const std::string dir = bench::make_work_dir("GryvaneMosaicBench");
    if (dir.empty()) return 1;
    const std::string in = dir + "/in", out = dir + "/out", program = GRYVANE_PROGRAM;
    mkdir(in.c_str(), 0700);
    mkdir(out.c_str(), 0700);
    double t0 = now();
    for (int k = 0; k < 8; k++) {
        gryvane_test::LatticeGranuleOptions o;
        o.name = granule_name(k);
        o.rows = kRows, o.columns = kCols;
        o.lat0 = float(granule_lat0(k)), o.lon0 = float(granule_lon0(k)), o.step = float(kStep);
        o.dn = o.brightDn = uint16_t(1600 + 150 * k);
        gryvane_test::write_lattice_granule(in, o);
    }
    figure("inputs_written", now() - t0, "s");
    bench::load_figure("mosaic", "start");

    char geometry[256];
    std::snprintf(geometry, sizeof geometry,
                  "SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=%.2f "
                  "LatitudeMaxTo=%.2f LongitudeMinTo=%.2f LongitudeMaxTo=%.2f WidthTo=%d HeightTo=%d\n",
                  kLatMin, kLatMax, kLonMin, kLonMax, kW, kH);
    const std::string headText = "SET_OUTPUT_DIRECTORY " + out + "\nSET_INPUT_HDF_FILE " + in +
                                 "/MOD021KM*.hdf\n" + geometry;
    struct Case {
        const char *name, *lines;
    } cases[] = {
        {"planes_harmonisation_off", "CREATE_MODIS_RGB_MOSAIC FileName=planes ClearFile=YES\n"},
        {"planes_harmonisation_on",
         "SET_BORDERLIGHTNING YES BorderWidth=50\nCREATE_MODIS_RGB_MOSAIC FileName=planes ClearFile=YES\n"},
        {"hdf_harmonisation_off", "CREATE_MODIS_RGB_HDF_MOSAIC FileName=mosaic.hdf ClearFile=YES\n"},
        {"hdf_harmonisation_on",
         "SET_BORDERLIGHTNING YES BorderWidth=50\n"
         "CREATE_MODIS_RGB_HDF_MOSAIC FileName=mosaic.hdf ClearFile=YES\n"},
    };
    int rc = 0;
    double planesOff = -1;
    for (const Case &c : cases) {
        const std::string file = dir + "/" + c.name + ".cmd";
        if (!write_text(file, headText + c.lines)) return 1;
        // The harmonisation log lands in the working directory.
        if (chdir(dir.c_str()) != 0) return 1;
        const double t = timed({program, file});
        if (t < 0) {
            std::fprintf(stderr, "mosaic_bench: %s: the program failed\n", c.name);
            rc = 1;
            continue;
        }
        figure(c.name + runs, t, "s");
        if (planesOff < 0) planesOff = t;
    }
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    figure("peak_rss_program", double(children.ru_maxrss), "kB");

    // gdalwarp of the same bands onto the same grid.
    std::vector<std::string> warp = {"gdalwarp", "-q", "-overwrite", "-geoloc", "-r", "near",
                                     "-t_srs", "EPSG:4326", "-te"};
    for (double v : {kLonMin, kLatMin, kLonMax, kLatMax}) warp.push_back(std::to_string(v));
    for (const std::string &v : {std::string("-ts"), std::to_string(kW), std::to_string(kH),
                                 std::string("-dstnodata"), std::string("0")})
        warp.push_back(v);
    for (int k = 0; k < 8; k++) {
        const std::string vrt = dir + "/g" + std::to_string(k) + ".vrt";
        if (!write_text(vrt, granule_vrt(in, k))) return 1;
        warp.push_back(vrt);
    }
    warp.push_back(dir + "/gdalwarp.tif");
    const double peerWarp = timed(warp);
    if (peerWarp < 0) std::fprintf(stderr, "mosaic_bench: gdalwarp failed\n"), rc = 1;
    else figure("gdalwarp_near" + runs, peerWarp, "s");

    // The eight update tiles (one per granule, on the same grid), then their merge alone.
    std::vector<std::string> merge = {"gdal_merge.py", "-q", "-n", "0", "-o", dir + "/merged.tif"};
    bool tiles = true;
    for (int k = 0; tiles && k < 8; k++) {
        const MosaicUpdate u = tile_update(k);
        const double west = kLonMin + u.cx * kRes, north = kLatMax - (kH - u.ry - u.h) * kRes;
        const std::string tile = dir + "/tile" + std::to_string(k) + ".tif";
        tiles = spawn({"gdalwarp", "-q", "-overwrite", "-geoloc", "-r", "near", "-ot", "Byte",
                       "-t_srs", "EPSG:4326", "-te", std::to_string(west),
                       std::to_string(north - u.h * kRes), std::to_string(west + u.w * kRes),
                       std::to_string(north), "-ts", std::to_string(u.w), std::to_string(u.h),
                       "-dstnodata", "0", dir + "/g" + std::to_string(k) + ".vrt", tile})
                    .ok;
        merge.push_back(tile);
    }
    const double peerMerge = tiles ? timed(merge) : -1;
    const double ours = our_merge(dir);
    if (peerMerge < 0 || ours < 0) std::fprintf(stderr, "mosaic_bench: merge step failed\n"), rc = 1;
    else figure("gdal_merge" + runs, peerMerge, "s"), figure("our_merge_step" + runs, ours, "s");
    figure("peak_rss_bench", double(bench::peak_rss_kb()), "kB");
    bench::load_figure("mosaic", "end");
    if (planesOff > 0 && peerWarp > 0) figure("ratio_vs_gdalwarp", peerWarp / planesOff, "");
    if (ours > 0 && peerMerge > 0) figure("ratio_vs_gdal_merge", peerMerge / ours, "");

    spawn({"rm", "-rf", dir});
    return rc;
}
