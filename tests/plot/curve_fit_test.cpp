// Curve analysis on window 1 built through the engine's store, without a display:
// regression, FFT smoothing, splines, the formula fit, statistics, the result-curve
// bookkeeping and the dialog rules behind a fake view. Expected figures are closed-form:
// exact rational least squares (normal equations in fractions), a naive DFT filter, a
// dense solve of the natural-spline system, and moments worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <map>
#include <algorithm>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include "app/app.h"
#include "plot/curve_fit.h"
#include "plot/plot.h"
#include "plot_fixture.h"
#include "support/child.h"
#include "support/test_env.h"
#include "support/xvfb.h"

namespace {

// Dialog widgets as a map of texts, toggles, labels and mapped flags.
class FakeView : public FitDialogView {
public:
    // A key that was never written reads as an empty text or as false, because operator[] creates
    // it on the spot. A test therefore fills in just the widgets it cares about, and the dialog
    // sees the rest as blank and off.
    std::map<std::string, std::string> fields, labels;
    std::map<std::string, bool> toggles, mapped;
    std::string field(const char *n) override { return fields[n]; }
    void set_field(const char *n, const std::string &v) override { fields[n] = v; }
    bool toggle(const char *n) override { return toggles[n]; }
    void set_toggle(const char *n, bool on) override { toggles[n] = on; }
    void set_label(const char *n, const std::string &l) override { labels[n] = l; }
    void map(const char *n, bool m) override { mapped[n] = m; }
    // Ignored, so no test can tell from this view whether a dialog showed itself busy during a
    // fit.
    void set_busy(const char *, bool) override {}
};

// The ordinates are x*x + x + 1 shifted up and down by 0.1 or 0.2, for example 7 + 0.1 at x = 2
// and 13 - 0.2 at x = 3. A fit of order 2 must come out near 1, 1, 1 but not exactly there.
const float kX[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
const float kY[10] = {1.2f, 2.9f, 7.1f, 12.8f, 21.2f, 30.9f, 43.1f, 56.8f, 73.2f, 90.9f};

// Number following `key` in the text, NaN when absent.
double number_after(const std::string &text, const std::string &key, size_t from = 0) {
    // The search begins at `from`, which lets a caller step over an earlier block of the report
    // that uses the same key.
    size_t p = text.find(key, from);
    // NaN fails each EXPECT_NEAR and EXPECT_LT it reaches, so a missing key cannot pass as a
    // number.
    if (p == std::string::npos) return std::nan("");
    return std::strtod(text.c_str() + p + key.size(), nullptr);
}

// Fixture for tests that drive the fit code through its global state: the fit parameters, the
// switches, the report text and the slot tables. SetUp puts these back to a known start, and the
// static helpers then set window 1's axes, load curves and look up the results.
class CurveFit : public PlotRecords {
protected:
    // The base fixture runs first, so the settings made here are the ones a test starts with.
    void SetUp() override {
        PlotRecords::SetUp();
        NODISPLAY = 1;
        fit = FitParameters{};
        COMPXFY = MERGEALL = 0;
        MAMRUN = STOPITER = 0;
        fit_formula[0] = fit_initia[0] = '\0';
        text[0] = '\0';
        // -1 marks a free slot. Zero would not do, since it is a valid curve number and results()
        // would list it.
        for (auto &row : fit_curves)
            for (auto &s : row) s = -1;
        for (auto &row : rep_curves)
            for (auto &s : row) s = -1;
        // Dialog numbers run from 1 to 3; element 0 is not used here.
        for (int k = 1; k <= 3; ++k) W_vexatateplot[k] = PlotDialogState{};
        for (int k = 1; k <= 3; ++k) gryvane::set_fit_dialog_view(k, nullptr);
        // The interval is much wider than the small test data, so a test that doesn't narrow it
        // fits the points of its curves whole.
        axes(-100.0f, 100.0f, -100.0f, 100.0f);
    }
    // A test's FakeView is a local variable and is already destroyed when this runs. The pointers
    // must be dropped before the base class tears down, or they would dangle.
    void TearDown() override {
        for (int k = 1; k <= 3; ++k) gryvane::set_fit_dialog_view(k, nullptr);
        PlotRecords::TearDown();
    }
    // Sets the drawn range and the fit interval to the same values. Both are in axis units: on a
    // logarithmic axis 0 to 4 means 1 to 10000, and on a formula axis they are values of the
    // formula.
    static void axes(float x0, float x1, float y0, float y1) {
        GRAPH[1].axis[0].drawnLow = x0;
        GRAPH[1].axis[0].drawnHigh = x1;
        GRAPH[1].axis[1].drawnLow = y0;
        GRAPH[1].axis[1].drawnHigh = y1;
        fit.x_start = x0, fit.x_end = x1, fit.y_start = y0, fit.y_end = y1;
    }
    // Takes the point count from x, so y must be at least as long. The slot is reset to a plain
    // line without markers, because the style of the source affects the colour of its result.
    static void curve(int slot, const std::vector<float> &x, const std::vector<float> &y) {
        fill_data(1, x.data(), y.data(), int(x.size()), slot, 0);
        GRAPH[1].lineOff[slot] = 0;
        GRAPH[1].marker[slot] = 0;
    }
    static void curve_a(int slot = 0) {
        curve(slot, std::vector<float>(kX, kX + 10), std::vector<float>(kY, kY + 10));
    }
    // Result curves of the window's fit slots, in slot order.
    static std::vector<int> results() {
        // Slots are read in ascending order, so after a fit curve by curve results()[0] belongs to
        // the first fitted curve and results()[1] to the second. The entries are curve numbers to
        // pass to data().
        std::vector<int> r;
        for (int s = 0; s < PLOT_CURVES; ++s)
            if (fit_curves[1][s] >= 0) r.push_back(fit_curves[1][s]);
        return r;
    }
    // Returns a reference to the live slot, not a copy: after the slot is cleared or filled again
    // it shows the new contents.
    static const CurveData &data(int curve) { return GRAPH[1].curves[curve]; }
};

// ---- Regression ----

TEST_F(CurveFit, RegressionCoefficientsAndQualityMatchExactLeastSquares) {
    // Coefficients are listed from the constant term upwards, in the order C00, C01 and so on of
    // the report.
    struct Case {
        int degree;
        std::vector<double> c;
        double sd, corr;
    };
    // A quick check of the first row: the line at the mean abscissa 4.5 gives -10.94909 + 9.990909
    // * 4.5 = 34.01, which is the mean of kY.
    const Case cases[] = {
        {1, {-10.949090909, 9.990909091}, 8.15047684, 0.969214999},
        {2, {1.087272727, 0.963636364, 1.003030303}, 0.184132457, 0.999986463},
        {3, {1.146013986, 0.856177156, 1.034498834, -0.002331002}, 0.19172468, 0.99998742},
    };
    curve_a();
    // Samples are spread over the fit interval, so it is cut to the data's range to make them
    // start at 0 and end at 9.
    fit.x_start = 0.0f, fit.x_end = 9.0f;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.degree);
        regres_nuag(k.degree, 4);
        // Copied because `text` is the global buffer that later fits write to.
        std::string r = text;
        ASSERT_NE(r.find("        Curve number: 01\n"), std::string::npos) << r;
        for (size_t p = 0; p < k.c.size(); ++p) {
            char key[16];
            std::snprintf(key, sizeof key, "C%2.2d= ", int(p));
            // The report prints about six significant digits, so the tolerance is relative:
            // 1.08727 for 1.087272727 is off by 2.7e-6, against an allowance of about 1.2e-5. The
            // small constant covers coefficients near zero.
            EXPECT_NEAR(number_after(r, key), k.c[p], 1e-5 * std::fabs(k.c[p]) + 1e-6) << r;
        }
        EXPECT_NEAR(number_after(r, "Standard deviation: "), k.sd, 1e-4 * k.sd);
        EXPECT_NEAR(number_after(r, "Correlation       : "), k.corr, 1e-4);
        // Frees the result slot before the next order; otherwise results would pile up and the
        // count of one checked further down would not hold.
        Plot_clearfits();
    }
    // Order 2 sampled at 4 points over the data's range, and its report layout.
    regres_nuag(2, 4);
    EXPECT_NE(std::string(text).find("C00= 1.08727  C01= 0.963636  C02= 1.00303\n"),
              std::string::npos)
        << text;
    ASSERT_EQ(results().size(), 1u);
    const CurveData &R = data(results()[0]);
    ASSERT_EQ(R.count, 4);
    // Values of the order 2 polynomial at 0, 3, 6 and 9. At 3 that is 1.087273 + 0.963636 * 3 +
    // 1.003030 * 9 = 13.005455.
    const double expect[4] = {1.087272727, 13.005454545, 42.978181818, 91.005454545};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(R.x[k], float(3 * k));
        EXPECT_NEAR(R.y[k], expect[k], 1e-5 * std::fabs(expect[k]) + 1e-5);
    }
}

TEST_F(CurveFit, RegressionThroughExactLineAndOrderZeroRange) {
    curve(0, {0, 1, 2}, {1, 3, 5});
    fit.x_start = 0, fit.x_end = 2;
    // An explicit step of 1 over 0 to 2 puts the three samples on the data's own abscissae.
    fit.step = 1.0;
    regres_nuag(1, 3);
    std::string r = text;
    // The points lie exactly on 1 + 2x, so the residuals must cancel to a printed 0, not to some
    // tiny rounding remainder.
    EXPECT_NE(r.find("Standard deviation: 0\n"), std::string::npos) << r;
    EXPECT_NEAR(number_after(r, "Correlation       : "), 1.0, 1e-6);
    EXPECT_NE(r.find("C00= 1  C01= 2  \n"), std::string::npos) << r;
    const CurveData &R = data(results()[0]);
    ASSERT_EQ(R.count, 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(R.x[k], float(k));
        EXPECT_NEAR(R.y[k], 1.0 + 2.0 * k, 1e-5);
    }
    // Order 0 without a step: the mean line stops one hundredth of the range early.
    Plot_clearfits();
    // With the step at 0 the spacing comes from the point count: 2 / 100 = 0.02, which leaves
    // sample 99 at 1.98. The ordinate is the mean of 1, 3 and 5.
    fit.step = 0.0;
    regres_nuag(0, 100);
    const CurveData &M = data(results()[0]);
    ASSERT_EQ(M.count, 100);
    EXPECT_NEAR(M.x[99], 2.0 - 0.02, 1e-5);
    EXPECT_NEAR(M.y[0], 3.0, 1e-6);
    EXPECT_NE(std::string(text).find("C00= 3  \n"), std::string::npos) << text;
}

// Fitted values against numpy's least squares on abscissae as real data have them: years,
// days since 1950, and 0..1, degrees 1 to 8.
TEST_F(CurveFit, RegressionOnRealAbscissaeAgreesWithNumpy) {
    // Describes evenly spaced abscissae: first + k * spacing for k from 0 to count - 1.
    struct Case {
        const char *name;
        double first, spacing;
        int count;
    };
    // The first row runs from 1990 to 2020 in 360 steps of a month. Such abscissae are hard on a
    // polynomial fit because their spread is small beside their size: 1990 to the 8th power is
    // about 2.5e26, next to a constant column of ones.
    const Case cases[] = {
        {"monthly years", 1990.0, 1.0 / 12.0, 361},
        {"days since 1950", 18262.0, 3.7, 400},
        {"unit interval", 0.0, 1.0 / 199.0, 200},
    };
    const std::string path = gryvane_test::tmp_dir() + "/points.f32";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> x, y, xy;
        for (int k = 0; k < c.count; ++k) {
            double u = double(k) / (c.count - 1);
            // Rounded to float before either side sees it. Near 2000 floats are about 0.00012
            // apart, so the reference has to work on the rounded abscissae and not on the ideal
            // ones.
            x.push_back(float(c.first + k * c.spacing));
            // A wave on a trend, with a deterministic jitter.
            y.push_back(float(250.0 + 12.0 * std::sin(9.0 * u) + 30.0 * u + std::fmod(k * 7.31, 1.7)));
            xy.push_back(x.back());
            xy.push_back(y.back());
        }
        // The points go over as raw native floats in the order x, y, x, y. Writing them as decimal
        // text could add a second rounding.
        gryvane_test::write_file(path, std::string(reinterpret_cast<const char *>(xy.data()),
                                                   xy.size() * sizeof(float)));
        gryvane_test::ChildOptions o;
        o.args = {GRYVANE_SOURCE_DIR "/tests/plot/polyfit_reference.py", path};
        // One argument per degree; the output is read back below as one line per degree in the
        // same order.
        for (int d = 1; d <= 8; ++d) o.args.push_back(std::to_string(d));
        const gryvane_test::ChildResult ref = gryvane_test::run_child("/usr/bin/python3", o);
        ASSERT_EQ(ref.exitStatus, 0) << ref.err;
        std::istringstream lines(ref.out);
        // Errors are measured against the spread of y, so the three data sets share one limit
        // although y itself lies around 250.
        const double range = *std::max_element(y.begin(), y.end()) - *std::min_element(y.begin(), y.end());
        // Widening float to double is exact, so the polynomial is evaluated at the very abscissae
        // it was fitted on.
        std::vector<double> at(x.begin(), x.end()), got(x.size());
        for (int d = 1; d <= 8; ++d) {
            std::string line;
            // Stops the test when the reference printed fewer lines than degrees; carrying on
            // would compare with nothing.
            ASSERT_TRUE(std::getline(lines, line)) << d;
            std::istringstream values(line);
            ASSERT_TRUE(gryvane::fitting::polynomial_values(x.data(), y.data(), c.count, d, at.data(),
                                                            c.count, got.data()));
            double worst = 0.0;
            for (int k = 0; k < c.count; ++k) {
                double v = 0.0;
                values >> v;
                // When a line holds too few numbers v stays 0, which shows up as a large error
                // instead of a silent match.
                worst = std::max(worst, std::fabs(got[size_t(k)] - v) / range);
            }
            EXPECT_LE(worst, 1e-9) << "degree " << d;
            // The drawn curve is the same polynomial, to the precision of its floats.
            if (d != 8) continue;
            // The previous data set and its result are still in the window. Left there, they would
            // be fitted too, and the count of one result would fail.
            Plot_clearfits();
            for (int i = 0; i < PLOT_CURVES; ++i) clear_this_curve(i);
            curve(0, x, y);
            // The fixture's interval ends at 100 and would shut out the years and the day numbers,
            // so the x range is taken from the data and the y range is made far larger than
            // needed.
            axes(x.front(), x.back(), -1e6f, 1e6f);
            regres_nuag(d, c.count);
            ASSERT_EQ(results().size(), 1u);
            const CurveData &R = data(results()[0]);
            ASSERT_EQ(R.count, c.count);
            // Sampled where the drawn abscissae are before their rounding to floats.
            std::vector<double> rx(size_t(R.count)), ry(size_t(R.count));
            // The quotient is formed in float and t is then built up by repeated addition. Using k
            // * step instead would give slightly different abscissae through rounding.
            const double step = (x.back() - x.front()) / float(c.count - 1);
            double t = x.front();
            for (int k = 0; k < R.count; ++k, t += step) rx[size_t(k)] = t;
            gryvane::fitting::polynomial_values(x.data(), y.data(), c.count, d, rx.data(), R.count,
                                                ry.data());
            for (int k = 0; k < R.count; ++k)
                ASSERT_NEAR(R.y[k], ry[size_t(k)], 1e-6 * range) << k;
            // The report's standard deviation is that of the residuals of this polynomial.
            double ss = 0.0;
            // `got` still holds the values for degree 8, the last pass of the loop, which is also
            // the degree just drawn.
            for (int k = 0; k < c.count; ++k) ss += std::pow(double(y[size_t(k)]) - got[size_t(k)], 2);
            // The divisor is the number of points less the nine coefficients of degree 8, so 352
            // for the 361 monthly points.
            EXPECT_NEAR(number_after(text, "Standard deviation: "), std::sqrt(ss / (c.count - 9)),
                        1e-3 * std::sqrt(ss / (c.count - 9)));
        }
    }
    // Fewer distinct abscissae than unknowns: singular, no curve.
    std::vector<double> none(1);
    // Four points but two distinct abscissae, 1990 and 2000. Degree 2 has three unknowns and must
    // be refused, while degree 1 has two and passes through the means 1.5 and 3.5.
    const float fx[4] = {1990, 1990, 2000, 2000}, fy[4] = {1, 2, 3, 4};
    EXPECT_FALSE(gryvane::fitting::polynomial_values(fx, fy, 4, 2, none.data(), 1, none.data()));
    EXPECT_TRUE(gryvane::fitting::polynomial_values(fx, fy, 4, 1, none.data(), 1, none.data()));
}

TEST_F(CurveFit, TwoPointCurvesAreSkippedPerCurveButPooled) {
    curve_a(0);
    curve(1, {0, 1, 2}, {1, 3, 5});
    // Two points do not get a fit of their own, but they still count in the pooled one. They also
    // lie far from the rest, which makes their effect on the x range easy to see.
    curve(2, {20, 21}, {400, 441});
    regres_nuag(2, 10);
    EXPECT_EQ(results().size(), 2u);
    EXPECT_NE(std::string(text).find("Curve number: 02"), std::string::npos);
    EXPECT_EQ(std::string(text).find("Curve number: 03"), std::string::npos);
    Plot_clearfits();
    // The interval ends on the last abscissa of the short curve, so the tenth sample of the pooled
    // line can be checked there.
    fit.x_start = 0.0f, fit.x_end = 21.0f;
    regres_nuag_all(1, 10);
    ASSERT_EQ(results().size(), 1u);
    EXPECT_EQ(rep_curves[1][0], 0);
    // The pooled line reaches x = 21, the 2-point curve's last abscissa.
    EXPECT_FLOAT_EQ(data(results()[0]).x[9], 21.0f);
    EXPECT_NE(std::string(text).find("Curve number: 01"), std::string::npos);
}

TEST_F(CurveFit, LongReportEndsWithTooManyPrintsButKeepsDrawing) {
    for (int c = 0; c < 30; ++c)
        curve(c, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
              {float(c), 1, 4, 9, 3, 5, 7, 1, 2, 8, 4, 6});
    // Order 11 prints twelve coefficients per curve, and thirty such blocks need more room than
    // the report has.
    regres_nuag(11, 5);
    std::string r = text;
    // Both bounds matter: the report must really have reached its limit, and its terminating zero
    // must still fit in the buffer.
    EXPECT_GT(r.size(), 2999u);
    EXPECT_LT(r.size(), sizeof text);
    size_t at = r.find("Too many prints\n");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(r.find("Too many prints", at + 1), std::string::npos);
    // The notice is the very end of the text, so no block may be added after it.
    EXPECT_EQ(at + std::strlen("Too many prints\n"), r.size());
}

// ---- FFT smoothing ----

// The smoothing worked out directly: line removal, zero padding to m, an O(m^2) DFT,
// weights max(0, 1 - (k w / m)^2) mirrored, inverse DFT, line restored.
std::vector<double> dft_smooth(const std::vector<double> &y, double w, int m) {
    // The series needs at least two points, because the line through its ends divides by j - 1.
    // The line is y[0] at k = 0 and the last value at k = j - 1, so what is left starts and ends
    // at 0 and joins the zero padding without a jump.
    int j = int(y.size());
    std::vector<double> z(size_t(m), 0.0);
    for (int k = 0; k < j; ++k)
        z[size_t(k)] = y[size_t(k)] - (y[0] * (j - 1 - k) + y[size_t(j - 1)] * k) / (j - 1);
    std::vector<std::complex<double>> F(static_cast<size_t>(m));
    for (int k = 0; k < m; ++k)
        for (int t = 0; t < m; ++t) F[size_t(k)] += z[size_t(t)] * std::polar(1.0, 2 * M_PI * k * t / m);
    for (int k = 0; k < m; ++k) {
        // Index k and index m - k carry the same frequency: with m = 16, index 15 counts as
        // frequency 1. Equal weights for such pairs keep the filtered series real.
        int f = k <= m / 2 ? k : m - k;
        // With w = 2 and m = 16, frequency 4 keeps 1 - 0.25 = 0.75 of its size and frequency 8 is
        // removed altogether.
        F[size_t(k)] *= std::max(0.0, 1.0 - (f * w / m) * (f * w / m));
    }
    std::vector<double> out(static_cast<size_t>(j));
    for (int t = 0; t < j; ++t) {
        std::complex<double> s;
        for (int k = 0; k < m; ++k) s += F[size_t(k)] * std::polar(1.0, -2 * M_PI * k * t / m);
        // The forward and inverse sums carry no factor of their own, so the division by m comes
        // here, together with the line taken off at the start.
        out[size_t(t)] = s.real() / m + (y[0] * (j - 1 - t) + y[size_t(j - 1)] * t) / (j - 1);
    }
    return out;
}

TEST_F(CurveFit, SmoothingMatchesDirectFilter) {
    curve(0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 2, 1, 3, 2, 4, 3, 5, 4, 6});
    // Passed by address because smoo_histo writes back the width it really used.
    float w = 2.0f;
    smoo_histo(&w);
    ASSERT_EQ(results().size(), 1u);
    const CurveData &R = data(results()[0]);
    ASSERT_EQ(R.count, 10);
    // The padded length is the first power of two that holds 10 + 2 * 2 = 14 values, so 16, and
    // two extra floats are kept beyond it.
    EXPECT_EQ(R.allocated, 16 + 2);
    const double expect[10] = {0.3570, 1.3778, 1.6750, 2.3065, 2.7002,
                               3.2998, 3.6935, 4.3250, 4.6222, 5.6430};
    // The data satisfy y[k] + y[9 - k] = 6 and the filter is symmetric, so the expected figures
    // pair up in the same way: 0.3570 + 5.6430 = 6.
    std::vector<double> direct = dft_smooth({0, 2, 1, 3, 2, 4, 3, 5, 4, 6}, 2.0, 16);
    for (int k = 0; k < 10; ++k) {
        EXPECT_FLOAT_EQ(R.x[k], float(k));
        EXPECT_NEAR(R.y[k], expect[k], 1e-4);
        EXPECT_NEAR(R.y[k], direct[size_t(k)], 1e-4);
    }
    // Random series of several lengths and windows.
    std::mt19937 rng(62);
    std::uniform_real_distribution<float> u(-5.0f, 5.0f);
    for (int n : {7, 33, 100}) {
        for (float win : {1.5f, 4.0f}) {
            Plot_clearfits();
            std::vector<float> x, y;
            for (int k = 0; k < n; ++k) x.push_back(float(k)), y.push_back(u(rng));
            curve(0, x, y);
            float ww = win;
            smoo_histo(&ww);
            int m = 2;
            while (m < int(float(n) + 2 * win)) m *= 2;
            // The width is limited to half the points in whole numbers, so 7 points turn a width
            // of 4 into 3. The length m above is taken from the requested width; for this case 15
            // and the limited 13 both lead to 16.
            EXPECT_EQ(ww, std::min(win, float(n / 2)));
            std::vector<double> ref = dft_smooth(std::vector<double>(y.begin(), y.end()), ww, m);
            const CurveData &S = data(results()[0]);
            ASSERT_EQ(S.count, n);
            for (int k = 0; k < n; ++k) EXPECT_NEAR(S.y[k], ref[size_t(k)], 1e-4) << n << " " << k;
        }
    }
}

// Long series, where the transform runs through many stages: the result agrees with the
// packed real transform applied step by step (line removal, forward transform, damping of
// each frequency, inverse transform, line restored), within single-precision rounding.
TEST_F(CurveFit, SmoothingLongSeriesMatchesPackedTransform) {
    std::mt19937 rng(11);
    std::normal_distribution<float> noise(0.0f, 0.3f);
    for (int n : {3000, 20000}) {
        for (float win : {1.5f, 40.0f}) {
            Plot_clearfits();
            std::vector<float> x, y;
            for (int k = 0; k < n; ++k) {
                x.push_back(float(k));
                y.push_back(std::sin(float(k) / 50.0f) * 3.0f + noise(rng));
            }
            curve(0, x, y);
            // The fixture's interval stops at 100 and would cut these series short, so it is
            // opened in both directions.
            fit.x_start = -1.0f;
            fit.x_end = float(n);
            fit.y_start = -1e30f;
            fit.y_end = 1e30f;
            float ww = win;
            smoo_histo(&ww);
            int m = 2;
            while (m < int(float(n) + 2 * win)) m *= 2;
            // Two floats more than the transform length, the same margin as the result arrays
            // have.
            std::vector<float> z(size_t(m) + 2, 0.0f);
            float r = 1.0f / float(n - 1);
            // Same line through the first and last point as in dft_smooth, but in single
            // precision, so the comparison sees rounding of a like size.
            auto line = [&](int k) { return r * (y[0] * float(n - 1 - k) + y[size_t(n - 1)] * float(k)); };
            for (int k = 0; k < n; ++k) z[size_t(k)] = y[size_t(k)] - line(k);
            // The m real values are handled as N pairs, hence the division by N and not by m.
            int N = m / 2;
            float g = (win / float(m)) * (win / float(m));
            histo_realft(z.data(), N, 1);
            z[0] /= float(N);
            for (int k = 1; k < N; ++k) {
                // Elements 2k and 2k + 1 belong to frequency k and must be scaled by the same
                // factor, or its phase would shift.
                float f = std::max(0.0f, (1.0f - g * float(k) * float(k)) / float(N));
                z[size_t(2 * k)] *= f;
                z[size_t(2 * k + 1)] *= f;
            }
            // z[1] holds the highest frequency, m / 2, packed in beside the constant term in z[0].
            // Its weight is 1 - (win / 2)^2: 0.4375 for a width of 1.5, and 0 for a width of 40.
            z[1] *= std::max(0.0f, (1.0f - 0.25f * win * win) / float(N));
            histo_realft(z.data(), N, -1);
            const CurveData &S = data(results()[0]);
            ASSERT_EQ(S.count, n);
            double worst = 0;
            for (int k = 0; k < n; ++k) worst = std::max(worst, std::fabs(double(S.y[k]) - (z[size_t(k)] + line(k))));
            EXPECT_LT(worst, 2e-4) << n << " " << win;
        }
    }
}

TEST_F(CurveFit, SmoothingEdgeCases) {
    // A straight line comes back unchanged; decreasing X comes back increasing.
    curve(0, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, {19, 17, 15, 13, 11, 9, 7, 5, 3, 1});
    // Deliberately more than the ten points allow, so that the limit takes effect.
    float w = 10.0f;
    smoo_histo(&w);
    EXPECT_EQ(w, 5.0f);  // half the points
    const CurveData &R = data(results()[0]);
    EXPECT_EQ(R.allocated, 32 + 2);  // trunc(10 + 2 * 5) = 20 -> 32
    for (int k = 0; k < 10; ++k) {
        EXPECT_FLOAT_EQ(R.x[k], float(k));
        // Taking off the line through the ends leaves zeros, so the filter has nothing to change
        // whatever its width.
        EXPECT_NEAR(R.y[k], 1.0 + 2.0 * k, 1e-4);
    }
    // A negative window smooths nothing.
    Plot_clearfits();
    w = -3.0f;
    smoo_histo(&w);
    EXPECT_TRUE(results().empty());
    // One point inside the interval comes back as it is.
    fit.x_start = fit.x_end = 4.0f;
    // The interval now starts and ends at 4, and both ends belong to it, so the point at x = 4
    // with y = 1 + 2 * 4 = 9 is the one that remains.
    w = 2.0f;
    smoo_histo(&w);
    ASSERT_EQ(results().size(), 1u);
    EXPECT_EQ(data(results()[0]).count, 1);
    EXPECT_FLOAT_EQ(data(results()[0]).y[0], 9.0f);
}

TEST_F(CurveFit, IndexSortOrdersByValueAndKeepsStoredOrderOfTies) {
    // Equal values stay in stored order even where a smaller value follows them.
    {
        // The result lists positions, not values: 0 sits at 4, 1 sits at 2, and the three equal
        // values follow as 0, 1, 3.
        const std::vector<float> v = {2, 2, 1, 2, 0};
        std::vector<int> got(v.size());
        tri_nuag(v.data(), got.data(), int(v.size()));
        EXPECT_EQ(got, (std::vector<int>{4, 2, 0, 1, 3}));
    }
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> d(0, 5);
    for (int round = 0; round < 20; ++round) {
        std::vector<float> v(round % 2 ? 50 : 5000);
        // Negative values, and both zeros, which are equal.
        for (float &x : v) x = d(rng) == 2 ? (d(rng) < 3 ? -0.0f : 0.0f) : float(d(rng) - 2) * 1.5f;
        // Every fourth round, beginning with the first, hands over data already in order.
        if (round % 4 == 0) std::sort(v.begin(), v.end());
        std::vector<int> got(v.size());
        tri_nuag(v.data(), got.data(), int(v.size()));
        std::vector<std::pair<float, int>> ref;
        for (size_t i = 0; i < v.size(); ++i) ref.emplace_back(v[i], int(i));
        // Pairs compare by value and then by position, which is exactly the required order of
        // ties. The two zeros compare equal, so their positions decide as well.
        std::sort(ref.begin(), ref.end());
        for (size_t i = 0; i < v.size(); ++i) ASSERT_EQ(got[i], ref[i].second) << i;
    }
}

// ---- Spline ----

TEST_F(CurveFit, SplineSamplesMatchDenseSolve) {
    struct Case {
        std::vector<float> x, y;
        int points;
        std::vector<double> values;
    };
    // In the second row the end curvatures are 0 and the middle one solves 4M = -12, so M = -3.
    // Halfway between the first two knots the curve is 0.5 + 3 / 16 = 0.6875.
    const Case cases[] = {
        {{0, 1, 3, 4}, {0, 2, 1, 3}, 7, {0, 1.5648, 2.0648, 1.5, 0.9352, 1.4352, 3}},
        {{0, 1, 2}, {0, 1, 0}, 5, {0, 0.6875, 1, 0.6875, 0}},
    };
    for (const Case &k : cases) {
        Plot_clearfits();
        curve(0, k.x, k.y);
        spline(k.points);
        ASSERT_EQ(results().size(), 1u);
        const CurveData &R = data(results()[0]);
        ASSERT_EQ(R.count, k.points);
        float last = k.x.back();
        for (int g = 0; g < k.points; ++g) {
            // Per curve, the samples include both ends, so the spacing is the length divided by
            // points - 1. The formula leaves out a start value because both curves begin at 0.
            EXPECT_NEAR(R.x[g], last * g / (k.points - 1), 1e-5);
            EXPECT_NEAR(R.y[g], k.values[size_t(g)], 1e-4);
        }
    }
}

TEST_F(CurveFit, SplinePooledSpacingAndMergedKnots) {
    curve(0, {0, 1, 2}, {0, 1, 0});
    curve(1, {3, 4}, {1, 2});
    spline_all(4);
    const CurveData &P = data(results()[0]);
    ASSERT_EQ(P.count, 4);
    // The pooled spline divides the range 0 to 4 by 4, not by 3, so the samples are 0, 1, 2, 3 and
    // the last knot is not reached.
    for (int g = 0; g < 4; ++g) EXPECT_FLOAT_EQ(P.x[g], float(g));
    Plot_clearfits();
    // Curve 1 gets three points for the run curve by curve.
    curve(1, {2, 3, 4}, {0, 1, 2});
    spline(4);
    const CurveData &Q = data(results()[1]);
    // Here the range 2 to 4 is divided by points - 1 = 3, so the last sample lands on 4, unlike in
    // the pooled case.
    for (int g = 0; g < 4; ++g) EXPECT_NEAR(Q.x[g], 2.0 + 2.0 * g / 3.0, 1e-5);
    // Equal abscissae: the later point's ordinate is the knot's.
    Plot_clearfits();
    // Hidden so that curve 0 alone is splined and its result is the first one.
    GRAPH[1].shown[1] = 0;
    curve(0, {0, 1, 1, 2}, {0, 5, 1, 0});
    spline(5);
    const CurveData &M = data(results()[0]);
    EXPECT_NEAR(M.y[2], 1.0, 1e-6);
    // Keeping the later of the two points at x = 1 leaves the knots (0, 0), (1, 1), (2, 0), whose
    // value at 0.5 is again 0.6875.
    EXPECT_NEAR(M.y[1], 0.6875, 1e-4);
}

// ---- Formula fit ----

int run_fit(const char *formula, const char *initial, std::string *message, int points = 100) {
    // Plot_fit_solving rewrites the initial values in place, so they need a writable buffer of
    // full size, not the caller's literal.
    char init[FIT_TEXT_SIZE];
    std::snprintf(init, sizeof init, "%s", initial);
    char msg[FORMULA_MESSAGE_SIZE] = "";
    // Returns 1 when the fit was run and 0 when the formula was turned down; the message says
    // which case it was.
    int ran = Plot_fit_solving(formula, init, msg, MERGEALL, points);
    // Stored in the global so that a test can look at the normalised text afterwards.
    std::snprintf(fit_initia, sizeof fit_initia, "%s", init);
    *message = msg;
    return ran;
}

TEST_F(CurveFit, FormulaFitRecoversExactParameters) {
    std::vector<float> x, y;
    for (int k = 0; k < 20; ++k) {
        x.push_back(0.25f * k);
        y.push_back(float(2.5 * std::exp(-0.7 * 0.25 * k) + 0.3));
    }
    curve(0, x, y);
    fit.tolerance = 1e-5f;
    // Twenty samples over 0 to 4.75 are 0.25 apart and fall on the data's abscissae, so the curve
    // can be compared with y point by point.
    fit.x_start = 0.0f, fit.x_end = 4.75f;
    std::string msg;
    ASSERT_EQ(run_fit("y=a*exp(-b*x)+c", "", &msg, 20), 1);
    EXPECT_EQ(msg, "ok");
    std::string r = text;
    // The data were rounded to float, yet six printed digits must show the round parameters from
    // which they were made.
    EXPECT_NE(r.find("a  = 2.5  b  = 0.7  c  = 0.3\n"), std::string::npos) << r;
    EXPECT_NE(r.find("\nAlgorithm estimates that"), std::string::npos) << r;
    EXPECT_LT(number_after(r, "Standard deviation: "), 1e-5);
    const CurveData &R = data(results()[0]);
    ASSERT_EQ(R.count, 20);
    for (int k = 0; k < 20; ++k) EXPECT_NEAR(R.y[k], y[size_t(k)], 1e-4);

    // A quadratic formula gives the regression's coefficients.
    Plot_clearfits();
    curve_a(0);
    fit.x_start = 0.0f, fit.x_end = 9.0f;
    ASSERT_EQ(run_fit("y=a*x**2+b*x+c", "", &msg), 1);
    r = text;
    // Here `a` belongs to the square, so the figures appear in the reverse order of the
    // regression's C00, C01, C02.
    EXPECT_NEAR(number_after(r, "a  = "), 1.003030303, 1e-5);
    EXPECT_NEAR(number_after(r, "b  = "), 0.963636364, 1e-5);
    EXPECT_NEAR(number_after(r, "c  = "), 1.087272727, 1e-5);
    // The divisor is ten points less three parameters, 7, the same as for the regression of order
    // 2, so the two deviations agree.
    EXPECT_NEAR(number_after(r, "Standard deviation: "), 0.184132 * std::sqrt(7.0 / 7.0), 1e-4);
}

TEST_F(CurveFit, FormulaFitMessagesAndInitialValues) {
    curve_a(0);
    fit.tolerance = 1e-5f;
    std::string msg;
    // The formula has no parameter, so it is turned down before any fitting and 0 comes back.
    EXPECT_EQ(run_fit("y=2*x", "", &msg), 0);
    EXPECT_EQ(msg, "Nothing to fit");
    // Differs from an accepted formula in its left side, which has to be y.
    EXPECT_EQ(run_fit("z=a*x", "", &msg), 0);
    EXPECT_EQ(msg, "Formula error (1)");
    EXPECT_TRUE(results().empty());

    // Initial values are normalised, used and listed; unknown names are ignored.
    STOPITER = 1;  // stop at the first residual call: parameters stay the initial ones
    ASSERT_EQ(run_fit("y=a*x+b", "A = 1 ; B=2.5 ; q=7", &msg), 1);
    // Names become lower case and blanks go, but q stays in the text although the formula has no
    // such parameter.
    EXPECT_STREQ(fit_initia, "a=1;b=2.5;q=7");
    std::string r = text;
    // rfind with position 0 matches at the very start or not at all, so it tests for a prefix.
    EXPECT_EQ(r.rfind("Initial condition values\na  = 1  b  = 2.5  ", 0), 0u) << r;
    EXPECT_EQ(r.find("\nAlgorithm"), std::string::npos) << r;  // no verdict after a stop
    // The first "b  = " stands at position 33, in the list of initial values. Starting at 40 skips
    // it and reads the value reported after the fit.
    EXPECT_NEAR(number_after(r, "b  = ", 40), 2.5, 1e-6) << r;
    STOPITER = 0;

    // Fewer points than parameters: the driver refuses at once.
    Plot_clearfits();
    // Hides the ten-point curve, leaving three points for the four parameters of the next formula.
    GRAPH[1].shown[0] = 0;
    curve(1, {0, 1, 2}, {1, 2, 3});
    ASSERT_EQ(run_fit("y=a+b*x+c*x**2+d*x**3", "", &msg), 1);
    EXPECT_NE(std::string(text).find("\nImproper input parameters.\n"), std::string::npos) << text;
    // The refusal comes from the solver and is written in the report; the fit still counts as run
    // and still leaves one curve.
    EXPECT_EQ(results().size(), 1u);
}

TEST_F(CurveFit, OutputArraysThatCannotBeHadGiveNoResult) {
    curve_a(0);
    fit.x_start = 0.0f, fit.x_end = 9.0f;
    // The largest int, used as the number of output points so that the arrays for the result
    // cannot be allocated.
    const int huge = 2147483647;
    for (int method = 0; method < 3; ++method) {
        SCOPED_TRACE(method);
        // Created anew in each pass, so the message found belongs to the method being tried.
        gryvane_test::StdoutCapture out;
        std::string msg;
        if (method == 0) regres_nuag(1, huge);
        else if (method == 1) spline(huge);
        else run_fit("y=a*x+b", "", &msg, huge);
        // The text has to match the program's message letter by letter, including its spelling.
        EXPECT_NE(out.finish().find("Not enought memory"), std::string::npos);
        EXPECT_TRUE(results().empty());
        // Curve 1 is the next one after the source; nothing may be left allocated there by the
        // attempt that failed.
        EXPECT_EQ(GRAPH[1].curves[1].allocated, 0);
    }
    // A name without a number keeps 1 and is listed so.
    std::string msg;
    STOPITER = 1;
    // A comma separates the two entries here, where an earlier test uses semicolons; both forms
    // are accepted.
    ASSERT_EQ(run_fit("y=a*x+b", "a=,b=3", &msg, 10), 1);
    EXPECT_EQ(std::string(text).rfind("Initial condition values\na  = 1  b  = 3  ", 0), 0u) << text;
    STOPITER = 0;
}

// ---- Statistics ----

TEST_F(CurveFit, StatisticsOfOneColumn) {
    // The deviations from the mean 4 are -3, -2, -1, 0 and 6. Their sizes add up to 12, their
    // squares to 50, their cubes to 180 and their fourth powers to 1394, from which the figures
    // below follow.
    const float y[5] = {1, 2, 3, 4, 10}, x[5] = {0, 1, 2, 3, 4};
    double mean, adev, sdev, var, skew, curt, mn, mx, sum, rms, integral;
    Plot_moment(y, 5, &mean, &adev, &sdev, &var, &skew, &curt, &mn, &mx, &sum, &rms, &integral, x);
    EXPECT_DOUBLE_EQ(mn, 1);
    EXPECT_DOUBLE_EQ(mx, 10);
    EXPECT_DOUBLE_EQ(sum, 20);
    EXPECT_DOUBLE_EQ(mean, 4);
    EXPECT_NEAR(rms, std::sqrt(130.0 / 5), 1e-9);
    EXPECT_NEAR(adev, 2.4, 1e-9);
    // The variance divides by n - 1: 50 / 4 = 12.5. The skewness and kurtosis below use this
    // variance but average over all n = 5 points.
    EXPECT_NEAR(var, 12.5, 1e-9);
    EXPECT_NEAR(sdev, 3.53553, 1e-5);
    EXPECT_NEAR(skew, 180.0 / (5 * std::pow(12.5, 1.5)), 1e-9);     // 0.814587
    EXPECT_NEAR(curt, 1394.0 / (5 * 12.5 * 12.5) - 3.0, 1e-9);     // -1.21568
    // The strips are 1.5 + 2.5 + 3.5 + 7 = 14.5.
    EXPECT_NEAR(integral, 14.5, 1e-4);                              // trapezoids
    // A straight line from (0, 0) to (10, 10): 50 exactly.
    const float a[2] = {0, 10};
    // The same array serves as x and y.
    Plot_moment(a, 2, &mean, &adev, &sdev, &var, &skew, &curt, &mn, &mx, &sum, &rms, &integral, a);
    EXPECT_NEAR(integral, 50.0, 1e-7);
}

TEST_F(CurveFit, StatisticsReportColumnsAndLimits) {
    curve(0, {0, 1, 2, 3, 4}, {1, 2, 3, 4, 10});
    curve(1, {0, 1}, {5, 5});
    curve(2, {0, 1, 2, PLOT_MISSING, 50}, {1, 1, 1, PLOT_MISSING, 1});
    GRAPH[1].shown[1] = 0;  // hidden middle curve
    // Elements 0 and 3 bound x, and 1 and 4 bound y. The point at x = 50 lies outside and the
    // missing one is no point, which leaves three of curve 2's five.
    GRAPH[1].limits[0] = -1, GRAPH[1].limits[3] = 10;
    GRAPH[1].limits[1] = -1, GRAPH[1].limits[4] = 20;
    std::string r = curve_statistics_report();
    // Columns are numbered by shown curves, without a gap for the hidden one: the third curve
    // appears as X 2 and Y 2, and the last pair is empty.
    EXPECT_EQ(r.rfind("Points         :  X 1       5  Y 1       5  X 2       3  Y 2       3 "
                      " X 3       0  Y 3       0 \nMinimum        : ",
                      0),
              0u)
        << r;
    size_t integral = r.find("Integral       : ");
    ASSERT_NE(integral, std::string::npos);
    // The row's title is 17 characters wide and each column 13, so this cuts out X 1, Y 1 and X 2.
    // An x column reports 0 as its integral.
    EXPECT_EQ(r.substr(integral + 17, 13 * 3), "  0.0000e+00   1.4500e+01   0.0000e+00 ") << r;
    size_t kurt = r.find("Kurtosis       : ");
    // Skipping the title and one column lands on Y 1, the column worked out by hand in the test
    // before.
    EXPECT_NEAR(std::strtod(r.c_str() + kurt + 17 + 13, nullptr), -1.21568, 1e-4);
    EXPECT_EQ(r.back(), '\n');
    // A one-point column prints not-a-number figures.
    GRAPH[1].limits[3] = 0.5;
    r = curve_statistics_report();
    EXPECT_NE(r.find("nan"), std::string::npos) << r;
}

// ---- Result curves ----

// Points whose coordinates are not finite numbers take no part: every method and the
// statistics give what they give without them.
TEST_F(CurveFit, NonFinitePointsAreLeftOutOfEveryFitAndTheStatistics) {
    // HUGE_VALF is infinity in float on the platforms used here.
    const float nan = std::nanf(""), inf = HUGE_VALF;
    std::vector<float> x, y;
    for (int k = 0; k < 12; ++k) {
        x.push_back(float(k) * 0.75f);
        y.push_back(float(std::sin(0.6 * k) * 3.0 + 0.2 * k));
    }
    // The same curve with spoilt points inserted at the front, inside and at the end.
    std::vector<float> xb = x, yb = y;
    const std::pair<float, float> bad[] = {{nan, 1.0f}, {2.0f, nan}, {inf, 3.0f},
                                              {4.0f, -inf}, {nan, nan}};
    // Positions count in the vector as it grows. After four insertions the twelve points have
    // become sixteen, so 16 appends the last bad point at the end.
    const size_t at[] = {0, 4, 7, 9, 16};
    for (size_t k = 0; k < 5; ++k) {
        xb.insert(xb.begin() + long(at[k]), bad[k].first);
        yb.insert(yb.begin() + long(at[k]), bad[k].second);
    }
    // `merge` is the value MERGEALL takes for the run. The lambdas capture nothing, which is what
    // lets them be stored as plain function pointers.
    struct Method {
        const char *name;
        int merge;
        void (*run)();
    };
    const Method methods[] = {
        {"regression", 0, [] { regres_nuag(3, 25); }},
        {"pooled regression", 1, [] { regres_nuag_all(2, 25); }},
        {"smoothing", 0, [] { float w = 3.0f; smoo_histo(&w); }},
        {"pooled smoothing", 1, [] { float w = 3.0f; smoo_histo_all(&w); }},
        {"spline", 0, [] { spline(25); }},
        {"pooled spline", 1, [] { spline_all(25); }},
        {"formula fit", 0, [] {
             std::string msg;
             // The formula is not linear in c, so the search is started near the 0.6 per step of
             // 0.75 that made the data, which is 0.8.
             run_fit("y=a*x+b*sin(c*x)", "c=0.8", &msg, 25);
         }},
    };
    // Runs one method from an empty window and returns the coordinates of its results together
    // with the report. Curve 1 is the same in both runs, so any difference must come from curve 0.
    auto outcome = [&](const Method &m, const std::vector<float> &cx, const std::vector<float> &cy) {
        Plot_clearfits();
        for (int i = 0; i < PLOT_CURVES; ++i) clear_this_curve(i);
        curve(0, cx, cy);
        curve(1, {0.5f, 1.5f, 2.5f}, {0.0f, 1.0f, 0.5f});
        MERGEALL = m.merge;
        axes(-1.0f, 10.0f, -10.0f, 10.0f);
        m.run();
        std::vector<float> out;
        for (int r : results()) {
            const CurveData &R = data(r);
            out.insert(out.end(), R.x, R.x + R.count);
            out.insert(out.end(), R.y, R.y + R.count);
        }
        return std::make_pair(out, std::string(text));
    };
    for (const Method &m : methods) {
        // Emptied before each run, so that a report left by the previous method cannot take part
        // in the comparison.
        text[0] = '\0';
        auto clean = outcome(m, x, y);
        text[0] = '\0';
        auto spoilt = outcome(m, xb, yb);
        // Two empty results would compare equal, so this must hold before equality means anything.
        ASSERT_FALSE(clean.first.empty()) << m.name;
        // Exact equality is intended: the bad points have to be dropped before the arithmetic
        // starts, since an infinite or NaN term would spoil the sums.
        EXPECT_EQ(clean.first, spoilt.first) << m.name;
        EXPECT_EQ(clean.second, spoilt.second) << m.name;
        for (float v : spoilt.first) ASSERT_TRUE(std::isfinite(v)) << m.name;
    }
    MERGEALL = 0;
    for (int i = 0; i < PLOT_CURVES; ++i) clear_this_curve(i);
    // The statistics go by the window's limits and not by the fit interval, so these are set
    // separately.
    GRAPH[1].limits[0] = -10, GRAPH[1].limits[3] = 10;
    GRAPH[1].limits[1] = -10, GRAPH[1].limits[4] = 10;
    curve(0, x, y);
    const std::string cleanReport = curve_statistics_report();
    curve(0, xb, yb);
    const std::string spoiltReport = curve_statistics_report();
    EXPECT_EQ(cleanReport, spoiltReport);
    EXPECT_EQ(spoiltReport.find("nan"), std::string::npos) << spoiltReport;
}

TEST_F(CurveFit, ResultColourFollowsSourceStyle) {
    struct Case {
        int curves;
        bool markerOnly;
        int colour, expect;
    };
    // A source with markers alone and colour 0 gives 1 with one or two curves but 0 with three. A
    // source drawn as a line gives 3, and so does a lone one of colour 9.
    const Case cases[] = {{1, true, 0, 1}, {2, true, 0, 1}, {3, true, 0, 0},
                          {1, false, 0, 3}, {1, true, 9, 3}, {2, true, 3, 2}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.curves * 100 + k.colour);
        for (int c = 0; c < PLOT_CURVES; ++c) clear_this_curve(c);
        // Frees the slots directly, so that slot 0 holds the result of this case.
        for (auto &s : fit_curves[1]) s = -1;
        for (int c = 0; c < k.curves; ++c) curve(c, {0, 1, 2, 3}, {0, 1, 4, 9});
        GRAPH[1].lineOff[0] = k.markerOnly ? 1 : 0;
        GRAPH[1].marker[0] = k.markerOnly ? 1 : 0;
        GRAPH[1].color[0] = k.colour;
        regres_nuag(1, 5);
        int R = fit_curves[1][0];
        ASSERT_GE(R, 0);
        EXPECT_EQ(GRAPH[1].color[R], k.expect);
        EXPECT_EQ(GRAPH[1].present[R], 1);
        // The result is drawn as a line even when its source shows markers alone.
        EXPECT_EQ(GRAPH[1].lineOff[R], 0);
    }
}

TEST_F(CurveFit, AddToGraphKeepsResultsAndReplaceSplices) {
    // Eight entries, one of them a missing point between 3 and 7; the interval set next covers the
    // stretch around it.
    curve(0, {0, 1, 2, 3, PLOT_MISSING, 7, 8, 9}, {0, 1, 2, 3, PLOT_MISSING, 7, 8, 9});
    fit.x_start = 2.5f, fit.x_end = 7.5f;
    regres_nuag(1, 3);  // 3 points at 2.5, 5, 7.5
    int R = fit_curves[1][0];
    // Takes the result out of the fits' bookkeeping, so the Plot_clearfits that follows leaves the
    // curve in the graph.
    Plot_addtograph();
    Plot_clearfits();
    EXPECT_EQ(GRAPH[1].curves[R].allocated, 3);
    EXPECT_EQ(GRAPH[1].present[R], 1);

    // Since the kept curve is no longer booked, it has to be removed by its number.
    clear_this_curve(R);
    regres_nuag(1, 3);
    R = fit_curves[1][0];
    Plot_smoothreplace();
    EXPECT_EQ(GRAPH[1].curves[R].allocated, 0);
    EXPECT_EQ(fit_curves[1][0], -1);
    const CurveData &c = data(0);
    // The source's points 3 and 7 lie between the first and last sample and give way to the three
    // samples, which stand between two missing points.
    const std::vector<float> expect = {0, 1, 2, PLOT_MISSING, 2.5f, 5, 7.5f, PLOT_MISSING, 8, 9};
    ASSERT_EQ(c.count, int(expect.size()));
    EXPECT_EQ(c.allocated, c.count);
    for (size_t k = 0; k < expect.size(); ++k) EXPECT_NEAR(c.x[k], expect[k], 1e-5) << k;

    // Pooled with the switch on when pressed: every visible curve receives the result.
    curve(0, {0, 1, 9}, {0, 1, 9});
    curve(1, {0, 2, 8, 9}, {0, 2, 8, 9});
    MERGEALL = 1;
    fit.x_start = 2.0f, fit.x_end = 9.0f;
    // Sampling stops at 5 although the interval goes on to 9. The part cut out is that spanned by
    // the samples, so curve 1 loses its point at 2 but keeps 8 and 9.
    fit.step = 3.0;  // samples at 2 and 5
    regres_nuag_all(1, 2);
    Plot_smoothreplace();
    EXPECT_EQ(data(0).count, 5);  // 0, 1 | 2, 5 | 9
    EXPECT_EQ(data(1).count, 5);  // 0 | 2, 5 | 8, 9
    EXPECT_FLOAT_EQ(data(1).x[1], 2.0f);
    EXPECT_FLOAT_EQ(data(1).x[2], 5.0f);
    EXPECT_FLOAT_EQ(data(1).x[3], 8.0f);
    MERGEALL = 0;
}

TEST_F(CurveFit, LogAxisFitSamplesUniformlyInLogX) {
    std::vector<float> x, y;
    for (int k = 0; k <= 4; ++k) x.push_back(float(std::pow(10.0, k))), y.push_back(float(2 * k + 1));
    curve(0, x, y);
    GRAPH[1].axis[0].type = 1;
    // Given as decades, so the samples fall at 0, 1, 2, 3, 4 and their abscissae at 1 to 10000.
    axes(0.0f, 4.0f, -100.0f, 100.0f);
    regres_nuag(1, 5);
    const CurveData &R = data(results()[0]);
    ASSERT_EQ(R.count, 5);
    for (int k = 0; k <= 4; ++k) {
        // The tolerance grows with the value, because an error in the logarithm becomes a relative
        // error in x.
        EXPECT_NEAR(R.x[k], std::pow(10.0, k), 1e-4 * std::pow(10.0, k));
        EXPECT_NEAR(R.y[k], 2 * k + 1, 1e-4);
    }
    // y rises by 2 per decade, so the slope is 2 only if the fit works on the logarithm.
    EXPECT_NEAR(number_after(text, "C01= "), 2.0, 1e-5);
}

TEST_F(CurveFit, XOfYModeAndFormulaAxis) {
    // X = f(Y): x = y^2 fitted along Y, sampled over the Y interval.
    curve(0, {0, 1, 4, 9, 16}, {0, 1, 2, 3, 4});
    COMPXFY = 1;
    // In this mode the y interval sets where the samples lie; the x interval keeps the fixture's
    // wide range.
    fit.y_start = 0.0f, fit.y_end = 4.0f;
    regres_nuag(2, 5);
    const CurveData &R = data(results()[0]);
    ASSERT_EQ(R.count, 5);
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(R.y[k], k, 1e-5);
        EXPECT_NEAR(R.x[k], k * k, 1e-4);
    }
    // The formula's x stands for the data's Y: x = 2y + 1 gives a = 2, b = 1.
    Plot_clearfits();
    curve(0, {1, 3, 5, 7, 9}, {0, 1, 2, 3, 4});
    fit.tolerance = 1e-6f;
    std::string msg;
    ASSERT_EQ(run_fit("y=a*x+b", "", &msg, 5), 1);
    EXPECT_NEAR(number_after(text, "a  = "), 2.0, 1e-5) << text;
    EXPECT_NEAR(number_after(text, "b  = "), 1.0, 1e-5) << text;
    const CurveData &F = data(results()[0]);
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(F.y[k], k, 1e-5);
        EXPECT_NEAR(F.x[k], 2 * k + 1, 1e-4);
    }
    // Pooled: one verdict of the pooled table and one block.
    Plot_clearfits();
    COMPXFY = 0;
    MERGEALL = 1;
    curve(0, {0, 1, 2}, {1, 3, 5});
    curve(1, {3, 4}, {7, 9});
    fit.x_start = 0.0f, fit.x_end = 4.0f;
    ASSERT_EQ(run_fit("y=a*x+b", "", &msg, 5), 1);
    EXPECT_EQ(results().size(), 1u);
    EXPECT_NE(std::string(text).find("the input relative error\n"), std::string::npos) << text;
    EXPECT_EQ(std::string(text).find("Curve number: 02"), std::string::npos);
    MERGEALL = 0;

    // A formula X axis u = 2x: the fit works on u and the result comes back to x.
    Plot_clearfits();
    // The second curve from the pooled case would otherwise be fitted as well.
    GRAPH[1].shown[1] = 0;
    curve(0, {0, 1, 2, 3, 4}, {1, 4, 7, 10, 13});
    GRAPH[1].axis[0].type = 2;
    std::snprintf(GRAPH[1].axis[0].formula, sizeof GRAPH[1].axis[0].formula, "x*2");
    axes(0.0f, 8.0f, -100.0f, 100.0f);
    regres_nuag(1, 5);
    // y = 3x + 1 becomes 1.5u + 1 with u = 2x, so the report shows the slope in axis units.
    EXPECT_NEAR(number_after(text, "C01= "), 1.5, 1e-5);
    const CurveData &U = data(results()[0]);
    for (int k = 0; k < 5; ++k) {
        // The samples are at u = 0, 2, 4, 6, 8 and must be stored as x = 0 to 4, the units of the
        // data.
        EXPECT_NEAR(U.x[k], k, 1e-3);
        EXPECT_NEAR(U.y[k], 3 * k + 1, 1e-4);
    }
}

// ---- Dialog rules ----

TEST_F(CurveFit, SmoothDialogFieldRules) {
    FakeView v;
    // Installed for dialog 1, so the functions called below read and write this map instead of
    // real widgets.
    gryvane::set_fit_dialog_view(1, &v);
    curve_a(0);
    axes(0.0f, 10.0f, -100.0f, 100.0f);
    v.fields = {{"text10", "15"}, {"text11", "100"}, {"text12", "50"}, {"text41", ""}};
    Plot_applyreg();
    // The requested order 15 is limited to the highest one allowed.
    EXPECT_EQ(fit.degree, 11);
    EXPECT_EQ(v.fields["scrolledText1"], std::string(text));
    // The step shown is the interval over points - 1: 10 / 99 = 0.10101.
    EXPECT_EQ(v.fields["text124"], "0.10101");
    v.fields["text10"] = "-3";
    Plot_applyreg();
    EXPECT_EQ(std::string(text).find("C01="), std::string::npos);
    // A negative order becomes 0, so the fit is the mean of the ten ordinates, 340.1 / 10.
    EXPECT_NE(std::string(text).find("C00= 34.01  \n"), std::string::npos) << text;

    // Step 0.5 over 0..10 gives 21 points; a step beyond the interval gives 100 for the
    // regression but 2 for the spline.
    v.fields["text11"] = "";
    // The point count is blank, so the step decides: 10 / 0.5 + 1 = 21.
    v.fields["text124"] = "0.5";
    Plot_applyreg();
    EXPECT_EQ(fit.points, 21);
    v.fields["text124"] = "20";
    Plot_applyreg();
    EXPECT_EQ(fit.points, 100);
    // The spline has a step field of its own, apart from the regression's text124.
    v.fields["text144"] = "20";
    Plot_applyspline();
    EXPECT_EQ(fit.points, 2);

    // Window 50 on a curve of 10 points smooths with 5 and shows it.
    Plot_applysmo();
    EXPECT_EQ(v.fields["text12"], "5.000000");

    // X = f(Y) relabels the interval.
    v.toggles["toggleButton14"] = true;
    Plot_XFY();
    EXPECT_EQ(COMPXFY, 1);
    EXPECT_EQ(v.labels["label87"], "Y Start");
    EXPECT_EQ(v.labels["label91"], "Y End");
    // Switching back has to restore the first wording, not just leave the label changed.
    v.toggles["toggleButton14"] = false;
    Plot_XFY();
    EXPECT_EQ(v.labels["label87"], "X Start");

    // The advanced method hides every frame and opens the formula dialog.
    W_vexatateplot[2].created = 1;
    Plot_smoothfittype(3);
    // A frame that was never touched also reads as false here, so the test accepts both an
    // explicit unmapping and no mapping at all.
    EXPECT_FALSE(v.mapped["bulletinBoard8"] || v.mapped["bulletinBoard9"] ||
                 v.mapped["bulletinBoard27"]);
    EXPECT_EQ(W_vexatateplot[2].shown, 1);
    // Going back to a simple method shows its frame and closes the formula dialog that type 3
    // opened.
    Plot_smoothfittype(1);
    EXPECT_TRUE(v.mapped["bulletinBoard9"]);
    EXPECT_EQ(W_vexatateplot[2].shown, 0);

    // While a formula fit runs the dialog's actions do nothing.
    W_vexatateplot[1].shown = 1;
    MAMRUN = 1;
    Plot_smoothexit();
    EXPECT_EQ(W_vexatateplot[1].shown, 1);
    int before = int(results().size());
    // Normally this would remove the results; during a run the count must stay as it was, through
    // this call and the next.
    Plot_clearfits();
    Plot_applyreg();
    EXPECT_EQ(int(results().size()), before);
    MAMRUN = 0;
    Plot_smoothexit();
    EXPECT_EQ(W_vexatateplot[1].shown, 0);
}

TEST_F(CurveFit, FormulaDialogApply) {
    // Two views, because the formula dialog is number 2 while the smoothing dialog stays number 1.
    FakeView smooth, mam;
    gryvane::set_fit_dialog_view(1, &smooth);
    gryvane::set_fit_dialog_view(2, &mam);
    curve_a(0);
    axes(0.0f, 10.0f, -100.0f, 100.0f);
    mam.fields = {{"scrolledText7", "y=a*x\n+b"}, {"text88", "1.0e-5"}, {"text89", "50"}};
    mam.toggles["toggleButton47"] = true;
    Plot_mamapply();
    // Fifty points over 0 to 10 give a step of 10 / 49.
    EXPECT_EQ(mam.fields["text125"], "0.204082");
    // The toggle was set as if pressed, and has to be released again when the fit is over.
    EXPECT_FALSE(mam.toggles["toggleButton47"]);
    EXPECT_EQ(mam.labels["label131"], "ok");
    EXPECT_EQ(mam.fields["scrolledText3"], std::string(text));
    // The formula is kept as typed, with its line break, although the fit reads it as one
    // expression.
    EXPECT_STREQ(fit_formula, "y=a*x\n+b");
    ASSERT_EQ(results().size(), 1u);
    EXPECT_EQ(data(results()[0]).count, 50);
    EXPECT_EQ(MAMRUN, 0);

    // 6 + 340 + 1 = 347 characters, above the limit of 339 even though most are blanks.
    mam.fields["scrolledText7"] = "y=a*x+" + std::string(340, ' ') + "b";
    Plot_mamapply();
    EXPECT_EQ(mam.labels["label131"], "Formula too long (at most 339 characters)");
    // A formula that is too long is refused before anything is cleared, so the earlier result
    // stays.
    EXPECT_EQ(results().size(), 1u);

    mam.fields["scrolledText7"] = "y=2*x";
    Plot_mamapply();
    EXPECT_EQ(mam.labels["label131"], "Nothing to fit");
    // This formula fits the field and gets as far as the solving step, by which time the old
    // result has been removed.
    EXPECT_TRUE(results().empty());
}

}  // namespace
