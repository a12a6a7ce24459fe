// Straight lines drawn into 16-bit pictures.
#include <cmath>
#include <utility>

#include "app/numeric.h"
#include "imageview/stroke_text.h"

// Draws a straight line into a row-major 16-bit picture, with an optional second value one element
// after each point. The ends are forced into the picture and ordered by x, then a point, vertical,
// horizontal or sloping line takes its own branch.
void bytvec_short(int x1, int y1, int x2, int y2, uint16_t *picture, int width, int height,
                  int value, int value2, int flag) {
    if (!picture || width <= 0 || height <= 0) return;
    const long last = long(width) * height - 1;
    auto put = [&](long x, long y) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        const long p = y * width + x;
        picture[p] = uint16_t(value);
        // The test against last keeps the second write inside the buffer at the bottom-right
        // pixel.
        if (flag && p < last) picture[p + 1] = uint16_t(value2);
    };
    // End points are squashed against the edges, not clipped.
    auto clampTo = [](int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; };
    x1 = clampTo(x1, width - 1), x2 = clampTo(x2, width - 1);
    y1 = clampTo(y1, height - 1), y2 = clampTo(y2, height - 1);
    if (x2 < x1) std::swap(x1, x2), std::swap(y1, y2);
    if (x1 == x2 && y1 == y2) {
        put(x1, y1);
    } else if (x1 == x2) {
        for (int y = std::min(y1, y2); y < std::max(y1, y2); y++) put(x1, y);
    } else if (y1 == y2) {
        for (int x = x1; x < x2; x++) put(x, y1);
    } else {
        // Both passes, along x and along y, so that no slope leaves gaps.
        const float m = float(y2 - y1) / float(x2 - x1);
        // From (0,0) to (2,6) m is 3 and c0 is 0: the pass along x sets rows 0, 3 and 6, the pass
        // along y fills the rows between.
        const float c0 = float(y1) - float(x1) * m;
        for (int x = x1; x <= x2; x++) put(x, gryvane::float_to_int<long>(float(x) * m + c0));
        for (int y = std::min(y1, y2); y <= std::max(y1, y2); y++)
            put(gryvane::float_to_int<long>((float(y) - c0) / m), y);
    }
}
