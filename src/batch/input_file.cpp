// Input file command: the HDF file or the list of files that later commands work on.
#include "batch/batch.h"

#include "app/journal.h"

std::vector<std::string> LDIRITEMSBK(kInputListSize);

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_set_input_file(char *rest, int echo) {
    gryvane::note_call("Ftrdec_set_input_file", std::to_string(echo) + ":" + rest);
}
