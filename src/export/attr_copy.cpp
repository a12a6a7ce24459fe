// Copies of input attributes onto written HDF files and data sets, the user's own
// attributes, and the rewriting of extent metadata for an exported box.
#include <hdf/mfhdf.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/numeric.h"
#include "export/export.h"
#include "hdf/calibration.h"
#include "hdf/hdf.h"
#include "hdf/latlon.h"
#include "export/batch_records.h"

// Carries attributes from an HDF4 input file or data set to the output, adds the user's own and
// adapts extent metadata to the exported box. The public copy functions choose what to leave out
// and what to rewrite, then share two paths, one for data sets and one for whole files, that
// handle the source attributes one by one. Text is edited in place by key search, numbers by
// attribute name. The new extents are read from EXPORT_GEOLOCATION, so it must be filled before a
// rewriting copy. User attributes are written first, so a source attribute of the same name
// replaces the user's value.
ExportGeolocation EXPORT_GEOLOCATION;
// Name of the output that last received the user's global attributes; it keeps repeated copies to
// one file from writing them again.
std::string LASTGLOBAL_SDS_ATTR;

namespace {

// Largest attribute copied; larger ones (or corrupt sizes) are left out.
constexpr long kMaxAttributeBytes = 64L << 20;

const char kBanner[] =
    "THE ATTRIBUTES OF THE ORIGINAL SDS THAT ARE USED IN THE CONVERSION "
    "(RESAMPLING/GEOPHYSICAL)";

bool starts_with_nocase(const char *s, const char *prefix) {
    return strncasecmp(s, prefix, std::strlen(prefix)) == 0;
}

// Position of `key` (any case) at or after `from`; npos when absent.
size_t find_nocase(const std::string &text, const char *key, size_t from) {
    const size_t n = std::strlen(key);
    // The sum i + n is compared instead of subtracting n from the size, which would wrap round for
    // a key longer than the text.
    for (size_t i = from; i + n <= text.size(); i++)
        if (strncasecmp(text.c_str() + i, key, n) == 0) return i;
    return std::string::npos;
}

bool own_info_attribute(const char *name) {
    static const char *const kOwn[] = {"GryvaneInfoA", "GryvaneInfoB", "GryvaneInfoC",
                                       "GryvaneInfoD", "GryvaneInfoE", "GryvaneInfoF"};
    // The 12 characters compared are the full length of each listed name, so this is a prefix
    // test: "GryvaneInfoA2" counts as well.
    for (const char *own : kOwn)
        if (strncasecmp(name, own, 12) == 0) return true;
    return false;
}

// The default changes nothing. `box` replaces bounding coordinates and extent numbers, a non-null
// `cut` rewrites the grid description; either works without the other.
struct Rewrite {
    bool box = false;
    GridCut *cut = nullptr;
};

// Source attributes a copy leaves out.
struct Leave {
    bool ownInfo = false;      // "GryvaneInfoA" to "GryvaneInfoF"
    bool coefficients = false; // the scaling of values written calibrated
    bool skips(const char *name) const {
        return (ownInfo && own_info_attribute(name)) ||
               (coefficients && gryvane::is_coefficient_attribute(name));
    }
};

// The text may grow or shrink, so the vector is replaced and *count updated; the caller must write
// with the new count. A key that is not found leaves its part of the text as it was.
void rewrite_text(std::vector<unsigned char> &values, int32 *count, const Rewrite &r) {
    std::string t(values.begin(), values.begin() + *count);
    const ExportGeolocation &g = EXPORT_GEOLOCATION;
    if (r.cut) ChangeUpperLeftPointMtrs(t, *r.cut);
    if (r.box) {
        ChangeBoundParameters(t, "EASTBOUNDINGCOORDINATE", g.lonMax);
        ChangeBoundParameters(t, "WESTBOUNDINGCOORDINATE", g.lonMin);
        ChangeBoundParameters(t, "NORTHBOUNDINGCOORDINATE", g.latMax);
        ChangeBoundParameters(t, "SOUTHBOUNDINGCOORDINATE", g.latMin);
    }
    values.assign(t.begin(), t.end());
    *count = int32(t.size());
}

// Copies attribute i of `from` onto `to`, rewritten as asked.
void copy_attribute(int32_t from, int32 i, int32_t to, const Leave &leave, const Rewrite &r) {
    char name[H4_MAX_NC_NAME + 1] = "";
    int32 type = 0, n = 0;
    // An attribute that cannot be described, sized or read is left out quietly, and the loop in
    // copy_all goes on with the next one.
    if (SDattrinfo(from, i, name, &type, &n) == FAIL) return;
    if (leave.skips(name)) return;
    const int32 size = DFKNTsize(type);
    if (size <= 0) return;
    if (n <= 0) {
        // Kept as the source declares it, with no values.
        unsigned char none[8] = {};
        SDsetattr(to, name, type, n, none);
        return;
    }
    // Checked before the buffer is allocated. For example, 20,000,000 values of 8 bytes make
    // 160,000,000 bytes, over the limit of 67,108,864, so they are left out.
    if (long(n) * size > kMaxAttributeBytes) return;
    std::vector<unsigned char> values(size_t(n) * size_t(size));
    if (SDreadattr(from, i, values.data()) == FAIL) return;
    if (type == DFNT_CHAR8 || type == DFNT_UCHAR8) {
        if (r.box || r.cut) {
            rewrite_text(values, &n, r);
            if (n <= 0) return;
        }
    } else if (r.box && (type == DFNT_FLOAT32 || type == DFNT_UINT32)) {
        // At least one value of 4 bytes is present here, which is all these two write; further
        // values of the attribute stay unchanged. Each returns without touching the buffer when
        // the name is not one of its own.
        ChangeMostParameters(name, type, values.data());
        ChangeLneColumnParameters(name, type, values.data());
    }
    SDsetattr(to, name, type, n, values.data());
}

void copy_all(int32_t from, int32_t count, int32_t to, const Leave &leave, const Rewrite &r) {
    for (int32 i = 0; i < count; i++) copy_attribute(from, i, to, leave, r);
}

// The data set is selected by its index in the input file, and nothing is rewritten, as extents
// are changed only in file attributes.
void copy_local(int32_t sds, const char *inputFile, int32_t sdsIndex, const Leave &leave) {
    const int32_t sd = SDSTART(inputFile, DFACC_READ);
    if (sd == -1 || sds == -1) return;
    const int32 in = SDselect(sd, sdsIndex);
    if (in == FAIL) return;
    char name[H4_MAX_NC_NAME + 1] = "";
    int32 rank = 0, type = 0, attributes = 0, dims[H4_MAX_VAR_DIMS] = {0};
    if (SDgetinfo(in, name, &rank, dims, &type, &attributes) != FAIL) {
        std::snprintf(text, sizeof text, "%s", name);
        // Scope 1 stands for data set attributes; the output name is used for scope 0 alone, hence
        // the null.
        CopyUsersGlobalLocalAttr(sds, 1, nullptr);
        // The count leaves out the terminating zero, since HDF stores the length with the
        // attribute.
        SDsetattr(sds, "GryvaneCopy", DFNT_CHAR8, int32(sizeof kBanner - 1), kBanner);
        copy_all(in, attributes, sds, leave, Rewrite{});
    }
    // Reached also when SDgetinfo fails, so a selected data set is released in both cases.
    SDendaccess(in);
}

// The empty Leave means that no source attribute is dropped by name, unlike the copies onto data
// sets.
void copy_global(int32_t id, const char *inputFile, const char *outputFile, const Rewrite &r) {
    const int32_t sd = SDSTART(inputFile, DFACC_READ);
    if (sd == -1 || id == -1) return;
    int32 datasets = 0, globals = 0;
    if (SDfileinfo(sd, &datasets, &globals) == FAIL) return;
    CopyUsersGlobalLocalAttr(id, 0, outputFile);
    copy_all(sd, globals, id, Leave{}, r);
}

}  // namespace

// Writes the user's attributes of one scope: 0 for the file, 1 for a data set. File attributes are
// written once for a run of calls with the same output name; a null or empty name switches that
// check off and they are written again.
void CopyUsersGlobalLocalAttr(int32_t id, int scope, const char *outputFile) {
    if (scope == 0) {
        const std::string name = outputFile ? outputFile : "";
        if (!name.empty() && LASTGLOBAL_SDS_ATTR == name) return;
        LASTGLOBAL_SDS_ATTR = name;
    }
    // A first entry with this scope stops the function for both scopes, whatever the later entries
    // hold. For scope 0 the output name has been remembered by then.
    if (GLOBAL_SDS_ATTR[0].scope == 8421) return;
    for (const UserAttributeEntry &a : GLOBAL_SDS_ATTR) {
        if (a.scope != scope || a.name.empty()) continue;
        std::vector<char> name(a.name.begin(), a.name.end());
        name.push_back('\0');
        switch (a.numberType) {
            case DFNT_CHAR8:
                if (!a.textValue.empty())
                    SDsetattr(id, name.data(), DFNT_CHAR8, int32(a.textValue.size()),
                              a.textValue.data());
                break;
            case DFNT_FLOAT32: {
                const float v = float(a.value);
                SDsetattr(id, name.data(), DFNT_FLOAT32, 1, &v);
                break;
            }
            case DFNT_FLOAT64:
                SDsetattr(id, name.data(), DFNT_FLOAT64, 1, &a.value);
                break;
            case DFNT_INT16: {
                // Converted to 64 bits first and then cut to the low 16, so a value entered as
                // unsigned keeps its bit pattern: 40000 is stored as -25536. The 32-bit case below
                // converts directly instead.
                const int16_t v =
                    int16_t(uint16_t(uint64_t(gryvane::float_to_int<int64_t>(a.value))));
                SDsetattr(id, name.data(), DFNT_INT16, 1, &v);
                break;
            }
            case DFNT_INT32: {
                const int32_t v = gryvane::float_to_int<int32_t>(a.value);
                SDsetattr(id, name.data(), DFNT_INT32, 1, &v);
                break;
            }
            default: break;
        }
    }
}

// Copies the GryvaneInfo attributes too. With `calibrated` set the scaling coefficients stay
// behind, so that a reader does not apply them again to values already converted.
void CopyLocalAttr(int32_t, int32_t sds, const char *inputFile, int32_t sdsIndex,
                   bool calibrated) {
    copy_local(sds, inputFile, sdsIndex, Leave{false, calibrated});
}

// As CopyLocalAttr, but the source's GryvaneInfo attributes are left out as well.
void CopyLocalAttrNotAll(int32_t, int32_t sds, const char *inputFile, int32_t sdsIndex,
                         bool calibrated) {
    copy_local(sds, inputFile, sdsIndex, Leave{true, calibrated});
}

void CopyGlobalAttr(int32_t id, const char *inputFile, const char *outputFile) {
    copy_global(id, inputFile, outputFile, Rewrite{});
}

// Adapts bounding coordinates and extent numbers but leaves a grid description as it is;
// CopyGlobalAttrGrid is needed for that.
void CopyGlobalAttrChange(int32_t id, const char *inputFile, const char *outputFile) {
    copy_global(id, inputFile, outputFile, Rewrite{true, nullptr});
}

// With a null `cut` and `box` set this equals CopyGlobalAttrChange. A cut that matches a grid also
// gets its gridName filled in.
void CopyGlobalAttrGrid(int32_t id, const char *inputFile, const char *outputFile, bool box,
                        GridCut *cut) {
    copy_global(id, inputFile, outputFile, Rewrite{box, cut});
}

// The sign is set aside so that floor works on the magnitude. For -49.5 this gives d 49, s 1800, m
// 30 and seconds 0, packed as -49030000.
void encode_packedDMS(double degrees, double *packed) {
    const double sign = degrees < 0 ? -1 : 1;
    const double a = std::fabs(degrees);
    const double d = std::floor(a);
    const double s = (a - d) * 3600;
    const double m = std::floor(s / 60);
    const double seconds = s - 60 * m;
    *packed = sign * (d * 1000000 + m * 1000 + seconds);
}

namespace {

// Start of the value of `key` (the position after "key=") at the start of a line of
// [from, to); npos when absent.
size_t key_value(const std::string &t, const char *key, size_t from, size_t to) {
    const size_t n = std::strlen(key);
    // Requiring at + n < to keeps the '=' tested below inside the range.
    for (size_t at = find_nocase(t, key, from); at != std::string::npos && at + n < to;
         at = find_nocase(t, key, at + 1)) {
        size_t b = at;
        while (b > from && (t[b - 1] == ' ' || t[b - 1] == '\t')) b--;
        // Blanks before the key are allowed, other characters are not, so "XDim=1200" matches when
        // indented, while "MyXDim=5" and "XDimension=5" are passed over.
        if ((b == 0 || t[b - 1] == '\n') && t[at + n] == '=') return at + n + 1;
    }
    return std::string::npos;
}

// Replaces the rest of the line from `at` by `value`; the change in length goes to `to`.
void replace_value(std::string &t, size_t at, const std::string &value, size_t *to) {
    // The newline itself is kept, and the cut is limited to *to so that text after the group
    // survives. Replacing 1200 by 30 moves *to back by 2; the unsigned arithmetic wraps but ends
    // at the right value.
    size_t end = t.find('\n', at);
    if (end == std::string::npos || end > *to) end = *to;
    t.replace(at, end - at, value);
    *to = *to + value.size() - (end - at);
}

// Accepts npos from key_value and answers false, so callers need no separate test for a missing
// key.
bool read_pair(const std::string &t, size_t at, double *a, double *b) {
    return at != std::string::npos && std::sscanf(t.c_str() + at, " (%lf ,%lf )", a, b) == 2;
}

// Packed degrees-minutes-seconds to degrees.
double decode_packed(double packed) {
    // The reverse of encode_packedDMS: -49030000 splits into 49 degrees, 30 minutes and 0 seconds,
    // which gives -49.5.
    const double sign = packed < 0 ? -1 : 1;
    const double a = std::fabs(packed);
    const double d = std::floor(a / 1000000);
    const double m = std::floor((a - d * 1000000) / 1000);
    return sign * (d + m / 60 + (a - d * 1000000 - m * 1000) / 3600);
}

// Degrees (packed when asked) as HDF-EOS writes corners. Packed values are counted in whole
// microseconds of arc, so that 49.4 degrees gives 49 24 00, not 49 23 59.999999.
std::string packed_text(double degrees, bool packed) {
    char b[64];
    if (!packed) {
        std::snprintf(b, sizeof b, "%f", degrees);
        return b;
    }
    // Rounding comes before the split, so a carry reaches minutes and degrees. For 49.4 the count
    // is 177840000000, which gives 49 degrees and 24 minutes, packed as 49024000.
    const long long micro = std::llround(std::fabs(degrees) * 3600e6);
    const long long d = micro / 3600000000LL, m = micro / 60000000LL % 60;
    const double v = double(d) * 1000000 + double(m) * 1000 + double(micro % 60000000LL) / 1e6;
    std::snprintf(b, sizeof b, "%f", degrees < 0 ? -v : v);
    return b;
}

// The edges of the exported cells along one axis: `near` is the grid's edge on the side of
// its first cell, `far` the other one, n cells. The exported cells keep the centres of the
// source cells they hold; sampled ones grow by the step.
void cut_edges(double near, double far, int n, int first, int step, int count, double *nearOut,
               double *farOut) {
    // Negative when the axis runs downwards, as from a top edge to a lower bottom one, and the
    // formulas hold unchanged. With edges 0 and 100, 10 cells, first 2, step 2 and count 3, the
    // result is 15 and 75: the first new cell spans 15 to 35, and its centre 25 is that of source
    // cell 2.
    const double cell = (far - near) / n;
    *nearOut = near + (first + 0.5 - step / 2.0) * cell;
    *farOut = *nearOut + double(count) * step * cell;
}

// The field objects of a grid group in [from, *to): the cut field renamed to the name
// written (unless a field of that name is listed), and those of no data set of the output
// dropped. True when the text changed.
bool list_present_fields(std::string &t, size_t from, size_t *to, const GridCut &cut) {
    static const std::string kObject = "OBJECT=DataField_", kName = "DataFieldName=\"";
    auto listed = [&](const std::string &name) {
        return std::find(cut.present.begin(), cut.present.end(), name) != cut.present.end();
    };
    const std::string written = cut.outputName.empty() ? cut.field : cut.outputName;
    bool changed = false;
    size_t at = t.find(kObject, from);
    while (at != std::string::npos && at < *to) {
        // The closing line contains the same key after "END_", so it must not be taken for the
        // start of another block.
        if (at >= 4 && t.compare(at - 4, 4, "END_") == 0) {
            at = t.find(kObject, at + 1);
            continue;
        }
        const size_t lineEnd = t.find('\n', at);
        if (lineEnd == std::string::npos || lineEnd >= *to) break;
        // The closing line repeats the opening one, "OBJECT=DataField_3" being ended by
        // "END_OBJECT=DataField_3". If it is missing inside the group, the scan stops and the rest
        // is kept.
        const std::string end = "END_" + t.substr(at, lineEnd - at);
        const size_t close = t.find(end, lineEnd);
        if (close == std::string::npos || close >= *to) break;
        size_t blockEnd = t.find('\n', close);
        blockEnd = blockEnd == std::string::npos ? t.size() : blockEnd + 1;
        const size_t lineStart = t.rfind('\n', at) == std::string::npos ? 0 : t.rfind('\n', at) + 1;
        const size_t n = t.find(kName, lineEnd);
        const size_t q = n == std::string::npos ? n : t.find('"', n + kName.size());
        // A block without a quoted field name of its own is kept; the comparison with `close`
        // prevents borrowing the name of a later block.
        if (n == std::string::npos || n > close || q == std::string::npos || q > close) {
            at = t.find(kObject, blockEnd);
            continue;
        }
        const size_t nameAt = n + kName.size();
        std::string name = t.substr(nameAt, q - nameAt);
        // Renames only if the old name is not in the output and the new one is; a field that was
        // written under both names keeps its block as it is.
        if (name == cut.field && written != name && !listed(name) && listed(written)) {
            t.replace(nameAt, q - nameAt, written);
            *to = *to + written.size() - name.size();
            // Both the group end and the block end move with the length of the new name, or the
            // erase and the next search would start at wrong places.
            blockEnd = blockEnd + written.size() - name.size();
            name = written;
            changed = true;
        }
        if (!listed(name)) {
            // Whole lines go, from the opening line to the closing one. The next block then begins
            // at lineStart, so the search resumes there.
            t.erase(lineStart, blockEnd - lineStart);
            *to -= blockEnd - lineStart;
            changed = true;
            at = t.find(kObject, lineStart);
        } else {
            at = t.find(kObject, blockEnd);
        }
    }
    return changed;
}

}  // namespace

// Edits the first grid group that lists the cut field, has the source's dimensions and gives
// readable corners and a quoted name. Returns 1 for such a group and 0, with the text unchanged,
// when there is none. The group positions are taken before any edit, so the function must return
// after editing one group.
int ChangeUpperLeftPointMtrs(std::string &t, GridCut &cut) {
    bool anomaly = false;
    for (const gryvane::GridGroup &g : gryvane::grid_groups(t.c_str(), &anomaly)) {
        size_t to = g.end;
        const std::string group = t.substr(g.begin, g.end - g.begin);
        const std::vector<std::string> fields = gryvane::grid_field_names(group);
        if (std::find(fields.begin(), fields.end(), cut.field) == fields.end()) continue;
        const size_t xdim = key_value(t, "XDim", g.begin, to);
        const size_t ydim = key_value(t, "YDim", g.begin, to);
        // Grids of different resolution can hold fields of the same name; the dimensions tell
        // which one the data came from.
        if (xdim == std::string::npos || ydim == std::string::npos ||
            std::atol(t.c_str() + xdim) != cut.sourceWidth ||
            std::atol(t.c_str() + ydim) != cut.sourceHeight)
            continue;
        const size_t ul = key_value(t, "UpperLeftPointMtrs", g.begin, to);
        const size_t lr = key_value(t, "LowerRightMtrs", g.begin, to);
        double left, top, right, bottom;
        if (!read_pair(t, ul, &left, &top) || !read_pair(t, lr, &right, &bottom)) continue;
        const size_t name = key_value(t, "GridName", g.begin, to);
        if (name == std::string::npos) continue;
        const size_t open = t.find('"', name), close = t.find('"', open + 1);
        // The quote must follow the '=' directly. If there is none, open + 1 wraps to 0 and
        // `close` means nothing, but open != name rejects the group.
        if (open != name || close == std::string::npos || close > to) continue;
        cut.gridName = t.substr(open + 1, close - open - 1);
        // Dimensions and corners of an uncut grid still hold, so just the field list is adapted;
        // gridName is already set for the caller.
        if (cut.whole()) {
            if (!cut.present.empty()) list_present_fields(t, g.begin, &to, cut);
            return 1;
        }
        // Geographic grids give their corners in packed degrees.
        const size_t projection = key_value(t, "Projection", g.begin, to);
        const bool packed = projection != std::string::npos &&
                            strncasecmp(t.c_str() + projection, "GCTP_GEO", 8) == 0;
        // Packed values are not linear, since 49030000 means 49.5, so corners are turned into
        // degrees before the cell size is computed and packed again when written.
        if (packed) {
            left = decode_packed(left), right = decode_packed(right);
            top = decode_packed(top), bottom = decode_packed(bottom);
        }
        // The first stored cell lies at the origin's corner.
        const size_t origin = key_value(t, "GridOrigin", g.begin, to);
        // A grid without this key is treated as stored from the upper left.
        const std::string o = origin == std::string::npos ? "HDFE_GD_UL" : t.substr(origin, 10);
        const bool fromRight = strncasecmp(o.c_str(), "HDFE_GD_UR", 10) == 0 ||
                               strncasecmp(o.c_str(), "HDFE_GD_LR", 10) == 0;
        const bool fromBottom = strncasecmp(o.c_str(), "HDFE_GD_LL", 10) == 0 ||
                                strncasecmp(o.c_str(), "HDFE_GD_LR", 10) == 0;
        double x0, x1, y0, y1;
        // Row and column numbers count from the origin, so the edge on that side is passed as the
        // near one. For a grid stored from the right, column 0 lies at the right edge.
        cut_edges(fromRight ? right : left, fromRight ? left : right, cut.sourceWidth,
                  cut.firstColumn, cut.columnStep, cut.columns, &x0, &x1);
        cut_edges(fromBottom ? bottom : top, fromBottom ? top : bottom, cut.sourceHeight,
                  cut.firstLine, cut.lineStep, cut.lines, &y0, &y1);
        // Back to left and right, top and bottom, because the corner keys name places on the map
        // whatever the storage order.
        if (fromRight) std::swap(x0, x1);
        if (fromBottom) std::swap(y0, y1);
        // Later keys first, so that the earlier positions stay valid.
        struct Edit {
            size_t at;
            std::string value;
        };
        std::vector<Edit> edits = {
            {xdim, std::to_string(cut.columns)},
            {ydim, std::to_string(cut.lines)},
            {ul, "(" + packed_text(x0, packed) + "," + packed_text(y0, packed) + ")"},
            {lr, "(" + packed_text(x1, packed) + "," + packed_text(y1, packed) + ")"}};
        std::sort(edits.begin(), edits.end(),
                  [](const Edit &a, const Edit &b) { return a.at > b.at; });
        // The group end follows the changes in length through `to`; g.begin stays valid since the
        // edits lie behind it.
        for (const Edit &e : edits) replace_value(t, e.at, e.value, &to);
        if (!cut.present.empty()) list_present_fields(t, g.begin, &to, cut);
        return 1;
    }
    return 0;
}

// Sets the value of the first occurrence of `key` that has one, searching past line ends because
// VALUE may stand some lines below the name. Returns 0 with the text unchanged if there is none.
int ChangeBoundParameters(std::string &t, const char *key, double value) {
    const size_t keyLength = std::strlen(key);
    for (size_t at = find_nocase(t, key, 0); at != std::string::npos;
         at = find_nocase(t, key, at + 1)) {
        const size_t from = at + keyLength;
        size_t v = std::string::npos;
        // Looks no further than 200 characters, so a key without a value of its own does not reach
        // a distant one. A line "NUM_VAL = 1" in between does not match.
        for (size_t p = from; p < from + 200 && p + 5 <= t.size(); p++)
            if (strncasecmp(t.c_str() + p, "VALUE", 5) == 0) {
                v = p;
                break;
            }
        if (v == std::string::npos) continue;
        const size_t eq = t.find('=', v);
        if (eq == std::string::npos) continue;
        char number[64];
        std::snprintf(number, sizeof number, " %.6f", value);
        const size_t lineEnd = t.find('\n', eq);
        // The rest of the line after '=' is replaced and the newline kept: a value of 12.5 is
        // written as " 12.500000".
        t = t.substr(0, eq + 1) + number +
            (lineEnd == std::string::npos ? std::string() : t.substr(lineEnd));
        return 1;
    }
    return 0;
}

namespace {

// The first value of a 32-bit float or unsigned attribute (saturated to its range).
int store_first(int32_t numberType, double v, void *values) {
    // Writes by memcpy, as the buffer holds plain bytes. Another number type returns 0 and leaves
    // the buffer alone.
    if (numberType == DFNT_FLOAT32) {
        const float f = float(v);
        std::memcpy(values, &f, sizeof f);
        return 1;
    }
    if (numberType == DFNT_UINT32) {
        const uint32_t u = gryvane::float_to_int<uint32_t>(v);
        std::memcpy(values, &u, sizeof u);
        return 1;
    }
    return 0;
}

}  // namespace

int ChangeMostParameters(const char *name, int32_t numberType, void *values) {
    const ExportGeolocation &g = EXPORT_GEOLOCATION;
    double v;
    // Names are compared as prefixes in any case, so a name with a unit or note after these words
    // is matched too.
    if (starts_with_nocase(name, "NORTHERNMOST LATITUDE")) v = g.latMax;
    else if (starts_with_nocase(name, "SOUTHERNMOST LATITUDE")) v = g.latMin;
    else if (starts_with_nocase(name, "WESTERNMOST LONGITUDE")) v = g.lonMin;
    else if (starts_with_nocase(name, "EASTERNMOST LONGITUDE")) v = g.lonMax;
    else return 0;
    // Rounded to float first, so both number types start from the same value.
    return store_first(numberType, double(float(v)), values);
}

// Works like ChangeMostParameters, with the output's size in columns and lines; an int32_t passes
// through double without loss.
int ChangeLneColumnParameters(const char *name, int32_t numberType, void *values) {
    const ExportGeolocation &g = EXPORT_GEOLOCATION;
    int32_t n;
    if (starts_with_nocase(name, "NUMBER OF COLUMNS")) n = g.outColumns;
    else if (starts_with_nocase(name, "NUMBER OF LINES")) n = g.outLines;
    else return 0;
    return store_first(numberType, double(n), values);
}
