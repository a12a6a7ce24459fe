// Granule model of the open file: product type and file set-up.
#include "modis/modis.h"

#include "app/journal.h"
#include "hdf/hdf.h"

SatelliteFileState ATMCOR = {0};

// Recognises no product yet: every file is unrecognised.
int get_modis_file_type(const char *) { return -1; }

int is_CERESFORMAT() { return ATMCOR.productType == 20 ? 1 : 0; }

// Sets up nothing yet: records the path, and whether the global attribute text it will
// search was there when it was called.
int MODIS_file_set(const char *name) {
    gryvane::note_call("MODIS_file_set", std::string(name ? name : "") +
                                             (ANCIL.global_text ? " globals" : " no globals"));
    return 0;
}

// Stand-in: no file is taken for a projected grid.
int is_a_reprojection() { return 0; }

// Stand-in: the program's own attributes are not read.
void get_Gryvane_comments() {}
