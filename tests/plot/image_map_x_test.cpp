// Image maps and colour scales in a real plot window: the map's colours read back from
// the window, the saved picture restored on an unchanged redraw, and the same drawing
// printed to PostScript and rendered by ghostscript.
#include "plot_window_x_fixture.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "plot/ps_render.h"
#include "support/test_env.h"

namespace {

using plot_x_test::Pixels;
using plot_x_test::PlotWindowOwnX;
using plot_x_test::Rgb;
using plot_x_test::rgb_of;

// Map colour of index k: red rises, green falls, no blue.
Rgb table(int k) { return {k, 255 - k, 0}; }

}  // namespace

class ImageMapWindow : public PlotWindowOwnX {
protected:
    // Class map 0..12 over x 0..12 (13 columns, value = column), nearest cells, stretched
    // over 0..12 by the user, on window 1 of w x h.
    Window map_window(int w = 400, int h = 300) {
        Window win = show(1, w, h);
        limits(1, 0, 12, 0, 10);
        GRAPH[1].pad = 0;
        std::vector<float> v;
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 13; ++j) v.push_back(float(j));
        SurfaceDisplay g = GRAPH[1].map.gfx;
        g.grid_mode = 0;
        g.x_min = 0;
        g.x_max = 12;
        g.y_min = 0;
        g.y_max = 10;
        float ten[10] = {0, 0, 0, 0, 0, 12, 0, 10, 0, 12};
        EXPECT_EQ(xplot_update_mapping(1, 0, 13, 2, 0, 0, 0, 26, ten, nullptr, nullptr, v.data(),
                                       nullptr, nullptr, nullptr, &g),
                  0);
        xplot_do_nearpix(1, 1);
        set_mapping_strech(1, 0, 12, 0, 255);
        std::vector<uint16_t> r(256), gr(256), b(256, 0);
        for (int k = 0; k < 256; ++k) {
            r[k] = uint16_t(k);
            gr[k] = uint16_t(255 - k);
        }
        set_mapping_color(1, r.data(), gr.data(), b.data(), 3);
        GRAPH[1].axis[0].tickStep = GRAPH[1].axis[1].tickStep = 0;  // no ticks over the probes
        xplot_do_mapping(1, 1);
        settle();
        return win;
    }
    static int column_of(const PlotLayout *L, double x) {
        return L->left + int(x / 12.0 * (L->right - L->left));
    }
    // Bar of 20 x 103 pixels at (300, 100), placed through plot-area fractions.
    static void bar(const PlotLayout *L) {
        auto fx = [&](int px) { return (px - L->left + 0.5f) / float(L->right - L->left); };
        auto fy = [&](int py) { return (py - L->top + 0.5f) / float(L->bottom - L->top); };
        xplot_rainbow(1, fx(300), fy(100), fx(320), fy(203), 0, 255, 1);
    }
};

TEST_F(ImageMapWindow, MapColoursCacheAndBarOnTheScreen) {
    Window win = map_window();
    PlotLayout *L = xplot_layout_of(win);
    ASSERT_NE(L, nullptr);
    EXPECT_EQ(GRAPH[1].map.shown, 1);
    EXPECT_GE(gryvane::xdevice_counters.images, 1);
    ASSERT_NE(localimageMap[1], nullptr);
    {
        Pixels p(win, 400, 300);
        int row = (L->top + L->bottom) / 2;
        // Class c covers x from c to c + 1: colour index c x 255 / 12 + 0.5.
        for (int c : {0, 6, 11}) {
            int index = int(c * 255.0 / 12.0 + 0.5);
            EXPECT_EQ(rgb_of(p.at(column_of(L, c + 0.5), row)), table(index)) << c;
        }
        EXPECT_EQ(rgb_of(p.at(L->left / 2, row)), rgb_of(GraphBackGround)) << "nothing left of the area";
    }
    // An unchanged full redraw puts the saved picture back without computing the map.
    long images = gryvane::xdevice_counters.images;
    long full = gryvane::xdevice_counters.fullDrawings;
    xplot_redrawindow(1);
    settle();
    L = xplot_layout_of(win);  // a full redraw lays the window out again
    ASSERT_NE(L, nullptr);
    EXPECT_EQ(gryvane::xdevice_counters.fullDrawings, full + 1);
    EXPECT_EQ(gryvane::xdevice_counters.images, images);
    {
        Pixels p(win, 400, 300);
        EXPECT_EQ(rgb_of(p.at(column_of(L, 6.5), (L->top + L->bottom) / 2)), table(128));
    }
    // The flag already in force: no drawing at all.
    long drawings = gryvane::xdevice_counters.drawings;
    xplot_do_mapping(1, 1);
    EXPECT_EQ(gryvane::xdevice_counters.drawings, drawings);
    // A formula text of the X axis changes: the map is computed again.
    GRAPH[1].axis[0].type = 2;
    std::strcpy(GRAPH[1].axis[0].formula, "x*2");
    xplot_redrawindow(1);
    settle();
    L = xplot_layout_of(win);  // a full redraw lays the window out again
    ASSERT_NE(L, nullptr);
    EXPECT_EQ(gryvane::xdevice_counters.images, images + 1);
    std::strcpy(GRAPH[1].axis[0].formula, "x*3");
    xplot_redrawindow(1);
    settle();
    L = xplot_layout_of(win);  // a full redraw lays the window out again
    ASSERT_NE(L, nullptr);
    EXPECT_EQ(gryvane::xdevice_counters.images, images + 2);
    GRAPH[1].axis[0].type = 0;
    xplot_redrawindow(1);
    settle();
    L = xplot_layout_of(win);  // a full redraw lays the window out again
    ASSERT_NE(L, nullptr);

    // A vertical bar of 20 x 103: colour 254 in its top row, 2 in its bottom row.
    bar(L);
    xplot_redrawindow(1);
    settle();
    L = xplot_layout_of(win);  // a full redraw lays the window out again
    ASSERT_NE(L, nullptr);
    Pixels p(win, 400, 300);
    EXPECT_EQ(rgb_of(p.at(310, 100)), table(254));
    EXPECT_EQ(rgb_of(p.at(310, 202)), table(2));
    EXPECT_EQ(rgb_of(p.at(301, 150)), rgb_of(p.at(318, 150)));
}

TEST_F(ImageMapWindow, MapAndBarPrintedToPostScript) {
    Window win = map_window();
    PlotLayout *L = xplot_layout_of(win);
    ASSERT_NE(L, nullptr);
    bar(L);
    gra_win_info = L;
    std::string path = gryvane_test::tmp_dir() + "/map.ps";
    gra_postcript(1, 0, 19.0, path.c_str(), 2, 0);
    std::string ps = gryvane_test::read_file(path);
    EXPECT_NE(ps.find("drawcolorimage"), std::string::npos);
    plot_test::renders_cleanly(path);
    plot_test::Raster r = plot_test::raster(path, "image_map.png");
    // Centre of the pixels of one colour (the page may be turned, so no axis is assumed).
    struct Centre { double x = 0, y = 0; long n = 0; };
    auto centre = [&](Rgb c) {
        Centre m;
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x)
                if (r.is(x, y, c.r, c.g, c.b)) {
                    m.x += x;
                    m.y += y;
                    ++m.n;
                }
        if (m.n) {
            m.x /= double(m.n);
            m.y /= double(m.n);
        }
        return m;
    };
    Centre c0 = centre(table(0)), c6 = centre(table(128)), c11 = centre(table(234));
    ASSERT_GT(c0.n, 500);
    ASSERT_GT(c6.n, 500);
    ASSERT_GT(c11.n, 500);
    // Class c is centred on x = c + 0.5: class 6 lies 6/11 of the way from class 0 to 11.
    double dx = c11.x - c0.x, dy = c11.y - c0.y, d2 = dx * dx + dy * dy;
    ASSERT_GT(d2, 100.0 * 100.0);
    double t = ((c6.x - c0.x) * dx + (c6.y - c0.y) * dy) / d2;
    EXPECT_NEAR(t, 6.0 / 11.0, 0.05);
    auto first_x = [&](Rgb c) {
        for (int x = 0; x < r.width; ++x)
            for (int y = 0; y < r.height; ++y)
                if (r.is(x, y, c.r, c.g, c.b)) return x;
        return -1;
    };
    EXPECT_GE(first_x(table(254)), 0) << "the bar's top colour";
}
