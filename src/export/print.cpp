// Image printing.
#include "export/export.h"

#include "app/journal.h"

// The default texts are static.
void STR_HDF_print_Code() {}

// Stand-in: the print dialog is not built; the request is recorded.
void HDF_print_image(int which) { gryvane::note_call("HDF_print_image", std::to_string(which)); }
