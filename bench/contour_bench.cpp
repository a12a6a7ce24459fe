// Contour tracing as the display traces a contour map (all levels in one pass, each level's
// points placed for its curve) against GDAL's in-process ContourGenerate (through Debian's
// python3-gdal, timing only the call) on the same grid and levels: 2400 x 2400 fields with 20 %
// and with 99.7 % of their cells missing (reduced to 774 x 774 by the load, and GDAL given
// that same grid) and a complete 774 x 774 field. Best of 15 runs each, in elapsed time and
// in the calling thread's processor time (both sides run on one thread), as the machine may
// be shared; the lines are compared both ways (symmetric Hausdorff distance in grid cells
// over the vertices of both).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_common.h"
#include "plot/plot.h"
#include "startup/wiring.h"

using namespace gryvane::surface;

namespace {

constexpr int LEVELS = 20, RUNS = 15;

const char *kPeer = R"PY(
import sys, time
import numpy as np
from osgeo import gdal, ogr
from scipy.spatial import cKDTree
gdal.UseExceptions()
d, nx, ny, runs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
grid = np.fromfile(d + "/grid.f32", dtype=np.float32).reshape(ny, nx)
levels = [float(v) for v in open(d + "/levels.txt").read().split()]
ds = gdal.GetDriverByName("MEM").Create("", nx, ny, 1, gdal.GDT_Float32)
ds.SetGeoTransform([-0.5, 1, 0, -0.5, 0, 1])  # pixel centres at (col, row)
band = ds.GetRasterBand(1)
band.WriteArray(grid)
band.SetNoDataValue(-8421.0)
best = bestCpu = 1e30
for r in range(runs):
    src = ogr.GetDriverByName("Memory").CreateDataSource("")
    layer = src.CreateLayer("c")
    layer.CreateField(ogr.FieldDefn("id", ogr.OFTInteger))
    layer.CreateField(ogr.FieldDefn("level", ogr.OFTReal))
    t0, c0 = time.perf_counter(), time.thread_time()
    gdal.ContourGenerate(band, 0, 0, levels, 1, -8421.0, layer, 0, 1)
    best = min(best, time.perf_counter() - t0)
    bestCpu = min(bestCpu, time.thread_time() - c0)
pts = []
for f in layer:
    g = f.GetGeometryRef()
    pts.extend(g.GetPoints() or [])
peer = np.array([p[:2] for p in pts])
ours = np.fromfile(d + "/ours.f32", dtype=np.float32).astype(np.float64).reshape(-1, 2)
h1 = cKDTree(peer).query(ours)[0].max() if len(ours) and len(peer) else float("inf")
h2 = cKDTree(ours).query(peer)[0].max() if len(ours) and len(peer) else float("inf")
print("gdal_seconds %.9g" % best)
print("gdal_cpu_seconds %.9g" % bestCpu)
print("gdal_points %d" % len(peer))
print("hausdorff %.6g" % max(h1, h2))
)PY";

// A sum of Gaussians; with `holes`, the cells where the cloud-like pattern passes
// `cloudAbove` are missing (0.42: about a fifth of them).
std::vector<float> make_grid(const std::string &tag, int nx, int ny, bool holes, double cloudAbove) {
    const double peaks[6][4] = {{0.2, 0.3, 0.08, 1.0}, {0.7, 0.6, 0.15, 0.8}, {0.5, 0.8, 0.05, -0.6},
                                {0.85, 0.2, 0.1, 0.5}, {0.35, 0.65, 0.2, 0.4}, {0.6, 0.35, 0.03, 0.9}};
    std::vector<float> g(size_t(nx) * ny);
    long missing = 0;
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c) {
            double x = c / double(nx - 1), y = r / double(ny - 1), v = 0;
            for (auto &p : peaks) {
                double dx = x - p[0], dy = y - p[1];
                v += p[3] * std::exp(-(dx * dx + dy * dy) / (2 * p[2] * p[2]));
            }
            double cloud = std::sin(23.0 * x + 3.0 * std::sin(17.0 * y)) * std::sin(19.0 * y + 2.0 * std::cos(13.0 * x));
            bool hole = holes && cloud > cloudAbove;
            missing += hole;
            g[size_t(r) * nx + c] = hole ? PLOT_MISSING : float(v);
        }
    if (holes) bench::figure(tag + "_missing_share", double(missing) / double(g.size()), "");
    return g;
}

struct Outcome {
    double seconds = 1e30, cpuSeconds = 1e30, loadSeconds = 1e30;
    std::vector<float> grid, points;  // the loaded grid; traced vertices in grid cells
    int nx = 0, ny = 0;
    std::vector<double> levels;
};

double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

Outcome ours(const std::vector<float> &source, int nx, int ny) {
    Outcome o;
    init_Gfx();
    for (int k = 0; k < RUNS; ++k) {
        float *copy = static_cast<float *>(std::malloc(source.size() * sizeof(float)));
        std::memcpy(copy, source.data(), source.size() * sizeof(float));
        setpointer = 0;
        double t0 = bench::now();
        read_cont_from_net(&copy, nx, ny, PLOT_MISSING, 0, float(nx - 1), 0, float(ny - 1));
        double t1 = bench::now();
        SurfaceMesh &m = Tria[0];
        Gfx[0].value_min = m.z_min;
        Gfx[0].value_max = m.z_max;
        float step = (m.z_max - m.z_min) / (LEVELS + 1);
        std::vector<float> levels;
        for (int l = 1; l <= LEVELS; ++l) levels.push_back(m.z_min + float(l) * step);
        // The display's path: every level traced in one pass, each level's points then
        // placed in the slot as the drawing of its curve takes them.
        std::vector<float> traced;
        double t2 = bench::now(), c2 = thread_seconds();
        trace_levels(&m, levels.data(), LEVELS, [&](int l, const float *x, const float *y, int n) {
            if (!contour_level_points(&m, levels[size_t(l)], x, y, n)) return false;
            if (k == 0)
                for (int i = 0; i < m.nb_contour_points; ++i) {
                    if (m.contour_x[i] == SEPARATOR) continue;
                    traced.push_back(m.contour_x[i] * float(m.nx - 1));
                    traced.push_back((1.0f - m.contour_y[i]) * float(m.ny - 1));
                }
            return true;
        });
        double t3 = bench::now(), c3 = thread_seconds();
        o.seconds = std::min(o.seconds, t3 - t2);
        o.cpuSeconds = std::min(o.cpuSeconds, c3 - c2);
        o.loadSeconds = std::min(o.loadSeconds, t1 - t0);
        if (k == 0) {
            o.nx = m.nx;
            o.ny = m.ny;
            // Cells without a value go to the peer as its no-data value.
            o.grid.assign(m.z, m.z + size_t(m.nb_points));
            for (float &v : o.grid)
                if (!std::isfinite(v)) v = PLOT_MISSING;
            o.levels.assign(levels.begin(), levels.end());
            o.points.swap(traced);
        }
        std::free(copy);
        Tria[0].in_use = 1;
        clear_DataStructure(0);
    }
    return o;
}

void write_floats(const std::string &path, const std::vector<float> &v) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char *>(v.data()), std::streamsize(v.size() * sizeof(float)));
}

// Runs the peer on our loaded grid; its figures by name.
bool peer(const std::string &dir, const Outcome &o, double *seconds, double *cpuSeconds, double *hausdorff,
          long *points) {
    write_floats(dir + "/grid.f32", o.grid);
    write_floats(dir + "/ours.f32", o.points);
    {
        std::ofstream lv(dir + "/levels.txt");
        lv.precision(17);
        for (double v : o.levels) lv << v << "\n";
    }
    bench::write_text(dir + "/peer.py", kPeer);
    std::string out = dir + "/peer.txt";
    bench::Run r = bench::spawn({"/usr/bin/python3", dir + "/peer.py", dir, std::to_string(o.nx),
                                 std::to_string(o.ny), std::to_string(RUNS)},
                                true, out.c_str());
    std::ifstream in(out);
    std::string name;
    double value;
    int found = 0;
    while (in >> name >> value) {
        if (name == "gdal_seconds") *seconds = value, ++found;
        if (name == "gdal_cpu_seconds") *cpuSeconds = value, ++found;
        if (name == "hausdorff") *hausdorff = value, ++found;
        if (name == "gdal_points") *points = long(value), ++found;
    }
    for (const char *f : {"grid.f32", "ours.f32", "levels.txt", "peer.py", "peer.txt"})
        std::remove((dir + "/" + f).c_str());
    return r.ok && found == 4;
}

}  // namespace

int main() {
    gryvane::wire_subsystems();
    std::string dir = bench::make_work_dir("GryvaneContourBench");
    if (dir.empty()) return 1;
    bench::load_figure("contour", "start");
    struct Case {
        const char *name;
        int n;
        bool holes;
        double cloudAbove;
    } cases[] = {{"holes_2400", 2400, true, 0.42},
                 {"sparse_2400", 2400, true, -0.99},  // a few clear patches: 99.7 % missing
                 {"complete_774", 774, false, 0}};
    int rc = 0;
    std::vector<std::string> ratios;
    for (const Case &c : cases) {
        std::vector<float> g = make_grid(c.name, c.n, c.n, c.holes, c.cloudAbove);
        Outcome o = ours(g, c.n, c.n);
        double gdal = 0, gdalCpu = 0, hausdorff = 0;
        long gdalPoints = 0;
        std::string tag = c.name;
        bench::figure(tag + "_grid_traced", double(o.nx), "cells square");
        bench::figure(tag + "_load_seconds", o.loadSeconds, "s");
        bench::figure(tag + "_trace_seconds", o.seconds, "s");
        bench::figure(tag + "_trace_cpu_seconds", o.cpuSeconds, "s");
        bench::figure(tag + "_traced_points", double(o.points.size() / 2), "");
        if (!peer(dir, o, &gdal, &gdalCpu, &hausdorff, &gdalPoints)) {
            std::printf("%s: python3 with osgeo.gdal and scipy did not run\n", c.name);
            rc = 1;
            continue;
        }
        bench::figure(tag + "_gdal_contourgenerate_seconds", gdal, "s");
        bench::figure(tag + "_gdal_contourgenerate_cpu_seconds", gdalCpu, "s");
        bench::figure(tag + "_gdal_points", double(gdalPoints), "");
        bench::figure(tag + "_hausdorff", hausdorff, "cells");
        if (hausdorff > 1.5) {
            std::printf("%s: lines differ from GDAL's by more than 1.5 cells\n", c.name);
            rc = 1;
        }
        char line[160];
        std::snprintf(line, sizeof line, "ratio_vs_gdal_contourgenerate: %.3f (%s)", gdal / o.seconds, c.name);
        ratios.push_back(line);
        // Processor time of the calling thread on both sides: steadier on a shared machine.
        std::snprintf(line, sizeof line, "ratio_vs_gdal_contourgenerate_cpu: %.3f (%s)", gdalCpu / o.cpuSeconds,
                      c.name);
        ratios.push_back(line);
    }
    bench::load_figure("contour", "end");
    rmdir(dir.c_str());
    for (const std::string &r : ratios) std::printf("%s\n", r.c_str());
    return rc;
}
