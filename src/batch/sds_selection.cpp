// Data-set selection and attribute print.
#include "batch/batch.h"

#include "app/journal.h"

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_set_sds_name(char *rest) { gryvane::note_call("Ftrdec_set_sds_name", rest); }

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_anciliary_print(char *rest) { gryvane::note_call("Ftrdec_anciliary_print", rest); }
