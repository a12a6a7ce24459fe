// Resampling of one band through the index maps into TOWOMOD's output buffer, north up:
// nearest pixel from a packed or a full source, or bilinear through the source cells.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "app/numeric.h"
#include "hdf/element_types.h"
#include "hdf/hdf.h"
#include "imageview/pixel_filter.h"
#include "modis/bilinear_rows.h"
#include "modis/modis.h"
#include "modis/swath_parallel.h"

namespace {

using gryvane::float_to_int;

// The output buffer at `bytes`: kept when it already has that size, else replaced (not
// cleared when the caller writes every byte).
void *output_buffer(size_t bytes, bool cleared = true) {
    ReprojectionState &t = TOWOMOD;
    if (t.outputBuffer && t.outputBytes == bytes) return t.outputBuffer;
    std::free(t.outputBuffer);
    t.outputBuffer = !bytes ? nullptr : cleared ? std::calloc(bytes, 1) : gryvane::large_block(bytes);
    t.outputBytes = t.outputBuffer ? bytes : 0;
    if (!t.outputBuffer) hdf_message("No memory space!!");
    return t.outputBuffer;
}

size_t output_cells() {
    const ReprojectionState &t = TOWOMOD;
    if (t.requestedWidth < 1 || t.requestedHeight < 1) return 0;
    return (size_t)t.requestedWidth * (size_t)t.requestedHeight;
}

template <typename T>
void fill_with(void *buffer, size_t cells, T value) {
    T *p = (T *)buffer;
    std::fill(p, p + cells, value);
}

// Calls cell(mapRow, mapColumn, refi, refj, destinationIndex) for every non-empty cell
// that lands inside the buffer.
template <typename Cell>
void walk(Cell cell) {
    const ReprojectionState &t = TOWOMOD;
    int rowShift, colShift, extra;
    compute_static_shift(&rowShift, &colShift, &extra);
    if (!get_IMAGEREFI(0, 0)) return;
    const long W = t.requestedWidth, H = t.requestedHeight;
    for (int r = 0; r < t.gridHeight; r++) {
        if (!get_IMAGEREFI(1, r)) return;
        const long out = (long)rowShift + r + extra;
        if (out < 0 || out >= H) continue;
        const long dest = (H - 1 - out) * W;
        const uint16_t *ri = TOWOMOD.curREFI, *rj = TOWOMOD.curREFJ;
        for (int j = 0; j < t.gridWidth; j++) {
            if (ri[j] == 65535) continue;
            const long c = (long)colShift + j;
            if (c < 0 || c >= W) continue;
            cell(r, j, ri[j], rj[j], dest + c);
        }
    }
}

// The fast walk: the buffer by destination rows on worker threads (when `threads`), one
// parallel region per band. Each worker calls prepare(d) for its destination rows d and
// then row(r, refi, refj, first, last, start) for the map row r landing there, whose cells
// j in [first, last) go to element start + j. Every destination row has one map row at
// most, so the bytes are those of the plain walk. False (nothing done) unless the maps are
// in memory.
template <typename Prepare, typename Row>
bool by_output_rows(bool threads, Prepare prepare, Row row) {
    const ReprojectionState &t = TOWOMOD;
    if (t.fdREFI >= 0 || !t.REFI || !t.REFJ || t.gridHeight < 1) return false;
    int rowShift, colShift, extra;
    compute_static_shift(&rowShift, &colShift, &extra);
    const long W = t.requestedWidth, H = t.requestedHeight, gw = t.gridWidth;
    const long first = std::max(0L, -(long)colShift), last = std::min(gw, W - colShift);
    auto work = [&](long top, long bottom) {
        for (long d = top; d < bottom; d++) {
            prepare(d);
            const long r = H - 1 - d - rowShift - extra;
            if (r < 0 || r >= t.gridHeight || first >= last) continue;
            row(r, t.REFI + r * gw, t.REFJ + r * gw, first, last, d * W + colShift);
        }
    };
    if (threads) gryvane::parallel_blocks(H, 8, work);
    else work(0, H);
    // The rows are left where the plain walk leaves them.
    get_IMAGEREFI(1, t.gridHeight - 1);
    return true;
}

// walk on worker threads, for cells whose work only reads shared state; false (nothing
// done) unless the maps are in memory.
template <typename Cell>
bool walk_parallel(Cell cell) {
    auto row = [&](long r, const uint16_t *ri, const uint16_t *rj, long first, long last, long start) {
        for (long j = first; j < last; j++)
            if (ri[j] != 65535) cell((int)r, (int)j, ri[j], rj[j], start + j);
    };
    return by_output_rows(true, [](long) {}, row);
}

// Calls f with a value of the unsigned type of `bytes` (1, 2, 4 or 8): copies of that
// size compile to one move instead of a library call per cell.
template <typename F>
void with_value_size(int bytes, F f) {
    switch (bytes) {
    case 1: f(uint8_t()); break;
    case 2: f(uint16_t()); break;
    case 4: f(uint32_t()); break;
    default: f(uint64_t()); break;
    }
}

void unflag(uint16_t *i, uint16_t *j) {
    if (*i > 32767 || *j > 32767) {
        if (*i) *i = (uint16_t)(65536 - *i);
        if (*j) *j = (uint16_t)(65536 - *j);
    }
}

int packed_size(int sizeCode) {
    switch (sizeCode) {
    case 0: return 2;
    case 1: return 1;
    case 2: return 4;
    case 3: return 8;
    default: return 0;
    }
}

}  // namespace

void compute_static_shift(int *rowShift, int *colShift, int *extraRows) {
    const ReprojectionState &t = TOWOMOD;
    *rowShift = t.placement[2];
    *colShift = t.placement[0];
    *extraRows = t.requestedHeight - t.imageHeight;
    if (paramsTO.code == 27) {
        *rowShift = t.requestedHeight - t.placement[2] - t.gridHeight;
        *extraRows = 0;
    }
}

void samereprojectioncrop(int sizeCode, const void *packed, int fill, int numberType) {
    if (BILINPIXEL.active == 1) samereprojectionnoshift_bilin(sizeCode, packed, fill, numberType);
    else samereprojectioncrop_nearpix(sizeCode, packed, fill, numberType);
}

void samereprojectionnoshiftcrop(int sizeCode, const void *source, int fill, int numberType) {
    if (BILINPIXEL.active == 1) samereprojectionnoshift_bilin(sizeCode, source, fill, numberType);
    else samereprojectionnoshift(sizeCode, source, fill, numberType);
}

void samereprojectioncrop_nearpix(int sizeCode, const void *packed, int fill, int) {
    const int vs = packed_size(sizeCode);
    const size_t cells = output_cells();
    if (!vs || !packed) return;
    const bool fresh = !TOWOMOD.outputBuffer || TOWOMOD.outputBytes != cells * vs;
    void *buf = output_buffer(cells * vs);
    if (!buf) return;
    if (fill) {
        switch (sizeCode) {
        case 0: fill_with<int16_t>(buf, cells, 8421); break;
        case 2: fill_with<int32_t>(buf, cells, 8421); break;
        case 3: fill_with<double>(buf, cells, 8421.0); break;
        default: std::memset(buf, TOWOMOD.background & 0xFF, cells); break;
        }
    } else if (fresh && sizeCode == 1) {
        std::memset(buf, TOWOMOD.background & 0xFF, cells);
    }
    const ReprojectionState &t = TOWOMOD;
    if (!t.plan_first || !t.plan_offset) return;
    const char *src = (const char *)packed;
    char *dst = (char *)buf;
    auto cell = [&](int, int, uint16_t i, uint16_t j, long d) {
        unflag(&i, &j);
        if (i >= t.dataHeight) return;
        const long p = (long)t.plan_offset[i] + j - t.plan_first[i];
        if (p < 0 || p >= t.plan_total) return;
        std::memcpy(dst + d * vs, src + p * vs, (size_t)vs);
    };
    if (!gryvane::swath_fast()) {
        walk(cell);
        return;
    }
    // The buffer was prepared above; every map cell has its own destination.
    with_value_size(vs, [&](auto type) {
        using T = decltype(type);
        const T *from = (const T *)packed;
        T *to = (T *)buf;
        auto row = [&](long, const uint16_t *ri, const uint16_t *rj, long first, long last, long start) {
            for (long c = first; c < last; c++) {
                uint16_t i = ri[c], j = rj[c];
                if (i == 65535) continue;
                unflag(&i, &j);
                if (i >= t.dataHeight) continue;
                const long p = (long)t.plan_offset[i] + j - t.plan_first[i];
                if (p >= 0 && p < t.plan_total) to[start + c] = from[p];
            }
        };
        if (!by_output_rows(true, [](long) {}, row)) walk(cell);
    });
}

void samereprojectionnoshift(int, const void *source, int, int numberType) {
    int32_t vs = 0;
    getimagedeep(&vs, numberType);
    const bool copies = numberType == 5 || numberType == 6 || (numberType >= 20 && numberType <= 25);
    if (vs < 1) vs = 1;
    const size_t cells = output_cells();
    void *buf = output_buffer(cells * (size_t)vs, !gryvane::swath_fast());
    if (!buf) return;
    const ReprojectionState &t = TOWOMOD;
    const long total = (long)t.dataWidth * t.dataHeight;
    const double background = PIXELFILTER.background_value;
    if (gryvane::swath_fast()) {
        // Each worker lays the background on its own rows, then copies the cells landing there.
        bool done = false;
        with_value_size(vs, [&](auto type) {
            using T = decltype(type);
            const T *from = (const T *)source;
            T *to = (T *)buf;
            const long W = t.requestedWidth;
            auto prepare = [&](long d) {
                memset_background(to + d * W, W, numberType, background);
            };
            auto row = [&](long, const uint16_t *ri, const uint16_t *rj, long first, long last, long start) {
                if (!copies || !source) return;
                for (long c = first; c < last; c++) {
                    uint16_t i = ri[c], j = rj[c];
                    if (i == 65535) continue;
                    unflag(&i, &j);
                    const long s = (long)t.dataWidth * i + j;
                    if (s >= 0 && s < total) to[start + c] = from[s];
                }
            };
            done = by_output_rows(true, prepare, row);
        });
        if (done) return;
    }
    memset_background(buf, (long)cells, numberType, background);
    if (!copies || !source) return;
    const char *src = (const char *)source;
    char *dst = (char *)buf;
    auto cell = [&](int, int, uint16_t i, uint16_t j, long d) {
        unflag(&i, &j);
        const long s = (long)t.dataWidth * i + j;
        if (s < 0 || s >= total) return;
        std::memcpy(dst + d * vs, src + s * vs, (size_t)vs);
    };
    walk(cell);
}

namespace {

// Value sizes of the bilinear frame's size codes 0 to 4.
constexpr int kBilinearSizes[5] = {2, 1, 4, 8, 4};

// The bilinear frame's buffer preparation: 8421 with the fill switch, else the background byte.
void fill_bilinear(void *buf, size_t cells, int sizeCode, bool fill) {
    if (fill && sizeCode != 1) {
        switch (sizeCode) {
        case 0: fill_with<int16_t>(buf, cells, 8421); break;
        case 2: fill_with<int32_t>(buf, cells, 8421); break;
        case 3: fill_with<double>(buf, cells, 8421.0); break;
        default: fill_with<float>(buf, cells, 8421.0f); break;
        }
    } else {
        std::memset(buf, TOWOMOD.background & 0xFF, cells * kBilinearSizes[sizeCode]);
    }
}

// The bilinear frame through whole map rows, on worker threads when `threads`: each
// worker prepares and writes its own buffer rows. False (nothing done) unless the maps
// are in memory.
bool bilinear_rows(const gryvane::BilinearRows &rows, void *buf, int sizeCode, bool fill,
                   bool threads) {
    const long W = TOWOMOD.requestedWidth, size = kBilinearSizes[sizeCode];
    auto prepare = [&](long d) { fill_bilinear((char *)buf + (size_t)d * W * size, (size_t)W, sizeCode, fill); };
    auto row = [&](long r, const uint16_t *ri, const uint16_t *rj, long first, long last, long start) {
        rows.row(r, ri, rj, first, last, start, buf);
    };
    return by_output_rows(threads, prepare, row);
}

}  // namespace

void samereprojectionnoshift_bilin(int sizeCode, const void *source, int fill, int numberType) {
    BilinearPixelState &b = BILINPIXEL;
    const ReprojectionState &t = TOWOMOD;
    const int32_t savedRows = b.rowLimit, savedCols = b.colLimit;
    b.rowLimit = t.dataHeight - b.winFirstRow;
    b.colLimit = t.dataWidth - b.winFirstCol;
    if (numberType == 5) sizeCode = 4;
    const size_t cells = output_cells();
    gryvane::BilinearRows rows;
    const bool fast = gryvane::swath_fast() && sizeCode >= 0 && sizeCode <= 4 &&
                      rows.prepare(source, sizeCode, numberType);
    void *buf = sizeCode >= 0 && sizeCode <= 4 && source
                    ? output_buffer(cells * kBilinearSizes[sizeCode], !fast)
                    : nullptr;
    if (!buf) {
        b.rowLimit = savedRows, b.colLimit = savedCols;
        return;
    }
    const int code = paramsTO.code;
    const bool threads = gryvane::swath_fast() &&
                         (code == 28 || code == 30 || !TOPROJECT || gryvane::transform_reentrant(TOPROJECT));
    if (fast && bilinear_rows(rows, buf, sizeCode, fill != 0, threads)) {
        b.rowLimit = savedRows, b.colLimit = savedCols;
        return;
    }
    fill_bilinear(buf, cells, sizeCode, fill != 0);
    auto cell = [&](int r, int j, uint16_t i, uint16_t k, long d) {
        double x, y;
        gryvane::map_cell_position(r, j, &x, &y);
        if (sizeCode == 0) {
            int16_t v = 0;
            triinterpol_sht((const int16_t *)source, k, i, x, y, &v);
            ((int16_t *)buf)[d] = v;
            return;
        }
        double v = 0;
        triinterpol(source, k, i, x, y, &v, numberType);
        gryvane::store_bilinear_value(buf, d, sizeCode, v);
    };
    if (!threads || !walk_parallel(cell)) walk(cell);
    b.rowLimit = savedRows, b.colLimit = savedCols;
}
