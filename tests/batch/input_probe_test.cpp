// Inputs on which the HDF library loops for ever or crashes while it opens and lists them
// (files the fuzz harness kept, tests/data/fuzz): a command-file run names each one, skips
// it inside a pattern while the other granules are processed, and ends with status 1; a
// single named one ends the run as a missing file does. Damaged files that the library
// can list still open. Data sets whose damage lies past their first value (a compressed
// element cut short) or whose dimensions declare more values than the file holds pass the
// probe, and every road that reads their values refuses them in the same words, writes
// nothing and ends with status 1; in a pattern such a granule is skipped.
#include "batch_fixture.h"
#include "damaged_bytes.h"
#include "support/modis_fixtures.h"

#include <csignal>
#include <cstring>
#include <cstdlib>

#include "hdf/hooks.h"
#include "hdf/input_probe.h"
#include "hdf/sd_calls.h"
#include "startup/startup.h"

using namespace gryvane_test;

namespace {

struct Kept {
    const char *file;
    const char *said;  // what the run says on the line "Skipped <path>: the HDF library ..."
    // The probe's bound in the runs on it: short for the files that loop for ever (the
    // granules list in milliseconds); long for the ones that crash, whose end a sanitizer
    // report under load can delay by seconds.
    int probeSeconds;
};
const Kept kKept[] = {
    // The 24-bit raster walk loops for ever: in the group list, its reads and its lookups.
    {"timeout-1-104.hdf", "did not open and list it within 2 seconds\n", 2},
    {"timeout-1-2017.hdf", "did not open and list it within 2 seconds\n", 2},
    {"timeout-1-2233.hdf", "did not open and list it within 2 seconds\n", 2},
    // The library crashes while listing: a double free, a smashed stack, a bad read.
    {"hdf4crash-2-111.hdf", "failed while opening and listing it (", 30},
    {"hdf4crash-2-193.hdf", "failed while opening and listing it (", 30},
    {"hdf4crash-2-46.hdf", "failed while opening and listing it (", 30},
    // The library divides by zero reading the longitude, whose chunk header is damaged.
    {"hdf4crash-roads-11.hdf", "failed while reading the values of its Longitude data set (", 30},
    // It lists soundly; at the first read of the AOD values its chunk cache crashes or
    // loops for ever, as the memory it is given falls.
    {"chunkcrash-22426.hdf", " the values of its AOD data set ", 3},
};

void PrintTo(const Kept &k, std::ostream *os) { *os << k.file; }

// The blocks a staged read leaves behind, and how far it writes into the first: past its
// end over the header of the second one, which is never freed, so the C library's
// allocator never looks at it again. Blocks of their size come from the heap's end, one
// after the other, not from the lists of freed blocks that the allocator checks.
constexpr size_t kLeftBlockBytes = 3000;
char *volatile leftBlocks[2];
volatile size_t blockBytes = kLeftBlockBytes, writtenBytes = 0;

// With a large block, as the library's conversion buffer of each band: one of its size is
// freed first, so that the written block takes the freed one's place.
intn read_writing_past_a_block(int32 sds, int32 *start, int32 *stride, int32 *count, void *data) {
    std::free(std::malloc(blockBytes));
    leftBlocks[0] = static_cast<char *>(std::malloc(blockBytes));
    leftBlocks[1] = static_cast<char *>(std::malloc(blockBytes));
    std::memset(leftBlocks[0], 0x41, writtenBytes);
    return hdf_sd::library_calls().readdata(sds, start, stride, count, data);
}

// The rest of the line of `out` that begins with `start`, its end of line kept; "" for none.
std::string line_from(const std::string &out, const std::string &start) {
    const size_t at = out.find(start);
    if (at == std::string::npos) return "";
    const size_t end = out.find('\n', at);
    return out.substr(at + start.size(), end == std::string::npos ? end : end + 1 - at - start.size());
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

// What the run says of a data set whose values it refuses to read.
std::string refusal(const std::string &file, const std::string &why) {
    return "Unable to read " + file + ": " + why + "\n";
}

std::string kept_path(const char *file) {
    return std::string(GRYVANE_SOURCE_DIR) + "/tests/data/fuzz/" + file;
}

constexpr int kW = 200, kH = 100;  // 0..40 E, 0..20 N: 0.2 degree cells

size_t cell(double lat, double lon) { return size_t(int(lat / 0.2)) * kW + size_t(int(lon / 0.2)); }

class InputProbe : public BatchChild {
protected:
    void SetUp() override {
        BatchChild::SetUp();
        t_ = test_root();
        make_dirs(t_ + "/in");
        make_dirs(t_ + "/out");
        write_aod_granule(t_ + "/in/MOD04_L2.A2000001.0100.hdf", 2, 2, 10);
        write_aod_granule(t_ + "/in/MOD04_L2.A2000001.0300.hdf", 5, 25, 30);
    }
    // The program's own start and command-file run on `commands`, in a child of the test,
    // with the probe's bound lowered.
    static ForkResult run_program(const std::string &commands, int probeSeconds = 2) {
        write_file(work_dir() + "/run.cmd", commands);
        return run_forked(
            [probeSeconds] {
                gryvane::OPEN_PROBE_SECONDS = probeSeconds;
                unsetenv("DISPLAY");
                char program[] = "gryvane", file[] = "run.cmd";
                char *argv[] = {program, file, nullptr};
                gryvane_main(2, argv);
            },
            60);
    }
    std::string pattern_run() const {
        return "SET_OUTPUT_DIRECTORY " + t_ + "/out\nSET_INPUT_HDF_FILE " + t_ +
               "/in/MOD04_L2.A2000001.*.hdf\nSET_PIXEL_BACKGROUND Value=-1\n"
               "CREATE_MODIS_SDS_MOSAIC FileName=mos ClearFile=YES WidthTo=200 HeightTo=100 "
               "LatitudeMinTo=0 LatitudeMaxTo=20 LongitudeMinTo=0 LongitudeMaxTo=40 SDSName=\"AOD\"\n";
    }
    // The mosaic of pattern_run holds the granules before and after the refused one.
    void expect_sound_granules_mosaicked(const ForkResult &r) const {
        const std::string bytes = read_file(t_ + "/out/mos");
        ASSERT_EQ(bytes.size(), size_t(kW) * kH * 2) << r.out;
        std::vector<int16_t> v(size_t(kW) * kH);
        std::memcpy(v.data(), bytes.data(), bytes.size());
        EXPECT_EQ(v[cell(7, 6)], 10);
        EXPECT_EQ(v[cell(10, 30)], 30);
    }
    static std::string single_run(const std::string &input) {
        return "SET_INPUT_HDF_FILE " + input + "\nVERBOSE\nSET_INPUT_HDF_FILE " + input + "\n";
    }
    std::string t_;
};

class KeptFuzzInput : public InputProbe, public testing::WithParamInterface<Kept> {};

TEST_P(KeptFuzzInput, SkippedInAPatternAndEndsASingleInputRunAsAMissingFile) {
    const Kept &k = GetParam();
    const std::string bad = t_ + "/in/MOD04_L2.A2000001.0200.hdf";
    write_file(bad, read_file(kept_path(k.file)));

    ForkResult r = run_program(pattern_run(), k.probeSeconds);
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.termSignal, 0) << r.out;
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(line_from(r.out, "Skipped " + t_ + "/in//MOD04_L2.A2000001.0200.hdf: the HDF library ").find(k.said),
              std::string::npos)
        << r.out;
    // The granules before and after it are in the mosaic and in the status file.
    expect_sound_granules_mosaicked(r);
    const std::string status = read_file(t_ + "/out//run.cmd_STATUS");
    EXPECT_EQ(std::count(status.begin(), status.end(), '\n'), 2) << status;
    EXPECT_EQ(status.find("0200"), std::string::npos) << status;

    const ForkResult missing = run_program(single_run(t_ + "/in/none.hdf"));
    r = run_program(single_run(bad), k.probeSeconds);
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.termSignal, 0) << r.out;
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.status, missing.status) << r.out << missing.out;
    EXPECT_NE(line_from(r.out, "Skipped " + bad + ": the HDF library ").find(k.said), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("set_input_hdf_file  error unknown file!! (" + bad + ")\n"), std::string::npos)
        << r.out;
}

INSTANTIATE_TEST_SUITE_P(FuzzHarness, KeptFuzzInput, testing::ValuesIn(kKept),
                         [](const testing::TestParamInfo<Kept> &info) {
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             for (char &c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// A damaged free descriptor that the content list counts as an 8-bit raster but cannot list:
// the data set named is still found on its own line, and its mosaic is the sound file's.
TEST_F(InputProbe, DataSetOfAGranuleWithAnUnlistedRasterIsItsOwn) {
    const std::string granule = t_ + "/in/MOD04_L2.A2000001.0200.hdf";
    write_file(granule, read_file(kept_path("rastercount-100936.hdf")));
    const ForkResult r = run_program(
        "SET_OUTPUT_DIRECTORY " + t_ + "/out\nSET_INPUT_HDF_FILE " + granule +
        "\nSET_PIXEL_BACKGROUND Value=-1\nCREATE_MODIS_SDS_MOSAIC FileName=one ClearFile=YES "
        "WidthTo=200 HeightTo=100 LatitudeMinTo=0 LatitudeMaxTo=20 LongitudeMinTo=0 "
        "LongitudeMaxTo=40 SDSName=\"AOD\"\n");
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("read error"), std::string::npos) << r.out;
    const std::string bytes = read_file(t_ + "/out/one");
    ASSERT_EQ(bytes.size(), size_t(kW) * kH * 2) << r.out;
    std::vector<int16_t> v(size_t(kW) * kH);
    std::memcpy(v.data(), bytes.data(), bytes.size());
    EXPECT_EQ(v[cell(7, 6)], 10);
}

// Damaged files the library lists (their faults lie in what is read later) open as before.
TEST_F(InputProbe, DamagedFilesTheLibraryListsStillOpen) {
    for (const char *name : {"raster8_palette_900_bytes.hdf", "vdata_field_name_unterminated.hdf",
                             "raster24_declared_20000x20000.hdf", "sds_declared_30000x30000.hdf"}) {
        const std::string file = std::string(GRYVANE_SOURCE_DIR) + "/tests/data/malformed/" + name;
        const ForkResult r = run_program(single_run(file));
        EXPECT_EQ(r.status, 0) << name << r.out;
        EXPECT_NE(r.out.find("set_input_hdf_file  " + file + "\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Skipped"), std::string::npos) << r.out;
    }
}

// A file the library crashes or loops on when a data set's values are read is refused before any
// command reads them: a run that selects, exports projected or raw values or dumps pixels
// ends at the input as for a missing file, with no product and no crash, where the sound
// granule gives each product.
TEST_F(InputProbe, ValuesTheLibraryCrashesOnAreNeverReadByTheRun) {
    const std::string bad = t_ + "/in/MOD04_L2.A2000001.0200.hdf";
    write_file(bad, read_file(kept_path("chunkcrash-22426.hdf")));
    struct Case {
        const char *commands, *product;
    };
    const Case cases[] = {
        {"SELECT_SDS SDSName=\"AOD\"\nEXPORT_MODIS_GEOTIFF_SDS FileName=p.tif\n", "p.tif"},
        {"SELECT_SDS SDSName=\"AOD\"\nEXPORT_MODIS_RAW_SDS FileName=r\n", "r"},
        {"PIXEL_DUMP_SET SDSNAME=\"AOD\"\nPIXEL_DUMP FileName=d.txt LCPoint=2,3\n", "d.txt"},
    };
    const ForkResult missing = run_program(single_run(t_ + "/in/none.hdf"));
    for (const Case &c : cases) {
        auto run = [&](const std::string &input) {
            return run_program("SET_OUTPUT_DIRECTORY " + t_ + "/out\nSET_INPUT_HDF_FILE " + input +
                                   "\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=0 "
                                   "LatitudeMaxTo=20 LongitudeMinTo=0 LongitudeMaxTo=40 WidthTo=200 "
                                   "HeightTo=100\n" +
                                   c.commands,
                               3);
        };
        const std::string product = t_ + "/out/" + c.product;
        ForkResult r = run(t_ + "/in/MOD04_L2.A2000001.0100.hdf");
        EXPECT_EQ(r.status, 0) << c.commands << r.out;
        EXPECT_TRUE(file_exists(product)) << c.commands << r.out;
        unlink(product.c_str());

        r = run(bad);
        ASSERT_FALSE(r.timedOut) << c.commands << r.out;
        EXPECT_EQ(r.termSignal, 0) << c.commands << r.out;
        EXPECT_EQ(r.status, missing.status) << c.commands << r.out;
        const std::string said = line_from(r.out, "Skipped " + bad + ": the HDF library ");
        // The library crashes, loops, or (under a sanitizer) has its fault caught: a status.
        EXPECT_TRUE(said.rfind("failed while reading the values of its AOD data set (", 0) == 0 ||
                    said == "did not read the values of its AOD data set within 3 seconds\n")
            << c.commands << r.out;
        EXPECT_EQ(r.out.find("(SIG"), std::string::npos) << c.commands << r.out;
        EXPECT_FALSE(file_exists(product)) << c.commands << r.out;
    }
}

TEST_F(InputProbe, DamagePastTheFirstValueIsRefusedOnEveryRoadThatReadsTheValues) {
    const std::string sound = t_ + "/in/MOD04_L2.A2000001.0400.hdf";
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
        ForkResult r = run_program(head + sound + "\n" + road.commands, 5);
        EXPECT_EQ(r.status, 0) << road.commands << r.out;
        EXPECT_TRUE(file_exists(product)) << road.commands << r.out;
        unlink(product.c_str());
    }
    for (const Damage &damage : damages) {
        std::string mutant = bytes;
        put_word(mutant, length, 4, damage.length);
        const std::string bad = t_ + "/in/MOD04_L2.A2000001.0500.hdf";
        write_file(bad, mutant);
        // The opening reads the first value only: it passes the file.
        const ForkResult walk = run_forked(
            [&] { _exit(gryvane::input_probe_fault(bad.c_str()).empty() ? 0 : 3); }, 60);
        EXPECT_EQ(walk.status, 0) << damage.name;
        for (const Road &road : roads) {
            const std::string product = t_ + "/out/" + road.product;
            const ForkResult r = run_program(head + bad + "\n" + road.commands, 5);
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
            run_program(head + bad + "\nSELECT_SDS SDSName=\"Latitude\"\nEXPORT_RAW_SDS FileName=lat\n", 5);
        EXPECT_EQ(r.status, 0) << damage.name << r.out;
        EXPECT_EQ(read_file(t_ + "/out/lat").size(), size_t(21 * 21 * 4)) << damage.name << r.out;
    }
}

TEST_F(InputProbe, AGranuleOfAPatternWhoseValuesCannotBeReadIsSkipped) {
    const std::string bad = t_ + "/in/MOD04_L2.A2000001.0200.hdf";
    write_deflated_granule(bad);
    std::string mutant = read_file(bad);
    const std::vector<size_t> compressed = descriptors_of(mutant, DFTAG_COMPRESSED);
    ASSERT_EQ(compressed.size(), 1u);
    put_word(mutant, compressed[0] + 8, 4, word_at(mutant, compressed[0] + 8, 4) / 2);
    write_file(bad, mutant);
    const ForkResult r = run_program(pattern_run(), 5);
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.termSignal, 0) << r.out;
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(refusal(t_ + "/in//MOD04_L2.A2000001.0200.hdf",
                                 "the HDF library cannot read the values of its AOD data set")),
              std::string::npos)
        << r.out;
    expect_sound_granules_mosaicked(r);
}

// A plain data set whose dimension record says more rows than its element holds: the raw
// export writes no plane of values the file does not have.
// The library writing past the end of a block it allocated, where the allocator would not
// notice (over the header of a block that stays in use): the run that made the same
// write later crashed far from it. The walk refuses the file; a read that writes only
// within its block passes.
TEST_F(InputProbe, AWritePastABlockTheAllocatorDoesNotSeeRefusesTheFile) {
    const hdf_sd::Calls kept = hdf_sd::calls;
    hdf_sd::calls.readdata = read_writing_past_a_block;
    struct Case {
        size_t block, written;
        bool refused;
    };
    constexpr size_t kBand = 256 * 1024;
    const Case cases[] = {{kLeftBlockBytes, kLeftBlockBytes, false},
                          {kLeftBlockBytes, kLeftBlockBytes + 1, true},
                          {kLeftBlockBytes, kLeftBlockBytes + 16, true},
                          {kBand, kBand, false},
                          {kBand, kBand + 1, true}};
    for (const Case &c : cases) {
        // A file of its own for each case: the walk's answer is kept per file.
        const std::string file = t_ + "/in/MOD04_L2.A2000001." + std::to_string(c.block) + "." +
                                 std::to_string(c.written) + ".hdf";
        write_aod_granule(file, 2, 2, 10);
        blockBytes = c.block;
        writtenBytes = c.written;
        const std::string fault = gryvane::input_probe_fault(file.c_str());
        if (c.refused)
            EXPECT_EQ(fault.rfind("the HDF library failed while ", 0), 0u) << c.written << ": " << fault;
        else
            EXPECT_EQ(fault, "") << c.written;
    }
    hdf_sd::calls = kept;
}

// The library crashing on a data set's attributes, which every selection, the attribute
// window and the exports' headers read in the run: the walk reads them too and refuses the
// file, on every road.
TEST_F(InputProbe, ALibraryCrashOnADataSetsAttributesRefusesTheFile) {
    const std::string file = t_ + "/in/MOD04_L2.A2000001.0100.hdf";
    const auto kept = gryvane::HDF_HOOKS.entry_attributes_read;
    gryvane::HDF_HOOKS.entry_attributes_read = [] { raise(SIGSEGV); };
    const std::string fault = gryvane::input_probe_fault(file.c_str());
    gryvane::HDF_HOOKS.entry_attributes_read = kept;
    EXPECT_EQ(fault, "the HDF library failed while opening and listing it (signal 11, " +
                         std::string(strsignal(SIGSEGV)) + ")");
}

TEST_F(InputProbe, DeclaredSizesBeyondWhatTheFileHoldsAreRefused) {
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
                                     file + "\nSELECT_SDS SDSName=\"Plain\"\nEXPORT_RAW_SDS FileName=r\n", 5);
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.termSignal, 0) << r.out;
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(refusal(file, "the dimensions of its Plain data set declare 7000000 x 13 "
                                       "values (182000000 bytes), but the file holds 182 bytes of "
                                       "them")),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(file_exists(t_ + "/out/r")) << r.out;
}

}  // namespace
