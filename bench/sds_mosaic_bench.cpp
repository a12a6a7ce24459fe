// Data-set mosaic of a command file: N overlapping synthetic int16 swaths (1354 x 2030 with
// 1 km geolocation) mosaicked by CREATE_MODIS_SDS_MOSAIC into a 4000 x 3000 LINEAR grid,
// the program's run timed whole; against gdalwarp -geoloc -r near of the same granules
// into the same grid, inputs reversed so that the first granule wins there too. The two
// mosaics are compared cell by cell: each value encodes its source row and column, so a
// cell differs when its sources lie more than one pixel apart (or come from another
// granule, or only one mosaic covers it).
// bench/run sds_mosaic [N]   (default 20 granules)
#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <hdf/mfhdf.h>

#include "bench_common.h"
#include "support/modis_fixtures.h"
#include "startup/wiring.h"

namespace {

using bench::figure;
using bench::now;

constexpr int kCols = 1354, kRows = 2030;
constexpr int kW = 4000, kH = 3000;  // 0..40 E, 0..30 N: 0.01 degree cells
constexpr double kLonMin = 0, kLonMax = 40, kLatMin = 0, kLatMax = 30;
constexpr double kStep = 0.0095;      // swath pixel, degrees
const double kTurn = 2 * M_PI / 180;  // the swaths run 2 degrees off north
constexpr int16_t kBackground = -8421;
const char *kSet = "Optical_Depth";

// Five columns by four rows of granules, each overlapping its neighbours by half or more.
double granule_lon0(int k) { return 0.3 + (k % 5) * 6.5; }
double granule_lat0(int k) { return 29.5 - (k / 5 % 4) * 3.0 + (k / 20) * 0.37; }

void position(int k, int r, int c, float *lat, float *lon) {
    *lat = float(granule_lat0(k) - kStep * (r * std::cos(kTurn) - c * std::sin(kTurn)));
    *lon = float(granule_lon0(k) + kStep * (c * std::cos(kTurn) + r * std::sin(kTurn)));
}

// Row and column (shifted per granule) folded into one int16: 127 rows x 256 columns.
int16_t encode(int k, int r, int c) { return int16_t(((r + 37 * k) % 127) * 256 + (c + 101 * k) % 256); }

// The sources of two encoded values lie more than one pixel apart (modulo the folding).
bool apart(int16_t a, int16_t b) {
    int dr = ((a >> 8) - (b >> 8) + 127) % 127, dc = ((a & 255) - (b & 255) + 256) % 256;
    if (dr > 63) dr -= 127;
    if (dc > 127) dc -= 256;
    return std::abs(dr) > 1 || std::abs(dc) > 1;
}

std::string granule_path(const std::string &in, int k) {
    char name[64];
    std::snprintf(name, sizeof name, "/MOD04_L2.A2000001.%02d%02d.hdf", k / 12, k % 12 * 5);
    return in + name;
}

void write_granule(const std::string &path, int k) {
    using namespace gryvane_test;
    std::vector<HdfDataSet> sets = {
        float_grid("Latitude", kRows, kCols, [k](int r, int c) { float la, lo; position(k, r, c, &la, &lo); return la; }),
        float_grid("Longitude", kRows, kCols, [k](int r, int c) { float la, lo; position(k, r, c, &la, &lo); return lo; })};
    HdfDataSet data = data_set(kSet, DFNT_INT16, {kRows, kCols});
    std::vector<int16_t> v(size_t(kRows) * kCols);
    for (int r = 0; r < kRows; r++)
        for (int c = 0; c < kCols; c++) v[size_t(r) * kCols + c] = encode(k, r, c);
    data.values = bytes_of(v);
    sets.push_back(std::move(data));
    write_sds_file(path, sets,
                   {text_attribute("CoreMetadata.0", ecs_metadata("2000-01-01", "01:00:00.000000", "Day"))});
}

// The granule's data set with its geolocation, for gdalwarp.
std::string granule_vrt(const std::string &file) {
    return "<VRTDataset rasterXSize=\"" + std::to_string(kCols) + "\" rasterYSize=\"" + std::to_string(kRows) +
           "\">\n  <Metadata domain=\"GEOLOCATION\">\n    <MDI key=\"SRS\">EPSG:4326</MDI>\n"
           "    <MDI key=\"X_DATASET\">" + bench::hdf4_sds(file, 1) + "</MDI><MDI key=\"X_BAND\">1</MDI>\n"
           "    <MDI key=\"Y_DATASET\">" + bench::hdf4_sds(file, 0) + "</MDI><MDI key=\"Y_BAND\">1</MDI>\n"
           "    <MDI key=\"PIXEL_OFFSET\">0</MDI><MDI key=\"LINE_OFFSET\">0</MDI>\n"
           "    <MDI key=\"PIXEL_STEP\">1</MDI><MDI key=\"LINE_STEP\">1</MDI>\n  </Metadata>\n"
           "  <VRTRasterBand dataType=\"Int16\" band=\"1\">\n    <SimpleSource><SourceFilename>" +
           bench::hdf4_sds(file, 2) + "</SourceFilename><SourceBand>1</SourceBand></SimpleSource>\n" +
           "  </VRTRasterBand>\n</VRTDataset>\n";
}

bool read_cells(const std::string &path, std::vector<int16_t> *out) {
    out->assign(size_t(kW) * kH, 0);
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    const bool ok = std::fread(out->data(), 2, out->size(), f) == out->size();
    std::fclose(f);
    return ok;
}

}  // namespace

int main(int argc, char **argv) {
    gryvane::wire_subsystems();
    const int n = argc > 1 ? std::atoi(argv[1]) : 20;
    if (n < 1) return 1;
    const std::string dir = bench::make_work_dir("GryvaneSdsMosaicBench");
    if (dir.empty()) return 1;
    const std::string in = dir + "/in", out = dir + "/out";
    mkdir(in.c_str(), 0700);
    mkdir(out.c_str(), 0700);
    double t0 = now();
    for (int k = 0; k < n; k++) write_granule(granule_path(in, k), k);
    figure("inputs_written", now() - t0, "s");
    figure("granules", n, "");
    bench::load_figure("sds_mosaic", "start");

    char grid[200];
    std::snprintf(grid, sizeof grid, "LatitudeMinTo=%g LatitudeMaxTo=%g LongitudeMinTo=%g LongitudeMaxTo=%g",
                  kLatMin, kLatMax, kLonMin, kLonMax);
    const std::string command =
        "SET_OUTPUT_DIRECTORY " + out + "\nSET_INPUT_HDF_FILE " + in + "/MOD04_L2.A2000001.*.hdf\n" +
        "SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR " + grid + " WidthTo=" + std::to_string(kW) +
        " HeightTo=" + std::to_string(kH) + "\nSET_PIXEL_BACKGROUND Value=" + std::to_string(kBackground) +
        "\nSELECT_SDS SDSName=\"" + kSet + "\"\nCREATE_MODIS_SDS_MOSAIC FileName=mos ClearFile=YES WidthTo=" +
        std::to_string(kW) + " HeightTo=" + std::to_string(kH) + " " + grid + " SDSName=\"" + kSet + "\"\n";
    const std::string file = dir + "/mosaic.cmd";
    if (!bench::write_text(file, command)) return 1;
    int rc = 0;
    const bench::Run ours = bench::spawn({GRYVANE_PROGRAM, file});
    if (!ours.ok) std::fprintf(stderr, "sds_mosaic_bench: the program failed\n"), rc = 1;
    else figure("ours", ours.seconds, "s");
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    figure("peak_rss_program", double(children.ru_maxrss), "kB");

    // gdalwarp: the last input is drawn last, so the granules go in reversed.
    std::vector<std::string> warp = {"gdalwarp", "-q", "-overwrite", "-multi", "-wo", "NUM_THREADS=ALL_CPUS",
                                     "-geoloc", "-r", "near", "-t_srs", "EPSG:4326", "-te"};
    for (double v : {kLonMin, kLatMin, kLonMax, kLatMax}) warp.push_back(std::to_string(v));
    for (const std::string &v : {std::string("-ts"), std::to_string(kW), std::to_string(kH),
                                 std::string("-srcnodata"), std::to_string(kBackground),
                                 std::string("-dstnodata"), std::to_string(kBackground), std::string("-of"),
                                 std::string("ENVI")})
        warp.push_back(v);
    for (int k = n - 1; k >= 0; k--) {
        const std::string vrt = dir + "/g" + std::to_string(k) + ".vrt";
        if (!bench::write_text(vrt, granule_vrt(granule_path(in, k)))) return 1;
        warp.push_back(vrt);
    }
    warp.push_back(dir + "/gdalwarp.img");
    const bench::Run peer = bench::spawn(warp);
    if (!peer.ok) std::fprintf(stderr, "sds_mosaic_bench: gdalwarp failed\n"), rc = 1;
    else figure("gdalwarp_near", peer.seconds, "s");
    bench::load_figure("sds_mosaic", "end");

    // Ours holds the southern row first, gdalwarp's output the northern one.
    std::vector<int16_t> a, b;
    if (ours.ok && peer.ok && read_cells(out + "/mos", &a) && read_cells(dir + "/gdalwarp.img", &b)) {
        long covered = 0, oneOnly = 0, differing = 0;
        for (int r = 0; r < kH; r++)
            for (int c = 0; c < kW; c++) {
                const int16_t x = a[size_t(kH - 1 - r) * kW + c], y = b[size_t(r) * kW + c];
                if (x == kBackground && y == kBackground) continue;
                covered++;
                if (x == kBackground || y == kBackground) oneOnly++;
                else if (apart(x, y)) differing++;
            }
        figure("cells_covered", double(covered), "cells");
        figure("cells_covered_by_one_mosaic_only", covered ? 100.0 * oneOnly / covered : 0, "%");
        figure("cells_differing_by_more_than_one_source_pixel",
               covered ? 100.0 * (oneOnly + differing) / covered : 0, "%");
    } else if (ours.ok && peer.ok) {
        std::fprintf(stderr, "sds_mosaic_bench: a mosaic could not be read\n"), rc = 1;
    }
    if (ours.ok && peer.ok) figure("ratio_vs_gdalwarp", peer.seconds / ours.seconds, "");
    bench::spawn({"rm", "-rf", dir});
    return rc;
}
