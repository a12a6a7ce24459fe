// The SD call table of the slice, geolocation and direct readers.
#include "hdf/sd_calls.h"

#include <algorithm>
#include <cstring>

namespace hdf_sd {

namespace {
// Describes and reads HDF scientific datasets through a replaceable table of library functions.
// The table in use starts as a copy of this constant one, and describing, reading and counting go
// through it, while the storage check calls the library directly. A dataset that describe()
// returns is still selected, so the caller must end access to it after reading.
const Calls kLibrary = {SDfileinfo, SDselect, SDgetinfo, SDreaddata, SDendaccess};
}

const Calls &library_calls() { return kLibrary; }

Calls calls = kLibrary;

int32 describe(int32 sd, int32 index, Description *out) {
    std::memset(out, 0, sizeof *out);
    int32 sds = sd == FAIL ? FAIL : calls.select(sd, index);
    if (sds == FAIL) return FAIL;
    // An unusable rank is treated like a failed query. The dataset was already selected, so access
    // is ended before returning.
    if (calls.getinfo(sds, out->name, &out->rank, out->dims, &out->type, &out->attributes) ==
            FAIL ||
        out->rank < 1 || out->rank > H4_MAX_VAR_DIMS) {
        calls.endaccess(sds);
        return FAIL;
    }
    out->name[sizeof out->name - 1] = '\0';
    return sds;
}

// Splits a large read along one dimension into bands of about kBandBytes. For counts {1, 1000,
// 500} of 4-byte values, outer is 1 and inner is 500 * 4 = 2000 bytes, so a band holds kBandBytes
// / 2000 rows.
intn read_in_bands(int32 sds, const Description &d, const int32 *start, const int32 *stride,
                   const int32 *count, void *data) {
    auto at_once = [&] {
        return calls.readdata(sds, const_cast<int32 *>(start), const_cast<int32 *>(stride),
                              const_cast<int32 *>(count), data);
    };
    const int32 rank = d.rank, valueBytes = DFKNTsize(d.type | DFNT_NATIVE);
    if (rank < 1 || rank > H4_MAX_VAR_DIMS || valueBytes < 1) return at_once();
    int outer = -1;
    bool unitStride = true;
    for (int i = 0; i < rank; i++) {
        // Dimensions before the first count above 1 contribute a single index, so consecutive
        // bands lie one after another in the buffer.
        if (outer < 0 && count[i] > 1) outer = i;
        if (stride && stride[i] != 1) unitStride = false;
    }
    size_t inner = (size_t)valueBytes;
    for (int i = outer + 1; outer >= 0 && i < rank; i++) inner *= count[i] > 0 ? (size_t)count[i] : 0;
    // Strided reads stay whole because start + k below is right only for a stride of 1. Zero
    // counts and single values also go to the library unchanged.
    if (outer < 0 || !unitStride || inner == 0 || inner * (size_t)count[outer] <= kBandBytes)
        return at_once();
    // At least one row is read at a time, even when a row alone exceeds kBandBytes.
    const int32 band = (int32)std::max<size_t>(1, kBandBytes / inner);
    int32 s[H4_MAX_VAR_DIMS], c[H4_MAX_VAR_DIMS];
    std::copy(start, start + rank, s);
    std::copy(count, count + rank, c);
    for (int32 k = 0; k < count[outer]; k += band) {
        s[outer] = start[outer] + k;
        // The last band may be shorter: 10 rows in bands of 4 are read as 4, 4 and 2.
        c[outer] = std::min(band, count[outer] - k);
        // If a band fails, those before it have already been written to `data`.
        if (calls.readdata(sds, s, const_cast<int32 *>(stride), c,
                           static_cast<char *>(data) + (size_t)k * inner) == FAIL)
            return FAIL;
    }
    return SUCCEED;
}

// A failed query gives 0, the same as a file without datasets.
int32 dataset_count(int32 sd) {
    int32 datasets = 0, globals = 0;
    if (sd == FAIL || calls.fileinfo(sd, &datasets, &globals) == FAIL) return 0;
    return datasets < 0 ? 0 : datasets;
}

// True only if the coder matches and the data is not chunked; a failed query counts as no.
bool stored_whole_as(int32 sds, comp_coder_t coder) {
    comp_coder_t stored = COMP_CODE_NONE;
    comp_info info;
    if (SDgetcompinfo(sds, &stored, &info) == FAIL || stored != coder) return false;
    HDF_CHUNK_DEF chunks;
    int32 flags = HDF_NONE;
    return SDgetchunkinfo(sds, &chunks, &flags) != FAIL && flags == HDF_NONE;
}

}  // namespace hdf_sd
