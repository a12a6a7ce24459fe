// Small HDF4 files written by the tests with the HDF4 library itself: data sets of any
// number type and shape with attributes and dimension scales, 8-bit and 24-bit rasters
// with palettes and labels, and Vdata tables. Every writer throws std::runtime_error when
// the library refuses, so a broken fixture fails its test at once.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace gryvane_test {

// Native bytes of a vector of values.
template <typename T>
std::vector<unsigned char> bytes_of(const std::vector<T> &values) {
    std::vector<unsigned char> b(values.size() * sizeof(T));
    if (!b.empty()) std::memcpy(b.data(), values.data(), b.size());
    return b;
}

// n values counting up by one from `first`, as fixture data.
template <typename T>
std::vector<T> ramp(size_t n, T first = 0) {
    std::vector<T> v(n);
    for (size_t i = 0; i < n; i++) v[i] = (T)(first + (T)i);
    return v;
}

// Bytes of one value of an HDF number type (3 and 4 characters: 1).
int32_t hdf_type_size(int32_t numberType);

// Deterministic values for a fixture: value i is distinct from its neighbours and fits
// the type; pattern_value gives it as a double for checks.
double pattern_value(int32_t numberType, size_t i);
std::vector<unsigned char> pattern_bytes(int32_t numberType, size_t count);

struct HdfAttribute {
    std::string name;
    int32_t numberType;
    int32_t count;
    std::vector<unsigned char> bytes;
};
HdfAttribute text_attribute(const std::string &name, const std::string &text);
template <typename T>
HdfAttribute number_attribute(const std::string &name, int32_t numberType,
                              const std::vector<T> &values) {
    return {name, numberType, (int32_t)values.size(), bytes_of(values)};
}

struct HdfDataSet {
    std::string name;
    int32_t numberType = 22;          // DFNT_INT16
    std::vector<int32_t> dims;        // file order; dims[0] is the slowest
    bool unlimited = false;           // dimension 0 is unlimited
    bool writeValues = true;          // false leaves the data set without values
    std::vector<unsigned char> values;  // native bytes; empty: pattern_bytes
    std::vector<HdfAttribute> attributes;
    // Per dimension: a name ("" keeps the default) and float32 scale values (empty: none).
    // A named dimension with a scale becomes a coordinate variable.
    std::vector<std::string> dimNames;
    std::vector<std::vector<float>> dimScales;
    // Storage: a compression code (COMP_CODE_*, with deflate level 1 and run length taking
    // no parameter; 0: none) and chunk lengths per dimension (empty: not chunked).
    int32_t compression = 0;
    std::vector<int32_t> chunk;
    // HDF calibration record (SDsetcal), written when `set`.
    struct Calibration {
        bool set = false;
        double scale = 1, scaleError = 0, offset = 0, offsetError = 0;
        int32_t numberType = 22;
    } calibration;
};

inline HdfDataSet data_set(const std::string &name, int32_t numberType,
                           const std::vector<int32_t> &dims) {
    HdfDataSet s;
    s.name = name;
    s.numberType = numberType;
    s.dims = dims;
    return s;
}

// Writes the data sets (and global attributes) with the SD interface; `create` starts a
// new file, otherwise they are added to an existing one.
void write_sds_file(const std::string &path, const std::vector<HdfDataSet> &sets,
                    const std::vector<HdfAttribute> &globals = {}, bool create = true);

struct HdfRaster8 {
    int32_t width = 0, height = 0;
    std::vector<unsigned char> pixels;   // width x height, row by row; empty: pattern
    std::vector<unsigned char> palette;  // 768 bytes r,g,b; empty: no palette
    std::string label;                   // empty: no label
};
// Appends 8-bit rasters (the file is created when missing).
void append_raster8(const std::string &path, const HdfRaster8 &raster);

struct HdfRaster24 {
    int32_t width = 0, height = 0;
    std::vector<unsigned char> rgb;  // width x height x 3, pixel-interleaved; empty: pattern
    std::string label;
};
void append_raster24(const std::string &path, const HdfRaster24 &raster);

struct HdfVdataField {
    std::string name;
    int32_t numberType;
    int32_t order = 1;
};
struct HdfVdata {
    std::string name;
    std::string className;
    std::vector<HdfVdataField> fields;
    int32_t records = 0;
    std::vector<unsigned char> values;  // packed records, fields in turn; empty: pattern
    // Also attach a Vdata attribute, which the library stores as an attribute table.
    std::string attributeName;
};
inline HdfVdata vdata_table(const std::string &name, const std::string &className,
                            const std::vector<HdfVdataField> &fields, int32_t records) {
    HdfVdata t;
    t.name = name;
    t.className = className;
    t.fields = fields;
    t.records = records;
    return t;
}

// Appends a Vdata table and returns its reference number.
int32_t append_vdata(const std::string &path, const HdfVdata &table);

// Naive reference read of a whole data set, by name.
struct HdfArray {
    int32_t numberType = 0;
    std::vector<int32_t> dims;
    std::vector<unsigned char> bytes;
    int32_t valueSize() const { return hdf_type_size(numberType); }
    // Bytes of the value at the given full index.
    const unsigned char *at(const std::vector<int32_t> &index) const;
};
HdfArray read_sds(const std::string &path, const std::string &name);

// Replaces element (tag, ref) of the file by `bytes` (a damaged element); throws when the
// file cannot be changed.
void replace_element(const std::string &file, uint16_t tag, uint16_t ref,
                     const std::vector<unsigned char> &bytes);
// Reference of the first element with `tag` in the file, 0 when none.
uint16_t first_ref(const std::string &file, uint16_t tag);

}  // namespace gryvane_test
