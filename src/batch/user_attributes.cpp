// User attribute commands.
#include "batch/batch.h"

#include "app/journal.h"

// Never set up until the attribute commands fill it.
UserAttribute GLOBAL_SDS_ATTR[kUserAttributeCount] = {UserAttribute{8421, 0, 0, {}, {}}};

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_add_global_attr(char *rest, int kind) {
    gryvane::note_call("Ftrdec_add_global_attr", std::to_string(kind) + ":" + rest);
}

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_clear_global_attr(char *rest, int kind) {
    gryvane::note_call("Ftrdec_clear_global_attr", std::to_string(kind) + ":" + rest);
}
