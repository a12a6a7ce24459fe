// Grid and axis drawing of a 2-D plot: ticks or grid lines, value labels, annotation
// lists, axis titles with the power-of-ten factor the labels leave out, and the frame.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/numeric.h"
#include "plot/plot.h"

using gryvane::float_to_int;

int axisLineFactor = 1;
int axisColor = 3;

namespace {

int to_int(double v) { return float_to_int<int>(v); }

// Label anchors by rotation; each later threshold overrides the earlier ones.
int y_anchor(float a) {
    int j = 5;
    if (a > 45) j = 6;
    if (a > 80) j = 7;
    if (a > 110) j = 8;
    if (a > 170) j = 1;
    if (a > 190) j = 8;
    if (a > 250) j = 3;
    if (a > 300) j = 5;
    return j;
}

int x_anchor(float a) {
    int j = 3;
    if (a > 25) j = 5;
    if (a > 75) j = 5;
    if (a > 115) j = 6;
    if (a > 165) j = 7;
    if (a > 195) j = 8;
    if (a > 255) j = 1;
    if (a > 295) j = 8;
    if (a > 335) j = 3;
    return j;
}

struct Drawer {
    PlotLayout *L;
    void seg(int x1, int y1, int x2, int y2, int dash = 0) const {
        DeviceSegment s = {x1, y1, x2, y2};
        L->dev.segOp(L->dev.userState, 1, &s, axisLineFactor, 0, dash, axisColor, GRWIN->miter);
    }
    void text(int x, int y, const char *t, int just, double angle) const {
        L->dev.textOp(L->dev.userState, x, y, t, just, 0, angle, magnify * my_magnify_x,
                      magnify * my_magnify_y, axisColor);
    }
};

// Width a label takes on the page in the axis font (device units); 0 on other devices,
// whose labels the character estimate covers.
int printed_label_width(const PlotLayout *L, const char *text, float rot, float labelMagnify) {
    if (L->dev.textOp != psText || rot != 0.0f) return 0;
    return psTextWidth(text, 0, labelMagnify * my_magnify_x);
}

}  // namespace

std::string plot_filtered_text(const char *text) {
    size_t n = std::strlen(text);
    std::vector<char> out(2 * n + 512, '\0');
    filtlen(text, out.data());
    return out.data();
}

std::string axis_title_text(const char *units, int exponent, const AxisRecord &a) {
    std::string t = units;
    if (exponent != 0 && a.labelFormat[0] == '\0' && a.noLabel == 0)
        t += " x 10^{" + std::to_string(exponent) + "}";
    return t;
}

std::string axis_annotation_label(const AxisRecord &a, int k) {
    const char *t = a.annotTexts ? a.annotTexts[k] : nullptr;
    if (t && t[0]) return plot_filtered_text(t[0] == '!' ? t + 1 : t);
    char buf[128];
    format_label_value(buf, sizeof buf, std::strlen(a.labelFormat) >= 2 ? a.labelFormat : "%g",
                       a.annotValues ? a.annotValues[k] : 0.0f);
    return buf;
}

bool axis_annotation_hides_tick(const AxisRecord &a, int k) {
    const char *t = a.annotTexts ? a.annotTexts[k] : nullptr;
    return t && std::strlen(t) >= 2 && t[0] == '!';
}

namespace {

// Position of a value of axis `axis` (0 X, 1 Y) at the other axis's value `other`.
int axis_position(PlotLayout *L, int axis, float v, float other) {
    AxisRecord &a = GRWIN->axis[axis];
    float u = v;
    if (a.type == 2) {
        if (axis == 0) xplot_convert_1(0, 2, v, other, &u, a.formula);
        else xplot_convert_1(1, 2, other, v, &u, a.formula);
    }
    return axis == 0 ? layout_pin_x(L, u) : layout_pin_y(L, u);
}

// Low and high limit of an axis as its loops see them.
void loop_limits(const PlotLayout *L, int axis, float *lo, float *hi) {
    bool log = GRWIN->axis[axis].type == 1;
    if (axis == 0) {
        *lo = log ? L->axXLow : L->xLow;
        *hi = log ? L->axXHigh : L->xHigh;
    } else {
        *lo = log ? L->axYLow : L->yLow;
        *hi = log ? L->axYHigh : L->yHigh;
    }
}

// Grid curves of a formula axis: each tick value follows the formula across the frame.
void formula_grid(PlotLayout *L, int axis, float f0, float lo, float hi, int dash) {
    int other = 1 - axis;
    const AxisRecord &O = GRWIN->axis[other];
    float oUserLo = other == 0 ? L->xLow : L->yLow, oUserHi = other == 0 ? L->xHigh : L->yHigh;
    // Device point of (axis value v, other-axis data value w).
    auto point = [&](float v, float w, int *px, int *py) {
        float xv = axis == 0 ? v : w, yv = axis == 0 ? w : v;
        float u = xv, s = yv;
        xplot_convert_1(0, GRWIN->axis[0].type, xv, yv, &u, GRWIN->axis[0].formula);
        xplot_convert_1(1, GRWIN->axis[1].type, xv, yv, &s, GRWIN->axis[1].formula);
        *px = layout_pin_x(L, u);
        *py = layout_pin_y(L, s);
    };
    float edge0 = 0.0f, edge1 = 0.0f;
    if (other == 0) {
        xplot_convert_3(0, O.type, L->left, &edge0, O.formula);
        xplot_convert_3(0, O.type, L->right, &edge1, O.formula);
    } else {
        xplot_convert_3(1, O.type, L->top, &edge0, O.formula);
        xplot_convert_3(1, O.type, L->bottom, &edge1, O.formula);
    }
    DeviceSegment segs[51];
    for (float v = f0; axis_value_within(v, lo, hi); v = stepGrid()) {
        int x = 0, y = 0;
        point(v, edge0, &x, &y);
        if (other == 0) x = L->left;
        else y = L->top;
        for (int i = 0; i < 50; ++i) {
            float w = oUserLo + float(i) * (oUserHi - oUserLo) / 49.0f;
            int nx, ny;
            point(v, w, &nx, &ny);
            segs[i] = {x, y, nx, ny};
            x = nx;
            y = ny;
        }
        int ex, ey;
        point(v, edge1, &ex, &ey);
        if (other == 0) ex = L->right;
        else ey = L->bottom;
        segs[50] = {x, y, ex, ey};
        long long S = 0;
        for (int i = 0; i < 50; ++i) {
            long long dx = segs[i].x2 - segs[i].x1, dy = segs[i].y2 - segs[i].y1;
            S += dx * dx + dy * dy;
        }
        DeviceSegment keep[51];
        int count = 0;
        for (const DeviceSegment &s : segs) {
            long long dx = s.x2 - s.x1, dy = s.y2 - s.y1;
            if (dx * dx + dy * dy < S / 25) keep[count++] = s;
        }
        if (count > 0)
            L->dev.segOp(L->dev.userState, count, keep, axisLineFactor, 0, dash, axisColor,
                         GRWIN->miter);
    }
}

// The labelled ticks of an axis over lo..hi: the first value, the step, the label
// exponent and decimals. The ticks are walked with stepGrid right after.
struct LabelSteps {
    float first = 0.0f, step = 0.0f;
    int exponent = 0, decimals = 2;
    bool labelled = false;
};

LabelSteps label_steps(const AxisRecord &A, float lo, float hi) {
    LabelSteps s;
    int n = A.labelStep;
    set_incr(A.type, lo, hi, A.tickStep, &s.step, &n);
    if (n == 0) return s;
    s.labelled = true;
    s.first = initGridLbl(lo, s.step, A.type, A.reference, n);
    define_labelsize(float(n) * s.step, s.first, hi, &s.exponent, A.type, &s.decimals);
    return s;
}

// Labels, ticks and annotations of one axis; returns whether its ticks were drawn and
// gives the label exponent, the longest label length and the widest printed label.
bool draw_axis(PlotLayout *L, int axis, int *exponent, int *longest, int *widest) {
    const Drawer D{L};
    PlotWindowRecord &W = *GRWIN;
    AxisRecord &A = W.axis[axis];
    const OutputDevice &d = L->dev;
    bool isY = axis == 1;
    axisLineFactor = A.thickness;
    axisColor = A.color;
    float rot = A.labelAngle < 0.0f ? A.labelAngle + 360.0f : A.labelAngle;
    int anchor = isY ? y_anchor(rot) : x_anchor(rot);
    magnify = size_factor(W.textSize[isY ? 5 : 4]);
    *longest = 1;
    *widest = 0;
    *exponent = 0;
    int avg = (d.axisCharWidth + d.axisCharHeight) / 2;
    float mag = isY ? my_magnify_x : my_magnify_y;
    int tickLen = isY ? d.tickLengthX : d.tickLengthY;
    int labelTick = to_int(mag * 1.8 * tickLen);
    int shortTick = to_int(float(tickLen) * mag);
    // Sides: near (labels) and far; a side taken by an axis object draws nothing.
    bool nearFree = isY ? !ax_l : !ax_b;
    bool farFree = (isY ? !ax_r : !ax_t) && W.frame;
    float lo, hi, olo, ohi;
    loop_limits(L, axis, &lo, &hi);
    loop_limits(L, 1 - axis, &olo, &ohi);
    auto ticks = [&](float v, int len) {
        int p = axis_position(L, axis, v, olo);
        if (isY) {
            if (nearFree) D.seg(L->left, p, L->left + len, p);
            if (farFree) {
                int q = axis_position(L, axis, v, ohi);
                D.seg(L->right, q, L->right - len, q);
            }
        } else {
            if (nearFree) D.seg(p, L->bottom, p, L->bottom - len);
            if (farFree) {
                int q = axis_position(L, axis, v, ohi);
                D.seg(q, L->top, q, L->top + len);
            }
        }
    };
    bool drawn = false;
    if (A.tickStep != 0.0f) {
        const LabelSteps s = label_steps(A, lo, hi);
        const float step = s.step;
        *exponent = s.exponent;
        if (s.labelled) {
            if (A.annotCount <= 0) {
                char buf[WRITEVALUE_SIZE];
                for (float v = s.first; axis_value_within(v, lo, hi); v = stepGrid()) {
                    int p = axis_position(L, axis, v, olo);
                    if (nearFree && A.noLabel == 0) {
                        WriteValue(buf, v, *exponent, A.type, s.decimals, A.labelFormat);
                        if (isY) D.text(L->left - avg, p, buf, anchor, rot);
                        else D.text(p, L->bottom + avg, buf, anchor, rot);
                        *longest = std::max(*longest, int(std::strlen(buf)));
                        *widest = std::max(*widest, printed_label_width(L, buf, rot, magnify));
                    }
                    if (A.gridStyle == 12) ticks(v, labelTick);
                }
            }
        }
        float f0 = initGrid(lo, step, A.type, A.reference);
        int dash = A.gridStyle == 11 ? 1 : 0;
        if (A.type == 2 && A.gridStyle != 12) {
            formula_grid(L, axis, f0, lo, hi, dash);
            drawn = true;
        } else {
            for (float v = f0; axis_value_within(v, lo, hi); v = stepGrid()) {
                drawn = true;
                if (A.gridStyle == 12) {
                    ticks(v, shortTick);
                } else if (isY) {
                    int p = axis_position(L, axis, v, olo);
                    if (!ax_l) D.seg(L->left, p, L->right, p, dash);
                } else {
                    int p = axis_position(L, axis, v, olo);
                    if (!ax_t && W.frame) D.seg(p, L->top, p, L->bottom, dash);
                }
            }
        }
    }
    for (int k = 0; k < A.annotCount && A.annotAxis; ++k) {
        float v = A.annotAxis[k];
        if (!axis_annotation_hides_tick(A, k)) ticks(v, labelTick);
        if (A.noLabel != 0) continue;
        std::string label = axis_annotation_label(A, k);
        int p = axis_position(L, axis, v, olo);
        if (isY) D.text(L->left - d.axisCharWidth, p, label.c_str(), anchor, rot);
        else D.text(p, L->bottom + d.axisCharHeight, label.c_str(), anchor, rot);
        *longest = std::max(*longest, int(label.size()));
        // Annotations stand a character width off the frame, the labels avg.
        if (const int w = printed_label_width(L, label.c_str(), rot, magnify))
            *widest = std::max(*widest, w + d.axisCharWidth - avg);
    }
    return drawn;
}

}  // namespace

namespace {

// The Y labels as drawn: the longest text, the widest printed label (0 off the page) and
// the exponent; longest 0 when the axis leaves no room for labels and title.
struct YLabelExtent {
    int longest = 0, widest = 0, exponent = 0;
};
YLabelExtent y_label_extent(PlotLayout *L) {
    PlotWindowRecord &W = *GRWIN;
    const AxisRecord &A = W.axis[1];
    YLabelExtent e;
    if (A.noAxis || ax_l) return e;
    e.longest = 1;
    const OutputDevice &d = L->dev;
    const float rot = A.labelAngle < 0.0f ? A.labelAngle + 360.0f : A.labelAngle;
    const float labelMagnify = size_factor(W.textSize[5]);
    const int avg = (d.axisCharWidth + d.axisCharHeight) / 2;
    if (A.noLabel == 0 && A.tickStep != 0.0f) {
        float lo, hi;
        loop_limits(L, 1, &lo, &hi);
        const LabelSteps s = label_steps(A, lo, hi);
        e.exponent = s.exponent;
        char buf[WRITEVALUE_SIZE];
        if (s.labelled && A.annotCount <= 0)
            for (float v = s.first; axis_value_within(v, lo, hi); v = stepGrid()) {
                WriteValue(buf, v, e.exponent, A.type, s.decimals, A.labelFormat);
                e.longest = std::max(e.longest, int(std::strlen(buf)));
                e.widest = std::max(e.widest, printed_label_width(L, buf, rot, labelMagnify));
            }
        for (int k = 0; k < A.annotCount && A.annotAxis; ++k) {
            const std::string label = axis_annotation_label(A, k);
            e.longest = std::max(e.longest, int(label.size()));
            if (const int w = printed_label_width(L, label.c_str(), rot, labelMagnify))
                e.widest = std::max(e.widest, w + d.axisCharWidth - avg);
        }
    }
    return e;
}

// Room the character estimate gives the labels left of the frame, the gap to the title
// included.
int estimated_label_room(const PlotLayout *L, int longest) {
    const int avg = (L->dev.axisCharWidth + L->dev.axisCharHeight) / 2;
    return to_int(size_factor(GRWIN->textSize[5]) * float(avg) * float(longest + 1) * my_magnify_x);
}

}  // namespace

int y_axis_room(PlotLayout *L) {
    const YLabelExtent e = y_label_extent(L);
    if (e.longest == 0) return 0;
    const OutputDevice &d = L->dev;
    const int avg = (d.axisCharWidth + d.axisCharHeight) / 2;
    // On the page the labels may print wider than the estimate.
    int room = std::max(estimated_label_room(L, e.longest), avg + e.widest);
    if (blk_chain(axis_title_text(GRWIN->yUnits, e.exponent, GRWIN->axis[1]).c_str()) > 0)
        room += to_int(size_factor(GRWIN->textSize[2]) * float(d.titleCharHeight) * my_magnify_x);
    return room + d.borderPad;
}

void DrawGridAndAxis(PlotLayout *L) {
    PlotWindowRecord &W = *GRWIN;
    if (!W.frame)
        for (int a = 0; a < 2; ++a)
            if (W.axis[a].gridStyle != 12) W.axis[a].gridStyle = 12;
    const Drawer D{L};
    const OutputDevice &d = L->dev;
    int avg = (d.axisCharWidth + d.axisCharHeight) / 2;
    bool yDrawn = false;
    AxisRecord &Y = W.axis[1], &X = W.axis[0];
    if (!Y.noAxis) {
        int e = 0, longest = 1, widest = 0;
        yDrawn = draw_axis(L, 1, &e, &longest, &widest);
        if (!ax_l) {
            magnify = size_factor(W.textSize[5]);
            int x = to_int(float(L->left) - magnify * float(avg) * float(longest + 1) * my_magnify_x);
            std::string t = axis_title_text(W.yUnits, e, Y);
            if (blk_chain(t.c_str()) > 0) {
                magnify = size_factor(W.textSize[2]);
                if (x < 0) x = d.borderPad;
                // On the page the labels may print wider than that estimate: the upright
                // title, whose ink lies left of x, then starts where they end, past the
                // plot's left edge if need be (the page is sized from the ink).
                if (widest > 0) x = std::min(x, L->left - avg - widest);
                // Turned upright the title lies left of x by its height: on a narrow margin
                // it would leave the window.
                if (!HARDCOPY) {
                    int h = to_int(magnify * float(d.titleCharHeight) * my_magnify_x);
                    if (x - h < d.borderPad) x = d.borderPad + h;
                }
                D.text(x, (L->top + L->bottom) / 2, plot_filtered_text(t.c_str()).c_str(), 7, 90.0);
            }
        }
    }
    if (!X.noAxis) {
        int e = 0, longest = 1, widest = 0;
        bool xDrawn = draw_axis(L, 0, &e, &longest, &widest);
        if (W.frame || xDrawn) D.seg(L->left, L->bottom, L->right, L->bottom);
        if (!ax_b) {
            magnify = size_factor(W.textSize[4]);
            int y0 = to_int(magnify * 2.0f * float(avg) + float(L->bottom));
            std::string t = axis_title_text(W.xUnits, e, X);
            if (blk_chain(t.c_str()) > 0) {
                magnify = size_factor(W.textSize[1]);
                float f = magnify * float(avg);
                int y = to_int(f + float(y0));
                if (!HARDCOPY) {
                    if (float(y) > float(d.areaHeight) - f) y = to_int(float(d.areaHeight) - f);
                } else {
                    y = to_int(f + float(y));
                }
                D.text((L->left + L->right) / 2, y, plot_filtered_text(t.c_str()).c_str(), 3, 0.0);
            }
        }
        if (W.frame && !ax_t) D.seg(L->left, L->top, L->right, L->top);
    }
    if (!Y.noAxis) {
        if (W.frame || yDrawn) D.seg(L->left, L->top, L->left, L->bottom);
        if (W.frame && !ax_r) D.seg(L->right, L->top, L->right, L->bottom);
    }
}
