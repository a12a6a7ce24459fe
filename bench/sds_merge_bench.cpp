// Data-set mosaic merge: N synthetic int16 granules, already projected onto their boxes of
// one LINEAR grid, merged into a raw mosaic by overlap_mosaic_file (first granule wins),
// against gdal_merge.py on the same granules written as GeoTIFFs with the same geotransform
// and nodata, given in reverse order so that the first granule wins there too. Both
// mosaics must agree cell for cell.
// bench/run sds_merge [W H N]   (default 4000 3000 20)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_common.h"
#include "export/export.h"
#include "imageview/pixel_filter.h"
#include "startup/wiring.h"

namespace {

// Builds N deterministic granules, merges them in-process into a raw file with both settings of
// MOSAIC_PLAIN_ROWS, then has gdal_merge.py merge the same cells from GeoTIFFs. Granules are kept
// with the top row first; a flipped copy feeds overlap_mosaic_file, and the final comparison flips
// the rows back. Conversions stay outside the timings, and the best pass counts on each side. A
// failed merge call or a differing cell makes the exit status 1.
constexpr int16_t kBackground = -8421;
constexpr double kCell = 0.01;     // degrees per cell
constexpr double kTop = 30, kLeft = 0;

struct Granule {
    int cx, ry, w, h;              // box in the grid, rows from the top
    std::vector<int16_t> topFirst;  // as a GeoTIFF holds it
};

// A swath-like footprint: a slanted band across its box, background outside.
Granule make_granule(int k, int W, int H) {
    // Size and place depend on k alone for a given grid, so runs repeat. In the default grid k = 1
    // gives 1374 x 2015 cells at column 131, row 197. The remainder keeps the box inside the grid:
    // k = 19 is 1985 rows high, and 3743 % 1016 puts it at row 695, ending at 2680.
    Granule g;
    g.w = std::min(W, 1354 + (k % 3) * 20);
    g.h = std::min(H, 2030 - (k % 4) * 15);
    g.cx = (k * 131) % std::max(1, W - g.w + 1);
    g.ry = (k * 197) % std::max(1, H - g.h + 1);
    g.topFirst.assign(size_t(g.w) * g.h, kBackground);
    const int margin = g.w / 8;
    for (int r = 0; r < g.h; r++) {
        // The shift grows from 0 to at most margin - 1, so the band slants and its right end stays
        // below g.w. With w = 1354 the margin is 169 and each row holds 1185 swath cells.
        const int shift = int(long(margin) * r / g.h);
        for (int c = shift; c < g.w - margin + shift; c++) {
            // Scattered background values inside the swath stay open for later granules.
            const int v = (k * 7919 + r * 31 + c * 17) % 20000;
            // v lies in 0 to 19999, so it fits int16 and cannot equal the negative background;
            // only multiples of 97 become holes. The k term shifts the values between granules, so
            // a wrong winner in an overlap shows up as a difference.
            g.topFirst[size_t(r) * g.w + c] = v % 97 == 0 ? kBackground : int16_t(v);
        }
    }
    return g;
}

bool write_file(const std::string &path, const void *data, size_t bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, bytes, f) == bytes;
    // The file is closed even after a short write, and a failing close counts as failure because
    // buffered data may only reach the disk then.
    return std::fclose(f) == 0 && ok;
}

// The count is in int16 cells, not bytes. A file that is too short fails; extra bytes at the end
// go unnoticed.
bool read_file(const std::string &path, std::vector<int16_t> *out, size_t count) {
    out->assign(count, 0);
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    const bool ok = std::fread(out->data(), 2, count, f) == count;
    std::fclose(f);
    return ok;
}

// Wall seconds of a run, or -1 when it failed.
double run(const std::vector<std::string> &args) {
    const bench::Run r = bench::spawn(args);
    return r.ok ? r.seconds : -1;
}

// Raw granules to GeoTIFFs and back, with python3-gdal (not timed).
const char *kConvert = R"PY(
import sys
from osgeo import gdal
mode = sys.argv[1]
if mode == "make":
    raw, tif, w, h, x0, y0, cell, nodata = sys.argv[2:10]
    w, h = int(w), int(h)
    d = gdal.GetDriverByName("GTiff").Create(tif, w, h, 1, gdal.GDT_Int16)
    d.SetGeoTransform((float(x0), float(cell), 0.0, float(y0), 0.0, -float(cell)))
    b = d.GetRasterBand(1)
    b.SetNoDataValue(float(nodata))
    b.WriteRaster(0, 0, w, h, open(raw, "rb").read())
    d = None
else:
    tif, raw = sys.argv[2:4]
    d = gdal.Open(tif)
    open(raw, "wb").write(d.GetRasterBand(1).ReadRaster(buf_type=gdal.GDT_Int16))
)PY";

}  // namespace

int main(int argc, char **argv) {
    gryvane::wire_subsystems();
    const int W = argc > 1 ? std::atoi(argv[1]) : 4000;
    const int H = argc > 2 ? std::atoi(argv[2]) : 3000;
    const int N = argc > 3 ? std::atoi(argv[3]) : 20;
    // atoi gives 0 for text that is not a number, so such arguments end here too, before any
    // directory is made.
    if (W < 1 || H < 1 || N < 1) return 1;
    const std::string dir = bench::make_work_dir("Gryvane_sds_merge_bench");
    if (dir.empty()) return 1;
    // The same constant marks the holes in the granules and goes to gdal_merge.py as -n, -a_nodata
    // and -init, so both sides must keep using one value.
    PIXELFILTER.background_value = kBackground;
    bench::load_figure("sds_merge", "start");

    std::vector<Granule> granules;
    for (int k = 0; k < N; k++) granules.push_back(make_granule(k, W, H));
    // The slices our writer receives: rows from the bottom.
    std::vector<std::vector<int16_t>> slices;
    for (const Granule &g : granules) {
        std::vector<int16_t> s(g.topFirst.size());
        // Row 0, the northern one, lands in row h - 1 of the slice.
        for (int r = 0; r < g.h; r++)
            std::memcpy(&s[size_t(g.h - 1 - r) * g.w], &g.topFirst[size_t(r) * g.w], size_t(g.w) * 2);
        slices.push_back(std::move(s));
    }

    int rc = 0;
    double best = 1e30, plain = 1e30;
    const std::string ours = dir + "/mosaic";
    for (int pass = 0; pass < 3; pass++) {
        for (bool plainRows : {false, true}) {
            gryvane::MOSAIC_PLAIN_ROWS = plainRows;
            const double t0 = bench::now();
            // Ascending k matters, since the first granule has to win; k == 0 flags the start of a
            // new mosaic. The plain-rows run comes last in each pass, so the file it leaves is the
            // one compared at the end.
            for (int k = 0; k < N; k++) {
                const Granule &g = granules[size_t(k)];
                if (!overlap_mosaic_file(ours.c_str(), slices[size_t(k)].data(), k == 0, W, H, 22, 2,
                                         g.ry, g.cx, g.w, g.h, 1))
                    rc = 1;
            }
            const double t = bench::now() - t0;
            (plainRows ? plain : best) = std::min(plainRows ? plain : best, t);
        }
    }
    gryvane::MOSAIC_PLAIN_ROWS = false;
    bench::figure("ours_seconds", best, "s");
    bench::figure("ours_plain_rows_seconds", plain, "s");

    const std::string script = dir + "/convert.py";
    if (!write_file(script, kConvert, std::strlen(kConvert))) return 1;
    // The -ul_lr corners and cell size reproduce our grid exactly: 4000 x 3000 cells of 0.01
    // degree span 0 to 40 in longitude and 30 down to 0 in latitude. The input files are appended
    // after these options.
    std::vector<std::string> merge = {"/usr/bin/python3", "/usr/bin/gdal_merge.py", "-q", "-o",
                                      dir + "/gdal.tif", "-of", "GTiff", "-ot", "Int16",
                                      "-n", std::to_string(kBackground), "-a_nodata",
                                      std::to_string(kBackground), "-init",
                                      std::to_string(kBackground), "-ps", std::to_string(kCell),
                                      std::to_string(kCell), "-ul_lr", std::to_string(kLeft),
                                      std::to_string(kTop), std::to_string(kLeft + W * kCell),
                                      std::to_string(kTop - H * kCell)};
    for (int k = N - 1; k >= 0; k--) {
        const Granule &g = granules[size_t(k)];
        const std::string raw = dir + "/g" + std::to_string(k) + ".raw",
                          tif = dir + "/g" + std::to_string(k) + ".tif";
        char x0[64], y0[64], cell[64];
        // The origin is the outer upper left corner of the box: granule 1, at column 131 and row
        // 197, starts at longitude 1.31 and latitude 28.03.
        std::snprintf(x0, sizeof x0, "%.10f", kLeft + g.cx * kCell);
        std::snprintf(y0, sizeof y0, "%.10f", kTop - g.ry * kCell);
        std::snprintf(cell, sizeof cell, "%.10f", kCell);
        if (!write_file(raw, g.topFirst.data(), g.topFirst.size() * 2) ||
            run({"/usr/bin/python3", script, "make", raw, tif, std::to_string(g.w),
                 std::to_string(g.h), x0, y0, cell, std::to_string(kBackground)}) < 0) {
            std::printf("python3-gdal: cannot write the GeoTIFFs, no comparison\n");
            return 1;
        }
        std::remove(raw.c_str());
        merge.push_back(tif);
    }
    double peer = 1e30;
    for (int pass = 0; pass < 2; pass++) {
        // Removing the previous output makes each pass create the mosaic afresh.
        std::remove((dir + "/gdal.tif").c_str());
        const double t = run(merge);
        if (t < 0) {
            std::printf("gdal_merge.py failed\n");
            return 1;
        }
        peer = std::min(peer, t);
    }
    bench::figure("gdal_merge_seconds", peer, "s");

    std::vector<int16_t> a, b;
    const size_t cells = size_t(W) * size_t(H);
    if (run({"/usr/bin/python3", script, "dump", dir + "/gdal.tif", dir + "/gdal.raw"}) < 0 ||
        !read_file(dir + "/gdal.raw", &b, cells) || !read_file(ours, &a, cells)) {
        std::printf("the mosaics cannot be read back\n");
        return 1;
    }
    // Our file starts with the southern row and the GDAL dump with the northern one, so for H =
    // 3000 row 0 of b is compared with row 2999 of a.
    long differ = 0;
    for (int r = 0; r < H; r++)
        for (int c = 0; c < W; c++)
            if (a[size_t(H - 1 - r) * W + c] != b[size_t(r) * W + c]) differ++;
    bench::figure("cells_differing_from_gdal_merge", double(differ), "cells");
    if (differ) rc = 1;
    bench::load_figure("sds_merge", "end");
    // Above 1 means our merge was faster. The peer's time covers its whole process, including
    // interpreter start, while ours covers only the calls made inside this one.
    std::printf("ratio_vs_gdal_merge: %.3f\n", peer / best);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return rc;
}
