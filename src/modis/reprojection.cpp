// Reprojection state and the geolocation clean-up services of the reprojection engine.
#include "modis/modis.h"

#include <algorithm>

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

int32_t INDLA = -1;
int32_t INDLO = -1;

namespace {

// Sign quadrant of a point: 0 (-,-), 1 (-,+), 2 (+,+), 3 (+,-); -1 on an axis.
int quadrant(float lat, float lon) {
    if (lat == 0.0f || lon == 0.0f) return -1;
    if (lat < 0) return lon < 0 ? 0 : 1;
    return lon > 0 ? 2 : 3;
}

}  // namespace

void latitude_longitude_shiftsimple(float *latitudes, float *longitudes, int32_t width,
                                    int32_t height) {
    GEOMETRY.lonShift = 0;
    INDLA = INDLO = -1;
    if (!latitudes || !longitudes || width < 1 || height < 1) return;
    const long n = (long)width * height;
    float latMin = latitudes[0], latMax = latitudes[0];
    float lonMin = longitudes[0], lonMax = longitudes[0];
    long count[4] = {0, 0, 0, 0};
    for (long i = 0; i < n; i++) {
        latMin = std::min(latMin, latitudes[i]);
        latMax = std::max(latMax, latitudes[i]);
        lonMin = std::min(lonMin, longitudes[i]);
        lonMax = std::max(lonMax, longitudes[i]);
        const int q = quadrant(latitudes[i], longitudes[i]);
        if (q >= 0) count[q]++;
    }
    const bool latWide = latMax - latMin > 90.0f, lonWide = lonMax - lonMin > 180.0f;
    if (!latWide && !lonWide) return;
    int q = -1;
    for (int k = 0; k < 4 && q < 0; k++) {
        bool dominant = true;
        for (int j = 0; j < 4; j++)
            if (j != k && count[k] <= count[j]) dominant = false;
        if (dominant) q = k;
    }
    if (q < 0) return;
    if (latWide) INDLA = q;
    if (lonWide) INDLO = q;
    if (INDLA == q)
        for (long i = 0; i < n; i++) {
            float &lat = latitudes[i];
            if (q <= 1 && lat > 0) lat -= 180.0f;
            if (q >= 2 && lat < 0) lat += 180.0f;
        }
    if (INDLO != q) return;
    const bool on = GEOMETRY.lonShifted != 0;
    if (on) GEOMETRY.lonShift = (q == 0 || q == 3) ? -360.0 : 360.0;
    for (long i = 0; i < n; i++) {
        float &lon = longitudes[i];
        switch (q) {
        case 0:
            if (on ? lon > 120 : lon < 0) lon += on ? -360.0f : 360.0f;
            break;
        case 1:
        case 2:
            if (on ? lon < 0 : lon > 0) lon += on ? 360.0f : -360.0f;
            break;
        default:
            if (on ? lon > 0 : lon < 0) lon += on ? -360.0f : 360.0f;
            break;
        }
    }
}

// Stand-ins: no auto-crop box, bilinear preparation or footprint limits are kept yet.
void clear_AUTOCROP() {}
void clear_BILINPIXEL() {}
void clear_FOV() {}

BilinearPixelSwitch BILINPIXEL = {0};
