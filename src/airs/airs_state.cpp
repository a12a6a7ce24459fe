// The AIRS viewer's state record.
#include "airs/airs.h"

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
