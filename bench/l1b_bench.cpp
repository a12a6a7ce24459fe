// Benchmark of the level-1B band readers: a full-size level-1B set (1 km 1354 x 2030, 500 m
// 2708 x 4060, 250 m 5416 x 8120), written contiguous and chunked with deflate, read along
// the reading plan of a 2500 x 2200 LAEA grid for the true-colour channels, beside a plain
// whole-band SDreaddata of the same data sets in the same run. Run through bench/run l1b.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <hdf/mfhdf.h>

#include "app/app.h"
#include "bench_common.h"
#include "hdf/hdf.h"
#include "hdf/sd_calls.h"
#include "modis/l1b.h"
#include "modis/l1b_read.h"
#include "modis/modis.h"
#include "modis/rgb.h"
#include "modis/swath_engine.h"
#include "proj/proj.h"
#include "startup/wiring.h"

namespace {

using bench::figure;
using bench::now;

constexpr int kWidth = 1354, kHeight = 2030;  // 1 km swath
constexpr int kOutW = 2500, kOutH = 2200;
// One correction cell stands for 5 x 5 pixels of the 1 km swath: 2030 / 5 gives 406 rows, and 1354
// / 5 = 270.8 is rounded up to 271 columns.
constexpr int kAtmW = 271, kAtmH = 406;       // correction grid
constexpr float kScale = 1.0f / 16384;
const char kTail[] = ".A2004123.1030.005.2004124000000.hdf";

// SD reads counted through the call table.
long gReads = 0, gBytes = 0;
// Stands in for the library's read while run() has it in hdf_sd::calls, so it must keep the
// signature of SDreaddata and return its result unchanged. It counts what is requested: one whole
// 1 km layer is 1 x 2030 x 1354 values, hence 5497240 bytes, whatever its compressed size on disk.
intn counting_read(int32 sds, int32 *start, int32 *stride, int32 *count, void *data) {
    char name[H4_MAX_NC_NAME];
    int32 rank = 0, dims[H4_MAX_VAR_DIMS], type = 0, attrs = 0;
    // The rank tells how many entries of count are valid; the product below must not run past
    // them.
    SDgetinfo(sds, name, &rank, dims, &type, &attrs);
    long values = 1;
    for (int d = 0; d < rank; d++) values *= count[d];
    // Two bytes a value holds because write_band_set creates nothing but 16-bit data sets; another
    // type would need its own size here.
    gReads++, gBytes += values * 2;
    // The call goes to library_calls() and not to hdf_sd::calls, whose readdata is this very
    // function during the measurement and would recurse without end.
    return hdf_sd::library_calls().readdata(sds, start, stride, count, data);
}

// Digital number of band layer b at (r, c): a smooth field with a few fill values.
uint16_t dn_at(int b, long r, long c) {
    // The fill value falls on about one pixel in 9973, the first being (0, 0), where the sum is 0.
    if ((r * 31 + c * 17) % 9973 == 0) return 65535;
    // The results span 800 to 24799, so an ordinary pixel can never equal the fill value 65535.
    // For example, b = 0, r = 0, c = 1 gives 813.
    return (uint16_t)(800 + (r * 7 + c * 13 + b * 1111) % 24000);
}

// One reflective data set of `layers` bands, values written for the first `written` ones.
bool write_band_set(int32 sd, const char *name, int layers, int written, int rows, int cols,
                    bool chunked) {
    int32 dims[3] = {layers, rows, cols};
    char setName[64];
    std::snprintf(setName, sizeof setName, "%s", name);
    const int32 sds = SDcreate(sd, setName, DFNT_UINT16, 3, dims);
    if (sds == FAIL) return false;
    bool ok = true;
    if (chunked) {
        HDF_CHUNK_DEF def;
        std::memset(&def, 0, sizeof def);
        // A chunk covers one layer, 256 rows and 512 columns. Its height equals the row step of
        // the write loop below, so a write fills whole chunk rows instead of reopening compressed
        // chunks. The layout has to be set before the first data is written.
        def.comp.chunk_lengths[0] = 1, def.comp.chunk_lengths[1] = 256;
        def.comp.chunk_lengths[2] = 512;
        def.comp.comp_type = COMP_CODE_DEFLATE;
        def.comp.cinfo.deflate.level = 1;
        ok = SDsetchunk(sds, def, HDF_CHUNK | HDF_COMP) != FAIL;
    }
    std::vector<uint16_t> rowsBuf((size_t)256 * cols);
    for (int b = 0; ok && b < written; b++)
        for (int r0 = 0; ok && r0 < rows; r0 += 256) {
            // The last block is shorter: 2030 rows are seven blocks of 256 and one of 238.
            const int n = std::min(256, rows - r0);
            for (int r = 0; r < n; r++)
                for (int c = 0; c < cols; c++) rowsBuf[(size_t)r * cols + c] = dn_at(b, r0 + r, c);
            int32 start[3] = {b, r0, 0}, edges[3] = {1, n, cols};
            ok = SDwritedata(sds, start, nullptr, edges, rowsBuf.data()) != FAIL;
        }
    // SDendaccess comes first in the expression so that the data set is released even when a write
    // has failed.
    return SDendaccess(sds) != FAIL && ok;
}

// Writes the files that one resolution needs: MOD021KM alone for scale 1, otherwise the 500 m and
// 250 m pair. Only the layers that the three channels read get values: the first of the 250 m
// bands and the first two of the 500 m bands.
bool write_set(const std::string &dir, int scale, bool chunked) {
    mkdir(dir.c_str(), 0700);
    // Creates one file, lets body fill it, and closes it whether or not body succeeded; success
    // needs both.
    auto file = [&](const char *prefix, auto body) {
        const int32 sd = SDstart((dir + "/" + prefix + kTail).c_str(), DFACC_CREATE);
        if (sd == FAIL) return false;
        const bool ok = body(sd);
        return SDend(sd) != FAIL && ok;
    };
    if (scale == 1)
        return file("MOD021KM", [&](int32 sd) {
            return write_band_set(sd, "EV_250_Aggr1km_RefSB", 2, 1, kHeight, kWidth, chunked) &&
                   write_band_set(sd, "EV_500_Aggr1km_RefSB", 5, 2, kHeight, kWidth, chunked);
        });
    return file("MOD02HKM",
                [&](int32 sd) {
                    return write_band_set(sd, "EV_250_Aggr500_RefSB", 2, 1, 2 * kHeight,
                                          2 * kWidth, chunked) &&
                           write_band_set(sd, "EV_500_RefSB", 5, 2, 2 * kHeight, 2 * kWidth,
                                          chunked);
                }) &&
           file("MOD02QKM", [&](int32 sd) {
               return write_band_set(sd, "EV_250_RefSB", 2, 1, 4 * kHeight, 4 * kWidth, chunked);
           });
}

// Geolocation of the granule: the 1 km corner lattice, or the 1 km centres densified.
void set_granule(int scale) {
    // Corners number one more than pixels in each direction, so the 1 km case has 1355 x 2031
    // points, while the centres of the finer case number 1354 x 2030.
    const int w = scale == 1 ? kWidth + 1 : kWidth, h = scale == 1 ? kHeight + 1 : kHeight;
    bench::set_swath_geolocation(w, h, scale == 1 ? 0 : 2, kWidth * scale, kHeight * scale,
                                 [w](int r, int c, float *lat, float *lon) {
                                     // Rows step about 1 km northwards from 45 degrees. Dividing
                                     // the longitude step by the cosine of the latitude keeps
                                     // columns about 1 km apart too: 0.0127 degrees at 45 N, 0.018
                                     // at 60 N. Column w / 2 lies on 10 E.
                                     const double la = 45 + r * 0.00899321;
                                     *lat = (float)la;
                                     *lon = (float)(10 + (c - w / 2.0) * 0.00899321 /
                                                             std::cos(la * M_PI / 180));
                                 });
    if (scale > 1 && create_tmp_files(ATMCOR.productType) == 1)
        COMPUTE_GEOMETRY_INTERPOLATION(scale, ATMCOR.workLat, ATMCOR.workLon, w, h);
}

// Sets up the output grid and builds the maps from the geolocation that set_granule stored, so it
// must run after it. A zero result is taken by run() as failure.
int build_maps(int scale) {
    std::fill(TOWOMOD.requestedBox, TOWOMOD.requestedBox + 4, 0.0);
    TOWOMOD.requestedWidth = kOutW, TOWOMOD.requestedHeight = kOutH;
    TOWOMOD.squarePixel = 0;
    paramsTO = default_projection_params();
    paramsTO.code = 11;
    // The output pixel shrinks with the swath pixel while the grid keeps 2500 x 2200 pixels: scale
    // 4 gives 0.0022483 degrees, and thus a quarter of the extent each way. init_projection must
    // follow, once the parameters are complete.
    paramsTO.pixelSizeLon = paramsTO.pixelSizeLat = 0.00899321 / scale;
    init_projection(paramsTO);
    BILINPIXEL.bilinear = 0;
    return coarsestdprojection(0, ATMCOR.productType);
}

// Correction terms of the three colour planes, the same for each.
void set_terms(std::vector<float> *a, std::vector<float> *b) {
    ATMCOR.ATMW = kAtmW, ATMCOR.ATMH = kAtmH;
    a->resize((size_t)kAtmW * kAtmH), b->resize(a->size());
    // The terms vary from cell to cell, a from 0.7 to 0.7996 and b from 0.01 to 0.01088, so that a
    // misplaced cell would alter the corrected values.
    for (size_t i = 0; i < a->size(); i++)
        (*a)[i] = 0.7f + 0.0001f * (float)(i % 997), (*b)[i] = 0.01f + 0.00001f * (float)(i % 89);
    MISC_OPTIONS.atmAccuracy = 0;
    create_tmp_atmfiles(ATMCOR.productType);
    for (int kind = 1; kind <= 3; kind++) store_atmfiles(kind, a->data(), b->data(), 0);
    // The stored terms are what the 250 m readers get back.
    float *A = nullptr, *B = nullptr;
    // Reading back kind 1 is enough, since the three kinds were stored from the same arrays. The
    // two buffers belong to this function, which frees them after copying; if either is null, the
    // computed terms stay.
    get_atmcorfile(1, &A, &B);
    if (A && B) std::copy(A, A + a->size(), a->begin()), std::copy(B, B + b->size(), b->begin());
    std::free(A), std::free(B);
}

// Plain whole-band read of layer `band` of data set `name`: seconds, or -1.
double plain_read(const std::string &path, const char *name, int band) {
    const int32 sd = SDstart(path.c_str(), DFACC_READ);
    if (sd == FAIL) return -1;
    char setName[64];
    std::snprintf(setName, sizeof setName, "%s", name);
    const int32 sds = SDselect(sd, SDnametoindex(sd, setName));
    char n[H4_MAX_NC_NAME];
    int32 rank = 0, dims[H4_MAX_VAR_DIMS], type = 0, attrs = 0;
    SDgetinfo(sds, n, &rank, dims, &type, &attrs);
    // The vector is zero-filled here, before the clock starts, so the cost of first touching its
    // memory is not charged to the read. dims[0] is the layer count and plays no part in the size.
    std::vector<uint16_t> data((size_t)dims[1] * dims[2]);
    int32 start[3] = {band, 0, 0}, edges[3] = {1, dims[1], dims[2]};
    const double t0 = now();
    const bool ok = SDreaddata(sds, start, nullptr, edges, data.data()) != FAIL;
    const double t = now() - t0;
    SDendaccess(sds);
    SDend(sd);
    return ok ? t : -1;
}

// The code indexes the tables, names, bands and kept planes in run(): 0 red, 1 green, 2 blue. The
// final image takes code + 1.
struct Channel {
    const char *label;
    int code;
};
const Channel kChannels[3] = {{"blue", 2}, {"red", 0}, {"green", 1}};

// Measures one resolution: geolocation, maps and correction terms are prepared once, then both
// file layouts go through the same reading, resampling and conversion. Returns 1 when a step fails
// or the two layouts give different planes.
int run(int scale, const std::string &base) {
    const char *res = scale == 1 ? "1km" : "250m";
    bench::load_figure(res, "before");
    set_granule(scale);
    double t0 = now();
    if (!build_maps(scale)) {
        std::printf("%s map build failed\n", res);
        return 1;
    }
    figure(std::string(res) + "_map_build", now() - t0, "s");
    std::vector<float> a, b;
    set_terms(&a, &b);
    ChannelBand *tables[3] = {RedData, GreenData, BlueData};
    const int bands[3] = {1, 2, 1};
    const char *kmNames[3] = {"EV_250_Aggr1km_RefSB", "EV_500_Aggr1km_RefSB", "EV_500_Aggr1km_RefSB"};
    const char *hkmNames[3] = {"EV_250_Aggr500_RefSB", "EV_500_RefSB", "EV_500_RefSB"};
    for (int ch = 0; ch < 3; ch++)
        for (int row = 0; row < 3; row++)
            tables[ch][row] = {bands[ch], kScale, 0, row == 0 ? kmNames[ch] : hkmNames[ch]};
    // Only red has a data set of its own at 250 m; the last rows of green and blue keep their 500
    // m names.
    RedData[2] = {1, kScale, 0, "EV_250_RefSB"};
    int rc = 0;
    std::vector<std::vector<int16_t>> first(3);
    // The contiguous layout must come first, because its planes are the reference for the chunked
    // ones.
    for (int layout = 0; layout < 2; layout++) {
        const char *lay = layout ? "chunked" : "contiguous";
        const std::string dir = base + "/" + res + "_" + lay;
        t0 = now();
        if (!write_set(dir, scale, layout == 1)) {
            std::printf("%s %s set not written\n", res, lay);
            return 1;
        }
        figure(std::string(res) + "_" + lay + "_write", now() - t0, "s");
        const std::string km = dir + "/MOD021KM" + kTail, qkm = dir + "/MOD02QKM" + kTail,
                          hkm = dir + "/MOD02HKM" + kTail;
        // The 1 km reader works on an open SD identifier, whereas the 250 m reader is given a
        // path.
        const int32 sd = scale == 1 ? SDSTART(km.c_str(), DFACC_READ) : -1;
        // Installed only after the set is written. plain_read calls SDreaddata directly, so its
        // reads do not enter the counts.
        hdf_sd::calls.readdata = counting_read;
        for (const Channel &c : kChannels) {
            const std::string name = std::string(res) + "_" + lay + "_" + c.label;
            // Plain whole-band reads of every data set the channel touches, warm.
            double plain = 0;
            for (int rep = 0; rep < 2; rep++) {
                double sum = 0;
                if (scale == 1) {
                    sum = plain_read(km, kmNames[c.code], bands[c.code] - 1);
                } else {
                    sum = plain_read(qkm, "EV_250_RefSB", 0);
                    // Red needs the 250 m file alone. Green and blue add the aggregated red band
                    // and their own 500 m layer, zero-based: 1 for green, 0 for blue.
                    if (c.code != 0)
                        sum += plain_read(hkm, "EV_250_Aggr500_RefSB", 0) +
                               plain_read(hkm, "EV_500_RefSB", c.code == 1 ? 1 : 0);
                }
                plain = rep == 0 ? sum : std::min(plain, sum);
            }
            double read = 1e9;
            int16_t *plane = nullptr;
            for (int rep = 0; rep < 2; rep++) {
                std::free(plane);
                plane = nullptr;
                int32_t w = 0, h = 0, type = 0;
                // Resetting in each repetition makes the reported counts those of the last one,
                // not a sum of both.
                gReads = gBytes = 0;
                const double r0 = now();
                if (scale == 1) {
                    const ChannelBand &cb = tables[c.code][0];
                    get_szacorslice16bcrop(c.code, sd, cb.name, cb.band, &plane, &w, &h, cb.scale,
                                           cb.offset, a.data(), b.data(), &type);
                } else {
                    get_szacorslice16b250mcrop(c.code, qkm.c_str(), &plane, &w, &h, &type);
                }
                read = std::min(read, now() - r0);
            }
            if (!plane) {
                std::printf("%s: no plane\n", name.c_str());
                return 1;
            }
            figure(name + "_plain_read", plain, "s");
            figure(name + "_plan_read_and_correction", read, "s");
            figure(name + "_hdf_reads", (double)gReads, "calls");
            figure(name + "_hdf_bytes", (double)gBytes, "bytes");
            // The plane's length is plan_total values, not w * h; the copy outlives the plane,
            // which is freed after resampling.
            const std::vector<int16_t> mine(plane, plane + TOWOMOD.plan_total);
            if (layout == 0) first[(size_t)c.code] = mine;
            else {
                // The comparison is exact, and a difference sets the exit code but lets the
                // remaining figures be taken.
                const bool same = first[(size_t)c.code] == mine;
                figure(name + "_identical_to_contiguous", same ? 1 : 0, "");
                if (!same) rc = 1;
            }
            std::free(TOWOMOD.outputBuffer);
            TOWOMOD.outputBuffer = nullptr, TOWOMOD.outputBytes = 0;
            t0 = now();
            samereprojectioncrop(0, plane, 1, 22);
            figure(name + "_resampling", now() - t0, "s");
            std::free(plane);
            // Hands the resampled buffer over under the number that COMPUTE_FINAL_BAND is given
            // next; this step is left out of both timings.
            STORE_FINAL_IMAGE(c.code + 1, TOWOMOD.imageWidth, TOWOMOD.imageHeight,
                              (const int16_t *)TOWOMOD.outputBuffer, kScale);
            uint8_t *bytes = nullptr;
            t0 = now();
            COMPUTE_FINAL_BAND(0, c.code + 1, &bytes);
            figure(name + "_conversion", now() - t0, "s");
            std::free(bytes);
            figure("ratio_vs_plain_read_" + name, read > 0 ? plain / read : 0, "");
        }
        // The library's own table returns before the files are closed and removed, so the next
        // layout starts uncounted.
        hdf_sd::calls = hdf_sd::library_calls();
        SDEND_ALL();
        for (const std::string &f : {km, qkm, hkm}) std::remove(f.c_str());
        rmdir(dir.c_str());
    }
    figure(std::string(res) + "_peak_rss", bench::peak_rss_kb() / 1024.0, "MB");
    bench::load_figure(res, "after");
    return rc;
}

}  // namespace

// With an argument, one scale is measured in this process; without one, the program's own path
// goes to run_each with scales 1 and 4. The peak memory figure belongs to a whole process, so two
// scales in one would blur it.
int main(int argc, char **argv) {
    gryvane::wire_subsystems();
    NODISPLAY = 1;
    const std::string dir = bench::make_work_dir("GryvaneL1bBench");
    if (dir.empty()) return 1;
    const int rc = argc > 1 ? run(std::atoi(argv[1]), dir) : bench::run_each(argv[0], {"1", "4"});
    // Temporary files go before the directory that is removed after them, and rmdir succeeds only
    // on an empty work directory.
    destroy_tmp_files(1, 0);
    destroy_tmp_atmfiles(1, 0);
    gryvane::remove_run_tmp_dir();
    rmdir(dir.c_str());
    return rc;
}
