// The SD call table of the slice, geolocation and direct readers.
#include "hdf/sd_calls.h"

#include <cstring>

namespace hdf_sd {

namespace {
const Calls kLibrary = {SDfileinfo, SDselect, SDgetinfo, SDreaddata, SDendaccess};
}

const Calls &library_calls() { return kLibrary; }

Calls calls = kLibrary;

int32 describe(int32 sd, int32 index, Description *out) {
    std::memset(out, 0, sizeof *out);
    int32 sds = sd == FAIL ? FAIL : calls.select(sd, index);
    if (sds == FAIL) return FAIL;
    if (calls.getinfo(sds, out->name, &out->rank, out->dims, &out->type, &out->attributes) ==
            FAIL ||
        out->rank < 1 || out->rank > H4_MAX_VAR_DIMS) {
        calls.endaccess(sds);
        return FAIL;
    }
    out->name[sizeof out->name - 1] = '\0';
    return sds;
}

int32 dataset_count(int32 sd) {
    int32 datasets = 0, globals = 0;
    if (sd == FAIL || calls.fileinfo(sd, &datasets, &globals) == FAIL) return 0;
    return datasets < 0 ? 0 : datasets;
}

}  // namespace hdf_sd
