/*
 * Checks how latitude and longitude arrays are found in a file, boxed, and tied to the data sets
 * they locate. Most tests write a file, build its content list and run the swath or grid analysis,
 * which fills GRID_SWATH and GRID_SWATH_NB and gives list entries the number of their record in
 * geoRecord. Others call the array readers, the grid metadata scanner or the field matcher
 * directly. SdFaults counts the SD reads or makes a chosen one fail. The records, the list and the
 * current file name are globals, so the list must be built before an analysis and checked before
 * the next file.
 */
#include <hdf/mfhdf.h>

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <functional>
#include <map>
#include <random>

#include "app/app.h"
#include "content/content.h"
#include "modis/modis.h"
#include "reader_fixture.h"
#include "support/sd_faults.h"
#include "support/modis_fixtures.h"

using namespace gryvane_test;
using hdf_test::captured;
using hdf_test::ReaderTest;
using hdf_test::SdFaults;

namespace {

// A float32 array of rows x columns whose value at (r, c) is f(r, c).
auto &float_set = float_grid;

// A latitude/longitude pair filling the box lat0..lat0+1, lon0..lon0+1.
std::vector<HdfDataSet> pair(int32_t rows, int32_t columns, float lat0, float lon0) {
    // Rows and columns must both be at least 2, since the last index is the divisor. The first row
    // gets lat0 and the last lat0 + 1, which makes the expected box easy to state.
    return {float_set("Latitude", rows, columns,
                      [=](int r, int) { return lat0 + (float)r / (rows - 1); }),
            float_set("Longitude", rows, columns,
                      [=](int, int c) { return lon0 + (float)c / (columns - 1); })};
}

HdfDataSet other(const std::string &name, const std::vector<int32_t> &dims) {
    return data_set(name, DFNT_INT16, dims);
}

// List position of the first listed data set named `name` in the current content list.
int position_of(const std::string &name) {
    // The walk ends at the first null line, so the list must have been built and end in one.
    for (int i = 0; HDFFILE.line[i]; i++) {
        std::string line = HDFFILE.line[i];
        if (HDFFILE.kind[i] == KIND_SDS && line.substr(line.find(") ") + 2) == name) return i;
    }
    return -1;
}

class Geolocation : public ReaderTest {
protected:
    std::string write(const std::string &name, const std::vector<HdfDataSet> &sets) {
        std::string f = path(name);
        write_sds_file(f, sets);
        // The analysis and the drawing code share this global file name, so it is set together
        // with writing the file.
        std::snprintf(HDFFileName, sizeof HDFFileName, "%s", f.c_str());
        return f;
    }
    // Content list, swath analysis and the record of every listed data set by name.
    std::map<std::string, int> analyse(const std::string &f) {
        // The list has to exist first: the swath analysis stores its record numbers in the entries
        // of that list.
        EXPECT_EQ(HDFinfo(f.c_str()), 1);
        EXPECT_EQ(analyze_latitude_longitude_swath(f.c_str()), 1);
        std::map<std::string, int> records;
        for (int i = 0; HDFFILE.line[i]; i++) {
            if (HDFFILE.kind[i] != KIND_SDS) continue;
            std::string line = HDFFILE.line[i];
            // When several sets share a name, the last one listed wins in the map. Tests with more
            // than one pair must not rely on the entries for "Latitude" and "Longitude".
            records[line.substr(line.find(") ") + 2)] = HDFFILE.geoRecord[i];
        }
        return records;
    }
};

void expect_box(const GeoDataSet &g, double latMin, double latMax, double lonMin,
                double lonMax) {
    EXPECT_NEAR(g.latMin, latMin, 1e-5);
    EXPECT_NEAR(g.latMax, latMax, 1e-5);
    EXPECT_NEAR(g.lonMin, lonMin, 1e-5);
    EXPECT_NEAR(g.lonMax, lonMax, 1e-5);
}

TEST_F(Geolocation, OneSwathPairBoxedFromEveryRow) {
    // The rows in between reach far beyond the first and last rows (as a swath over a pole
    // peaks in its middle): the box holds them, each array read whole once.
    auto lat = [](int r, int c) { return r < 4 ? 10.0f + c % 10 : r >= 402 ? 20.0f : 89.0f; };
    // Latitude and longitude change over at the same rows: 4 to 401 hold 89 and 170, while the
    // outer rows stay within 10 to 20 and -5 to 5. Boxing the outer rows alone would therefore
    // miss both maxima.
    auto lon = [](int r, int c) { return r < 4 || r >= 402 ? -5.0f + c % 11 : 170.0f; };
    std::string f = write("swath.hdf", {float_set("Latitude", 406, 271, lat),
                                        float_set("Longitude", 406, 271, lon),
                                        other("Band", {406, 271}), other("Small", {10, 10})});
    // Created before the analysis so that it sees its reads; with no failure set it only counts.
    // Two arrays of 406 * 271 values give 220052, so a second read of either would break the
    // check.
    SdFaults counter;
    auto records = analyse(f);
    EXPECT_EQ(counter.values(), 2L * 406 * 271);
    ASSERT_EQ(GRID_SWATH_NB, 1);
    const GeoDataSet &g = GRID_SWATH[0];
    EXPECT_EQ(g.latSds, 0);
    EXPECT_EQ(g.lonSds, 1);
    EXPECT_EQ(g.setWidth, 271);
    EXPECT_EQ(g.setHeight, 406);
    expect_box(g, 10, 89, -5, 170);
    EXPECT_EQ(GEOMETRY.latMin, g.latMin);
    EXPECT_EQ(GEOMETRY.lonMax, g.lonMax);
    // The working box starts with the smallest longitude and ends with the largest latitude.
    EXPECT_EQ(TOWOMOD.workBox[0], g.lonMin);
    EXPECT_EQ(TOWOMOD.workBox[3], g.latMax);
    EXPECT_EQ(GEOMETRY.lonShifted, 0);  // given back after the box
    // With a single pair even a set whose size does not fit, such as the 10 by 10 "Small", belongs
    // to record 0.
    for (const auto &r : records) EXPECT_EQ(r.second, 0) << r.first;
}

TEST_F(Geolocation, TwoPairsAssignedByPositionThenByExactSize) {
    std::vector<HdfDataSet> sets = pair(10, 8, 30, 100);              // 0, 1: coarse pair
    // The number in each name is the set's position in the file, which makes the expected records
    // below easier to follow.
    for (int k = 2; k <= 9; k++)
        sets.push_back(other("B" + std::to_string(k), k == 5 ? std::vector<int32_t>{40, 32}
                                                        : k == 6 ? std::vector<int32_t>{3, 40, 32}
                                                                 : std::vector<int32_t>{10, 8}));
    for (HdfDataSet &s : pair(40, 32, 50, 120)) sets.push_back(s);  // 10, 11: fine pair
    sets.push_back(other("B12", {40, 32}));
    sets.push_back(other("B13", {7, 7}));
    sets.push_back(other("B14", {10, 8}));
    auto records = analyse(write("two_pairs.hdf", sets));
    ASSERT_EQ(GRID_SWATH_NB, 2);
    EXPECT_EQ(GRID_SWATH[1].latSds, 10);
    EXPECT_EQ(GRID_SWATH[1].lonSds, 11);
    expect_box(GRID_SWATH[0], 30, 31, 100, 101);
    expect_box(GRID_SWATH[1], 50, 51, 120, 121);
    // A set first takes the pair that precedes it, then an exact size match overrides this. B13, 7
    // by 7, fits neither pair and stays with record 1 before it; B14 also follows the second pair,
    // but its 10 by 8 takes it back to record 0.
    std::map<std::string, int> expected = {
        {"B2", 0}, {"B3", 0}, {"B4", 0}, {"B5", 1},  // exact size moves it
        {"B6", 1},                                   // rank 3: neighbouring sizes 40, 32
        {"B7", 0}, {"B8", 0}, {"B9", 0}, {"B12", 1}, {"B13", 1},
        {"B14", 0}, {"Latitude", 1}, {"Longitude", 1},
    };
    // Both pairs share the names; the first pair's entries are listed first.
    records.erase("Latitude");
    records.erase("Longitude");
    expected.erase("Latitude");
    expected.erase("Longitude");
    EXPECT_EQ(records, expected);
}

TEST_F(Geolocation, DataBeforeEveryPairMatchedByAMultipleOfItsSize) {
    std::vector<HdfDataSet> sets = {other("Reflectance_500m", {80, 64})};
    for (HdfDataSet &s : pair(9, 7, 0, 0)) sets.push_back(s);
    for (HdfDataSet &s : pair(40, 32, 10, 10)) sets.push_back(s);
    sets.push_back(other("Odd", {13, 11}));
    auto records = analyse(write("before.hdf", sets));
    // No pair precedes this set, so its size decides: 80 by 64 is twice 40 by 32, whereas 80 is
    // not a multiple of 9.
    EXPECT_EQ(records["Reflectance_500m"], 1);
    EXPECT_EQ(records["Odd"], 1);  // after every pair: the last record
}

TEST_F(Geolocation, PositionsOnlyInTheMiddleRowsMakeTheBox) {
    // Only the middle rows hold positions: rows 0-3 and 16-19 are empty.
    auto lat = [](int r, int c) { return r >= 4 && r < 16 ? 30.0f + c : 0.0f; };
    auto lon = [](int, int c) { return 60.0f + c; };
    std::string f = write("empty.hdf", {float_set("Latitude", 20, 5, lat),
                                        float_set("Longitude", 20, 5, lon)});
    SdFaults counter;
    analyse(f);
    // One read for each array, although the outer rows hold no positions. The largest latitude is
    // 30 + 4, from the last of the five columns.
    EXPECT_EQ(counter.reads(), 2);
    EXPECT_EQ(GRID_SWATH[0].latMax, 34.0);
}

TEST_F(Geolocation, ShortArraysAreReadWhole) {
    std::vector<HdfDataSet> sets = pair(3, 4, -10, 40);
    auto records = analyse(write("short.hdf", sets));
    ASSERT_EQ(GRID_SWATH_NB, 1);
    expect_box(GRID_SWATH[0], -10, -9, 40, 41);
    EXPECT_EQ(GRID_SWATH[0].setHeight, 3);
}

TEST_F(Geolocation, MorePairsThanRecordsEndInTheLastRecord) {
    std::vector<HdfDataSet> sets;
    // Pair p has its latitudes at position 2p and its longitudes at 2p + 1. The remainder keeps
    // latitudes below 80 while the longitudes still tell the pairs apart.
    for (int p = 0; p < 130; p++)
        for (HdfDataSet &s : pair(2, 3, (float)(p % 80), (float)p)) sets.push_back(s);
    analyse(write("many.hdf", sets));
    EXPECT_EQ(GRID_SWATH_NB, 127);
    EXPECT_EQ(GRID_SWATH[126].latSds, 252);
    // Pair 129 is the last to be written there: its latitudes are at position 258 and start at 129
    // - 80 = 49. The count stays at 127 however many pairs follow, so this last record is not
    // included in it.
    EXPECT_EQ(GRID_SWATH[127].latSds, 258);  // pairs 127 to 129 all land here
    expect_box(GRID_SWATH[127], 49, 50, 129, 130);
}

// Both arrays are indexed with the latitude size: arrays of different sizes, or two
// latitude arrays, are refused and released.
TEST_F(Geolocation, WholeArraysOfDifferentSizesAreRefused) {
    auto lat = [](int r, int) { return 40.0f + r; };
    auto lon = [](int, int c) { return 10.0f + c; };
    const struct {
        const char *what;
        std::vector<HdfDataSet> sets;
    } cases[] = {
        {"longitudes smaller", {float_set("Latitude", 12, 6, lat), float_set("Longitude", 3, 2, lon)}},
        {"longitudes wider", {float_set("Latitude", 4, 6, lat), float_set("Longitude", 4, 9, lon)}},
        {"two latitude arrays", {float_set("Latitude", 4, 6, lat), float_set("PixelLatitude", 4, 6, lat)}},
    };
    int n = 0;
    for (const auto &c : cases) {
        std::string f = write("sizes" + std::to_string(n++) + ".hdf", c.sets);
        int32_t w = 0, h = 0;
        float *lats = nullptr, *lons = nullptr;
        // The refusal is checked through the outputs as well: both pointers must still be null, so
        // the caller has nothing to free after a result of 0.
        EXPECT_EQ(get_latitude_longitude(SDSTART(f.c_str(), 1), &w, &h, &lats, &lons), 0) << c.what;
        EXPECT_EQ(lats, nullptr) << c.what;
        EXPECT_EQ(lons, nullptr) << c.what;
    }
}

TEST_F(Geolocation, CeresColatitudesAndLongitudes) {
    HdfDataSet colat = data_set("Colatitude of CERES FOV at surface", DFNT_FLOAT32, {4});
    // Colatitudes are measured from the pole, so the latitude is 90 minus the value: 10 gives 80
    // and 170 gives -80. Longitudes above 180 lose 360, so 190 becomes -170 and 350 becomes -10,
    // while -100 stays.
    colat.values = bytes_of(std::vector<float>{10, 170, 45, 90});
    HdfDataSet lon = data_set("Longitude of CERES FOV at surface", DFNT_FLOAT64, {4});
    lon.values = bytes_of(std::vector<double>{190, -100, 350, 0});
    std::string f = write("ceres.hdf", {colat, lon});
    analyse(f);
    ASSERT_EQ(GRID_SWATH_NB, 1);
    expect_box(GRID_SWATH[0], -80, 80, -170, 0);

    int32_t w = 0, h = 0;
    float *lats = nullptr, *lons = nullptr;
    ASSERT_EQ(get_latitude_longitude(SDSTART(f.c_str(), 1), &w, &h, &lats, &lons), 1);
    // Arrays of rank 1 come back as one column, with the number of values as the height. The
    // float64 longitudes are delivered as float like the latitudes.
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(std::vector<float>(lats, lats + 4), (std::vector<float>{80, -80, 45, 0}));
    EXPECT_EQ(std::vector<float>(lons, lons + 4), (std::vector<float>{-170, -100, -10, 0}));
    // A CERES product reads the same arrays for any record.
    ATMCOR.productType = 20;
    // Positions 5 and 6 do not exist in this file of two sets, so the call can only succeed by
    // searching for the arrays by name. The pointers still hold the arrays of the previous call,
    // which this one replaces.
    ASSERT_EQ(get_latitude_longitude_dir(SDSTART(f.c_str(), 1), 5, 6, &w, &h, &lats, &lons), 1);
    EXPECT_EQ(lats[1], -80);
    // After a successful read the arrays belong to the caller and are released with free.
    std::free(lats);
    std::free(lons);
}

TEST_F(Geolocation, WholeArraysMarkBorderZeros) {
    auto lat = [](int r, int c) { return r == 0 || c == 5 ? 0.0f : 40.0f + r; };
    auto lon = [](int, int c) { return 10.0f + c; };
    std::string f = write("zeros.hdf", {other("Band", {5, 5}), float_set("PixelLatitude", 12, 6, lat),
                                        float_set("PixelLongitude", 12, 6, lon)});
    int32_t sd = SDSTART(f.c_str(), 1);
    int32_t w = 0, h = 0;
    // The old pointer must be null or come from malloc, because the reader frees it before storing
    // the new array.
    float *lats = (float *)std::malloc(4), *lons = nullptr;  // released by the reader
    ASSERT_EQ(get_latitude_longitude(sd, &w, &h, &lats, &lons), 1);
    ASSERT_EQ(w, 6);
    ASSERT_EQ(h, 12);
    // Row 0 and column 5 are zero throughout and must come back as -999, while the other values
    // stay as written.
    for (int r = 0; r < 12; r++)
        for (int c = 0; c < 6; c++)
            EXPECT_EQ(lats[r * 6 + c], r == 0 || c == 5 ? -999.0f : 40.0f + r) << r << "," << c;
    // Index 7 in rows of 6 is row 1, column 1, hence 10 + 1. The longitudes are untouched by the
    // marking of the latitudes there.
    EXPECT_EQ(lons[7], 11.0f);
    // The same two arrays by their indexes.
    ASSERT_EQ(get_latitude_longitude_dir(sd, 1, 2, &w, &h, &lats, &lons), 1);
    EXPECT_EQ(lats[0], -999.0f);
    EXPECT_EQ(lats[7], 41.0f);
    // A longitude array that does not match the latitudes' grid is refused.
    EXPECT_EQ(get_latitude_longitude_dir(sd, 1, 0, &w, &h, &lats, &lons), 0);
    EXPECT_EQ(lats, nullptr);
    EXPECT_EQ(lons, nullptr);
}

TEST(GeolocationChecks, BorderZerosAndEmptiness) {
    struct Case {
        std::vector<float> values;  // 4 x 3
        int replaced;
        int empty;
    } cases[] = {
        // first row and last column all zero: replaced
        {{0, 0, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0}, 1, 0},
        // first row mostly zero, last column only half zero: kept
        {{0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2}, 0, 0},
        // two thirds missing: empty below a third (12 / 3 = 4 valid needed)
        {{0, -999, 0, 1, 1, -999, 0, 0, 1, -999, 0, 0}, 0, 1},
        {{0, -999, 0, 1, 1, -999, 0, 0, 1, -999, 1, 0}, 0, 0},
    };
    for (const Case &c : cases) {
        // The check for zeros writes into its array, so it works on a copy and the case's own
        // values stay usable for comparison and for the emptiness check.
        std::vector<float> v = c.values;
        EXPECT_EQ(check_extra_zeros(v.data(), 3, 4), c.replaced);
        if (c.replaced) {
            // In rows of 3, indexes 0 to 2 are the first row and 2, 5, 8 and 11 the last column;
            // they share the corner at 2.
            for (int i : {0, 1, 2, 5, 8, 11}) EXPECT_EQ(v[i], -999.0f) << i;
            EXPECT_EQ(v[3], 1.0f);
        } else {
            EXPECT_EQ(v, c.values);
        }
        // Zero and -999 both count as missing. The third case has three valid values of twelve and
        // is empty; the fourth has four, exactly a third, and is not.
        EXPECT_EQ(check_all_latlon_empty(c.values.data(), 3, 4), c.empty);
    }
}

// Two grid groups after an empty swath group. The first names two fields and says XDim=24, yet its
// record gets the width 20 of the matching data sets. The second names no field and so takes the
// 1024 by 1024 default.
const char kGridMetadata[] =
    "GROUP=SwathStructure\nEND_GROUP=SwathStructure\nGROUP=GridStructure\n"
    "\tGROUP=GRID_1\n\t\tGridName=\"MOD_Grid_500m\"\n\t\tXDim=24\n\t\tYDim=24\n"
    "\t\tUpperLeftPointMtrs=(-1111950.519667,5559752.598333)\n"
    "\t\tLowerRightMtrs=(0.000000,4447802.078667)\n"
    "\t\tProjection=GCTP_SNSOID\n\t\tProjParams=(0,0,0,0,0,0,0,0,0,0,0,0,0)\n"
    "\t\tGROUP=Dimension\n\t\tEND_GROUP=Dimension\n\t\tGROUP=DataField\n"
    "\t\t\tOBJECT=DataField_1\n\t\t\t\tDataFieldName=\"sur_refl_b01\"\n\t\t\tEND_OBJECT=DataField_1\n"
    "\t\t\tOBJECT=DataField_2\n\t\t\t\tDataFieldName=\"sur_refl_b02\"\n\t\t\tEND_OBJECT=DataField_2\n"
    "\t\tEND_GROUP=DataField\n\tEND_GROUP=GRID_1\n"
    "\tGROUP=GRID_2\n\t\tGridName=\"Coarse\"\n"
    "\t\tUpperLeftPointMtrs=(-180000000.000000,90000000.000000)\n"
    "\t\tLowerRightMtrs=(180000000.000000,-90000000.000000)\n"
    "\t\tProjection=GCTP_GEO\n\t\tGROUP=DataField\n\t\tEND_GROUP=DataField\n"
    "\tEND_GROUP=GRID_2\nEND_GROUP=GridStructure\n";

TEST_F(Geolocation, GridGroupsBecomeRecordsWithTheirFields) {
    std::string f = write("grid.hdf", {other("sur_refl_b01", {24, 20}), other("sur_refl_b02", {24, 20}),
                                       other("Extra", {5, 5})});
    // The grid analysis works from this text, so it is put in place by hand; the file written
    // above holds only the data sets.
    ANCIL.global_text = strdup(kGridMetadata);
    analyse(f);
    std::string out = captured([&] { analyze_latitude_longitude_grid(f.c_str()); });
    EXPECT_EQ(out, "");
    ASSERT_EQ(GRID_SWATH_NB, 2);
    const GeoDataSet &a = GRID_SWATH[0], &b = GRID_SWATH[1];
    // The value is taken from the third character after the key, the "G" passed over; the
    // grid decoding gives the name back its canonical form.
    EXPECT_STREQ(a.projName, "GCTP_SNSOID");
    EXPECT_STREQ(a.gridName, "MOD_Grid_500m");
    EXPECT_EQ(a.setWidth, 20);
    EXPECT_EQ(a.setHeight, 24);
    EXPECT_NE(a.lonMin, a.lonMax);
    EXPECT_STREQ(b.projName, "GCTP_GEO");
    EXPECT_STREQ(b.gridName, "Coarse");
    EXPECT_EQ(b.setWidth, 1024);  // no field names
    EXPECT_EQ(b.setHeight, 1024);
    EXPECT_EQ(HDFFILE.geoRecord[position_of("sur_refl_b01")], 0);
    // No grid names this set as a field, so it keeps -1, the mark for an entry without
    // geolocation.
    EXPECT_EQ(HDFFILE.geoRecord[position_of("Extra")], -1);
}

TEST_F(Geolocation, EndMarkerBeforeItsGroupIsAnAnomaly) {
    std::string f = write("bad.hdf", {other("x", {2, 2})});
    // The only end marker stands before the group it names, so no complete group can be formed:
    // the message is printed and no record is added.
    ANCIL.global_text = strdup("END_GROUP=GRID_1\n\tGROUP=GRID_1\n\t\tProjection=GCTP_GEO\n");
    std::string out = captured([&] { analyze_latitude_longitude_grid(f.c_str()); });
    EXPECT_EQ(out, "Global decoder anomaly\n");
    EXPECT_EQ(GRID_SWATH_NB, 0);
}

// Feeds the scanner incomplete, repeated and misplaced markers. "END_GROUP=" contains "GROUP=", so
// a search for the start of a group can land inside an end marker, which the scanner has to tell
// apart. A call that did not advance past a damaged group would loop or return the same group
// twice.
TEST(GridScanner, MalformedMetadataAlwaysMovesForward) {
    struct Case {
        const char *text;
        size_t groups;
        bool anomaly;
    } cases[] = {
        {"\nProjection=X\n", 0, false},                                   // no group at all
        {"\nGROUP=A\nProjection=P\n", 0, false},                         // no end marker
        {"\nGROUP=A\nProjection=P\nEND_GROUP=A\nProjection=Q\n", 1, false},  // no GROUP= of its own
        {"\nGROUP=A\nProjection=P\nProjection=Q\nEND_GROUP=A\nGROUP=B\nProjection=R\nEND_GROUP=B\n",
         2, false},
        {"\nEND_GROUP=A\nGROUP=A\nProjection=P\n", 0, true},
        {"\nGROUP=\nProjection=\nEND_GROUP=\n", 1, false},
        {"", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        bool anomaly = false;
        EXPECT_EQ(gryvane::grid_groups(c.text, &anomaly).size(), c.groups);
        EXPECT_EQ(anomaly, c.anomaly);
    }
    // Random texts of the same pieces: every group lies after the one before.
    const char *pieces[] = {"GROUP=A\n", "END_GROUP=A\n", "Projection=P\n", "GROUP=B\n",
                            "END_GROUP=B\n", "x", "GROUP=", "END_", "\n"};
    // The fixed seed gives the same 3000 texts on each run, so a failure can be repeated; the
    // failing text is also printed.
    std::mt19937 random(7);
    for (int t = 0; t < 3000; t++) {
        std::string text;
        for (int n = random() % 14; n > 0; n--) text += pieces[random() % 9];
        bool anomaly = false;
        auto groups = gryvane::grid_groups(text.c_str(), &anomaly);
        size_t previous = 0;
        for (const auto &g : groups) {
            // A group must not be empty, must not start before the end of the previous one, and
            // must not reach beyond the text.
            ASSERT_LT(g.begin, g.end) << text;
            ASSERT_LE(previous, g.begin) << text;
            ASSERT_LE(g.end, text.size()) << text;
            previous = g.end;
        }
    }
    // Names may contain blanks, and the last one is dropped because its closing quote is missing.
    EXPECT_EQ(gryvane::grid_field_names("DataFieldName=\"a b\"\nDataFieldName=\"c\"\nDataFieldName=\"d"),
              (std::vector<std::string>{"a b", "c"}));
}

TEST_F(Geolocation, GridFieldsFoundByNameThenInTheLine) {
    std::string f = write("fields.hdf", {other("b1", {10, 12}), other("b2", {10, 12}),
                                         other("Other_B3_field", {4, 6}), other("b1", {3, 3})});
    ASSERT_EQ(HDFinfo(f.c_str()), 1);
    struct Case {
        std::vector<std::string> names;
        // start is where the search begins and nextStart where the following grid would continue.
        // The first case matches positions 0 and 1 and leaves 2; the second starts there, passes
        // over the first "b1" and finds the one at 3. Without a match the start still moves, from
        // 0 to 1.
        int32_t start, record;
        int32_t width, height, nextStart;
        std::vector<int> marked;  // list positions given the record
    } cases[] = {
        {{"b1", "b2"}, 0, 3, 12, 10, 2, {0, 1}},
        {{"b1"}, 2, 4, 3, 3, 4, {3}},                  // searches from the running start
        {{"b3"}, 0, 5, 6, 4, 3, {2}},                  // only in the line, any case
        {{"zz"}, 0, 6, -1, -1, 1, {}},                 // nothing matched: size untouched
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.names[0]);
        // Clear the marks of the previous case, so that a record number found afterwards was set
        // by this call.
        for (int i = 0; i < 4; i++) HDFFILE.geoRecord[i] = -1;
        std::vector<char *> names;
        for (const std::string &n : c.names) names.push_back(const_cast<char *>(n.c_str()));
        // Width and height start at -1 so that an untouched size can be told from one that was
        // set.
        int32_t start = c.start, w = -1, h = -1;
        set_geometry_to_sds_grid(&start, c.record, (int32_t)names.size(), names.data(), &w, &h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(start, c.nextStart);
        for (int i = 0; i < 4; i++) {
            bool marked = std::find(c.marked.begin(), c.marked.end(), i) != c.marked.end();
            EXPECT_EQ(HDFFILE.geoRecord[i], marked ? c.record : -1) << i;
        }
    }
}

TEST_F(Geolocation, IconShowsTheBoxOfTheSelectedEntrysRecord) {
    std::vector<HdfDataSet> sets = pair(10, 8, 30, 100);
    for (HdfDataSet &s : pair(10, 8, 60, -20)) sets.push_back(s);
    sets.push_back(other("Last", {10, 8}));
    std::string f = write("icon.hdf", sets);
    analyse(f);
    // "Last" has the size of both pairs, so its position decides and it belongs to the second one,
    // whose box runs from 60 to 61 and from -20 to -19.
    HDFFILE.current = position_of("Last");
    // Emptied first, so that the drawn flag and the box can only come from the call that follows.
    SMALL_ICON_DRAWN = {};
    Small_icons_buildexposecheck();
    EXPECT_EQ(SMALL_ICON_DRAWN.drawn, 1);
    EXPECT_NEAR(SMALL_ICON_DRAWN.latMin, 60, 1e-5);
    EXPECT_NEAR(SMALL_ICON_DRAWN.lonMax, -19, 1e-5);
    // The icon used the second record's box, but the general geometry must be that of the first
    // record again afterwards.
    EXPECT_NEAR(GEOMETRY.latMin, 30, 1e-5);  // given back
}

// Each read-error tag of the discovery, produced by failing one SD call.
TEST_F(Geolocation, ReadErrorsCarryTheTagOfTheirStep) {
    const std::string good = write("tags.hdf", pair(8, 4, 30, 60));
    const std::string empty = write("blank.hdf", {float_set("Latitude", 8, 4, [](int, int) { return 0.0f; }),
                                                  float_set("Longitude", 8, 4, [](int, int) { return 0.0f; })});
    HdfDataSet colat = data_set("Colatitude of CERES FOV at surface", DFNT_FLOAT32, {3});
    HdfDataSet clon = data_set("Longitude of CERES FOV at surface", DFNT_FLOAT32, {3});
    const std::string ceres = write("ceres_tags.hdf", {colat, clon});
    enum Routine { SWATH, WHOLE, DIR };
    struct Case {
        Routine routine;
        std::string file;
        // describe selects which kind of SD call fails, a description or a read, and call says
        // which one of that kind, counted from 1. The digit in the expected line is the data set:
        // 0 for the latitudes, 1 for the longitudes.
        bool describe;
        int call;
        std::string line;
    } cases[] = {
        // The check whether the file is its own geolocation source describes both data
        // sets first.
        {SWATH, good, true, 4, "E)HDF read error 1:" + good},
        {SWATH, good, false, 1, "F)HDF read error 0:Latitude"},
        {SWATH, empty, false, 1, "F)HDF read error 0:Latitude"},
        {SWATH, good, false, 2, "H)HDF read error 1:Longitude"},
        {SWATH, empty, false, 2, "H)HDF read error 1:Longitude"},
        {SWATH, ceres, false, 1, "J)HDF read error 0:Colatitude of CERES FOV at surface"},
        {SWATH, ceres, false, 2, "K)HDF read error 1:Longitude of CERES FOV at surface"},
        {WHOLE, good, true, 1, "L)HDF read error 0:" + good},
        {WHOLE, good, false, 1, "M)HDF read error 0:Latitude"},
        {WHOLE, good, false, 2, "N)HDF read error 1:Longitude"},
        {WHOLE, ceres, false, 1, "O)HDF read error 0:Colatitude of CERES FOV at surface"},
        {WHOLE, ceres, false, 2, "P)HDF read error 1:Longitude of CERES FOV at surface"},
        {DIR, good, true, 1, "Q)HDF read error 0:" + good},
        {DIR, good, false, 1, "R)HDF read error 0:Latitude"},
        {DIR, good, true, 2, "S)HDF read error 1:" + good},
        {DIR, good, false, 2, "T)HDF read error 1:Longitude"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        std::snprintf(HDFFileName, sizeof HDFFileName, "%s", c.file.c_str());
        int32_t sd = SDSTART(c.file.c_str(), 1);
        int32_t w = 0, h = 0;
        float *lats = nullptr, *lons = nullptr;
        // Set up after the file is opened and anew for each case, so the call numbers of the table
        // count from the start of the routine under test.
        SdFaults faults;
        if (c.describe) faults.fail_describe(c.call);
        else faults.fail_read(c.call);
        // The routines return 0 on failure, so -1 shows if none of them was run.
        int result = -1;
        std::string out = captured([&] {
            if (c.routine == SWATH) result = analyze_latitude_longitude_swath(c.file.c_str());
            if (c.routine == WHOLE) result = get_latitude_longitude(sd, &w, &h, &lats, &lons);
            if (c.routine == DIR) result = get_latitude_longitude_dir(sd, 0, 1, &w, &h, &lats, &lons);
        });
        EXPECT_EQ(result, 0);
        // The first 16 characters are the tag with "HDF read error"; the second line repeats them
        // followed by "!!".
        EXPECT_EQ(out, c.line + "\n" + c.line.substr(0, 16) + "!!\n");
        // When the longitudes fail, the latitudes have already been read, so null here means that
        // they were released and not handed out half complete.
        EXPECT_EQ(lats, nullptr);
        EXPECT_EQ(lons, nullptr);
    }
}

}  // namespace
