// Level-2G compact storage: a variable whose first observation of every cell is a full
// layer and whose further observations are packed row after row into one list.
#pragma once

#include <cstdint>

struct CompactStorageState {
    int compact_on;         // the attribute texts declare compact level-2G storage
    int observation;        // observation to show alone (1 the first), or 0
    int observation_count;  // observations to show from the first, or 0 for all
    int number_type;        // number type of the selected data set (characters as 21)
};
extern CompactStorageState SPEC_FORM;

int comfirmcompacformatfile(int32_t sds_index, const char *file);
int get_compac_tags(const char *file, const char *name, int32_t *first_layer, int32_t *counts,
                    int32_t *row_counts);
int getimagecompacformat(int32_t sds_index, const char *fileName);
double getapixelmodis(const void *buffer, long index, int32_t number_type);

namespace gryvane {

// Settles the observation choice against the largest count of any cell, writing the
// corrections back; returns the number of tiles.
int settle_compact_observations(int largest, int *observation, int *observation_count);

// Places the observations into the tiles of a picture already filled with no-data.
struct CompactPlanes {
    const void *first;     // rows x columns first observations
    const void *counts;    // rows x columns observation counts
    int32_t countsType;
    const void *rowCounts; // additional observations per row
    int32_t rowCountsType;
    long rowCountsLength;
    const void *packed;    // the additional observations
    long packedLength;
    int rows, columns;
    int valueSize;
};
struct CompactPicture {
    unsigned char *data;
    int width, height;  // of the whole picture
    int tileWidth, tileHeight;
    int across;         // tiles per row
    int step;           // sampling step
};
void unpack_compact(const CompactPlanes &planes, const CompactPicture &picture, int tiles,
                    int observation, int observation_count);

}  // namespace gryvane
