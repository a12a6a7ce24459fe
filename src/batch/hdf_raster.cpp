// HDF raster image commands.
#include "batch/batch.h"

#include "app/journal.h"

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_create_MODIS_HDF_image(char *rest) {
    gryvane::note_call("Ftrdec_create_MODIS_HDF_image", rest);
}

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_export_MODIS_SDS_HDF_image(char *rest) {
    gryvane::note_call("Ftrdec_export_MODIS_SDS_HDF_image", rest);
}
