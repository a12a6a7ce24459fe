// 3-D axes of a plot window: the X and Y axes along the cube edges that face the viewer,
// the vertical Z axis, with ticks, value labels, annotation lists, axis lines and titles.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/numeric.h"
#include "plot/plot.h"

using gryvane::float_to_int;

namespace {

// Draws the three axes of the current window's 3-D view straight onto the output device and
// returns 1, or 0 when there is no layout or no valid window. DrawGridAndAxis3D prepares the
// projection, picks the cube edges from tilt and azimuth, then draws Y, X and Z in that order.
// Axes3D turns an axis value into a cube coordinate and that into a pixel, and its seg and text
// pass the result to the device. Colour, line width and text size travel in the globals axisColor,
// axisLineFactor and magnify, so these are set before an axis is drawn.
constexpr double DEG = 3.141592653589793 / 180.0;

int to_int(double v) { return float_to_int<int>(v); }

struct Point {
    int col = 0, row = 0;
};

// Borrows the layout, view and surface for one drawing call and owns none of them. shift is the
// number of rows V.shift moves the picture; at() hands it on with the point to be projected.
struct Axes3D {
    PlotLayout *L;
    View3DRecord &V;
    const ComputedSurface &S;
    int shift;

    Point at(double x, double y, double z) const {
        Point p;
        proj_trd_wi(L, shift, x, y, z, &p.col, &p.row, &V);
        return p;
    }
    void seg(Point a, Point b) const {
        DeviceSegment s = {a.col, a.row, b.col, b.row};
        L->dev.segOp(L->dev.userState, 1, &s, axisLineFactor, 0, 0, axisColor, GRWIN->miter);
    }
    void text(Point p, const std::string &t, int anchor, double angle, double mx, double my) const {
        L->dev.textOp(L->dev.userState, p.col, p.row, t.c_str(), anchor, 0, angle, mx, my, axisColor);
    }
    // Maps the surface's X extent to -1..1: for an extent of 0 to 10, 0 gives -1, 5 gives 0 and 10
    // gives 1. An empty or reversed extent would divide by zero or flip the axis, so the value
    // then passes through unchanged.
    double cube_x(float v) const {
        float lo = S.extent[0], hi = S.extent[2];
        return hi > lo ? 2.0f * (v - lo) / (hi - lo) - 1.0f : v;
    }
    // Runs opposite to cube_x: for an extent of 0 to 10, 0 gives 1 and 10 gives -1.
    double cube_y(float v) const {
        float lo = S.extent[1], hi = S.extent[3];
        return hi > lo ? -2.0f * (v - lo) / (hi - lo) + 1.0f : v;
    }
    // Scales by the surface's own value range, not by the axis limits, so ticks line up with the
    // surface. For values 0 to 100 and a scale of 1, 0 gives -1, 50 gives -0.5 and 100 gives 0. A
    // flat surface has no range to divide by and gives 0.
    double cube_z(float v) const {
        return S.valueMax > S.valueMin ? (v - S.valueMin) * V.scale / (S.valueMax - S.valueMin) - 1.0f : 0.0;
    }
};

// Label angle: the axis's own rotation when it is a real one, else the fallback.
float label_angle(float rotation, float fallback) {
    // A rotation of 45 or -45 is kept; 0, 1 and 360 count as unset and take the fallback.
    float a = std::fabs(rotation);
    return a > 1.0f && a < 360.0f ? rotation : fallback;
}

// The title position moved past the labels by their anchor.
void title_offset(int anchor, bool isX, int n, double theta, const OutputDevice &d, float m,
                  int *row, int *col) {
    // The label's length is split by its angle into a part along the rows and a part along the
    // columns. For anchor 6, 5 characters of width 8 and unit magnification, angle 0 moves the
    // title 40 columns left and no rows, while anchor 3 at angle 0 moves it two character heights
    // down.
    const double s = std::fabs(std::sin(theta * DEG)), c = std::fabs(std::cos(theta * DEG));
    const double ch = d.axisCharHeight, cw = d.axisCharWidth, mx = my_magnify_x, my = my_magnify_y;
    double r = *row, k = *col;
    switch (anchor) {
    case 7: r = r - 2 * ch - s * n * cw * m * mx; break;
    case 3: r = r + 2 * ch + s * 2 * n * cw * m * mx; break;
    case 6:
        r = r - s * n * ch * m * my;
        k = k - c * n * cw * m * mx;
        break;
    case 8:
        r = r - 2 * ch - s * n * cw * m * my;
        k = k + c * n * cw * m * mx;
        break;
    case 4:
        r = r + ch + (isX ? c : s) * n * ch * m * my;
        k = k - (isX ? s : c) * n * cw * m * mx;
        break;
    case 2:
        r = r + 2 * ch + (isX ? c : s) * n * ch * m * my;
        k = k + (isX ? s : c) * n * cw * m * mx;
        break;
    default: break;
    }
    *row = to_int(r);
    *col = to_int(k);
}

}  // namespace

int DrawGridAndAxis3D(PlotLayout *L) {
    if (!L || windownum < 0 || windownum >= PLOT_WINDOWS) return 0;
    PlotWindowRecord &W = *GRWIN;
    View3DRecord &V = VIEW3D[windownum];
    const ComputedSurface &S = RealComputedSurface[windownum];
    const OutputDevice &d = L->dev;
    V.imageWidth = L->right - L->left;
    V.imageHeight = L->bottom - L->top;
    // The image size has to be in V before proj_persp3D gets it, and the projections below work
    // from the same V.
    proj_persp3D(V.azimuth, V.tilt, &V);
    int c, rs, r0;
    // The origin is projected with and without V.shift; the difference of the two rows is the
    // shift Axes3D needs. The column is not used.
    proj_trd(0, 0, V.shift, &c, &rs, &V);
    proj_trd(0, 0, 0, &c, &r0, &V);
    const Axes3D A{L, V, S, rs - r0};

    // Type 1 is the value Plot_logarX stores; such an axis takes its range from the separate ax
    // limits of the layout.
    float ylo = W.axis[1].type == 1 ? L->axYLow : L->yLow, yhi = W.axis[1].type == 1 ? L->axYHigh : L->yHigh;
    float xlo = W.axis[0].type == 1 ? L->axXLow : L->xLow, xhi = W.axis[0].type == 1 ? L->axXHigh : L->xHigh;
    float zlo = W.limits[2], zhi = W.limits[5];
    // Equal or reversed Z limits mean no usable range, so the range of the surface values stands
    // in. Writing the test as a negation also catches NaN.
    if (!(zhi > zlo)) {
        zlo = S.valueMin;
        zhi = S.valueMax;
    }
    const float tilt = V.tilt, az = V.azimuth;
    // Height of the cube face that carries the X and Y axes: a tilt of -30 with scale 1 picks the
    // upper face at 0, a tilt of 30 the lower one at -1.
    const double z0 = (tilt > -90 && tilt < 0) || (tilt > 90 && tilt < 180) ? V.scale - 1.0 : -1.0;
    // The Y axis runs along x = xe and the X axis along y = ye. An azimuth of 30 gives 1 and 1, an
    // azimuth of -120 gives -1 and -1.
    const double xe = az < 0 ? -1.0 : 1.0;
    const double ye = az < -90 || az > 90 ? -1.0 : 1.0;

    // Edge angles on the screen (rows grow downwards).
    double aY = 0, aX = 0;
    {
        int ca, ra, cb, rb;
        proj_trd(xe, -1, z0, &ca, &ra, &V);
        proj_trd(xe, 1, z0, &cb, &rb, &V);
        // The minus sign turns downward rows into an upward angle: from column 100, row 300 to
        // column 200, row 200 the result is 45 degrees. A vertical edge would divide by zero and
        // keeps the angle 0.
        if (ca != cb) aY = std::atan(-double(ra - rb) / double(ca - cb)) / DEG;
        proj_trd(-1, ye, z0, &ca, &ra, &V);
        proj_trd(1, ye, z0, &cb, &rb, &V);
        if (ca != cb) aX = -(std::atan(double(rb - ra) / double(cb - ca)) / DEG);
    }
    // Both axes share the slope of the flatter edge for their labels, unless a rotation of their
    // own is set.
    const double autoAngle = std::fabs(aX) < std::fabs(aY) ? aX : aY;
    const float yLabelAngle = label_angle(W.axis[1].labelAngle, float(autoAngle));
    const float xLabelAngle = label_angle(W.axis[0].labelAngle, float(autoAngle));
    const float zLabelAngle = label_angle(W.axis[2].labelAngle, 0.0f);

    // Stands for "no Y label yet". The Y axis is drawn first so that the X labels can be tested
    // against its last label.
    Point lastY{-999, -999};
    const float mx = my_magnify_x, my = my_magnify_y;

    // The X (0) or Y (1) axis.
    for (int axis : {1, 0}) {
        AxisRecord &R = W.axis[axis];
        if (R.noAxis) continue;
        const bool isY = axis == 1;
        auto point = [&](float v) { return isY ? A.at(xe, A.cube_y(v), z0) : A.at(A.cube_x(v), ye, z0); };
        Point mid = isY ? A.at(xe, 0, z0) : A.at(0, ye, z0);
        // The edge's midpoint decides the side: nearer the top of the plot, ticks, labels and
        // title go upwards, otherwise downwards.
        const bool upper = mid.row - L->top < L->bottom - mid.row;
        const int side = upper ? -1 : 1, titleAnchor = upper ? 7 : 3;
        const bool leftHalf = mid.col - L->left < L->right - mid.col;
        const double own = isY ? aY : aX, other = isY ? aX : aY;
        int labelAnchor;
        // The flatter of the two edges gets anchor 7 or 3, which title_offset moves by rows alone.
        // The steeper one gets an anchor that also leads the title sideways, to the left in the
        // left half and to the right in the other.
        if (std::fabs(other) >= std::fabs(own)) labelAnchor = upper ? 7 : 3;
        else if (leftHalf) labelAnchor = upper ? 6 : 4;
        else labelAnchor = upper ? 8 : 2;
        const float angle = isY ? yLabelAngle : xLabelAngle;
        const float lo = isY ? ylo : xlo, hi = isY ? yhi : xhi;
        axisLineFactor = R.thickness;
        axisColor = R.color;
        magnify = size_factor(W.textSize[isY ? 5 : 4]);
        const int tickLen = to_int(d.tickLengthY * my * 1.8);
        int exponent = 0, longest = 1;
        bool minor = false;
        char buf[WRITEVALUE_SIZE];
        auto tick_and_label = [&](float v, Point *labelAt) {
            Point P = point(v);
            // Ticks are vertical on the screen whatever the slope of the edge. With the point at
            // row 400, a tick of 9 and a character height of 12, a downward tick ends at 409 and
            // its label sits at 421; an upward one puts both at 391.
            Point end{P.col, P.row + side * tickLen};
            *labelAt = {P.col, end.row + (side == 1 ? d.axisCharHeight : 0)};
            return std::make_pair(P, end);
        };
        if (R.tickStep != 0.0f) {
            float step = 0.0f;
            int count = R.labelStep;
            // The labelled ticks below stand count * step apart. A count of 0 skips them but still
            // leaves the minor ticks.
            set_incr(R.type, lo, hi, R.tickStep, &step, &count);
            if (count != 0) {
                // stepGrid takes no arguments and continues from the last grid start, so the
                // labelled and the minor loop must run one after the other, each with its own
                // start call.
                float f0 = initGridLbl(lo, step, R.type, R.reference, count);
                int decimals = 2;
                define_labelsize(float(count) * step, f0, hi, &exponent, R.type, &decimals);
                // An annotation list replaces the numbered labels, though define_labelsize has
                // already set the exponent that the title uses.
                if (R.annotCount <= 0) {
                    for (float v = f0; axis_value_within(v, lo, hi); v = stepGrid()) {
                        Point label;
                        auto [P, end] = tick_and_label(v, &label);
                        if (R.noLabel == 0) {
                            WriteValue(buf, v, exponent, R.type, decimals, R.labelFormat);
                            // An X label is dropped when it is close to the last Y label in both
                            // column and row, which happens near the corner the two edges share.
                            // Its tick is still drawn.
                            bool crowded = !isY &&
                                           std::abs(label.col - lastY.col) < IDLDIST * magnify * mx &&
                                           std::abs(label.row - lastY.row) < IDLDIST * magnify * my;
                            if (!crowded) A.text(label, buf, labelAnchor, angle, magnify * mx, magnify * my);
                            longest = std::max(longest, int(std::strlen(buf)));
                        }
                        A.seg(P, end);
                        if (isY) lastY = label;
                    }
                }
            }
            for (float v = initGrid(lo, step, R.type, R.reference); axis_value_within(v, lo, hi);
                 v = stepGrid()) {
                Point P = point(v);
                A.seg(P, {P.col, to_int(P.row + side * my * d.tickLengthY)});
                minor = true;
            }
        }
        for (int k = 0; k < R.annotCount && R.annotAxis; ++k) {
            Point label;
            auto [P, end] = tick_and_label(R.annotAxis[k], &label);
            // Tick and text are independent: an entry may hide its tick and keep its label, and
            // noLabel drops the text but not the tick.
            if (!axis_annotation_hides_tick(R, k)) A.seg(P, end);
            if (R.noLabel != 0) continue;
            std::string t = axis_annotation_label(R, k);
            A.text(label, t, labelAnchor, angle, magnify * mx, magnify * my);
            longest = std::max(longest, int(t.size()));
        }
        // Without a frame the line appears once at least one minor tick was drawn, so an unframed
        // axis with a zero tick step has none.
        if (W.frame || minor) A.seg(point(lo), point(hi));
        std::string title = axis_title_text(isY ? W.yUnits : W.xUnits, exponent, R);
        if (blk_chain(title.c_str()) > 0) {
            // The title has to clear the labels, so its distance is measured at the label size;
            // the title's own size is set afterwards for drawing.
            magnify = size_factor(W.textSize[isY ? 5 : 4]);
            int row = mid.row + side * tickLen, col = mid.col;
            title_offset(labelAnchor, !isY, longest + 1, angle, d, magnify, &row, &col);
            magnify = size_factor(W.textSize[isY ? 2 : 1]);
            A.text({col, row}, plot_filtered_text(title.c_str()), titleAnchor, isY ? aY : aX,
                   magnify * mx, magnify * my);
        }
    }

    AxisRecord &Z = W.axis[2];
    if (!Z.noAxis) {
        axisLineFactor = Z.thickness;
        axisColor = Z.color;
        // Picks the vertical edge for the Z axis: an azimuth of 30 gives x = -1, y = 1, which is
        // the far end of the X axis edge.
        const double ex = az > -90 && az < 90 ? -1.0 : 1.0, ey = az < 0 ? -1.0 : 1.0;
        Point P0 = A.at(ex, ey, 0);
        // The Z axis points its ticks and labels outwards, towards the nearer side of the plot.
        const bool left = P0.col - L->left < L->right - P0.col;
        const int a = left ? -1 : 1, labelAnchor = left ? 5 : 1, titleAnchor = left ? 7 : 3;
        if (!left) X_pos[2] = 50.0f;
        magnify = size_factor(W.textSize[6]);
        // Keeps the label size for the title distance, as magnify is changed again for the title.
        const float zm = magnify;
        const int tickLen = to_int(d.tickLengthX * mx * 1.8);
        auto point = [&](float v) { return A.at(ex, ey, A.cube_z(v)); };
        int exponent = 0, longest = 1;
        bool minor = false;
        char buf[WRITEVALUE_SIZE];
        if (Z.tickStep != 0.0f) {
            float step = 0.0f;
            int count = Z.labelStep;
            set_incr(Z.type, zlo, zhi, Z.tickStep, &step, &count);
            if (count != 0) {
                float f0 = initGridLbl(zlo, step, Z.type, Z.reference, count);
                int decimals = 2;
                define_labelsize(float(count) * step, f0, zhi, &exponent, Z.type, &decimals);
                if (Z.annotCount <= 0)
                    for (float v = f0; axis_value_within(v, zlo, zhi); v = stepGrid()) {
                        Point P = point(v), end{P.col + a * tickLen, P.row};
                        if (Z.noLabel == 0) {
                            WriteValue(buf, v, exponent, Z.type, decimals, Z.labelFormat);
                            A.text({end.col + a * d.axisCharWidth, P.row}, buf, labelAnchor, zLabelAngle,
                                   magnify * mx, magnify * my);
                            longest = std::max(longest, int(std::strlen(buf)));
                        }
                        A.seg(P, end);
                    }
            }
            for (float v = initGrid(zlo, step, Z.type, Z.reference); axis_value_within(v, zlo, zhi);
                 v = stepGrid()) {
                Point P = point(v);
                A.seg(P, {to_int(P.col + a * mx * d.tickLengthX), P.row});
                minor = true;
            }
        }
        for (int k = 0; k < Z.annotCount && Z.annotAxis; ++k) {
            Point P = point(Z.annotAxis[k]), end{P.col + a * tickLen, P.row};
            if (!axis_annotation_hides_tick(Z, k)) A.seg(P, end);
            if (Z.noLabel != 0) continue;
            std::string t = axis_annotation_label(Z, k);
            A.text({end.col + a * d.axisCharWidth, P.row}, t, labelAnchor, zLabelAngle, magnify * mx,
                   magnify * my);
            longest = std::max(longest, int(t.size()));
        }
        if (W.frame || minor) A.seg(point(zlo), point(zhi));
        std::string title = axis_title_text(W.zUnits, exponent, Z);
        Point P = A.at(ex, ey, 0);
        // Leaves room for the tick and the longest label plus one character. At column 60 on the
        // left, a tick of 9 and 6 characters of width 8 give 60 - 9 - 56 = -5, which the next line
        // replaces by the border padding so the title stays in the window.
        int col = to_int(P.col + a * tickLen + a * (longest + 1) * d.axisCharWidth * zm * mx);
        if (col < 0) col = d.borderPad;
        if (blk_chain(title.c_str()) > 0) {
            magnify = size_factor(W.textSize[3]);
            A.text({col, P.row}, plot_filtered_text(title.c_str()), titleAnchor, 90.0, magnify * mx,
                   magnify * my);
        }
    }
    return 1;
}
