// Attribute texts of the open file: formatting of single attributes, the global text
// with its metadata-key positions, and the text of one selected data set.
#include "hdf/hdf.h"

#include <hdf/mfhdf.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "app/app.h"
#include "content/content.h"
#include "hdf/number_types.h"
#include "modis/modis.h"

AttributeTexts ANCIL = {nullptr, nullptr};

MetadataKeyPosition ANCILPARA[13] = {
    {-1, "UpperLeftPointMtrs"}, {-1, "LowerRightMtrs"},     {-1, "ProjParams"},
    {-1, "Projection"},         {-1, "DAYNIGHTFLAG"},       {-1, "RANGEBEGINNINGDATE"},
    {-1, "RANGEBEGINNINGTIME"}, {-1, "GridName"},           {-1, "TERRA"},
    {-1, "AQUA"},               {-1, "MODIS"},              {-1, "START_DATE"},
    {-1, "*"},
};

int UNSETATTRIB = 0;

namespace gryvane {
namespace {

constexpr size_t kGrowMargin = 50000;
constexpr size_t kGrowStep = 200000;
const char kRuleLine[] =
    "-----------------------------------------------------------------------------------\n";
static_assert(sizeof(kRuleLine) == 85, "83 hyphens and a newline");

size_t text_length(const char *buffer) { return buffer ? strlen(buffer) : 0; }

// Makes room for `extra` more characters and the NUL; false when memory ran out.
bool reserve(char **buffer, size_t *size, size_t extra) {
    size_t length = text_length(*buffer);
    if (*buffer && length + extra + 1 <= *size) return true;
    size_t wanted = length + extra + 1 + kGrowStep;
    char *grown = static_cast<char *>(realloc(*buffer, wanted));
    if (!grown) return false;
    if (!*buffer) grown[0] = '\0';
    *buffer = grown;
    *size = wanted;
    return true;
}

}  // namespace

void append_text(char **buffer, size_t *size, const char *text) {
    size_t add = strlen(text);
    if (!reserve(buffer, size, add)) return;
    memcpy(*buffer + strlen(*buffer), text, add + 1);
}

void append_format(char **buffer, size_t *size, const char *format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int needed = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed > 0 && reserve(buffer, size, size_t(needed))) {
        char *end = *buffer + strlen(*buffer);
        vsnprintf(end, size_t(needed) + 1, format, args);
    }
    va_end(args);
}

void format_attr_values(char **buffer, size_t *size, const char *name, int32_t numberType,
                        int32_t count, const void *values, int tabs) {
    if (count < 1) return;
    const bool text = numberType == hdf_nt::UCHAR8 || numberType == hdf_nt::CHAR8;
    if (!text && !hdf_nt::is_drawn_type(numberType)) return;  // no format: not even the tabs
    for (int t = 0; t < tabs; ++t) append_text(buffer, size, "\t");
    switch (numberType) {
        case hdf_nt::UCHAR8:
        case hdf_nt::CHAR8: {
            std::string value(static_cast<const char *>(values), size_t(count));
            value.resize(strlen(value.c_str()));
            check_bufferlen(buffer, size);
            append_format(buffer, size, "%s:\t%s\n", name, value.c_str());
            return;
        }
        case hdf_nt::FLOAT32:
        case hdf_nt::FLOAT64:
            for (int32_t i = 0; i < count; ++i) {
                double v = numberType == hdf_nt::FLOAT32 ? double(static_cast<const float *>(values)[i])
                                           : static_cast<const double *>(values)[i];
                if (i == 0) {
                    append_format(buffer, size, "%s:\t%g ", name, v);
                } else {
                    check_bufferlen(buffer, size);
                    append_format(buffer, size, ",  %g", v);
                }
            }
            break;
        default:
            for (int32_t i = 0; i < count; ++i) {
                long v = 0;
                bool hex = false;
                switch (numberType) {
                    case hdf_nt::INT8: v = static_cast<const int8_t *>(values)[i]; break;
                    case hdf_nt::UINT8: v = static_cast<const uint8_t *>(values)[i]; break;
                    case hdf_nt::INT16: v = static_cast<const int16_t *>(values)[i]; break;
                    case hdf_nt::UINT16: v = static_cast<const uint16_t *>(values)[i]; break;
                    case hdf_nt::INT32: v = static_cast<const int32_t *>(values)[i]; break;
                    case hdf_nt::UINT32: {
                        uint32_t u = static_cast<const uint32_t *>(values)[i];
                        v = long(u);
                        hex = u >= 0x80000000u;  // "%d" of it would show a minus sign
                        break;
                    }
                }
                if (i > 0) check_bufferlen(buffer, size);
                if (hex && i == 0) {
                    append_format(buffer, size, "%s:\t%8.8lx", name, static_cast<unsigned long>(v));
                } else if (hex) {
                    append_format(buffer, size, ",  %8.8lx", static_cast<unsigned long>(v));
                } else if (i == 0) {
                    append_format(buffer, size, "%s:\t%ld", name, v);
                } else {
                    append_format(buffer, size, ",  %ld", v);
                }
            }
            break;
    }
    append_text(buffer, size, "\n");
}

void GlobalTextBuilder::rule() { append_text(buffer_, size_, kRuleLine); }

namespace {

// "StructMetadata.1" continues "StructMetadata.0": one attribute split in numbered pieces.
bool continues(const std::string &previous, const char *name) {
    auto base_of = [](const std::string &n) {
        const size_t dot = n.rfind('.');
        if (dot == std::string::npos || dot + 1 >= n.size()) return std::string();
        for (size_t i = dot + 1; i < n.size(); ++i)
            if (n[i] < '0' || n[i] > '9') return std::string();
        return n.substr(0, dot + 1);
    };
    const std::string base = base_of(previous);
    return !base.empty() && base == base_of(name);
}

}  // namespace

// A line left open for the next piece of the same attribute ends when another attribute
// comes: pieces are glued, attributes never.
void GlobalTextBuilder::end_open_line() {
    if (named_) return;
    if (!openEndsInNewline_) append_text(buffer_, size_, "\n");
    named_ = true;
    if (rulePending_) {
        rule();
        rulePending_ = false;
        justRuled_ = true;
    }
}

void GlobalTextBuilder::add_text(int32_t index, const char *name, const char *value) {
    const bool piece = !named_ && continues(lastName_, name);
    if (!piece) end_open_line();
    lastName_ = name;
    if (strchr(value, '\n')) rulePending_ = true;
    if (index == 0) justRuled_ = true;
    if (rulePending_ && !justRuled_ && !piece) rule();
    size_t start = text_length(*buffer_);
    if (named_) {
        if (check_endofstring(*buffer_ ? *buffer_ : "")) {
            append_format(buffer_, size_, "%s: %s\n", name, value);
            if (rulePending_) {
                rule();
                rulePending_ = false;
                justRuled_ = true;
            }
        } else {
            append_format(buffer_, size_, "%s: %s", name, value);
            named_ = false;
        }
    } else {
        append_text(buffer_, size_, value);
        named_ = check_endofstring(*buffer_ ? *buffer_ : "") != 0;
    }
    const size_t n = strlen(value);
    if (n > 0) openEndsInNewline_ = value[n - 1] == '\n';
    else if (!piece) openEndsInNewline_ = false;
    if (*buffer_ && text_length(*buffer_) > start)
        check_ANCILPARA(int32_t(start), *buffer_ + start);
}

}  // namespace gryvane

void check_bufferlen(char **buffer, size_t *size) {
    size_t length = gryvane::text_length(*buffer);
    if (*size < gryvane::kGrowMargin + length || !*buffer) {
        size_t wanted = *size + gryvane::kGrowStep;
        char *grown = static_cast<char *>(realloc(*buffer, wanted));
        if (!grown) return;
        if (!*buffer) grown[0] = '\0';
        *buffer = grown;
        *size = wanted;
    }
}

void add_data_type_to_buf(char *destination, int32_t numberType) {
    const char *name = hdf_nt::type_name(numberType);
    if (*name) memcpy(destination, name, strlen(name) + 1);
}

void clear_ANCILPARA() {
    for (MetadataKeyPosition *p = ANCILPARA; strcmp(p->key, "*") != 0; ++p) p->position = -1;
}

void check_ANCILPARA(int32_t startOffset, const char *text) {
    size_t length = strlen(text);
    for (MetadataKeyPosition *p = ANCILPARA; strcmp(p->key, "*") != 0; ++p) {
        if (p->position != -1) continue;
        size_t keyLength = strlen(p->key);
        if (keyLength > length) continue;
        for (size_t i = 0; i < length - keyLength; ++i) {
            if (strncasecmp(text + i, p->key, keyLength) == 0) {
                long position = long(startOffset) + long(i) - 10;
                p->position = int32_t(position < 0 ? 0 : position);
                break;
            }
        }
    }
}

int check_endofstring(const char *text) {
    size_t length = strlen(text);
    if (length <= 1) return 1;
    return text[length - 1] == '=' ? 1 : 0;
}

void print_attr(int32_t id, int32_t attrIndex, const char *name, int32_t numberType,
                int32_t count, int tabs, char **buffer, size_t *size) {
    if (count < 1) return;
    int32_t typeSize = DFKNTsize(numberType);
    if (typeSize < 1) typeSize = 1;
    // At least three bytes: a character value that cannot be read shows as "No".
    std::vector<unsigned char> values(size_t(count) * size_t(typeSize) + 3, 0);
    memcpy(values.data(), "No", 3);
    bool read = SDreadattr(id, attrIndex, values.data()) != FAIL;
    if (!read && numberType != hdf_nt::UCHAR8 && numberType != hdf_nt::CHAR8) return;  // no numbers to show
    if (!read) count = 3;
    gryvane::format_attr_values(buffer, size, name, numberType, count, values.data(), tabs);
}

namespace {

char *exact_copy(const char *text) { return text ? strdup(text) : nullptr; }

void release(char *&text) {
    free(text);
    text = nullptr;
}

char *new_text_buffer(size_t *size) {
    *size = gryvane::kAttributeBufferSize;
    char *buffer = static_cast<char *>(malloc(*size));
    if (!buffer) {
        hdf_message("Unable to open memory to store the ancilliary data\n");
        return nullptr;
    }
    buffer[0] = '\0';
    return buffer;
}

}  // namespace

int READ_GLOBALS(const char *fileName) {
    release(ANCIL.sds_text);
    release(ANCIL.global_text);
    clear_ANCILPARA();
    if (UNSETATTRIB) return 1;

    int32_t sd = SDSTART(fileName, 1);
    int32 datasets = 0, globals = 0;
    if (sd == -1 || SDfileinfo(sd, &datasets, &globals) == FAIL) globals = 0;
    size_t size = 0;
    char *buffer = new_text_buffer(&size);
    if (!buffer) {
        if (sd != -1) SDEND(sd);
        return 0;
    }
    gryvane::append_format(&buffer, &size, "\n\nGlobal attributes: %d \n", int(globals));
    gryvane::GlobalTextBuilder builder(&buffer, &size);
    for (int32 i = 0; i < globals; ++i) {
        check_bufferlen(&buffer, &size);
        char name[4096] = "";
        int32 numberType = 0, count = 0;
        if (SDattrinfo(sd, i, name, &numberType, &count) == FAIL) continue;
        if (numberType != DFNT_CHAR8) {
            builder.before_number();
            print_attr(sd, i, name, numberType, count, 1, &buffer, &size);
            builder.after_number();
            continue;
        }
        if (count < 0) continue;
        char *value = static_cast<char *>(calloc(size_t(count) + 10, 1));
        if (!value) continue;
        if (SDreadattr(sd, i, value) == FAIL) value[0] = '\0';
        value[count] = '\0';
        builder.add_text(i, name, value);
        free(value);
    }
    if (sd != -1) SDEND(sd);
    ANCIL.global_text = exact_copy(buffer);
    free(buffer);
    return ANCIL.global_text ? 1 : 0;
}

int READ_ANCILIARY(const char *fileName, int32_t entry, int32_t calibrationFlag) {
    release(ANCIL.sds_text);
    if (calibrationFlag) get_calibration_files(nullptr, entry);
    if (entry < 0 || entry >= CONTENT_SLOTS || !HDFFILE.line[entry]) return 0;
    if (HDFFILE.kind[entry] == 3) return READ_ANCILIARYVFILES(fileName, entry, &ANCIL);
    if (HDFFILE.kind[entry] != 2) return 0;

    const int32_t sdsIndex = HDFFILE.index[entry];
    int32_t sd = SDSTART(fileName, 1);
    int32_t sds = sd == -1 ? -1 : SDselect(sd, sdsIndex);
    if (sds == -1) {
        if (sd != -1) SDEND(sd);
        return 0;
    }
    size_t size = 0;
    char *buffer = new_text_buffer(&size);
    if (!buffer) {
        closesdf(sd, sds, nullptr);
        return 0;
    }
    char name[H4_MAX_NC_NAME + 1] = "";
    int32 rank = 0, numberType = 0, attributes = 0;
    int32 dims[H4_MAX_VAR_DIMS] = {0};
    if (SDgetinfo(sds, name, &rank, dims, &numberType, &attributes) == FAIL) {
        free(buffer);
        closesdf(sd, sds, nullptr);
        return 0;
    }
    if (numberType == DFNT_CHAR8) numberType = DFNT_UINT8;
    SPEC_FORM.number_type = numberType;

    gryvane::append_format(&buffer, &size, "Set no %d: Rank: %d, ", int(sdsIndex), int(rank));
    for (int32 d = 0; d < rank; ++d)
        gryvane::append_format(&buffer, &size, d + 1 < rank ? "%d x " : "%d\n", int(dims[d]));
    gryvane::append_format(&buffer, &size, "\tData set name: '%s'\n", name);
    gryvane::append_format(&buffer, &size, "\tData type: %s\n",
                           hdf_nt::type_name(numberType));
    gryvane::append_text(&buffer, &size, "\nSDS attributes\n");
    gryvane::append_format(&buffer, &size, "\tNumber of attributes: %d\n", int(attributes));
    for (int32 i = 0; i < attributes; ++i) {
        check_bufferlen(&buffer, &size);
        char attrName[4096] = "";
        int32 attrType = 0, attrCount = 0;
        if (SDattrinfo(sds, i, attrName, &attrType, &attrCount) == FAIL) continue;
        print_attr(sds, i, attrName, attrType, attrCount, 2, &buffer, &size);
    }
    SDendaccess(sds);
    SDEND(sd);
    ANCIL.sds_text = exact_copy(buffer);
    free(buffer);
    if (!ANCIL.sds_text) return 0;
    if (calibrationFlag) get_calibration_files(ANCIL.sds_text, entry);
    get_extra_ancil_parameters();
    return 1;
}
