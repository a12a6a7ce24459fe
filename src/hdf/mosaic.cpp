// Data sets of rank three and more: one slice, or a mosaic of all layers laid out for the
// screen. The file is read along its storage order with as little memory as possible:
// whole planes or chunks of planes when dimension 0 is in the picture, strided reads of
// single tiles otherwise.
#include <hdf/mfhdf.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "hdf/hdf.h"
#include "hdf/read_memory.h"
#include "hdf/slices.h"

// Tries each row count and keeps the grid that shows a tile at the largest scale. For 5 tiles of
// 100 x 100 on a 1000 x 500 screen, one row of 5 gives scale 2, two rows of 3 give 2.5 and three
// rows of 2 give 1.67, so the result is 2 x 3 with one cell empty.
void mosaic_tile_grid(int32_t n, int32_t w, int32_t h, int32_t screenWidth,
                      int32_t screenHeight, int32_t *rows, int32_t *columns) {
    *rows = *columns = 1;
    // Empty input leaves the 1 x 1 grid set above, so callers can multiply and divide by the
    // results.
    if (n < 1 || w < 1 || h < 1) return;
    float best = -1.0f;
    // For a given number of rows the fewest columns give the largest scale, and later
    // pairs never win a tie, so one candidate per row count is enough.
    for (int32_t r = 1; r <= n; r++) {
        int32_t c = (n + r - 1) / r;
        float s = (float)screenHeight / (float)r / (float)h;
        float t = (float)screenWidth / (float)w / (float)c;
        if (t < s) s = t;
        if (s > best) {
            best = s;
            *rows = r;
            *columns = c;
        }
    }
}

namespace {

// Everything one read needs to know about the data set and the slice.
struct Slice {
    int32_t sd, sds, rank;
    const int32_t *dims;
    int32_t vs;  // bytes per value
    int32_t wd, hd, ld;  // width, height and layer dimensions
    int32_t W, H;  // sizes of the width and height dimensions
    int32_t N;  // layers shown
    int32_t chosenLayer;  // 1-based chosen layer; 0 or below: all layers
    int32_t rows = 1, columns = 1;
    int32_t step = 1, tileWidth = 0, tileHeight = 0;

    // File index of tile k's layer. With a chosen layer every k maps to it, converted from
    // 1-based; otherwise tile and layer numbers agree.
    int32_t layer(int32_t k) const { return chosenLayer > 0 ? chosenLayer - 1 : k; }
    // 0-based index of a fixed dimension.
    int32_t fixed(int32_t d) const {
        // Stored indices are 1-based, so 0 and below select the first position, as do dimensions
        // from 16 on, which are not looked up.
        int32_t i = d < 16 ? INDEX.dimIndex[d] : 0;
        return i > 0 ? i - 1 : 0;
    }
    unsigned char *picture() const { return static_cast<unsigned char *>(IMAGE.data); }
    // Address of pixel (x, y) of tile k.
    unsigned char *pixel(int32_t k, int32_t x, int32_t y) const {
        // Tiles fill the grid row by row: with 3 columns, tile 4 lands in column 1 of row 1. The
        // row stride is IMAGE.width, and the size_t cast keeps the offset of a large picture from
        // overflowing 32 bits.
        int32_t tx = (k % columns) * tileWidth + x;
        int32_t ty = (k / columns) * tileHeight + y;
        return picture() + ((size_t)ty * IMAGE.width + tx) * vs;
    }
    void put(int32_t k, int32_t x, int32_t y, const unsigned char *value) const {
        std::memcpy(pixel(k, x, y), value, (size_t)vs);
    }
};

// Hyperslab arrays of one read.
struct Hyperslab {
    int32_t start[H4_MAX_VAR_DIMS];
    int32_t stride[H4_MAX_VAR_DIMS];
    int32_t count[H4_MAX_VAR_DIMS];
    // Starts out as the whole data set at stride 1; each reader then narrows only the dimensions
    // it cares about.
    explicit Hyperslab(const Slice &s) {
        for (int d = 0; d < H4_MAX_VAR_DIMS; d++) {
            start[d] = 0;
            stride[d] = 1;
            count[d] = d < s.rank ? s.dims[d] : 1;
        }
    }
};

// Owns one heap block and frees it on every return path. Copying is deleted because two owners
// would free the same block.
class Buffer {
public:
    Buffer() = default;
    ~Buffer() { std::free(p_); }
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;
    // Frees the old block before asking for the new one, so retry loops never hold two at once.
    // The earlier contents are gone even when this fails, and a size of 0 counts as failure.
    bool allocate(size_t values, int32_t vs) {
        std::free(p_);
        size_t bytes = hdf_memory::checked_size(values, (size_t)vs);
        p_ = bytes ? hdf_memory::allocate_buffer(bytes) : nullptr;
        return p_ != nullptr;
    }
    unsigned char *get() const { return static_cast<unsigned char *>(p_); }
    // Gives swapima the pointer itself, so call get() again after a swap instead of keeping an
    // earlier result.
    void **address() { return &p_; }

private:
    void *p_ = nullptr;
};

int fail_read(const Slice &s) {
    closesdf(s.sd, s.sds, "SDreaddata FAILS!");
    return 0;
}

// Unlike fail_read, this also releases the picture and clears the pointer, so nothing later uses
// or frees it again.
int fail_memory(const Slice &s) {
    closesdf(s.sd, s.sds, "Check memory parameters: No way to get space");
    std::free(IMAGE.data);
    IMAGE.data = nullptr;
    return 0;
}

bool read(const Slice &s, Hyperslab &h, void *into) {
    return SDreaddata(s.sds, h.start, h.stride, h.count, into) != FAIL;
}

// Picture of columns x rows tiles, sampled when memory is short, cleared and labelled.
bool set_up_picture(Slice &s, bool mosaic) {
    // Multiplied as long long so that large dimensions cannot wrap around; a zero width or height
    // is refused here.
    if ((long long)s.W * s.H < 1) {
        closesdf(s.sd, s.sds, "BAD image size?");
        return false;
    }
    if (mosaic) {
        int32_t sw = 0, sh = 0;
        hdf_screen_size(&sw, &sh);
        mosaic_tile_grid(s.N, s.W, s.H, sw, sh, &s.rows, &s.columns);
    } else {
        s.rows = s.columns = 1;
    }
    long long pw = (long long)s.W * s.columns, ph = (long long)s.H * s.rows;
    // Checked in 64 bits before narrowing, since the picture sizes are stored as int32_t.
    if (pw > INT32_MAX || ph > INT32_MAX) {
        closesdf(s.sd, s.sds, "Check memory parameters: No way to get space");
        return false;
    }
    IMAGE.width = (int32_t)pw;
    IMAGE.height = (int32_t)ph;
    if (!GetReadMemory(&IMAGE.width, &IMAGE.height, s.vs, &s.step, &IMAGE.data, s.sd, s.sds))
        return false;
    // The step set by GetReadMemory decides the tile size, rounded down: 1001 values at step 2
    // give 500 samples, the last at index 998. Readers rely on step * x staying below the full
    // size.
    s.tileWidth = IMAGE.tileWidth = s.W / s.step;
    s.tileHeight = IMAGE.tileHeight = s.H / s.step;
    set_bandeau(1, s.step, s.ld);
    // Grid cells without a layer, such as the sixth cell of a 2 x 3 grid with 5 layers, are never
    // written by the readers and keep these zeros.
    std::memset(IMAGE.data, 0, (size_t)IMAGE.width * IMAGE.height * s.vs);
    set_annot(s.N, s.columns, s.chosenLayer, s.tileWidth, s.tileHeight);
    return true;
}

// All layers of a three-dimensional data set.
int read_mosaic3(Slice &s) {
    if (!set_up_picture(s, true)) return 0;
    Buffer buffer;
    Hyperslab h(s);
    const size_t vs = (size_t)s.vs;
    if (s.ld == 0) {
        // Layers are planes of dimension 0 here, so one full-resolution plane is enough; sampling
        // happens while copying out of it.
        if (!buffer.allocate((size_t)s.W * s.H, s.vs)) return fail_memory(s);
        for (int32_t k = 0; k < s.N; k++) {
            h.start[0] = k;
            h.count[0] = 1;
            if (!read(s, h, buffer.get())) return fail_read(s);
            // Row-major height x width after the transposition.
            if (s.wd < s.hd) swapima(s.vs, s.W, s.H, buffer.address());
            for (int32_t y = 0; y < s.tileHeight; y++)
                for (int32_t x = 0; x < s.tileWidth; x++)
                    s.put(k, x, y,
                          buffer.get() + ((size_t)s.step * y * s.W + (size_t)s.step * x) * vs);
        }
        return 1;
    }
    // Dimension 0 is now the width or the height, and `rest` is the other picture dimension. Each
    // read fetches one index of dimension 0 for all layers, hence N * B values.
    const int32_t rest = s.ld == 1 ? 2 : 1;
    const int32_t B = s.dims[rest];
    if (!buffer.allocate((size_t)s.N * B, s.vs)) return fail_memory(s);
    const bool rowsAlong0 = s.hd == 0;
    const int32_t along = rowsAlong0 ? s.tileHeight : s.tileWidth;
    const int32_t across = rowsAlong0 ? s.tileWidth : s.tileHeight;
    // Only sampled indices of dimension 0 are read; those between them are skipped in the file.
    for (int32_t t = 0; t < s.dims[0] / s.step && t < along; t++) {
        h.start[0] = s.step * t;
        h.count[0] = 1;
        if (!read(s, h, buffer.get())) return fail_read(s);
        for (int32_t k = 0; k < s.N; k++)
            for (int32_t q = 0; q < across; q++) {
                size_t p = (size_t)s.step * q;
                // The buffer is [layer][rest] when layers are dimension 1 and [rest][layer] when
                // they are last. With N = 4, B = 10, k = 1 and p = 6 the value is at 1 * 10 + 6 =
                // 16 or 6 * 4 + 1 = 25.
                size_t at = s.ld == 1 ? (size_t)k * B + p : p * s.N + k;
                const unsigned char *v = buffer.get() + at * vs;
                if (rowsAlong0) s.put(k, q, t, v);
                else s.put(k, t, q, v);
            }
    }
    return 1;
}

// One layer of a three-dimensional data set whose layers are its last dimension, read in
// chunks of dimension 0. Returns -1 when no read buffer can be had.
int read_last_dimension_layer(Slice &s) {
    if ((long long)s.W * s.H < 1) {
        closesdf(s.sd, s.sds, "BAD image size?");
        return 0;
    }
    IMAGE.width = s.W;
    IMAGE.height = s.H;
    if (!GetReadMemory(&IMAGE.width, &IMAGE.height, s.vs, &s.step, &IMAGE.data, s.sd, s.sds))
        return 0;
    s.rows = s.columns = 1;
    s.tileWidth = IMAGE.tileWidth = IMAGE.width;
    s.tileHeight = IMAGE.tileHeight = IMAGE.height;
    set_bandeau(1, s.step, 2);
    std::memset(IMAGE.data, 0, (size_t)IMAGE.width * IMAGE.height * s.vs);
    const size_t plane = (size_t)s.dims[1] * s.dims[2];
    Buffer buffer;
    // Begins with the whole data set and gives up one plane of dimension 0 at a time until the
    // buffer fits.
    int32_t chunk = s.dims[0];
    while (chunk > 0 && !buffer.allocate((size_t)chunk * plane, s.vs)) chunk--;
    if (chunk > 0) {
        // Rounds down to a multiple of the step, 10 planes at step 3 becoming 9, but never below
        // one step. That minimum can exceed what was just obtained, so the allocation is repeated
        // and may still fail.
        chunk -= chunk % s.step;
        if (chunk < s.step) chunk = s.step;
        if (!buffer.allocate((size_t)chunk * plane, s.vs)) chunk = 0;
    }
    // Nothing is closed on this path, so read_slices can go on with read_general on the same ids.
    if (chunk <= 0) return -1;
    set_annot(1, 1, s.chosenLayer, s.tileWidth, s.tileHeight);
    const bool rowsAlong0 = s.hd == 0;
    const int32_t along = rowsAlong0 ? s.tileHeight : s.tileWidth;
    const int32_t across = rowsAlong0 ? s.tileWidth : s.tileHeight;
    // Needs a chosen layer of at least 1; read_slices comes here only with a positive one.
    const int32_t layer = s.chosenLayer - 1;
    Hyperslab h(s);
    for (int32_t first = 0; first < s.dims[0]; first += chunk) {
        h.start[0] = first;
        h.count[0] = chunk < s.dims[0] - first ? chunk : s.dims[0] - first;
        if (!read(s, h, buffer.get())) return fail_read(s);
        for (int32_t i = 0; i < h.count[0]; i++) {
            int32_t g = first + i;
            if (g % s.step != 0 || g / s.step >= along) continue;
            for (int32_t q = 0; q < across; q++) {
                // Layers are the last dimension, so neighbouring pixels lie dims[2] values apart
                // and the layer is a constant offset.
                size_t at = ((size_t)i * s.dims[1] + (size_t)s.step * q) * s.dims[2] + layer;
                const unsigned char *v = buffer.get() + at * s.vs;
                if (rowsAlong0) s.put(0, q, g / s.step, v);
                else s.put(0, g / s.step, q, v);
            }
        }
    }
    return 1;
}

// Layer by layer: one strided read per tile gives exactly the tile's values.
int read_tiles(Slice &s, Hyperslab &h) {
    Buffer buffer;
    if (!buffer.allocate((size_t)s.tileWidth * s.tileHeight, s.vs)) return fail_memory(s);
    const size_t vs = (size_t)s.vs;
    for (int32_t k = 0; k < s.N; k++) {
        h.start[s.ld] = s.layer(k);
        if (!read(s, h, buffer.get())) return fail_read(s);
        // When width precedes height in the file, the values arrive column by column and must be
        // transposed before whole rows can be copied.
        if (s.wd < s.hd) swapima(s.vs, s.tileWidth, s.tileHeight, buffer.address());
        for (int32_t y = 0; y < s.tileHeight; y++)
            std::memcpy(s.pixel(k, 0, y), buffer.get() + (size_t)y * s.tileWidth * vs,
                        (size_t)s.tileWidth * vs);
    }
    return 1;
}

// By whole planes of dimension 0 (or chunks of them), picking the tiles' values out.
int read_planes(Slice &s, Buffer &buffer, int32_t chunk) {
    // elem[d] is the distance in values between neighbours along dimension d: sizes 5, 4, 3, 2
    // give 24, 6, 2, 1. elem[0] is therefore the size of one plane.
    std::vector<size_t> elem(s.rank, 1);
    for (int32_t d = s.rank - 2; d >= 0; d--) elem[d] = elem[d + 1] * s.dims[d + 1];
    const size_t plane = elem[0];
    size_t fixedOffset = 0;
    // Starts at dimension 1 because a fixed dimension 0 is selected by the read's start, not by an
    // offset in the buffer.
    for (int32_t d = 1; d < s.rank; d++)
        if (d != s.wd && d != s.hd && d != s.ld) fixedOffset += (size_t)s.fixed(d) * elem[d];
    std::vector<size_t> colOffset(s.tileWidth), rowOffset(s.tileHeight);
    for (int32_t x = 0; x < s.tileWidth; x++) colOffset[x] = (size_t)s.step * x * elem[s.wd];
    for (int32_t y = 0; y < s.tileHeight; y++)
        rowOffset[y] = (size_t)s.step * y * elem[s.hd] + fixedOffset;
    const size_t vs = (size_t)s.vs;
    Hyperslab h(s);
    auto value = [&](const unsigned char *p, size_t offset) { return p + offset * vs; };

    // Width, height and layers all lie within one plane of dimension 0, so a single read serves
    // every tile and `chunk` is not used.
    if (s.wd != 0 && s.hd != 0 && s.ld != 0) {
        h.start[0] = s.fixed(0);
        h.count[0] = 1;
        if (!read(s, h, buffer.get())) return fail_read(s);
        for (int32_t k = 0; k < s.N; k++) {
            size_t lo = (size_t)s.layer(k) * elem[s.ld];
            for (int32_t y = 0; y < s.tileHeight; y++)
                for (int32_t x = 0; x < s.tileWidth; x++)
                    s.put(k, x, y, value(buffer.get(), lo + rowOffset[y] + colOffset[x]));
        }
        return 1;
    }
    // Each layer is its own plane, so one plane is read per tile and the buffer needs room for
    // just that.
    if (s.ld == 0) {
        for (int32_t k = 0; k < s.N; k++) {
            h.start[0] = s.layer(k);
            h.count[0] = 1;
            if (!read(s, h, buffer.get())) return fail_read(s);
            for (int32_t y = 0; y < s.tileHeight; y++)
                for (int32_t x = 0; x < s.tileWidth; x++)
                    s.put(k, x, y, value(buffer.get(), rowOffset[y] + colOffset[x]));
        }
        return 1;
    }
    // Dimension 0 runs down (height) or across (width) every tile.
    const bool rowsAlong0 = s.hd == 0;
    const int32_t along = rowsAlong0 ? s.tileHeight : s.tileWidth;
    for (int32_t first = 0; first < s.dims[0]; first += chunk) {
        h.start[0] = first;
        h.count[0] = chunk < s.dims[0] - first ? chunk : s.dims[0] - first;
        if (!read(s, h, buffer.get())) return fail_read(s);
        for (int32_t i = 0; i < h.count[0]; i++) {
            int32_t g = first + i;
            // Keeps sampled indices only. The second test drops a leftover sample: 7 rows at step
            // 2 make a tile of 3, and index 6 would become row 3.
            if (g % s.step != 0 || g / s.step >= along) continue;
            const unsigned char *p = buffer.get() + (size_t)i * plane * vs;
            for (int32_t k = 0; k < s.N; k++) {
                // fixedOffset is added here because this branch does not use rowOffset, which
                // already contains it.
                size_t lo = (size_t)s.layer(k) * elem[s.ld] + fixedOffset;
                if (rowsAlong0) {
                    for (int32_t x = 0; x < s.tileWidth; x++)
                        s.put(k, x, g / s.step, value(p, lo + colOffset[x]));
                } else {
                    for (int32_t y = 0; y < s.tileHeight; y++)
                        s.put(k, g / s.step, y,
                              value(p, lo + (size_t)s.step * y * elem[s.hd]));
                }
            }
        }
    }
    return 1;
}

// One slice or a mosaic of any rank.
int read_general(Slice &s) {
    // A single slice can also ask for the mosaic layout, because one tile always yields a 1 x 1
    // grid.
    if (!set_up_picture(s, true)) return 0;
    Hyperslab h(s);
    for (int32_t d = 0; d < s.rank; d++) {
        if (d == s.wd || d == s.hd) {
            // The last index read is step * (count - 1), which stays inside the dimension because
            // the count is rounded down.
            h.stride[d] = s.step;
            h.count[d] = s.dims[d] / s.step;
        } else {
            h.count[d] = 1;
            h.start[d] = d == s.ld ? 0 : s.fixed(d);
        }
    }
    // A single tile skips the plane buffer, as one strided read fetches exactly its values.
    if (s.N != 1) {
        size_t plane = 1;
        for (int32_t d = 1; d < s.rank; d++) plane *= (size_t)s.dims[d];
        Buffer buffer;
        int32_t chunk = 0;
        if (s.ld == 0 || s.wd == 0 || s.hd == 0) {
            // Tries a quarter of dimension 0 first, then ever smaller parts down to a nineteenth,
            // each cut to a multiple of the step but at least 1. For 1000 planes at step 3 that is
            // 249, then 198.
            for (int32_t k = 4; k <= 19 && !chunk; k++) {
                int32_t c = (s.dims[0] / k / s.step) * s.step;
                if (c < 1) c = 1;
                if (buffer.allocate((size_t)c * plane, s.vs)) chunk = c;
            }
        } else if (buffer.allocate(plane, s.vs)) {
            chunk = 1;
        }
        // When no plane buffer could be had, control falls through to read_tiles, which needs
        // memory for one tile only.
        if (chunk) return read_planes(s, buffer, chunk);
    }
    return read_tiles(s, h);
}

// Must pass before dims is indexed with the width, height and layer dimensions, which have to be
// distinct and within the rank.
bool valid_layout(const Slice &s) {
    auto in = [&](int32_t d) { return d >= 0 && d < s.rank; };
    if (!in(s.wd) || !in(s.hd) || !in(s.ld)) return false;
    if (s.wd == s.hd || s.wd == s.ld || s.hd == s.ld) return false;
    for (int32_t d = 0; d < s.rank; d++) {
        if (s.dims[d] < 0) return false;
        // Indices are 1-based, so one equal to the size is still valid. Width and height are
        // exempt because their index is not used, while the layer dimension is checked.
        if (d < 16 && d != s.wd && d != s.hd && INDEX.dimIndex[d] > s.dims[d]) return false;
    }
    return true;
}

}  // namespace

// Picks the reader by rank, layer position and chosen layer. A result of 0 means failure.
int read_slices(int32_t sd, int32_t sds, int32_t rank, const int32_t *dims) {
    Slice s{sd, sds, rank, dims, IMAGE.bytesPerValue, INDEX.widthDim, INDEX.heightDim,
            INDEX.layerDim, 0, 0, 0, 0};
    if (!valid_layout(s)) {
        closesdf(sd, sds, "BAD image size?");
        return 0;
    }
    // A lone layer is treated as chosen, so it is shown as a slice and not as a mosaic of one.
    // This changes the shared INDEX, not a local copy.
    if (dims[s.ld] == 1 && INDEX.dimIndex[s.ld] <= 0) INDEX.dimIndex[s.ld] = 1;
    s.W = dims[s.wd];
    s.H = dims[s.hd];
    s.chosenLayer = INDEX.dimIndex[s.ld];
    s.N = s.chosenLayer > 0 ? 1 : dims[s.ld];
    const int32_t li = s.chosenLayer;
    if (INDEX.rank == 3 && rank == 3 && li < 0) return read_mosaic3(s);
    // Negative choices have already gone to read_mosaic3, so a nonzero one is positive here.
    if (INDEX.rank == 3 && rank == 3 && li != 0 && s.ld == 2) {
        int r = read_last_dimension_layer(s);
        if (r >= 0) return r;
        return read_general(s);
    }
    if ((INDEX.rank == 3 && li >= 0) || rank > 3) return read_general(s);
    return 1;
}
