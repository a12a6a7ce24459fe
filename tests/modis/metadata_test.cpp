// Granule metadata: ECS date, time and day/night, the station-name variant, the grid
// block and the valid range; the calendar conversions.
#include <cstring>

#include "app/app.h"
#include "granule_fixture.h"
#include "hdf/hdf.h"
#include "modis/modis.h"

using namespace gryvane_test;
using modis_test::GranuleTest;

namespace {

class Metadata : public GranuleTest {
protected:
    // Installs the attribute text, sets the fields to impossible values and then parses, so a
    // field that the parser did not fill cannot pass with a value from an earlier read. The name
    // is a parameter because the parser also takes dates from some file names; the default name
    // has none.
    void read(const std::string &text, const std::string &name = "/d/MOD021KM.A.hdf") {
        set_global_text(text);
        GEOMETRY.year = GEOMETRY.dayOfYear = GEOMETRY.hour = GEOMETRY.minute = -1;
        GEOMETRY.day = GEOMETRY.month = 0;
        get_extra_global_parameters(name.c_str());
    }
};

// The flag is 0 for day, 1 for night and 2 for both. The text keeps the quotation marks of the
// metadata, so comparisons with it must include them.
TEST_F(Metadata, DayNightFlagKeepsItsQuotes) {
    struct Case {
        const char *value;
        int flag;
    } cases[] = {{"Day", 0}, {"Both", 2}, {"Night", 1}};
    for (const Case &c : cases) {
        read("\n\nGlobal attributes: 1 \nCoreMetadata.0: " + ecs_metadata("", "", c.value));
        EXPECT_EQ(GEOMETRY.dayNight, c.flag) << c.value;
        EXPECT_EQ(std::string(GEOMETRY.dayNightText), std::string("\"") + c.value + "\"");
    }
}

// The day of the year is derived from the date: 181 days up to the end of June in a common year,
// plus 4, is 185.
TEST_F(Metadata, RangeBeginningDateAndTime) {
    read("\n\nCoreMetadata.0: " + ecs_metadata("2002-07-04", "03:15:00.000", "Day"));
    EXPECT_EQ(GEOMETRY.year, 2002);
    EXPECT_EQ(GEOMETRY.month, 7);
    EXPECT_EQ(GEOMETRY.day, 4);
    EXPECT_EQ(GEOMETRY.dayOfYear, 185);
    EXPECT_EQ(GEOMETRY.hour, 3);
    EXPECT_EQ(GEOMETRY.minute, 15);
}

// Without the range-beginning objects, date and time come from one combined value split at the T.
// Day 41 is 31 + 10.
TEST_F(Metadata, StartDateFallback) {
    read("\n\nArchive: \n  OBJECT = START_DATE\n    NUM_VAL = 1\n"
         "    VALUE = \"2003-02-10T09:45:00\"\n  END_OBJECT = START_DATE\n");
    EXPECT_EQ(GEOMETRY.year, 2003);
    EXPECT_EQ(GEOMETRY.month, 2);
    EXPECT_EQ(GEOMETRY.day, 10);
    EXPECT_EQ(GEOMETRY.hour, 9);
    EXPECT_EQ(GEOMETRY.minute, 45);
    EXPECT_EQ(GEOMETRY.dayOfYear, 41);
}

TEST_F(Metadata, PlatformAndModisGeometrySwitches) {
    // With the setting at 0 the geometry switch follows the metadata, as the two reads show.
    MISC_OPTIONS.modisGeometrySetting = 0;
    read("\n\nCoreMetadata.0: ASSOCIATEDPLATFORMSHORTNAME = \"Terra\" MODIS\n");
    EXPECT_EQ(CERES.large_footprint, 1);
    EXPECT_EQ(MISC_OPTIONS.modisGeometry, 1);
    // The second text names no platform. Both switches must fall back to 0, or the previous
    // granule would still influence this one.
    read("\n\nCoreMetadata.0: nothing\n");
    EXPECT_EQ(CERES.large_footprint, 0);
    EXPECT_EQ(MISC_OPTIONS.modisGeometry, 0);
}

// The text holds no date, so all of it comes from the underscore-separated name: year, month, day,
// hour, minute. The leading word sets the footprint switch, 1 for TERRA and 0 for AQUA. Such a
// name says nothing about day or night, which leaves the text at None.
TEST_F(Metadata, StationNamesCarryTheDate) {
    read("\n\nCoreMetadata.0: nothing\n", "/d/TERRA_2003_07_04_03_15_MOD021KM.hdf");
    EXPECT_EQ(GEOMETRY.year, 2003);
    EXPECT_EQ(GEOMETRY.month, 7);
    EXPECT_EQ(GEOMETRY.day, 4);
    EXPECT_EQ(GEOMETRY.hour, 3);
    EXPECT_EQ(GEOMETRY.minute, 15);
    EXPECT_EQ(GEOMETRY.dayOfYear, 185);
    EXPECT_EQ(CERES.large_footprint, 1);
    EXPECT_STREQ(GEOMETRY.dayNightText, "None");
    read("\n\nCoreMetadata.0: nothing\n", "/d/AQUA_2003_07_04_03_15_MYD021KM.hdf");
    EXPECT_EQ(CERES.large_footprint, 0);
}

// The pointing time is a third source for the date, with seconds and a trailing Z that must not
// disturb the parsing. March 4 in a common year is day 31 + 28 + 4 = 63.
TEST_F(Metadata, AsterPointingTime) {
    read("\n\nproductmetadata.0: ASTERGENERICMETADATA\n  GROUP = SETTINGTIMEOFPOINTING\n"
         "    OBJECT = SETTINGTIMEOFPOINTING.1\n      NUM_VAL = 1\n"
         "      VALUE = \"2001-03-04T05:06:07.000Z\"\n");
    EXPECT_EQ(GEOMETRY.year, 2001);
    EXPECT_EQ(GEOMETRY.month, 3);
    EXPECT_EQ(GEOMETRY.day, 4);
    EXPECT_EQ(GEOMETRY.dayOfYear, 63);
    EXPECT_EQ(GEOMETRY.hour, 5);
    EXPECT_EQ(GEOMETRY.minute, 6);
}

TEST_F(Metadata, NoGlobalTextLeavesTheFields) {
    GEOMETRY.year = -1;
    // Called directly because read() would install a text first. The result 0 and the untouched -1
    // show that nothing was parsed.
    EXPECT_EQ(get_extra_global_parameters("/d/MOD021KM.hdf"), 0);
    EXPECT_EQ(GEOMETRY.year, -1);
}

// The array has the upper-left corner in entries 0 and 1, the lower-right in 2 and 3, and the
// projection parameters from 4 on. Parameter 8, the 86400, is therefore entry 12, and parameter 10
// is entry 14.
TEST_F(Metadata, GridBlock) {
    const std::string block =
        "GROUP=GRID_1\n\t\tGridName=\"MOD_Grid_500m\"\n\t\tXDim=2400\n"
        "\t\tUpperLeftPointMtrs=(-1111950.519667,5559752.598333)\n"
        "\t\tLowerRightMtrs=(0.000000,4447802.078667)\n"
        "\t\tProjection=GCTP_ISINUS\n"
        "\t\tProjParams=(0,0,0,0,0,0,0,0,86400,0,1,0,0)\n"
        "END_GROUP=GRID_1\n";
    clear_ANCILPARA();
    // Both grid tests clear the key positions and run this check on the same text before they ask
    // for the values; keep that order.
    check_ANCILPARA(0, block.c_str());
    double values[26] = {};
    char projection[128] = "", grid[128] = "";
    get_projection_globalsds_parameters_check(values, projection, grid, block.c_str());
    EXPECT_DOUBLE_EQ(values[0], -1111950.519667);
    EXPECT_DOUBLE_EQ(values[1], 5559752.598333);
    EXPECT_DOUBLE_EQ(values[2], 0.0);
    EXPECT_DOUBLE_EQ(values[3], 4447802.078667);
    // The text gives 0 for the first parameter and the result is 6370997, a sphere radius in
    // metres, so a zero radius is replaced by a default.
    EXPECT_DOUBLE_EQ(values[4], 6370997.0);
    EXPECT_DOUBLE_EQ(values[12], 86400.0);
    EXPECT_DOUBLE_EQ(values[14], 1.0);
    // The first letter is dropped for this projection, while the geographic one in the next test
    // keeps its full spelling. Code that compares names has to expect both forms.
    EXPECT_STREQ(projection, "CTP_ISINUS");
    EXPECT_STREQ(grid, "MOD_Grid_500m");
}

// Feeds more than the outputs can hold. Four corner values plus 22 parameters fill the 26 entries,
// so entry 25 is parameter 22 and numbers 23 to 40 are discarded. The 300-letter grid name is cut
// to 127 characters and a terminator, and the sentinels behind both arrays must survive.
TEST_F(Metadata, GridBlockBoundsAndGeographicSpelling) {
    std::string many = "ProjParams=(";
    for (int i = 0; i < 40; i++) many += std::to_string(i + 1) + ",";
    const std::string block = "GROUP=GRID_1\n\tProjection=GCTP_GEO\n\tUpperLeftPointMtrs=(1,2,3,4)\n\t" +
                              many + ")\n\tGridName=\"" + std::string(300, 'g') + "\"\nEND";
    clear_ANCILPARA();
    check_ANCILPARA(0, block.c_str());
    double values[27] = {};
    values[26] = -1;  // a sentinel after the array
    char projection[128] = "", grid[129] = "";
    grid[128] = 'z';
    get_projection_globalsds_parameters_check(values, projection, grid, block.c_str());
    EXPECT_DOUBLE_EQ(values[0], 1);
    EXPECT_DOUBLE_EQ(values[1], 2);
    EXPECT_DOUBLE_EQ(values[2], 0);  // no third corner value
    EXPECT_DOUBLE_EQ(values[25], 22);
    EXPECT_DOUBLE_EQ(values[26], -1);
    EXPECT_STREQ(projection, "GCTP_GEO");
    EXPECT_EQ(std::strlen(grid), 127u);
    EXPECT_EQ(grid[128], 'z');
}

// A missing limit is stored as 8421: both when the key is absent, the upper one when the line has
// a single number. The key is matched in any case.
TEST_F(Metadata, ValidRange) {
    const char *cases[][3] = {
        {"\t\tvalid_range:\t0,  32767\n", "0", "32767"},
        {"\t\tlong_name:\tx\n", "8421", "8421"},
        {"\t\tVALID_RANGE:\t-100\n", "-100", "8421"},
    };
    for (auto &c : cases) {
        std::free(ANCIL.sds_text);
        // The text is owned by the global and released with free, so it needs a heap copy; a
        // pointer to the literal would break the next free.
        ANCIL.sds_text = strdup(c[0]);
        get_extra_ancil_parameters();
        EXPECT_DOUBLE_EQ(CERES.valid_min, std::stod(c[1])) << c[0];
        EXPECT_DOUBLE_EQ(CERES.valid_max, std::stod(c[2])) << c[0];
    }
    // The text of the last case is still installed, with its key in capitals, so this lookup
    // ignores case as well.
    EXPECT_NE(get_ANCILFILEPARAPOS("valid_range"), nullptr);
    EXPECT_EQ(get_ANCILFILEPARAPOS("nothing"), nullptr);
}

TEST_F(Metadata, KeyPositions) {
    set_global_text("\n\n0123456789 DAYNIGHTFLAG here");
    // The keyword starts at character 13 of the text, after two newlines, ten digits and a blank,
    // yet the expected result is 3. Do not use the result as a plain offset.
    EXPECT_EQ(get_ANCILPARAPOS("daynightflag"), 3);
    EXPECT_EQ(get_ANCILPARAPOS("GridName"), -1);
    EXPECT_EQ(get_ANCILPARAPOS("NotAKey"), -1);
}

// Covers the century rule: 2000 has a February 29, 1900 and 2100 do not, and year 0 counts as a
// common year. A day past the end, such as 400, is held at December 31.
TEST(Calendar, DayOfYearAndBack) {
    struct Case {
        int year, dayOfYear, day, month;
    } cases[] = {
        {2004, 1, 1, 1},    {2004, 60, 29, 2}, {2003, 60, 1, 3},  {2004, 366, 31, 12},
        {2003, 400, 31, 12}, {2000, 60, 29, 2}, {1900, 60, 1, 3}, {2100, 60, 1, 3},
        {2004, 123, 2, 5},  {2003, 365, 31, 12}, {0, 60, 1, 3},
    };
    for (const Case &c : cases) {
        int day = 0, month = 0;
        date_number(&day, &month, c.year, c.dayOfYear);
        EXPECT_EQ(day, c.day) << c.year << " " << c.dayOfYear;
        EXPECT_EQ(month, c.month) << c.year << " " << c.dayOfYear;
        // A day that was held at the year's end cannot be recovered from its date, so it is left
        // out of the way back.
        if (c.dayOfYear <= 366 && !(c.dayOfYear == 366 && c.year == 2003)) {
            int back = 0;
            day_number(c.day, c.month, c.year, &back);
            EXPECT_EQ(back, c.dayOfYear) << c.year << " " << c.day << "/" << c.month;
        }
    }
}

// Mark -1 starts the clock for the other marks, and each of those measures from its own previous
// call. Mark 1 first reports 1020 - 1000 = 20 although mark 0 was read in between, then 3.
TEST(Stopwatch, MeasuresFromTheStartMark) {
    static int now = 1000;
    int (*saved)() = GET_TIME_clock;
    // The clock is a plain function pointer, so the lambda may not capture; it can use now because
    // that variable is static.
    GET_TIME_clock = [] { return now; };
    EXPECT_EQ(GET_TIME(-1), 0);
    now = 1005;
    EXPECT_EQ(GET_TIME(0), 5);
    now = 1012;
    EXPECT_EQ(GET_TIME(0), 7);
    now = 1020;
    EXPECT_EQ(GET_TIME(1), 20);
    now = 1023;
    EXPECT_EQ(GET_TIME(1), 3);
    // The clock pointer is global and has to be put back, or later tests would read a frozen time.
    GET_TIME_clock = saved;
}

}  // namespace
