// Raw plane export: big-endian planes and their ".met" header, sub-areas, slices of a
// cube, calibrated floats, refusals, compact tiles and the workspace target.
#include "support/hook_recorder.h"
#include <functional>

#include "export/data_fixture.h"
#include "export/fake_panel.h"
#include "hdf/compact.h"

using export_test::contains;
using export_test::DataExportTest;
using export_test::read_big_endian;
using gryvane_test::read_file;

namespace {

// Start 1, end -1 and step 1 on both axes cut nothing, so 30 columns by 20 rows of int16 give 1200
// bytes and value i of the file is i.
TEST_F(DataExportTest, RawPlaneIsBigEndianWithItsHeader) {
    select("Refl");
    const std::string P = path("P");
    // The numbers are column start, end and step, then row start, end and step, counted from 1.
    // The later -1 asks for files; the workspace test passes a plane number there.
    HDF_readfiledumpRAWvaluesdoit(P, 1, -1, 1, 1, -1, 1, 0, -1, 0, 0);
    ASSERT_EQ(read_file(P).size(), 1200u);
    const std::vector<int16_t> v = read_big_endian<int16_t>(P);
    for (int i = 0; i < 600; i++) ASSERT_EQ(v[size_t(i)], i) << i;

    const std::string header = read_file(P + "_30X20.met");
    EXPECT_EQ(header.rfind("\tImage Height 20 Width: 30 \n", 0), 0u) << header;
    EXPECT_TRUE(contains(header, "\tImage data type:  16 bit signed\n"));
    EXPECT_TRUE(contains(header, "(Input SDS) Latitude range:  40.000000 , 50.000000"));
    EXPECT_TRUE(contains(header, "\tFILE:" + P + "\n"));
    EXPECT_TRUE(contains(header, "THE ATTRIBUTES OF THE ORIGINAL SDS"));
    EXPECT_TRUE(contains(header, std::string(88, '-') + "\n"));
    EXPECT_TRUE(contains(header, "Ancilliary data"));
    EXPECT_TRUE(contains(header, "scale_factor"));
    EXPECT_FALSE(contains(header, "PixelSampling"));
    EXPECT_EQ(export_test::dir_entries(dir), (std::set<std::string>{"P", "P_30X20.met"}));
}

// Each axis is cut in one of two ways: start and step with end -1, or start and end with step -1.
// The header's size and file name follow the output, not the source plane.
TEST_F(DataExportTest, RawSubAreasCutThePlane) {
    struct Case {
        const char *what;
        int x1, x2, xs, y1, y2, ys;
        int width, height;
        const char *title;
        std::function<int(int, int)> source;  // source value of output row r, column c
    };
    // Starts count from 1 but the source formulas from 0, so start 2 step 7 reads rows 1 + 7r. In
    // the uneven case columns 3, 8, 13, 18, 23, 28 and rows 2, 9, 16 give 6 x 3. The cut window
    // keeps columns 5 to 30, 26 of them, though the header still prints the requested end 100.
    const Case cases[] = {
        {"step 2 x 2", 1, -1, 2, 1, -1, 2, 15, 10,
         "\tPixelSampling line(start 1 step 2) column(start 1 step 2)\n",
         [](int r, int c) { return 2 * r * 30 + 2 * c; }},
        {"uneven steps", 3, -1, 5, 2, -1, 7, 6, 3,
         "\tPixelSampling line(start 2 step 7) column(start 3 step 5)\n",
         [](int r, int c) { return (1 + 7 * r) * 30 + 2 + 5 * c; }},
        {"window cut at the last column", 5, 100, -1, 1, 20, -1, 26, 20,
         "\tPixelSampling line(start 1 end 20) column(start 5 end 100)\n",
         [](int r, int c) { return r * 30 + 4 + c; }},
        {"window inside", 2, 4, -1, 3, 5, -1, 3, 3,
         "\tPixelSampling line(start 3 end 5) column(start 2 end 4)\n",
         [](int r, int c) { return (2 + r) * 30 + 1 + c; }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        select("Refl");
        // The case's index in the array gives the names S0 to S3, so no case can read a file left
        // by an earlier one.
        const std::string P = path(std::string("S") + std::to_string(&k - cases));
        HDF_readfiledumpRAWvaluesdoit(P, k.x1, k.x2, k.xs, k.y1, k.y2, k.ys, 0, -1, 0, 0);
        const std::vector<int16_t> v = read_big_endian<int16_t>(P);
        ASSERT_EQ(v.size(), size_t(k.width * k.height));
        for (int r = 0; r < k.height; r++)
            for (int c = 0; c < k.width; c++)
                ASSERT_EQ(v[size_t(r * k.width + c)], k.source(r, c)) << r << "," << c;
        const std::string header = read_file(P + "_" + std::to_string(k.width) + "X" +
                                             std::to_string(k.height) + ".met");
        EXPECT_EQ(header.rfind(k.title, 0), 0u) << header;
        EXPECT_TRUE(contains(header, "\tImage Height " + std::to_string(k.height) + " Width: " +
                                         std::to_string(k.width) + " \n"));
    }
}

// Each int16 becomes a 4-byte float of half its value, so the file doubles to 2400 bytes; 7 gives
// 3.5 and 599 gives 299.5.
TEST_F(DataExportTest, CalibratedExportWritesFloats) {
    install_half_scale();
    select("Refl");
    const std::string P = path("P");
    HDF_readfiledumpRAWvaluesdoit(P, 1, -1, 1, 1, -1, 1, 0, -1, 0, 0);
    ASSERT_EQ(read_file(P).size(), 2400u);
    const std::vector<float> v = read_big_endian<float>(P);
    EXPECT_FLOAT_EQ(v[0], 0.0f);
    EXPECT_FLOAT_EQ(v[7], 3.5f);
    EXPECT_FLOAT_EQ(v[599], 299.5f);
    const std::string header = read_file(P + "_30X20.met");
    EXPECT_TRUE(contains(header, "\tImage data type: Calibration is done (Floating point file ): "))
        << header;
}

// Slice k starts at (k - 1) * 600, so slice 4 runs from 1800 to 2399. The header is named after
// the first slice, P_1, but lists the four files: five directory entries in all.
TEST_F(DataExportTest, CubeWritesOnePlanePerSliceUnderOneHeader) {
    select("Cube");
    const std::string P = path("P");
    HDF_readfiledumpRAWvaluesdoit(P, 1, -1, 1, 1, -1, 1, 0, -1, 0, 0);
    for (int k = 1; k <= 4; k++) {
        const std::vector<int16_t> v = read_big_endian<int16_t>(P + "_" + std::to_string(k));
        ASSERT_EQ(v.size(), 600u) << k;
        EXPECT_EQ(v[0], (k - 1) * 600);
        EXPECT_EQ(v[599], (k - 1) * 600 + 599);
    }
    const std::string header = read_file(P + "_1_30X20.met");
    for (int k = 1; k <= 4; k++)
        EXPECT_TRUE(contains(header, "\tFILE:" + P + "_" + std::to_string(k) + "\n")) << k;
    EXPECT_EQ(export_test::dir_entries(dir).size(), 5u);

    // Fixed at 3 with no dimension walked: one plane named by its label.
    select("Cube", 3);
    const std::string Q = path("Q");
    HDF_readfiledumpRAWvaluesdoit(Q, 1, -1, 2, 1, -1, 2, 0, -1, 0, 0);
    const std::vector<int16_t> q = read_big_endian<int16_t>(Q + "_3");
    ASSERT_EQ(q.size(), 150u);
    // Slice 3 starts at 2 * 600 and step 2 puts source column 2 in output column 1, hence 1202.
    EXPECT_EQ(q[1], 1200 + 2);
    EXPECT_TRUE(contains(read_file(Q + "_3_15X10.met"), "PixelSampling line(start 1 step 2)"));
}

// With one dimension the header name carries the length alone, _50, and the text gives a height of
// 0.
TEST_F(DataExportTest, OneDimensionalDataSet) {
    select("Line");
    const std::string P = path("P");
    HDF_readfiledumpRAWvaluesdoit(P, 1, -1, 1, 1, -1, 1, 0, -1, 0, 0);
    const std::vector<float> v = read_big_endian<float>(P);
    ASSERT_EQ(v.size(), 50u);
    EXPECT_FLOAT_EQ(v[49], 24.5f);
    const std::string header = read_file(P + "_50.met");
    EXPECT_TRUE(contains(header, "\tImage Height 0 Width: 50 \n"));
    EXPECT_TRUE(contains(header, "\tImage data type:  32 bit float\n"));
    EXPECT_TRUE(contains(header, "\tFILE:" + P + "\n"));
}

// The plane has 30 columns, so start 31 lies just outside it. Whatever the reason, a refusal
// prints its message, raises the failure flag and leaves the directory empty.
TEST_F(DataExportTest, RefusedExportsWriteNothing) {
    struct Case {
        const char *what;
        std::string name;
        int x1, xs;
        const char *message;
    };
    const Case cases[] = {
        {"first column beyond the plane", "P", 31, 1, "Bad sampling values !!"},
        {"column step 0", "P", 2, 0, "Bad sampling values !!"},
        {"missing directory", "none/P", 1, 1, "Unable to write Output files!!"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // Without this reset the flag raised by one case would satisfy the check of the next.
        gryvane::clear_output_failures();
        select("Refl");
        testing::internal::CaptureStdout();
        HDF_readfiledumpRAWvaluesdoit(path(k.name), k.x1, -1, k.xs, 1, -1, 1, 0, -1, 0, 0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(contains(out, k.message)) << out;
        EXPECT_TRUE(gryvane::output_failure_seen());
        EXPECT_TRUE(export_test::dir_entries(dir).empty());
    }
}

// An 8 x 9 image in 4 x 3 tiles has two tiles across and three down. They are numbered from 001
// row by row, each in its own file of 12 values or 24 bytes, and one header lists all six.
TEST_F(DataExportTest, CompactTilesAreNumberedFromTheSelector) {
    select("Refl");
    std::vector<uint16_t> image(8 * 9);
    for (size_t i = 0; i < image.size(); i++) image[i] = uint16_t(i);
    // IMAGE is shared and its data will point into the local vector, so the saved record goes back
    // right after the export, before the vector is freed.
    const ImageRecord saved = IMAGE;
    IMAGE.width = 8, IMAGE.height = 9, IMAGE.tileWidth = 4, IMAGE.tileHeight = 3;
    IMAGE.bytesPerValue = 2, IMAGE.numberType = DFNT_UINT16, IMAGE.data = image.data();
    SPEC_FORM.observation = 0;
    const std::string P = path("P");
    testing::internal::CaptureStdout();
    HDF_readfiledumpRAWvaluesSPECdoit(P, HDFFILE.current);
    const std::string out = testing::internal::GetCapturedStdout();
    IMAGE = saved;
    const std::string header = read_file(P + "_4X3.met");
    for (int t = 1; t <= 6; t++) {
        char name[8];
        std::snprintf(name, sizeof name, "%3.3d", t);
        EXPECT_EQ(read_file(P + name).size(), 24u) << t;
        EXPECT_TRUE(contains(header, "\tFILE:  " + P + name + "\n")) << t;
    }
    // Tile 4: second row of tiles, second tile: rows 3-5, columns 4-7.
    const std::vector<uint16_t> t4 = read_big_endian<uint16_t>(P + "004");
    EXPECT_EQ(t4[0], 3 * 8 + 4);
    EXPECT_EQ(t4[11], 5 * 8 + 7);
    EXPECT_TRUE(contains(out, "Dump files: " + P + " (006) width 4 height 3")) << out;
}

TEST_F(DataExportTest, WorkspaceTargetFillsConsecutivePlanes) {
    gryvane_test::HookRecorder tap;
    select("Cube");
    // Plane 5 as target sends the four slices to planes 5 to 8 and writes no file.
    HDF_readfiledumpRAWvaluesdoit(path("P"), 1, -1, 1, 1, -1, 1, 0, 5, 2, 3);
    EXPECT_TRUE(export_test::dir_entries(dir).empty());
    ASSERT_FALSE(tap.of("send_new_project").empty());
    // The text before the first comma is dropped, so the call's first argument is not compared.
    // The cube reports 5 and 9, its first plane and one past its last, then the 2 and 3 given
    // above and the plane size.
    EXPECT_EQ(tap.of("send_new_project").back().substr(tap.of("send_new_project").back().find(',')),
              ",5,9,2,3,30,20)");
    select("Refl");
    HDF_readfiledumpRAWvaluesdoit(path("P"), 1, -1, 2, 1, -1, 2, 0, 7, 0, 0);
    // A single plane reports its number twice, unlike the cube's past-the-end value; step 2 halves
    // the size to 15 x 10.
    EXPECT_EQ(tap.of("send_new_project").back().substr(tap.of("send_new_project").back().find(',')),
              ",7,7,0,0,15,10)");
}

// The sub-area comes from the panel's text fields: text44 is the line step 2 and text48 the column
// step 3, so 20 lines and 30 columns both shrink to 10.
TEST_F(DataExportTest, ApplyWritesThePanelsSubArea) {
    export_test::FakePanel panel;
    panel.texts["text43"] = "1", panel.texts["text44"] = "2";
    panel.texts["text47"] = "1", panel.texts["text48"] = "3";
    NODISPLAY = 0;
    EXPORTEDITUNITS = 0;
    select("Refl");
    HDF_readfiledumpRAWvalues(path("P"));
    NODISPLAY = 1;
    EXPECT_EQ(read_file(path("P")).size(), size_t(10 * 10 * 2));
    EXPECT_TRUE(contains(read_file(path("P_10X10.met")),
                         "PixelSampling line(start 1 step 2) column(start 1 step 3)"));
    EXPECT_EQ(panel.label("label81"), "Dump files: " + path("P") + std::string(57, ' '));
    // The size shown is that of the source plane, not of the 10 x 10 cells written. Trailing
    // blanks are part of the comparison.
    EXPECT_EQ(panel.label("label82"), "(001) width 30 height 20" + std::string(40, ' '));
}

}  // namespace
