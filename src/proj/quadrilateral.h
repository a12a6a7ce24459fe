// Point-in-quadrilateral tests on positions: a swath cell, a geolocation grid cell.
#pragma once

// Point (x, y) strictly inside the quadrilateral of corners (cx1, cy1) .. (cx4, cy4).
int is_quadri(double x, double y, double cy1, double cy2, double cy3, double cy4, double cx1,
              double cx2, double cx3, double cx4);
namespace gryvane {
// Point test of is_quadri with the box widened by `margin` and an edge accepting the point
// up to `tolerance` beyond it.
int quadrilateral_test(double x, double y, const double cy[4], const double cx[4], double margin,
                       double tolerance);
// The same once the point is known to lie in the (widened) box of the corners.
int quadrilateral_edges_test(double x, double y, const double cy[4], const double cx[4],
                             double tolerance);
}  // namespace gryvane
