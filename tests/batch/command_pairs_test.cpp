// Every ordered pair of product commands over the inputs (a level-1B granule with its
// MOD03, the real swath with its 2-D and 3-D data sets, a grid tile, the EASE file): the
// first with its data set, slice, projection and options drawn at random, the second as it
// is always written. The second's products in the pair are byte for byte those it makes
// alone: nothing the first leaves behind reaches it.
//
// CI runs a sample of the pairs; GRYVANE_PAIRS=first:count runs the pairs of those numbers
// (tools/command_pairs runs them all). A failure prints the pair's number and its command
// file.
#include "batch_fixture.h"
#include "product_contents.h"
#include "support/modis_fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace gryvane_test;

namespace {

const std::string kReal = GRYVANE_SOURCE_DIR "/tests/data/real/";

struct DataSet {
    std::string name;
    std::vector<int> bands;  // sizes of the dimensions beside the picture; empty for 2-D
    std::string slice;       // the slice the second writes (empty: none)
};

struct Input {
    std::string name;
    std::string file, pattern;  // the file, and a pattern that lists only it (mosaics)
    std::vector<DataSet> sets;
    bool rgb = false;
    std::vector<std::string> geometries;  // the second takes the first one
    std::vector<std::string> boxes;       // LatitudeMin= ... boxes inside the data
    std::string point;                    // a pixel-dump point inside the data
};

Input input(const std::string &name, const std::string &file, const std::string &pattern) {
    Input in;
    in.name = name;
    in.file = file;
    in.pattern = pattern;
    return in;
}

// What a command needs and how its line is written.
// kNoSlice: the line takes no Index=; its data set's slice is the one SELECT_SDS gives.
enum Needs : unsigned { kSds = 1, kRgb = 2, kList = 4, kDump = 8, kNoSlice = 16 };
struct Command {
    const char *keyword;
    unsigned needs;
    const char *extension;  // of FileName=
    bool hdfName;           // takes OUTPUTSDSname=
    bool lineBox;           // its {box} is the output box: taken only without the projection's
    // Option groups the first may add, with {placeholders} drawn at random.
    std::vector<const char *> options;
};

const std::vector<Command> kCommands = {
    {"EXPORT_MODIS_GEOTIFF_SDS", kSds, ".tif", false, true,
     {"IntScale={scale}", "Scaling={scaling}", "Width={w} Height={h}", "{box}"}},
    {"CREATE_MODIS_SDS_JPEG_IMAGE", kSds, ".jpg", false, true,
     {"Min={lo} Max={hi}", "LUTMode={lut}", "Quality={q}", "Width={w} Height={h}", "{box}", "Scaling={scaling}"}},
    {"CREATE_MODIS_SDS_GEOTIFF_IMAGE", kSds, ".tif", false, true,
     {"Min={lo} Max={hi}", "LUTMode={lut}", "Width={w} Height={h}", "{box}", "Scaling={scaling}"}},
    {"CREATE_MODIS_SDS_HDF_IMAGE", kSds, ".hdf", false, true,
     {"Min={lo} Max={hi}", "LUTMode={lut}", "CompressMode={compress}", "Width={w} Height={h}", "{box}"}},
    {"EXPORT_MODIS_PROJECTED_SDS", kSds, "", false, false, {"Scaling={scaling}", "SplitSDS={yn}", "Width={w} Height={h}"}},
    {"EXPORT_MODIS_PROJECTED_SDS_TO_HDF", kSds, ".hdf", true, false,
     {"Scaling={scaling}", "SplitSDS={yn}", "Width={w} Height={h}"}},
    {"EXPORT_MODIS_RAW_SDS", kSds, "", false, false,
     {"{box}", "LineStart={start} LineStep={step} ColumnStart={start} ColumnStep={step}", "ExpandGeolocation={yn}",
      "SplitSDS={yn}", "Scaling={scaling}"}},
    {"EXPORT_MODIS_RAW_SDS_TO_HDF", kSds, ".hdf", true, false,
     {"{box}", "LineStart={start} LineStep={step} ColumnStart={start} ColumnStep={step}", "ExpandGeolocation={yn}",
      "SplitSDS={yn}", "Scaling={scaling}"}},
    {"EXPORT_RAW_SDS", kSds, "", false, false,
     {"{box}", "LineStart={start} LineStep={step} ColumnStart={start} ColumnStep={step}", "SplitSDS={yn}",
      "Scaling={scaling}"}},
    {"EXPORT_RAW_SDS_TO_HDF", kSds, ".hdf", true, false,
     {"{box}", "LineStart={start} LineStep={step} ColumnStart={start} ColumnStep={step}", "SplitSDS={yn}",
      "Scaling={scaling}"}},
    {"CREATE_MODIS_SDS_MOSAIC", kSds | kList, "", false, false,
     {"{daynight}", "BottomPixelFiller={filler}", "CreateJPEG={yn}", "CreateGEOTIFF={yn}", "Min={lo} Max={hi}",
      "Scaling={scaling}"}},
    {"CREATE_MODIS_SDS_HDF_MOSAIC", kSds | kList, ".hdf", true, false,
     {"{daynight}", "BottomPixelFiller={filler}", "CreateJPEG={yn}", "CreateGEOTIFF={yn}", "Scaling={scaling}"}},
    // The index maps address the cells of the data set in force.
    {"EXPORT_PROJECTION", kSds | kNoSlice, ".idx", false, false, {"Width={w} Height={h}"}},
    {"PIXEL_DUMP", kSds | kDump | kNoSlice, ".txt", false, false, {"{box}", "Annotation=\"{word}\""}},
    {"CREATE_MODIS_JPEG_IMAGE", kRgb, ".jpg", false, true,
     {"Enhance={enhance}", "RGBMode={rgbmode}", "minR={lo} maxR={hi}", "minG={lo} maxG={hi} minB={lo} maxB={hi}",
      "Quality={q}", "Width={w} Height={h}", "{box}"}},
    {"CREATE_MODIS_GEOTIFF_IMAGE", kRgb, ".tif", false, true,
     {"Enhance={enhance}", "RGBMode={rgbmode}", "minR={lo} maxR={hi}", "Width={w} Height={h}", "{box}"}},
    {"CREATE_MODIS_RGB_IMAGE", kRgb, "", false, true,
     {"Enhance={enhance}", "RGBMode={rgbmode}", "minB={lo} maxB={hi}", "Short={yn}", "Width={w} Height={h}", "{box}"}},
    {"CREATE_MODIS_HDF_IMAGE", kRgb, ".hdf", false, true,
     {"Enhance={enhance}", "RGBMode={rgbmode}", "CompressMode={compress}", "Width={w} Height={h}", "{box}"}},
    {"CREATE_MODIS_RGB_MOSAIC", kRgb | kList, "", false, false,
     {"{daynight}", "BottomPixelFiller={filler}", "CreateJPEG={yn}", "CreateGEOTIFF={yn}", "Enhance={enhance}",
      "RGBMode={rgbmode}"}},
    {"CREATE_MODIS_RGB_HDF_MOSAIC", kRgb | kList, ".hdf", false, false,
     {"{daynight}", "CreateJPEG={yn}", "Enhance={enhance}", "RGBMode={rgbmode}"}},
};

// One side of a pair: a command on an input, the second on a data set of its own.
struct Case {
    size_t input, command, set;
};

class CommandPairs : public BatchChild {
protected:
    void SetUp() override {
        BatchChild::SetUp();
        const char *keep = std::getenv("GRYVANE_PAIRS_KEEP");
        const std::string in = keep ? std::string(keep) + "/in" : test_root() + "/in";
        for (const char *d : {"/l1b", "/swath", "/grid", "/ease"}) make_dirs(in + d);
        LatticeGranuleOptions l1b;
        l1b.withEmissive = true;
        write_lattice_granule(in + "/l1b", l1b);
        const std::string swath = in + "/swath/MOD04_L2.A2021213.0005.061.2021269031524.hdf";
        const std::string ease = in + "/ease/MOD29E1D_2000_02_24.EXAMPLE.hdf";
        std::filesystem::copy_file(kReal + "MOD04_L2.A2021213.0005.061.2021269031524.hdf", swath,
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(kReal + "MOD29E1D_2000_02_24.EXAMPLE.hdf", ease,
                                   std::filesystem::copy_options::overwrite_existing);
        write_half_fill_tile(in + "/grid/tile.hdf", {"Land", "SNSOID", "60", "60", "0", "3400000", "360000", "3040000",
                                                     "6371007.181", "col_s,row_s"});
        if (HasFatalFailure()) return;

        Input granule = input("l1b", in + "/l1b/MOD021KM.A2003001.1200.005.hdf", in + "/l1b/MOD021KM*.hdf");
        granule.sets = {{"EV_250_Aggr1km_RefSB", {2}, "1"},
                        {"EV_500_Aggr1km_RefSB", {5}, "3"},
                        {"EV_1KM_Emissive", {4}, "2"}};
        granule.rgb = true;
        granule.geometries = {
            "ProjectionTo=LINEAR LatitudeMinTo=41.2 LatitudeMaxTo=42.8 LongitudeMinTo=3.2 LongitudeMaxTo=4.8",
            "ProjectionTo=LINEAR LatitudeMinTo=41.5 LatitudeMaxTo=42.5 LongitudeMinTo=3.5 LongitudeMaxTo=4.5 "
            "WidthTo=90 HeightTo=110",
            "ProjectionTo=UTM LatitudeMinTo=41.5 LatitudeMaxTo=42.5 LongitudeMinTo=3.3 LongitudeMaxTo=4.7",
            "ProjectionTo=LAMBERT CenterLatitudeTo=90 CenterLongitudeTo=0 LatitudeMinTo=41 LatitudeMaxTo=43 "
            "LongitudeMinTo=3 LongitudeMaxTo=5 WidthTo=120 HeightTo=100",
        };
        granule.boxes = {"LatitudeMin=41.5 LatitudeMax=42.5 LongitudeMin=3.5 LongitudeMax=4.5",
                         "LatitudeMin=42 LatitudeMax=42.9 LongitudeMin=3.1 LongitudeMax=3.9"};
        granule.point = "42.1,4.2";

        Input real = input("swath", swath, in + "/swath/MOD04_L2*.hdf");
        real.sets = {{"Latitude", {}, ""},
                     {"Corrected_Optical_Depth_Land", {3}, "2"},
                     {"Solar_Zenith", {}, ""},
                     {"Mean_Reflectance_Land", {10}, "4"},
                     {"Scattering_Angle", {}, ""}};
        real.geometries = {
            "ProjectionTo=LAMBERT CenterLatitudeTo=90 CenterLongitudeTo=0 LatitudeMinTo=70 LatitudeMaxTo=90 "
            "LongitudeMinTo=-180 LongitudeMaxTo=180 WidthTo=120 HeightTo=120",
            "ProjectionTo=LINEAR LatitudeMinTo=72 LatitudeMaxTo=80 LongitudeMinTo=-170 LongitudeMaxTo=-100",
            "ProjectionTo=UTM LatitudeMinTo=72 LatitudeMaxTo=76 LongitudeMinTo=-150 LongitudeMaxTo=-140",
        };
        real.boxes = {"LatitudeMin=75 LatitudeMax=80 LongitudeMin=-160 LongitudeMax=-120",
                      "LatitudeMin=76.5 LatitudeMax=78 LongitudeMin=-100 LongitudeMax=-90"};
        real.point = "76.0,-140.0";

        // 60 x 60 cells of 6 km from 0 m east, 3,400 km north; "col_s" holds fill from column
        // 30 on.
        Input grid = input("grid", in + "/grid/tile.hdf", in + "/grid/tile*.hdf");
        grid.sets = {{"col_s", {}, ""}, {"row_s", {}, ""}};
        grid.geometries = {
            "ProjectionTo=LINEAR LatitudeMinTo=27.5 LatitudeMaxTo=30.4 LongitudeMinTo=0.2 LongitudeMaxTo=3.4 "
            "WidthTo=80 HeightTo=70",
            "ProjectionTo=SINUSOIDAL LatitudeMinTo=28 LatitudeMaxTo=30 LongitudeMinTo=0.5 LongitudeMaxTo=3",
            "ProjectionTo=UTM LatitudeMinTo=28 LatitudeMaxTo=30 LongitudeMinTo=0.5 LongitudeMaxTo=1.5",
        };
        grid.boxes = {"LatitudeMin=28 LatitudeMax=30 LongitudeMin=0.3 LongitudeMax=1.5",
                      "LatitudeMin=28.5 LatitudeMax=29.5 LongitudeMin=2.2 LongitudeMax=3.2"};
        grid.point = "29.0,1.0";

        Input ice = input("ease", ease, in + "/ease/MOD29E1D*.hdf");
        ice.sets = {{"Sea_Ice_by_Reflectance_NP", {}, ""}, {"Ice_Surface_Temperature_NP", {}, ""}};
        ice.geometries = {
            "ProjectionTo=LAMBERT CenterLatitudeTo=90 CenterLongitudeTo=0 LatitudeMinTo=75 LatitudeMaxTo=90 "
            "LongitudeMinTo=-180 LongitudeMaxTo=180 WidthTo=150 HeightTo=150",
            "ProjectionTo=LINEAR LatitudeMinTo=80 LatitudeMaxTo=85 LongitudeMinTo=0 LongitudeMaxTo=40 "
            "WidthTo=200 HeightTo=100",
        };
        ice.boxes = {"LatitudeMin=80 LatitudeMax=85 LongitudeMin=0 LongitudeMax=40",
                     "LatitudeMin=86 LatitudeMax=88 LongitudeMin=-60 LongitudeMax=60"};
        ice.point = "85.0,20.0";

        inputs_ = {granule, real, grid, ice};
        // Every command on every input it serves; on the swath with a 2-D and a 3-D data set.
        for (size_t i = 0; i < inputs_.size(); i++)
            for (size_t c = 0; c < kCommands.size(); c++) {
                if ((kCommands[c].needs & kRgb) && !inputs_[i].rgb) continue;
                cases_.push_back({i, c, 0});
                if (inputs_[i].name == "swath" && (kCommands[c].needs & kSds) &&
                    std::string(kCommands[c].keyword) != "EXPORT_PROJECTION")
                    cases_.push_back({i, c, 1});
            }
    }

    // A slice of the data set as a user may write it: a band within it, every band, or the
    // band with the picture's dimensions named.
    static std::string random_slice(std::mt19937 &rng, const DataSet &set) {
        auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        if (set.bands.empty()) {
            // A 2-D data set has no slice to choose; a line may still carry one.
            const char *forms[] = {"", "", "-1", "1", "1,h,w", "h,w"};
            return forms[pick(6)];
        }
        const int band = 1 + pick(set.bands[0]);
        switch (pick(4)) {
        case 0: return "-1";
        case 1: return std::to_string(band) + ",h,w";
        default: return std::to_string(band);
        }
    }

    static std::string fill(std::mt19937 &rng, std::string text, const Input &in) {
        auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        auto put = [&](const std::string &key, const std::string &value) {
            for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
        };
        const char *scalings[] = {"Y=AX+B", "RADIANCE", "REFLECTANCE", "Y=A(X-B)"};
        const char *daynight[] = {"DayNight=YES", "OnlyDay=YES", "OnlyNight=YES", "DayBoth=YES"};
        const char *modes[] = {"LOG", "LINEARDESERT", "LOGPOLE", "BROWSE", "AUTOCORRELATION"};
        const int lo = pick(50);
        put("{lo}", std::to_string(lo));
        put("{hi}", std::to_string(lo + 1 + pick(3000)));
        put("{scale}", pick(2) ? "1000" : "10");
        put("{scaling}", scalings[pick(4)]);
        put("{w}", std::to_string(40 + pick(120)));
        put("{h}", std::to_string(40 + pick(120)));
        put("{box}", in.boxes[size_t(pick(int(in.boxes.size())))]);
        put("{lut}", pick(2) ? "LOG" : "LINEAR");
        put("{q}", std::to_string(20 + pick(80)));
        put("{compress}", pick(2) ? "JPEG" : "NONE");
        put("{yn}", pick(2) ? "YES" : "NO");
        put("{start}", std::to_string(1 + pick(20)));
        put("{step}", std::to_string(1 + pick(4)));
        put("{daynight}", daynight[pick(4)]);
        put("{filler}", std::to_string(pick(3) - 1));
        put("{word}", "first");
        put("{enhance}", std::to_string(pick(200)));
        put("{rgbmode}", modes[pick(5)]);
        return text;
    }

    // The lines of one side. The second (`rng` null) always writes the same lines.
    std::string lines(const Case &c, std::mt19937 *rng, const std::string &name) const {
        auto pick = [rng](size_t n) { return rng ? size_t(std::uniform_int_distribution<size_t>(0, n - 1)(*rng)) : 0; };
        const Input &in = inputs_[c.input];
        const Command &cmd = kCommands[c.command];
        const DataSet &set = rng ? in.sets[pick(in.sets.size())] : in.sets[c.set];
        const std::string slice = rng ? random_slice(*rng, set) : set.slice;
        std::string b = "SET_INPUT_HDF_FILE " + ((cmd.needs & kList) ? in.pattern : in.file) + "\n";
        if (cmd.needs & kSds) {
            b += "SELECT_SDS SDSName=\"" + set.name + "\"";
            // The first writes its slice here or on its command line.
            if (!slice.empty() && (!rng || (cmd.needs & kNoSlice) || pick(2))) b += " Index=" + slice;
            b += "\n";
        }
        std::string options;
        bool box = false;
        if (rng)
            for (const char *group : cmd.options) {
                if (pick(3) != 0) continue;
                options += " " + fill(*rng, group, in);
                box = box || std::string(group) == "{box}";
            }
        // An image's own box is taken only where the projection gives none.
        const std::string geometry = box && cmd.lineBox ? "ProjectionTo=LINEAR" : in.geometries[pick(in.geometries.size())];
        b += "SET_PROJECTION_TO_GEOMETRY " + geometry + "\n";
        std::string line = std::string(cmd.keyword) + " FileName=" + name + cmd.extension;
        if (cmd.needs & kList) line += " ClearFile=YES";
        // Picture requests stay in force from one mosaic line to the next: the second gives
        // its own.
        if ((cmd.needs & kList) && !rng) line += " CreateJPEG=NO CreateGEOTIFF=NO";
        if (cmd.hdfName) line += " OUTPUTSDSname=\"" + name + "\"";
        if (rng && (cmd.needs & kSds) && !slice.empty() && b.find("Index=") == std::string::npos)
            line += " Index=" + slice;
        if (cmd.needs & kDump) {
            b += "PIXEL_DUMP_SET SDSNAME=\"" + set.name + "\"\n";
            line += " Point=" + in.point;
        }
        line += options;
        return b + line + "\n";
    }

    // The products of `commands` whose names begin with `prefix`, run in an emptied out/
    // (one path for every run: HDF products name it).
    std::map<std::string, std::string> products_of(const std::string &commands, const std::string &prefix,
                                                   const std::string &keepAs, ChildResult *result) {
        const std::string out = work_dir() + "/out/";
        std::filesystem::remove_all(out);
        make_dirs(out);
        write_file(work_dir() + "/run.cmd", "SET_OUTPUT_DIRECTORY " + out + "\n" + commands);
        *result = run({"run.cmd"});
        if (const char *keep = std::getenv("GRYVANE_PAIRS_KEEP")) {
            const std::string to = std::string(keep) + "/" + keepAs;
            std::filesystem::remove_all(to);
            make_dirs(to);
            std::filesystem::copy(out, to + "/out", std::filesystem::copy_options::recursive);
            std::filesystem::copy_file(work_dir() + "/run.cmd", to + "/run.cmd");
            write_file(to + "/stdout", result->out);
        }
        std::map<std::string, std::string> products;
        for (const auto &entry : directory_contents(out))
            if (entry.first.compare(0, prefix.size(), prefix) == 0)
                products[entry.first] = product_contents(out + entry.first);
        return products;
    }

    // Empty when the second's products after the first are those it makes alone.
    std::string check_pair(size_t number) {
        const size_t n = cases_.size();
        const Case &first = cases_[number / n % n], &second = cases_[number % n];
        std::mt19937 rng(unsigned(number) * 2654435761u + 17);
        const std::string a = lines(first, &rng, "first"), b = lines(second, nullptr, "second");
        auto it = alone_.find(number % n);
        if (it == alone_.end()) {
            ChildResult r;
            Alone alone;
            alone.products = products_of(b, "second", std::to_string(number % n) + "_alone", &r);
            alone.status = r.exitStatus;
            alone.out = r.out;
            it = alone_.emplace(number % n, alone).first;
        }
        const Alone &alone = it->second;
        ChildResult r;
        const std::map<std::string, std::string> together = products_of(a + b, "second", std::to_string(number), &r);
        std::string failures;
        if (r.termSignal != 0 || r.timedOut) failures += "  the pair's run did not end by itself\n";
        if (alone.products.empty()) failures += "  the second makes nothing alone:\n" + alone.out;
        for (const auto &entry : alone.products) {
            auto found = together.find(entry.first);
            if (found == together.end()) failures += "  " + entry.first + ": made alone only\n";
            else if (found->second != entry.second) failures += "  " + entry.first + ": differs\n";
        }
        for (const auto &entry : together)
            if (!alone.products.count(entry.first)) failures += "  " + entry.first + ": made after the first only\n";
        if (failures.empty()) return "";
        return "pair " + std::to_string(number) + " (" + kCommands[first.command].keyword + " on " +
               inputs_[first.input].name + ", then " + kCommands[second.command].keyword + " on " +
               inputs_[second.input].name + "):\n" + failures + "command file:\n" + a + b + "output:\n" + r.out;
    }

    struct Alone {
        std::map<std::string, std::string> products;
        int status = 0;
        std::string out;
    };
    std::vector<Input> inputs_;
    std::vector<Case> cases_;
    std::map<size_t, Alone> alone_;
};

TEST_F(CommandPairs, TheSecondCommandMakesWhatItMakesAlone) {
    const size_t all = cases_.size() * cases_.size();
    std::vector<size_t> pairs;
    // A sample spread over every first and every second.
    for (size_t p = 0; p < all; p += size_t(61 * sanitized_sample_step())) pairs.push_back(p);
    if (const char *range = std::getenv("GRYVANE_PAIRS")) {
        size_t first = 0, count = 0;
        ASSERT_EQ(std::sscanf(range, "%zu:%zu", &first, &count), 2) << "GRYVANE_PAIRS=first:count";
        pairs.clear();
        for (size_t p = first; p < first + count && p < all; p++) pairs.push_back(p);
    }
    int failed = 0;
    for (size_t p : pairs) {
        const std::string failure = check_pair(p);
        if (failure.empty()) continue;
        ++failed;
        ADD_FAILURE() << failure;
    }
    std::printf("command pairs: %zu of %zu pairs, %d failed\n", pairs.size(), all, failed);
}

}  // namespace
