// Option helpers of the image commands: scaling, display range, stretch and composite type.
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "batch/batch.h"
#include "airs/airs.h"
#include "app/numeric.h"
#include "content/content.h"
#include "hdf/calibration.h"
#include "hdf/hdf.h"
#include "imageview/conversion.h"
#include "modis/modis.h"
#include "userrgb/userrgb.h"

int SAVEMAINWINDOWTYPE = 0;

namespace {

int word(const char *key) { return gryvane::float_to_int<int>(Get_Word(key)); }

}  // namespace

// Answers 1 only when the current entry of HDFFILE.line names one of the two emissive data sets
// below, compared without case. An index outside the slots or an empty slot gives 0, and
// SET_SCALING then drops the temperature request.
int CHECK_EMISSIVEBAND() {
    const int entry = HDFFILE.current;
    if (entry < 0 || entry >= CONTENT_SLOTS || !HDFFILE.line[entry]) return 0;
    // The list line holds the dimensions in parentheses, a blank and the name.
    const char *line = HDFFILE.line[entry];
    // The last closing parenthesis ends the dimensions, so "(10 x 20) radiances" leaves
    // "radiances" once the blanks are skipped. A line without one is compared whole.
    const char *name = std::strrchr(line, ')');
    name = name ? name + 1 : line;
    while (*name == ' ') name++;
    if (ATMCOR.productType != 0) is_AIRS_file(HDFFileName);
    return strcasecmp(name, "EV_1KM_Emissive") == 0 || strcasecmp(name, "radiances") == 0;
}

// Sets the mode from the Scaling text first, then lets a temperature request override it. The band
// check reads HDFFILE.current, so the data set must be chosen before this runs.
void SET_SCALING() {
    CALIBR.apply = 0;
    CALIBR.mode = 0;
    int mode = 0;
    const StringSlot &s = STRINGS.Scaling;
    if (s && s->size() >= 2) {
        static const struct {
            const char *name;
            int mode;
        } equations[] = {{"Y=AX", 4}, {"REFLECTANCE", 2}, {"RADIANCE", 3}, {"Y=A(X-B)", 1},
                         {"Y=AX+B", 4}, {"Y=10**(AX+B)", 5}, {"Y=X/A+B", 6}};
        // Y=X/A+B gives mode 6, while Y=AX and Y=AX+B both give 4. NONE, which the option table
        // accepts, is not in this list and so leaves mode 0 and apply 0.
        for (const auto &e : equations)
            if (strcasecmp(s->c_str(), e.name) == 0) mode = e.mode;
    }
    CALIBR.mode = mode;
    CALIBR.use_attribute_type = 0;
    CALIBR.apply = mode != 0;
    // Filled only after the mode is settled. "Unset" matches no equation, so a later call that
    // still finds it gets mode 0 again.
    if (!STRINGS.Scaling) {
        STRINGS.Scaling.emplace();
        STRINGS.Scaling->reserve(128);
        *STRINGS.Scaling = "Unset";
    }
    MISC_OPTIONS.temperatureKelvin = word("BrightnessTemperatureKelvin=");
    MISC_OPTIONS.temperatureCelsius = word("BrightnessTemperatureCelsius=");
    if (MISC_OPTIONS.temperatureKelvin || MISC_OPTIONS.temperatureCelsius) {
        if (CHECK_EMISSIVEBAND()) {
            CALIBR.mode = 3;
            CALIBR.apply = 1;
        } else {
            // A temperature asked of a data set that holds no thermal radiances is ignored.
            MISC_OPTIONS.temperatureKelvin = MISC_OPTIONS.temperatureCelsius = 0;
        }
    }
}

void clear_strings() {
    STRINGS.Scaling.reset();
    STRINGS.ColorLut.reset();
    STRINGS.EnhanceLUTMode.reset();
    STRINGS.LUTMode.reset();
}

// Type 3 comes back only for type 0 with switchImage set, a non-zero dayNight and no user window
// name. A negative type is stored back as 0, but with a user window it is returned as it stands.
int set_switch_window_type() {
    if (MAINUSERWINDOW[0]) return MAINWINDOWTYPE;
    if (MAINWINDOWTYPE < 0) MAINWINDOWTYPE = 0;
    if (MAINWINDOWTYPE == 0 && MISC_OPTIONS.switchImage && GEOMETRY.dayNight != 0) return 3;
    return MAINWINDOWTYPE;
}

void SET_ENHANCE_VALUE() {
    static const struct {
        const char *name;
        int mode, variant;
    } modes[] = {{"LINEAR", 0, 0},        {"LOG", 1, 0},        {"SPEC", 2, 0},
                 {"LINEARSTANDARD", 0, 0}, {"LINEARDESERT", 0, 1}, {"LINEARPOLE", 0, 2},
                 {"LOGSTANDARD", 1, 0},    {"LOGDESERT", 1, 1},    {"LOGPOLE", 1, 2},
                 {"BROWSE", 4, 0},         {"AUTOCORRELATION", 1, 0}};
    // Without a known mode the Standard ranges of the current mode come back, as after
    // CLEAR_DATA, so every image command starts from its mode's defaults.
    int variant = 0;
    const StringSlot &m = STRINGS.RGBMode;
    if (m && m->size() >= 2) {
        AUTOCOLORSTR.automatic = 0;
        for (const auto &e : modes) {
            if (strcasecmp(m->c_str(), e.name) != 0) continue;
            RGBSHIFT.mode = e.mode;
            variant = e.variant;
            if (std::strcmp(e.name, "AUTOCORRELATION") == 0) {
                AUTOCOLORSTR.automatic = 1;
                AUTOCOLORSTR.pid = int(getpid());
            }
        }
    }
    // Brings in the defaults of the mode and variant just chosen (LOGPOLE: mode 1, variant 2), so
    // it must run before the minR= to maxB= values overwrite them.
    HDF_MODIS_RGBdefaults(variant);
    if (URGBWIND >= 0 && URGBWIND < 10) UserRGB[URGBWIND].linear = RGBSHIFT.mode == 0 ? 1 : 0;
    MISC_OPTIONS.brightness = float(Get_Word("Enhance="));

    float *groups[] = {RGBSHIFT.linear,        RGBSHIFT.thermal_anomalies, RGBSHIFT.log,
                       RGBSHIFT.thermal_bands, RGBSHIFT.ice_water,         RGBSHIFT.vegetation,
                       RGBSHIFT.browse};
    static const char *const keys[3][2] = {{"minR=", "maxR="}, {"minG=", "maxG="}, {"minB=", "maxB="}};
    for (int c = 0; c < 3; c++) {
        const double low = Get_Word(keys[c][0]), high = Get_Word(keys[c][1]);
        if (low == high) continue;
        // Each group gets the range, whatever mode is in force. A group holds low and high for one
        // channel after the other: for green c is 1, and slots 2 and 3 are written.
        for (float *g : groups) {
            g[2 * c] = float(low);
            g[2 * c + 1] = float(high);
        }
    }
}

void SET_CONVERTMINMAX() {
    const double low = Get_Word("Zin="), high = Get_Word("Zax=");
    // A temperature request, or a range on an SDS JPEG, takes the stretch values as they are. A
    // range in other cases goes through apply_calibration_invers first.
    if (MISC_OPTIONS.temperatureKelvin || MISC_OPTIONS.temperatureCelsius ||
        (low != high && create_MODIS_SDS_JPEG_image)) {
        CONVERT.user_min = MISC_OPTIONS.stretch_min;
        CONVERT.user_max = MISC_OPTIONS.stretch_max;
    } else if (low != high) {
        CONVERT.user_max = apply_calibration_invers(high);
        CONVERT.user_min = apply_calibration_invers(low);
    } else {
        // No range on the line: this image's own data give it, never the range an earlier
        // image (of any file) was drawn with.
        CONVERT.user_min = CONVERT.user_max = 0;
        CONVERT.min = CONVERT.max = 0;
    }
    WINDOWKEEPTRACK.display_low = float(CONVERT.user_min);
    WINDOWKEEPTRACK.display_high = float(CONVERT.user_max);
}
