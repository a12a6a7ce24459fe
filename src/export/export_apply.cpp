// The Apply action of the file export panel.
#include "export/export.h"

// Stand-in: nothing is exported yet.
void HDF_readfiledumpvalues() {}
