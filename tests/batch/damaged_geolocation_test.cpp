// A granule whose latitude or longitude cannot be read gives no product: the set-up says
// so and every command that places data on a map is refused, with status 1.
//
// Grid metadata that cannot describe its grid (a projection the program does not know, a
// parameter out of its range, a group that does not close, data sets larger than the
// metadata says) refuses every product placed on a map, with a message naming the file
// and the fault, before any work, and the run ends with status 1.
#include "batch_fixture.h"
#include "support/child.h"
#include "support/modis_fixtures.h"
#include "support/sd_faults.h"

#include <chrono>

#include "modis/modis.h"

using namespace gryvane_test;

namespace {

const std::string kRealIce = GRYVANE_SOURCE_DIR "/tests/data/real/MOD29E1D_2000_02_24.EXAMPLE.hdf";

class DamagedGridMetadata : public BatchChild {};

TEST_F(DamagedGridMetadata, RefusedBeforeAnyWork) {
    const std::string original = read_file(kRealIce);
    ASSERT_FALSE(original.empty());
    struct Case {
        const char *from, *to, *said;
    };
    // Each change keeps the length of the text, so the file stays a sound HDF file.
    const Case cases[] = {
        {"Projection=GCTP_LAMAZ", "Projection=GCTP_WIDGT",
         "grid MOD_Grid_Seaice_4km_North: the projection \"GCTP_WIDGT\" is none the program knows"},
        {"0,0,0,0,90000000,", "0,0,0,0,99000000,",
         "grid MOD_Grid_Seaice_4km_North: the centre latitude 99 is outside -90 to 90"},
        {"0,0,0,0,90000000,", "0,0,0,0,1.00e308,",
         "grid MOD_Grid_Seaice_4km_North: the centre latitude 1e+308 is outside -90 to 90"},
        {"ProjParams=(6371228,", "ProjParams=(-637122,",
         "grid MOD_Grid_Seaice_4km_North: the sphere radius -637122 is not a positive length"},
        {"END_GROUP=GRID_1", "END_GROUP=GRIX_1", "the metadata group GROUP=GRID_1 does not close"},
        {"XDim=4501", "XDim=0451",
         "grid MOD_Grid_Seaice_4km_North: its data sets are 4501 x 4501, larger than the "
         "451 x 4501 of its metadata"},
        {"UpperLeftPointMtrs=(-9026314.402000", "UpperLeftPointMtrs=(-9026314402.000",
         "grid MOD_Grid_Seaice_4km_North: the grid corner -9.02631e+09 m lies beyond the sphere"},
        {"LowerRightMtrs=(9026314.402000", "LowerRightMtrs=(-9026314.40200",
         "grid MOD_Grid_Seaice_4km_North: the grid corners span nothing"},
    };
    const std::string out = test_root() + "/out";
    make_dirs(out);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.to);
        std::string bytes = original;
        const size_t at = bytes.find(c.from);
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at, std::strlen(c.from), c.to);
        const std::string file = test_root() + "/MOD29E1D_damaged.hdf";
        write_file(file, bytes);
        const auto start = std::chrono::steady_clock::now();
        const ChildResult r = run_file(
            "SET_OUTPUT_DIRECTORY " + out + "\nSET_INPUT_HDF_FILE " + file +
            "\nSELECT_SDS SDSName=\"Sea_Ice_by_Reflectance_NP\"\n"
            "CREATE_MODIS_SDS_GEOTIFF_IMAGE FileName=ice.tif\n");
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_FALSE(r.timedOut) << r.out;
        EXPECT_EQ(r.termSignal, 0) << r.out;
        EXPECT_EQ(r.exitStatus, 1) << r.out;
        EXPECT_NE(r.out.find("Damaged grid metadata in " + file + ": " + c.said), std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("holds no data"), std::string::npos) << r.out;
        EXPECT_FALSE(file_exists(out + "/ice.tif"));
        EXPECT_LT(took, 15);
    }
}

class UnreadableGeolocation : public BatchTest {};

TEST_F(UnreadableGeolocation, NothingIsPlacedFromPositionsThatCouldNotBeRead) {
    const std::string out = test_root() + "/out";
    make_dirs(out);
    enum Damage { None, ReadFails, CutShort, LongitudeType };
    for (const Damage damage : {ReadFails, CutShort, LongitudeType, None}) {
        SCOPED_TRACE(damage);
        const std::string granule = test_root() + "/MOD04_L2.A2000001.010" + std::to_string(damage) + ".hdf";
        write_aod_granule(granule, 2, 2, 10);
        if (damage == LongitudeType) {
            // The longitude's number type damaged to one no reader takes (native bytes).
            std::vector<HdfDataSet> sets = latlon_pair(21, 21, 2, 10, 2, 10);
            sets[1] = data_set("Longitude", DFNT_NATIVE | DFNT_UINT8, {21, 21});
            sets[1].values = bytes_of(std::vector<uint8_t>(21 * 21, 64));
            HdfDataSet aod = data_set("AOD", DFNT_INT16, {21, 21});
            aod.values = bytes_of(std::vector<int16_t>(21 * 21, 10));
            sets.push_back(aod);
            write_sds_file(granule, sets);
        }
        if (damage == CutShort) {
            // The latitude's values (the file's first data set) cut to 50 bytes: its record
            // declares more than the file holds.
            replace_element(granule, DFTAG_SD, first_ref(granule, DFTAG_SD),
                            std::vector<unsigned char>(50, 1));
        }
        const std::string tif = out + "/aod" + std::to_string(damage) + ".tif";
        const ForkResult r = run_forked(
            [&] {
                LASTHDFFileName.clear();
                hdf_test::SdFaults faults;
                // The first read of the set-up is the latitude of the swath.
                if (damage == ReadFails) faults.fail_read(1);
                for (std::string line :
                     {"SET_OUTPUT_DIRECTORY " + out, "SET_INPUT_HDF_FILE " + granule,
                      std::string("SELECT_SDS SDSName=\"AOD\""),
                      "CREATE_MODIS_SDS_GEOTIFF_IMAGE FileName=" + tif.substr(out.size() + 1)})
                    Ftr_get_scan_line(line);
                std::fflush(stdout);
                _exit(gryvane::batch_end_status());
            },
            60);
        ASSERT_FALSE(r.timedOut) << r.out;
        EXPECT_EQ(r.termSignal, 0) << r.out;
        if (damage != None) {
            EXPECT_EQ(r.status, 1) << r.out;
            const std::string said =
                damage == LongitudeType
                    ? ": its Longitude data set has the number type "
                    : ": its latitude or longitude cannot be read\n";
            if (damage != LongitudeType) {
                EXPECT_NE(r.out.find("F)HDF read error 0:Latitude\n"), std::string::npos) << r.out;
            }
            EXPECT_NE(r.out.find("Unreadable geolocation in " + granule + said), std::string::npos)
                << r.out;
            EXPECT_FALSE(file_exists(tif));
        } else {
            EXPECT_EQ(r.status, 0) << r.out;
            EXPECT_TRUE(file_exists(tif)) << r.out;
        }
    }
}

}  // namespace
