// Binned grids: the equal-area bin layout of a binned product, the table that places each
// stored record in its bin, and the readers that unpack a binned data set north up.
#pragma once

#include <cstdint>

struct BinnedGrid {
    int32_t binImageWidth;  // 2 x binRows
    int32_t binRows;        // latitude rings
    int32_t binSdsColumns;  // second dimension of "bin_number"
    int32_t binSdsRows;     // first dimension of "bin_number"
    int32_t binFirst;       // first number after "Equal area bin number" (kept, unused)
    int32_t binTotal;       // total number of bins
    int32_t *binsPerRow;    // per ring; null while no table is built
    int32_t *rowStart;      // image column of each ring's first bin
    int32_t **binRecord;    // per ring and bin: 1 + record position, 0 none
};
extern BinnedGrid BINNED;

namespace gryvane {
// Bins of ring m in a layout of `rows` rings.
int32_t binned_ring_bins(int32_t rows, int32_t m);
// Total bins of a layout of `rows` rings.
int64_t binned_total(int32_t rows);
}  // namespace gryvane

// Rows of the bin layout from the file's bin total; 1 found, 0 not.
int compute_BINNEDSIZE(const char *fileName);
int get_sdsbinnedslicebynofromto(int32_t fileId, int32_t sdsIndex, const int32_t *start,
                                 int32_t *width, int32_t *height, int32_t *numberType,
                                 int32_t *bytesPerValue, void **image, int32_t fromRow,
                                 int32_t toRow);
int get_sdsbinnedsimple2(const char *fileName, int32_t *numberType, int32_t *bytesPerValue,
                         void **image, int32_t contentEntry, const int32_t *start,
                         int32_t xDimension, int32_t yDimension);
