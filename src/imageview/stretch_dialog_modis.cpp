// Contrast-stretch dialog of the MODIS image window.
#include "imageview/imageview.h"

// Stand-in: the dialog is not built, so there is nothing to refresh.
void Draw_mmzM() {}
