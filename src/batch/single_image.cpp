// Single-image export commands.
#include "batch/batch.h"

#include "app/journal.h"

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_export_MODIS_JPEG(char *rest) { gryvane::note_call("Ftrdec_export_MODIS_JPEG", rest); }

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_export_MODIS_GEOTIFF(char *rest) {
    gryvane::note_call("Ftrdec_export_MODIS_GEOTIFF", rest);
}

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_export_MODIS_SDS_JPEG(char *rest) {
    gryvane::note_call("Ftrdec_export_MODIS_SDS_JPEG", rest);
}

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_export_MODIS_SDS_GEOTIFF_IMAGE(char *rest) {
    gryvane::note_call("Ftrdec_export_MODIS_SDS_GEOTIFF_IMAGE", rest);
}

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_export_MODIS_GEOTIFF_SDS(char *rest) {
    gryvane::note_call("Ftrdec_export_MODIS_GEOTIFF_SDS", rest);
}

// Stand-in: the command is recorded and nothing else happens.
void Ftrdec_export_MODIS_RGB(char *rest) { gryvane::note_call("Ftrdec_export_MODIS_RGB", rest); }
