// Colour-scale bar and box: their pictures, labels, ticks and frames through a recording
// device, placing in data coordinates, the clear operations and the map colour setters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/display.h"
#include "plot/plot.h"
#include "plot_drawing_fixture.h"

using plot_test::PlotDrawing;

namespace {
plot_test::ImageCapture &g_pic = plot_test::image_capture();
using plot_test::capture_image;
}  // namespace

class ColorScale : public PlotDrawing {
protected:
    void SetUp() override {
        PlotDrawing::SetUp();
        g_pic = plot_test::ImageCapture{};
        limits(1, 0, 10, 0, 10);
    }
    PlotLayout &drawn(int w = 600, int h = 400) {
        PlotLayout &L = layout(1, w, h);
        L.dev.imageOp = capture_image;
        return L;
    }
    // Plot-area fractions that place a corner on pixel (px, py).
    static float fx(const PlotLayout &L, int px) { return (px - L.left + 0.5f) / float(L.right - L.left); }
    static float fy(const PlotLayout &L, int py) { return (py - L.top + 0.5f) / float(L.bottom - L.top); }
    void bar_at(const PlotLayout &L, int x, int y, int w, int h, int first = 0, int last = 255) {
        xplot_rainbow_silent(1, fx(L, x), fy(L, y), fx(L, x + w), fy(L, y + h), first, last, 1);
    }
};

TEST_F(ColorScale, BarPictureRowsColumnsAndWidth) {
    PlotLayout &L = drawn();
    bar_at(L, 200, 100, 22, 103);
    DrawRainbow(&L, 0);
    ASSERT_EQ(g_pic.calls, 1);
    EXPECT_EQ(g_pic.w, 20) << "22 pixels are drawn 20 wide";
    EXPECT_EQ(g_pic.h, 103);
    EXPECT_EQ(g_pic.x, 200);
    EXPECT_EQ(g_pic.y, 100);
    EXPECT_EQ(g_pic.mode, 1);
    EXPECT_EQ(g_pic.at(0, 0), 254);
    EXPECT_EQ(g_pic.at(19, 0), 254);
    EXPECT_EQ(g_pic.at(0, 102), 2);

    // Horizontal, colours 100 and 101: a span of 256 steps from 100, held at 255.
    bar_at(L, 100, 300, 256, 10, 100, 101);
    DrawRainbow(&L, 0);
    EXPECT_EQ(g_pic.w, 256);
    EXPECT_EQ(g_pic.at(0, 0), 100);
    EXPECT_EQ(g_pic.at(100, 5), 200);
    EXPECT_EQ(g_pic.at(155, 5), 255);
    EXPECT_EQ(g_pic.at(255, 9), 255);

    // Under 4 pixels high: nothing.
    bar_at(L, 100, 300, 100, 3);
    g_pic.calls = 0;
    DrawRainbow(&L, 0);
    EXPECT_EQ(g_pic.calls, 0);

    // A page: one 16-bit sample per 10 units, shown at full size.
    bar_at(L, 200, 100, 40, 200);
    HARDCOPY = 1;
    DrawRainbow(&L, 0);
    HARDCOPY = 0;
    EXPECT_EQ(g_pic.mode, 2);
    EXPECT_EQ(g_pic.w, 4);
    EXPECT_EQ(g_pic.h, 20);
    EXPECT_EQ(g_pic.dw, 40);
    EXPECT_EQ(g_pic.dh, 200);
    EXPECT_EQ(g_pic.at(0, 0), 254);
}

TEST_F(ColorScale, BoxBandsTakeTheClassColours) {
    PlotLayout &L = drawn();
    float classes[3] = {0, 128, 256};
    char *texts[3] = {nullptr, nullptr, nullptr};
    ColorScaleBar &b = GRAPH[1].scale[1];
    b.on = 1;
    b.count = 3;
    b.positions = classes;
    b.texts = texts;
    xplot_rainbow_silent_box(1, fx(L, 100), fy(L, 100), fx(L, 190), fy(L, 120), 0, 255, 1);
    DrawRainbowBox(&L, 0);
    ASSERT_EQ(g_pic.calls, 1);
    EXPECT_EQ(g_pic.w, 87) << "88 wide, rounded to a multiple of 3";
    EXPECT_EQ(g_pic.at(0, 0), 0);
    EXPECT_EQ(g_pic.at(29, 10), 128);
    EXPECT_EQ(g_pic.at(86, 19), 255);
    // Vertical: the highest class at the top; a value beyond the range takes the end colour.
    classes[2] = 900;
    xplot_rainbow_silent_box(1, fx(L, 100), fy(L, 100), fx(L, 120), fy(L, 190), 0, 255, 1);
    DrawRainbowBox(&L, 0);
    EXPECT_EQ(g_pic.h, 90);
    EXPECT_EQ(g_pic.at(5, 0), 255);
    EXPECT_EQ(g_pic.at(5, 89), 0);
    // Labels: one per class, class 0 at the bottom cell, and one outline per cell.
    DrawRainbowBoxLabels(&L);
    std::vector<plot_test::Op> t = rec_.of('t');
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].text, "0.0");
    EXPECT_EQ(t[0].y, 100 + 2 * 30 + 15);
    EXPECT_EQ(t[0].just, 1);
    EXPECT_EQ(rec_.segments(2).size(), 12u);
    b.positions = nullptr;
    b.texts = nullptr;
}

TEST_F(ColorScale, BarLabelsTicksFrameAndFormat) {
    PlotLayout &L = drawn();
    // Horizontal bar 200 x 20; value range 0..256, colours 0..255: it spans 0..255.
    bar_at(L, 100, 100, 200, 20);
    float positions[4] = {0, 127.5f, 255, 255 * 1.02f};
    float values[4] = {1.5f, 2.25f, 3, 4};
    char own[] = "top";
    char *texts[4] = {nullptr, nullptr, own, nullptr};
    char format[] = "\"%.2f\"";
    ColorScaleBar &b = GRAPH[1].scale[0];
    b.on = 1;
    b.count = 4;
    b.positions = positions;
    b.values = values;
    b.texts = texts;
    b.format = format;
    DrawRainbowLabels(&L);
    std::vector<plot_test::Op> t = rec_.of('t');
    ASSERT_EQ(t.size(), 3u) << "a label 2 % beyond the end is skipped";
    EXPECT_EQ(t[0].text, "1.50");
    EXPECT_EQ(t[0].x, 100);
    EXPECT_EQ(t[0].y, 100 + 20 + 2);
    EXPECT_EQ(t[0].just, 3);
    EXPECT_EQ(t[0].style, 4);
    EXPECT_EQ(t[1].x, 200);
    EXPECT_EQ(t[2].text, "top");
    EXPECT_EQ(t[2].x, 300) << "the label at the upper end is drawn";
    std::vector<DeviceSegment> ticks = rec_.segments(2);
    ASSERT_EQ(ticks.size(), 3u + 4u);
    EXPECT_EQ(ticks[1].x1, 200);
    EXPECT_EQ(ticks[1].y1, 100);
    EXPECT_EQ(ticks[1].y2, 120);
    // An unusable format falls back to one decimal.
    char bad[] = "%s";
    b.format = bad;
    rec_.ops.clear();
    DrawRainbowLabels(&L);
    EXPECT_EQ(rec_.of('t')[0].text, "1.5");
    b.positions = b.values = nullptr;
    b.texts = nullptr;
    b.format = nullptr;
}

TEST_F(ColorScale, DataCoordinatesArePinnedAtTheFirstDrawing) {
    PlotLayout &L = drawn();
    xplot_rainbow_silent(1, 2, 8, 3, 2, 0, 255, 0);
    EXPECT_EQ(GRAPH[1].scale[0].mode, 1);
    DrawRainbow(&L, 0);
    int x = g_pic.x, y = g_pic.y, h = g_pic.h;
    EXPECT_EQ(GRAPH[1].scale[0].mode, 10);
    EXPECT_EQ(x, layout_pin_x(&L, 2));
    EXPECT_EQ(y, layout_pin_y(&L, 8));
    // Zoom: the bar stays where it was on the screen.
    limits(1, 2, 4, 1, 3);
    PlotLayout &Z = drawn();
    DrawRainbow(&Z, 0);
    EXPECT_EQ(g_pic.x, x);
    EXPECT_EQ(g_pic.y, y);
    EXPECT_EQ(g_pic.h, h);
}

TEST_F(ColorScale, ClearsAndColourSetters) {
    // A window with nothing to draw keeps its bar through xplot_clear_rainbow.
    xplot_rainbow_silent(2, 0.1f, 0.1f, 0.2f, 0.9f, 0, 255, 1);
    GRAPH[2].scale[0].on = 1;
    xplot_rainbow_silent(3, 0.1f, 0.1f, 0.2f, 0.9f, 0, 255, 1);
    GRAPH[3].scale[0].x2 = GRAPH[3].scale[0].x1;  // no bar: the window is empty
    EXPECT_EQ(nothing_to_draw(3), 1);
    xplot_clear_rainbow(3);
    EXPECT_EQ(GRAPH[3].scale[0].y2, 0.9f);
    // The bar itself counts as something to draw: the clear removes it.
    xplot_clear_rainbow(2);
    EXPECT_EQ(GRAPH[2].scale[0].on, 0);
    EXPECT_EQ(GRAPH[2].scale[0].x2, 0.0f);
    EXPECT_EQ(GRAPH[2].scale[0].mode, 0);
    EXPECT_EQ(mainplotwindow[2].pixmapWidth, 1);

    set_mapping_strech(1, 2, 5, 10, 20);
    EXPECT_EQ(GRAPH[1].map.stretchHigh, 5.0f);
    EXPECT_EQ(GRAPH[1].map.stretchLast, 20);
    float lo, hi;
    color_scale_range(1, &lo, &hi);
    EXPECT_EQ(lo, 2.0f);
    EXPECT_EQ(hi, 5.0f);
    clear_pmima(1);
    color_scale_range(1, &lo, &hi);
    EXPECT_EQ(hi, 256.0f);

    // Colour kinds: the table is copied; kinds 0 to 2 fit it into the colour cells.
    ColorTable saved = COLORMAP;
    COLORMAP.cellsInUse = 256;
    for (int k = 0; k < 256; ++k) COLORMAP.cellList[k] = 1000 + k;
    std::vector<uint16_t> r(256), g(256), bl(256);
    for (int k = 0; k < 256; ++k) {
        r[k] = uint16_t(k);
        g[k] = uint16_t(255 - k);
        bl[k] = uint16_t(k / 2);
    }
    set_mapping_color(1, r.data(), g.data(), bl.data(), 5);
    EXPECT_EQ(GRAPH[1].map.green[0], 255);
    EXPECT_EQ(GRAPH[1].map.pixel[7], 7);
    set_mapping_color(1, r.data(), g.data(), bl.data(), 2);
    EXPECT_EQ(GRAPH[1].map.pixel[7], 1007);
    EXPECT_EQ(COLORMAP.pixelMap[7], 1007);
    COLORMAP = saved;
}
