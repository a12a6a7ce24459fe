// Mosaic actions of the Export Data panel.
#include "app/journal.h"
#include "export/export.h"

// Stand-ins: nothing is added to a mosaic; the request is noted.
void HDF_filedumpRGBMOSAICdoit(const std::string &path) {
    gryvane::note_call("HDF_filedumpRGBMOSAICdoit", path);
}
void HDF_dumpvaluesPROMOSAICdoit(const std::string &path) {
    gryvane::note_call("HDF_dumpvaluesPROMOSAICdoit", path);
}
