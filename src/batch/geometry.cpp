// Where a batch image lies on the output map and how large its pixels are.
#include "batch/batch.h"
#include "batch/hooks.h"

#include "app/app.h"
#include "app/hook.h"
#include "app/numeric.h"
#include "modis/modis.h"
#include "proj/proj.h"

#include <cmath>

LastWorkspaceGeometry LASTDRXGEOMETRY = {0, 0, 0, 0, 0, 0};

namespace gryvane {
namespace {

constexpr double kAutomatic = 8421;

// Range and centre given when every latitude band still wraps around the globe.
void date_line_fallback(double *centreLon, double *lonMin, double *lonMax) {
    if (lonMin) *lonMin = -180;
    if (lonMax) *lonMax = -170;
    *centreLon = -170;
}

}  // namespace
}  // namespace gryvane

void compute_best_latlon_shift(int, double *centreLat, double *centreLon, double *lonMin,
                               double *lonMax) {
    const GranuleGeometry &g = GEOMETRY;
    *centreLat = (g.latMin + g.latMax) / 2;
    *centreLon = (g.lonMin + g.lonMax) / 2;
    const bool range = lonMin && lonMax;
    if (range) {
        *lonMin = g.lonMin;
        *lonMax = g.lonMax;
    }
    if (!(std::fabs(g.lonMax - g.lonMin) >= 160)) return;
    const float step = range ? 2.0f : 0.5f;
    if (!range) *centreLat = g.latMax > 0 ? 30 : -30;

    int32_t width = 0, height = 0;
    float *lat = nullptr, *lon = nullptr;
    set_geometry_arrays(&width, &height, &lat, &lon);
    if (!lat || !lon || width <= 0 || height <= 0) return;
    const long count = long(width) * long(height);

    const bool northern = g.latMax > 0;
    float threshold = gryvane::as_float(northern ? g.latMax : g.latMin);
    float low = 99999.0f, high = -99999.0f;
    // Every band is tried at most once, whatever the box holds.
    const int bands = int(360.0f / step) + 2;
    for (int band = 0;; ++band) {
        low = 99999.0f;
        high = -99999.0f;
        if (northern) {
            threshold = threshold - step;
            if (threshold <= g.latMin || band >= bands) return gryvane::date_line_fallback(centreLon, lonMin, lonMax);
        } else {
            threshold = threshold + step;
            if (g.latMax <= threshold || band >= bands) return gryvane::date_line_fallback(centreLon, lonMin, lonMax);
        }
        for (long i = 0; i < count; ++i) {
            // A NaN latitude is in no band.
            if (!(northern ? lat[i] < threshold : lat[i] > threshold)) continue;
            if (lon[i] < low) low = lon[i];
            if (lon[i] > high) high = lon[i];
        }
        if (std::fabs(high - low) < 300.0f) break;
    }
    if (range) {
        *lonMin = low;
        *lonMax = high;
    }
    *centreLon = gryvane::as_float((low + high) / 2.0f);
}

void set_user_geometry() {
    if (Get_Word("CenterLatitudeTo=") != gryvane::kAutomatic) paramsTO.centreLat = Get_Word("CenterLatitudeTo=");
    if (Get_Word("CenterLongitudeTo=") != gryvane::kAutomatic) paramsTO.centreLon = Get_Word("CenterLongitudeTo=");
    UserGeometry &u = USERGEOMETRY;
    u.lonMin = Get_Word("LongitudeMin=");
    u.lonMax = Get_Word("LongitudeMax=");
    u.latMin = Get_Word("LatitudeMin=");
    u.latMax = Get_Word("LatitudeMax=");
    if (Get_Word("LatitudeMinTo=") != Get_Word("LatitudeMaxTo=")) {
        u.latMin = Get_Word("LatitudeMinTo=");
        u.latMax = Get_Word("LatitudeMaxTo=");
    }
    if (Get_Word("LongitudeMinTo=") != Get_Word("LongitudeMaxTo=")) {
        u.lonMin = Get_Word("LongitudeMinTo=");
        u.lonMax = Get_Word("LongitudeMaxTo=");
    }
    check_input_user_geometry(&u.lonMin, &u.lonMax, &u.latMin, &u.latMax);
}

namespace gryvane {
namespace {

// Pixels per unit (or units per pixel, `inverse`) of `pixels` over an extent; false, and
// nothing written, when there is no usable scale.
bool scale_of(int pixels, double low, double high, bool inverse, double *scale) {
    const double extent = high - low;
    if (pixels < 2 || extent == 0 || !std::isfinite(extent)) return false;
    *scale = inverse ? extent / (pixels - 1) : (pixels - 1) / extent;
    return true;
}

}  // namespace
}  // namespace gryvane

int set_toscaxtoscay(int width, int height) {
    ReprojectionState &t = TOWOMOD;
    t.imageWidth = t.requestedWidth = width;
    t.imageHeight = t.requestedHeight = height;
    double *box = t.requestedBox;  // longitude min, max, latitude min, max
    if (box[1] == box[0]) {
        box[0] = Get_Word("LongitudeMinTo=");
        box[1] = Get_Word("LongitudeMaxTo=");
        box[2] = Get_Word("LatitudeMinTo=");
        box[3] = Get_Word("LatitudeMaxTo=");
    }
    double xLow = box[0], xHigh = box[1], yLow = box[2], yHigh = box[3];
    bool inverse = false;
    switch (paramsTO.code) {
    case 30: return 1;
    case 28: inverse = true; break;
    case 27: break;
    default:
        get_prominmax(box[0], box[1], box[2], box[3], &xLow, &xHigh, &yLow, &yHigh, TOPROJECT,
                      paramsTO.code);
        // Not one point of the box reached the map.
        if (xLow > xHigh || yLow > yHigh) return 0;
        break;
    }
    double x = 0, y = 0;
    if (!gryvane::scale_of(width, xLow, xHigh, inverse, &x) ||
        !gryvane::scale_of(height, yLow, yHigh, inverse, &y))
        return 0;
    t.xScale = x;
    t.yScale = y;
    return 1;
}

void set_last_dravost_geometry(int end, int singlePlane) {
    if (!NODISPLAYFROMNET && Get_Word("Plane=") > 0) {
        printf("Plane option has to be used inside a Gryvane block << >> into a Dravost command file!!\n");
        HDF_exitquitNetERR();
    }
    LastWorkspaceGeometry &last = LASTDRXGEOMETRY;
    if (end == 0) {
        const int plane = gryvane::float_to_int<int>(Get_Word("Plane="));
        const int x = gryvane::float_to_int<int>(Get_Word("X="));
        const int y = gryvane::float_to_int<int>(Get_Word("Y="));
        const int width = gryvane::float_to_int<int>(Get_Word("WidthTo="));
        const int height = gryvane::float_to_int<int>(Get_Word("HeightTo="));
        if (last.width != 0 && (last.plane != plane || last.x != x || last.y != y ||
                                last.width != width || last.height != height))
            gryvane::call_hook(gryvane::BATCH_HOOKS.send_last_enhancement);
        last = {plane, x, y, width, height, singlePlane};
    } else if (last.width != 0) {
        gryvane::call_hook(gryvane::BATCH_HOOKS.send_last_enhancement);
        last.width = 0;
    }
}
