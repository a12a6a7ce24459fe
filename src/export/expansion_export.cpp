// Level-1B geolocation expanded to 500 m or 250 m on export.
#include "app/journal.h"
#include "export/export.h"

// Stand-ins: nothing is written; the request is noted.
void HDF_readfiledumpRAWvaluesMOD250(const std::string &path, int, int, int, int, int, int,
                                     int) {
    gryvane::note_call("HDF_readfiledumpRAWvaluesMOD250", path);
}
void HDF_readfiledumpRAWvaluesHDFMOD250(const std::string &path, int, int, int, int, int, int,
                                        int, const char *) {
    gryvane::note_call("HDF_readfiledumpRAWvaluesHDFMOD250", path);
}
