// Settings live as long as the table of lives says: what a product line writes serves its
// product only, a slice serves only a data set that has it, a new input starts without the
// last input's choices; and a product starts only when the memory it needs is there.
#include "batch_fixture.h"
#include "product_contents.h"
#include "support/modis_fixtures.h"

#include <hdf/mfhdf.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace gryvane_test;

namespace {

const std::string kRealSwath =
    GRYVANE_SOURCE_DIR "/tests/data/real/MOD04_L2.A2021213.0005.061.2021269031524.hdf";

class SettingLives : public BatchChild {
protected:
    // Runs `commands` into an emptied out/ (the same path on every run: HDF products name
    // it) and gives the bytes of `product` ("" when there is none).
    std::string product_of(const std::string &commands, const std::string &product, ChildResult *result = nullptr) {
        const std::string out = work_dir() + "/out/";
        std::filesystem::remove_all(out);
        make_dirs(out);
        write_file(work_dir() + "/run.cmd", "SET_OUTPUT_DIRECTORY " + out + "\n" + commands);
        const ChildResult r = run({"run.cmd"});
        EXPECT_EQ(r.termSignal, 0) << commands << r.out;
        if (result) *result = r;
        return product_contents(out + product);
    }
    // The names of out/ that begin with `prefix`.
    std::vector<std::string> outputs(const std::string &prefix) const {
        std::vector<std::string> names;
        for (const auto &f : directory_contents(work_dir() + "/out"))
            if (f.first.compare(0, prefix.size(), prefix) == 0) names.push_back(f.first);
        return names;
    }
};

// A slice chosen for one data set is never applied to the next one: the real swath's
// latitudes (a 2-D data set, read whole) after a slice of a 3-D data set, of the level-1B
// granule or on the export line itself, CLEAR_DATA between or not, are those exported
// alone, every cell a latitude of the swath (x 1000).
TEST_F(SettingLives, ADataSetIsReadOnlyThroughASliceItHas) {
    make_dirs(work_dir() + "/in");
    const LatticeGranule g = write_lattice_granule(work_dir() + "/in");
    const std::string swath = "SET_INPUT_HDF_FILE " + kRealSwath + "\n";
    const std::string lambert = "SET_PROJECTION_TO_GEOMETRY ProjectionTo=LAMBERT CenterLatitudeTo=90 "
                                "CenterLongitudeTo=0 LatitudeMinTo=70 LatitudeMaxTo=90 LongitudeMinTo=-180 "
                                "LongitudeMaxTo=180 WidthTo=120 HeightTo=120\n";
    const struct {
        const char *name, *set;
        std::string before, line;
    } cases[] = {
        {"3-D slice", "Latitude", swath + "SELECT_SDS SDSName=\"Corrected_Optical_Depth_Land\" Index=2,h,w\n", ""},
        {"3-D slice, CLEAR_DATA", "Latitude",
         swath + "SELECT_SDS SDSName=\"Corrected_Optical_Depth_Land\" Index=2,h,w\nCLEAR_DATA\n", ""},
        {"level-1B slice", "Latitude",
         "SET_INPUT_HDF_FILE " + g.oneKm + "\nSELECT_SDS SDSName=\"EV_250_Aggr1km_RefSB\" Index=1,h,w\n", ""},
        {"level-1B export", "Solar_Zenith",
         "SET_INPUT_HDF_FILE " + g.oneKm + "\nSELECT_SDS SDSName=\"EV_500_Aggr1km_RefSB\"\n"
         "SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=41.2 LatitudeMaxTo=42.8 LongitudeMinTo=3.2 "
         "LongitudeMaxTo=4.8\nEXPORT_MODIS_GEOTIFF_SDS FileName=band.tif Index=4\nCLEAR_DATA\n",
         ""},
        {"slice on the line", "Scattering_Angle", "", " Index=3,h,w"},
    };
    for (const auto &c : cases) {
        const std::string lines = swath + "SELECT_SDS SDSName=\"" + c.set + "\"\n" + lambert +
                                  "EXPORT_MODIS_GEOTIFF_SDS FileName=v.tif IntScale=1000" + c.line + "\n";
        ChildResult r;
        const std::string alone = product_of(swath + "SELECT_SDS SDSName=\"" + c.set + "\"\n" + lambert +
                                                 "EXPORT_MODIS_GEOTIFF_SDS FileName=v.tif IntScale=1000\n",
                                             "v.tif", &r);
        ASSERT_GT(alone.size(), 1000u) << c.name << r.out;
        const std::string after = product_of(c.before + lines, "v.tif", &r);
        EXPECT_EQ(r.exitStatus, 0) << c.name << "\n" << r.out;
        EXPECT_TRUE(after == alone) << c.name;
    }
    // The swath's own latitudes, read by gdal, as a reference for what alone writes.
    product_of(swath + "SELECT_SDS SDSName=\"Latitude\"\n" + lambert +
                   "EXPORT_MODIS_GEOTIFF_SDS FileName=v.tif IntScale=1000\n",
               "v.tif");
    ChildOptions o;
    o.args = {"-stats", work_dir() + "/out/v.tif"};
    const std::string info = run_child("/usr/bin/gdalinfo", o).out;
    double low = 0, high = 0;
    const size_t at = info.find("STATISTICS_MINIMUM=");
    ASSERT_NE(at, std::string::npos) << info;
    std::sscanf(info.c_str() + at, "STATISTICS_MINIMUM=%lf", &low);
    std::sscanf(info.c_str() + info.find("STATISTICS_MAXIMUM="), "STATISTICS_MAXIMUM=%lf", &high);
    EXPECT_GE(low, 69000) << info;
    EXPECT_LE(high, 90000) << info;
}

// A slice beyond the layers of the data set it is applied to (written on the line, or kept
// from a line about a data set of more layers) is refused naming the line, status 1, and
// nothing is written.
TEST_F(SettingLives, ASliceBeyondTheDataSetsLayersIsRefusedWithItsLine) {
    make_dirs(work_dir() + "/in");
    const LatticeGranule g = write_lattice_granule(work_dir() + "/in");
    const std::string head = "SET_INPUT_HDF_FILE " + g.oneKm + "\n";
    const std::string linear = "SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=41.2 LatitudeMaxTo=42.8 "
                               "LongitudeMinTo=3.2 LongitudeMaxTo=4.8\n";
    const struct {
        std::string lines;
        const char *command, *slice, *said;
        int line;
    } cases[] = {
        {head + "SELECT_SDS SDSName=\"EV_250_Aggr1km_RefSB\"\n" + linear +
             "EXPORT_MODIS_GEOTIFF_SDS FileName=v.tif Index=3\n",
         "EXPORT_MODIS_GEOTIFF_SDS", "3", "SDS Index error 3 > 2: the slice Index=3 reaches beyond the 2 layers of "
                                          "dimension 0 of EV_250_Aggr1km_RefSB!!\n",
         5},
        {head + "SELECT_SDS SDSName=\"EV_500_Aggr1km_RefSB\" Index=4,h,w\nSELECT_SDS SDSName=\"EV_250_Aggr1km_RefSB\"\n" +
             linear + "EXPORT_MODIS_RAW_SDS FileName=raw\n",
         "EXPORT_MODIS_RAW_SDS", "4,height,width",
         "SDS Index error 4 > 2: the slice Index=4,height,width reaches beyond the 2 layers of dimension 0 of "
         "EV_250_Aggr1km_RefSB!!\n",
         6},
    };
    for (const auto &c : cases) {
        ChildResult r;
        product_of(c.lines, "v.tif", &r);
        EXPECT_EQ(r.exitStatus, 1) << c.lines << r.out;
        EXPECT_NE(r.out.find("Line " + std::to_string(c.line) + ": " + c.command + ": " + c.said), std::string::npos)
            << r.out;
        EXPECT_TRUE(directory_contents(work_dir() + "/out").empty()) << c.lines;
    }
}

// On a grid tile whose data set holds only fill in a box, the box is refused ("no valid
// data", status 1, nothing written) after a level-1B export as it is alone: the slice of
// the granule's bands no longer makes the tile's data set look unjudgeable.
TEST_F(SettingLives, AFillOnlyGridBoxIsRefusedAfterALevel1BExport) {
    make_dirs(work_dir() + "/in");
    const LatticeGranule g = write_lattice_granule(work_dir() + "/in");
    const std::string tile = test_root() + "/tile.hdf";
    write_half_fill_tile(tile, {"Land", "SNSOID", "60", "60", "0", "3400000", "360000", "3040000", "6371007.181", "col_s"});
    if (HasFatalFailure()) return;
    const std::string granule = "SET_INPUT_HDF_FILE " + g.oneKm + "\nSELECT_SDS SDSName=\"EV_250_Aggr1km_RefSB\"\n"
                                "SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=41.2 LatitudeMaxTo=42.8 "
                                "LongitudeMinTo=3.2 LongitudeMaxTo=4.8\n";
    const std::string grid = "SET_INPUT_HDF_FILE " + tile + "\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR\n"
                             "SELECT_SDS SDSName=\"col_s\"\n";
    const std::string fillOnly = " LatitudeMin=28.5 LatitudeMax=29.5 LongitudeMin=2.2 LongitudeMax=3.2";
    for (const char *before : {"", "EXPORT_MODIS_RAW_SDS FileName=band Index=1,h,w\n",
                               "EXPORT_MODIS_GEOTIFF_SDS FileName=band.tif Index=1,h,w\n"})
        for (const char *command : {"EXPORT_MODIS_GEOTIFF_SDS FileName=v.tif", "EXPORT_MODIS_RAW_SDS FileName=v",
                                    "EXPORT_MODIS_PROJECTED_SDS FileName=v"}) {
            ChildResult r;
            product_of((before[0] ? granule + before : "") + grid + command + fillOnly + "\n", "v", &r);
            EXPECT_EQ(r.exitStatus, 1) << before << command << "\n" << r.out;
            EXPECT_NE(r.out.find("no valid data in " + tile + "\n"), std::string::npos) << before << command << r.out;
            for (const auto &f : directory_contents(work_dir() + "/out"))
                EXPECT_EQ(f.first.compare(0, 4, "band"), 0) << before << command << " wrote " << f.first;
        }
}

// What a product command's line writes serves that product only; the file's settings come
// back after it: an RGB picture's stretch and window type, a mosaic's picture requests,
// day/night choice and stretch, an image's range, an export's box, for the next product as
// it is alone.
TEST_F(SettingLives, AProductLinesOptionsServeItsProductOnly) {
    make_dirs(work_dir() + "/in");
    write_day_and_night_granules(work_dir() + "/in");
    make_dirs(work_dir() + "/l1b");
    LatticeGranuleOptions emissive;
    emissive.withEmissive = true;
    const LatticeGranule thermal = write_lattice_granule(work_dir() + "/l1b", emissive);
    const std::string list = "SET_INPUT_HDF_FILE " + work_dir() + "/in/MOD021KM*.hdf\n";
    const std::string one = "SET_INPUT_HDF_FILE " + work_dir() + "/in/MOD021KM.A2003001.1200.005.hdf\n";
    const std::string box = "SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=41 LatitudeMaxTo=44 "
                            "LongitudeMinTo=3 LongitudeMaxTo=5\n";
    const std::string band = "SELECT_SDS SDSName=\"EV_250_Aggr1km_RefSB\" Index=1\n";
    const std::string swath = "SET_INPUT_HDF_FILE " + kRealSwath + "\nSELECT_SDS SDSName=\"Latitude\"\n";
    const std::string polar = "SET_PROJECTION_TO_GEOMETRY ProjectionTo=LAMBERT CenterLatitudeTo=90 CenterLongitudeTo=0 "
                              "LatitudeMinTo=70 LatitudeMaxTo=90 LongitudeMinTo=-180 LongitudeMaxTo=180 WidthTo=120 "
                              "HeightTo=120\n";
    const struct {
        const char *name;
        std::string setting, first, second;
        const char *product;
    } cases[] = {
        // An RGB picture's stretch mode and ranges are its own.
        {"an RGB picture's stretch", "",
         one + box + "CREATE_MODIS_JPEG_IMAGE FileName=first.jpg RGBMode=LOGPOLE minR=7 maxR=2799\n",
         one + box + "CREATE_MODIS_JPEG_IMAGE FileName=second.jpg\n", "second.jpg"},
        {"a browse picture, then a GeoTIFF", "", one + box + "CREATE_MODIS_HDF_IMAGE FileName=first.hdf RGBMode=BROWSE\n",
         one + box + "CREATE_MODIS_GEOTIFF_IMAGE FileName=second.tif\n", "second.tif"},
        // So is its window type: a data-set mosaic without a day/night key keeps the swath's
        // mixed granule.
        {"an RGB picture, then a data-set mosaic", "", one + box + "CREATE_MODIS_JPEG_IMAGE FileName=first.jpg\n",
         swath + polar + "CREATE_MODIS_SDS_MOSAIC FileName=second ClearFile=YES\n", "second"},
        // A data set chosen on the swath, which the level-1B granule has too at another size,
        // does not size the geolocation of the granule's composite.
        {"a swath's data set, then an RGB mosaic", "",
         swath + "SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=72 LatitudeMaxTo=80 "
                 "LongitudeMinTo=-170 LongitudeMaxTo=-100\nEXPORT_MODIS_GEOTIFF_SDS FileName=first.tif\n",
         "SET_INPUT_HDF_FILE " + thermal.oneKm + "\n" + box + "CREATE_MODIS_RGB_MOSAIC FileName=second ClearFile=YES\n",
         "second.R"},
        {"mosaic day/night", "",
         list + box + "CREATE_MODIS_RGB_MOSAIC FileName=first ClearFile=YES OnlyNight=YES\n",
         list + box + "CREATE_MODIS_RGB_MOSAIC FileName=second ClearFile=YES\n", "second.R"},
        // The mosaic line's DayNight= is its own: the file's OnlyDay= comes back.
        {"a setting outlives a product line", "SET_MISC_OPTIONS OnlyDay=YES\n",
         list + band + box + "CREATE_MODIS_SDS_MOSAIC FileName=first ClearFile=YES DayNight=YES\n",
         list + band + box + "CREATE_MODIS_SDS_MOSAIC FileName=second ClearFile=YES\n", "second_1"},
        {"an image's range", "", one + band + box + "CREATE_MODIS_SDS_GEOTIFF_IMAGE FileName=first.tif Min=10 Max=300\n",
         one + band + box + "CREATE_MODIS_SDS_GEOTIFF_IMAGE FileName=second.tif\n", "second.tif"},
        {"the range of SET_COLOR_SCALE_NAME stays", "SET_COLOR_SCALE_NAME Min=1000 Max=2000 Rainbow2\n",
         one + band + box + "CREATE_MODIS_SDS_GEOTIFF_IMAGE FileName=first.tif Min=10 Max=300\n",
         one + band + box + "CREATE_MODIS_SDS_GEOTIFF_IMAGE FileName=second.tif\n", "second.tif"},
        {"an export's box", "",
         one + band + "EXPORT_MODIS_RAW_SDS FileName=first LatitudeMin=42 LatitudeMax=42.5 LongitudeMin=3.5 "
                      "LongitudeMax=4\n",
         one + band + "EXPORT_RAW_SDS FileName=second\n", "second_1_200X200.met"},
    };
    for (const auto &c : cases) {
        ChildResult r;
        const std::string alone = product_of(c.setting + c.second, c.product, &r);
        ASSERT_FALSE(alone.empty()) << c.name << "\n" << r.out;
        const std::vector<std::string> made = outputs("second");
        const std::string after = product_of(c.setting + c.first + c.second, c.product, &r);
        EXPECT_EQ(r.exitStatus, 0) << c.name << "\n" << r.out;
        EXPECT_TRUE(after == alone) << c.name;
        // No picture the first line asked for is made for the second.
        EXPECT_EQ(outputs("second"), made) << c.name;
    }
}

// Bytes of memory the machine has available, from /proc/meminfo; 0 when unknown.
double memory_available() {
    FILE *f = std::fopen("/proc/meminfo", "r");
    if (!f) return 0;
    char line[256];
    double kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "MemAvailable: %lf kB", &kb) == 1) break;
    std::fclose(f);
    return kb * 1024;
}

// A product starts only when the memory it needs is there: a size under the pixel cap that
// needs more than the machine has available (or than the run's address space leaves) is
// refused at its line, the size and both amounts named, status 1, at once, nothing
// written; a size that fits is made.
TEST_F(SettingLives, AProductStartsOnlyWithTheMemoryItNeeds) {
    make_dirs(work_dir() + "/in");
    const LatticeGranule g = write_lattice_granule(work_dir() + "/in");
    make_dirs(work_dir() + "/tmp");
    const std::string head = "SET_TMP_DIRECTORY " + work_dir() + "/tmp\nSET_INPUT_HDF_FILE " + g.oneKm +
                             "\nSELECT_SDS SDSName=\"EV_250_Aggr1km_RefSB\" Index=1\n";
    const std::string box = "ProjectionTo=LINEAR LatitudeMinTo=41.2 LatitudeMaxTo=42.8 LongitudeMinTo=3.2 "
                            "LongitudeMaxTo=4.8";
    struct Limit {
        std::string shell;  // the run's address-space bound, "" for none
        long side;          // a square of this side needs more than is there
    };
    std::vector<Limit> limits;
    // 1.5 times what the machine has, within the pixel cap.
    const long side = long(std::ceil(std::sqrt(memory_available() * 1.5 / 16)));
    if (side > 0 && double(side) * side < 2147483647.0) limits.push_back({"", side});
#ifndef __SANITIZE_ADDRESS__
    // The sanitizer's shadow memory needs an unbounded address space.
    limits.push_back({"ulimit -v 1048576; ", 10000});
#endif
    ASSERT_FALSE(limits.empty());
    for (const Limit &l : limits) {
        const std::string n = std::to_string(l.side);
        const struct {
            std::string projection, line;
            const char *command;
        } cases[] = {
            {box, "CREATE_MODIS_JPEG_IMAGE FileName=big.jpg Width=" + n + " Height=" + n, "CREATE_MODIS_JPEG_IMAGE"},
            {box + " WidthTo=" + n + " HeightTo=" + n, "CREATE_MODIS_RGB_MOSAIC FileName=big ClearFile=YES",
             "CREATE_MODIS_RGB_MOSAIC"},
            {box, "EXPORT_MODIS_GEOTIFF_SDS FileName=big.tif Width=" + n + " Height=" + n, "EXPORT_MODIS_GEOTIFF_SDS"},
            {box, "EXPORT_MODIS_PROJECTED_SDS FileName=big Width=" + n + " Height=" + n,
             "EXPORT_MODIS_PROJECTED_SDS"},
        };
        for (const auto &c : cases) {
            const std::string what = l.shell + c.line;
            write_file(work_dir() + "/run.cmd", "SET_OUTPUT_DIRECTORY " + work_dir() + "/out/\n" + head +
                                                    "SET_PROJECTION_TO_GEOMETRY " + c.projection + "\n" + c.line +
                                                    "\n");
            std::filesystem::remove_all(work_dir() + "/out");
            make_dirs(work_dir() + "/out");
            ChildOptions o;
            o.args = {"-c", l.shell + "exec \"$0\" run.cmd", gryvane_exe()};
            o.unsetEnv = {"DISPLAY"};
            o.timeoutSeconds = 20;
            const ChildResult r = run_child("/bin/sh", o);
            EXPECT_FALSE(r.timedOut) << what;
            EXPECT_EQ(r.exitStatus, 1) << what << "\n" << r.out << r.err;
            EXPECT_NE(r.out.find("Line 6: " + std::string(c.command) + ": an output of " + n + " x " + n +
                                 " pixels needs about "),
                      std::string::npos)
                << what << "\n" << r.out;
            EXPECT_NE(r.out.find(" of memory, more than the "), std::string::npos) << r.out;
            EXPECT_TRUE(outputs("big").empty()) << what;
            EXPECT_TRUE(directory_contents(work_dir() + "/tmp").empty()) << what;
        }
    }
#ifndef __SANITIZE_ADDRESS__
    // Within the bound, a size that fits is made.
    write_file(work_dir() + "/run.cmd", "SET_OUTPUT_DIRECTORY " + work_dir() + "/out/\n" + head +
                                            "SET_PROJECTION_TO_GEOMETRY " + box +
                                            "\nCREATE_MODIS_JPEG_IMAGE FileName=fits.jpg Width=2000 Height=2000\n");
    ChildOptions o;
    o.args = {"-c", "ulimit -v 1048576; exec \"$0\" run.cmd", gryvane_exe()};
    o.unsetEnv = {"DISPLAY"};
    const ChildResult r = run_child("/bin/sh", o);
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_FALSE(outputs("fits.jpg").empty());
#endif
}

}  // namespace
