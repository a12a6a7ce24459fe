// The program's own attributes of the data sets it writes into HDF files: the output
// projection, its box and parameters and the calibration equation; and the reader that
// installs that projection as the grid of a file it exported.
#include <hdf/mfhdf.h>
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/numeric.h"
#include "content/content.h"
#include "hdf/attributes.h"
#include "hdf/calibration.h"
#include "modis/modis.h"

namespace {

// These codes double as indexes into PROJNAME: the reader finds a code by its table position, so
// the constants and the table order must agree.
constexpr int kCodeEquirectangular = 8;
constexpr int kCodePolder = 27;
constexpr int kCodeLinear = 28;
constexpr int kCodeIsin = 29;
// Marker value for a projection centre; written_centre replaces it with 999 so the marker itself
// does not reach a file.
constexpr double kAutomaticCentre = 8421.0;
constexpr double kDefaultRadius = 6370997.0;
constexpr size_t kTextRoom = 2048;

// The length passed excludes the terminating zero, so the stored attribute is not a C string.
// Names are cut to 31 characters.
void set_text_attribute(int32_t sds, const char *name, const char *text) {
    char attr[32];
    std::snprintf(attr, sizeof attr, "%s", name);
    SDsetattr(sds, attr, DFNT_CHAR8, (int32)std::strlen(text), text);
}

double written_centre(double v) { return v == kAutomaticCentre ? 999.0 : v; }

// The position after the first ':' that follows `key`, past blanks and tabs; null
// without either.
const char *attribute_value(const char *key) {
    const char *p = get_ANCILFILEPARAPOS(key);
    if (!p) return nullptr;
    p = std::strchr(p, ':');
    if (!p) return nullptr;
    p++;
    while (*p == ' ' || *p == '\t') p++;
    // The result points into the searched text and is not cut at the end of the value.
    return p;
}

// The numbers after the first `word` following `key`; the words between them are
// skipped, never stored.
void read_after(const char *key, const char *word, const char *format, double *v) {
    const char *p = get_ANCILFILEPARAPOS(key);
    if (p) p = strcasestr(p, word);
    if (!p) return;
    // All six addresses are passed whatever the format, so v must have six elements; sscanf
    // ignores the surplus. With "%lg%*s%lg", the text "from 10.0 to 20.0" gives v[0] = 10 and v[1]
    // = 20, the "to" being dropped by %*s.
    std::sscanf(p + std::strlen(word), format, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
}

// First table entry named anywhere from `from` to the end of the text: table order
// decides, and "?" finds any question mark.
int find_projection_code(const char *from) {
    for (int code = 0; std::strcmp(PROJNAME[code], "*") != 0; code++)
        if (strcasestr(from, PROJNAME[code])) return code;
    return -1;
}

// Adapter with the ProjectionTransform signature for forward4; the grid pointer takes Isin_fwdFR
// directly.
int isin_forward(double lon, double lat, double *x, double *y) {
    return Isin_fwdFR(lon, lat, x, y);
}

// Installs the grid projection of `code` in the source-grid state; false when the code
// has none or its initialiser refuses the parameters.
bool install_grid_projection(int code, const ProjectionParams &p, ProjectionTransform *forward4) {
    GranuleGeometry &g = GEOMETRY;
    if (code == kCodePolder) {
        g.gridForward = latlon_to_ij;
        g.gridInverse = ij_to_latlon;
        *forward4 = latlon_to_ij;
        return true;
    }
    if (code == kCodeLinear) {
        g.gridForward = tolinear;
        g.gridInverse = toinvlinear;
        *forward4 = tolinear;
        return true;
    }
    if (code == kCodeIsin) {
        // rowsJustify packs two numbers: 864001 means 86400 zones with justify 1. The zone count
        // must be even and at least 2, and justify 0 to 2.
        const int zones = p.rowsJustify / 10, justify = p.rowsJustify % 10;
        if (zones < 2 || zones % 2 != 0 || justify < 0 || justify > 2) return false;
        // Forward and inverse keep separate set-ups, so both must be initialised with the same
        // values. The centre goes in as radians.
        if (Isin_for_initFR(p.majorAxis, p.centreLon * PI180, 0, 0, zones, justify) != 0 ||
            Isin_inv_initFR(p.majorAxis, p.centreLon * PI180, 0, 0, zones, justify) != 0)
            return false;
        g.gridForward = Isin_fwdFR;
        g.gridInverse = Isin_invFR;
        *forward4 = isin_forward;
        return true;
    }
    if (code == 31 || !gryvane::gctp_has_projection(code)) return false;
    gryvane::GctpParams gp;
    // The sphere radius serves as both r and a; only b comes from the minor axis.
    gp.r = gp.a = p.majorAxis;
    gp.b = p.minorAxis;
    gp.lon0 = p.centreLon * PI180;
    gp.lat0 = p.centreLat * PI180;
    // Only the equirectangular case takes its first parallel from the centre latitude.
    gp.phi1 = code == kCodeEquirectangular ? gp.lat0 : 0.0;
    gp.phi2 = 0.0;
    gp.falseEasting = gp.falseNorthing = 0.0;
    if (gryvane::gctp_init(gryvane::GctpState::SourceGrid, code, gp) != 0) return false;
    // Filled only because gctp_transforms returns a pair; the inverse is dropped.
    ProjectionTransform inverse4;
    if (!gryvane::gctp_grid_transforms(gryvane::GctpState::SourceGrid, code, &g.gridForward,
                                       &g.gridInverse) ||
        !gryvane::gctp_transforms(gryvane::GctpState::SourceGrid, code, forward4, &inverse4))
        return false;
    return true;
}

}  // namespace

// Yields an empty string when calibration is off or the mode is outside 1 to 5. Modes 2 and 3 fall
// back to the plain scale wording when their own scales are absent.
char *get_calibration_text(char *buffer, size_t size) {
    if (!buffer || size == 0) return buffer;
    const char *text = "";
    if (CALIBR.apply) {
        switch (CALIBR.mode) {
            case 1: text = "Scale (Factor,Offset)"; break;
            case 2:
                text = CALIBR.reflectance_scales ? "Reflectance (Scale,Offet)"
                                                 : "Scale (Factor,Offset)";
                break;
            case 3:
                text = CALIBR.radiance_scales ? "Radiance (Scale,Offset)" : "Scale (Factor,Offset)";
                break;
            case 4: text = "Invers auto (Scale,Offset)"; break;
            case 5: text = "Scale 10**(Factor,Offset)"; break;
            default: break;
        }
    }
    std::snprintf(buffer, size, "%s", text);
    return buffer;
}

int get_projection_paramters(char *buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    const ProjectionParams &p = paramsTO;
    int n;
    if (p.code == kCodeIsin) {
        const double *e = TOWOMOD.extents;
        // The extents go out as elements 2, 3, 0, 1, because the reader takes the first pair as
        // the x range and the second as the y range.
        n = std::snprintf(buffer, size,
                          "CenterLongitude %.6f CenterLatitude %.6f SphereRadius %.3f "
                          "MinorAxis %g NZone %d RFlag %d ( %.6f %.6f %.6f %.6f)",
                          written_centre(p.centreLon), written_centre(p.centreLat),
                          p.majorAxis, p.minorAxis, p.rowsJustify / 10, p.rowsJustify % 10,
                          e[2], e[3], e[0], e[1]);
    } else {
        n = std::snprintf(buffer, size,
                          "CenterLongitude %.6f CenterLatitude %.6f SphereRadius %.3f "
                          "MinorAxis %g NZone %d RFlag %d ",
                          written_centre(p.centreLon), written_centre(p.centreLat),
                          p.majorAxis, p.minorAxis, p.rowsJustify / 10, p.rowsJustify % 10);
    }
    if (n < 0) n = 0;
    // snprintf reports the length it wanted, not what fitted: for size 10 and a wanted length of
    // 120 this returns 9, the characters really stored.
    return n < (int)size ? n : (int)size - 1;
}

void set_attr_projection_parameters(int32_t sds, int withCalibration) {
    char text[kTextRoom];
    std::snprintf(text, sizeof text, "Projection %s", projection_name(paramsTO.code));
    set_text_attribute(sds, "GryvaneInfoA", text);
    // The box holds longitudes in elements 0 and 1 and latitudes in 2 and 3. The "from" before
    // each pair is the word the reader searches for.
    const double *box = TOWOMOD.requestedBox;
    std::snprintf(text, sizeof text, "Latitudes from %f to %f", box[2], box[3]);
    set_text_attribute(sds, "GryvaneInfoB", text);
    std::snprintf(text, sizeof text, "Longitudes from %f to %f\n", box[0], box[1]);
    set_text_attribute(sds, "GryvaneInfoC", text);
    get_projection_paramters(text, sizeof text);
    set_text_attribute(sds, "GryvaneInfoD", text);
    if (!withCalibration) return;
    get_calibration_text(text, sizeof text);
    // An empty calibration text writes no attribute.
    if (std::strlen(text) > 1) set_text_attribute(sds, "GryvaneInfoE", text);
}

// Parses the attribute text first, then fills GEOMETRY and the work box, installs the transforms,
// and only then derives the grid range and pixel sizes, which need forward4.
void get_Gryvane_comments() {
    if (!ANCIL.sds_text) return;
    const char *value = attribute_value("GryvaneInfoA");
    if (!value || strncasecmp(value, "PROJECTION", 10) != 0) return;
    const int code = find_projection_code(value);
    if (code < 0) return;

    // Zeros stand for values not found; a zero radius or an empty extent is replaced further down.
    double lat[6] = {}, lon[6] = {}, params[6] = {}, extent[6] = {};
    read_after("GryvaneInfoB", "FROM", "%lg%*s%lg", lat);
    read_after("GryvaneInfoC", "FROM", "%lg%*s%lg", lon);
    read_after("GryvaneInfoD", "CENTERLONGITUDE", "%lg%*s%lg%*s%lg%*s%lg%*s%lg%*s%lg", params);
    // Only the kCodeIsin text carries a bracketed extent; for other codes whatever is read here is
    // overwritten by get_prominmax.
    read_after("GryvaneInfoD", "(", "%lg%lg%lg%lg", extent);

    if (!NODISPLAY) get_sizeeditors();

    GranuleGeometry &g = GEOMETRY;
    const SliceSelection &s = INDEX;
    // A dimension index outside 0 to 15 counts as size 0, which makes the installation below fail.
    auto dim = [&](int d) { return d >= 0 && d < 16 ? s.dimSize[d] : 0; };
    g.gridWidth = dim(s.widthDim);
    g.gridHeight = dim(s.heightDim);

    ProjectionParams &p = g.gridParams;
    p.code = code;
    // Repacks the zone count and flag the way the writer split them: 86400 and 1 become 864001.
    p.rowsJustify = gryvane::float_to_int<int32_t>(params[4] * 10.0 + params[5]);
    p.falseEasting = p.falseNorthing = 0.0;
    p.majorAxis = params[2] != 0.0 ? params[2] : kDefaultRadius;
    p.minorAxis = params[3];
    p.centreLon = params[0];
    p.centreLat = params[1];
    p.stdParallel1 = p.stdParallel2 = 0.0;
    g.latMin = lat[0], g.latMax = lat[1];
    g.lonMin = lon[0], g.lonMax = lon[1];
    TOWOMOD.workBox[0] = lon[0], TOWOMOD.workBox[1] = lon[1];
    TOWOMOD.workBox[2] = lat[0], TOWOMOD.workBox[3] = lat[1];
    g.gridForward = nullptr;
    g.gridInverse = nullptr;
    std::snprintf(g.projName, sizeof g.projName, "%s", PROJNAME[code]);

    ProjectionTransform forward4 = nullptr;
    // A slice of one row or column has no pixel size.
    const bool installed = g.gridWidth >= 2 && g.gridHeight >= 2 &&
                           install_grid_projection(code, p, &forward4);
    // An initialiser may fail after some pointers were set, so both are cleared again. Code -1 and
    // an empty name mark the absence of a grid projection, while the sizes and boxes keep their
    // new values.
    if (!installed) {
        g.gridForward = nullptr;
        g.gridInverse = nullptr;
        p.code = -1;
        g.projName[0] = '\0';
        return;
    }
    if (code == kCodeLinear) std::snprintf(g.projName, sizeof g.projName, "GCTP_GEO");
    if (code == 21) std::snprintf(g.projName, sizeof g.projName, "GCTP_SNSOID");
    if (code == kCodeIsin) std::snprintf(g.projName, sizeof g.projName, "GCTP_ISINUS");
    ATMCOR.productType = 98;

    g.gridXMin = extent[0], g.gridXMax = extent[1];
    g.gridYMin = extent[2], g.gridYMax = extent[3];
    // A stored extent is used only for kCodeIsin and only if its x range is not empty; otherwise
    // the range is computed by projecting the work box.
    if (code != kCodeIsin || g.gridXMin == g.gridXMax) {
        const double *w = TOWOMOD.workBox;
        get_prominmax(w[0], w[1], w[2], w[3], &g.gridXMin, &g.gridXMax, &g.gridYMin,
                      &g.gridYMax, forward4, code);
    }
    // The range spans the gaps between pixels, one fewer than the pixels: 0 to 1000 over 11
    // columns gives 100.
    g.gridXPixel = (g.gridXMax - g.gridXMin) / (g.gridWidth - 1);
    g.gridYPixel = (g.gridYMax - g.gridYMin) / (g.gridHeight - 1);
    // Linear grid steps are taken as degrees unchanged. Others are divided by the radius to give
    // an angle, then turned into degrees: a step of 1000 on radius 6370997 is about 0.00899.
    if (code == kCodeLinear) {
        p.pixelSizeLon = g.gridXPixel;
        p.pixelSizeLat = g.gridYPixel;
    } else {
        p.pixelSizeLon = g.gridXPixel / p.majorAxis / PI180;
        p.pixelSizeLat = g.gridYPixel / p.majorAxis / PI180;
    }

    if (!NODISPLAY) {
        // Passes a copy, so changes made through the pointer do not reach the installed grid
        // parameters.
        ProjectionParams settings = p;
        compute_ideal_size_and_shift(&settings);
        clear_modis_widget();
        Small_icons_buildexpose();
        set_daynightlabel();
    }
}
