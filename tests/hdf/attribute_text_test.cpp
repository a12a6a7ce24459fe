// Formatting of attributes into texts, the growth of text buffers, the metadata-key
// positions and the gluing of global text attributes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hdf/hdf.h"

namespace {

// A heap text buffer as the attribute builders use it.
struct TextBuffer {
    // Must state the true size of the allocation below: the builders get the addresses of both
    // fields and update the two together when the text grows.
    size_t size = 16;
    // The memory comes from calloc because it is released with free, and its zero bytes make it an
    // empty string to append to.
    char *text = static_cast<char *>(calloc(16, 1));
    ~TextBuffer() { free(text); }
    std::string str() const { return text ? text : ""; }
};

struct FormatCase {
    const char *label;
    int32_t numberType;
    // Counts values, not bytes; for character types the two are the same.
    int32_t count;
    // Points to an array whose element type must agree with numberType, since the type is lost
    // here.
    const void *values;
    int tabs;
    const char *expected;
};

const float kScale[] = {2.5e-05f};
const double kDoubles[] = {1.5, -2.0, 1e300};
const int16_t kRange[] = {0, 32767};
// The first and third values have the high bit set and are expected in hexadecimal, while 7 stays
// decimal.
const uint32_t kUnsigned[] = {4294967295u, 7u, 2147483648u};
const int8_t kSigned8[] = {-1, 127};
const uint8_t kUnsigned8[] = {255, 0};
const uint16_t kUnsigned16[] = {65535};
// Written as a difference because 2147483648 does not fit an int, so its negation would not be an
// int constant.
const int32_t kSigned32[] = {-2147483647 - 1, 5};
const int64_t kSigned64[] = {1, 2};
// The count of 14 used below spans the inner NUL and the word after it, so the text must stop at
// the NUL and not at the count.
const char kChars[] = "Kelvin\0ignored";

TEST(AttributeFormat, EachNumberTypeWritesItsOwnLine) {
    // In floating-point lists a blank follows the first value and none of the later ones, as in
    // "1.5 ,  -2"; integer lists have no such blank. The types that write nothing must leave out
    // the name as well.
    const FormatCase cases[] = {
        {"float32", 5, 1, kScale, 2, "\t\tscale_factor:\t2.5e-05 \n"},
        {"float64 list", 6, 3, kDoubles, 1, "\tscale_factor:\t1.5 ,  -2,  1e+300\n"},
        {"int16 pair", 22, 2, kRange, 2, "\t\tscale_factor:\t0,  32767\n"},
        {"uint32 high bit as hex", 25, 3, kUnsigned, 2,
         "\t\tscale_factor:\tffffffff,  7,  80000000\n"},
        {"int8 sign-extended", 20, 2, kSigned8, 2, "\t\tscale_factor:\t-1,  127\n"},
        {"uint8 not extended", 21, 2, kUnsigned8, 2, "\t\tscale_factor:\t255,  0\n"},
        {"uint16", 23, 1, kUnsigned16, 2, "\t\tscale_factor:\t65535\n"},
        {"int32", 24, 2, kSigned32, 2, "\t\tscale_factor:\t-2147483648,  5\n"},
        {"characters end at the first NUL", 4, 14, kChars, 2, "\t\tscale_factor:\tKelvin\n"},
        {"unsigned characters", 3, 3, "abc", 1, "\tscale_factor:\tabc\n"},
        {"64-bit integers write nothing", 26, 2, kSigned64, 2, ""},
        {"unknown type writes nothing", 99, 1, kScale, 2, ""},
        {"no values writes nothing", 5, 0, kScale, 2, ""},
    };
    for (const FormatCase &c : cases) {
        // A fresh buffer for each case starts at 16 bytes, less than any of the full lines, so
        // these calls have to enlarge it.
        TextBuffer b;
        gryvane::format_attr_values(&b.text, &b.size, "scale_factor", c.numberType, c.count,
                                    c.values, c.tabs);
        EXPECT_EQ(b.str(), c.expected) << c.label;
    }
}

TEST(AttributeFormat, NumberTypeNames) {
    const struct {
        int32_t type;
        const char *name;
    } cases[] = {
        {3, "8-bit unsigned character"}, {4, "8-bit character"},
        {5, "32-bit floating point"},    {6, "64-bit floating point"},
        {20, "8-bit integer"},           {21, "8-bit unsigned integer"},
        {22, "16-bit integer"},          {23, "16-bit unsigned integer"},
        {24, "32-bit integer"},          {25, "32-bit unsigned integer"},
        {26, "64-bit integer"},          {27, "64-bit unsigned integer"},
    };
    for (const auto &c : cases) {
        char buffer[64];
        // Filling the buffer first makes a missing terminator visible, as the x characters would
        // follow the name.
        memset(buffer, 'x', sizeof buffer);
        add_data_type_to_buf(buffer, c.type);
        EXPECT_STREQ(buffer, c.name);
    }
    char untouched[8] = "keep";
    // Type 7 has no name here, and the buffer must then keep its former text.
    add_data_type_to_buf(untouched, 7);
    EXPECT_STREQ(untouched, "keep");
}

TEST(AttributeBuffer, GrowthRuleAddsTwoHundredThousandWhenWithinMargin) {
    size_t size = 60000;
    char *buffer = static_cast<char *>(malloc(size));
    memset(buffer, 'a', 9999);
    buffer[9999] = '\0';
    // The test is strict: 10,000 is not below 9,999, so the buffer stays. With the 10,001
    // characters of the next call it is, and 60,000 + 200,000 gives 260,000.
    check_bufferlen(&buffer, &size);  // 60,000 - 50,000 is not below 9,999
    EXPECT_EQ(size, 60000u);
    memset(buffer, 'a', 10001);
    buffer[10001] = '\0';
    check_bufferlen(&buffer, &size);
    EXPECT_EQ(size, 260000u);
    // Growing may move the buffer but must keep the text.
    EXPECT_EQ(strlen(buffer), 10001u);
    free(buffer);
}

TEST(AttributeBuffer, TextFarLargerThanTheMarginStillFits) {
    TextBuffer b;
    // 600,000 characters exceed the margin and several growth steps of 200,000 together, so a
    // single step from 16 bytes would not hold them.
    std::string block(600000, 'm');
    gryvane::format_attr_values(&b.text, &b.size, "StructMetadata.0", 4, int32_t(block.size()),
                                block.data(), 1);
    ASSERT_EQ(b.str().size(), block.size() + strlen("\tStructMetadata.0:\t\n"));
    // Strictly greater, because the terminator needs a byte beyond the text.
    EXPECT_GT(b.size, b.str().size());
}

TEST(MetadataKeys, FirstOccurrenceIsStoredTenCharactersEarlier) {
    // The key table is global and keeps what was found earlier, so each independent search has to
    // start by setting the positions back to -1.
    clear_ANCILPARA();
    std::string text = std::string(25, '.') + "RANGEBEGINNINGDATE=1 and RANGEBEGINNINGDATE again.";
    check_ANCILPARA(0, text.c_str());
    // The key begins after 25 dots, and 25 - 10 = 15.
    EXPECT_EQ(ANCILPARA[5].position, 15);
    check_ANCILPARA(1000, text.c_str());  // found already: keeps its first position
    EXPECT_EQ(ANCILPARA[5].position, 15);

    clear_ANCILPARA();
    check_ANCILPARA(0, "....rangebeginningdate=x");
    // Case is ignored in the search. The key is at 4, and 4 - 10 would be negative, so the
    // position is held at 0.
    EXPECT_EQ(ANCILPARA[5].position, 0);

    clear_ANCILPARA();
    check_ANCILPARA(100, "x GridName");  // ends exactly at the end: not found
    EXPECT_EQ(ANCILPARA[7].position, -1);
    check_ANCILPARA(100, "x GridName=");
    // The first argument is the offset of the piece within the whole text: 100 + 2 - 10 = 92.
    EXPECT_EQ(ANCILPARA[7].position, 92);
    // The entry with the key "*" follows the twelve searched keys, numbered 0 to 11.
    EXPECT_STREQ(ANCILPARA[12].key, "*");
}

TEST(MetadataKeys, EndOfString) {
    // An empty text, a single character and a text ending in "=" give 1. Longer texts with another
    // ending give 0, and a final newline counts as such.
    EXPECT_EQ(check_endofstring(""), 1);
    EXPECT_EQ(check_endofstring("x"), 1);
    EXPECT_EQ(check_endofstring("OBJECT="), 1);
    EXPECT_EQ(check_endofstring("OBJECT= A"), 0);
    EXPECT_EQ(check_endofstring("a\n"), 0);
}

const char kRule[] =
    "-----------------------------------------------------------------------------------\n";

// Two attributes are never run together: each keeps its name on its own line.
TEST(GlobalText, OneLineThenMultiLineKeepBothNamesWithoutRule) {
    TextBuffer b;
    gryvane::append_text(&b.text, &b.size, "\n\nGlobal attributes: 2 \n");
    // The builder takes the addresses of the pointer and the size because appending may move the
    // buffer.
    gryvane::GlobalTextBuilder builder(&b.text, &b.size);
    builder.add_text(0, "HDFEOSVersion", "HDFEOS_V2.9");
    builder.add_text(1, "StructMetadata.0", "GROUP=SwathStructure\nEND_GROUP=SwathStructure\nEND\n");
    EXPECT_EQ(b.str(), "\n\nGlobal attributes: 2 \nHDFEOSVersion: HDFEOS_V2.9\n"
                       "StructMetadata.0: GROUP=SwathStructure\nEND_GROUP=SwathStructure\nEND\n");
}

// The numbered pieces of one attribute are glued without name or rule between them; the
// next attribute starts on a line of its own after the closing rule.
TEST(GlobalText, PiecesOfOneAttributeAreGluedAndOnlyThey) {
    TextBuffer b;
    gryvane::append_text(&b.text, &b.size, "H\n");
    gryvane::GlobalTextBuilder builder(&b.text, &b.size);
    // Tells the builder that a number attribute came before, which is why a rule precedes the
    // first multi-line text.
    builder.after_number();
    // The piece breaks off inside a word, and the next one continues it: "OBJ" and "ECT=B" must
    // join to "OBJECT=B" with nothing in between.
    builder.add_text(1, "CoreMetadata.0", "GROUP=A\n  OBJ");
    builder.add_text(2, "CoreMetadata.1", "ECT=B\nEND\n");
    builder.add_text(3, "ArchiveMetadata.0", "GROUP=C\nEND\n");
    builder.add_text(4, "Title", "t");
    EXPECT_EQ(b.str(), std::string("H\n") + kRule + "CoreMetadata.0: GROUP=A\n  OBJECT=B\nEND\n" +
                           kRule + "ArchiveMetadata.0: GROUP=C\nEND\n" + kRule + "Title: t");
}

TEST(GlobalText, MultiLineAfterNumberIsRuledAndEveryTextAfterItToo) {
    TextBuffer b;
    gryvane::append_text(&b.text, &b.size, "H\n");
    gryvane::GlobalTextBuilder builder(&b.text, &b.size);
    builder.after_number();
    builder.add_text(1, "Core", "GROUP=A\nX=");  // ruled, named, no newline
    builder.add_text(2, "Notes", "plain=");       // another attribute: the line ends, closing rule
    builder.add_text(3, "More", "one more");
    builder.add_text(4, "Last", "z");
    // Core is the only multi-line text and has a rule on both sides; the one-line texts after it
    // follow each other without rules.
    EXPECT_EQ(b.str(), std::string("H\n") + kRule + "Core: GROUP=A\nX=\n" + kRule +
                           "Notes: plain=\nMore: one more\nLast: z");
}

TEST(GlobalText, NamedMultiLineAfterEqualsClosesWithRule) {
    TextBuffer b;
    gryvane::append_text(&b.text, &b.size, "H\n");
    gryvane::GlobalTextBuilder builder(&b.text, &b.size);
    builder.add_text(0, "A", "x=");            // first: named, no newline; just ruled
    builder.add_text(1, "B", "y=");            // named on its own line
    builder.add_text(2, "C", "multi\nline");  // no rule after the first attribute
    builder.add_text(3, "D", "d");             // the multi-line run closes with a rule
    // The only rule stands between C and D. The one-line texts A and B end in "=" but still get a
    // line break before the next name.
    EXPECT_EQ(b.str(), std::string("H\nA: x=\nB: y=\nC: multi\nline\n") + kRule + "D: d");
}

TEST(GlobalText, KeysAreFoundInTheAppendedPieceAtTheirOffset) {
    clear_ANCILPARA();
    TextBuffer b;
    // The header puts text ahead of the attribute, so the position has to count from the start of
    // the buffer: 24 characters of header, 16 of name and 7 of "OBJECT=" place the key at 47,
    // stored as 37.
    gryvane::append_text(&b.text, &b.size, "\n\nGlobal attributes: 1 \n");
    gryvane::GlobalTextBuilder builder(&b.text, &b.size);
    builder.add_text(0, "CoreMetadata.0", "OBJECT=RANGEBEGINNINGDATE\n VALUE=\"2004-01-01\"");
    size_t at = b.str().find("RANGEBEGINNINGDATE");
    EXPECT_EQ(ANCILPARA[5].position, int32_t(at) - 10);
}

}  // namespace
