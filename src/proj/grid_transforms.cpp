// The system's own transforms: POLDER grid, linear, none, binned and EASE-Grid.
#include "proj/proj.h"

#include "app/app.h"
#include "app/numeric.h"
#include <cmath>
#include <cstdio>

namespace {

constexpr double kPi = 3.141592653589793;

// POLDER: 3240 rows of 1/18 degree; a row has 2 ni columns centred on column 3240.
constexpr int kPolderRows = 3240;
constexpr int kPolderColumns = 6480;

// EASE-Grid: Earth radius and nominal cell in km; cos 30 degrees for the global grid.
constexpr double kEaseRadius = 6371.228;
constexpr double kEaseCell = 25.067525;
constexpr double kCos30 = 0.866025403;

enum class EaseVariant { North, South, Global };

struct EaseGrid {
    EaseVariant variant;
    double rg;  // grid radius in cells
    double r0;  // grid centre column and row
    double s0;
};

// Reads the first two characters and ignores the rest: one picks the projection and grid size, the
// other the resolution. An empty or one-letter name is refused, as the terminator matches no case.
bool ease_decode(const char *name, EaseGrid *g) {
    if (!name) return false;
    int columns, rows;
    switch (name[0]) {
        case 'N': g->variant = EaseVariant::North; columns = rows = 721; break;
        case 'S': g->variant = EaseVariant::South; columns = rows = 721; break;
        case 'M': g->variant = EaseVariant::Global; columns = 1383; rows = 586; break;
        default: return false;
    }
    double scale;
    switch (name[1]) {
        case 'l': scale = 1.0; break;
        case 'h': scale = 2.0; break;
        default: return false;
    }
    // Halving the cell doubles the radius counted in cells: "Nl" gives 6371.228 / 25.067525 =
    // about 254.16, "Nh" about 508.3.
    g->rg = scale * kEaseRadius / kEaseCell;
    g->r0 = (columns - 1) / 2.0 * scale;
    g->s0 = (rows - 1) / 2.0 * scale;
    return true;
}

void ease_unknown(const char *who, const char *name) {
    std::fprintf(stderr, "%s: unknown projection: %s.\n", who, name ? name : "");
}

}  // namespace

int latlon_to_ij(double lon, double lat, double *column, double *row) {
    const double lonDeg = lon / PI180;
    const double latDeg = lat / PI180;
    // In long: IROUND saturates and the -1 must not overflow.
    const long j = long(IROUND((90.0 - latDeg) * 18.0 + 0.5)) - 1;
    // ni is half the row's column count, taken at the row's centre. Row 0 gives sin(0.5 pi / 3240)
    // * 3240 = 1.57, rounded to 2, so it has four columns, 3238 to 3241.
    const int ni = IROUND(std::sin((j + 0.5) * kPi / 18.0 / 180.0) * 3240.0);
    const long i = long(IROUND(ni * lonDeg / 180.0 + 3240.5)) - 1;
    if (j < 0 || j >= kPolderRows || i < 0 || i >= kPolderColumns) return 1;
    *column = double(i);
    *row = double(j);
    return 0;
}

int latlon_to_ij(double lon, double lat, double *column, double *row, const char *) {
    return latlon_to_ij(lon, lat, column, row);
}

// Returns the centre of a cell. Row 0 with column 3240 gives latitude 89.972, ni = 2 and longitude
// 0.5 * 180 / 2 = 45 degrees.
int ij_to_latlon(double column, double row, double *lon, double *lat) {
    const int jrow = gryvane::float_to_int<int>(row + 1.0);
    const int icol = gryvane::float_to_int<int>(column + 1.0);
    const double latDeg = (jrow - 0.5) / -18.0 + 90.0;
    const int ni = IROUND(std::cos(latDeg * kPi / 180.0) * 3240.0);
    const double lonDeg = (icol - 3240.5) * 180.0 / ni;
    // The longitude test also refuses frame columns outside a short row: in row 0, column 3242
    // gives 225 degrees.
    if (latDeg > 90.0 || latDeg < -90.0 || !(lonDeg >= -180.0 && lonDeg <= 180.0)) return 1;
    *lat = PI180 * latDeg;
    *lon = PI180 * lonDeg;
    return 0;
}

int ij_to_latlon(double column, double row, double *lon, double *lat, int, const char *) {
    return ij_to_latlon(column, row, lon, lat);
}

// y before x, lat before lon: callers may pass one place for both.
int tolinear(double lon, double lat, double *x, double *y) {
    *y = lat / PI180;
    *x = lon / PI180;
    return 0;
}

int tolinear(double lon, double lat, double *x, double *y, const char *) {
    return tolinear(lon, lat, x, y);
}

int toinvlinear(double x, double y, double *lon, double *lat) {
    *lat = PI180 * y;
    *lon = PI180 * x;
    return 0;
}

int toinvlinear(double x, double y, double *lon, double *lat, int, const char *) {
    return toinvlinear(x, y, lon, lat);
}

// Reports success without writing, so the caller's output variables keep what they held.
int noproj(double, double, double *, double *) { return 0; }
int invnoproj(double, double, double *, double *) { return 0; }

// Uses the output map's sinusoidal state: until Isin_for_init succeeds this returns a non-zero
// status and sets x and y to 0.
int binned(double lon, double lat, double *x, double *y) { return Isin_fwd(lon, lat, x, y); }
int invbinned(double x, double y, double *lon, double *lat) { return Isin_inv(x, y, lon, lat); }

// EASE column r and row s are cell centres; cell (r, s) covers the frame from
// x0 + r dx rightwards and from y0 - s dy downwards.
int ezlh_convert(double lon, double lat, double *x, double *y, const char *grid) {
    const double lonDeg = lon / PI180;
    const double latDeg = lat / PI180;
    EaseGrid g;
    if (!ease_decode(grid, &g)) {
        ease_unknown("ezlh_convert", grid);
        return -1;
    }
    const double phi = latDeg * kPi / 180.0;
    const double lambda = lonDeg * kPi / 180.0;
    double r, s;
    switch (g.variant) {
        case EaseVariant::North: {
            // Lambert equal-area distance from the pole in cells: 0 at 90 degrees north, and for
            // "Nl" 2 * 254.16 * sin 45 = 359.4 at the equator, just inside the centre-to-edge
            // distance of 360.
            const double rho = 2.0 * g.rg * std::sin(phi / -2.0 + kPi / 4.0);
            r = g.r0 + rho * std::sin(lambda);
            s = g.s0 + rho * std::cos(lambda);
            break;
        }
        case EaseVariant::South: {
            const double rho = 2.0 * g.rg * std::cos(phi / -2.0 + kPi / 4.0);
            r = g.r0 + rho * std::sin(lambda);
            s = g.s0 - rho * std::cos(lambda);
            break;
        }
        default:
            // Cylindrical equal-area, true at 30 degrees. For "Ml", longitude 180 gives 691 +
            // 691.5 = 1382.5, the right edge of column 1382.
            r = g.r0 + g.rg * lambda * kCos30;
            s = g.s0 + g.rg * std::sin(phi) / -kCos30;
            break;
    }
    const double dx = GEOMETRY.gridXPixel;
    const double dy = GEOMETRY.gridYPixel;
    *x = GEOMETRY.gridXMin + r * dx + dx / 2.0;
    *y = GEOMETRY.gridYMax - s * dy - dy / 2.0;
    // There is no range test: a point outside the grid still gets frame coordinates and status 0.
    return 0;
}

int ezlh_inverse(double x, double y, double *lon, double *lat, int, const char *grid) {
    const double dx = GEOMETRY.gridXPixel;
    const double dy = GEOMETRY.gridYPixel;
    const double r = (x - GEOMETRY.gridXMin + dx / -2.0) / dx;
    const double s = ((GEOMETRY.gridYMax - y) + dy / -2.0) / dy;
    EaseGrid g;
    if (!ease_decode(grid, &g)) {
        ease_unknown("ezlh_inverse", grid);
        return -1;
    }
    const double u = r - g.r0;
    const double v = -(s - g.s0);
    if (g.variant == EaseVariant::Global) {
        const double sinPhi = v * kCos30 / g.rg;
        // Lets through about half a row beyond the poles, which the next step clamps to 90 degrees
        // so that asin stays in its domain. The negated form refuses NaN too.
        if (!(std::fabs(sinPhi) <= 1.0 + 0.5 / g.rg)) return -1;
        const double phi = sinPhi <= -1.0 ? -kPi / 2.0 : sinPhi >= 1.0 ? kPi / 2.0 : std::asin(sinPhi);
        *lat = phi * 180.0 / kPi;
        *lon = (u / kCos30 / g.rg) * 180.0 / kPi;
    } else {
        const bool north = g.variant == EaseVariant::North;
        const double rho = std::sqrt(u * u + v * v);
        // At the pole the longitude is undefined, so 0 is chosen; the general branch would divide
        // by rho.
        if (rho == 0.0) {
            *lat = north ? 90.0 : -90.0;
            *lon = 0.0;
        } else {
            const double phi1 = north ? kPi / 2.0 : -kPi / 2.0;
            double lambda;
            if (v == 0.0)
                lambda = r <= g.r0 ? -kPi / 2.0 : kPi / 2.0;
            else
                lambda = north ? std::atan2(u, -v) : std::atan2(u, v);
            const double gamma = rho / (2.0 * g.rg);
            // gamma is the sine of half the angular distance from the pole; above 1 the point lies
            // outside the whole globe's disc.
            if (!(std::fabs(gamma) <= 1.0)) return -1;
            const double delta = 2.0 * std::asin(gamma);
            const double beta = std::cos(delta) * std::sin(phi1) + std::sin(delta) * v * std::cos(phi1) / rho;
            if (!(std::fabs(beta) <= 1.0)) return -1;
            *lat = std::asin(beta) * 180.0 / kPi;
            *lon = lambda * 180.0 / kPi;
        }
        // The disc reaches past the equator into the frame's corners: in "Nl", u = v = 300 gives
        // latitude -23 and is refused. By then lat and lon hold degrees, so callers must ignore
        // them unless the status is 0.
        if ((north && *lat < 0.0) || (!north && *lat > 0.0)) return -1;
    }
    *lat *= PI180;
    *lon *= PI180;
    return 0;
}
