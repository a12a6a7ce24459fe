// Attribute texts: the global and data-set attributes of the open file as plain text,
// and the helpers that format one attribute into a growing text buffer.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

// The two texts; each an exact-size heap block or null.
struct AttributeTexts {
    char *sds_text;     // attributes of the selected data set or Vdata entry
    char *global_text;  // global attributes of the open file
};
extern AttributeTexts ANCIL;

// Offset into global_text of the first occurrence of a metadata key, -1 while not found.
struct MetadataKeyPosition {
    int32_t position;
    const char *key;
};
extern MetadataKeyPosition ANCILPARA[13];  // twelve keys and the end entry "*"

// When set, READ_GLOBALS reads no attributes at all.
extern int UNSETATTRIB;

int READ_GLOBALS(const char *fileName);
int READ_ANCILIARY(const char *fileName, int entry, int calibrationFlag);

// Appends one attribute (as SDattrinfo reported it) of an SD file or data-set
// identifier; the buffer is a heap block that may be moved and enlarged.
void print_attr(int32_t id, int32_t attrIndex, const char *name, int32_t numberType,
                int32_t count, int tabs, char **buffer, size_t *size);
void check_bufferlen(char **buffer, size_t *size);
void add_data_type_to_buf(char *destination, int32_t numberType);
void clear_ANCILPARA();
void check_ANCILPARA(int32_t startOffset, const char *text);
int check_endofstring(const char *text);

namespace gryvane {

// Start size of the working text buffers of the attribute builders.
constexpr size_t kAttributeBufferSize = 500000;

// Appends the formatted values of one attribute, as print_attr does after reading them.
void format_attr_values(char **buffer, size_t *size, const char *name, int32_t numberType,
                        int32_t count, const void *values, int tabs);

// Appends text to a heap buffer, growing it so that the text always fits.
void append_text(char **buffer, size_t *size, const char *text);
void append_format(char **buffer, size_t *size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// Appends to a heap text buffer (as append_text does) while keeping its length, so that a
// text of many values is built in time proportional to its length. The buffer is measured
// once; while an appender is in use, nothing else may write to the buffer.
class TextAppender {
public:
    TextAppender(char **buffer, size_t *size);
    void text(const char *text);
    void text(const char *text, size_t length);
    void format(const char *format, ...) __attribute__((format(printf, 2, 3)));
    void vformat(const char *format, va_list args);
    // Grows the buffer as check_bufferlen does when little room is left.
    void keep_margin();
    size_t length() const { return length_; }
    const char *data() const { return *buffer_; }

private:
    bool reserve(size_t extra);
    char **buffer_;
    size_t *size_;
    size_t length_;
};

// The gluing of global attributes into one text; READ_GLOBALS feeds it attribute by
// attribute so that the rules can be driven without a file.
class GlobalTextBuilder {
public:
    GlobalTextBuilder(char **buffer, size_t *size) : out_(buffer, size) {}
    // A text (8-bit character) attribute at index i.
    void add_text(int32_t index, const char *name, const char *value);
    // Before any other attribute is appended (through out()) by print_attr, and after it.
    void before_number() { end_open_line(); }
    void after_number() { justRuled_ = false; }
    TextAppender &out() { return out_; }

private:
    void rule();
    void end_open_line();
    bool ends_a_piece() const;
    TextAppender out_;
    bool named_ = true;
    bool rulePending_ = false;
    bool justRuled_ = false;
    std::string lastName_;  // of the text attribute written last
    bool openEndsInNewline_ = false;
};

// The one appender of attribute lists: attributes 0 … count-1 of an SD file or data-set
// identifier, each as print_attr formats it. With `globals`, text attributes go through
// its gluing (and `out` must be its out()).
void append_attributes(int32_t id, int32_t count, int tabs, TextAppender &out,
                       GlobalTextBuilder *globals = nullptr);
void append_attributes(int32_t id, int32_t count, int tabs, char **buffer, size_t *size);

}  // namespace gryvane
