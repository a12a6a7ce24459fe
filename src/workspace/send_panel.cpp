// Send panel and workspace export panel.
#include "workspace/workspace.h"

#include "app/journal.h"

// Returns at once: the send panel does not exist yet.
void HDF_sendzelexpose(XEvent *) {}

// Returns at once: the workspace export panel does not exist yet.
void Zel_gridcheckpos(XEvent *) {}

// The send panel does not exist yet: records the call.
void Zel_selectedimagetozelmar(void *) { gryvane::note_call("Zel_selectedimagetozelmar"); }
