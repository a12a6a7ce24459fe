// Level-2G compact storage reader: recognises a compact variable, finds its companion
// data sets and unpacks its observations into a picture of one tile per observation.
#include "hdf/hdf.h"

#include <hdf/mfhdf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/app.h"
#include "app/numeric.h"
#include "hdf/number_types.h"
#include "hdf/slices.h"
#include "hdf/sd_calls.h"

// Turns a compact level-2G variable into a picture in IMAGE. getimagecompacformat drives the work:
// it tests the variable's name through comfirmcompacformatfile, which also leaves that name in
// labelhdf, has get_compac_tags find the three companions, and reads counts, first layer, row
// counts and packed list into memory. The largest count and the choice in SPEC_FORM are then
// settled into a number of tiles, the picture is laid out and filled with no-data, and
// unpack_compact copies values over it. The order matters: tiles need the counts, the layout needs
// the tiles, and unpacking relies on the fill.
CompactStorageState SPEC_FORM = {0, 0, 0, 0};

namespace {

// The lengths are compared first because text + n - m would point before the text when the tail is
// the longer one.
bool ends_with_nocase(const char *text, const char *tail) {
    size_t n = strlen(text), m = strlen(tail);
    return n >= m && strcasecmp(text + n - m, tail) == 0;
}

bool starts_with_nocase(const char *text, const char *head) {
    return strncasecmp(text, head, strlen(head)) == 0;
}

// A count read from the file: NaN and negative counts are 0, huge ones saturate.
long count_at(const void *buffer, long index, int32_t numberType) {
    const long n = gryvane::float_to_int<long>(getapixelmodis(buffer, index, numberType));
    return n < 0 ? 0 : n;
}

}  // namespace

double getapixelmodis(const void *buffer, long index, int32_t number_type) {
    return hdf_nt::stored_value(buffer, index, number_type);
}

namespace gryvane {

// A single observation wins over a count, and the one not used is cleared. With largest 4,
// observation 6 becomes 1 and gives 1 tile, count 7 becomes 4 and gives 4 tiles, and both 0 gives
// 4 tiles. The result is 0 when no cell holds an observation and none was chosen; the caller
// raises that to 1.
int settle_compact_observations(int largest, int *observation, int *observation_count) {
    if (*observation) {
        if (*observation > largest) *observation = 1;
        *observation_count = 0;
        return 1;
    }
    if (*observation_count) {
        if (*observation_count > largest) *observation_count = largest;
        // Taken before a count of 1 is rewritten as observation 1 with count 0, since the result
        // must still be 1.
        int tiles = *observation_count;
        *observation = 0;
        if (*observation_count == 1) {
            *observation = 1;
            *observation_count = 0;
        }
        return tiles;
    }
    return largest;
}

// Two passes: the first layer goes into tile 0, then the packed list is walked row by row, the
// cell counts telling where a cell's further observations start. Values are copied as raw bytes,
// so both sources must share one value size.
void unpack_compact(const CompactPlanes &in, const CompactPicture &out, int tiles,
                    int observation, int observation_count) {
    const int s = out.step > 0 ? out.step : 1;
    const size_t vs = size_t(in.valueSize);
    const int across = out.across > 0 ? out.across : 1;
    auto put = [&](int tile, int row, int column, const unsigned char *value) {
        long tr = row / s, tc = column / s;
        // Tile sizes are rounded down by the caller, sampled positions are not: 5 rows at step 2
        // give rows 0, 2 and 4 but a tile height of 2, so row 4 (tr = 2) is dropped instead of
        // running into the tile below.
        if (tr >= out.tileHeight || tc >= out.tileWidth) return;
        // Tiles go left to right, then down: with 3 across, tile 4 lies in tile column 1 of tile
        // row 1, so x starts at tileWidth and y at tileHeight.
        long x = long(tile % across) * out.tileWidth + tc;
        long y = long(tile / across) * out.tileHeight + tr;
        if (x >= out.width || y >= out.height) return;
        memcpy(out.data + (size_t(y) * size_t(out.width) + size_t(x)) * vs, value, vs);
    };
    const unsigned char *first = static_cast<const unsigned char *>(in.first);
    const unsigned char *packed = static_cast<const unsigned char *>(in.packed);

    if (observation < 2) {
        for (int r = 0; r < in.rows; r += s)
            for (int j = 0; j < in.columns; j += s)
                put(0, r, j, first + (size_t(r) * size_t(in.columns) + size_t(j)) * vs);
    }
    // Observation 1 alone is complete after the first layer. Both values 0 means all observations,
    // which needs the packed list.
    bool more = observation_count > 1 || observation > 1 || (observation == 0 && observation_count == 0);
    if (!more) return;
    long rowStart = 0;  // first packed entry of row r
    // The running offsets stay within the packed list whatever counts the file holds.
    auto inside = [&](long at) { return at >= 0 && at < in.packedLength; };
    for (int r = 0; r < in.rows; ++r) {
        // Rows the step skips need no walk over their cells, because rowStart moves on by the
        // stored row total.
        if (r % s == 0) {
            long entry = rowStart;
            for (int j = 0; j < in.columns; ++j) {
                // Columns the step skips are counted too, since entry must pass over their packed
                // values. Counts 3, 1, 2 give extras 2, 0, 1: the first cell owns entries 0 and 1
                // of the row, the second none, the third entry 2.
                long n = count_at(in.counts, long(r) * in.columns + j, in.countsType);
                long extra = n >= 2 ? n - 1 : 0;
                if (j % s == 0 && extra >= 1) {
                    if (observation == 0) {
                        // Tile k shows observation k + 1, its first packed value being k = 1; a
                        // cell with more observations than tiles is cut at the last tile.
                        for (long k = 1; k <= extra && k < tiles; ++k) {
                            long at = entry + k - 1;
                            if (inside(at)) put(int(k), r, j, packed + size_t(at) * vs);
                        }
                    } else if (extra >= observation - 1) {
                        // Observation 2 is the cell's first packed entry, hence the 2 taken off:
                        // observation 3 of a cell starting at entry 10 is entry 11.
                        long at = entry + observation - 2;
                        if (inside(at)) put(0, r, j, packed + size_t(at) * vs);
                    }
                }
                entry = std::min(entry + extra, in.packedLength);
            }
        }
        if (r < in.rowCountsLength)
            rowStart = std::min(rowStart + count_at(in.rowCounts, r, in.rowCountsType), in.packedLength);
    }
}

}  // namespace gryvane

// Gives 1 when the name ends in _c, in any case of letters, and 0 otherwise or on a read error.
// labelhdf receives the name whatever the answer, and is empty after an error.
int comfirmcompacformatfile(int32_t sds_index, const char *file) {
    labelhdf[0] = '\0';
    int32_t sd = SDSTART(file, 1);
    int32_t sds = sd == -1 ? -1 : SDselect(sd, sds_index);
    int32 rank = 0, numberType = 0, attributes = 0;
    int32 dims[H4_MAX_VAR_DIMS];
    char name[H4_MAX_NC_NAME + 1] = "";
    if (sds == -1 || SDgetinfo(sds, name, &rank, dims, &numberType, &attributes) == FAIL) {
        printf("HDF read error %d:%s\n", int(sds_index), file);
        if (sds != -1) SDendaccess(sds);
        if (sd != -1) SDEND(sd);
        return 0;
    }
    snprintf(labelhdf, sizeof labelhdf, "%s", name);
    SDendaccess(sds);
    SDEND(sd);
    return ends_with_nocase(labelhdf, "_c") ? 1 : 0;
}

// Finds the companions by name in one pass; an index stays -1 for what is not found, and 1 is
// returned when all three are known. One data set that cannot be described ends the search with 0.
int get_compac_tags(const char *file, const char *name, int32_t *first_layer, int32_t *counts,
                    int32_t *row_counts) {
    *first_layer = *counts = *row_counts = -1;
    int32_t sd = SDSTART(file, 1);
    int32 datasets = 0, globals = 0;
    if (sd == -1 || SDfileinfo(sd, &datasets, &globals) == FAIL) {
        printf("HDF read error %d:%s\n", -1, file);
        return 0;
    }
    size_t nameLength = strlen(name);
    for (int32 i = 0; i < datasets; ++i) {
        int32_t sds = SDselect(sd, i);
        int32 rank = 0, numberType = 0, attributes = 0;
        int32 dims[H4_MAX_VAR_DIMS];
        char other[H4_MAX_NC_NAME + 1] = "";
        if (sds == -1 || SDgetinfo(sds, other, &rank, dims, &numberType, &attributes) == FAIL) {
            printf("HDF read error %d:%s\n", int(i), file);
            if (sds != -1) SDendaccess(sds);
            SDEND(sd);
            return 0;
        }
        SDendaccess(sds);
        // For the first layer the last two characters are dropped and the rest must begin the
        // variable's name: refl_1 against refl_c compares the 4 characters of refl.
        size_t length = strlen(other);
        if (starts_with_nocase(other, "num_observations")) {
            *counts = i;
        } else if (starts_with_nocase(other, "nadd_obs_row")) {
            *row_counts = i;
        } else if (ends_with_nocase(other, "_1") && length - 2 <= nameLength &&
                   strncasecmp(other, name, length - 2) == 0) {
            *first_layer = i;
            // When the two count data sets come later in the file the scan goes on, and a later
            // matching layer replaces this one.
            if (*counts != -1 && *row_counts != -1) break;
        }
    }
    SDEND(sd);
    return (*first_layer != -1 && *counts != -1 && *row_counts != -1) ? 1 : 0;
}

namespace {

// One companion read whole: its values, number type and sizes.
struct WholeDataSet {
    void *data = nullptr;
    int32 numberType = 0;
    int32 rank = 0;
    int32 dims[H4_MAX_VAR_DIMS] = {0};
    long count = 0;
    // Frees the values on whichever path the reader returns. The object owns its block, so it must
    // not be copied: two destructors would free the same memory.
    ~WholeDataSet() { free(data); }
};

// Reads data set `index` whole when it has rank `rank`; `valueSize` 0 takes its own.
// Returns 1, or -1 after reporting.
int read_whole(int32_t sd, int32_t index, int32 rank, const char *file, int valueSize,
               WholeDataSet *out) {
    int32_t sds = hdf_sd::select_values(sd, index);
    char name[H4_MAX_NC_NAME + 1] = "";
    int32 attributes = 0;
    if (sds == -1 ||
        SDgetinfo(sds, name, &out->rank, out->dims, &out->numberType, &attributes) == FAIL) {
        printf("HDF read error %d:%s\n", int(index), file);
        if (sds != -1) SDendaccess(sds);
        return -1;
    }
    if (out->numberType == hdf_nt::CHAR8) out->numberType = hdf_nt::UINT8;
    if (out->rank != rank) {
        closesdf(sd, sds, "HDF file sequence error!!");
        return -1;
    }
    int32_t ownSize = 0;
    getimagedeep(&ownSize, out->numberType);
    // A size is demanded for the packed list, which unpack_compact copies with the byte count of
    // the first layer.
    if (ownSize < 1 || (valueSize && ownSize != valueSize)) {
        closesdf(sd, sds, "HDF file sequence error!!");
        return -1;
    }
    out->count = 1;
    for (int d = 0; d < rank; ++d) {
        // A negative size counts as 0 and makes the product 0; the read is then skipped, while one
        // value is still allocated so that data is not null.
        if (out->dims[d] < 0) out->dims[d] = 0;
        out->count *= out->dims[d];
    }
    out->data = malloc(size_t(out->count > 0 ? out->count : 1) * size_t(ownSize));
    if (!out->data) {
        closesdf(sd, sds, "Check memory parameters: No way to get space");
        return -1;
    }
    int32 start[H4_MAX_VAR_DIMS] = {0};
    if (out->count > 0 && SDreaddata(sds, start, nullptr, out->dims, out->data) == FAIL) {
        closesdf(sd, sds, "SDreaddata FAILS!");
        return -1;
    }
    SDendaccess(sds);
    return 1;
}

}  // namespace

// Returns 1 with the picture in IMAGE, 0 when compact reading is off or the name does not fit, and
// -1 when a later step fails.
int getimagecompacformat(int32_t sds_index, const char *fileName) {
    if (!SPEC_FORM.compact_on || !comfirmcompacformatfile(sds_index, fileName)) return 0;
    char name[1024];
    snprintf(name, sizeof name, "%s", labelhdf);
    int32_t firstIndex, countsIndex, rowCountsIndex;
    if (!get_compac_tags(fileName, name, &firstIndex, &countsIndex, &rowCountsIndex)) return -1;
    int32_t sd = SDSTART(fileName, 1);
    if (sd == -1) return -1;

    WholeDataSet counts, first, rowCounts, packed;
    if (read_whole(sd, countsIndex, 2, fileName, 0, &counts) != 1) return -1;
    long largest = 0;
    for (long i = 0; i < counts.count; ++i) {
        long n = count_at(counts.data, i, counts.numberType);
        if (n > largest) largest = n;
    }
    if (read_whole(sd, firstIndex, 2, fileName, 0, &first) != 1) return -1;
    int32_t valueSize = 0;
    getimagedeep(&valueSize, first.numberType);
    if (read_whole(sd, rowCountsIndex, 1, fileName, 0, &rowCounts) != 1) return -1;
    if (read_whole(sd, sds_index, 1, fileName, valueSize, &packed) != 1) return -1;
    // No cell holds more observations than the first one plus the whole packed list.
    largest = std::min(largest, std::min(packed.count + 1, long(INT32_MAX)));
    int tiles = gryvane::settle_compact_observations(int(largest), &SPEC_FORM.observation,
                                                     &SPEC_FORM.observation_count);
    if (tiles < 1) tiles = 1;
    const int H = first.dims[0], W = first.dims[1];
    // unpack_compact indexes the counts with the first layer's width, so the two must have the
    // same shape.
    if (counts.dims[0] != H || counts.dims[1] != W || H < 1 || W < 1) {
        closesdf(sd, -1, "HDF file sequence error!!");
        return -1;
    }

    int32_t down = 1, across = 1;
    int32_t screenWidth = 0, screenHeight = 0;
    hdf_screen_size(&screenWidth, &screenHeight);
    mosaic_tile_grid(tiles, W, H, screenWidth, screenHeight, &down, &across);

    IMAGE.width = across * W;
    IMAGE.height = down * H;
    IMAGE.numberType = packed.numberType;
    IMAGE.bytesPerValue = valueSize;
    int32_t step = 1;
    if (!GetReadMemory(&IMAGE.width, &IMAGE.height, valueSize, &step, &IMAGE.data, sd, -1)) {
        hdf_message("Check memory parameters: No way to get space!!");
        return -1;
    }
    // Worked out after GetReadMemory, which takes the step by address.
    IMAGE.tileWidth = W / step;
    IMAGE.tileHeight = H / step;
    INDEX.widthDim = 1;
    INDEX.heightDim = 0;
    set_bandeau(1, step, 2);
    // Must come before unpacking, which writes existing observations and nothing else: a cell with
    // 1 observation keeps this fill in tiles 1 and up.
    fillUNDEF(IMAGE.data, long(IMAGE.width) * IMAGE.height, IMAGE.numberType, valueSize);
    set_annot(tiles, across, SPEC_FORM.observation, IMAGE.tileWidth, IMAGE.tileHeight);

    // Both structures borrow their pointers; the four data sets stay alive until the function
    // returns.
    gryvane::CompactPlanes planes{first.data,     counts.data,  counts.numberType,
                                  rowCounts.data, rowCounts.numberType, rowCounts.count,
                                  packed.data,    packed.count, H, W, int(valueSize)};
    gryvane::CompactPicture picture{static_cast<unsigned char *>(IMAGE.data), IMAGE.width,
                                    IMAGE.height, IMAGE.tileWidth, IMAGE.tileHeight, across,
                                    step};
    gryvane::unpack_compact(planes, picture, tiles, SPEC_FORM.observation,
                            SPEC_FORM.observation_count);
    SDEND(sd);
    return 1;
}
