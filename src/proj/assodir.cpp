// Associated directories.
#include "proj/proj.h"

#include "app/journal.h"

char *ASSOCDIR[kAssocDirCount] = {};

// Stand-in: the per-user list is not read; the table starts empty.
void init_assocdir() {}

// Stand-in: the associated-directories window is not built; the request is recorded.
void plot_setassodirect() { gryvane::note_call("plot_setassodirect"); }
