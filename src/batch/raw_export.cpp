// Raw data-set export commands.
#include "batch/batch.h"

#include "app/journal.h"

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_export_MODIS_raw_sds(char *rest) {
    gryvane::note_call("Ftrdec_export_MODIS_raw_sds", rest);
}

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_export_raw_sds(char *rest) { gryvane::note_call("Ftrdec_export_raw_sds", rest); }

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_export_MODIS_raw_sds_to_hdf(char *rest) {
    gryvane::note_call("Ftrdec_export_MODIS_raw_sds_to_hdf", rest);
}

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_export_raw_sds_to_hdf(char *rest) {
    gryvane::note_call("Ftrdec_export_raw_sds_to_hdf", rest);
}
