// Level-1B composites added to mosaic files.
#include <hdf/mfhdf.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/journal.h"
#include "modis/modis.h"
#include "modis/mosaic.h"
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

char *set_sds_outputlabel(char *name, const char *label, int channel) {
    static const char *const colours[3] = {"(Red)", "(Green)", "(Blue)"};
    if (!name) name = static_cast<char *>(std::malloc(256));
    if (!name) return nullptr;
    const char *colour = colours[channel < 0 || channel > 2 ? 0 : channel];
    std::snprintf(name, 256, "%s %s", colour, label && *label ? label : "Image plane");
    for (char *p = name; *p; p++)
        if (*p == ' ') *p = '_';
    return name;
}

int check_is_sds_there(int32_t sd, const char *name) {
    int32 count = 0, attributes = 0;
    if (!name || SDfileinfo(sd, &count, &attributes) == FAIL) return -1;
    const size_t length = std::strlen(name);
    for (int32 i = 0; i < count; i++) {
        const int32 sds = SDselect(sd, i);
        if (sds == FAIL) continue;
        char found[H4_MAX_NC_NAME + 1] = "";
        int32 rank = 0, type = 0, dims[H4_MAX_VAR_DIMS] = {0};
        const bool named = SDgetinfo(sds, found, &rank, dims, &type, &attributes) != FAIL;
        SDendaccess(sds);
        if (named && strncasecmp(found, name, length) == 0) return int(i);
    }
    return -1;
}
