// Whether an HDF file just written holds every object its descriptors name.
#pragma once

namespace gryvane {

// True when the file opens as HDF and every data element and block it lists lies inside
// the file: a write cut short (a full disk) leaves descriptors pointing past its end.
bool hdf_file_whole(const char *path);

}  // namespace gryvane
