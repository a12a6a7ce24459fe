// Command files on a gridded surface-reflectance file: plane-file mosaic and JPEG image.
#include "batch_fixture.h"
#include "support/hdf_fixtures.h"
#include "support/modis_fixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace gryvane_test;

namespace {

class SrGridCommands : public BatchChild {
protected:
    void SetUp() override {
        BatchChild::SetUp();
        t_ = test_root();
        for (const char *d : {"/in", "/out"}) make_dirs(t_ + d);
        write_coarse_reflectance_grid(input());
    }
    std::string input() const { return t_ + "/in/coarse.hdf"; }
    std::string head(const std::string &geometry) const {
        return "SET_OUTPUT_DIRECTORY " + t_ + "/out\nSET_INPUT_HDF_FILE " + input() +
               "\nSET_PROJECTION_TO_GEOMETRY " + geometry + "\n";
    }
    std::string out(const std::string &name) const { return t_ + "/out/" + name; }
    std::string t_;
};

TEST_F(SrGridCommands, MosaicPlanesHoldTheTrueColourBytes) {
    const ChildResult r = run_file(head("ProjectionTo=LINEAR LatitudeMinTo=40 LatitudeMaxTo=42 "
                                        "LongitudeMinTo=10 LongitudeMaxTo=13 WidthTo=60 "
                                        "HeightTo=40") +
                                   "CREATE_MODIS_RGB_MOSAIC FileName=sr ClearFile=YES\n");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const uint8_t want[3] = {255, 128, 64};
    for (int c = 0; c < 3; c++) {
        const std::string plane = read_file(out(std::string("sr.") + "RGB"[c]));
        ASSERT_EQ(plane.size(), 60u * 40u) << c;
        // Inside the granule (10..12 E, 40..41.5 N) the colour, east of it the background.
        EXPECT_EQ(uint8_t(plane[20 * 60 + 20]), want[c]);
        EXPECT_EQ(uint8_t(plane[20 * 60 + 55]), 0);
        EXPECT_EQ(uint8_t(plane[2 * 60 + 20]), 0);  // north of 41.5
    }
    const std::string met = read_file(out("sr.met"));
    EXPECT_NE(met.find("Create/Update RGB file:" + out("sr.met") +
                       "\nFull area size: 40 lines 60 columns\n"),
              std::string::npos)
        << met;
}

// A granule refused for the size of the existing mosaic changes none of its files (planes,
// log, HDF file, pictures, status file) and fails the run; a granule that fits is added.
TEST_F(SrGridCommands, RefusedUpdateLeavesEveryMosaicFileAsItWas) {
    const std::string box = "ProjectionTo=LINEAR LatitudeMinTo=40 LatitudeMaxTo=42 "
                            "LongitudeMinTo=10 LongitudeMaxTo=13 HeightTo=40 ";
    for (const char *command : {"CREATE_MODIS_RGB_MOSAIC FileName=sr CreateJPEG=YES",
                                "CREATE_MODIS_RGB_HDF_MOSAIC FileName=sr.hdf CreateJPEG=YES"}) {
        ChildResult r = run_file(head(box + "WidthTo=60") + command + " ClearFile=YES\n");
        ASSERT_EQ(r.exitStatus, 0) << command << r.out << r.err;
        const auto before = directory_contents(t_ + "/out");
        ASSERT_TRUE(before.count("run.cmd_STATUS")) << command;
        r = run_file(head(box + "WidthTo=80") + command + "\n");
        EXPECT_EQ(r.exitStatus, 1) << command << r.out << r.err;
        EXPECT_NE(r.out.find("bad dimensions"), std::string::npos) << command << r.out;
        EXPECT_TRUE(directory_contents(t_ + "/out") == before) << command << r.out;
        r = run_file(head(box + "WidthTo=60") + command + "\n");
        EXPECT_EQ(r.exitStatus, 0) << command << r.out << r.err;
        EXPECT_NE(read_file(t_ + "/out/run.cmd_STATUS"), before.at("run.cmd_STATUS")) << command;
    }
}

// A full disk (here a file-size limit) while a granule is added: every file of the mosaic
// stays as it was, the run fails and says why, not that the mosaic has other dimensions.
TEST_F(SrGridCommands, FullDiskLeavesTheMosaicAsItWas) {
    const std::string lines = head("ProjectionTo=LINEAR LatitudeMinTo=40 LatitudeMaxTo=42 "
                                   "LongitudeMinTo=10 LongitudeMaxTo=13 WidthTo=60 HeightTo=40") +
                              "CREATE_MODIS_RGB_MOSAIC FileName=sr CreateJPEG=YES";
    ChildResult r = run_file(lines + " ClearFile=YES\n");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const auto before = directory_contents(t_ + "/out");
    for (const char *clear : {"", " ClearFile=YES"}) {
        write_file(work_dir() + "/run.cmd", lines + clear + "\n");
        ChildOptions o;
        // 2 KiB at most a file (blocks of 512 bytes): a plane of 2400 bytes cannot be written.
        o.args = {"-c", "trap '' XFSZ; ulimit -f 4; exec \"$0\" run.cmd", gryvane_exe()};
        o.unsetEnv = {"DISPLAY"};
        r = run_child("/bin/sh", o);
        EXPECT_EQ(r.exitStatus, 1) << clear << r.out << r.err;
        EXPECT_NE(r.out.find("Unable to write " + out("sr")), std::string::npos) << clear << r.out;
        EXPECT_NE(r.out.find("File too large"), std::string::npos) << clear << r.out;
        EXPECT_EQ(r.out.find("bad dimensions"), std::string::npos) << clear << r.out;
        EXPECT_TRUE(directory_contents(t_ + "/out") == before) << clear << r.out;
    }
}

// The mosaic log names the projection the mosaic is made in.
TEST_F(SrGridCommands, MosaicLogNamesTheProjectionInUse) {
    const ChildResult r =
        run_file(head("ProjectionTo=LAMBERT CenterLatitudeTo=90 CenterLongitudeTo=0 "
                      "LatitudeMinTo=40 LatitudeMaxTo=42 LongitudeMinTo=10 LongitudeMaxTo=13 "
                      "WidthTo=60 HeightTo=40") +
                 "CREATE_MODIS_RGB_MOSAIC FileName=sr ClearFile=YES\n");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const std::string met = read_file(out("sr.met"));
    EXPECT_NE(met.find("\nProjection: LAMBERT Azimuthal equal area\n"), std::string::npos) << met;
    EXPECT_EQ(met.find("LINEAR"), std::string::npos) << met;
}

TEST_F(SrGridCommands, JpegOnTheGridReadsBackAsTheComposite) {
    const ChildResult r =
        run_file(head("ProjectionTo=NOPROJECTION LatitudeMinTo=40 LatitudeMaxTo=41.5 LongitudeMinTo=10 LongitudeMaxTo=12 WidthTo=40 HeightTo=30") +
                 "CREATE_MODIS_JPEG_IMAGE FileName=sr.jpg\n");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    ChildOptions o;
    o.args = {"-stats", out("sr.jpg")};
    const ChildResult info = run_child("/usr/bin/gdalinfo", o);
    ASSERT_EQ(info.exitStatus, 0) << info.err;
    EXPECT_NE(info.out.find("Size is 40, 30"), std::string::npos) << info.out;
    // Mean of each band within a JPEG's error of 255, 128, 64.
    const double want[3] = {255, 128, 64};
    size_t at = 0;
    for (int b = 0; b < 3; b++) {
        at = info.out.find("STATISTICS_MEAN=", at);
        ASSERT_NE(at, std::string::npos) << info.out;
        const double mean = std::atof(info.out.c_str() + at + 16);
        EXPECT_NEAR(mean, want[b], 8) << b;
        at++;
    }
}

}  // namespace
