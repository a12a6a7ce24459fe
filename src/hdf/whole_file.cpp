// The completeness check of a written HDF file.
#include "hdf/whole_file.h"

#include <hdf/mfhdf.h>
#include <sys/stat.h>

#include <cstdint>

namespace gryvane {

bool hdf_file_whole(const char *path) {
    struct stat st;
    if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const int32 file = Hopen(path, DFACC_READ, 0);
    if (file == FAIL) return false;
    bool whole = true;
    uint16 tag = 0, ref = 0;
    int32 offset = 0, length = 0;
    // tag and ref 0 start the walk at the first descriptor.
    while (Hfind(file, DFTAG_WILDCARD, DFREF_WILDCARD, &tag, &ref, &offset, &length,
                 DF_FORWARD) != FAIL) {
        if (offset == -1 || length == -1) continue;  // an element without data
        if (offset < 0 || length < 0 || int64_t(offset) + int64_t(length) > int64_t(st.st_size)) {
            whole = false;
            break;
        }
    }
    if (Hclose(file) == FAIL) whole = false;
    return whole;
}

}  // namespace gryvane
