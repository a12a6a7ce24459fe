// Vdata access: every field of every data table is one content-list entry, listed,
// described, shown as an image, read as an array or a curve, and read for pixel dumps.
#include <hdf/mfhdf.h>

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "hdf/hdf.h"
#include "hdf/hdf_text.h"
#include "hdf/read_memory.h"

namespace {

// Limit for thinning a curve: the step between kept values is raised until length / step, rounded
// down, is no more than this. 1,200,000 values give step 3 and 400,000 points; because of the
// rounding, 1,000,001 values at step 2 give 500,001 points, one above the limit.
constexpr int32_t CURVE_POINTS = 500000;

// One open file with its Vdata interface started.
class VdataFile {
public:
    explicit VdataFile(const char *path) {
        std::vector<char> name(path, path + std::strlen(path) + 1);
        id_ = Hopen(name.data(), DFACC_READ, 0);
        // A failed Vstart closes the file at once, so an id_ other than FAIL means that both calls
        // succeeded and close() has both to undo.
        if (id_ != FAIL && Vstart(id_) == FAIL) {
            Hclose(id_);
            id_ = FAIL;
        }
    }
    // Tables attached to this file must be detached before this runs. The functions below declare
    // their Table after the VdataFile, and locals are destroyed in reverse order.
    ~VdataFile() { close(); }
    VdataFile(const VdataFile &) = delete;
    VdataFile &operator=(const VdataFile &) = delete;
    bool ok() const { return id_ != FAIL; }
    int32_t id() const { return id_; }
    // Vend needs the file still open, so it goes before Hclose. Resetting id_ keeps a second call,
    // such as the destructor's after an explicit close, from closing again.
    void close() {
        if (id_ == FAIL) return;
        Vend(id_);
        Hclose(id_);
        id_ = FAIL;
    }

private:
    int32_t id_ = FAIL;
};

// The library copies the names of a table header by the lengths written in it, into
// blocks of its own that it may leave unterminated and into fixed name buffers: a header
// whose names run beyond the longest allowed name or beyond the header is not attached.
bool header_is_sound(int32_t file, int32_t ref) {
    int32_t length = Hlength(file, DFTAG_VH, (uint16)ref);
    // The shortest header that can be parsed has 10 bytes: the 8 skipped below and the 2-byte
    // field count.
    if (length < 10) return false;
    std::vector<uint8> h((size_t)length);
    if (Hgetelement(file, DFTAG_VH, (uint16)ref, h.data()) != length) return false;
    size_t at = 8;  // interlace (2), records (4), record size (2)
    auto next16 = [&](size_t *value) {
        // Numbers are stored high byte first: bytes 1 and 2 give 258. The jump over the field
        // arrays moves `at` without a check of its own, so a position beyond the header is caught
        // here, at the next read.
        if (at + 2 > h.size()) return false;
        *value = (size_t)h[at] << 8 | h[at + 1];
        at += 2;
        return true;
    };
    // For a table with the single field "lat", the count is at bytes 8-9, the four 16-bit arrays
    // at 10-17, the name's length at 18-19 and its text at 20-22; the length of the table name
    // follows at 23.
    size_t fields = 0;
    if (!next16(&fields) || fields > VSFIELDMAX) return false;
    at += 8 * fields;  // types, sizes, offsets and orders
    auto name = [&](size_t longest) {
        size_t n = 0;
        if (!next16(&n) || n > longest || at + n > h.size()) return false;
        at += n;
        return true;
    };
    for (size_t f = 0; f < fields; f++)
        if (!name(FIELDNAMELENMAX)) return false;
    return name(VSNAMELENMAX) && name(VSNAMELENMAX);  // table name and class
}

// A table attached for reading; detached when it goes out of scope.
class Table {
public:
    Table(int32_t file, int32_t ref) {
        char mode[] = "r";
        // The header check has to come before VSattach, which parses that same header. Whatever
        // fails here leaves id_ at FAIL, so callers test ok() before they use id().
        if (file != FAIL && ref > 0 && header_is_sound(file, ref))
            id_ = VSattach(file, ref, mode);
    }
    ~Table() {
        if (id_ != FAIL) VSdetach(id_);
    }
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;
    bool ok() const { return id_ != FAIL; }
    int32_t id() const { return id_; }

private:
    int32_t id_ = FAIL;
};

// Attribute tables and the SD interface's own bookkeeping tables (dimension values and,
// in files from newer libraries, one table per variable) hold no user data.
bool is_data_table(int32_t vs) {
    if (VSisattr(vs)) return false;
    char cls[VSNAMELENMAX + 1] = "";
    // A class that cannot be read counts as empty, and the table is then kept as a data table.
    if (VSgetclass(vs, cls) == FAIL) cls[0] = '\0';
    cls[VSNAMELENMAX] = '\0';
    // Only the first six letters are compared, in either case, so that "DimVal0.0" and "DimVal0.1"
    // both match.
    return strncasecmp(cls, "DimVal", 6) != 0 && std::strcmp(cls, _HDF_SDSVAR) != 0 &&
           std::strcmp(cls, _HDF_CRDVAR) != 0;
}

std::string table_name(int32_t vs) {
    char name[VSNAMELENMAX + 1] = "";
    // A table whose name cannot be read is listed with an empty one rather than skipped.
    if (VSgetname(vs, name) == FAIL) name[0] = '\0';
    name[VSNAMELENMAX] = '\0';
    return name;
}

// Never read past the longest name the library writes.
std::string field_name(int32_t vs, int32_t f) {
    const char *n = VFfieldname(vs, f);
    return n ? std::string(n, strnlen(n, FIELDNAMELENMAX)) : std::string();
}

// Calls `visit(vs, ref)` for every data table of the file in VSgetid order.
template <typename Visit>
void for_each_data_table(int32_t file, Visit visit) {
    // -1 asks VSgetid for the first table; after that each reference leads to the next one until
    // FAIL.
    int32_t ref = -1;
    while ((ref = VSgetid(file, ref)) != FAIL) {
        // The table is attached for one pass of the loop only, so `visit` must not keep `vs` after
        // it returns; the reference stays usable for attaching it again. A skipped table does not
        // stop the walk, because `ref` has already moved on.
        Table table(file, ref);
        if (!table.ok() || !is_data_table(table.id())) continue;
        visit(table.id(), ref);
    }
}

// What one field holds: the values read, record after record.
struct FieldValues {
    int32_t numberType = 0;
    // Bytes of one value, not of a whole record: a record takes valueSize * order bytes.
    int32_t valueSize = 0;
    // Values per record: 1 for a plain field, more for an array field.
    int32_t order = 0;
    int32_t records = 0;
    std::string name;
};

// Chooses the field of a table for reading and describes it; false when the table has
// no such field.
bool select_field(int32_t vs, int32_t number, const char *fieldName, FieldValues *out) {
    int32_t nfields = VFnfields(vs);
    if (nfields < 1) return false;
    int32_t f = number;
    // With a single field there is nothing to choose: number and name are ignored and the table's
    // own field list is selected, so a wrong or null name does no harm here.
    if (nfields < 2) {
        char list[VSFIELDMAX * FIELDNAMELENMAX + 1] = "";
        int32_t interlace = 0, records = 0, size = 0;
        char name[VSNAMELENMAX + 1] = "";
        if (VSinquire(vs, &records, &interlace, list, &size, name) == FAIL) return false;
        if (VSsetfields(vs, list) == FAIL) return false;
        f = 0;
    } else {
        // The name decides what VSread will deliver, while the number decides the type and order
        // reported below and so the buffer size. Callers must therefore pass a number and a name
        // that belong to the same field.
        if (f < 0 || f >= nfields || !fieldName) return false;
        std::vector<char> field(fieldName, fieldName + std::strlen(fieldName) + 1);
        if (VSsetfields(vs, field.data()) == FAIL) return false;
    }
    out->numberType = VFfieldtype(vs, f);
    // Characters are treated as unsigned bytes, so callers never see DFNT_CHAR8 as a number type.
    if (out->numberType == DFNT_CHAR8) out->numberType = DFNT_UINT8;
    getimagedeep(&out->valueSize, out->numberType);
    out->order = VFfieldorder(vs, f);
    out->records = VSelts(vs);
    out->name = field_name(vs, f);
    // A size that stayed 0 or an order or record count of FAIL makes the field unusable. Zero
    // records are accepted, and read_field then succeeds without reading.
    return out->valueSize > 0 && out->order > 0 && out->records >= 0;
}

// Reads every record of the selected field into a new buffer (*buffer freed first).
// 1 done, 0 no memory, -1 read failed.
int read_field(int32_t vs, const FieldValues &field, void **buffer) {
    // The old block must come from malloc or be null. After a result of -1 the new block stays in
    // *buffer and still belongs to the caller.
    std::free(*buffer);
    *buffer = nullptr;
    // The product is formed in size_t to avoid 32-bit overflow. 100 records of order 3 with 4-byte
    // values give a count of 300 and a request of 1201 bytes; the extra byte keeps the request
    // above zero for an empty table.
    size_t count = (size_t)field.records * (size_t)field.order;
    *buffer = hdf_memory::allocate_buffer(count * (size_t)field.valueSize + 1);
    if (!*buffer) return 0;
    if (field.records == 0) return 1;
    if (VSseek(vs, 0) == FAIL) return -1;
    // VSread delivers the field chosen by the last VSsetfields, so select_field must have run on
    // this same attached table. Fewer records than asked for count as a failure.
    int32_t n = VSread(vs, (uint8 *)*buffer, field.records, FULL_INTERLACE);
    return n == field.records ? 1 : -1;
}

// Turns the three-way status of read_field and read_entry into the 1 or 0 of the public functions,
// with a message for each kind of failure.
int report_read(int status) {
    if (status == 0) hdf_message("Check memory parameters: No way to get space");
    if (status < 0) hdf_message("Unable to read the Vdata file!!");
    return status == 1 ? 1 : 0;
}

// The range is tested first because the entry indexes the arrays of HDFFILE; a slot without a line
// is unused.
bool entry_is_vdata(int32_t entry) {
    return entry >= 0 && entry < CONTENT_SLOTS && HDFFILE.line[entry] &&
           HDFFILE.kind[entry] == KIND_VDATA;
}

// Reads the content-list entry's field; 1 done, 0 no memory, -1 failed.
int read_entry(const char *file, int32_t entry, FieldValues *field, void **buffer) {
    // Failures before read_field leave *buffer as it came in, so callers have to release or keep
    // it themselves. The file is closed on return, and the values remain in the caller's buffer.
    if (!entry_is_vdata(entry)) return -1;
    VdataFile vf(file);
    if (!vf.ok()) return -1;
    Table table(vf.id(), HDFFILE.index[entry]);
    if (!table.ok()) return -1;
    if (!select_field(table.id(), HDFFILE.vdataField[entry].number,
                      HDFFILE.vdataField[entry].name, field))
        return -1;
    return read_field(table.id(), *field, buffer);
}

}  // namespace

void get_vdata_files(const char *file, int32_t first_entry, int32_t *count) {
    // `next` is the slot to fill, `stored` counts the slots filled here, and *count goes up for
    // every field found, including those printed or left out because the list is full.
    int32_t next = first_entry;
    int32_t stored = 0;
    VdataFile vf(file);
    if (vf.ok()) {
        for_each_data_table(vf.id(), [&](int32_t vs, int32_t ref) {
            int32_t records = VSelts(vs);
            std::string tname = table_name(vs);
            int32_t nfields = VFnfields(vs);
            for (int32_t f = 0; f < nfields; f++) {
                int32_t order = VFfieldorder(vs, f);
                std::string fname = field_name(vs, f);
                if (JUSTALIST) {
                    std::printf("%4d: [VD %2d] %d      %s  :  %s\n", (int)(*count + 1), (int)f,
                                (int)records, tname.c_str(), fname.c_str());
                } else if (next <= CONTENT_LINES - 1) {
                    // The label shows reference, records and, for array fields, the order:
                    // reference 2 with 100 records of order 3 starts " 2:[VD] (  100 x    3)".
                    char *line =
                        order >= 2
                            ? hdf_text::format("%2.0d:[VD] (%5.0d x%5.0d) %s : %s", (int)ref,
                                               (int)records, (int)order, tname.c_str(),
                                               fname.c_str())
                            : hdf_text::format("%2.0d:[VD] (%5.0d) %s : %s", (int)ref,
                                               (int)records, tname.c_str(), fname.c_str());
                    HDFFILE.line[next] = line;
                    HDFFILE.kind[next] = KIND_VDATA;
                    // The reference together with the field's number and name is all that
                    // read_entry needs to find the field again after this file is closed. The
                    // strdup copy is needed because `fname` ends with this pass.
                    HDFFILE.index[next] = ref;
                    HDFFILE.rank[next] = 0;
                    HDFFILE.vdataField[next] = {(int16_t)f, strdup(fname.c_str())};
                    next++;
                    stored++;
                }
                (*count)++;
            }
        });
    }
    HDFFILE.vdataCount = stored;
}

int READ_ANCILIARYVFILES(const char *file, int32_t entry, AttributeTexts *ancil) {
    // The caller's earlier text is released and always replaced by a malloc'ed string. It is empty
    // when the file or table cannot be opened, and the result is 1 even then.
    std::free(ancil->sds_text);
    ancil->sds_text = nullptr;
    std::string text;
    VdataFile vf(file);
    if (vf.ok() && entry_is_vdata(entry)) {
        Table table(vf.id(), HDFFILE.index[entry]);
        if (table.ok() && !VSisattr(table.id())) {
            int32_t vs = table.id();
            char list[VSFIELDMAX * FIELDNAMELENMAX + 1] = "";
            char name[VSNAMELENMAX + 1] = "";
            int32_t records = 0, interlace = 0, size = 0;
            if (VSinquire(vs, &records, &interlace, list, &size, name) == FAIL) {
                list[0] = name[0] = '\0';
            }
            int32_t nfields = VFnfields(vs);
            text += hdf_text::string_format("vdata_name:      %s\n", name);
            text += hdf_text::string_format("fieldname_list: %s\n", list);
            text += hdf_text::string_format("n_records     : %d\n", (int)records);
            text += hdf_text::string_format("interlace_mode: %d\n", (int)interlace);
            text += hdf_text::string_format("data_size     : %d\n", (int)size);
            text += hdf_text::string_format("VFnfields     : %d\n", (int)nfields);
            // The limit is tested before a field's line is added, so the last line may run past
            // 3840 characters, and the cut below then holds the text to 4095. A field list that is
            // already longer than the limit leaves no room for field lines at all.
            for (int32_t f = 0; f < nfields && text.size() <= 3840; f++) {
                char typeName[64] = "";
                add_data_type_to_buf(typeName, VFfieldtype(vs, f));
                text += hdf_text::string_format("   %2.2d[field] name: %s (", (int)(f + 1),
                                                field_name(vs, f).c_str());
                text += typeName;
                text += hdf_text::string_format(") size: %d ", (int)VFfieldisize(vs, f));
                text += hdf_text::string_format(" order: %d\n", (int)VFfieldorder(vs, f));
            }
            if (text.size() > 4095) text.resize(4095);
        }
    }
    ancil->sds_text = strdup(text.c_str());
    return 1;
}

// Only the table's description is read, not its values; order and records are written on success
// alone.
int HDFgetVdatasize(const char *file, int32_t entry, int32_t *order, int32_t *records) {
    FieldValues field;
    if (!entry_is_vdata(entry)) return 0;
    VdataFile vf(file);
    if (!vf.ok()) return 0;
    Table table(vf.id(), HDFFILE.index[entry]);
    if (!table.ok() || !select_field(table.id(), HDFFILE.vdataField[entry].number,
                                     HDFFILE.vdataField[entry].name, &field))
        return 0;
    *order = field.order;
    *records = field.records;
    return 1;
}

int HDFgetVdata(const char *file, int32_t entry) {
    FieldValues field;
    // The image's old block is handed over to the read, which frees it. With IMAGE.data null
    // meanwhile, a failure leaves no pointer to released memory in the image record.
    void *buffer = IMAGE.data;
    IMAGE.data = nullptr;
    int status = read_entry(file, entry, &field, &buffer);
    if (status != 1) {
        std::free(buffer);
        return report_read(status);
    }
    IMAGE.data = buffer;
    IMAGE.numberType = field.numberType;
    IMAGE.bytesPerValue = field.valueSize;
    // The values lie record after record, so without a swap each record is one row. 100 records of
    // order 3 make a picture 3 wide and 100 high; when widthDim is not 1, the swap makes it 100
    // wide and 3 high.
    IMAGE.width = field.order;
    IMAGE.height = field.records;
    if (INDEX.widthDim != 1) {
        swapima(field.valueSize, field.records, field.order, &IMAGE.data);
        IMAGE.width = field.records;
        IMAGE.height = field.order;
    }
    // The whole field counts as a single tile.
    IMAGE.tileWidth = IMAGE.width;
    IMAGE.tileHeight = IMAGE.height;
    return 1;
}

int HDFgetimagesimple2Vdata(const char *file, int32_t *number_type, int32_t *value_size,
                            void **buffer, int32_t entry, int32_t, int32_t width_dim,
                            int32_t) {
    FieldValues field;
    int status = read_entry(file, entry, &field, buffer);
    // On failure the type and size are not written; *buffer may be the old block, null or an
    // incompletely read one, and remains the caller's to free.
    if (status != 1) return report_read(status);
    *number_type = field.numberType;
    *value_size = field.valueSize;
    // With order 1 a row and a column have the same layout in memory, so no swap is needed.
    if (field.order >= 2 && width_dim != 1)
        swapima(field.valueSize, field.records, field.order, buffer);
    return 1;
}

int HDFgetimagesimpleplotVdata(const char *file, int32_t *number_type, void **buffer,
                               int32_t entry, int32_t position, int32_t dim, int32_t *count,
                               char *name, size_t name_size) {
    FieldValues field;
    void *values = nullptr;
    int status = read_entry(file, entry, &field, &values);
    if (status != 1) {
        std::free(values);
        return report_read(status);
    }
    // The caller's former curve is released only now, so a failed read leaves it untouched.
    std::free(*buffer);
    *buffer = nullptr;
    *number_type = field.numberType;
    const size_t vs = (size_t)field.valueSize;
    unsigned char *in = (unsigned char *)values;
    // The curve runs along one dimension of records x order; the other stays fixed.
    long length, stride, first;
    // For 100 records of order 3 and position 2, dim 0 starts at value 1 with stride 3 and takes
    // values 1, 4, 7 and so on; dim 1 starts at value 3 with stride 1 and takes 3, 4, 5.
    if (field.order >= 2) {
        int32_t alongDim = dim == 0 ? 0 : 1;
        int32_t sizes[2] = {field.records, field.order};
        length = INDEX.dimSize[alongDim];
        // The selected size may not fit this field, so a negative or too large one becomes the
        // field's real size. A size of 0 is kept and gives an empty curve.
        if (length < 0 || length > sizes[alongDim]) length = sizes[alongDim];
        // Positions count from 1; one outside the fixed dimension falls back to its first index.
        long other = (long)position - 1;
        if (other < 0 || other >= sizes[1 - alongDim]) other = 0;
        stride = alongDim == 0 ? field.order : 1;
        first = alongDim == 0 ? other : other * field.order;
    } else {
        length = field.records;
        stride = 1;
        first = 0;
    }
    long step = 1;
    while (length / step > CURVE_POINTS) step++;
    unsigned char *out = nullptr;
    if (field.order >= 2) {
        // When memory is short the step grows, which makes the next request smaller. The + 1
        // covers the rounding: 10 values at step 3 keep values 0, 3, 6 and 9, and 10 / 3 + 1 is 4.
        while (!(out = (unsigned char *)hdf_memory::allocate_buffer(
                     (size_t)(length / step + 1) * vs)))
            step++;
    } else {
        out = in;  // order 1: the points are gathered at the front of the read buffer
    }
    if (step > 1) {
        char message[80];
        std::snprintf(message, sizeof message, "(Too much data!) Sampling plot (step %ld)",
                      step);
        hdf_message(message);
    }
    long n = 0;
    // When `out` is `in`, the target n is never beyond the source i, so no value is overwritten
    // before it has been copied. With step 1 both are the same address, which memmove allows and
    // memcpy does not.
    for (long i = 0; i < length; i += step, n++)
        std::memmove(out + (size_t)n * vs, in + (size_t)(first + i * stride) * vs, vs);
    if (out != in) std::free(in);
    *buffer = out;
    *count = (int32_t)n;
    if (name && name_size > 0) std::snprintf(name, name_size, "%s", field.name.c_str());
    return 1;
}

namespace {

// Pixel-dump cache by reference.
std::string FILENAME;
// Stays open between calls for the path in FILENAME, and is closed and replaced when another path
// is asked for.
VdataFile *FILE_IN = nullptr;

// Pixel-dump cache by running number.
std::vector<std::string> *DATALIST = nullptr;
// Runs parallel to DATALIST: the table reference for each item, with -1 beside the path in item 0.
// Both must grow and be cleared together.
std::vector<int32_t> VDATAREF;
// The open file that DATALIST describes; it is replaced whenever the list is rebuilt.
VdataFile *FILE_ID = nullptr;

// Reads a field of table `reference` for the pixel dumps, file kept open.
int read_dump_field(int32_t file, int32_t *number_type, int32_t *value_size, int32_t *order,
                    int32_t *records, void **buffer, int32_t reference, int32_t field,
                    const char *name, bool byName) {
    Table table(file, reference);
    if (!table.ok()) return 0;
    int32_t vs = table.id();
    FieldValues values;
    bool found = false;
    if (VFnfields(vs) < 2 || !byName) {
        found = select_field(vs, field, name, &values);
    } else {
        // The field name follows a ":" and blanks; try each ":" in turn.
        const char *p = name;
        // Table names may contain ":" themselves, so a candidate that the table does not accept
        // leads on to the next colon. "a:b : lat" tries "b : lat" and then "lat". A name without
        // any colon is tried whole, as is one with nothing but blanks after the colon.
        while (!found) {
            const char *colon = std::strchr(p, ':');
            std::string candidate;
            if (!colon) {
                if (p != name) break;
                candidate = name;
            } else {
                const char *q = colon + 1;
                while (*q == ' ') q++;
                candidate = *q ? q : name;
            }
            found = select_field(vs, field, candidate.c_str(), &values);
            if (!colon) break;
            p = colon + 1;
        }
    }
    if (!found) return 0;
    *number_type = values.numberType;
    *value_size = values.valueSize;
    *order = values.order;
    *records = values.records;
    // The four descriptions are already set at this point, so they change even if the read then
    // fails.
    return report_read(read_field(vs, values, buffer));
}

void fill_datalist(int32_t file, const char *path) {
    DATALIST = new std::vector<std::string>();
    VDATAREF.clear();
    // Item 0 holds the path, which tells later calls whether the list still fits, and makes the
    // fields count from 1.
    DATALIST->push_back(path);
    VDATAREF.push_back(-1);
    for_each_data_table(file, [&](int32_t vs, int32_t ref) {
        std::string tname = table_name(vs);
        int32_t nfields = VFnfields(vs);
        for (int32_t f = 0; f < nfields && DATALIST->size() < 65536; f++) {
            // An item reads like "  2 nav@?!lat": field number, table name, mark, field name.
            // HDFreadsimple2Vdatabyrec takes it apart again, so both must change together. The
            // limit of 65536 items includes the path.
            DATALIST->push_back(hdf_text::string_format("%3d ", (int)f) + tname + "@?!" +
                                field_name(vs, f));
            VDATAREF.push_back(ref);
        }
    });
}

}  // namespace

int HDFreadsimple2Vdata(const char *file, int32_t *number_type, int32_t *value_size,
                        int32_t *order, int32_t *records, void **buffer, int32_t reference,
                        int32_t field, const char *name, char **name_out) {
    // A name that starts with VDRECNO selects by running number; `reference` and `field` are then
    // ignored.
    if (name && strncasecmp(name, "VDRECNO", 7) == 0)
        return HDFreadsimple2Vdatabyrec(file, number_type, value_size, order, records, buffer,
                                        reference, field, name, name_out);
    // This compares the text of the paths, not the pointers. Deleting the object also closes its
    // file.
    if (FILE_IN && FILENAME != file) {
        delete FILE_IN;
        FILE_IN = nullptr;
    }
    if (!FILE_IN) {
        FILENAME = file;
        FILE_IN = new VdataFile(file);
    }
    if (!FILE_IN->ok()) return 0;
    if (name_out) {
        std::free(*name_out);
        *name_out = strdup(name ? name : "");
    }
    return read_dump_field(FILE_IN->id(), number_type, value_size, order, records, buffer,
                           reference, field, name ? name : "", true);
}

int HDFreadsimple2Vdatabyrec(const char *file, int32_t *number_type, int32_t *value_size,
                             int32_t *order, int32_t *records, void **buffer, int32_t,
                             int32_t, const char *name, char **name_out) {
    // A list made for another path is dropped. Its file stays open until the rebuild below deletes
    // FILE_ID.
    if (DATALIST && (*DATALIST)[0] != file) {
        delete DATALIST;
        DATALIST = nullptr;
        VDATAREF.clear();
    }
    if (!DATALIST) {
        delete FILE_ID;
        FILE_ID = new VdataFile(file);
        // DATALIST is still null here, so the next call tries to open the file again.
        if (!FILE_ID->ok()) return 0;
        fill_datalist(FILE_ID->id(), file);
    }
    if (!FILE_ID || !FILE_ID->ok()) return 0;
    // The number starts after the seven letters of VDRECNO, so `name` must be non-null and at
    // least that long: "VDRECNO12" gives 12. Item 0 is refused because it is the path, not a
    // field.
    long n = std::strtol(name + 7, nullptr, 10);
    if (n < 1 || n >= (long)DATALIST->size()) {
        hdf_message("Unable to read the Vdata file!!");
        return 0;
    }
    const std::string &item = (*DATALIST)[(size_t)n];
    size_t mark = item.find("@?!");
    char *afterNumber = nullptr;
    int32_t fieldNumber = (int32_t)std::strtol(item.c_str(), &afterNumber, 10);
    // In "  2 nav@?!lat" the number ends at position 3, so the table name starts at 4; the mark is
    // at 7 and the field name starts at 10.
    size_t tableStart = (size_t)(afterNumber - item.c_str()) + 1;
    std::string tname = item.substr(tableStart, mark - tableStart);
    std::string fname = item.substr(mark + 3);
    if (name_out) {
        // The caller gets "nav : lat", a form whose field name the search by ":" in
        // read_dump_field can find.
        std::free(*name_out);
        *name_out = strdup((tname + " : " + fname).c_str());
    }
    // The field name is already separate here, so the search by ":" is turned off; a field name
    // that contains a colon stays whole.
    return read_dump_field(FILE_ID->id(), number_type, value_size, order, records, buffer,
                           VDATAREF[(size_t)n], fieldNumber, fname.c_str(), false);
}
