// Conversions between output pixels of the MODIS window and geographic, projected and
// swath coordinates.
//
// Output rows are counted from the top while the grids of the reprojection count their
// nodes from the south edge: row r of an image H rows high holds the node H - 1 - r. The
// forward conversions keep their 0.4 rounding on top of that node convention.
#include <algorithm>
#include <cstdint>

#include "app/numeric.h"
#include "modis/modis.h"
#include "proj/proj.h"

namespace {

int trunc_int(double v) { return gryvane::float_to_int<int>(v); }

// Inverse map projection of one window pixel; false (results untouched) on failure.
bool pixel_latlon(double X, double Y, double *lon, double *lat) {
    if (!TOINVPROJECT) return false;
    double a = 0, b = 0;
    if (TOINVPROJECT(X, Y, &a, &b) != 0) return false;
    *lon = a / PI180;
    *lat = b / PI180;
    return true;
}

bool scales_usable() { return TOWOMOD.xScale != 0 && TOWOMOD.yScale != 0; }

}  // namespace

// Linear grid: degrees per pixel.
void modimage_to_screen(double lon, double lat, int *x, int *y) {
    const ReprojectionState &t = TOWOMOD;
    if (!scales_usable()) {
        *x = *y = -1;
        return;
    }
    // A longitude in the box's own turn: a box written past 180 holds -179.5 as 180.5.
    const double middle = (t.requestedBox[0] + t.requestedBox[1]) / 2;
    lon = gryvane::longitude_in_turn(lon, middle - 180);
    *x = trunc_int((lon - t.requestedBox[0]) / t.xScale + 0.4);
    *y = trunc_int(t.imageHeight - 1 - (lat - t.requestedBox[2]) / t.yScale + 0.4);
}

void screen_to_modimage(int x, int y, double *lon, double *lat) {
    const ReprojectionState &t = TOWOMOD;
    *lon = t.requestedBox[0] + x * t.xScale;
    *lat = t.requestedBox[2] + (t.imageHeight - 1 - y) * t.yScale;
}

// Map projections and the POLDER grid: pixels per projected unit.
int modimage_to_screen2(double lon, double lat, int *x, int *y) {
    const ReprojectionState &t = TOWOMOD;
    double X = 0, Y = 0;
    const int status = TOPROJECT ? TOPROJECT(lon * PI180, lat * PI180, &X, &Y) : 1;
    if (status != 0 || !scales_usable()) {
        *x = *y = -1;
        return status != 0 ? status : 1;
    }
    // The POLDER grid's rows are not flipped.
    const double rows = (Y - t.extents[0]) * t.yScale;
    *x = trunc_int((X - t.extents[2]) * t.xScale + 0.4);
    *y = trunc_int(paramsTO.code == 27 ? rows + 0.4 : t.imageHeight - 1 - rows + 0.4);
    return 0;
}

void modimage_to_latlon(int x, int y, double *lon, double *lat) {
    const ReprojectionState &t = TOWOMOD;
    *lon = *lat = 0;
    if (!scales_usable()) return;
    pixel_latlon(t.extents[6] + x / t.xScale, t.extents[4] + (t.imageHeight - 1 - y) / t.yScale,
                 lon, lat);
}

void modimage_to_latlonPOLDER(int x, int y, double *lon, double *lat) {
    const ReprojectionState &t = TOWOMOD;
    *lon = *lat = 0;
    if (!scales_usable()) return;
    pixel_latlon(t.extents[6] + x / t.xScale, t.extents[4] + y / t.yScale, lon, lat);
}

void screen_to_modimagePOLDER(int x, int y, double *column, double *row) {
    const ReprojectionState &t = TOWOMOD;
    *column = *row = 0;
    if (!scales_usable()) return;
    *column = t.extents[6] + x / t.xScale;
    *row = t.extents[4] + y / t.yScale;
}

void screen_to_modimage2(int x0, int y0, int x1, int y1, double *lonMin, double *latMin,
                         double *lonMax, double *latMax) {
    const ReprojectionState &t = TOWOMOD;
    if (!scales_usable()) {
        *lonMin = *latMin = *lonMax = *latMax = 0;
        return;
    }
    if (paramsTO.code == 27) {
        *lonMin = t.extents[6] + x0 / t.xScale;
        *lonMax = t.extents[6] + x1 / t.xScale;
        *latMax = t.extents[4] + (t.imageHeight - y0) / t.yScale;
        *latMin = t.extents[4] + (t.imageHeight - y1) / t.yScale;
        return;
    }
    double loMin = 8421, laMin = 8421, loMax = -8421, laMax = -8421;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            double lon = 0, lat = 0;
            if (!pixel_latlon(t.extents[6] + x / t.xScale,
                              t.extents[4] + (t.imageHeight - 1 - y) / t.yScale, &lon, &lat))
                continue;
            loMin = std::min(loMin, lon), loMax = std::max(loMax, lon);
            laMin = std::min(laMin, lat), laMax = std::max(laMax, lat);
        }
    // Bounds no pixel set take the data box edge on the corner's side of the window.
    const int midX = BIGPREV.width / 2, midY = BIGPREV.height / 2;
    const double *box = t.workBox;
    if (loMin == 8421) loMin = x0 < midX ? box[0] : box[1];
    if (loMax == -8421) loMax = x1 < midX ? box[0] : box[1];
    if (laMin == 8421) laMin = y0 < midY ? box[2] : box[3];
    if (laMax == -8421) laMax = y1 < midY ? box[2] : box[3];
    *lonMin = loMin, *latMin = laMin, *lonMax = loMax, *latMax = laMax;
}

// Swath window of USERGEOMETRY at the current source size.
void shift_zoom_index(int *c0, int *r0, int *c1, int *r1) {
    const UserGeometry &u = USERGEOMETRY;
    const int32_t sw = TOWOMOD.dataWidth, sh = TOWOMOD.dataHeight;
    auto scaled = [](int32_t v, int32_t now, int32_t ref) {
        if (ref == 0 || ref == now) return v;
        return gryvane::float_to_int<int>(double((int64_t)v * now / ref) + 0.5);
    };
    if (c0) *c0 = scaled(u.zoomCol0, sw, u.zoomWidth);
    if (r0) *r0 = scaled(u.zoomRow0, sh, u.zoomHeight);
    if (c1) *c1 = scaled(u.zoomCol1, sw, u.zoomWidth);
    if (r1) *r1 = scaled(u.zoomRow1, sh, u.zoomHeight);
}

void screen_to_modimagenp(int x, int y, int *column, int *row) {
    const ReprojectionState &t = TOWOMOD;
    *column = *row = 0;
    if (!scales_usable()) return;
    const int yy = GEOMETRY.gridParams.code == 77 ? t.imageHeight - y : y;
    int c0 = 0, r0 = 0;
    shift_zoom_index(&c0, &r0, nullptr, nullptr);
    *column = trunc_int(c0 + x / t.xScale);
    *row = trunc_int(r0 + yy / t.yScale);
}

void screen_to_image_latlon(int x, int y, double *lon, double *lat) {
    switch (paramsTO.code) {
    case 28: screen_to_modimage(x, y, lon, lat); return;
    case 27: modimage_to_latlonPOLDER(x, y, lon, lat); return;
    case 30: {
        int column = 0, row = 0;
        screen_to_modimagenp(x, y, &column, &row);
        *lon = *lat = 0;
        get_MODIS_rawindex(row, column, lat, lon);
        return;
    }
    default: modimage_to_latlon(x, y, lon, lat); return;
    }
}

void check_USERBOUNDARIES() {
    UserGeometry &u = USERGEOMETRY;
    const GranuleGeometry &g = GEOMETRY;
    const LastZoomEntry &l = LASTENTRY;
    if (u.latMin == g.latMin && u.latMax == g.latMax && u.lonMin == g.lonMin &&
        u.lonMax == g.lonMax)
        return;
    if (u.latMin == l.latMin && u.latMax == l.latMax && u.lonMin == l.lonMin &&
        u.lonMax == l.lonMax)
        return;
    int ra = 0, ca = 0, rb = 0, cb = 0;
    get_MODIS_indexNS(u.latMin, u.lonMin, &ra, &ca);
    get_MODIS_indexNS(u.latMax, u.lonMax, &rb, &cb);
    u.zoomRow0 = std::min(ra, rb), u.zoomRow1 = std::max(ra, rb);
    u.zoomCol0 = std::min(ca, cb), u.zoomCol1 = std::max(ca, cb);
    BIGPREV.zoom_x0 = 0, BIGPREV.zoom_x1 = 1, BIGPREV.zoom_y0 = 0, BIGPREV.zoom_y1 = 1;
}
