// Stand-ins of the export panel's logic routines: each does nothing.
#include "export/export.h"

void ExportEditUnits(int) {}
