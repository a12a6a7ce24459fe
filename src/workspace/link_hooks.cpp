// Hooks through which the workspace program follows a run that it drives.
#include "workspace/workspace.h"

// Nothing listens on this side: the status goes back unchanged.
int send_ack_dravost_block(int status) { return status; }
