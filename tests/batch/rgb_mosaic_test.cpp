// RGB mosaics of level-1B granules from command files: plane files with their log, HDF
// mosaics, the picture of the last command for an output, status and swath side files,
// granule outlines and computed legend labels.
#include "batch_fixture.h"
#include "support/modis_fixtures.h"
#include "support/tiff_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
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

    // On a box reaching 3 degrees north of the granule (41 to 43 N) and 1 south, both forms
    // keep the northern row first, unlike data-set mosaics: the granule fills rows 60 to 100
    // of 120 and none of the first 60.
    std::string tall = head(first());
    tall.replace(tall.find("LatitudeMaxTo=44"), 16, "LatitudeMaxTo=46");
    r = run_file(tall + "CREATE_MODIS_RGB_MOSAIC FileName=tall ClearFile=YES\n"
                        "CREATE_MODIS_RGB_HDF_MOSAIC FileName=tall.hdf OUTPUTSDSname=\"t\" ClearFile=YES\n");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const std::string red = read_file(out("tall.R"));
    ASSERT_EQ(red.size(), size_t(kW * kH));
    const int middle = column_of(4);
    EXPECT_EQ(red[size_t(40 * kW + middle)], 0);
    EXPECT_NE(red[size_t(80 * kW + middle)], 0);
    EXPECT_EQ(red[size_t(110 * kW + middle)], 0);
    const HdfArray a = read_sds(out("tall.hdf"), "(Red)_t");
    ASSERT_EQ(a.dims, (std::vector<int32_t>{kH, kW}));
    int same = 0;
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) same += *a.at({y, x}) == uint8_t(red[size_t(y * kW + x)]);
    EXPECT_EQ(same, kW * kH);
}

// ClearFile= starts the mosaic with the first granule added: a first granule of the
// pattern that is ejected (a night one) leaves no earlier mosaic under the new granules.
TEST_F(RgbMosaic, ClearFileStartsTheMosaicWithTheFirstGranuleAdded) {
    for (const char *command : {"CREATE_MODIS_RGB_MOSAIC FileName=eu ClearFile=YES OnlyDay=YES\n",
                                "CREATE_MODIS_RGB_HDF_MOSAIC FileName=eu.hdf ClearFile=YES OnlyDay=YES\n"}) {
        write_lattice_granule(t_ + "/in");
        ChildResult r = run_file(head(both()) + command);
        ASSERT_EQ(r.exitStatus, 0) << command << r.out << r.err;
        LatticeGranuleOptions night;
        night.dayNight = "Night";
        write_lattice_granule(t_ + "/in", night);
        r = run_file(head(both()) + command);
        ASSERT_EQ(r.exitStatus, 0) << command << r.out << r.err;
        EXPECT_TRUE(has(r.out, "(EJECT) NIGHT or MIXED granule\n")) << command << r.out;
        // The same command into an empty directory.
        std::string fresh = head(both());
        fresh.replace(fresh.find(t_ + "/out\n"), t_.size() + 4, t_ + "/fresh");
        make_dirs(t_ + "/fresh");
        const ChildResult f = run_file(fresh + command);
        ASSERT_EQ(f.exitStatus, 0) << command << f.out << f.err;
        const bool hdf = std::string(command).find("HDF") != std::string::npos;
        for (int c = 0; c < 3; c++) {
            const std::string plane = hdf ? std::string("(") + (c == 0 ? "Red" : c == 1 ? "Green" : "Blue") + ")_Image_plane"
                                          : std::string("eu.") + "RGB"[c];
            if (hdf) {
                const HdfArray a = read_sds(out("eu.hdf"), plane), b = read_sds(t_ + "/fresh/eu.hdf", plane);
                ASSERT_EQ(a.dims, (std::vector<int32_t>{kH, kW})) << command << plane;
                ASSERT_EQ(a.dims, b.dims) << command << plane;
                EXPECT_TRUE(a.bytes == b.bytes) << command << plane;
                EXPECT_EQ(*a.at({kH / 2, column_of(3.5)}), 0) << command << plane;  // the night granule's alone
            } else {
                const std::string a = read_file(out(plane));
                ASSERT_EQ(a.size(), size_t(kW * kH)) << command << plane;
                EXPECT_TRUE(a == read_file(t_ + "/fresh/" + plane)) << command << plane;
                EXPECT_EQ(a[size_t(kH / 2 * kW + column_of(3.5))], 0) << command << plane;
            }
        }
        std::filesystem::remove_all(t_ + "/fresh");
    }
}

TEST_F(RgbMosaic, GranuleThatCannotBeAddedFailsTheRun) {
    // The output directory holds no "missing" directory: no plane can be written.
    ChildResult r = run_file(head(first()) + "CREATE_MODIS_RGB_MOSAIC FileName=missing/eu ClearFile=YES\n");
    EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "Unable to write " + out("missing/eu"))) << r.out;
}

// An update refused for the mosaic's size changes none of its files (planes, log,
// input-file list, pictures, status file) and fails the run.
TEST_F(RgbMosaic, RefusedUpdateLeavesEveryMosaicFileAsItWas) {
    for (const char *command : {"CREATE_MODIS_RGB_MOSAIC FileName=eu CreateJPEG=YES",
                                "CREATE_MODIS_RGB_HDF_MOSAIC FileName=eu.hdf CreateJPEG=YES"}) {
        ChildResult r = run_file(head(first()) + command + " ClearFile=YES\n");
        ASSERT_EQ(r.exitStatus, 0) << command << r.out << r.err;
        const auto before = directory_contents(t_ + "/out");
        ASSERT_TRUE(before.count("run.cmd_STATUS")) << command;
        std::string wider = head(first());
        wider.replace(wider.find("WidthTo=200"), 11, "WidthTo=300");
        r = run_file(wider + command + "\n");
        EXPECT_EQ(r.exitStatus, 1) << command << r.out << r.err;
        EXPECT_TRUE(has(r.out, "bad dimensions")) << command << r.out;
        EXPECT_TRUE(directory_contents(t_ + "/out") == before) << command << r.out;
    }
}

TEST_F(RgbMosaic, PolarPartFileSendsItsGranulesFirstAndTakesThemOffTheList) {
    // Granule-index plane: slot 1 (value 2) opens row 0; the odd row, the value past the
    // first 100 bytes and the value of an empty slot (3) send nothing.
    std::string part(size_t(kW * kH), '\0');
    part[10] = 2;
    part[size_t(1 * kW)] = 1;
    part[size_t(4 * kW + 150)] = 7;
    part[size_t(6 * kW)] = 3;
    const std::string partPath = t_ + "/part.raw";
    write_file(partPath, part);
    const std::string polar = "SET_MISC_OPTIONS QuorpPOLARPART=YES FILEPART=\"" + partPath +
                              "\" WidthTo=200 HeightTo=120\n";
    const std::string file =
        head(both()) + polar + "CREATE_MODIS_RGB_MOSAIC FileName=polar ClearFile=YES\n" +
        "CREATE_MODIS_RGB_MOSAIC FileName=rest ClearFile=YES\n" +
        "SET_INPUT_HDF_FILE " + both() + "\nSET_MISC_OPTIONS QuorpPOLARPART=YES FILEPART=\"" +
        t_ + "/none.raw\" WidthTo=200 HeightTo=120\n" +
        "CREATE_MODIS_RGB_MOSAIC FileName=nopart ClearFile=YES\n";
    ChildResult r = run_file(file);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const std::string g0 = "0: " + t_ + "/in//MOD021KM.A2003001.1200.005.hdf\n";
    const std::string g1 = "1: " + t_ + "/in//MOD021KM.A2003001.1205.005.hdf\n";
    const std::string scan = "IMAGE TEST: 200 120 : " + partPath + "\n  2: 1\n  3: 1\n";
    // The three commands' parts of the output: the part pass of the first two reads the
    // same part file; the list is set again for the third, whose part file is missing.
    const size_t polarAt = r.out.find(scan);
    ASSERT_NE(polarAt, std::string::npos) << r.out;
    const size_t restAt = r.out.find(scan, polarAt + 1);
    ASSERT_NE(restAt, std::string::npos) << r.out;
    const size_t lastAt = r.out.find("INPUT_FILES: 0:", restAt);
    ASSERT_NE(lastAt, std::string::npos) << r.out;
    const std::string polarRun = r.out.substr(polarAt, restAt - polarAt);
    const std::string restRun = r.out.substr(restAt, lastAt - restAt);
    const std::string lastRun = r.out.substr(lastAt);
    // The part file's granule comes first, then the rest of the list.
    ASSERT_NE(polarRun.find(g1), std::string::npos) << polarRun;
    EXPECT_LT(polarRun.find(g1), polarRun.find(g0)) << polarRun;
    EXPECT_EQ(polarRun.find(g1, polarRun.find(g1) + 1), std::string::npos) << polarRun;
    // The next command no longer sees the slot the part pass took.
    EXPECT_FALSE(has(restRun, g1)) << restRun;
    EXPECT_TRUE(has(restRun, g0)) << restRun;
    // Without its part file the pass is skipped and the list goes in order.
    EXPECT_FALSE(has(lastRun, "IMAGE TEST")) << lastRun;
    ASSERT_NE(lastRun.find(g1), std::string::npos) << lastRun;
    EXPECT_LT(lastRun.find(g0), lastRun.find(g1)) << lastRun;

    // First granule wins: the overlap holds the part file's granule, then the list order's.
    const std::string polarR = read_file(out("polar.R")), restR = read_file(out("rest.R"));
    const std::string noPartR = read_file(out("nopart.R"));
    for (const std::string *p : {&polarR, &restR, &noPartR}) ASSERT_EQ(p->size(), size_t(kW * kH));
    const int row = kH / 2;
    const auto px = [&](const std::string &p, double lon) {
        return uint8_t(p[size_t(row * kW + column_of(lon))]);
    };
    EXPECT_EQ(px(polarR, 4.5), px(polarR, 5.5));  // second granule's brightness
    EXPECT_NE(px(polarR, 4.5), px(polarR, 3.5));
    EXPECT_EQ(px(noPartR, 4.5), px(noPartR, 3.5));
    EXPECT_EQ(px(restR, 5.5), 0);  // only the first granule was left for it
    EXPECT_NE(px(restR, 3.5), 0);
}

// ---- seams and outlines of whole command-file runs, checked on the product files

class MosaicSeams : public RgbMosaic {
protected:
    void SetUp() override {
        RgbMosaic::SetUp();
        // The later granule lies west of the earlier one and is brighter: it newly fills
        // the columns left of the earlier granule's west edge (at 4 degrees).
        make_dirs(t_ + "/seam");
        LatticeGranuleOptions east;
        east.lon0 = 4.0f;
        east.dn = east.brightDn = 1500;
        write_lattice_granule(t_ + "/seam", east);
        LatticeGranuleOptions west;
        west.name = "A2003001.1205.005";
        west.lon0 = 3.0f;
        west.dn = west.brightDn = 1700;
        write_lattice_granule(t_ + "/seam", west);
    }
};

TEST_F(MosaicSeams, HarmonisationNarrowsTheSeamOnlyInTheNewPixelsBesideIt) {
    const std::string file = head(t_ + "/seam/MOD021KM*.hdf") +
                             "CREATE_MODIS_RGB_MOSAIC FileName=off ClearFile=YES\n"
                             "SET_BORDERLIGHTNING YES BorderWidth=50\n"
                             "CREATE_MODIS_RGB_MOSAIC FileName=on ClearFile=YES\n";
    ChildResult r = run_file(file);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "set_BorderLightning YES BorderWidth=50\n")) << r.out;
    EXPECT_TRUE(has(r.out, "DONE 1 IMAGEOLD.R ")) << r.out;
    std::string off[3], on[3];
    for (int c = 0; c < 3; c++) {
        off[c] = read_file(out(std::string("off.") + "RGB"[c]));
        on[c] = read_file(out(std::string("on.") + "RGB"[c]));
        ASSERT_EQ(off[c].size(), size_t(kW * kH));
        ASSERT_EQ(on[c].size(), size_t(kW * kH));
    }
    const auto px = [](const std::string &p, int row, int col) {
        return int(uint8_t(p[size_t(row * kW + col)]));
    };
    // Brightness of each granule as the unharmonised product holds it.
    const int row = kH / 2;
    int west[3], east[3];
    for (int c = 0; c < 3; c++) {
        west[c] = px(off[c], row, column_of(3.5));
        east[c] = px(off[c], row, column_of(5.5));
    }
    ASSERT_GT(west[0], east[0]) << "the western granule must be the brighter";
    ASSERT_GT(east[0], 50);  // inside the range the means are taken from

    // The log line: the later granule, data on its right, means of both granules.
    std::istringstream log(read_file(work_dir() + "/BorderLightning.out"));
    int record = 0, side = 0;
    std::string name;
    double gain[3], granuleMean[3], mosaicMean[3];
    ASSERT_TRUE(log >> record >> name >> side >> gain[0] >> gain[1] >> gain[2] >> granuleMean[0] >>
                granuleMean[1] >> granuleMean[2] >> mosaicMean[0] >> mosaicMean[1] >> mosaicMean[2]);
    EXPECT_EQ(record, 1);
    EXPECT_EQ(name, "MOD021KM.A2003001.1205.005.hdf");
    EXPECT_EQ(side, 1);
    std::string more;
    EXPECT_FALSE(log >> more) << "one harmonised update only";
    for (int c = 0; c < 3; c++) {
        EXPECT_NEAR(granuleMean[c], west[c], 1.0) << c;
        EXPECT_NEAR(mosaicMean[c], east[c], 1.0) << c;
        EXPECT_NEAR(gain[c], (double(west[c]) / east[c] - 1) / 50, 0.001) << c;
    }

    // Row by row, in the rows both granules cover.
    int checkedRows = 0;
    for (int y = 0; y < kH; y++) {
        int edge = -1;  // first column of the earlier granule's data
        for (int x = column_of(3.5); x < kW && edge < 0; x++)
            if (px(off[0], y, x) == east[0] && px(off[0], y, x - 1) == west[0]) edge = x;
        if (edge < 0) continue;
        checkedRows++;
        for (int c = 0; c < 3; c++) {
            const int seamOff = std::abs(px(off[c], y, edge - 1) - px(off[c], y, edge));
            const int seamOn = std::abs(px(on[c], y, edge - 1) - px(on[c], y, edge));
            // A ramp of (ratio - 1) per border width closes the seam to (ratio - 1) of it.
            const double ratio = double(west[c]) / east[c];
            EXPECT_LT(seamOn, seamOff) << "row " << y << " colour " << c;
            EXPECT_LE(seamOn, seamOff * (ratio - 1) + 2) << "row " << y << " colour " << c;
            for (int x = 0; x < kW; x++) {
                const bool ramp = x >= edge - 50 && x < edge;
                if (!ramp) {
                    ASSERT_EQ(px(on[c], y, x), px(off[c], y, x)) << y << "," << x << " " << c;
                }
            }
            // Toward the edge the new pixels move steadily toward the earlier granule.
            for (int x = edge - 49; x < edge; x++)
if (px(off[c], y, x - 1) != 0) {
                    ASSERT_LE(px(on[c], y, x), px(on[c], y, x - 1)) << y << "," << x << " " << c;
                }
        }
    }
    EXPECT_GT(checkedRows, 30);
}

TEST_F(MosaicSeams, GranuleOutlinesLieOnTheGranuleEdges) {
    const std::string file = head(first()) +
                             "SET_MISC_OPTIONS AddGranuleBorder=YES Color=RED LineWidth=1\n"
                             "CREATE_MODIS_RGB_MOSAIC FileName=lines ClearFile=YES CreateGEOTIFF=YES\n";
    ChildResult r = run_file(file);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_FALSE(file_exists(t_ + "/out//run.cmd_SWATHDUM"));
    const RgbPixels image = read_tiff_rgb(out("lines.tif"));
    ASSERT_EQ(image.width, kW);
    ASSERT_EQ(image.height, kH);
    const auto red = [&](int x, int y) {
        const std::vector<int> p = image.at(x, y);
        return p[0] > 200 && p[1] < 60 && p[2] < 60;
    };
    // Output pixel of a position on the 40..44 N, 2..7 E grid.
    const auto column = [](double lon) { return (lon - 2) / 5 * kW; };
    const auto line = [](double lat) { return (44 - lat) / 4 * kH; };
    // The granule spans 42.99 .. 41.00 N and 3.00 .. 4.99 E (geolocation of its corners).
    const double north = 42.99, south = 41.00, westLon = 3.00, eastLon = 4.99;
    const auto near_red = [&](double x, double y) {
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++) {
                const int xi = int(std::lround(x)) + dx, yi = int(std::lround(y)) + dy;
                if (xi >= 0 && xi < kW && yi >= 0 && yi < kH && red(xi, yi)) return true;
            }
        return false;
    };
    for (double f : {0.25, 0.5, 0.75}) {
        const double midLat = north + (south - north) * f, midLon = westLon + (eastLon - westLon) * f;
        EXPECT_TRUE(near_red(column(westLon), line(midLat))) << "west edge " << f;
        EXPECT_TRUE(near_red(column(eastLon), line(midLat))) << "east edge " << f;
        EXPECT_TRUE(near_red(column(midLon), line(north))) << "north edge " << f;
        EXPECT_TRUE(near_red(column(midLon), line(south))) << "south edge " << f;
    }
    // Nothing red away from the edges.
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) {
            const double dx = std::min(std::abs(x - column(westLon)), std::abs(x - column(eastLon)));
            const double dy = std::min(std::abs(y - line(north)), std::abs(y - line(south)));
            if (dx > 2 && dy > 2) {
                ASSERT_FALSE(red(x, y)) << x << "," << y;
            }
        }
    // The swath file lists the four corners with their picture positions (line, column).
    std::istringstream swath(read_file(t_ + "/out//run.cmd_SWATH"));
    std::string name;
    ASSERT_TRUE(swath >> name);
    EXPECT_EQ(name, "MOD021KM.A2003001.1200.005.hdf");
    for (int k = 0; k < 4; k++) {
        double lat = 0, lon = 0;
        int y = 0, x = 0;
        ASSERT_TRUE(swath >> lat >> lon >> y >> x) << k;
        EXPECT_TRUE(std::abs(lat - north) < 0.011 || std::abs(lat - south) < 0.011) << lat;
        EXPECT_TRUE(std::abs(lon - westLon) < 0.011 || std::abs(lon - eastLon) < 0.011) << lon;
        EXPECT_NEAR(x, column(lon), 1.5) << k;
        EXPECT_NEAR(y, line(lat), 1.5) << k;
    }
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
