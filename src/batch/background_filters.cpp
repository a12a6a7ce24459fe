// Image backgrounds and pixel filters.
#include "batch/batch.h"

#include "app/journal.h"

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_set_image_background(char *rest) {
    gryvane::note_call("Ftrdec_set_image_background", rest);
}

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_set_pixel_background(char *rest) {
    gryvane::note_call("Ftrdec_set_pixel_background", rest);
}

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_set_modis_pixel_filter(char *rest) {
    gryvane::note_call("Ftrdec_set_modis_pixel_filter", rest);
}

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_set_pixel_filter(char *rest) { gryvane::note_call("Ftrdec_set_pixel_filter", rest); }
