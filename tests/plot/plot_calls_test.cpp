// The plotting calls on the engine records, without a display: curves and their limits,
// styles and steps, axis labels, titles and formats, the default limits of a rescale,
// fit slots and names.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "plot/plot.h"
#include "plot_fixture.h"
#include "support/xvfb.h"

namespace {

// The records are reset by the base class first and the front-end tables after it, so each test
// starts without curves, overrides or fit slots from the one before.
class PlotCalls : public PlotRecords {
protected:
    void SetUp() override {
        PlotRecords::SetUp();
        vexa_init_plot_stack();
    }
    // In the array returned here entries 0 and 3 are the lower and upper X limits, and 1 and 4
    // those of Y.
    static const float *limits(int w) { return GRAPH[w].limits; }
    static int curves(int w) { return get_plotwin_no(w); }
};

TEST_F(PlotCalls, CurveNumberZeroReplacesAndMinusOneAccumulates) {
    float x1[] = {0, 1, 2}, y1[] = {5, 6, 7}, x2[] = {10, 11, 12}, y2[] = {-1, 0, 1};
    send_plot2(1, 0, x1, y1, 3, 0, 1, 0, 1);
    // The second call with number 0 removes the first curve, limits included: X is 10 to 12, not 0
    // to 12.
    send_plot2(1, 0, x2, y2, 3, 0, 1, 0, 1);
    EXPECT_EQ(curves(1), 1);
    EXPECT_EQ(limits(1)[0], 10.0f);
    EXPECT_EQ(limits(1)[3], 12.0f);
    EXPECT_EQ(limits(1)[1], -1.0f);
    EXPECT_EQ(limits(1)[4], 1.0f);

    send_clear_all(1);
    send_plot2(1, -1, x1, y1, 3, 0, 1, 0, 1);
    // With -1 the curve is added and the limits become the union of both: X 0 to 12 and Y -1 to 7.
    send_plot2(1, -1, x2, y2, 3, 0, 1, 0, 1);
    EXPECT_EQ(curves(1), 2);
    EXPECT_EQ(limits(1)[0], 0.0f);
    EXPECT_EQ(limits(1)[3], 12.0f);
    EXPECT_EQ(limits(1)[1], -1.0f);
    EXPECT_EQ(limits(1)[4], 7.0f);
    EXPECT_EQ(windownum, 1);
}

TEST_F(PlotCalls, DegenerateZeroAndMissingValues) {
    float px[] = {1}, py[] = {2};
    // The limits still collapse onto the point (1, 2), although no curve is stored.
    send_plot2(1, 0, px, py, 1, 0, 1, 0, 1);
    EXPECT_EQ(curves(1), 0) << "a single point adds no curve";
    EXPECT_EQ(limits(1)[0], 1.0f);
    EXPECT_EQ(limits(1)[3], 1.0f);
    EXPECT_EQ(limits(1)[1], 2.0f);
    EXPECT_EQ(limits(1)[4], 2.0f);

    float x[] = {0, 1, 2}, y[] = {1, 2, 3};
    // The last four arguments are the X and then the Y limits. They are stored even though the
    // equal X limits 5 and 5 keep the curve out.
    send_plot(1, 0, 3, x, y, "RED", "SOLID", 1, "NOMARK", 1, 1, 5, 5, 0, 10);
    EXPECT_EQ(curves(1), 0) << "equal X limits add no curve";
    EXPECT_EQ(limits(1)[0], 5.0f);
    EXPECT_EQ(limits(1)[4], 10.0f);

    float zx[] = {0, 0, 0};
    send_plot2(2, 0, zx, y, 3, 0, 1, 0, 1);
    send_plot(2, 0, 3, zx, y, "RED", "SOLID", 1, "NOMARK", 1, 1, 0, 1, 0, 1);
    EXPECT_EQ(curves(2), 0) << "all-zero x is dropped";
    send_plot3(2, 0, zx, y, 3, 0, 1, 0, 1);
    EXPECT_EQ(curves(2), 1) << "but drawn by send_plot3";

    // Each coordinate is judged by itself. The points with a missing or infinite x still give
    // their y values 5 and 6, so Y runs from 4 to 6 while X uses just 1 and 3.
    float mx[] = {1, -8421, 3, std::numeric_limits<float>::infinity()};
    float my[] = {4, 5, -8421, 6};
    send_plot2(3, 0, mx, my, 4, 0, 1, 0, 1);
    EXPECT_EQ(limits(3)[0], 1.0f);
    EXPECT_EQ(limits(3)[3], 3.0f);
    EXPECT_EQ(limits(3)[1], 4.0f);
    EXPECT_EQ(limits(3)[4], 6.0f);
    send_plot3(4, 0, mx, my, 4, 0, 1, 0, 1);
    EXPECT_EQ(x_min3[4], 1.0f);
    EXPECT_EQ(y_max3[4], 6.0f);
}

TEST_F(PlotCalls, KeywordsStylesAndSteps) {
    float x[] = {0, 1, 2}, y[] = {1, 2, 3};
    // Without line and mark the points would be invisible, so the curve gets markers of style 0
    // with the given size, and the line is switched off.
    send_plot(1, 0, 3, x, y, "TRANSP", "NOLINE", 3, "NOMARK", 4, 1, 0, 2, 1, 3);
    const PlotWindowRecord &g = GRAPH[1];
    EXPECT_EQ(g.color[0], 1);
    EXPECT_EQ(g.marker[0], 1);
    EXPECT_EQ(g.markerStyle[0], 0);
    EXPECT_EQ(g.markerSize[0], 4);
    EXPECT_EQ(g.lineOff[0], 1);
    send_plot(1, 1, 3, x, y, "UNDEF", "DASH", 3, "FCIRCLE", 4, 1, 0, 2, 1, 3);
    EXPECT_EQ(g.color[1], 3);
    EXPECT_EQ(g.lineOff[1], 0);
    EXPECT_EQ(g.lineStyle[1], 4);
    EXPECT_EQ(g.lineWidth[1], 3);
    EXPECT_EQ(g.markerStyle[1], 14);

    // send_plot2 with line type 0 and mark 0: markers on with style 0; draw_plot_format
    // with the same entry leaves neither line nor markers.
    send_plot2(1, 2, x, y, 3, 16, 0, 0, 1);
    EXPECT_EQ(g.color[2], 16);
    EXPECT_EQ(g.marker[2], 1);
    EXPECT_EQ(g.markerStyle[2], 0);
    EXPECT_EQ(g.lineOff[2], 1);
    // Entries of CURVE_PARAM override the curve's own attributes when draw_plot_format runs. It
    // takes no arguments, and the change shows in curve 2, the last one sent to window 1.
    CURVE_PARAM[1].lineType = 0;
    CURVE_PARAM[1].mark = 0;
    CURVE_PARAM[1].colour = -1;
    draw_plot_format();
    EXPECT_EQ(g.marker[2], 0);
    EXPECT_EQ(g.lineOff[2], 1);
    EXPECT_EQ(g.color[2], 16) << "a negative entry colour keeps the curve's";

    struct Case {
        int points, step;
    };
    // A last argument of -1 lets the call choose the step, which is the point count over 1000
    // rounded to the nearest whole: 1499 gives 1, 1500 gives 2 and 2500 gives 3.
    for (Case c : {Case{1000, 1}, Case{1499, 1}, Case{1500, 2}, Case{2499, 2}, Case{2500, 3}}) {
        std::vector<float> v(size_t(c.points));
        for (int k = 0; k < c.points; ++k) v[size_t(k)] = float(k + 1);
        send_plot2(5, 0, v.data(), v.data(), c.points, 0, 1, 0, -1);
        EXPECT_EQ(GRAPH[5].step[0], c.step) << c.points << " points";
    }
}

TEST_F(PlotCalls, AxisLabelsTitlesAndFormats) {
    float x[] = {0, 1, 2}, y[] = {1, 2, 3};
    AxisRecord &a = GRAPH[1].axis[0];
    char format[] = "\"%5.1f\"";
    char list[] = "0 \"zero\" 1 \"one\"";
    GRAPH[1].textSize[4] = 1.5f;
    // A label step of 0 hides the labels, and the quotes around the format are stripped before it
    // is stored.
    send_xlabel(1, 0, 2.0, 0.5, 0.0, 30.0, format, list);
    EXPECT_EQ(a.noLabel, 1);
    EXPECT_STREQ(a.labelFormat, "%5.1f");
    EXPECT_EQ(a.tickStep, 2.0f);
    EXPECT_EQ(a.reference, 0.5f);
    EXPECT_EQ(a.labelAngle, 30.0f);
    EXPECT_EQ(GRAPH[1].textSize[4], 1.5f) << "a size of 0 keeps the factor";
    EXPECT_EQ(a.annotCount, 2);
    a.labelStep = 4;
    char keep[] = "%g";
    // A label step of -1 shows the labels again but keeps the stored step of 4. The null list
    // drops both annotations, and the nonzero size 2 replaces the factor 1.5.
    send_xlabel(1, -1, 1.0, 0.0, 2.0, 0.0, keep, nullptr);
    EXPECT_EQ(a.noLabel, 0);
    EXPECT_EQ(a.labelStep, 4);
    EXPECT_EQ(a.annotCount, 0);
    EXPECT_EQ(GRAPH[1].textSize[4], 2.0f);
    char longFormat[] = "%g                                                     x";
    send_xlabel(1, 3, 1.0, 0.0, 0.0, 0.0, longFormat, nullptr);
    EXPECT_STREQ(a.labelFormat, "%g") << "a format longer than the record is refused";
    EXPECT_EQ(a.labelStep, 3);

    // Before any curve nothing is stored; the log flags reset the axis types.
    GRAPH[1].axis[0].type = 3;
    send_format_titles(1, "T", "X", "Y", "%4.2f", "%d", 0, 0, 0);
    EXPECT_STRNE(GRAPH[1].title, "T");
    EXPECT_EQ(GRAPH[1].axis[0].type, 0);
    send_plot2(1, 0, x, y, 3, 0, 1, 0, 1);
    // Overrides from CURVE_PARAM are checked before the arguments. A broken override format does
    // not fall back to the argument %4.2f either: the axis keeps the %g it had.
    std::strcpy(CURVE_PARAM[1].yTitle, "Z");
    std::strcpy(CURVE_PARAM[1].xFormat, "%");
    send_format_titles(1, "T", "X", "Y", "%4.2f", "%d", 0, 1, 0);
    EXPECT_STREQ(GRAPH[1].title, "T");
    EXPECT_STREQ(GRAPH[1].yUnits, "Z") << "a one-character override wins";
    EXPECT_STREQ(GRAPH[1].axis[0].labelFormat, "%g") << "an invalid override format keeps the axis's";
    EXPECT_STREQ(GRAPH[1].axis[1].labelFormat, "%d");
    EXPECT_EQ(GRAPH[1].axis[0].type, 1);
    EXPECT_EQ(GRAPH[1].axis[0].gridStyle, 12);
    // An empty unit text is stored as one blank. The last argument 1 also gives the Y axis grid
    // style 0.
    send_format(1, "T", "", "", "%g", "%g", 1);
    EXPECT_STREQ(GRAPH[1].xUnits, " ");
    EXPECT_EQ(GRAPH[1].axis[1].gridStyle, 0);
}

TEST_F(PlotCalls, DefaultLimitsOfTheRescale) {
    // This is half the largest float. An empty range runs from +largest to -largest, so after
    // halving the minimum lies above the maximum.
    const float big = 1.7014117e38f;
    auto curve = [](int w, int slot, std::vector<float> x, std::vector<float> y) {
        fill_data(w, x.data(), y.data(), int(x.size()), slot, 0);
    };
    // Shown curves without a usable point: the empty range halved once.
    curve(1, 0, {-8421}, {-8421});
    Rescale_default(1);
    EXPECT_EQ(xmiDef[1], big);
    EXPECT_EQ(xmaDef[1], -big);
    EXPECT_EQ(ymiDef[1], big);

    // Both x values are 2, so the range is widened by a twentieth of the value on each side, to
    // 1.9 and 2.1.
    curve(2, 0, {2, 2}, {-8421, 3});
    Rescale_default(2);
    EXPECT_EQ(xmiDef[2], 1.9f);
    EXPECT_EQ(xmaDef[2], 2.1f);
    EXPECT_EQ(ymiDef[2], -8421.0f) << "(x, -8421) counts";
    EXPECT_EQ(GRAPH[2].limits[0], 1.9f);

    // A twentieth of 0 is 0, so a range at zero stays empty. Had the masked curve counted, the
    // upper limit would be 60.
    curve(3, 0, {0, 0}, {1, 2});
    curve(3, 1, {50, 60}, {1, 2});
    GRAPH[3].shown[1] = 0;
    Rescale_default(3);
    EXPECT_EQ(xmiDef[3], 0.0f);
    EXPECT_EQ(xmaDef[3], 0.0f) << "the masked curve is left out";

    // The range from -3e38 to 3e38 has a width of 6e38, which overflows a float. Halving both ends
    // brings the width to 3e38, which fits.
    curve(4, 0, {1, std::numeric_limits<float>::infinity(), -3e38f}, {1, 2, 3e38f});
    curve(4, 1, {3e38f}, {-3e38f});
    Rescale_default(4);
    EXPECT_EQ(xmiDef[4], -1.5e38f);
    EXPECT_EQ(xmaDef[4], 1.5e38f);
}

TEST_F(PlotCalls, OutOfRangeNumbersFullTablesAndNames) {
    float x[] = {0, 1}, y[] = {1, 2};
    windownum = 1;
    send_plot2(12, 0, x, y, 2, 0, 1, 0, 1);
    send_plot2(1, 512, x, y, 2, 0, 1, 0, 1);
    EXPECT_EQ(curves(1), 0);
    // All windows are checked, so a call with a bad window or curve number must not end up in some
    // other window.
    for (int w = 0; w < PLOT_WINDOWS; ++w) EXPECT_EQ(curves(w), 0);

    // A full store: the message and no curve.
    for (int i = 0; i < PLOT_CURVES; ++i) fill_data(1, x, y, 2, i, 0);
    gryvane_test::StdoutCapture out;
    send_plot2(1, -1, x, y, 2, 0, 1, 0, 1);
    // A fit slot is free when it holds -1, so writing 0 everywhere marks the table as full.
    for (int i = 0; i < PLOT_CURVES; ++i) fit_curves[1][i] = 0;
    windownum = 1;
    // get_fit_stack takes no arguments and works on the current window, so windownum and GRWIN are
    // set together beforehand.
    GRWIN = &GRAPH[1];
    EXPECT_EQ(get_fit_stack(), -1);
    std::string printed = out.finish();
    EXPECT_EQ(curves(1), PLOT_CURVES);
    EXPECT_NE(printed.find("No more plot stack space"), std::string::npos);
    EXPECT_NE(printed.find("No more fit stack space"), std::string::npos);
    fit_curves[1][7] = -1;
    EXPECT_EQ(get_fit_stack(), 7);
    // Clearing the window releases its fit slots along with its curves, so the lowest slot, 0, is
    // offered again.
    send_clear_all(1);
    EXPECT_EQ(get_fit_stack(), 0);
    EXPECT_EQ(curves(1), 0);

    char name[] = " a b  c ";
    Plot_blk_name(name);
    EXPECT_STREQ(name, "abc");
    float a = 1;
    EXPECT_EQ(pop_up_plot(3), 0) << "a window never created";
    convert_box_coordinates(3, &a, &a, &a, &a);
    EXPECT_EQ(a, 1.0f) << "no layout: unchanged";
}

TEST_F(PlotCalls, StartupResetOfTheFrontEnd) {
    // The values are spoiled in the middle of the tables, so the reset has to reach more than the
    // first entry.
    CURVE_PARAM[3].lineType = 7;
    std::strcpy(CURVE_PARAM[3].title, "x");
    fit_curves[5][9] = 2;
    zx_min[2] = 4.0f;
    vexa_init_plot_stack();
    EXPECT_EQ(CURVE_PARAM[3].lineType, 2);
    EXPECT_EQ(CURVE_PARAM[3].mark, 1);
    EXPECT_EQ(CURVE_PARAM[3].colour, 0);
    EXPECT_STREQ(CURVE_PARAM[3].title, "");
    EXPECT_EQ(fit_curves[5][9], -1);
    EXPECT_EQ(zx_min[2], 0.0f);
    // Minima start at the largest float and maxima at the lowest, so the first real value replaces
    // either one.
    EXPECT_EQ(x_min[0], 3.4028235e38f);
    EXPECT_EQ(y_max3[11], -3.4028235e38f);
    EXPECT_STREQ(Extract_Name, "./ExtractDATA");
}

}  // namespace
