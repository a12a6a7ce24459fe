// The output projection model: parameter records, the initialiser that installs the
// transforms of a record, the UTM zone of the granule and the per-user last projection.
#include "proj/proj.h"


#include "app/app.h"
#include "app/numeric.h"
#include <cmath>
#include <cstdio>

// Fields not set here stay zero because of the empty initialiser, so minorAxis is 0 and
// init_projection later raises it to 1.0.
ProjectionParams default_projection_params() {
    ProjectionParams p = {};
    p.code = 28;
    p.rowsJustify = 864001;
    p.pixelSizeLon = 0.00899321;
    p.pixelSizeLat = 0.00899321;
    p.majorAxis = 6370997.0;
    // 8421.0 equals kUnset, so init_projection puts the centre held in GEOMETRY in its place.
    p.centreLat = 8421.0;
    p.centreLon = 8421.0;
    p.datum = 5;
    p.scaleFactor = 0.9996;
    p.sphereRadius = 6370997.0;
    return p;
}

// The record in use. init_projection works on the record it is passed, but its UTM and Mercator
// cases read the datum from here and write the axes back.
ProjectionParams paramsTO = default_projection_params();
ProjectionParams paramsTOBE = default_projection_params();

// Both stay null until the first init_projection, so that call has to come before any projecting.
// A non-zero result means the point has no image, as refused_forward shows.
ProjectionTransform TOPROJECT = nullptr;
ProjectionTransform TOINVPROJECT = nullptr;

// The index is the projection code, so rows can't be moved or removed; a "?" keeps the place of a
// code without a name.
const char *const PROJNAME[34] = {
    "User projection equation",      // 0
    "GOODE'S Homolosine",            // 1
    "MOLLWEIDE Equal-Area",          // 2 interrupted
    "ALASKA Conformal",              // 3
    "HAMMER",                        // 4
    "ALBERS Conical equal area",     // 5
    "Azimuthal Equidistant",         // 6
    "?",                             // 7
    "Equirectangular",               // 8
    "?",                             // 9
    "?",                             // 10
    "LAMBERT Azimuthal equal area",  // 11
    "LAMBER Conic",                  // 12
    "?",                             // 13
    "?",                             // 14
    "MILLER Cylindrical",            // 15
    "MOLLWEIDE",                     // 16
    "Orthographic",                  // 17
    "Polyconic",                     // 18
    "Polar stereographic",           // 19
    "ROBINSON",                      // 20
    "Sinusoidal",                    // 21
    "Stereographic",                 // 22
    "?",                             // 23
    "VAN DER GRINTEN",               // 24
    "?",                             // 25
    "WAGNER 7",                      // 26
    "POLDER",                        // 27
    "LINEAR",                        // 28
    "MODIS",                         // 29 integerized sinusoidal
    "No Projection",                 // 30
    "UTM",                           // 31
    "Mercator",                      // 32
    "*",                             // 33 end of the table
};

namespace {

constexpr int kCodePolder = 27;
constexpr int kCodeLinear = 28;
constexpr int kCodeIsin = 29;
constexpr int kCodeNone = 30;
constexpr int kCodeUtm = 31;
constexpr int kCodeMercator = 32;
// Lies beyond the end of PROJNAME, so projection_name gives "?" for it although
// projection_code_known accepts it.
constexpr int kCodeBinned = 77;
// The last datum of the form's menu, "User input": the axes in the record are kept instead of
// being looked up.
constexpr int kDatumUserAxes = 20;
constexpr double kUnset = 8421.0;
// The sphere of every projection that takes a radius, whatever the record's axes.
constexpr double kSphere = 6370997.0;

// Installed when a record cannot be initialised: no point has an image.
int refused_forward(double, double, double *, double *) { return 1; }
int refused_inverse(double, double, double *, double *) { return 1; }

// Grows at every install, a refusal included, so a caller that remembers projection_generation can
// tell that results computed earlier are stale.
unsigned long installations = 0;
gryvane::OutputEarth installedEarth = {kSphere, kSphere};

// GCTP projections whose initialiser takes the sphere radius rather than the axes.
bool takes_sphere_radius(int code) {
    switch (code) {
        case 1: case 2: case 4: case 11: case 15: case 16: case 20: case 21: case 22: case 24: case 26:
            return true;
        default:
            return false;
    }
}

// The pair and the counter change together here; setting either pointer elsewhere would leave the
// generation unchanged and hide the switch.
void install(ProjectionTransform forward, ProjectionTransform inverse) {
    installations++;
    TOPROJECT = forward;
    TOINVPROJECT = inverse;
}

// Reports once why the record has no transforms and installs the pair without points.
void refuse(const char *message) {
    hdf_message(message);
    install(refused_forward, refused_inverse);
}

void refuse_parameters(int code) {
    char message[128];
    std::snprintf(message, sizeof message, "%s: the projection refuses its parameters!!",
                  projection_name(code));
    refuse(message);
}

void refuse_datum(int code) {
    char message[128];
    std::snprintf(message, sizeof message, "%s: datum %d is not a spheroid code!!",
                  projection_name(code), int(paramsTO.datum));
    refuse(message);
}

void refuse_unknown(int code) {
    char message[64];
    std::snprintf(message, sizeof message, "Unknown projection code %d!!", code);
    refuse(message);
}

// Axes and radius of paramsTO from its datum, as UTM and Mercator need them.
bool set_datum_axes() {
    if (paramsTO.datum == kDatumUserAxes) return true;
    // Overwrites the axes and radius in paramsTO itself, so they outlast the call; false means
    // that no spheroid was found for the datum.
    return gryvane::gctp_spheroid(paramsTO.datum, &paramsTO.majorAxis, &paramsTO.minorAxis,
                                  &paramsTO.sphereRadius);
}

void init_gctp(int code, const gryvane::GctpParams &p) {
    // GCTP has to accept the parameters before its transforms are fetched; on failure the refusing
    // pair replaces whatever was installed.
    if (gryvane::gctp_init(gryvane::GctpState::Output, code, p) != 0) {
        refuse_parameters(code);
        return;
    }
    ProjectionTransform forward, inverse;
    gryvane::gctp_transforms(gryvane::GctpState::Output, code, &forward, &inverse);
    install(forward, inverse);
}

}  // namespace

const char *projection_name(int code) {
    // 33 only ends the table.
    return code >= 0 && code < 33 ? PROJNAME[code] : "?";
}

bool projection_code_known(int code) {
    return code == kCodePolder || code == kCodeLinear || code == kCodeIsin || code == kCodeNone ||
           code == kCodeBinned || gryvane::gctp_has_projection(code);
}

unsigned long gryvane::projection_generation() { return installations; }

gryvane::OutputEarth gryvane::output_earth() { return installedEarth; }

// Takes the record by value, so filling in the centre doesn't reach the caller's copy; the UTM and
// Mercator cases do change paramsTO.
void init_projection(ProjectionParams record) {
    if (record.centreLat == kUnset) record.centreLat = GEOMETRY.centreLat;
    if (record.centreLon == kUnset) record.centreLon = GEOMETRY.centreLon;
    const double lat0 = record.centreLat * PI180;
    const double lon0 = record.centreLon * PI180;
    const double phi1 = record.stdParallel1 * PI180;
    const double phi2 = record.stdParallel2 * PI180;

    double a = record.majorAxis;
    // When the grid in GEOMETRY is integerized sinusoidal as well, the output takes the grid's
    // axis so that both lie on the same sphere.
    if (record.code == kCodeIsin && GEOMETRY.gridParams.code == kCodeIsin)
        a = GEOMETRY.gridParams.majorAxis;
    if (a < 1.0) a = 1.0;
    double b = record.minorAxis;
    if (b < 1.0) b = 1.0;
    // 864001 gives 86400 rows and justify 1; a value of 1 gives 0 rows and justify 1, and the
    // sinusoidal case then falls back to 1024 rows.
    int rows = record.rowsJustify / 10;
    const int justify = record.rowsJustify - 10 * rows;

    gryvane::GctpParams p;
    p.r = kSphere;
    p.a = a;
    p.b = b;
    p.lon0 = lon0;
    p.lat0 = lat0;
    p.phi1 = phi1;
    p.phi2 = phi2;
    p.falseEasting = record.falseEasting;
    p.falseNorthing = record.falseNorthing;
    // The sphere of the record's radius; the cases below say where the map differs.
    installedEarth = {record.majorAxis > 0 ? record.majorAxis : kSphere,
                      record.majorAxis > 0 ? record.majorAxis : kSphere};

    // Each case ends in install or a refusal, so the transforms of the previous projection never
    // stay in place. A new case must do the same.
    switch (record.code) {
        case kCodePolder:
            install(latlon_to_ij, ij_to_latlon);
            return;
        case kCodeLinear:
            install(tolinear, toinvlinear);
            return;
        case kCodeNone:
            install(noproj, invnoproj);
            return;
        case kCodeIsin:
        case kCodeBinned: {
            if (rows <= 0) rows = 1024;
            installedEarth = {a, a};
            int forward = Isin_for_init(a, lon0, record.falseEasting, record.falseNorthing, rows, justify);
            int inverse = Isin_inv_init(a, lon0, record.falseEasting, record.falseNorthing, rows, justify);
            if (forward != 0 || inverse != 0)
                refuse_parameters(record.code);
            else if (record.code == kCodeIsin)
                install(Isin_fwd, Isin_inv);
            else
                install(binned, invbinned);
            return;
        }
        case kCodeUtm: {
            // UTM works on the record in use, whatever record was passed.
            const int zone = paramsTO.utmZone == int(kUnset) ? COMPUTE_UTM_ZONE() : paramsTO.utmZone;
            // A zero scale would collapse the map to a point, hence the usual UTM factor; it is
            // stored in paramsTO and stays there.
            if (paramsTO.scaleFactor == 0.0) paramsTO.scaleFactor = 0.9996;
            if (!set_datum_axes()) {
                refuse_datum(record.code);
                return;
            }
            p.a = paramsTO.majorAxis;
            p.b = paramsTO.minorAxis;
            installedEarth = {p.a, p.b};
            p.scale = paramsTO.scaleFactor;
            p.zone = zone;
            init_gctp(record.code, p);
            return;
        }
        case kCodeMercator:
            if (!set_datum_axes()) {
                refuse_datum(record.code);
                return;
            }
            p.a = paramsTO.majorAxis;
            p.b = paramsTO.minorAxis;
            installedEarth = {p.a, p.b};
            init_gctp(record.code, p);
            return;
        default:
            // installedEarth follows the figure each projection works on: codes such as 21 use
            // kSphere, codes 6, 8 and 17 a sphere of radius a, the rest both axes.
            if (takes_sphere_radius(record.code)) installedEarth = {kSphere, kSphere};
            else if (record.code == 6 || record.code == 8 || record.code == 17) installedEarth = {a, a};
            else installedEarth = {a, b};
            if (gryvane::gctp_has_projection(record.code))
                init_gctp(record.code, p);
            else
                refuse_unknown(record.code);
            return;
    }
}

int COMPUTE_UTM_ZONE() {
    // The zone of the box asked for, where one is: a granule reaching the date line or a
    // pole has no useful middle of its own.
    const double *box = TOWOMOD.requestedBox;
    // A box with equal longitudes or equal latitudes, such as one left at zero, has no area and
    // counts as not given.
    const bool boxed = box[0] != box[1] && box[2] != box[3];
    double m = boxed ? (box[0] + box[1]) / 2.0 : (GEOMETRY.lonMin + GEOMETRY.lonMax) / 2.0;
    // A box from 170 to 200 has its middle at 185, which becomes -175 here and leads to zone 1.
    if (std::isfinite(m)) m = std::remainder(m, 360.0);  // a box written past 180
    // The constant undoes PI180, leaving m in degrees: longitude 15 gives 198 / 6 = 33. Over -180
    // to 180 the quotient runs from 0.5 to 60.5, hence the limits below.
    int zone = gryvane::float_to_int<int>((m * PI180 / 0.0174532925199 + 183.0) / 6.0);
    if (zone > 60) zone = 60;
    if (zone <= 0) zone = 1;
    // The sign carries the hemisphere. A box is southern when its middle latitude is below zero, a
    // granule already when its lowest latitude is.
    if (boxed ? box[2] + box[3] < 0.0 : GEOMETRY.latMin < 0.0) zone = -zone;
    return zone;
}

void save_projectionpreference() { gryvane::save_setting("LastProjection"); }

// Only a number naming a projection we can install is taken (the table's row checks it).
void get_projectionpreference() {
    // Takes the code alone and installs nothing; init_projection still has to run. If loading
    // fails, the current code stays.
    if (gryvane::load_setting("LastProjection")) paramsTO.code = paramsTOBE.code;
}
