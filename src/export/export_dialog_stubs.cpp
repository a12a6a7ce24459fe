// Stand-ins of the export panel's logic routines: each does nothing.
#include "export/export.h"

void HDF_readfiledumpvalues() {}
void hdf_rawdumpexit() {}
void Plot_exportscaling(int) {}
void ExportEditUnits(int) {}
