// A granule whose latitude or longitude cannot be read gives no product: the set-up says
// so and every command that places data on a map is refused, with status 1.
//
// Grid metadata that cannot describe its grid (a projection the program does not know, a
// parameter out of its range, a group that does not close, data sets larger than the
// metadata says) refuses every product placed on a map, with a message naming the file
// and the fault, before any work, and the run ends with status 1.
//
// A latitude or longitude whose dimension record contradicts what the file holds of it
// (the length a compressed element records, the chunks a chunked one holds), and a grid
// without a size in its metadata whose data set is not what the file holds, are refused
// the same way, before any read fills the declared values.
#include "batch_fixture.h"
#include "support/child.h"
#include "support/modis_fixtures.h"
#include "support/sd_faults.h"

#include <chrono>
#include <unistd.h>

#include "modis/modis.h"

using namespace gryvane_test;

namespace {

const std::string kRealIce = GRYVANE_SOURCE_DIR "/tests/data/real/MOD29E1D_2000_02_24.EXAMPLE.hdf";

// Command-file runs timed; the commands of a GeoTIFF export of the north sea-ice data set.
class TimedRuns : public BatchChild {
protected:
    ChildResult timed_run(const std::string &commands, double *took) {
        const auto start = std::chrono::steady_clock::now();
        ChildResult r = run_file(commands);
        *took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return r;
    }
    static std::string ice_export(const std::string &file, const std::string &out) {
        return "SET_OUTPUT_DIRECTORY " + out + "\nSET_INPUT_HDF_FILE " + file +
               "\nSELECT_SDS SDSName=\"Sea_Ice_by_Reflectance_NP\"\n"
               "CREATE_MODIS_SDS_GEOTIFF_IMAGE FileName=ice.tif\n";
    }
};

class DamagedGridMetadata : public TimedRuns {};

TEST_F(DamagedGridMetadata, RefusedBeforeAnyWork) {
    const std::string original = read_file(kRealIce);
    ASSERT_FALSE(original.empty());
    struct Case {
        const char *from, *to, *said;
    };
    // Each change keeps the length of the text, so the file stays a sound HDF file.
    const Case cases[] = {
        {"Projection=GCTP_LAMAZ", "Projection=GCTP_WIDGT",
         "grid MOD_Grid_Seaice_4km_North: its Projection \"GCTP_WIDGT\" is none the program knows"},
        {"0,0,0,0,90000000,", "0,0,0,0,99000000,",
         "grid MOD_Grid_Seaice_4km_North: its ProjParams centre latitude 99 is outside -90 to 90"},
        {"0,0,0,0,90000000,", "0,0,0,0,1.00e308,",
         "grid MOD_Grid_Seaice_4km_North: its ProjParams centre latitude 1e+308 is outside -90 to 90"},
        {"ProjParams=(6371228,", "ProjParams=(-637122,",
         "grid MOD_Grid_Seaice_4km_North: its ProjParams sphere radius -637122 m is not a positive "
         "length"},
        {"END_GROUP=GRID_1", "END_GROUP=GRIX_1", "the metadata group GROUP=GRID_1 does not close"},
        {"XDim=4501", "XDim=0451",
         "grid MOD_Grid_Seaice_4km_North: its data set Sea_Ice_by_Reflectance_NP is 4501 x 4501, "
         "not the XDim x YDim of its metadata, 451 x 4501"},
        {"UpperLeftPointMtrs=(-9026314.402000", "UpperLeftPointMtrs=(-9026314402.000",
         "grid MOD_Grid_Seaice_4km_North: its UpperLeftPointMtrs x -9026314402 m lies beyond the "
         "projection's map"},
        {"LowerRightMtrs=(9026314.402000", "LowerRightMtrs=(-9026314.40200",
         "grid MOD_Grid_Seaice_4km_North: its UpperLeftPointMtrs (-9026314.402, 9026314.402) and "
         "LowerRightMtrs (-9026314.402, -9026314.402) span nothing"},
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
        double took = 0;
        const ChildResult r = timed_run(ice_export(file, out), &took);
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

// The offset of the stored dimension size `value` that, changed, changes dimension `dim`
// of data set `set` as the library reads it; npos when none does.
size_t dimension_record(const std::string &bytes, const std::string &set, int dim, int32_t value,
                        const std::string &scratch) {
    const char want[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    for (size_t at = bytes.find(std::string(want, 4)); at != std::string::npos;
         at = bytes.find(std::string(want, 4), at + 1)) {
        std::string changed = bytes;
        changed[at + 1] = char(changed[at + 1] ^ 0x40);
        write_file(scratch, changed);
        const int32 sd = SDstart(scratch.c_str(), DFACC_READ);
        const int32 sds = sd == FAIL ? FAIL : SDselect(sd, SDnametoindex(sd, set.c_str()));
        char name[H4_MAX_NC_NAME + 1];
        int32 rank = 0, dims[H4_MAX_VAR_DIMS] = {}, type = 0, attributes = 0;
        const bool moved = sds != FAIL &&
                           SDgetinfo(sds, name, &rank, dims, &type, &attributes) != FAIL &&
                           dim < rank && dims[dim] != value;
        if (sds != FAIL) SDendaccess(sds);
        if (sd != FAIL) SDend(sd);
        if (moved) return at;
    }
    return std::string::npos;
}

// `bytes` with the big-endian 32-bit word at `at` set to `value`.
std::string with_word(std::string bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++) bytes[at + size_t(i)] = char(value >> (24 - 8 * i));
    return bytes;
}

class DamagedGeolocationDimensions : public TimedRuns {};

TEST_F(DamagedGeolocationDimensions, RefusedBeforeTheRead) {
    const std::string real = read_file(GRYVANE_SOURCE_DIR
                                       "/tests/data/real/MOD04_L2.A2021213.0005.061.2021269031524.hdf");
    ASSERT_FALSE(real.empty());
    // A 37 x 29 swath whose latitude and longitude are stored deflated whole, or in deflated
    // or plain chunks of 10 x 10.
    auto granule = [&](int32_t compression, std::vector<int32_t> chunk) {
        const std::string path = test_root() + "/MOD04_L2.A2000001.0100.hdf";
        std::vector<HdfDataSet> sets = latlon_pair(37, 29, 2, 10, 2, 10);
        for (HdfDataSet &s : sets) s.compression = compression, s.chunk = chunk;
        HdfDataSet aod = data_set("AOD", DFNT_INT16, {37, 29});
        aod.values = bytes_of(std::vector<int16_t>(37 * 29, 10));
        aod.compression = compression, aod.chunk = chunk;
        sets.push_back(aod);
        write_sds_file(path, sets,
                       {text_attribute("CoreMetadata.0",
                                       ecs_metadata("2000-01-01", "01:00:00.000000", "Day"))});
        return read_file(path);
    };
    struct Case {
        const char *what;
        std::string bytes;
        const char *set;  // the data set named, and its dimension damaged
        int dim;
        int32_t from, to;
        const char *said;
    };
    const Case cases[] = {
        {"deflated, rows grown", granule(COMP_CODE_DEFLATE, {}), "Latitude", 0, 37, 4000000,
         "declare 4000000 x 29 values (464000000 bytes), but the file holds 4292 bytes of them"},
        {"deflated, columns cut", granule(COMP_CODE_DEFLATE, {}), "Latitude", 1, 29, 3,
         "declare 37 x 3 values (444 bytes), but the file holds 4292 bytes of them"},
        {"deflated chunks, rows grown", granule(COMP_CODE_DEFLATE, {10, 10}), "Latitude", 0, 37,
         4000000, "declare 4000000 x 29 values in 1200000 chunks, but the file holds 12 chunks"},
        // 16 million values, nearly all in chunks the file does not hold: read as fill.
        {"deflated chunks, rows grown to fill", granule(COMP_CODE_DEFLATE, {10, 10}), "Latitude",
         0, 37, 560000, "declare 560000 x 29 values in 168000 chunks, but the file holds 12 chunks"},
        {"plain chunks, columns cut", granule(COMP_CODE_NONE, {10, 10}), "Latitude", 1, 29, 12,
         "declare 37 x 12 values in 8 chunks, but the file holds 12 chunks"},
        // The rows of every 10 km data set: one dimension record, the longitude's first.
        {"real swath, the 10 km rows grown", real, "Longitude", 0, 203, 16000000,
         "declare 16000000 x 135 values (8640000000 bytes), but the file holds 109620 bytes of "
         "them"},
    };
    const std::string out = test_root() + "/out";
    make_dirs(out);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const bool isReal = &c.bytes == &cases[5].bytes;
        const std::string file = test_root() + (isReal ? "/MOD04_L2.A2021213.0005.hdf"
                                                       : "/MOD04_L2.A2000001.0200.hdf");
        const size_t at = dimension_record(c.bytes, c.set, c.dim, c.from, file);
        ASSERT_NE(at, std::string::npos);
        write_file(file, with_word(c.bytes, at, uint32_t(c.to)));
        double took = 0;
        const ChildResult r = timed_run(
            "SET_OUTPUT_DIRECTORY " + out + "\nSET_INPUT_HDF_FILE " + file + "\nSELECT_SDS SDSName=\"" +
            (isReal ? "Optical_Depth_Land_And_Ocean" : "AOD") +
            "\"\nCREATE_MODIS_SDS_GEOTIFF_IMAGE FileName=aod.tif\n",
            &took);
        ASSERT_FALSE(r.timedOut) << r.out;
        EXPECT_EQ(r.termSignal, 0) << r.out;
        EXPECT_EQ(r.exitStatus, 1) << r.out;
        EXPECT_NE(r.out.find("Damaged geolocation in " + file + ": the dimensions of its " +
                             c.set + " data set " + c.said),
                  std::string::npos)
            << r.out;
        EXPECT_FALSE(file_exists(out + "/aod.tif"));
        EXPECT_LT(took, 10);
    }
    // The selected data set's dimensions damaged: the working geolocation, built at its
    // size, would hold 16 million positions.
    const Case &deflated = cases[0];
    const std::string file = test_root() + "/MOD04_L2.A2000001.0300.hdf";
    std::string bytes = deflated.bytes;
    for (int dim = 0; dim < 2; dim++) {
        const size_t at = dimension_record(bytes, "AOD", dim, dim ? 29 : 37, file);
        ASSERT_NE(at, std::string::npos);
        bytes = with_word(bytes, at, 4000);
    }
    write_file(file, bytes);
    double took = 0;
    const ChildResult r = timed_run(
        "SET_OUTPUT_DIRECTORY " + out + "\nSET_INPUT_HDF_FILE " + file +
            "\nSET_PIXEL_BACKGROUND Value=-1\nCREATE_MODIS_SDS_MOSAIC FileName=mos ClearFile=YES "
            "WidthTo=200 HeightTo=100 LatitudeMinTo=0 LatitudeMaxTo=20 LongitudeMinTo=0 "
            "LongitudeMaxTo=40 SDSName=\"AOD\"\n",
        &took);
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.termSignal, 0) << r.out;
    EXPECT_EQ(r.exitStatus, 1) << r.out;
    EXPECT_NE(r.out.find("Damaged data set in " + file +
                         ": the dimensions of its AOD data set declare 4000 x 4000 values "
                         "(32000000 bytes), but the file holds 2146 bytes of them"),
              std::string::npos)
        << r.out;
    EXPECT_LT(took, 10);
}

TEST_F(DamagedGridMetadata, GridWithoutSizeIsSizedByWhatTheFileHolds) {
    const std::string original = read_file(kRealIce);
    ASSERT_FALSE(original.empty());
    const std::string file = test_root() + "/MOD29E1D_damaged.hdf";
    const size_t record = dimension_record(original, "Sea_Ice_by_Reflectance_NP", 1, 4501, file);
    ASSERT_NE(record, std::string::npos);
    // The north grid's XDim left out of its metadata (the length kept).
    std::string unsized = original;
    const size_t north = unsized.find("GridName=\"MOD_Grid_Seaice_4km_North\"");
    ASSERT_NE(north, std::string::npos);
    const size_t xdim = unsized.find("XDim=4501", north);
    ASSERT_NE(xdim, std::string::npos);
    unsized.replace(xdim, 9, "XDiw=4501");
    const std::string out = test_root() + "/out";
    make_dirs(out);
    struct Case {
        const char *what;
        std::string bytes;
        const char *said;  // "" for a sound product
    };
    const Case cases[] = {
        // One damaged byte of the dimension record: 4501 read as 134,222,229.
        {"dimension record damaged", with_word(unsized, record, 134222229),
         "grid MOD_Grid_Seaice_4km_North: its metadata gives no XDim or YDim, and the "
         "dimensions of its Sea_Ice_by_Reflectance_NP data set declare 4501 x 134222229 values "
         "(604134252729 bytes), but the file holds 20259001 bytes of them"},
        {"dimension record sound", unsized, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(file, c.bytes);
        unlink((out + "/ice.tif").c_str());
        double took = 0;
        const ChildResult r = timed_run(ice_export(file, out), &took);
        ASSERT_FALSE(r.timedOut) << r.out;
        EXPECT_EQ(r.termSignal, 0) << r.out;
        if (*c.said) {
            EXPECT_EQ(r.exitStatus, 1) << r.out;
            EXPECT_NE(r.out.find("Damaged grid metadata in " + file + ": " + c.said),
                      std::string::npos)
                << r.out;
            EXPECT_EQ(r.out.find("holds no data"), std::string::npos) << r.out;
            EXPECT_FALSE(file_exists(out + "/ice.tif"));
            EXPECT_LT(took, 10);
        } else {
            EXPECT_EQ(r.exitStatus, 0) << r.out;
            EXPECT_TRUE(file_exists(out + "/ice.tif")) << r.out;
        }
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
                damage == LongitudeType ? "Unreadable geolocation in " + granule +
                                              ": its Longitude data set has the number type "
                : damage == CutShort
                    ? "Damaged geolocation in " + granule +
                          ": the dimensions of its Latitude data set declare 21 x 21 values "
                          "(1764 bytes), but the file holds 50 bytes of them\n"
                    : "Unreadable geolocation in " + granule +
                          ": its latitude or longitude cannot be read\n";
            if (damage == ReadFails) {
                EXPECT_NE(r.out.find("F)HDF read error 0:Latitude\n"), std::string::npos) << r.out;
            }
            EXPECT_NE(r.out.find(said), std::string::npos) << r.out;
            EXPECT_FALSE(file_exists(tif));
        } else {
            EXPECT_EQ(r.status, 0) << r.out;
            EXPECT_TRUE(file_exists(tif)) << r.out;
        }
    }
}

}  // namespace
