// Extra axes: axis objects drawn along a side of the plotting area or between two points,
// with their own range, type, ticks, labels and title.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/numeric.h"
#include "plot/plot.h"

using gryvane::float_to_int;

// Draws an extra axis, either on a side of the plotting area or between two points. DrawExtraAxis
// settles the value range, places the line, derives a scale, then draws labels, ticks and title
// through the device's segOp and textOp. These globals carry its working state: rmin and rmax are
// the values at the two ends, mix and may the starting pixel, and the tmp_ variables the units per
// pixel. Each call overwrites them. Labels precede the title because their length and exponent
// affect it.
float rmin = 0.0f, rmax = 0.0f;
int mix = 0, may = 0;
float tmp_XUnitsPerPixel = 0.0f, tmp_YUnitsPerPixel = 0.0f;

namespace {

int to_int(double v) { return float_to_int<int>(v); }

// Justification of a label by its angle: the first bound not exceeded gives the code.
int by_angle(float a, const std::vector<std::pair<float, int>> &rows, int above) {
    for (const auto &r : rows)
        if (a <= r.first) return r.second;
    return above;
}

// Expects an angle from 0 up, so the caller first adds 360 to negative ones. At orientation 4, 30
// degrees passes the bound 25 and stops at 115, giving 5. In each table the code after the last
// bound equals that of the first row, because 350 and 10 degrees are nearly the same direction.
int label_justification(int orientation, float a) {
    switch (orientation) {
    case 4: return by_angle(a, {{25, 3}, {115, 5}, {165, 6}, {195, 7}, {255, 8}, {295, 1}, {335, 8}}, 3);
    case 1: return by_angle(a, {{25, 7}, {75, 8}, {115, 1}, {165, 8}, {195, 3}, {255, 4}, {295, 5}, {335, 6}}, 7);
    case 3: return by_angle(a, {{45, 5}, {80, 6}, {110, 7}, {170, 8}, {190, 1}, {250, 8}, {300, 3}}, 5);
    default: return by_angle(a, {{45, 1}, {80, 8}, {110, 3}, {170, 4}, {190, 5}, {250, 4}, {300, 7}}, 1);
    }
}

std::string filtered(const char *text) {
    size_t n = std::strlen(text);
    // The buffer is zero-filled with spare room beyond twice the input, as filtlen is given no
    // size.
    std::vector<char> out(2 * n + 512, '\0');
    filtlen(text, out.data());
    return out.data();
}

}  // namespace

void pad_extra_range() {
    // Widens the range by a twentieth at each end: 0 to 100 becomes -5 to 105. The margin is
    // signed, so a reversed range 100 to 0 grows to 105 and -5. Equal ends get half their
    // magnitude, at least 0.5: 4 and 4 become 2 and 6.
    double m = rmax != rmin ? (double(rmax) - rmin) / 20.0 : std::max(std::fabs(rmax * 0.5), 0.5);
    double l = rmin - m, h = rmax + m;
    test_flt(&l);
    test_flt(&h);
    rmin = float(l);
    rmax = float(h);
}

// Null arguments or an empty range draw nothing. Kinds 0, 1, 3 and 4 use the sides right, top,
// left and bottom; kind 2 uses the given points, which the others ignore.
void DrawExtraAxis(PlotLayout *L, AxisPatch *P, GraphicObject *O, int x1, int y1, int x2, int y2) {
    if (!L || !P || !O) return;
    const PlotWindowRecord &W = *GRWIN;
    const OutputDevice &d = L->dev;
    // A factor of zero or less counts as unset and becomes 1.
    const float a = P->tickFactor > 0.0f ? P->tickFactor : 1.0f;
    const float b = P->titleFactor > 0.0f ? P->titleFactor : 1.0f;
    const float angle = P->labelAngle < 0.0f ? P->labelAngle + 360.0f : P->labelAngle;
    const int kind = P->kind;
    int type = P->type;
    // 1. Range.
    float lo = P->low, hi = P->high;
    if (lo == 0.0f && hi == 0.0f) return;
    // Relative test for a range too narrow to scale. Both ends zero would give 0/0, which compares
    // false, so that case is tested separately ahead of it.
    auto tiny = [](float l, float h) { return std::fabs(l - h) / std::fabs(h) < 1e-6f; };
    // A side axis without a usable range borrows that of the plot's X or Y axis. Kind 2 has no
    // side to borrow from and ends at the next check.
    if (tiny(lo, hi) && kind != 2) {
        if (kind == 1 || kind == 4) {
            lo = L->axXLow;
            hi = L->axXHigh;
        } else {
            lo = L->axYLow;
            hi = L->axYHigh;
        }
    }
    if ((lo == 0.0f && hi == 0.0f) || tiny(lo, hi)) return;
    // 2. Type conversion.
    if (type == 1) {
        // Logarithms need positive limits: -5 to 1000 becomes 0.1 to 1000, hence -1 to 3. From
        // here on the range and the loop values are exponents.
        if (lo <= 0.0f) lo = 0.1f;
        if (hi <= 0.0f) hi = lo + 0.1f;
        lo = lo > 0.0f ? std::log10(lo) : 0.0f;
        hi = hi > 0.0f ? std::log10(hi) : 0.0f;
    }
    // The loops need ascending bounds, while rmin and rmax keep the direction in which the axis
    // runs.
    const float loopLo = std::min(lo, hi), loopHi = std::max(lo, hi);
    rmin = lo;
    rmax = hi;
    char *formula = P->formula;
    // For type 2 the ends are formula results, while the loops keep stepping through the original
    // values. If no limits can be found, the axis falls back to type 0 and the formula is no
    // longer applied.
    if (type == 2 && !plot_axis_limit(formula, lo, hi, &rmin, &rmax)) type = 0;
    // 3. Placement.
    int orientation = kind;
    int T = 0, style = 12;
    int sx = x1, sy = y1, ex = x2, ey = y2;  // axis start and end
    float reference = P->reference;
    if (kind == 2) {
        // The axis is snapped to its longer direction, keeping the first point's coordinate:
        // (10,10) to (200,40) becomes a horizontal line at y 10. Equal extents count as
        // horizontal. O->symbol chooses the side for labels.
        if (std::abs(x2 - x1) < std::abs(y2 - y1)) {
            orientation = O->symbol ? 0 : 3;
            ex = x1;
            T = int(0.9 * d.tickLengthX);
        } else {
            orientation = O->symbol ? 1 : 4;
            ey = y1;
            T = int(0.9 * d.tickLengthY);
        }
        T = int(T * a);
        // Swapping the end points along with the values leaves each value at its pixel while
        // making the range ascend.
        if (rmax < rmin) {
            std::swap(rmin, rmax);
            std::swap(sx, ex);
            std::swap(sy, ey);
        }
        if (reference == -1.0f) reference = lo;
    } else {
        bool horizontal = kind == 1 || kind == 4;
        if (horizontal) {
            sy = ey = kind == 1 ? L->top : L->bottom;
            sx = L->left;
            ex = L->right;
            // Style 12 gives short ticks; other styles draw lines across the plotting area, dashed
            // for 11. Kind 2 keeps the initial 12, so it has ticks only.
            style = W.axis[0].gridStyle;
            T = d.tickLengthY;
        } else {
            sx = ex = kind == 0 ? L->right : L->left;
            sy = L->bottom;
            ey = L->top;
            style = W.axis[1].gridStyle;
            T = d.tickLengthX;
        }
        if (W.pad == 1) pad_extra_range();
    }
    auto line = [&](int ax, int ay, int bx, int by, int dash = 0) {
        DeviceSegment s = {ax, ay, bx, by};
        d.segOp(d.userState, 1, &s, O->width, 0, dash, O->color, W.miter);
    };
    line(sx, sy, ex, ey);
    // 4. Scale.
    const bool horizontal = orientation == 1 || orientation == 4;
    mix = sx;
    may = sy;
    tmp_XUnitsPerPixel = tmp_YUnitsPerPixel = 0.0f;
    // An axis of zero length gets scale 0, which position treats as "everything at the start" and
    // so avoids dividing by it.
    if (horizontal) tmp_XUnitsPerPixel = ex != sx ? (rmax - rmin) / float(ex - sx) : 0.0f;
    else tmp_YUnitsPerPixel = sy != ey ? (rmax - rmin) / float(sy - ey) : 0.0f;
    // Maps a value to a pixel along the axis. With 0 to 100 over x 50 to 250 the scale is 0.5 per
    // pixel, and 25 lands at 100. The vertical case subtracts, because device y grows downwards.
    auto position = [&](float v) {
        if (horizontal)
            return tmp_XUnitsPerPixel != 0.0f ? mix + to_int((v - rmin) / tmp_XUnitsPerPixel + 0.5) : mix;
        return tmp_YUnitsPerPixel != 0.0f ? may - to_int((v - rmin) / tmp_YUnitsPerPixel + 0.5) : may;
    };
    auto through_formula = [&](float v) {
        float u = v;
        if (type == 2) xplot_convert_1(horizontal ? 0 : 1, 2, v, v, &u, formula);
        return u;
    };
    // 5. Label anchor and label tick.
    const int p = horizontal ? sy : sx;
    const float m = horizontal ? my_magnify_y : my_magnify_x;
    // Ticks at labels are 1.8 times as long as the plain ones drawn later.
    const int lt = to_int(1.8 * m * T);
    int anchor = 0, tickEnd = 0;
    // Labels are anchored on the outer side of the axis and ticks point the other way, into the
    // plot for side axes.
    switch (orientation) {
    case 4: anchor = p + d.axisCharHeight; tickEnd = p - lt; break;
    case 1: anchor = angle < 25.0f ? p - d.axisCharHeight : p; tickEnd = p + lt; break;
    case 3: anchor = p - d.axisCharWidth; tickEnd = p + lt; break;
    default: anchor = p + d.axisCharWidth; tickEnd = p - lt; break;
    }
    const int just = label_justification(orientation, angle);
    // The longest label is collected while labels are drawn and later moves the title of a
    // vertical axis clear of them.
    int longest = 1, exponent = 0;
    auto text_at = [&](int pos, const char *t) {
        int tx = horizontal ? pos : anchor, ty = horizontal ? anchor : pos;
        d.textOp(d.userState, tx, ty, t, just, 0, angle, a * my_magnify_x, a * my_magnify_y, O->color);
        longest = std::max(longest, int(std::strlen(t)));
    };
    auto label_tick = [&](int pos) {
        if (horizontal) line(pos, p, pos, tickEnd);
        else line(p, pos, tickEnd, pos);
    };
    // 6. Labels.
    float step = 0.0f;
    int labelStep = P->labelStep;
    // Computed labels appear only if no annotations are given. A tick step of 0 suppresses them
    // and the ticks, but not annotations.
    if (P->annotCount <= 0) {
        if (P->tickStep != 0.0f) {
            set_incr(type, loopLo, loopHi, P->tickStep, &step, &labelStep);
            if (P->noLabel == 0 && labelStep != 0) {
                float f0 = initGridLbl(loopLo, step, type, reference, labelStep);
                int decimals = 2;
                define_labelsize(step * float(labelStep), f0, loopHi, &exponent, type, &decimals);
                char buf[WRITEVALUE_SIZE];
                // stepGrid takes no arguments and continues the sequence begun by initGridLbl, so
                // no other grid may be started inside this loop.
                for (float v = f0; axis_value_within(v, loopLo, loopHi); v = stepGrid()) {
                    int pos = position(through_formula(v));
                    WriteValue(buf, v, exponent, type, decimals, P->labelFormat);
                    text_at(pos, buf);
                    if (style == 12) label_tick(pos);
                }
            }
        }
    } else {
        for (int k = 0; k < P->annotCount && P->annotAxis; ++k) {
            float u = through_formula(P->annotAxis[k]);
            int pos;
            if (kind == 2) {
                pos = position(u);
            } else if (horizontal) {
                // On a side axis annotations are placed by the plot's own X or Y scale, not by
                // this axis's range, and those outside the plot are skipped.
                if (u < L->axXLow || u > L->axXHigh) continue;
                pos = L->left + to_int((u - L->axXLow) / L->xStep + 0.5);
            } else {
                if (u < L->axYLow || u > L->axYHigh) continue;
                pos = L->bottom - to_int((u - L->axYLow) / L->yStep + 0.5);
            }
            const char *own = P->annotTexts ? P->annotTexts[k] : nullptr;
            std::string t;
            // The annotation's own text wins; without one its value is printed, using %g if the
            // label format is shorter than two characters.
            if (own && own[0]) {
                t = filtered(own);
            } else {
                char buf[128];
                const char *f = std::strlen(P->labelFormat) < 2 ? "%g" : P->labelFormat;
                format_label_value(buf, sizeof buf, f, P->annotValues ? P->annotValues[k] : 0.0f);
                t = buf;
            }
            text_at(pos, t.c_str());
            if (style == 12 && P->tickStep != 0.0f) label_tick(pos);
        }
    }
    // 7. Ticks.
    if (P->tickStep != 0.0f) {
        // A fresh copy of the label step, as set_incr may have changed the one used for the
        // labels.
        int ls = P->labelStep;
        set_incr(type, loopLo, loopHi, P->tickStep, &step, &ls);
        const int len = to_int(T * m);
        const int dash = style == 11 ? 1 : 0;
        for (float v = initGrid(loopLo, step, type, reference);
             axis_value_within(v, loopLo, loopHi); v = stepGrid()) {
            int pos = position(through_formula(v));
            int far = 0;
            switch (orientation) {
            case 1: far = style == 12 ? p + len : L->bottom; break;
            case 4: far = style == 12 ? p - len : L->top; break;
            case 3: far = style == 12 ? p + len : L->right; break;
            default: far = style == 12 ? p - len : L->left; break;
            }
            if (horizontal) line(pos, p, pos, far, dash);
            else line(p, pos, far, pos, dash);
        }
    }
    // 8. Title.
    std::string title = O->text ? O->text : "";
    // Shows the power of ten taken out of the labels, so an exponent of 3 adds " x 10^{3}". A
    // label format set by the user suppresses it. The suffix is added before filtering so that its
    // markup is processed too.
    if (exponent != 0 && P->labelFormat[0] == '\0' && W.axis[2].noLabel == 0)
        title += " x 10^{" + std::to_string(exponent) + "}";
    title = filtered(title.c_str());
    if (title.empty()) return;
    const int ch = d.axisCharHeight, cw = d.axisCharWidth;
    int tx = 0, ty = 0, tj = 3;
    double ta = 0.0;
    switch (orientation) {
    case 4:
        tx = (sx + ex) / 2;
        // Leaves room for two label heights and one title height below the axis, then clamps to
        // the drawing area. With p 400 and character height 12 at unit factors this gives 436, or
        // 408 if the area is 420 high.
        ty = to_int(b * ch + to_int(2 * a * ch + p));
        ty = std::min(ty, to_int(d.areaHeight - b * ch));
        break;
    case 1:
        tx = (sx + ex) / 2;
        ty = std::max(to_int(to_int(p - 2 * a * ch) - b * ch), 0);
        tj = 7;
        break;
    case 3:
        // Moves left by the longest label plus one character. With p 60, width 7 and five
        // characters this gives 18 at unit factors; a result off the left edge is replaced by the
        // border padding.
        tx = to_int(p - a * (longest + 1) * cw * my_magnify_x);
        if (tx < 0) tx = d.borderPad;
        ty = (sy + ey) / 2;
        tj = 7;
        ta = 90.0;
        break;
    default:
        tx = to_int(p + a * (longest + 3) * cw * my_magnify_x);
        // A title past the right edge is pulled back to one character width inside it.
        if (tx > d.areaWidth) tx = d.areaWidth - cw;
        ty = (sy + ey) / 2;
        ta = 90.0;
        break;
    }
    d.textOp(d.userState, tx, ty, title.c_str(), tj, 0, ta, b * my_magnify_x, b * my_magnify_y, O->color);
}
