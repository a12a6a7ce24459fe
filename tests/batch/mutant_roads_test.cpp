// Seeded mutants (bit flips, byte runs, cut files, swapped blocks, damaged descriptor
// fields, metadata text and stored dimension sizes) of two written granules (one with
// compressed and chunked geolocation) and of the repository's real swath and grid files,
// each run through "-LIST" under the test display, the read-files window's opening and a
// command file (a mosaic, a selection, a raw export, a pixel dump, a projected export):
// every run ends within its bound without a crash signal; a listing lists or says why with
// status 1; a command file writes every product (the mosaic of the right size) with status 0
// or says why and ends with status 1 (255 for a fatal error). A failure
// prints the seed and the mutant's changes. GRYVANE_MUTANT_SEED and GRYVANE_MUTANT_COUNT
// widen the run (tools/mutant_roads runs it long); GRYVANE_MUTANT_KEEP names a directory
// that keeps the mutants that fail; with GRYVANE_MUTANT_LIBRARY_FAILS only the mutants on
// which the HDF library itself fails (crashes or loops in the probe's child) take the roads.
// Damaged StructMetadata values of grid and swath files take the same roads, and their
// placed products are judged against the sound file's.
#include "batch_fixture.h"
#include "damaged_bytes.h"
#include "support/metadata_damage.h"
#include "support/modis_fixtures.h"
#include "support/window_road.h"
#include "support/workspace_home.h"
#include "support/xwindows.h"

#include <csignal>
#include <random>
#include <regex>
#include <unistd.h>
#include <sstream>

#include "hdf/input_probe.h"
#include "startup/startup.h"

using namespace gryvane_test;

namespace {

constexpr int kProbeSeconds = 2;
constexpr double kBound = 40;  // seconds a run may take: the probe's bound and the work
constexpr int kW = 200, kH = 100;

struct Mutant {
    std::string bytes;
    std::string changes;  // what was done, for the failure report
};

// A value a damaged size or offset field takes in place of `was`.
uint32_t damaged_value(uint32_t was, std::mt19937 &random) {
    switch (random() % 6) {
    case 0: return 0;
    case 1: return 0xffffffffu;
    case 2: return was + uint32_t(random() % 64) - 32;
    case 3: return was << (1 + random() % 12);
    case 4: return was ^ (1u << (random() % 32));
    default: return uint32_t(random());
    }
}

// `sizes`: the dimension sizes the seed holds, whose stored words are damaged by one kind.
Mutant mutate(const std::string &seed, const std::vector<uint32_t> &sizes, std::mt19937 &random) {
    Mutant m{seed, ""};
    std::ostringstream said;
    const int edits = 1 + int(random() % 4);
    for (int e = 0; e < edits && !m.bytes.empty(); e++) {
        const size_t n = m.bytes.size();
        const size_t at = random() % n;
        switch (random() % 8) {
        case 0: {
            const int bit = int(random() % 8);
            m.bytes[at] = char(m.bytes[at] ^ (1 << bit));
            said << "flip bit " << bit << " at " << at << "; ";
            break;
        }
        case 1: {
            const size_t len = std::min<size_t>(1 + random() % 16, n - at);
            const char v = char(random() % 3 == 0 ? 0 : random() % 3 == 0 ? 0xff : random());
            for (size_t i = 0; i < len; i++) m.bytes[at + i] = v;
            said << "run of " << len << " bytes " << int((unsigned char)v) << " at " << at << "; ";
            break;
        }
        case 2:
            m.bytes.resize(at);
            said << "cut at " << at << "; ";
            break;
        case 3: {
            const size_t len = std::min<size_t>(4 + random() % 64, n / 2);
            const size_t other = random() % (n - len + 1);
            const size_t from = std::min(at, n - len);
            std::string a = m.bytes.substr(from, len);
            m.bytes.replace(from, len, m.bytes.substr(other, len));
            m.bytes.replace(other, len, a);
            said << "swap " << len << " bytes at " << from << " and " << other << "; ";
            break;
        }
        case 4: {
            // A field of the data descriptor block: tags, references, offsets, lengths
            // lie in its first kilobytes.
            const size_t field = 4 + random() % std::min<size_t>(n > 4 ? n - 4 : 1, 2048);
            const uint32_t v = random() % 2 ? 0 : random();
            for (int i = 0; i < 4 && field + i < n; i++) m.bytes[field + i] = char(v >> (8 * i));
            said << "word " << v << " at " << field << "; ";
            break;
        }
        case 5: {
            // One field of one descriptor of the first block: after the 4-byte signature,
            // its count (2 bytes) and the next block's offset (4), descriptors of a tag
            // (2), a reference (2), an offset (4) and a length (4).
            const uint32_t count = n >= 10 ? word_at(m.bytes, 4, 2) : 0;
            const size_t dd = 10 + 12 * size_t(count ? random() % count : 0);
            static const int kFieldAt[4] = {0, 2, 4, 8}, kWidth[4] = {2, 2, 4, 4};
            static const char *const kField[4] = {"tag", "reference", "offset", "length"};
            const int f = int(random() % 4);
            if (count == 0 || dd + 12 > n) {
                m.bytes[at] = char(m.bytes[at] ^ 0x10);
                said << "flip bit 4 at " << at << "; ";
                break;
            }
            const uint32_t was = word_at(m.bytes, dd + size_t(kFieldAt[f]), kWidth[f]);
            const uint32_t v = damaged_value(was, random);
            put_word(m.bytes, dd + size_t(kFieldAt[f]), kWidth[f], v);
            said << kField[f] << " of descriptor " << (dd - 10) / 12 << " " << was << " -> "
                 << (kWidth[f] == 2 ? (v & 0xffff) : v) << "; ";
            break;
        }
        case 6: {
            // The metadata text: a character or a number of an object's value.
            size_t text = m.bytes.find("GROUP=", random() % n);
            if (text == std::string::npos) text = m.bytes.find("GROUP=");
            if (text == std::string::npos) {
                m.bytes[at] = char(m.bytes[at] ^ 0x01);
                said << "flip bit 0 at " << at << "; ";
                break;
            }
            const size_t p = std::min(n - 1, text + random() % 3000);
            static const char kChars[] = "=\"()\n,-.09XE ";
            if (m.bytes[p] >= '0' && m.bytes[p] <= '9') {
                size_t end = p;
                while (end < n && end - p < 12 && m.bytes[end] >= '0' && m.bytes[end] <= '9')
                    m.bytes[end++] = random() % 2 ? '9' : char('0' + random() % 10);
                said << "metadata digits " << m.bytes.substr(p, end - p) << " at " << p << "; ";
            } else {
                const char c = random() % 8 == 0 ? '\0' : kChars[random() % (sizeof kChars - 1)];
                m.bytes[p] = c;
                said << "metadata character " << int((unsigned char)c) << " at " << p << "; ";
            }
            break;
        }
        default: {
            // A stored dimension size (a dimension record, a chunk or raster header).
            std::vector<size_t> found;
            for (const uint32_t size : sizes) {
                const std::string w = {char(size >> 24), char(size >> 16), char(size >> 8),
                                       char(size)};
                for (size_t k = m.bytes.find(w); k != std::string::npos && found.size() < 4096;
                     k = m.bytes.find(w, k + 1))
                    found.push_back(k);
            }
            if (found.empty()) {
                m.bytes[at] = char(m.bytes[at] ^ 0x80);
                said << "flip bit 7 at " << at << "; ";
                break;
            }
            const size_t k = found[random() % found.size()];
            const uint32_t was = word_at(m.bytes, k, 4), v = damaged_value(was, random);
            put_word(m.bytes, k, 4, v);
            said << "size word " << was << " -> " << v << " at " << k << "; ";
            break;
        }
        }
    }
    m.changes = said.str();
    return m;
}

// A granule like write_aod_granule's whose latitude is stored deflated, its longitude in
// deflated chunks and its data set in plain chunks.
void write_stored_granule(const std::string &path) {
    std::vector<HdfDataSet> sets = latlon_pair(21, 21, 2, 10, 2, 10);
    sets[0].compression = COMP_CODE_DEFLATE;
    sets[1].compression = COMP_CODE_DEFLATE;
    sets[1].chunk = {8, 8};
    HdfDataSet aod = data_set("AOD", DFNT_INT16, {21, 21});
    aod.values = bytes_of(std::vector<int16_t>(21 * 21, 10));
    aod.chunk = {10, 10};
    sets.push_back(aod);
    write_sds_file(path, sets,
                   {text_attribute("CoreMetadata.0",
                                   ecs_metadata("2000-01-01", "01:00:00.000000", "Day"))});
}

// The number of data sets of `path`, 0 when the library cannot say.
int data_set_count(const std::string &path) {
    const int32 sd = SDstart(path.c_str(), DFACC_READ);
    int32 datasets = 0, globals = 0;
    if (sd == FAIL || SDfileinfo(sd, &datasets, &globals) == FAIL) datasets = 0;
    if (sd != FAIL) SDend(sd);
    return int(datasets);
}

class MutantRoads : public BatchChild {
protected:
    static ForkResult run_program(std::vector<std::string> args, bool display,
                                  double bound = kBound) {
        return run_forked(
            [&] {
                gryvane::OPEN_PROBE_SECONDS = kProbeSeconds;
                if (!display) unsetenv("DISPLAY");
                static char program[] = "gryvane";
                std::vector<char *> argv{program};
                for (std::string &a : args) argv.push_back(&a[0]);
                argv.push_back(nullptr);
                gryvane_main(int(argv.size()) - 1, argv.data());
            },
            bound);
    }
    // The failures of one mutant on both roads, "" when none; `sound` for an unmutated
    // file, which must list and write; `notHdf` for a file that is no HDF file at all, which
    // the read-files window must refuse with its message dialog.
    // `box`: the box of the mosaic and of the projected export; `dataSet`: the data set they,
    // the raw export and the pixel dump take; `valueBytes`: the bytes of its values.
    // `soundName`: the name, sorting before the mutant's, of a sound copy in the pattern
    // road; `dataSets`: the number of data sets the sound file holds, each read whole.
    std::string roads(const std::string &file, const std::string &box, const std::string &dataSet,
                      size_t valueBytes, const std::string &soundBytes,
                      const std::string &soundName, int dataSets, bool sound = false,
                      bool notHdf = false) {
        std::string failures;
        const ForkResult list = run_program({"-LIST", file}, true);
        // A listing prints at least one entry, "<number>: ...".
        static const std::regex entry("(^|\n) *[0-9]+: ");
        const bool listed = list.status == 255 && std::regex_search(list.out, entry);
        const bool refused = list.status == 1 && list.out.find("Unable to ") != std::string::npos;
        if (list.timedOut || list.termSignal || !(listed || (refused && !sound)) || (notHdf && !refused))
            failures += "-LIST: status " + std::to_string(list.status) + " signal " +
                        std::to_string(list.termSignal) + (list.timedOut ? " timed out" : "") +
                        "\n" + list.out;
        // The read-files window opens the file at start-up and stays, and its main loop takes
        // the interrupt.
        failures += window_road_failure(open_in_window(file, kProbeSeconds, kBound), notHdf);
        const std::string out = test_root() + "/out";
        make_dirs(out);
        const char *products[] = {"mos", "raw", "dump.txt", "p.tif"};
        for (const char *p : products) unlink((out + "/" + p).c_str());
        const std::string select = " SDSName=\"" + dataSet + "\"";
        write_file(work_dir() + "/run.cmd",
                   "SET_OUTPUT_DIRECTORY " + out + "\nSET_INPUT_HDF_FILE " + file +
                       "\nSET_PIXEL_BACKGROUND Value=-1\n"
                       "CREATE_MODIS_SDS_MOSAIC FileName=mos ClearFile=YES WidthTo=200 HeightTo=100 " +
                       box + select + "\nSELECT_SDS" + select +
                       "\nEXPORT_MODIS_RAW_SDS FileName=raw\nPIXEL_DUMP_SET SDSNAME=\"" + dataSet +
                       "\"\nPIXEL_DUMP FileName=dump.txt LCPoint=2,3\n"
                       "SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR WidthTo=200 HeightTo=100 " +
                       box + "\nEXPORT_MODIS_GEOTIFF_SDS FileName=p.tif\n");
        const ForkResult run = run_program({"run.cmd"}, false);
        bool wrote =
            run.status == 0 && read_file(out + "/mos").size() == size_t(kW) * kH * valueBytes;
        for (const char *p : products) wrote = wrote && !read_file(out + "/" + p).empty();
        // Status 1, or the status of a fatal error of a command file (an input it cannot
        // read), with a word about it.
        const bool said = (run.status == 1 || run.status == 255) && !run.out.empty();
        if (run.timedOut || run.termSignal || !(wrote || (said && !sound)))
            failures += "command file: status " + std::to_string(run.status) + " signal " +
                        std::to_string(run.termSignal) + (run.timedOut ? " timed out" : "") +
                        "\n" + run.out;

        // A file that is no HDF file (a FIFO among them, which is never read here) takes
        // the roads above only.
        if (notHdf) return failures;
        // A mosaic over a pattern whose sound granule comes first: the mosaic is written, of
        // the right size, whatever the mutant after it is.
        const std::string pattern = test_root() + "/pattern";
        make_dirs(pattern);
        for (const std::string &name : list_directory(pattern)) unlink((pattern + "/" + name).c_str());
        write_file(pattern + "/" + soundName, soundBytes);
        write_file(pattern + "/" + file.substr(file.rfind('/') + 1), read_file(file));
        unlink((out + "/mos").c_str());
        write_file(work_dir() + "/pattern.cmd",
                   "SET_OUTPUT_DIRECTORY " + out + "\nSET_INPUT_HDF_FILE " + pattern +
                       "/*.hdf\nSET_PIXEL_BACKGROUND Value=-1\n"
                       "CREATE_MODIS_SDS_MOSAIC FileName=mos ClearFile=YES WidthTo=200 HeightTo=100 " +
                       box + select + "\n");
        const ForkResult mosaic = run_program({"pattern.cmd"}, false);
        const bool mosaicked = read_file(out + "/mos").size() == size_t(kW) * kH * valueBytes;
        const bool patternSaid = (mosaic.status == 1 || mosaic.status == 255) && !mosaic.out.empty();
        if (mosaic.timedOut || mosaic.termSignal || !mosaicked ||
            !(mosaic.status == 0 || (patternSaid && !sound)))
            failures += "mosaic over a pattern: status " + std::to_string(mosaic.status) +
                        " signal " + std::to_string(mosaic.termSignal) +
                        (mosaic.timedOut ? " timed out" : "") + (mosaicked ? "" : " (no mosaic)") +
                        "\n" + mosaic.out;

        // Every data set read whole by a raw export.
        std::string all = "SET_OUTPUT_DIRECTORY " + out + "\nSET_INPUT_HDF_FILE " + file + "\n";
        for (int k = 1; k <= dataSets; k++)
            all += "SELECT_SDS SDSno=" + std::to_string(k) + "\nEXPORT_RAW_SDS FileName=all" +
                   std::to_string(k) + "\n";
        write_file(work_dir() + "/all.cmd", all);
        // Each data set's values are read in a child of their own first, which may take its
        // whole bound: a loaded machine, a damaged file the library opens slowly.
        const ForkResult whole =
            run_program({"all.cmd"}, false, kBound + dataSets * (kProbeSeconds + 1));
        for (const std::string &name : list_directory(out))
            if (name.rfind("all", 0) == 0) unlink((out + "/" + name).c_str());
        const bool wholeSaid = (whole.status == 1 || whole.status == 255) && !whole.out.empty();
        if (whole.timedOut || whole.termSignal || !(whole.status == 0 || (wholeSaid && !sound)))
            failures += "full reads: status " + std::to_string(whole.status) + " signal " +
                        std::to_string(whole.termSignal) + (whole.timedOut ? " timed out" : "") +
                        "\n" + whole.out;
        return failures;
    }
};

TEST_F(MutantRoads, EveryMutantGetsAnAnswer) {
    if (!require_display()) return;
    const std::string written = test_root() + "/MOD04_L2.A2000001.0100.hdf";
    const std::string stored = test_root() + "/MOD04_L2.A2000001.0300.hdf";
    write_aod_granule(written, 2, 2, 10);
    write_stored_granule(stored);
    struct Seed {
        const char *name;
        std::string bytes;
        std::vector<uint32_t> sizes;  // its dimension sizes
        const char *file;             // the mutant's name, which names its product
        const char *box;
        const char *dataSet;
        size_t valueBytes;
        const char *soundFile;  // the sound copy before the mutant in the pattern road
    };
    static const char *const kAodBox =
        "LatitudeMinTo=0 LatitudeMaxTo=20 LongitudeMinTo=0 LongitudeMaxTo=40";
    static const char *const kArctic =
        "LatitudeMinTo=60 LatitudeMaxTo=90 LongitudeMinTo=-180 LongitudeMaxTo=180";
    const Seed seeds[] = {
        {"the written granule", read_file(written), {21}, "MOD04_L2.A2000001.0200.hdf", kAodBox, "AOD", 2,
         "MOD04_L2.A2000001.0100.hdf"},
        {"the real swath file",
         read_file(GRYVANE_SOURCE_DIR "/tests/data/real/MOD04_L2.A2021213.0005.061.2021269031524.hdf"),
         {203, 135, 4060, 2708}, "MOD04_L2.A2000001.0200.hdf", kArctic, "Optical_Depth_Land_And_Ocean", 2,
         "MOD04_L2.A2000001.0100.hdf"},
        {"the written granule of stored geolocation", read_file(stored), {21, 8, 10},
         "MOD04_L2.A2000001.0200.hdf", kAodBox, "AOD", 2,
         "MOD04_L2.A2000001.0100.hdf"},
        {"the real grid file",
         read_file(GRYVANE_SOURCE_DIR "/tests/data/real/MOD29E1D_2000_02_24.EXAMPLE.hdf"), {4501},
         "MOD29E1D_2000_02_24.EXAMPLE.hdf", kArctic, "Sea_Ice_by_Reflectance_NP", 1,
         "MOD29E1D_2000_02_23.EXAMPLE.hdf"},
    };
    constexpr unsigned kSeeds = sizeof seeds / sizeof seeds[0];
    int dataSets[kSeeds];
    for (unsigned k = 0; k < kSeeds; k++) {
        const Seed &seed = seeds[k];
        const std::string file = test_root() + "/" + seed.file;
        write_file(file, seed.bytes);
        dataSets[k] = data_set_count(file);
        ASSERT_GT(dataSets[k], 0) << seed.name;
        ASSERT_EQ(roads(file, seed.box, seed.dataSet, seed.valueBytes, seed.bytes, seed.soundFile,
                        dataSets[k], true),
                  "")
            << "unmutated " << seed.name;
    }
    const char *seedEnv = std::getenv("GRYVANE_MUTANT_SEED");
    const char *countEnv = std::getenv("GRYVANE_MUTANT_COUNT");
    // The sweep of the files the library itself fails on: only those take the roads.
    const bool libraryFails = std::getenv("GRYVANE_MUTANT_LIBRARY_FAILS") != nullptr;
    const unsigned first = seedEnv ? unsigned(std::strtoul(seedEnv, nullptr, 10)) : 1;
    const int count = countEnv ? std::atoi(countEnv) : 24 / sanitized_sample_step();
    // Seeds long runs once failed on, run with the default seeds: the library crashing or
    // looping in a data set's first chunk (22426); a pixel dump of a grid data set whose
    // dimensions declare more than its compressed element holds (81007); a grid whose
    // dimension record makes the library's open read past its buffer, which crashed the
    // read-files window's run after the walk passed it (6083).
    std::vector<unsigned> drawn;
    for (int k = 0; k < count; k++) drawn.push_back(first + unsigned(k));
    if (!seedEnv && !countEnv) drawn.insert(drawn.end(), {22426, 81007, 6083});
    int runs = 0, taken = 0, failing = 0;
    for (const unsigned seed : drawn) {
        std::mt19937 random(seed);
        const Seed &from = seeds[seed % kSeeds];
        const int fromDataSets = dataSets[seed % kSeeds];
        const Mutant m = mutate(from.bytes, from.sizes, random);
        const std::string file = test_root() + "/" + from.file;
        write_file(file, m.bytes);
        if (libraryFails) {
            const ForkResult walk = run_forked(
                [&] {
                    gryvane::OPEN_PROBE_SECONDS = kProbeSeconds;
                    _exit(gryvane::input_probe_fault(file.c_str()).empty() ? 0 : 3);
                },
                kBound);
            if (walk.status != 3) continue;
        }
        taken++;
        const std::string failures = roads(file, from.box, from.dataSet, from.valueBytes,
                                           from.bytes, from.soundFile, fromDataSets);
        runs += 5;
        failing += !failures.empty();
        // The long run keeps what fails for a closer look.
        if (!failures.empty() && std::getenv("GRYVANE_MUTANT_KEEP"))
            write_file(std::string(std::getenv("GRYVANE_MUTANT_KEEP")) + "/mutant-" +
                           std::to_string(seed) + ".hdf",
                       m.bytes);
        EXPECT_EQ(failures, "") << "seed " << seed << " of " << from.name << ": " << m.changes;
    }
    std::printf("%zu mutants drawn, %d taken, %d runs, %d failing\n", drawn.size(), taken, runs,
                failing);
}

// Seeded damages of one StructMetadata value (letters, blanks, a huge or negative number,
// the corners swapped, a line lost; half of them on the values that place a grid) of the
// real sea-ice grids, the real swath and a written sinusoidal tile take the same roads.
// A command file that places the data then either refuses the grid, naming the file,
// with status 1 and no product, or writes the sound file's very products: a swath's
// positions are its own data sets, and only a sign changed in a grid may give another
// plausible grid.
TEST_F(MutantRoads, DamagedStructMetadataIsRefusedOrChangesNothing) {
    if (!require_display()) return;
    // Sound HDF files all: the sweep of the library's own failures has none to take.
    if (std::getenv("GRYVANE_MUTANT_LIBRARY_FAILS")) return;
    const std::string tile = test_root() + "/written-tile.hdf";
    ChildOptions writer;
    writer.args = {tile, "MOD_Grid_500m_Surface_Reflectance", "SNSOID", "240", "240", "0",
                   "4447802.078667", "1111950.519667", "3335851.559000",
                   "6371007.181,0,0,0,0,0,0,0,0,0,0,0,0", "sur_refl_b01"};
    const ChildResult written = run_child(GRYVANE_GRID_WRITER, writer);
    ASSERT_EQ(written.exitStatus, 0) << written.err;
    struct Subject {
        const char *name;
        std::string bytes;
        const char *file, *box, *dataSet;
        size_t valueBytes;
        bool grid;
        const char *soundFile;  // a sound copy's name, sorting before the mutant's, for the pattern road
    };
    static const char *const kArctic =
        "LatitudeMinTo=60 LatitudeMaxTo=90 LongitudeMinTo=-180 LongitudeMaxTo=180";
    const Subject subjects[] = {
        {"the real grid file",
         read_file(GRYVANE_SOURCE_DIR "/tests/data/real/MOD29E1D_2000_02_24.EXAMPLE.hdf"),
         "MOD29E1D_2000_02_24.EXAMPLE.hdf", kArctic, "Sea_Ice_by_Reflectance_NP", 1, true,
         "MOD29E1D_2000_02_23.EXAMPLE.hdf"},
        {"the real swath file",
         read_file(GRYVANE_SOURCE_DIR "/tests/data/real/MOD04_L2.A2021213.0005.061.2021269031524.hdf"),
         "MOD04_L2.A2000001.0200.hdf", kArctic, "Optical_Depth_Land_And_Ocean", 2, false,
         "MOD04_L2.A2000001.0100.hdf"},
        {"the written tile", read_file(tile), "MOD09A1.A2004001.h18v05.005.2004010000000.hdf",
         "LatitudeMinTo=30 LatitudeMaxTo=40 LongitudeMinTo=0 LongitudeMaxTo=15", "sur_refl_b01", 2,
         true, "MOD09A1.A2004001.h18v05.005.2004009000000.hdf"},
    };
    constexpr unsigned kSubjects = sizeof subjects / sizeof subjects[0];
    const std::string out = test_root() + "/placed";
    make_dirs(out);
    const char *products[] = {"mos", "dump.txt", "p.tif"};
    // The products that depend on where the data lie.
    const auto placed = [&](const Subject &s, const std::string &file, std::string *said) {
        for (const char *p : products) unlink((out + "/" + p).c_str());
        const std::string select = std::string(" SDSName=\"") + s.dataSet + "\"";
        write_file(work_dir() + "/placed.cmd",
                   "SET_OUTPUT_DIRECTORY " + out + "\nSET_INPUT_HDF_FILE " + file +
                       "\nSET_PIXEL_BACKGROUND Value=-1\n"
                       "CREATE_MODIS_SDS_MOSAIC FileName=mos ClearFile=YES WidthTo=200 "
                       "HeightTo=100 " + s.box + select + "\nSELECT_SDS" + select +
                       "\nPIXEL_DUMP_SET SDSNAME=\"" + s.dataSet +
                       "\"\nPIXEL_DUMP FileName=dump.txt LCPoint=2,3\n"
                       "SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR WidthTo=200 HeightTo=100 " +
                       s.box + "\nEXPORT_MODIS_GEOTIFF_SDS FileName=p.tif\n");
        const ForkResult r = run_program({"placed.cmd"}, false);
        *said = "status " + std::to_string(r.status) + " signal " + std::to_string(r.termSignal) +
                (r.timedOut ? " timed out" : "") + "\n" + r.out;
        std::vector<std::string> made;
        for (const char *p : products) made.push_back(read_file(out + "/" + p));
        return std::make_pair(r.timedOut || r.termSignal ? -1 : r.status, made);
    };
    std::vector<std::string> sound[kSubjects];
    int dataSets[kSubjects];
    for (unsigned k = 0; k < kSubjects; k++) {
        const Subject &s = subjects[k];
        const std::string file = test_root() + "/" + s.file;
        write_file(file, s.bytes);
        dataSets[k] = data_set_count(file);
        ASSERT_GT(dataSets[k], 0) << s.name;
        ASSERT_EQ(roads(file, s.box, s.dataSet, s.valueBytes, s.bytes, s.soundFile, dataSets[k], true), "")
            << "unmutated " << s.name;
        std::string said;
        const auto made = placed(s, file, &said);
        ASSERT_EQ(made.first, 0) << s.name << ": " << said;
        for (const std::string &p : made.second) ASSERT_FALSE(p.empty()) << s.name << ": " << said;
        sound[k] = made.second;
        unlink(file.c_str());
    }
    const char *seedEnv = std::getenv("GRYVANE_MUTANT_SEED");
    const char *countEnv = std::getenv("GRYVANE_MUTANT_COUNT");
    const unsigned first = seedEnv ? unsigned(std::strtoul(seedEnv, nullptr, 10)) : 1;
    const int count = countEnv ? std::atoi(countEnv) : 9;
    std::vector<unsigned> drawn;
    for (int n = 0; n < count; n++) drawn.push_back(first + unsigned(n));
    // With the default seeds, two whose grid was once believed: a tile that lost its
    // UpperLeftPointMtrs line (20) and a sea-ice grid that lost its LowerRightMtrs (36).
    if (!seedEnv && !countEnv) drawn.insert(drawn.end(), {20, 36});
    int refused = 0, same = 0, moved = 0, failing = 0;
    for (const unsigned seed : drawn) {
        const Subject &s = subjects[seed % kSubjects];
        const DrawnMetadataDamage d = draw_struct_metadata_damage(s.bytes, seed);
        ASSERT_FALSE(d.bytes.empty()) << s.name;
        const std::string file = test_root() + "/" + s.file;
        write_file(file, d.bytes);
        std::string failures =
            roads(file, s.box, s.dataSet, s.valueBytes, s.bytes, s.soundFile, dataSets[seed % kSubjects]);
        std::string said;
        const auto made = placed(s, file, &said);
        const bool refusal = made.first == 1 &&
                             said.find("Damaged grid metadata in " + file + ": ") != std::string::npos &&
                             said.find("holds no data") == std::string::npos &&
                             made.second[2].empty();
        if (refusal && s.grid) refused++;
        else if (made.first == 0 && made.second == sound[seed % kSubjects]) same++;
        else if (made.first == 0 && s.grid && d.kind == MetadataDamage::Negative) moved++;
        else failures += "placed products: neither refused nor the sound file's, " + said;
        failing += !failures.empty();
        if (!failures.empty() && std::getenv("GRYVANE_MUTANT_KEEP"))
            write_file(std::string(std::getenv("GRYVANE_MUTANT_KEEP")) + "/metadata-" +
                           std::to_string(seed) + ".hdf",
                       d.bytes);
        EXPECT_EQ(failures, "") << "seed " << seed << " of " << s.name << ": " << d.said;
        unlink(file.c_str());
    }
    std::printf("%zu metadata mutants: %d refused, %d as the sound file, %d placed elsewhere by a "
                "sign, %d failing\n",
                drawn.size(), refused, same, moved, failing);
}

// What no mutation of a file's bytes makes: a FIFO, a directory, a text file, an empty file, a
// file cut to its first bytes. Each takes every road and gets its answer there at once.
TEST_F(MutantRoads, FifosAndNonHdfFilesGetAnAnswer) {
    if (!require_display()) return;
    const std::string sound = test_root() + "/MOD04_L2.A2000001.0100.hdf";
    write_aod_granule(sound, 2, 2, 10);
    const std::string dir = test_root() + "/not-hdf";
    make_dirs(dir);
    for (const std::string &file : files_the_window_refuses(dir, read_file(sound))) {
        const std::string failures =
            roads(file, "LatitudeMinTo=0 LatitudeMaxTo=20 LongitudeMinTo=0 LongitudeMaxTo=40", "AOD", 2,
                  "", "", 0, false, true);
        EXPECT_EQ(failures, "") << file;
    }
}

}  // namespace
