// The AIRS viewer's state record.
#include "airs/airs.h"

#include <cstring>
#include <strings.h>

#include "app/journal.h"

AirsRecord AIRS = {0, 0, 0, 0, -1, 0, 0.0f, 0.0f};

// Stand-in: no AIRS radiance cube is recognised.
int check_misc_satellites() {
    AIRS.cube_kind = -1;
    return 0;
}

// Stand-ins: the AIRS windows are not built; the calls are recorded.
void HDF_AIRS_image_create() { gryvane::note_call("HDF_AIRS_image_create"); }
void HDF_AIRS_zoom_create() { gryvane::note_call("HDF_AIRS_zoom_create"); }

int is_AIRS_file(const char *name) {
    const char *slash = name ? std::strrchr(name, '/') : nullptr;
    if (!slash || strncasecmp(slash + 1, "AIRS", 4) != 0) return 0;
    AIRS.is_airs = 1;
    return 1;
}

AirsPlotRecord AIRS_PLOT = {0, 0.0, 0.0, 0.0};

// Stand-in: the viewer has no channel choice yet; the first channel's wavenumber serves.
double airs_histo_convert(double temperature) {
    return static_cast<float>(airs_planck_radiance(AIRS_BANDS[0], temperature));
}
