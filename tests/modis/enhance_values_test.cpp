// The remembered enhancement values (LastEnhance) and miscellaneous options (MiscOptions):
// written in their line order, read back line by line, short and bad files.
#include <gtest/gtest.h>

#include "app/app.h"
#include "modis/modis.h"
#include "support/test_env.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace gryvane_test;

namespace {

// Saves and loads the remembered enhancement and option globals through real files below a test
// home directory. SetUp points dirHome there and puts RGBSHIFT and AUTOCOLORSTR into a known
// state, since these globals outlive a single test. The tests then either save and compare the
// text, or write a file by hand, load it and look at the globals.
class EnhanceValues : public ::testing::Test {
  protected:
    void SetUp() override {
        std::snprintf(dirHome, sizeof dirHome, "%s", home_dir().c_str());
        make_dirs(home_dir() + "/.Gryvane");
        RGBSHIFT = RGBSHIFT_START;
        AUTOCOLORSTR.automatic = 0;
        for (float &v : AUTOCOLORSTR.values) v = 0;
    }
    static std::string path(const char *name) { return home_dir() + "/.Gryvane/" + name; }
    static std::vector<std::string> lines(const std::string &text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
};

TEST_F(EnhanceValues, WrittenInFileOrderAndReadBack) {
    RGBSHIFT.mode = 4;
    // Each group gets its own range of numbers, so two groups swapped in the file or on reading
    // cannot compare equal.
    for (int i = 0; i < 6; ++i) {
        RGBSHIFT.linear[i] = 10 + i;
        RGBSHIFT.log[i] = 20.5f + i;
        RGBSHIFT.thermal_anomalies[i] = 30 + i;
        RGBSHIFT.thermal_bands[i] = 40 + i;
        RGBSHIFT.ice_water[i] = 50 + i;
        RGBSHIFT.vegetation[i] = 60 + i;
        RGBSHIFT.browse[i] = 0.25f * i;
        AUTOCOLORSTR.values[i] = 7.5f + i;
    }
    AUTOCOLORSTR.automatic = 1;
    save_user_enhance_values();
    const std::vector<std::string> l = lines(read_file(path("LastEnhance")));
    ASSERT_EQ(l.size(), 9u);
    EXPECT_EQ(l[0], "4");
    EXPECT_EQ(l[1], "10 11 12 13 14 15");
    EXPECT_EQ(l[2], "20.5 21.5 22.5 23.5 24.5 25.5");  // log before thermal anomalies
    EXPECT_EQ(l[3], "30 31 32 33 34 35");
    EXPECT_EQ(l[4], "40 41 42 43 44 45");
    // The automatic flag leads this line and its six values carry six decimals, unlike the shorter
    // number form of the group lines.
    EXPECT_EQ(l[5], "1 7.500000 8.500000 9.500000 10.500000 11.500000 12.500000");
    EXPECT_EQ(l[6], "50 51 52 53 54 55");
    // Line l[7], the vegetation group, is not compared as text; the memcmp after reading back
    // covers it.
    EXPECT_EQ(l[8], "0 0.25 0.5 0.75 1 1.25");

    const RgbEnhancement written = RGBSHIFT;
    // Back to the start values, so that a match below can come only from the file.
    RGBSHIFT = RGBSHIFT_START;
    AUTOCOLORSTR.automatic = 0;
    load_user_enhance_values();
    EXPECT_EQ(std::memcmp(&RGBSHIFT, &written, sizeof written), 0);
    EXPECT_EQ(AUTOCOLORSTR.automatic, 1);
    EXPECT_EQ(AUTOCOLORSTR.values[4], 11.5f);
}

TEST_F(EnhanceValues, ShortAndBadFilesKeepDefaults) {
    struct Case {
        const char *name;
        std::string text;
        int mode;
        float browse1, linear1, veg1;
        int automatic;
    };
    const std::string groups = "1 2 3 4 5 6\n";
    const Case cases[] = {
        // Eight lines: no browse line, which reads as 0, 1 in each channel.
        {"eight lines", "0\n" + groups + groups + groups + groups + "0 1 1 1 1 1 1\n" + groups +
                            "7 70 7 70 7 70\n",
         0, 1, 2, 70, 0},
        {"mode out of range", "7\n" + groups, 0, 1, 2, 100, 0},
        {"short group line", "1\n1 2 3\n", 1, 1, 2000, 100, 0},
        {"words", "x\nabc\n", 0, 1, 2000, 100, 0},
        {"huge numbers", "0\n1e300 1 1 1 1 1\n", 0, 1, 2000, 100, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RGBSHIFT = RGBSHIFT_START;
        // Neither the expected 1 nor a file value, so the load itself must replace it.
        RGBSHIFT.browse[1] = 5;
        write_file(path("LastEnhance"), c.text);
        load_user_enhance_values();
        EXPECT_EQ(RGBSHIFT.mode, c.mode);
        EXPECT_EQ(RGBSHIFT.browse[1], c.browse1);
        EXPECT_EQ(RGBSHIFT.linear[1], c.linear1);
        EXPECT_EQ(RGBSHIFT.vegetation[1], c.veg1);
        EXPECT_EQ(AUTOCOLORSTR.automatic, c.automatic);
    }
}

TEST_F(EnhanceValues, NoFileLeavesTheAutomaticStretchOn) {
    load_user_enhance_values();
    // SetUp cleared the flag, so a nonzero value was set by the load.
    EXPECT_NE(AUTOCOLORSTR.automatic, 0);
    EXPECT_EQ(RGBSHIFT.linear[1], 2000.0f);
}

TEST_F(EnhanceValues, MiscOptionsKeepCitiesAndStartWithoutTheCloudFilter) {
    write_file(path("MiscOptions"), "1 1\n");
    SPEC_FILTER.cloudsEnhance = 1;
    load_misc_options();
    EXPECT_EQ(MISC_OPTIONS.show_cities, 1);
    // The file holds 1 in both places, yet the filter is switched off on loading; saving still
    // writes its current value.
    EXPECT_EQ(SPEC_FILTER.cloudsEnhance, 0);

    write_file(path("MiscOptions"), "garbage\n");
    load_misc_options();
    EXPECT_EQ(MISC_OPTIONS.show_cities, 0);

    MISC_OPTIONS.show_cities = 1;
    SPEC_FILTER.cloudsEnhance = 1;
    save_misc_options();
    EXPECT_EQ(read_file(path("MiscOptions")), "1 1\n");
}

}  // namespace
