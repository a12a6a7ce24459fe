// HDF 24-bit raster images of the composite or of the selected data set.
#include "app/journal.h"
#include "export/export.h"

// Stand-in: nothing is written; the request is noted.
void HDF_filewritejpegHDF(const std::string &path) {
    gryvane::note_call("HDF_filewritejpegHDF", path);
}
