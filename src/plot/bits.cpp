// The occupancy bitmap that keeps the markers of a dense curve from piling up on one pixel.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/numeric.h"
#include "plot/plot.h"

using gryvane::float_to_int;

// Prepares a zeroed bitmap for a curve with many markers, sized to the pixel area where the bulk
// of them fall. AnalDataHisto passes twice over the sampled points, first for the pixel limits,
// then for column and row histograms, and bulk() trims the sparse ends of each. The outcome stays
// in ANALHISTO, whose bits are there to use only while active is 1. xplot_loadvec stands apart: it
// samples a line segment into an array.
CurveOccupancy ANALHISTO = {0, 0, 0, 0, 0, nullptr, 0, 0, 0, 0, 0};

namespace {

// First and last pixel that hold the bulk (2 % to 98 %) of a 512-bin histogram.
void bulk(const int *bins, int n, int smallest, int range, int *first, int *last) {
    double sum = 0.0;
    int j = 0;
    for (; j < 512; ++j) {
        sum += double(bins[j]) / n;
        if (sum > 0.02) break;
    }
    // One bin back from the crossing. With 512 equal bins over 512 pixels from 100, the sum passes
    // 0.02 at j = 10, so the first pixel is 109; the other end stops at j = 501 and gives 602.
    int b = j == 512 ? 511 : (j == 0 ? 0 : j - 1);
    *first = float_to_int<int>(double(b) * (range + 1) / 512.0 + smallest);
    sum = 0.0;
    for (j = 0; j < 512; ++j) {
        sum += double(bins[j]) / n;
        if (sum > 0.98) break;
    }
    *last = float_to_int<int>(smallest + double(j + 1) * (range + 1) / 512.0);
}

}  // namespace

void AnalDataHisto(int slot, const PlotLayout *L) {
    CurveOccupancy &h = ANALHISTO;
    h.drawn = h.leftOut = h.outside = 0;
    std::free(h.bits);
    h.bits = nullptr;
    h.active = 0;
    const PlotWindowRecord &W = *GRWIN;
    const CurveData &c = W.curves[slot];
    if (!W.marker[slot] || c.count < 5000 || !c.x || !c.y) return;
    int step = W.step[slot] < 2 ? 2 : W.step[slot];
    const AxisRecord &X = W.axis[0], &Y = W.axis[1];
    // Pixel of an accepted point; false for a point that is passed over.
    auto place = [&](int k, int *col, int *row) {
        float x = c.x[k], y = c.y[k];
        if (x == PLOT_MISSING || y == PLOT_MISSING) return false;
        // A type 2 axis is tested in data units too, before its conversion.
        if (X.type == 2 && (x < L->xLow || x > L->xHigh)) return false;
        if (Y.type == 2 && (y < L->yLow || y > L->yHigh)) return false;
        float u, v;
        xplot_convert_1(0, X.type, x, y, &u, const_cast<char *>(X.formula));
        xplot_convert_1(1, Y.type, x, y, &v, const_cast<char *>(Y.formula));
        if (u < L->axXLow || u > L->axXHigh || v < L->axYLow || v > L->axYHigh) return false;
        *col = layout_pin_x(L, u);
        *row = layout_pin_y(L, v);
        return true;
    };
    int c0 = 999999, c1 = -999999, r0 = 999999, r1 = -999999, accepted = 0;
    for (int k = 0; k < c.count; k += step) {
        int col, row;
        if (!place(k, &col, &row)) continue;
        c0 = std::min(c0, col);
        c1 = std::max(c1, col);
        r0 = std::min(r0, row);
        r1 = std::max(r1, row);
        ++accepted;
    }
    // With step at least 2, a curve of fewer than 9999 points never gets past this.
    if (accepted < 5000) return;
    static int colBins[512], rowBins[512];
    std::memset(colBins, 0, sizeof colBins);
    std::memset(rowBins, 0, sizeof rowBins);
    int n = 0;
    for (int k = 0; k < c.count; k += step) {
        int col, row;
        if (!place(k, &col, &row)) continue;
        // Both passes share place() and step, so col - c0 stays within 0 and c1 - c0; the + 1
        // avoids a zero divisor when all points share a column.
        colBins[std::min(511, int(long(col - c0) * 512 / (c1 - c0 + 1)))]++;
        rowBins[std::min(511, int(long(row - r0) * 512 / (r1 - r0 + 1)))]++;
        ++n;
    }
    bulk(colBins, n, c0, c1 - c0, &h.firstColumn, &h.lastColumn);
    bulk(rowBins, n, r0, r1 - r0, &h.firstRow, &h.lastRow);
    // A multiple of 8, so rows fill whole bytes: columns 109 to 602 are 494 pixels, and (61 + 2) *
    // 8 gives 504.
    h.width = ((h.lastColumn + 1 - h.firstColumn) / 8 + 2) * 8;
    h.height = h.lastRow + 2 - h.firstRow;
    if (h.height <= 7) h.height = 16;
    if (h.width <= 0 || h.height <= 0) return;
    h.bits = static_cast<unsigned char *>(std::calloc(size_t(h.width) * h.height / 8 + 1, 1));
    if (h.bits) h.active = 1;
}

void xplot_loadvec(double x1, double y1, double x2, double y2, float *vector, int length) {
    double xl = x1, yl = y1, xh = x2, yh = y2;
    if (x2 < x1) {
        xl = x2;
        yl = y2;
        xh = x1;
        yh = y1;
    }
    if (xl == xh) {
        int i = float_to_int<int>(xl);
        if (xl >= 0 && xl < length) vector[i] = float(y2);
        return;
    }
    // From (2, 10) to (4, 20) this sets entries 2, 3 and 4 to 10, 15 and 20; indices outside the
    // array are skipped.
    for (int i = float_to_int<int>(xl); i < xh + 1; ++i) {
        if (i < 0 || i >= length) continue;
        vector[i] = yl == yh ? float(yl) : float(yl + (yh - yl) * (i - xl) / (xh - xl));
    }
}
