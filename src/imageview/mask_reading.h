// Shared steps of the mask builders: finding a data set by name, choosing its 2-D slice,
// reading it row by row and marking bits of a mask of (rows) x (width + 8) bits.
#pragma once

#include <hdf/mfhdf.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gryvane::masks {

// One data set opened for a mask and the slice of it that is read.
struct SliceRows {
    int32_t sds = -1;
    int32_t number = -1;  // index of the data set in its file
    int32_t rank = 0;
    int32_t type = 0;     // HDF number type
    int32_t dims[H4_MAX_VAR_DIMS] = {};
    int32_t start[H4_MAX_VAR_DIMS] = {};
    int32_t edge[H4_MAX_VAR_DIMS] = {};
    int width_dim = -1;
    int height_dim = -1;  // -1: a data set of rank 1, read as one row
    int layer_dim = -1;
    int32_t width = 0;
    int32_t height = 0;

    // Chooses the slice by the shared layout rule (every other dimension at index 0);
    // false when the data set has no usable 2-D slice.
    bool choose_default_slice();
    // Explicit width and height dimensions; false when they do not fit the data set.
    bool choose_slice(int width_dimension, int height_dimension);
    // Reads slice row `row` into `buffer` (width values of the data set's type).
    bool read_row(int32_t row, void *buffer);
    // Bytes of one value; 0 for a type the builders do not read.
    int value_size() const;
    // Sizes `row` for one slice row; false when the memory cannot be had.
    bool size_row_buffer(std::vector<unsigned char> &row) const;
    void end_access();
};

// Case-insensitive comparison of whole data-set names.
bool same_name(const char *a, const char *b);

// Selects data set `number` of `sd` and describes it into `out` and `name`; false when the
// description cannot be read (the access is then ended).
bool describe(int32_t sd, int32_t number, SliceRows &out, std::string &name);

// Number of data sets in `sd`; -1 when the file cannot be described.
int32_t data_set_count(int32_t sd);

// A zeroed bit mask of rows x (width + 8) bits, rounded up to whole bytes; null when it
// cannot be had.
unsigned char *new_bit_mask(long rows, long width);

// Marks the block rows r0..r1 x columns c0..c1 of a mask of `width` columns and `rows` rows,
// leaving out columns outside 0..width-1 and rows outside 0..rows-1.
void mark_block(unsigned char *mask, long width, long rows, long r0, long r1, long c0,
                long c1);

}  // namespace gryvane::masks
