// Benchmark of the inverse fill from grids, whole process: synthetic HDF-EOS grids (a
// 2400 x 2400 sinusoidal tile of 463.3127 m cells, a 4501 x 4501 polar Lambert azimuthal
// equal-area grid of EASE-Grid North) exported by the program's command file to GeoTIFF,
// against gdalwarp -r near with every thread onto the grid that our GeoTIFF declares (its
// pixels judged against gdalwarp on the exact transform). Each timing is the best of three
// runs.
// Run through bench/run grid.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <geotiff/xtiffio.h>
#include <tiffio.h>

#include "bench_common.h"
#include "startup/wiring.h"

namespace {

using bench::figure;
using bench::now;

using bench::Run;
using bench::spawn;

// The pixels (as unsigned values) and the declared grid of a single-band GeoTIFF.
struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> values;
    double tieX = 0, tieY = 0, scaleX = 0, scaleY = 0;
};
bool read_image(const std::string &path, Image *im, bool geo) {
    TIFF *tif = XTIFFOpen(path.c_str(), "r");
    if (!tif) return false;
    uint32_t w = 0, h = 0;
    uint16_t bits = 0, samples = 1;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    bool ok = samples == 1 && (bits == 8 || bits == 16);
    if (ok && geo) {
        uint16_t n = 0;
        double *tie = nullptr, *scale = nullptr;
        ok = TIFFGetField(tif, TIFFTAG_GEOTIEPOINTS, &n, &tie) && n >= 6 &&
             TIFFGetField(tif, TIFFTAG_GEOPIXELSCALE, &n, &scale) && n >= 2;
        if (ok) im->tieX = tie[3], im->tieY = tie[4], im->scaleX = scale[0], im->scaleY = scale[1];
    }
    im->width = (int)w, im->height = (int)h;
    im->values.assign((size_t)w * h, 0);
    std::vector<unsigned char> line(TIFFScanlineSize(tif));
    for (uint32_t r = 0; ok && r < h; r++) {
        ok = TIFFReadScanline(tif, line.data(), r, 0) >= 0;
        for (uint32_t c = 0; ok && c < w; c++)
            im->values[(size_t)r * w + c] =
                bits == 8 ? line[c] : ((const uint16_t *)(const void *)line.data())[c];
    }
    XTIFFClose(tif);
    return ok;
}

struct Case {
    const char *name;
    const char *file;   // input, in the work directory
    const char *grid;   // HDF-EOS grid
    const char *field;  // its data set: the column index of each cell
    const char *projection;
    const char *sourceSrs;  // given to gdalwarp where it cannot read the grid's own
    double lat0, lon0;  // centre of the azimuthal maps
    double box[4];      // lon min, lon max, lat min, lat max
    int width, height;
};

// Runs of each timed command: the fastest counts, for both programs alike, so that a
// busy machine spoils neither figure.
constexpr int kRepeats = 3;

Run best_of(int n, const std::vector<std::string> &args) {
    Run best = spawn(args);
    for (int k = 1; k < n && best.ok; k++) {
        const Run r = spawn(args);
        if (!r.ok) return r;
        if (r.seconds < best.seconds) best = r;
    }
    return best;
}

}  // namespace

int main() {
    gryvane::wire_subsystems();
    const std::string dir = bench::make_work_dir("GryvaneGridBench");
    if (dir.empty()) return 1;
    const std::string writer = GRYVANE_GRID_WRITER, program = GRYVANE_PROGRAM;
    double t0 = now();
    // h18v05 of the MODIS sinusoidal tiling; EASE-Grid North at 4 km.
    Run w1 = spawn({writer, dir + "/tile.hdf", "Sin", "SNSOID", "2400", "2400", "0",
                    "4447802.078667", "1111950.519667", "3335851.559", "6371007.181", "col"});
    Run w2 = spawn({writer, dir + "/ease.hdf", "Northern Hemisphere", "LAMAZ", "4501", "4501",
                    "-9036842.7625", "9036842.7625", "9036842.7625", "-9036842.7625",
                    "6371228,0,0,0,0,90000000", "col"});
    if (!w1.ok || !w2.ok) {
        std::fprintf(stderr, "grid_bench: cannot write the grids\n");
        return 1;
    }
    figure("inputs_written", now() - t0, "s");

    const Case cases[] = {
        {"tile_linear_3200x2000", "tile.hdf", "Sin", "col", "LINEAR", "", 0, 0, {0, 13.0541, 30, 40}, 3200, 2000},
        {"tile_laea_2400x2400", "tile.hdf", "Sin", "col", "LAMBERT", "", 35, 6.5, {0, 13.0541, 30, 40}, 2400, 2400},
        // GDAL takes this grid's centre latitude for radians: its projection goes by hand.
        {"ease_laea_1000x1000", "ease.hdf", "Northern Hemisphere", "col", "LAMBERT",
         "+proj=laea +lat_0=90 +lon_0=0 +R=6371228 +units=m +no_defs", 90, 0, {-180, 180, 30, 90}, 1000, 1000},
    };
    bench::load_figure("grid", "start");
    int rc = 0;
    double oursTotal = 0, peerTotal = 0;
    for (const Case &c : cases) {
        char centre[128] = "";
        if (std::strcmp(c.projection, "LINEAR") != 0)
            std::snprintf(centre, sizeof centre, " CenterLatitudeTo=%.6f CenterLongitudeTo=%.6f",
                          c.lat0, c.lon0);
        char geometry[512];
        std::snprintf(geometry, sizeof geometry,
                      "SET_PROJECTION_TO_GEOMETRY ProjectionTo=%s LatitudeMinTo=%.6f "
                      "LatitudeMaxTo=%.6f LongitudeMinTo=%.6f LongitudeMaxTo=%.6f WidthTo=%d "
                      "HeightTo=%d%s\n",
                      c.projection, c.box[2], c.box[3], c.box[0], c.box[1], c.width, c.height,
                      centre);
        const std::string g = geometry;
        const std::string ours = dir + "/" + c.name + ".tif";
        const std::string command = "SET_OUTPUT_DIRECTORY " + dir + "\nSET_INPUT_HDF_FILE " + dir +
                                    "/" + c.file + "\nSELECT_SDS SDSName=\"" + c.field + "\"\n" + g +
                                    "EXPORT_MODIS_GEOTIFF_SDS FileName=" + c.name + ".tif\n";
        const std::string commandFile = dir + "/" + c.name + ".cmd";
        FILE *f = std::fopen(commandFile.c_str(), "w");
        if (!f || std::fputs(command.c_str(), f) < 0 || std::fclose(f) != 0) return 1;
        std::remove(ours.c_str());
        const Run us = best_of(kRepeats, {program, commandFile});
        Image a;
        if (!us.ok || !read_image(ours, &a, true)) {
            std::fprintf(stderr, "grid_bench: %s: no image from the program\n", c.name);
            rc = 1;
            continue;
        }
        figure(std::string(c.name) + "_ours", us.seconds, "s");

        // gdalwarp onto the grid our GeoTIFF declares (pixel centres from the tie point).
        char srs[256];
        if (std::strcmp(c.projection, "LINEAR") == 0)
            std::snprintf(srs, sizeof srs, "+proj=eqc +R=6370997 +units=m +no_defs");
        else
            std::snprintf(srs, sizeof srs, "+proj=laea +lat_0=%.6f +lon_0=%.6f +R=6370997 +units=m +no_defs",
                          c.lat0, c.lon0);
        char te[4][64];
        std::snprintf(te[0], sizeof te[0], "%.6f", a.tieX - a.scaleX / 2);
        std::snprintf(te[1], sizeof te[1], "%.6f", a.tieY - (a.height - 0.5) * a.scaleY);
        std::snprintf(te[2], sizeof te[2], "%.6f", a.tieX + (a.width - 0.5) * a.scaleX);
        std::snprintf(te[3], sizeof te[3], "%.6f", a.tieY + a.scaleY / 2);
        const std::string theirs = dir + "/" + c.name + "_gdal.tif";
        const std::string sub = "HDF4_EOS:EOS_GRID:\"" + dir + "/" + c.file + "\":" + c.grid + ":" + c.field;
        std::vector<std::string> args = {"gdalwarp", "-q", "-overwrite", "-r", "near", "-multi", "-wo",
                                         "NUM_THREADS=ALL_CPUS", "-t_srs", srs, "-te", te[0], te[1],
                                         te[2], te[3], "-ts", std::to_string(a.width),
                                         std::to_string(a.height), "-dstnodata", "0", sub, theirs};
        if (*c.sourceSrs) args.insert(args.begin() + 1, {"-s_srs", c.sourceSrs});
        const Run peer = best_of(kRepeats, args);
        Image b;
        if (!peer.ok || !read_image(theirs, &b, false) || b.width != a.width || b.height != a.height) {
            std::fprintf(stderr, "grid_bench: %s: gdalwarp failed\n", c.name);
            rc = 1;
            continue;
        }
        figure(std::string(c.name) + "_gdalwarp_near", peer.seconds, "s");
        // The timed run places pixels through gdalwarp's interpolated transform (an error of
        // up to an eighth of a source pixel), which fills cells whose centres lie just off
        // the grid: the pixels are judged against a run on the exact transform.
        std::vector<std::string> exact = args;
        exact.insert(exact.end() - 2, {"-et", "0"});
        if (!spawn(exact).ok || !read_image(theirs, &b, false) || b.width != a.width || b.height != a.height) {
            std::fprintf(stderr, "grid_bench: %s: gdalwarp -et 0 failed\n", c.name);
            rc = 1;
            continue;
        }
        long equal = 0, filled = 0, theirsOnly = 0;
        for (size_t k = 0; k < a.values.size(); k++) {
            if (b.values[k] != 0) filled++;
            if (b.values[k] != 0 && a.values[k] == 0) theirsOnly++;
            if (b.values[k] != 0 && a.values[k] == b.values[k]) equal++;
        }
        figure(std::string(c.name) + "_equal_to_gdalwarp", filled ? 100.0 * equal / filled : 0, "%");
        figure(std::string(c.name) + "_empty_where_gdalwarp_fills", (double)theirsOnly, "pixels");
        figure(std::string(c.name) + "_ratio", peer.seconds / us.seconds, "");
        oursTotal += us.seconds, peerTotal += peer.seconds;
    }
    bench::load_figure("grid", "end");
    if (oursTotal > 0) figure("ratio_vs_gdalwarp_near", peerTotal / oursTotal, "");
    // The work directory goes with its files (some 50 MB a run).
    for (const char *input : {"tile.hdf", "ease.hdf"}) std::remove((dir + "/" + input).c_str());
    for (const Case &c : cases)
        for (const char *suffix : {".cmd", ".tif", ".tif.met", "_gdal.tif", "_gdal.tif.aux.xml"})
            std::remove((dir + "/" + c.name + suffix).c_str());
    rmdir(dir.c_str());
    return rc;
}
