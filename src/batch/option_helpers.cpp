// Option helpers of the image commands: scaling, display range, stretch and composite type.
#include <cstring>
#include <strings.h>

#include "batch/batch.h"
#include "app/numeric.h"
#include "hdf/calibration.h"
#include "hdf/hdf.h"
#include "imageview/conversion.h"
#include "modis/modis.h"

int SAVEMAINWINDOWTYPE = 0;

namespace {

int word(const char *key) { return gryvane::float_to_int<int>(Get_Word(key)); }

}  // namespace

int CHECK_EMISSIVEBAND() {
    const int entry = HDFFILE.current;
    if (entry < 0 || entry >= CONTENT_SLOTS || !HDFFILE.line[entry]) return 0;
    // The list line holds the dimensions in parentheses, a blank and the name.
    const char *line = HDFFILE.line[entry];
    const char *name = std::strrchr(line, ')');
    name = name ? name + 1 : line;
    while (*name == ' ') name++;
    return strcasecmp(name, "EV_1KM_Emissive") == 0 || strcasecmp(name, "radiances") == 0;
}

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
        for (const auto &e : equations)
            if (strcasecmp(s->c_str(), e.name) == 0) mode = e.mode;
    }
    CALIBR.mode = mode;
    CALIBR.use_attribute_type = 0;
    CALIBR.apply = mode != 0;
    if (!STRINGS.Scaling) STRINGS.Scaling = "Unset";
}

void clear_strings() {
    STRINGS.Scaling.reset();
    STRINGS.ColorLut.reset();
    STRINGS.EnhanceLUTMode.reset();
    STRINGS.LUTMode.reset();
}

int set_switch_window_type() {
    if (MAINUSERWINDOW[0]) return MAINWINDOWTYPE;
    if (MAINWINDOWTYPE < 0) MAINWINDOWTYPE = 0;
    if (MAINWINDOWTYPE == 0 && word("SwitchImage=") && GEOMETRY.dayNight != 0) return 3;
    return MAINWINDOWTYPE;
}

// Least form until the RGB enhancement record is filled here: the brightness only.
void SET_ENHANCE_VALUE() { MISC_OPTIONS.brightness = float(Get_Word("Enhance=")); }

void SET_CONVERTMINMAX() {
    const double low = Get_Word("Zin="), high = Get_Word("Zax=");
    if (low != high) {
        CONVERT.user_min = apply_calibration_invers(low);
        CONVERT.user_max = apply_calibration_invers(high);
    } else {
        CONVERT.user_min = CONVERT.user_max = 0;
    }
    WINDOWKEEPTRACK.display_low = float(CONVERT.user_min);
    WINDOWKEEPTRACK.display_high = float(CONVERT.user_max);
}
