// The SD calls of the slice, geolocation and direct readers, through one table so that
// a test can put a failing call in place of the library's.
#pragma once

#include <hdf/mfhdf.h>

#include <cstddef>
#include <string>

namespace hdf_sd {

struct Calls {
    intn (*fileinfo)(int32 sd, int32 *datasets, int32 *globals);
    int32 (*select)(int32 sd, int32 index);
    intn (*getinfo)(int32 sds, char *name, int32 *rank, int32 *dims, int32 *type,
                    int32 *attributes);
    intn (*readdata)(int32 sds, int32 *start, int32 *stride, int32 *count, void *data);
    intn (*endaccess)(int32 sds);
};

// The library's own calls unless a test has replaced them.
extern Calls calls;
// The library's own calls.
const Calls &library_calls();

// Description of one data set.
struct Description {
    char name[2048];
    int32 rank;
    int32 dims[H4_MAX_VAR_DIMS];
    int32 type;
    int32 attributes;
};

// Selects data set `index` of `sd` and describes it; the data-set identifier, or FAIL
// (access ended) when it cannot be selected or described or its rank is out of range.
int32 describe(int32 sd, int32 index, Description *out);

// The guard of a read of the values of data set `index` of `sd`, a file of the open-file
// table (gryvane::values_read_passes); true for a file not in it.
bool values_pass(int32 sd, int32 index);

// SDselect for a read of the values: FAIL also when values_pass refuses them.
int32 select_values(int32 sd, int32 index);

// describe for a read of the values: FAIL also when values_pass refuses them.
int32 describe_values(int32 sd, int32 index, Description *out);

// Number of data sets of `sd`; 0 when the file cannot be asked.
int32 dataset_count(int32 sd);

// Data set `sds` is stored in one piece (not chunked) with coding `coder`; false also when
// the library cannot say.
bool stored_whole_as(int32 sds, comp_coder_t coder);

// False when the file cannot hold the values the data set declares: uncompressed values
// live in one element of exactly their size, so a shorter element (or none: a data set
// never written) means the sizes are not what the file holds. Compressed and chunked
// data sets can declare more than the file holds; the memory allocation bounds those.
// With `exact`, an uncompressed element longer than its values is refused too (a damaged
// number type or dimension record: the geolocation must be what the file holds).
bool sds_holds_values(int32 sds, int32 rank, const int32 *dims, int32 bytesPerValue,
                      bool exact = false);

// The exact test of sds_holds_values, said: "" when the values `dims` declare are what the
// file holds of the data set (or it holds none, or cannot say), else what contradicts them,
// as the end of a sentence whose subject is the dimensions ("declare 4000 x 29 values ...").
// A whole element, compressed or not, records its values' length; a chunked one holds a
// whole number of chunks, all of them for a data set the file holds whole. Without `exact`,
// only more values than a whole element holds are a fault (a chunked data set may hold
// some of its chunks).
std::string held_values_fault(int32 sds, int32 rank, const int32 *dims, int32 bytesPerValue,
                              bool exact = true);

// held_values_fault of data set `index` of `path`, as a sentence's end after the file
// ("the dimensions of its AOD data set declare ..."); "" for none. With `emptyIsFault`, a
// data set the file holds no values of is one too.
std::string data_set_size_fault(const char *path, int32 index, bool exact, bool emptyIsFault);

// Bytes per read: the library converts each read through a buffer of its own as large as
// the read. Reads of a few hundred kilobytes keep that buffer in cache and reuse its pages,
// where one read of a whole tile faults in and converts tens of megabytes (a compressed
// 2400 x 2400 tile of 16-bit values: 55 ms in one read, 12 ms in reads of 64 rows).
constexpr size_t kBandBytes = 256 * 1024;

// Reads a hyperslab of the data set `d` describes into `data`, its values in C order, in
// bands along its outermost dimension of more than one index, through `calls.readdata`;
// FAIL at the first band that fails. A slab with strides other than 1 is read at once.
intn read_in_bands(int32 sds, const Description &d, const int32 *start, const int32 *stride,
                   const int32 *count, void *data);

}  // namespace hdf_sd
