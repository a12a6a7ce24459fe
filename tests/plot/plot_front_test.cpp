// Style keywords, annotation lists and the text helpers of the plot front end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/quotes.h"
#include "plot/plot.h"

namespace {

// Checks the text side of plotting with literal inputs: keywords map to fixed codes, annotation
// lists become positions, numbers and labels, and small helpers trim or read strings. parse() runs
// the counting scan and then the filling scan, and copies the outcome into Parsed so that each
// table row can be compared as vectors.
TEST(StyleKeywords, CaseIsIgnoredAndUnknownGivesMinusOne) {
    EXPECT_EQ(colorstyle("turquoise"), 12);
    EXPECT_EQ(colorstyle("white"), 16);
    EXPECT_EQ(colorstyle("TRANSP"), 17);
    EXPECT_EQ(colorstyle("Undef"), 99);
    EXPECT_EQ(colorstyle(""), -1);
    EXPECT_EQ(colorstyle("grey"), -1);
    EXPECT_EQ(symbstyle("x"), 4);
    EXPECT_EQ(symbstyle("FCircle"), 14);
    EXPECT_EQ(symbstyle("nomark"), 0);
    EXPECT_EQ(linestyle("Solid"), 0);
    EXPECT_EQ(linestyle("noline"), 1);
    EXPECT_EQ(linestyle("LINEDOT"), 7);
    EXPECT_EQ(linestyle("dotted"), -1);
}

struct Parsed {
    int first = -1;
    std::vector<float> positions, numbers;
    std::vector<std::string> texts;  // "-" for none
};

// Each scan gets its own writable copy, so nothing the first does to its text can reach the
// second. A negative max takes the first count as the limit; with max 2, "1 5 2 6 3 7" still
// counts 3 but fills 2.
Parsed parse(std::string list, int max = -1) {
    Parsed r;
    std::vector<char> a(list.begin(), list.end()), b(list.begin(), list.end());
    a.push_back('\0');
    b.push_back('\0');
    frst_anal_list_values(a.data(), &r.first);
    int n = max < 0 ? r.first : max;
    // One element at least, so data() is a usable pointer even when the count is 0.
    std::vector<float> pos(size_t(n > 0 ? n : 1)), num(size_t(n > 0 ? n : 1));
    std::vector<char *> txt(size_t(n > 0 ? n : 1), nullptr);
    int count = 0;
    anal_list_values(b.data(), pos.data(), num.data(), txt.data(), &count, n);
    for (int k = 0; k < count; ++k) {
        r.positions.push_back(pos[size_t(k)]);
        r.numbers.push_back(num[size_t(k)]);
        r.texts.push_back(txt[size_t(k)] ? txt[size_t(k)] : "-");
        // The label strings are heap blocks owned by the caller, hence the copy into texts first.
        std::free(txt[size_t(k)]);
    }
    return r;
}

// A quoted label leaves number 0. In "1 2 7" the last value has no partner and serves as both
// position and number, giving 7 and 7; a word after a position gives 8421 instead.
TEST(AnnotationLists, TheScanOfBothPasses) {
    struct Case {
        const char *list;
        int max;
        int first;
        std::vector<float> positions, numbers;
        std::vector<std::string> texts;
    } cases[] = {
        {"0 \"Jan\" 31 \"Feb\" 59 \"Mar\"", -1, 3, {0, 31, 59}, {0, 0, 0}, {"Jan", "Feb", "Mar"}},
        {"0 10 1 20", -1, 2, {0, 1}, {10, 20}, {"-", "-"}},
        {"10 \"a\"20 \"b\"", -1, 1, {10}, {0}, {"a"}},
        {"1 5 2 6 3 7", 2, 3, {1, 2}, {5, 6}, {"-", "-"}},
        {"8421 5 3 4", -1, 2, {5, 4}, {3, 4}, {"-", "-"}},
        {"x 1 \"a\nb\"", -1, 1, {1}, {0}, {"a b"}},
        {"1 \"caf\xe9\"", -1, 1, {1}, {0}, {"caf "}},
        {"words only here", -1, 0, {}, {}, {}},
        {"1 2 7", -1, 2, {1, 7}, {2, 7}, {"-", "-"}},
        {"3 word", -1, 1, {3}, {8421}, {"-"}},
        {"", -1, 0, {}, {}, {}},
    };
    for (const Case &c : cases) {
        Parsed p = parse(c.list, c.max);
        EXPECT_EQ(p.first, c.first) << c.list;
        EXPECT_EQ(p.positions, c.positions) << c.list;
        EXPECT_EQ(p.numbers, c.numbers) << c.list;
        EXPECT_EQ(p.texts, c.texts) << c.list;
    }
    // A label longer than the working buffer keeps its first 63 characters.
    Parsed longLabel = parse("1 \"" + std::string(80, 'q') + "\"");
    // Stops here on an empty result, since texts[0] would then be out of bounds.
    ASSERT_EQ(longLabel.texts.size(), 1u);
    EXPECT_EQ(longLabel.texts[0], std::string(63, 'q'));
}

TEST(TextHelpers, BlanksNumbersAndQuotes) {
    // Reset to -1 before a call, first shows whether it was written: blanks alone return 0 yet
    // move it to 3, while "#x" leaves it at -1.
    int first = -1;
    EXPECT_EQ(vexa_no_blk(&first, "   a"), 1);
    EXPECT_EQ(first, 3);
    first = -1;
    EXPECT_EQ(vexa_no_blk(&first, "   "), 0);
    EXPECT_EQ(first, 3);
    first = -1;
    EXPECT_EQ(vexa_no_blk(&first, "#x"), 0);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(vexa_no_blk(&first, ""), 0);
    char out[64];
    vexa_dec_string("   lpr -P%s now", out);
    EXPECT_STREQ(out, "lpr -P%s now");
    vexa_dec_string("#lpr", out);
    EXPECT_STREQ(out, "");
    vexa_dec_string("    ", out);
    EXPECT_STREQ(out, "");
    int v = -1;
    vexa_dec_1_data(" 12abc", &v);
    EXPECT_EQ(v, 12);
    vexa_dec_1_data("abc", &v);
    EXPECT_EQ(v, 0);
    // An array and not a literal, because the quotes are stripped in place.
    char format[] = "\"%5.2f\"";
    Ftr_flitG(format);
    EXPECT_STREQ(format, "%5.2f");
    Ftr_flitG(nullptr);
}

}  // namespace
