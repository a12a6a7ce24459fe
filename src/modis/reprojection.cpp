// Reprojection state and the geolocation clean-up services of the reprojection engine.
#include "modis/modis.h"

ReprojectionState TOWOMOD = {};

namespace {

constexpr float kMissing = -999.0f;

// Fills the missing values of one line of `count` values `step` apart: from the previous
// valid value, and before the first valid value from that one.
void fill_line(float *v, long count, long step) {
    long first = -1;
    for (long i = 0; i < count; i++) {
        float &x = v[i * step];
        if (x != kMissing) {
            if (first < 0) first = i;
        } else if (first >= 0) {
            x = v[(i - 1) * step];
        }
    }
    if (first <= 0) return;
    for (long i = 0; i < first; i++) v[i * step] = v[first * step];
}

void fill_array(long width, long height, float *v) {
    for (long c = 0; c < width; c++) fill_line(v + c, height, width);
    for (long r = 0; r < height; r++) fill_line(v + r * width, width, 1);
}

}  // namespace

void clear_bad_lines(int32_t width, int32_t height, float *latitudes, float *longitudes) {
    if (!latitudes || !longitudes || width < 1 || height < 1) return;
    fill_array(width, height, latitudes);
    fill_array(width, height, longitudes);
}

// Records no adjustment: the reprojection takes longitudes as they are.
void latitude_longitude_shiftsimple(const float *, const float *, int32_t, int32_t) {}

BilinearPixelSwitch BILINPIXEL = {0};
