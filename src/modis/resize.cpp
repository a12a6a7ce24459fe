// Resizing of two-dimensional arrays of one HDF number type: bilinear weights on a source
// stretched so that output index 0 falls on source index 0, or nearest pixels.
#include "modis/modis.h"

#include <algorithm>
#include <cmath>

namespace {

// Source position of output index `i` on an axis of `size` values scaled by `scale`.
struct Axis {
    // When i0 is the last source index, i1 repeats it, so the interpolation doesn't read past the
    // end.
    int i0, i1;
    double w;
};
// Divides the index by the scale and splits the quotient into a whole index and a fraction. With 5
// values and scale 2, index 7 gives 3.5: neighbours 3 and 4, each weighted one half.
Axis axis(int i, double scale, int size) {
    // A source one value wide gives every output position that one value.
    const double f = size > 1 ? i / scale : 0.0;
    const int i0 = (int)f;
    return {i0, std::min(i0 + 1, size - 1), f - i0};
}

// The vertical scale comes from scaleHeight while rows sets how many output rows are written, so a
// caller can produce just the leading rows of a taller result.
template <typename T, typename Convert>
void bilinear(const T *src, T *dst, int width, int height, int newWidth, int scaleHeight,
              int rows, Convert convert) {
    if (!src || !dst || width < 1 || height < 1 || newWidth < 1 || scaleHeight < 1) return;
    // Dividing by width - 1 spreads the gaps between source values over the output: 5 values to 8
    // columns gives 2 columns per gap, and the last column lands at 3.5, short of source index 4.
    // A single value has no gap, hence the fixed 1.0.
    const double sx = width > 1 ? (double)newWidth / (width - 1) : 1.0;
    const double sy = height > 1 ? (double)scaleHeight / (height - 1) : 1.0;
    for (int i = 0; i < rows; i++) {
        const Axis y = axis(i, sy, height);
        if (y.i0 >= height) continue;
        const T *r0 = src + (long)y.i0 * width, *r1 = src + (long)y.i1 * width;
        T *out = dst + (long)i * newWidth;
        for (int k = 0; k < newWidth; k++) {
            const Axis x = axis(k, sx, width);
            if (x.i0 >= width) continue;
            // The four weights sum to 1. Fill values are blended like data, and a NaN neighbour
            // makes the result NaN even at weight 0.
            const double v = (1 - y.w) * (1 - x.w) * (double)r0[x.i0] +
                             (1 - y.w) * x.w * (double)r0[x.i1] +
                             y.w * (1 - x.w) * (double)r1[x.i0] + y.w * x.w * (double)r1[x.i1];
            out[k] = convert(v);
        }
    }
}

// Fractions are cut toward zero, so 2.7 gives 2 and -2.7 gives -2.
template <typename T>
void bilinear_int(const T *src, T *dst, int width, int height, int newWidth, int newHeight) {
    bilinear(src, dst, width, height, newWidth, newHeight, newHeight,
             [](double v) { return (T)(int64_t)std::trunc(v); });
}

}  // namespace

// Here the scale uses the full width and height, so 4 columns widened to 8 repeat each value
// twice. The clamps keep a rounded-up quotient inside the source.
void resizefltnp(const float *src, float *dst, int width, int height, int newWidth,
                 int newHeight) {
    if (!src || !dst || width < 1 || height < 1 || newWidth < 1 || newHeight < 1) return;
    const double sx = (double)newWidth / width, sy = (double)newHeight / height;
    for (int i = 0; i < newHeight; i++) {
        const int r = std::min((int)(i / sy), height - 1);
        for (int k = 0; k < newWidth; k++)
            dst[(long)i * newWidth + k] = src[(long)r * width + std::min((int)(k / sx), width - 1)];
    }
}

void resizeflt(const float *src, float *dst, int width, int height, int newWidth,
               int newHeight) {
    bilinear(src, dst, width, height, newWidth, newHeight, newHeight,
             [](double v) { return (float)v; });
}

// Results pass through single precision, which leaves about seven significant digits.
void resizedbl(const double *src, double *dst, int width, int height, int newWidth,
               int newHeight) {
    bilinear(src, dst, width, height, newWidth, newHeight, newHeight,
             [](double v) { return (double)(float)v; });
}

// Output rows match the first rows of resizeflt at fullHeight; nothing is written beyond
// fullHeight.
void resizeFLTCUT(const float *src, float *dst, int width, int height, int newWidth,
                  int fullHeight, int rows) {
    bilinear(src, dst, width, height, newWidth, fullHeight, std::min(rows, fullHeight),
             [](double v) { return (float)v; });
}

void resizeSC(const int8_t *s, int8_t *d, int w, int h, int nw, int nh) {
    bilinear_int(s, d, w, h, nw, nh);
}
void resizeUSC(const uint8_t *s, uint8_t *d, int w, int h, int nw, int nh) {
    bilinear_int(s, d, w, h, nw, nh);
}
void resizeSSH(const int16_t *s, int16_t *d, int w, int h, int nw, int nh) {
    bilinear_int(s, d, w, h, nw, nh);
}
void resizeUSSH(const uint16_t *s, uint16_t *d, int w, int h, int nw, int nh) {
    bilinear_int(s, d, w, h, nw, nh);
}
void resizeSIN(const int32_t *s, int32_t *d, int w, int h, int nw, int nh) {
    bilinear_int(s, d, w, h, nw, nh);
}
// Values above 2147483647 survive because the conversion goes through a 64-bit integer.
void resizeUSIN(const uint32_t *s, uint32_t *d, int w, int h, int nw, int nh) {
    bilinear_int(s, d, w, h, nw, nh);
}
