// Layout, axis conversions, grid and axes, curves, legend, title and objects of a plot
// drawn through a recording output device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "plot/plot.h"
#include "plot_drawing_fixture.h"

using plot_test::Op;
using plot_test::PlotDrawing;
using plot_test::filtered;

namespace {

// The side is 0 for right, 1 for top and 3 for left. Fields not named here are zero, and the text
// fields point at string literals, which outlive the settings.
AxisPatchSettings side_axis(int side, float tickFactor = 1.0f, float titleFactor = 1.0f) {
    AxisPatchSettings s{};
    s.kind = side;
    s.high = 1.0f;
    s.reference = -1.0f;
    s.tickStep = -1.0f;
    s.labelStep = -1;
    s.labelFormat = "%g";
    s.formula = "";
    s.tickFactor = tickFactor;
    s.titleFactor = titleFactor;
    return s;
}

// The direction counts: a segment drawn from the other end is not the same. The expected values
// must list the points in drawing order.
bool same(const DeviceSegment &a, const DeviceSegment &b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

}  // namespace

TEST_F(PlotDrawing, FrameOfTheDrawingArea) {
    struct Case { int w, h, left, top, right, bottom; } cases[] = {
        {600, 300, 82, 35, 588, 258}, {640, 480, 87, 56, 627, 414},
        // A narrow window: the frame moves right of the 20 pixels its margin gives, so that
        // the Y labels and title fit.
        {150, 150, 40, 17, 147, 129}};
    for (const Case &c : cases) {
        PlotLayout &L = layout(1, c.w, c.h);
        EXPECT_EQ(L.left, c.left) << c.w;
        EXPECT_EQ(L.top, c.top) << c.w;
        EXPECT_EQ(L.right, c.right) << c.w;
        EXPECT_EQ(L.bottom, c.bottom) << c.w;
    }
    EXPECT_EQ(HARDCOPY, 0);
    EXPECT_EQ(IDLDIST, 20);
    EXPECT_FLOAT_EQ(idl_dist, 400.0f);
    // Extra axes on the right and the top widen those margins.
    gra_draw_axis(1, 3, 1, 0, 0, 1, 0, 1, 1, "", side_axis(0), 0, nullptr);
    gra_draw_axis(1, 3, 1, 0, 0, 0, 0, 1, 0, "", side_axis(1), 0, nullptr);
    // Compared with the first case, the right edge moves in from 588 to 541 and the top down from
    // 35 to 52, while left and bottom stay. The frame must be computed again because axis objects
    // are counted during that step.
    PlotLayout &L = layout(1, 600, 300);
    EXPECT_EQ(ax_r, 1);
    EXPECT_EQ(ax_t, 1);
    EXPECT_EQ(ax_l, 0);
    EXPECT_EQ(L.left, 82);
    EXPECT_EQ(L.top, 52);
    EXPECT_EQ(L.right, 541);
    EXPECT_EQ(L.bottom, 258);
    EXPECT_TRUE(errors().empty());
}

TEST_F(PlotDrawing, TooSmallAreaAndHardcopyRescale) {
    // The frame is not computed here, since the fixture's helper expects success and this area of
    // height 0 has to fail.
    PlotLayout &L = layout(1, 600, 0, false);
    my_magnify_x = 3.0f;
    EXPECT_EQ(TransformCompute(&L, 0), 0);
    // This stops the test if no message came, before the first one is read.
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0], "Drawing area is too small\n");
    EXPECT_FLOAT_EQ(my_magnify_x, 1.0f);
    EXPECT_EQ(IDLDIST, 20);
    // With the right margin 10 the divisor is 7573.5: a frame of 15147 units doubles the sizes.
    PlotLayout &H = layout(1, 17952, 10000, false);
    GRAPH[1].contourTextSize = 2.0f;
    // The second argument 1 asks for the rescale. The factor is 15147 / 7573.5 = 2, which turns
    // the character sizes 6, 8, 12 and 16 into 12, 16, 24 and 32.
    ASSERT_EQ(TransformCompute(&H, 1), 1);
    EXPECT_EQ(H.right - H.left, 15147);
    EXPECT_EQ(H.dev.axisCharWidth, 12);
    EXPECT_EQ(H.dev.axisCharHeight, 16);
    EXPECT_EQ(H.dev.titleCharWidth, 24);
    EXPECT_EQ(H.dev.titleCharHeight, 32);
    EXPECT_EQ(H.dev.borderPad, 20);
    EXPECT_EQ(H.dev.tickLengthX, 7);  // ticks are not rescaled
    EXPECT_EQ(IDLDIST, 100);
    EXPECT_FLOAT_EQ(idl_dist, 4640.0f);
}

TEST_F(PlotDrawing, AxisRangesByType) {
    // Padding adds a twentieth of the range at each end: 0 to 10 becomes -0.5 to 10.5. A
    // logarithmic axis cannot start at -5, so it starts at 0.1, and its padding works on the
    // exponents: -1 to 2 becomes -1.15 to 2.15. Time 1.30 is 1 hour 30 minutes, so 1.5.
    struct Case { int type; float lo, hi; int pad; float axLo, axHi, userLo, userHi; } cases[] = {
        {0, 0, 10, 1, -0.5f, 10.5f, -0.5f, 10.5f},
        {0, 0, 10, 0, 0, 10, 0, 10},
        {1, -5, 100, 0, -1, 2, 0.1f, 100},
        {1, -5, 100, 1, -1.15f, 2.15f, std::pow(10.0f, -1.15f), std::pow(10.0f, 2.15f)},
        {3, 1.30f, 2.30f, 0, 1.5f, 2.5f, 1.5f, 2.5f},
    };
    for (const Case &c : cases) {
        GRAPH[1].axis[1].type = c.type;
        limits(1, 0, 1, c.lo, c.hi, c.pad);
        PlotLayout L{};
        // The limits go in as both lower values first, then both upper ones. The range step needs
        // no device, so a bare layout is enough here.
        Krv_init_window(&L, GRAPH[1].limits[0], c.lo, GRAPH[1].limits[3], c.hi, 1);
        EXPECT_NEAR(L.axYLow, c.axLo, 1e-4) << c.type << " " << c.pad;
        EXPECT_NEAR(L.axYHigh, c.axHi, 1e-4) << c.type << " " << c.pad;
        EXPECT_NEAR(L.yLow, c.userLo, 1e-3) << c.type << " " << c.pad;
        EXPECT_NEAR(L.yHigh, c.userHi, 1e-3) << c.type << " " << c.pad;
    }
    // Equal limits take the data box; an empty data range gets half its value, at least 0.5.
    GRAPH[1].axis[1].type = 0;
    // All y values are equal. For 4 the range grows by half the value, to 2 and 6; for 0.2 half
    // would be 0.1, so the minimum 0.5 applies and gives -0.3 to 0.7.
    struct Box { float v, lo, hi; } boxes[] = {{4, 2, 6}, {0.2f, -0.3f, 0.7f}};
    for (const Box &b : boxes) {
        // The windows are cleared and the defaults restored for each value; otherwise the first
        // curve's data would take part in the second range.
        for (int n = 0; n < PLOT_WINDOWS; ++n) clear_all_all(n);
        xplotsets_records(24);
        curve(1, 0, {1, 2, 3}, {b.v, b.v, b.v});
        PlotLayout L{};
        Krv_init_window(&L, 0, 0, 0, 0, 1);
        EXPECT_NEAR(L.axXLow, 0.9f, 1e-5);  // 1..3 padded by a twentieth
        EXPECT_NEAR(L.axYLow, b.lo, 1e-5);
        EXPECT_NEAR(L.axYHigh, b.hi, 1e-5);
    }
}

namespace {
// Texts drawn left of the frame (the Y labels) in drawing order.
std::vector<std::string> y_labels(const plot_test::Recorder &r, const PlotLayout &L) {
    std::vector<std::string> out;
    // Labels are recognised by their exact x: with characters of 6 by 8 they sit 7 left of the
    // frame. A change of that distance makes this return an empty list.
    int avg = (L.dev.axisCharWidth + L.dev.axisCharHeight) / 2;
    for (const Op &o : r.of('t'))
        if (o.x == L.left - avg) out.push_back(o.text);
    return out;
}
// The Y title is the first text turned by 90 degrees. The pointer leads into the recorder's list
// and is valid until that list is changed or cleared; null means no such text.
const Op *title_op(const plot_test::Recorder &r) {
    for (const Op &o : r.ops)
        if (o.what == 't' && o.angle == 90.0) return &o;
    return nullptr;
}
}  // namespace

TEST_F(PlotDrawing, LinearLabelsReferenceAndPowerOfTen) {
    // With the reference at -1 the lower limit 0 gets no label, with 0 it does. Without a format,
    // 5000 is printed as 5.00 and the factor moves into the title as 10^{3}; an explicit format
    // prints the full numbers and leaves the title alone.
    struct Case {
        float hi, tick, reference;
        const char *format;
        std::vector<std::string> labels;
        std::string title;
    } cases[] = {
        {10, 2, -1, "", {"2.00", "4.00", "6.00", "8.00", "10.00"}, "Y"},
        {10, 2, 0, "", {"0.00", "2.00", "4.00", "6.00", "8.00", "10.00"}, "Y"},
        {5000, 1000, -1, "", {"1.00", "2.00", "3.00", "4.00", "5.00"}, "Y x 10^{3}"},
        {5000, 1000, -1, "%g", {"1000", "2000", "3000", "4000", "5000"}, "Y"},
    };
    for (const Case &c : cases) {
        limits(1, 0, 1, 0, c.hi);
        AxisRecord &Y = GRAPH[1].axis[1];
        Y.tickStep = c.tick;
        Y.labelStep = 1;
        Y.reference = c.reference;
        std::snprintf(Y.labelFormat, sizeof Y.labelFormat, "%s", c.format);
        // The X axis is switched off so that its texts cannot mix with the Y labels and title.
        GRAPH[1].axis[0].noAxis = 1;
        rec_.ops.clear();
        PlotLayout &L = layout(1, 600, 300);
        DrawGridAndAxis(&L);
        EXPECT_EQ(y_labels(rec_, L), c.labels) << c.hi << c.format;
        const Op *t = title_op(rec_);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->text, filtered(c.title.c_str()));
        EXPECT_EQ(t->just, 7);
    }
}

TEST_F(PlotDrawing, LogarithmicLabels) {
    // Three decades give a label at each power of ten above 1 and at 5 times the power below it:
    // 5, 10, 50, 100, 500 and 1000.
    limits(1, 0, 1, 1, 1000);
    AxisRecord &Y = GRAPH[1].axis[1];
    Y.type = 1;
    Y.labelStep = 1;
    GRAPH[1].axis[0].noAxis = 1;
    PlotLayout &L = layout(1, 600, 300);
    DrawGridAndAxis(&L);
    std::vector<std::string> expected = {"5", filtered("10^{1}"), "5", filtered("10^{2}"), "5",
                                         filtered("10^{3}")};
    EXPECT_EQ(y_labels(rec_, L), expected);
    // The label at 50 sits at log10(50) of the axis.
    int avg = (L.dev.axisCharWidth + L.dev.axisCharHeight) / 2;
    std::vector<int> ys;
    for (const Op &o : rec_.of('t'))
        if (o.x == L.left - avg) ys.push_back(o.y);
    ASSERT_EQ(ys.size(), 6u);
    // The axis works in exponents, so the position of 50 is asked for as log10(50), about 1.7. It
    // is the third label, hence index 2.
    EXPECT_EQ(ys[2], layout_pin_y(&L, std::log10(50.0f)));
}

TEST_F(PlotDrawing, GridStylesAndFrame) {
    limits(1, 0, 10, 0, 10);
    GRAPH[1].axis[1].tickStep = 2;
    // Style 11 draws dashed lines across the full frame. With a tick step of 2 over 0 to 10 that
    // makes six lines.
    GRAPH[1].axis[1].gridStyle = 11;
    PlotLayout &L = layout(1, 600, 300);
    DrawGridAndAxis(&L);
    int dashedFull = 0;
    for (const Op &o : rec_.of('s'))
        if (o.dash == 1 && o.segs[0].x1 == L.left && o.segs[0].x2 == L.right) ++dashedFull;
    EXPECT_EQ(dashedFull, 6);  // 0, 2, ..., 10
    // The four frame lines close the plot.
    std::vector<DeviceSegment> solid = rec_.segments(0);
    DeviceSegment frame[4] = {{L.left, L.bottom, L.right, L.bottom}, {L.left, L.top, L.right, L.top},
                              {L.left, L.top, L.left, L.bottom}, {L.right, L.top, L.right, L.bottom}};
    // The frame lines are looked for anywhere among the solid segments, so the test does not
    // depend on their order, just on their direction.
    for (const DeviceSegment &f : frame) {
        bool found = false;
        for (const DeviceSegment &s : solid) found = found || same(s, f);
        EXPECT_TRUE(found) << f.x1 << "," << f.y1 << "-" << f.x2 << "," << f.y2;
    }
    // Without the frame flag the grid style becomes 12 for good: only short ticks.
    GRAPH[1].frame = 0;
    GRAPH[1].axis[1].gridStyle = 10;
    rec_.ops.clear();
    // Drawing changes the records here, not just the picture: both axes leave with style 12, so
    // setting the frame flag again would not bring style 10 back.
    DrawGridAndAxis(&L);
    EXPECT_EQ(GRAPH[1].axis[0].gridStyle, 12);
    EXPECT_EQ(GRAPH[1].axis[1].gridStyle, 12);
    for (const DeviceSegment &s : rec_.segments(0))
        if (s.y1 == s.y2 && s.y1 != L.bottom) {
            // With the grid gone, horizontal strokes away from the bottom edge must be ticks,
            // which are at most 13 pixels long.
            EXPECT_LE(std::abs(s.x2 - s.x1), 13);
        }
}

TEST_F(PlotDrawing, AnnotationListAndLeftAxisObject) {
    limits(1, 0, 10, 0, 10);
    // The list holds value and label pairs: 2 with the quoted label !Max, and 3.5 labelled 3.5.
    // The leading exclamation mark is not printed.
    char list[] = "2 \"!Max\" 3.5 3.5";
    fillaxis(&GRAPH[1].axis[1], list);
    ASSERT_EQ(GRAPH[1].axis[1].annotCount, 2);
    GRAPH[1].axis[0].noAxis = 1;
    PlotLayout &L = layout(1, 600, 300);
    DrawGridAndAxis(&L);
    std::vector<std::string> texts;
    for (const Op &o : rec_.of('t'))
        if (o.x == L.left - L.dev.axisCharWidth) texts.push_back(o.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Max", "3.5"}));
    // "!Max" has no tick, 3.5 has one (label ticks are 12 long).
    int at2 = layout_pin_y(&L, 2), at35 = layout_pin_y(&L, 3.5f);
    int ticks2 = 0, ticks35 = 0;
    for (const DeviceSegment &s : rec_.segments(0)) {
        // Tick length and starting point are both matched, so frame and grid lines at the same
        // height are not counted.
        if (s.x1 == L.left && s.x2 == L.left + 12) {
            ticks2 += s.y1 == at2;
            ticks35 += s.y1 == at35;
        }
    }
    EXPECT_EQ(ticks2, 0);
    EXPECT_EQ(ticks35, 1);
    // An axis object on the left side takes the Y labels, grid lines and title.
    clearaxis(&GRAPH[1].axis[1]);
    gra_draw_axis(1, 3, 1, 0, 0, 0, 0, 0, 1, "", side_axis(3), 0, nullptr);
    rec_.ops.clear();
    // The axis object was added after the last layout, so the frame and the axis counts are worked
    // out again before drawing.
    PlotLayout &M = layout(1, 600, 300);
    DrawGridAndAxis(&M);
    // No text at all may appear: the X axis is still off and the object has taken over the Y
    // labels and title. The left frame line is still drawn, as checked below.
    EXPECT_TRUE(rec_.of('t').empty());
    bool leftLine = false;
    for (const DeviceSegment &s : rec_.segments(0)) {
        EXPECT_FALSE(s.y1 == s.y2 && s.x1 == M.left && s.x2 == M.right && s.y1 != M.top &&
                     s.y1 != M.bottom);
        leftLine = leftLine || same(s, {M.left, M.top, M.left, M.bottom});
    }
    EXPECT_TRUE(leftLine);
}

// ---- Curves ----

class Curves : public PlotDrawing {
protected:
    // This fills the fixture's single layout, so a second call also changes what an earlier
    // reference shows.
    PlotLayout &frame(float xlo = 0, float xhi = 9, float ylo = 0, float yhi = 9) {
        limits(1, xlo, xhi, ylo, yhi);
        return layout(1, 600, 300);
    }
    // Expected pixels go through the same conversion as the drawing, so rounding cannot make the
    // two differ.
    DeviceSegment dev(const PlotLayout &L, float x1, float y1, float x2, float y2) const {
        return {layout_pin_x(&L, x1), layout_pin_y(&L, y1), layout_pin_x(&L, x2), layout_pin_y(&L, y2)};
    }
    // Each entry is one device call, so a curve broken by a missing point shows up as two entries.
    std::vector<std::vector<DeviceSegment>> calls() const {
        std::vector<std::vector<DeviceSegment>> out;
        for (const Op &o : rec_.of('s'))
            if (o.kind == 2) out.push_back(o.segs);
        return out;
    }
};

TEST_F(Curves, StepsAndMissingPointRuns) {
    std::vector<float> v = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    curve(1, 0, v, v);
    // With step 3 the ten points shrink to 0, 3, 6 and 9, which give three segments. The last
    // point is reached because 9 is a multiple of 3.
    GRAPH[1].step[0] = 3;
    PlotLayout &L = frame();
    DrawData(&L);
    auto c = calls();
    ASSERT_EQ(c.size(), 1u);
    ASSERT_EQ(c[0].size(), 3u);
    EXPECT_TRUE(same(c[0][0], dev(L, 0, 0, 3, 3)));
    EXPECT_TRUE(same(c[0][1], dev(L, 3, 3, 6, 6)));
    EXPECT_TRUE(same(c[0][2], dev(L, 6, 6, 9, 9)));
    // A missing point ends one run at 2-3 and starts the next at 5-6.
    clear_data(1);
    // Point 4 is missing, so neither 3-4 nor 4-5 may be drawn. Points 0 to 3 leave three segments
    // and points 5 to 7 two, in separate calls.
    std::vector<float> m = {0, 1, 2, 3, PLOT_MISSING, 5, 6, 7};
    curve(1, 0, m, m);
    GRAPH[1].step[0] = 1;
    rec_.ops.clear();
    DrawData(&L);
    c = calls();
    ASSERT_EQ(c.size(), 2u);
    ASSERT_EQ(c[0].size(), 3u);
    EXPECT_TRUE(same(c[0][2], dev(L, 2, 2, 3, 3)));
    ASSERT_EQ(c[1].size(), 2u);
    EXPECT_TRUE(same(c[1][0], dev(L, 5, 5, 6, 6)));
}

TEST_F(Curves, ClipLogarithmicZeroAndBars) {
    PlotLayout *L = &frame(0, 9, 0, 10);
    curve(1, 0, {2, 4}, {5, 20});     // inside to above: cut at the top edge
    curve(1, 1, {-5, 20}, {5, 5});    // both ends outside, crossing: drawn clipped
    DrawData(L);
    auto c = calls();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0][0].y2, L->top);
    // The line rises from 5 to 20 and meets the top, 10, after 5/15 of its way, so the cut lies at
    // x = 2 + 2/3.
    EXPECT_EQ(c[0][0].x2, layout_pin_x(L, 2 + 2 * 5.0f / 15.0f));
    // Both ends are outside, yet the line crosses the frame. Testing just the end points would
    // lose it, so it must be cut at x = 0 and x = 9.
    EXPECT_TRUE(same(c[1][0], dev(*L, 0, 5, 9, 5)));
    // y = 0 on a logarithmic axis sits at the lower limit.
    clear_data(1);
    GRAPH[1].axis[1].type = 1;
    curve(1, 0, {1, 2}, {0, 10});
    L = &frame(0, 9, 1, 100);
    rec_.ops.clear();
    DrawData(L);
    c = calls();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0][0].y1, L->bottom);
    // A bar curve of 5 points uses the pairs 0-1 and 2-3.
    clear_data(1);
    GRAPH[1].axis[1].type = 0;
    // Points are taken in pairs, giving bars at x = 1 from 0 to 4 and at x = 3 from 0 to 6. The
    // fifth point has no partner and draws nothing.
    curve(1, 0, {1, 1, 3, 3, 5}, {0, 4, 0, 6, 2});
    GRAPH[1].bar[0] = 1;
    L = &frame();
    rec_.ops.clear();
    DrawData(L);
    std::vector<DeviceSegment> all = rec_.segments(2);
    // An empty list would pass the loop below without checking anything, so it is ruled out first.
    ASSERT_FALSE(all.empty());
    for (const DeviceSegment &s : all)
        EXPECT_TRUE(same(s, dev(*L, 1, 0, 1, 4)) || same(s, dev(*L, 3, 0, 3, 6)));
}

TEST_F(Curves, DenseMarkersAreDecluttered) {
    // 10000 points alternating between two adjacent device columns: one marker each.
    std::vector<float> x(10000), y(10000, 5.0f);
    for (int k = 0; k < 10000; ++k) x[k] = k % 2 ? 101.0f : 100.0f;
    curve(1, 0, x, y);
    GRAPH[1].marker[0] = 1;
    GRAPH[1].markerStyle[0] = 3;
    // The frame is 506 pixels wide (82 to 588), so a range of 506 makes one unit one pixel, and x
    // = 100 and 101 fall on neighbouring columns.
    PlotLayout &L = frame(0, 506, 0, 10);
    ASSERT_FLOAT_EQ(L.xStep, 1.0f);
    DrawData(&L);
    EXPECT_EQ(ANALHISTO.active, 1);
    std::vector<Op> dots = rec_.of('d');
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_NE(dots[0].x, dots[1].x);
    // Two markers stand for 10000 points; the counters record the drawn and the skipped ones. The
    // lower bound on the skipped ones leaves their exact number open.
    EXPECT_EQ(ANALHISTO.drawn, 2);
    EXPECT_GT(ANALHISTO.leftOut, 9000);
    // 4999 points leave the map inactive and draw every marker.
    clear_data(1);
    x.resize(4999);
    y.resize(4999);
    curve(1, 0, x, y);
    rec_.ops.clear();
    DrawData(&L);
    EXPECT_EQ(ANALHISTO.active, 0);
    EXPECT_GT(rec_.of('d').size(), 4000u);
}

TEST_F(Curves, OnePointCurveDrawsOneMarker) {
    curve(1, 0, {4}, {4});
    GRAPH[1].marker[0] = 1;
    GRAPH[1].markerStyle[0] = 5;
    PlotLayout &L = frame();
    DrawData(&L);
    // A single point has no partner for a line, so the marker is its only trace. Its position uses
    // the same conversion as curve points.
    EXPECT_TRUE(calls().empty());
    std::vector<Op> dots = rec_.of('d');
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_EQ(dots[0].x, layout_pin_x(&L, 4));
    EXPECT_EQ(dots[0].marker, 5);
}

TEST_F(PlotDrawing, LegendEntriesAndRemovedEntry) {
    curve(1, 0, {0, 1}, {0, 1});
    curve(1, 1, {0, 1}, {1, 0});
    PlotLayout &L = layout(1, 600, 500, false);
    // The frame is set by hand, so the legend positions can be checked as fixed numbers without
    // depending on the margin rules.
    L.left = 50;
    L.top = 40;
    L.right = 550;
    L.bottom = 440;
    DrawLegend(&L);
    auto segs = rec_.segments(2);
    ASSERT_EQ(segs.size(), 2u);
    // The sample line starts at the left edge and is 58 long. It lies above the frame, whose top
    // is at 40, and the next entry follows 6 lower.
    EXPECT_TRUE(same(segs[0], {50, 22, 108, 22}));
    EXPECT_TRUE(same(segs[1], {50, 28, 108, 28}));
    // A legend text with line-style byte 1 removes its curve's entry; the next moves up.
    gra_text_legend(1, 0, 0, 1, 3, 0, "gone");
    for (GraphicObject &o : GRAPH[1].objects)
        if (o.type > 100 && o.type != PLOT_FREE) o.lineStyle = 1;
    // This text is added after the loop that sets the byte to 1, so it stays visible and names
    // curve 1.
    gra_text_legend(1, 1, 0, 1, 4, 0, "kept");
    rec_.ops.clear();
    DrawLegend(&L);
    segs = rec_.segments(2);
    ASSERT_EQ(segs.size(), 1u);
    // The entry of curve 1 moves from 28 up to 22, so hidden curves leave no gap. Its text starts
    // at 118, 10 to the right of the sample line's end.
    EXPECT_EQ(segs[0].y1, 22);
    std::vector<Op> t = rec_.of('t');
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, "kept");
    EXPECT_EQ(t[0].x, 118);
    EXPECT_EQ(t[0].just, 1);
}

TEST_F(PlotDrawing, TitlePlacementAndHiddenTitle) {
    xplot_title(1, "T_{surf}");
    PlotLayout &L = layout(1, 600, 300);
    DrawTitle(&L);
    std::vector<Op> t = rec_.of('t');
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, filtered("T_{surf}"));
    EXPECT_EQ(t[0].x, (L.left + L.right) / 2);
    // The title is centred over the frame and sits one title character height, 16, above it.
    EXPECT_EQ(t[0].y, L.top - 16);
    EXPECT_EQ(t[0].style, 1);
    EXPECT_EQ(t[0].just, 7);
    // A leading @ keeps the title in the record but suppresses its drawing.
    xplot_title(1, "@hidden");
    rec_.ops.clear();
    DrawTitle(&L);
    EXPECT_TRUE(rec_.of('t').empty());
    // An extra top axis with a title (tick factor 0 counts 1, title factor 2) lifts the title.
    xplot_title(1, "T");
    gra_draw_axis(1, 3, 1, 0, 0, 0, 0, 1, 0, "Top", side_axis(1, 0.0f, 2.0f), 0, nullptr);
    // The window is 1000 high so that the lifted title still fits. At a height of 300 the same
    // lift of 72 would go above the window and be cut to 0.
    PlotLayout &M = layout(1, 600, 1000);
    rec_.ops.clear();
    DrawTitle(&M);
    t = rec_.of('t');
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].y, M.top - 24 - 48);
    // A title pushed above the window is drawn at 0.
    PlotLayout &S = layout(1, 600, 300);
    rec_.ops.clear();
    DrawTitle(&S);
    ASSERT_EQ(rec_.of('t').size(), 1u);
    EXPECT_EQ(rec_.of('t')[0].y, 0);
}

TEST_F(PlotDrawing, ObjectsInDataAndFrameCoordinates) {
    limits(1, 0, 10, 0, 10);
    gra_draw_text(1, 5, 5, 0, 1, 3, 0, "once", 2);   // converted once (type 10)
    gra_draw_text(1, 5, 5, 0, 1, 3, 0, "follows", 1);  // follows the data (type 20)
    gra_draw_box(1, 4, 1, 0, 0, 0, 0.1f, 0.1f, 0.5f, 0.5f, 0);
    PlotLayout &L = layout(1, 600, 300);
    DrawAnnotations(&L);
    std::vector<Op> t = rec_.of('t');
    ASSERT_EQ(t.size(), 2u);
    // The positions are saved as plain numbers, because the second layout reuses the same object
    // and the list of operations is cleared.
    int onceX = t[0].x, onceY = t[0].y;
    EXPECT_EQ(t[1].x, onceX);
    // Drawing rewrites the record: the type drops from 10 to 0 and the position is now relative to
    // the frame. A second drawing must not convert it again.
    EXPECT_EQ(GRAPH[1].objects[0].type, 0);
    std::vector<Op> boxes = rec_.of('s');
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].segs.size(), 4u);
    // After a zoom the once-converted text keeps its place, the other follows the data.
    limits(1, 0, 20, 0, 20);
    rec_.ops.clear();
    PlotLayout &Z = layout(1, 600, 300);
    DrawAnnotations(&Z);
    t = rec_.of('t');
    ASSERT_EQ(t.size(), 2u);
    // One pixel of difference is allowed, because the stored frame position is rounded to pixels
    // anew.
    EXPECT_NEAR(t[0].x, onceX, 1);
    EXPECT_NEAR(t[0].y, onceY, 1);
    EXPECT_EQ(t[1].x, Z.left + int(5 / Z.xStep + 0.5f));
    // Doubling the range moves x = 5 from the middle of the 506-pixel frame to a quarter of it,
    // about 126 pixels to the left.
    EXPECT_LT(t[1].x, onceX - 50);
}

TEST_F(PlotDrawing, ContourLabelsAreSpacedAndNeverOverlap) {
    limits(1, 0, 100, 0, 100);
    std::vector<float> x, y;
    for (int k = 0; k <= 100; ++k) {
        x.push_back(float(k));
        y.push_back(50.0f);
    }
    // The last argument is 1 here, where the fixture's curve helper passes 0; this curve belongs
    // to the contours whose labels are drawn below.
    fill_data(1, x.data(), y.data(), int(x.size()), 0, 1);
    set_contourlabel(1, 0, 0, 100, "12", 1);
    set_contourlabel(1, 0, 0, 100, "12", 1);  // same run again: nothing may overlap
    // This run covers just points 0 to 4, too short for its text, so no "short" may appear among
    // the drawn labels.
    set_contourlabel(1, 0, 0, 4, "short", 1);
    set_DRAWcontour_label(1, 1);
    GRAPH[1].contourLabelMagnify = 1.0f;
    PlotLayout &L = layout(1, 600, 300);
    // The spacing is set after the layout, since TransformCompute stores its own value and would
    // overwrite it.
    idl_dist = 100.0f;
    DrawContoursLabels(&L, 1);
    std::vector<Op> t = rec_.of('t');
    ASSERT_GE(t.size(), 2u);
    for (size_t a = 0; a < t.size(); ++a) {
        EXPECT_EQ(t[a].text, "12");
        EXPECT_EQ(t[a].style, 4);
        // Each pair is compared, not just neighbours, because labels of the repeated run could
        // land between those of the first.
        for (size_t b = a + 1; b < t.size(); ++b) EXPECT_GT(std::abs(t[a].x - t[b].x), 5);
    }
    set_BACKcontour_label(1, 1);
    set_BACKcontour_label(30, 1);
    EXPECT_EQ(GRAPH[1].contourLabelBackground, 31);
}

// ---- Conversions ----

TEST_F(PlotDrawing, ConversionsAndFormulaRanges) {
    // Zero and negative values have no logarithm; the conversion returns 0 for them instead of an
    // infinity or a NaN, so 0 cannot be told from the result for 1.
    struct Case { double v; float expected; } logs[] = {{0, 0}, {-5, 0}, {1000, 3}, {10, 1}};
    for (const Case &c : logs) {
        float out = -1;
        xplot_convert_1(1, 1, 0, c.v, &out, nullptr);
        EXPECT_FLOAT_EQ(out, c.expected) << c.v;
    }
    // The formula is a writable array and contains blanks, which the conversion has to cope with.
    // For axis 0 the value is taken from the third argument: 3 * 3 = 9.
    char f[] = " y = x * x ";
    float out = 0;
    xplot_convert_1(0, 2, 3, 0, &out, f);
    EXPECT_FLOAT_EQ(out, 9.0f);
    // This goes the other way: it searches 0 to 10 for the x at which the formula gives 4, so the
    // answer is approximate and compared with a tolerance.
    xplot_approx(0, 4, 0, 10, &out, "y=x*x");
    EXPECT_NEAR(out, 2.0f, 1e-3);
    xplot_approx(0, 0, -1, 2, &out, "y=x");
    EXPECT_NEAR(out, 0.0f, 1e-4);
    float lo = -7, hi = -7;
    EXPECT_EQ(plot_axis_limit("y=2*x", 1, 3, &lo, &hi), 1);
    EXPECT_FLOAT_EQ(lo, 2);
    EXPECT_FLOAT_EQ(hi, 6);
    lo = hi = -7;
    // A constant formula gives no usable range. The call returns 0 and leaves both limits as they
    // were, so the caller has to check the result.
    EXPECT_EQ(plot_axis_limit("y=5", 1, 3, &lo, &hi), 0);
    EXPECT_EQ(lo, -7);
    // With two variables the extremes come from the whole rectangle: 0 + 0 at one corner and 1 + 2
    // = 3 at the opposite one.
    EXPECT_EQ(plot_axis_limitXY("y=x+y", 0, 1, 0, 2, &lo, &hi), 1);
    EXPECT_NEAR(lo, 0, 1e-4);
    EXPECT_NEAR(hi, 3, 1e-4);
    // A time axis at the pixel of 1.5 hours reads 1.30 (1 hour 30 minutes).
    GRAPH[1].axis[0].type = 3;
    limits(1, 0, 10, 0, 10);
    PlotLayout &L = layout(1, 600, 300);
    xplot_convert_3(0, 3, layout_pin_x(&L, 1.5f), &out, nullptr);
    EXPECT_NEAR(out, 1.30f, 1e-3);
    // A logarithmic axis reads powers of ten.
    GRAPH[1].axis[1].type = 1;
    limits(1, 0, 10, 1, 1000);
    PlotLayout &M = layout(1, 600, 300);
    // The top pixel stands for exponent 3, read back as 1000. The tolerance is wide because a
    // small error in the exponent grows with the power.
    xplot_convert_3(1, 1, M.top, &out, nullptr);
    EXPECT_NEAR(out, 1000.0f, 1.0f);
}

TEST_F(PlotDrawing, FormulaAxisInversionAndPointSearch) {
    GRAPH[1].axis[0].type = 2;
    std::snprintf(GRAPH[1].axis[0].formula, sizeof GRAPH[1].axis[0].formula, "%s", "y=x*x");
    limits(1, 1, 10, 0, 10);
    PlotLayout &L = layout(1, 600, 300);
    // The axis range holds formula values, not x: the limits 1 and 10 become 1 and 100.
    EXPECT_NEAR(L.axXLow, 1.0f, 1e-3);
    EXPECT_NEAR(L.axXHigh, 100.0f, 1e-3);
    float x = 0;
    int column = layout_pin_x(&L, 25.0f);
    xplot_convert_3(0, 2, column, &x, GRAPH[1].axis[0].formula);
    // The formula is inverted from a pixel, so x * x can miss 25 by the width of a few pixels; the
    // tolerance is four pixel steps.
    EXPECT_NEAR(x * x, 25.0f, 2 * L.xStep * 2);
    float px = 0, py = 0;
    // Both axes are searched in one call. X goes back through the formula to 5, and Y is linear,
    // so its value 4 returns directly.
    xplot_approx_XY(2, column, &px, GRAPH[1].axis[0].formula, 0, layout_pin_y(&L, 4.0f), &py, "");
    EXPECT_NEAR(px, 5.0f, 0.1f);
    EXPECT_NEAR(py, 4.0f, 0.1f);
}

TEST_F(PlotDrawing, BitArraysAndVectors) {
    unsigned char one[1] = {0x80};
    // Bits are counted from the top of each byte, and the result is the masked bit, not 1: bit 0
    // gives 128. Compare it with zero, not with 1.
    EXPECT_EQ(bitread(0, one), 128);
    unsigned char last[1] = {0x01};
    EXPECT_EQ(bitread(7, last), 1);
    unsigned char a[2] = {0, 0};
    // Bit 9 is the second bit of the second byte, mask 0x40. A negative number is ignored, which
    // keeps it from touching memory before the array.
    bitset(9, a);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[1], 0x40);
    bitset(-1, a);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[1], 0x40);
    bitclear(9, a);
    EXPECT_EQ(a[1], 0);
    bitclear(-1, a);
    float v[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    // The values follow the line through (5, 6) and (2.5, 1), which has slope 2. The start 2.5 is
    // cut to entry 2, so entries 2 to 5 get 0, 2, 4 and 6.
    xplot_loadvec(5, 6, 2.5, 1, v, 8);
    EXPECT_EQ(std::vector<float>(v, v + 8), (std::vector<float>{-1, -1, 0, 2, 4, 6, -1, -1}));
    // Both ends share entry 3, so there is no slope to compute; the second value, 7, is stored.
    xplot_loadvec(3, 9, 3, 7, v, 8);
    EXPECT_EQ(v[3], 7);
    xplot_loadvec(-3, 1, 20, 1, v, 8);  // entries outside the vector are left alone
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[7], 1);
}

TEST_F(PlotDrawing, HardcopyMarginsOfTitleAxesAndLegend) {
    xplot_title(1, "Two\nlines");
    xplot_yunits(1, "Y");
    PlotLayout &L = layout(1, 600, 300);
    int l, b, r, t, half;
    PositTitle(&L, &l, &b, &r, &t, &half);
    EXPECT_EQ(t, 64);
    // The half width counts the characters of the whole text, newline included: 9 * 12 / 2 = 54.
    // It is not the width of the longest line.
    EXPECT_EQ(half, int(std::strlen("Two\nlines") * 12 * 0.5));
    PositAxis(&L, &l, &b, &r, &t);
    // The left margin is five label characters of 6 plus a title height of 16, so 46. The bottom
    // margin adds 8, 8 and 16, so 32.
    EXPECT_EQ(l, 5 * 6 + 16);
    EXPECT_EQ(b, 8 + 8 + 16);
    // Two axis objects on the left: the later one counts.
    gra_draw_axis(1, 3, 1, 0, 0, 0, 0, 0, 1, "A", side_axis(3, 1.0f, 1.0f), 0, nullptr);
    gra_draw_axis(1, 3, 1, 0, 0, 0, 0, 0, 1, "B", side_axis(3, 2.0f, 1.0f), 0, nullptr);
    PositAnnotations(&L, &l, &b, &r, &t);
    // The tick factor 2 of the second axis doubles the label part: 60 + 16 = 76, where the first
    // axis alone would need 46.
    EXPECT_EQ(l, 2 * 5 * 6 + 16);
    // A legend entry above the frame.
    curve(1, 0, {0, 1}, {0, 1});
    // Legend positions are fractions of the frame height, negative above the frame. One step is
    // taken off because the first entry lies one step below legend.y, which leaves it 20 pixels
    // above the frame.
    GRAPH[1].legend.y = -20.0f / float(L.bottom - L.top) - GRAPH[1].legend.step;
    PositLegend(&L, &l, &b, &r, &t);
    EXPECT_NEAR(t, 20, 1);
}

TEST_F(PlotDrawing, TimeAndDegreeLabels) {
    limits(1, 1.0f, 3.0f, 45.0f, 46.0f);  // 1 to 3 hours, 45 to 46 degrees
    GRAPH[1].axis[0].type = 3;
    GRAPH[1].axis[1].type = 4;
    PlotLayout &L = layout(1, 600, 300);
    DrawGridAndAxis(&L);
    std::vector<std::string> texts = rec_.texts();
    // The labels are searched among all texts, so the test fixes their wording but not their
    // number, order or position.
    auto has = [&](const std::string &t) {
        for (const std::string &s : texts)
            if (s == t) return true;
        return false;
    };
    EXPECT_TRUE(has(" 2:00")) << ::testing::PrintToString(texts);
    EXPECT_TRUE(has(" 1:30")) << ::testing::PrintToString(texts);
    // The degree label uses a raised o, so the expected text passes through the same markup
    // conversion as the drawn one.
    EXPECT_TRUE(has(filtered("45^o30'"))) << ::testing::PrintToString(texts);
}

TEST_F(PlotDrawing, SamplingGridOfTwoVariableMaps) {
    GRAPH[1].map.pictureWidth = 100;
    GRAPH[1].map.pictureHeight = 100;
    // The map spans 0 to 10 both ways, but the X axis shows just 0 to 5. The 400 blocks fit 20 by
    // 20 squares of side 0.5, starting at the upper left.
    xplot_check_sampling(1, 0, 10, 0, 10, 0, 5, 0, 10);
    ASSERT_EQ(sampling.count, 400);
    // Blocks left of x = 5 lie in the axis range; those right of it are skipped.
    EXPECT_FLOAT_EQ(sampling.left[0], 0.0f);
    EXPECT_FLOAT_EQ(sampling.top[0], 10.0f);
    EXPECT_EQ(sampling.columns[0], 1);
    EXPECT_EQ(sampling.rows[0], 1);
    // A skipped block keeps its place in the list with zero columns and rows, so code that walks
    // the blocks has to test for that.
    EXPECT_EQ(sampling.columns[15], 0);
    EXPECT_EQ(sampling.rows[15], 0);
}
