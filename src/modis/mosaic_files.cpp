// Level-1B composites added to mosaic files.
#include "app/journal.h"
#include "modis/composites.h"

// Stand-ins: the call is recorded and nothing is written.
int build_modis_RGB_Level1B_FILE(const char *fileName, const char *baseName, int clearFile,
                                 int plane, int x, int y, int hdfMode, const char *label) {
    gryvane::note_call("build_modis_RGB_Level1B_FILE", gryvane::mosaic_call_args(fileName, baseName, clearFile, -1,
                                                     plane, x, y, hdfMode, label));
    return 0;
}

int build_modis_RGB_RAW_Level1B_FILE(const char *fileName, const char *baseName, int clearFile,
                                     int plane, int x, int y, int hdfMode, const char *label) {
    gryvane::note_call("build_modis_RGB_RAW_Level1B_FILE", gryvane::mosaic_call_args(fileName, baseName, clearFile, -1,
                                                     plane, x, y, hdfMode, label));
    return 0;
}
