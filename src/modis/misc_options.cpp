// Per-user miscellaneous options of the MODIS window.
#include <cstdio>
#include <cstdlib>

#include "app/app.h"
#include "hdf/calibration.h"
#include "modis/modis.h"

// Only the show-cities switch survives a restart: the cloud filter always starts off.
void load_misc_options() {
    SPEC_FILTER.cloudsEnhance = 0;
    MISC_OPTIONS.show_cities = 0;
    char path[1024];
    gryvane::settings_path("MiscOptions", path, sizeof path);
    if (FILE *f = std::fopen(path, "r")) {
        char line[256] = {};
        if (std::fgets(line, sizeof line, f)) {
            char *end = nullptr;
            const long clouds = std::strtol(line, &end, 10);
            // The second number is looked for only after a first one was read. A line of "1 1"
            // turns the cities on and drops the cloud value.
            if (end != line) {
                const char *rest = end;
                const long cities = std::strtol(rest, &end, 10);
                (void)clouds;
                // Where long is wider than int, the cast could change a larger number, so such a
                // value leaves the switch at 0.
                if (end != rest && cities >= -2147483647L && cities <= 2147483647L)
                    MISC_OPTIONS.show_cities = int(cities);
            }
        }
        std::fclose(f);
    }
    SPEC_FILTER.cloudsEnhance = 0;
}

// Writes the cloud filter first although loading ignores it, because load_misc_options expects the
// cities switch as the second number.
void save_misc_options() {
    char path[1024];
    gryvane::settings_path("MiscOptions", path, sizeof path);
    char line[64];
    const int n = std::snprintf(line, sizeof line, "%d %d\n", int(SPEC_FILTER.cloudsEnhance),
                                MISC_OPTIONS.show_cities);
    gryvane::write_settings_file(path, line, size_t(n));
}

// Equal limits are handed back as they are. Otherwise both go through the inverse calibration,
// whose arrays must be set up first.
void get_minmax2(float *min, float *max) {
    float lo = MISC_OPTIONS.stretch_min, hi = MISC_OPTIONS.stretch_max;
    if (lo != hi) {
        SET_UP_CALIBRATION_ARRAYS();
        lo = float(apply_calibration_invers(lo));
        hi = float(apply_calibration_invers(hi));
    }
    *min = lo;
    *max = hi;
}
