// Contour tracing of a 775 x 774 grid (a sum of Gaussians) at 20 levels, loaded and traced
// through the surface slots, against gdal_contour on the same grid written as an ASCII grid.
// Best of three runs each; the outputs are not compared point for point (different tracers).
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

#include "bench_common.h"
#include "plot/plot.h"

using namespace gryvane::surface;

namespace {

constexpr int NX = 775, NY = 774, LEVELS = 20;

std::vector<float> make_grid() {
    const double peaks[6][4] = {{0.2, 0.3, 0.08, 1.0}, {0.7, 0.6, 0.15, 0.8}, {0.5, 0.8, 0.05, -0.6},
                                {0.85, 0.2, 0.1, 0.5}, {0.35, 0.65, 0.2, 0.4}, {0.6, 0.35, 0.03, 0.9}};
    std::vector<float> g(size_t(NX) * NY);
    for (int r = 0; r < NY; ++r)
        for (int c = 0; c < NX; ++c) {
            double x = c / double(NX - 1), y = r / double(NY - 1), v = 0;
            for (auto &p : peaks) {
                double dx = x - p[0], dy = y - p[1];
                v += p[3] * std::exp(-(dx * dx + dy * dy) / (2 * p[2] * p[2]));
            }
            g[size_t(r) * NX + c] = float(v);
        }
    return g;
}

int run(const std::vector<std::string> &args) {
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main() {
    std::vector<float> grid = make_grid();
    float lo = grid[0], hi = grid[0];
    for (float v : grid) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    float step = (hi - lo) / (LEVELS + 1);
    float first = lo + step, last = lo + LEVELS * step + step / 2;

    init_Gfx();
    double ours = 1e30;
    long points = 0;
    for (int k = 0; k < 3; ++k) {
        float *copy = static_cast<float *>(std::malloc(grid.size() * sizeof(float)));
        std::memcpy(copy, grid.data(), grid.size() * sizeof(float));
        setpointer = 0;
        double t0 = bench::now();
        read_cont_from_net(&copy, NX, NY, PLOT_MISSING, 0, NX - 1, 0, NY - 1);
        Gfx[0].value_min = Tria[0].z_min;
        Gfx[0].value_max = Tria[0].z_max;
        computecontours(&Tria[0], first, last, step);
        double t = bench::now() - t0;
        ours = std::min(ours, t);
        points = Tria[0].nb_contour_points;
        std::free(copy);
        Tria[0].in_use = 1;
        clear_DataStructure(0);
    }

    char tmpl[] = "/tmp/contour_benchXXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    std::string dir = tmpl, asc = dir + "/grid.asc", out = dir + "/contours.geojson";
    FILE *f = std::fopen(asc.c_str(), "w");
    std::fprintf(f, "ncols %d\nnrows %d\nxllcorner 0\nyllcorner 0\ncellsize 1\n", NX, NY);
    for (int r = 0; r < NY; ++r) {
        for (int c = 0; c < NX; ++c) std::fprintf(f, "%.9g ", double(grid[size_t(r) * NX + c]));
        std::fputc('\n', f);
    }
    std::fclose(f);
    std::vector<std::string> args = {"gdal_contour", "-f", "GeoJSON", "-fl"};
    for (int k = 0; k < LEVELS; ++k) {
        char v[32];
        std::snprintf(v, sizeof v, "%.9g", double(first + float(k) * step));
        args.push_back(v);
    }
    args.push_back(asc);
    args.push_back(out);
    double peer = 1e30;
    for (int k = 0; k < 3; ++k) {
        std::remove(out.c_str());
        double t0 = bench::now();
        int rc = run(args);
        double t = bench::now() - t0;
        if (rc != 0) {
            std::fprintf(stderr, "gdal_contour failed (%d)\n", rc);
            return 1;
        }
        peer = std::min(peer, t);
    }
    std::remove(out.c_str());
    std::remove(asc.c_str());
    rmdir(dir.c_str());

    bench::figure("contour_seconds", ours, "s");
    bench::figure("gdal_contour_seconds", peer, "s");
    bench::figure("traced_points", double(points), "");
    std::printf("ratio_vs_gdal_contour: %.3f\n", ours / peer);
    return 0;
}
