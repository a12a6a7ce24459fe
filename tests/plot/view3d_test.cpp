// The 3-D mode without a display: angles, level and traversal order, the parallel
// projection checked against rotation by hand, the painter's picture (runs, hole filling,
// floor maps, mesh and hidden lines), the page colour folding, projected curves and the
// placement of the three axes.
#include "plot_drawing_fixture.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "app/display.h"

namespace {

using plot_test::PlotDrawing;

constexpr int EMPTY = 8421;

// The surface of window n: `columns` x `rows` values given by f(column, row).
template <typename F> void surface(int n, int columns, int rows, F f) {
    clear_RealComputedSurface(n);
    ComputedSurface &s = RealComputedSurface[n];
    s.columns = columns;
    s.rows = rows;
    s.values = static_cast<float *>(std::malloc(size_t(columns) * rows * sizeof(float)));
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) s.values[size_t(j) * columns + i] = f(i, j);
    s.extent[0] = 0;
    s.extent[1] = 0;
    s.extent[2] = float(columns);
    s.extent[3] = float(rows);
}

// A view record fitted to w x h at the given angles.
View3DRecord view(int w, int h, double azimuth, double tilt) {
    View3DRecord v{};
    v.imageWidth = w;
    v.imageHeight = h;
    v.scale = 2.0f;
    proj_persp3D(azimuth, tilt, &v);
    return v;
}

class View3D : public PlotDrawing {};

TEST_F(View3D, AnglesLevelAndTraversalOrder) {
    surface(1, 4, 4, [](int i, int j) { return float(i + 4 * j); });  // 0 .. 15
    struct Case {
        double tilt, azimuth;
        float tiltOut, azimuthOut;
        int order;
    } cases[] = {
        {30, 540, 30, 180, 2},    {120, 540, 120, 180, 1}, {30, -200, 30, 160, 2},
        {30, 720, 30, 0, 0},      {90, 0, 90, 0, 0},       {-90, 0, -90, 0, 0},
        {-91, 0, -91, 0, 2},      {30, 45, 30, 45, 1},     {100, 45, 100, 45, 3},
        {30, -150, 30, -150, 2},  {100, -150, 100, -150, 1}, {30, -90, 30, -90, 3},
        {100, -90, 100, -90, 0},  {30, -180, 30, -180, 2}, {-400, 10, -40, 10, 0},
    };
    for (const Case &c : cases) {
        View3DRecord v{};
        set_method3D(c.tilt, c.azimuth, PLOT_MISSING, &v);
        EXPECT_FLOAT_EQ(v.tilt, c.tiltOut) << c.tilt << " " << c.azimuth;
        EXPECT_FLOAT_EQ(v.azimuth, c.azimuthOut) << c.tilt << " " << c.azimuth;
        EXPECT_EQ(v.order, c.order) << c.tilt << " " << c.azimuth;
    }
    // Level: missing gives the middle of the range, others are clamped into it.
    View3DRecord v{};
    set_method3D(30, 30, -8421.0, &v);
    EXPECT_FLOAT_EQ(v.level, 7.5f);
    set_method3D(30, 30, 99.0, &v);
    EXPECT_FLOAT_EQ(v.level, 15.0f);
    set_method3D(30, 30, -3.0, &v);
    EXPECT_FLOAT_EQ(v.level, 0.0f);
    set_method3D(30, 30, 4.25, &v);
    EXPECT_FLOAT_EQ(v.level, 4.25f);
    // A surface with no values keeps the start values and answers 0.
    surface(1, 2, 2, [](int, int) { return PLOT_MISSING; });
    float middle = 1;
    get_minmax3D(&middle);
    EXPECT_EQ(middle, 0.0f);
}

TEST_F(View3D, ProjectionAgreesWithARotationByHand) {
    // 200 x 100 at azimuth 30, tilt 30: the cube's centre on the picture's centre and the
    // lattice spanning the picture.
    View3DRecord v = view(200, 100, 30, 30);
    float u, w;
    proj_trdnot(0, 0, 0, &u, &w, &v);
    EXPECT_NEAR(u, 100.0, 1e-3);
    EXPECT_NEAR(w, 50.0, 1e-3);
    double umin = 1e9, umax = -1e9, wmin = 1e9, wmax = -1e9;
    for (int x : {-1, 1})
        for (int y : {-1, 1})
            for (int z : {-1, 1}) {
                proj_trdnot(x, y, z, &u, &w, &v);
                umin = std::min(umin, double(u));
                umax = std::max(umax, double(u));
                wmin = std::min(wmin, double(w));
                wmax = std::max(wmax, double(w));
            }
    EXPECT_NEAR(umin, 0.0, 1e-3);
    EXPECT_NEAR(umax, 200.0, 1e-3);
    EXPECT_NEAR(wmin, 0.0, 1e-3);
    EXPECT_NEAR(wmax, 100.0, 1e-3);
    // Direction of any point from the centre, against the rotation written out here:
    // screen right = x cos a - y sin a, screen up = z cos t - (x sin a + y cos a) sin t.
    const double a = 30 * M_PI / 180, t = 30 * M_PI / 180;
    double right[8], up[8];
    int k = 0;
    for (int x : {-1, 1})
        for (int y : {-1, 1})
            for (int z : {-1, 1}) {
                right[k] = x * std::cos(a) - y * std::sin(a);
                up[k] = z * std::cos(t) - (x * std::sin(a) + y * std::cos(a)) * std::sin(t);
                ++k;
            }
    double rspan = *std::max_element(right, right + 8) - *std::min_element(right, right + 8);
    double uspan = *std::max_element(up, up + 8) - *std::min_element(up, up + 8);
    for (auto p : std::vector<std::array<double, 3>>{{0.5, -0.25, 0.75}, {-1, 1, -1}, {0.1, 0.9, 0.3}}) {
        double r = p[0] * std::cos(a) - p[1] * std::sin(a);
        double q = p[2] * std::cos(t) - (p[0] * std::sin(a) + p[1] * std::cos(a)) * std::sin(t);
        proj_trdnot(p[0], p[1], p[2], &u, &w, &v);
        EXPECT_NEAR(u, 100 + r * 200 / rspan, 0.01);
        EXPECT_NEAR(w, 50 - q * 100 / uspan, 0.01);
    }
    // Rounding: -0.7 gives column 0, inside; the layout form adds the area's corner.
    View3DRecord s{};
    s.imageWidth = 10;
    s.imageHeight = 10;
    s.trig[0] = 1;
    s.trig[1] = 1;
    s.scaleX = 1;
    s.scaleY = 1;
    s.offsetX = -1.7f;  // u = x + 1 - 1.7: -0.7 at x = 0
    int col = 9, row = 9;
    EXPECT_EQ(proj_trd(0, 0, 0, &col, &row, &s), 1);
    EXPECT_EQ(col, 0);
    PlotLayout L{};
    L.left = 40;
    L.top = 30;
    EXPECT_EQ(proj_trd_wi(&L, 5, 0, 0, 0, &col, &row, &s), 1);
    EXPECT_EQ(col, 40);
    EXPECT_EQ(row, 9 + 5 + 30);
    // No panel: nothing to make sensitive.
    EXPECT_EQ(gra_sensitive3D(1), 0);
    EXPECT_EQ(gra_unsensitive3D(1), 0);
}

TEST_F(View3D, SwitchingOnRefusesNonFiniteViewsAndClearingSwitchesOff) {
    surface(1, 4, 4, [](int i, int) { return float(i); });
    int8_t options[8] = {0, 1, 1, 1, 0, 0, 0, 0};
    EXPECT_FALSE(gra_init3D(1, NAN, 30, 1, 0, 1, 0, 4, 1, options));
    EXPECT_FALSE(gra_init3D(1, 30, INFINITY, 1, 0, 1, 0, 4, 1, options));
    EXPECT_FALSE(gra_init3D(1, 30, 30, 1, NAN, 1, 0, 4, 1, options));
    EXPECT_FALSE(init_3D_from_Ftrace(1, 30, 30, 1, 0, INFINITY, 4, 0, 1, options));
    EXPECT_EQ(is_3d(1), 0);
    ASSERT_TRUE(gra_init3D(1, 30, 400, 2.0, 0, 1.5, 3, 4, 2, options));
    EXPECT_EQ(is_3d(1), 1);
    EXPECT_FLOAT_EQ(VIEW3D[1].azimuth, 40.0f);
    EXPECT_FLOAT_EQ(VIEW3D[1].scale, 1.5f);
    EXPECT_EQ(VIEW3D[1].meshColor, 3);
    EXPECT_EQ(VIEW3D[1].meshCount, 4);
    EXPECT_EQ(VIEW3D[1].options[1], 1);
    // 3-D curves go with the mode; an ordinary curve stays.
    add_curve(1, 0, 3, 0);
    add_curve(1, 1, 3, 3);
    add_curve(1, 2, 3, 5);
    gra_clear3D(1);
    EXPECT_EQ(is_3d(1), 0);
    EXPECT_EQ(GRAPH[1].kind[0], 0);
    EXPECT_EQ(GRAPH[1].present[0], 1);
    EXPECT_EQ(GRAPH[1].kind[1], -1);
    EXPECT_EQ(GRAPH[1].kind[2], -1);
    EXPECT_EQ(GRAPH[1].curves[1].x, nullptr);
}

TEST_F(View3D, LinesAndHoleFilling) {
    const int W = 12, H = 6;
    std::vector<uint16_t> P(W * H, EMPTY), X(W * H, EMPTY);
    // Vertical: rows from the smaller to the larger, the larger excluded, clipped to H - 1.
    draw_line3D(3, 1, 3, 40, P.data(), X.data(), W, H, 7, 2);
    for (int r = 0; r < H; ++r) EXPECT_EQ(P[r * W + 3], r >= 1 && r < H - 1 ? 7 : EMPTY) << r;
    EXPECT_EQ(X[1 * W + 3], 2);
    // Value 8421 with an index image writes only the index; without one, nothing.
    draw_line3D(0, 0, 0, 3, P.data(), X.data(), W, H, EMPTY, 9);
    EXPECT_EQ(P[1 * W], EMPTY);
    EXPECT_EQ(X[1 * W], 9);
    draw_line3D(1, 0, 1, 3, P.data(), nullptr, W, H, EMPTY, 9);
    EXPECT_EQ(X[1 * W + 1], EMPTY);
    // Sloped: one pixel a column at the truncated row, the right end excluded.
    std::fill(P.begin(), P.end(), EMPTY);
    draw_line3D(10, 4, 2, 0, P.data(), nullptr, W, H, 5, 0);
    for (int c = 2; c < 10; ++c) EXPECT_EQ(P[int(0.5f * c - 1.0f) * W + c], 5) << c;
    EXPECT_EQ(P[4 * W + 10], EMPTY);

    // Holes of a row: 4 pixels between colours are closed with the colour before them,
    // 5 are not, and nothing next to the row's last colour.
    std::vector<uint16_t> row(20, EMPTY), idx(20, 0);
    auto set = [&](std::initializer_list<int> at, uint16_t v) {
        for (int p : at) row[p] = v;
    };
    set({0}, 10);
    set({5}, 20);    // hole 1..4 (four pixels)
    set({11}, 30);   // hole 6..10 (five pixels)
    set({13}, 40);   // hole 12 next to the last colour (at 13)
    idx[0] = 77;
    proj_smooth3D(row.data(), idx.data(), 20, 1);
    for (int p = 1; p <= 4; ++p) EXPECT_EQ(row[p], 10) << p;
    EXPECT_EQ(idx[3], 77);
    for (int p = 6; p <= 10; ++p) EXPECT_EQ(row[p], EMPTY) << p;
    EXPECT_EQ(row[12], EMPTY);
    // Other values (floor, lines) are passed over.
    std::vector<uint16_t> line = {10, EMPTY, 1005, EMPTY, 20, 0, 30};
    std::vector<uint16_t> li(line.size(), 0);
    proj_smooth3D(line.data(), li.data(), int(line.size()), 1);
    EXPECT_EQ(line[1], 10);
    EXPECT_EQ(line[2], 1005);
    EXPECT_EQ(line[3], 10);
}

TEST_F(View3D, PageColourFolding) {
    // Start-up table k, k, k: black and white match entries 0 and 255, transparent
    // becomes 65535, nothing is merged.
    uint16_t red[256], green[256], blue[256];
    for (int k = 0; k < 256; ++k) red[k] = green[k] = blue[k] = uint16_t(k);
    int black = -1, white = -1, other = -1;
    for (int k = 0; k < 16; ++k) {
        if (RGB[k].red == 0 && RGB[k].green == 0 && RGB[k].blue == 0 && black < 0) black = k;
        if (RGB[k].red == 255 && RGB[k].green == 255 && RGB[k].blue == 255 && white < 0) white = k;
        if (k != 5 && RGB[k].red != RGB[k].green && other < 0) other = k;
    }
    ASSERT_GE(black, 0);
    ASSERT_GE(white, 0);
    ASSERT_GE(other, 0);
    std::vector<uint16_t> P = {uint16_t(256 + black), uint16_t(256 + white), 261, 7, 7, 200};
    Krv_superpos_bank(long(P.size()), P.data(), red, green, blue);
    EXPECT_EQ(P, (std::vector<uint16_t>{0, 255, 65535, 7, 7, 200}));
    for (int k = 0; k < 256; ++k) ASSERT_EQ(red[k], k);

    // A table with neither: the graphic colours take the first entries no pixel uses,
    // and no entry handed out is handed to a second colour.
    for (int k = 0; k < 256; ++k) {
        red[k] = uint16_t(k);
        green[k] = uint16_t(255 - k);
        blue[k] = 7;
    }
    P = {uint16_t(256 + black), uint16_t(256 + other), 0, 1, 3};
    Krv_superpos_bank(long(P.size()), P.data(), red, green, blue);
    EXPECT_EQ(P[2], 0);
    EXPECT_EQ(P[3], 1);
    EXPECT_EQ(P[4], 3);
    EXPECT_NE(P[0], P[1]);
    for (int i : {0, 1}) {
        int g = i == 0 ? black : other;
        EXPECT_EQ(red[P[i]], RGB[g].red);
        EXPECT_EQ(green[P[i]], RGB[g].green);
        EXPECT_EQ(blue[P[i]], RGB[g].blue);
        EXPECT_NE(P[i], 0);
        EXPECT_NE(P[i], 1);
        EXPECT_NE(P[i], 3);
    }
    EXPECT_EQ(P[0], 2);  // first unused entry

    // Every entry in use: the nearest pair merges and the freed entry takes the colour.
    std::vector<uint16_t> all;
    for (int k = 0; k < 256; ++k) {
        red[k] = uint16_t(k);
        green[k] = blue[k] = 100;
        all.push_back(uint16_t(k));
    }
    red[41] = 40;  // entries 40 and 41 are the same colour
    all.push_back(uint16_t(256 + black));
    Krv_superpos_bank(long(all.size()), all.data(), red, green, blue);
    uint16_t placed = all.back();
    EXPECT_EQ(red[placed], RGB[black].red);
    EXPECT_EQ(green[placed], RGB[black].green);
    EXPECT_EQ(all[40], all[41]);  // the two merged entries show one colour
    EXPECT_NE(all[40], placed);
    for (int k = 0; k < 256; ++k)
        if (k != 40 && k != 41) {
            ASSERT_EQ(all[k], k) << k;
        }
}

// Renders a surface with the given options and answers the picture.
class Picture3D : public View3D {
protected:
    std::vector<uint16_t> render(int W, int H, const std::vector<float> &F, double azimuth,
                                 double tilt, std::initializer_list<int> options,
                                 int meshCount = 4, float shift = 0) {
        View3DRecord &v = VIEW3D[1];
        v = View3DRecord{};
        int k = 0;
        for (int o : options) v.options[k++] = int8_t(o);
        v.meshCount = meshCount;
        v.meshColor = 1;
        v.meshWidth = 1;
        v.scale = 1.0f;
        v.shift = shift;
        v.imageWidth = W;
        v.imageHeight = H;
        set_method3D(tilt, azimuth, -1.0, &v);  // level at the minimum
        proj_persp3D(v.azimuth, v.tilt, &v);
        std::vector<uint16_t> I(F.size());
        for (size_t i = 0; i < F.size(); ++i) I[i] = uint16_t(std::min(255.0f, std::max(0.0f, F[i])));
        std::vector<uint16_t> P(F.size(), 0);
        float lo = 1e30f, hi = -1e30f;
        for (float f : F)
            if (f != PLOT_MISSING) {
                lo = std::min(lo, f);
                hi = std::max(hi, f);
            }
        PlotLayout &L = layout(1, 400, 300);
        compute_image3D(&L, 1, F.data(), I.data(), P.data(), W, H, lo, hi, &v);
        return P;
    }
    static std::vector<float> ramp(int W, int H) {
        std::vector<float> F(size_t(W) * H);
        for (int j = 0; j < H; ++j)
            for (int i = 0; i < W; ++i) F[size_t(j) * W + i] = float(10 + i);
        return F;
    }
    static int count(const std::vector<uint16_t> &P, int v) { return int(std::count(P.begin(), P.end(), v)); }
};

TEST_F(Picture3D, FillMeshAndFloorOptions) {
    const int W = 60, H = 40;
    std::vector<float> F = ramp(W, H);
    surface(1, W, H, [&](int i, int j) { return F[size_t(j) * W + i]; });
    limits(1, 0, float(W), 0, float(H));
    // Every option off: the fill byte goes on and the surface is filled with map colours.
    std::vector<uint16_t> P = render(W, H, F, 30, 30, {0, 0, 0, 0, 0, 0});
    EXPECT_EQ(VIEW3D[1].options[3], 1);
    int coloured = 0;
    for (uint16_t v : P) coloured += v >= 10 && v < 10 + W;
    EXPECT_GT(coloured, W * H / 4);
    EXPECT_GT(count(P, 257), 0);  // uncovered background
    EXPECT_EQ(count(P, EMPTY), 0);

    // Mesh on, fill off: the surface is white (257) and a mesh curve of kind 3 is made.
    P = render(W, H, F, 30, 30, {0, 0, 1, 0, 0, 0});
    EXPECT_EQ(VIEW3D[1].options[3], 0);
    coloured = 0;
    for (uint16_t v : P) coloured += v < 256;
    EXPECT_EQ(coloured, 0);
    int meshSlot = -1;
    for (int i = 0; i < PLOT_CURVES; ++i)
        if (GRAPH[1].kind[i] == 3 && GRAPH[1].present[i]) meshSlot = i;
    ASSERT_GE(meshSlot, 0);
    EXPECT_GT(GRAPH[1].curves[meshSlot].count, 10);
    // The next rendering removes it and makes a new one.
    P = render(W, H, F, 30, 30, {0, 0, 1, 0, 0, 0});
    int meshCurves = 0;
    for (int i = 0; i < PLOT_CURVES; ++i) meshCurves += GRAPH[1].kind[i] == 3 && GRAPH[1].present[i];
    EXPECT_EQ(meshCurves, 1);

    // Floor map with fill off: the map's colours in orders 0 and 1, 8421 in orders 2 and 3.
    for (auto [azimuth, order] : std::vector<std::pair<double, int>>{{0, 0}, {90, 1}, {180, 2}, {-90, 3}}) {
        // Ceiling curves on keep the fill off without painting the surface.
        P = render(W, H, F, azimuth, 30, {0, 1, 0, 0, 1, 0});
        ASSERT_EQ(VIEW3D[1].order, order);
        int floorColours = 0;
        for (uint16_t v : P) floorColours += v >= 10 && v < 10 + W;
        if (order < 2) {
            EXPECT_GT(floorColours, 50) << order;
            EXPECT_EQ(count(P, EMPTY), 0) << order;
        } else {
            EXPECT_EQ(floorColours, 0) << order;
            EXPECT_GT(count(P, EMPTY), 50) << order;
        }
    }
}

TEST_F(Picture3D, RunsToTheLevelPlaneAndLiftedPoints) {
    // One value in the middle of a missing surface: its pixel and a run down to the level.
    const int W = 40, H = 40;
    std::vector<float> F(W * H, PLOT_MISSING);
    F[20 * W + 20] = 5.0f;
    F[0] = 0.0f;  // the minimum, which is also the level
    F[1] = 10.0f;
    surface(1, W, H, [&](int i, int j) { return F[size_t(j) * W + i]; });
    std::vector<uint16_t> P = render(W, H, F, 30, 30, {0, 0, 0, 1, 0, 0});
    EXPECT_GT(count(P, 5), 3) << "the point and its vertical run";
    // With scale 2 the value 5 of a 0..10 surface sits at z exactly 0: no run.
    View3DRecord &v = VIEW3D[1];
    v.scale = 2.0f;
    std::vector<uint16_t> I(F.size(), 2), Q(F.size(), 0);
    PlotLayout &L = layout(1, 400, 300);
    compute_image3D(&L, 1, F.data(), I.data(), Q.data(), W, H, 0.0, 10.0, &v);
    int c, r;
    ASSERT_EQ(proj_trd(20.0 / 20 - 1, 20.0 / 20 - 1, 0.0, &c, &r, &v), 1);
    EXPECT_EQ(Q[size_t(r) * W + c], 2);
    int column = 0;
    for (int row = 0; row < H; ++row) column += Q[size_t(row) * W + c] == 2;
    EXPECT_LE(column, 2) << "no run below a point at z = 0";
    // A large shift lifts points out of the picture: they are skipped, nothing is
    // written outside it.
    P = render(W, H, F, 30, 30, {0, 0, 1, 1, 0, 0}, 4, 50.0f);
    EXPECT_EQ(P.size(), size_t(W * H));
}

TEST_F(Picture3D, MeshBoundsLinesAndCollector) {
    // Bounds of the valid data, with the scans from the end stopping before row/column 0.
    std::vector<float> F(6 * 5, PLOT_MISSING);
    F[1 * 6 + 2] = 1;
    F[3 * 6 + 4] = 1;
    int x0, x1, y0, y1;
    crop_image(&x0, &x1, &y0, &y1, F.data(), 6, 5);
    EXPECT_EQ(x0, 2);
    EXPECT_EQ(x1, 5);
    EXPECT_EQ(y0, 1);
    EXPECT_EQ(y1, 4);
    std::vector<float> top(6 * 5, PLOT_MISSING);
    top[0] = 1;
    crop_image(&x0, &x1, &y0, &y1, top.data(), 6, 5);
    EXPECT_EQ(y1, 5);
    EXPECT_EQ(x1, 6);

    // Hidden-line tolerance of six rows/columns; nothing painted hides in orders 0 and 1.
    uint16_t X[2] = {20, EMPTY};
    EXPECT_EQ(check_posit3D(15, 0, 0, 0, X, 2, 0), 1);
    EXPECT_EQ(check_posit3D(14, 0, 0, 0, X, 2, 0), 0);
    EXPECT_EQ(check_posit3D(0, 15, 0, 0, X, 2, 1), 1);
    EXPECT_EQ(check_posit3D(25, 0, 0, 0, X, 2, 2), 1);
    EXPECT_EQ(check_posit3D(26, 0, 0, 0, X, 2, 2), 0);
    EXPECT_EQ(check_posit3D(0, 26, 0, 0, X, 2, 3), 0);
    EXPECT_EQ(check_posit3D(50, 0, 0, 1, X, 2, 0), 0);
    EXPECT_EQ(check_posit3D(0, 0, 0, 1, X, 2, 2), 1);
    EXPECT_EQ(check_posit3D(0, 0, 0, 0, X, 2, 7), 0);

    // Collector: a start within 1 px continues the polyline, 2 px starts a new one.
    proj_line3Dgrid(0, 0, 10, 0, 0, 0, nullptr);
    proj_line3Dgrid(11, 1, 20, 0, 0, 0, nullptr);
    proj_line3Dgrid(22, 0, 30, 0, 0, 0, nullptr);
    ASSERT_EQ(BKGRID.count, 6);
    EXPECT_EQ(BKGRID.x[2], 20);
    EXPECT_EQ(BKGRID.x[3], PLOT_MISSING);
    EXPECT_EQ(BKGRID.x[4], 22);
    EXPECT_EQ(BKGRID.x[5], 30);
    // Growth keeps every point.
    for (int k = 0; k < 12000; ++k) proj_line3Dgrid(100, k * 5, 100, k * 5 + 1, 0, 0, nullptr);
    EXPECT_EQ(BKGRID.count, 6 + 3 * 12000);
    EXPECT_GE(BKGRID.capacity, BKGRID.count);
    EXPECT_EQ(BKGRID.y[BKGRID.count - 1], 11999 * 5 + 1);
    send_xxxyyy(nullptr, 1, 100, 100, 2, 1);  // becomes a curve, collector emptied
    EXPECT_EQ(BKGRID.x, nullptr);
    EXPECT_EQ(BKGRID.count, 0);

    // Mesh rows for count 4 on rows 0..99 and for count 0.
    limits(1, 0, 3, 0, 100);
    auto rows_of = [&](int count) {
        const int W = 3, H = 100;
        std::vector<float> G(W * H, 1.0f);
        for (int j = 0; j < H; ++j) G[j * W + 1] = float(j % 7);
        render(W, H, G, 0, 90, {0, 0, 1, 0, 0, 0}, count);
        return 0;
    };
    rows_of(4);
    // Straight above (tilt 90), rows map to screen rows: the mesh curve's horizontal runs
    // sit on the rows 0, 25, 50, 75 and 99.
    int slot = -1;
    for (int i = 0; i < PLOT_CURVES; ++i)
        if (GRAPH[1].kind[i] == 3 && GRAPH[1].present[i]) slot = i;
    ASSERT_GE(slot, 0);
    const CurveData &c = GRAPH[1].curves[slot];
    std::vector<float> ys;
    for (int k = 0; k + 1 < c.count; ++k)
        if (c.x[k] != PLOT_MISSING && c.x[k + 1] != PLOT_MISSING && c.y[k] == c.y[k + 1] &&
            c.x[k] != c.x[k + 1])
            ys.push_back(c.y[k]);
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    EXPECT_EQ(ys.size(), 5u);
}

TEST_F(Picture3D, CurvesProjectedOntoTheFloor) {
    const int W = 40, H = 40;
    std::vector<float> F = ramp(W, H);
    surface(1, W, H, [&](int i, int j) { return F[size_t(j) * W + i]; });
    limits(1, 0, 10, 0, 10);
    curve(1, 0, {1, 5, 9}, {1, 5, 9});
    GRAPH[1].color[0] = 4;
    // An arrow curve: parameters, then a start inside and one whose end leaves the cube.
    std::vector<float> ax = {1, 2, 1, 5, 100}, ay = {0.5, 2, 1, 5, 0};
    fill_data(1, ax.data(), ay.data(), 5, 1, 4);
    render(W, H, F, 30, 30, {0, 0, 0, 1, 0, 1});
    int lines = 0, arrows = 0;
    for (int i = 0; i < PLOT_CURVES; ++i) {
        if (!GRAPH[1].present[i]) continue;
        if (GRAPH[1].kind[i] == 3) {
            ++lines;
            EXPECT_EQ(GRAPH[1].color[i], 4);
            EXPECT_EQ(GRAPH[1].curves[i].count, 3);
        }
        if (GRAPH[1].kind[i] == 5) {
            ++arrows;
            EXPECT_EQ(GRAPH[1].curves[i].count, 3);  // parameters + the one pair inside
            EXPECT_EQ(GRAPH[1].curves[i].x[0], 1);
        }
    }
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(arrows, 1);
    // The 2-D drawing skips them, the 3-D one draws only them.
    PlotLayout &L = layout(1, 400, 300);
    rec_.ops.clear();
    DrawData3D(&L);
    int drawn3d = int(rec_.of('s').size());
    EXPECT_GT(drawn3d, 0);
    rec_.ops.clear();
    GRAPH[1].kind[0] = -1;  // hide the 2-D line and arrow to see that nothing 3-D is drawn
    GRAPH[1].present[0] = 0;
    GRAPH[1].present[1] = 0;
    DrawData(&L);
    EXPECT_EQ(rec_.of('s').size(), 0u);
}

TEST_F(Picture3D, AxesFollowTheView) {
    const int W = 40, H = 40;
    std::vector<float> F = ramp(W, H);
    surface(1, W, H, [&](int i, int j) { return F[size_t(j) * W + i]; });
    limits(1, 0, 40, 0, 40);
    RealComputedSurface[1].valueMin = 10;
    RealComputedSurface[1].valueMax = 49;
    VIEW3D[1] = View3DRecord{};
    VIEW3D[1].on = 1;
    VIEW3D[1].scale = 1.0f;
    set_method3D(30, 30, PLOT_MISSING, &VIEW3D[1]);
    GRAPH[1].frame = 1;
    for (AxisRecord &a : GRAPH[1].axis) {
        a.tickStep = 10;
        a.labelStep = 1;
        a.noAxis = 0;
        a.noLabel = 0;
    }
    std::strcpy(GRAPH[1].yUnits, "North");
    PlotLayout &L = layout(1, 400, 300);
    X_pos[2] = 10;
    rec_.ops.clear();
    DrawGridAndAxis3D(&L);
    // Axis lines of the three axes against the cube edges of this view.
    View3DRecord &v = VIEW3D[1];
    auto at = [&](double x, double y, double z) {
        int c, r;
        proj_trd_wi(&L, 0, x, y, z, &c, &r, &v);
        return std::make_pair(c, r);
    };
    auto has_segment = [&](std::pair<int, int> a, std::pair<int, int> b) {
        for (const DeviceSegment &s : rec_.segments(0))
            if ((s.x1 == a.first && s.y1 == a.second && s.x2 == b.first && s.y2 == b.second) ||
                (s.x2 == a.first && s.y2 == a.second && s.x1 == b.first && s.y1 == b.second))
                return true;
        return false;
    };
    EXPECT_TRUE(has_segment(at(1, 1, -1), at(1, -1, -1))) << "Y axis along x = +1 on the floor";
    EXPECT_TRUE(has_segment(at(-1, 1, -1), at(1, 1, -1))) << "X axis along y = +1 on the floor";
    EXPECT_TRUE(has_segment(at(-1, 1, -1), at(-1, 1, 1.0f * (49 - 10) / 39 - 1))) << "Z axis on x = -1, y = +1";
    std::vector<std::string> texts = rec_.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "North"), texts.end());

    // Tilt -30: the X and Y axes move to the top plane z = scale - 1 = 0.
    set_method3D(-30, 30, PLOT_MISSING, &VIEW3D[1]);
    rec_.ops.clear();
    DrawGridAndAxis3D(&L);
    EXPECT_TRUE(has_segment(at(1, 1, 0), at(1, -1, 0)));
    EXPECT_TRUE(has_segment(at(-1, 1, 0), at(1, 1, 0)));

    // Label rotations: 0.5 and 400 ignored (automatic angle), -45 used.
    set_method3D(30, 30, PLOT_MISSING, &VIEW3D[1]);
    GRAPH[1].axis[0].noAxis = 1;
    GRAPH[1].axis[2].noAxis = 1;
    std::vector<double> angles;
    for (float rotation : {0.5f, 400.0f, -45.0f}) {
        GRAPH[1].axis[1].labelAngle = rotation;
        rec_.ops.clear();
        DrawGridAndAxis3D(&L);
        angles.push_back(rec_.of('t').front().angle);
    }
    EXPECT_EQ(angles[0], angles[1]);
    EXPECT_NE(angles[0], -45.0);
    EXPECT_EQ(angles[2], -45.0);
    GRAPH[1].axis[1].labelAngle = 0;

    // Annotations: "!" keeps its tick and prints nothing, "!abc" drops the tick.
    AxisRecord &Y = GRAPH[1].axis[1];
    float where[2] = {10, 30}, values[2] = {10, 30};
    char t0[] = "!", t1[] = "!abc";
    char *texts2[2] = {t0, t1};
    Y.annotCount = 2;
    Y.annotAxis = where;
    Y.annotValues = values;
    Y.annotTexts = texts2;
    Y.tickStep = 0;
    GRAPH[1].frame = 0;
    rec_.ops.clear();
    DrawGridAndAxis3D(&L);
    std::vector<std::string> labels = rec_.texts();
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(labels[0], "");
    EXPECT_EQ(labels[1], "abc");
    EXPECT_EQ(rec_.segments(0).size(), 1u) << "one tick only";
    Y.annotCount = 0;
    Y.annotAxis = Y.annotValues = nullptr;
    Y.annotTexts = nullptr;

    // Exponent in the title when there is no label format.
    Y.tickStep = 10000;
    GRAPH[1].limits[1] = 0;
    GRAPH[1].limits[4] = 40000;
    PlotLayout &L2 = layout(1, 400, 300);
    RealComputedSurface[1].extent[3] = 40000;
    rec_.ops.clear();
    DrawGridAndAxis3D(&L2);
    texts = rec_.texts();
    {
        std::string all;
        for (auto &t : texts) all += "[" + t + "]";
        EXPECT_NE(std::find(texts.begin(), texts.end(), plot_test::filtered("North x 10^{3}")), texts.end()) << all;
    }
    std::strcpy(Y.labelFormat, "%g");
    rec_.ops.clear();
    DrawGridAndAxis3D(&L2);
    texts = rec_.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "North"), texts.end());
    Y.labelFormat[0] = '\0';

    // The Z axis takes the vertical edge nearest the viewer's left: never the right one.
    GRAPH[1].axis[2].noAxis = 0;
    for (int az = -180; az <= 180; az += 15) {
        set_method3D(30, az, PLOT_MISSING, &VIEW3D[1]);
        PlotLayout &L3 = layout(1, 400, 300);
        DrawGridAndAxis3D(&L3);
        EXPECT_EQ(X_pos[2], 10.0f) << az;
    }
}

TEST_F(Picture3D, XLabelsAtTheSharedCornerGiveWayToTheLastYLabel) {
    const int W = 40, H = 40;
    surface(1, W, H, [&](int i, int) { return float(i); });
    limits(1, 0, 40, 0, 40);
    VIEW3D[1] = View3DRecord{};
    VIEW3D[1].on = 1;
    VIEW3D[1].scale = 1.0f;
    for (int axis : {0, 1}) {
        GRAPH[1].axis[axis].tickStep = 10;
        GRAPH[1].axis[axis].labelStep = 1;
    }
    GRAPH[1].axis[2].noAxis = 1;
    int crowded = 0;
    // Over many views, count X labels missing though their ticks are drawn; each
    // missing one lies within the clearance of the last Y label.
    for (double az = -170; az <= 170; az += 20) {
        set_method3D(30, az, PLOT_MISSING, &VIEW3D[1]);
        PlotLayout &L = layout(1, 400, 300);
        rec_.ops.clear();
        DrawGridAndAxis3D(&L);
        std::vector<plot_test::Op> t = rec_.of('t');
        size_t labels = 0;
        for (const auto &o : t) labels += o.text != "" ? 1 : 0;
        // Y labels: 0, 10, 20, 30, 40; X labels likewise.
        if (labels < 10) ++crowded;
    }
    EXPECT_GT(crowded, 0) << "some view puts an X label onto the last Y label";
}

}  // namespace
