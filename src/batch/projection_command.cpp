// Output projection command.
#include "batch/batch.h"

#include "app/journal.h"

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_sendsetprojectionto(char *rest) {
    gryvane::note_call("Ftrdec_sendsetprojectionto", rest);
}

const char *const PROJECTION[34] = {
    "NONE",      "GOODE",        "MOLLWEIDEEA", "NONE",          "HAMMER",   "NONE",
    "AZIMUTHAL", "NONE",         "NONE",        "NONE",          "NONE",     "LAMBERT",
    "NONE",      "NONE",         "NONE",        "MILLER",        "MOLLWEIDE", "ORTHOGRAPHIC",
    "NONE",      "NONE",         "ROBINSON",    "SINUSOIDAL",    "NONE",     "NONE",
    "VANDERGRINTEN", "NONE",     "WAGNER7",     "POLDER",        "LINEAR",   "MODIS",
    "NOPROJECTION",  "UTM",      "MERCATOR",    "*",
};

const char *command_projection_name(int code) { return code >= 0 && code < 33 ? PROJECTION[code] : "NONE"; }
