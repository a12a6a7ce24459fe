// Shared steps of the mask builders: data-set lookup, slice choice, row reads and marks.
#include "imageview/mask_reading.h"

#include <strings.h>

#include <cstdlib>
#include <exception>

#include "hdf/hdf.h"
#include "hdf/sd_calls.h"
#include "imageview/pixel_masks.h"
#include "plot/plot.h"

namespace gryvane {

namespace masks {

// Opens HDF data sets, reads a 2-D slice of them row by row and provides the bit masks in which
// pixels are marked. describe fills a SliceRows, a choose function then sets start and edge, and
// only after that can read_row run. After a successful describe the caller has to call end_access.
bool SliceRows::choose_slice(int width_dimension, int height_dimension) {
    if (width_dimension < 0 || width_dimension >= rank || height_dimension >= rank ||
        width_dimension == height_dimension)
        return false;
    if (height_dimension < 0 && rank != 1) return false;
    width_dim = width_dimension;
    height_dim = height_dimension;
    width = dims[width_dim];
    height = height_dim >= 0 ? dims[height_dim] : 1;
    for (int d = 0; d < rank; d++) {
        start[d] = 0;
        edge[d] = 1;
    }
    // One read covers one row: with dimensions 10 x 2030 x 1354, height 1 and width 2, edge is 1,
    // 1, 1354 and read_row moves start[1].
    edge[width_dim] = width;
    return width > 0 && height > 0;
}

bool SliceRows::choose_default_slice() {
    if (rank == 1) return choose_slice(0, -1);
    int16_t layers = 0, layer = -1, w = -1, h = -1;
    get_slice_index_position(number, rank, dims, &layers, &layer, &w, &h);
    if (!choose_slice(w, h)) return false;
    // Kept only when it is a third dimension; its start stays 0 until the caller sets another
    // layer.
    layer_dim = layer >= 0 && layer < rank && layer != w && layer != h ? layer : -1;
    return true;
}

bool SliceRows::read_row(int32_t row, void *buffer) {
    if (height_dim >= 0) start[height_dim] = row;
    return hdf_sd::calls.readdata(sds, start, nullptr, edge, buffer) != FAIL;
}

int SliceRows::value_size() const {
    switch (type) {
    case DFNT_INT8: case DFNT_UINT8: return 1;
    case DFNT_INT16: case DFNT_UINT16: return 2;
    case DFNT_INT32: case DFNT_UINT32: case DFNT_FLOAT32: return 4;
    // A size of 0 lets size_row_buffer succeed with an empty row, so this type has to be ruled out
    // before read_row writes into it.
    default: return 0;
    }
}

bool SliceRows::size_row_buffer(std::vector<unsigned char> &row) const {
    try {
        row.assign(static_cast<size_t>(width) * static_cast<size_t>(value_size()), 0);
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

void SliceRows::end_access() {
    if (sds != -1) hdf_sd::calls.endaccess(sds);
    // Makes a second call do nothing.
    sds = -1;
}

bool same_name(const char *a, const char *b) { return strcasecmp(a, b) == 0; }

bool describe(int32_t sd, int32_t number, SliceRows &out, std::string &name) {
    out = SliceRows{};
    out.number = number;
    out.sds = hdf_sd::calls.select(sd, number);
    if (out.sds == FAIL) {
        out.sds = -1;
        return false;
    }
    std::vector<char> buffer(2048, '\0');
    int32_t attributes = 0;
    if (hdf_sd::calls.getinfo(out.sds, buffer.data(), &out.rank, out.dims, &out.type,
                              &attributes) == FAIL ||
        out.rank < 1 || out.rank > H4_MAX_VAR_DIMS) {
        out.end_access();
        return false;
    }
    name = buffer.data();
    return true;
}

int32_t data_set_count(int32_t sd) {
    int32_t count = 0, globals = 0;
    if (hdf_sd::calls.fileinfo(sd, &count, &globals) == FAIL) return -1;
    return count;
}

unsigned char *new_bit_mask(long rows, long width) {
    if (rows <= 0 || width < 0) return nullptr;
    // Three rows of width 10 take 3 x 18 = 54 bits, hence 7 bytes. The caller releases them with
    // free.
    const size_t bits = static_cast<size_t>(rows) * static_cast<size_t>(width + 8);
    return static_cast<unsigned char *>(std::calloc(bits / 8 + 1, 1));
}

void mark_block(unsigned char *mask, long width, long rows, long r0, long r1, long c0,
                long c1) {
    if (r0 < 0) r0 = 0;
    if (r1 >= rows) r1 = rows - 1;
    if (c0 < 0) c0 = 0;
    if (c1 >= width) c1 = width - 1;
    // Rows follow each other at a stride of width, without the 8 spare bits: row 2, column 3 at
    // width 10 is bit 23. A block wholly outside the mask leaves an empty range.
    for (long r = r0; r <= r1; r++)
        for (long c = c0; c <= c1; c++) bitset(r * width + c, mask);
}

}  // namespace masks
}  // namespace gryvane
