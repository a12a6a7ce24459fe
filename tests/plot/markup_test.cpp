// Text markup: conversion to control codes, width estimates, accents, PostScript strings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plot/plot.h"

namespace {

// The buffer is filled with 0x7f rather than zeros, so the returned string ends where it should
// only if filtlen wrote its own terminator. The text must not be null, because its length is taken
// first.
std::string filtered(const char *text, int *width) {
    std::vector<char> out(std::string(text).size() * 2 + 4, '\x7f');
    *width = filtlen(text, out.data());
    return std::string(out.data());
}

TEST(Markup, FiltlenConvertsAndMeasures) {
    // The string literals are split before digits because a hex escape would swallow them. The
    // widths fit half a unit per raised or lowered character with the fraction dropped:
    // ${ab}^{c}de is 2 + 0.5 + 2 = 4.5, so 4.
    struct Case {
        const char *text;
        std::string out;
        int width;
    } cases[] = {
        {"abc", "abc", -1},
        {"x^2", "x\x02" "2\x06", 1},
        {"x^{10}", "x\x02" "10\x06", 2},
        {"E=mc^2", "E=mc\x02" "2\x06", 4},
        {"a$$b", "a$b", -1},
        {"100$$", "100$", -1},
        {"ab\ncdefg^2", "ab\ncdefg\x02" "2\x06", 5},
        {"ab\\ncd", "ab\ncd", -1},
        {"${ab}^{c}de", "\x01" "ab\x06\x02" "c\x06" "de", 4},
        {"a}", "a}", -1},
        {"^", "^", 1},
        {"a\\\\b", "a\\b", -1},
        {"\\'e", "\\'e", -1},
        {"x_i^{2}", "x\x03i\x06\x02" "2\x06", 2},
        {"^{a^{b}}c", "\x02" "a\x02" "b\x06\x06" "c", 2},
        {"x^", "x^", -1},
    };
    for (const Case &c : cases) {
        int width = 0;
        EXPECT_EQ(filtered(c.text, &width), c.out) << c.text;
        EXPECT_EQ(width, c.width) << c.text;
    }
    // Empty and null input return 0 without writing even a terminator, so a caller must not read
    // the buffer afterwards.
    char untouched[4] = "zz";
    EXPECT_EQ(filtlen("", untouched), 0);
    EXPECT_EQ(filtlen(nullptr, untouched), 0);
    EXPECT_STREQ(untouched, "zz");
}

TEST(Markup, FiltMatchesFiltlen) {
    for (const char *t : {"x^{10}", "$a_b", "a\\nb}", "E=mc^2"}) {
        int width = 0;
        std::string a = filtered(t, &width);
        char out[64];
        filt(t, out);
        EXPECT_EQ(std::string(out), a) << t;
    }
}

TEST(Markup, AccentsOnScreenAndPaper) {
    char out[128];
    filt_acc("caf\\'e \\AE \\ss \\\"y", out);
    EXPECT_STREQ(out, "cafe AE B y");
    EXPECT_EQ(chaine_PS("\\'e", out), 0);
    EXPECT_STREQ(out, "\\351");
    EXPECT_EQ(chaine_PS("(a%b)", out), 0);
    EXPECT_STREQ(out, "\\(a\\%b\\)");
    // The result is 1 here, where the text already holds control codes, and 0 for the texts around
    // it, which hold none.
    EXPECT_EQ(chaine_PS("x\x02" "2\x06", out), 1);
    EXPECT_STREQ(out, "x\x02" "2\x06");
    EXPECT_EQ(chaine_PS("a\\qb\\", out), 0);
    EXPECT_STREQ(out, "a\\\\qb\\\\");
    chaine_PS("\\copyright \\cc \\i", out);
    EXPECT_STREQ(out, "\\251 \\347 \\220");
    int withSequence = 0;
    for (const AccentRow &row : ACC_X) withSequence += row.sequence[0] != '\0';
    EXPECT_EQ(withSequence, 72);
    EXPECT_STREQ(ACC_PS[0].glyph, "grave");
    EXPECT_STREQ(ACC_PS[13].glyph, "dotlessi");
    EXPECT_STREQ(ACC_PS[14 + 0255 - 0240].glyph, "endash");
    EXPECT_STREQ(ACC_X[ACCENT_ROWS - 1].glyph, "ydieresis");
}

TEST(Markup, SmallHelpers) {
    const char text[] = "abc";
    // Null entries are skipped and the result counts from 1, so 0 can mean that no pointer was
    // set. On a tie the earlier entry wins: entries 2 and 3 are equal and 2 is returned.
    const char *positions[3] = {nullptr, text + 1, text + 1};
    EXPECT_EQ(plus_petit(3, positions), 2);
    const char *none[2] = {nullptr, nullptr};
    EXPECT_EQ(plus_petit(2, none), 0);
    const char *order[3] = {text + 2, text, text + 1};
    EXPECT_EQ(plus_petit(3, order), 2);

    EXPECT_EQ(blk_chain("   "), 0);
    EXPECT_EQ(blk_chain(" a "), 3);
    EXPECT_EQ(blk_chain(""), 0);
    EXPECT_EQ(blk_chain(nullptr), 0);
    EXPECT_EQ(blk_chain("\t"), 1);
    char spaced[] = " y = x * 2 ";
    EXPECT_EQ(blk_name(spaced), 5);
    EXPECT_STREQ(spaced, "y=x*2");

    int lines = 0;
    EXPECT_EQ(nb_lin("a\nb\n", &lines), 4);
    EXPECT_EQ(lines, 2);
    int caps = 0, others = 0;
    width_count("ABcd!", 4, &caps, &others);
    EXPECT_EQ(caps, 2);
    EXPECT_EQ(others, 2);
    char out[16];
    // The count of 4 covers the input bytes a, 2, b and 6. Codes are used up but not copied, so c
    // is not reached.
    filt_cs("a\x02" "b\x06" "c", 4, out);
    EXPECT_STREQ(out, "ab");
}

TEST(Markup, PostScriptExtents) {
    // At size 10 a capital takes 7 and a small letter 5, while the raised b takes 3: A^{b} is 7 +
    // 3 = 10. The widest line sets the width, and each line adds 10 to the height.
    struct Case {
        const char *text;
        float width, height;
    } cases[] = {
        {"AB", 14, 10},
        {"A^{b}", 10, 10},
        {"ab\\nABC", 21, 20},
        {"$a", 5, 10},
        {"\\AE", 14, 10},
    };
    for (const Case &c : cases) {
        float w = 0, h = 0;
        my_PSTextExtents(0, 0, c.text, &w, &h, 10);
        EXPECT_NEAR(w, c.width, 1e-4) << c.text;
        EXPECT_NEAR(h, c.height, 1e-4) << c.text;
    }
    std::string deep;
    // Sixty groups are opened and none is closed, to go past the nesting limit. The check is on
    // the printed message, not on the extents.
    for (int k = 0; k < 60; ++k) deep += "^{";
    deep += "x";
    testing::internal::CaptureStdout();
    float w = 0, h = 0;
    my_PSTextExtents(0, 0, deep.c_str(), &w, &h, 10);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Too much braces"), std::string::npos);
}

}  // namespace
