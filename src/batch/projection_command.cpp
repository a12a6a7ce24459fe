// Output projection command.
#include "batch/batch.h"

#include "app/journal.h"

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_sendsetprojectionto(char *rest) {
    gryvane::note_call("Ftrdec_sendsetprojectionto", rest);
}
