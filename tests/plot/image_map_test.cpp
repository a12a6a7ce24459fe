// Image maps under the curves: the map state, the same-surface grid and check, the
// resampling of grids and triangulations, the histogram stretch and the colour indices,
// and the map drawing through a recording device (values checked against the functions
// the fixture maps were made from).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plot/plot.h"
#include "plot_drawing_fixture.h"

using plot_test::PlotDrawing;

namespace {

constexpr float MISS = PLOT_MISSING;
// A picture cell without a value.
constexpr float NO_VALUE = PLOT_NO_VALUE;

plot_test::ImageCapture &g_image = plot_test::image_capture();
using plot_test::capture_image;

float *malloc_copy(const std::vector<float> &v) {
    float *p = static_cast<float *>(std::malloc(v.size() * sizeof(float) + 1));
    std::memcpy(p, v.data(), v.size() * sizeof(float));
    return p;
}

std::vector<uint16_t> indices(const std::vector<float> &values, double userLow = 0,
                              double userHigh = 0, int first = 0, int last = 255,
                              float *lo = nullptr, float *hi = nullptr) {
    void *p = malloc_copy(values);
    xplot_conv_floatMAP(1, &p, int(values.size()), 0, 0, MISS, nullptr, lo, hi, userLow, userHigh,
                        first, last);
    const uint16_t *c = static_cast<const uint16_t *>(p);
    std::vector<uint16_t> out(c, c + values.size());
    std::free(p);
    return out;
}

// A regular grid over [x0, x1] x [y0, y1] with the value f(x, y), row 0 at the top.
template <typename F>
void install_grid(int n, int cols, int rows, float x0, float x1, float y0, float y1, F f) {
    std::vector<float> v;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            v.push_back(f(x0 + j * (x1 - x0) / (cols - 1), y1 - i * (y1 - y0) / (rows - 1)));
    SurfaceDisplay g = GRAPH[n].map.gfx;
    g.grid_mode = 0;
    g.x_min = x0;
    g.x_max = x1;
    g.y_min = y0;
    g.y_max = y1;
    float ten[10] = {0, 0, 0, 0, x0, x1, y0, y1, 0, 0};
    ASSERT_EQ(xplot_update_mapping(n, 0, cols, rows, 0, 0, 0, int(v.size()), ten, nullptr, nullptr,
                                   v.data(), nullptr, nullptr, nullptr, &g),
              0);
    GRAPH[n].map.shown = 1;
}

}  // namespace

class ImageMap : public PlotDrawing {
protected:
    void SetUp() override {
        PlotDrawing::SetUp();
        g_image = plot_test::ImageCapture{};
    }
    void TearDown() override {
        // Sampling factors are not part of the records' reset.
        for (int n = 0; n < PLOT_WINDOWS; ++n) GRAPH[n].sampling[0] = GRAPH[n].sampling[1] = 0.0f;
        PlotDrawing::TearDown();
    }
    PlotLayout &drawn_layout(int n, int w, int h) {
        PlotLayout &L = layout(n, w, h);
        L.dev.imageOp = capture_image;
        return L;
    }
};

TEST_F(ImageMap, InstallShowLimitAndFreeTheState) {
    float ten[10] = {0, 0.5f, 0, 2, -1, 3, 10, 20, 5, 7};
    float px[3] = {0, 1, 0}, py[3] = {0, 0, 1}, pz[3] = {1, 2, 3};
    int32_t tri[3] = {0, 1, 2}, nb[3] = {-1, -1, -1};
    unsigned char bits[1] = {0};
    // Negative sizes and counts, and vertex indices past the points, are refused.
    EXPECT_EQ(xplot_update_mapping(1, 0, -1, 2, 0, 0, 0, 0, ten, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(xplot_update_mapping(1, 0, 0, 0, 0, 0, -3, 3, ten, px, py, pz, nullptr, nullptr,
                                   nullptr, nullptr), -1);
    int32_t bad[3] = {0, 1, 3};
    EXPECT_EQ(xplot_update_mapping(1, 0, 0, 0, 0, 0, 1, 3, ten, px, py, pz, bad, nb, bits, nullptr), -1);
    EXPECT_EQ(GRAPH[1].map.surfacePresent, 0);

    // Showing without a surface keeps the flag at 0.
    xplot_do_mapping(1, 1);
    EXPECT_EQ(GRAPH[1].map.shown, 0);

    ASSERT_EQ(xplot_update_mapping(1, 0, 0, 0, 0, 9, 1, 3, ten, px, py, pz, tri, nb, bits, nullptr), 0);
    ImageMapState &m = GRAPH[1].map;
    EXPECT_EQ(m.surfacePresent, 1);
    EXPECT_EQ(m.oneWord, 9);
    EXPECT_NE(m.pointX, px);  // own copies
    EXPECT_EQ(m.pointValue[2], 3.0f);
    EXPECT_EQ(SAMESURF[1].areaWidth, MISS) << "installing forces a rebuild";

    // All limits 0: the window takes the map limits.
    for (float &l : GRAPH[1].limits) l = 0;
    xplot_do_mapping(1, 1);
    EXPECT_EQ(m.shown, 1);
    EXPECT_EQ(GRAPH[1].limits[0], -1.0f);
    EXPECT_EQ(GRAPH[1].limits[3], 3.0f);
    EXPECT_EQ(GRAPH[1].limits[1], 10.0f);
    EXPECT_EQ(GRAPH[1].limits[4], 20.0f);

    xplot_limit_map(1, 1, 2, 3, 4);
    EXPECT_EQ(m.tenWords[5], 2.0f);
    EXPECT_EQ(m.gfx.y_max, 4.0f);
    m.outlineLength = 7;
    xplot_update_regdist(1, 0.25f);
    EXPECT_EQ(m.tenWords[1], 0.25f);
    EXPECT_EQ(m.outlineLength, 0);

    destroy_mapping(1);
    EXPECT_EQ(m.shown, 0);
    EXPECT_EQ(m.surfacePresent, 0);
    EXPECT_EQ(m.pointX, nullptr);
    EXPECT_EQ(m.triangles, nullptr);
    // Without a surface: the shown flag is cleared, nothing else happens.
    m.shown = 1;
    destroy_mapping(1);
    EXPECT_EQ(m.shown, 0);
    xplot_update_regdist(1, 0.75f);
    EXPECT_EQ(m.tenWords[1], 0.25f);
}

TEST_F(ImageMap, SameSurfaceGridAndItsInterpolation) {
    limits(1, 0, 30, -5, 5);
    PlotLayout &L = layout(1, 301, 200);
    const SameSurfaceCache &c = SAMESURF[1];
    EXPECT_EQ(c.gridColumns, 150);
    EXPECT_EQ(c.gridRows, 100);
    ASSERT_NE(c.gridX, nullptr);
    // Linear axes: the grid gives back the position it was asked for.
    for (float x : {0.0f, 7.3f, 29.9f})
        for (float y : {-4.9f, 0.0f, 3.3f}) {
            float u = 0, v = 0;
            xplot_interpSAMESURF(1, x, y, &u, &v);
            EXPECT_NEAR(u, x, 1e-5 * 30 + c.unitsX * 1e-5) << x << "," << y;
            EXPECT_NEAR(v, y, 1e-5 * 10 + c.unitsY * 1e-5) << x << "," << y;
        }
    // A logarithmic X axis: the grid holds the logarithms of the positions.
    limits(1, 1, 1000, -5, 5);
    xplot_xlog(1, 1);
    layout(1, 301, 200);
    float u = 0, v = 0;
    xplot_interpSAMESURF(1, 100.0, 0.0, &u, &v);
    EXPECT_NEAR(u, 2.0, 0.02);
    (void)L;
}

TEST_F(ImageMap, SameSurfaceCheckSeesEveryCondition) {
    limits(1, 0, 10, 0, 10);
    PlotLayout &L = layout(1, 400, 300);
    EXPECT_EQ(check_same_surf(&L, 1), 0) << "the layout already saved these conditions";
    struct Case {
        const char *what;
        void (*change)(PlotLayout &);
    } cases[] = {
        {"area width", [](PlotLayout &l) { l.right -= 1; }},
        {"axis range", [](PlotLayout &l) { l.axYHigh += 1; }},
        {"user range", [](PlotLayout &l) { l.xLow -= 1; }},
        {"X type", [](PlotLayout &) { GRAPH[1].axis[0].type = 1; }},
        {"sampling", [](PlotLayout &) { GRAPH[1].sampling[1] = 2.0f; }},
        {"Y formula", [](PlotLayout &) {
             GRAPH[1].axis[1].type = 2;
             std::strcpy(GRAPH[1].axis[1].formula, "y*2");
         }},
        {"formula text", [](PlotLayout &) { std::strcpy(GRAPH[1].axis[1].formula, "y*3"); }},
    };
    for (const Case &k : cases) {
        k.change(L);
        EXPECT_EQ(check_same_surf(&L, 1), 1) << k.what;
        EXPECT_EQ(check_same_surf(&L, 1), 0) << k.what << " is saved";
    }
    xplot_force_mapping(1);
    EXPECT_EQ(check_same_surf(&L, 1), 1);
}

TEST_F(ImageMap, HistogramStretchAndColourIndices) {
    std::vector<float> classes;
    for (int k = 0; k <= 12; ++k) classes.push_back(float(k));
    float lo = 0, hi = 0, mn = 0, mx = 0;
    int kind = 0;
    xplot_anal_histMAP(4, int(classes.size()), classes.data(), &lo, &hi, &mn, &mx, &kind, MISS);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 12.0f);
    EXPECT_EQ(kind, 2);
    std::vector<uint16_t> c = indices(classes);
    EXPECT_EQ(c[12], 255);
    EXPECT_EQ(c[6], 128) << "6 x 255 / 12 + 0.5 = 128.0";
    EXPECT_EQ(c[0], 0);

    c = indices(std::vector<float>(20, 5.0f), 0, 0, 0, 255, &lo, &hi);
    EXPECT_EQ(lo, 5.0f);
    EXPECT_FLOAT_EQ(hi, 5.05f);
    for (uint16_t k : c) EXPECT_EQ(k, 0);

    // All 0 and all missing: an empty range, every cell without a value.
    for (float v : {0.0f, MISS}) {
        c = indices(std::vector<float>(10, v), 0, 0, 0, 255, &lo, &hi);
        EXPECT_EQ(lo, hi);
        for (uint16_t k : c) EXPECT_EQ(k, 257) << v;
    }

    // 30 % spike at 100, the rest spread over 0..50 (not integral): 100 stays inside.
    std::vector<float> spiky;
    for (int k = 0; k < 700; ++k) spiky.push_back(50.0f * k / 699.0f + 0.25f);
    spiky.insert(spiky.end(), 300, 100.0f);
    xplot_anal_histMAP(4, int(spiky.size()), spiky.data(), &lo, &hi, &mn, &mx, nullptr, MISS);
    EXPECT_EQ(hi, 100.0f);
    EXPECT_LT(lo, 1.5f);
    EXPECT_GT(lo, 0.25f) << "the lowest 1.5 % of the spread values are cut";

    // A user range clamps to the first and last colour; missing values stay 257.
    c = indices({-10, 0, 5, 10, 20, MISS}, 0, 10, 10, 20);
    EXPECT_EQ(c, (std::vector<uint16_t>{10, 10, 15, 20, 20, 257}));
}

TEST_F(ImageMap, RectilinearResampling) {
    // Plane z = x + 2y on a 4 x 3 grid: every triangle of a cell reproduces it.
    const int NC = 4, NR = 3;
    std::vector<double> gx = {0, 1, 2, 3, 4}, gy = {2, 1, 0, -1};
    std::vector<float> g;
    for (int i = 0; i < NR; ++i)
        for (int j = 0; j < NC; ++j) g.push_back(float(gx[j] + 2 * gy[i]));
    float *v = malloc_copy(g);
    xplot_interparraybi(&v, NC, NR, 7, 5, 0, 2, 3, 0, 0, NR - 1, 0, NC - 1, gx.data(), gy.data(), 0);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 7; ++j)
            EXPECT_NEAR(v[i * 7 + j], 0.5 * j + 2 * (2 - 0.5 * i), 1e-5) << i << "," << j;
    std::free(v);

    // One missing corner: the cell still takes values from its three present corners.
    std::vector<float> holed = g;
    holed[0 * NC + 1] = NO_VALUE;  // corner (row 0, column 1): the cell's upper-right corner
    v = malloc_copy(holed);
    xplot_interparraybi(&v, NC, NR, 7, 5, 0, 2, 3, 0, 0, NR - 1, 0, NC - 1, gx.data(), gy.data(), 0);
    EXPECT_NEAR(v[1 * 7 + 0], 0 + 2 * 1.5, 1e-5) << "lower-left half of the cell keeps the plane";
    EXPECT_NEAR(v[2 * 7 + 1], 0.5 + 2 * 1, 1e-5);
    std::free(v);

    // Nearest switch: every cell is one grid value, never a blend.
    v = malloc_copy(g);
    xplot_interparraybi(&v, NC, NR, 13, 9, 0, 2, 3, 0, 0, NR - 1, 0, NC - 1, gx.data(), gy.data(), 1);
    for (int k = 0; k < 13 * 9; ++k) {
        bool member = std::isnan(v[k]);
        for (float a : g) member = member || v[k] == a;
        EXPECT_TRUE(member) << k << " " << v[k];
    }
    std::free(v);
}

class TriangleFill : public ImageMap {
protected:
    // Square (0,0), (1,0), (0,1), (1,1) split along (1,0)-(0,1), values 0, 1, 1, 2.
    void square(ImageMapState &m, float edge = 2.0f) {
        static const float x[4] = {0, 1, 0, 1}, y[4] = {0, 0, 1, 1}, z[4] = {0, 1, 1, 2};
        static const int32_t tri[6] = {0, 1, 2, 1, 3, 2}, nb[6] = {1, -1, -1, -1, 0, -1};
        float ten[10] = {0, edge, 0, 1, 0, 1, 0, 1, 0, 2};
        ASSERT_EQ(xplot_update_mapping(1, 0, 0, 0, 0, 0, 2, 4, ten, x, y, z, tri, nb, nullptr, nullptr), 0);
        m.gfx.grid_mode = 1;
    }
};

TEST_F(TriangleFill, LinearAndNearestValues) {
    ImageMapState &m = GRAPH[1].map;
    square(m);
    float *pic = nullptr;
    // 5 x 5 samples over the square, row 0 at the top.
    xplot_interpolate(&m, &pic, 5, 5, 0, 1, 1, -1, 1, 0, 1);
    ASSERT_NE(pic, nullptr);
    EXPECT_NEAR(pic[2 * 5 + 2], 1.0, 1e-6) << "centre";
    EXPECT_NEAR(pic[3 * 5 + 1], 0.5, 1e-6) << "(0.25, 0.25)";
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) EXPECT_NEAR(pic[i * 5 + j], 0.25 * j + 0.25 * (4 - i), 1e-6);
    // Nearest switch; (0.5, 0) is as near V1 (0,0) as V2 (1,0): the value of V1.
    xplot_interpolate(&m, &pic, 3, 3, 0, 1, 1, -1, 0, 1, 1);
    EXPECT_EQ(pic[2 * 3 + 1], 0.0f);
    EXPECT_EQ(pic[2 * 3 + 2], 1.0f);
    // Positions all outside: every cell missing.
    xplot_interpolate(&m, &pic, 4, 4, 2, 3, 1, -1, 0, 0, 1);
    for (int k = 0; k < 16; ++k) EXPECT_TRUE(std::isnan(pic[k]));
    std::free(pic);
}

TEST_F(TriangleFill, LongTrianglesAreRejectedAndOutlined) {
    ImageMapState &m = GRAPH[1].map;
    // Limit 1.2 x 1.2 x 1 = 1.44: the diagonal (squared length 2) rejects both triangles.
    square(m, 1.2f);
    float *pic = nullptr;
    xplot_interpolate(&m, &pic, 5, 5, 0, 1, 1, -1, 1, 0, 1);
    for (int k = 0; k < 25; ++k) EXPECT_TRUE(std::isnan(pic[k]));
    std::free(pic);
    pic = nullptr;

    // An isolated accepted triangle gives the loop 1, 2, 0, 1 and a separator.
    static const float x[3] = {0, 1, 0}, y[3] = {0, 0, 1}, z[3] = {5, 6, 7};
    static const int32_t tri[3] = {0, 1, 2}, nb[3] = {-1, -1, -1};
    float ten[10] = {0, 2, 0, 1, 0, 1, 0, 1, 0, 0};
    ASSERT_EQ(xplot_update_mapping(1, 0, 0, 0, 0, 0, 1, 3, ten, x, y, z, tri, nb, nullptr, nullptr), 0);
    m.gfx.grid_mode = 1;
    xplot_interpolate(&m, &pic, 3, 3, 0, 1, 1, -1, 1, 0, 1);
    ASSERT_EQ(m.outlineLength, 5);
    const float ex[5] = {1, 0, 0, 1, MISS}, ey[5] = {0, 1, 0, 0, MISS};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(m.outlineX[k], ex[k]) << k;
        EXPECT_EQ(m.outlineY[k], ey[k]) << k;
    }
    std::free(pic);
}

TEST_F(TriangleFill, WalkStopsAtAHole) {
    // A strip of three triangles along x with the middle one missing from the mesh: the
    // neighbours across the gap are -1, so a walk from the left never reaches the right.
    static const float x[6] = {0, 1, 0, 2, 3, 3}, y[6] = {0, 0, 1, 0, 0, 1};
    static const float z[6] = {1, 1, 1, 9, 9, 9};
    static const int32_t tri[6] = {0, 1, 2, 3, 4, 5}, nb[6] = {-1, -1, -1, -1, -1, -1};
    float ten[10] = {0, 5, 0, 1, 0, 3, 0, 1, 0, 0};
    ImageMapState &m = GRAPH[1].map;
    ASSERT_EQ(xplot_update_mapping(1, 0, 0, 0, 0, 0, 2, 6, ten, x, y, z, tri, nb, nullptr, nullptr), 0);
    float *pic = nullptr;
    // One row at y = 0.1; cells at x = 0.1 (first triangle) and 2.9 (second).
    xplot_interpolate(&m, &pic, 2, 1, 0.1, 0.1, 2.8, 0, 1, 0, 1);
    EXPECT_EQ(pic[0], 1.0f);
    EXPECT_TRUE(std::isnan(pic[1]));
    std::free(pic);
}

TEST_F(ImageMap, GridMapOnLinearAndLogarithmicAxes) {
    limits(1, 0, 10, 0, 10);
    install_grid(1, 11, 11, 0, 10, 0, 10, [](float x, float y) { return x + y; });
    PlotLayout &L = drawn_layout(1, 400, 300);
    DrawImage(&L, 1);
    ASSERT_EQ(g_image.calls, 1);
    const int W = L.right - L.left, H = L.bottom - L.top;
    EXPECT_EQ(g_image.w, W);
    EXPECT_EQ(g_image.h, H);
    EXPECT_EQ(g_image.x, L.left);
    EXPECT_EQ(g_image.y, L.top);
    EXPECT_EQ(g_image.mode, 2);
    const ComputedSurface &s = RealComputedSurface[1];
    ASSERT_EQ(s.columns, W);
    ASSERT_EQ(s.rows, H);
    for (int i : {0, H / 3, H - 1})
        for (int j : {0, W / 2, W - 1}) {
            double x = 10.0 * j / (W - 1), y = 10.0 - 10.0 * i / (H - 1);
            EXPECT_NEAR(s.values[size_t(i) * W + j], x + y, 1e-3) << i << "," << j;
        }
    // User stretch 0..20 over colours 0..255.
    set_mapping_strech(1, 0, 20, 0, 255);
    DrawImage(&L, 1);
    EXPECT_EQ(g_image.cells[size_t(H - 1) * W], 0);
    EXPECT_EQ(g_image.cells[W - 1], 255);
    EXPECT_EQ(s.stretchMin, 0.0f);
    EXPECT_EQ(s.stretchMax, 20.0f);

    // Logarithmic X from 1 to 10: cell j stands at 10^(j / (W - 1)).
    destroy_mapping(1);
    limits(1, 1, 10, 0, 10);
    xplot_xlog(1, 1);
    install_grid(1, 10, 2, 1, 10, 0, 10, [](float x, float) { return x; });
    PlotLayout &G = drawn_layout(1, 400, 300);
    DrawImage(&G, 1);
    ASSERT_EQ(RealComputedSurface[1].columns, W);
    for (int j : {0, W / 4, W / 2, W - 2}) {
        double x = std::pow(10.0, double(j) / (W - 1));
        EXPECT_NEAR(RealComputedSurface[1].values[size_t(H / 2) * W + j], x, 0.01 * x) << j;
    }
}

// A grid with missing cells loaded into a surface slot and handed to the map: the valid
// cells are drawn as a grid (a linear field comes back exactly), the missing ones stay
// background.
// Only the caller's missing value makes a hole: the values run through -8421, which is
// shown like its neighbours.
TEST_F(ImageMap, GridWithMissingCellsShowsItsValidCells) {
    const int nx = 20, ny = 16;
    const float kOffset = -8430.0f;
    const float hole = -9999.0f;
    std::vector<float> grid(size_t(nx) * ny);
    auto missing = [](int r, int c) {
        double d = std::hypot(c - 12.0, r - 8.0);
        return (d >= 3.0 && d < 4.5) || (r < 4 && c < 5) || (r == 12 && c == 3);
    };
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c)
            grid[size_t(r) * nx + c] = missing(r, c) ? hole : float(c + 2 * (ny - 1 - r)) + kOffset;
    grid[size_t(12) * nx + 3] = std::nanf("");
    using namespace gryvane::surface;
    init_Gfx();
    setpointer = 0;
    float *g = static_cast<float *>(std::malloc(grid.size() * sizeof(float)));
    std::memcpy(g, grid.data(), grid.size() * sizeof(float));
    read_cont_from_net(&g, nx, ny, hole, 0, float(nx - 1), 0, float(ny - 1));
    std::free(g);
    ASSERT_EQ(Gfx[0].grid_mode, 2);
    display_from_mesh(&Gfx[0], Tria[0]);
    limits(1, 0, float(nx - 1), 0, float(ny - 1));
    hand_over_slot(1, 0);
    GRAPH[1].map.shown = 1;
    PlotLayout &L = drawn_layout(1, 400, 300);
    DrawImage(&L, 1);
    ASSERT_EQ(g_image.calls, 1);
    const ComputedSurface &s = RealComputedSurface[1];
    const int W = s.columns, H = s.rows;
    ASSERT_GT(W, 100);
    ASSERT_EQ(g_image.cells.size(), size_t(W) * H);
    int shown = 0, background = 0, nearMarker = 0;
    for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j) {
            double x = (nx - 1.0) * j / (W - 1), y = (ny - 1.0) * (1.0 - double(i) / (H - 1));
            int c = std::min(int(x), nx - 2), r = std::min(int((ny - 1) - y), ny - 2);
            // A picture cell on a grid line may take either neighbour.
            double fx = x - c, fy = (ny - 1) - y - r;
            if (fx < 0.01 || fx > 0.99 || fy < 0.01 || fy > 0.99) continue;
            int bad = missing(r, c) + missing(r + 1, c) + missing(r, c + 1) + missing(r + 1, c + 1);
            float v = s.values[size_t(i) * W + j];
            const int colour = g_image.cells[size_t(i) * W + j];
            if (bad == 0) {
                ASSERT_NEAR(v, x + 2 * y + kOffset, 2e-3) << i << "," << j;
                ASSERT_NE(colour, 257) << i << "," << j << ": " << v;
                ++shown;
                nearMarker += std::fabs(v - PLOT_MISSING) < 0.05f;
            } else if (bad == 4) {
                ASSERT_TRUE(std::isnan(v)) << i << "," << j;
                ASSERT_EQ(colour, 257) << i << "," << j;
                ++background;
            }
        }
    EXPECT_GT(shown, W * H / 2);
    EXPECT_GT(background, 0);
    EXPECT_GT(nearMarker, 0);
    Tria[0].in_use = 1;
    clear_DataStructure(0);
    setpointer = -1;
}

TEST_F(ImageMap, PageDrawingComputesOneCellPerTenUnitsAndKeepsTheCacheMarked) {
    limits(1, 0, 10, 0, 10);
    install_grid(1, 3, 3, 0, 10, 0, 10, [](float x, float) { return x; });
    PlotLayout &L = drawn_layout(1, 4000, 3000);
    SAMESURF[1].changed = 0;
    ASSERT_EQ(TransformCompute(&L, 1), 1);
    EXPECT_EQ(SAMESURF[1].changed, 1);
    DrawImage(&L, 1);
    HARDCOPY = 0;
    ASSERT_EQ(g_image.calls, 1);
    int w = L.right - L.left, h = L.bottom - L.top;
    EXPECT_EQ(g_image.w, (w + 5) / 10);
    EXPECT_EQ(g_image.h, (h + 5) / 10);
    EXPECT_EQ(g_image.dw, w);
    EXPECT_EQ(g_image.dh, h);
    EXPECT_EQ(SAMESURF[1].changed, 1) << "the next screen drawing rebuilds its own picture";
}

TEST_F(ImageMap, TwoVariableFormulaPlacesValuesThroughTheSameSurfaceGrid) {
    // Y axis y + x/10 depends on both variables; the map value is x.
    limits(1, 0, 10, 0, 10);
    GRAPH[1].axis[1].type = 2;
    std::strcpy(GRAPH[1].axis[1].formula, "y+x/10");
    install_grid(1, 11, 11, 0, 10, 0, 10, [](float x, float) { return x; });
    // Sampling as dense as the measured spacing asks (at 0 every block gives one sample).
    GRAPH[1].sampling[0] = GRAPH[1].sampling[1] = 1.0f;
    PlotLayout &L = drawn_layout(1, 400, 300);
    DrawImage(&L, 1);
    ASSERT_EQ(g_image.calls, 1);
    const ComputedSurface &s = RealComputedSurface[1];
    const int W = s.columns, H = s.rows;
    ASSERT_GT(W, 0);
    // A filled cell at column j holds the x of its axis position (the X axis is linear).
    int filled = 0;
    for (int i = 0; i < H; i += 7)
        for (int j = 0; j < W; j += 5) {
            float v = s.values[size_t(i) * W + j];
            if (std::isnan(v)) continue;  // a cell without a value
            ++filled;
            double x = L.axXLow + j * (double(L.axXHigh) - L.axXLow) / (W - 1);
            EXPECT_NEAR(v, x, 0.2) << i << "," << j;
        }
    EXPECT_GT(filled, 1000);
}
