// Straight lines drawn into 16-bit pictures.
#include "overlay/overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Stand-in for the vector layer: one line by equal steps of the longer axis, ends clamped,
// the end point itself not drawn.
void bytvec_short(int x0, int y0, int x1, int y1, uint16_t *picture, int width, int height,
                  int value, int value2, int flag) {
    if (!picture || width <= 0 || height <= 0) return;
    x0 = std::clamp(x0, 0, width - 1);
    x1 = std::clamp(x1, 0, width - 1);
    y0 = std::clamp(y0, 0, height - 1);
    y1 = std::clamp(y1, 0, height - 1);
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    auto put = [&](int x, int y) {
        picture[long(y) * width + x] = uint16_t(value);
        if (flag && x + 1 < width) picture[long(y) * width + x + 1] = uint16_t(value2);
    };
    if (steps == 0) {
        put(x0, y0);
        return;
    }
    for (int i = 0; i < steps; ++i) {
        const int x = x0 + int(std::lround(double(x1 - x0) * i / steps));
        const int y = y0 + int(std::lround(double(y1 - y0) * i / steps));
        put(x, y);
    }
}
