// Random command files over several inputs: each block of lines (its input, options,
// background, projection and one product command) must give the same products in any
// file, whatever blocks come before or after it, as when it runs alone.
//
// CI runs the seeds below; GRYVANE_SEQUENCE_SEEDS=first:count runs others
// (tools/command_sequences runs thousands). A failure prints the seed, the command file and
// the products that differ.
#include "batch_fixture.h"
#include "product_contents.h"
#include "support/modis_fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace gryvane_test;

namespace {

// Both real files are read where they lie in the source tree, so their inputs name the same path
// for the single-file commands and for the mosaics, with no wildcard.
const std::string kRealSwath =
    GRYVANE_SOURCE_DIR "/tests/data/real/MOD04_L2.A2021213.0005.061.2021269031524.hdf";
const std::string kRealIce = GRYVANE_SOURCE_DIR "/tests/data/real/MOD29E1D_2000_02_24.EXAMPLE.hdf";

struct DataSet {
    const char *name;
    const char *index;  // written on every line: the slice expression stays in force
};

// One input of the sequences and what may be asked of it.
struct Input {
    // A bare path, which block() puts after the command name; list below already carries the
    // command name in front of its path or wildcard.
    std::string file;                     // SET_INPUT_HDF_FILE of the single-file commands
    std::string list;                     // SET_INPUT_HDF_FILE of the mosaics
    // Like geometries and boxes, this must hold at least one entry, because block() draws an index
    // from its size.
    std::vector<DataSet> sets;
    // Lets block() choose the RGB mosaics and the three RGB image commands for this input.
    bool rgb;                             // a composite can be made
    std::vector<std::string> geometries;  // SET_PROJECTION_TO_GEOMETRY options
    std::vector<std::string> boxes;       // LatitudeMin= ... of an export line, "" none
    std::string point;                    // a pixel-dump point inside the data
};

// SetUp() writes the granules and fills inputs_, block() draws one block of commands from them,
// products_of() runs a command text and reads back what it made, and check_seed() compares the run
// of a whole file with the run of each of its blocks. Blocks are matched to products by file name
// alone, so every product command must write files whose names begin with the block's name.
class CommandSequences : public BatchChild {
protected:
    void SetUp() override {
        BatchChild::SetUp();
        // Kept runs read their inputs beside them, so that a kept command file runs again.
        const char *keep = std::getenv("GRYVANE_SEQUENCE_KEEP");
        const std::string in = keep ? std::string(keep) + "/in" : test_root() + "/in";
        // Each directory is one wildcard's reach: l1b and night hold one granule each and pair
        // holds both, so a mosaic of pair takes two files.
        for (const char *d : {"/l1b", "/night", "/pair", "/tile"}) make_dirs(in + d);
        write_lattice_granule(in + "/l1b");
        LatticeGranuleOptions night;
        night.name = "A2003001.1205.005";
        night.lat0 = 43.99f;
        night.dayNight = "Night";
        write_lattice_granule(in + "/night", night);
        write_lattice_granule(in + "/pair");
        write_lattice_granule(in + "/pair", night);
        write_coarse_reflectance_grid(in + "/tile/coarse.hdf");

        // Two entries share a data set and differ only in Index, so a slice left over from an
        // earlier block would show as a changed product.
        const std::vector<DataSet> bands = {{"EV_250_Aggr1km_RefSB", "0"}, {"EV_250_Aggr1km_RefSB", "1"},
                                            {"EV_500_Aggr1km_RefSB", "2"}};
        // Some geometries give WidthTo and HeightTo and others leave them out, so a size kept from
        // an earlier block would show in a later one that sets none.
        const std::vector<std::string> midLatitude = {
            "ProjectionTo=LINEAR LatitudeMinTo=41.2 LatitudeMaxTo=42.8 LongitudeMinTo=3.2 LongitudeMaxTo=4.8",
            "ProjectionTo=LINEAR LatitudeMinTo=40.5 LatitudeMaxTo=44.5 LongitudeMinTo=2.5 LongitudeMaxTo=5.5 "
            "WidthTo=160 HeightTo=200",
            "ProjectionTo=UTM LatitudeMinTo=41 LatitudeMaxTo=44 LongitudeMinTo=3 LongitudeMaxTo=5",
            "ProjectionTo=LAMBERT CenterLatitudeTo=90 CenterLongitudeTo=0 LatitudeMinTo=40 LatitudeMaxTo=45 "
            "LongitudeMinTo=2 LongitudeMaxTo=6 WidthTo=150 HeightTo=150",
            "ProjectionTo=SINUSOIDAL LatitudeMinTo=41 LatitudeMaxTo=44 LongitudeMinTo=3 LongitudeMaxTo=5",
        };
        // The last box, at latitude 60 to 61, lies well away from the 40 to 45 degrees that the
        // geometries cover; the empty one exports without limits.
        const std::vector<std::string> midBoxes = {"", "LatitudeMin=41.5 LatitudeMax=42.5 LongitudeMin=3.5 LongitudeMax=4.5",
                                                   "LatitudeMin=60 LatitudeMax=61 LongitudeMin=3 LongitudeMax=4"};
        const std::string day = in + "/l1b/MOD021KM.A2003001.1200.005.hdf";
        const std::string dark = in + "/night/MOD021KM.A2003001.1205.005.hdf";
        // Position and number of the entries feed the random choice in block(): adding, removing
        // or moving one changes the command files that existing seeds give. The third entry has
        // the first one's single file and differs from it in the mosaic list and the pixel-dump
        // point.
        inputs_ = {
            {day, "SET_INPUT_HDF_FILE " + in + "/l1b/MOD021KM*.hdf", bands, true, midLatitude, midBoxes, "42.1,4.2"},
            {dark, "SET_INPUT_HDF_FILE " + in + "/night/MOD021KM*.hdf", bands, true, midLatitude, midBoxes, "43.1,3.9"},
            {day, "SET_INPUT_HDF_FILE " + in + "/pair/MOD021KM*.hdf", bands, true, midLatitude, midBoxes, "42.5,4.0"},
            {kRealSwath, "SET_INPUT_HDF_FILE " + kRealSwath,
             {{"Latitude", "-1"}, {"Optical_Depth_Land_And_Ocean", "-1"}, {"Solar_Zenith", "-1"}},
             false,
             {"ProjectionTo=LINEAR LatitudeMinTo=72 LatitudeMaxTo=80 LongitudeMinTo=-170 LongitudeMaxTo=-100",
              "ProjectionTo=LAMBERT CenterLatitudeTo=90 CenterLongitudeTo=0 LatitudeMinTo=70 LatitudeMaxTo=90 "
              "LongitudeMinTo=-180 LongitudeMaxTo=180 WidthTo=200 HeightTo=200",
              "ProjectionTo=UTM LatitudeMinTo=72 LatitudeMaxTo=76 LongitudeMinTo=-150 LongitudeMaxTo=-140",
              "ProjectionTo=LINEAR LatitudeMinTo=76.5 LatitudeMaxTo=78 LongitudeMinTo=-100 LongitudeMaxTo=-90 "
              "WidthTo=80 HeightTo=60"},
             // Optical_Depth_Land_And_Ocean holds only fill in the first box (and in most of
             // the geometries' boxes), a few values in the second, one in the third.
             {"", "LatitudeMin=75 LatitudeMax=80 LongitudeMin=-160 LongitudeMax=-120",
              "LatitudeMin=76.5 LatitudeMax=78 LongitudeMin=-100 LongitudeMax=-90",
              "LatitudeMin=78.2 LatitudeMax=78.35 LongitudeMin=-87 LongitudeMax=-86.7"},
             "76.0,-140.0"},
            {in + "/tile/coarse.hdf", "SET_INPUT_HDF_FILE " + in + "/tile/coarse*.hdf",
             {{"Coarse Resolution Surface Reflectance Band 1", "-1"}},
             true,
             {"ProjectionTo=LINEAR LatitudeMinTo=40 LatitudeMaxTo=42 LongitudeMinTo=10 LongitudeMaxTo=12.5 "
              "WidthTo=60 HeightTo=40",
              "ProjectionTo=UTM LatitudeMinTo=40.2 LatitudeMaxTo=41.4 LongitudeMinTo=10.2 LongitudeMaxTo=11.8"},
             {"", "LatitudeMin=40.5 LatitudeMax=41 LongitudeMin=10.5 LongitudeMax=11"},
             "41.0,10.5"},
            {kRealIce, "SET_INPUT_HDF_FILE " + kRealIce,
             {{"Sea_Ice_by_Reflectance_NP", "-1"}},
             false,
             {"ProjectionTo=LAMBERT CenterLatitudeTo=90 CenterLongitudeTo=0 LatitudeMinTo=75 LatitudeMaxTo=90 "
              "LongitudeMinTo=-180 LongitudeMaxTo=180 WidthTo=150 HeightTo=150",
              "ProjectionTo=LINEAR LatitudeMinTo=80 LatitudeMaxTo=85 LongitudeMinTo=0 LongitudeMaxTo=40 "
              "WidthTo=200 HeightTo=100"},
             {""},
             "85.0,20.0"},
        };
    }

    // One block: its own settings from the start state, then product `name`.
    std::string block(std::mt19937 &rng, const std::string &name) const {
        // Gives an index from 0 to n - 1. n must not be 0, since n - 1 would wrap to the largest
        // size_t and the index would run past the list; an input without boxes therefore lists one
        // empty string.
        auto pick = [&rng](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
        auto coin = [&rng] { return std::uniform_int_distribution<int>(0, 1)(rng) == 1; };
        // Every draw advances the generator shared by all blocks of a seed, so a draw added or
        // removed here changes the rest of this block and all later ones. The standard leaves the
        // distributions' algorithm to the library, so a seed may give other commands on another
        // platform.
        const Input &in = inputs_[pick(inputs_.size())];
        const DataSet &set = in.sets[pick(in.sets.size())];
        std::string misc = "SET_MISC_OPTIONS LineWidth=1";
        // Options are written only when drawn, so a block without them can follow one that set
        // them, and anything CLEAR_DATA leaves behind shows.
        if (coin()) misc += " LinearNoCos=YES";
        if (coin()) misc += " AddGranuleBorder=YES Color=RED";
        std::string b = "CLEAR_DATA\n" + misc + "\n";
        // True for about one block in four; the second coin is drawn only when the first comes up
        // true.
        const bool mosaic = coin() && coin();
        b += (mosaic ? in.list : "SET_INPUT_HDF_FILE " + in.file) + "\n";
        b += std::string("SELECT_SDS SDSName=\"") + set.name + "\"\n";
        // The pixel background outlives CLEAR_DATA: every block sets its own.
        b += "SET_PIXEL_BACKGROUND Value=" + std::to_string(coin() ? int(pick(3)) * 100 : 0) + "\n";
        // About half the blocks set no image background and must then get the start state's, not
        // the colours of the block before.
        if (coin()) b += "SET_IMAGE_BACKGROUND Color=" + std::to_string(pick(256)) + " FillColor=" +
                         std::to_string(pick(256)) + "\n";
        b += "SET_PROJECTION_TO_GEOMETRY " + in.geometries[pick(in.geometries.size())] + "\n";
        const std::string sds = std::string(" SDSName=\"") + set.name + "\" Index=" + set.index;
        // Drawn for every block, though only the two raw exports below use it.
        const std::string box = in.boxes[pick(in.boxes.size())];
        if (mosaic) {
            const char *dayNight[] = {"", " DayNight=YES", " OnlyDay=YES", " OnlyNight=YES"};
            std::string options = dayNight[pick(4)];
            // Gives -1, 0 or 1. The cast comes before the subtraction because pick() returns an
            // unsigned value: 0 - 1 would otherwise wrap to a huge number.
            if (coin()) options += " BottomPixelFiller=" + std::to_string(int(pick(3)) - 1);
            if (coin()) options += " CreateJPEG=YES";
            if (coin()) options += " CreateGEOTIFF=YES";
            const char *rgbKinds[] = {"CREATE_MODIS_RGB_MOSAIC FileName=" , "CREATE_MODIS_RGB_HDF_MOSAIC FileName="};
            const char *sdsKinds[] = {"CREATE_MODIS_SDS_MOSAIC FileName=", "CREATE_MODIS_SDS_HDF_MOSAIC FileName="};
            // Indexes both command tables: 0 is the image mosaic, 1 the HDF one, which alone takes
            // the .hdf ending and OUTPUTSDSname.
            const size_t kind = pick(2);
            const std::string file = name + (kind == 1 ? ".hdf" : "");
            if (kind == 1) options += " OUTPUTSDSname=\"" + name + "\"";
            // For an input without a composite the coin is not drawn and the data set mosaic is
            // always taken.
            if (in.rgb && coin()) return b + rgbKinds[kind] + file + " ClearFile=YES" + options + "\n";
            return b + sdsKinds[kind] + file + " ClearFile=YES" + sds + options + "\n";
        }
        // The whole list is built before one entry is picked, so the IntScale coin is drawn
        // whichever product wins. The pixel dump is a single entry of two lines, as its set-up has
        // to stay with it.
        std::vector<std::string> products = {
            "EXPORT_MODIS_GEOTIFF_SDS FileName=" + name + ".tif" + sds + " IntScale=" + (coin() ? "1000" : "1"),
            "CREATE_MODIS_SDS_JPEG_IMAGE FileName=" + name + ".jpg" + sds,
            "CREATE_MODIS_SDS_GEOTIFF_IMAGE FileName=" + name + ".tif" + sds,
            "EXPORT_MODIS_PROJECTED_SDS FileName=" + name + sds,
            "EXPORT_MODIS_PROJECTED_SDS_TO_HDF FileName=" + name + ".hdf" + sds + " OUTPUTSDSname=\"" + name + "\"",
            "EXPORT_MODIS_RAW_SDS FileName=" + name + sds + " " + box,
            "EXPORT_MODIS_RAW_SDS_TO_HDF FileName=" + name + ".hdf" + sds + " OUTPUTSDSname=\"" + name + "\" " + box,
            "PIXEL_DUMP_SET SDSNAME=\"" + std::string(set.name) + "\"\nPIXEL_DUMP FileName=" + name +
                ".txt Point=" + in.point,
        };
        if (in.rgb) {
            products.push_back("CREATE_MODIS_JPEG_IMAGE FileName=" + name + ".jpg");
            products.push_back("CREATE_MODIS_GEOTIFF_IMAGE FileName=" + name + ".tif");
            products.push_back("CREATE_MODIS_RGB_IMAGE FileName=" + name);
        }
        return b + products[pick(products.size())] + "\n";
    }

    // The products of `commands`, run in an emptied out/ (one path for every run: HDF
    // products and side texts name it), by name.
    std::map<std::string, std::string> products_of(const std::string &commands, const std::string &keepAs) {
        const std::string out = work_dir() + "/out/";
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a map cannot do.
        EXPECT_EQ(system(("rm -rf " + out).c_str()), 0);
        make_dirs(out);
        write_file(work_dir() + "/run.cmd", "SET_OUTPUT_DIRECTORY " + out + "\n" + commands);
        // A signal or a timeout fails the test here, while a non-zero exit status does not. A
        // block whose command is refused can still pass, provided it makes the same products, or
        // none, in both runs.
        const ChildResult r = run({"run.cmd"});
        EXPECT_EQ(r.termSignal, 0) << r.out;
        EXPECT_FALSE(r.timedOut);
        // GRYVANE_SEQUENCE_KEEP=dir keeps every run's command file, output and products.
        if (const char *keep = std::getenv("GRYVANE_SEQUENCE_KEEP")) {
            // keepAs is the seed and the run, such as 3/file or 3/b00x; an earlier copy under that
            // name is removed first.
            const std::string to = std::string(keep) + "/" + keepAs;
            EXPECT_EQ(system(("rm -rf " + to + " && mkdir -p " + to + " && cp -r " + out + " " + work_dir() +
                              "/run.cmd " + to + "/").c_str()),
                      0);
            write_file(to + "/stdout", r.out);
        }
        std::map<std::string, std::string> products;
        // Entries whose names begin with run.cmd (7 characters) are left out, since they belong to
        // the run and to no block.
        for (const auto &entry : directory_contents(out))
            if (entry.first.compare(0, 7, "run.cmd") != 0) products[entry.first] = product_contents(out + entry.first);
        return products;
    }

    // Empty when every block's products in the whole file are those it makes alone.
    std::string check_seed(unsigned seed) {
        std::mt19937 rng(seed);
        // With 3 to 6 blocks a seed costs 4 to 7 runs of the program: one of the whole file and
        // one for each block.
        const int count = std::uniform_int_distribution<int>(3, 6)(rng);
        std::vector<std::string> names, blocks;
        std::string file;
        for (int k = 0; k < count; k++) {
            char name[16];
            // Gives b00x, b01x and so on. The fixed width and the closing x keep any name from
            // being the beginning of another, which the prefix match below relies on.
            std::snprintf(name, sizeof name, "b%02dx", k);
            names.push_back(name);
            blocks.push_back(block(rng, name));
            file += blocks.back();
        }
        const std::map<std::string, std::string> together = products_of(file, std::to_string(seed) + "/file");
        std::string failures;
        for (int k = 0; k < count; k++) {
            // Runs the very text that went into the file, name included, so the product names of
            // the two runs can be compared directly.
            const std::map<std::string, std::string> alone =
                products_of(blocks[size_t(k)], std::to_string(seed) + "/" + names[size_t(k)]);
            std::map<std::string, std::string> mine;
            // Keeps this block's share of the joint run: for b01x, b01x.tif is taken and b02x.tif
            // is not.
            for (const auto &entry : together)
                if (entry.first.compare(0, names[size_t(k)].size(), names[size_t(k)]) == 0) mine.insert(entry);
            for (const auto &entry : alone) {
                auto it = together.find(entry.first);
                if (it == together.end()) failures += "  " + entry.first + ": made alone only\n";
                else if (it->second != entry.second) failures += "  " + entry.first + ": differs\n";
            }
            // The loop above starts from the products made alone and cannot see extra ones; this
            // one finds those made only in the joint run.
            for (const auto &entry : mine)
                if (!alone.count(entry.first)) failures += "  " + entry.first + ": made in the file only\n";
        }
        if (failures.empty()) return "";
        return "seed " + std::to_string(seed) + ":\n" + failures + "command file (each block from CLEAR_DATA):\n" + file;
    }

    // Filled by SetUp() for each test and only read afterwards.
    std::vector<Input> inputs_;
};

TEST_F(CommandSequences, EveryBlockMakesWhatItMakesAlone) {
    std::vector<unsigned> seeds = {1, 2, 3, 4, 5, 6, 7, 8};
    // The range replaces the default seeds: 9:3 runs 9, 10 and 11. Text that is not two numbers
    // around a colon ends the test at once.
    if (const char *range = std::getenv("GRYVANE_SEQUENCE_SEEDS")) {
        unsigned first = 0, count = 0;
        ASSERT_EQ(std::sscanf(range, "%u:%u", &first, &count), 2) << "GRYVANE_SEQUENCE_SEEDS=first:count";
        seeds.clear();
        for (unsigned s = first; s < first + count; s++) seeds.push_back(s);
    }
    int failed = 0;
    for (unsigned seed : seeds) {
        const std::string failure = check_seed(seed);
        if (failure.empty()) continue;
        ++failed;
        // Not fatal, so the remaining seeds still run and each failing one prints its own command
        // file.
        ADD_FAILURE() << failure;
    }
    std::printf("command sequences: %zu seeds, %d failed\n", seeds.size(), failed);
}

}  // namespace
