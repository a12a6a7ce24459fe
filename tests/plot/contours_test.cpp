// Contour computation: grids loaded into a surface slot, their triangulation, iso-lines
// traced through the triangles (against crossings computed here edge by edge), grid
// shrinking and resampling, and the automatic display range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "plot/plot.h"
#include "plot_fixture.h"

using namespace gryvane::surface;

namespace {

struct Pt {
    double x, y;
};

// Releases whatever a slot holds.
void free_slot(int s) {
    Tria[s].in_use = 1;
    clear_DataStructure(s);
    clear_contour_structures(s);
}

}  // namespace

class Contours : public PlotRecords {
protected:
    void SetUp() override {
        PlotRecords::SetUp();
        init_Gfx();
        setpointer = 0;
    }
    void TearDown() override {
        for (int s = 0; s < SLOTS; ++s) free_slot(s);
        setpointer = -1;
        PlotRecords::TearDown();
    }
    // Loads a grid (rows from the top) into slot 0 with the extent 0..1 x 0..1.
    static SurfaceMesh &load(std::vector<float> grid, int nx, int ny, float missing = PLOT_MISSING) {
        float *g = static_cast<float *>(std::malloc(grid.size() * sizeof(float)));
        std::memcpy(g, grid.data(), grid.size() * sizeof(float));
        read_cont_from_net(&g, nx, ny, missing, 0, 1, 0, 1);
        std::free(g);
        return Tria[0];
    }
    // Traces one level of slot 0 with contour3 into (x, y) entries; separators have x < 0.
    static std::vector<Pt> trace(double level) {
        SurfaceMesh &m = Tria[0];
        std::vector<float> ox(size_t(2 * m.nb_triangles) + 1), oy(ox.size());
        float *px = ox.data(), *py = oy.data();
        int count = -1;
        EXPECT_EQ(contour3(m.triangles, m.neighbours, m.nb_triangles, m.x, m.y, m.z, level, m.marks,
                           &px, &py, &count),
                  1);
        std::vector<Pt> out;
        for (int k = 0; k < count; ++k) out.push_back({ox[size_t(k)], oy[size_t(k)]});
        return out;
    }
};

TEST_F(Contours, RegularGridTriangulationAndFactors) {
    SurfaceMesh &m = load({0, 1, 2, 3, 4, 5, 6, 7, 8}, 3, 3);
    EXPECT_EQ(Gfx[0].grid_mode, 0);
    ASSERT_EQ(m.nb_triangles, 8);
    EXPECT_EQ(m.nb_points, 9);
    const int32_t t0[3] = {3, 6, 4}, n0[3] = {1, 5, -1}, t1[3] = {7, 4, 6}, n1[3] = {0, -1, 2};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(m.triangles[k], t0[k]);
        EXPECT_EQ(m.neighbours[k], n0[k]);
        EXPECT_EQ(m.triangles[3 + k], t1[k]);
        EXPECT_EQ(m.neighbours[3 + k], n1[k]);
    }
    // Every neighbour relation goes both ways and shares two vertices.
    for (int t = 0; t < m.nb_triangles; ++t)
        for (int k = 0; k < 3; ++k) {
            int u = m.neighbours[3 * t + k];
            if (u < 0) continue;
            int back = 0, shared = 0;
            for (int e = 0; e < 3; ++e) {
                back += m.neighbours[3 * u + e] == t;
                for (int f = 0; f < 3; ++f) shared += m.triangles[3 * u + e] == m.triangles[3 * t + f];
            }
            EXPECT_EQ(back, 1) << t << " " << u;
            EXPECT_EQ(shared, 2) << t << " " << u;
        }
    EXPECT_EQ(m.marks[0], 0);
    EXPECT_EQ(m.marks[1], 0);
    EXPECT_EQ(m.nb_outline, 5);
    EXPECT_EQ(m.x[1], 0.5f);   // row 0 is the top: y = 1
    EXPECT_EQ(m.y[1], 1.0f);
    EXPECT_EQ(m.y[7], 0.0f);
    EXPECT_FLOAT_EQ(m.smoothing_factor, 0.95f * 0.95f);
    EXPECT_EQ(m.x_scale, 1.0f);
    EXPECT_EQ(m.z_min, 0.0f);
    EXPECT_EQ(m.z_max, 8.0f);

    struct {
        float x0, x1, y0, y1, aspect;
    } extents[] = {{0, 100, 0, 5, 10.0f}, {0, 5, 0, 100, 0.1f}, {0, 50, 0, 10, 1.0f}, {0, 1, 0, 1, 1.0f}};
    for (auto &e : extents) {
        float *g = static_cast<float *>(std::calloc(4, sizeof(float)));
        read_cont_from_net(&g, 2, 2, PLOT_MISSING, e.x0, e.x1, e.y0, e.y1);
        std::free(g);
        EXPECT_EQ(Tria[0].aspect_factor, e.aspect) << e.x1 << " x " << e.y1;
    }
}

// A field with holes: a ring of missing cells, a missing corner, missing cells where a
// level runs, a NaN and an infinity. The grid stays regular; every traced point lies on
// its level by the grid's linear interpolation, no segment enters a triangle with a
// missing corner, and every valid triangle that the level crosses holds its segment.
TEST_F(Contours, GridWithMissingCellsIsTracedInsideItsData) {
    const int nx = 41, ny = 33;
    const float hole = -9999.0f;
    std::vector<float> grid(size_t(nx) * ny);
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c) {
            double x = c / double(nx - 1), y = (ny - 1 - r) / double(ny - 1);
            grid[size_t(r) * nx + c] = float(3.0 * std::sin(4.0 * x) * std::cos(3.0 * y) + 2.0 * x);
        }
    auto at = [&](int r, int c) -> float & { return grid[size_t(r) * nx + c]; };
    const float levels[] = {0.5f, 1.0f, 2.25f, 3.0f};
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c) {
            double d = std::hypot(c - 25.0, r - 14.0);
            if (d >= 6.0 && d < 7.5) at(r, c) = hole;   // the ring
            if (r < 5 && c < 6) at(r, c) = hole;         // the top-left corner
            // Cells next to where the level 1 runs, in the lower rows.
            if (r > 24 && r % 2 == 0 && std::fabs(at(r, c) - 1.0f) < 0.12f) at(r, c) = hole;
        }
    at(20, 3) = std::nanf("");
    at(10, 38) = HUGE_VALF;
    at(30, 30) = 2.25f;  // values exactly on a level beside a hole
    at(30, 31) = hole;
    SurfaceMesh &m = load(grid, nx, ny, hole);
    ASSERT_EQ(Gfx[0].grid_mode, 2);
    ASSERT_EQ(m.nb_points, nx * ny);
    ASSERT_EQ(m.nb_triangles, 2 * (nx - 1) * (ny - 1));

    auto missing = [&](int r, int c) {
        float v = at(r, c);
        return v == hole || !std::isfinite(v);
    };
    // The grid's linear interpolation on the triangle of cell (r, c) holding (fx, fy)
    // (fractions from its top-left corner); NaN when a corner is missing.
    auto interpolate = [&](int r, int c, double fx, double fy, bool upper) {
        if (upper) {  // top left, bottom left, top right
            if (missing(r, c) || missing(r + 1, c) || missing(r, c + 1)) return std::nan("");
            return at(r, c) + fx * (at(r, c + 1) - at(r, c)) + fy * (at(r + 1, c) - at(r, c));
        }
        if (missing(r + 1, c + 1) || missing(r, c + 1) || missing(r + 1, c)) return std::nan("");
        return at(r + 1, c + 1) + (1 - fx) * (at(r + 1, c) - at(r + 1, c + 1)) +
               (1 - fy) * (at(r, c + 1) - at(r + 1, c + 1));
    };
    // The least distance from the level of any triangle with valid corners holding p.
    auto off_level = [&](double px, double py, double level) {
        double gx = px * (nx - 1), gy = (1.0 - py) * (ny - 1), best = 1e30;
        for (int r = int(gy) - 1; r <= int(gy) + 1; ++r)
            for (int c = int(gx) - 1; c <= int(gx) + 1; ++c) {
                if (r < 0 || c < 0 || r >= ny - 1 || c >= nx - 1) continue;
                double fx = gx - c, fy = gy - r;
                const double e = 1e-5;
                if (fx < -e || fy < -e || fx > 1 + e || fy > 1 + e) continue;
                for (bool upper : {true, false}) {
                    if (upper ? fx + fy > 1 + e : fx + fy < 1 - e) continue;
                    double v = interpolate(r, c, fx, fy, upper);
                    if (!std::isnan(v)) best = std::min(best, std::fabs(v - level));
                }
            }
        return best;
    };
    int pieces = 0;
    for (float level : levels) {
        SCOPED_TRACE(level);
        Gfx[0].value_min = m.z_min;
        Gfx[0].value_max = m.z_max;
        computecontours(&m, level, level, 1.0f);
        ASSERT_GT(m.nb_contour_points, 0);
        std::vector<std::pair<Pt, Pt>> segments;
        for (int k = 0; k < m.nb_contour_points; ++k) {
            float x = m.contour_x[k], y = m.contour_y[k];
            if (x == SEPARATOR) {
                ++pieces;
                continue;
            }
            ASSERT_LE(off_level(x, y, level), 1e-4) << x << "," << y;
            if (k + 1 < m.nb_contour_points && m.contour_x[k + 1] != SEPARATOR) {
                Pt a{x, y}, b{m.contour_x[k + 1], m.contour_y[k + 1]};
                // The segment's middle lies in a valid triangle, on the level.
                ASSERT_LE(off_level((a.x + b.x) / 2, (a.y + b.y) / 2, level), 1e-4)
                    << a.x << "," << a.y << " - " << b.x << "," << b.y;
                segments.push_back({a, b});
            }
        }
        // Every valid triangle strictly crossed by the level holds its segment.
        auto near = [](Pt p, Pt q) { return std::hypot(p.x - q.x, p.y - q.y) < 1e-5; };
        for (int r = 0; r < ny - 1; ++r)
            for (int c = 0; c < nx - 1; ++c)
                for (bool upper : {true, false}) {
                    int corner[3][2] = {{r, c}, {r + 1, c}, {r, c + 1}};
                    if (!upper) corner[0][0] = r + 1, corner[0][1] = c + 1;
                    bool valid = true, above = false, below = false;
                    for (auto &q : corner) {
                        if (missing(q[0], q[1])) valid = false;
                        else if (at(q[0], q[1]) > level) above = true;
                        else if (at(q[0], q[1]) < level) below = true;
                        else valid = false;  // a corner on the level: checked above
                    }
                    if (!valid || !above || !below) continue;
                    std::vector<Pt> cross;
                    for (int e = 0; e < 3; ++e) {
                        auto &p = corner[e], &q = corner[(e + 1) % 3];
                        double zp = at(p[0], p[1]), zq = at(q[0], q[1]);
                        if ((zp - level) * (zq - level) >= 0) continue;
                        double w = (level - zp) / (zq - zp);
                        double cx = p[1] + w * (q[1] - p[1]), cy = p[0] + w * (q[0] - p[0]);
                        cross.push_back({cx / (nx - 1), 1.0 - cy / (ny - 1)});
                    }
                    ASSERT_EQ(cross.size(), 2u);
                    bool found = false;
                    for (auto &s : segments)
                        found = found || (near(s.first, cross[0]) && near(s.second, cross[1])) ||
                                (near(s.first, cross[1]) && near(s.second, cross[0]));
                    ASSERT_TRUE(found) << "cell " << r << "," << c << (upper ? " upper" : " lower");
                }
        std::free(m.contour_x);
        std::free(m.contour_y);
        std::free(m.labels);
        m.contour_x = m.contour_y = nullptr;
        m.labels = nullptr;
    }
    EXPECT_GT(pieces, 8);  // the holes cut the lines into pieces
    // A grid with every cell missing traces nothing.
    SurfaceMesh &e = load(std::vector<float>(12, hole), 4, 3, hole);
    computecontours(&e, 0.0f, 1.0f, 0.5f);
    EXPECT_EQ(e.nb_contour_points, 0);
}

TEST_F(Contours, ShrinkKeepsOneFactorOnBothAxes) {
    struct {
        int nx, ny, nx2, ny2;
    } rows[] = {{1000, 600, 1000, 600}, {1000, 601, 999, 600}, {2000, 2000, 774, 774}, {3000, 10, 3000, 10}};
    for (auto &r : rows) {
        size_t cells = size_t(r.nx) * size_t(r.ny);
        float *g = static_cast<float *>(std::malloc(cells * sizeof(float)));
        for (size_t k = 0; k < cells; ++k) g[k] = float(k % size_t(r.nx)) + 10000.0f * float(k / size_t(r.nx));
        int nx = r.nx, ny = r.ny;
        float *before = g;
        shrinkImage(&g, &nx, &ny);
        EXPECT_EQ(nx, r.nx2);
        EXPECT_EQ(ny, r.ny2);
        if (r.nx != r.nx2) {
            EXPECT_NE(g, before);
            // Output cell (i, j) holds input (floor(i * ny / ny'), floor(j * nx / nx')).
            for (int i : {0, 1, ny / 2, ny - 1})
                for (int j : {0, 1, nx / 2, nx - 1}) {
                    int si = int(std::floor(float(i) * (float(r.ny) / float(ny))));
                    int sj = int(std::floor(float(j) * (float(r.nx) / float(nx))));
                    EXPECT_EQ(g[size_t(i) * size_t(nx) + size_t(j)], float(sj) + 10000.0f * float(si)) << i << "," << j;
                }
        }
        std::free(g);
    }
}

TEST_F(Contours, ClosedRingAroundAPeak) {
    load({0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0}, 4, 4);
    std::vector<Pt> got = trace(0.5);
    const double s = 1.0 / 6, t = 1.0 / 3, h = 0.5, u = 2.0 / 3, f = 5.0 / 6;
    const Pt want[15] = {{s, s}, {t, s}, {h, s}, {u, s}, {f, t}, {f, h}, {f, u}, {f, f},
                         {u, f}, {h, f}, {t, f}, {s, u}, {s, h}, {s, t}, {s, s}};
    ASSERT_EQ(got.size(), 16u);
    for (int k = 0; k < 15; ++k) {
        EXPECT_NEAR(got[size_t(k)].x, want[k].x, 1e-6) << k;
        EXPECT_NEAR(got[size_t(k)].y, want[k].y, 1e-6) << k;
    }
    EXPECT_LT(got[15].x, 0);
}

TEST_F(Contours, RampThroughCellsAndThroughGridPoints) {
    std::vector<float> ramp;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) ramp.push_back(float(c));
    load(ramp, 4, 4);
    std::vector<Pt> mid = trace(1.5);
    ASSERT_EQ(mid.size(), 8u);
    for (int k = 0; k < 7; ++k) {
        EXPECT_NEAR(mid[size_t(k)].x, 0.5, 1e-6) << k;
        EXPECT_NEAR(mid[size_t(k)].y, 1.0 - k / 6.0, 1e-6) << k;
    }
    EXPECT_LT(mid[7].x, 0);
    // Through the grid points of column 1: each edge lying on the level once.
    std::vector<Pt> on = trace(1.0);
    ASSERT_EQ(on.size(), 5u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(on[size_t(k)].x, 1.0 / 3, 1e-6) << k;
        EXPECT_NEAR(on[size_t(k)].y, k / 3.0, 1e-6) << k;
    }
    EXPECT_LT(on[4].x, 0);
}

// Every traced point is the crossing of an edge whose ends lie strictly on both sides of
// the level, and every such edge is crossed once (a closed piece repeats its first point).
TEST_F(Contours, TracedPointsAreTheEdgeCrossings) {
    const int nx = 31, ny = 23;
    std::vector<float> grid;
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c) {
            double x = c / double(nx - 1), y = r / double(ny - 1);
            grid.push_back(float(std::sin(6.1 * x) * std::cos(4.3 * y) + 0.4 * x - 0.2 * y));
        }
    SurfaceMesh &m = load(grid, nx, ny);
    for (double level : {-0.613, -0.2, 0.0137, 0.35, 0.91}) {
        std::set<std::pair<int, int>> edges;
        std::vector<Pt> want;
        for (int t = 0; t < m.nb_triangles; ++t)
            for (int k = 0; k < 3; ++k) {
                int a = m.triangles[3 * t + k], b = m.triangles[3 * t + (k + 1) % 3];
                if ((m.z[a] - level) * (m.z[b] - level) >= 0) continue;
                if (!edges.insert({std::min(a, b), std::max(a, b)}).second) continue;
                double w = (level - m.z[a]) / (double(m.z[b]) - m.z[a]);
                want.push_back({m.x[a] + w * (m.x[b] - m.x[a]), m.y[a] + w * (m.y[b] - m.y[a])});
            }
        std::vector<Pt> got = trace(level), points;
        size_t start = 0;
        for (size_t k = 0; k < got.size(); ++k) {
            if (got[k].x >= 0) continue;
            size_t end = k;
            bool closed = end - start > 2 && got[start].x == got[end - 1].x && got[start].y == got[end - 1].y;
            for (size_t j = start; j < end - (closed ? 1 : 0); ++j) points.push_back(got[j]);
            start = k + 1;
        }
        EXPECT_EQ(start, got.size()) << "the last piece ends with a separator";
        ASSERT_EQ(points.size(), want.size()) << level;
        std::vector<bool> used(points.size(), false);
        for (const Pt &p : want) {
            bool found = false;
            for (size_t j = 0; j < points.size() && !found; ++j)
                if (!used[j] && std::fabs(points[j].x - p.x) < 2e-6 && std::fabs(points[j].y - p.y) < 2e-6)
                    used[j] = found = true;
            EXPECT_TRUE(found) << level << " (" << p.x << ", " << p.y << ")";
        }
    }
}

TEST_F(Contours, LevelsLabelsAndSeparators) {
    std::vector<float> ramp;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) ramp.push_back(float(c) * 10.0f);
    SurfaceMesh &m = load(ramp, 4, 4);
    Gfx[0].value_min = 0;
    Gfx[0].value_max = 3;  // levels are given in 0..3 and mapped onto 0..30
    computecontours(&m, 0.5f, 1.5f, 1.0f);
    ASSERT_EQ(m.nb_labels, 2);
    ASSERT_EQ(m.nb_contour_points, 16);
    EXPECT_EQ(m.labels[0].first_point, 0);
    EXPECT_EQ(m.labels[0].last_point, 7);
    EXPECT_EQ(m.labels[1].first_point, 8);
    EXPECT_EQ(m.labels[1].last_point, 15);
    EXPECT_STREQ(m.labels[0].text, "0.5");
    EXPECT_STREQ(m.labels[1].text, "1.5");
    EXPECT_EQ(m.contour_x[7], SEPARATOR);
    EXPECT_EQ(m.contour_y[7], SEPARATOR);
    EXPECT_NEAR(m.contour_x[0], 1.0 / 6, 1e-6);   // 0.5 of 0..3 is 5 of 0..30
    EXPECT_NEAR(m.contour_x[8], 0.5, 1e-6);

    // The window's label format, cut to 11 characters; an unusable one falls back.
    // Room for the longer text written into it below.
    char *format = static_cast<char *>(std::malloc(16));
    std::strcpy(format, "%.9f");
    std::free(GRWIN->contourLabelFormat);
    GRWIN->contourLabelFormat = format;
    computecontours(&m, 1.0f / 3, 1.0f / 3, 1.0f);
    ASSERT_EQ(m.nb_labels, 1);
    EXPECT_STREQ(m.labels[0].text, "0.333333343");
    std::strcpy(format, "level");
    computecontours(&m, 1.5f, 1.5f, 1.0f);
    EXPECT_STREQ(m.labels[0].text, "1.5");

    computecontours(&m, 2.0f, 1.0f, 1.0f);  // first level above the last
    EXPECT_EQ(m.nb_contour_points, 0);
    EXPECT_EQ(m.nb_labels, 0);
    computecontours(&m, 0.5f, 2.5f, 0.0f);  // no step: the first level only
    EXPECT_EQ(m.nb_labels, 1);
    EXPECT_EQ(m.nb_contour_points, 8);
    computecontours(&m, 0.5f, 2.5f, -1.0f);
    EXPECT_EQ(m.nb_labels, 1);
}

// A level that is no finite number traces nothing, first, last or alone, and the finite
// levels of the same call are traced as without it.
TEST_F(Contours, NonFiniteLevelsTraceNothing) {
    std::vector<float> ramp;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) ramp.push_back(float(c));
    SurfaceMesh &m = load(ramp, 4, 4);
    for (float level : {HUGE_VALF, -HUGE_VALF, NAN}) {
        SCOPED_TRACE(level);
        for (bool mapped : {false, true}) {
            Gfx[0].value_min = 0.0f;
            Gfx[0].value_max = mapped ? 3.0f : 0.0f;  // 0..3 onto the data's 0..3, or as given
            computecontours(&m, level, level, 1.0f);
            EXPECT_EQ(m.nb_contour_points, 0);
            EXPECT_EQ(m.nb_labels, 0);
            // From -inf the levels never move: nothing; up to +inf they stop where the
            // step no longer moves them, the finite ones traced.
            computecontours(&m, level, 1.5f, 1.0f);
            EXPECT_EQ(m.nb_contour_points, 0);
            computecontours(&m, 1.5f, HUGE_VALF, 1e38f);
            EXPECT_EQ(m.nb_labels, 1);
            EXPECT_EQ(m.nb_contour_points, 8);
        }
        EXPECT_TRUE(trace(double(level)).empty());
    }
}

// The one-pass tracing takes the regular triangulation's corners and neighbours from the
// grid's layout instead of the arrays: on a grid of unequal sides with holes, with levels
// through grid points and between them, each level's entries are those contour3 traces
// from the arrays, bit for bit.
TEST_F(Contours, OnePassTracingEqualsTracingFromTheArrays) {
    const int nx = 9, ny = 6;
    std::vector<float> grid;
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c) grid.push_back(float((r * 7 + c * 3) % 11) + (r == c ? 0.5f : 0.0f));
    grid[0] = PLOT_MISSING;
    grid[2 * nx + 4] = PLOT_MISSING;
    grid[size_t(nx * ny - 1)] = NAN;
    SurfaceMesh &m = load(grid, nx, ny);
    ASSERT_EQ(Gfx[0].grid_mode, 2);
    ASSERT_EQ(m.nb_triangles, 2 * (nx - 1) * (ny - 1));
    Gfx[0].value_min = Gfx[0].value_max = 0.0f;  // levels in data units
    const std::vector<float> levels = {0.5f, 2.0f, 3.0f, 4.25f, 5.0f, 7.0f, 9.5f};
    std::vector<std::vector<Pt>> traced(levels.size());
    trace_levels(&m, levels.data(), int(levels.size()), [&](int k, const float *x, const float *y, int n) {
        for (int i = 0; i < n; ++i) traced[size_t(k)].push_back({x[i], y[i]});
        return true;
    });
    size_t points = 0;
    for (size_t k = 0; k < levels.size(); ++k) {
        SCOPED_TRACE(levels[k]);
        const std::vector<Pt> want = trace(levels[k]);
        ASSERT_EQ(traced[k].size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(float(traced[k][i].x), float(want[i].x)) << i;
            EXPECT_EQ(float(traced[k][i].y), float(want[i].y)) << i;
        }
        points += want.size();
    }
    EXPECT_GT(points, 40u);
}

// A line across a wide grid is kept whole however far it runs each way from where its
// trace starts: a dip at column 700 makes the first crossed triangle lie there, so the
// trace runs 700 cells one way and 400 the other. The one-pass tracing of the same grid,
// with holes in a row's last cells and levels on grid values, equals contour3's.
TEST_F(Contours, LongLinesAcrossAWideGridStayWhole) {
    const int nx = 1101, ny = 3;
    std::vector<float> grid;
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c) grid.push_back(r == 0 || (r == 1 && std::abs(c - 700) < 4) ? 1.0f : 0.0f);
    SurfaceMesh &m = load(grid, nx, ny);
    long crossed = 0;
    std::set<std::pair<int, int>> edges;
    for (int t = 0; t < m.nb_triangles; ++t)
        for (int k = 0; k < 3; ++k) {
            int a = m.triangles[3 * t + k], b = m.triangles[3 * t + (k + 1) % 3];
            if ((m.z[a] - 0.5) * (m.z[b] - 0.5) < 0 && edges.insert({std::min(a, b), std::max(a, b)}).second)
                ++crossed;
        }
    std::vector<Pt> got = trace(0.5);
    ASSERT_EQ(long(got.size()), crossed + 1) << "one open piece through every crossed edge";
    EXPECT_LT(got.back().x, 0);
    EXPECT_EQ(std::min(got.front().x, got[got.size() - 2].x), 0.0);
    EXPECT_EQ(std::max(got.front().x, got[got.size() - 2].x), 1.0);
    for (size_t k = 1; k + 1 < got.size(); ++k) {
        EXPECT_LE(std::fabs(got[k].x - got[k - 1].x), 1.0 / (nx - 1) + 1e-6) << k;
        EXPECT_LE(std::fabs(got[k].y - got[k - 1].y), 1.0 / (ny - 1) + 1e-6) << k;
    }

    grid[size_t(nx) - 2] = PLOT_MISSING;
    grid[size_t(2 * nx) + 1097] = NAN;
    grid[size_t(nx) + 5] = PLOT_MISSING;
    SurfaceMesh &holed = load(grid, nx, ny);
    Gfx[0].value_min = Gfx[0].value_max = 0.0f;  // levels in data units
    const std::vector<float> levels = {0.5f, 0.0f, 1.0f, 0.25f};
    std::vector<std::vector<Pt>> traced(levels.size());
    trace_levels(&holed, levels.data(), int(levels.size()), [&](int k, const float *x, const float *y, int n) {
        for (int i = 0; i < n; ++i) traced[size_t(k)].push_back({x[i], y[i]});
        return true;
    });
    for (size_t k = 0; k < levels.size(); ++k) {
        SCOPED_TRACE(levels[k]);
        const std::vector<Pt> want = trace(levels[k]);
        EXPECT_GT(want.size(), 1000u);
        ASSERT_EQ(traced[k].size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(float(traced[k][i].x), float(want[i].x)) << i;
            ASSERT_EQ(float(traced[k][i].y), float(want[i].y)) << i;
        }
    }
}

// Only the caller's missing value (and what is no finite number) marks a hole: a real
// -8421 beside a -9999 hole is traced like any other value.
TEST_F(Contours, OnlyTheCallersMissingValueMarksAHole) {
    const int nx = 6, ny = 5;
    std::vector<float> grid;
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c) grid.push_back(c == 2 ? -8421.0f : -8424.0f + float(c));
    grid[size_t(nx) * 4 + 5] = -9999.0f;
    SurfaceMesh &m = load(grid, nx, ny, -9999.0f);
    EXPECT_EQ(m.z_min, -8424.0f);
    EXPECT_EQ(m.z_max, -8419.0f);
    EXPECT_EQ(m.z[2], -8421.0f);
    EXPECT_TRUE(std::isnan(m.z[size_t(nx) * 4 + 5]));
    // Columns hold -8424, -8423, -8421, -8421, -8420, -8419: each level crosses one
    // column of cells, at a fraction of it.
    const struct {
        double level, column;
    } cases[] = {{-8421.5, 1.75}, {-8420.5, 3.5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.level);
        // A point on each row and on each cell's diagonal, then the separator.
        std::vector<Pt> line = trace(c.level);
        ASSERT_EQ(line.size(), size_t(2 * ny));
        EXPECT_LT(line.back().x, 0);
        for (size_t k = 0; k + 1 < line.size(); ++k)
            EXPECT_NEAR(line[k].x, c.column / (nx - 1), 1e-6) << k;
    }
}

TEST_F(Contours, LabelIndexesStopAt32767) {
    // Stripes crossing every cell: each level alone passes 32,767 points.
    const int nx = 200, ny = 200;
    std::vector<float> grid;
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c) grid.push_back(float(c % 2));
    SurfaceMesh &m = load(grid, nx, ny);
    Gfx[0].value_min = 0;
    Gfx[0].value_max = 1;
    computecontours(&m, 0.1f, 0.9f, 0.2f);
    ASSERT_EQ(m.nb_labels, 5);
    EXPECT_GT(m.nb_contour_points, 32767);
    for (int k = 0; k < m.nb_labels; ++k) {
        EXPECT_GE(m.labels[k].first_point, 0) << k;
        EXPECT_LE(m.labels[k].first_point, m.labels[k].last_point) << k;
    }
    EXPECT_EQ(m.labels[m.nb_labels - 1].last_point, 32767);
}

TEST_F(Contours, AutomaticRangeFromTheHistogram) {
    double lo = 0, hi = 0;
    std::vector<uint8_t> zeros(100, 0);
    anal_hist_sizCMG(21, 100, zeros.data(), &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 255);
    std::vector<float> same(50, 5.7f);
    anal_hist_sizCMG(5, 50, same.data(), &lo, &hi);
    EXPECT_EQ(lo, 5);
    EXPECT_EQ(hi, 5);
    int16_t none = 0;
    anal_hist_sizCMG(22, 0, &none, &lo, &hi);
    EXPECT_EQ(lo, -32767);
    EXPECT_EQ(hi, 32767);
    anal_hist_sizCMG(23, 0, &none, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 65535);
    anal_hist_sizCMG(5, 0, same.data(), &lo, &hi);
    EXPECT_EQ(lo, -DBL_MAX);
    EXPECT_EQ(hi, -DBL_MAX);
    anal_hist_sizCMG(99, 50, same.data(), &lo, &hi);
    EXPECT_EQ(lo, DBL_MAX);
    EXPECT_EQ(hi, -DBL_MAX);

    // Values 0..32767 once each (scale 1: a bin is a value), -8421 left out of floats.
    std::vector<int16_t> ramp;
    for (int v = 0; v <= 32767; ++v) ramp.push_back(int16_t(v));
    anal_hist_sizCMG(22, int(ramp.size()), ramp.data(), &lo, &hi);
    // 1 % and 98 % of the counted bins 1..32767.
    EXPECT_NEAR(lo, 328, 1.0);
    EXPECT_NEAR(hi, 32112, 1.0);
    // A value above the 98 % point holding more than 4 % of the values becomes the top.
    std::vector<int16_t> heavy = ramp;
    heavy.insert(heavy.end(), 2000, int16_t(32500));
    anal_hist_sizCMG(22, int(heavy.size()), heavy.data(), &lo, &hi);
    EXPECT_NEAR(hi, 32500, 1e-9);
    // ... and one below the 1 % point the bottom.
    std::vector<int16_t> low = ramp;
    low.insert(low.end(), 2000, int16_t(100));
    anal_hist_sizCMG(22, int(low.size()), low.data(), &lo, &hi);
    EXPECT_NEAR(lo, 100, 1e-9);

    std::vector<float> floats = {-8421.0f, 1.9f, 2.5f, 10.2f, NAN};
    anal_hist_sizCMG(5, int(floats.size()), floats.data(), &lo, &hi);
    EXPECT_GE(lo, 1.0);
    EXPECT_LE(hi, 10.0);
    // Infinite cells are left out as NaN is: the same range with either kind of hole.
    for (float hole : {NAN, HUGE_VALF, -HUGE_VALF}) {
        SCOPED_TRACE(hole);
        std::vector<float> field;
        for (int k = 0; k < 400; ++k) field.push_back(k % 7 == 0 ? hole : 230.0f + float(k % 50));
        anal_hist_sizCMG(5, int(field.size()), field.data(), &lo, &hi);
        EXPECT_GE(lo, 230.0);
        EXPECT_LE(hi, 279.0);
        EXPECT_LT(lo, hi);
    }
    std::vector<double> doubles = {3.9, 7.2};
    anal_hist_sizCMG(7, 2, doubles.data(), &lo, &hi);  // not binned: the extremes
    EXPECT_EQ(lo, 3);
    EXPECT_EQ(hi, 7);
}

TEST_F(Contours, ResamplingNearestAndOnTwoTriangles) {
    // 3 x 2 grid: value = 10 * row + column.
    const float M = PLOT_MISSING;
    auto grid = [](std::vector<float> v) {
        float *g = static_cast<float *>(std::malloc(v.size() * sizeof(float)));
        std::memcpy(g, v.data(), v.size() * sizeof(float));
        return g;
    };
    float *g = grid({0, 1, 2, 10, 11, 12});
    interparraybi(&g, 3, 2, 5, 3, 0, 0, 1, 1, M, 0);
    const float linear[15] = {0, 0.5f, 1, 1.5f, 2, 5, 5.5f, 6, 6.5f, 7, 10, 10.5f, 11, 11.5f, 12};
    for (int k = 0; k < 15; ++k) EXPECT_NEAR(g[k], linear[k], 1e-5) << k;
    std::free(g);
    g = grid({0, 1, 2, 10, 11, 12});
    interparraybi(&g, 3, 2, 5, 3, 0, 0, 1, 1, M, 1);
    const float nearest[15] = {0, 0, 1, 1, 2, 0, 0, 1, 1, 2, 10, 10, 11, 11, 12};
    for (int k = 0; k < 15; ++k) EXPECT_EQ(g[k], nearest[k]) << k;
    std::free(g);
    // A missing corner: the other diagonal where it can serve, else missing.
    g = grid({0, 1, M, 11});
    interparraybi(&g, 2, 2, 3, 3, 0, 0, 1, 1, M, 0);
    EXPECT_EQ(g[0], 0);
    EXPECT_NEAR(g[3 + 2], 6, 1e-5);  // middle row, right: between TR... on TL, TR, BR
    EXPECT_EQ(g[6], M);              // the missing corner itself
    std::free(g);
    EXPECT_EQ((MIN)(3, 1, 2), 1);
    EXPECT_EQ((MAX)(3, 1, 5), 5);
}
