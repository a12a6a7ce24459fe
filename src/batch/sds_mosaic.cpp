// Data-set mosaic commands.
#include "batch/batch.h"

#include "app/journal.h"

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_export_MODIS_SDS_mosaic(char *rest) {
    gryvane::note_call("Ftrdec_export_MODIS_SDS_mosaic", rest);
}

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_export_MODIS_SDS_HDF_mosaic(char *rest) {
    gryvane::note_call("Ftrdec_export_MODIS_SDS_HDF_mosaic", rest);
}

// Stand-in: no day/night option excludes a granule.
int EJECT_FLAG_TEST() { return 0; }
