// Reprojected raw export of the selected data set.
#include "app/journal.h"
#include "export/export.h"

// Stand-in: nothing is written; the request is noted.
void HDF_filewriteRAWprojectiondoit(const std::string &path) {
    gryvane::note_call("HDF_filewriteRAWprojectiondoit", path);
}
