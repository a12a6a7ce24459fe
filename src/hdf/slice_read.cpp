// Raw slice readers of data sets by name or index, their size queries, the resampling of
// a raw picture to the output size and the fill-value and pixel-filter marking.
#include "hdf/slice_read.h"

#include <hdf/mfhdf.h>

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/hook.h"
#include "app/large_block.h"
#include "app/numeric.h"
#include "hdf/deflated_read.h"
#include "hdf/hdf.h"
#include "hdf/hooks.h"
#include "hdf/read_memory.h"
#include "hdf/sd_calls.h"
#include "app/geometry_records.h"
#include "app/display_records.h"
#include "app/pixel_keep.h"
namespace {

using gryvane::float_to_int;
using hdf_sd::calls;

// Whether the pixel filter keeps pixel (row, column) of the slice.
bool kept(long row, long column) {
    return keep_pixel((int)row, (int)column) != 0;
}

// Bytes of one value as the slice readers hold it; characters are bytes. 0: unreadable.
int32_t value_bytes(int32_t type) {
    if (type == DFNT_CHAR8 || type == DFNT_UCHAR8) return 1;
    int32_t bytes = 0;
    getimagedeep(&bytes, type);
    return bytes;
}

// The hyperslab of one read.
struct Slab {
    int32 start[H4_MAX_VAR_DIMS];
    int32 stride[H4_MAX_VAR_DIMS];
    int32 count[H4_MAX_VAR_DIMS];
};

struct Layout {
    int16_t layers = 1, layer = -1, width = 1, height = 0;
};

Layout layout_of(int32_t sds_index, const hdf_sd::Description &d) {
    Layout l;
    get_slice_index_position(sds_index, d.rank, d.dims, &l.layers, &l.layer, &l.width,
                             &l.height);
    return l;
}

int32_t dim_size(const hdf_sd::Description &d, int dim) {
    return dim >= 0 && dim < d.rank ? d.dims[dim] : 0;
}

// Whole extent of every dimension, then a chosen index fixes its dimension.
void whole_then_chosen(const hdf_sd::Description &d, const int32_t *chosen, Slab *s) {
    for (int i = 0; i < d.rank; i++) {
        s->start[i] = 0;
        s->stride[i] = 1;
        s->count[i] = d.dims[i];
    }
    if (!chosen) return;
    for (int i = 0; i < d.rank; i++)
        if (chosen[i] > 0) {
            s->start[i] = chosen[i] - 1;
            s->count[i] = 1;
        }
}

// Every dimension other than the slice's own is read at one index only.
void one_index_elsewhere(const hdf_sd::Description &d, const Layout &l, Slab *s) {
    for (int i = 0; i < d.rank; i++)
        if (i != l.width && i != l.height && s->count[i] > 1) s->count[i] = 1;
}

long slab_values(const hdf_sd::Description &d, const Slab &s) {
    long n = 1;
    for (int i = 0; i < d.rank; i++) n *= s.count[i] < 0 ? 0 : s.count[i];
    return n;
}

void release(void **buffer) {
    std::free(*buffer);
    *buffer = nullptr;
}

// Allocates the caller's buffer when it has none; false without memory.
bool ensure_buffer(void **buffer, long values, int32_t bytes) {
    if (*buffer) return true;
    size_t size = values > 0 ? hdf_memory::checked_size((size_t)values, (size_t)bytes) : 0;
    *buffer = hdf_memory::allocate_buffer(size);
    return *buffer != nullptr;
}

// Reads the slab into a buffer of `capacity` values: never more than it holds. On
// failure the buffer is released.
bool read_slab(int32 sds, const hdf_sd::Description &d, Slab &s, long capacity,
               void **buffer) {
    if (slab_values(d, s) > capacity ||
        hdf_sd::read_in_bands(sds, d, s.start, s.stride, s.count, *buffer) == FAIL) {
        release(buffer);
        return false;
    }
    return true;
}

// First data set whose name begins with `name` (any case); FAIL at the first that cannot
// be described or when none matches.
int32 select_by_prefix(int32_t sd, const char *name, hdf_sd::Description *d, int32_t *index) {
    if (!name) return FAIL;
    const size_t n = std::strlen(name);
    const int32_t count = hdf_sd::dataset_count(sd);
    for (int32_t k = 0; k < count; k++) {
        int32 sds = hdf_sd::describe(sd, k, d);
        if (sds == FAIL) return FAIL;
        if (strncasecmp(d->name, name, n) == 0) {
            *index = k;
            if (hdf_sd::values_pass(sd, k)) return sds;
            calls.endaccess(sds);
            return FAIL;
        }
        calls.endaccess(sds);
    }
    return FAIL;
}

// The whole-slice read shared by the readers: a buffer of width x height values, the
// slab read into it and the access ended.
int read_slice(int32 sds, const hdf_sd::Description &d, Slab &s, int32_t width,
               int32_t height, int32_t *numberType, int32_t *bytesPerValue, void **buffer) {
    *numberType = d.type;
    *bytesPerValue = value_bytes(d.type);
    const long values = (long)width * height;
    bool ok = *bytesPerValue >= 1 && ensure_buffer(buffer, values, *bytesPerValue) &&
              read_slab(sds, d, s, values, buffer);
    calls.endaccess(sds);
    return ok ? 1 : 0;
}

void read_error(char tag, char messageTag, int32_t index) {
    std::printf("%c)HDF read error %d:%s\n", tag, (int)index, HDFFileName);
    char message[32];
    std::snprintf(message, sizeof message, "%c)HDF read error!!", messageTag);
    hdf_message(message);
}

// Values compared and written in the type of the data: 8-bit through a signed byte,
// 16-bit through a signed 16-bit integer, unsigned 32-bit modulo 2^32.
template <typename T>
struct Typed {
    static T of(double v);
};
template <> int8_t Typed<int8_t>::of(double v) { return (int8_t)float_to_int<int>(v); }
template <> int16_t Typed<int16_t>::of(double v) { return (int16_t)float_to_int<int>(v); }
template <> int32_t Typed<int32_t>::of(double v) { return float_to_int<int32_t>(v); }
template <> uint32_t Typed<uint32_t>::of(double v) {
    return (uint32_t)float_to_int<int64_t>(v);
}
template <> float Typed<float>::of(double v) { return (float)v; }
template <> double Typed<double>::of(double v) { return v; }

// Whether any of the n values equals f: compares of whole blocks, which the compiler
// turns into vector compares, as most rows hold no fill value.
template <typename T>
bool holds(const T *v, long n, T f) {
    constexpr long kBlock = 32;
    long c = 0;
    for (; c + kBlock <= n; c += kBlock) {
        int any = 0;
        for (long k = 0; k < kBlock; k++) any |= v[c + k] == f;
        if (any) return true;
    }
    for (; c < n; c++)
        if (v[c] == f) return true;
    return false;
}

template <typename T>
void mark_values(T *v, long width, long height, const float *fill, float background,
                 bool test, unsigned char *flags, const uint8_t *rows) {
    const T f = fill ? Typed<T>::of(*fill) : T();
    const T g = Typed<T>::of(background);
    for (long r = 0; r < height; r++) {
        if (rows && !rows[r]) continue;
        T *row = v + r * width;
        unsigned char *rowFlags = flags ? flags + r * width : nullptr;
        if (fill && holds(row, width, f)) {
            for (long c = 0; c < width; c++) {
                if (row[c] != f) continue;
                if (rowFlags) rowFlags[c] = 2;
                row[c] = g;
            }
        }
        if (test && rowFlags)
            for (long c = 0; c < width; c++)
                if (!kept(r, c)) rowFlags[c] += 4;
    }
}

template <typename T>
void overwrite_rejected(T *v, long width, long height, double value) {
    const T x = Typed<T>::of(value);
    for (long r = 0; r < height; r++)
        for (long c = 0; c < width; c++)
            if (!kept(r, c)) v[r * width + c] = x;
}

// Dispatches on the number types the readers handle; false for any other.
template <template <typename> class F, typename... A>
bool by_type(int32_t type, void *values, A... args) {
    switch (type) {
    case DFNT_CHAR8: case DFNT_UCHAR8: case DFNT_INT8: case DFNT_UINT8:
        F<int8_t>::run((int8_t *)values, args...); return true;
    case DFNT_INT16: case DFNT_UINT16: F<int16_t>::run((int16_t *)values, args...); return true;
    case DFNT_INT32: F<int32_t>::run((int32_t *)values, args...); return true;
    case DFNT_UINT32: F<uint32_t>::run((uint32_t *)values, args...); return true;
    case DFNT_FLOAT32: F<float>::run((float *)values, args...); return true;
    case DFNT_FLOAT64: F<double>::run((double *)values, args...); return true;
    default: return false;
    }
}

template <typename T>
struct Mark {
    static void run(T *v, long w, long h, const float *fill, float g, bool test,
                    unsigned char *flags, const uint8_t *rows) {
        mark_values(v, w, h, fill, g, test, flags, rows);
    }
};

template <typename T>
struct Overwrite {
    static void run(T *v, long w, long h, double value) { overwrite_rejected(v, w, h, value); }
};

// Whether v is within the stored width of the type, read signed or unsigned (255 is the
// byte -1); outside it, wrapping would make an unrelated value the fill.
bool fill_fits(int32_t type, double v) {
    double lo = 0, hi = 0;
    switch (type) {
    case DFNT_CHAR8: case DFNT_UCHAR8: case DFNT_INT8: case DFNT_UINT8: lo = -128, hi = 255; break;
    case DFNT_INT16: case DFNT_UINT16: lo = -32768, hi = 65535; break;
    case DFNT_INT32: case DFNT_UINT32: lo = -2147483648.0, hi = 4294967295.0; break;
    default: return true;
    }
    return v >= lo && v <= hi;
}

// The pixel-filter mask over the rows marked in `rows` (every row when null): rows that
// were not read stay as they are. `zeroed`, when given, is a plane of width x height zeros
// to hold the flags (taken over, freed on failure).
void mask_slice(void *values, int32_t numberType, int32_t width, int32_t height,
                const uint8_t *rows, unsigned char *zeroed = nullptr);

bool handled_type(int32_t type) {
    switch (type) {
    case DFNT_CHAR8: case DFNT_UCHAR8: case DFNT_INT8: case DFNT_UINT8: case DFNT_INT16:
    case DFNT_UINT16: case DFNT_INT32: case DFNT_UINT32: case DFNT_FLOAT32: case DFNT_FLOAT64:
        return true;
    default:
        return false;
    }
}

}  // namespace

int get_sdsslicebyno(int32_t sd, int32_t sds_index, const int32_t *chosen, int32_t *width,
                     int32_t *height, int32_t *numberType, int32_t *bytesPerValue,
                     void **buffer) {
    hdf_sd::dataset_count(sd);
    hdf_sd::Description d;
    int32 sds = hdf_sd::describe_values(sd, sds_index, &d);
    if (sds == FAIL) return 0;
    Layout l;
    if (d.rank > 1) {
        l = layout_of(sds_index, d);
    } else {
        l.width = -1;  // a one-dimensional data set is one column
        l.height = 0;
    }
    int32_t w = l.width < 0 ? 1 : dim_size(d, l.width), h = dim_size(d, l.height);
    Slab s;
    whole_then_chosen(d, chosen, &s);
    // Without chosen indexes a higher rank is read at the first index of the others.
    one_index_elsewhere(d, l, &s);
    if (is_CERESFORMAT()) {
        h = d.dims[0];
        w = 1;
        for (int i = 1; i <= 2 && i < d.rank; i++) s.start[i] = 1, s.count[i] = 1;
        if ((d.rank == 2 || d.rank == 3) && INDEX.dimIndex[1] > 0) s.start[1] = INDEX.dimIndex[1] - 1;
        if (d.rank == 3 && INDEX.dimIndex[2] > 0) s.start[2] = INDEX.dimIndex[2] - 1;
        for (int i = 3; i < d.rank; i++) s.count[i] = 1;
    }
    *width = w;
    *height = h;
    if (!read_slice(sds, d, s, w, h, numberType, bytesPerValue, buffer)) return 0;
    apply_pixel_filter_mask(*buffer, *numberType, *width, *height);
    return 1;
}

int get_sdsslicebyno_mask(int32_t sd, int32_t sds_index, const int32_t *chosen, int32_t *width,
                          int32_t *height, int32_t *numberType, int32_t *bytesPerValue,
                          void **buffer) {
    return get_sdsslicebyno(sd, sds_index, chosen, width, height, numberType, bytesPerValue,
                            buffer);
}

int get_sdsslicebyname(int32_t sd, const char *name, const int32_t *chosen, int32_t *width,
                       int32_t *height, int32_t *numberType, int32_t *bytesPerValue,
                       void **buffer, int filter) {
    hdf_sd::Description d;
    int32_t k = -1;
    int32 sds = select_by_prefix(sd, name, &d, &k);
    if (sds == FAIL) return 0;
    Layout l = layout_of(k, d);
    Slab s;
    whole_then_chosen(d, chosen, &s);
    // Higher ranks without a chosen index are read at the first index of those dimensions.
    one_index_elsewhere(d, l, &s);
    *width = dim_size(d, l.width);
    *height = dim_size(d, l.height);
    if (!read_slice(sds, d, s, *width, *height, numberType, bytesPerValue, buffer)) return 0;
    apply_pixel_filter_mask(*buffer, *numberType, *width, *height);
    if (filter)
        filter_simple_image(*buffer, *numberType, *width, *height, (float)TOWOMOD.background);
    return 1;
}

int get_sdsslicebynofromto(int32_t sd, int32_t sds_index, const int32_t *chosen,
                           int32_t *width, int32_t *height, int32_t *numberType,
                           int32_t *bytesPerValue, void **buffer, int32_t firstRow,
                           int32_t endRow) {
    hdf_sd::dataset_count(sd);
    hdf_sd::Description d;
    int32 sds = hdf_sd::describe_values(sd, sds_index, &d);
    if (sds == FAIL) return 0;
    Layout l = layout_of(sds_index, d);
    Slab s;
    whole_then_chosen(d, chosen, &s);
    one_index_elsewhere(d, l, &s);
    int32_t w = dim_size(d, l.width), h = dim_size(d, l.height);
    if (firstRow != endRow) {
        if (firstRow < 0) firstRow = 0;
        if (endRow > h) endRow = h;
        // An empty range reads nothing.
        if (endRow <= firstRow) {
            calls.endaccess(sds);
            return 0;
        }
        h = endRow - firstRow;
        if (l.height >= 0 && l.height < d.rank) {
            s.start[l.height] = firstRow;
            s.count[l.height] = h;
        }
    }
    *width = w;
    *height = h;
    return read_slice(sds, d, s, w, h, numberType, bytesPerValue, buffer);
}

namespace {

// Largest slice inflated whole. An inflate cannot stop at the rows the maps turn out to
// want, and writes every page of the slice: a tile of 2400 x 2400 16-bit values (11.5 MB)
// is done before its maps, where a 4501 x 4501 grid (40 MB) read whole takes longer than
// its wanted rows read in bands.
constexpr size_t kWholeInflateBytes = 32u << 20;

// A slice read row by row into a buffer of zeros of its whole size: rows must be the
// slower dimension for a run of rows to land in place.
struct RowSlice {
    int32 sd = FAIL, sds = FAIL;
    hdf_sd::Description d;
    Layout l;
    Slab s;
    int32_t w = 0, h = 0, bytes = 0;
    void *values = nullptr;

    // Selects and sizes the slice; false (nothing held) when it cannot be read by rows.
    bool open(int32_t sd, int32_t sds_index, const int32_t *chosen) {
        hdf_sd::dataset_count(sd);
        sds = hdf_sd::describe_values(sd, sds_index, &d);
        if (sds == FAIL) return false;
        this->sd = sd;
        l = layout_of(sds_index, d);
        w = dim_size(d, l.width), h = dim_size(d, l.height);
        bytes = value_bytes(d.type);
        const size_t whole = hdf_memory::checked_size((size_t)w, (size_t)h, (size_t)bytes);
        if (d.rank < 2 || l.height < 0 || l.width <= l.height || l.width >= d.rank ||
            bytes < 1 || whole == 0) {
            close();
            return false;
        }
        whole_then_chosen(d, chosen, &s);
        one_index_elsewhere(d, l, &s);
        // Zeros from fresh pages: rows never read are never touched.
        const size_t limit = HDF_MEMORY_LIMITS.buffer;
        values = limit && whole > limit ? nullptr : gryvane::cleared_large_block(whole);
        if (!values) close();
        return values != nullptr;
    }
    void *row(int32_t r) const { return (char *)values + (size_t)r * w * bytes; }
    // Rows [first, end) into their place.
    bool read(int32_t first, int32_t end) {
        Slab b = s;
        b.start[l.height] = first, b.count[l.height] = end - first;
        return slab_values(d, b) <= (long)(end - first) * w &&
               hdf_sd::read_in_bands(sds, d, b.start, b.stride, b.count, row(first)) != FAIL;
    }
    // The whole slice in one inflate straight from the file, where it is a whole 2-D data
    // set stored as one deflate stream of at most kWholeInflateBytes; false (the slice still
    // zeros) otherwise. Not when a test has put its own reads in place of the library's.
    bool read_whole() {
        const size_t whole = (size_t)w * (size_t)h * (size_t)bytes;
        if (calls.readdata != hdf_sd::library_calls().readdata || d.rank != 2 || l.height != 0 ||
            l.width != 1 || whole > kWholeInflateBytes)
            return false;
        for (int i = 0; i < 2; i++)
            if (s.start[i] != 0 || s.stride[i] != 1 || s.count[i] != d.dims[i]) return false;
        if (hdf_sd::read_whole_deflated(sd, sds, d, values, whole)) return true;
        std::memset(values, 0, whole);
        return false;
    }
    // One read per run of wanted rows from row `from` on, in file order.
    bool read_wanted(const uint8_t *wanted, int32_t from) {
        for (int32_t r = from; r < h;) {
            if (!wanted[r]) {
                r++;
                continue;
            }
            int32_t end = r + 1;
            while (end < h && wanted[end]) end++;
            if (!read(r, end)) return false;
            r = end;
        }
        return true;
    }
    // The slice handed over, its unread rows never sampled (touching them would cost more
    // than the read); 0 and nothing held on failure.
    // (zeroedFlags: a plane of w x h zeros for the flags, or null; taken over.)
    int finish(bool ok, const uint8_t *wanted, int32_t *width, int32_t *height,
               int32_t *numberType, int32_t *bytesPerValue, void **buffer,
               unsigned char *zeroedFlags = nullptr) {
        close();
        if (!ok) {
            std::free(values);
            std::free(zeroedFlags);
            values = nullptr;
            return 0;
        }
        *buffer = values;
        values = nullptr;
        *width = w, *height = h;
        *numberType = d.type, *bytesPerValue = bytes;
        mask_slice(*buffer, *numberType, *width, *height, wanted, zeroedFlags);
        return 1;
    }
    void close() {
        if (sds != FAIL) calls.endaccess(sds);
        sds = FAIL;
    }
};

// Held by a read ahead while it reads: the library serves one thread at a time.
std::mutex g_readAhead;

}  // namespace

int get_sdsslicebynorows(int32_t sd, int32_t sds_index, const int32_t *chosen, int32_t *width,
                         int32_t *height, int32_t *numberType, int32_t *bytesPerValue,
                         void **buffer, const uint8_t *wanted, int32_t wantedRows) {
    RowSlice r;
    if (!wanted || *buffer || !r.open(sd, sds_index, chosen)) return 0;
    if (wantedRows != r.h) return r.finish(false, wanted, width, height, numberType, bytesPerValue, buffer);
    const bool ok = r.read_wanted(wanted, 0);
    return r.finish(ok, wanted, width, height, numberType, bytesPerValue, buffer);
}

struct RowsAhead::State {
    int32_t sd = -1, sdsIndex = -1;
    int32_t chosen[H4_MAX_VAR_DIMS] = {};
    bool hasChosen = false;
    RowSlice slice;
    std::thread reader;
    std::atomic<bool> stop{false};
    std::atomic<int32_t> done{0};  // rows [0, done) are read
    std::atomic<bool> failed{false};
    unsigned char *flags = nullptr;  // the zeros of the flag plane, cleared on that thread too
};

RowsAhead::RowsAhead(int32_t sd, int32_t sds_index, const int32_t *chosen) : s_(new State) {
    State &st = *s_;
    st.sd = sd, st.sdsIndex = sds_index, st.hasChosen = chosen != nullptr;
    if (!st.slice.open(sd, sds_index, chosen)) return;
    if (chosen) std::copy(chosen, chosen + st.slice.d.rank, st.chosen);
    // Bands of rows of the size the library converts fastest.
    const size_t rowBytes = (size_t)st.slice.w * (size_t)st.slice.bytes;
    const int32_t band = (int32_t)std::max<size_t>(1, hdf_sd::kBandBytes / rowBytes);
    st.reader = std::thread([&st, band] {
        st.flags = (unsigned char *)std::calloc((size_t)st.slice.w * (size_t)st.slice.h, 1);
        std::lock_guard<std::mutex> hold(g_readAhead);
        if (st.slice.read_whole()) {
            st.done.store(st.slice.h, std::memory_order_release);
            return;
        }
        for (int32_t r = 0; r < st.slice.h && !st.stop.load(std::memory_order_relaxed);) {
            const int32_t end = std::min(r + band, st.slice.h);
            if (!st.slice.read(r, end)) {
                st.failed = true;
                return;
            }
            st.done.store(end, std::memory_order_release);
            r = end;
        }
    });
}

RowsAhead::~RowsAhead() {
    if (s_->reader.joinable()) {
        s_->stop = true;
        s_->reader.join();
    }
    s_->slice.close();
    std::free(s_->slice.values);
    std::free(s_->flags);
}

bool RowsAhead::started() const { return s_->reader.joinable(); }

int RowsAhead::take(const uint8_t *wanted, int32_t wantedRows, int32_t *width, int32_t *height,
                    int32_t *numberType, int32_t *bytesPerValue, void **buffer) {
    State &st = *s_;
    if (!st.reader.joinable()) return 0;
    st.stop = true;
    st.reader.join();
    RowSlice &r = st.slice;
    if (!wanted || *buffer || wantedRows != r.h)
        return r.finish(false, wanted, width, height, numberType, bytesPerValue, buffer);
    if (st.failed) {
        // A row no one wants may be what failed: the wanted rows alone, as without reads ahead.
        r.finish(false, wanted, width, height, numberType, bytesPerValue, buffer);
        return get_sdsslicebynorows(st.sd, st.sdsIndex, st.hasChosen ? st.chosen : nullptr, width,
                                    height, numberType, bytesPerValue, buffer, wanted, wantedRows);
    }
    // The rows read that are not wanted are cleared: the slice is the one read by rows.
    const int32_t done = st.done.load(std::memory_order_acquire);
    for (int32_t k = 0; k < done; k++)
        if (!wanted[k]) std::memset(r.row(k), 0, (size_t)r.w * r.bytes);
    const bool ok = r.read_wanted(wanted, done);
    unsigned char *flags = st.flags;
    st.flags = nullptr;
    return r.finish(ok, wanted, width, height, numberType, bytesPerValue, buffer, flags);
}

void wait_for_reads_ahead() { std::lock_guard<std::mutex> wait(g_readAhead); }

int get_sdsslicesubsetbyname(int32_t sd, const char *name, const int32_t *chosen,
                             int32_t *width, int32_t *height, int32_t *numberType,
                             int32_t *bytesPerValue, void **buffer, double stepX,
                             double stepY) {
    hdf_sd::Description d;
    int32_t k = -1;
    int32 sds = select_by_prefix(sd, name, &d, &k);
    if (sds == FAIL) return 0;
    Layout l = layout_of(k, d);
    const int32_t W = dim_size(d, l.width), H = dim_size(d, l.height);
    set_PIXELFILTER_resolution(W, H);
    *width = W;
    *height = H;
    *numberType = d.type;
    const int32_t bytes = *bytesPerValue = value_bytes(d.type);
    Slab s;
    whole_then_chosen(d, chosen, &s);
    one_index_elsewhere(d, l, &s);
    const long outW = TOWOMOD.requestedWidth, outH = TOWOMOD.requestedHeight;
    std::vector<unsigned char> row;
    bool ok = bytes >= 1 && W > 0 && l.height >= 0 && l.height < d.rank;
    if (ok) {
        try {
            row.resize((size_t)W * bytes);
        } catch (const std::bad_alloc &) {
            ok = false;
        }
    }
    if (!ok || outW < 1 || outH < 1 || !ensure_buffer(buffer, outW * outH, bytes)) {
        calls.endaccess(sds);
        return 0;
    }
    std::memset(*buffer, 0, (size_t)outW * outH * bytes);
    int x0 = 0, y0 = 0;
    gryvane::call_hook(gryvane::HDF_HOOKS.zoom_index, &x0, &y0, nullptr, nullptr);
    unsigned char *out = (unsigned char *)*buffer;
    long rowRead = -1;
    void *rowBuffer = row.data();
    for (long j = 0; j < outH; j++) {
        const long r = float_to_int<long>((float)y0 + (float)j / (float)stepY);
        if (r < 0 || r >= H) continue;
        if (r != rowRead) {
            s.start[l.height] = (int32)r;
            s.count[l.height] = 1;
            if (slab_values(d, s) > W ||
                calls.readdata(sds, s.start, s.stride, s.count, rowBuffer) == FAIL) {
                release(buffer);
                calls.endaccess(sds);
                return 0;
            }
            rowRead = r;
        }
        for (long c = 0; c < outW; c++) {
            const long col = float_to_int<long>((float)x0 + (float)c / (float)stepX);
            if (col < 0 || col >= W || !kept(r, col)) continue;
            std::memcpy(out + (j * outW + c) * bytes, row.data() + col * bytes, bytes);
        }
    }
    calls.endaccess(sds);
    return 1;
}

int get_sdsslicesize(int32_t sd, const char *name, int32_t *width, int32_t *height) {
    GEOMETRY.selectedSds = -1;
    if (!name) return 0;
    const int32_t count = hdf_sd::dataset_count(sd);
    const size_t n = std::strlen(name);
    for (int pass = 0; pass < 2; pass++) {
        for (int32_t k = 0; k < count; k++) {
            hdf_sd::Description d;
            int32 sds = hdf_sd::describe(sd, k, &d);
            if (sds == FAIL) {
                if (pass == 0) read_error('A', 'A', k);
                else read_error('B', 'C', k);
                return 0;
            }
            calls.endaccess(sds);
            bool match = pass == 0 ? strcasecmp(d.name, name) == 0
                                   : strncasecmp(d.name, name, n) == 0;
            if (!match) continue;
            GEOMETRY.selectedSds = k;
            Layout l = layout_of(k, d);
            *width = dim_size(d, l.width);
            *height = dim_size(d, l.height);
            return 1;
        }
    }
    return 0;
}

int get_sdsslicesizebyindex(const char *path, int32_t entry, int32_t sd, int32_t sds_index,
                            int32_t *width, int32_t *height) {
    if (path && entry >= 0 && entry < CONTENT_SLOTS && HDFFILE.line[entry] &&
        HDFFILE.kind[entry] == KIND_VDATA) {
        int32_t order = 0, records = 0;
        int result = HDFgetVdatasize(path, entry, &order, &records);
        *width = order;
        *height = records;
        return result;
    }
    hdf_sd::Description d;
    int32 sds = hdf_sd::describe(sd, sds_index, &d);
    if (sds == FAIL) {
        read_error('D', 'D', sds_index);
        return 0;
    }
    calls.endaccess(sds);
    GEOMETRY.selectedSds = sds_index;
    Layout l = layout_of(sds_index, d);
    *width = dim_size(d, l.width);
    *height = dim_size(d, l.height);
    return 1;
}

void resize_raw_slice(int oneByte, const void *source, void **buffer, int32_t sourceWidth,
                      int32_t sourceHeight) {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    gryvane::call_hook(gryvane::HDF_HOOKS.zoom_index, &x0, &y0, &x1, &y1);
    double W = sourceWidth, H = sourceHeight;
    if (y0 != y1) {
        W = x1 - x0;
        H = y1 - y0;
    }
    const long outW = TOWOMOD.requestedWidth, outH = TOWOMOD.requestedHeight;
    double stepX, stepY;
    if (TOWOMOD.squarePixel) {
        const double r = std::max(H / outH, W / outW);
        stepX = stepY = 1.0 / r;
    } else {
        stepX = outW / W;
        stepY = outH / H;
    }
    TOWOMOD.xScale = stepX;
    TOWOMOD.yScale = stepY;
    const int bytes = oneByte ? 1 : 2;
    if (!source || outW < 1 || outH < 1 || !ensure_buffer(buffer, outW * outH, bytes)) return;
    std::memset(*buffer, 0, (size_t)outW * outH * bytes);
    const unsigned char *in = (const unsigned char *)source;
    unsigned char *out = (unsigned char *)*buffer;
    for (long i = 0; i < outH; i++) {
        const long r = float_to_int<long>(y0 + i / stepY);
        if (r < 0 || r >= sourceHeight) continue;
        for (long j = 0; j < outW; j++) {
            const long c = float_to_int<long>(x0 + j / stepX);
            if (c < 0 || c >= sourceWidth) continue;
            std::memcpy(out + (i * outW + j) * bytes, in + (r * sourceWidth + c) * bytes, bytes);
        }
    }
}

void apply_pixel_filter_mask(void *values, int32_t numberType, int32_t width, int32_t height) {
    mask_slice(values, numberType, width, height, nullptr);
}

void mask_fill_value(void *value, int32_t numberType) {
    const float *fill = CALIBR.fill_values;
    if (!value || !fill || !fill_fits(numberType, *fill) || !handled_type(numberType)) return;
    by_type<Mark>(numberType, value, 1L, 1L, fill, PIXELFILTER.background_value, false,
                  static_cast<unsigned char *>(nullptr), static_cast<const uint8_t *>(nullptr));
}

namespace {

void mask_slice(void *values, int32_t numberType, int32_t width, int32_t height,
                const uint8_t *rows, unsigned char *zeroed) {
    PixelFilter &f = PIXELFILTER;
    std::free(f.pixel_flags);
    f.pixel_flags = nullptr;
    f.flags_width = f.flags_height = 0;
    if (!values || width < 1 || height < 1) {
        std::free(zeroed);
        return;
    }
    const size_t cells = hdf_memory::checked_size((size_t)width, (size_t)height);
    if (zeroed && !cells) std::free(zeroed);
    f.pixel_flags = !cells ? nullptr : zeroed ? zeroed : (unsigned char *)std::calloc(cells, 1);
    if (f.pixel_flags) {
        f.flags_width = width;
        f.flags_height = height;
    }
    const float *fill = CALIBR.fill_values;
    // A fill value the type cannot hold marks nothing: compared after wrapping to the
    // type, -8421 would turn the 8-bit value 27 into fill.
    if (fill && !fill_fits(numberType, *fill)) fill = nullptr;
    const bool test = f.filter_mask != nullptr;
    if (test) set_PIXELFILTER_resolution(width, height);
    if (!fill && !test) return;
    if (!handled_type(numberType)) return;
    by_type<Mark>(numberType, values, (long)width, (long)height, fill, f.background_value,
                  test, f.pixel_flags, rows);
}

}  // namespace

void filter_simple_image(void *values, int32_t numberType, int32_t width, int32_t height,
                         double value) {
    if (!values || width < 1 || height < 1) return;
    if (numberType == DFNT_CHAR8 || numberType == DFNT_UCHAR8 || numberType == DFNT_UINT8) {
        const PixelFilter &f = PIXELFILTER;
        if (!f.pixel_flags) return;
        const long cells = std::min((long)width * height, (long)f.flags_width * f.flags_height);
        const unsigned char v = (unsigned char)float_to_int<int>(value);
        unsigned char *p = (unsigned char *)values;
        for (long i = 0; i < cells; i++)
            if (f.pixel_flags[i] & 4) p[i] = v;
        return;
    }
    by_type<Overwrite>(numberType, values, (long)width, (long)height, value);
}
