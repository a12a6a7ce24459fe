// Adapters between GCTP's `long f(...)` entry points and the system's transform types,
// one table of projections per renamed copy of the library.
#include "proj/gctp_adapter.h"

#include "proj/gctp_api.h"

#include <climits>
#include <cmath>

namespace gryvane {
namespace {

using GctpTransform = long (*)(double, double, double *, double *);
using Init1 = long (*)(double);
using Init4 = long (*)(double, double, double, double);
using Init5 = long (*)(double, double, double, double, double);
using Init6 = long (*)(double, double, double, double, double, double);
using Init8 = long (*)(double, double, double, double, double, double, double, double);
using InitUtm = long (*)(double, double, double, long);
using Initialiser = long (*)(const GctpParams &);

int to_status(long s) {
    if (s == 0) return 0;
    return (s > INT_MAX || s < INT_MIN) ? 1 : static_cast<int>(s);
}

// Status of a point that the adapter refuses before or after GCTP: no image.
constexpr int kNoImage = 1;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoPi = 6.283185307179586;
// Latitudes a rounding step beyond a pole are still taken; GCTP is safe there.
constexpr double kPoleTolerance = 1e-9;
// Map units (metres) within which GCTP's longitude rounds to the central one.
constexpr double kCentralMeridianReach = 1e-3;

constexpr int kStates = 3;
constexpr int kCodes = 33;
constexpr int kCodeLambertAzimuthal = 11;
constexpr int kCodeRobinson = 20;
constexpr int kCodeSinusoidal = 21;
constexpr int kCodeVanDerGrinten = 24;
constexpr int kCodeWagnerVii = 26;

// What the guards need of the last initialisation of a code in one state.
struct Guard {
    double lon0 = 0.0;
    double falseEasting = 0.0;
    double falseNorthing = 0.0;
    // Map y of the south and north poles: GCTP's Robinson inverse reads outside its
    // tables (and crashes) for a y beyond them and has no check of its own.
    double yMin = 0.0;
    double yMax = 0.0;
};
Guard g_guards[kStates][kCodes];

bool finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

template <GctpTransform F, int St, int Code>
int guarded_forward(double lon, double lat, double *x, double *y) {
    // GCTP loops forever (interrupted Mollweide) or crashes (Robinson) on a latitude that
    // is not a number or lies beyond a pole.
    if (!finite(lon, lat) || std::fabs(lat) > kHalfPi + kPoleTolerance) return kNoImage;
    double px = 0.0, py = 0.0;
    const int status = to_status(F(lon, lat, &px, &py));
    if (status != 0) return status;
    if (!finite(px, py)) return kNoImage;
    *x = px;
    *y = py;
    return 0;
}

template <GctpTransform F, int St, int Code>
int guarded_inverse(double x, double y, double *lon, double *lat) {
    if (!finite(x, y)) return kNoImage;
    const Guard &g = g_guards[St][Code];
    if (Code == kCodeRobinson && !(y >= g.yMin && y <= g.yMax)) return kNoImage;
    double plon = 0.0, plat = 0.0;
    int status = to_status(F(x, y, &plon, &plat));
    // The sinusoidal's poles are its top and bottom lines: GCTP refuses the latitude of
    // the very y its forward gives there, a rounding step beyond the pole.
    if (Code == kCodeSinusoidal && status != 0)
        status = to_status(F(x, g.falseNorthing + (y - g.falseNorthing) * (1 - 1e-15), &plon, &plat));
    if (status != 0) return status;
    if ((Code == kCodeVanDerGrinten || Code == kCodeWagnerVii) && x == g.falseEasting &&
        y == g.falseNorthing) {
        // The map's centre, where GCTP divides 0 by 0 for the latitude.
        plon = g.lon0;
        plat = 0.0;
    }
    if (Code == kCodeLambertAzimuthal && plon == g.lon0 &&
        std::fabs(x - g.falseEasting) > kCentralMeridianReach) {
        // GCTP leaves the central longitude when the atan2 denominator is exactly 0,
        // which happens only on the meridians 90 degrees east and west of the centre.
        // A point a rounding step off the central meridian is on it.
        plon = g.lon0 + std::copysign(kHalfPi, x - g.falseEasting);
        if (plon > kHalfPi * 2.0) plon -= kTwoPi;
        if (plon < -kHalfPi * 2.0) plon += kTwoPi;
    }
    if (!finite(plon, plat) || std::fabs(plat) > kHalfPi + kPoleTolerance ||
        std::fabs(plon) > kTwoPi)
        return kNoImage;
    *lon = plon;
    *lat = plat;
    return 0;
}

template <GctpTransform F, int St, int Code>
int as_grid_forward(double a, double b, double *c, double *d, const char *) {
    return guarded_forward<F, St, Code>(a, b, c, d);
}
template <GctpTransform F, int St, int Code>
int as_grid_inverse(double a, double b, double *c, double *d, int, const char *) {
    return guarded_inverse<F, St, Code>(a, b, c, d);
}

// Argument orders of GCTP's initialisers.
template <Init1 F> long args_r(const GctpParams &p) { return F(p.r); }
template <Init4 F> long args_r_lon(const GctpParams &p) {
    return F(p.r, p.lon0, p.falseEasting, p.falseNorthing);
}
template <Init5 F> long args_r_lon_lat(const GctpParams &p) {
    return F(p.r, p.lon0, p.lat0, p.falseEasting, p.falseNorthing);
}
template <Init4 F> long args_ab(const GctpParams &p) {
    return F(p.a, p.b, p.falseEasting, p.falseNorthing);
}
template <Init5 F> long args_a_lon_lat(const GctpParams &p) {
    return F(p.a, p.lon0, p.lat0, p.falseEasting, p.falseNorthing);
}
template <Init5 F> long args_a_lon_phi1(const GctpParams &p) {
    return F(p.a, p.lon0, p.phi1, p.falseEasting, p.falseNorthing);
}
template <Init6 F> long args_ab_lon_lat(const GctpParams &p) {
    return F(p.a, p.b, p.lon0, p.lat0, p.falseEasting, p.falseNorthing);
}
template <Init8 F> long args_ab_parallels(const GctpParams &p) {
    return F(p.a, p.b, p.phi1, p.phi2, p.lon0, p.lat0, p.falseEasting, p.falseNorthing);
}
template <InitUtm F> long args_utm(const GctpParams &p) { return F(p.a, p.b, p.scale, p.zone); }

struct GctpProjection {
    int code;
    Initialiser forwardInit;
    Initialiser inverseInit;
    ProjectionTransform forward;
    ProjectionTransform inverse;
    GridForwardTransform gridForward;
    GridInverseTransform gridInverse;
};

#define GRYVANE_GCTP_ENTRY(S, St, code, args, name)              \
    {code,                                                       \
     &args<name##forint##S>,                                     \
     &args<name##invint##S>,                                     \
     &guarded_forward<name##for##S, St, code>,                   \
     &guarded_inverse<name##inv##S, St, code>,                   \
     &as_grid_forward<name##for##S, St, code>,                   \
     &as_grid_inverse<name##inv##S, St, code>}

// The output model's code table, for the codes that GCTP serves.
#define GRYVANE_GCTP_TABLE(S, St)                                \
    {                                                            \
        GRYVANE_GCTP_ENTRY(S, St, 1, args_r, good),              \
        GRYVANE_GCTP_ENTRY(S, St, 2, args_r, imolw),             \
        GRYVANE_GCTP_ENTRY(S, St, 3, args_ab, alcon),            \
        GRYVANE_GCTP_ENTRY(S, St, 4, args_r_lon, ham),           \
        GRYVANE_GCTP_ENTRY(S, St, 5, args_ab_parallels, alber),  \
        GRYVANE_GCTP_ENTRY(S, St, 6, args_a_lon_lat, azim),      \
        GRYVANE_GCTP_ENTRY(S, St, 8, args_a_lon_phi1, equi),     \
        GRYVANE_GCTP_ENTRY(S, St, 11, args_r_lon_lat, lamaz),    \
        GRYVANE_GCTP_ENTRY(S, St, 12, args_ab_parallels, lamcc), \
        GRYVANE_GCTP_ENTRY(S, St, 15, args_r_lon, mill),         \
        GRYVANE_GCTP_ENTRY(S, St, 16, args_r_lon, molw),         \
        GRYVANE_GCTP_ENTRY(S, St, 17, args_a_lon_lat, orth),     \
        GRYVANE_GCTP_ENTRY(S, St, 18, args_ab_lon_lat, poly),    \
        GRYVANE_GCTP_ENTRY(S, St, 19, args_ab_lon_lat, ps),      \
        GRYVANE_GCTP_ENTRY(S, St, 20, args_r_lon, rob),          \
        GRYVANE_GCTP_ENTRY(S, St, 21, args_r_lon, sin),          \
        GRYVANE_GCTP_ENTRY(S, St, 22, args_r_lon_lat, ster),     \
        GRYVANE_GCTP_ENTRY(S, St, 24, args_r_lon, vandg),        \
        GRYVANE_GCTP_ENTRY(S, St, 26, args_r_lon, wvii),         \
        GRYVANE_GCTP_ENTRY(S, St, 31, args_utm, utm),            \
        GRYVANE_GCTP_ENTRY(S, St, 32, args_ab_lon_lat, mer),     \
    }

const GctpProjection kOutput[] = GRYVANE_GCTP_TABLE(, 0);
const GctpProjection kSourceGrid[] = GRYVANE_GCTP_TABLE(FR, 1);
const GctpProjection kIcons[] = GRYVANE_GCTP_TABLE(IC, 2);
constexpr int kProjectionCount = sizeof kOutput / sizeof kOutput[0];

const GctpProjection *find(GctpState state, int code) {
    const GctpProjection *table = state == GctpState::Output       ? kOutput
                                  : state == GctpState::SourceGrid ? kSourceGrid
                                                                   : kIcons;
    for (int i = 0; i < kProjectionCount; ++i)
        if (table[i].code == code) return &table[i];
    return nullptr;
}

}  // namespace

bool gctp_has_projection(int code) { return find(GctpState::Output, code) != nullptr; }

long gctp_init(GctpState state, int code, const GctpParams &p) {
    const GctpProjection *proj = find(state, code);
    if (!proj) return -1;
    long forward = proj->forwardInit(p);
    long inverse = proj->inverseInit(p);
    Guard &g = g_guards[static_cast<int>(state)][code];
    g = Guard();
    g.lon0 = p.lon0;
    g.falseEasting = p.falseEasting;
    g.falseNorthing = p.falseNorthing;
    if (forward == 0 && inverse == 0 && code == kCodeRobinson) {
        // Robinson's y depends on the latitude only. Without poles nothing is inverted.
        double x, yNorth, ySouth;
        if (proj->forward(0.0, kHalfPi, &x, &yNorth) == 0 &&
            proj->forward(0.0, -kHalfPi, &x, &ySouth) == 0) {
            g.yMin = ySouth;
            g.yMax = yNorth;
        } else {
            g.yMin = 1.0;
            g.yMax = -1.0;
        }
    }
    return forward != 0 ? forward : inverse;
}

bool gctp_transforms(GctpState state, int code, ProjectionTransform *forward,
                     ProjectionTransform *inverse) {
    const GctpProjection *proj = find(state, code);
    if (!proj) return false;
    *forward = proj->forward;
    *inverse = proj->inverse;
    return true;
}

bool gctp_output_transform_reentrant(ProjectionTransform f) {
    if (!f) return false;
    for (const GctpProjection &p : kOutput)
        if (p.forward == f || p.inverse == f) return true;
    return false;
}

bool gctp_grid_transform_reentrant(GridForwardTransform f) {
    if (!f) return false;
    for (const GctpProjection &p : kSourceGrid)
        if (p.gridForward == f) return true;
    return false;
}

bool gctp_grid_transforms(GctpState state, int code, GridForwardTransform *forward,
                          GridInverseTransform *inverse) {
    const GctpProjection *proj = find(state, code);
    if (!proj) return false;
    *forward = proj->gridForward;
    *inverse = proj->gridInverse;
    return true;
}

bool gctp_spheroid(long datum, double *major, double *minor, double *radius) {
    if (datum < 0) return false;
    sphdz(datum, nullptr, major, minor, radius);
    return true;
}

}  // namespace gryvane
