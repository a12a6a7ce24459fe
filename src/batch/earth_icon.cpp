// Earth icon command.
#include "batch/batch.h"

#include "app/journal.h"

int addings = 0;

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_earth_icon(char *rest) { gryvane::note_call("Ftrdec_earth_icon", rest); }

// Stand-in: the icon keeps its place.
void move_earthicon() {}
