// Direct readers of data-set values for plots and exports, with the whole-data-set cache
// that lets an export of every layer read the file once.
#include "hdf/direct_read.h"

#include <hdf/mfhdf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "hdf/hdf.h"
#include "hdf/read_memory.h"
#include "hdf/sd_calls.h"
#include "app/display_records.h"
// Reads the values of a content entry into buffers of their own for plots and exports, handing
// Vdata entries to their own readers. A data-set read checks the entry, opens and describes the
// data set, allocates the result, reads it and ends the access, whether or not the read succeeded.
// Slices take a route chosen by rank and by the dimension the layers run along. This record is the
// state kept between calls: a slice read with the cache on drops it when file or name differ, then
// records the new ones, and a layer read that held the whole data set leaves its buffer here for
// later slices.
DirectImageCache HDFGETIMAGESIMPLE2 = {nullptr, nullptr, nullptr};

namespace {

using hdf_sd::calls;

bool is_entry(int32_t entry) {
    return entry >= 0 && entry < CONTENT_SLOTS && HDFFILE.line[entry];
}

// The open data set of one direct read.
struct Open {
    int32 sd = FAIL;
    int32 sds = FAIL;
    int32_t k = -1;
    hdf_sd::Description d;
    int32_t bytes = 0;
};

// Opens entry's data set; prints the query failure. Characters are read as bytes.
bool open_dataset(const char *fileName, int32_t entry, Open *o) {
    o->k = HDFFILE.index[entry];
    o->sd = SDSTART(fileName, 1);
    hdf_sd::dataset_count(o->sd);
    o->sds = hdf_sd::describe_values(o->sd, o->k, &o->d);
    // Emptied before the outcome is checked, so a failed query does not leave the previous data
    // set's name behind.
    labelhdf[0] = '\0';
    if (o->sds == FAIL) {
        std::printf("HDF read error %d:%s\n", (int)o->k, fileName);
        SDEND(o->sd);
        return false;
    }
    std::snprintf(labelhdf, sizeof labelhdf, "%s", o->d.name);
    if (o->d.type == DFNT_CHAR8) o->d.type = DFNT_UINT8;
    getimagedeep(&o->bytes, o->d.type);
    if (o->bytes < 1) {
        std::printf("BAD deep %d %d\n", (int)o->bytes, (int)o->d.type);
        closesdf(o->sd, o->sds, nullptr);
        return false;
    }
    return true;
}

// Null stands both for nothing to hold and for no memory, and callers treat the two alike. The
// buffers are released with std::free, so the allocator behind this has to stay compatible with
// it.
void *allocate(long values, int32_t bytes) {
    if (values < 1) return nullptr;
    return hdf_memory::allocate_buffer(hdf_memory::checked_size((size_t)values, (size_t)bytes));
}

// Reads count[i] consecutive values from start[i] in each dimension. `data` must hold the product
// of the counts times the element size.
bool read(const Open &o, int32 *start, int32 *count, void *data) {
    int32 stride[H4_MAX_VAR_DIMS];
    std::fill(stride, stride + H4_MAX_VAR_DIMS, 1);
    return hdf_sd::read_in_bands(o.sds, o.d, start, stride, count, data) != FAIL;
}

void finish(const Open &o) {
    calls.endaccess(o.sds);
    SDEND(o.sd);
}

// Both strings have to match, since two files may hold data sets of the same name. Null members,
// as after a clear, match nothing.
bool cache_holds(const char *path, const char *name) {
    const DirectImageCache &c = HDFGETIMAGESIMPLE2;
    return c.name && c.path && std::strcmp(c.name, name) == 0 && std::strcmp(c.path, path) == 0;
}

// Copies `bytes` bytes of value `from` of `in` to value `to` of `out`.
inline void copy_value(unsigned char *out, long to, const unsigned char *in, long from,
                       int32_t bytes) {
    std::memcpy(out + to * bytes, in + from * bytes, bytes);
}

// Rank 3 with the layers along dimension 1 or 2: dimension 0 in chunks (or the cached
// whole data set), one result row per index of dimension 0.
int read_layer_rows(const char *fileName, const Open &o, int32 *start, int32 *count,
                    int32_t layerDim, bool useCache, unsigned char *result) {
    const int32 *dims = o.d.dims;
    const long d1 = dims[1], d2 = dims[2], remaining = layerDim == 1 ? d2 : d1;
    // Saved now because the loop sets start[layerDim] to 0 in order to read every layer.
    const long layer = start[layerDim];
    if (layer < 0 || layer >= dims[layerDim]) return -1;
    unsigned char *chunkBuffer = nullptr;
    long chunk = dims[0];
    bool cached = useCache && HDFGETIMAGESIMPLE2.contents && cache_holds(fileName, o.d.name);
    if (cached) {
        // chunk stays at dims[0] here, so the loop below runs once and reads nothing from the
        // file.
        chunkBuffer = (unsigned char *)HDFGETIMAGESIMPLE2.contents;
    } else {
        // Tries the whole data set first, then one index of dimension 0 less each time. Returning
        // 0 rather than -1 tells the caller that memory ran out, not that a read failed.
        for (; chunk > 0; chunk--)
            if ((chunkBuffer = (unsigned char *)allocate(chunk * d1 * d2, o.bytes))) break;
        if (!chunkBuffer) return 0;
    }
    // Only a buffer holding all of dimension 0 may become the cache, because later calls index it
    // as the whole data set.
    const bool keep = useCache && !cached && chunk == dims[0];
    for (long r0 = 0; r0 < dims[0]; r0 += chunk) {
        const long n = std::min(chunk, (long)dims[0] - r0);
        if (!cached) {
            start[0] = (int32)r0;
            count[0] = (int32)n;
            start[layerDim] = 0;
            count[layerDim] = dims[layerDim];
            // 3 - layerDim is the other one of dimensions 1 and 2; its count is still the full
            // size set by the caller.
            start[3 - layerDim] = 0;
            if (!read(o, start, count, chunkBuffer)) {
                std::free(chunkBuffer);
                return -1;
            }
        }
        for (long r = 0; r < n; r++)
            for (long c = 0; c < remaining; c++) {
                // With d1 = 3 and d2 = 4, layer 2 along dimension 1 at r = 1, c = 3 is value (1 *
                // 3 + 2) * 4 + 3 = 23 of the chunk.
                const long from = layerDim == 1 ? (r * d1 + layer) * d2 + c
                                                : (r * d1 + c) * d2 + layer;
                copy_value(result, (r0 + r) * remaining + c, chunkBuffer, from, o.bytes);
            }
    }
    // The cache takes ownership here; HDFgetSDSdirectimageClear frees the buffer later.
    if (keep) {
        HDFGETIMAGESIMPLE2.contents = chunkBuffer;
    } else if (!cached) {
        std::free(chunkBuffer);
    }
    return 1;
}

// Rank 4 and more: through a buffer of whole planes of dimension 0 when one can be had,
// else one strided read of the slice.
int read_high_rank(const Open &o, const int32_t *starts, int32_t w, int32_t h, int32_t layerDim,
                   unsigned char *result) {
    const int rank = o.d.rank;
    const int32 *dims = o.d.dims;
    int32 start[H4_MAX_VAR_DIMS] = {}, count[H4_MAX_VAR_DIMS];
    for (int i = 0; i < rank; i++) {
        start[i] = i < 6 && starts ? starts[i] : 0;
        count[i] = 1;
    }
    const long W = dims[w], H = dims[h];
    long plane = 1;
    for (int i = 1; i < rank; i++) plane *= dims[i];
    unsigned char *planes = nullptr;
    long chunk = 1;
    if (dims[layerDim] != 1) {
        if (layerDim == 0 || w == 0 || h == 0) {
            // Asks for a quarter of dimension 0, then a fifth, down to a nineteenth, but never
            // less than one plane: 100 indexes give 25, 20, 16 and so on, while 3 indexes give 1
            // each time.
            for (int k = 4; k <= 19 && !planes; k++) {
                chunk = std::max(1L, (long)dims[0] / k);
                planes = (unsigned char *)allocate(chunk * plane, o.bytes);
            }
        } else {
            planes = (unsigned char *)allocate(plane, o.bytes);
        }
    }
    if (!planes) {
        // Without a plane buffer the slice alone is read, the picture dimensions in full and the
        // others at one index. It arrives in the file's order of dimensions, which the copies
        // below also produce.
        start[w] = start[h] = 0;
        count[w] = dims[w];
        count[h] = dims[h];
        return read(o, start, count, result) ? 1 : -1;
    }
    long stride[H4_MAX_VAR_DIMS];
    // Distance in values between neighbours along each dimension, the last varying fastest: sizes
    // 2, 3, 4, 5 give strides 60, 20, 5, 1.
    stride[rank - 1] = 1;
    for (int i = rank - 2; i >= 0; i--) stride[i] = stride[i + 1] * dims[i + 1];
    // Offset of the slice within one plane, from the dimensions that stay put. Dimension 0 is left
    // out because the reads themselves choose its index.
    long fixed = 0;
    for (int i = 1; i < rank; i++)
        if (i != w && i != h) {
            if (start[i] < 0 || start[i] >= dims[i]) {
                std::free(planes);
                return -1;
            }
            fixed += start[i] * stride[i];
        }
    int32 pstart[H4_MAX_VAR_DIMS] = {}, pcount[H4_MAX_VAR_DIMS];
    for (int i = 0; i < rank; i++) pcount[i] = dims[i];
    int status = 1;
    if (h == 0 || w == 0) {
        // One result row per index of dimension 0, along the other picture dimension.
        const int other = h == 0 ? w : h;
        const long along = dims[other];
        for (long r0 = 0; r0 < dims[0] && status == 1; r0 += chunk) {
            const long n = std::min(chunk, (long)dims[0] - r0);
            pstart[0] = (int32)r0;
            pcount[0] = (int32)n;
            if (!read(o, pstart, pcount, planes)) {
                status = -1;
                break;
            }
            for (long r = 0; r < n; r++)
                for (long x = 0; x < along; x++)
                    copy_value(result, (r0 + r) * along + x, planes,
                               r * plane + fixed + x * stride[other], o.bytes);
        }
    } else {
        // Both picture dimensions lie inside one plane here, so one index of dimension 0 is enough
        // even when the buffer has room for more.
        pstart[0] = start[0];
        pcount[0] = 1;
        if (!read(o, pstart, pcount, planes)) {
            status = -1;
        } else {
            // The picture dimension that comes first in the file becomes the slow one: with h = 1
            // and w = 3 the result's rows run along w, with h = 3 and w = 1 along h.
            const bool heightFirst = h < w;
            for (long y = 0; y < H; y++)
                for (long x = 0; x < W; x++)
                    copy_value(result, heightFirst ? y * W + x : x * H + y, planes,
                               fixed + y * stride[h] + x * stride[w], o.bytes);
        }
    }
    std::free(planes);
    return status;
}

}  // namespace

// Resetting the pointers to null makes a repeated call harmless and lets the next cached read
// start afresh.
void HDFgetSDSdirectimageClear() {
    std::free(HDFGETIMAGESIMPLE2.name);
    std::free(HDFGETIMAGESIMPLE2.contents);
    std::free(HDFGETIMAGESIMPLE2.path);
    HDFGETIMAGESIMPLE2 = {nullptr, nullptr, nullptr};
}

int HDFgetimagesimpleplot(const char *fileName, int32_t *numberTypeOut, void **bufferInOut,
                          int32_t entry, const int32_t *indexes, int32_t dimension,
                          int32_t *countOut, char *nameOut, size_t nameSize) {
    CONVERT.rank = -1;
    if (!fileName || !is_entry(entry) || dimension < 0 || dimension >= 16) return 0;
    // The position passed on belongs to the dimension that is not plotted: indexes[1] when
    // plotting along 0, otherwise indexes[0], and 1 when no indexes are given.
    if (HDFFILE.kind[entry] == KIND_VDATA)
        return HDFgetimagesimpleplotVdata(fileName, numberTypeOut, bufferInOut, entry,
                                          indexes ? indexes[dimension == 0 ? 1 : 0] : 1,
                                          dimension, countOut, nameOut, nameSize);
    if (HDFFILE.kind[entry] != KIND_SDS) return 0;
    Open o;
    if (!open_dataset(fileName, entry, &o)) return 0;
    CONVERT.rank = o.d.rank;
    if (nameOut && nameSize > 0) std::snprintf(nameOut, nameSize, "%s", o.d.name);
    *numberTypeOut = o.d.type;
    const int32_t count = INDEX.dimSize[dimension];
    *countOut = count;
    int32 start[H4_MAX_VAR_DIMS] = {}, edges[H4_MAX_VAR_DIMS];
    for (int i = 0; i < o.d.rank; i++) {
        edges[i] = 1;
        // A dimension without a valid index is read at its first index.
        if (i < 6 && i != dimension && indexes && indexes[i] > 0) start[i] = indexes[i] - 1;
    }
    if (dimension < o.d.rank) edges[dimension] = count;
    // The caller's previous buffer is released here, so *bufferInOut must come in either null or
    // obtained from malloc.
    std::free(*bufferInOut);
    *bufferInOut = allocate(count, o.bytes);
    if (!*bufferInOut) {
        closesdf(o.sd, o.sds, "Check memory parameters: No way to get space");
        return 0;
    }
    if (!read(o, start, edges, *bufferInOut)) {
        std::free(*bufferInOut);
        *bufferInOut = nullptr;
        closesdf(o.sd, o.sds, "SDreaddata FAILS!");
        return 0;
    }
    finish(o);
    return 1;
}

int HDFgetimagesimple2(const char *fileName, int32_t *numberTypeOut, int32_t *bytesOut,
                       void **bufferOut, int32_t entry, const int32_t *starts,
                       int32_t widthDimension, int32_t heightDimension,
                       int32_t layerDimension, int useCache) {
    CONVERT.rank = -1;
    if (!fileName || !is_entry(entry)) return 0;
    if (HDFFILE.kind[entry] == KIND_VDATA)
        return HDFgetimagesimple2Vdata(fileName, numberTypeOut, bytesOut, bufferOut, entry,
                                       starts ? starts[0] : 0, widthDimension,
                                       heightDimension);
    if (HDFFILE.kind[entry] != KIND_SDS) return 0;
    Open o;
    if (!open_dataset(fileName, entry, &o)) return 0;
    *numberTypeOut = o.d.type;
    *bytesOut = o.bytes;
    // Name and path are recorded before any read, while contents stay null until read_layer_rows
    // has held the whole data set. Clearing on a mismatch keeps old contents from being served
    // under a new name.
    if (useCache) {
        if (HDFGETIMAGESIMPLE2.name && !cache_holds(fileName, o.d.name))
            HDFgetSDSdirectimageClear();
        if (!HDFGETIMAGESIMPLE2.name) {
            HDFGETIMAGESIMPLE2.name = strdup(o.d.name);
            HDFGETIMAGESIMPLE2.path = strdup(fileName);
        }
    }
    const int rank = o.d.rank;
    const int32 *dims = o.d.dims;
    int32 start[H4_MAX_VAR_DIMS] = {}, count[H4_MAX_VAR_DIMS];
    for (int i = 0; i < rank; i++) {
        start[i] = i < 6 && starts ? starts[i] : 0;
        count[i] = dims[i];
    }
    int32_t w = widthDimension, h = heightDimension;
    int32_t layerDim = layerDimension < 0 ? 0 : layerDimension;
    // With three dimensions the layer dimension is the one the picture leaves free, whatever the
    // caller passed: width 2 and height 0 give 1.
    if (rank == 3)
        for (int i = 0; i < 3; i++)
            if (i != w && i != h) layerDim = i;
    long W, H;
    const bool dimsValid = rank == 1 || (w >= 0 && w < rank && h >= 0 && h < rank && w != h &&
                                         layerDim < rank);
    if (rank == 1) {
        W = 1;
        H = dims[0];
    } else if (dimsValid) {
        // The data set's own sizes: the buffer always holds what is read into it.
        W = dims[w];
        H = dims[h];
    } else {
        W = H = 0;
    }
    // Catches both the rejected dimensions, set to 0 above, and a data set with an empty
    // dimension.
    if (W * H < 1) {
        closesdf(o.sd, o.sds, "BAD image size");
        return 0;
    }
    unsigned char *result = (unsigned char *)allocate(W * H, o.bytes);
    if (!result) {
        closesdf(o.sd, o.sds, "Check memory parameters: No way to get space");
        return 0;
    }
    int status;
    if (rank <= 2) {
        std::fill(start, start + rank, 0);
        status = read(o, start, count, result) ? 1 : -1;
    } else if (rank == 3 && layerDim == 0) {
        // A layer along dimension 0 is one contiguous block in the file's order, so it goes
        // straight into the result without a chunk buffer.
        count[0] = 1;
        start[1] = start[2] = 0;
        status = read(o, start, count, result) ? 1 : -1;
    } else if (rank == 3) {
        status = read_layer_rows(fileName, o, start, count, layerDim, useCache != 0, result);
    } else {
        status = read_high_rank(o, starts, w, h, layerDim, result);
    }
    if (status != 1) {
        std::free(result);
        // 0 means no memory for a chunk and ends without a message; -1 is a failed read or a start
        // out of range and is reported.
        if (status == 0) {
            finish(o);
        } else {
            closesdf(o.sd, o.sds, "SDreaddata FAILS!");
        }
        return 0;
    }
    *bufferOut = result;
    finish(o);
    return 1;
}

// Sorts the entry by kind: a Vdata entry returns its reader's result unchanged, a data set is
// offered to the compact reader, whose 1 and -1 both count as taken, and other kinds give 0
// without a read.
int HDFgetimagesimple3(const char *fileName, int32_t entry) {
    if (!is_entry(entry)) return 0;
    if (HDFFILE.kind[entry] == KIND_VDATA) return HDFgetVdata(fileName, entry);
    if (HDFFILE.kind[entry] != KIND_SDS) return 0;
    const int r = getimagecompacformat(HDFFILE.index[entry], fileName);
    return r == 1 || r == -1 ? 1 : 0;
}
