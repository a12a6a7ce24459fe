// Associated directories.
#include "proj/proj.h"

#include "app/journal.h"

// The list stays empty.
void init_assocdir() {}

// Stand-in: the associated-directories window is not built; the request is recorded.
void plot_setassodirect() { gryvane::note_call("plot_setassodirect"); }
