/*
 * Builds small HDF4 test files through the library's SD, raster, annotation, Vdata and low-level H
 * interfaces, and reads data sets back for comparison. A data set, raster or table that brings no
 * values gets a computed pattern; for data sets and tables it comes from pattern_bytes, so a test
 * can recompute an expected value from its index with pattern_value. write_sds_file with `create`
 * starts the file afresh, so it has to run before append_raster8, append_raster24 or append_vdata
 * add to the same path. To damage a file, first_ref finds the reference that replace_element then
 * takes. Failed library calls that are checked become std::runtime_error, mostly through check.
 */
#include "support/hdf_fixtures.h"

#include <hdf/mfhdf.h>

#include <stdexcept>
#include <sys/stat.h>

namespace gryvane_test {
namespace {

void check(bool ok, const std::string &what) {
    if (!ok) throw std::runtime_error("HDF fixture: " + what);
}

// The raster and annotation calls take plain char pointers, so they get a terminated copy. The
// vector has to stay alive until the call returns.
std::vector<char> writable(const std::string &s) {
    std::vector<char> v(s.begin(), s.end());
    v.push_back('\0');
    return v;
}

bool exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// i counts values of type T, not bytes, and out must already be large enough. memcpy avoids
// writing a T through a byte pointer that may not be aligned for it.
template <typename T>
void put(std::vector<unsigned char> &out, size_t i, T v) {
    std::memcpy(out.data() + i * sizeof(T), &v, sizeof(T));
}

}  // namespace

// An unlisted type gives 0, which makes pattern_bytes return an empty buffer for it.
int32_t hdf_type_size(int32_t numberType) {
    switch (numberType) {
    case DFNT_UCHAR8: case DFNT_CHAR8: case DFNT_INT8: case DFNT_UINT8: return 1;
    case DFNT_INT16: case DFNT_UINT16: return 2;
    case DFNT_FLOAT32: case DFNT_INT32: case DFNT_UINT32: return 4;
    case DFNT_FLOAT64: case DFNT_INT64: case DFNT_UINT64: return 8;
    default: return 0;
    }
}

// The narrow integer patterns wrap around inside their type: for DFNT_INT8, i = 18 gives 129,
// which becomes -127; for DFNT_UINT8, i = 37 gives 262, which becomes 6.
double pattern_value(int32_t numberType, size_t i) {
    switch (numberType) {
    case DFNT_INT8: return (double)(int8_t)(i * 7 + 3);
    case DFNT_UCHAR8: case DFNT_CHAR8: case DFNT_UINT8: return (double)(uint8_t)(i * 7 + 3);
    case DFNT_INT16: return (double)(int16_t)(i * 31 - 1000);
    case DFNT_UINT16: return (double)(uint16_t)(i * 31 + 7);
    case DFNT_INT32: return (double)(int32_t)(i * 1001) - 50000.0;
    // Starts above the largest int32 value, 2147483647, so a reader that takes the type for signed
    // gets a visibly different number.
    case DFNT_UINT32: return (double)(uint32_t)(i * 1001 + 3000000000u);
    case DFNT_FLOAT32: return (double)(float)((double)i * 0.25 - 17.5);
    // The 1e-9 term is too small for a float to keep: value 1 is -2.874999999, so a detour through
    // single precision shows up in an exact comparison.
    case DFNT_FLOAT64: return (double)i * 0.125 + 1e-9 * (double)i - 3.0;
    default: return 0.0;
    }
}

std::vector<unsigned char> pattern_bytes(int32_t numberType, size_t count) {
    std::vector<unsigned char> out(count * (size_t)hdf_type_size(numberType));
    for (size_t i = 0; i < count; i++) {
        double v = pattern_value(numberType, i);
        // pattern_value has already reduced v to the range of the type, so these casts change
        // nothing and both functions agree on value i.
        switch (numberType) {
        case DFNT_INT8: put(out, i, (int8_t)v); break;
        case DFNT_UCHAR8: case DFNT_CHAR8: case DFNT_UINT8: put(out, i, (uint8_t)v); break;
        case DFNT_INT16: put(out, i, (int16_t)v); break;
        case DFNT_UINT16: put(out, i, (uint16_t)v); break;
        case DFNT_INT32: put(out, i, (int32_t)v); break;
        case DFNT_UINT32: put(out, i, (uint32_t)v); break;
        case DFNT_FLOAT32: put(out, i, (float)v); break;
        case DFNT_FLOAT64: put(out, i, v); break;
        default: break;
        }
    }
    return out;
}

// The count is the text length without a terminating zero.
HdfAttribute text_attribute(const std::string &name, const std::string &text) {
    return {name, DFNT_CHAR8, (int32_t)text.size(),
            std::vector<unsigned char>(text.begin(), text.end())};
}

void write_sds_file(const std::string &path, const std::vector<HdfDataSet> &sets,
                    const std::vector<HdfAttribute> &globals, bool create) {
    int32_t sd = SDstart(path.c_str(), create ? DFACC_CREATE : DFACC_RDWR);
    check(sd != FAIL, "SDstart " + path);
    for (const auto &a : globals)
        check(SDsetattr(sd, a.name.c_str(), a.numberType, a.count, a.bytes.data()) != FAIL,
              "global attribute " + a.name);
    for (const auto &set : sets) {
        // Only this copy gets SD_UNLIMITED; set.dims keeps the real extent for the value count and
        // the write. With dims {3,4} the set is created as {unlimited,4}, and writing edges {3,4}
        // then gives it three records.
        std::vector<int32_t> dims = set.dims;
        if (set.unlimited) dims[0] = SD_UNLIMITED;
        int32_t sds = SDcreate(sd, set.name.c_str(), set.numberType, (int32_t)dims.size(),
                               dims.data());
        check(sds != FAIL, "SDcreate " + set.name);
        for (size_t d = 0; d < set.dims.size(); d++) {
            int32_t dim = SDgetdimid(sds, (int32_t)d);
            // dimNames and dimScales may be shorter than the rank; dimensions past their end keep
            // the default name and get no scale. The name is set first so that the coordinate
            // variable made by SDsetdimscale carries it.
            if (d < set.dimNames.size() && !set.dimNames[d].empty())
                check(SDsetdimname(dim, set.dimNames[d].c_str()) != FAIL, "dimension name");
            if (d < set.dimScales.size() && !set.dimScales[d].empty())
                check(SDsetdimscale(dim, (int32_t)set.dimScales[d].size(), DFNT_FLOAT32,
                                    const_cast<float *>(set.dimScales[d].data())) != FAIL,
                      "dimension scale");
        }
        for (const auto &a : set.attributes)
            check(SDsetattr(sds, a.name.c_str(), a.numberType, a.count, a.bytes.data()) != FAIL,
                  "attribute " + a.name);
        const auto &cal = set.calibration;
        if (cal.set)
            check(SDsetcal(sds, cal.scale, cal.scaleError, cal.offset, cal.offsetError,
                           cal.numberType) != FAIL,
                  "SDsetcal " + set.name);
        // comp_info is a union holding one coder's parameters; the level matters to deflate, while
        // run length reads nothing from it.
        comp_info compression{};
        compression.deflate.level = 1;
        if (!set.chunk.empty()) {
            HDF_CHUNK_DEF chunk{};
            // The comp member of this union begins with the chunk lengths, so filling it serves
            // plain HDF_CHUNK as well. The bound keeps an overlong chunk list inside the fixed
            // array.
            for (size_t d = 0; d < set.chunk.size() && d < H4_MAX_VAR_DIMS; d++)
                chunk.comp.chunk_lengths[d] = set.chunk[d];
            chunk.comp.comp_type = set.compression;
            chunk.comp.cinfo = compression;
            // For a chunked set the compression travels in the chunk definition, so SDsetcompress
            // is left to unchunked sets. Either call has to precede SDwritedata, because it
            // decides how the values are stored.
            check(SDsetchunk(sds, chunk, set.compression ? HDF_CHUNK | HDF_COMP : HDF_CHUNK) != FAIL,
                  "SDsetchunk " + set.name);
        } else if (set.compression) {
            check(SDsetcompress(sds, (comp_coder_t)set.compression, &compression) != FAIL,
                  "SDsetcompress " + set.name);
        }
        // A dimension of 0 makes the count 0, and the write is then skipped.
        size_t count = 1;
        for (int32_t d : set.dims) count *= (size_t)d;
        if (set.writeValues && count > 0) {
            std::vector<unsigned char> values =
                set.values.empty() ? pattern_bytes(set.numberType, count) : set.values;
            // SDwritedata trusts the edges and would read past a short buffer. Surplus bytes are
            // allowed and ignored.
            check(values.size() >= count * (size_t)hdf_type_size(set.numberType),
                  "too few values for " + set.name);
            std::vector<int32_t> start(set.dims.size(), 0), edges = set.dims;
            check(SDwritedata(sds, start.data(), nullptr, edges.data(), values.data()) != FAIL,
                  "SDwritedata " + set.name);
        }
        SDendaccess(sds);
    }
    // SDend writes out the pending headers, so a failure here means the file is incomplete.
    check(SDend(sd) != FAIL, "SDend");
}

void append_raster8(const std::string &path, const HdfRaster8 &r) {
    auto name = writable(path);
    std::vector<unsigned char> pixels = r.pixels;
    if (pixels.empty()) {
        pixels.resize((size_t)r.width * r.height);
        // The pattern wraps at 256: pixel 19 is 248 and pixel 20 is 261, stored as 5.
        for (size_t i = 0; i < pixels.size(); i++) pixels[i] = (unsigned char)(i * 13 + 1);
    }
    // The library remembers the palette for the images that follow, so an image without one has to
    // reset it or it would inherit the palette of an earlier call.
    if (r.palette.empty()) {
        check(DFR8setpalette(nullptr) != FAIL, "DFR8setpalette none");
    } else {
        std::vector<unsigned char> palette = r.palette;
        check(DFR8setpalette(palette.data()) != FAIL, "DFR8setpalette");
    }
    check(DFR8addimage(name.data(), pixels.data(), r.width, r.height, 0) != FAIL,
          "DFR8addimage");
    if (!r.label.empty()) {
        auto label = writable(r.label);
        // DFR8lastref names the raster written last, so the label must be put before another 8-bit
        // raster is added.
        check(DFANputlabel(name.data(), DFTAG_RIG, DFR8lastref(), label.data()) != FAIL,
              "DFANputlabel");
    }
}

void append_raster24(const std::string &path, const HdfRaster24 &r) {
    auto name = writable(path);
    std::vector<unsigned char> rgb = r.rgb;
    if (rgb.empty()) {
        rgb.resize((size_t)r.width * r.height * 3);
        // Consecutive bytes differ, so the colours of a pixel do too: the first pixel is 5, 34,
        // 63.
        for (size_t i = 0; i < rgb.size(); i++) rgb[i] = (unsigned char)(i * 29 + 5);
    }
    // The interlace is library state used by the next DF24addimage, so it is set on each call to
    // match the r,g,b order of the buffer.
    check(DF24setil(DFIL_PIXEL) != FAIL, "DF24setil");
    check(DF24addimage(name.data(), rgb.data(), r.width, r.height) != FAIL, "DF24addimage");
    if (!r.label.empty()) {
        auto label = writable(r.label);
        check(DFANputlabel(name.data(), DFTAG_RIG, DF24lastref(), label.data()) != FAIL,
              "DFANputlabel");
    }
}

// A missing file is created, an existing one extended. The fields must be defined and then
// selected with VSsetfields before records can be written.
int32_t append_vdata(const std::string &path, const HdfVdata &t) {
    int32_t file = Hopen(path.c_str(), exists(path) ? DFACC_RDWR : DFACC_CREATE, 0);
    check(file != FAIL, "Hopen " + path);
    check(Vstart(file) != FAIL, "Vstart");
    char mode[] = "w";
    // Reference -1 asks for a new table instead of opening an existing one.
    int32_t vs = VSattach(file, -1, mode);
    check(vs != FAIL, "VSattach");
    VSsetname(vs, t.name.c_str());
    if (!t.className.empty()) VSsetclass(vs, t.className.c_str());
    std::string list;
    size_t recordSize = 0;
    for (const auto &f : t.fields) {
        check(VSfdefine(vs, f.name.c_str(), f.numberType, f.order) != FAIL, "VSfdefine");
        list += (list.empty() ? "" : ",") + f.name;
        // A field takes its type size times its order: an int16 of order 3 and a float32 make
        // records of 6 + 4 = 10 bytes.
        recordSize += (size_t)hdf_type_size(f.numberType) * f.order;
    }
    check(VSsetfields(vs, list.c_str()) != FAIL, "VSsetfields");
    std::vector<unsigned char> values = t.values;
    if (values.empty()) {
        // Each field gets its own pattern, records in turn.
        values.resize(recordSize * t.records);
        size_t offset = 0;
        for (const auto &f : t.fields) {
            size_t size = (size_t)hdf_type_size(f.numberType) * f.order;
            // The pattern index runs through the components of a record and on into the next
            // record, so component c of record r holds pattern value r * order + c.
            auto column = pattern_bytes(f.numberType, (size_t)t.records * f.order);
            // Spreads the contiguous column over the interlaced records. With 10-byte records and
            // a float32 at offset 6, record 2 goes from column byte 8 to byte 26.
            for (int32_t r = 0; r < t.records; r++)
                std::memcpy(values.data() + r * recordSize + offset, column.data() + r * size,
                            size);
            offset += size;
        }
    }
    // VSwrite returns the number of records written, so a partial write fails as well. An empty
    // table skips the call.
    if (t.records > 0)
        check(VSwrite(vs, values.data(), t.records, FULL_INTERLACE) == t.records, "VSwrite");
    if (!t.attributeName.empty()) {
        int32_t one = 1;
        check(VSsetattr(vs, _HDF_VDATA, t.attributeName.c_str(), DFNT_INT32, 1, &one) != FAIL,
              "VSsetattr");
    }
    // The reference has to be asked for while the table is still attached. After that the handles
    // are closed from the inside out: table, Vdata interface, file.
    int32_t ref = VSQueryref(vs);
    VSdetach(vs);
    Vend(file);
    Hclose(file);
    return ref;
}

// Folds the index in row-major order, last dimension fastest: in dims {3,4}, index {1,2} gives 1 *
// 4 + 2 = 6 values from the start. The index needs an entry for each dimension and is not checked
// against the extents.
const unsigned char *HdfArray::at(const std::vector<int32_t> &index) const {
    size_t offset = 0;
    for (size_t d = 0; d < dims.size(); d++) offset = offset * dims[d] + index[d];
    return bytes.data() + offset * valueSize();
}

HdfArray read_sds(const std::string &path, const std::string &name) {
    int32_t sd = SDstart(path.c_str(), DFACC_READ);
    check(sd != FAIL, "SDstart " + path);
    int32_t index = SDnametoindex(sd, name.c_str());
    check(index != FAIL, "no data set " + name);
    int32_t sds = SDselect(sd, index);
    char n[H4_MAX_NC_NAME + 1];
    int32_t rank = 0, dims[H4_MAX_VAR_DIMS], type = 0, attrs = 0;
    check(SDgetinfo(sds, n, &rank, dims, &type, &attrs) != FAIL, "SDgetinfo");
    HdfArray a;
    a.numberType = type;
    a.dims.assign(dims, dims + rank);
    size_t count = 1;
    // A data set without dimensions of size 0 is read in one call from the origin, with its own
    // extents as edges; an empty one returns its shape and no bytes.
    for (int32_t d = 0; d < rank; d++) count *= (size_t)dims[d];
    a.bytes.resize(count * (size_t)hdf_type_size(type));
    std::vector<int32_t> start(rank, 0);
    if (count) check(SDreaddata(sds, start.data(), nullptr, dims, a.bytes.data()) != FAIL,
                     "SDreaddata");
    SDendaccess(sds);
    SDend(sd);
    return a;
}

void replace_element(const std::string &file, uint16_t tag, uint16_t ref,
                     const std::vector<unsigned char> &bytes) {
    const int32_t f = Hopen(file.c_str(), DFACC_RDWR, 0);
    if (f == -1) throw std::runtime_error("cannot open " + file);
    // The old descriptor is deleted first, so the new element may have another length. If the
    // deletion fails, nothing is put.
    const bool done = Hdeldd(f, tag, ref) != -1 &&
                      Hputelement(f, tag, ref, const_cast<unsigned char *>(bytes.data()),
                                  (int32_t)bytes.size()) != -1;
    // Hclose stands first in the condition so that the file is closed even when the replacement
    // failed.
    if (Hclose(f) == -1 || !done) throw std::runtime_error("cannot replace an element of " + file);
}

// 0 can stand for none because it is the wildcard, not the reference of an element. A file that
// cannot be opened gives 0 too.
uint16_t first_ref(const std::string &file, uint16_t tag) {
    const int32_t h = Hopen(file.c_str(), DFACC_READ, 0);
    if (h == -1) return 0;
    uint16 ref = 0;
    const int32_t access = Hstartread(h, tag, DFREF_WILDCARD);
    if (access != -1) {
        Hinquire(access, nullptr, nullptr, &ref, nullptr, nullptr, nullptr, nullptr, nullptr);
        Hendaccess(access);
    }
    Hclose(h);
    return ref;
}

}  // namespace gryvane_test
