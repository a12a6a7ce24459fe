// Image annotation commands.
#include "batch/batch.h"

#include "app/journal.h"

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_add_scale_to_image(char *rest) {
    gryvane::note_call("Ftrdec_add_scale_to_image", rest);
}

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_add_text_to_image(char *rest) { gryvane::note_call("Ftrdec_add_text_to_image", rest); }

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_add_latlab_to_image(char *rest) {
    gryvane::note_call("Ftrdec_add_latlab_to_image", rest);
}

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_add_lonlab_to_image(char *rest) {
    gryvane::note_call("Ftrdec_add_lonlab_to_image", rest);
}

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_add_image_frame(char *rest) { gryvane::note_call("Ftrdec_add_image_frame", rest); }
