// Adapters between GCTP's `long f(...)` entry points and the system's transform types,
// one table of projections per renamed copy of the library.
#include "proj/gctp_adapter.h"

#include "proj/gctp_api.h"

#include <climits>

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

template <GctpTransform F>
int as_transform(double a, double b, double *c, double *d) {
    return to_status(F(a, b, c, d));
}
template <GctpTransform F>
int as_grid_forward(double a, double b, double *c, double *d, const char *) {
    return to_status(F(a, b, c, d));
}
template <GctpTransform F>
int as_grid_inverse(double a, double b, double *c, double *d, int, const char *) {
    return to_status(F(a, b, c, d));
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

#define GRYVANE_GCTP_ENTRY(S, code, args, name)                                          \
    {code,                      &args<name##forint##S>,          &args<name##invint##S>, \
     &as_transform<name##for##S>, &as_transform<name##inv##S>,                           \
     &as_grid_forward<name##for##S>, &as_grid_inverse<name##inv##S>}

// The output model's code table, for the codes that GCTP serves.
#define GRYVANE_GCTP_TABLE(S)                                 \
    {                                                         \
        GRYVANE_GCTP_ENTRY(S, 1, args_r, good),               \
        GRYVANE_GCTP_ENTRY(S, 2, args_r, imolw),              \
        GRYVANE_GCTP_ENTRY(S, 3, args_ab, alcon),             \
        GRYVANE_GCTP_ENTRY(S, 4, args_r_lon, ham),            \
        GRYVANE_GCTP_ENTRY(S, 5, args_ab_parallels, alber),   \
        GRYVANE_GCTP_ENTRY(S, 6, args_a_lon_lat, azim),       \
        GRYVANE_GCTP_ENTRY(S, 8, args_a_lon_phi1, equi),      \
        GRYVANE_GCTP_ENTRY(S, 11, args_r_lon_lat, lamaz),     \
        GRYVANE_GCTP_ENTRY(S, 12, args_ab_parallels, lamcc),  \
        GRYVANE_GCTP_ENTRY(S, 15, args_r_lon, mill),          \
        GRYVANE_GCTP_ENTRY(S, 16, args_r_lon, molw),          \
        GRYVANE_GCTP_ENTRY(S, 17, args_a_lon_lat, orth),      \
        GRYVANE_GCTP_ENTRY(S, 18, args_ab_lon_lat, poly),     \
        GRYVANE_GCTP_ENTRY(S, 19, args_ab_lon_lat, ps),       \
        GRYVANE_GCTP_ENTRY(S, 20, args_r_lon, rob),           \
        GRYVANE_GCTP_ENTRY(S, 21, args_r_lon, sin),           \
        GRYVANE_GCTP_ENTRY(S, 22, args_r_lon_lat, ster),      \
        GRYVANE_GCTP_ENTRY(S, 24, args_r_lon, vandg),         \
        GRYVANE_GCTP_ENTRY(S, 26, args_r_lon, wvii),          \
        GRYVANE_GCTP_ENTRY(S, 31, args_utm, utm),             \
        GRYVANE_GCTP_ENTRY(S, 32, args_ab_lon_lat, mer),      \
    }

const GctpProjection kOutput[] = GRYVANE_GCTP_TABLE();
const GctpProjection kSourceGrid[] = GRYVANE_GCTP_TABLE(FR);
const GctpProjection kIcons[] = GRYVANE_GCTP_TABLE(IC);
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
