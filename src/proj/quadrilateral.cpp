/*
 * Decides whether a point lies in a four-cornered cell by following the ray from the mean of the
 * corners through the point to the edges. is_quadri calls the box test, which rejects distant
 * points cheaply before the edge test runs. The corners must follow one another around the figure,
 * since each is joined to the next.
 */
#include "proj/quadrilateral.h"

#include <algorithm>

int gryvane::quadrilateral_test(double x, double y, const double cy[4], const double cx[4],
                                double margin, double tolerance) {
    if (x < *std::min_element(cx, cx + 4) - margin || x > *std::max_element(cx, cx + 4) + margin ||
        y < *std::min_element(cy, cy + 4) - margin || y > *std::max_element(cy, cy + 4) + margin)
        return 0;
    return quadrilateral_edges_test(x, y, cy, cx, tolerance);
}

int gryvane::quadrilateral_edges_test(double x, double y, const double cy[4], const double cx[4],
                                      double tolerance) {
    const double ox = (cx[0] + cx[1] + cx[2] + cx[3]) * 0.25;
    const double oy = (cy[0] + cy[1] + cy[2] + cy[3]) * 0.25;
    const double dx = x - ox, dy = y - oy;
    // The centre itself has no ray to follow; it lies inside every convex figure.
    if (dx == 0 && dy == 0) return 1;
    for (int k = 0; k < 4; k++) {
        const double ax = cx[k], ay = cy[k], bx = cx[(k + 1) % 4], by = cy[(k + 1) % 4];
        // Position along the ray where it meets the edge's line, 1 being the point itself; 1e-20
        // keeps a parallel edge from dividing by zero.
        const double s = -((ay - by) * (ox - ax) + (bx - ax) * (oy - ay)) /
                         ((ay - by) * dx + (bx - ax) * dy + 1e-20);
        if (s + tolerance > 1) {
            const double t = -((ax - ox) * (oy - y) + (ay - oy) * dx) /
                             ((oy - y) * (bx - ax) - (ay - by) * dx + 1e-20);
            if (t >= 0 && t <= 1) return 1;
        }
        // The line is met before the point, so the point is outside: from centre (1, 1) towards
        // (3, 1), an edge at x = 2 gives s = 0.5.
        if (s >= 0 && s <= 1) return 0;
    }
    return 0;
}

int is_quadri(double x, double y, double cy1, double cy2, double cy3, double cy4, double cx1,
              double cx2, double cx3, double cx4) {
    const double cx[4] = {cx1, cx2, cx3, cx4}, cy[4] = {cy1, cy2, cy3, cy4};
    return gryvane::quadrilateral_test(x, y, cy, cx, 0, 0);
}
