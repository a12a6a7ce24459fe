// The land mask drawn as the area preview of the pending projection and as earth icons
// (an orthographic globe or a flat world map) with the corners of the data box.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/bits.h"
#include "app/granule_box.h"
#include "app/hook.h"
#include "app/numeric.h"
#include "proj/gctp_adapter.h"
#include "proj/hooks.h"
#include "proj/proj.h"

using gryvane::float_to_int;

namespace {

// Colour codes of the rasters, not RGB values. White is also the fill of a new raster, so pixels
// that are skipped show as background.
constexpr unsigned char kWhite = 1, kLand = 3, kSea = 6, kBlack = 0;
// Stored as the row of corner1 to say that the icon has no box outline.
constexpr int32_t kNoOutline = -8421;

// Allocated with malloc because the caller releases it with free. An empty size still gets one
// byte, so null means only that memory ran out.
unsigned char *new_raster(int w, int h) {
    const size_t n = w > 0 && h > 0 ? size_t(w) * size_t(h) : 0;
    auto *r = static_cast<unsigned char *>(std::malloc(n ? n : 1));
    if (r) std::memset(r, kWhite, n ? n : 1);
    return r;
}

// Equal latitude limits stand for no requested box; the longitudes are not looked at.
bool box_requested() { return SMALLICON.box[0] != SMALLICON.box[1]; }
bool data_box_set() { return GEOMETRY.latMin != -8421; }

void set_corner(int32_t *corner, int column, int row) {
    corner[0] = column;
    corner[1] = row;
}

}  // namespace

namespace gryvane {

// Returns 1 for land, 0 for sea and -1 for a position that is not finite. With a mask of 361 by
// 181 a cell is one degree: longitude 10.5, latitude 0 give column 190, row 90 and bit 90 * 361 +
// 190 = 32680.
int land_at(double lon, double lat) {
    if (!std::isfinite(lon) || !std::isfinite(lat)) return -1;
    const LandMask &m = LANDMAP;
    if (m.width < 2 || m.height < 2) return 0;
    long column = float_to_int<long>(std::floor((lon + 180) / (360.0 / (m.width - 1))));
    long row = float_to_int<long>(std::floor((lat + 90) / (180.0 / (m.height - 1))));
    // Positions off the map take the nearest edge cell and are not wrapped, so callers bring
    // longitudes into -180 to 180 first.
    column = std::min<long>(std::max<long>(column, 0), m.width - 1);
    row = std::min<long>(std::max<long>(row, 0), m.height - 1);
    const long n = row * m.width + column;
    // The bit number is checked against the 32-bit words of the mask, so a size larger than the
    // storage reads as sea and not past the array.
    if (n / 32 >= long(sizeof m.bits / 4)) return 0;
    return bitread(n, reinterpret_cast<const unsigned char *>(m.bits)) ? 1 : 0;
}

void preview_size(int W, int H, double dLon, double dLat, int *w, int *h) {
    *w = W, *h = H;
    // Boxes three or more times as wide as tall fill the whole area. The negated test also sends
    // NaN here. Otherwise, in an area of 400 by 200, a box of 100 by 50 degrees gives 400 by 100,
    // and one of 50 by 100 would need a height of 400, so it becomes 200 by 200.
    if (!(std::fabs(dLon) / std::fabs(dLat) < 3)) return;
    const double r = std::fabs(dLat) / std::fabs(dLon);
    *h = float_to_int<int>(std::floor(H * r));
    *w = W;
    if (*h > H) {
        *h = H;
        *w = float_to_int<int>(std::floor(W / r));
    }
    *w = std::min(*w, W);
    *h = std::min(*h, H);
}

bool area_preview_raster(int W, int H, std::vector<unsigned char> *raster, int *w, int *h) {
    // Equal user limits mean not given. Each axis is decided separately, so a user latitude range
    // can go with the data's longitudes.
    const bool userLat = USERGEOMETRY.latMin != USERGEOMETRY.latMax;
    const bool userLon = USERGEOMETRY.lonMin != USERGEOMETRY.lonMax;
    const double latMin = userLat ? USERGEOMETRY.latMin : GEOMETRY.latMin;
    const double latMax = userLat ? USERGEOMETRY.latMax : GEOMETRY.latMax;
    const double lonMin = userLon ? USERGEOMETRY.lonMin : GEOMETRY.lonMin;
    const double lonMax = userLon ? USERGEOMETRY.lonMax : GEOMETRY.lonMax;
    // An automatic centre is the box's centre, as for the output sizes.
    ProjectionParams pending = paramsTOBE;
    if (pending.centreLat == 8421.0) pending.centreLat = (latMin + latMax) / 2;
    if (pending.centreLon == 8421.0) pending.centreLon = (lonMin + lonMax) / 2;
    // From here on the pending projection is active, so every way out must call
    // restore_projection, which give_up does for the failures.
    init_projection(pending);
    auto give_up = [] {
        restore_projection(0);
        return false;
    };
    if (W < 2 || H < 2 || !(latMax != latMin) || !(lonMax != lonMin)) return give_up();
    preview_size(W, H, lonMax - lonMin, latMax - latMin, w, h);
    if (*w < 2 || *h < 2) return give_up();
    double xMin = lonMin, xMax = lonMax, yMin = latMin, yMax = latMax;
    const int code = paramsTOBE.code;
    // With code 27, limits that are all 1 or more are used directly as projection coordinates and
    // skip the projected extent.
    const bool gridBounds = code == 27 && latMin >= 1 && latMax >= 1 && lonMin >= 1 && lonMax >= 1;
    if (!gridBounds && !is_spec_projection(lonMin, lonMax, latMin, latMax))
        gryvane::call_hook(gryvane::PROJ_HOOKS.projected_extent, lonMin, lonMax, latMin, latMax, &xMin,
                           &xMax, &yMin, &yMax, TOPROJECT, code);
    // Equal or NaN limits would leave no range to step through, and without an inverse no pixel
    // can be traced back to the earth.
    if (!(xMax != xMin) || !(yMax != yMin) || !TOINVPROJECT) return give_up();
    // Rows are W apart although only w by h is drawn; the rest stays white.
    raster->assign(size_t(W) * size_t(H), kWhite);
    for (int r = 0; r < *h; r++) {
        const double y = yMin + r * (yMax - yMin) / (*h - 1);
        // y grows upwards but raster rows run downwards, so r = 0 goes to row h - 1. Code 27 keeps
        // its row order.
        const size_t row = size_t(code == 27 ? r : *h - 1 - r) * size_t(W);
        for (int k = 0; k < *w; k++) {
            const double x = xMin + k * (xMax - xMin) / (*w - 1);
            double lon, lat;
            if (TOINVPROJECT(x, y, &lon, &lat) != 0) continue;
            const double lonD = lon / PI180, latD = lat / PI180;
            // The limit of 540 is what one turn of 360 can bring back into range: 540 becomes 180,
            // and 190 becomes -170.
            if (!(lonD >= -540 && lonD <= 540 && latD >= -90 && latD <= 90)) continue;
            const double wrapped = lonD > 180 ? lonD - 360 : lonD < -180 ? lonD + 360 : lonD;
            const bool land = land_at(wrapped, latD) == 1;
            // A box across the date line reaches past 180 (or below -180).
            const bool inside = check_from_area(lon, lat) != 0 ||
                                check_from_area(lon + 360 * PI180, lat) != 0 ||
                                check_from_area(lon - 360 * PI180, lat) != 0;
            (*raster)[row + size_t(k)] = inside ? (land ? kLand : kSea) : (land ? kBlack : kWhite);
        }
    }
    restore_projection(0);
    return true;
}

}  // namespace gryvane

void BuildSmallIconmem(unsigned char **raster) {
    const int w = SMALLICON.width, h = SMALLICON.height;
    *raster = new_raster(w, h);
    // Set before the early returns, so an icon that could not be drawn has no outline; the corners
    // overwrite it later.
    SMALLICON.corner1[1] = kNoOutline;
    if (!*raster || w < 2 || h < 2) return;
    double centreLat = 0, centreLon = 0, latMin = 0, latMax = 0, lonMin = 0, lonMax = 0;
    // A requested box wins over the data's box, and only the latter asks the hook for a centre and
    // longitudes.
    const bool requested = box_requested(), dataBox = data_box_set();
    if (requested) {
        latMin = SMALLICON.box[0], latMax = SMALLICON.box[1];
        lonMin = SMALLICON.box[2], lonMax = SMALLICON.box[3];
        centreLat = (latMin + latMax) / 2;
        centreLon = (lonMin + lonMax) / 2;
    } else if (dataBox) {
        gryvane::call_hook(gryvane::PROJ_HOOKS.best_centre, 0, &centreLat, &centreLon, &lonMin,
                           &lonMax);
        latMin = GEOMETRY.latMin, latMax = GEOMETRY.latMax;
    }
    gryvane::GctpParams p;
    // On a sphere of radius 1 the globe spans -1 to 1 in x and y, which the pixel formulas below
    // rely on.
    p.r = p.a = p.b = 1.0;
    p.lon0 = centreLon * PI180;
    p.lat0 = centreLat * PI180;
    ProjectionTransform forward = nullptr, inverse = nullptr;
    if (gryvane::gctp_init(gryvane::GctpState::Icons, 17, p) != 0 ||
        !gryvane::gctp_transforms(gryvane::GctpState::Icons, 17, &forward, &inverse))
        return;
    // Corners; one on the far side keeps the place of the one before it (the centre first).
    int column = w / 2, row = float_to_int<int>(h - h / 2.0 - 1);
    // column and row are captured by reference, which carries the last visible place on to the
    // next corner. In a 64 by 64 icon x = y = 0.5 gives column 48 and row 15. Without a box all
    // corners stay at the centre.
    auto corner = [&](int32_t *c, double lon, double lat) {
        double x, y;
        if ((requested || dataBox) && forward(lon * PI180, lat * PI180, &x, &y) == 0 &&
            x >= -1 && x <= 1 && y >= -1 && y <= 1) {
            column = float_to_int<int>((x + 1) * w / 2);
            row = float_to_int<int>(h - (y + 1) * h / 2 - 1);
        }
        set_corner(c, column, row);
    };
    // The order matters twice: it runs round the box, and a hidden corner takes the place of the
    // one called before it.
    corner(SMALLICON.corner1, lonMin, latMax);
    corner(SMALLICON.corner2, lonMax, latMax);
    corner(SMALLICON.corner3, lonMax, latMin);
    corner(SMALLICON.corner4, lonMin, latMin);
    for (int j = 0; j < h; j++) {
        const double Y = j / ((h - 1) / 2.0) - 1;
        for (int i = 0; i < w; i++) {
            const double X = i / ((w - 1) / 2.0) - 1;
            double lon, lat;
            // Pixels outside the disc have no inverse and stay white, which gives the globe its
            // round edge.
            if (inverse(X, Y, &lon, &lat) != 0) continue;
            const int land = gryvane::land_at(lon / PI180, lat / PI180);
            if (land < 0) continue;
            (*raster)[size_t(h - 1 - j) * size_t(w) + size_t(i)] = land ? kLand : kSea;
        }
    }
}

void BuildSmallIconmemNR(unsigned char **raster) {
    const int w = SMALLICON.width, h = SMALLICON.height;
    *raster = new_raster(w, h);
    SMALLICON.corner1[1] = kNoOutline;
    if (!*raster || w < 2 || h < 2) return;
    // Pixels per degree, with the edges at the first and last pixel. At 73 by 37 both are 0.2, so
    // longitude 0 falls in column 36 and latitude 90 in row 0.
    const double sx = (w - 1) / 360.0, sy = (h - 1) / 180.0;
    const bool requested = box_requested();
    // Without any box the corners are not written and the no-outline mark set above remains.
    if (requested || data_box_set()) {
        const double latMin = requested ? SMALLICON.box[0] : GEOMETRY.latMin;
        const double latMax = requested ? SMALLICON.box[1] : GEOMETRY.latMax;
        double lonMin = SMALLICON.box[2], lonMax = SMALLICON.box[3];
        if (!requested) reported_longitudes(GEOMETRY, &lonMin, &lonMax);
        auto corner = [&](int32_t *c, double lon, double lat) {
            set_corner(c, float_to_int<int>(std::floor((lon + 180) * sx)),
                       float_to_int<int>(std::floor(h - (lat + 90) * sy - 1)));
        };
        // Runs round the box from the upper right, whereas the globe starts at the upper left, so
        // corner1 is not the same corner in both icons.
        corner(SMALLICON.corner1, lonMax, latMax);
        corner(SMALLICON.corner2, lonMin, latMax);
        corner(SMALLICON.corner3, lonMin, latMin);
        corner(SMALLICON.corner4, lonMax, latMin);
    }
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            // Undoes the corner scaling: i = 0 is longitude -180 and i = w - 1 is 180, while j
            // counts from the south and is flipped when stored.
            const int land = gryvane::land_at(i / sx - 180, j / sy - 90);
            (*raster)[size_t(h - 1 - j) * size_t(w) + size_t(i)] = land == 1 ? kLand : kSea;
        }
}
