// Data-set mosaics of command files: granules of a file pattern merged first-come, the
// pictures of the mosaics a command updated, the day/night ejection table and the mask of
// background pixels.
#include "batch_fixture.h"
#include "support/modis_fixtures.h"
#include "support/tiff_pixels.h"
#include "support/workspace_home.h"

#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include "imageview/pixel_filter.h"
#include "modis/modis.h"

using namespace gryvane_test;

namespace {

constexpr int kW = 200, kH = 100;  // 0..40 E, 0..20 N: 0.2 degree cells

// Mosaic file cell of a position: the file's first row is the southern one.
size_t cell(double lat, double lon) {
    return size_t(int(lat / 0.2)) * kW + size_t(int(lon / 0.2));
}

class SdsMosaic : public BatchChild {
protected:
    void SetUp() override {
        BatchChild::SetUp();
        t_ = test_root();
        make_dirs(t_ + "/in");
        make_dirs(t_ + "/out");
        // The first two overlap from 10 to 12 E; the first in name order wins there.
        write_aod_granule(t_ + "/in/MOD04_L2.A2000001.0100.hdf", 2, 2, 10);
        write_aod_granule(t_ + "/in/MOD04_L2.A2000001.0200.hdf", 2, 10, 20);
        write_aod_granule(t_ + "/in/MOD04_L2.A2000001.0300.hdf", 5, 25, 30);
        write_file(t_ + "/in/MOD04_L2.A2000001.0400.hdf", "not an HDF file\n");
    }
    std::string head() const {
        return "VERBOSE\nSET_OUTPUT_DIRECTORY " + t_ + "/out\nSET_INPUT_HDF_FILE " + t_ +
               "/in/MOD04_L2.A2000001.*.hdf\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR "
               "LatitudeMinTo=0 LatitudeMaxTo=20 LongitudeMinTo=0 LongitudeMaxTo=40\n"
               "SET_IMAGE_BACKGROUND Color=WHITE\nSET_PIXEL_BACKGROUND Value=-1\nSELECT_SDS SDSName=\"AOD\"\n";
    }
    std::string out(const std::string &name) const { return t_ + "/out/" + name; }
    std::string t_;
};

const char *kMosaic = "CREATE_MODIS_SDS_MOSAIC FileName=mos ClearFile=YES WidthTo=200 HeightTo=100 "
                      "LatitudeMinTo=0 LatitudeMaxTo=20 LongitudeMinTo=0 LongitudeMaxTo=40 "
                      "SDSName=\"AOD\" CreateGEOTIFF=YES\n";

TEST_F(SdsMosaic, GranulesOfThePatternMergeFirstComeWithTheirPicture) {
    ChildResult r = run_file(head() + kMosaic);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("create_MODIS_SDS_Mosaic    Filename=\"mos\" Index=-1    ClearFile=YES "
                         "Scaling= LUTMode=Linear\\\n              BottomPixelFiller=0 "
                         "CreateJPEG=NO CreateGEOTIFF=YES \n"),
              std::string::npos)
        << r.out;
    const std::string bytes = read_file(out("mos"));
    ASSERT_EQ(bytes.size(), size_t(kW * kH * 2));
    std::vector<int16_t> v(kW * kH);
    std::memcpy(v.data(), bytes.data(), bytes.size());
    EXPECT_EQ(v[cell(7, 6)], 10) << r.out;
    EXPECT_EQ(v[cell(7, 11)], 10);  // the overlap keeps the first granule
    EXPECT_EQ(v[cell(7, 16)], 20);
    EXPECT_EQ(v[cell(10, 30)], 30);
    EXPECT_EQ(v[cell(18, 38)], -1);  // no granule: the pixel background

    // Uncovered pixels are drawn in the background grey; north is up.
    const RgbPixels tif = read_tiff_rgb(out("mos.tif"));
    ASSERT_EQ(tif.width, kW);
    EXPECT_EQ(tif.at(int(38 / 0.2), int((20 - 18) / 0.2)), (std::vector<int>{255, 255, 255}));
    EXPECT_NE(tif.at(int(6 / 0.2), int((20 - 7) / 0.2)), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(tif.at(int(6 / 0.2), int((20 - 14) / 0.2)), (std::vector<int>{255, 255, 255}));
    EXPECT_TRUE(file_exists(out("mos.tif.met")));
    EXPECT_FALSE(file_exists(out("mos.jpg")));

    // One status line per granule read, the text file skipped.
    const std::string status = read_file(t_ + "/out//run.cmd_STATUS");
    EXPECT_EQ(std::count(status.begin(), status.end(), '\n'), 3) << status;
    EXPECT_EQ(status.find("0400"), std::string::npos) << status;
}

TEST_F(SdsMosaic, ClearFileActsOnTheFirstGranuleAndEachCommandDrawsItsOwnMosaic) {
    ChildResult r = run_file(head() + kMosaic + "CREATE_MODIS_SDS_MOSAIC FileName=other "
                             "ClearFile=YES CreateGEOTIFF=NO CreateJPEG=YES\n");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_TRUE(file_exists(out("other.jpg")));
    EXPECT_FALSE(file_exists(out("other.tif")));
    EXPECT_TRUE(file_exists(out("mos.tif")));
    EXPECT_FALSE(file_exists(out("mos.jpg")));  // the second command drew only its own

    // Without ClearFile= an ejected first granule leaves what is there: the later ones
    // only fill the cells no granule held.
    write_aod_granule(t_ + "/in/MOD04_L2.A2000001.0100.hdf", 2, 2, 11, "Night");
    write_aod_granule(t_ + "/in/MOD04_L2.A2000001.0200.hdf", 2, 10, 21);
    r = run_file(head() + "CREATE_MODIS_SDS_MOSAIC FileName=mos OnlyDay=YES WidthTo=200 HeightTo=100 "
                          "SDSName=\"AOD\"\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("(EJECT) NIGHT or MIXED granule\n"), std::string::npos) << r.out;
    std::vector<int16_t> v(kW * kH);
    const std::string bytes = read_file(out("mos"));
    ASSERT_EQ(bytes.size(), v.size() * 2);
    std::memcpy(v.data(), bytes.data(), bytes.size());
    EXPECT_EQ(v[cell(7, 6)], 10);   // never cleared, the night granule not added
    EXPECT_EQ(v[cell(7, 16)], 20);
}

// ClearFile= starts the mosaic afresh with the first granule added, also when the first
// granule of the pattern is passed by (beside the box, or ejected by day and night): the
// mosaic of an earlier run must not stay under the new granules (it held every cell, as
// the first granule wins).
TEST_F(SdsMosaic, ClearFileStartsTheMosaicWithTheFirstGranuleAdded) {
    struct Form {
        const char *name, *command;
    } forms[] = {
        {"raw", "CREATE_MODIS_SDS_MOSAIC FileName=mos "},
        {"hdf", "CREATE_MODIS_SDS_HDF_MOSAIC FileName=mos.hdf OUTPUTSDSname=\"aod\" "},
    };
    struct Pass {
        const char *name, *dayNight, *options;
        float lat0;
    } passes[] = {{"beside the box", "Day", "", 25}, {"ejected", "Night", "OnlyDay=YES ", 2}};
    const std::string rest = "ClearFile=YES WidthTo=200 HeightTo=100 LatitudeMinTo=0 LatitudeMaxTo=20 "
                             "LongitudeMinTo=0 LongitudeMaxTo=40 SDSName=\"AOD\"\n";
    for (const Form &f : forms)
        for (const Pass &p : passes) {
            const std::string what = std::string(f.name) + ", first granule " + p.name;
            std::filesystem::remove_all(t_ + "/out");
            make_dirs(t_ + "/out");
            write_aod_granule(t_ + "/in/MOD04_L2.A2000001.0100.hdf", 2, 2, 10);
            write_aod_granule(t_ + "/in/MOD04_L2.A2000001.0200.hdf", 2, 10, 20);
            write_aod_granule(t_ + "/in/MOD04_L2.A2000001.0300.hdf", 5, 25, 30);
            ChildResult r = run_file(head() + f.command + rest);
            ASSERT_EQ(r.exitStatus, 0) << what << r.out << r.err;
            // The next day's granules: the first passed by, the others of new values.
            write_aod_granule(t_ + "/in/MOD04_L2.A2000001.0100.hdf", p.lat0, 2, 11, p.dayNight);
            write_aod_granule(t_ + "/in/MOD04_L2.A2000001.0200.hdf", 2, 10, 21);
            write_aod_granule(t_ + "/in/MOD04_L2.A2000001.0300.hdf", 5, 25, 31);
            r = run_file(head() + f.command + p.options + rest);
            ASSERT_EQ(r.exitStatus, 0) << what << r.out << r.err;
            std::vector<int16_t> v(kW * kH);
            if (f.name[0] == 'r') {
                const std::string bytes = read_file(out("mos"));
                ASSERT_EQ(bytes.size(), v.size() * 2) << what;
                std::memcpy(v.data(), bytes.data(), bytes.size());
            } else {
                const HdfArray a = read_sds(out("mos.hdf"), "aod");
                ASSERT_EQ(a.dims, (std::vector<int32_t>{kH, kW})) << what << r.out;
                for (int32_t k = 0; k < kW * kH; k++) std::memcpy(&v[size_t(k)], a.at({k / kW, k % kW}), 2);
            }
            EXPECT_EQ(v[cell(7, 6)], -1) << what;  // the old first granule's cells are gone
            EXPECT_EQ(v[cell(7, 11)], 21) << what;
            EXPECT_EQ(v[cell(7, 16)], 21) << what;
            EXPECT_EQ(v[cell(10, 30)], 31) << what;
            EXPECT_EQ(v[cell(18, 38)], -1) << what;
        }
}

// Run for the workspace program, a mosaic into a plane finds no project to write into: it
// says so and the run ends in failure, writing nothing.
TEST_F(SdsMosaic, PlaneWithoutAProjectFailsTheRun) {
    write_file(work_dir() + "/run.cmd",
               head() + "CREATE_MODIS_SDS_MOSAIC Plane=3 X=0 Y=0 ClearFile=YES WidthTo=200 HeightTo=100 "
                        "SDSName=\"AOD\"\n");
    const ChildResult r = run({"run.cmd", "-NODISPLAY"});
    EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("No Dravost project: plane 3 not written\n"), std::string::npos) << r.out;
    EXPECT_EQ(list_directory(t_ + "/out"), std::vector<std::string>{"run.cmd_STATUS"});
}

TEST_F(SdsMosaic, Int32MosaicMarksItsBackgroundValue) {
    for (int k = 1; k <= 3; k++) std::remove((t_ + "/in/MOD04_L2.A2000001.0" + std::to_string(k) + "00.hdf").c_str());
    write_aod_granule(t_ + "/in/MOD04_L2.A2000001.0100.hdf", 2, 2, 5, "Day", DFNT_INT32);
    ChildResult r = run_file(head() + "SET_PIXEL_BACKGROUND Value=-8421\n" + kMosaic);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const std::string bytes = read_file(out("mos"));
    ASSERT_EQ(bytes.size(), size_t(kW * kH * 4));
    std::vector<int32_t> v(kW * kH);
    std::memcpy(v.data(), bytes.data(), bytes.size());
    EXPECT_EQ(v[cell(7, 6)], 5);
    EXPECT_EQ(v[cell(18, 38)], -8421);
    const RgbPixels tif = read_tiff_rgb(out("mos.tif"));
    ASSERT_EQ(tif.width, kW);
    EXPECT_EQ(tif.at(int(38 / 0.2), int((20 - 18) / 0.2)), (std::vector<int>{255, 255, 255}));
}

// The HDF form keeps the mosaic as a data set of one file and draws each data set's picture
// from what the file holds after the last granule.
TEST_F(SdsMosaic, HdfMosaicHoldsTheDataSetAndDrawsItsPicture) {
    ChildResult r = run_file(head() + "CREATE_MODIS_SDS_HDF_MOSAIC FileName=mos.hdf ClearFile=YES "
                             "OUTPUTSDSname=\"aod\" WidthTo=200 HeightTo=100 LatitudeMinTo=0 "
                             "LatitudeMaxTo=20 LongitudeMinTo=0 LongitudeMaxTo=40 SDSName=\"AOD\" "
                             "CreateGEOTIFF=YES CreateJPEG=YES\n");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const HdfArray a = read_sds(out("mos.hdf"), "aod");
    ASSERT_EQ(a.dims, (std::vector<int32_t>{kH, kW})) << r.out;
    ASSERT_EQ(a.numberType, DFNT_INT16);
    auto value = [&](double lat, double lon) {
        int16_t v = 0;
        const size_t c = cell(lat, lon);
        std::memcpy(&v, a.at({int32_t(c / kW), int32_t(c % kW)}), 2);
        return v;
    };
    EXPECT_EQ(value(7, 6), 10);
    EXPECT_EQ(value(7, 11), 10);  // first granule wins in the overlap
    EXPECT_EQ(value(7, 16), 20);
    EXPECT_EQ(value(10, 30), 30);
    EXPECT_EQ(value(18, 38), -1);

    // Pictures named after the data set, north up, background white.
    for (const char *name : {"aod.tif", "aod.jpg"}) EXPECT_TRUE(file_exists(out(name))) << name << r.out;
    const RgbPixels tif = read_tiff_rgb(out("aod.tif"));
    ASSERT_EQ(tif.width, kW);
    ASSERT_EQ(tif.height, kH);
    EXPECT_EQ(tif.at(int(38 / 0.2), int((20 - 18) / 0.2)), (std::vector<int>{255, 255, 255}));
    EXPECT_NE(tif.at(int(6 / 0.2), int((20 - 7) / 0.2)), (std::vector<int>{255, 255, 255}));
    // Three values, three grey levels.
    const std::vector<int> v10 = tif.at(int(6 / 0.2), int((20 - 7) / 0.2)),
                           v20 = tif.at(int(16 / 0.2), int((20 - 7) / 0.2)),
                           v30 = tif.at(int(30 / 0.2), int((20 - 10) / 0.2));
    EXPECT_LT(v10[0], v20[0]);
    EXPECT_LT(v20[0], v30[0]);
    EXPECT_EQ(tif.at(int(6 / 0.2), int((20 - 14) / 0.2)), (std::vector<int>{255, 255, 255}));
}

// A data set of an HDF mosaic named like a raw mosaic of the same run gets a picture of the
// same name: that one replaces the raw mosaic's picture, and says so; a picture of its own
// name says nothing.
TEST_F(SdsMosaic, HdfMosaicPictureReplacingARawMosaicPictureSaysSo) {
    const std::string area = " WidthTo=200 HeightTo=100 LatitudeMinTo=0 LatitudeMaxTo=20 LongitudeMinTo=0 "
                             "LongitudeMaxTo=40 SDSName=\"AOD\" CreateGEOTIFF=YES";
    ChildResult r = run_file(head() + "CREATE_MODIS_SDS_MOSAIC FileName=aod ClearFile=YES" + area + "\n" +
                             "CREATE_MODIS_SDS_HDF_MOSAIC FileName=mos.hdf ClearFile=YES OUTPUTSDSname=\"aod\"" +
                             area + "\nCREATE_MODIS_SDS_HDF_MOSAIC FileName=other.hdf ClearFile=YES "
                             "OUTPUTSDSname=\"own\"" + area + "\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    const std::string said = "The picture " + out("aod") + ".tif of data set \"aod\" of " + out("mos.hdf") +
                             " replaces the picture of the raw mosaic of the same name!!\n";
    EXPECT_NE(r.out.find(said), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("replaces the picture"), r.out.rfind("replaces the picture")) << r.out;
    EXPECT_TRUE(file_exists(out("aod.tif")));
    EXPECT_TRUE(file_exists(out("own.tif")));
}

// Every picture of a mosaic declares the mosaic's whole grid, the one a data-set GeoTIFF of
// a granule covering the whole box declares, not the last granule's part of it.
TEST_F(SdsMosaic, PicturesDeclareTheMosaicGrid) {
    const std::string area = "LatitudeMinTo=0 LatitudeMaxTo=20 LongitudeMinTo=0 LongitudeMaxTo=40";
    make_dirs(t_ + "/whole");
    // A granule over all of the box (21 x 21 points from 1 S, 1 W, 22 by 42 degrees).
    std::vector<HdfDataSet> sets = latlon_pair(21, 21, -1, 22, -1, 42);
    HdfDataSet aod = data_set("AOD", DFNT_INT16, {21, 21});
    aod.values = bytes_of(std::vector<int16_t>(21 * 21, 40));
    sets.push_back(aod);
    write_sds_file(t_ + "/whole/MOD04_L2.A2000001.0500.hdf", sets);
    ChildResult r = run_file("SET_OUTPUT_DIRECTORY " + t_ + "/out\nSET_INPUT_HDF_FILE " + t_ +
                             "/whole/MOD04_L2.A2000001.0500.hdf\nSELECT_SDS SDSName=\"AOD\"\n"
                             "SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR " + area +
                             " WidthTo=200 HeightTo=100\nEXPORT_MODIS_GEOTIFF_SDS FileName=whole.tif\n");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const DeclaredGrid whole = declared_grid(out("whole.tif"));
    struct Case {
        const char *form, *command, *picture;
    } cases[] = {
        {"raw", "CREATE_MODIS_SDS_MOSAIC FileName=mos SDSName=\"AOD\" ", "mos.tif"},
        {"hdf", "CREATE_MODIS_SDS_HDF_MOSAIC FileName=mos.hdf OUTPUTSDSname=\"aod\" SDSName=\"AOD\" ",
         "aod.tif"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        r = run_file(head() + c.command + "CreateGEOTIFF=YES ClearFile=YES WidthTo=200 HeightTo=100 " +
                     area + "\n");
        ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
        EXPECT_EQ(grid_difference(declared_grid(out(c.picture)), whole), "");
    }
}

// A granule the mosaic cannot take, for its size or for want of data, changes no file of
// the mosaic, adds no status line and fails the run.
TEST_F(SdsMosaic, RefusedGranuleLeavesEveryMosaicFileAsItWas) {
    struct Case {
        const char *form;
        const char *command;
    } cases[] = {
        {"raw", "CREATE_MODIS_SDS_MOSAIC FileName=mos SDSName=\"AOD\" CreateGEOTIFF=YES "},
        {"hdf", "CREATE_MODIS_SDS_HDF_MOSAIC FileName=mos.hdf OUTPUTSDSname=\"aod\" "
                "SDSName=\"AOD\" CreateGEOTIFF=YES "},
    };
    const std::string area = "LatitudeMinTo=0 LatitudeMaxTo=20 LongitudeMinTo=0 LongitudeMaxTo=40";
    for (const Case &c : cases) {
        ChildResult r = run_file(head() + c.command + "ClearFile=YES WidthTo=200 HeightTo=100 " + area + "\n");
        ASSERT_EQ(r.exitStatus, 0) << c.form << r.out << r.err;
        const auto before = directory_contents(t_ + "/out");
        ASSERT_TRUE(before.count("run.cmd_STATUS")) << c.form;
        r = run_file(head() + c.command + "WidthTo=300 HeightTo=100 " + area + "\n");
        EXPECT_EQ(r.exitStatus, 1) << c.form << r.out << r.err;
        EXPECT_NE(r.out.find(c.form == std::string("raw") ? "Mosaic file of another size"
                                                         : "sds sizes 100,200 must be 100,300"),
                  std::string::npos)
            << c.form << r.out;
        EXPECT_TRUE(directory_contents(t_ + "/out") == before) << c.form;
    }
}

TEST_F(SdsMosaic, GranuleWithoutValidDataIsSaidAndNotAdded) {
    // Every value of the third granule is its fill value.
    const std::string empty = t_ + "/in/MOD04_L2.A2000001.0300.hdf";
    std::vector<HdfDataSet> sets = latlon_pair(21, 21, 5, 10, 25, 10);
    HdfDataSet aod = data_set("AOD", DFNT_INT16, {21, 21});
    aod.values = bytes_of(std::vector<int16_t>(21 * 21, -999));
    aod.attributes = {number_attribute<int16_t>("_FillValue", DFNT_INT16, {-999})};
    sets.push_back(aod);
    write_sds_file(empty, sets,
                   {text_attribute("CoreMetadata.0", ecs_metadata("2000-01-01", "01:00:00.000000", "Day"))});
    ChildResult r = run_file(head() + kMosaic);
    EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("no valid data in " + t_ + "/in//MOD04_L2.A2000001.0300.hdf"),
              std::string::npos)
        << r.out;
    const std::string bytes = read_file(out("mos"));
    ASSERT_EQ(bytes.size(), size_t(kW * kH * 2));
    std::vector<int16_t> v(kW * kH);
    std::memcpy(v.data(), bytes.data(), bytes.size());
    EXPECT_EQ(v[cell(7, 6)], 10);  // the others are in
    EXPECT_EQ(v[cell(10, 30)], -1);
    const std::string status = read_file(out("run.cmd_STATUS"));
    EXPECT_EQ(std::count(status.begin(), status.end(), '\n'), 2) << status;
    EXPECT_EQ(status.find("0300"), std::string::npos) << status;
}

// A granule without geolocation of its own takes its companion's; a companion of another
// size is refused, naming both sizes, and the granule is not added.
TEST_F(SdsMosaic, GeolocationCompanionOfAnotherSizeIsRefused) {
    const std::string third = t_ + "/in/MOD04_L2.A2000001.0300.hdf";
    HdfDataSet aod = data_set("AOD", DFNT_INT16, {100, 100});
    aod.values = bytes_of(std::vector<int16_t>(100 * 100, 30));
    write_sds_file(third, {aod},
                   {text_attribute("CoreMetadata.0", ecs_metadata("2000-01-01", "01:00:00.000000", "Day"))});
    struct Case {
        int rows, columns;
        bool added;
    } cases[] = {{100, 100, true}, {80, 90, false}, {100, 90, false}, {50, 50, true}};
    for (const Case &c : cases) {
        const std::string what = std::to_string(c.columns) + " x " + std::to_string(c.rows);
        write_sds_file(t_ + "/in/MOD03.A2000001.0300.hdf",
                       latlon_pair(c.rows, c.columns, 5, 10, 25, 10), {});
        std::remove(out("mos").c_str());
        std::remove(out("run.cmd_STATUS").c_str());
        ChildResult r = run_file(head() + kMosaic);
        EXPECT_EQ(r.exitStatus, c.added ? 0 : 1) << what << r.out << r.err;
        const std::string said = "Geolocation file " + t_ + "/in//MOD03.A2000001.0300.hdf is " +
                                 what + " for a data set of 100 x 100!!";
        EXPECT_EQ(r.out.find(said) != std::string::npos, !c.added) << what << r.out;
        const std::string bytes = read_file(out("mos"));
        ASSERT_EQ(bytes.size(), size_t(kW * kH * 2)) << what;
        std::vector<int16_t> v(kW * kH);
        std::memcpy(v.data(), bytes.data(), bytes.size());
        EXPECT_EQ(v[cell(7, 6)], 10) << what;  // the others are in
        EXPECT_EQ(v[cell(10, 30)], c.added ? 30 : -1) << what;
        const std::string status = read_file(out("run.cmd_STATUS"));
        EXPECT_EQ(status.find("0300") != std::string::npos, c.added) << what << status;
    }
}

// The status file takes the command file's own name in the output directory, however the
// command file was named; one that cannot be written fails the run.
TEST_F(SdsMosaic, StatusFileNamedAfterTheCommandFileInTheOutputDirectory) {
    write_file(work_dir() + "/run.cmd", head() + kMosaic);
    ChildResult r = run({work_dir() + "/run.cmd"});
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    const std::string status = read_file(t_ + "/out//run.cmd_STATUS");
    EXPECT_EQ(std::count(status.begin(), status.end(), '\n'), 3) << status << r.out;

    std::remove(out("run.cmd_STATUS").c_str());
    make_dirs(out("run.cmd_STATUS"));  // cannot be opened for appending
    r = run({work_dir() + "/run.cmd"});
    EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("Unable to open the side file " + t_ + "/out//run.cmd_STATUS"),
              std::string::npos)
        << r.out;
}

// An input that the HDF library cannot open in time (here a named pipe nobody writes to,
// on which opening blocks for ever) is skipped with a message; the run goes on and fails.
TEST_F(SdsMosaic, InputThatHangsTheLibraryIsSkipped) {
    const std::string stuck = t_ + "/in/MOD04_L2.A2000001.0250.hdf";
    ASSERT_EQ(mkfifo(stuck.c_str(), 0644), 0);
    ChildResult r = run_file(head() + kMosaic);
    EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("Skipped " + t_ + "/in//MOD04_L2.A2000001.0250.hdf: it is a FIFO, not a "
                         "regular file\n"),
              std::string::npos)
        << r.out;
    const std::string status = read_file(out("run.cmd_STATUS"));
    EXPECT_EQ(std::count(status.begin(), status.end(), '\n'), 3) << status;
}

class Ejection : public BatchTest {};

TEST_F(Ejection, DayNightOptionsAgainstTheGranuleFlag) {
    struct Case {
        const char *option;  // "" none
        int composite;
        int flag;            // 0 day, 1 night, 2 both
        bool ejected;
        int selector;        // after the test; -1 unchanged
        const char *message;
    } cases[] = {
        {"DayNight=", 0, 1, false, -1, ""},
        {"OnlyDay=", 0, 0, false, 1, ""},
        {"OnlyDay=", 0, 2, true, -1, "(EJECT) NIGHT or MIXED granule\n"},
        {"OnlyNight=", 0, 1, false, -1, ""},
        {"OnlyNight=", 0, 2, true, 0, "(EJECT) DAY granule or MIXED granule\n"},
        {"DayBoth=", 0, 2, false, 1, ""},
        {"DayBoth=", 0, 1, true, -1, "(EJECT) NIGHT granule\n"},
        {"NightBoth=", 0, 2, false, 0, ""},
        {"NightBoth=", 0, 0, true, -1, "(EJECT) DAY granule\n"},
        {"", -1, 1, false, -1, ""},
        {"", 0, 0, false, 1, ""},
        {"", 0, 2, true, 1, "(EJECT) NIGHT or MIXED granule\n"},
    };
    const int savedType = MAINWINDOWTYPE, savedFlag = GEOMETRY.dayNight;
    const int savedSelector = PIXELFILTER.solar_drop_night;
    for (const Case &c : cases) {
        for (bool verbose : {false, true}) {
            gryvane::reset_command_tables();
            HDFVERBOSE = verbose ? 1 : 0;
            if (c.option[0]) Set_Word(c.option, 1);
            MAINWINDOWTYPE = c.composite;
            GEOMETRY.dayNight = c.flag;
            PIXELFILTER.solar_drop_night = 7;
            int result = -1;
            const std::string said = output_of([&] { result = EJECT_FLAG_TEST(); });
            const std::string what = std::string(c.option) + " flag " + std::to_string(c.flag);
            EXPECT_EQ(result, c.ejected ? 1 : 0) << what;
            EXPECT_EQ(said, verbose ? c.message : "") << what;
            EXPECT_EQ(PIXELFILTER.solar_drop_night, c.selector == -1 ? 7 : c.selector) << what;
        }
    }
    MAINWINDOWTYPE = savedType;
    GEOMETRY.dayNight = savedFlag;
    PIXELFILTER.solar_drop_night = savedSelector;
}

TEST(BackgroundMask, BitsOfTheBackgroundValueByNumberType) {
    const float saved = PIXELFILTER.background_value;
    PIXELFILTER.background_value = -3;
    struct Case {
        int type;
        std::vector<unsigned char> bytes;
        unsigned char first;  // expected first mask byte
    };
    const std::vector<Case> cases = {
        {22, bytes_of(std::vector<int16_t>{-3, 0, -3, 1, 1, 1, 1, 1, -3}), 0xA0},
        {20, bytes_of(std::vector<int8_t>{0, -3, 0, 0, 0, 0, 0, -3}), 0x41},
        {24, bytes_of(std::vector<int32_t>{-3, -3, 2}), 0xC0},
        {5, bytes_of(std::vector<float>{0.5f, -3.0f}), 0x40},
        {6, bytes_of(std::vector<double>{-3.0, -3.0000001}), 0x80},
        {23, bytes_of(std::vector<uint16_t>{65533, 3}), 0x00},  // unsigned: never -3
        {4, std::vector<unsigned char>(4, 0xFD), 0x00},          // text: no mask bits
    };
    for (const Case &c : cases) {
        unsigned char *mask = nullptr;
        int size = 1;
        if (c.type == 22 || c.type == 23) size = 2;
        if (c.type == 24 || c.type == 5) size = 4;
        if (c.type == 6) size = 8;
        const long count = long(c.bytes.size()) / size;
        fill_image_background(0, c.bytes.data(), c.type, count, &mask);
        ASSERT_NE(mask, nullptr);
        EXPECT_EQ(mask[0], c.first) << c.type;
        if (c.type == 22) {
            EXPECT_EQ(mask[1], 0x80);  // ninth value: next byte, top bit
        }
        std::free(mask);
    }
    PIXELFILTER.background_value = saved;
}

}  // namespace
