// Curve and legend drawing: every shown 2-D curve of the current window through the
// layout's output device (steps, missing-point breaks, bars, bar histograms, arrows,
// clipped segments, decluttered markers), and one legend entry per shown curve.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/numeric.h"
#include "plot/plot.h"

using gryvane::float_to_int;

namespace {

int to_int(double v) { return float_to_int<int>(v); }

// A point is a gap only when both coordinates hold the missing value; one alone counts as data.
bool missing(const CurveData &c, int k) { return c.x[k] == PLOT_MISSING && c.y[k] == PLOT_MISSING; }

bool inside(const PlotLayout *L, float u, float v) {
    return u >= L->axXLow && u <= L->axXHigh && v >= L->axYLow && v <= L->axYHigh;
}

void to_axis(const PlotWindowRecord &W, float x, float y, float *u, float *v) {
    xplot_convert_1(0, W.axis[0].type, x, y, u, const_cast<char *>(W.axis[0].formula));
    xplot_convert_1(1, W.axis[1].type, x, y, v, const_cast<char *>(W.axis[1].formula));
}

// One bit per side: 1 left, 2 right, 4 below, 8 above. 0 means inside, and a bit shared by two
// ends means the line between them lies wholly beyond that side.
int outcode(const PlotLayout *L, float u, float v) {
    int c = 0;
    if (u < L->axXLow) c |= 1;
    else if (u > L->axXHigh) c |= 2;
    if (v < L->axYLow) c |= 4;
    else if (v > L->axYHigh) c |= 8;
    return c;
}

// Cohen-Sutherland clip of (p, q) to the axis window; false when nothing is left.
bool clip(const PlotLayout *L, float &px, float &py, float &qx, float &qy) {
    int cp = outcode(L, px, py), cq = outcode(L, qx, qy);
    for (int guard = 0; guard < 8; ++guard) {
        if ((cp | cq) == 0) return true;
        if (cp & cq) return false;
        bool first = cp != 0;
        int c = first ? cp : cq;
        float &x = first ? px : qx, &y = first ? py : qy;
        float ox = first ? qx : px, oy = first ? qy : py;
        if (c & 1) {
            // Ends sharing a side were rejected above, so ox differs from x here and the division
            // is defined; the same holds for y below. y must be computed before x is overwritten.
            // With axXLow = 0, the line from (-2, 0) to (2, 4) gets its first end moved to (0, 2).
            y = y + (oy - y) * (L->axXLow - x) / (ox - x);
            x = L->axXLow;
        } else if (c & 2) {
            y = y + (oy - y) * (L->axXHigh - x) / (ox - x);
            x = L->axXHigh;
        } else if (c & 4) {
            x = x + (ox - x) * (L->axYLow - y) / (oy - y);
            y = L->axYLow;
        } else {
            x = x + (ox - x) * (L->axYHigh - y) / (oy - y);
            y = L->axYHigh;
        }
        if (first) cp = outcode(L, px, py);
        else cq = outcode(L, qx, qy);
    }
    return (cp | cq) == 0;
}

// One marker of a curve at a device point; style 1 is the big dot.
void marker_at(PlotLayout *L, int slot, int x, int y) {
    const PlotWindowRecord &W = *GRWIN;
    int style = W.markerStyle[slot];
    if (style == 1) L->dev.dotOp(L->dev.userState, x, y, 1, 0, W.color[slot], W.markerSize[slot]);
    else L->dev.dotOp(L->dev.userState, x, y, 2, style, W.color[slot], W.markerSize[slot]);
}

// Marker through the declutter map when it is active.
bool may_mark(int x, int y, int style) {
    if (!ANALHISTO.active) return true;
    // AnalTestMem occupies the cell when it answers true, so ask once per marker and draw it after
    // a yes; a second call for the same place is refused.
    if (!AnalTestMem(x - ANALHISTO.firstColumn + 1, y - ANALHISTO.firstRow + 1, style)) {
        ANALHISTO.leftOut++;
        return false;
    }
    ANALHISTO.drawn++;
    return true;
}

void draw_segments(PlotLayout *L, int slot, const DeviceSegment *s, int count) {
    const PlotWindowRecord &W = *GRWIN;
    // The device takes a limited number of segments per call: with a limit of 1000, 2500 segments
    // go out as 1000, 1000 and 500.
    int chunk = L->dev.maxSegments > 0 ? L->dev.maxSegments : 1000;
    for (int k = 0; k < count; k += chunk)
        L->dev.segOp(L->dev.userState, std::min(chunk, count - k), s + k, W.lineWidth[slot], 2,
                     W.lineStyle[slot], W.color[slot], W.miter);
}

}  // namespace

float bar_test_value(float value, float lowLimit) {
    // A log axis cannot show zero or negative values. They become 10 to the power of the axis
    // start, which the conversion turns back into that start: -3 gives 0.001 and then -3 again.
    return value > 0.0f ? value : std::pow(10.0f, lowLimit);
}

// Splits the work between the two entry points: DrawData3D draws these kinds and DrawData the
// others.
int is3dtype(int kind) { return kind == 3 || kind == 5 ? 1 : 0; }

bool AnalTestMem(int x, int y, int style) {
    CurveOccupancy &h = ANALHISTO;
    // True means the marker may be drawn. Points beside, above or below the map have no cell, so
    // they are allowed without being recorded; only those above or below are counted as outside.
    if (x < 0 || x >= h.width) return true;
    if (y < 0 || y >= h.height) {
        h.outside++;
        return true;
    }
    auto bit = [&](int cx, int cy) {
        if (cx < 0 || cx >= h.width || cy < 0 || cy >= h.height) return false;
        return bitread(long(cx) + long(cy) * h.width, h.bits) != 0;
    };
    // Styles other than 2 also need the three cells above and the three below to be free. The left
    // and right neighbours are not tested, so markers may sit side by side in a row.
    if (style != 2)
        for (int dx = -1; dx <= 1; ++dx)
            if (bit(x + dx, y - 1) || bit(x + dx, y + 1)) return false;
    if (bit(x, y)) return false;
    bitset(long(x) + long(y) * h.width, h.bits);
    return true;
}

namespace {

// The end of a run; `barHist` says whether bar-histogram drawing replaces the line.
void last_mark(float headFactor, PlotLayout *L, int slot, int count, DeviceSegment *segs,
               int last, int kind, bool barHist) {
    // A run without segments still matters when last is 0, because point 0 may need its marker.
    if (!(count > 0 || last == 0)) return;
    const PlotWindowRecord &W = *GRWIN;
    const CurveData &c = W.curves[slot];
    int total = count;
    if (W.marker[slot] && last >= 0 && last < c.count) {
        float u, v;
        to_axis(W, c.x[last], c.y[last], &u, &v);
        // The zero-length segment makes e below refer to point 0 even when the run is empty. It is
        // written past count, so callers must leave one free element in segs.
        if (last == 0) {
            int x = layout_pin_x(L, u), y = layout_pin_y(L, v);
            segs[total++] = {x, y, x, y};
        }
        if (total > 0 && inside(L, u, v)) {
            const DeviceSegment &e = segs[total - 1];
            if (may_mark(e.x2, e.y2, W.markerStyle[slot])) marker_at(L, slot, e.x2, e.y2);
        }
    }
    // Tests count and not total, so an appended point alone draws no line.
    if (count > 0 && !barHist && !W.lineOff[slot]) {
        draw_segments(L, slot, segs, total);
        if (kind == 4 || kind == 5) {
            int k = std::max(to_int(float(L->dev.borderPad) * headFactor), 5);
            int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            // The head is taken from the first segment only, which works because draw_curves
            // flushes each arrow as a run of its own. A zero-length arrow has no direction and
            // gets no head.
            const DeviceSegment &s = segs[0];
            if (s.x1 != s.x2 || s.y1 != s.y2) {
                xplot_draw_arrow(k, k, s.x1, s.y1, s.x2, s.y2, &x1, &y1, &x2, &y2);
                DeviceSegment head[2] = {{x1, y1, s.x2, s.y2}, {x2, y2, s.x2, s.y2}};
                draw_segments(L, slot, head, 2);
            }
        }
    }
}

}  // namespace

void handle_last_mark(float headFactor, PlotLayout *L, int slot, int count, DeviceSegment *segs,
                      int last, int kind) {
    // draw_curves calls last_mark directly instead, because the 3-D mode must ignore the window's
    // barHist setting.
    last_mark(headFactor, L, slot, count, segs, last, kind, GRWIN->barHist[slot] != 0);
}

namespace {

// The 2-D curves, or with `threeD` the curves the 3-D mode made (kinds 3 and 5): those
// are drawn without bars, bar histograms or marker declutter, and an arrow of kind 5
// holds its tip itself instead of a direction.
void draw_curves(PlotLayout *L, bool threeD) {
    PlotWindowRecord &W = *GRWIN;
    int most = 100;
    for (int i = 0; i < PLOT_CURVES; ++i)
        if (W.curves[i].x && W.curves[i].y) most = std::max(most, int(W.curves[i].count));
    // One more than the longest run for the point a flush may append.
    DeviceSegment *buf = new (std::nothrow) DeviceSegment[size_t(most) + 2];
    if (!buf) return;
    for (int i = 0; i < PLOT_CURVES; ++i) {
        int kind = W.kind[i];
        if ((is3dtype(kind) != 0) != threeD || !is_a_curve(i, windownum)) continue;
        const CurveData &c = W.curves[i];
        if (!c.x || !c.y || c.count <= 0) continue;
        bool bar = !threeD && W.bar[i] != 0, arrow = kind == 4 || kind == 5;
        int s = W.step[i] <= 0 ? 1 : W.step[i];
        if (bar) s *= 2;
        int n = c.count;
        // N keeps the reads of the second point inside the curve. Bars use pairs: 7 points give N
        // = 5, so j = 0, 2, 4 and the odd last point is left out. A line with n = 10 and s = 3
        // gives N = 7, so j = 0, 3, 6 and the last read is point 9.
        int N = bar ? 2 * (n / 2) - 1 : n - s;
        int j = 0;
        float a = 0.0f, h = 0.0f;
        // Point 0 of an arrow curve is not drawn as an arrow: its x scales the vectors and its y
        // the heads. The pairs start at point 1, hence j = 1 and the doubled step.
        if (arrow) {
            a = c.x[0];
            h = c.y[0];
            s *= 2;
            j = 1;
        }
        if (threeD) ANALHISTO.active = 0;
        else AnalDataHisto(i, L);
        // marked is the index of the last segment that got its marker. A segment that shrinks to
        // one pixel is not stored, so without this check the previous one could be marked again.
        int count = 0, last = 0, marked = -1;
        int hb = threeD ? 0 : W.barHist[i];
        bool firstBar = true;
        int lastX = L->left, lastY = L->bottom;
        float prevRight = 0.0f, width = 0.0f;
        auto flush = [&]() {
            last_mark(h, L, i, count, buf, last, kind, hb != 0);
            count = 0;
            marked = -1;
        };
        while (j < N) {
            float px, py, qx, qy;
            if (arrow) {
                if (count > 0) flush();
                if (missing(c, j)) {
                    ++j;
                    continue;
                }
                px = c.x[j];
                py = c.y[j];
                if (j + 1 >= n) break;
                // Kind 4 stores a vector: with a = 2, start (1, 1) and vector (3, 0) the tip is
                // (7, 1). Kind 5 stores the tip itself.
                qx = kind == 5 ? c.x[j + 1] : px + a * c.x[j + 1];
                qy = kind == 5 ? c.y[j + 1] : py + a * c.y[j + 1];
            } else if (bar) {
                px = c.x[j];
                py = c.y[j];
                qx = c.x[j + 1];
                qy = c.y[j + 1];
            } else {
                if (missing(c, j)) {
                    ++j;
                    if (j < N) flush();
                    continue;
                }
                int gap = -1;
                // Points skipped by the step are checked too, so a gap between two drawn points
                // breaks the line. With s = 3, j = 0 and a gap at 2, the run ends and drawing
                // resumes from point 3.
                for (int k = j + 1; k <= j + s && k < n; ++k)
                    if (missing(c, k)) {
                        gap = k;
                        break;
                    }
                if (gap >= 0) {
                    flush();
                    j = gap;
                    continue;
                }
                px = c.x[j];
                py = c.y[j];
                qx = c.x[j + s];
                qy = c.y[j + s];
            }
            if (W.axis[0].type == 1) {
                px = bar_test_value(px, L->axXLow);
                qx = bar_test_value(qx, L->axXLow);
            }
            if (W.axis[1].type == 1) {
                py = bar_test_value(py, L->axYLow);
                qy = bar_test_value(qy, L->axYLow);
            }
            bool dropped = false;
            if (W.axis[0].type == 2) {
                auto out = [&](float v) { return v < L->xLow || v > L->xHigh; };
                // The formula is given arguments within the data range only, so the limiting
                // happens before the conversion; a pair with both ends outside is dropped without
                // ending the run.
                if (out(px) && out(qx)) dropped = true;
                px = std::min(std::max(px, L->xLow), L->xHigh);
                qx = std::min(std::max(qx, L->xLow), L->xHigh);
            }
            if (W.axis[1].type == 2) {
                auto out = [&](float v) { return v < L->yLow || v > L->yHigh; };
                if (out(py) && out(qy)) dropped = true;
                py = std::min(std::max(py, L->yLow), L->yHigh);
                qy = std::min(std::max(qy, L->yLow), L->yHigh);
            }
            if (dropped) {
                j += s;
                continue;
            }
            float pu, pv, qu, qv;
            to_axis(W, px, py, &pu, &pv);
            to_axis(W, qx, qy, &qu, &qv);
            int cx = 0, cy = 0;
            if (bar) {
                // The codes remember which ends were cut: 2 for the start, 1 for the end, 3 for
                // both. Markers other than style 1 are left off at cut ends, since no data point
                // lies there.
                if (pu < L->axXLow && L->axXLow < qu) { pu = L->axXLow; cx = 2; }
                if (pu < L->axXHigh && L->axXHigh < qu) { qu = L->axXHigh; cx += 1; }
                if (pv < L->axYLow && L->axYLow < qv) { pv = L->axYLow; cy = 2; }
                if (pv < L->axYHigh && L->axYHigh < qv) { qv = L->axYHigh; cy += 1; }
            }
            // Must come before clip, which moves an outside start onto the border, where it would
            // pass as inside and get a marker.
            bool pInside = inside(L, pu, pv);
            if (!clip(L, pu, pv, qu, qv)) {
                j += s;
                continue;
            }
            DeviceSegment seg = {layout_pin_x(L, pu), layout_pin_y(L, pv), layout_pin_x(L, qu),
                                 layout_pin_y(L, qv)};
            buf[count] = seg;
            bool stored = seg.x1 != seg.x2 || seg.y1 != seg.y2;
            if (stored) {
                ++count;
                last = j;
            }
            // Only the start of a segment is marked, as its end is the start of the next;
            // last_mark sees to the end of the run. Since marked is at least -1, count is at least
            // 1 here.
            if (W.marker[i] && pInside && count - 1 > marked) {
                marked = count - 1;
                const DeviceSegment &m = buf[count - 1];
                if (may_mark(m.x1, m.y1, W.markerStyle[i])) {
                    int style = W.markerStyle[i];
                    if (style == 1) {
                        marker_at(L, i, m.x1, m.y1);
                        if (bar) marker_at(L, i, m.x2, m.y2);
                    } else {
                        bool pinnedStart = cx == 2 || cx == 3 || cy == 2 || cy == 3;
                        bool pinnedEnd = cx == 1 || cx == 3 || cy == 1 || cy == 3;
                        if (!pinnedStart) marker_at(L, i, m.x1, m.y1);
                        if (bar && !pinnedEnd) marker_at(L, i, m.x2, m.y2);
                    }
                }
            }
            if (bar && stored) {
                const DeviceSegment &b = buf[count - 1];
                L->dev.segOp(L->dev.userState, 1, &b, W.lineWidth[i], 2, W.lineStyle[i], W.color[i],
                             W.miter);
            }
            if (hb && stored) {
                // Each column is centred on its point and as wide as the distance to the next one:
                // points at 10 and 12 give a column from 9 to 11. Mode 3 trims it to 9.1 to 10.9
                // to leave a gap.
                width = qu - pu;
                float lo = pu - width / 2, hi = pu + width / 2;
                if (hb == 3) {
                    lo += 0.05f * width;
                    hi -= 0.05f * width;
                }
                int base = L->bottom;
                int y0 = layout_pin_y(L, pv), y1 = layout_pin_y(L, qv);
                DeviceSegment out[4];
                int k = 0;
                int left = lastX;
                // Only the first column draws its own left edge; one starting left of the axis
                // begins at the border without an edge.
                if (firstBar) {
                    if (lo >= L->axXLow) {
                        left = layout_pin_x(L, lo);
                        out[k++] = {left, base, left, y0};
                    } else {
                        left = L->left;
                    }
                    firstBar = false;
                }
                int right = layout_pin_x(L, hi);
                out[k++] = {left, y0, right, y0};
                // Mode 1 goes straight to the height of the next point and gives a staircase
                // outline; mode 2 returns to the base line first, so the columns are separated by
                // full edges.
                if (hb == 1) {
                    out[k++] = {right, y0, right, y1};
                    lastX = right;
                } else if (hb == 2) {
                    out[k++] = {right, y0, right, base};
                    out[k++] = {right, base, right, y1};
                    lastX = right;
                } else {
                    int next = layout_pin_x(L, hi + 0.1f * width);
                    out[k++] = {right, y0, right, base};
                    out[k++] = {right, base, next, y1};
                    lastX = next;
                }
                lastY = y1;
                prevRight = hi;
                L->dev.segOp(L->dev.userState, k, out, W.lineWidth[i], 2, W.lineStyle[i], W.color[i],
                             W.miter);
            }
            j += s;
        }
        // The last point has no successor and so no column yet. It reuses the previous width: in
        // mode 1, a right edge at 11 and a width of 2 give a column up to 13. Past the axis it
        // stops at the border without a closing edge.
        if (hb && !firstBar) {
            float end = prevRight + width - (hb == 3 ? 0.05f * width : 0.0f);
            DeviceSegment out[2];
            int k = 0;
            if (end > L->axXHigh) {
                out[k++] = {lastX, lastY, L->right, lastY};
            } else {
                int x = layout_pin_x(L, end);
                out[k++] = {lastX, lastY, x, lastY};
                out[k++] = {x, lastY, x, L->bottom};
            }
            L->dev.segOp(L->dev.userState, k, out, W.lineWidth[i], 2, W.lineStyle[i], W.color[i],
                         W.miter);
        }
        // With a step of 1, N is the index of the last point, whose marker is still due. A curve
        // of one point has N = 0: the loop does not run and last_mark draws its only marker.
        last = N;
        last_mark(h, L, i, count, buf, last, kind, hb != 0);
    }
    delete[] buf;
}

}  // namespace

void DrawData(PlotLayout *L) { draw_curves(L, false); }

void DrawData3D(PlotLayout *L) { draw_curves(L, true); }

void drawlegendannotation(PlotLayout *L, int slot, int x, int y) {
    for (const GraphicObject &o : GRWIN->objects) {
        if (o.type <= 100 || o.type == PLOT_FREE || o.owner != windownum) continue;
        // The annotation's x1 holds the curve slot it belongs to, not a position.
        if (to_int(o.x1) != slot || !o.text || !o.text[0]) continue;
        // Sets the shared magnify, which the text call below reads and which keeps this value
        // afterwards.
        magnify = size_factor(o.y2);
        std::vector<char> buf(std::strlen(o.text) * 2 + 512, '\0');
        filtlen(o.text, buf.data());
        L->dev.textOp(L->dev.userState, to_int(float(L->dev.borderPad) * my_magnify_x + float(x)), y,
                      buf.data(), 1, o.size == 1 ? 1 : 0, o.x2, magnify * my_magnify_x,
                      magnify * my_magnify_y, o.color);
    }
}

void DrawLegend(PlotLayout *L) {
    if (get_plotwin_no(windownum) < 1) return;
    const PlotWindowRecord &W = *GRWIN;
    const PlotLegend &g = W.legend;
    float Wd = float(L->right - L->left), H = float(L->bottom - L->top);
    int k = 0;
    for (int i = 0; i < PLOT_CURVES; ++i) {
        if (!is_a_curve(i, windownum) || !NotMaskLegend(i)) continue;
        ++k;
        int lx = to_int(g.x * Wd + float(L->left));
        int rx = to_int((g.x + g.width) * Wd + float(L->left));
        // Positions are fractions of the plot area, and k counts only the entries shown, so hidden
        // curves leave no hole. With top = 50, H = 400, g.y = 0.1 and g.step = 0.05, the entries
        // lie at rows 110, 130 and so on.
        int y = to_int((float(k) * g.step + g.y) * H + float(L->top));
        if (!W.lineOff[i]) {
            DeviceSegment s = {lx, y, rx, y};
            draw_segments(L, i, &s, 1);
        }
        if (W.marker[i])
            for (int x : {lx, (lx + rx) / 2, rx})
                L->dev.dotOp(L->dev.userState, x, y, 2, W.markerStyle[i], W.color[i], W.markerSize[i]);
        drawlegendannotation(L, i, rx, y);
    }
}
