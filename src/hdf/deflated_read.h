// Whole data sets stored as one deflate stream, inflated straight from the file.
#pragma once

#include <cstddef>

#include "hdf/sd_calls.h"

namespace hdf_sd {

// Reads all of data set `sds` (described by `d`, of file `sd`) into `out`, `bytes` long,
// when the file holds it as a single deflate stream of big- or little-endian values: the
// values the library would give, in a fraction of its time. False, with `out` in an
// unspecified state, when the data set is stored otherwise or its stream does not inflate
// to exactly `bytes`: the library reads it then.
bool read_whole_deflated(int32 sd, int32 sds, const Description &d, void *out, size_t bytes);

}  // namespace hdf_sd
