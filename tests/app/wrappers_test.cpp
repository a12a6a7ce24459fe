// The small system wrappers shared by the whole program.
#include <gtest/gtest.h>

#include "app/app.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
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

    // Month first: the local time of the call, read before and after it.
    auto stamp = [](time_t t) {
        struct tm tm;
        localtime_r(&t, &tm);
        char text[64];
        std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday,
                      tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
        return std::string(text);
    };
    char date[20];
    const time_t before = time(nullptr);
    GET_DATE(date);
    const time_t after = time(nullptr);
    EXPECT_TRUE(date == stamp(before) || date == stamp(after)) << date << " vs " << stamp(before);
    EXPECT_TRUE(std::regex_match(date, std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)"))) << date;
    EXPECT_EQ(FSTAT(-1), -1);
    // The C library's next pseudo-random integer over 2147483647.
    for (unsigned seed : {1u, 7u, 12345u}) {
        srand(seed);
        const int next = rand();
        srand(seed);
        EXPECT_EQ(RAND(), float(double(next) / 2147483647.0)) << seed;
    }
}
