// Display and processing option commands.
#include "batch/batch.h"

#include "app/journal.h"

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_set_image_composite(char *rest) {
    gryvane::note_call("Ftrdec_set_image_composite", rest);
}

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_send_sds_enhance(char *rest) { gryvane::note_call("Ftrdec_send_sds_enhance", rest); }

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_send_color_scale_name(char *rest) {
    gryvane::note_call("Ftrdec_send_color_scale_name", rest);
}

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_set_misc_options(char *rest) { gryvane::note_call("Ftrdec_set_misc_options", rest); }

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_set_borderlightning(char *rest) {
    gryvane::note_call("Ftrdec_set_borderlightning", rest);
}

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_send_exit(char *rest) { gryvane::note_call("Ftrdec_send_exit", rest); }
