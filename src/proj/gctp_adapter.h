// The projections of GCTP in three independent states: the output map, the input file's
// grid and the earth icons. Every GCTP call of the system goes through here.
#pragma once

#include "proj/proj.h"

namespace gryvane {

enum class GctpState { Output, SourceGrid, Icons };

// Inputs of a GCTP initialiser, radians and metres; each code reads the ones it needs:
// r for the sphere projections, a and b for the others, zone and scale for UTM.
struct GctpParams {
    double r = 6370997.0;
    double a = 6370997.0;
    double b = 6370997.0;
    double lon0 = 0.0;
    double lat0 = 0.0;
    double phi1 = 0.0;
    double phi2 = 0.0;
    double falseEasting = 0.0;
    double falseNorthing = 0.0;
    double scale = 0.9996;
    long zone = 0;
};

// True when the projection code has a GCTP projection.
bool gctp_has_projection(int code);
// Runs the forward then the inverse initialiser of the code in one state. Returns 0, the
// first non-zero status of GCTP, or -1 when the code has no GCTP projection.
long gctp_init(GctpState state, int code, const GctpParams &p);
// The transforms of the code in one state; false (and nothing written) without one.
bool gctp_transforms(GctpState state, int code, ProjectionTransform *forward,
                     ProjectionTransform *inverse);
bool gctp_grid_transforms(GctpState state, int code, GridForwardTransform *forward,
                          GridInverseTransform *inverse);
// True when f is a forward or inverse transform of the output state. Those may run on
// several threads at once between two initialisations: GCTP's transforms only read the
// state their initialisers wrote, and its error reporter writes nothing while no report
// file was set up (this program never sets one up).
bool gctp_output_transform_reentrant(ProjectionTransform f);
// The same for a forward transform of the input grid's state.
bool gctp_grid_transform_reentrant(GridForwardTransform f);
// Axes and radius of a GCTP spheroid; false for a negative code, which GCTP would read
// from a parameter array.
bool gctp_spheroid(long datum, double *major, double *minor, double *radius);

}  // namespace gryvane
