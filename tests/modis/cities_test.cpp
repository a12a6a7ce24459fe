// City files, city marks, the nearest-city label and the photometer-site table.
#include "granule_fixture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/display.h"
#include "modis/modis.h"
#include "modis/modis_window.h"
#include "proj/proj.h"

using modis_test::GranuleTest;

namespace {

// One city to be written to the test files, in degrees. The place number selects a country or a
// state: 0 gives the first country and 256 the first state, as the label test shows.
struct City {
    double lat, lon;
    int elevation, population, place;
    std::string name;
};

// Writes HUMAN_INDEXV2 and HUMAN_DATAV2 into `dir`, in the host's byte order or swapped.
void write_city_files(const std::string &dir, const std::vector<City> &cities, bool swapped) {
    // Builds both files in memory. The index has a header of four 32-bit words, then 14 bytes per
    // city: latitude, longitude, record offset and record length. The data file holds the country
    // names, one state record and the city records.
    auto put32 = [&](std::string &s, uint32_t v) {
        if (swapped) v = __builtin_bswap32(v);
        s.append(reinterpret_cast<const char *>(&v), 4);
    };
    auto put16 = [&](std::string &s, uint16_t v) {
        if (swapped) v = __builtin_bswap16(v);
        s.append(reinterpret_cast<const char *>(&v), 2);
    };
    const char *countries[] = {"Atlantis", "Borduria"};
    std::string block;
    for (const char *c : countries) {
        // Country names are masked byte by byte but end in a plain zero, whereas a city name below
        // has its terminator masked as well. A reader has to treat the two differently.
        for (const char *p = c; *p; p++) block.push_back(char(*p ^ gryvane::CITY_NAME_KEY));
        block.push_back('\0');
    }
    std::string data = block;
    std::string state = "OK";
    state.append("Oklahoma");
    // The state record has a fixed size of 22 bytes: the two-letter code, then the name, padded
    // with zeros.
    state.resize(22, '\0');
    data += state;
    std::string index;
    // Read in the wrong byte order this 1 becomes 16777216, so the first word tells the two orders
    // apart.
    put32(index, 1);
    put32(index, 1);  // highest country index
    put32(index, (uint32_t)block.size());
    put32(index, 1);  // one state record
    for (const City &c : cities) {
        std::string rec;
        put32(rec, (uint32_t)c.elevation);
        put32(rec, (uint32_t)c.population);
        put16(rec, (uint16_t)c.place);
        for (char ch : c.name) rec.push_back(char(ch ^ gryvane::CITY_NAME_KEY));
        rec.push_back(char('\0' ^ gryvane::CITY_NAME_KEY));
        // Coordinates are stored as signed millionths of a degree, so 33 becomes 33000000.
        // Rounding avoids losing a unit when the product falls just short of a whole number.
        put32(index, (uint32_t)(int32_t)std::lround(c.lat * 1e6));
        put32(index, (uint32_t)(int32_t)std::lround(c.lon * 1e6));
        // The offset is the data size before the record is appended, so the record must be added
        // after this line. Its length is 10 fixed bytes plus the name and terminator: 16 for
        // Alpha.
        put32(index, (uint32_t)data.size());
        put16(index, (uint16_t)rec.size());
        data += rec;
    }
    std::ofstream(dir + "/HUMAN_INDEXV2", std::ios::binary) << index;
    std::ofstream(dir + "/HUMAN_DATAV2", std::ios::binary) << data;
}

// Each test starts with empty city and site tables and an empty maps directory, and writes the
// city files itself when it needs them. The geometry box decides which cities are loaded, the
// linear request where their marks fall.
class Cities : public GranuleTest {
protected:
    void SetUp() override {
        GranuleTest::SetUp();
        clear_all_cities();
        gryvane::clear_spots();
        maps = gryvane_test::work_dir() + "/maps";
        gryvane_test::make_dirs(maps);
        std::free(MAPDIRECT);
        // A heap copy, because this global is released with free here, in TearDown and in a test.
        MAPDIRECT = strdup(maps.c_str());
        MISC_OPTIONS.show_cities = 1;
        GEOMETRY.latMin = 10, GEOMETRY.latMax = 20, GEOMETRY.lonMin = 30, GEOMETRY.lonMax = 40;
        // Linear output: 1 degree per pixel over 30..40 E, 10..20 N, 11 x 11 pixels.
        paramsTO.code = 28;
        TOWOMOD.requestedBox[0] = 30, TOWOMOD.requestedBox[2] = 10;
        TOWOMOD.xScale = TOWOMOD.yScale = 1;
        TOWOMOD.imageWidth = TOWOMOD.imageHeight = 11;
    }
    void TearDown() override {
        clear_all_cities();
        std::free(MAPDIRECT);
        MAPDIRECT = nullptr;
        MISC_OPTIONS.show_cities = 0;
        GranuleTest::TearDown();
    }
    std::string maps;
    const std::vector<City> kCities = {
        {15, 35, 100, 5000, 0, "Alpha"},
        {20, 33, 300, 700, 1, "Upper"},      // on the upper latitude bound: loaded
        {12, 40, 50, 10, 0, "Eastedge"},     // on the upper longitude bound: skipped
        {11, 31, 0, 123456, 256, "Tulsa"},   // a state's city
        {50, 50, 0, 0, 0, "Faraway"},
    };
};

TEST_F(Cities, LoadsTheCitiesOfTheBoxInEitherByteOrder) {
    for (bool swapped : {false, true}) {
        // Without this the cities from the first pass would still be loaded and the swapped files
        // might go unread.
        clear_all_cities();
        write_city_files(maps, kCities, swapped);
        ASSERT_EQ(read_all_cities(), 1) << swapped;
        ASSERT_EQ(NBCITIES, 3) << swapped;
        EXPECT_STREQ(CITIES[0].name, "Alpha");
        EXPECT_STREQ(CITIES[1].name, "Upper");
        EXPECT_STREQ(CITIES[2].name, "Tulsa");
        EXPECT_EQ(CITIES[0].elevation, 100);
        EXPECT_EQ(CITIES[2].population, 123456);
        EXPECT_EQ(CITIES[2].place, 256);
        EXPECT_FLOAT_EQ(CITIES[1].lat, 20);
    }
    EXPECT_STREQ(COUNTRIES[1], "Borduria");
    EXPECT_STREQ(USASTATES[0].name, "Oklahoma");
}

TEST_F(Cities, MissingFilesOrMapsDirectoryLoadNothing) {
    // The maps directory exists at this point but holds no city files; the second call has no
    // directory at all.
    EXPECT_EQ(read_all_cities(), 0);
    std::free(MAPDIRECT);
    MAPDIRECT = nullptr;
    EXPECT_EQ(read_all_cities(), 0);
    EXPECT_EQ(NBCITIES, 0);
}

TEST_F(Cities, UntrustedLengthsAreSkipped) {
    write_city_files(maps, kCities, false);
    // Record length of the first city set to 5 (below 11): that city is skipped.
    std::fstream f(maps + "/HUMAN_INDEXV2", std::ios::in | std::ios::out | std::ios::binary);
    // Skips the 16-byte header and the first three words of the first city entry, which puts the
    // write on its record length.
    f.seekp(16 + 12);
    const uint16_t len = 5;
    f.write(reinterpret_cast<const char *>(&len), 2);
    f.close();
    ASSERT_EQ(read_all_cities(), 1);
    // Each entry carries its own offset, so one bad length costs one city and the following ones
    // are still found.
    ASSERT_EQ(NBCITIES, 2);
    EXPECT_STREQ(CITIES[0].name, "Upper");
    // A country block larger than the data file: no list.
    clear_all_cities();
    std::fstream g(maps + "/HUMAN_INDEXV2", std::ios::in | std::ios::out | std::ios::binary);
    // Byte 8 is the third header word, the size of the country block. The city records follow that
    // block, so an impossible size fails the whole load.
    g.seekp(8);
    const uint32_t huge = 1u << 30;
    g.write(reinterpret_cast<const char *>(&huge), 4);
    g.close();
    EXPECT_EQ(read_all_cities(), 0);
}

TEST_F(Cities, MarksInRgbPlanesBySizeAndFit) {
    write_city_files(maps, kCities, false);
    RGB[4].red = 255, RGB[4].green = 0, RGB[4].blue = 255;
    // The background 9 differs from both 255 and 0, so unpainted pixels cannot pass for marks in
    // any plane.
    std::vector<uint8_t> r(121, 9), g(121, 9), b(121, 9);
    USERGEOMETRY.lonMin = 30, USERGEOMETRY.lonMax = 40;
    USERGEOMETRY.latMin = 10, USERGEOMETRY.latMax = 20;  // 10 degrees: 2 x 2 marks
    EXPECT_EQ(compute_stepsize(), 0);
    // The test does not load the cities itself; they are read on the way to drawing.
    insert_citiesRGB(r.data(), g.data(), b.data(), 11, 11);
    auto marked = [&](int x, int y) { return r[y * 11 + x] == 255 && g[y * 11 + x] == 0 && b[y * 11 + x] == 255; };
    // Alpha at 35 E 15 N: pixel (5, 5).
    EXPECT_TRUE(marked(5, 5) && marked(6, 5) && marked(5, 6) && marked(6, 6));
    EXPECT_FALSE(marked(7, 5));
    // Upper at 33 E 20 N: (3, 0); Tulsa at 31 E 11 N: (1, 9).
    EXPECT_TRUE(marked(3, 0) && marked(4, 1));
    // Tulsa's mark covers rows 9 and 10, the last two of the image, so at this size it just fits.
    EXPECT_TRUE(marked(1, 9) && marked(2, 10));
    int count = 0;
    for (int i = 0; i < 121; i++) count += r[i] == 255;
    // Three cities with four pixels each, so no mark is missing, cut or overlapping.
    EXPECT_EQ(count, 12);

    // Under 4 degrees: 4 x 4 marks; Tulsa's would not fit and is left out whole.
    USERGEOMETRY.lonMax = 33, USERGEOMETRY.latMax = 13;
    EXPECT_EQ(compute_stepsize(), 1);
    std::vector<uint16_t> pic(121, 0);
    insert_citiesshort(pic.data(), 11, 11);
    count = 0;
    for (uint16_t v : pic) count += v == 260;
    // Two whole marks of 16 pixels; part of a third would raise the count.
    EXPECT_EQ(count, 32);
    EXPECT_EQ(pic[5 * 11 + 5], 260);
    EXPECT_EQ(pic[8 * 11 + 8], 260);
    EXPECT_EQ(pic[9 * 11 + 1], 0);
    paramsTO.code = 27;
    USERGEOMETRY.lonMax = 100;  // 70 degrees: still large marks on the POLDER grid
    EXPECT_EQ(compute_stepsize(), 1);
    paramsTO.code = 28;

    // Switched off, or the swath grid: nothing.
    std::vector<uint16_t> none(121, 0);
    MISC_OPTIONS.show_cities = 0;
    insert_citiesshort(none.data(), 11, 11);
    // Switched back on so that the second call is stopped by the swath grid alone.
    MISC_OPTIONS.show_cities = 1;
    paramsTO.code = 30;
    insert_citiesshort(none.data(), 11, 11);
    EXPECT_EQ(none, std::vector<uint16_t>(121, 0));
}

TEST_F(Cities, NearestCityLabel) {
    write_city_files(maps, kCities, false);
    ASSERT_EQ(read_all_cities(), 1);
    // Alpha's label gives its altitude and country but leaves out its population; Tulsa, a state's
    // city, gives its population and state. The stored elevation of 100 is shown as 33m.
    EXPECT_EQ(gryvane::city_label(15.2, 35.1), "[15.200,35.100] Altitude=33m (Atlantis) Alpha");
    EXPECT_EQ(gryvane::city_label(10.5, 31.5),
              "[10.500,31.500] Population=123456 (USA-Oklahoma) Tulsa");
    // There is no distance limit, so any position gets a city as long as the list is not empty.
    // Index 2 is Tulsa in the loaded list.
    EXPECT_EQ(get_near_city(-170, -80), 2);  // far from all: still the nearest
    clear_all_cities();
    EXPECT_EQ(gryvane::city_label(15, 35), "");
}

TEST_F(Cities, PhotometerSiteTable) {
    // Fills the ten slots with distinct latitudes 10 to 19, so slot i holds latitude 10 + i.
    for (int i = 0; i < 10; i++) draw_MODIS_spot(0, 1, 10 + i, 20);
    EXPECT_EQ(LASTSPOT, 9);
    draw_MODIS_spot(0, 1, 12, 20);  // already there: only made current
    EXPECT_EQ(LASTSPOT, 2);
    // Slot 2 was current before this call, yet a full table reuses slot 0 and not the slot after
    // the current one.
    draw_MODIS_spot(0, 1, 50, 60);  // an eleventh replaces slot 0
    EXPECT_EQ(LASTSPOT, 0);
    EXPECT_EQ(ADDSPOT[0].lat, 50);
    EXPECT_EQ(ADDSPOT[0].row, 8421);
    // A 0 as second argument empties the table before adding, so the new site is in slot 0 and
    // slot 1 is back at its unset value.
    draw_MODIS_spot(0, 0, 1, 2);  // a new table
    EXPECT_EQ(LASTSPOT, 0);
    EXPECT_EQ(ADDSPOT[1].lat, 8421);
}

}  // namespace
