// Product recognition by name and data sets, and the level-1B band checks.
#include <hdf/mfhdf.h>

#include <cstring>

#include "app/app.h"
#include "content/content.h"
#include "airs/airs.h"
#include "granule_fixture.h"
#include "hdf/hdf.h"
#include "modis/modis.h"

using namespace gryvane_test;
using modis_test::GranuleTest;

namespace {

// Runs product recognition on small HDF files and compares the returned type with the satellite
// name left in SATELLITE. File-name rules are tried first, and data-set names decide where the
// file name does not. Later tests take the name and title helpers singly, then the band checks
// that read the level-1B band lists, and last the readiness of the atmospheric correction. Results
// pass through globals such as SATELLITE, AIRS, ATMCOR and NONO, so a test sets them before the
// call whose effect it checks.
class Recognition : public GranuleTest {};

struct NameCase {
    std::string file;     // written in the working directory unless it starts with '/'
    std::string setName;  // data set written into it; empty: an unrelated one
    int type;
    std::string satellite;
};

TEST_F(Recognition, NamesBeforeDataSetsWithTheirFamilies) {
    const NameCase cases[] = {
        {"/data/MOD021KM.A2004123.1234.005.hdf", "", 0, "MODIS"},
        {"/data/mod09a1.A2004123.h18v04.hdf", "", 5, "MODIS"},
        {"MYD02HKM.A2004123.1234.005.hdf", "", 1, "MODIS"},
        // Station names match in exact case only.
        {"TERRA_2004_123_MOD02QKM.hdf", "", 2, "MODIS"},
        // Past the station markers, the standard markers match in any case.
        {"TERRA_2004_123_mod02qkm.hdf", "Latitude", 2, "MODIS"},
        {"TERRA_2004_123.hdf", "Latitude", 98, "MODIS"},
        // A station name without a marker falls through to the data-set rules.
        {"AQUA_2004.hdf", "EXTENT", 9, "NISE"},
        {"MOD04_L2.A2004123.hdf", "Latitude", 98, "MODIS"},
        {"MOD04_L2.A2004123.hdf", "Something", 99, "DEFAULT"},
        {"plain.hdf", "Something", -1, "UNKNOWN"},
        {"plain.hdf", "COLATITUDE OF CERES FOV AT SURFACE", 20, "CERES"},
        {"plain.hdf", "EV_500_RefSB", 1, "MODIS"},
        {"plain.hdf", "sur_refl_b01_1", 5, "MODIS"},
        {"plain.hdf", "PixelLatitude", 98, "DEFAULT"},
        {"plain.hdf", "bin_number", 77, "MODIS"},
    };
    for (const NameCase &c : cases) {
        std::string file = c.file;
        // Several rows write plain.hdf again with another data set, so SDEND_ALL has to run before
        // the file is replaced.
        SDEND_ALL();
        // Rows with an absolute path get no file written, so the name alone has to give their
        // type.
        if (file[0] != '/') {
            file = path(file);
            write_named_set(file, c.setName.empty() ? "Something" : c.setName);
        }
        // Cleared so that the comparison below sees what this call stored, not the satellite of
        // the previous row.
        SATELLITE[0] = '\0';
        EXPECT_EQ(get_modis_file_type(file.c_str()), c.type) << c.file << " " << c.setName;
        EXPECT_STREQ(SATELLITE, c.satellite.c_str()) << c.file << " " << c.setName;
    }
}

TEST_F(Recognition, AirsNeedsADirectoryPart) {
    AIRS.is_airs = 0;
    EXPECT_EQ(get_modis_file_type("/x/AIRS.2007.01.01.L1B.hdf"), 98);
    EXPECT_STREQ(SATELLITE, "AIRS");
    EXPECT_EQ(AIRS.is_airs, 1);
    // Cleared again to show that a refused name leaves the flag alone: the same kind of name
    // without a directory gives 0.
    AIRS.is_airs = 0;
    EXPECT_EQ(is_AIRS_file("AIRS.2007.hdf"), 0);
    EXPECT_EQ(AIRS.is_airs, 0);
}

// The last argument is the size wanted for the first dimension, and -1 takes any size. The set is
// 6 x 4, so 6 matches and 4, the second dimension, does not. The title matches in either case and
// from a part of it ("EXT"). A null file name answers true, a missing file false.
TEST_F(Recognition, DataSetTitleTestsTheFirstDimension) {
    const std::string f = path("sized.hdf");
    write_named_set(f, "EXTENT", {6, 4});
    EXPECT_TRUE(is_this_SDS_title(f.c_str(), "extent", -1));
    EXPECT_TRUE(is_this_SDS_title(f.c_str(), "EXT", 6));
    EXPECT_FALSE(is_this_SDS_title(f.c_str(), "EXTENT", 4));
    EXPECT_FALSE(is_this_SDS_title(f.c_str(), "Latitude", -1));
    EXPECT_TRUE(is_this_SDS_title(nullptr, "Latitude", -1));
    EXPECT_FALSE(is_this_SDS_title(path("missing.hdf").c_str(), "EXTENT", -1));
}

// The two positions count from different places. get_MODindex counts within the base name, so
// XMOD021KM gives 1, while check_china_project counts within the whole path, so "/d/terra_x.hdf"
// gives 3. A station name further into the base name gives -1. China_Project returns the product
// type, here 0 as for MOD021KM, and needs the station name as well as the marker.
TEST_F(Recognition, ModisPositionAndStationNames) {
    EXPECT_EQ(get_MODindex("/my/dir/XMOD021KM.hdf"), 1);
    EXPECT_EQ(get_MODindex("/my/dir/plain.hdf"), -1);
    EXPECT_EQ(get_MODindex("/data/abcM"), -1);
    EXPECT_EQ(check_china_project("/d/terra_x.hdf"), 3);
    EXPECT_EQ(check_china_project("/d/x_TERRA.hdf"), -1);
    EXPECT_EQ(China_Project("/d/AQUA_1_MYD021KM.hdf"), 0);
    EXPECT_EQ(China_Project("/d/MOD021KM.hdf"), -1);
}

TEST_F(Recognition, DefaultSatelliteReplacesUnknownOnly) {
    std::strcpy(SATELLITE, "UNKNOWN");
    set_DEFAULT_SATEL();
    EXPECT_STREQ(SATELLITE, "DEFAULT");
    std::strcpy(SATELLITE, "CERES");
    set_DEFAULT_SATEL();
    EXPECT_STREQ(SATELLITE, "CERES");
}

TEST_F(Recognition, BandListSearch) {
    struct Case {
        const char *text;
        int band;
        bool found;
        int position;
    } cases[] = {
        {"\t\tband_names:\t1,2\n\t\tlong_name:\tx\n", 2, true, 1},
        {"\t\tband_names:\t8,9,10,11\n\t\tlong_name:\tx\n", 1, false, 4},
        {"\t\tband_names:\t13lo,13hi,14\n\t\tunits:\tnone\n", 14, false, 1},
        {"\t\tBAND_NAMES:\t5,6,3\n\t\tunits:\tnone\n", 3, true, 2},
        // A list that ends the text ends the search.
        {"\t\tband_names:\t5,6", 3, false, 0},
        {"no list at all in this text", 1, false, 0},
    };
    for (const Case &c : cases) {
        // -5 is no place in a list, so a row that reports a band without storing its position
        // fails. Positions count from 0: band 3 in "5,6,3" is at 2.
        int position = -5;
        EXPECT_EQ(check_band_names(c.band, c.text, &position) != 0, c.found) << c.text;
        if (c.found) {
            EXPECT_EQ(position, c.position) << c.text;
        }
    }
}

TEST_F(Recognition, VisibleAndThermalBandsOfTheOneKilometreFile) {
    const std::string f = path("MOD021KM.A2004123.1234.005.2004124000000.hdf");
    write_level1b_1km(f);
    ATMCOR.productType = 0;
    EXPECT_TRUE(check_visible_bands(f.c_str()));
    // 7 is neither of the flag values 0 and 1, so the zeros expected below must have been written
    // by check_thermal_bands.
    NONO[0] = NONO[1] = 7;
    std::fill(THERMALBANDSPOS, THERMALBANDSPOS + 4, 0);
    check_thermal_bands(f.c_str());
    // These positions count from 1, unlike those of check_band_names. In the emissive order 20 to
    // 25, then 27 to 36, places 1, 9, 11 and 12 hold bands 20, 29, 31 and 32.
    EXPECT_EQ(std::vector<int32_t>(THERMALBANDSPOS, THERMALBANDSPOS + 4),
              (std::vector<int32_t>{1, 9, 11, 12}));
    EXPECT_EQ(NONO[0], 0);
    EXPECT_EQ(NONO[1], 0);

    SDEND_ALL();
    const std::string g = path("MOD021KM.A2004123.1235.005.2004124000000.hdf");
    Level1BOptions o;
    // Band 3 is left out here, and that is enough for check_visible_bands to refuse the file.
    o.refsb500 = "4,5,6,7";
    // Band 32 is left out. The data set is still there, so the first flag stays 0 and the second
    // becomes 1.
    o.emissive = "20,21,22,23,24,25,27,28,29,30,31,33,34,35,36";
    write_level1b_1km(g, o);
    EXPECT_FALSE(check_visible_bands(g.c_str()));
    check_thermal_bands(g.c_str());
    EXPECT_EQ(NONO[0], 0);
    EXPECT_EQ(NONO[1], 1);

    // A file without the emissive data set marks the first flag.
    const std::string h = path("MOD021KM.A2004123.1236.005.2004124000000.hdf");
    write_named_set(h, "EV_1KM_RefSB");
    check_thermal_bands(h.c_str());
    EXPECT_EQ(NONO[0], 1);
}

TEST_F(Recognition, SetUpDowngradesALevel1BFileWithoutVisibleBands) {
    const std::string f = path("MOD021KM.A2004123.1234.005.2004124000000.hdf");
    write_level1b_1km(f);
    open_granule(f);
    EXPECT_EQ(ATMCOR.productType, 0);
    EXPECT_STREQ(SATELLITE, "MODIS");

    const std::string g = path("MOD021KM.A2004123.1300.005.2004124000000.hdf");
    Level1BOptions o;
    // The same file without band 3 in its 500 m list: opening it succeeds, but the type falls from
    // 0 to 98.
    o.refsb500 = "4,5,6,7";
    write_level1b_1km(g, o);
    open_granule(g);
    EXPECT_EQ(ATMCOR.productType, 98);
}

TEST_F(Recognition, DataVtypeScansTheContentList) {
    const std::string f = path("content.hdf");
    write_sds_file(f, {data_set("a", DFNT_INT16, {2, 2}), data_set("b", DFNT_INT16, {2, 2})});
    // get_datavtype takes no file name, so HDFinfo has to fill the content list first. A number
    // that the list does not hold gives -1.
    HDFinfo(f.c_str());
    EXPECT_EQ(get_datavtype(1), 2);
    EXPECT_EQ(get_datavtype(5), -1);
}

TEST_F(Recognition, AtmosphericReadiness) {
    RGBSHIFT.mode = 0;
    ATMCOR.onDisk = 0;
    EXPECT_FALSE(check_ATMCOR());
    int16_t plane[1] = {0};
    // In mode 0 a correction plane in memory is enough. The pointer is to a local array, so it is
    // cleared before the test goes on.
    ATMCOR.corrections[0] = plane;
    EXPECT_TRUE(check_ATMCOR());
    ATMCOR.corrections[0] = nullptr;
    ATMCOR.onDisk = 1;
    const std::string f = path("atm0");
    // With onDisk set, the named file has to exist; a name alone is not enough. The pointer
    // belongs to f and must be cleared before f goes out of scope.
    MISCFILES.atmFiles[0] = const_cast<char *>(f.c_str());
    EXPECT_FALSE(check_ATMCOR());
    write_file(f, "x");
    EXPECT_TRUE(check_ATMCOR());
    MISCFILES.atmFiles[0] = nullptr;
    ATMCOR.onDisk = 0;
    // Mode 2 is ready with neither planes nor files.
    RGBSHIFT.mode = 2;
    EXPECT_TRUE(check_ATMCOR());
    RGBSHIFT.mode = 0;
}

}  // namespace
