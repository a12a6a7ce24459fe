// Circular (polar) grid of the plot windows: outer circle, circles at a step or listed,
// sine circles, rays through the centre, and their labels, clipped to the axis ranges.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "plot/plot.h"

// Draws the circular grid of the current window as short line segments and text. DrawGridCircular
// first loads these four limits, which the inside tests and the line clipping read, then fills in
// a missing centre or radius and goes through the stepped and listed circles and rays. Circles go
// through draw_ellips, rays through draw_rayon and labels through draw_cir_lbl. The line colour
// travels in pen_colour, so it has to be set before each group of lines. The limits are in data or
// axis units, depending on the window's convert flag and axis types.
float cir_loX = 0.0f, cir_loY = 0.0f, cir_hiX = 0.0f, cir_hiY = 0.0f;

namespace {

constexpr double DEG = 3.141592653589793 / 180.0;
// The lists are read to this length whatever they hold, so each must have 128 entries, with
// PLOT_MISSING in the unused ones.
constexpr int LIST_ENTRIES = 128;

// Colour of the polylines being drawn: circles or rays.
int pen_colour = 3;

bool in_box(float x, float y) { return x >= cir_loX && x <= cir_hiX && y >= cir_loY && y <= cir_hiY; }

// A grid point through the window's axis conversions when the grid is laid out in data units.
void convert(float *x, float *y) {
    const PlotWindowRecord &r = *GRWIN;
    if (!r.circ.convert) return;
    float yy = *y, xx = *x;
    // The y conversion runs first because the x call below takes its result yy. Both outputs start
    // as the unconverted input.
    xplot_convert_1(1, r.axis[1].type, *x, *y, &yy, const_cast<char *>(r.axis[1].formula));
    xplot_convert_1(0, r.axis[0].type, *x, yy, &xx, const_cast<char *>(r.axis[0].formula));
    *x = xx;
    *y = yy;
}

void seg_call(PlotLayout *L, const std::vector<DeviceSegment> &s) {
    // A circle wholly outside the limits leaves an empty list, and the device is then not called.
    if (s.empty()) return;
    L->dev.segOp(L->dev.userState, int(s.size()), s.data(), axisWidth, 2, GRWIN->circ.dash,
                 pen_colour, GRWIN->miter);
}

DeviceSegment pixels(const PlotLayout *L, float x1, float y1, float x2, float y2) {
    return {layout_pin_x(L, x1), layout_pin_y(L, y1), layout_pin_x(L, x2), layout_pin_y(L, y2)};
}

// "%g" of a value, with a raised o on the page for angles.
std::string label(double v, bool degrees, int page) {
    char buf[64];
    // Six significant digits hide the drift of summed steps: three times 0.1 adds up to
    // 0.30000000000000004 and prints as 0.3.
    std::snprintf(buf, sizeof buf, "%g", v);
    std::string t = buf;
    if (degrees && page) t += "^o";
    return t;
}

// The sign of a step is dropped, so -10 works as 10. When set comes back false the returned number
// has no meaning.
double abs_or_none(float v, bool *set) {
    *set = v != PLOT_MISSING;
    return std::fabs(double(v));
}

}  // namespace

// Picks the text justification from the direction of a label. Codes 1, 3, 5 and 7 need an exact
// match with an axis direction, the even ones cover the quadrants between: 45 gives 8, and 315 and
// -45 both give 2.
int posit_circ(double angle) {
    float a = float(angle);
    if (a == 0.0f) return 1;
    if (a == 90.0f || a == -270.0f) return 7;
    if (a == 180.0f) return 5;
    if (a == 270.0f || a == -90.0f) return 3;
    if (a > 0.0f) return a < 90.0f ? 8 : a < 180.0f ? 6 : a < 270.0f ? 4 : 2;
    return a < -270.0f ? 8 : a < -180.0f ? 6 : a < -90.0f ? 4 : 2;
}

// Clips a segment to the cir_ limits in place and returns 1 if some of it is left. The ends may
// come back swapped, since the work is done with x ascending. After a 0 the coordinates may
// already have been changed, so they should not be drawn.
int Krv_clip_line(float *x1, float *y1, float *x2, float *y2) {
    float ax = *x1, ay = *y1, bx = *x2, by = *y2;
    if (ax > bx) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    if (in_box(ax, ay) && in_box(bx, by)) return 1;
    if (bx <= cir_loX || ax >= cir_hiX || (ay < cir_loY && by < cir_loY) || (ay > cir_hiY && by > cir_hiY))
        return 0;
    int result = 1;
    if (ay == by) {
        if (ax < cir_loX) ax = cir_loX;
        if (bx > cir_hiX) bx = cir_hiX;
    } else if (ax == bx) {
        if (ay > by) std::swap(ay, by);
        if (ay < cir_loY) ay = cir_loY;
        if (by > cir_hiY) by = cir_hiY;
    } else {
        // Horizontal and vertical segments were dealt with above, so the slope is finite and not
        // zero, and x_at can divide by it.
        double m = (double(by) - ay) / (double(bx) - ax), b = ay - m * ax;
        auto x_at = [&](double y) { return float((y - b) / m); };
        auto y_at = [&](double x) { return float(m * x + b); };
        // The left end is inside, so only the right end moves: first to the x limit, then, if y is
        // still out of range, along the same line to the y limit.
        if (ax >= cir_loX && ay >= cir_loY && ay <= cir_hiY) {
            if (bx > cir_hiX) {
                bx = cir_hiX;
                by = y_at(bx);
            }
            if (by > cir_hiY) {
                by = cir_hiY;
                bx = x_at(by);
            }
            if (by < cir_loY) {
                by = cir_loY;
                bx = x_at(by);
            }
        } else if (bx <= cir_hiX && by >= cir_loY && by <= cir_hiY) {
            if (ax < cir_loX) {
                ax = cir_loX;
                ay = y_at(ax);
            }
            if (ay < cir_loY) {
                ay = cir_loY;
                ax = x_at(ay);
            }
            if (ay > cir_hiY) {
                ay = cir_hiY;
                ax = x_at(ay);
            }
        } else {
            // Both ends are outside. The line is cut at the left and right limits, then at top or
            // bottom. In a box of 0 to 10, (-10, -5) to (20, 25) becomes (0, 5) to (5, 10).
            ax = cir_loX;
            ay = y_at(ax);
            if (ay < cir_loY) {
                ay = cir_loY;
                ax = x_at(ay);
            } else if (ay > cir_hiY) {
                ay = cir_hiY;
                ax = x_at(ay);
            }
            bx = cir_hiX;
            by = y_at(bx);
            if (by > cir_hiY) {
                by = cir_hiY;
                bx = x_at(by);
            } else if (by < cir_loY) {
                by = cir_loY;
                bx = x_at(by);
            }
            // Points computed on the bounds may stray by a rounding step.
            float ex = 1e-6f * (cir_hiX - cir_loX), ey = 1e-6f * (cir_hiY - cir_loY);
            auto near_box = [&](float x, float y) {
                return x >= cir_loX - ex && x <= cir_hiX + ex && y >= cir_loY - ey && y <= cir_hiY + ey;
            };
            // A line that passes the box by ends up with points outside it. In the same box, (-10,
            // 5) to (5, 20) is moved to x = -5 at both ends, which gives 0.
            result = near_box(ax, ay) && near_box(bx, by) ? 1 : 0;
        }
    }
    *x1 = ax;
    *y1 = ay;
    *x2 = bx;
    *y2 = by;
    return result;
}

// Samples the ellipse at each whole degree, 0 and 360 included. A chord is drawn only if both its
// ends are inside, so an arc stops at its last inside sample and is not cut exactly at the limit.
void draw_ellips(PlotLayout *L, double cx, double cy, double rx, double ry) {
    float px[361], py[361];
    bool inside[361];
    for (int k = 0; k <= 360; ++k) {
        float a = float(k * DEG);
        px[k] = float(cx + rx * std::cos(double(a)));
        py[k] = float(cy + ry * std::sin(double(a)));
        // Tested before the conversion, on the coordinates the grid is laid out in.
        inside[k] = in_box(px[k], py[k]);
        convert(&px[k], &py[k]);
    }
    // Counter-clockwise from the first inside angle, then clockwise from 0: only the
    // first arc met in each direction.
    std::vector<DeviceSegment> segs;
    int k = 0;
    while (k <= 360 && !inside[k]) ++k;
    for (; k < 360 && inside[k + 1]; ++k) segs.push_back(pixels(L, px[k], py[k], px[k + 1], py[k + 1]));
    seg_call(L, segs);
    segs.clear();
    // Picks up an arc that runs across angle 0. With 0 to 50 and 300 to 360 inside, the first pass
    // ends at 50, and this one goes from 0 to 359 and on down to 300.
    std::vector<int> order = {0};
    for (int a = 359; a >= 1; --a) order.push_back(a);
    size_t i = 0;
    while (i < order.size() && !inside[order[i]]) ++i;
    for (; i + 1 < order.size() && inside[order[i + 1]]; ++i)
        segs.push_back(pixels(L, px[order[i]], py[order[i]], px[order[i + 1]], py[order[i + 1]]));
    seg_call(L, segs);
}

// Draws a whole diameter as two halves that meet at the centre. Each half is converted and clipped
// by itself, so the centre is converted as a point of its own and one half can be drawn when the
// other falls outside.
void draw_rayon(PlotLayout *L, double angle, double R, double cx, double cy) {
    double c = std::cos(angle * DEG), s = std::sin(angle * DEG);
    float ends[2][4] = {{float(cx - R * c), float(cy - R * s), float(cx), float(cy)},
                        {float(cx), float(cy), float(cx + R * c), float(cy + R * s)}};
    for (auto &e : ends) {
        convert(&e[0], &e[1]);
        convert(&e[2], &e[3]);
        if (!Krv_clip_line(&e[0], &e[1], &e[2], &e[3])) continue;
        seg_call(L, {pixels(L, e[0], e[1], e[2], e[3])});
    }
}

void draw_cir_lbl(PlotLayout *L, const char *text, int justification, int color, double angle,
                  double r, double cx, double cy, double rotation, double size) {
    // Room for filtlen to write a result longer than the text.
    std::vector<char> out(std::strlen(text) + 512 + std::strlen(text) / 2 + 2, '\0');
    filtlen(text, out.data());
    float x = float(cx + r * std::cos(angle * DEG)), y = float(cy + r * std::sin(angle * DEG));
    convert(&x, &y);
    // A label is dropped as a whole when its anchor point is outside; text that starts inside is
    // not cut.
    if (!in_box(x, y)) return;
    L->dev.textOp(L->dev.userState, layout_pin_x(L, x), layout_pin_y(L, y), out.data(),
                  justification, 4, rotation, size * my_magnify_x, size * my_magnify_y, color);
}

// Puts the circle in the middle of the current limits, overwriting any centre and radius already
// set. The radius is half the x span, whatever the y span. The first argument is handed back
// unchanged, also when there is no current layout.
int xplot_default_circ(int a, int b) {
    (void)b;
    const PlotLayout *L = gra_win_info;
    if (!L) return a;
    CircularGridState &c = GRWIN->circ;
    float xl = c.convert ? L->xLow : L->axXLow, xh = c.convert ? L->xHigh : L->axXHigh;
    float yl = c.convert ? L->yLow : L->axYLow, yh = c.convert ? L->yHigh : L->axYHigh;
    c.centerX = (xl + xh) * 0.5f;
    c.centerY = (yl + yh) * 0.5f;
    c.radius = (xh - xl) * 0.5f;
    return a;
}

void DrawGridCircular(PlotLayout *L, int page) {
    PlotWindowRecord &W = *GRWIN;
    CircularGridState &c = W.circ;
    if (!c.on) return;
    cir_loX = L->axXLow;
    cir_hiX = L->axXHigh;
    cir_loY = L->axYLow;
    cir_hiY = L->axYHigh;
    if (c.convert) {
        // An axis of type 1 keeps its limits in axis units even when the grid is laid out in data
        // units.
        if (W.axis[1].type != 1) {
            cir_loY = L->yLow;
            cir_hiY = L->yHigh;
        }
        if (W.axis[0].type != 1) {
            cir_loX = L->xLow;
            cir_hiX = L->xHigh;
        }
    }
    // The defaults are stored in the window record, so later drawings reuse them even if the
    // limits have changed since.
    if (c.centerX == PLOT_MISSING) c.centerX = (cir_hiX + cir_loX) * 0.5f;
    if (c.centerY == PLOT_MISSING) c.centerY = (cir_hiY + cir_loY) * 0.5f;
    if (c.radius == PLOT_MISSING) c.radius = (cir_hiX - cir_loX) * 0.5f;
    // A step below 1 would keep the label loops from advancing and make the k % step tests below
    // divide by zero.
    if (c.circleLabelStep < 1) c.circleLabelStep = 1;
    if (c.rayLabelStep < 1) c.rayLabelStep = 1;
    const double R = c.radius, cx = c.centerX, cy = c.centerY;
    if (R == 0.0) return;
    pen_colour = c.circleColor;
    draw_ellips(L, cx, cy, R, R);
    const double circAngle = c.circleLabelAngle;
    const int circJust = posit_circ(circAngle);
    const double circSize = c.circleLabelSize <= 0.0f ? 1.0 : c.circleLabelSize;
    const double raySize = c.rayLabelSize <= 0.0f ? 1.0 : c.rayLabelSize;
    auto circle_label = [&](const std::string &t, double r) {
        draw_cir_lbl(L, t.c_str(), circJust, c.circleColor, circAngle, r, cx, cy, circAngle - 90.0, circSize);
    };
    auto ray_label = [&](const std::string &t, double direction) {
        draw_cir_lbl(L, t.c_str(), posit_circ(direction), c.rayColor, direction, R, cx, cy, 0.0, raySize);
    };
    const bool clockwise = c.rayFlags & 1;
    const bool opposite = (c.rayFlags & 2) || (c.rayFlags & 8);
    bool set;
    double s = abs_or_none(c.sineStep, &set);
    if (set && s > 0 && s < 90) {
        pen_colour = c.circleColor;
        // Radii follow the sine of the angle: with R = 10 and a step of 30 the circles have radii
        // 5 and 8.66. The outer circle, at 90, is already drawn.
        for (double a = s; a < 90; a += s) draw_ellips(L, cx, cy, R * std::sin(a * DEG), R * std::sin(a * DEG));
        if (!c.noCircleLabels)
            for (double a = s; a < 90; a += c.circleLabelStep * s)
                circle_label(label(c.sineLabelMode == 0 ? 180 - a : a, true, page), R * std::sin(a * DEG));
    }
    double q = abs_or_none(c.circleStep, &set);
    if (set && q > 0) {
        pen_colour = c.circleColor;
        for (double r = q; r < R; r += q) draw_ellips(L, cx, cy, r, r);
        if (!c.noCircleLabels && q < R)
            for (double r = q; r < R; r += c.circleLabelStep * q) circle_label(label(r, false, page), r);
    }
    double d = abs_or_none(c.rayStep, &set);
    if (set && d > 0) {
        pen_colour = c.rayColor;
        // Half a turn is enough because each ray is a full diameter. A step of 30 draws 6 lines,
        // while the labels go all the way round and number 12.
        for (double a = 0; a < 180; a += d) draw_rayon(L, clockwise ? -a : a, R, cx, cy);
        if (!c.noRayLabels)
            for (double a = 0; a < 360; a += c.rayLabelStep * d) {
                // Only the printed number turns by 180 degrees, 30 to 210 and 210 to 30; the label
                // keeps its place.
                double shown = opposite ? (a < 180 ? a + 180 : a - 180) : a;
                ray_label(label(shown, true, page), clockwise ? -a : a);
            }
    }
    if (c.sineList) {
        pen_colour = c.circleColor;
        for (int k = 0; k < LIST_ENTRIES; ++k) {
            double v = c.sineList[k];
            if (c.sineList[k] == PLOT_MISSING) continue;
            draw_ellips(L, cx, cy, R * std::sin(v * DEG), R * std::sin(v * DEG));
            // The label step counts list slots, including empty ones, so a gap in the list does
            // not shift which entries are labelled.
            if (!c.noCircleLabels && k % c.circleLabelStep == 0)
                circle_label(label(v, true, page), R * std::sin(v * DEG));
        }
    }
    if (c.circleList) {
        pen_colour = c.circleColor;
        for (int k = 0; k < LIST_ENTRIES; ++k) {
            double v = c.circleList[k];
            if (c.circleList[k] == PLOT_MISSING) continue;
            // Listed radii are in grid units and are not held to R, so a circle may be larger than
            // the outer one.
            draw_ellips(L, cx, cy, v, v);
            if (!c.noCircleLabels && k % c.circleLabelStep == 0) circle_label(label(v, false, page), v);
        }
    }
    if (c.rayList) {
        pen_colour = c.rayColor;
        for (int k = 0; k < LIST_ENTRIES; ++k) {
            double v = c.rayList[k];
            if (c.rayList[k] == PLOT_MISSING) continue;
            double dir = clockwise ? -v : v;
            // The line crosses the whole circle, but its label stands only at the end the listed
            // angle points to.
            draw_rayon(L, dir, R, cx, cy);
            if (!c.noRayLabels && k % c.rayLabelStep == 0) ray_label(label(v, true, page), dir);
        }
    }
}
