// AIRS viewer on a real-size granule (135 x 90 x 2378 floats): cube load, the all-channel
// mosaic, the zoom picture and the whole cube to brightness temperatures, beside numpy
// converting the same cube by the same formula.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <hdf/mfhdf.h>

#include "airs/airs.h"
#include "bench_common.h"
#include "hdf/hdf.h"
#include "imageview/conversion.h"
#include "startup/wiring.h"

// Builds a synthetic granule from known temperatures, loads it through the viewer's own path,
// times each stage and has a Python child convert the same cube as a check. State passes through
// globals: run sets HDFFileName and HDFFILE.current, load_airs_data takes no arguments, and the
// whole-cube conversion reads AIRS.cube. The child takes its input and returns its result as raw
// float files in the working directory, which main removes whatever run returns.
extern char **environ;

namespace {

constexpr int kRows = 135, kColumns = 90, kChannels = 2378;

// Channels vary fastest: value (y, x, k) sits at (y * 90 + x) * 2378 + k, an order that the
// conversion loop and the script's reshape both rely on.
bool write_granule(const std::string &path) {
    std::vector<float> cube(size_t(kRows) * kColumns * kChannels);
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x)
            for (int k = 0; k < kChannels; ++k) {
                // Temperatures run from 200 to 309 K; y = 1, x = 2, k = 3 gives 200 + 16 = 216 K.
                const float t = 200.0f + float((y * 7 + x * 3 + k) % 110);
                float r = airs_planck_radiance(AIRS_BANDS[k], t);
                // Scatters missing values over pixels and channels, about one in 997; y = 11, x =
                // 7, k = 0 sums to 997 and gets one.
                if ((y * kColumns + x + k) % 997 == 0) r = -9999.0f;
                cube[(size_t(y) * kColumns + x) * kChannels + k] = r;
            }
    const int32 sd = SDstart(path.c_str(), DFACC_CREATE);
    if (sd == FAIL) return false;
    int32 dims[3] = {kRows, kColumns, kChannels};
    char name[] = "radiances";
    const int32 sds = SDcreate(sd, name, DFNT_FLOAT32, 3, dims);
    int32 start[3] = {0, 0, 0};
    const bool ok = sds != FAIL && SDwritedata(sds, start, nullptr, dims, cube.data()) != FAIL;
    if (sds != FAIL) SDendaccess(sds);
    SDend(sd);
    return ok;
}

bool write_raw(const std::string &path, const void *data, size_t bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, bytes, f) == bytes;
    // fclose comes first so that the file is closed even after a short write and a failed final
    // flush counts as failure.
    return std::fclose(f) == 0 && ok;
}

// The caller sizes the vector beforehand, and that size is the number of floats expected; a
// shorter file gives false.
bool read_raw(const std::string &path, std::vector<float> *out) {
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    const size_t n = std::fread(out->data(), sizeof(float), out->size(), f);
    std::fclose(f);
    return n == out->size();
}

// The Part's formula over the whole cube in numpy, timed there; its seconds are printed.
const char *const kNumpy = R"PY(
import sys, time
import numpy as np
d = sys.argv[1]
cube = np.fromfile(d + "/cube.f32", dtype=np.float32).reshape(-1, 2378)
nu = np.fromfile(d + "/bands.f32", dtype=np.float32).astype(np.float64)
c1 = 1.191043888527342e-08
c2 = 1.438768612341234
t0 = time.perf_counter()
a = nu * c1 * nu * nu
b = nu * c2
r = cube.astype(np.float64)
with np.errstate(divide="ignore", invalid="ignore"):
    t = (b / np.log(a / (r / 1000.0) + 1.0)).astype(np.float32)
t1 = time.perf_counter()
t.tofile(d + "/numpy.f32")
print(t1 - t0)
)PY";

// Runs /usr/bin/python3 on the script; its standard output goes to `out`.
bool run_numpy(const std::string &dir, double *seconds) {
    const std::string script = dir + "/planck.py", out = dir + "/numpy.txt";
    if (!write_raw(script, kNumpy, std::strlen(kNumpy))) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char python[] = "/usr/bin/python3";
    std::vector<char> s(script.begin(), script.end()), d(dir.begin(), dir.end());
    s.push_back('\0');
    d.push_back('\0');
    char *argv[] = {python, s.data(), d.data(), nullptr};
    pid_t pid;
    // posix_spawn returns the error number itself; when it is not zero there is no child to wait
    // for.
    const int rc = posix_spawn(&pid, python, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    // An uncaught Python error, such as a failed numpy import, gives a nonzero status and ends
    // here.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    FILE *f = std::fopen(out.c_str(), "r");
    if (!f) return false;
    const bool ok = std::fscanf(f, "%lf", seconds) == 1;
    std::fclose(f);
    return ok;
}

}  // namespace

int run(const std::string &dir);

int main() {
    gryvane::wire_subsystems();
    const std::string dir = bench::make_work_dir("Gryvane_airs_bench");
    if (dir.empty()) return 1;
    const int rc = run(dir);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);  // the raw cube alone is 115 MB
    return rc;
}

int run(const std::string &dir) {
    const std::string path = dir + "/AIRS.bench.L1B.hdf";
    if (!write_granule(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    std::snprintf(HDFFileName, sizeof HDFFileName, "%s", path.c_str());
    if (!HDFinfo(path.c_str())) return 1;
    for (int i = 0; i < CONTENT_SLOTS && HDFFILE.line[i]; ++i)
        if (HDFFILE.kind[i] == KIND_SDS && HDFFILE.index[i] == 0) HDFFILE.current = i;
    bench::load_figure("airs", "start");

    double t0 = bench::now();
    load_airs_data();
    bench::figure("load", bench::now() - t0, "s");
    if (!AIRS.cube) return 1;
    const long count = long(kRows) * kColumns * kChannels;

    t0 = bench::now();
    const gryvane::AirsCells cells = gryvane::airs_mosaic_cells(516, 803, kColumns, kRows);
    float *mosaic = gryvane::airs_mosaic_values(cells);
    // The 50 by 50 grid has 2500 cells, room for all 2378 channels.
    const int W = 50 * cells.cell_width, H = 50 * cells.cell_height;
    double low, high;
    computeAIRSminmax(mosaic, long(W) * H, &low, &high);
    // conv_gener3 gets the pointer's address and may change it, so from here on bytes is used and
    // freed, not mosaic.
    void *bytes = mosaic;
    conv_gener3(&bytes, CONV_FLOAT32, W, H, &low, &high);
    bench::figure("mosaic", bench::now() - t0, "s");
    std::free(bytes);

    t0 = bench::now();
    gryvane::AirsZoomLayout layout;
    gryvane::airs_zoom_layout(350, 488, kColumns, kRows, &layout);
    float *zoom = gryvane::airs_zoom_values(layout, 1000);
    computeAIRSminmax(zoom, long(layout.W) * layout.H, &low, &high);
    bytes = zoom;
    conv_gener3(&bytes, CONV_FLOAT32, layout.W, layout.H, &low, &high);
    uint16_t *picture = gryvane::airs_zoom_picture(static_cast<uint8_t *>(bytes), layout);
    bench::figure("zoom", bench::now() - t0, "s");
    std::free(bytes);
    std::free(picture);

    // Both arrays are allocated before the clock starts, but the channel terms are timed, just as
    // the script times a and b and not its file reading.
    std::vector<gryvane::AirsPlanckChannel> terms(kChannels);
    std::vector<float> kelvin(static_cast<size_t>(count));
    t0 = bench::now();
    for (int k = 0; k < kChannels; ++k) terms[size_t(k)] = gryvane::airs_planck_channel(AIRS_BANDS[k]);
    for (long p = 0; p < long(kRows) * kColumns; ++p) {
        // Pixel p starts at p * 2378; row 1, column 1 is p = 91, offset 216398.
        const float *in = AIRS.cube + p * kChannels;
        float *out = kelvin.data() + p * kChannels;
        for (int k = 0; k < kChannels; ++k) out[k] = gryvane::airs_planck_temperature(terms[size_t(k)], in[k]);
    }
    const double ours = bench::now() - t0;
    bench::figure("kelvin_whole_cube", ours, "s");
    // Read before the comparison array is allocated, but the peak does include the temporary cube
    // of write_granule.
    bench::figure("peak_rss", double(bench::peak_rss_kb()) / 1024.0, "MB");

    if (!write_raw(dir + "/cube.f32", AIRS.cube, size_t(count) * sizeof(float)) ||
        !write_raw(dir + "/bands.f32", AIRS_BANDS, sizeof AIRS_BANDS))
        return 1;
    double numpySeconds = 0;
    // A peer that cannot run is no failure of the benchmark: the figures above stand and the
    // status is 0.
    if (!run_numpy(dir, &numpySeconds)) {
        std::printf("numpy: not available (/usr/bin/python3 with python3-numpy), no ratio\n");
        return 0;
    }
    std::vector<float> theirs(static_cast<size_t>(count));
    if (!read_raw(dir + "/numpy.f32", &theirs)) return 1;
    double worst = 0;
    long compared = 0;
    for (long i = 0; i < count; ++i) {
        // The negated test also drops NaN, which a plain <= 0 would let through.
        if (AIRS.cube[i] == -9999.0f || !(AIRS.cube[i] > 0.0f)) continue;
        worst = std::max(worst, std::fabs(double(kelvin[size_t(i)]) - double(theirs[size_t(i)])));
        ++compared;
    }
    bench::figure("numpy_kelvin_whole_cube", numpySeconds, "s");
    bench::figure("max_difference_vs_numpy", worst, "K");
    bench::figure("values_compared", double(compared), "");
    // Near 300 K neighbouring floats are about 3e-5 K apart, so the limit allows roughly three
    // steps of rounding.
    if (worst > 1e-4) {
        std::printf("agreement: FAILED (over 1e-4 K)\n");
        return 1;
    }
    bench::load_figure("airs", "end");
    std::printf("ratio_vs_numpy: %.3f\n", numpySeconds / ours);
    return 0;
}
