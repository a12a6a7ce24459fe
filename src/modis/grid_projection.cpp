// HDF-EOS grids: the projection of a grid's structure metadata becomes the grid
// parameters, extents, cell sizes and transforms of its GRID_SWATH entry, and its
// latitude/longitude box is found, for sinusoidal and azimuthal tiles as the box of every
// cell corner.
#include "modis/grid_projection.h"

#include "app/numeric.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr double kDefaultRadius = 6370997.0;
constexpr int kProductEase = 9;
constexpr int kCodeLambertAzimuthal = 11;
constexpr int kCodeSinusoidal = 21;
constexpr int kCodeLinear = 28;
constexpr int kCodeIsin = 29;
constexpr int kCodeEaseHemisphere = 31;
constexpr int kCodeEaseGlobal = 33;

bool name_is(const char *name, const char *full) {
    // The metadata reader may have left the leading "G" behind.
    return strncasecmp(name, full, std::strlen(full)) == 0 ||
           strncasecmp(name, full + 1, std::strlen(full) - 1) == 0;
}

void set_name(char *projName, const char *name) { std::snprintf(projName, 12, "%s", name); }

// Cells of a grid whose corners come from its metadata: the corners are the outer edges
// of the corner cells.
double cells(int n) { return n > 0 ? n : 1; }
// The EASE frames are synthetic: the EASE transforms number their cells over n - 1 steps.
double steps(int n) { return n > 1 ? n - 1 : 1; }

void sort_corners(const double *values, double X[2], double Y[2]) {
    X[0] = std::min(values[0], values[2]);
    X[1] = std::max(values[0], values[2]);
    Y[0] = std::min(values[1], values[3]);
    Y[1] = std::max(values[1], values[3]);
}

// Cell sizes in degrees of a grid whose frame is in metres on the sphere of radius r.
void degree_cells(ProjectionParams *p, const double X[2], const double Y[2], int width,
                  int height, double r, bool ease = false) {
    p->pixelSizeLon = std::fabs(X[1] - X[0]) / (ease ? steps(width) : cells(width)) / r / PI180;
    p->pixelSizeLat = std::fabs(Y[1] - Y[0]) / (ease ? steps(height) : cells(height)) / r / PI180;
}

// EASE names carry the hemisphere in their fifth character: keep room for it.
void pad_grid_name(char *gridName) {
    size_t n = std::strlen(gridName);
    while (n < 5) gridName[n++] = '_';
    gridName[n] = '\0';
}

void install_gctp(int code, const ProjectionParams &p, GridForward *forward,
                  GridInverse *inverse) {
    gryvane::GctpParams gp;
    gp.r = gp.a = p.majorAxis;
    gp.b = p.minorAxis;
    gp.lon0 = p.centreLon * PI180;
    gp.lat0 = p.centreLat * PI180;
    gp.falseEasting = p.falseEasting;
    gp.falseNorthing = p.falseNorthing;
    gryvane::gctp_init(gryvane::GctpState::SourceGrid, code, gp);
    if (!gryvane::gctp_grid_transforms(gryvane::GctpState::SourceGrid, code, forward, inverse))
        *forward = nullptr, *inverse = nullptr;
}

}  // namespace

void decode_packedDMS(double *value) {
    const double a = std::fabs(*value);
    const long long n = gryvane::float_to_int<long long>(a);
    const long long d = n / 1000000;
    const long long m = (n - d * 1000000) / 1000;
    const double s = a - d * 1000000.0 - m * 1000.0;
    const double degrees = d + (60.0 * m + s) / 3600.0;
    *value = *value < 0 ? -degrees : degrees;
}

void compute_latlon_box_proxi(double xMin, double xMax, double yMin, double yMax, int width,
                              int height, double *lonMin, double *lonMax, double *latMin,
                              double *latMax, const char *gridName, GridForward forward,
                              GridInverse inverse, double sideCentre) {
    const char *name = gridName ? gridName : "";
    const long nx = (long)cells(width), ny = (long)cells(height);
    const double dx = (xMax - xMin) / nx, dy = (yMax - yMin) / ny;
    double lo0 = 1e30, lo1 = -1e30, la0 = 1e30, la1 = -1e30;
    // Cell corner (i, j), 0 <= i <= nx, 0 <= j <= ny. A corner off the map (beyond a
    // sinusoidal map's side the inverse gives a longitude a turn round) does not come back
    // to itself through the forward transform: it has no position.
    const double reach = 1e-3 * std::max(std::fabs(dx), std::fabs(dy));
    auto place = [&](double x, double y) {
        double lon = 0.0, lat = 0.0, bx = 0.0, by = 0.0;
        if (!inverse || inverse(x, y, &lon, &lat, 1, name) != 0) return false;
        if (forward && (forward(lon, lat, &bx, &by, name) != 0 || !(std::fabs(bx - x) <= reach) ||
                        !(std::fabs(by - y) <= reach)))
            return false;
        lo0 = std::min(lo0, lon), lo1 = std::max(lo1, lon);
        la0 = std::min(la0, lat), la1 = std::max(la1, lat);
        return true;
    };
    auto corner = [&](long i, long j) { return place(xMin + i * dx, yMax - j * dy); };
    // The grids here have no extreme of latitude or longitude inside (a pole is handled
    // below): the box of every corner is the box of the top and bottom rows and of the
    // first and last corner of every row that transforms, space at a tile's side skipped.
    bool west = false, east = false;  // rows running off the map's west or east side
    for (long j = 0; j <= ny; j++) {
        long first = -1, last = -1;
        if (j == 0 || j == ny) {
            for (long i = 0; i <= nx; i++)
                if (corner(i, j)) last = i, first = first < 0 ? i : first;
        } else {
            first = 0;
            while (first <= nx && !corner(first, j)) first++;
            if (first > nx) continue;
            for (last = nx; last > first && !corner(last, j); last--) {
            }
        }
        if (first < 0) continue;
        west |= first > 0, east |= last < nx;
    }
    // Where the side of a map bounded by the meridians opposite its centre crosses the
    // tile's west or east edge between two rows of corners, the tile reaches past the last
    // corner on the map, to the side itself (a tile running off a sinusoidal map's side at
    // high latitude keeps the cells of its last rows there).
    for (const long i : {0L, nx}) {
        if (!std::isfinite(sideCentre)) break;
        bool above = corner(i, 0);
        for (long j = 1; j <= ny; j++) {
            const bool here = corner(i, j);
            if (here != above) {
                double on = yMax - (here ? j : j - 1) * dy, off = yMax - (here ? j - 1 : j) * dy;
                for (int k = 0; k < 40; k++) {
                    const double middle = (on + off) / 2;
                    (place(xMin + i * dx, middle) ? on : off) = middle;
                }
            }
            above = here;
        }
    }
    if (lo0 > lo1) {
        // Nothing of the tile transforms: it may lie anywhere.
        *lonMin = -180.0, *lonMax = 180.0, *latMin = -90.0, *latMax = 90.0;
        return;
    }
    lo0 /= PI180, lo1 /= PI180, la0 /= PI180, la1 /= PI180;
    // A tile reaching past a side of a map bounded by the meridians opposite its centre
    // holds the longitudes up to that side (its last corners there lie off the map).
    if (std::isfinite(sideCentre)) {
        if (west) lo0 = std::min(lo0, sideCentre - 180.0);
        if (east) lo1 = std::max(lo1, sideCentre + 180.0);
    }
    // A tile holding a pole spans every longitude.
    for (const double pole : {90.0, -90.0}) {
        double x = 0.0, y = 0.0;
        if (!forward || forward(0.0, pole * PI180, &x, &y, name) != 0) continue;
        if (x < xMin || x > xMax || y < yMin || y > yMax) continue;
        lo0 = -180.0, lo1 = 180.0;
        if (pole > 0) la1 = 90.0;
        else la0 = -90.0;
    }
    *lonMin = std::max(lo0, -180.0);
    *lonMax = std::min(lo1, 180.0);
    *latMin = std::max(la0, -90.0);
    *latMax = std::min(la1, 90.0);
}

bool gryvane::init_grid_transforms(const ProjectionParams &p, GridForward *forward,
                                   GridInverse *inverse) {
    switch (p.code) {
        case kCodeIsin: {
            const int zones = p.rowsJustify / 10, justify = p.rowsJustify % 10;
            const double lon0 = p.centreLon * PI180;
            Isin_for_initFR(p.majorAxis, lon0, p.falseEasting, p.falseNorthing, zones, justify);
            Isin_inv_initFR(p.majorAxis, lon0, p.falseEasting, p.falseNorthing, zones, justify);
            *forward = Isin_fwdFR, *inverse = Isin_invFR;
            return true;
        }
        case kCodeSinusoidal:
        case kCodeLambertAzimuthal:
            install_gctp(p.code, p, forward, inverse);
            return true;
        default:
            return false;
    }
}

namespace {

// The projection families of the grid set-up, named as set_GEOMETRY_PROJ tells them apart.
enum class Family { Unknown, EaseHemisphere, Isin, Sinusoidal, Geo, Cea, Lamaz };

Family family_of(const char *projName, bool ease) {
    if (ease && !name_is(projName, "GCTP_LAMAZ")) return Family::EaseHemisphere;
    if (name_is(projName, "GCTP_ISINUS")) return Family::Isin;
    if (name_is(projName, "GCTP_SNSOID")) return Family::Sinusoidal;
    if (strcasestr(projName, "CTP_GEO") || strcasestr(projName, "CTP_EQRECT")) return Family::Geo;
    if (name_is(projName, "GCTP_CEA")) return Family::Cea;
    if (name_is(projName, "GCTP_LAMAZ")) return Family::Lamaz;
    return Family::Unknown;
}

// A packed DDDMMMSSS.SS value: minutes and seconds below 60.
bool packed_degrees(double v) {
    const double a = std::fabs(v);
    const long long n = gryvane::float_to_int<long long>(a);
    const long long d = n / 1000000, m = (n - d * 1000000) / 1000;
    return m < 60 && a - d * 1000000.0 - m * 1000.0 < 60.0;
}

std::string said(const char *format, double a, double b = 0, double c = 0) {
    char text[200];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// Corners past the projection's own map, by more than a hundredth of its extent: the
// grid lies nowhere on the Earth that its projection draws.
std::string corner_range_fault(Family family, const double *values, double r) {
    const double *pp = values + 4;
    const char *names[4] = {"UpperLeftPointMtrs x", "UpperLeftPointMtrs y", "LowerRightMtrs x",
                            "LowerRightMtrs y"};
    if (family == Family::Geo) {
        double degrees[4];
        for (int k = 0; k < 4; k++) {
            if (pp[0] == 0.0 && !packed_degrees(values[k]))
                return std::string("its ") + names[k] +
                       said(" %.15g is not in packed degrees (DDDMMMSSS.SS)", values[k]);
            degrees[k] = values[k];
            if (pp[0] == 0.0) decode_packedDMS(&degrees[k]);
            else degrees[k] /= pp[0] * PI180;
        }
        for (int k = 0; k < 4; k++) {
            const bool x = k % 2 == 0;
            const double lo = x ? -180.0 - 3.6 : -90.0 - 1.8, hi = x ? 360.0 + 3.6 : 90.0 + 1.8;
            if (!(degrees[k] >= lo && degrees[k] <= hi))
                return std::string("its ") + names[k] +
                       said(x ? " lies at longitude %g, beyond -180 to 360"
                              : " lies at latitude %g, beyond -90 to 90",
                            degrees[k]);
        }
        if (degrees[2] - degrees[0] > 360.0 + 3.6)
            return said("its corners span %g degrees of longitude, more than a turn",
                        degrees[2] - degrees[0]);
        return "";
    }
    double xHalf = 0, yHalf = 0, xCentre = 0, yCentre = 0;
    switch (family) {
        case Family::Isin:
            xCentre = pp[6], yCentre = pp[7];
            // fallthrough
        case Family::Sinusoidal:
            xHalf = PI180 * 180.0 * r, yHalf = PI180 * 90.0 * r;
            break;
        case Family::Lamaz: xHalf = yHalf = 2.0 * r; break;
        case Family::Cea: xHalf = PI180 * 180.0 * r, yHalf = 2.0 * r; break;
        default: return "";
    }
    for (int k = 0; k < 4; k++) {
        const bool x = k % 2 == 0;
        const double centre = x ? xCentre : yCentre, half = (x ? xHalf : yHalf) * 1.01;
        if (!(std::fabs(values[k] - centre) <= half))
            return std::string("its ") + names[k] +
                   said(" %.15g m lies beyond the projection's map, %.0f to %.0f m", values[k],
                        centre - half, centre + half);
    }
    return "";
}

}  // namespace

int gryvane::projection_parameters_used(const char *projName, bool ease) {
    switch (family_of(projName, ease)) {
        case Family::Isin: return 11;
        case Family::Sinusoidal: return 5;
        case Family::Geo: return 0;  // the radius, 0 (packed degrees) when not given
        case Family::EaseHemisphere:
        case Family::Cea:
        case Family::Lamaz: return 6;
        default: return 0;
    }
}

std::string gryvane::grid_projection_fault(const double *values, const char *projName,
                                           bool ease) {
    const double *pp = values + 4;
    if (!projName[0]) return "its metadata has no Projection";
    const Family family = family_of(projName, ease);
    // The EASE frames are cylindrical (CEA, BCEA) or Lambert azimuthal.
    if (family == Family::Unknown ||
        (family == Family::EaseHemisphere && !strcasestr(projName, "CEA") &&
         !name_is(projName, "GCTP_ISINUS") && !name_is(projName, "GCTP_SNSOID") &&
         !strcasestr(projName, "CTP_GEO") && !strcasestr(projName, "CTP_EQRECT")))
        return std::string("its Projection \"") +
               (std::strncmp(projName, "CTP_", 4) == 0 ? "G" : "") + projName +
               "\" is none the program knows";
    for (int k = 0; k < 13; k++)
        if (!std::isfinite(pp[k])) return "a projection parameter is not a number";
    for (int k = 0; k < 4; k++)
        if (!std::isfinite(values[k])) return "a grid corner is not a number";
    if (pp[0] < 0.0) return said("its ProjParams sphere radius %g m is not a positive length", pp[0]);
    // Every spheroid of the Earth has its axes within these.
    if (pp[0] > 0.0 && !(pp[0] >= 6300000.0 && pp[0] <= 6400000.0))
        return said("its ProjParams sphere radius %g m is not the Earth's, 6300 to 6400 km", pp[0]);
    const double r = pp[0] > 0.0 ? pp[0] : kDefaultRadius;
    const std::string corners = said("its UpperLeftPointMtrs (%.15g, %.15g)", values[0], values[1]) +
                                said(" and LowerRightMtrs (%.15g, %.15g)", values[2], values[3]);
    if (values[0] == values[2] || values[1] == values[3]) return corners + " span nothing";
    // The first row is the northern one and the first column the western one.
    if (values[0] > values[2]) return corners + " are in the wrong order: west is east";
    if (values[1] < values[3]) return corners + " are in the wrong order: north is south";
    if (family != Family::EaseHemisphere) {
        const std::string range = corner_range_fault(family, values, r);
        if (!range.empty()) return range;
    }
    if (family == Family::Lamaz || family == Family::EaseHemisphere || family == Family::Cea) {
        double centre = pp[5];
        decode_packedDMS(&centre);
        // A cylinder true at a pole has no width.
        const double limit = family == Family::Cea ? 89.999999 : 90.0;
        if (!(std::fabs(centre) <= limit))
            // Packed degrees, minutes and seconds; a value beyond any packing as it stands.
            return said("its ProjParams centre latitude %g is outside -90 to 90",
                        std::fabs(pp[5]) < 1e12 ? centre : pp[5]);
    }
    if (family == Family::Isin) {
        const double zones = pp[8], justify = pp[10];
        if (!(zones >= 2.0 && zones <= 2000000.0 && zones == std::floor(zones) &&
              std::fmod(zones, 2.0) == 0.0))
            return said("its ProjParams number of zones %g is not an even whole number from 2 "
                        "to 2000000",
                        zones);
        if (justify != 0.0 && justify != 1.0 && justify != 2.0)
            return said("its ProjParams justify flag %g is none of 0, 1 and 2", justify);
    }
    if (family == Family::Isin || family == Family::Sinusoidal) {
        // As the set-up reads it: degrees for the integerized grid, metres on the sphere
        // for the sinusoidal one.
        const double centre = family == Family::Isin ? pp[4] : pp[4] / r / PI180;
        if (!(std::fabs(centre) <= 360.0))
            return said("its ProjParams centre longitude %g is outside -360 to 360", centre);
    }
    return "";
}

void set_up_mod09a1_location(ProjectionParams *params, double X[2], double Y[2],
                             const char *projName, const char *gridName, int width,
                             int height, GridForward forward, GridInverse inverse,
                             double *lonMin, double *lonMax, double *latMin, double *latMax,
                             double *xPixel, double *yPixel) {
    const double r = params->majorAxis;
    const bool hemisphere = params->code == kCodeEaseHemisphere;
    const bool ease = hemisphere || std::strcmp(projName, "GCTP_CEA") == 0;
    *xPixel = (X[1] - X[0]) / (ease ? steps(width) : cells(width));
    *yPixel = (Y[1] - Y[0]) / (ease ? steps(height) : cells(height));
    if (hemisphere) {
        const bool north = std::strlen(gridName) > 4 && gridName[4] == 'N';
        *lonMin = -180.0, *lonMax = 180.0;
        *latMin = north ? 0.0 : -90.0;
        *latMax = north ? 90.0 : 0.0;
        X[0] = *lonMin * r * PI180, X[1] = *lonMax * r * PI180;
        Y[0] = *latMin * r * PI180, Y[1] = *latMax * r * PI180;
        *xPixel = (X[1] - X[0]) / steps(width);
        *yPixel = (Y[1] - Y[0]) / steps(height);
    } else if (std::strcmp(projName, "GCTP_GEO") == 0) {
        *lonMin = X[0], *lonMax = X[1], *latMin = Y[0], *latMax = Y[1];
    } else {
        *lonMin = X[0] / r / PI180, *lonMax = X[1] / r / PI180;
        *latMin = Y[0] / r / PI180, *latMax = Y[1] / r / PI180;
        if (std::strcmp(projName, "GCTP_CEA") != 0)
            compute_latlon_box_proxi(X[0], X[1], Y[0], Y[1], width, height, lonMin, lonMax,
                                     latMin, latMax, gridName, forward, inverse,
                                     params->code == kCodeSinusoidal ? params->centreLon : NAN);
    }
    TOWOMOD.workBox[0] = *lonMin, TOWOMOD.workBox[1] = *lonMax;
    TOWOMOD.workBox[2] = *latMin, TOWOMOD.workBox[3] = *latMax;
}

int set_GEOMETRY_PROJ(ProjectionParams *params, double X[2], double Y[2], double *values,
                      char *projName, char *gridName, int width, int height,
                      GridForward *forward, GridInverse *inverse, double *lonMin,
                      double *lonMax, double *latMin, double *latMax, double *xPixel,
                      double *yPixel) {
    ProjectionParams &p = *params;
    const double *pp = values + 4;  // ProjParams
    double r = pp[0];
    const bool noRadius = r == 0.0;
    if (noRadius) r = kDefaultRadius;
    p.minorAxis = p.centreLat = p.stdParallel1 = p.stdParallel2 = 0.0;
    *forward = nullptr, *inverse = nullptr;

    // The EASE frame numbers the cells of the standard hemisphere grids whatever the file's
    // corners say; a grid that declares itself Lambert azimuthal is decoded from its own
    // corners below, at any size.
    if (ATMCOR.productType == kProductEase && !name_is(projName, "GCTP_LAMAZ")) {
        double hemisphere = pp[5];
        decode_packedDMS(&hemisphere);
        p.code = kCodeEaseHemisphere;
        p.rowsJustify = 0;
        p.falseEasting = p.falseNorthing = 0.0;
        p.majorAxis = r;
        p.centreLon = 0.0;
        p.centreLat = hemisphere;
        X[0] = -180.0 * r * PI180, X[1] = 180.0 * r * PI180;
        Y[0] = 0.0, Y[1] = hemisphere * r * PI180;
        *forward = ezlh_convert, *inverse = ezlh_inverse;
        degree_cells(&p, X, Y, width, height, r, true);
        pad_grid_name(gridName);
        gridName[1] = height == 721 ? 'l' : 'h';
        gridName[4] = gridName[0];
        set_up_mod09a1_location(params, X, Y, projName, gridName, width, height, *forward,
                                *inverse, lonMin, lonMax, latMin, latMax, xPixel, yPixel);
        return 1;
    }
    if (ATMCOR.productType != 5 && ATMCOR.productType != 8 && ATMCOR.productType != kProductEase)
        ATMCOR.productType = 98;

    if (name_is(projName, "GCTP_ISINUS")) {
        set_name(projName, "GCTP_ISINUS");
        p.code = kCodeIsin;
        p.rowsJustify = gryvane::float_to_int<int32_t>(pp[8] * 10.0 + pp[10]);
        p.falseEasting = pp[6], p.falseNorthing = pp[7];
        p.majorAxis = r;
        p.centreLon = pp[4];
        sort_corners(values, X, Y);
        gryvane::init_grid_transforms(p, forward, inverse);
        degree_cells(&p, X, Y, width, height, r);
    } else if (name_is(projName, "GCTP_SNSOID")) {
        set_name(projName, "GCTP_SNSOID");
        p.code = kCodeSinusoidal;
        p.majorAxis = r;
        p.centreLon = pp[4] / r / PI180;
        sort_corners(values, X, Y);
        gryvane::init_grid_transforms(p, forward, inverse);
        degree_cells(&p, X, Y, width, height, r);
    } else if (strcasestr(projName, "CTP_GEO") || strcasestr(projName, "CTP_EQRECT")) {
        set_name(projName, "GCTP_GEO");
        p.code = kCodeLinear;
        p.rowsJustify = 0;
        p.falseEasting = p.falseNorthing = 0.0;
        p.majorAxis = pp[0];
        if (noRadius) {
            for (int k = 0; k < 4; k++) decode_packedDMS(&values[k]);
            sort_corners(values, X, Y);
        } else {
            sort_corners(values, X, Y);
            X[0] /= r * PI180, X[1] /= r * PI180;
            Y[0] /= r * PI180, Y[1] /= r * PI180;
        }
        *forward = tolinear, *inverse = toinvlinear;
        p.pixelSizeLon = (X[1] - X[0]) / cells(width);
        p.pixelSizeLat = (Y[1] - Y[0]) / cells(height);
    } else if (name_is(projName, "GCTP_CEA")) {
        set_name(projName, "GCTP_CEA");
        p.code = kCodeEaseGlobal;
        p.rowsJustify = 0;
        p.falseEasting = 0.0;
        p.majorAxis = r;
        double trueScale = pp[5];
        decode_packedDMS(&trueScale);
        p.falseNorthing = trueScale;
        sort_corners(values, X, Y);
        pad_grid_name(gridName);
        gridName[0] = 'M', gridName[1] = 'l';
        *forward = ezlh_convert, *inverse = ezlh_inverse;
        degree_cells(&p, X, Y, width, height, r, true);
    } else if (name_is(projName, "GCTP_LAMAZ")) {
        set_name(projName, "GCTP_LAMAZ");
        p.code = kCodeLambertAzimuthal;
        p.rowsJustify = 0;
        p.falseEasting = p.falseNorthing = 0.0;
        p.majorAxis = r;
        p.centreLon = 0.0;
        double centre = pp[5];
        decode_packedDMS(&centre);
        p.centreLat = centre;
        sort_corners(values, X, Y);
        gryvane::init_grid_transforms(p, forward, inverse);
        degree_cells(&p, X, Y, width, height, r);
    } else {
        set_name(projName, "GCTP_GEO");
        values[0] = -180.0, values[2] = 180.0, values[1] = -90.0, values[3] = 90.0;
        p.code = kCodeLinear;
        p.rowsJustify = 0;
        p.falseEasting = p.falseNorthing = p.majorAxis = p.centreLon = 0.0;
        X[0] = -180.0, X[1] = 180.0, Y[0] = -90.0, Y[1] = 90.0;
        *forward = tolinear, *inverse = toinvlinear;
        p.pixelSizeLon = 360.0 / cells(width);
        p.pixelSizeLat = 180.0 / cells(height);
    }
    set_up_mod09a1_location(params, X, Y, projName, gridName, width, height, *forward,
                            *inverse, lonMin, lonMax, latMin, latMax, xPixel, yPixel);
    return 1;
}
