// Command file of the reprojection settings window.
#include "proj/proj.h"

#include "app/journal.h"

// Stand-in: no command file is written; the request is recorded.
void Zel_createbuildfile() { gryvane::note_call("Zel_createbuildfile"); }
