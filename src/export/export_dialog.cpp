// The export request carried from the menu entries to the writers, and its switches.
#include "export/export.h"

ExportRequest OUTFILE;
int FORCETONOPROJ = 0;
ExportSelection EXPORT_SELECT;
