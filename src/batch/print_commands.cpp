// Printing and geometry report commands.
#include "batch/batch.h"

#include "app/journal.h"

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_send_to_printer(char *rest) { gryvane::note_call("Ftrdec_send_to_printer", rest); }

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_send_to_PS_File(char *rest) { gryvane::note_call("Ftrdec_send_to_PS_File", rest); }

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_modis_geometry_print(char *rest) {
    gryvane::note_call("Ftrdec_modis_geometry_print", rest);
}
