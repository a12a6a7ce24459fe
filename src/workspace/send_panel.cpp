// Send panel and workspace export panel.
#include "workspace/workspace.h"

// Returns at once: the send panel does not exist yet.
void HDF_sendzelexpose(XEvent *) {}

// Returns at once: the workspace export panel does not exist yet.
void Zel_gridcheckpos(XEvent *) {}
