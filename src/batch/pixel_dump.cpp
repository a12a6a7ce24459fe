// Pixel dump commands.
#include "batch/batch.h"

#include "app/journal.h"

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_pixeldumpset(char *rest) { gryvane::note_call("Ftrdec_pixeldumpset", rest); }

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_pixeldumpoption(char *rest) { gryvane::note_call("Ftrdec_pixeldumpoption", rest); }

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_pixeldump(char *rest) { gryvane::note_call("Ftrdec_pixeldump", rest); }
