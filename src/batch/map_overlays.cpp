// Map and grid overlay commands.
#include "batch/batch.h"

#include "app/journal.h"

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_earth_maps(char *rest) { gryvane::note_call("Ftrdec_earth_maps", rest); }

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_earth_grids(char *rest) { gryvane::note_call("Ftrdec_earth_grids", rest); }

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_send_dravost_map(char *rest) { gryvane::note_call("Ftrdec_send_dravost_map", rest); }
