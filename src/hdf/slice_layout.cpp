// The one rule that cuts a data set of rank 3 or more into width, height and layers.
#include "app/geometry_records.h"
#include "hdf/hdf.h"

namespace {

// First of the smallest dimensions, skipping `skip` (-1: none).
int smallest_dimension(int32_t rank, const int32_t *dims, int skip) {
    int best = -1;
    for (int d = 0; d < rank; d++) {
        if (d == skip) continue;
        // The strict comparison keeps the lower index on a tie.
        if (best < 0 || dims[d] < dims[best]) best = d;
    }
    return best;
}

// Matches the current content entry's data set index; -9999 never matches, nor does an entry whose
// slot is out of range or has no line.
bool is_selected_dataset(int32_t sds_index) {
    if (sds_index == -9999) return false;
    int32_t c = HDFFILE.current;
    if (c < 0 || c >= CONTENT_SLOTS || !HDFFILE.line[c]) return false;
    return HDFFILE.index[c] == sds_index;
}

}  // namespace

void get_slice_index_position(int32_t sds_index, int32_t rank, const int32_t *dims,
                              int16_t *layer_count, int16_t *layer_dim, int16_t *width_dim,
                              int16_t *height_dim) {
    if (is_CERESFORMAT() && rank == 1) {
        *layer_dim = -1, *height_dim = 0, *width_dim = 0, *layer_count = 1;
        return;
    }
    // Width and layer share dimension 1 here, so the layer count is the size of dims[1].
    if (is_CERESFORMAT() && (rank == 2 || rank == 3)) {
        *layer_dim = 1, *height_dim = 0, *width_dim = 1, *layer_count = (int16_t)dims[1];
        return;
    }
    if (rank < 3) {
        *layer_dim = -1, *height_dim = 0, *width_dim = 1, *layer_count = 1;
        return;
    }
    int32_t w = INDEX.widthDim, h = INDEX.heightDim;
    // The chosen dimensions apply only to the selected data set, and only when distinct and within
    // its rank; otherwise the sizes decide below.
    if (is_selected_dataset(sds_index) && w != h && w >= 0 && h >= 0 && w < rank &&
        h < rank) {
        int layer = 0;
        for (int d = 0; d < rank; d++)
            if (d != w && d != h) {
                layer = d;
                break;
            }
        *width_dim = (int16_t)w, *height_dim = (int16_t)h, *layer_dim = (int16_t)layer;
        *layer_count = (int16_t)dims[layer];
        return;
    }
    // Above rank 3 the smallest dimension is set aside before the layer is picked: 1 x 7 x 1200 x
    // 1200 ignores 0 and gives layer 1, height 2, width 3.
    int ignored = rank > 3 ? smallest_dimension(rank, dims, -1) : -1;
    int layer = smallest_dimension(rank, dims, ignored);
    int first = -1, last = -1;
    // Height gets the lowest remaining dimension and width the highest, so rows stay the slower
    // dimension, as RowSlice::open requires.
    for (int d = 0; d < rank; d++) {
        if (d == ignored || d == layer) continue;
        if (first < 0) first = d;
        last = d;
    }
    *layer_dim = (int16_t)layer, *height_dim = (int16_t)first, *width_dim = (int16_t)last;
    *layer_count = (int16_t)dims[layer];
}
