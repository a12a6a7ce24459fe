// Transect and histogram plots of the generic image.
#include "imageview/imageview.h"

#include "app/journal.h"

// Stand-ins: the plots are not built; the requests are recorded.
void Draw_radial() { gryvane::note_call("Draw_radial"); }
void Draw_histogram() { gryvane::note_call("Draw_histogram"); }
