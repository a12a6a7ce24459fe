// Curve-analysis benchmark: polynomial regression (order 5, abscissae in days since 1950), FFT
// smoothing (window 10) and a natural spline resampled to the curve's size, on curves of
// 10^4, 10^5 and 10^6 points in random order, timed here and in numpy/scipy on the same
// data (the peer sorts where its method needs sorted abscissae). The outputs are compared
// and each method and size gets its ratio line, scipy's time over ours (best of three).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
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
#include "startup/wiring.h"

// Times three curve fits on the plot window's own data structures, then has a Python child repeat
// them and judge the results. For each size, main writes the curve, runs each fit through timed
// and saves the result at once, because the next one_curve clears it. The child runs once, after
// all sizes, reading those files and printing timings and agreement lines that main parses into
// ratios. Window 1 is used throughout, so windownum, GRWIN and the fit_curves slots must be set up
// before the first fit.
extern char **environ;

namespace {

constexpr int RUNS = 3, DEGREE = 5;

// Regression and spline are evaluated at the abscissae saved from our results, so values compare
// point by point, with the error as a share of the y range. The smoothing pads to the first power
// of two not below n + 20: 10000 points need 10020, hence 16384. Exit status 3 means a missing
// module and 4 a difference over the limits; main relies on the scipy_ names at the start of the
// timing lines.
const char *kPeer = R"PY(
import sys, time, os
try:
    import numpy as np
    from scipy.interpolate import CubicSpline
except ImportError as e:
    print("missing:", e); sys.exit(3)
d, runs, degree = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
ok = True
def best(f):
    t = 1e30
    for r in range(runs):
        t0 = time.perf_counter(); out = f(); t = min(t, time.perf_counter() - t0)
    return t, out
for n in (10000, 100000, 1000000):
    def load(name): return np.fromfile(os.path.join(d, "%s_%d.f32" % (name, n)), dtype=np.float32).astype(np.float64)
    x, y = load("x"), load("y")
    def regression():
        # numpy's domain-scaled fit: polyfit on raw Julian days is ill-conditioned
        return np.polynomial.Polynomial.fit(x, y, degree)(rx)
    def smooth():
        o = np.argsort(x, kind="stable"); ys = y[o]
        w = 10.0; m = 2
        while m < int(n + 2 * w): m *= 2
        line = (ys[0] * (n - 1 - np.arange(n)) + ys[-1] * np.arange(n)) / (n - 1)
        z = np.zeros(m); z[:n] = ys - line
        k = np.arange(m // 2 + 1)
        F = np.fft.rfft(z) * np.maximum(0.0, 1.0 - (k * w / m) ** 2)
        return np.fft.irfft(F, m)[:n] + line
    def spline():
        o = np.argsort(x, kind="stable")
        return CubicSpline(x[o], y[o], bc_type='natural')(load("spline_x"))
    rx = load("reg_x")
    t_reg, r = best(regression)
    t_smooth, s = best(smooth)
    t_spline, v = best(spline)
    span = np.max(y) - np.min(y)
    e_r = np.max(np.abs(r - load("reg_y"))) / span
    e_s = np.max(np.abs(s - load("smooth"))) / span
    e_p = np.max(np.abs(v - load("spline_y"))) / span
    good = e_r <= 1e-5 and e_s <= 1e-4 and e_p <= 1e-4
    ok = ok and good
    print("scipy_regression_%d %.9g" % (n, t_reg * 1e3))
    print("scipy_smooth_%d %.9g" % (n, t_smooth * 1e3))
    print("scipy_spline_%d %.9g" % (n, t_spline * 1e3))
    print("agreement_%d: regression %.3g smooth %.3g spline %.3g (of the data range) %s" % (n, e_r, e_s, e_p, "ok" if good else "DIFFER"))
sys.exit(0 if ok else 4)
)PY";

// Headerless native floats, as np.fromfile reads them. A file that cannot be opened is skipped,
// and the script then fails on loading it.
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

// Valid only after a fit has filled slot 0 and until the next one_curve, which sets the slot back
// to -1.
const CurveData &first_result() { return GRAPH[1].curves[fit_curves[1][0]]; }

// Best of RUNS of `run` on a fresh copy of the curve, in ms.
template <typename F>
double timed(const std::vector<float> &x, const std::vector<float> &y, F run) {
    // Reloading the curve stays outside the clock. The last run's result is left in place, which
    // is what the caller then saves through first_result.
    double best = 1e30;
    for (int k = 0; k < RUNS; ++k) {
        one_curve(x, y);
        double t0 = bench::now();
        run();
        best = std::min(best, (bench::now() - t0) * 1e3);
    }
    return best;
}

}  // namespace

int main() {
    gryvane::wire_subsystems();
    NODISPLAY = 1;
    for (int n = 0; n < PLOT_WINDOWS; ++n) clear_all_all(n);
    windownum = 1;
    GRWIN = &GRAPH[1];
    xplotsets_records(24);
    for (auto &row : fit_curves)
        for (auto &s : row) s = -1;
    std::string dir = bench::make_work_dir("GryvaneFitBench");
    if (dir.empty()) return 1;
    bench::load_figure("fit", "start");
    // The fixed seed gives the same curves on every run with the same standard library.
    std::mt19937 rng(62);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    const std::vector<int> sizes = {10000, 100000, 1000000};
    std::vector<double> ours[3];
    for (int n : sizes) {
        std::vector<float> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
        std::vector<int> order(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) order[size_t(k)] = k;
        // Shuffling the indices, not drawing random ones, keeps each abscissa unique while leaving
        // the curve unsorted.
        std::shuffle(order.begin(), order.end(), rng);
        for (int k = 0; k < n; ++k) {
            // Days since 1950 from 1990 to 2020, distinct, in random order.
            double t = 30.0 * order[size_t(k)] / n;
            // With 10^6 points the step is about 0.011 day, while floats of this size lie up to
            // 0.002 apart; ten times more points would make abscissae coincide.
            x[size_t(k)] = float(14610.0 + 365.25 * t);
            y[size_t(k)] = float(0.3 * std::sin(t / 3.0) * t - 0.01 * t * t + 1.0) + noise(rng);
        }
        std::string suffix = "_" + std::to_string(n) + ".f32";
        write(dir + "/x" + suffix, x.data(), x.size());
        write(dir + "/y" + suffix, y.data(), y.size());
        // The abscissae run from 14610 to just under 25567.5, so these limits enclose the whole
        // curve, and the y limits exclude nothing.
        GRAPH[1].axis[0].drawnLow = fit.x_start = 14000.0f;
        GRAPH[1].axis[0].drawnHigh = fit.x_end = 26000.0f;
        GRAPH[1].axis[1].drawnLow = fit.y_start = -1e30f;
        GRAPH[1].axis[1].drawnHigh = fit.y_end = 1e30f;
        fit.step = 0.0;

        const int P = 1000;
        // The fitted curve has 1000 points whatever the input size, so the reg_ files hold P
        // values, not n.
        double reg = timed(x, y, [&] { regres_nuag(DEGREE, P); });
        write(dir + "/reg_x" + suffix, first_result().x, size_t(P));
        write(dir + "/reg_y" + suffix, first_result().y, size_t(P));

        float window = 10.0f;
        double smooth = timed(x, y, [&] {
            // Set again before each run because smoo_histo receives its address and could change
            // it; the script uses the same 10.
            window = 10.0f;
            smoo_histo(&window);
        });
        // The script compares this with values sorted by abscissa, so element k must belong to the
        // k-th smallest x.
        write(dir + "/smooth" + suffix, first_result().y, size_t(n));

        double spl = timed(x, y, [&] { spline(n); });
        write(dir + "/spline_x" + suffix, first_result().x, size_t(n));
        write(dir + "/spline_y" + suffix, first_result().y, size_t(n));

        bench::figure("regression_" + std::to_string(n), reg, "ms");
        bench::figure("smooth_" + std::to_string(n), smooth, "ms");
        bench::figure("spline_" + std::to_string(n), spl, "ms");
        // The order here must match names below, and the sizes are pushed in loop order, because
        // ratios look up ours[m][s].
        ours[0].push_back(reg);
        ours[1].push_back(smooth);
        ours[2].push_back(spl);
    }
    std::string script = dir + "/peer.py";
    {
        // The inner scope closes the stream, so the whole script is on disk before the child
        // starts.
        std::ofstream s(script);
        s << kPeer;
    }
    std::string out = dir + "/peer.txt";
    bench::Run run = bench::spawn({"/usr/bin/python3", script, dir, std::to_string(RUNS),
                                   std::to_string(DEGREE)},
                                  true, out.c_str());
    std::ifstream in(out);
    std::string line;
    std::vector<std::string> ratios;
    const char *names[3] = {"regression", "smooth", "spline"};
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name;
        double peer = 0;
        words >> name;
        bool timing = false;
        for (int m = 0; m < 3 && !timing; ++m)
            for (size_t s = 0; s < sizes.size() && !timing; ++s)
                if (name == std::string("scipy_") + names[m] + "_" + std::to_string(sizes[s])) {
                    timing = true;
                    words >> peer;
                    bench::figure(name, peer, "ms");
                    char r[128];
                    std::snprintf(r, sizeof r, "ratio_vs_scipy: %.3g (%s, %d points)", peer / ours[m][s],
                                  names[m], sizes[s]);
                    ratios.push_back(r);
                }
        // Agreement lines and the message about a missing module are passed on unchanged.
        if (!timing) std::printf("%s\n", line.c_str());
    }
    int rc = 0;
    // Timing lines come before the final status, so a failed run without ratios compared nothing,
    // while status 4 arrives with ratios present.
    if (!run.ok && ratios.empty()) {
        std::printf("python3 with numpy and scipy is missing or failed: no comparison\n");
        rc = 1;
    } else if (!run.ok) {
        std::printf("outputs differ from scipy's\n");
        rc = 1;
    }
    bench::load_figure("fit", "end");
    for (const std::string &r : ratios) std::printf("%s\n", r.c_str());
    for (const char *f : {"peer.py", "peer.txt"}) std::remove((dir + "/" + f).c_str());
    for (int n : sizes)
        for (const char *f : {"x", "y", "reg_x", "reg_y", "smooth", "spline_x", "spline_y"})
            std::remove((dir + "/" + f + "_" + std::to_string(n) + ".f32").c_str());
    // rmdir removes only an empty directory, so a new output file must also be added to the lists
    // above.
    rmdir(dir.c_str());
    return rc;
}
