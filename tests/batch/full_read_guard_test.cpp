// Data sets whose damage lies past their first value (a compressed element cut short, a
// length past the file's end) or whose dimensions declare more values than the file holds:
// the opening's probe passes them, every road that reads their values refuses them in the
// same words, writes nothing and ends with status 1, the other data sets of the file still
// export, and a granule of a pattern so damaged is skipped while the others are mosaicked.
#include "batch_fixture.h"
#include "support/modis_fixtures.h"

#include <cstring>

#include "hdf/input_probe.h"
#include "startup/startup.h"

using namespace gryvane_test;

namespace {

constexpr int kW = 200, kH = 100;  // 0..40 E, 0..20 N: 0.2 degree cells

// Big-endian integer of `width` bytes at `at`, and its writing back.
uint32_t word_at(const std::string &b, size_t at, int width) {
    uint32_t v = 0;
    for (int i = 0; i < width; i++) v = v << 8 | (unsigned char)b[at + size_t(i)];
    return v;
}
void put_word(std::string &b, size_t at, int width, uint32_t v) {
    for (int i = width - 1; i >= 0; i--, v >>= 8) b[at + size_t(i)] = char(v);
}

// Offsets of the descriptors of `tag` in the file's descriptor blocks.
std::vector<size_t> descriptors_of(const std::string &b, uint16_t tag) {
    std::vector<size_t> found;
    for (size_t block = 4; block != 0 && block + 6 <= b.size();) {
        const uint32_t count = word_at(b, block, 2);
        for (uint32_t i = 0; i < count && block + 6 + 12 * (i + 1) <= b.size(); i++)
            if (word_at(b, block + 6 + 12 * i, 2) == tag) found.push_back(block + 6 + 12 * i);
        const size_t next = word_at(b, block + 2, 4);
        block = next > block ? next : 0;
    }
    return found;
}

// A granule like write_aod_granule's (geolocation 2..12 N, 2..12 E) whose AOD values, of no
// repeating pattern, are stored as one deflate stream: its only compressed element.
void write_deflated_granule(const std::string &path) {
    std::vector<HdfDataSet> sets = latlon_pair(21, 21, 2, 10, 2, 10);
    HdfDataSet aod = data_set("AOD", DFNT_INT16, {21, 21});
    std::vector<int16_t> v(21 * 21);
    for (size_t i = 0; i < v.size(); i++) v[i] = int16_t(10 + (i * 7919) % 997);
    aod.values = bytes_of(v);
    aod.compression = COMP_CODE_DEFLATE;
    sets.push_back(aod);
    write_sds_file(path, sets,
                   {text_attribute("CoreMetadata.0",
                                   ecs_metadata("2000-01-01", "02:00:00.000000", "Day"))});
}

class FullReadGuard : public BatchChild {
protected:
    void SetUp() override {
        BatchChild::SetUp();
        t_ = test_root();
        make_dirs(t_ + "/in");
        make_dirs(t_ + "/out");
    }
    static ForkResult run_program(const std::string &commands) {
        write_file(work_dir() + "/run.cmd", commands);
        return run_forked(
            [] {
                gryvane::OPEN_PROBE_SECONDS = 5;
                unsetenv("DISPLAY");
                char program[] = "gryvane", file[] = "run.cmd";
                char *argv[] = {program, file, nullptr};
                gryvane_main(2, argv);
            },
            60);
    }
    std::string t_;
};

// What the run says of a data set it refuses to read.
std::string refusal(const std::string &file, const std::string &why) {
    return "Unable to read " + file + ": " + why + "\n";
}

TEST_F(FullReadGuard, DamagePastTheFirstValueIsRefusedOnEveryRoadThatReadsTheValues) {
    const std::string sound = t_ + "/in/MOD04_L2.A2000001.0200.hdf";
    write_deflated_granule(sound);
    const std::string bytes = read_file(sound);
    const std::vector<size_t> compressed = descriptors_of(bytes, DFTAG_COMPRESSED);
    ASSERT_EQ(compressed.size(), 1u);
    const size_t length = compressed[0] + 8;
    ASSERT_GT(word_at(bytes, length, 4), 200u);
    struct Damage {
        const char *name;
        uint32_t length;  // of the compressed element
    };
    const Damage damages[] = {
        {"cut to half", word_at(bytes, length, 4) / 2},
        {"short of its last bytes", word_at(bytes, length, 4) - 16},
    };
    const char *const why =
        "the HDF library cannot read the values of its AOD data set";
    struct Road {
        const char *commands, *product;
    };
    const Road roads[] = {
        {"SELECT_SDS SDSName=\"AOD\"\nEXPORT_RAW_SDS FileName=r\n", "r"},
        {"SELECT_SDS SDSName=\"AOD\"\nEXPORT_MODIS_RAW_SDS FileName=r\n", "r"},
        {"SELECT_SDS SDSName=\"AOD\"\nEXPORT_RAW_SDS_TO_HDF FileName=r.hdf\n", "r.hdf"},
        {"SELECT_SDS SDSName=\"AOD\"\nEXPORT_MODIS_GEOTIFF_SDS FileName=p.tif\n", "p.tif"},
        {"CREATE_MODIS_SDS_MOSAIC FileName=mos ClearFile=YES WidthTo=200 HeightTo=100 "
         "LatitudeMinTo=0 LatitudeMaxTo=20 LongitudeMinTo=0 LongitudeMaxTo=40 SDSName=\"AOD\"\n",
         "mos"},
    };
    const std::string head = "SET_OUTPUT_DIRECTORY " + t_ +
                             "/out\nSET_PIXEL_BACKGROUND Value=-1\n"
                             "SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=0 "
                             "LatitudeMaxTo=20 LongitudeMinTo=0 LongitudeMaxTo=40 WidthTo=200 "
                             "HeightTo=100\nSET_INPUT_HDF_FILE ";
    for (const Road &road : roads) {
        const std::string product = t_ + "/out/" + road.product;
        ForkResult r = run_program(head + sound + "\n" + road.commands);
        EXPECT_EQ(r.status, 0) << road.commands << r.out;
        EXPECT_TRUE(file_exists(product)) << road.commands << r.out;
        unlink(product.c_str());
    }
    for (const Damage &damage : damages) {
        std::string mutant = bytes;
        put_word(mutant, length, 4, damage.length);
        const std::string bad = t_ + "/in/MOD04_L2.A2000001.0300.hdf";
        write_file(bad, mutant);
        // The opening reads the first value only: it passes the file.
        const ForkResult walk = run_forked(
            [&] { _exit(gryvane::input_probe_fault(bad.c_str()).empty() ? 0 : 3); }, 60);
        EXPECT_EQ(walk.status, 0) << damage.name;
        for (const Road &road : roads) {
            const std::string product = t_ + "/out/" + road.product;
            const ForkResult r = run_program(head + bad + "\n" + road.commands);
            ASSERT_FALSE(r.timedOut) << damage.name << ": " << road.commands << r.out;
            EXPECT_EQ(r.termSignal, 0) << damage.name << ": " << road.commands << r.out;
            EXPECT_EQ(r.status, 1) << damage.name << ": " << road.commands << r.out;
            EXPECT_NE(r.out.find(refusal(bad, why)), std::string::npos)
                << damage.name << ": " << road.commands << r.out;
            EXPECT_FALSE(file_exists(product)) << damage.name << ": " << road.commands << r.out;
            unlink(product.c_str());
        }
        // Its geolocation is sound and is still exported.
        const ForkResult r =
            run_program(head + bad + "\nSELECT_SDS SDSName=\"Latitude\"\nEXPORT_RAW_SDS FileName=lat\n");
        EXPECT_EQ(r.status, 0) << damage.name << r.out;
        EXPECT_EQ(read_file(t_ + "/out/lat").size(), size_t(21 * 21 * 4)) << damage.name << r.out;
    }
}

TEST_F(FullReadGuard, AGranuleOfAPatternWhoseValuesCannotBeReadIsSkipped) {
    write_aod_granule(t_ + "/in/MOD04_L2.A2000001.0100.hdf", 2, 2, 10);
    const std::string bad = t_ + "/in/MOD04_L2.A2000001.0200.hdf";
    write_deflated_granule(bad);
    write_aod_granule(t_ + "/in/MOD04_L2.A2000001.0300.hdf", 5, 25, 30);
    std::string mutant = read_file(bad);
    const std::vector<size_t> compressed = descriptors_of(mutant, DFTAG_COMPRESSED);
    ASSERT_EQ(compressed.size(), 1u);
    put_word(mutant, compressed[0] + 8, 4, word_at(mutant, compressed[0] + 8, 4) / 2);
    write_file(bad, mutant);
    const ForkResult r = run_program(
        "SET_OUTPUT_DIRECTORY " + t_ + "/out\nSET_INPUT_HDF_FILE " + t_ +
        "/in/MOD04_L2.A2000001.*.hdf\nSET_PIXEL_BACKGROUND Value=-1\n"
        "CREATE_MODIS_SDS_MOSAIC FileName=mos ClearFile=YES WidthTo=200 HeightTo=100 "
        "LatitudeMinTo=0 LatitudeMaxTo=20 LongitudeMinTo=0 LongitudeMaxTo=40 SDSName=\"AOD\"\n");
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.termSignal, 0) << r.out;
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(refusal(t_ + "/in//MOD04_L2.A2000001.0200.hdf",
                                 "the HDF library cannot read the values of its AOD data set")),
              std::string::npos)
        << r.out;
    const std::string mosaic = read_file(t_ + "/out/mos");
    ASSERT_EQ(mosaic.size(), size_t(kW) * kH * 2) << r.out;
    std::vector<int16_t> v(size_t(kW) * kH);
    std::memcpy(v.data(), mosaic.data(), mosaic.size());
    auto cell = [](double lat, double lon) {
        return size_t(int(lat / 0.2)) * kW + size_t(int(lon / 0.2));
    };
    EXPECT_EQ(v[cell(7, 6)], 10);
    EXPECT_EQ(v[cell(10, 30)], 30);
}

// A plain data set whose dimension record says more rows than its element holds: the raw
// export writes no plane of values the file does not have.
TEST_F(FullReadGuard, DeclaredSizesBeyondWhatTheFileHoldsAreRefused) {
    const std::string file = t_ + "/in/plain.hdf";
    HdfDataSet plain = data_set("Plain", DFNT_INT16, {7, 13});
    write_sds_file(file, {plain});
    std::string bytes = read_file(file);
    // Every stored word of the 7 rows, in the dimension records and the data set's own.
    const std::string seven = {0, 0, 0, 7};
    int changed = 0;
    for (size_t at = bytes.find(seven); at != std::string::npos; at = bytes.find(seven, at + 4)) {
        put_word(bytes, at, 4, 7000000);
        changed++;
    }
    ASSERT_GT(changed, 0);
    write_file(file, bytes);
    const ForkResult r = run_program("SET_OUTPUT_DIRECTORY " + t_ + "/out\nSET_INPUT_HDF_FILE " +
                                     file + "\nSELECT_SDS SDSName=\"Plain\"\nEXPORT_RAW_SDS FileName=r\n");
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.termSignal, 0) << r.out;
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("Unable to read " + file +
                         ": the dimensions of its Plain data set declare 7000000 x 13 values "
                         "(182000000 bytes), but the file holds 182 bytes of them\n"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(file_exists(t_ + "/out/r")) << r.out;
}

}  // namespace
