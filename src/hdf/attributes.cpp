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
#include "app/hook.h"
#include "hdf/hooks.h"
#include "hdf/number_types.h"

// Attributes are turned into readable text in a growing heap buffer, whose final copy is kept in
// these two strings. READ_GLOBALS produces the global text and READ_ANCILIARY that of one data
// set; both walk the attributes with append_attributes, which writes through a TextAppender. For
// global character attributes a GlobalTextBuilder also glues numbered pieces together, sets rules
// around long values and records in ANCILPARA where known keys occur. READ_GLOBALS drops both
// strings, so a data set's text has to be read after it.
AttributeTexts ANCIL = {nullptr, nullptr};

// Positions are offsets into the global text, -1 while a key has not been found. The "*" entry
// ends the loops over this table, so a new key goes before it and the array size grows with it.
MetadataKeyPosition ANCILPARA[13] = {
    {-1, "UpperLeftPointMtrs"}, {-1, "LowerRightMtrs"},     {-1, "ProjParams"},
    {-1, "Projection"},         {-1, "DAYNIGHTFLAG"},       {-1, "RANGEBEGINNINGDATE"},
    {-1, "RANGEBEGINNINGTIME"}, {-1, "GridName"},           {-1, "TERRA"},
    {-1, "AQUA"},               {-1, "MODIS"},              {-1, "START_DATE"},
    {-1, "*"},
};

// When nonzero, READ_GLOBALS drops the old texts and reports success without reading anything.
int UNSETATTRIB = 0;

namespace gryvane {
namespace {

constexpr size_t kGrowMargin = 50000;
constexpr size_t kGrowStep = 200000;
const char kRuleLine[] =
    "-----------------------------------------------------------------------------------\n";
static_assert(sizeof(kRuleLine) == 85, "83 hyphens and a newline");

// Enlarges a heap text buffer to `wanted` bytes; false when memory ran out.
bool grow(char **buffer, size_t *size, size_t wanted) {
    // A failed realloc leaves the old block alone, so buffer and size are changed after success
    // and the text so far stays valid.
    char *grown = static_cast<char *>(realloc(*buffer, wanted));
    if (!grown) return false;
    if (!*buffer) grown[0] = '\0';
    *buffer = grown;
    *size = wanted;
    return true;
}

void append_attr_values(TextAppender &out, const char *name, int32_t numberType, int32_t count,
                        const void *values, int tabs);
void print_attr_to(TextAppender &out, int32_t id, int32_t attrIndex, const char *name,
                   int32_t numberType, int32_t count, int tabs);

}  // namespace

// Keeps the caller's buffer and size pointers, so growth shows on the caller's side, and measures
// the existing text once. Text added by other means while an appender is in use would leave its
// length out of date.
TextAppender::TextAppender(char **buffer, size_t *size)
    : buffer_(buffer), size_(size), length_(*buffer ? strlen(*buffer) : 0) {}

// Makes room for `extra` more characters and the NUL. A buffer grows by at least half its
// size, so that a long run of small appends copies the text only a few times.
bool TextAppender::reserve(size_t extra) {
    if (*buffer_ && length_ + extra + 1 <= *size_) return true;
    size_t wanted = length_ + extra + 1 + kGrowStep;
    // A buffer of 1000000 bytes that needs a little more asks for about 1200000 and gets 1500000.
    // For small buffers the fixed step is larger than half the size and decides.
    if (*buffer_ && wanted < *size_ + *size_ / 2) wanted = *size_ + *size_ / 2;
    return grow(buffer_, size_, wanted);
}

// When memory runs out the whole addition is dropped and the text before it stays terminated. The
// source must not lie inside the buffer, which reserve may move.
void TextAppender::text(const char *text, size_t length) {
    if (!reserve(length)) return;
    memcpy(*buffer_ + length_, text, length);
    length_ += length;
    (*buffer_)[length_] = '\0';
}

void TextAppender::text(const char *text) { this->text(text, strlen(text)); }

void TextAppender::vformat(const char *format, va_list args) {
    char small[256];
    va_list copy;
    // The first vsnprintf uses up its argument list, and a long result needs the arguments a
    // second time.
    va_copy(copy, args);
    const int needed = vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (needed <= 0) return;
    // needed does not count the NUL, so up to 255 characters go through the local array; from 256
    // on the text is formatted again straight into the buffer.
    if (size_t(needed) < sizeof small) {
        text(small, size_t(needed));
    } else if (reserve(size_t(needed))) {
        vsnprintf(*buffer_ + length_, size_t(needed) + 1, format, args);
        length_ += size_t(needed);
    }
}

void TextAppender::format(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vformat(format, args);
    va_end(args);
}

// Adds one step when fewer than 50000 bytes are free: a size of 200000 with 160000 used becomes
// 400000. A failure can be ignored here because reserve checks again before each append.
void TextAppender::keep_margin() {
    if (*size_ < kGrowMargin + length_ || !*buffer_) grow(buffer_, size_, *size_ + kGrowStep);
}

void append_text(char **buffer, size_t *size, const char *text) {
    TextAppender(buffer, size).text(text);
}

// Sets up a new appender on each call and so measures the whole text again; long runs of additions
// are better made through one appender.
void append_format(char **buffer, size_t *size, const char *format, ...) {
    va_list args;
    va_start(args, format);
    TextAppender(buffer, size).vformat(format, args);
    va_end(args);
}

void format_attr_values(char **buffer, size_t *size, const char *name, int32_t numberType,
                        int32_t count, const void *values, int tabs) {
    TextAppender out(buffer, size);
    append_attr_values(out, name, numberType, count, values, tabs);
}

namespace {

// Writes one line per attribute, with the name before the first value. Integers 1 and 2 named "a"
// give "a:", a tab, then "1,  2"; floating-point values have one more space after the first. A
// count below 1 writes nothing.
void append_attr_values(TextAppender &out, const char *name, int32_t numberType, int32_t count,
                        const void *values, int tabs) {
    if (count < 1) return;
    const bool text = numberType == hdf_nt::UCHAR8 || numberType == hdf_nt::CHAR8;
    if (!text && !hdf_nt::is_drawn_type(numberType)) return;  // no format: not even the tabs
    for (int t = 0; t < tabs; ++t) out.text("\t");
    switch (numberType) {
        case hdf_nt::UCHAR8:
        case hdf_nt::CHAR8: {
            std::string value(static_cast<const char *>(values), size_t(count));
            // Cuts the value at its first NUL, so padding in a character attribute does not count
            // as text.
            value.resize(strlen(value.c_str()));
            out.keep_margin();
            out.format("%s:\t%s\n", name, value.c_str());
            // The format above has already ended the line; leaving the switch instead would add a
            // second newline.
            return;
        }
        case hdf_nt::FLOAT32:
        case hdf_nt::FLOAT64:
            for (int32_t i = 0; i < count; ++i) {
                double v = numberType == hdf_nt::FLOAT32 ? double(static_cast<const float *>(values)[i])
                                           : static_cast<const double *>(values)[i];
                if (i == 0) {
                    out.format("%s:\t%g ", name, v);
                } else {
                    out.keep_margin();
                    out.format(",  %g", v);
                }
            }
            break;
        default:
            for (int32_t i = 0; i < count; ++i) {
                long v = 0;
                bool hex = false;
                // A number type that is_drawn_type newly accepts needs a case here too, else its
                // values show as 0.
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
                if (i > 0) out.keep_margin();
                // The choice is made for each value, so a list can mix both forms: 7 and
                // 4294967295 show as "7,  ffffffff".
                if (hex && i == 0) {
                    out.format("%s:\t%8.8lx", name, static_cast<unsigned long>(v));
                } else if (hex) {
                    out.format(",  %8.8lx", static_cast<unsigned long>(v));
                } else if (i == 0) {
                    out.format("%s:\t%ld", name, v);
                } else {
                    out.format(",  %ld", v);
                }
            }
            break;
    }
    out.text("\n");
}

void print_attr_to(TextAppender &out, int32_t id, int32_t attrIndex, const char *name,
                   int32_t numberType, int32_t count, int tabs) {
    if (count < 1) return;
    int32_t typeSize = DFKNTsize(numberType);
    // A type of unknown size comes back negative and would spoil the size of the buffer below.
    if (typeSize < 1) typeSize = 1;
    // At least three bytes: a character value that cannot be read shows as "No".
    std::vector<unsigned char> values(size_t(count) * size_t(typeSize) + 3, 0);
    memcpy(values.data(), "No", 3);
    bool read = SDreadattr(id, attrIndex, values.data()) != FAIL;
    if (!read && numberType != hdf_nt::UCHAR8 && numberType != hdf_nt::CHAR8) return;  // no numbers to show
    // Three characters cover "No" and its NUL, so an unreadable character attribute still gets a
    // line, while an unreadable number is left out.
    if (!read) count = 3;
    append_attr_values(out, name, numberType, count, values.data(), tabs);
}

}  // namespace

// Without a builder every attribute is formatted by print_attr_to. With one, DFNT_CHAR8 values go
// to add_text, and the others are written between before_number and after_number so that the
// builder can follow the state of the line. An attribute that cannot be described is skipped.
void append_attributes(int32_t id, int32_t count, int tabs, TextAppender &out,
                       GlobalTextBuilder *globals) {
    for (int32 i = 0; i < count; ++i) {
        out.keep_margin();
        char name[4096] = "";
        int32 numberType = 0, valueCount = 0;
        if (SDattrinfo(id, i, name, &numberType, &valueCount) == FAIL) continue;
        if (!globals || numberType != DFNT_CHAR8) {
            if (globals) globals->before_number();
            print_attr_to(out, id, i, name, numberType, valueCount, tabs);
            if (globals) globals->after_number();
            continue;
        }
        if (valueCount < 0) continue;
        // The zeroed spare bytes leave room for the NUL, even for a value of length 0.
        char *value = static_cast<char *>(calloc(size_t(valueCount) + 10, 1));
        if (!value) continue;
        // An unreadable value becomes an empty one, so its name still appears in the text.
        if (SDreadattr(id, i, value) == FAIL) value[0] = '\0';
        value[valueCount] = '\0';
        globals->add_text(i, name, value);
        free(value);
    }
}

void append_attributes(int32_t id, int32_t count, int tabs, char **buffer, size_t *size) {
    TextAppender out(buffer, size);
    append_attributes(id, count, tabs, out);
}

void GlobalTextBuilder::rule() { out_.text(kRuleLine); }

// check_endofstring of the whole text, from its known length.
bool GlobalTextBuilder::ends_a_piece() const {
    // The text before the value counts as well: after the header that READ_GLOBALS writes, an
    // empty value does not make the length small.
    const size_t length = out_.length();
    return length <= 1 || out_.data()[length - 1] == '=';
}

namespace {

// "StructMetadata.1" continues "StructMetadata.0": one attribute split in numbered pieces.
bool continues(const std::string &previous, const char *name) {
    // Gives the name up to and including its last dot when digits alone follow, so
    // "StructMetadata.12" gives "StructMetadata." while "v1.x" and "abc" give nothing. The numbers
    // themselves are not compared, so the pieces have to arrive in order.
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
    // named_ is false while a line is open, that is, while the last value may still be continued.
    if (named_) return;
    if (!openEndsInNewline_) out_.text("\n");
    named_ = true;
    // The closing rule of a value with several lines waits until its last piece is written.
    // Setting justRuled_ keeps add_text from drawing a second rule right after it.
    if (rulePending_) {
        rule();
        rulePending_ = false;
        justRuled_ = true;
    }
}

// A value ending neither the text nor its line stays open for a possible next piece.
// "StructMetadata.0" with "END" followed by "StructMetadata.1" with "_GROUP" gives
// "StructMetadata.0: END_GROUP", the second name being left out.
void GlobalTextBuilder::add_text(int32_t index, const char *name, const char *value) {
    // Must be decided before lastName_ is replaced and before end_open_line closes the line.
    const bool piece = !named_ && continues(lastName_, name);
    if (!piece) end_open_line();
    lastName_ = name;
    if (strchr(value, '\n')) rulePending_ = true;
    // The first attribute follows the header, so it gets no opening rule.
    if (index == 0) justRuled_ = true;
    if (rulePending_ && !justRuled_ && !piece) rule();
    // Taken after the rule, so the key search below covers just the name and value added by this
    // call.
    size_t start = out_.length();
    if (named_) {
        if (ends_a_piece()) {
            out_.format("%s: %s\n", name, value);
            if (rulePending_) {
                rule();
                rulePending_ = false;
                justRuled_ = true;
            }
        } else {
            out_.format("%s: %s", name, value);
            named_ = false;
        }
    } else {
        out_.text(value);
        named_ = ends_a_piece();
    }
    const size_t n = strlen(value);
    // An empty piece adds nothing, so the ending of the piece before it still holds; an empty
    // value of a new attribute leaves the line without a newline.
    if (n > 0) openEndsInNewline_ = value[n - 1] == '\n';
    else if (!piece) openEndsInNewline_ = false;
    if (out_.data() && out_.length() > start) check_ANCILPARA(int32_t(start), out_.data() + start);
}

}  // namespace gryvane

void check_bufferlen(char **buffer, size_t *size) { gryvane::TextAppender(buffer, size).keep_margin(); }

void add_data_type_to_buf(char *destination, int32_t numberType) {
    const char *name = hdf_nt::type_name(numberType);
    // Overwrites the destination from its start instead of appending, and leaves it as it was when
    // the type has no name. The destination must have room for the name and its NUL.
    if (*name) memcpy(destination, name, strlen(name) + 1);
}

// Needed before each new global text, because check_ANCILPARA passes over keys that already have a
// position.
void clear_ANCILPARA() {
    for (MetadataKeyPosition *p = ANCILPARA; strcmp(p->key, "*") != 0; ++p) p->position = -1;
}

void check_ANCILPARA(int32_t startOffset, const char *text) {
    size_t length = strlen(text);
    for (MetadataKeyPosition *p = ANCILPARA; strcmp(p->key, "*") != 0; ++p) {
        // The first occurrence in the file wins; later attributes do not move it.
        if (p->position != -1) continue;
        size_t keyLength = strlen(p->key);
        // The lengths are unsigned, so without this test the subtraction in the loop bound would
        // wrap to a huge number.
        if (keyLength > length) continue;
        for (size_t i = 0; i < length - keyLength; ++i) {
            if (strncasecmp(text + i, p->key, keyLength) == 0) {
                // Backs up ten characters so that some text before the key is included, stopping
                // at 0. A start of 120 and a match at 30 give 140; a start of 0 and a match at 4
                // give 0.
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
    gryvane::TextAppender out(buffer, size);
    gryvane::print_attr_to(out, id, attrIndex, name, numberType, count, tabs);
}

namespace {

// The working buffer is much larger than most texts need, so a copy of the exact length is kept
// and the buffer is freed.
char *exact_copy(const char *text) { return text ? strdup(text) : nullptr; }

// Sets the caller's pointer to null, so releasing twice does no harm and readers see that no text
// is there.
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
    // TextAppender measures the buffer with strlen, so it must start as an empty string.
    buffer[0] = '\0';
    return buffer;
}

}  // namespace

// Returns 1 with a null global text when UNSETATTRIB is set, so callers have to test the pointer
// as well as the result. A file that cannot be opened still gives a text, whose header reports 0
// attributes.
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
    // Created after the header is written, so that its length includes the header. From here on
    // text goes in through builder.out(), which keeps that length right.
    gryvane::GlobalTextBuilder builder(&buffer, &size);
    gryvane::append_attributes(sd, globals, 1, builder.out(), &builder);
    if (sd != -1) SDEND(sd);
    ANCIL.global_text = exact_copy(buffer);
    free(buffer);
    return ANCIL.global_text ? 1 : 0;
}

// Replaces the text of the selected data set and leaves the global one alone. Kind 2 entries are
// handled here, kind 3 entries go to READ_ANCILIARYVFILES, and any other kind returns 0. On
// failure sds_text stays null in the code below, as it was released first.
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
    // Characters are treated as unsigned bytes, both in the printed data type and in SPEC_FORM;
    // the attributes keep their own types.
    if (numberType == DFNT_CHAR8) numberType = DFNT_UINT8;
    SPEC_FORM.number_type = numberType;

    gryvane::append_format(&buffer, &size, "Set no %d: Rank: %d, ", int(sdsIndex), int(rank));
    // Sizes 10, 20 and 30 give "10 x 20 x 30"; the last one also ends the line.
    for (int32 d = 0; d < rank; ++d)
        gryvane::append_format(&buffer, &size, d + 1 < rank ? "%d x " : "%d\n", int(dims[d]));
    gryvane::append_format(&buffer, &size, "\tData set name: '%s'\n", name);
    gryvane::append_format(&buffer, &size, "\tData type: %s\n",
                           hdf_nt::type_name(numberType));
    gryvane::append_text(&buffer, &size, "\nSDS attributes\n");
    gryvane::append_format(&buffer, &size, "\tNumber of attributes: %d\n", int(attributes));
    gryvane::append_attributes(sds, attributes, 2, &buffer, &size);
    // Access to the data set ends before its file is closed.
    SDendaccess(sds);
    SDEND(sd);
    ANCIL.sds_text = exact_copy(buffer);
    free(buffer);
    if (!ANCIL.sds_text) return 0;
    // The calibration is looked up again now that the text exists; the call at the top passed
    // null.
    if (calibrationFlag) get_calibration_files(ANCIL.sds_text, entry);
    // Runs after sds_text is in place, so a hook can read the new text. Entries of kind 3 returned
    // earlier and do not reach this call.
    gryvane::call_hook(gryvane::HDF_HOOKS.entry_attributes_read);
    return 1;
}
