// Image printing.
#include "export/export.h"

// The default texts are static.
void STR_HDF_print_Code() {}
