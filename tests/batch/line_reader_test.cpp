// Line reader: physical and logical lines, remarks and the first word.
#include "batch_fixture.h"

#include <cstdio>
#include <vector>

using namespace gryvane_test;

namespace {

// Feeds command text from memory streams to the line reader and checks what comes out at each
// stage. logical_lines collects what for_each_command_line hands its callback, Ftr_get_line is
// called directly for its return value, Ftr_filter_line cuts bracketed remarks in place, and
// prepare_command_line splits a line into first word and rest. The tables pair an input with its
// exact result, so blanks left at the end of a line count.
std::vector<std::string> logical_lines(const std::string &bytes) {
    std::string copy = bytes;
    // An empty text may yield no stream; the null check below then returns no lines, which is what
    // the empty case expects.
    FILE *f = fmemopen(copy.empty() ? nullptr : &copy[0], copy.size(), "r");
    // Static, so the lambda can reach it without a capture; it is set anew on each call, before
    // reading starts.
    static std::vector<std::string> *sink;
    std::vector<std::string> lines;
    sink = &lines;
    std::string buffer;
    if (f) {
        gryvane::for_each_command_line(f, buffer, [](std::string &line) { sink->push_back(line); });
        fclose(f);
    }
    return lines;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(LineReader, JoinsContinuationsAndCleansBytes) {
    struct Case {
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"a \\\nb\n", {"a b"}},
        {"a\\\nb\n", {"ab"}},
        {"a \\   \nb\n", {"a b"}},                       // blanks after the backslash
        {"a\r\nb\r\n", {"a ", "b "}},                     // CR LF
        {"a \\\r\nb\r\n", {"a b "}},                      // continuation with CR LF
        {"# note \\\nVERBOSE\n", {"VERBOSE"}},            // a comment swallows nothing
        {"A \\\n# B=1\n", {"A # B=1"}},                   // continued onto a "#" line
        {std::string("A\tB\0C\x01\n", 7), {"A B C "}},    // TAB, NUL and controls
        {"A\x1b\x7f\xe9\n", {"A\x1b\x7f\xe9"}},           // other bytes stay
        {"VERBOSE\nFOO", {"VERBOSE", "FOO"}},             // last line without newline
        {"A \\", {"A "}},                                 // continued into the end
        {"A \\\n", {"A "}},
        {"\n\n", {}},
        {"", {}},
        {"a \\\\\n\nb\n", {"a b"}},                      // two backslashes: two continuations
    };
    for (const Case &c : cases) EXPECT_EQ(logical_lines(c.bytes), c.lines) << c.bytes;
}

TEST(LineReader, ReportsHowEachLineEnded) {
    std::string bytes = "a\nb \\\nc";
    FILE *f = fmemopen(&bytes[0], bytes.size(), "r");
    ASSERT_NE(f, nullptr);
    std::string buffer;
    EXPECT_EQ(Ftr_get_line(f, buffer), 10);
    EXPECT_EQ(buffer, "a");
    // -1 comes back although text was read: the input ran out inside this line, so a caller must
    // use the buffer before it stops.
    EXPECT_EQ(Ftr_get_line(f, buffer), -1);
    EXPECT_EQ(buffer, "b c");
    EXPECT_EQ(Ftr_get_line(f, buffer), -1);
    EXPECT_EQ(buffer, "");
    fclose(f);
}

TEST(LineReader, LongLinesKeepTheirContinuationsApart) {
    // A line far longer than any command, continued, then an ordinary line.
    std::string huge(100000, 'x');
    Lines lines = logical_lines(huge + " \\\nmore\nVERBOSE\n" + huge + "\r\nEND\n");
    ASSERT_EQ(lines.size(), 4u);
    // Only a lower bound: the joined line must stay over the limit, and "more" must not turn up as
    // a line of its own.
    EXPECT_GT(lines[0].size(), gryvane::kMaxCommandLine);
    EXPECT_EQ(lines[1], "VERBOSE");
    EXPECT_GT(lines[2].size(), gryvane::kMaxCommandLine);
    EXPECT_EQ(lines[3], "END");
}

TEST(LineReader, RemarksGoOutsideQuotes) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"X Width=3 [Height=4]", "X Width=3 "},
        {"X Text=\"[a]\" [b]", "X Text=\"[a]\" "},
        {"[a [b] c]", " c]"},
        {"A [open", "A "},
        {"A \"open [x]", "A \"open [x]"},
        {"VER[x]BOSE", "VERBOSE"},
    };
    for (const Case &c : cases) {
        std::string line = c.in;
        // The result is the length before the cut: "VER[x]BOSE" gives 10 while the line shrinks to
        // 7. Remarks do not nest, so the first "]" ends the one in "[a [b] c]" and " c]" stays.
        EXPECT_EQ(Ftr_filter_line(line), c.in.size());
        EXPECT_EQ(line, c.out) << c.in;
    }
}

TEST(LineReader, PreparesTheFirstWordAndTheRest) {
    struct Case {
        std::string line;
        // With this set, the single letter "V" is no command; without it, the same line is one.
        bool recognition;
        bool command;
        std::string word, rest;
    } cases[] = {
        {"", false, false, "", ""},
        {"   ", false, false, "", ""},
        {"#VERBOSE", false, false, "", ""},
        {"  # VERBOSE", false, false, "", ""},
        {"VERBOSE", false, true, "VERBOSE", ""},
        {"  ADD_TEXT x y", false, true, "ADD_TEXT", " x y"},
        {"[remark] ADD_TEXT x", false, true, "", " ADD_TEXT x"},
        {"VER[x]BOSE a", false, true, "VERBOSE", " a"},
        {"X Width=3 [Height=4]", false, true, "X", " Width=3 "},
        {"V", false, true, "V", ""},
        {"V", true, false, "", ""},
    };
    for (const Case &c : cases) {
        std::string line = c.line;
        gryvane::PreparedLine p;
        ASSERT_EQ(gryvane::prepare_command_line(line, p, c.recognition), c.command) << c.line;
        if (!c.command) continue;
        EXPECT_EQ(p.word, c.word) << c.line;
        // rest is an offset into the line as prepare_command_line left it: "VER[x]BOSE a" has
        // become "VERBOSE a", so 7 gives " a".
        EXPECT_EQ(line.substr(p.rest), c.rest) << c.line;
        EXPECT_FALSE(p.wordTooLong);
    }
    std::string longWord(600, 'K');
    std::string line = longWord + " x";
    gryvane::PreparedLine p;
    ASSERT_TRUE(gryvane::prepare_command_line(line, p, false));
    EXPECT_TRUE(p.wordTooLong);
    // The 600 letters are cut to 511 and flagged, yet the line still counts as a command.
    EXPECT_EQ(p.word, std::string(511, 'K'));
}
