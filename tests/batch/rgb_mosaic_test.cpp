// RGB mosaics of level-1B granules from command files: plane files with their log, HDF
// mosaics, the picture of the last command for an output, status and swath side files,
// granule outlines and computed legend labels.
#include "batch_fixture.h"
#include "support/modis_fixtures.h"

#include <cmath>
#include <regex>
#include <sstream>

#include "modis/modis.h"
#include "overlay/legend.h"
#include "app/display.h"

using namespace gryvane_test;

namespace {

constexpr int kW = 200, kH = 120;

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

std::string tool(const std::vector<std::string> &argv) {
    ChildOptions o;
    o.args.assign(argv.begin() + 1, argv.end());
    return run_child(argv[0], o).out;
}

class RgbMosaic : public BatchChild {
protected:
    void SetUp() override {
        BatchChild::SetUp();
        t_ = test_root();
        for (const char *d : {"/in", "/out", "/one"}) make_dirs(t_ + d);
        // Two granules overlapping over one degree of longitude, of different brightness.
        write_lattice_granule(t_ + "/in");
        LatticeGranuleOptions second;
        second.name = "A2003001.1205.005";
        second.lon0 = 4.0f;
        second.dn = 3200;
        write_lattice_granule(t_ + "/in", second);
        write_lattice_granule(t_ + "/one");
    }
    std::string head(const std::string &input) const {
        return "VERBOSE\nSET_OUTPUT_DIRECTORY " + t_ + "/out\nSET_INPUT_HDF_FILE " + input +
               "\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=40 "
               "LatitudeMaxTo=44 LongitudeMinTo=2 LongitudeMaxTo=7 WidthTo=200 HeightTo=120\n";
    }
    std::string both() const { return t_ + "/in/MOD021KM*.hdf"; }
    std::string first() const { return t_ + "/in/MOD021KM.A2003001.1200.005.hdf"; }
    std::string out(const std::string &name) const { return t_ + "/out/" + name; }
    std::string t_;
};

// Full-area column of a longitude on the 200-column grid from 2 to 7 degrees.
int column_of(double lon) { return int((lon - 2) / 5 * kW); }

TEST_F(RgbMosaic, TwoGranulesMakePlanesLogAndPicture) {
    ChildResult r = run_file(head(both()) +
                             "CREATE_MODIS_RGB_MOSAIC FileName=europe CreateJPEG=YES ClearFile=YES\n");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const std::string listed = t_ + "/in//MOD021KM.A2003001.1200.005.hdf";
    EXPECT_TRUE(has(r.out, "0: " + listed + "\n")) << r.out;
    EXPECT_TRUE(has(r.out, "create_MODIS_RGB_Mosaic    Filename=\"europe\"     ClearFile=YES   "
                           "BottomPixelFiller=0   CreateJPEG=YES CreateGEOTIFF=NO \n"))
        << r.out;
    EXPECT_TRUE(has(r.out, "JPEGRGBOUT[0]  filename: europe tag: 1 dojpeg 1 dogeo 0\n")) << r.out;
    std::string planes[3];
    for (int c = 0; c < 3; c++) {
        planes[c] = read_file(out(std::string("europe.") + "RGB"[c]));
        ASSERT_EQ(planes[c].size(), size_t(kW * kH));
    }

    // The same first granule alone, as reference for the overlap.
    ChildResult one = run_file(head(t_ + "/one/MOD021KM.A2003001.1200.005.hdf") +
                               "CREATE_MODIS_RGB_MOSAIC FileName=single ClearFile=YES\n");
    ASSERT_EQ(one.exitStatus, 0) << one.out << one.err;
    const std::string alone = read_file(out("single.R"));
    ASSERT_EQ(alone.size(), size_t(kW * kH));
    const int row = kH / 2;  // 42 N: inside both granules
    const int overlap = column_of(4.5), secondOnly = column_of(5.5), firstOnly = column_of(3.5);
    const auto px = [&](const std::string &p, int c) { return uint8_t(p[size_t(row * kW + c)]); };
    EXPECT_EQ(px(planes[0], overlap), px(alone, overlap));
    EXPECT_EQ(px(planes[0], firstOnly), px(alone, firstOnly));
    EXPECT_NE(px(planes[0], secondOnly), 0);
    EXPECT_EQ(px(alone, secondOnly), 0);
    EXPECT_NE(px(planes[0], secondOnly), px(planes[0], firstOnly));  // other brightness
    EXPECT_EQ(px(planes[0], column_of(6.5)), 0);                      // no granule there

    // One log block per granule.
    const std::string met = read_file(out("europe.met"));
    const std::string rule = "==========================================================\n";
    EXPECT_EQ(met.substr(0, rule.size() + listed.size() + 1), rule + listed + "\n");
    EXPECT_TRUE(has(met, "Create/Update RGB file:" + out("europe.B") +
                             "\nFull area size: 120 lines 200 columns\n"
                             "Full geometry : Latitudes: 40.000000 44.000000 \n"))
        << met;
    size_t blocks = 0;
    for (size_t at = met.find("Projection: LINEAR\n"); at != std::string::npos;
         at = met.find("Projection: LINEAR\n", at + 1))
        blocks++;
    EXPECT_EQ(blocks, 2u) << met;

    // The picture of the last command for this output.
    const std::string info = tool({"/usr/bin/gdalinfo", out("europe.jpg")});
    EXPECT_TRUE(has(info, "Driver: JPEG/")) << info;
    EXPECT_TRUE(has(info, "Size is 200, 120")) << info;
    EXPECT_TRUE(has(info, "Band 3 Block=200x1 Type=Byte")) << info;
    const std::string jpgMet = read_file(out("europe.jpg.met"));
    EXPECT_TRUE(has(jpgMet, " Create jpeg file:" + out("europe.jpg.met") + "\n Sizes width: 200 imageh: 120\n"))
        << jpgMet;
    EXPECT_FALSE(file_exists(out("europe.tif")));

    // Status lines, one per granule, beside the outputs.
    const std::string status = read_file(t_ + "/out//run.cmd_STATUS");
    const std::regex line(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d :: (.*)\n)");
    std::vector<std::string> paths;
    for (std::sregex_iterator it(status.begin(), status.end(), line), end; it != end; ++it)
        paths.push_back((*it)[1]);
    EXPECT_EQ(paths, (std::vector<std::string>{listed, t_ + "/in//MOD021KM.A2003001.1205.005.hdf",
                                               t_ + "/one/MOD021KM.A2003001.1200.005.hdf"}))
        << status;

    // ClearFile= on the first granule starts the mosaic afresh.
    ChildResult again = run_file(head(t_ + "/in/MOD021KM.A2003001.1205.005.hdf") +
                                 "CREATE_MODIS_RGB_MOSAIC FileName=europe ClearFile=YES\n");
    ASSERT_EQ(again.exitStatus, 0) << again.out;
    const std::string cleared = read_file(out("europe.R"));
    EXPECT_EQ(px(cleared, firstOnly), 0);
    EXPECT_EQ(px(cleared, secondOnly), px(planes[0], secondOnly));
    EXPECT_NE(px(cleared, overlap), px(planes[0], overlap));
}

TEST_F(RgbMosaic, TwoLinesOnOneOutputMakeThePictureAfterTheSecond) {
    const std::string file = head(first()) +
                             "CREATE_MODIS_RGB_MOSAIC FileName=eu CreateGEOTIFF=YES ClearFile=YES\n"
                             "SET_INPUT_HDF_FILE " + t_ + "/in/MOD021KM.A2003001.1205.005.hdf\n"
                             "SEND_SYSTEM ls " + t_ + "/out\n"
                             "CREATE_MODIS_RGB_MOSAIC FileName=eu\n";
    ChildResult r = run_file(file);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    // The listing between the lines shows no picture yet.
    const size_t between = r.out.find("eu.R\n");
    ASSERT_NE(between, std::string::npos) << r.out;
    EXPECT_FALSE(has(r.out.substr(0, r.out.find("JPEGRGBOUT", between)), "eu.tif")) << r.out;
    const std::string info = tool({"/usr/bin/gdalinfo", out("eu.tif")});
    EXPECT_TRUE(has(info, "Driver: GTiff/")) << info;
    EXPECT_TRUE(has(info, "Size is 200, 120")) << info;
    EXPECT_TRUE(has(read_file(out("eu.tif.met")), " Create geotiff file:" + out("eu.tif.met") +
                                                      "\n Sizes width: 200 imageh: 120\n"));
}

TEST_F(RgbMosaic, HdfMosaicHoldsTheColourDataSetsAndTheInputNames) {
    ChildResult r = run_file(head(both()) +
                             "CREATE_MODIS_RGB_HDF_MOSAIC FileName=eu.hdf OUTPUTSDSname=\"my label\" "
                             "ClearFile=YES CreateJPEG=YES\n");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.out, t_ + "/in//MOD021KM.A2003001.1205.005.hdf\n")) << r.out;
    const std::string dump = tool({"/usr/bin/hdp", "dumpsds", "-h", out("eu.hdf")});
    for (const char *n : {"(Red)_my_label", "(Green)_my_label", "(Blue)_my_label"})
        EXPECT_TRUE(has(dump, std::string("Variable Name = ") + n)) << dump;
    EXPECT_TRUE(has(dump, "Size = 120")) << dump;
    EXPECT_TRUE(has(dump, "Size = 200")) << dump;
    EXPECT_TRUE(has(dump, "Attr0: Name = GryvaneInfoA")) << dump;
    const int32 sd = SDstart(out("eu.hdf").c_str(), DFACC_READ);
    const int32 sds = SDselect(sd, SDnametoindex(sd, "(Red)_my_label"));
    const int32 index = SDfindattr(sds, "GryvaneInfoF");
    char name[H4_MAX_NC_NAME + 1];
    int32 type = 0, count = 0;
    std::string names;
    if (index != -1 && SDattrinfo(sds, index, name, &type, &count) != -1) {
        names.resize(size_t(count));
        SDreadattr(sds, index, &names[0]);
    }
    SDendaccess(sds);
    SDend(sd);
    EXPECT_EQ(names, t_ + "/in//MOD021KM.A2003001.1200.005.hdf\n" + t_ +
                         "/in//MOD021KM.A2003001.1205.005.hdf");
    EXPECT_TRUE(has(tool({"/usr/bin/gdalinfo", out("eu.hdf.jpg")}), "Size is 200, 120"));
}

TEST_F(RgbMosaic, GranuleThatCannotBeAddedFailsTheRun) {
    // The output directory holds no "missing" directory: no plane can be written.
    ChildResult r = run_file(head(first()) + "CREATE_MODIS_RGB_MOSAIC FileName=missing/eu ClearFile=YES\n");
    EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "Unable to write " + out("missing/eu"))) << r.out;
}

// ---- in-process: side files and legend labels

class SideFiles : public BatchTest {
protected:
    void SetUp() override {
        BatchTest::SetUp();
        saved_ = MISC_OPTIONS;
        INPUTFILENAME = "run.cmd";
        OUTPUTDIRECT.clear();
    }
    void TearDown() override {
        MISC_OPTIONS = saved_;
        INPUTFILENAME.clear();
        OUTPUTDIRECT.clear();
        BatchTest::TearDown();
    }
    MiscellaneousOptions saved_;
};

TEST_F(SideFiles, StatusAndSwathLinesPerGranule) {
    MISC_OPTIONS.granuleBorder = 0;
    float lat[6] = {50, 50, 50, 40, 40, 40}, lon[6] = {1, 2, 3, 1, 2, 3};
    ATMCOR.fileLat = lat, ATMCOR.fileLon = lon;
    ATMCOR.fileGeoWidth = 3, ATMCOR.fileGeoHeight = 2;
    set_status_file("/data/MOD021KM.A2003.hdf");
    EXPECT_FALSE(file_exists("run.cmd_SWATHDUM"));
    MISC_OPTIONS.granuleBorder = 1;
    set_status_file("/data/MOD021KM.A2003.hdf");
    ATMCOR.fileLat = ATMCOR.fileLon = nullptr;
    EXPECT_TRUE(std::regex_match(read_file("run.cmd_STATUS"),
                                 std::regex(R"((\d\d/\d\d/\d{4} \d\d:\d\d:\d\d :: /data/MOD021KM\.A2003\.hdf\n){2})")));
    EXPECT_EQ(read_file("run.cmd_SWATHDUM"),
              "MOD021KM.A2003.hdf 50.0000 1.0000 40.0000 1.0000 40.0000 3.0000 50.0000 3.0000\n");
    // With an output directory the name keeps its doubled slash.
    const std::string dir = test_root() + "/out";
    make_dirs(dir);
    OUTPUTDIRECT = dir + "/";
    set_status_file("g.hdf");
    EXPECT_TRUE(file_exists(dir + "//run.cmd_STATUS"));
}

TEST_F(SideFiles, OutlinesAreDrawnAndListedThenTheSwathFileGoes) {
    MISC_OPTIONS.granuleBorder = 1;
    MISC_OPTIONS.granuleBorderColor = 2;
    MISC_OPTIONS.granuleBorderWidth = 1;
    paramsTO.code = 28;
    ReprojectionState &t = TOWOMOD;
    t.requestedBox[0] = 0, t.requestedBox[2] = 0;
    t.xScale = t.yScale = 0.1;
    t.imageHeight = 100;
    write_file("run.cmd_SWATHDUM",
               "g1.hdf 5 1 1 1 1 5 5 5\n"
               "short.hdf 5 1\n"
               "dl.hdf 5 175 1 175 1 -175 5 -175\n");
    std::vector<unsigned char> image(100 * 100 * 3, 0);
    insert_granules_swath(image.data(), 100, 100);
    EXPECT_FALSE(file_exists("run.cmd_SWATHDUM"));
    EXPECT_EQ(read_file("run.cmd_SWATH"),
              "g1.hdf   5.0000 1.0000 49 10   1.0000 1.0000 89 10   1.0000 5.0000 89 50   5.0000 5.0000 49 50\n"
              "dl.hdf   5.0000 175.0000 49 1750   1.0000 175.0000 -1 -1   1.0000 -175.0000 89 -1749   5.0000 -175.0000 -1 -1\n");
    const GraphicColor &c = RGB[2];
    const unsigned char *mid = &image[(69 * 100 + 10) * 3];  // on the west edge of g1
    EXPECT_EQ(mid[0], c.red);
    EXPECT_EQ(mid[1], c.green);
    EXPECT_EQ(mid[2], c.blue);
    EXPECT_EQ(image[(69 * 100 + 30) * 3 + 0], 0);  // inside the outline
}

TEST_F(SideFiles, ComputedLabelsFollowTheRange) {
    using gryvane::legend::create_label_arrays;
    ColorScaleLegend &on = COLORSCALE[0], &off = COLORSCALE[1];
    for (ColorScaleLegend *s : {&on, &off}) {
        create_label_arrays(*s);
        s->label_count = 2;
        s->level_min = 10, s->level_max = 20;
        s->level_tokens[0] = "COMPUTED";
        s->label_values[0] = 25;
        s->label_texts[0] = "25.0";
        s->label_levels[1] = 128;
        s->level_tokens[1] = "128";
        s->label_texts[1] = "COMPUTED";
    }
    on.on = 1, off.on = 0;
    COMPUTED_LABEL_SCALE(50, 0, 100);
    EXPECT_EQ(on.label_levels[0], 64);
    EXPECT_EQ(on.label_values[1], 50);
    EXPECT_EQ(on.level_max, 255);
    EXPECT_EQ(off.label_levels[0], 0);
    EXPECT_EQ(off.label_values[1], 0);
    EXPECT_EQ(off.level_max, 20);
    // An empty range computes no level.
    COMPUTED_LABEL_SCALE(0, 7, 7);
    EXPECT_TRUE(std::isnan(on.label_levels[0]));

    float lo = 1, hi = 1;
    MISC_OPTIONS.stretch_min = MISC_OPTIONS.stretch_max = 0;
    get_minmax2(&lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0);
}

}  // namespace
