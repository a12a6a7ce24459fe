// Mosaic output lists: RGB outputs counted before the run, data-set mosaic files.
#include "batch_fixture.h"

#include "imageview/pixel_filter.h"

using namespace gryvane_test;

// Checks two lists that mosaic commands fill. For RGB outputs, each load_dumprgbfilename with a
// file name raises that name's tag, and check_dumprgbfilename counts it down, giving 0 until the
// last expected command, which gets the number of picture kinds asked for and frees the entry. For
// data-set mosaics, load_dumpfilename keeps each file name once in JPEGSDSOUT until
// clear_dumpfilename empties the list.
TEST_F(BatchTest, TheLastRgbMosaicCommandOfAnOutputMakesItsPictures) {
    load_dumprgbfilename(" FileName=europe CreateJPEG=YES");
    load_dumprgbfilename(" FileName=europe");
    // A later NO does not undo an earlier YES: europe keeps dojpeg 1.
    load_dumprgbfilename(" FileName=europe CreateJPEG=NO");
    load_dumprgbfilename(" FileName=both CreateJPEG=YES CreateGEOTIFF=YES");
    load_dumprgbfilename(" FileName=plain CreateJPEG=NO CreateGEOTIFF=NO");
    load_dumprgbfilename(" FileName=a");
    load_dumprgbfilename(" FileName=A CreateGEOTIFF=1");
    load_dumprgbfilename(" Plane=3");  // workspace planes: not listed, no error
    EXPECT_EQ(output_of(print_dumprgbfilename),
              "JPEGRGBOUT[0]  filename: europe tag: 3 dojpeg 1 dogeo 0\n"
              "JPEGRGBOUT[1]  filename: both tag: 1 dojpeg 1 dogeo 1\n"
              "JPEGRGBOUT[2]  filename: plain tag: 1 dojpeg 0 dogeo 0\n"
              "JPEGRGBOUT[3]  filename: a tag: 1 dojpeg 0 dogeo 0\n"
              "JPEGRGBOUT[4]  filename: A tag: 1 dojpeg 0 dogeo 1\n");
    EXPECT_EQ(check_dumprgbfilename("europe"), 0);
    EXPECT_EQ(check_dumprgbfilename("europe"), 0);
    EXPECT_EQ(check_dumprgbfilename("europe"), 1);
    EXPECT_EQ(check_dumprgbfilename("europe"), 0);  // entry freed
    // Both kinds were asked for, so the last command gets 1 + 1 = 2; "plain" asked for none and
    // gets 0 even at its last.
    EXPECT_EQ(check_dumprgbfilename("both"), 2);
    EXPECT_EQ(check_dumprgbfilename("plain"), 0);
    EXPECT_EQ(check_dumprgbfilename("a"), 0);
    EXPECT_EQ(check_dumprgbfilename("A"), 1);
    EXPECT_EQ(check_dumprgbfilename("unknown"), 0);
    EXPECT_EQ(output_of(print_dumprgbfilename), "");
    // A freed entry is taken again by the next new name.
    load_dumprgbfilename(" FileName=next");
    EXPECT_EQ(output_of(print_dumprgbfilename), "JPEGRGBOUT[0]  filename: next tag: 1 dojpeg 0 dogeo 0\n");
}

TEST_F(BatchTest, AnUntouchedRgbListPrintsAndGivesNothing) {
    EXPECT_EQ(output_of(print_dumprgbfilename), "");
    EXPECT_EQ(check_dumprgbfilename("europe"), 0);
}

TEST_F(BatchTest, DataSetMosaicFilesAreListedOnce) {
    clear_dumpfilename();  // untouched: nothing to do
    // Five loads of one name: the first brings type 5, the others 22, and the entry must keep the
    // 5.
    for (int i = 0; i < 5; ++i) load_dumpfilename("/out/ndvi.raw", i == 0 ? 5 : 22);
    load_dumpfilename("/out/lst.raw", 24);
    EXPECT_EQ(JPEGSDSOUT[0].name, "/out/ndvi.raw");
    EXPECT_EQ(JPEGSDSOUT[0].numberType, 5);
    EXPECT_EQ(JPEGSDSOUT[1].name, "/out/lst.raw");
    EXPECT_TRUE(JPEGSDSOUT[2].name.empty());
    clear_dumpfilename();
    EXPECT_TRUE(JPEGSDSOUT[0].name.empty());
}

TEST_F(BatchTest, CompanionFilesOfTheLookUpTableAreNotListed) {
    char marker[] = "_CMP4242";
    PIXELFILTER.lut_on = 1;
    PIXELFILTER.lut_marker = marker;
    load_dumpfilename("/out/m_CMP4242.raw", 21);
    load_dumpfilename("/out/m.raw", 21);
    // The marker stays set, so the next load shows that a name holding it is skipped only while
    // lut_on is 1.
    PIXELFILTER.lut_on = 0;
    load_dumpfilename("/out/n_CMP4242.raw", 21);
    // marker is a local array, so the global pointer must not outlast this test.
    PIXELFILTER.lut_marker = nullptr;
    EXPECT_EQ(JPEGSDSOUT[0].name, "/out/m.raw");
    EXPECT_EQ(JPEGSDSOUT[1].name, "/out/n_CMP4242.raw");
    EXPECT_TRUE(JPEGSDSOUT[2].name.empty());
}
