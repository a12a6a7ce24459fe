// Circular grid, extra axes and the axis label listing, drawn through a recording device
// (positions checked against the circle, ray and axis geometry they stand for).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plot/plot.h"
#include "plot_drawing_fixture.h"

using plot_test::PlotDrawing;

namespace {
constexpr double DEG = 3.141592653589793 / 180.0;
}

class CircularGrid : public PlotDrawing {
protected:
    PlotLayout &grid_layout(float x1, float y1) {
        limits(1, 0, x1, 0, y1);
        GRAPH[1].circ.on = 1;
        return layout(1, 600, 400);
    }
};

TEST_F(CircularGrid, AutomaticCentreDrawsOnlyTheFirstArcEachWay) {
    PlotLayout &L = grid_layout(10, 4);
    DrawGridCircular(&L, 0);
    const CircularGridState &c = GRAPH[1].circ;
    EXPECT_EQ(c.centerX, 5.0f);
    EXPECT_EQ(c.centerY, 2.0f);
    EXPECT_EQ(c.radius, 5.0f);
    std::vector<plot_test::Op> s = rec_.of('s');
    ASSERT_EQ(s.size(), 2u) << "the outer circle: one polyline each way";
    auto at = [&](int deg) {
        double a = float(deg * DEG);
        return std::make_pair(layout_pin_x(&L, float(5 + 5 * std::cos(a))),
                              layout_pin_y(&L, float(2 + 5 * std::sin(a))));
    };
    // Counter-clockwise 0..23, clockwise 0, 359 .. 337; nothing of the left-hand arc.
    ASSERT_EQ(s[0].segs.size(), 23u);
    EXPECT_EQ(std::make_pair(s[0].segs[0].x1, s[0].segs[0].y1), at(0));
    EXPECT_EQ(std::make_pair(s[0].segs[22].x2, s[0].segs[22].y2), at(23));
    ASSERT_EQ(s[1].segs.size(), 23u);
    EXPECT_EQ(std::make_pair(s[1].segs[0].x2, s[1].segs[0].y2), at(359));
    EXPECT_EQ(std::make_pair(s[1].segs[22].x2, s[1].segs[22].y2), at(337));
    EXPECT_EQ(s[0].kind, 2);
    EXPECT_EQ(s[0].color, 3);
}

TEST_F(CircularGrid, RaysClockwiseSineCirclesAndCircleSteps) {
    PlotLayout &L = grid_layout(10, 10);
    CircularGridState &c = GRAPH[1].circ;
    c.rayStep = 45;
    c.rayFlags = 1;
    c.rayColor = 5;
    DrawGridCircular(&L, 0);
    // Four diameters, each as two halves through the centre.
    std::vector<DeviceSegment> rays;
    for (const plot_test::Op &o : rec_.of('s'))
        if (o.color == 5) rays.insert(rays.end(), o.segs.begin(), o.segs.end());
    ASSERT_EQ(rays.size(), 8u);
    for (int k = 0; k < 4; ++k) {
        double a = -45.0 * k * DEG;
        EXPECT_EQ(rays[2 * k + 1].x2, layout_pin_x(&L, float(5 + 5 * std::cos(a)))) << k;
        EXPECT_EQ(rays[2 * k + 1].y2, layout_pin_y(&L, float(5 + 5 * std::sin(a)))) << k;
    }
    std::vector<plot_test::Op> t = rec_.of('t');
    ASSERT_EQ(t.size(), 8u);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(t[k].text, std::to_string(45 * k));
        double a = -45.0 * k * DEG;
        EXPECT_NEAR(t[k].x, layout_pin_x(&L, float(5 + 5 * std::cos(a))), 1) << k;
        EXPECT_NEAR(t[k].y, layout_pin_y(&L, float(5 + 5 * std::sin(a))), 1) << k;
        EXPECT_EQ(t[k].just, posit_circ(-45.0 * k));
    }
    EXPECT_GT(t[2].y, t[0].y) << "90 stands below the centre: clockwise";

    // Sine circles of 30 and 60 degrees labelled 150 and 120; on the page with a raised o.
    rec_.ops.clear();
    c.rayStep = PLOT_MISSING;
    c.sineStep = 30;
    c.sineLabelMode = 0;
    DrawGridCircular(&L, 1);
    EXPECT_EQ(plot_test::filtered_all({"150^o", "120^o"}), rec_.texts());
    EXPECT_EQ(rec_.of('s').size(), 6u) << "outer circle and two sine circles";

    // A circle step equal to the radius: the outer circle alone, no label.
    rec_.ops.clear();
    c.sineStep = PLOT_MISSING;
    c.circleStep = 5;
    DrawGridCircular(&L, 0);
    EXPECT_EQ(rec_.of('s').size(), 2u);
    EXPECT_TRUE(rec_.texts().empty());
    // Half the radius: one inner circle labelled 2.5 at the label angle.
    rec_.ops.clear();
    c.circleStep = 2.5f;
    DrawGridCircular(&L, 0);
    EXPECT_EQ(rec_.of('s').size(), 4u);
    EXPECT_EQ(rec_.texts(), std::vector<std::string>{"2.5"});
}

TEST_F(CircularGrid, OutwardJustificationAndSegmentClipping) {
    struct J { double a; int code; } js[] = {{0, 1}, {90, 7}, {-270, 7}, {180, 5}, {270, 3}, {-90, 3},
                                             {45, 8}, {135, 6}, {225, 4}, {315, 2}, {-45, 2}, {-135, 4},
                                             {-225, 6}, {-300, 8}};
    for (const J &j : js) EXPECT_EQ(posit_circ(j.a), j.code) << j.a;

    cir_loX = 0;
    cir_hiX = 10;
    cir_loY = 0;
    cir_hiY = 4;
    struct C { float x1, y1, x2, y2; int result; float ex1, ey1, ex2, ey2; } cs[] = {
        {-5, 1, -1, 3, 0, -5, 1, -1, 3},    // left of the box
        {12, 5, -3, 5, 0, 12, 5, -3, 5},    // above it
        {12, 2, -3, 2, 1, 0, 2, 10, 2},     // horizontal crossing: both ends moved
        {4, 9, 4, -9, 1, 4, 0, 4, 4},       // vertical crossing
        {2, 2, 8, 3, 1, 2, 2, 8, 3},        // inside
        {5, 2, 15, 7, 1, 5, 2, 9, 4},       // leaves through the top
        {-2, 0, 6, 4, 1, 0, 1, 6, 4},       // enters through the left
        {-2, -2, 12, 5, 1, 2, 0, 10, 4},    // crosses, both ends moved onto the box
    };
    for (const C &c : cs) {
        float x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        EXPECT_EQ(Krv_clip_line(&x1, &y1, &x2, &y2), c.result) << c.x1 << "," << c.y1;
        EXPECT_NEAR(x1, c.ex1, 1e-4) << c.x1 << "," << c.y1;
        EXPECT_NEAR(y1, c.ey1, 1e-4) << c.x1 << "," << c.y1;
        EXPECT_NEAR(x2, c.ex2, 1e-4) << c.x1 << "," << c.y1;
        EXPECT_NEAR(y2, c.ey2, 1e-4) << c.x1 << "," << c.y1;
    }
}

class ExtraAxis : public PlotDrawing {
protected:
    AxisPatch patch(int kind, int type, float lo, float hi) {
        AxisPatch p{};
        p.kind = (unsigned char)kind;
        p.type = type;
        p.low = lo;
        p.high = hi;
        p.reference = -1;
        p.tickStep = -1;
        p.labelStep = -1;
        return p;
    }
    GraphicObject object(int symbol) {
        GraphicObject o{};
        o.type = 5;
        o.owner = 1;
        o.color = 4;
        o.width = 1;
        o.symbol = (unsigned char)symbol;
        return o;
    }
};

TEST_F(ExtraAxis, RangeTypesAndPlacement) {
    limits(1, 0, 10, 0, 10);
    PlotLayout &L = layout(1, 600, 400);
    // Logarithmic over (0, 100) on the right: -1 to 2.
    AxisPatch p = patch(0, 1, 0, 100);
    GraphicObject o = object(0);
    DrawExtraAxis(&L, &p, &o, 0, 0, 0, 0);
    EXPECT_EQ(rmin, -1.0f);
    EXPECT_EQ(rmax, 2.0f);
    std::vector<plot_test::Op> s = rec_.of('s');
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s[0].segs[0].x1, L.right);
    EXPECT_EQ(s[0].segs[0].x2, L.right);
    EXPECT_EQ(s[0].color, 4);
    // Log labels 0.1 .. 100 right of the edge, at the rows of their logarithms.
    std::vector<plot_test::Op> t = rec_.of('t');
    ASSERT_FALSE(t.empty());
    for (const plot_test::Op &op : t) {
        EXPECT_EQ(op.x, L.right + L.dev.axisCharWidth);
        EXPECT_EQ(op.just, 1);
    }

    // A free axis from (10, 200) to (10, 50) with symbol 0: vertical, labels on the left,
    // lo at the first point.
    rec_.ops.clear();
    p = patch(2, 0, 0, 30);
    o = object(0);
    DrawExtraAxis(&L, &p, &o, 10, 200, 10, 50);
    s = rec_.of('s');
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s[0].segs[0].x1, 10);
    EXPECT_EQ(s[0].segs[0].x2, 10);
    t = rec_.of('t');
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(std::atof(t.front().text.c_str()), 0.0);
    EXPECT_EQ(t.front().x, 10 - L.dev.axisCharWidth);
    EXPECT_EQ(t.front().y, 200);
    EXPECT_EQ(t.front().just, 5);
    EXPECT_EQ(t.back().y, 50);
    EXPECT_EQ(std::atof(t.back().text.c_str()), 30.0);

    // Both bounds 0 draws nothing; an empty range on a side takes the window's range.
    rec_.ops.clear();
    p = patch(2, 0, 0, 0);
    DrawExtraAxis(&L, &p, &o, 10, 200, 10, 50);
    EXPECT_TRUE(rec_.ops.empty());
    p = patch(4, 0, 3, 3);
    DrawExtraAxis(&L, &p, &o, 0, 0, 0, 0);
    EXPECT_EQ(rmin, 0.0f);
    EXPECT_EQ(rmax, 10.0f);
    EXPECT_EQ(mix, L.left);
    EXPECT_EQ(may, L.bottom);
}

TEST_F(ExtraAxis, AnnotationListAndTitle) {
    limits(1, 0, 10, 0, 10);
    PlotLayout &L = layout(1, 600, 400);
    AxisPatch p = patch(4, 0, 0, 10);
    float axisValues[3] = {2, 5, 12}, labelValues[3] = {20, 50, 120};
    char own[] = "mid";
    char *texts[3] = {nullptr, own, nullptr};
    p.annotCount = 3;
    p.annotAxis = axisValues;
    p.annotValues = labelValues;
    p.annotTexts = texts;
    GraphicObject o = object(0);
    char title[] = "Depth";
    o.text = title;
    DrawExtraAxis(&L, &p, &o, 0, 0, 0, 0);
    std::vector<plot_test::Op> t = rec_.of('t');
    ASSERT_EQ(t.size(), 3u) << "12 lies beyond the window's X range";
    EXPECT_EQ(t[0].text, "20");
    EXPECT_EQ(t[0].x, layout_pin_x(&L, 2));
    EXPECT_EQ(t[0].y, L.bottom + L.dev.axisCharHeight);
    EXPECT_EQ(t[1].text, "mid");
    EXPECT_EQ(t[2].text, "Depth");
    EXPECT_EQ(t[2].x, (L.left + L.right) / 2);
    EXPECT_EQ(t[2].just, 3);
}

class AxisListing : public PlotDrawing {
protected:
    std::vector<std::pair<double, std::string>> lines(const char *text) {
        std::vector<std::pair<double, std::string>> out;
        const char *p = text;
        while (*p) {
            const char *nl = std::strchr(p, '\n');
            std::string line(p, nl ? size_t(nl - p) : std::strlen(p));
            size_t q = line.find(" \t \"");
            EXPECT_NE(q, std::string::npos) << line;
            if (q == std::string::npos) break;
            EXPECT_EQ(line.back(), '"');
            out.push_back({std::atof(line.substr(0, q).c_str()), line.substr(q + 4, line.size() - q - 5)});
            if (!nl) break;
            p = nl + 1;
        }
        return out;
    }
};

TEST_F(AxisListing, LinesHoldPositionAndLabel) {
    limits(1, 0, 10, 0, 100);
    PlotLayout &L = layout(1, 600, 400);
    char out[4096] = "";
    LabelsAxis(4, 0, 10, 0, "", -1, 2, -1, "%g", out, sizeof out);
    auto l = lines(out);
    // Labels as the axis draws them: 2 to 10 (the lower bound itself is not labelled).
    ASSERT_EQ(l.size(), 5u) << out;
    for (size_t k = 0; k < l.size(); ++k) {
        EXPECT_EQ(l[k].second, std::to_string(2 * k + 2));
        EXPECT_NEAR(l[k].first, 2.0 * k + 2, L.xStep) << "the data value of the label's column";
    }
    // Vertical, with a format of its own.
    out[0] = '\0';
    LabelsAxis(3, 0, 100, 0, "", -1, 25, -1, "%.1f", out, sizeof out);
    l = lines(out);
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[3].second, "100.0");
    EXPECT_NEAR(l[3].first, 100.0, L.yStep);
    // Equal bounds: the window's X limits; a log axis from -3 to 100 runs -1..2.
    out[0] = '\0';
    LabelsAxis(4, 5, 5, 0, "", -1, 5, -1, "%g", out, sizeof out);
    EXPECT_EQ(lines(out).back().second, "10");
    out[0] = '\0';
    LabelsAxis(4, -3, 100, 1, "", -1, 1, -1, "%g", out, sizeof out);
    EXPECT_EQ(rmin, -1.0f);
    EXPECT_EQ(rmax, 2.0f);
    // No conversion in the format: "%g".  A tick step of 0: nothing.  Code 5: the label
    // value is also the position field.
    out[0] = '\0';
    LabelsAxis(4, 0, 10, 0, "", -1, 5, -1, "value", out, sizeof out);
    EXPECT_EQ(lines(out)[0].second, "5");
    out[0] = '\0';
    LabelsAxis(4, 0, 10, 0, "", -1, 0, -1, "%g", out, sizeof out);
    EXPECT_STREQ(out, "");
    LabelsAxis(5, 0, 300, 0, "", -1, 100, -1, "%g", out, sizeof out);
    l = lines(out);
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[2].first, 300.0);
    EXPECT_EQ(l[2].second, "300");
}

TEST_F(AxisListing, CapacityIsNeverPassed) {
    limits(1, 0, 10, 0, 10);
    layout(1, 600, 400);
    std::vector<char> big(10000 + 64, 'Z');
    big[0] = '\0';
    // Lines of 204 characters: the 49th brings the text to 9996.
    LabelsAxis(4, 0, 50, 0, "", 1, 1, -1, "%99.1f", big.data(), 10000);
    size_t n = std::strlen(big.data());
    EXPECT_GT(n, 9950u);
    EXPECT_LT(n, 10000u);
    EXPECT_EQ(big[10000], 'Z');
    // A tiny capacity: nothing that does not fit is written.
    char small[40];
    std::memset(small, 'Z', sizeof small);
    small[0] = '\0';
    LabelsAxis(4, 0, 10, 0, "", -1, 2, -1, "%g", small, 8);
    EXPECT_LT(std::strlen(small), 8u);
    EXPECT_EQ(small[8], 'Z');
    // No layout: nothing to list the window's limits from.
    gra_win_info = nullptr;
    char out[256] = "";
    LabelsAxis(4, 5, 5, 0, "", -1, 1, -1, "%g", out, sizeof out);
    EXPECT_STREQ(out, "");
    int lo = 0, hi = 0;
    get_min_max(&lo, &hi, 5);
    float f;
    std::memcpy(&f, &hi, sizeof f);
    EXPECT_EQ(f, 10.0f);
}
