// Reprojection settings window services used by the read-files window. The window is not
// built yet: they record their calls.
#include "proj/proj.h"

#include "app/forms.h"
#include "app/journal.h"
#include "modis/modis.h"

LocationIcon SMALLICON = {0, 0};

void Zel_projectionexit() { gryvane::note_call("Zel_projectionexit"); }

void clear_reprojectiondrawingImage() { gryvane::note_call("clear_reprojectiondrawingImage"); }

UserGeometry USERGEOMETRY = {};

void clean_USERDEFAULTS() {
    if (!Drawing_window[SLOT_REPROJECTION].shown) return;
    UserGeometry &u = USERGEOMETRY;
    if (u.latMin != GEOMETRY.latMin || u.latMax != GEOMETRY.latMax ||
        u.lonMin != GEOMETRY.lonMin || u.lonMax != GEOMETRY.lonMax)
        return;
    u.latMin = u.latMax = u.lonMin = u.lonMax = 0;
    u.width = u.height = 0;
}

// Stand-ins: the settings window has no fields or title yet.
void set_geometry_labels(ProjectionParams, int) {}
void set_reprojection_satellite_titles() {}
