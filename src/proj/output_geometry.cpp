// Output geometry from the settings: the requested box and size, read from the
// reprojection settings window into USERGEOMETRY and the pending record, and the window's
// value labels written from the data geometry.
#include "proj/proj.h"
#include "proj/reprojection_view.h"

#include "app/app.h"
#include "app/hook.h"
#include "app/numeric.h"
#include "proj/hooks.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

// Turns what the settings window holds into the output request and writes the resulting values
// back to it. With the window shown, the editors are read, a box given on one axis is completed
// from geolocation points, the box changes units when the pending code enters or leaves POLDER,
// and then size and projection parameters are read. With it closed, the stored box alone is
// brought into the pending code's units. Box, size and parameters are kept in USERGEOMETRY and
// paramsTOBE, with GEOMETRY supplying the data box as fallback. LASTPROJ tells in which units the
// stored box was left, so it must change together with the box.
UserGeometry USERGEOMETRY = {};
int LASTPROJ = -1;
BuildComSizes BUILDCOM = {0, 0};

namespace {

using gryvane::ReprojectionView;

constexpr int kCodePolder = 27;
constexpr int kCodeIsin = 29;
constexpr int kCodeUtm = 31;
constexpr int kCodeMercator = 32;
// Marks a parameter as not given. It is compared exactly, so typing 8421 has the same effect as
// leaving the editor without a number.
constexpr double kUnset = 8421.0;
constexpr double kIsinSphere = 6371007.181;
// Rows are stored times ten in a 32-bit field: 2000000 rows become 20000000, which fits.
constexpr int kMostIsinRows = 2000000;

// The leading number of an editor's text, as "%lg" reads it; text without a finite
// number gives nothing.
bool read_double(const std::string &s, double *v) {
    double d = 0;
    // "%lg" also accepts "inf" and "nan", hence the finite test. On failure *v keeps its old
    // value, and text after the number is ignored.
    if (std::sscanf(s.c_str(), "%lg", &d) != 1 || !std::isfinite(d)) return false;
    *v = d;
    return true;
}

// The leading integer, as "%d" reads it, saturated to the int range.
bool read_int(const std::string &s, int *v) {
    const char *p = s.c_str();
    char *end = nullptr;
    errno = 0;
    // strtol itself stops at the limits of long on overflow, so the clamp below works whether long
    // is wider than int or not.
    const long n = std::strtol(p, &end, 10);
    if (end == p) return false;
    *v = n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : int(n);
    return true;
}

double editor_or(ReprojectionView *v, int e, double none) {
    double d;
    return read_double(v->text(e), &d) ? d : none;
}

// A parameter is given when a number other than 8421 was read.
bool given(ReprojectionView *v, int e, double *d) {
    // *d is written even when the number is 8421 and the result is false, so callers may use it
    // only after a true result.
    return read_double(v->text(e), d) && *d != kUnset;
}

void set_number(ReprojectionView *v, int e, const char *format, double value) {
    // The shared text buffer is overwritten here and in the two label helpers, so nothing may be
    // kept in it across these calls.
    std::snprintf(text, sizeof text, format, value);
    v->set_text(e, text);
}

void label_int(ReprojectionView *v, int e, const char *format, int value) {
    std::snprintf(text, sizeof text, format, value);
    v->set_label(e, text);
}

void label_double(ReprojectionView *v, int e, const char *format, double value) {
    std::snprintf(text, sizeof text, format, value);
    v->set_label(e, text);
}

bool is_degree_globe(const UserGeometry &u) {
    return u.lonMin == -180.0 && u.lonMax == 180.0 && u.latMin == -90.0 && u.latMax == 90.0;
}
bool is_polder_globe(const UserGeometry &u) {
    return u.lonMin == 1.0 && u.lonMax == 6480.0 && u.latMin == 1.0 && u.latMax == 3240.0;
}
// Longitudes come first here, while the record declares latitudes first. Values are passed by
// copy, so a box may be set from its own fields.
void set_box(UserGeometry &u, double lonMin, double lonMax, double latMin, double latMax) {
    u.lonMin = lonMin, u.lonMax = lonMax, u.latMin = latMin, u.latMax = latMax;
}

// The box of USERGEOMETRY (the data box when empty) as POLDER grid positions: kept when it
// already is one, else its extent through the installed transform.
void polder_box_from(UserGeometry &out, const UserGeometry &in) {
    // Copied before anything is written, because shown_window_geometry passes the same record as
    // input and output.
    double lonMin = in.lonMin, lonMax = in.lonMax, latMin = in.latMin, latMax = in.latMax;
    // One empty pair is enough to replace both axes, so a data range is never mixed with a
    // requested one here.
    if (lonMin == lonMax || latMin == latMax) {
        lonMin = GEOMETRY.lonMin, lonMax = GEOMETRY.lonMax;
        latMin = GEOMETRY.latMin, latMax = GEOMETRY.latMax;
    }
    if (is_spec_projection(lonMin, lonMax, latMin, latMax)) {
        set_box(out, lonMin, lonMax, latMin, latMax);
        return;
    }
    double xMin, xMax, yMin, yMax;
    // The extent runs through TOPROJECT, so the transforms of the pending code must be installed
    // before the geometry is read. Zel_projection_equationT calls init_projection first for this
    // reason.
    gryvane::call_hook(gryvane::PROJ_HOOKS.projected_extent, lonMin, lonMax, latMin, latMax, &xMin,
                       &xMax, &yMin, &yMax, TOPROJECT, paramsTOBE.code);
    set_box(out, xMin, xMax, yMin, yMax);
}

void closed_window_geometry() {
    UserGeometry &u = USERGEOMETRY;
    // Changes are gathered in a copy, so the tests below still see the box as it was stored.
    UserGeometry box = u;
    if (u.lonMin == u.lonMax) {
        set_box(box, GEOMETRY.lonMin, GEOMETRY.lonMax, GEOMETRY.latMin, GEOMETRY.latMax);
        // The data box is in degrees. Clearing the code makes the POLDER branch below convert it
        // even if the last box held grid positions.
        LASTPROJ = 0;
    }
    if (paramsTOBE.code == kCodePolder) {
        // The whole globe maps straight to the whole grid without a transform: at 18 cells a
        // degree, 360 degrees give 6480 columns and 180 degrees give 3240 rows.
        if (is_degree_globe(u))
            set_box(box, 1.0, 6480.0, 1.0, 3240.0);
        else if (LASTPROJ != kCodePolder)
            polder_box_from(box, u);
        // Recorded so that a second call does not convert grid positions again.
        LASTPROJ = kCodePolder;
    }
    set_box(u, box.lonMin, box.lonMax, box.latMin, box.latMax);
}

// A derived side of the size, or nothing when the spans give no ratio.
bool derive_side(double value, double factor, int32_t *out) {
    // Adding 0.5 before truncation rounds a positive side to the nearest integer: 1001 * 0.5 + 0.5
    // is 501. A result that is not finite leaves *out untouched.
    const double side = value * factor + 0.5;
    if (!std::isfinite(side)) return false;
    *out = gryvane::float_to_int<int32_t>(std::trunc(side));
    return true;
}

// Two sides of at least 2 are taken as typed; one side above 1 with the other missing derives the
// other from the box's proportions. Other combinations, such as two empty editors, leave the
// stored size as it was.
void read_size(ReprojectionView *v) {
    UserGeometry &u = USERGEOMETRY;
    int width = 0, height = 0;
    if (!read_int(v->text(HP_text218), &width)) width = 0;
    if (!read_int(v->text(HP_text261), &height)) height = 0;
    // An axis with equal ends stands for the data box, so its span comes from GEOMETRY. The box
    // must already be stored when this runs.
    const double latSpan = u.latMax != u.latMin ? u.latMax - u.latMin : GEOMETRY.latMax - GEOMETRY.latMin;
    const double lonSpan = u.lonMax != u.lonMin ? u.lonMax - u.lonMin : GEOMETRY.lonMax - GEOMETRY.lonMin;
    const bool spans = std::isfinite(latSpan) && std::isfinite(lonSpan) && latSpan != 0.0 &&
                       lonSpan != 0.0;
    // Degrees, or grid cells, of width per unit of height. A box of 40 by 20 gives 2, so a typed
    // width of 800 yields 800 * 0.5 + 0.5 = 400.5, truncated to a height of 400.
    const double ratio = spans ? lonSpan / latSpan : 0.0;
    if (width >= 2 && height >= 2) {
        u.width = width;
        u.height = height;
    } else if (height < 1 && width > 1) {
        int32_t derived;
        if (spans && derive_side(width, 1.0 / ratio, &derived)) {
            u.width = width;
            u.height = derived;
        }
    } else if (width < 1 && height > 1) {
        int32_t derived;
        if (spans && derive_side(height, ratio, &derived)) {
            u.height = height;
            u.width = derived;
        }
    }
}

// Two rules for an editor without a number are mixed here: fields read through given() keep their
// earlier value, while those read through editor_or() go back to 8421. The same editor also serves
// different fields depending on the code, following the rows laid out by lay_out_rows.
void read_parameters(ReprojectionView *v) {
    ProjectionParams &p = paramsTOBE;
    double d;
    if (given(v, HP_text392, &d)) p.stdParallel1 = d;
    if (given(v, HP_text393, &d)) p.stdParallel2 = d;
    switch (p.code) {
        case kCodeIsin: {
            int rows;
            if (read_int(v->text(HP_text271), &rows) && rows != int(kUnset)) {
                if (rows < 0) rows = 86400;
                if (rows > kMostIsinRows) rows = kMostIsinRows;
                // One field holds both numbers: rows times ten plus the justify value. Storing the
                // rows clears the old justify digit, which the next editor may then supply.
                p.rowsJustify = rows * 10;
            }
            int justify;
            if (read_int(v->text(HP_text299), &justify) && justify != int(kUnset)) {
                if (justify < 0) justify = 1;
                // The division drops the former justify digit before the new one is added: 864000
                // with justify 1 gives 864001. The sum is made in long long because the typed
                // value can be as large as an int.
                const long long r = 10LL * (p.rowsJustify / 10) + justify;
                p.rowsJustify = r > INT32_MAX ? INT32_MAX : int32_t(r);
            }
            double radius = editor_or(v, HP_text397, kUnset);
            if (radius == kUnset) radius = kIsinSphere;
            p.majorAxis = radius;
            p.centreLon = editor_or(v, HP_text398, kUnset);
            // The editor used for the centre latitude elsewhere holds the sphere radius here, so
            // the latitude follows the longitude: 0 when that is given, otherwise unset as well.
            p.centreLat = p.centreLon == kUnset ? kUnset : 0.0;
            break;
        }
        case kCodeUtm: {
            if (given(v, HP_text271, &d)) p.majorAxis = d;
            if (given(v, HP_text299, &d)) p.minorAxis = d;
            if (given(v, HP_text391, &d)) p.scaleFactor = d;
            // Unlike the axes, an empty zone does not keep the earlier one but returns to 8421.
            // The label then shows the computed zone while the record stays unset.
            p.utmZone = gryvane::float_to_int<int32_t>(editor_or(v, HP_text390, kUnset));
            if (p.utmZone == int(kUnset))
                label_int(v, HP_label131, "%d (Computed)", COMPUTE_UTM_ZONE());
            else
                label_int(v, HP_label131, "%d", p.utmZone);
            break;
        }
        case kCodeMercator:
            if (given(v, HP_text271, &d)) p.majorAxis = d;
            if (given(v, HP_text299, &d)) p.minorAxis = d;
            // An empty centre editor keeps the earlier centre for this code, whereas the default
            // branch resets it to 8421.
            if (given(v, HP_text397, &d)) p.centreLat = d;
            if (given(v, HP_text398, &d)) p.centreLon = d;
            break;
        default:
            if (given(v, HP_text271, &d)) p.majorAxis = d;
            if (given(v, HP_text299, &d)) p.minorAxis = d;
            p.centreLat = editor_or(v, HP_text397, kUnset);
            p.centreLon = editor_or(v, HP_text398, kUnset);
            break;
    }
}

// The pair of box editors of one axis: emptied, then written back when the pair is a box
// of its own (not the data's).
void write_back_pair(ReprojectionView *v, int minEditor, int maxEditor, double lo, double hi,
                     double dataLo, double dataHi) {
    v->set_text(minEditor, "");
    v->set_text(maxEditor, "");
    // Editors left blank read as 0 and 0 next time, which counts as a pair not given and leads
    // back to the data box.
    if (lo == hi || (lo == dataLo && hi == dataHi)) return;
    set_number(v, minEditor, "%.5f", lo);
    set_number(v, maxEditor, "%.5f", hi);
}

void shown_window_geometry(ReprojectionView *v) {
    UserGeometry &u = USERGEOMETRY;
    // An empty editor counts as 0, so an empty pair arrives as 0 and 0. Equal ends mean "not
    // given" in the steps below.
    double latMin = editor_or(v, HP_text270, 0.0);
    double latMax = editor_or(v, HP_text269, 0.0);
    double lonMin = editor_or(v, HP_text267, 0.0);
    double lonMax = editor_or(v, HP_text268, 0.0);
    check_input_user_geometry(&lonMin, &lonMax, &latMin, &latMax);
    set_number(v, HP_text270, "%.5f", latMin);
    set_number(v, HP_text269, "%.5f", latMax);
    set_number(v, HP_text267, "%.5f", lonMin);
    set_number(v, HP_text268, "%.5f", lonMax);
    // Data without geolocation (a grid) derive nothing for a pair left empty, as the
    // write-back below leaves one equal to the data's own: that axis is the data's, and the
    // band typed on the other stays.
    if (lonMin == lonMax && latMin < latMax) lonMin = GEOMETRY.lonMin, lonMax = GEOMETRY.lonMax;
    if (latMin == latMax && lonMin < lonMax) latMin = GEOMETRY.latMin, latMax = GEOMETRY.latMax;
    // A band that no geolocation point reaches derives no range: the pair is not given.
    if (latMin > latMax || lonMin > lonMax || latMin == latMax || lonMin == lonMax) {
        // check_input_user_geometry leaves 9999 and -9999 when no point lies in the band, which
        // shows up here as an inverted pair. Both axes then fall back together, and LASTPROJ is
        // cleared because the box is in degrees again.
        latMin = GEOMETRY.latMin, latMax = GEOMETRY.latMax;
        lonMin = GEOMETRY.lonMin, lonMax = GEOMETRY.lonMax;
        LASTPROJ = 0;
    }
    // The data box may itself have equal ends; the stored pair is then left alone.
    if (latMin != latMax) u.latMin = latMin, u.latMax = latMax;
    if (lonMin != lonMax) u.lonMin = lonMin, u.lonMax = lonMax;

    if (paramsTOBE.code == kCodePolder) {
        // If the last read was already POLDER, neither branch applies and the numbers are kept as
        // grid positions.
        if (is_degree_globe(u))
            set_box(u, 1.0, 6480.0, 1.0, 3240.0);
        else if (LASTPROJ != kCodePolder)
            polder_box_from(u, u);
    } else {
        // Leaving POLDER, the full grid becomes the full globe. A smaller grid box is not
        // converted back but replaced by the data box.
        if (is_polder_globe(u))
            set_box(u, -180.0, 180.0, -90.0, 90.0);
        else if (LASTPROJ == kCodePolder)
            set_box(u, GEOMETRY.lonMin, GEOMETRY.lonMax, GEOMETRY.latMin, GEOMETRY.latMax);
    }
    // Set after the tests above, which need the code of the previous read.
    LASTPROJ = paramsTOBE.code;

    write_back_pair(v, HP_text270, HP_text269, u.latMin, u.latMax, GEOMETRY.latMin, GEOMETRY.latMax);
    write_back_pair(v, HP_text267, HP_text268, u.lonMin, u.lonMax, GEOMETRY.lonMin, GEOMETRY.lonMax);
    // Runs once the box has its final units, since a missing side is derived from its spans.
    read_size(v);
    read_parameters(v);
    gryvane::call_hook(gryvane::PROJ_HOOKS.user_box_changed);
}

// One box editor refreshed in the mode given, unless the pair is the data's own.
void refresh_pair(int minEditor, int maxEditor, double lo, double hi, double dataLo,
                  double dataHi, int mode) {
    // Not tested for null: set_geometry_labels, the caller, has already returned when no window is
    // shown.
    ReprojectionView *v = gryvane::shown_reprojection_view();
    if (lo == hi) {
        v->set_text(minEditor, "");
        v->set_text(maxEditor, "");
        return;
    }
    if (lo == dataLo && hi == dataHi) return;
    char value[64];
    std::snprintf(value, sizeof value, "%.5f", lo);
    refresh_text(minEditor, value, mode);
    std::snprintf(value, sizeof value, "%.5f", hi);
    refresh_text(maxEditor, value, mode);
}

}  // namespace

void get_user_reprojection_geometry() {
    if (ReprojectionView *v = gryvane::shown_reprojection_view())
        shown_window_geometry(v);
    else
        closed_window_geometry();
}

void check_input_user_geometry(double *lon_min, double *lon_max, double *lat_min,
                               double *lat_max) {
    if (*lat_min > *lat_max) std::swap(*lat_min, *lat_max);
    if (*lon_min > *lon_max) std::swap(*lon_min, *lon_max);
    const bool lonEqual = *lon_min == *lon_max, latEqual = *lat_min == *lat_max;
    // With both pairs given there is nothing to derive, and with both empty there is no band to
    // search with.
    if (lonEqual == latEqual) return;
    int32_t width = 0, height = 0;
    float *lat = nullptr, *lon = nullptr;
    gryvane::call_hook(gryvane::PROJ_HOOKS.geolocation_arrays, &width, &height, &lat, &lon);
    // Without points the empty pair stays equal, and shown_window_geometry fills it from the data
    // box.
    if (!lat || !lon || width <= 0 || height <= 0) return;
    // The band is given on one axis; the range on the other comes from the points in it.
    const float *key = lonEqual ? lat : lon;
    const float *other = lonEqual ? lon : lat;
    // The limits are narrowed to float to match the points. A stored 10.1f is slightly above the
    // double 10.1, so a point right on the upper limit would otherwise be missed.
    const float lo = gryvane::as_float(lonEqual ? *lat_min : *lon_min);
    const float hi = gryvane::as_float(lonEqual ? *lat_max : *lon_max);
    double *outMin = lonEqual ? lon_min : lat_min;
    double *outMax = lonEqual ? lon_max : lat_max;
    *outMin = 9999.0;
    *outMax = -9999.0;
    const long count = long(width) * long(height);
    for (long i = 0; i < count; i++) {
        // Written as a negated range test so that a NaN key is skipped. For a latitude band of 10
        // to 20, points at (15, 30), (18, 42) and (25, 50) give longitudes 30 to 42.
        if (!(key[i] >= lo && key[i] <= hi)) continue;
        if (other[i] < *outMin) *outMin = other[i];
        if (other[i] > *outMax) *outMax = other[i];
    }
}

void clean_USERDEFAULTS() {
    if (!gryvane::shown_reprojection_view()) return;
    UserGeometry &u = USERGEOMETRY;
    // A box that differs from the data's in even one end is the user's own and is kept along with
    // its size.
    if (u.latMin != GEOMETRY.latMin || u.latMax != GEOMETRY.latMax ||
        u.lonMin != GEOMETRY.lonMin || u.lonMax != GEOMETRY.lonMax)
        return;
    u.latMin = u.latMax = u.lonMin = u.lonMax = 0;
    u.width = u.height = 0;
    clean_USERDEFAULT_EDITORS();
}

void clean_USERDEFAULT_EDITORS() {
    ReprojectionView *v = gryvane::shown_reprojection_view();
    if (!v) return;
    for (int e : {HP_text267, HP_text268, HP_text269, HP_text270, HP_text218, HP_text261})
        v->set_text(e, "");
}

int is_spec_projection(double lon_min, double lon_max, double lat_min, double lat_max) {
    if (paramsTOBE.code != kCodePolder && paramsTOBE.code != kCodeIsin) return 0;
    // The margin of 0.001 lets exactly 90 and 180 still count as degrees. One value beyond its
    // limit is enough: the full POLDER box is recognised by its last column, 6480.
    auto outside = [](double value, double limit) { return value <= -limit || value >= limit; };
    return outside(lat_min, 90.001) || outside(lat_max, 90.001) || outside(lon_min, 180.001) ||
                   outside(lon_max, 180.001)
               ? 1
               : 0;
}

// Does more than write labels: it also updates ideal size and centre in GEOMETRY, the sizes in
// BUILDCOM and, for gridded data or ISIN output, fields of the record. None of this happens while
// the window is not shown.
void set_geometry_labels(ProjectionParams *record, int mode) {
    ReprojectionView *v = gryvane::shown_reprojection_view();
    if (!v) return;
    GranuleGeometry &g = GEOMETRY;
    const UserGeometry &u = USERGEOMETRY;

    const double span = g.lonMax - g.lonMin;
    const bool cropToggle = g.lonShifted || g.autoCrop || span > 180.0 || span < -180.0;
    v->set_mapped(HP_toggleButton70, cropToggle);
    v->set_mapped(HP_label426, !cropToggle);
    if (cropToggle) v->set_toggle(HP_toggleButton70, g.lonAdjust == 0);

    const bool swath = g.gridParams.code == -1;
    if (!swath) {
        // Gridded data have a size and centre longitude of their own, which replace the ideal
        // values; a swath keeps those already in GEOMETRY.
        g.idealWidth = g.gridWidth;
        g.idealHeight = g.gridHeight;
        g.centreLon = g.gridParams.centreLon;
        record->centreLon = g.gridParams.centreLon;
    }
    int32_t width = g.idealWidth, height = g.idealHeight;
    // For a swath with a requested box the size is worked out for that box. The labels then read
    // like "400 (1200)": size for the box, then size for the whole granule.
    if (u.latMin != u.latMax && swath)
        gryvane::call_hook(gryvane::PROJ_HOOKS.ideal_sizes, u.lonMin, u.lonMax, u.latMin, u.latMax,
                           &width, &height, *record);
    BUILDCOM.width = width;
    BUILDCOM.height = height;
    std::snprintf(text, sizeof text, "%d (%d)", int(width), int(g.idealWidth));
    v->set_label(HP_label71, text);
    std::snprintf(text, sizeof text, "%d (%d)", int(height), int(g.idealHeight));
    v->set_label(HP_label72, text);
    label_double(v, HP_label70, "%.5f", g.centreLat);
    label_double(v, HP_label69, "%.5f", g.centreLon);

    struct BoxLabel {
        int label;
        double projected, degrees;
    };
    const BoxLabel boxLabels[4] = {{HP_label73, g.gridYMax, g.latMax},
                                   {HP_label74, g.gridYMin, g.latMin},
                                   {HP_label76, g.gridXMin, g.lonMin},
                                   {HP_label75, g.gridXMax, g.lonMax}};
    for (const BoxLabel &b : boxLabels) {
        if (g.gridParams.code == kCodeIsin)
            std::snprintf(text, sizeof text, "%f (%.5f)", b.projected, b.degrees);
        else
            std::snprintf(text, sizeof text, "%.5f", b.degrees);
        v->set_label(b.label, text);
    }

    if (record->code == kCodeIsin) {
        // Zero means the record was not filled yet. The input grid's rows, radius and centre are
        // preferred; without them 864001 is used, which is 86400 rows with justify 1, as the split
        // by ten below shows.
        if (record->rowsJustify == 0) {
            if (g.gridParams.rowsJustify != 0) {
                record->rowsJustify = g.gridParams.rowsJustify;
                record->majorAxis = g.gridParams.majorAxis;
                record->centreLon = g.gridParams.centreLon;
            } else {
                record->rowsJustify = 864001;
                record->majorAxis = kIsinSphere;
                record->centreLon = g.centreLon;
            }
        }
        if (record->majorAxis == 0.0) record->majorAxis = kIsinSphere;
        // Overwrites the centre latitude written to this label above, since that row shows the
        // sphere radius for ISIN.
        label_double(v, HP_label70, "%.5f", record->majorAxis);
        label_int(v, HP_label129, "%d", record->rowsJustify / 10);
        label_int(v, HP_label128, "%d", record->rowsJustify % 10);
    }

    refresh_pair(HP_text270, HP_text269, u.latMin, u.latMax, g.latMin, g.latMax, mode);
    refresh_pair(HP_text267, HP_text268, u.lonMin, u.lonMax, g.lonMin, g.lonMax, mode);

    if (record->code == kCodeUtm) {
        label_double(v, HP_label129, "%f", record->majorAxis);
        label_double(v, HP_label128, "%f", record->minorAxis);
        if (record->utmZone == int(kUnset))
            label_int(v, HP_label131, "%d (Computed)", COMPUTE_UTM_ZONE());
        else
            label_int(v, HP_label131, "%d", record->utmZone);
        label_double(v, HP_label130, "%f", record->scaleFactor);
    } else if (record->code == kCodeMercator) {
        label_double(v, HP_label129, "%f", record->majorAxis);
        label_double(v, HP_label128, "%f", record->minorAxis);
        label_double(v, HP_label70, "%.5f", g.centreLat);
        label_double(v, HP_label69, "%.5f", g.centreLon);
    }
}
