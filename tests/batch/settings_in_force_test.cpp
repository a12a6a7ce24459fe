// A command's product depends only on the settings in force: nothing of an earlier input,
// nor of a later line, changes it. And a line the program cannot do as asked (a pattern
// that lists no file, a size beyond the cap) is named with its line and ends the run with
// status 1.
#include "batch_fixture.h"
#include "product_contents.h"
#include "support/modis_fixtures.h"
#include "support/orbit_granules.h"

#include <tiffio.h>

#include <cmath>
#include <string>
#include <vector>

using namespace gryvane_test;

namespace {

const std::string kRealSwath =
    GRYVANE_SOURCE_DIR "/tests/data/real/MOD04_L2.A2021213.0005.061.2021269031524.hdf";

class SettingsInForce : public BatchChild {
protected:
    // Runs `commands` into an emptied output directory out/ (the same path on every run:
    // HDF products name it); gives the bytes of `product`.
    std::string product_of(const std::string &name, const std::string &commands,
                           const std::string &product, ChildResult *result = nullptr) {
        const std::string out = work_dir() + "/out/";
        EXPECT_EQ(system(("rm -rf " + out).c_str()), 0);
        make_dirs(out);
        write_file(work_dir() + "/run.cmd", "SET_OUTPUT_DIRECTORY " + out + "\n" + commands);
        const ChildResult r = run({"run.cmd"});
        if (result) *result = r;
        EXPECT_EQ(r.termSignal, 0) << name << "\n" << r.out;
        return product_contents(out + product);
    }
    std::string out(const std::string &file) const { return work_dir() + "/out/" + file; }
};

// The real polar swath's latitudes on a LINEAR box, as values.
const std::string kSwathLatitudes =
    "SET_INPUT_HDF_FILE " + kRealSwath + "\nSELECT_SDS SDSName=\"Latitude\"\n"
    "SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=72 LatitudeMaxTo=80 "
    "LongitudeMinTo=-170 LongitudeMaxTo=-100\n"
    "EXPORT_MODIS_GEOTIFF_SDS FileName=lat.tif IntScale=1000\n";

const std::string kRealIce = GRYVANE_SOURCE_DIR "/tests/data/real/MOD29E1D_2000_02_24.EXAMPLE.hdf";

// Nothing of an earlier input outlives the next SET_INPUT_HDF_FILE: the slice chosen in a
// grid's data set no longer lays out the next granule's bands (its composite landed half a
// degree north, read as 200 x 2), and a level-1B granule leaves the real swath's values as
// they are alone.
TEST_F(SettingsInForce, AnEarlierInputLeavesTheNextInputsProductsAsTheyAreAlone) {
    make_dirs(work_dir() + "/in");
    const LatticeGranule g = write_lattice_granule(work_dir() + "/in");
    const std::string ice = "SET_INPUT_HDF_FILE " + kRealIce + "\nSELECT_SDS SDSName=\"Sea_Ice_by_Reflectance_NP\"\n"
                            "SET_PROJECTION_TO_GEOMETRY ProjectionTo=LAMBERT CenterLatitudeTo=90 "
                            "CenterLongitudeTo=0 LatitudeMinTo=75 LatitudeMaxTo=90 LongitudeMinTo=-180 "
                            "LongitudeMaxTo=180 WidthTo=150 HeightTo=150\n";
    const std::string composite = "SET_INPUT_HDF_FILE " + g.oneKm + "\nSELECT_SDS SDSName=\"EV_500_Aggr1km_RefSB\"\n"
                                  "SET_PROJECTION_TO_GEOMETRY ProjectionTo=LAMBERT CenterLatitudeTo=90 "
                                  "CenterLongitudeTo=0 LatitudeMinTo=40 LatitudeMaxTo=45 LongitudeMinTo=2 "
                                  "LongitudeMaxTo=6 WidthTo=150 HeightTo=150\n";
    // Tile, night granule and the data set of both as they are written for the cases below.
    make_dirs(work_dir() + "/tile");
    write_coarse_reflectance_grid(work_dir() + "/tile/coarse.hdf");
    LatticeGranuleOptions dark;
    dark.name = "A2003001.1205.005";
    dark.dayNight = "Night";
    dark.lat0 = 43.49f;
    const LatticeGranule night = write_lattice_granule(work_dir() + "/in", dark);
    const std::string tile = "SET_INPUT_HDF_FILE " + work_dir() + "/tile/coarse*.hdf\n"
                             "SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=40 LatitudeMaxTo=42 "
                             "LongitudeMinTo=10 LongitudeMaxTo=12.5 WidthTo=60 HeightTo=40\n";
    const std::string band = "SET_INPUT_HDF_FILE " + night.oneKm + "\nSELECT_SDS SDSName=\"EV_250_Aggr1km_RefSB\"\n"
                             "SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=41.2 LatitudeMaxTo=42.8 "
                             "LongitudeMinTo=3.2 LongitudeMaxTo=4.8\n";
    const std::string wide = "SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=40.5 LatitudeMaxTo=44.5 "
                             "LongitudeMinTo=2.5 LongitudeMaxTo=5.5 WidthTo=160 HeightTo=200\n";
    const struct {
        const char *name;
        std::string before, lines, product;
    } cases[] = {
        {"raw grid export, then a composite", ice + "EXPORT_MODIS_RAW_SDS FileName=ice Index=-1\n",
         composite + "CREATE_MODIS_JPEG_IMAGE FileName=rgb.jpg\n", "rgb.jpg"},
        {"projected grid export, then a composite mosaic", ice + "EXPORT_MODIS_PROJECTED_SDS FileName=ice Index=-1\n",
         composite + "CREATE_MODIS_RGB_MOSAIC FileName=mos ClearFile=YES\n", "mos.R"},
        {"level-1B export refused, then the swath's values",
         "SET_INPUT_HDF_FILE " + g.oneKm + "\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=60 "
         "LatitudeMaxTo=61 LongitudeMinTo=3 LongitudeMaxTo=4\nSELECT_SDS SDSName=\"EV_250_Aggr1km_RefSB\"\n"
         "EXPORT_MODIS_GEOTIFF_SDS FileName=band.tif Index=0\n",
         kSwathLatitudes, "lat.tif"},
        {"level-1B export and composite, then the swath's values",
         "SET_INPUT_HDF_FILE " + g.oneKm + "\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=41.2 "
         "LatitudeMaxTo=42.5 LongitudeMinTo=3.2 LongitudeMaxTo=4.5\nSELECT_SDS SDSName=\"EV_250_Aggr1km_RefSB\"\n"
         "EXPORT_MODIS_GEOTIFF_SDS FileName=band.tif Index=0\nCREATE_MODIS_JPEG_IMAGE FileName=rgb.jpg\n",
         kSwathLatitudes, "lat.tif"},

        // A file without a day/night flag no longer takes the flag of the file before.
        {"night granule, then a tile kept by day", band + "CREATE_MODIS_SDS_JPEG_IMAGE FileName=x.jpg Index=0\n",
         tile + "CREATE_MODIS_RGB_MOSAIC FileName=tile ClearFile=YES OnlyDay=YES\n", "tile.R"},
        // An image without Min= and Max= is stretched over its own values.
        {"grid image, then a granule image", ice + "CREATE_MODIS_SDS_JPEG_IMAGE FileName=ice.jpg Index=-1\n",
         band + "CREATE_MODIS_SDS_GEOTIFF_IMAGE FileName=b.tif Index=0\n", "b.tif"},
        // A mosaic picture is written at quality 96 whatever an image line asked before.
        {"image at quality 20, then a mosaic picture", band + "CREATE_MODIS_SDS_JPEG_IMAGE FileName=x.jpg Index=0 Quality=20\n",
         band + "CREATE_MODIS_SDS_MOSAIC FileName=mos ClearFile=YES Index=0 DayNight=YES CreateJPEG=YES\n", "mos_0.jpg"},
        // A mosaic's picture outlines its own granules, not those another mosaic added.
        {"a data-set mosaic with outlines, then a composite mosaic's picture",
         "SET_MISC_OPTIONS AddGranuleBorder=YES Color=RED\nSET_INPUT_HDF_FILE " + g.oneKm + "\n" + wide +
             "CREATE_MODIS_SDS_MOSAIC FileName=other ClearFile=YES SDSName=\"EV_250_Aggr1km_RefSB\" Index=0\n",
         "SET_MISC_OPTIONS AddGranuleBorder=YES Color=RED\nSET_INPUT_HDF_FILE " + night.oneKm + "\n" + wide +
             "CREATE_MODIS_RGB_MOSAIC FileName=mine ClearFile=YES DayNight=YES CreateGEOTIFF=YES\n",
         "mine.tif"},
        // The same file named again: its dumps count their boxes from 1 again.
        {"a dump, then the same file named again", band + "PIXEL_DUMP_SET SDSNAME=\"EV_250_Aggr1km_RefSB\"\n"
                                                   "PIXEL_DUMP FileName=first.txt Point=42.1,4.2\n",
         band + "PIXEL_DUMP_SET SDSNAME=\"EV_250_Aggr1km_RefSB\"\nPIXEL_DUMP FileName=second.txt Point=42.1,4.2\n",
         "second.txt"},
    };
    for (const auto &c : cases) {
        const std::string alone = product_of("alone", c.lines, c.product);
        ASSERT_GT(alone.size(), 100u) << c.name;
        EXPECT_TRUE(product_of("after", c.before + c.lines, c.product) == alone) << c.name;
    }
}

// Width and height of a TIFF file; 0 x 0 when it cannot be read.
std::pair<int, int> tiff_size(const std::string &path) {
    uint32_t w = 0, h = 0;
    if (TIFF *t = TIFFOpen(path.c_str(), "r")) {
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
        TIFFClose(t);
    }
    return {int(w), int(h)};
}

// A pattern that lists no file leaves the commands after it without input: the line is
// named, the products of the other inputs are still written, and the run fails.
TEST_F(SettingsInForce, APatternThatListsNoFileFailsTheRunNamingItsLine) {
    make_dirs(work_dir() + "/none");
    write_file(work_dir() + "/none/notes.txt", "x");
    const struct {
        std::string pattern, listed;
    } cases[] = {
        {work_dir() + "/none/MOD04*.hdf", work_dir() + "/none/"},
        {work_dir() + "/missing/*.hdf", work_dir() + "/missing/"},
    };
    for (const auto &c : cases) {
        ChildResult r;
        const std::string lat = product_of(
            "pattern", "SET_INPUT_HDF_FILE " + c.pattern + "\n"
                       "SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=72 LatitudeMaxTo=80 "
                       "LongitudeMinTo=-170 LongitudeMaxTo=-100\n"
                       "CREATE_MODIS_SDS_MOSAIC FileName=mos ClearFile=YES SDSName=\"Latitude\"\n" +
                       kSwathLatitudes,
            "lat.tif", &r);
        EXPECT_EQ(r.exitStatus, 1) << c.pattern << "\n" << r.out;
        const std::string name = c.pattern.substr(c.pattern.rfind('/') + 1);
        EXPECT_NE(r.out.find("Line 2: SET_INPUT_HDF_FILE: the pattern \"" + name + "\" matches no file in " +
                             c.listed + "!!\n"),
                  std::string::npos)
            << r.out;
        EXPECT_FALSE(file_exists(out("mos")));
        EXPECT_GT(lat.size(), 1000u) << "the later input's product is written";
    }
}

// A size given half on the projection line gets its other side from the box's shape once,
// by the output-size rule (the other side scaled by the box's ideal size, truncated), and
// every command of that projection makes that one grid.
TEST_F(SettingsInForce, AHalfGivenSizeGivesOneGridToEveryCommand) {
    make_dirs(work_dir() + "/in");
    const LatticeGranule g = write_lattice_granule(work_dir() + "/in");
    // The ideal size of the box at 1 km, the columns narrowed by the cosine of its middle.
    const double pixel = 0.00899321, latMin = 41.2, latMax = 42.8, lonMin = 3.2, lonMax = 4.6;
    const int idealW = int((lonMax - lonMin) / (pixel * std::cos((latMin + latMax) / 2 * M_PI / 180)) + 0.5);
    const int idealH = int((latMax - latMin) / pixel + 0.5);
    const struct {
        const char *size;
        int width, height;
    } cases[] = {
        {"WidthTo=300", 300, int(300.0 * idealH / idealW)},
        {"HeightTo=150", int(150.0 * idealW / idealH), 150},
    };
    for (const auto &c : cases) {
        ChildResult r;
        product_of("half",
                   "SET_INPUT_HDF_FILE " + g.oneKm + "\nSELECT_SDS SDSName=\"EV_250_Aggr1km_RefSB\"\n"
                   "SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=41.2 LatitudeMaxTo=42.8 "
                   "LongitudeMinTo=3.2 LongitudeMaxTo=4.6 " + c.size + "\n"
                   "EXPORT_MODIS_GEOTIFF_SDS FileName=values.tif Index=0\n"
                   "CREATE_MODIS_SDS_GEOTIFF_IMAGE FileName=picture.tif Index=0\n"
                   "EXPORT_MODIS_PROJECTED_SDS FileName=projected Index=0\n"
                   "CREATE_MODIS_SDS_MOSAIC FileName=mos ClearFile=YES Index=0 CreateGEOTIFF=YES\n",
                   "values.tif", &r);
        EXPECT_EQ(r.exitStatus, 0) << c.size << "\n" << r.out;
        const std::string dir = out("");
        const std::pair<int, int> want{c.width, c.height};
        EXPECT_EQ(tiff_size(dir + "values.tif"), want) << c.size;
        EXPECT_EQ(tiff_size(dir + "picture.tif"), want) << c.size;
        EXPECT_EQ(tiff_size(dir + "mos_0.tif"), want) << c.size;
        // The slice's planes are named after their index.
        EXPECT_EQ(file_exists(dir + "projected_0") ? read_file(dir + "projected_0").size() : 0u,
                  size_t(c.width) * c.height * 2)
            << c.size;
    }
}

// A size beyond the cap, from any size key of any command, ends the run at its line with
// status 1, before anything is sized: no product, no memory grown, no temporary file.
TEST_F(SettingsInForce, EverySizeMeetsTheCapBeforeAnythingIsSized) {
    make_dirs(work_dir() + "/in");
    const LatticeGranule g = write_lattice_granule(work_dir() + "/in");
    // A side beyond the cap is outside its option's range; two sides within it may still
    // make more cells than the cap.
    const struct {
        std::string line;
        const char *command, *said;
    } cases[] = {
        {"CREATE_MODIS_RGB_MOSAIC FileName=big ClearFile=YES WidthTo=2147483647 HeightTo=100", "CREATE_MODIS_RGB_MOSAIC",
         "WidthTo=2147483647 is outside [1, 1000000]"},
        {"CREATE_MODIS_SDS_MOSAIC FileName=big ClearFile=YES Index=0 WidthTo=2147483647 HeightTo=100",
         "CREATE_MODIS_SDS_MOSAIC", "WidthTo=2147483647 is outside [1, 1000000]"},
        {"CREATE_MODIS_JPEG_IMAGE FileName=big Width=100000 Height=100000", "CREATE_MODIS_JPEG_IMAGE", "an output of "},
        {"CREATE_MODIS_SDS_JPEG_IMAGE FileName=big Index=0 Width=2147483648 Height=100", "CREATE_MODIS_SDS_JPEG_IMAGE",
         "Width=2147483648 is outside [1, 1000000]"},
        {"CREATE_MODIS_GEOTIFF_IMAGE FileName=big Width=100000 Height=100000", "CREATE_MODIS_GEOTIFF_IMAGE",
         "an output of "},
        {"EXPORT_MODIS_PROJECTED_SDS FileName=big Index=0 Width=10 Height=3000000", "EXPORT_MODIS_PROJECTED_SDS",
         "Height=3000000 is outside [1, 1000000]"},
        {"CREATE_MODIS_HDF_IMAGE FileName=big Width=70000 Height=70000", "CREATE_MODIS_HDF_IMAGE", "an output of "},
        {"SEND_TO_PS_FILE FileName=big.ps WidthTo=100000 HeightTo=100000", "SEND_TO_PS_FILE", "an output of "},
    };
    make_dirs(work_dir() + "/tmp");
    for (const auto &c : cases) {
        ChildResult r;
        product_of("cap",
                   "SET_TMP_DIRECTORY " + work_dir() + "/tmp\nSET_INPUT_HDF_FILE " + g.oneKm +
                       "\nSELECT_SDS SDSName=\"EV_250_Aggr1km_RefSB\"\n"
                       "SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=41.2 LatitudeMaxTo=42.8 "
                       "LongitudeMinTo=3.2 LongitudeMaxTo=4.8\n" + c.line + "\n",
                   "big", &r);
        EXPECT_EQ(r.exitStatus, 1) << c.line << "\n" << r.out;
        EXPECT_FALSE(r.timedOut) << c.line;
        EXPECT_NE(r.out.find(std::string("Line 6: ") + c.command + ": " + c.said), std::string::npos)
            << c.line << "\n" << r.out;
        for (const char *product : {"big", "big_0", "big.R", "big.jpg", "big.tif", "big.ps"})
            EXPECT_FALSE(file_exists(out(product))) << c.line;
        EXPECT_TRUE(directory_contents(work_dir() + "/tmp").empty()) << c.line;
    }
}

// The look-ahead that counts the RGB mosaics' outputs reads every mosaic line before the
// run: none of those lines' options may act on the lines before them.
TEST_F(SettingsInForce, ALaterMosaicLineLeavesTheMosaicsBeforeItAsTheyAreAlone) {
    make_dirs(work_dir() + "/in");
    write_day_and_night_granules(work_dir() + "/in");
    const std::string head = "SET_INPUT_HDF_FILE " + work_dir() + "/in/MOD021KM*.hdf\n"
                             "SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=41 LatitudeMaxTo=44 "
                             "LongitudeMinTo=3 LongitudeMaxTo=5\n";
    const struct {
        const char *first, *product, *later;
    } cases[] = {
        {"CREATE_MODIS_RGB_MOSAIC FileName=first ClearFile=YES", "first.R",
         "CREATE_MODIS_RGB_MOSAIC FileName=second ClearFile=YES DayNight=YES"},
        {"CREATE_MODIS_RGB_MOSAIC FileName=first ClearFile=YES", "first.G",
         "CREATE_MODIS_RGB_HDF_MOSAIC FileName=second.hdf ClearFile=YES BottomPixelFiller=-1"},
        {"CREATE_MODIS_SDS_MOSAIC FileName=first ClearFile=YES SDSName=\"EV_250_Aggr1km_RefSB\" Index=0",
         "first_0", "CREATE_MODIS_RGB_MOSAIC FileName=second ClearFile=YES OnlyNight=YES"},
        {"CREATE_MODIS_RGB_HDF_MOSAIC FileName=first.hdf ClearFile=YES", "first.hdf",
         "CREATE_MODIS_RGB_MOSAIC FileName=second ClearFile=YES DayNight=YES"},
    };
    for (const auto &c : cases) {
        const std::string alone = product_of("first_alone", head + c.first + "\n", c.product);
        ASSERT_FALSE(alone.empty()) << c.first;
        const std::string before =
            product_of("first_before", head + c.first + "\n" + head + c.later + "\n", c.product);
        EXPECT_TRUE(before == alone) << c.first << "\nthen " << c.later;
    }
}

}  // namespace
