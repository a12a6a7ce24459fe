// HDF-EOS grids: the projection of a grid's structure metadata becomes the grid
// parameters, extents, cell sizes and transforms of its GRID_SWATH entry, and its
// latitude/longitude box is found, for sinusoidal and azimuthal tiles by a least-squares
// fit of the box's projected extent to the tile's.
#include "modis/grid_projection.h"

#include "app/numeric.h"

#include <minpack.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

TileFitState LEVEN = {};

namespace {

constexpr double kDefaultRadius = 6370997.0;
constexpr double kFloatMax = 3.4028234663852886e38;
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

double steps(int n) { return n > 1 ? n - 1 : 1; }

void sort_corners(const double *values, double X[2], double Y[2]) {
    X[0] = std::min(values[0], values[2]);
    X[1] = std::max(values[0], values[2]);
    Y[0] = std::min(values[1], values[3]);
    Y[1] = std::max(values[1], values[3]);
}

// Cell sizes in degrees of a grid whose frame is in metres on the sphere of radius r.
void degree_cells(ProjectionParams *p, const double X[2], const double Y[2], int width,
                  int height, double r) {
    p->pixelSizeLon = std::fabs(X[1] - X[0]) / steps(width) / r / PI180;
    p->pixelSizeLat = std::fabs(Y[1] - Y[0]) / steps(height) / r / PI180;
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

void gryvane::get_prominmax(int columns, int rows, double lonMin, double lonMax,
                            double latMin, double latMax, const char *gridName,
                            GridForward forward, GridInverse, double *xMin, double *xMax,
                            double *yMin, double *yMax) {
    *xMin = *xMax = *yMin = *yMax = 0.0;
    if (lonMin == lonMax || latMin == latMax || !forward || columns < 1 || rows < 1) return;
    const double dlon = (lonMax - lonMin) / steps(columns);
    const double dlat = (latMax - latMin) / steps(rows);
    double x0 = kFloatMax, x1 = -kFloatMax, y0 = kFloatMax, y1 = -kFloatMax;
    bool any = false;
    auto point = [&](int i, int j) {
        double x = 0.0, y = 0.0;
        if (forward((lonMin + i * dlon) * PI180, (latMin + j * dlat) * PI180, &x, &y,
                    gridName) != 0)
            return false;
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
        any = true;
        return true;
    };
    auto row = [&](int j) {
        bool hit = false;
        for (int i = 0; i < columns; i++) hit = point(i, j) || hit;
        return hit;
    };
    auto column = [&](int i) {
        bool hit = false;
        for (int j = 0; j < rows; j++) hit = point(i, j) || hit;
        return hit;
    };
    int bottom = 0;
    while (bottom < rows && !row(bottom)) bottom++;
    if (bottom < rows - 1) {
        for (int j = rows - 1; j >= 1 && !row(j); j--) {
        }
        for (int i = 0; i < columns && !column(i); i++) {
        }
        for (int i = columns - 1; i >= 1 && !column(i); i--) {
        }
    }
    if (!any) return;
    *xMin = x0, *xMax = x1, *yMin = y0, *yMax = y1;
}

namespace {

// Residuals of the fit: projected extent of the candidate box minus the target.
void Plot_fcn(int *, int *, double *box, double *residuals, int *) {
    const TileFitState &l = LEVEN;
    double x0, x1, y0, y1;
    gryvane::get_prominmax(l.width, l.height, box[0], box[1], box[2], box[3], l.gridName,
                           l.forward, l.inverse, &x0, &x1, &y0, &y1);
    residuals[0] = x0 - l.xMin;
    residuals[1] = x1 - l.xMax;
    residuals[2] = y0 - l.yMin;
    residuals[3] = y1 - l.yMax;
}

}  // namespace

void compute_latlon_box_proxi(double xMin, double xMax, double yMin, double yMax, int width,
                              int height, double *lonMin, double *lonMax, double *latMin,
                              double *latMax, const char *gridName, GridForward forward,
                              GridInverse inverse) {
    TileFitState &l = LEVEN;
    l.mode = 0;
    l.width = width, l.height = height;
    l.xMin = xMin, l.xMax = xMax, l.yMin = yMin, l.yMax = yMax;
    std::snprintf(l.gridName, sizeof l.gridName, "%s", gridName ? gridName : "");
    l.forward = forward, l.inverse = inverse;

    double lo0 = 1e30, lo1 = -1e30, la0 = 1e30, la1 = -1e30;
    const double dx = (xMax - xMin) / steps(width), dy = (yMax - yMin) / steps(height);
    auto sample = [&](double x, double y) {
        double lon = 0.0, lat = 0.0;
        if (!inverse || inverse(x, y, &lon, &lat, 1, l.gridName) != 0) return;
        lo0 = std::min(lo0, lon), lo1 = std::max(lo1, lon);
        la0 = std::min(la0, lat), la1 = std::max(la1, lat);
    };
    for (int j = 0; j < height; j += 4) {
        const double y = yMax - j * dy;
        for (int i = 0; i < width; i += 4) sample(xMin + i * dx, y);
        sample(xMax, y);
    }
    for (int i = 0; i < width; i++) sample(xMin + i * dx, yMin);
    if (lo0 > lo1) {
        // Nothing of the tile transforms: it may lie anywhere.
        *lonMin = -180.0, *lonMax = 180.0, *latMin = -90.0, *latMax = 90.0;
        return;
    }
    const double start[4] = {lo0 / PI180, lo1 / PI180, la0 / PI180, la1 / PI180};
    // A tile holding a pole spans every longitude; its extents do not depend on them and
    // would leave the fit's longitudes undetermined.
    for (const double pole : {90.0, -90.0}) {
        double x = 0.0, y = 0.0;
        if (!forward || forward(0.0, pole * PI180, &x, &y, l.gridName) != 0) continue;
        if (x < xMin || x > xMax || y < yMin || y > yMax) continue;
        *lonMin = -180.0, *lonMax = 180.0;
        *latMin = pole < 0 ? -90.0 : std::max(start[2], -90.0);
        *latMax = pole > 0 ? 90.0 : std::min(start[3], 90.0);
        return;
    }
    double box[4] = {start[0], start[1], start[2], start[3]};
    int m = 4, n = 4, info = 0, iwa[4], lwa = 56;
    double fvec[4], wa[56], tol = 1e-4;
    lmdif1_(Plot_fcn, &m, &n, box, fvec, &tol, &info, iwa, wa, &lwa);
    // Around a pole the extents do not depend on the longitudes, and the fit may wander
    // to an inverted box with the same extents: keep the sampled one then.
    if (!(box[0] < box[1] && box[2] < box[3])) std::copy(start, start + 4, box);
    *lonMin = std::max(box[0], -180.0);
    *lonMax = std::min(box[1], 180.0);
    *latMin = std::max(box[2], -90.0);
    *latMax = std::min(box[3], 90.0);
}

void set_up_mod09a1_location(ProjectionParams *params, double X[2], double Y[2],
                             const char *projName, const char *gridName, int width,
                             int height, GridForward forward, GridInverse inverse,
                             double *lonMin, double *lonMax, double *latMin, double *latMax,
                             double *xPixel, double *yPixel) {
    const double r = params->majorAxis;
    *xPixel = (X[1] - X[0]) / steps(width);
    *yPixel = (Y[1] - Y[0]) / steps(height);
    if (ATMCOR.productType == kProductEase) {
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
                                     latMin, latMax, gridName, forward, inverse);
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

    if (ATMCOR.productType == kProductEase) {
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
        degree_cells(&p, X, Y, width, height, r);
        pad_grid_name(gridName);
        gridName[1] = height == 721 ? 'l' : 'h';
        gridName[4] = gridName[0];
        set_up_mod09a1_location(params, X, Y, projName, gridName, width, height, *forward,
                                *inverse, lonMin, lonMax, latMin, latMax, xPixel, yPixel);
        return 1;
    }
    if (ATMCOR.productType != 5 && ATMCOR.productType != 8) ATMCOR.productType = 98;

    if (name_is(projName, "GCTP_ISINUS")) {
        set_name(projName, "GCTP_ISINUS");
        p.code = kCodeIsin;
        p.rowsJustify = gryvane::float_to_int<int32_t>(pp[8] * 10.0 + pp[10]);
        p.falseEasting = pp[6], p.falseNorthing = pp[7];
        p.majorAxis = r;
        p.centreLon = pp[4];
        sort_corners(values, X, Y);
        const int zones = p.rowsJustify / 10, justify = p.rowsJustify % 10;
        Isin_for_initFR(r, p.centreLon * PI180, p.falseEasting, p.falseNorthing, zones, justify);
        Isin_inv_initFR(r, p.centreLon * PI180, p.falseEasting, p.falseNorthing, zones, justify);
        *forward = Isin_fwdFR, *inverse = Isin_invFR;
        degree_cells(&p, X, Y, width, height, r);
    } else if (name_is(projName, "GCTP_SNSOID")) {
        set_name(projName, "GCTP_SNSOID");
        p.code = kCodeSinusoidal;
        p.majorAxis = r;
        p.centreLon = pp[4] / r / PI180;
        sort_corners(values, X, Y);
        install_gctp(kCodeSinusoidal, p, forward, inverse);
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
        p.pixelSizeLon = (X[1] - X[0]) / steps(width);
        p.pixelSizeLat = (Y[1] - Y[0]) / steps(height);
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
        degree_cells(&p, X, Y, width, height, r);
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
        install_gctp(kCodeLambertAzimuthal, p, forward, inverse);
        degree_cells(&p, X, Y, width, height, r);
    } else {
        set_name(projName, "GCTP_GEO");
        values[0] = -180.0, values[2] = 180.0, values[1] = -90.0, values[3] = 90.0;
        p.code = kCodeLinear;
        p.rowsJustify = 0;
        p.falseEasting = p.falseNorthing = p.majorAxis = p.centreLon = 0.0;
        X[0] = -180.0, X[1] = 180.0, Y[0] = -90.0, Y[1] = 90.0;
        *forward = tolinear, *inverse = toinvlinear;
        p.pixelSizeLon = 360.0 / steps(width);
        p.pixelSizeLat = 180.0 / steps(height);
    }
    set_up_mod09a1_location(params, X, Y, projName, gridName, width, height, *forward,
                            *inverse, lonMin, lonMax, latMin, latMax, xPixel, yPixel);
    return 1;
}
