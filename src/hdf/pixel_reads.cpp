// Per-pixel records of every data set of the open file and the readers of one pixel.
#include "hdf/hdf.h"

#include <hdf/mfhdf.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "hdf/number_types.h"
#include "app/display_records.h"
#include "app/geometry_records.h"
// Builds a table of records for the data sets of a file and reads the values that one pixel has in
// such a data set. BUILD_GLOBAL_PIXEL fills GLOBAL and GLOBAL_PRINT afresh for a file. The
// direct_load_data functions each check the position for one shape of data set and pass their
// start positions to read_elements, which replaces the caller's value array. A record owns its
// texts and arrays, and clear_global releases them with free, so they must come from the malloc
// family. redraw_data uses none of this state and lines up the columns of a text.
SdsPixelRecord **GLOBAL = nullptr;
int *GLOBAL_PRINT = nullptr;

namespace {

// Fill value handed to layer_array when the attributes of a data set yield no _FillValue, so that
// fill_values does not depend on the attribute being there.
constexpr float kNoFill = 8421.0f;

// Sets the pointer to null after the free, so releasing the same field twice does no harm. The
// readers rely on this: they release the value array themselves and read_elements does so again.
template <typename T>
void release(T *&p) {
    free(p);
    p = nullptr;
}

// Closes the table with a record labelled "*" and a null pointer, so GLOBAL needs two entries from
// index at onward. If malloc fails, the zeroed entry at that index still ends the table, only
// without the "*" record.
void append_end_record(int at) {
    SdsPixelRecord *end = static_cast<SdsPixelRecord *>(malloc(sizeof(SdsPixelRecord)));
    if (!end) return;
    init_global(end);
    end->label = strdup("*");
    GLOBAL[at] = end;
    GLOBAL[at + 1] = nullptr;
}

// A null text counts as not containing the word, so callers can pass a name or label that was
// never set.
bool contains_nocase(const char *text, const char *word) {
    return text && strcasestr(text, word) != nullptr;
}

// Converts `count` values read from the file into the record's float (or double) array.
float *convert_values(const void *raw, long count, int32_t numberType) {
    // Doubles keep their full width and only the pointer type is changed. Whoever uses the array
    // must look at the number type first and cast back to double for FLOAT64; indexing it as float
    // would give halves of doubles.
    if (numberType == hdf_nt::FLOAT64) {
        double *out = static_cast<double *>(malloc(sizeof(double) * size_t(count)));
        if (out) memcpy(out, raw, sizeof(double) * size_t(count));
        return reinterpret_cast<float *>(out);
    }
    float *out = static_cast<float *>(malloc(sizeof(float) * size_t(count)));
    if (!out) return nullptr;
    // A float holds whole numbers exactly only up to 16777216, so larger 32-bit integers can be
    // rounded: 16777217 is stored as 16777216.
    for (long i = 0; i < count; ++i) {
        switch (numberType) {
            case hdf_nt::FLOAT32: out[i] = static_cast<const float *>(raw)[i]; break;
            case hdf_nt::INT8:
            case hdf_nt::UINT8: out[i] = static_cast<const uint8_t *>(raw)[i]; break;
            case hdf_nt::INT16: out[i] = static_cast<const int16_t *>(raw)[i]; break;
            case hdf_nt::UINT16: out[i] = static_cast<const uint16_t *>(raw)[i]; break;
            case hdf_nt::INT32:
            case hdf_nt::UINT32: out[i] = float(static_cast<const int32_t *>(raw)[i]); break;
        }
    }
    return out;
}

// Reads the elements at the given starts one at a time (or a block when `edges` is given
// once) and stores them converted in `values`.
void read_elements(int32_t sds, int32_t numberType, int32_t valueSize,
                   std::vector<std::vector<int32>> &starts, const int32 *edges, long perRead,
                   float **values) {
    // The old array goes first, so a type that is not drawn or a failed read leaves null and never
    // the values of an earlier pixel.
    release(*values);
    if (!hdf_nt::is_drawn_type(numberType) || valueSize < 1) return;
    // perRead must equal the product of the edges, since it sets both the size of the buffer and
    // the distance between blocks. Three starts with perRead 1 and 2-byte values fill bytes 0, 2
    // and 4.
    long count = long(starts.size()) * perRead;
    std::vector<unsigned char> raw(size_t(count > 0 ? count : 1) * size_t(valueSize));
    // The null stride makes SDreaddata take neighbouring elements. One failed read drops the whole
    // result, because *values is set only after the loop.
    for (size_t i = 0; i < starts.size(); ++i) {
        if (SDreaddata(sds, starts[i].data(), nullptr, const_cast<int32 *>(edges),
                       raw.data() + i * size_t(perRead) * size_t(valueSize)) == FAIL)
            return;
    }
    *values = convert_values(raw.data(), count, numberType);
}

}  // namespace

// Must run on each freshly allocated record before it is filled: clear_global frees every pointer
// field, and only a zeroed field can be freed without having been set.
void init_global(SdsPixelRecord *record) { memset(record, 0, sizeof *record); }

// Walks up to the null pointer, so the "*" end record is freed too. GLOBAL becomes null
// afterwards, and a second call does nothing.
void clear_global() {
    if (GLOBAL) {
        for (int i = 0; GLOBAL[i]; ++i) {
            SdsPixelRecord *r = GLOBAL[i];
            release(r->values);
            release(r->label);
            release(r->name);
            release(r->units);
            release(r->radiance_units);
            release(r->radiance_scales);
            release(r->radiance_offsets);
            release(r->reflectance_units);
            release(r->reflectance_scales);
            release(r->reflectance_offsets);
            release(r->scales);
            release(r->offsets);
            release(r->band_names);
            release(r->fill_values);
            free(r);
        }
    }
    release(GLOBAL);
}

void CLEAR_GLOBAL_PIXEL() {
    clear_global();
    release(GLOBAL_PRINT);
}

// Returns 1 when the data set looks like quality flags. "SPECIFIED" in the name or label is tested
// first and overrules the rest, so "Unspecified Quality" gives 0. QA counts only after a blank or
// underscore: "Band_QA" gives 1, while "QA_Flags" alone does not. Units that begin with "bit
// field" also give 1.
int get_quality(const char *name, const char *units, const char *label) {
    if (contains_nocase(name, "SPECIFIED") || contains_nocase(label, "SPECIFIED")) return 0;
    for (const char *text : {name, label})
        if (contains_nocase(text, "QUALITY") || contains_nocase(text, " QA") ||
            contains_nocase(text, "_QA"))
            return 1;
    if (units && strncasecmp(units, "bit field", 9) == 0) return 1;
    return 0;
}

void load_anciliary_for_pixel(int32_t sds, int32_t attribute_count, int32_t,
                              SdsPixelRecord *record) {
    size_t size = 64000;
    char *text = static_cast<char *>(malloc(size));
    if (!text) return;
    text[0] = '\0';
    // The call gets the addresses of the buffer and its size, so text must be read again from the
    // variable afterwards; the free at the end releases whatever it points to by then.
    gryvane::append_attributes(sds, attribute_count, 2, &text, &size);
    // A data set without layers still gets one set of coefficients, so the arrays have at least
    // one entry.
    int n = record->layer_count < 1 ? 1 : record->layer_count;
    get_char_from_ancil(text, "long_name", &record->label);
    gryvane::CoefficientTargets targets{&record->units,
                                        &record->radiance_units,
                                        &record->radiance_scales,
                                        &record->radiance_offsets,
                                        &record->reflectance_units,
                                        &record->reflectance_scales,
                                        &record->reflectance_offsets,
                                        &record->scales,
                                        &record->offsets};
    record->attribute_type = gryvane::read_coefficient_attributes(text, n, targets);
    get_char_from_ancil(text, "band_names", &record->band_names);
    float *fill = nullptr;
    get_float_from_ancil(text, "_FillValue", &fill, n);
    release(record->fill_values);
    record->fill_values = fill ? fill : gryvane::layer_array(n, kNoFill);
    // A scale above 1 with offset 0 is taken as a divisor and turned into a factor: 10000 becomes
    // 0.0001. Scales with another offset, and those of 1 or less, stay as they were read.
    if (record->scales && record->offsets) {
        for (int k = 0; k < n; ++k)
            if (record->scales[k] > 1.0f && record->offsets[k] == 0.0f)
                record->scales[k] = 1.0f / record->scales[k];
    }
    free(text);
}

// Returns 1 when all data sets were described, 0 when the walk stopped early with the records made
// so far kept, and -1 when the file could not be opened or memory ran out; after -1 both tables
// are null.
int BUILD_GLOBAL_PIXEL(const char *file) {
    CLEAR_GLOBAL_PIXEL();
    int32_t sd = SDSTART(file, 1);
    int32 datasets = 0, globals = 0;
    if (sd == -1 || SDfileinfo(sd, &datasets, &globals) == FAIL) return -1;
    if (datasets < 0) datasets = 0;
    // Two entries more than there are data sets leave room for the "*" record and the closing
    // null, even when every data set gets a record.
    GLOBAL = static_cast<SdsPixelRecord **>(calloc(size_t(datasets) + 2, sizeof *GLOBAL));
    GLOBAL_PRINT = static_cast<int *>(calloc(size_t(datasets) + 1, sizeof *GLOBAL_PRINT));
    if (!GLOBAL || !GLOBAL_PRINT) {
        CLEAR_GLOBAL_PIXEL();
        return -1;
    }
    for (int32 i = 0; i < datasets; ++i) GLOBAL_PRINT[i] = i;
    GLOBAL_PRINT[datasets] = -1;
    PIXEL_LABEL_WIDTH = 0;
    const bool ceres = is_CERESFORMAT() != 0;
    int records = 0;
    int result = 1;
    for (int32 i = 0; i < datasets; ++i) {
        int32_t sds = SDselect(sd, i);
        char name[H4_MAX_NC_NAME + 1] = "";
        int32 rank = 0, numberType = 0, attributes = 0;
        int32 dims[H4_MAX_VAR_DIMS] = {0};
        // A data set that cannot be described ends the walk. The tables are still closed below, so
        // the earlier records can be used.
        if (sds == -1 || SDgetinfo(sds, name, &rank, dims, &numberType, &attributes) == FAIL) {
            if (sds != -1) SDendaccess(sds);
            result = 0;
            break;
        }
        // Data sets of rank 1 or less are skipped except in CERES files. Record numbers can
        // therefore differ from data-set numbers: if set 0 has rank 1 and set 1 has rank 2,
        // GLOBAL[0] has sds_index 1.
        if (ceres || rank > 1) {
            SdsPixelRecord *r = static_cast<SdsPixelRecord *>(malloc(sizeof(SdsPixelRecord)));
            if (!r) {
                SDendaccess(sds);
                result = 0;
                break;
            }
            init_global(r);
            r->sds_index = int16_t(i);
            r->rank = int16_t(rank);
            get_slice_index_position(i, rank, dims, &r->layer_count, &r->layer_dim,
                                     &r->width_dim, &r->height_dim);
            r->number_type = int16_t(numberType);
            int32_t valueSize = 0;
            // Only the size lookup treats CHAR8 as UINT8. number_type keeps CHAR8, for which
            // read_elements returns no values.
            getimagedeep(&valueSize, numberType == hdf_nt::CHAR8 ? hdf_nt::UINT8 : numberType);
            r->value_size = int16_t(valueSize);
            r->name = strdup(name);
            load_anciliary_for_pixel(sds, attributes, numberType, r);
            // Without a long_name the data set's own name is the label. Only such names, and only
            // up to rank 2, widen PIXEL_LABEL_WIDTH.
            if (!r->label) {
                r->label = strdup(name);
                int width = int(strlen(name));
                if (rank <= 2 && width > PIXEL_LABEL_WIDTH) PIXEL_LABEL_WIDTH = width;
            }
            r->is_quality = int16_t(get_quality(r->name, r->units, r->label));
            GLOBAL[records++] = r;
        }
        SDendaccess(sds);
    }
    append_end_record(records);
    // Shortens the print list to the records really made: three data sets with two records turn 0,
    // 1, 2, -1 into 0, 1, -1, -1.
    GLOBAL_PRINT[records] = -1;
    SDEND(sd);
    return result;
}

// Reads one value of a data set of rank 1, where row is the only index and the column is ignored.
void direct_load_data0(int32_t sds, int32_t number_type, int32_t value_size, int row, int,
                       const int32_t *dims, float **values) {
    release(*values);
    if (row < 0 || row >= dims[0]) return;
    std::vector<std::vector<int32>> starts{{int32(row)}};
    int32 edges[1] = {1};
    read_elements(sds, number_type, value_size, starts, edges, 1, values);
}

void direct_load_data1(int32_t sds, int32_t number_type, int32_t value_size, int row,
                       int column, const int32_t *dims, float **values) {
    release(*values);
    if (row < 0 || row >= dims[0]) return;
    // In CERES files the second dimension is read whole and column is not used: with dims 500 by
    // 8, row 3 gives 8 values.
    if (is_CERESFORMAT()) {
        std::vector<std::vector<int32>> starts{{int32(row), 0}};
        int32 edges[2] = {1, dims[1]};
        read_elements(sds, number_type, value_size, starts, edges, dims[1], values);
        return;
    }
    if (column < 0 || column >= dims[1]) return;
    std::vector<std::vector<int32>> starts{{int32(row), int32(column)}};
    int32 edges[2] = {1, 1};
    read_elements(sds, number_type, value_size, starts, edges, 1, values);
}

void direct_load_data3(int32_t sds, int32_t number_type, int32_t value_size, int row,
                       int column, const int32_t *dims, int layer_dim, int width_dim,
                       int height_dim, float **values) {
    release(*values);
    auto valid = [](int d) { return d >= 0 && d < 3; };
    if (!valid(layer_dim) || !valid(width_dim) || !valid(height_dim)) return;
    if (row < 0 || column < 0 || row >= dims[height_dim] || column >= dims[width_dim]) return;
    std::vector<std::vector<int32>> starts;
    // One start per layer, with the dimensions placed by their indexes. With layer, height and
    // width at 0, 1 and 2, row 5 and column 9 give the starts (0,5,9), (1,5,9) and so on, so
    // values[l] belongs to layer l.
    for (int32 l = 0; l < dims[layer_dim]; ++l) {
        std::vector<int32> s(3, 0);
        s[size_t(height_dim)] = row;
        s[size_t(width_dim)] = column;
        s[size_t(layer_dim)] = l;
        starts.push_back(s);
    }
    int32 edges[3] = {1, 1, 1};
    read_elements(sds, number_type, value_size, starts, edges, 1, values);
}

void direct_load_data4(int32_t sds, int32_t number_type, int32_t value_size, int row,
                       int column, const int32_t *dims, int rank, int width_dim,
                       int height_dim, int16_t *layer_count, int16_t *layer_dim,
                       float **values) {
    release(*values);
    if (rank != 4 || width_dim < 0 || width_dim >= 4 || height_dim < 0 || height_dim >= 4)
        return;
    // The two dimensions that are neither width nor height are walked as layers, the lower index
    // outside. With height 2 and width 3, outer is 0 and inner is 1.
    int outer = -1, inner = -1;
    for (int d = 0; d < 4; ++d) {
        if (d == width_dim || d == height_dim) continue;
        if (outer < 0) outer = d;
        inner = d;
    }
    if (outer < 0 || outer == inner) return;
    if (row < 0 || column < 0 || row >= dims[height_dim] || column >= dims[width_dim]) return;
    std::vector<std::vector<int32>> starts;
    // The inner index runs fastest, so a value stands at o * dims[inner] + i: with 2 by 5 layers,
    // o = 1 and i = 2 give entry 7.
    for (int32 o = 0; o < dims[outer]; ++o) {
        for (int32 i = 0; i < dims[inner]; ++i) {
            std::vector<int32> s(4, 0);
            s[size_t(height_dim)] = row;
            s[size_t(width_dim)] = column;
            s[size_t(outer)] = o;
            s[size_t(inner)] = i;
            starts.push_back(s);
        }
    }
    int32 edges[4] = {1, 1, 1, 1};
    read_elements(sds, number_type, value_size, starts, edges, 1, values);
    // The counts change only after a successful read. layer_dim receives the length of the inner
    // dimension here, not a dimension index as in direct_load_data3: 2 by 5 layers give
    // layer_count 10 and layer_dim 5.
    if (*values) {
        *layer_count = int16_t(dims[outer] * dims[inner]);
        *layer_dim = int16_t(dims[inner]);
    }
}

// Replaces *text, which must be a malloc block, by a copy in which the separators of all lines
// stand below each other. Leading newlines are kept, and a text of nothing else is left alone.
void redraw_data(char **text, char separator) {
    if (!text || !*text) return;
    const std::string in(*text);
    size_t pos = 0;
    std::string out;
    while (pos < in.size() && in[pos] == '\n') out += in[pos++];
    // Split the rest into lines (the newline kept apart).
    std::vector<std::string> lines;
    std::vector<bool> ended;
    for (size_t start = pos; start < in.size();) {
        size_t nl = in.find('\n', start);
        if (nl == std::string::npos) {
            lines.push_back(in.substr(start));
            ended.push_back(false);
            break;
        }
        lines.push_back(in.substr(start, nl - start));
        ended.push_back(true);
        start = nl + 1;
    }
    if (lines.empty()) return;
    size_t columns = 1;
    for (char c : lines[0])
        if (c == separator) ++columns;
    // The first line sets the number of columns. Further separators in a longer line share the
    // last slot, which keeps the index inside target.
    auto slot = [&](size_t k) { return k < columns - 1 ? k : columns - 1; };
    std::vector<size_t> target(columns, 0);
    // The target of a slot is the rightmost position its separator has in any input line.
    for (const std::string &line : lines) {
        size_t k = 0;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] != separator) continue;
            size_t s = slot(k++);
            if (i > target[s]) target[s] = i;
        }
    }
    for (size_t l = 0; l < lines.size(); ++l) {
        std::string result;
        size_t k = 0;
        for (char c : lines[l]) {
            if (c != separator) {
                result += c;
                continue;
            }
            size_t want = target[slot(k++)];
            size_t word = result.find_last_of(' ');
            word = word == std::string::npos ? 0 : word + 1;
            // Blanks go in front of the last word, which aligns fields to the right: "ab:" and
            // "abcd:" have target 4, so the first becomes "  ab:".
            if (want > result.size()) {
                result.insert(word, want - result.size(), ' ');
            } else if (want < result.size()) {
                // Only blanks are dropped, and one stays between two fields.
                size_t blanks = 0;
                while (blanks < word && result[word - 1 - blanks] == ' ') ++blanks;
                size_t spare = blanks == word ? blanks : (blanks > 0 ? blanks - 1 : 0);
                // Padding of earlier fields can push a line past its target. For "a:    12" with
                // target 6, two of the four blanks are dropped; if too few can be spared, the line
                // stays too long and no text is lost.
                size_t drop = result.size() - want;
                if (drop > spare) drop = spare;
                result.erase(word - drop, drop);
            }
            result += c;
        }
        out += result;
        if (ended[l]) out += '\n';
    }
    char *copy = strdup(out.c_str());
    // When the copy fails, the caller keeps the old text.
    if (!copy) return;
    free(*text);
    *text = copy;
}
