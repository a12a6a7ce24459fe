// Benchmark of the swath reprojection on a synthetic MODIS-like granule: map build and
// per-band resampling in LINEAR and LAEA, nearest and bilinear, against gdalwarp -geoloc
// and pyresample (k-d tree nearest, EWA) on the same swath and grid, with every thread and
// on one; the maps' agreement with the nearest source pixel of every output cell. Run
// through bench/run swath (500 m, 250 m without gdalwarp, then 1 km) or bench/run swath
// SCALE (1, 2 or 4 data pixels per 1 km pixel; every peer).
#include <dirent.h>
#include <malloc.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <hdf/mfhdf.h>

#include "app/app.h"
#include "bench_common.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "modis/swath_parallel.h"
#include "proj/proj.h"
#include "startup/wiring.h"

namespace {

using bench::figure;
using bench::now;

constexpr int kWidth = 1354, kHeight = 2030;  // 1 km swath
constexpr int kOutW = 2500, kOutH = 2200;
constexpr double kLat0 = 45, kLon0 = 10;

// Position of swath point (row, col), in 1 km pixel units, continuous: scans of 10 rows
// whose along-track extent grows toward the swath edges (bow-tie), so that neighbouring
// scans overlap there.
void swath_point(double row, double col, float *lat, float *lon) {
    const double x = (col - kWidth / 2.0) / (kWidth / 2.0);  // -1 .. 1 across
    const double scan = std::floor(row / 10), inScan = row - scan * 10 - 5;
    const double grow = 1 + 0.6 * x * x;
    const double km = scan * 10 + inScan * grow + 5;
    const double la = kLat0 + km * 0.00899321;
    const double across = std::sinh(x * 1.2) / std::sinh(1.2) * kWidth / 2.0 * 1.6;
    *lat = (float)la;
    *lon = (float)(kLon0 + across * 0.00899321 / std::cos(la * PI180));
}

bool write_file(const std::string &path, const void *data, size_t bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, bytes, f) == bytes;
    return std::fclose(f) == 0 && ok;
}

std::string raw_band(const std::string &file, const char *type, int bytes, int band, int width) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "  <VRTRasterBand dataType=\"%s\" band=\"%d\" subClass=\"VRTRawRasterBand\">\n"
                  "    <SourceFilename relativetoVRT=\"1\">%s</SourceFilename>\n"
                  "    <ImageOffset>0</ImageOffset><PixelOffset>%d</PixelOffset>"
                  "<LineOffset>%d</LineOffset><ByteOrder>LSB</ByteOrder>\n"
                  "  </VRTRasterBand>\n",
                  type, band, file.c_str(), bytes, bytes * width);
    return text;
}

const char *kSphere =
    "GEOGCS[\"Sphere\",DATUM[\"Sphere\",SPHEROID[\"Sphere\",6370997,0]],"
    "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]";

// Swath position (1 km units) of the centre of data pixel (row, col) at `scale` data
// pixels per 1 km pixel. Rows sit evenly inside the 1 km row; across the scan the first
// finer sample of a 1 km pixel is centred on it, as the densification expects.
void data_point(int scale, long row, long col, float *lat, float *lon) {
    swath_point((row + 0.5) / scale, (double)col / scale + 0.5, lat, lon);
}

// The swath for the peers at `scale` data pixels per 1 km pixel: geolocation at pixel
// centres and one data band, written a row at a time.
bool write_gdal_inputs(const std::string &dir, const std::vector<uint16_t> &band, int scale) {
    const int W = kWidth * scale, H = kHeight * scale;
    const char *names[2] = {"lat.raw", "lon.raw"};
    FILE *f[2] = {};
    bool ok = true;
    for (int k = 0; k < 2; k++) ok = (f[k] = std::fopen((dir + "/" + names[k]).c_str(), "wb")) && ok;
    std::vector<float> row[2];
    for (std::vector<float> &v : row) v.resize((size_t)W);
    for (int r = 0; ok && r < H; r++) {
        for (int c = 0; c < W; c++) data_point(scale, r, c, &row[0][c], &row[1][c]);
        for (int k = 0; k < 2; k++) ok = ok && std::fwrite(row[k].data(), 4, (size_t)W, f[k]) == (size_t)W;
    }
    for (FILE *x : f)
        if (x) ok = std::fclose(x) == 0 && ok;
    if (!ok || !write_file(dir + "/band.raw", band.data(), band.size() * 2)) return false;
    char head[128];
    std::snprintf(head, sizeof head, "<VRTDataset rasterXSize=\"%d\" rasterYSize=\"%d\">\n", W, H);
    for (const char *n : {"lat", "lon"}) {
        const std::string v = head + raw_band(std::string(n) + ".raw", "Float32", 4, 1, W) + "</VRTDataset>\n";
        if (!write_file(dir + "/" + n + ".vrt", v.data(), v.size())) return false;
    }
    const std::string geo = std::string("  <Metadata domain=\"GEOLOCATION\">\n") +
                            "    <MDI key=\"SRS\">" + kSphere + "</MDI>\n" +
                            "    <MDI key=\"X_DATASET\">" + dir + "/lon.vrt</MDI><MDI key=\"X_BAND\">1</MDI>\n" +
                            "    <MDI key=\"Y_DATASET\">" + dir + "/lat.vrt</MDI><MDI key=\"Y_BAND\">1</MDI>\n" +
                            "    <MDI key=\"PIXEL_OFFSET\">0</MDI><MDI key=\"LINE_OFFSET\">0</MDI>\n" +
                            "    <MDI key=\"PIXEL_STEP\">1</MDI><MDI key=\"LINE_STEP\">1</MDI>\n  </Metadata>\n";
    const std::string data = head + geo + raw_band("band.raw", "UInt16", 2, 1, W) + "</VRTDataset>\n";
    return write_file(dir + "/swath.vrt", data.data(), data.size());
}

// Wall time of one run of argv[0] (output to `out`; with `oneThread`, OpenMP held to one
// thread); negative when it failed.
double timed_run(const std::vector<std::string> &args, const std::string &out = "/dev/null",
                 bool oneThread = false) {
    const bench::Run r = bench::spawn(args, true, out.c_str(), oneThread ? "OMP_NUM_THREADS=1" : nullptr);
    return r.ok ? r.seconds : -1;
}

// The value of the line `key: value` of a peer's output; negative when absent.
double peer_figure(const std::string &path, const char *key) {
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f) return -1;
    char line[256];
    double v = -1;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (!std::strncmp(line, key, n) && line[n] == ':') v = std::atof(line + n + 1);
    std::fclose(f);
    return v;
}

// Bytes of the densified geolocation and index-map files.
long temporary_bytes() {
    long total = 0;
    for (const char *name : {MISCFILES.curLatFile, MISCFILES.curLonFile, MISCFILES.refiFile,
                             MISCFILES.refjFile}) {
        struct stat st {};
        if (name && stat(name, &st) == 0) total += st.st_size;
    }
    return total;
}

// Geolocation of a granule at `scale` data pixels per 1 km pixel: the 1 km corner lattice,
// as the granule model hands it over once the file's centres are moved to the corners.
void set_granule(int scale) {
    // At 1 km the lattice is used as it stands; the densification of a finer granule takes
    // the shift off, densifies the centres and puts it back at the finer step.
    MISC_OPTIONS.halfPixel = scale == 1 ? 0 : 1;
    bench::set_swath_geolocation(kWidth + 1, kHeight + 1, scale == 1 ? 0 : scale == 2 ? 1 : 2,
                                 kWidth * scale, kHeight * scale,
                                 [](int r, int c, float *lat, float *lon) { swath_point(r, c, lat, lon); });
}

// Writes one 2-D data set into an SD file opened for writing.
bool write_set(int32 sd, const char *name, int32 type, int32 rows, int32 cols, const void *data) {
    int32 dims[2] = {rows, cols}, start[2] = {0, 0};
    char setName[64];
    std::snprintf(setName, sizeof setName, "%s", name);
    const int32 sds = SDcreate(sd, setName, type, 2, dims);
    if (sds == FAIL) return false;
    const bool ok = SDwritedata(sds, start, nullptr, dims, const_cast<void *>(data)) != FAIL;
    return SDendaccess(sds) != FAIL && ok;
}

bool read_set(int32 sd, const char *name, int32 rows, int32 cols, void *data) {
    char setName[64];
    std::snprintf(setName, sizeof setName, "%s", name);
    const int32 index = SDnametoindex(sd, setName);
    const int32 sds = index == FAIL ? FAIL : SDselect(sd, index);
    if (sds == FAIL) return false;
    int32 start[2] = {0, 0}, edges[2] = {rows, cols};
    const bool ok = SDreaddata(sds, start, nullptr, edges, data) != FAIL;
    return SDendaccess(sds) != FAIL && ok;
}

// Whether two files hold the same bytes, read a piece at a time (the densified files of
// a 250 m granule would double the peak RSS if held).
bool same_files(const std::string &a, const std::string &b) {
    FILE *f = std::fopen(a.c_str(), "rb"), *g = std::fopen(b.c_str(), "rb");
    bool same = f && g;
    static char x[1 << 16], y[1 << 16];
    while (same) {
        const size_t n = std::fread(x, 1, sizeof x, f), m = std::fread(y, 1, sizeof y, g);
        same = n == m && std::memcmp(x, y, n) == 0;
        if (n == 0) break;
    }
    if (f) std::fclose(f);
    if (g) std::fclose(g);
    return same;
}

long file_bytes(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? (long)st.st_size : 0;
}

// The granule pair: the band in a data file, the geolocation in its companion. Both are
// read back, so that the run works on what the files hold; false when either fails.
bool granule_pair(const std::string &dir, const char *label, std::vector<uint16_t> *band) {
    const std::string data = dir + "/MOD02_" + label + ".bench.hdf";
    const std::string geo = dir + "/MOD03_" + label + ".bench.hdf";
    const int32 W = TOWOMOD.dataWidth, H = TOWOMOD.dataHeight;
    const int32 gw = ATMCOR.workGeoWidth, gh = ATMCOR.workGeoHeight;
    int32 sd = SDstart(data.c_str(), DFACC_CREATE);
    bool ok = sd != FAIL && write_set(sd, "EV_Band", DFNT_UINT16, H, W, band->data());
    if (sd != FAIL) ok = SDend(sd) != FAIL && ok;
    sd = ok ? SDstart(geo.c_str(), DFACC_CREATE) : FAIL;
    ok = sd != FAIL && write_set(sd, "Latitude", DFNT_FLOAT32, gh, gw, ATMCOR.workLat) &&
         write_set(sd, "Longitude", DFNT_FLOAT32, gh, gw, ATMCOR.workLon);
    if (sd != FAIL) ok = SDend(sd) != FAIL && ok;
    if (!ok) return false;
    std::fill(band->begin(), band->end(), 0);
    std::fill(ATMCOR.workLat, ATMCOR.workLat + (size_t)gw * gh, 0.0f);
    std::fill(ATMCOR.workLon, ATMCOR.workLon + (size_t)gw * gh, 0.0f);
    sd = SDstart(data.c_str(), DFACC_READ);
    ok = sd != FAIL && read_set(sd, "EV_Band", H, W, band->data());
    if (sd != FAIL) ok = SDend(sd) != FAIL && ok;
    sd = ok ? SDstart(geo.c_str(), DFACC_READ) : FAIL;
    ok = sd != FAIL && read_set(sd, "Latitude", gh, gw, ATMCOR.workLat) &&
         read_set(sd, "Longitude", gh, gw, ATMCOR.workLon);
    if (sd != FAIL) ok = SDend(sd) != FAIL && ok;
    char name[96];
    std::snprintf(name, sizeof name, "%s_granule_pair_bytes", label);
    figure(name, (double)(file_bytes(data) + file_bytes(geo)), "bytes");
    std::snprintf(HDFFileName, sizeof HDFFileName, "%s", data.c_str());
    std::remove(data.c_str());
    std::remove(geo.c_str());
    return ok;
}

struct Build {
    double seconds;
    int ok;
    gryvane::SwathStageTimes stages;
};

Build build_maps(int code, int scale) {
    std::fill(TOWOMOD.requestedBox, TOWOMOD.requestedBox + 4, 0.0);
    TOWOMOD.requestedWidth = kOutW, TOWOMOD.requestedHeight = kOutH;
    TOWOMOD.squarePixel = 0;
    paramsTO = default_projection_params();
    paramsTO.code = code;
    paramsTO.pixelSizeLon = paramsTO.pixelSizeLat = 0.00899321 / scale;
    if (code != 28) init_projection(paramsTO);
    const double t0 = now();
    const int ok = code == 28 ? coarselinearprojection(0, 0) : coarsestdprojection(0, 0);
    return {now() - t0, ok, gryvane::swath_times};
}

// Both maps as the resamplers read them, row after row.
std::vector<uint16_t> maps_copy() {
    std::vector<uint16_t> out;
    if (!get_IMAGEREFI(0, 0)) return out;
    const int w = TOWOMOD.gridWidth;
    for (int r = 0; r < TOWOMOD.gridHeight; r++) {
        if (!get_IMAGEREFI(1, r)) break;
        out.insert(out.end(), TOWOMOD.curREFI, TOWOMOD.curREFI + w);
        out.insert(out.end(), TOWOMOD.curREFJ, TOWOMOD.curREFJ + w);
    }
    return out;
}

std::vector<char> plane_copy() {
    const char *p = (const char *)TOWOMOD.outputBuffer;
    return p ? std::vector<char>(p, p + TOWOMOD.outputBytes) : std::vector<char>();
}

// The band as the bilinear resampler reads it: from the refinement's window origin.
std::vector<uint16_t> window_plane(const std::vector<uint16_t> &band) {
    const BilinearPixelState &b = BILINPIXEL;
    const long W = TOWOMOD.dataWidth, H = TOWOMOD.dataHeight;
    const long rows = H - b.winFirstRow, cols = b.winColumns;
    std::vector<uint16_t> plane((size_t)std::max(rows, 1L) * std::max(cols, 1L) + cols + 1);
    for (long r = 0; r < rows; r++)
        for (long c = 0; c < cols && b.winFirstCol + c < W; c++)
            plane[r * cols + c] = band[(b.winFirstRow + r) * W + b.winFirstCol + c];
    return plane;
}

// One band resampled into the kept output buffer; its seconds.
double one_band(const std::vector<uint16_t> &band, bool bilinear) {
    if (!bilinear) {
        const double t0 = now();
        samereprojectionnoshift(0, band.data(), 0, 23);
        return now() - t0;
    }
    const std::vector<uint16_t> plane = window_plane(band);
    const double t0 = now();
    samereprojectionnoshiftcrop(0, plane.data(), 1, 22);
    return now() - t0;
}

struct BandTimes {
    double first, further;
};

// The first band after the maps (it allocates the output buffer), then further ones into
// the buffer that survives between resamplings, as every later band of a composite does:
// the median of `further` of them (one stray wait of the machine is not the band's cost).
BandTimes time_band(const std::vector<uint16_t> &band, bool bilinear, int further = 5) {
    std::free(TOWOMOD.outputBuffer);
    TOWOMOD.outputBuffer = nullptr, TOWOMOD.outputBytes = 0;
    const double first = one_band(band, bilinear);
    std::vector<double> t;
    for (int k = 0; k < std::max(further, 1); k++) t.push_back(one_band(band, bilinear));
    std::nth_element(t.begin(), t.begin() + t.size() / 2, t.end());
    return {first, t[t.size() / 2]};
}

// Every thread of this process (the kept workers included) held to the CPU set `mask`.
void pin_threads(const cpu_set_t &mask) {
    DIR *d = opendir("/proc/self/task");
    if (!d) return;
    while (dirent *t = readdir(d))
        if (t->d_name[0] != '.') sched_setaffinity((pid_t)std::atol(t->d_name), sizeof mask, &mask);
    closedir(d);
}

// Seconds of the densification of the granule's 1 km geolocation to `scale` (both files
// written again).
double densify(int scale) {
    const double t0 = now();
    create_tmp_files(ATMCOR.productType);
    COMPUTE_GEOMETRY_INTERPOLATION(scale, ATMCOR.workLat, ATMCOR.workLon, ATMCOR.workGeoWidth,
                                   ATMCOR.workGeoHeight);
    return now() - t0;
}

// Seconds of the whole LAEA nearest job (densification where the size needs it, map build
// and first band) with every thread of the engine on one core; negative when the build
// failed.
double one_core_job(const std::vector<uint16_t> &band, int scale) {
    cpu_set_t all, one;
    if (sched_getaffinity(0, sizeof all, &all) != 0) return -1;
    CPU_ZERO(&one);
    CPU_SET(std::max(sched_getcpu(), 0), &one);
    pin_threads(one);
    BILINPIXEL.bilinear = 0;
    std::free(TOWOMOD.outputBuffer);
    TOWOMOD.outputBuffer = nullptr, TOWOMOD.outputBytes = 0;
    const double densification = scale > 1 ? densify(scale) : 0;
    const Build b = build_maps(11, scale);
    const double band1 = b.ok ? one_band(band, false) : 0;
    pin_threads(all);
    return b.ok ? densification + b.seconds + band1 : -1;
}

// Agreement of the current maps with the nearest source pixel (dir/nearest.raw), over the
// cells whose nearest pixel lies inside the swath (not on its border rows or columns).
void agreement(const char *label, const std::string &dir, int scale) {
    char name[96];
    auto labelled = [&](const char *what, double v, const char *unit) {
        std::snprintf(name, sizeof name, "%s_%s", label, what);
        figure(name, v, unit);
    };
    const long W = kWidth * scale, H = kHeight * scale;
    std::vector<int32_t> ref((size_t)kOutW * kOutH, -1);
    FILE *f = std::fopen((dir + "/nearest.raw").c_str(), "rb");
    const bool ok = f && std::fread(ref.data(), 4, ref.size(), f) == ref.size();
    if (f) std::fclose(f);
    if (ok) {
        long inside = 0, within = 0, exact = 0, holes = 0, otherScan = 0;
        get_IMAGEREFI(0, 0);
        for (int r = 0; r < TOWOMOD.gridHeight && r < kOutH; r++) {
            if (!get_IMAGEREFI(1, r)) break;
            const long k = kOutH - 1 - r;
            for (int c = 0; c < kOutW && c < TOWOMOD.gridWidth; c++) {
                const long s = ref[k * kOutW + c];
                const long gr = s / W, gc = s % W;
                if (s < 0 || gr < 1 || gr > H - 2 || gc < 1 || gc > W - 2) continue;
                inside++;
                long i = TOWOMOD.curREFI[c], j = TOWOMOD.curREFJ[c];
                if (i == 65535) {
                    holes++;
                    continue;
                }
                if (i > 32767 || j > 32767) i = i ? 65536 - i : 0, j = j ? 65536 - j : 0;
                if (std::labs(i - gr) <= 1 && std::labs(j - gc) <= 1) within++;
                // A pixel of the next or the previous scan, where the scans overlap.
                else if (std::labs(j - gc) <= 1 && std::labs(i - gr) <= 10 * scale + 1) otherScan++;
                if (i == gr && j == gc) exact++;
            }
        }
        labelled("cells_inside_swath", (double)inside, "cells");
        labelled("agreement_with_nearest_within_1_pixel", inside ? 100.0 * within / inside : 0, "%");
        labelled("agreement_with_nearest_exact", inside ? 100.0 * exact / inside : 0, "%");
        labelled("pixel_of_a_neighbouring_scan", inside ? 100.0 * otherScan / inside : 0, "%");
        labelled("holes_inside_swath", (double)holes, "cells");
    } else {
        std::printf("%s nearest reference: not written (/usr/bin/python3 with python3-pyresample)\n", label);
    }
}

// The LAEA projection and outer extent of the current grid, for the peers.
struct PeerGrid {
    char te[4][32], srs[200];
};
PeerGrid peer_grid() {
    PeerGrid g;
    const double *e = TOWOMOD.extents;
    const double xs = TOWOMOD.xScale, ys = TOWOMOD.yScale;
    std::snprintf(g.te[0], 32, "%.6f", e[6] - 0.5 / xs);
    std::snprintf(g.te[1], 32, "%.6f", e[4] - 0.5 / ys);
    std::snprintf(g.te[2], 32, "%.6f", e[6] - 0.5 / xs + kOutW / xs);
    std::snprintf(g.te[3], 32, "%.6f", e[4] - 0.5 / ys + kOutH / ys);
    std::snprintf(g.srs, sizeof g.srs, "+proj=laea +lat_0=%.10g +lon_0=%.10g +R=6370997 +units=m +no_defs",
                  paramsTO.centreLat, paramsTO.centreLon);
    return g;
}

// The pyresample peer's command line on the swath written to `dir`.
std::vector<std::string> peer_command(const std::string &dir, int scale, const PeerGrid &g) {
    const int perScan = 10 * scale;
    const double radius = 3000.0 / scale;  // past the widest pixel at the swath's edge
    return {"/usr/bin/python3", GRYVANE_PYRESAMPLE_PEER, dir, std::to_string(kWidth * scale),
            std::to_string(kHeight * scale), std::to_string(perScan), g.srs, g.te[0], g.te[1],
            g.te[2], g.te[3], std::to_string(kOutW), std::to_string(kOutH), std::to_string(radius)};
}

// `accuracy`: the fast LAEA nearest maps against the nearest reference only (no timings of
// the peers, no plain path): a quick check while working on the refinement.
int accuracy_only(int scale, const std::string &dir, const char *label, const std::vector<uint16_t> &band) {
    BILINPIXEL.bilinear = 0;
    gryvane::set_swath_fast(true);
    const Build b = build_maps(11, scale);
    char name[96];
    std::snprintf(name, sizeof name, "%s_laea_near_map_build", label);
    figure(name, b.seconds, "s");
    const std::pair<const char *, double> stages[] = {{"fill", b.stages.fill},
                                                      {"staging_lookup", b.stages.lookup},
                                                      {"refinement", b.stages.refinement}};
    for (const auto &st : stages) {
        std::snprintf(name, sizeof name, "%s_laea_near_%s", label, st.first);
        figure(name, st.second, "s");
    }
    if (!b.ok || !write_gdal_inputs(dir, band, scale)) return 1;
    std::vector<std::string> py = peer_command(dir, scale, peer_grid());
    py.push_back("reference");
    std::remove((dir + "/nearest.raw").c_str());
    timed_run(py);
    agreement(label, dir, scale);
    for (const char *n : {"lat.raw", "lon.raw", "band.raw", "nearest.raw"}) std::remove((dir + "/" + n).c_str());
    return 0;
}

// `bandsOnly` (a profiling run): the fast map builds and many further bands, nothing else;
// `build` and `build-linear`: the fast nearest map build alone (see below).
int run(int scale, const std::string &dir, const std::string &mode) {
    const bool bandsOnly = mode == "bands";
    const char *label = scale == 1 ? "1km" : scale == 2 ? "500m" : "250m";
    bench::load_figure(label, "before");
    set_granule(scale);
    const long W = TOWOMOD.dataWidth, H = TOWOMOD.dataHeight;
    std::vector<uint16_t> band((size_t)W * H);
    for (long i = 0; i < W * H; i++) band[i] = (uint16_t)((i * 7919) % 30000);
    if (!granule_pair(dir, label, &band)) {
        std::printf("%s granule pair: not written or not read back\n", label);
        return 1;
    }
    char name[96];
    // The finer jobs need the densified geolocation: its time is part of theirs.
    double densification = 0;
    // The job's own peak: the fast densification, and each fast map build with its first
    // band, each from what the process holds live before it (the plain paths, which only
    // check the fast ones, leave freed blocks in the allocator that a job run alone never
    // has: they go back to the system first).
    long jobPeak = -1, processPeak = -1;  // kB
    auto job_stage = [&](bool start) {
        const long peak = bench::stage_peak_rss_kb();
        processPeak = std::max(processPeak, peak);
        if (start) malloc_trim(0), bench::restart_peak_rss();
        else jobPeak = std::max(jobPeak, peak);
    };
    if (scale > 1) {
        const double cpu0 = bench::cpu_seconds();
        job_stage(true);
        densification = densify(scale);
        job_stage(false);
        const double cpu = bench::cpu_seconds() - cpu0;
        std::snprintf(name, sizeof name, "%s_densification", label);
        figure(name, densification, "s");
        // The plain single-threaded densification: the same files.
        const std::string files[2] = {MISCFILES.curLatFile, MISCFILES.curLonFile};
        const std::string kept[2] = {dir + "/fast_lat.raw", dir + "/fast_lon.raw"};
        for (int k = 0; k < 2; k++) std::rename(files[k].c_str(), kept[k].c_str());
        gryvane::set_swath_fast(false);
        const double cpu1 = bench::cpu_seconds();
        const double plain = densify(scale);
        const double plainCpu = bench::cpu_seconds() - cpu1;
        gryvane::set_swath_fast(true);
        const bool same = same_files(files[0], kept[0]) && same_files(files[1], kept[1]);
        for (const std::string &k : kept) std::remove(k.c_str());
        std::snprintf(name, sizeof name, "%s_densification_plain", label);
        figure(name, plain, "s");
        // CPU seconds: on a busy machine the wall time says little.
        std::snprintf(name, sizeof name, "%s_densification_cpu", label);
        figure(name, cpu, "s");
        std::snprintf(name, sizeof name, "%s_densification_plain_cpu", label);
        figure(name, plainCpu, "s");
        std::snprintf(name, sizeof name, "%s_densification_plain_identical", label);
        figure(name, same ? 1 : 0, "");
        std::snprintf(name, sizeof name, "%s_densification_ratio_vs_plain", label);
        figure(name, plain / densification, "");
        if (!same) return 1;
        if (mode == "densify") {
            // A profiling run; with GRYVANE_BENCH_MAPS set, both files are copied there
            // with the suffixes .lat and .lon (to compare two versions of the densification).
            const char *dump = std::getenv("GRYVANE_BENCH_MAPS");
            for (int k = 0; dump && k < 2; k++) {
                const std::vector<std::string> cp = {"cp", files[k], std::string(dump) + (k ? ".lon" : ".lat")};
                if (!bench::spawn(cp).ok) return 1;
            }
            return 0;
        }
    }
    if (mode == "accuracy") return accuracy_only(scale, dir, label, band);
    if (mode == "build" || mode == "build-linear" || mode == "build-plain") {
        // A profiling run: the fast nearest map build five times; with GRYVANE_BENCH_MAPS
        // set, the last maps are written there (to compare two versions of the engine).
        const bool linear = mode == "build-linear";
        const char *proj = linear ? "linear" : "laea";
        BILINPIXEL.bilinear = 0;
        // build-plain: the plain single-threaded path, once (for a count of its work).
        gryvane::set_swath_fast(mode != "build-plain");
        for (int k = 0; k < (mode == "build-plain" ? 1 : 5); k++) {
            std::fill(BILINPIXEL.refineCounters, BILINPIXEL.refineCounters + 3, 0);
            const Build b = build_maps(linear ? 28 : 11, scale);
            if (!b.ok) return 1;
            const int32_t *n = BILINPIXEL.refineCounters;
            std::printf("%s_%s_near_entries_not_found_near_wide: %d %d %d\n", label, proj, n[0], n[1], n[2]);
            const std::pair<const char *, double> stages[] = {{"map_build", b.seconds},
                                                              {"fill", b.stages.fill},
                                                              {"staging_lookup", b.stages.lookup},
                                                              {"refinement", b.stages.refinement}};
            for (const auto &st : stages) {
                std::snprintf(name, sizeof name, "%s_%s_near_%s", label, proj, st.first);
                figure(name, st.second, "s");
            }
        }
        const char *dump = std::getenv("GRYVANE_BENCH_MAPS");
        if (dump) {
            const std::vector<uint16_t> maps = maps_copy();
            if (!write_file(dump, maps.data(), maps.size() * 2)) return 1;
        }
        return 0;
    }
    double ours[2] = {0, 0};
    int rc = 0;
    for (int code : {28, 11}) {
        const char *proj = code == 28 ? "linear" : "laea";
        for (int bil = 0; bil < 2; bil++) {
            BILINPIXEL.bilinear = bil;
            const char *method = bil ? "bilinear" : "near";
            gryvane::set_swath_fast(true);
            job_stage(true);
            const Build b = build_maps(code, scale);
            if (!b.ok) {
                std::printf("%s_%s: map build failed\n", label, proj);
                return 1;
            }
            auto stage = [&](const char *what, double v) {
                std::snprintf(name, sizeof name, "%s_%s_%s_%s", label, proj, method, what);
                figure(name, v, "s");
            };
            stage("map_build", b.seconds);
            stage("fill", b.stages.fill);
            if (code != 28) stage("staging_lookup", b.stages.lookup);
            stage("refinement", b.stages.refinement);
            stage("storage_and_reading_plan", b.stages.storage);
            const std::vector<uint16_t> maps = maps_copy();
            const double cpu0 = bench::cpu_seconds();
            const BandTimes t1 = time_band(band, bil != 0, bandsOnly ? 100 : 5);
            job_stage(false);
            if (bandsOnly) stage("cpu_per_band", (bench::cpu_seconds() - cpu0) / 101);
            const double band1 = t1.further;
            const std::vector<char> plane = plane_copy();
            stage("first_band", t1.first);
            stage("band", band1);
            std::snprintf(name, sizeof name, "%s_%s_%s_band_share_of_build", label, proj, method);
            figure(name, 100 * band1 / b.seconds, "%");
            // The whole job: densification, build, first band.
            if (code == 11) ours[bil] = densification + b.seconds + t1.first;
            if (bandsOnly) continue;
            // The plain single-threaded path on the same job: identical maps and plane.
            gryvane::set_swath_fast(false);
            const Build p = build_maps(code, scale);
            const bool sameMaps = p.ok && maps_copy() == maps;
            const double band2 = time_band(band, bil != 0).further;
            const bool samePlane = plane_copy() == plane;
            gryvane::set_swath_fast(true);
            stage("plain_map_build", p.seconds);
            stage("plain_fill", p.stages.fill);
            if (code != 28) stage("plain_staging_lookup", p.stages.lookup);
            stage("plain_refinement", p.stages.refinement);
            stage("plain_band", band2);
            std::snprintf(name, sizeof name, "%s_%s_%s_plain_identical", label, proj, method);
            figure(name, sameMaps && samePlane ? 1 : 0, "");
            if (!sameMaps || !samePlane) rc = 1;
        }
    }
    if (bandsOnly) return rc;
    bench::load_figure(label, "after");
    // The high-water mark restarts with each job stage: the process's is the highest seen.
    processPeak = std::max({processPeak, bench::stage_peak_rss_kb(), bench::peak_rss_kb()});
    std::snprintf(name, sizeof name, "%s_peak_rss", label);
    figure(name, processPeak / 1024.0, "MB");
    if (jobPeak > 0) {
        std::snprintf(name, sizeof name, "%s_job_peak_rss", label);
        figure(name, jobPeak / 1024.0, "MB");
    }
    std::snprintf(name, sizeof name, "%s_temporary_file_bytes", label);
    figure(name, (double)temporary_bytes(), "bytes");

    // The peers on the same swath and LAEA grid, pixel centres on our sample corners.
    BILINPIXEL.bilinear = 0;
    build_maps(11, scale);
    if (!write_gdal_inputs(dir, band, scale)) {
        std::printf("gdal inputs: not written\n");
        return 1;
    }
    const PeerGrid grid = peer_grid();
    const auto &te = grid.te;
    const char *srs = grid.srs;
    auto warp = [&](const char *method, bool threads, const std::string &in, const std::string &out) {
        std::remove(out.c_str());
        std::vector<std::string> args = {"gdalwarp", "-q", "-geoloc", "-r", method, "-t_srs", srs,
                                         "-te", te[0], te[1], te[2], te[3], "-ts", std::to_string(kOutW),
                                         std::to_string(kOutH), "-dstnodata", "-1", "-of", "ENVI", in, out};
        if (threads) args.insert(args.begin() + 1, {"-multi", "-wo", "NUM_THREADS=ALL_CPUS"});
        return timed_run(args);
    };
    auto labelled = [&](const char *what, double v, const char *unit) {
        std::snprintf(name, sizeof name, "%s_%s", label, what);
        figure(name, v, unit);
    };
    // gdalwarp takes over ten minutes at 250 m: the whole suite leaves it out there, an
    // explicit run of that size has it.
    double near = -1, nearOne = -1, bil = -1;
    if (mode == "suite" && scale == 4) {
        std::printf("%s_gdalwarp: not run (bench/run swath 4 runs it)\n", label);
    } else {
        near = warp("near", true, dir + "/swath.vrt", dir + "/near.img");
        nearOne = warp("near", false, dir + "/swath.vrt", dir + "/near.img");
        bil = warp("bilinear", true, dir + "/swath.vrt", dir + "/bilinear.img");
        labelled("gdalwarp_near", near, "s");
        labelled("gdalwarp_near_one_thread", nearOne, "s");
        labelled("gdalwarp_bilinear", bil, "s");
    }

    // pyresample: k-d tree nearest and EWA, and the nearest source pixel of every cell.
    std::vector<std::string> py = peer_command(dir, scale, grid);
    std::remove((dir + "/nearest.raw").c_str());
    const std::string peerOut = dir + "/peer.txt";
    double pyNear = -1, pyNearOne = -1, pyEwa = -1;
    if (timed_run(py, peerOut) > 0) {
        pyNear = peer_figure(peerOut, "pyresample_nearest");
        pyEwa = peer_figure(peerOut, "pyresample_ewa");
    }
    py.push_back("one");
    if (timed_run(py, peerOut, true) > 0) pyNearOne = peer_figure(peerOut, "pyresample_nearest_one_thread");
    std::remove(peerOut.c_str());
    labelled("pyresample_nearest", pyNear, "s");
    labelled("pyresample_nearest_one_thread", pyNearOne, "s");
    labelled("pyresample_ewa", pyEwa, "s");

    agreement(label, dir, scale);
    for (const char *n : {"lat.raw", "lon.raw", "band.raw", "nearest.raw"})
        std::remove((dir + "/" + n).c_str());

    // Our whole job (map build and first band, LAEA nearest) on one core.
    const double oneThread = one_core_job(band, scale);
    labelled("laea_near_one_thread", oneThread, "s");

    // The goals are judged at 1 km (the last run); the finer ones report theirs with the
    // resolution in front.
    auto ratio = [&](const char *what, double peer, double our) {
        if (peer <= 0 || our <= 0) return;
        std::snprintf(name, sizeof name, "%s%s%s", scale == 1 ? "" : label, scale == 1 ? "" : "_", what);
        figure(name, peer / our, "");
    };
    // Each peer races in its faster setting: on a busy machine its threads can cost more
    // than they bring.
    auto faster = [](double a, double b) { return a > 0 && b > 0 ? std::min(a, b) : std::max(a, b); };
    ratio("ratio_vs_gdalwarp_near", faster(near, nearOne), ours[0]);
    ratio("ratio_vs_gdalwarp_bilinear", bil, ours[1]);
    ratio("ratio_vs_pyresample_nearest", faster(pyNear, pyNearOne), ours[0]);
    ratio("ratio_vs_pyresample_ewa", pyEwa, ours[0]);
    ratio("ratio_vs_gdalwarp_near_one_thread", nearOne, oneThread);
    ratio("ratio_vs_pyresample_nearest_one_thread", pyNearOne, oneThread);
    ratio("ratio_vs_pyresample_ewa_one_thread", pyEwa, oneThread);
    return rc;
}

}  // namespace

int main(int argc, char **argv) {
    gryvane::wire_subsystems();
    NODISPLAY = 1;
    const std::string dir = bench::make_work_dir("GryvaneSwathBench");
    if (dir.empty()) return 1;
    const int rc = argc > 1 ? run(std::atoi(argv[1]), dir, argc > 2 ? argv[2] : "") : bench::run_each_args(argv[0], {{"2"}, {"4", "suite"}, {"1"}});
    destroy_tmp_files(1, 0);
    gryvane::remove_run_tmp_dir();
    for (const char *n : {"lat.raw", "lon.raw", "band.raw", "nearest.raw", "peer.txt", "lat.vrt", "lon.vrt",
                          "swath.vrt", "near.img", "near.hdr", "bilinear.img", "bilinear.hdr",
                          "near.img.aux.xml", "bilinear.img.aux.xml"})
        std::remove((dir + "/" + n).c_str());
    rmdir(dir.c_str());
    return rc;
}
