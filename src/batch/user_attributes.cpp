// User attribute commands.
#include "batch/batch.h"

#include "app/journal.h"

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_add_global_attr(char *rest, int kind) {
    gryvane::note_call("Ftrdec_add_global_attr", std::to_string(kind) + ":" + rest);
}

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_clear_global_attr(char *rest, int kind) {
    gryvane::note_call("Ftrdec_clear_global_attr", std::to_string(kind) + ":" + rest);
}
