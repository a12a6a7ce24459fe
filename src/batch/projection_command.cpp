// Output projection command: projection, box and size of every reprojected output of the
// command file, echoed back as command-file text.
#include "batch/batch.h"

#include "app/numeric.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "proj/proj.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

// Projection names of the command language by projection code; "*" ends the table.
const char *const PROJECTION[34] = {
    "NONE",         "GOODE",    "MOLLWEIDEEA",  "NONE",       "HAMMER",        "NONE",
    "AZIMUTHAL",    "NONE",     "NONE",         "NONE",       "NONE",          "LAMBERT",
    "NONE",         "NONE",     "NONE",         "MILLER",     "MOLLWEIDE",     "ORTHOGRAPHIC",
    "NONE",         "NONE",     "ROBINSON",     "SINUSOIDAL", "NONE",          "NONE",
    "VANDERGRINTEN", "NONE",    "WAGNER7",      "POLDER",     "LINEAR",        "MODIS",
    "NOPROJECTION", "UTM",      "MERCATOR",     "*",
};

namespace gryvane {
namespace {

constexpr double kAutomatic = 8421;
constexpr double kSphere = 6370997.0;
constexpr int kCodeLinear = 28;

// Keys of the command and the value each line starts from.
struct KeyReset {
    const char *key;
    double value;
};
const KeyReset kProjectionKeys[] = {
    {"WidthTo=", 0},          {"HeightTo=", 0},         {"PixelSizeXTo=", 0},
    {"PixelSizeYTo=", 0},     {"LatitudeMinTo=", 0},    {"LatitudeMaxTo=", 0},
    {"LongitudeMinTo=", 0},   {"LongitudeMaxTo=", 0},   {"MajorAxisTo=", 0},
    {"MinorAxisTo=", 0},      {"CenterLatitudeTo=", kAutomatic},
    {"CenterLongitudeTo=", kAutomatic},                 {"FirstStandardParallelTo=", 0},
    {"SecondStandardParallelTo=", 0},                   {"XOffsetInMetersTo=", 0},
    {"YOffsetInMetersTo=", 0}, {"SphereRadiusTo=", 0},  {"RowsTo=", 0},
    {"RightJustifyTo=", kAutomatic},                    {"ZoneTo=", kAutomatic},
    {"DatumTo=", 0},          {"FactorTo=", 0},
};

int word_int(const char *key) { return float_to_int<int>(Get_Word(key)); }

// Each value of the line met its table before the command ran; what is left is the size
// the two sides make together, refused before it sizes anything: the reason, or empty.
std::string out_of_bounds() { return sizes_too_large(Get_Word("WidthTo="), Get_Word("HeightTo=")); }

void refuse_geometry(const std::string &why) {
    printf("%s%s!!\n", command_label().c_str(), why.c_str());
    refuse_command_line();
}

// An automatic centre coordinate: the middle of the requested pair, else of the file's.
double centre(double requestedLow, double requestedHigh, double fileLow, double fileHigh,
              bool fileKnown) {
    if (requestedLow != requestedHigh) return (requestedLow + requestedHigh) / 2;
    return fileKnown ? (fileLow + fileHigh) / 2 : kAutomatic;
}

}  // namespace
}  // namespace gryvane

void SET_PARAMSTO_PROJTYPE() {
    const char *text = STRINGS.ProjectionTo ? STRINGS.ProjectionTo->c_str() : "";
    paramsTO.code = gryvane::kCodeLinear;
    // The line's name is one of the table's (its option table refuses any other).
    for (int code = 0; strcmp(PROJECTION[code], "*") != 0; ++code) {
        if (strcasecmp(PROJECTION[code], text) == 0) {
            paramsTO.code = code;
            return;
        }
    }
}

void SET_PARAMSTO_PARAMETERS() {
    ProjectionParams &p = paramsTO;
    p.stdParallel1 = Get_Word("FirstStandardParallelTo=");
    p.stdParallel2 = Get_Word("SecondStandardParallelTo=");
    p.falseEasting = Get_Word("XOffsetInMetersTo=");
    p.falseNorthing = Get_Word("YOffsetInMetersTo=");
    if (Get_Word("SphereRadiusTo=") != 0) p.majorAxis = Get_Word("SphereRadiusTo=");
    if (Get_Word("RowsTo=") != 0) {
        if (Get_Word("RightJustifyTo=") == gryvane::kAutomatic) Set_Word("RightJustifyTo=", 1);
        p.rowsJustify = gryvane::word_int("RowsTo=") * 10 + gryvane::word_int("RightJustifyTo=");
    }
    p.utmZone = gryvane::word_int("ZoneTo=");
    p.datum = gryvane::word_int("DatumTo=");
    p.scaleFactor = Get_Word("FactorTo=");
}

void print_projection_param(ProjectionParams p) {
    const bool utmOrMercator = p.code == 31 || p.code == 32;
    if (utmOrMercator ? p.datum == 20 : p.majorAxis != gryvane::kSphere)
        printf(" \\\n                MajorAxisTo=%.4f  ", p.majorAxis);
    if (utmOrMercator ? p.datum == 20 : p.minorAxis != 0)
        printf(" \\\n                MinorAxisTo=%.4f  ", p.minorAxis);
    if (p.centreLat != 0 && p.centreLat != gryvane::kAutomatic)
        printf(" \\\n                CenterLatitudeTo=%.4f  ", p.centreLat);
    if (p.centreLon != 0 && p.centreLon != gryvane::kAutomatic)
        printf(" \\\n                CenterLongitudeTo=%.4f  ", p.centreLon);
    if (p.stdParallel1 != 0) printf(" \\\n                FirstStandardParallelTo=%.4f  ", p.stdParallel1);
    if (p.stdParallel2 != 0) printf(" \\\n                SecondStandardParallelTo=%.4f  ", p.stdParallel2);
    if (p.falseEasting != 0) printf(" \\\n                XOffsetTo=%.1f  ", p.falseEasting);
    if (p.falseNorthing != 0) printf(" \\\n                YOffsetTo=%.1f  ", p.falseNorthing);
    if (!utmOrMercator && p.majorAxis != gryvane::kSphere)
        printf(" \\\n                SphereRadiusTo=%.4f  ", p.majorAxis);
    if (p.rowsJustify != 0) {
        printf(" \\\n                RowsTo=%d  ", int(p.rowsJustify / 10));
        printf(" \\\n                RightJustifyTo=%d  ", int(p.rowsJustify % 10));
    }
    if (p.utmZone != int32_t(gryvane::kAutomatic)) printf(" \\\n              ZoneTo=%d  ", int(p.utmZone));
    if (p.datum != 0) printf(" \\\n             DatumTo=%d  ", int(p.datum));
    if (p.scaleFactor != 0) printf(" \\\n            FactorTo=%f  ", p.scaleFactor);
    printf("\n");
}

void Ftrdec_sendsetprojectionto(char *rest) {
    for (const gryvane::KeyReset &k : gryvane::kProjectionKeys) Set_Word(k.key, k.value);
    Ftr_anallineoptions(rest);
    Ftr_analonestring(rest, "ProjectionTo=", STRINGS.ProjectionTo);
    // Every line starts from the default record: a radius, axes or rows left by an
    // earlier line (a UTM datum's spheroid, say) must not shape this line's map.
    paramsTO = default_projection_params();
    SET_PARAMSTO_PROJTYPE();
    // The line's parameters before the file in force is loaded, which initialises this
    // projection: a UTM record still without its zone would be refused.
    SET_PARAMSTO_PARAMETERS();
    const std::string refused = gryvane::out_of_bounds();
    if (!refused.empty()) gryvane::refuse_geometry(refused);

    // A size left to the program comes from the file and data set in force, never from the
    // geometry an earlier export happened to leave; loading it first keeps this line's own
    // box.
    get_one_file();
    if (HDFFileName[0] && (Get_Word("WidthTo=") == 0 || Get_Word("HeightTo=") == 0)) {
        MODIS_file_set(HDFFileName);
        // The data set a SELECT_SDS line names, else the one selected last; a name the file
        // lacks is left for the export to refuse.
        const bool named = STRINGS.SDSName && STRINGS.SDSName->size() >= 2;
        if (!named || build_geometry_of_data_set(HDFFileName, STRINGS.SDSName->c_str()) < 0)
            build_1km_latlon_resolution(HDFFileName, 0, -1);
    }
    const double lonMin = Get_Word("LongitudeMinTo="), lonMax = Get_Word("LongitudeMaxTo=");
    const double latMin = Get_Word("LatitudeMinTo="), latMax = Get_Word("LatitudeMaxTo=");
    TOWOMOD.requestedBox[0] = lonMin;
    TOWOMOD.requestedBox[1] = lonMax;
    TOWOMOD.requestedBox[2] = latMin;
    TOWOMOD.requestedBox[3] = latMax;
    TOWOMOD.requestedWidth = gryvane::word_int("WidthTo=");
    TOWOMOD.requestedHeight = gryvane::word_int("HeightTo=");
    USERGEOMETRY.pixelX = Get_Word("PixelSizeXTo=");
    USERGEOMETRY.pixelY = Get_Word("PixelSizeYTo=");
    if ((TOWOMOD.requestedWidth != 0 || TOWOMOD.requestedHeight != 0) &&
        (lonMin == lonMax || latMin == latMax)) {
        printf("You have to define a (latitude,longitude) space if you define an output file size!!\n");
        HDF_exitquitNetERR();
    }

    paramsTO.centreLat = Get_Word("CenterLatitudeTo=");
    paramsTO.centreLon = Get_Word("CenterLongitudeTo=");
    if (paramsTO.code != gryvane::kCodeLinear) {
        const bool fileKnown = GEOMETRY.latMin != -8421.0;
        if (paramsTO.centreLat == gryvane::kAutomatic)
            paramsTO.centreLat = gryvane::centre(latMin, latMax, GEOMETRY.latMin, GEOMETRY.latMax, fileKnown);
        if (paramsTO.centreLon == gryvane::kAutomatic)
            paramsTO.centreLon = gryvane::centre(lonMin, lonMax, GEOMETRY.lonMin, GEOMETRY.lonMax, fileKnown);
    }
    init_projection(paramsTO);

    // Without a box each export sizes the data box of its own data set. A size given half
    // gets its other side from the box's shape, once here, so that every command of this
    // projection makes the same grid.
    if ((TOWOMOD.requestedWidth == 0 || TOWOMOD.requestedHeight == 0) && lonMin != lonMax && latMin != latMax) {
        int32_t width = 0, height = 0;
        compute_ideal_sizes(lonMin, lonMax, latMin, latMax, &width, &height, paramsTO);
        const int32_t askedWidth = TOWOMOD.requestedWidth, askedHeight = TOWOMOD.requestedHeight;
        if (askedWidth != 0 || askedHeight != 0) {
            if (width < 1 || height < 1)
                gryvane::refuse_geometry("the box gives no shape to derive the missing side of the output size from");
            const double derived = askedWidth != 0 ? double(askedWidth) * height / width
                                                   : double(askedHeight) * width / height;
            const int32_t side = int32_t(std::min(std::max(std::trunc(derived), 1.0), 2e9));
            width = askedWidth != 0 ? askedWidth : side;
            height = askedHeight != 0 ? askedHeight : side;
        }
        const std::string large = gryvane::sizes_too_large(width, height);
        if (!large.empty()) gryvane::refuse_geometry(large);
        TOWOMOD.requestedWidth = USERGEOMETRY.width = width;
        TOWOMOD.requestedHeight = USERGEOMETRY.height = height;
        Set_Word("WidthTo=", width);
        Set_Word("HeightTo=", height);
    }

    if (!HDFVERBOSE) return;
    const char *name = command_projection_name(paramsTO.code);
    if (Get_Word("PixelSizeXTo=") == 0)
        printf("\nset_projection_to_geometry  WidthTo=%d HeightTo=%d\\\n                ProjectionTo=\"%s\" ",
               gryvane::word_int("WidthTo="), gryvane::word_int("HeightTo="), name);
    else
        printf("\nset_projection_to_geometry  WidthTo=%d HeightTo=%d  PixelSizeXTo=%f PixelSizeXTo= %f "
               "\\\n                ProjectionTo=\"%s\" ",
               gryvane::word_int("WidthTo="), gryvane::word_int("HeightTo="),
               Get_Word("PixelSizeXTo="), Get_Word("PixelSizeYTo="), name);
    if (Get_Word("LatitudeMinTo=") != Get_Word("LatitudeMaxTo="))
        printf("\\\n                LatitudeMinTo=%.4f LatitudeMaxTo=%.4f \\\n                "
               "LongitudeMinTo=%.4f LongitudeMaxTo=%.4f",
               Get_Word("LatitudeMinTo="), Get_Word("LatitudeMaxTo="), Get_Word("LongitudeMinTo="),
               Get_Word("LongitudeMaxTo="));
    print_projection_param(paramsTO);
}

const char *command_projection_name(int code) {
    return code >= 0 && code < 33 ? PROJECTION[code] : "NONE";
}
