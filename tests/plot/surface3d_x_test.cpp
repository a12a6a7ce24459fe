// A plot window's image map drawn as a 3-D surface in a real window and on a printed
// page: a Gaussian bump seen from azimuth 30 and tilt 30 with a floor map and a mesh.
#include "plot_window_x_fixture.h"

#include <cmath>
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

// Map colour k: red rises, green falls; blue 40 tells map colours from graphic colours.
bool is_map_colour(Rgb c) { return c.b == 40 && std::abs(c.r + c.g - 255) <= 2; }
bool is_peak(Rgb c) { return is_map_colour(c) && c.r >= 235; }

}  // namespace

class Surface3DWindow : public PlotWindowOwnX {
protected:

    // A 40 x 40 bump of 0..255 on window 1, shown in 3-D.
    Window bump_window() {
        Window win = show(1, 420, 340);
        limits(1, 0, 39, 0, 39);
        GRAPH[1].pad = 0;
        std::vector<float> v;
        for (int j = 0; j < 40; ++j)
            for (int i = 0; i < 40; ++i)
                v.push_back(float(255.0 * std::exp(-((i - 19.5) * (i - 19.5) + (j - 19.5) * (j - 19.5)) / 60.0)));
        SurfaceDisplay g = GRAPH[1].map.gfx;
        g.grid_mode = 0;
        g.x_min = 0;
        g.x_max = 39;
        g.y_min = 0;
        g.y_max = 39;
        float ten[10] = {0, 0, 0, 0, 0, 39, 0, 39, 0, 255};
        EXPECT_EQ(xplot_update_mapping(1, 0, 40, 40, 0, 0, 0, 1600, ten, nullptr, nullptr, v.data(),
                                       nullptr, nullptr, nullptr, &g),
                  0);
        xplot_do_nearpix(1, 1);
        set_mapping_strech(1, 0, 255, 0, 255);
        std::vector<uint16_t> r(256), gr(256), b(256, 40);
        for (int k = 0; k < 256; ++k) {
            r[k] = uint16_t(k);
            gr[k] = uint16_t(255 - k);
        }
        set_mapping_color(1, r.data(), gr.data(), b.data(), 3);
        for (AxisRecord &a : GRAPH[1].axis) a.tickStep = 0;
        windownum = 1;
        GRWIN = &GRAPH[1];
        int8_t options[8] = {0, 1, 1, 1, 0, 0, 0, 0};  // floor map, mesh, colour fill
        EXPECT_TRUE(gra_init3D(1, 30, 30, PLOT_MISSING, 0, 1.5, 0, 4, 1, options));
        xplot_do_mapping(1, 1);
        settle();
        return win;
    }
};

TEST_F(Surface3DWindow, BumpOnTheScreenAndOnAPage) {
    Window win = bump_window();
    PlotLayout *L = xplot_layout_of(win);
    ASSERT_NE(L, nullptr);
    ASSERT_EQ(is_3d(1), 1);
    // The mesh became a curve of the window.
    int meshCurves = 0;
    for (int i = 0; i < PLOT_CURVES; ++i) meshCurves += GRAPH[1].present[i] && GRAPH[1].kind[i] == 3;
    EXPECT_EQ(meshCurves, 1);
    {
        Pixels p(win, 420, 340);
        // The cube's centre lands on the middle of the plotting area; the bump's top
        // (z = +0.5) is drawn above it, in its column.
        int cx = (L->left + L->right) / 2, cy = (L->top + L->bottom) / 2;
        long n = 0, map = 0;
        double sx = 0, sy = 0;
        for (int y = L->top; y < L->bottom; ++y)
            for (int x = L->left; x < L->right; ++x) {
                Rgb c = rgb_of(p.at(x, y));
                map += is_map_colour(c);
                if (!is_peak(c)) continue;
                sx += x;
                sy += y;
                ++n;
            }
        ASSERT_GT(n, 20);
        EXPECT_LT(sy / n, cy - 10);
        EXPECT_NEAR(sx / n, cx, (L->right - L->left) / 10.0);
        EXPECT_GT(map, (L->right - L->left) * (L->bottom - L->top) / 6) << "surface and floor";
        // Nothing of the picture leaks outside the plotting area.
        for (int x = 0; x < L->left - 2; x += 3)
            for (int y = 0; y < 340; y += 7) ASSERT_FALSE(is_map_colour(rgb_of(p.at(x, y)))) << x << "," << y;
    }
    // Switching off clears the 3-D curves; the next drawing is flat.
    std::string path = gryvane_test::tmp_dir() + "/bump.ps";
    gra_win_info = L;
    gra_postcript(1, 0, 19.0, path.c_str(), 2, 0);
    plot_test::renders_cleanly(path);
    plot_test::Raster page = plot_test::raster(path, "surface3d.png");
    long peak = 0, map = 0, black = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            const unsigned char *q = page.at(x, y);
            Rgb c{q[0], q[1], q[2]};
            peak += is_peak(c);
            map += is_map_colour(c);
            black += q[0] == 0 && q[1] == 0 && q[2] == 0;
        }
    EXPECT_GT(peak, 3);
    EXPECT_GT(map, 200);
    EXPECT_GT(black, 0) << "mesh lines and axes";
    clear_all_all(1);
    EXPECT_EQ(is_3d(1), 0);
    for (int i = 0; i < PLOT_CURVES; ++i) EXPECT_FALSE(GRAPH[1].present[i] && GRAPH[1].kind[i] == 3);
}
