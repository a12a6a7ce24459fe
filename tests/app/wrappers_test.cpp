// The small system wrappers shared by the whole program.
#include <gtest/gtest.h>

#include "app/app.h"

#include <arpa/inet.h>
#include <cstring>
#include <regex>

TEST(Wrappers, ButtonMasks) {
    struct Case {
        unsigned mask;
        int left, right, neither;
    } cases[] = {
        {0, 0, 0, 1},      {256, 1, 0, 0},  {1024, 0, 1, 0}, {512, 0, 0, 1},
        {768, 0, 0, 1},    {257, 1, 0, 1},  {1025, 0, 1, 1}, {600, 0, 1, 1},
        {499, 1, 0, 1},    {1280, 0, 1, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ISLEFTHANDBUTTON(c.mask), c.left) << c.mask;
        EXPECT_EQ(ISRIGHTHANDBUTTON(c.mask), c.right) << c.mask;
        EXPECT_EQ(ISNOTLEFTNOTRIGHT(c.mask), c.neither) << c.mask;
    }
}

TEST(Wrappers, TextsAddressesAndDates) {
    const char *hay = "Gryvane MODIS";
    EXPECT_EQ(STRCASESTR(hay, "modis"), hay + 8);
    EXPECT_EQ(STRCASESTR(hay, ""), hay);
    EXPECT_EQ(STRCASESTR(hay, "Gryvane MODIS and more"), nullptr);
    EXPECT_EQ(STRCASESTR(hay, "xyz"), nullptr);

    EXPECT_EQ(INET_ADDR("10.1.2.3"), inet_addr("10.1.2.3"));
    // Not parsed as it stands: the dots become blanks and four numbers are read.
    EXPECT_EQ(INET_ADDR("10.01.2.3x"), inet_addr("10.1.2.3"));

    char date[20];
    GET_DATE(date);
    EXPECT_TRUE(std::regex_match(date, std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)"))) << date;
    EXPECT_EQ(FSTAT(-1), -1);
    float r = RAND();
    EXPECT_GE(r, 0.0f);
    EXPECT_LE(r, 1.0f);
}
