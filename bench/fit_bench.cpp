// Curve-analysis benchmark: FFT smoothing (window 10), a natural spline resampled to the
// curve's size and the formula fit y=a*exp(-b*x)+c on curves of 10^3, 10^4 and 10^5
// points, timed here and in numpy/scipy on the same data; the outputs are compared and
// the run ends with scipy's total time over ours at 10^5 points.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "bench_common.h"
#include "plot/curve_fit.h"
#include "plot/plot.h"

extern char **environ;

namespace {

const char *kPeer = R"PY(
import sys, time, os
try:
    import numpy as np
    from scipy.interpolate import CubicSpline
    from scipy.optimize import least_squares
except ImportError as e:
    print("missing:", e); sys.exit(3)
d = sys.argv[1]
ok = True
for n in (1000, 10000, 100000):
    def load(name): return np.fromfile(os.path.join(d, "%s_%d.f32" % (name, n)), dtype=np.float32).astype(np.float64)
    x, y = load("x"), load("y")
    ours = load("smooth")
    t0 = time.perf_counter()
    w = 10.0
    m = 2
    while m < int(n + 2 * w): m *= 2
    line = (y[0] * (n - 1 - np.arange(n)) + y[-1] * np.arange(n)) / (n - 1)
    z = np.zeros(m); z[:n] = y - line
    k = np.arange(m // 2 + 1)
    F = np.fft.rfft(z) * np.maximum(0.0, 1.0 - (k * w / m) ** 2)
    s = np.fft.irfft(F, m)[:n] + line
    t_smooth = time.perf_counter() - t0
    e_s = np.max(np.abs(s - ours)) / np.max(np.abs(s))
    t0 = time.perf_counter()
    cs = CubicSpline(x, y, bc_type='natural')
    xs = load("spline_x")
    v = cs(xs)
    t_spline = time.perf_counter() - t0
    e_p = np.max(np.abs(v - load("spline_y"))) / np.max(np.abs(v))
    ex, ey = load("ex"), load("ey")
    t0 = time.perf_counter()
    r = least_squares(lambda p: p[0] * np.exp(-p[1] * ex) + p[2] - ey, [1.0, 1.0, 1.0], method='lm', xtol=1e-10, ftol=1e-10)
    t_fit = time.perf_counter() - t0
    p = load("params")
    e_f = np.max(np.abs(r.x - p) / np.maximum(np.abs(r.x), 1e-12))
    good = e_s <= 1e-4 and e_p <= 1e-4 and e_f <= 1e-4
    ok = ok and good
    print("scipy_smooth_%d: %.6g ms" % (n, t_smooth * 1e3))
    print("scipy_spline_%d: %.6g ms" % (n, t_spline * 1e3))
    print("scipy_formula_fit_%d: %.6g ms" % (n, t_fit * 1e3))
    print("agreement_%d: smooth %.3g spline %.3g params %.3g %s" % (n, e_s, e_p, e_f, "ok" if good else "DIFFER"))
    if n == 100000: print("scipy_total_100000: %.9g" % ((t_smooth + t_spline + t_fit) * 1e3))
sys.exit(0 if ok else 4)
)PY";

void write(const std::string &path, const float *v, size_t n) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(v, sizeof(float), n, f);
    std::fclose(f);
}

// The window's only curve becomes (x, y); earlier results go.
void one_curve(const std::vector<float> &x, const std::vector<float> &y) {
    for (int i = 0; i < PLOT_CURVES; ++i) clear_this_curve(i);
    for (auto &s : fit_curves[1]) s = -1;
    fill_data(1, x.data(), y.data(), int(x.size()), 0, 0);
}

const CurveData &first_result() { return GRAPH[1].curves[fit_curves[1][0]]; }

}  // namespace

int main() {
    NODISPLAY = 1;
    for (int n = 0; n < PLOT_WINDOWS; ++n) clear_all_all(n);
    windownum = 1;
    GRWIN = &GRAPH[1];
    xplotsets_records(24);
    for (auto &row : fit_curves)
        for (auto &s : row) s = -1;
    std::string dir = bench::make_work_dir("GryvaneFitBench");
    if (dir.empty()) return 1;
    std::mt19937 rng(62);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    double ours100k = 0.0;
    for (int n : {1000, 10000, 100000}) {
        std::vector<float> x(static_cast<size_t>(n)), y(static_cast<size_t>(n)), ex(static_cast<size_t>(n)), ey(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) {
            float t = float(k) * 10.0f / float(n);
            x[size_t(k)] = t;
            y[size_t(k)] = 0.3f * t * t - 2.0f * t + 1.0f + noise(rng);
            ex[size_t(k)] = t;
            ey[size_t(k)] = float(2.5 * std::exp(-0.7 * t) + 0.3) + 0.01f * noise(rng);
        }
        std::string suffix = "_" + std::to_string(n) + ".f32";
        write(dir + "/x" + suffix, x.data(), x.size());
        write(dir + "/y" + suffix, y.data(), y.size());
        write(dir + "/ex" + suffix, ex.data(), ex.size());
        write(dir + "/ey" + suffix, ey.data(), ey.size());
        GRAPH[1].axis[0].drawnLow = fit.x_start = -1e30f;
        GRAPH[1].axis[0].drawnHigh = fit.x_end = 1e30f;
        GRAPH[1].axis[1].drawnLow = fit.y_start = -1e30f;
        GRAPH[1].axis[1].drawnHigh = fit.y_end = 1e30f;
        fit.step = 0.0;

        one_curve(x, y);
        float window = 10.0f;
        double t0 = bench::now();
        smoo_histo(&window);
        double smooth = (bench::now() - t0) * 1e3;
        write(dir + "/smooth" + suffix, first_result().y, size_t(n));

        one_curve(x, y);
        t0 = bench::now();
        spline(n);
        double spl = (bench::now() - t0) * 1e3;
        write(dir + "/spline_x" + suffix, first_result().x, size_t(n));
        write(dir + "/spline_y" + suffix, first_result().y, size_t(n));

        one_curve(ex, ey);
        fit.tolerance = 1e-10f;
        char initial[FIT_TEXT_SIZE] = "";
        char message[FORMULA_MESSAGE_SIZE] = "";
        t0 = bench::now();
        Plot_fit_solving("y=a*exp(-b*x)+c", initial, message, 0, n);
        double formula = (bench::now() - t0) * 1e3;
        float params[3] = {0, 0, 0};
        std::string report = text;
        const char *names[3] = {"a  = ", "b  = ", "c  = "};
        for (int k = 0; k < 3; ++k) {
            size_t at = report.rfind(names[k]);
            if (at != std::string::npos) params[k] = std::strtof(report.c_str() + at + 5, nullptr);
        }
        write(dir + "/params" + suffix, params, 3);

        bench::figure("smooth_" + std::to_string(n), smooth, "ms");
        bench::figure("spline_" + std::to_string(n), spl, "ms");
        bench::figure("formula_fit_" + std::to_string(n), formula, "ms");
        if (n == 100000) ours100k = smooth + spl + formula;
    }
    std::string script = dir + "/peer.py";
    {
        std::ofstream s(script);
        s << kPeer;
    }
    std::string out = dir + "/peer.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char python[] = "/usr/bin/python3";
    char *argv[] = {python, const_cast<char *>(script.c_str()), const_cast<char *>(dir.c_str()),
                    nullptr};
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, python, &actions, nullptr, argv, environ) == 0) waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(out);
    std::string line;
    double scipy = 0.0;
    while (std::getline(in, line)) {
        if (line.rfind("scipy_total_100000: ", 0) == 0) scipy = std::stod(line.substr(20));
        else std::printf("%s\n", line.c_str());
    }
    int rc = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 3 || status == -1) {
        std::printf("python3 with numpy and scipy is missing: no comparison\n");
    } else if (WEXITSTATUS(status) != 0) {
        std::printf("outputs differ from scipy's\n");
        rc = 1;
    } else if (ours100k > 0.0 && scipy > 0.0) {
        std::printf("ratio_vs_scipy: %.3g\n", scipy / ours100k);
    }
    for (const char *f : {"peer.py", "peer.txt"}) std::remove((dir + "/" + f).c_str());
    for (int n : {1000, 10000, 100000})
        for (const char *f : {"x", "y", "ex", "ey", "smooth", "spline_x", "spline_y", "params"})
            std::remove((dir + "/" + f + "_" + std::to_string(n) + ".f32").c_str());
    rmdir(dir.c_str());
    return rc;
}
