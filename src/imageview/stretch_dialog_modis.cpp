// Contrast-stretch dialog of the MODIS image window.
#include "imageview/imageview.h"

#include "app/journal.h"

// Stand-in: the dialog is not built, so there is nothing to refresh.
void Draw_mmzM() {}

// Stand-ins: the dialog is not built; opening and closing it are recorded.
void Set_mmzM() { gryvane::note_call("Set_mmzM"); }
void HDF_stretchexitM() { gryvane::note_call("HDF_stretchexitM"); }
