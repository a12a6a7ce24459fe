// Values of one pixel of a data set, served from a window of up to 100 x 100 pixels read
// at once: the pixels of a dump are visited line by line, so neighbours hit the window.
#include "modis/pixel_dump.h"

#include <hdf/mfhdf.h>

#include <algorithm>
#include <cstring>

#include "hdf/hdf.h"
#include "hdf/number_types.h"
#include "hdf/sd_calls.h"
#include "modis/modis.h"

// Turns a data set index, a row and a column into the doubles stored at that pixel.
// DIRECT_LOAD_DATA takes the slot of DATASDS for the index; when the pixel lies outside the slot's
// window it refills the slot, through read_block or, for rank 1, one element at a time, and then
// decodes with convert_extract_data. Slots hold raw bytes in the data set's number type, with the
// layers of a pixel side by side. They belong to one file name at a time: another name drops them
// all. CERES tables of rank 2 bypass the window.
std::optional<std::string> EXTRACT_DATA_INPUTIMAGE;
int EXTRACT_DATA_NSETS = 0;
std::vector<DataSetWindow> DATASDS;

namespace {

// The pixel itself counts in kAfter: pixel 150 of 1000 gives the half-open span 140 to 240, which
// is 100 entries.
constexpr int kBefore = 10;  // window rows (columns) before the pixel
constexpr int kAfter = 90;   // and from the pixel on

int32_t bytes_of(int32_t numberType) {
    // The fallback of 1 keeps buffer sizes and element offsets positive for a type without a known
    // size.
    int32_t n = hdf_nt::value_bytes(numberType);
    return n > 0 ? n : 1;
}

// A value stored back in the data set's own number type.
void store_value(unsigned char *at, double v, int32_t numberType) {
    // Integers are cut to their low bits, so the stored pattern does not depend on the sign the
    // value was read with. An INT8 byte 0xff arrives from single_value as 255, is stored as 0xff
    // again, and convert_extract_data then reads it as -1.
    switch (numberType) {
        case hdf_nt::FLOAT32: { float x = float(v); memcpy(at, &x, 4); break; }
        case hdf_nt::FLOAT64: memcpy(at, &v, 8); break;
        case hdf_nt::INT8:
        case hdf_nt::UINT8: { uint8_t x = uint8_t(int(v) & 0xff); *at = x; break; }
        case hdf_nt::INT16:
        case hdf_nt::UINT16: { uint16_t x = uint16_t(long(v) & 0xffff); memcpy(at, &x, 2); break; }
        case hdf_nt::INT32:
        case hdf_nt::UINT32: { uint32_t x = uint32_t(static_cast<long long>(v) & 0xffffffffLL); memcpy(at, &x, 4); break; }
        default: break;
    }
}

// One raw element read singly: 8-bit types unsigned, 32-bit integers signed.
double single_value(const unsigned char *raw, int32_t numberType) {
    switch (numberType) {
        case hdf_nt::FLOAT32: { float x; memcpy(&x, raw, 4); return x; }
        case hdf_nt::FLOAT64: { double x; memcpy(&x, raw, 8); return x; }
        case hdf_nt::INT8:
        case hdf_nt::UINT8: return raw[0];
        case hdf_nt::INT16: { int16_t x; memcpy(&x, raw, 2); return x; }
        case hdf_nt::UINT16: { uint16_t x; memcpy(&x, raw, 2); return x; }
        case hdf_nt::INT32:
        case hdf_nt::UINT32: { int32_t x; memcpy(&x, raw, 4); return x; }
        default: return 0.0;
    }
}

// The end is exclusive and clipped to the dimension: at 115 of 120 the span is 105 to 120. The
// caller must have checked that the pixel is inside the dimension, or the span could be empty or
// reversed.
void window_span(int at, int size, int32_t *first, int32_t *end) {
    *first = std::max(at - kBefore, 0);
    *end = std::min(at + kAfter, size);
}

bool in_window(const DataSetWindow &w, int row, int column, bool twoD) {
    // A negative first_row marks a slot without usable data; a failed read sets it. Columns are
    // compared only for ranks above 1, since the rank 1 path stores -1 for both column bounds.
    if (w.first_row < 0 || row < w.first_row || row >= w.row_end) return false;
    return !twoD || (column >= w.first_column && column < w.column_end);
}

// Reads the window around (row, column) of a data set of rank 2 to 4 into the slot:
// `heightDim`/`widthDim` the spatial dimensions, `layers` the other dimensions in
// increasing order with the stride of each in the pixel's layer run.
bool read_block(DataSetWindow &w, int32_t sds, int rank, const int32_t *dims, int row,
                int column, int heightDim, int widthDim, const std::vector<int> &layers,
                const std::vector<long> &layerStride, long count, int32_t numberType) {
    // The bounds go into the slot before the read, because the sizes below are taken from them. A
    // failure therefore has to reset them, or in_window would accept the pixel with no data behind
    // it.
    window_span(row, dims[heightDim], &w.first_row, &w.row_end);
    window_span(column, dims[widthDim], &w.first_column, &w.column_end);
    w.number_type = numberType;
    w.filled = false;
    const long rows = w.row_end - w.first_row, cols = w.column_end - w.first_column;
    const int32_t size = bytes_of(numberType);
    int32 start[H4_MAX_VAR_DIMS] = {0}, edges[H4_MAX_VAR_DIMS] = {0};
    for (int d = 0; d < rank; ++d) edges[d] = 1;
    start[heightDim] = w.first_row;
    start[widthDim] = w.first_column;
    edges[heightDim] = int32(rows);
    edges[widthDim] = int32(cols);
    // Layer dimensions are read whole, from start 0. With dims {36, 2030, 1354} and layer
    // dimension 0, a full window has edges {36, 100, 100}.
    for (int d : layers) edges[d] = dims[d];
    const size_t total = size_t(rows) * size_t(cols) * size_t(count);
    std::vector<unsigned char> block(total * size_t(size));
    w.values.resize(total * size_t(size));
    // Dimensions that declare more values than the data set's element records: the
    // library's reads past a compressed element's end never return.
    if (!hdf_sd::held_values_fault(sds, rank, dims, size, false).empty() ||
        hdf_sd::calls.readdata(sds, start, nullptr, edges, block.data()) == FAIL) {
        // An unreadable window stays empty: no value comes from it.
        w.first_row = w.row_end = w.first_column = w.column_end = -1;
        return false;
    }
    // Strides of the block in the data set's dimension order.
    long stride[H4_MAX_VAR_DIMS];
    // Strides count elements, not bytes, with the last dimension fastest. Edges {36, 100, 90} give
    // strides {9000, 90, 1}.
    long s = 1;
    for (int d = rank - 1; d >= 0; --d) {
        stride[d] = s;
        s *= edges[d];
    }
    // Reorders the block so that all layers of one pixel are adjacent, whatever place the layer
    // dimension has in the file. With strides {9000, 90, 1} and 36 layers, row 2, column 3, layer
    // 5 moves from element 45183 to (2 * 90 + 3) * 36 + 5 = 6593.
    std::vector<int> k(layers.size(), 0);
    for (long i = 0; i < rows; ++i)
        for (long j = 0; j < cols; ++j) {
            const long pixel = (cols * i + j) * count;
            std::fill(k.begin(), k.end(), 0);
            for (long n = 0; n < count; ++n) {
                long from = i * stride[heightDim] + j * stride[widthDim];
                long to = pixel;
                for (size_t m = 0; m < layers.size(); ++m) {
                    from += k[m] * stride[layers[m]];
                    to += k[m] * layerStride[m];
                }
                memcpy(w.values.data() + size_t(to) * size_t(size),
                       block.data() + size_t(from) * size_t(size), size_t(size));
                // Next layer index, the last dimension fastest.
                for (size_t m = layers.size(); m-- > 0;) {
                    // Works like an odometer: an index that reaches its size returns to 0 and
                    // carries into the one before. Sizes 4 and 3 run 00, 01, 02, 10 and so on;
                    // with no layers the loop body is never entered.
                    if (++k[m] < dims[layers[m]]) break;
                    k[m] = 0;
                }
            }
        }
    w.filled = true;
    return true;
}

}  // namespace

double convert_extract_data(const unsigned char *buffer, long position, int32_t numberType) {
    // The position counts elements, so it is multiplied by the element size here. The bytes are
    // copied out with memcpy because the buffer need not be aligned for the type.
    const unsigned char *at = buffer + size_t(position) * size_t(bytes_of(numberType));
    switch (numberType) {
        case hdf_nt::FLOAT32: { float x; memcpy(&x, at, 4); return x; }
        case hdf_nt::FLOAT64: { double x; memcpy(&x, at, 8); return x; }
        case hdf_nt::INT8: return int8_t(at[0]);
        case hdf_nt::UINT8: return at[0];
        case hdf_nt::INT16: { int16_t x; memcpy(&x, at, 2); return x; }
        case hdf_nt::UINT16: { uint16_t x; memcpy(&x, at, 2); return x; }
        case hdf_nt::INT32: { int32_t x; memcpy(&x, at, 4); return x; }
        case hdf_nt::UINT32: { uint32_t x; memcpy(&x, at, 4); return x; }
        default: return 0.0;
    }
}

bool direct_load_data0d(int32_t sds, int32_t numberType, int index, const int32_t *dims,
                        std::vector<double> &values) {
    values.clear();
    // On any failure the function returns false with the values left empty, never with those of an
    // earlier call.
    if (index < 0 || index >= dims[0]) return false;
    unsigned char raw[8] = {0};
    int32 start[1] = {index}, edges[1] = {1};
    if (bytes_of(numberType) > 8 || hdf_sd::calls.readdata(sds, start, nullptr, edges, raw) == FAIL)
        return false;
    values.push_back(single_value(raw, numberType));
    return true;
}

bool direct_load_data1d(int32_t sds, int32_t numberType, int row, int column,
                        const int32_t *dims, std::vector<double> &values) {
    values.clear();
    if (row < 0 || row >= dims[0] || column < 0 || column >= dims[1]) return false;
    const int32_t size = bytes_of(numberType);
    // For a CERES table the result is the whole row, one value per column; the column argument is
    // range-checked but selects nothing. Other files give the single element.
    if (is_CERESFORMAT()) {
        std::vector<unsigned char> raw(size_t(dims[1]) * size_t(size));
        int32 start[2] = {row, 0}, edges[2] = {1, dims[1]};
        if (hdf_sd::calls.readdata(sds, start, nullptr, edges, raw.data()) == FAIL) return false;
        for (int32_t c = 0; c < dims[1]; ++c)
            values.push_back(single_value(raw.data() + size_t(c) * size_t(size), numberType));
        return true;
    }
    unsigned char raw[8] = {0};
    int32 start[2] = {row, column}, edges[2] = {1, 1};
    if (size > 8 || hdf_sd::calls.readdata(sds, start, nullptr, edges, raw) == FAIL) return false;
    values.push_back(single_value(raw, numberType));
    return true;
}

void clear_extract_cache() {
    DATASDS.clear();
    EXTRACT_DATA_INPUTIMAGE.reset();
    EXTRACT_DATA_NSETS = 0;
}

void DIRECT_LOAD_DATA(const char *fileName, int nsets, int index, int rank, int32_t sds,
                      int32_t, int32_t numberType, int row, int column, const int32_t *dims,
                      std::vector<double> &values, int16_t *count, int16_t *layerDim,
                      int widthDim, int heightDim) {
    // The slot count is taken from nsets only when the name changes. A file rewritten under the
    // same name keeps its old windows until clear_extract_cache is called.
    if (!EXTRACT_DATA_INPUTIMAGE || *EXTRACT_DATA_INPUTIMAGE != fileName) {
        clear_extract_cache();
        EXTRACT_DATA_INPUTIMAGE = fileName;
        EXTRACT_DATA_NSETS = std::max(nsets, 0);
        DATASDS.assign(size_t(EXTRACT_DATA_NSETS), DataSetWindow{});
    }
    values.clear();
    // Types without an entry in the number type table stop here with no values, so the size
    // fallback of bytes_of is not used for windows.
    if (index < 0 || index >= EXTRACT_DATA_NSETS || !hdf_nt::number_type_info(numberType))
        return;
    DataSetWindow &w = DATASDS[size_t(index)];
    const int32_t size = bytes_of(numberType);
    if (rank == 1) {
        if (row < 0 || row >= dims[0]) return;
        // A rank 1 window is filled by single reads. One failed element discards the whole window,
        // since a partly filled one would later serve its zeros as data.
        if (!in_window(w, row, 0, false)) {
            window_span(row, dims[0], &w.first_row, &w.row_end);
            w.first_column = w.column_end = -1;
            w.number_type = numberType;
            w.values.assign(size_t(w.row_end - w.first_row) * size_t(size), 0);
            std::vector<double> one;
            for (int32_t r = w.first_row; r < w.row_end; ++r) {
                if (!direct_load_data0d(sds, numberType, r, dims, one)) {
                    w.first_row = w.row_end = -1;
                    return;
                }
                store_value(w.values.data() + size_t(r - w.first_row) * size_t(size), one[0],
                            numberType);
            }
        }
        values.push_back(convert_extract_data(w.values.data(), row - w.first_row, numberType));
        return;
    }
    if (rank == 2) {
        if (row < 0 || row >= dims[0] || column < 0 || column >= dims[1]) return;
        if (is_CERESFORMAT()) {
            direct_load_data1d(sds, numberType, row, column, dims, values);
            return;
        }
        // Without layers and with a count of 1, read_block copies exactly one element per pixel.
        if (!in_window(w, row, column, true) &&
            !read_block(w, sds, 2, dims, row, column, 0, 1, {}, {}, 1, numberType))
            return;
        // Position inside the window, row by row. In a window starting at row 140 and column 40
        // and 100 columns wide, row 150 and column 60 give 10 * 100 + 20 = 1020.
        const long at = long(row - w.first_row) * (w.column_end - w.first_column) +
                        (column - w.first_column);
        values.push_back(convert_extract_data(w.values.data(), at, numberType));
        return;
    }
    if (rank != 3 && rank != 4) return;
    // Both values index dims below and must name different dimensions, otherwise one would be read
    // as height and width at once.
    if (heightDim < 0 || heightDim >= rank || widthDim < 0 || widthDim >= rank ||
        heightDim == widthDim)
        return;
    if (row < 0 || row >= dims[heightDim] || column < 0 || column >= dims[widthDim]) return;
    std::vector<int> layers;
    std::vector<long> layerStride;
    long n = 0;
    if (rank == 3) {
        // For rank 3 the caller must name the layer dimension, and it has to be the one left over
        // by height and width.
        const int l = layerDim ? *layerDim : -1;
        if (l < 0 || l >= 3 || l == heightDim || l == widthDim) return;
        layers = {l};
        layerStride = {1};
        n = dims[l];
    } else {
        for (int d = 0; d < 4; ++d)
            if (d != heightDim && d != widthDim) layers.push_back(d);
        // For rank 4 both remaining dimensions are flattened, the later one fastest. Sizes 4 and 3
        // give n = 12 and strides {3, 1}. The caller's count and layer dimension are overwritten
        // with the outcome, the count capped at INT16_MAX.
        n = long(dims[layers[0]]) * dims[layers[1]];
        layerStride = {dims[layers[1]], 1};
        if (count) *count = int16_t(std::min<long>(n, INT16_MAX));
        if (layerDim) *layerDim = int16_t(layers[1]);
    }
    if (n < 1 || n > 1000000) return;
    // The bounds alone cannot tell how many layers a window was read with. A 100 x 100 window of
    // one 2-byte layer holds 20000 bytes; asking it for 36 layers needs 720000, so it is read
    // again rather than indexed past its end.
    const size_t need = size_t(w.row_end - w.first_row) * size_t(w.column_end - w.first_column) *
                        size_t(n) * size_t(size);
    if (w.first_row >= 0 && w.values.size() < need) w.first_row = -1;  // laid out for fewer layers
    if (!in_window(w, row, column, true) &&
        !read_block(w, sds, rank, dims, row, column, heightDim, widthDim, layers, layerStride,
                    n, numberType))
        return;
    // The layers of a pixel form one run, so the values come out in layer order by counting up
    // from here.
    const long pixel =
        (long(row - w.first_row) * (w.column_end - w.first_column) + (column - w.first_column)) *
        n;
    values.reserve(size_t(n));
    for (long k = 0; k < n; ++k)
        values.push_back(convert_extract_data(w.values.data(), pixel + k, numberType));
}
