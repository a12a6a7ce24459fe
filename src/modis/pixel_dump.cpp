// Batch pixel dumps: the dump list of the input file, the dump file header and the writer
// of one dump line.
#include "modis/pixel_dump.h"

#include <hdf/mfhdf.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include "app/app.h"
#include "app/numeric.h"
#include "app/staged_update.h"
#include "hdf/attributes.h"
#include "hdf/calibration.h"
#include "hdf/hdf.h"
#include "hdf/number_types.h"
#include "hdf/sd_calls.h"
#include "modis/ceres.h"
#include "modis/modis.h"
#include "app/airs_planck.h"
#include "app/airs_records.h"

// Writes one text line per pixel, made of a position and the values of the columns listed in
// DUMPSET. BUILD_DGLOBAL_PIXEL must run first for the file: it fills DGLOBAL with records of
// names, scales and dimension roles. print_dumpheader describes the same columns at the top of the
// output. For each pixel direct_pixel_dump loads the values of all columns into their records,
// notes in DGLOBAL_PRINT which record serves which column, and then formats them in list order.
// Both lists are walked up to an end marker, not just to their size.
std::optional<std::vector<DumpSetEntry>> DUMPSET;
PixelDumpRequest PIXEL_DUMP;
DumpList DGLOBAL;
std::vector<int> DGLOBAL_PRINT;

namespace {

constexpr size_t kMaxDumpValues = 4096;

// Indexed by scaling code plus one, as the codes start at -1. Code 6 gives the last label, and
// codes outside -1 to 6 are clamped to the nearest end.
const char *const CALIBNAME[8] = {"None        ", "Default     ", "y=a(x-b)    ", "Reflectance ",
                                  "Radiance    ", "y=ax+b      ", "y=10**(ax+b)", "y=x/a+b     "};

const char *scaling_label(int code) {
    return CALIBNAME[std::clamp(code, -1, 6) + 1];
}

// Takes ownership of a malloc'ed array, which must hold at least count floats. Null gives an empty
// vector, and callers read that as an absent attribute.
std::vector<float> to_vector(float *values, int count) {
    std::vector<float> v;
    if (values) v.assign(values, values + count);
    free(values);
    return v;
}

std::string take_text(char *text) {
    std::string s = text ? text : "";
    free(text);
    return s;
}

// Entry i of a per-layer array; beyond its end the last entry.
float at(const std::vector<float> &v, size_t i) { return v[std::min(i, v.size() - 1)]; }

// A negative index ends the list. The loops test this before they compare with DUMP_LINEFEED, so a
// line feed entry needs a non-negative index to be seen.
bool is_end(const DumpSetEntry &e) { return e.index < 0; }

bool airs_radiance_file() { return AIRS.is_airs && AIRS.cube_kind == 1; }

// The value of element k scaled by the column's code.
double scaled(const DumpPixelRecord &r, const DumpSetEntry &e, size_t k, double x,
              bool perElement) {
    // A single-valued column uses entry 0 of each per-layer array; a multi-valued one uses the
    // entry of its own element.
    const size_t i = perElement ? k : 0;
    const size_t f = r.rank == 4 ? k : i;
    const bool fill = !r.fill_values.empty() && x == double(at(r.fill_values, f));
    const bool hasScale = !r.scales.empty();
    auto a = [&] { return double(at(r.scales, i)); };
    auto b = [&] { return r.offsets.empty() ? 0.0 : double(at(r.offsets, i)); };
    auto rad = [&] {
        return double(at(r.radiance_scales, i)) *
               (x - (r.radiance_offsets.empty() ? 0.0 : double(at(r.radiance_offsets, i))));
    };
    auto ref = [&] {
        return double(at(r.reflectance_scales, i)) *
               (x - (r.reflectance_offsets.empty() ? 0.0 : double(at(r.reflectance_offsets, i))));
    };
    switch (e.scaling) {
        // The default scaling takes the most specific calibration present: radiance, then
        // reflectance, then the general scale under the equation found in the attributes. With a
        // radiance scale of 0.01 and offset of 100, a raw 1100 becomes 10.
        case 0:
            if (fill) return x;
            if (!r.radiance_scales.empty()) return rad();
            if (!r.reflectance_scales.empty()) return ref();
            if (!hasScale) return x;
            switch (r.equation) {
                case 4: return a() * x + b();
                case 5: return std::pow(10.0, a() * x + b());
                case 1: return a() * (x - b());
                default: return x;
            }
        // The place of the offset is what separates codes 1 and 4. For a = 0.01, b = 50 and x =
        // 250, code 1 gives 2 and code 4 gives 52.5.
        case 1: return hasScale && !fill ? a() * (x - b()) : x;
        case 2: return !r.reflectance_scales.empty() && !fill ? ref() : x;
        case 3: return !r.radiance_scales.empty() && !fill ? rad() : x;
        case 4: return hasScale && !fill ? a() * x + b() : x;
        case 5: return hasScale ? std::pow(10.0, a() * x + b()) : x;
        case 6: return hasScale ? x / a() + b() : x;
        default: return x;
    }
}

void write_value(FILE *dump, const DumpPixelRecord &r, const DumpSetEntry &e, size_t k,
                 bool perElement) {
    const double x = r.values[k];
    const char *format = e.format.empty() ? nullptr : e.format.c_str();
    // Unscaled integers are printed as integers and ignore the column's own format; that format
    // only matters for floating-point or scaled values.
    if (e.scaling == -1 && r.number_type != hdf_nt::FLOAT32 && r.number_type != hdf_nt::FLOAT64) {
        fprintf(dump, " %5d", gryvane::float_to_int<int>(x));
        return;
    }
    DFPRINTF(dump, e.scaling == -1 ? x : scaled(r, e, k, x, perElement), format);
}

void write_airs_spectrum(FILE *dump, const DumpPixelRecord &r, size_t n) {
    std::string text;
    char item[96];
    snprintf(item, sizeof item, "%15s and (temperature) \n", r.title.c_str());
    text += item;
    for (size_t k = 0; k < n; ++k) {
        const double v = r.values[k];
        // The channel bound keeps AIRS_BANDS from being read past its end. Such channels, and the
        // value -9999, are printed without a temperature.
        if (v == -9999.0 || k >= size_t(AIRS_CHANNEL_COUNT))
            snprintf(item, sizeof item, "   %2d: %.1f (......)", int(k + 1), v);
        else
            snprintf(item, sizeof item, "   %2d: %.4f (%.2f)", int(k + 1), v,
                     double(airs_planck_temperature(AIRS_BANDS[k], float(v))));
        text += item;
        if ((k + 1) % 5 == 0) text += "\n";
    }
    // Lines break after five items, so a count that is no multiple of 5, such as 2378, leaves an
    // open line that is closed here.
    if (text.empty() || text.back() != '\n') text += "\n";
    fputs(text.c_str(), dump);
}

void write_record(FILE *dump, const DumpPixelRecord &r, const DumpSetEntry &e) {
    if (PIXEL_DUMP.print_field_name && !r.title.empty()) fprintf(dump, "%s\n", r.title.c_str());
    const bool ceres = is_CERESFORMAT() != 0;
    // Decides between one value and a list. A CERES table of rank 2 counts as a list because its
    // whole row is loaded, and so does a Vdata field.
    const bool multi = r.rank > 2 || (r.rank == 2 && ceres) || r.kind == 3;
    if (!multi) {
        if (ceres && strcasecmp(r.title.c_str(), "Time of observation") == 0) {
            int year = 0, month = 0, day = 0;
            float hour = 0;
            // Reading values[0] relies on the caller passing only loaded records, which hold at
            // least one value.
            CERES_date(r.values[0], &year, &month, &day, &hour);
            fprintf(dump, "month %d day %d year %d hour %.2f\n", month, day, year, double(hour));
        } else {
            write_value(dump, r, e, 0, false);
        }
        return;
    }
    size_t n = r.values.size();
    // The count is printed before the cap is applied: 5000 elements are announced as 5000, though
    // at most 4096 follow.
    if (e.data_count) {
        fprintf(dump, " %d ", int(n));
        if (e.per_line) fputs("\n", dump);
    }
    n = std::min(n, kMaxDumpValues);
    // A long AIRS spectrum has its own layout and leaves aside the column's format, index list and
    // values per line.
    if (airs_radiance_file() && n > 2000) {
        write_airs_spectrum(dump, r, n);
        return;
    }
    int sinceBreak = 0;
    bool any = false;
    for (size_t i = 0;; ++i) {
        size_t k = i;
        // The index list is one-based, and the first index out of range ends the output. The list
        // {1, 3, 0, 5} prints elements 0 and 2 and stops.
        if (!e.indexes.empty()) {
            if (i >= e.indexes.size()) break;
            const long want = long(e.indexes[i]) - 1;
            if (want < 0 || size_t(want) >= n) break;
            k = size_t(want);
        } else if (i >= n) {
            break;
        }
        // The break comes before the next value, not after the last one, so a full final line gets
        // just the one newline written after the loop. Six values at three per line give two
        // lines.
        if (e.per_line && sinceBreak == e.per_line) {
            fputs("\n", dump);
            sinceBreak = 0;
        }
        write_value(dump, r, e, k, true);
        ++sinceBreak;
        any = true;
    }
    if (e.per_line && any) fputs("\n", dump);
}

void write_position(FILE *dump, int line, int column, double lat, double lon) {
    const PixelDumpRequest &q = PIXEL_DUMP;
    // A latitude of DUMP_NONE means there is no position to print; the annotation, if any, then
    // stands on a line of its own.
    if (lat == DUMP_NONE) {
        if (q.annotation) fprintf(dump, "%s\n", q.annotation->c_str());
        return;
    }
    if (q.annotation) fprintf(dump, "%s ", q.annotation->c_str());
    const GranuleGeometry &g = GEOMETRY;
    if (g.hour != -1) fprintf(dump, "%4d/%2d %2d:%2.2d ", g.year, g.dayOfYear, g.hour, g.minute);
    // With a POLDER line set, its line and column replace the running command count at the start
    // of the position.
    if (q.polder_line == DUMP_NONE)
        fprintf(dump, "%3d %5d %5d %.4f %.4f", q.command_count, line, column, lat, lon);
    else
        fprintf(dump, "%4d %4d %5d %5d %.4f %.4f", q.polder_line, q.polder_column, line, column,
                lat, lon);
}

// Reads every record of a Vdata column's field into its record.
void load_vdata(const char *fileName, DumpPixelRecord &r) {
    int32_t type = 0, size = 0, order = 0, records = 0;
    void *buffer = nullptr;
    char *title = nullptr;
    // Cleared before the read, so that a failed read cannot leave the previous values marked as
    // current.
    r.loaded = false;
    r.values.clear();
    const int ok = HDFreadsimple2Vdata(fileName, &type, &size, &order, &records, &buffer, r.index,
                                       r.field, r.name.c_str(), &title);
    if (title) {
        if (title[0]) r.title = title;
        free(title);
    }
    // A record can hold several values of the field, so the total is order times records; a
    // negative count is treated as zero.
    const long n = long(std::max(order, 0)) * long(std::max(records, 0));
    if (ok == 1 && buffer && n > 0) {
        r.number_type = int16_t(type);
        r.value_size = int16_t(size);
        const unsigned char *b = static_cast<const unsigned char *>(buffer);
        bool known = true;
        r.values.reserve(size_t(n));
        for (long k = 0; k < n && known; ++k) {
            switch (type) {
                // Bytes are taken unsigned here, whereas convert_extract_data would turn an INT8
                // byte of 200 into -56.
                case hdf_nt::INT8:
                case hdf_nt::UINT8: r.values.push_back(b[k]); break;
                case hdf_nt::FLOAT32:
                case hdf_nt::FLOAT64:
                case hdf_nt::INT16:
                case hdf_nt::UINT16:
                case hdf_nt::INT32:
                case hdf_nt::UINT32: r.values.push_back(convert_extract_data(b, k, type)); break;
                default: known = false;
            }
        }
        // An unknown type yields no values at all, which leaves the record not loaded.
        if (!known) r.values.clear();
        r.count = int16_t(std::min<long>(n, INT16_MAX));
        // Every element gets the DUMP_NONE placeholder as its fill value. The count above is
        // capped to 16 bits, but values keeps all n elements.
        r.fill_values.assign(size_t(n), float(DUMP_NONE));
        r.loaded = !r.values.empty();
    }
    free(buffer);
}

// The dump-list position of a data-set column's record; -1 when none.
int find_sds_record(int32_t index, const char *name) {
    // Index and name must both agree, so a record whose index now belongs to a differently named
    // data set is not used. The search ends at the marker record, with title "*" and no name.
    for (size_t p = 0; p < DGLOBAL.size(); ++p) {
        const DumpPixelRecord &r = DGLOBAL[p];
        if (r.title == "*" && r.name.empty()) break;
        if (r.kind != 3 && r.index == index && strcasecmp(r.name.c_str(), name) == 0)
            return int(p);
    }
    return -1;
}

int find_vdata_record(const DumpSetEntry &e) {
    // Columns whose name starts with VDRECNO are told apart by their full name, the others by
    // index and field.
    const bool byRecord = strncasecmp(e.name.c_str(), "VDRECNO", 7) == 0;
    for (size_t p = 0; p < DGLOBAL.size(); ++p) {
        const DumpPixelRecord &r = DGLOBAL[p];
        if (r.kind != 3) continue;
        if (byRecord ? strcasecmp(r.name.c_str(), e.name.c_str()) == 0
                     : (r.index == e.index && r.field == e.field))
            return int(p);
    }
    return -1;
}

}  // namespace

namespace gryvane {

// A number format for one double: exactly one conversion among e E f F g G with flags,
// width and precision; "%%" allowed.
bool dump_format_valid(const std::string &format) {
    // The text is handed to snprintf with a single double, so any other conversion would make it
    // read an argument of the wrong type or one that is not there. "%8.3f" passes; "%d", "%*f",
    // "%f %f" and "100%%" do not.
    int conversions = 0;
    if (format.size() > 64) return false;
    for (size_t p = 0; p < format.size(); ++p) {
        if (format[p] != '%') continue;
        if (p + 1 < format.size() && format[p + 1] == '%') {
            ++p;
            continue;
        }
        size_t c = p + 1;
        while (c < format.size() && strchr("-+ #0", format[c])) ++c;
        while (c < format.size() && isdigit(static_cast<unsigned char>(format[c]))) ++c;
        if (c < format.size() && format[c] == '.') {
            ++c;
            while (c < format.size() && isdigit(static_cast<unsigned char>(format[c]))) ++c;
        }
        if (c >= format.size() || !strchr("eEfFgG", format[c])) return false;
        ++conversions;
        // Continues after the conversion letter, so the characters of one conversion are not
        // examined twice.
        p = c;
    }
    return conversions == 1;
}

}  // namespace gryvane

int is_DUMPSET() { return DUMPSET ? 1 : 0; }

void init_dglobal_dump(DumpPixelRecord *record) { *record = DumpPixelRecord{}; }

void clear_global_dump() { DGLOBAL.clear(); }

// The extraction windows are dropped as well, since they are kept by file name and would outlive
// the dump list.
void clear_pixel_dump_state() {
    DUMPSET.reset();
    PIXEL_DUMP = PixelDumpRequest{};
    clear_global_dump();
    DGLOBAL_PRINT.clear();
    clear_extract_cache();
}

int get_VDatanbDUMPSET() {
    int n = 0;
    if (!DUMPSET) return 0;
    for (const DumpSetEntry &e : *DUMPSET) {
        if (is_end(e)) break;
        if (e.index != DUMP_LINEFEED && e.kind == 3) ++n;
    }
    return n;
}

// Line feed entries do not count either way, so a list holding nothing but Vdata columns and line
// feeds gives 1. Without a list the answer is 0, and the header then names the position columns.
int get_onlyVData() {
    if (!DUMPSET) return 0;
    for (const DumpSetEntry &e : *DUMPSET) {
        if (is_end(e)) break;
        if (e.index != DUMP_LINEFEED && e.kind != 3) return 0;
    }
    return 1;
}

void load_danciliary_for_pixel(int32_t sds, int32_t attributeCount, int32_t,
                               DumpPixelRecord *r) {
    size_t size = 64000;
    char *text = static_cast<char *>(malloc(size));
    if (!text) return;
    text[0] = '\0';
    // The text pointer and its size are passed by address, so the pointer as it stands after the
    // call is the one parsed and finally freed.
    gryvane::append_attributes(sds, attributeCount, 2, &text, &size);
    // The record's count must be set before this point, as it decides how many floats are asked
    // for. At least one is, which also gives the fill values an entry.
    const int n = std::max<int>(r->count, 1);
    char *s = nullptr;
    get_char_from_ancil(text, "long_name", &s), r->title = take_text(s), s = nullptr;
    get_char_from_ancil(text, "units", &s), r->units = take_text(s), s = nullptr;
    get_char_from_ancil(text, "radiance_units", &s), r->radiance_units = take_text(s), s = nullptr;
    get_char_from_ancil(text, "reflectance_units", &s), r->reflectance_units = take_text(s),
        s = nullptr;
    get_char_from_ancil(text, "band_names", &s), r->band_names = take_text(s), s = nullptr;
    auto floats = [&](const char *name) {
        float *v = nullptr;
        get_float_from_ancil(text, name, &v, n);
        return to_vector(v, n);
    };
    r->radiance_scales = floats("radiance_scales");
    r->radiance_offsets = floats("radiance_offsets");
    r->reflectance_scales = floats("reflectance_scales");
    r->reflectance_offsets = floats("reflectance_offsets");
    r->scales = floats("scale_factor");
    r->offsets = floats("add_offset");
    r->fill_values = floats("_FillValue");
    if (r->fill_values.empty()) r->fill_values = floats("FillValue");
    if (r->fill_values.empty()) r->fill_values.assign(size_t(n), float(DUMP_NONE));
    get_char_from_ancil(text, "scale_type", &s);
    if (!s) get_char_from_ancil(text, "Scaling Equation", &s);
    // Scale names are tried in a fixed order: scale_factor, then Slope with Intercept, then Gain
    // with Offset. A later pair is looked at only while no scale was found.
    if (r->scales.empty()) {
        r->scales = floats("Slope");
        r->offsets = floats("Intercept");
    }
    if (r->scales.empty()) {
        r->scales = floats("Gain");
        r->offsets = floats("Offset");
        // Only the first layer is turned round: y = x / gain + offset.
        if (!r->scales.empty()) r->scales[0] = 1.0f / r->scales[0];
        // Recasts x / gain + offset as a * (x - b), and needs the scale already inverted. Gain 4
        // and offset 3 give a = 0.25 and b = -12; x = 8 then yields 0.25 * 20 = 5, the same as 8 /
        // 4 + 3.
        if (!r->scales.empty() && !r->offsets.empty()) r->offsets[0] = -r->offsets[0] / r->scales[0];
    }
    // From here on, a non-empty scale array has a non-empty offset array beside it, so the
    // conversion below gets two real pointers.
    if (!r->scales.empty() && r->offsets.empty()) r->offsets.assign(r->scales.size(), 0.0f);
    int type = 0;
    if (s && !r->scales.empty()) anciliary_convert_scale(s, r->scales.data(), r->offsets.data(), n, &type);
    free(s);
    // Radiance or reflectance scales override the equation read from the attributes. A plain scale
    // without a recognised equation falls back to type 1, a * (x - b).
    if (!r->radiance_scales.empty() || !r->reflectance_scales.empty()) type = 2;
    if (type == 0 && !r->scales.empty()) type = 1;
    r->equation = type;
    // A scale above 1 with a zero offset is taken as a divisor: 100 becomes 0.01, and under
    // equation 1 a raw 2350 shows as 23.5. A non-zero offset leaves the scale as it is.
    for (size_t k = 0; k < r->scales.size(); ++k)
        if (r->scales[k] > 1.0f && k < r->offsets.size() && r->offsets[k] == 0.0f)
            r->scales[k] = 1.0f / r->scales[k];
    free(text);
}

void check_userindexdescription(const char *name, const int32_t *, int16_t, int16_t *layerDim,
                                int16_t *widthDim, int16_t *heightDim) {
    if (!DUMPSET) return;
    for (const DumpSetEntry &e : *DUMPSET) {
        if (is_end(e)) break;
        // The entry's name need only be a prefix of the data set's name, ignoring case, and the
        // first entry that matches decides.
        if (e.name.empty() || strncasecmp(e.name.c_str(), name, e.name.size()) != 0) continue;
        for (size_t i = 0; i < e.description.size() && i < 16; ++i) {
            // Each place in the description stands for a dimension: {-1, -3, -2} makes dimension 0
            // the layers, 1 the height and 2 the width. Other numbers change nothing, and
            // DUMP_NONE ends the description early.
            const int16_t role = e.description[i];
            if (role == DUMP_NONE) break;
            if (role == -1) *layerDim = int16_t(i);
            if (role == -2) *widthDim = int16_t(i);
            if (role == -3) *heightDim = int16_t(i);
        }
        return;
    }
}

void BUILD_DGLOBAL_PIXEL(const char *fileName) {
    clear_global_dump();
    DGLOBAL_PRINT.clear();
    const int32_t sd = SDSTART(fileName, DFACC_READ);
    int32 nsets = 0, globals = 0;
    if (sd == -1) return;
    if (SDfileinfo(sd, &nsets, &globals) == FAIL) nsets = 0;
    const int nv = get_VDatanbDUMPSET();
    const size_t columns = DUMPSET ? DUMPSET->size() : 0;
    // Sized for the data sets and Vdata columns, and at least for every listed column plus the
    // closing -1.
    DGLOBAL_PRINT.assign(std::max(4 * size_t(nsets + nv + 2), columns + 1), -1);
    const bool ceres = is_CERESFORMAT() != 0;
    for (int32 i = 0; i < nsets; ++i) {
        const int32_t sds = SDselect(sd, i);
        char name[H4_MAX_NC_NAME + 1] = "";
        int32 rank = 0, numberType = 0, attributes = 0;
        int32 dims[H4_MAX_VAR_DIMS] = {0};
        if (sds == FAIL || SDgetinfo(sds, name, &rank, dims, &numberType, &attributes) == FAIL) {
            if (sds != FAIL) SDendaccess(sds);
            break;
        }
        // Outside CERES files, data sets of rank 1 get no record.
        if (ceres || rank > 1) {
            DumpPixelRecord r;
            r.index = i;
            r.rank = int16_t(rank);
            r.number_type = int16_t(numberType);
            int32_t size = 0;
            getimagedeep(&size, numberType);
            r.value_size = int16_t(size);
            r.name = name;
            // Must come before the attributes are loaded, because the count set here is the length
            // of the per-layer arrays read there.
            get_slice_index_position(i, rank, dims, &r.count, &r.layer_dim, &r.width_dim,
                                     &r.height_dim);
            load_danciliary_for_pixel(sds, attributes, numberType, &r);
            if (r.title.empty()) r.title = r.name;
            // Runs after the automatic choice of dimensions, so that roles given by the user win.
            check_userindexdescription(name, dims, r.count, &r.layer_dim, &r.width_dim,
                                       &r.height_dim);
            DGLOBAL.push_back(std::move(r));
        }
        SDendaccess(sds);
    }
    if (DUMPSET)
        for (const DumpSetEntry &e : *DUMPSET) {
            if (is_end(e)) break;
            if (e.index == DUMP_LINEFEED || e.kind != 3) continue;
            // Only the identity of a Vdata column is recorded here; load_vdata fetches its values
            // for each dumped line. Its title starts as the column name and is replaced when the
            // read supplies one.
            DumpPixelRecord r;
            r.kind = 3;
            r.index = e.index;
            r.field = e.field;
            r.rank = 3;
            r.count = 1;
            r.name = r.title = e.name;
            DGLOBAL.push_back(std::move(r));
        }
    // This marker record stops find_sds_record.
    DumpPixelRecord end;
    end.title = "*";
    DGLOBAL.push_back(std::move(end));
    SDEND(sd);
}

void DFPRINTF(FILE *dump, double value, const char *format) {
    char text[512];
    const char *use = " %9.3f";
    // A format that fails the check is dropped in favour of the default. Large values switch to
    // seven significant digits, beyond 100000 for the default and beyond 1e21 for a given format:
    // 123456.789 prints as 123456.8.
    if (format && gryvane::dump_format_valid(format))
        use = (value > 1e21 || value < -1e21) ? " %.7g" : format;
    else if (value > 100000 || value < -100000)
        use = " %.7g";
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The format check does not limit the width, so snprintf's bound matters: a field 600 wide is
    // cut to 511 characters.
    snprintf(text, sizeof text, use, value);
#pragma GCC diagnostic pop
    fputs(text, dump);
}

bool print_dumpheader(int) {
    const std::string &path = PIXEL_DUMP.dump_file;
    // The output is opened under its staged name, while failures are reported with the final path
    // that the user knows.
    FILE *f = fopen(gryvane::staged_name(path).c_str(), "w");
    if (!f) {
        gryvane::report_output_failure(path, strerror(errno));
        return false;
    }
    // The position columns are named only when something other than Vdata is dumped, or when there
    // is no list.
    if (!get_onlyVData()) {
        std::vector<const char *> names;
        if (PIXEL_DUMP.polder_line == DUMP_NONE && !PIXEL_DUMP.polder_grid)
            names.push_back("Box number");
        else
            names.insert(names.end(), {"POLDER line", "       column"});
        names.insert(names.end(), {"Row", "Column", "Latitude", "Longitude"});
        for (const char *n : names) fprintf(f, "scaling: %s : \"%s\"\n", CALIBNAME[0], n);
    }
    if (DUMPSET)
        for (const DumpSetEntry &e : *DUMPSET) {
            if (is_end(e)) break;
            if (e.index == DUMP_LINEFEED) {
                fputs("    LineFeed\n", f);
                continue;
            }
            fprintf(f, "scaling: %s : \"%s\"", scaling_label(e.scaling), e.name.c_str());
            if (!e.format.empty()) fprintf(f, " format=\"%s\" ", e.format.c_str());
            if (e.data_count) fputs(" DataNb=Yes ", f);
            if (e.per_line) fprintf(f, " ColumNb=%d ", e.per_line);
            if (!e.indexes.empty()) {
                fputs("  [", f);
                for (int16_t v : e.indexes) fprintf(f, "%5d", v);
                fputs(" ]", f);
            }
            if (!e.description.empty()) {
                fputs("  (", f);
                // Writes the dimension roles back as letters: {-1, -3, -2} appears as (i,h,w, ).
                for (size_t i = 0; i < e.description.size() && i < 16; ++i) {
                    const int16_t v = e.description[i];
                    if (v == DUMP_NONE) break;
                    if (v == -1) fputs("i,", f);
                    else if (v == -2) fputs("w,", f);
                    else if (v == -3) fputs("h,", f);
                    else fprintf(f, "%d,", v);
                }
                fputs(" )", f);
            }
            fputs("\n", f);
        }
    // The error flag has to be read before fclose, which ends the stream. fclose is checked too,
    // because buffered text may fail only when it is flushed; EIO stands in when errno is zero.
    const bool ok = !ferror(f);
    if (fclose(f) != 0 || !ok) {
        gryvane::report_output_failure(path, strerror(errno ? errno : EIO));
        return false;
    }
    return true;
}

void direct_pixel_dump(FILE *dump, const char *fileName, int line, int column, int width,
                       int height, double latitude, double longitude) {
    const int32_t sd = SDSTART(fileName, DFACC_READ);
    if (sd == -1) return;
    int32 nsets = 0, globals = 0;
    if (SDfileinfo(sd, &nsets, &globals) == FAIL) nsets = 0;
    // The position is written before any value is loaded, so a line whose data set cannot be
    // opened still shows where it belongs.
    write_position(dump, line, column, latitude, longitude);
    const bool ceres = is_CERESFORMAT() != 0;
    const bool binned = GEOMETRY.gridParams.code == 77;
    const std::vector<DumpSetEntry> empty;
    const std::vector<DumpSetEntry> &set = DUMPSET ? *DUMPSET : empty;
    // One place more than the columns is needed for the closing -1 stored after the loop.
    if (DGLOBAL_PRINT.size() < set.size() + 1) DGLOBAL_PRINT.resize(set.size() + 1, -1);
    size_t m = 0;
    for (; m < set.size() && !is_end(set[m]); ++m) {
        const DumpSetEntry &e = set[m];
        if (e.index == DUMP_LINEFEED) {
            DGLOBAL_PRINT[m] = DUMP_LINEFEED;
            continue;
        }
        // Vdata columns do not depend on the pixel: the whole field is loaded for each line.
        if (e.kind == 3) {
            const int p = find_vdata_record(e);
            DGLOBAL_PRINT[m] = p;
            if (p >= 0) load_vdata(fileName, DGLOBAL[size_t(p)]);
            continue;
        }
        const int32_t sds = hdf_sd::select_values(sd, e.index);
        char name[H4_MAX_NC_NAME + 1] = "";
        int32 rank = 0, numberType = 0, attributes = 0;
        int32 dims[H4_MAX_VAR_DIMS] = {0};
        // A data set that cannot be opened ends the line here, before any column is written,
        // because writing starts only after all loads.
        if (sds == FAIL || SDgetinfo(sds, name, &rank, dims, &numberType, &attributes) == FAIL) {
            if (sds != FAIL) SDendaccess(sds);
            fputs("\n", dump);
            SDEND(sd);
            return;
        }
        const int p = find_sds_record(e.index, name);
        DGLOBAL_PRINT[m] = p;
        if (p < 0) {
            SDendaccess(sds);
            continue;
        }
        DumpPixelRecord &r = DGLOBAL[size_t(p)];
        int row = line, col = column;
        bool inside = false;
        // Here the line number selects the entry along the first dimension, and the column plays
        // no part.
        if (rank == 1 || ceres) {
            col = 0;
            inside = line < dims[0];
        } else if (binned) {
            inside = true;
        } else {
            // The clamp keeps a role outside the rank from indexing past the dimensions.
            const int hd = std::clamp<int>(r.height_dim, 0, rank - 1);
            const int wd = std::clamp<int>(r.width_dim, 0, rank - 1);
            if (width != 0 && height != 0) {
                row = int(long(dims[hd]) * line / height);
                col = int(long(dims[wd]) * column / width);
            }
            inside = row < dims[hd] && col < dims[wd];
        }
        // Reset for each pixel: a column outside its data set must not print the values of the
        // pixel before.
        r.loaded = false;
        if (inside) {
            // The count and layer dimension go by address because a data set of rank 4 has both
            // replaced. Below rank 3 the dimension roles are not used and zeros are passed.
            DIRECT_LOAD_DATA(fileName, nsets, e.index, rank, sds, attributes, numberType, row, col,
                             dims, r.values, &r.count, &r.layer_dim,
                             rank >= 3 ? r.width_dim : 0, rank >= 3 ? r.height_dim : 0);
            r.loaded = !r.values.empty();
        }
        SDendaccess(sds);
    }
    if (m < DGLOBAL_PRINT.size()) DGLOBAL_PRINT[m] = -1;
    // Second pass, in column order. Position m holds the closing -1, which writes the newline of
    // the line.
    for (size_t k = 0; k <= m && k < DGLOBAL_PRINT.size(); ++k) {
        const int p = DGLOBAL_PRINT[k];
        if (p == -1) {
            fputs("\n", dump);
            break;
        }
        if (p == DUMP_LINEFEED) {
            fputs("\n", dump);
            continue;
        }
        const DumpPixelRecord &r = DGLOBAL[size_t(p)];
        // A column without loaded values writes nothing, not even a placeholder.
        if (r.loaded) write_record(dump, r, set[k]);
    }
    SDEND(sd);
}

// The dumped data set with the most cells (the first of equals): on a tile with grids of
// several sizes the lines then walk that data set's own grid, and the coarser data sets
// give the cell that holds each of its cells; on a file of several grids of one size (a
// north and a south polar grid) the lines walk the grid of the data set dumped, not the
// file's first. Empty when no grid data set is dumped.
std::string gryvane::finer_dumped_data_set(const char *fileName) {
    const GranuleGeometry &g = GEOMETRY;
    // There is nothing to choose without a grid, and binned files, code 77, are not walked by rows
    // and columns of a data set.
    if (!DUMPSET || g.gridParams.code == -1 || g.gridParams.code == 77 || g.gridWidth < 1 || g.gridHeight < 1)
        return "";
    int width = 0, height = 0;
    // A minimum rank of 2 leaves out plain lists; only the name is wanted, so the size is
    // discarded.
    return largest_dumped_data_set(fileName, &width, &height, 2);
}

std::string gryvane::largest_dumped_data_set(const char *fileName, int *width, int *height,
                                             int minRank) {
    *width = *height = 0;
    if (!DUMPSET) return "";
    const int32_t sd = SDSTART(fileName, DFACC_READ);
    if (sd == -1) return "";
    std::string best;
    long bestCells = 0;
    for (const DumpSetEntry &e : *DUMPSET) {
        if (e.index < 0) break;
        // Only columns of kind 0 can be candidates.
        if (e.kind != 0 || e.index == DUMP_LINEFEED) continue;
        const int32_t sds = SDselect(sd, e.index);
        char name[H4_MAX_NC_NAME + 1] = "";
        int32 rank = 0, dims[H4_MAX_VAR_DIMS] = {0}, type = 0, attributes = 0;
        const bool ok = sds != FAIL && SDgetinfo(sds, name, &rank, dims, &type, &attributes) != FAIL;
        // Access can end at once, since the name and dimensions are already copied into locals.
        if (sds != FAIL) SDendaccess(sds);
        if (!ok || rank < std::max(minRank, 1)) continue;
        // The last two dimensions count as height and width, so {36, 2030, 1354} gives 2030 by
        // 1354 whatever the layers. A rank 1 set is one column wide.
        const int32 h = rank >= 2 ? dims[rank - 2] : dims[0], w = rank >= 2 ? dims[rank - 1] : 1;
        // The strict comparison keeps the first of equals, and a data set without cells is never
        // chosen. If none qualifies, the name stays empty and both sizes stay 0.
        if (long(w) * h > bestCells) bestCells = long(w) * h, best = name, *width = w, *height = h;
    }
    SDEND(sd);
    return best;
}
