// CLEAR_DATA: the defaults of batch runs.
#include "batch/batch.h"

#include "app/journal.h"

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_clear_data(char *rest) { gryvane::note_call("Ftrdec_clear_data", rest); }
