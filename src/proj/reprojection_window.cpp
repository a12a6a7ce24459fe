// Reprojection settings window services used by the read-files window. The window is not
// built yet: they record their calls.
#include "proj/proj.h"

#include "app/journal.h"

LocationIcon SMALLICON = {0, 0};

void Zel_projectionexit() { gryvane::note_call("Zel_projectionexit"); }

void clear_reprojectiondrawingImage() { gryvane::note_call("clear_reprojectiondrawingImage"); }
