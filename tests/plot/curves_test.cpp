// Curve store: slots, data box, setters, clears and the packed degree form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "plot_fixture.h"

namespace {

using CurveStore = PlotRecords;

// With slots 0, 1 and 7 in use the answer is 8, one past the highest, so the gaps from 2 to 6 are
// passed over. A gap is returned once nothing is left above.
TEST_F(CurveStore, FindsTheSlotForANewCurve) {
    EXPECT_EQ(get_plot_stack(), 0);
    for (int s : {0, 1, 7}) add_curve(1, s);
    EXPECT_EQ(get_plot_stack(), 8);
    // This also takes slot PLOT_CURVES - 1, which forces the search back to the single hole at 3.
    for (int s = 0; s < PLOT_CURVES; ++s)
        if (s != 3) add_curve(1, s, 1);
    EXPECT_EQ(get_plot_stack(), 3);
    add_curve(1, 3, 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(get_plot_stack(), -1);  // a full store drops the curve instead of ending the run
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No more plot stack space\n");
    EXPECT_EQ(get_plotwin_no(1), PLOT_CURVES);
}

TEST_F(CurveStore, FillDataWidensTheDataBox) {
    const float ax[] = {5, 1, 9}, ay[] = {5, 2, 9};
    // Bound_box holds x min, y min, x max, y max. Index 1 is the only odd point of the three, so
    // the box shrinks to (1, 2) at both corners.
    fill_data(2, ax, ay, 3, 0, 4);  // arrow curve: only the odd points count
    EXPECT_EQ(Bound_box[0], 1);
    EXPECT_EQ(Bound_box[1], 2);
    EXPECT_EQ(Bound_box[2], 1);
    EXPECT_EQ(Bound_box[3], 2);
    // Each coordinate is judged on its own: the missing-value mark -8421 leaves the x range at 1,
    // while y = 4 still raises the y maximum from 2.
    const float mx[] = {-8421}, my[] = {4};
    fill_data(2, mx, my, 1, 1, 0);
    EXPECT_EQ(Bound_box[0], 1);
    EXPECT_EQ(Bound_box[2], 1);
    EXPECT_EQ(Bound_box[3], 4);
    const PlotWindowRecord &r = GRAPH[2];
    EXPECT_EQ(r.present[1], 1);
    EXPECT_EQ(r.shown[1], 1);
    EXPECT_EQ(r.kind[0], 4);
    EXPECT_EQ(r.curves[0].count, 3);
    EXPECT_EQ(r.curves[0].x[2], 9);
    EXPECT_EQ(mainplotwindow[2].pixmapWidth, 1);
    fill_data(2, ax, ay, 2, 0, 0);  // replacing keeps one pair of arrays
    EXPECT_EQ(r.curves[0].allocated, 2);
}

TEST_F(CurveStore, SettersNormaliseTheirValues) {
    xplot_xunits(1, "");
    EXPECT_STREQ(GRAPH[1].xUnits, " ");
    xplot_title(1, "Spectrum");
    EXPECT_STREQ(GRAPH[1].title, "Spectrum");
    std::string big(2000, 'a');
    xplot_yunits(1, big.c_str());
    EXPECT_EQ(std::strlen(GRAPH[1].yUnits), 511u);

    PlotWindowRecord &r = GRAPH[1];
    // The third argument is stored inverted in lineOff. With 0, style 9 and width 7 end up as 4
    // and 1; with 1, style 9 becomes 1 and width -7 becomes 7.
    xplot_line(1, 4, 0, 9, 7);
    EXPECT_EQ(r.lineOff[4], 1);
    EXPECT_EQ(r.lineStyle[4], 4);
    EXPECT_EQ(r.lineWidth[4], 1);
    xplot_line(1, 4, 1, 9, -7);
    EXPECT_EQ(r.lineOff[4], 0);
    EXPECT_EQ(r.lineStyle[4], 1);
    EXPECT_EQ(r.lineWidth[4], 7);
    xplot_linestyle(1, 4, -3);
    EXPECT_EQ(r.lineStyle[4], -3);

    // Pairs of value passed and value stored: 16 is the last colour kept, 17 falls back to 1, and
    // -1 passes through unchanged.
    const int colours[][2] = {{16, 16}, {17, 1}, {-1, -1}, {15, 15}};
    for (auto &c : colours) {
        xplot_color(1, 2, c[0]);
        EXPECT_EQ(r.color[2], c[1]) << c[0];
    }
    for (int step : {0, -5}) {
        xplot_step(1, 2, step);
        EXPECT_EQ(r.step[2], 1);
    }
    xplot_marker(1, 2, 1, 16, 5);
    EXPECT_EQ(r.markerStyle[2], 1);
    EXPECT_EQ(r.markerSize[2], 5);
    xplot_color(1, 600, 3);  // slots outside the store are ignored
    xplot_color(20, 1, 3);
}

TEST_F(CurveStore, LimitsOnDegreeAxesArePacked) {
    // Only the x axis gets type 4, so 10.5 degrees is stored as 10.30 (10 degrees 30 minutes)
    // while the y limits stay as given. The comparison below takes decimal degrees again, not the
    // packed form.
    GRAPH[1].axis[0].type = 4;
    xplot_limit(1, 10.5, 20.25, 1, 2);
    EXPECT_NEAR(GRAPH[1].limits[0], 10.3f, 1e-5);
    EXPECT_NEAR(GRAPH[1].limits[3], 20.15f, 1e-5);
    EXPECT_EQ(GRAPH[1].limits[1], 1);
    EXPECT_EQ(GRAPH[1].limits[4], 2);
    EXPECT_EQ(xplot_limit_equal(1, 10.5, 20.25, 1, 2), 1);
    EXPECT_EQ(xplot_limit_equal(1, 10.5, 20.25, 1, 3), 0);
}

TEST(PackedDegrees, ConvertBothWays) {
    struct Case {
        // Packed means degrees.MMSS: 2.5125 has 0.5125 * 60 = 30.75 minutes, which is 30 minutes
        // 45 seconds, hence 2.3045. For -0.75 the sign survives only in the packed value, since
        // the degree part is 0.
        float value, packed;
        int d, m, s;
    } cases[] = {{12.5f, 12.3f, 12, 30, 0}, {-0.75f, -0.45f, 0, 45, 0}, {2.5125f, 2.3045f, 2, 30, 45}};
    for (const Case &c : cases) {
        float v = c.value;
        // Starting at -1 makes a part that is never written fail, as 0 is a valid result.
        int d = -1, m = -1, s = -1;
        plot_axis_deg(&v, &d, &m, &s);
        EXPECT_NEAR(v, c.packed, 1e-5) << c.value;
        EXPECT_EQ(d, c.d);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(s, c.s);
    }
    float p = 12.3045f;
    plot_axis_dec(&p);
    EXPECT_NEAR(p, 12.5125f, 1e-5);
    p = -12.3045f;
    plot_axis_dec(&p);
    EXPECT_NEAR(p, -12.5125f, 1e-5);
}

TEST_F(CurveStore, QueriesOfAWindow) {
    EXPECT_EQ(get_max_items(1), 100);
    add_curve(1, 0, 40);
    EXPECT_EQ(get_max_items(1), 100);
    add_curve(1, 1, 63);
    add_curve(1, 5, 2, 3);
    GRAPH[1].shown[1] = 0;
    EXPECT_EQ(is_a_curve(0, 1), 1);
    EXPECT_EQ(is_a_curve(1, 1), 0);
    EXPECT_EQ(is_a_maskcurve(1, 1), 1);
    EXPECT_EQ(is_just_a_curve(1, 1), 1);
    for (int bad : {512, -1}) {
        EXPECT_EQ(is_a_curve(bad, 1), 0);
        EXPECT_EQ(this_curve_exist(bad, 1), 0);
    }
    // The first count includes the hidden curve in slot 1 and the kind 3 curve in slot 5; the
    // second leaves both out.
    EXPECT_EQ(get_plotwin_no(1), 3);
    EXPECT_EQ(get_plotwin_noT3(1), 1);
    EXPECT_EQ(get_plot_no(), 3);
    EXPECT_EQ(is_a_curveMAJIC(0, 1), 1);
    EXPECT_EQ(get_emptywin(4), 0);
    // A shown map is enough without any curve, and 1 means the window is in use, not empty.
    GRAPH[4].map.shown = 1;
    EXPECT_EQ(get_emptywin(4), 1);
    // A second argument of 1 adds 20 to the type, 2 adds 10, and 7 adds nothing.
    EXPECT_EQ(get_draw_type(3, 1), 23);
    EXPECT_EQ(get_draw_type(3, 2), 13);
    EXPECT_EQ(get_draw_type(3, 7), 3);
}

TEST_F(CurveStore, ClearingAWindowFreesEverything) {
    add_curve(3, 0);
    add_curve(3, 9);
    gra_draw_text(3, 0.5f, 0.5f, 0, 1, 2, 0, "hello", 0);
    set_contourlabel(3, 0, 0, 2, "10", 1);
    GRAPH[3].circ.on = 1;
    // The record takes over this heap block: the test never frees it and expects a null pointer
    // after the clear.
    GRAPH[3].circ.rayList = static_cast<float *>(std::malloc(128 * sizeof(float)));
    GRAPH[3].scale[0].x2 = 1;
    GRAPH[3].map.shown = 1;
    VIEW3D[3].on = 1;
    mainplotwindow[3].pixmapWidth = 300;
    clear_all_all(3);
    const PlotWindowRecord &r = GRAPH[3];
    EXPECT_EQ(get_plotwin_no(3), 0);
    EXPECT_EQ(r.curves[9].x, nullptr);
    // An empty slot is marked -1 because 0 is itself a valid kind.
    EXPECT_EQ(r.kind[9], -1);
    EXPECT_EQ(r.objects[0].type, PLOT_FREE);
    EXPECT_EQ(r.labels, nullptr);
    EXPECT_EQ(r.circ.on, 0);
    EXPECT_EQ(r.circ.rayList, nullptr);
    EXPECT_EQ(r.circ.radius, PLOT_MISSING);
    EXPECT_EQ(is_rainbow_box(3), 0);
    EXPECT_EQ(r.map.shown, 0);
    EXPECT_EQ(VIEW3D[3].on, 0);
    EXPECT_EQ(mainplotwindow[3].pixmapWidth, 1);
    EXPECT_EQ(nothing_to_draw(3), 1);
}

TEST_F(CurveStore, ClearGrid3dRemovesOnlyThreeDimensionalCurves) {
    add_curve(2, 0, 3, 0);
    add_curve(2, 1, 3, 3);
    add_curve(2, 2, 3, 5);
    clear_grid3d(2);
    EXPECT_EQ(get_plotwin_no(2), 1);
    EXPECT_EQ(GRAPH[2].kind[0], 0);
}

TEST_F(CurveStore, AnnotationListsOfAnAxis) {
    AxisRecord &a = GRAPH[1].axis[0];
    // Entries end at a newline or a comma, and each is a position followed by a quoted text or a
    // number. A numeric entry keeps its place in annotTexts as a null pointer, so the arrays share
    // one index.
    char text[] = "1 \"one\"\n 2.5 7, 4 \"four\"";
    fillaxis(&a, text);
    ASSERT_EQ(a.annotCount, 3);
    EXPECT_EQ(a.annotAxis[1], 2.5f);
    EXPECT_EQ(a.annotValues[1], 7.0f);
    EXPECT_STREQ(a.annotTexts[0], "one");
    EXPECT_EQ(a.annotTexts[1], nullptr);
    EXPECT_STREQ(a.annotTexts[2], "four");
    clearaxis(&a);
    EXPECT_EQ(a.annotCount, 0);
    EXPECT_EQ(a.annotTexts, nullptr);
    char empty[] = "  ";
    fillaxis(&a, empty);
    EXPECT_EQ(a.annotCount, 0);
    EXPECT_EQ(a.annotAxis, nullptr);
}

TEST_F(CurveStore, ExpandPlotsMapsDrawnCurvesLinearly) {
    const float x[] = {0, 10, -8421}, y[] = {0, 20, -8421};
    fill_data(1, x, y, 3, 0, 0);
    // The range 0..10 maps to 100..200 in x and 0..20 to 0..1 in y, so (10, 20) becomes (200, 1).
    // Missing points must be skipped: scaling -8421 would give -84110, which no longer reads as
    // missing.
    xplot_expand_plots(1, 0, 10, 0, 20, 100, 200, 0, 1, 0);
    EXPECT_EQ(GRAPH[1].curves[0].x[1], 200);
    EXPECT_EQ(GRAPH[1].curves[0].y[1], 1);
    EXPECT_EQ(GRAPH[1].curves[0].x[2], -8421);
    EXPECT_EQ(GRAPH[1].limits[0], 100);
    EXPECT_EQ(GRAPH[1].map.gfx.x_max, 200);
}

}  // namespace
