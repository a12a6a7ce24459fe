// The export dialog.
#include "export/export.h"

// The default names are static.
void STR_HDF_export_Code() {}
