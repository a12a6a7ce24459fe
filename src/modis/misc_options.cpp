// Per-user miscellaneous options of the MODIS window.
#include <cstdio>

#include "app/app.h"
#include "modis/modis.h"

SpectralFilter SPEC_FILTER = {0, nullptr};

// Keeps the built-in options.
void load_misc_options() {}

void save_misc_options() {
    char path[1024];
    gryvane::settings_path("MiscOptions", path, sizeof path);
    char line[64];
    const int n = std::snprintf(line, sizeof line, "%d %d\n", int(SPEC_FILTER.cloudsEnhance),
                                MISC_OPTIONS.show_cities);
    gryvane::write_settings_file(path, line, size_t(n));
}
