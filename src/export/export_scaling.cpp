// The export scaling-equation choice.
#include "export/export.h"

// Stand-in: the choice is not kept yet.
void Plot_exportscaling(int) {}
