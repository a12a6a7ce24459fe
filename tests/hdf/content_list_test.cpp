/*
 * Builds small HDF files and checks what HDFinfo makes of them: the text lines, the parallel kind,
 * index and rank entries in HDFFILE, and the names in HDFitems. The list lives in globals that
 * outlast a call, so several tests call HDFinfo more than once to see when the old list is kept
 * and when it is rebuilt. List mode is run in a forked child and judged by its printed output,
 * while the window's list is read directly from the globals.
 */
#include <hdf/mfhdf.h>

#include <unistd.h>

#include <cstring>
#include <sstream>

#include "app/app.h"
#include "hdf_test_support.h"
#include "support/child.h"
#include "modis/modis.h"

using namespace gryvane_test;
using hdf_test::HdfTest;

namespace {

class ContentList : public HdfTest {};

// 256 entries of three bytes each: dividing by 3 gives entry n the value n in all three, so bytes
// 765 to 767 are 255.
std::vector<unsigned char> grey_palette() {
    std::vector<unsigned char> p(768);
    for (int i = 0; i < 768; i++) p[i] = (unsigned char)(i / 3);
    return p;
}

// Lines are numbered through both kinds, 8-bit images first and 24-bit images after them. An image
// without a label leaves its place in the line blank.
TEST_F(ContentList, RasterLinesOfBothKinds) {
    std::string f = path("rasters.hdf");
    append_raster8(f, {512, 512, {}, {}, ""});
    append_raster8(f, {4, 3, {}, grey_palette(), "Coast"});
    // A label of 300 characters is longer than a line takes: only its first 128 appear in the
    // expected line.
    append_raster8(f, {2, 2, {}, {}, std::string(300, 'L')});
    append_raster24(f, {5, 4, {}, ""});
    append_raster24(f, {3, 2, {}, "True colour"});
    ASSERT_EQ(HDFinfo(f.c_str()), 1);
    std::vector<std::string> expected = {
        "(001)  8-bit Width= 512 Height= 512 :: No palette      ",
        "(002) Coast 8-bit Width= 4 Height= 3 :: With palette    ",
        "(003) " + std::string(128, 'L') + " 8-bit Width= 2 Height= 2 :: No palette      ",
        "(004)  24-bit  Width= 5 Height= 4 ::              *",
        "(005) True colour 24-bit  Width= 3 Height= 2 ::              *",
    };
    EXPECT_EQ(lines(), expected);
    EXPECT_EQ(HDFFILE.rasters8Count, 3);
    EXPECT_EQ(HDFFILE.rasters24Count, 2);
    // The index restarts at 0 for each kind, so the fourth line is 24-bit image 0, not image 3;
    // kind and index are needed together to find an image.
    const int16_t kinds[] = {0, 0, 0, 1, 1}, indexes[] = {0, 1, 2, 0, 1};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(HDFFILE.kind[i], kinds[i]);
        EXPECT_EQ(HDFFILE.index[i], indexes[i]);
        EXPECT_EQ(HDFFILE.rank[i], 2);
    }
    EXPECT_EQ(is_any_image(), 1);
    EXPECT_EQ(is_any_sds(), 0);
    // The stateful raster interfaces were restarted: a second file lists from its first image.
    std::string g = path("second.hdf");
    append_raster8(g, {7, 7, {}, {}, ""});
    ASSERT_EQ(HDFinfo(g.c_str()), 1);
    EXPECT_EQ(lines(), std::vector<std::string>{
                           "(001)  8-bit Width= 7 Height= 7 :: No palette      "});
}

TEST_F(ContentList, DataSetLines) {
    HdfDataSet a = data_set("First", DFNT_FLOAT32, {3, 4});
    a.dimNames = {"", "x"};
    a.dimScales = {{}, {1, 2, 3, 4}};  // makes the coordinate variable x
    HdfDataSet b = data_set("Empty unlimited", DFNT_INT16, {0, 5});
    // The first dimension has length 0, and its size is printed as blanks instead of a number.
    b.unlimited = true;
    HdfDataSet lat = data_set("Latitude", DFNT_FLOAT32, {406, 271});
    HdfDataSet cube = data_set("Cube", DFNT_UINT8, {7, 30, 20});
    std::string f = path("sets.hdf");
    write_sds_file(f, {a, b, lat, cube});
    ASSERT_EQ(HDFinfo(f.c_str()), 1);
    // The coordinate variable (index 1 in the file) is neither listed nor counted, but it
    // keeps its place in the numbering.
    int32_t coordIndex = -1;
    {
        // The coordinate variable's place is looked up in the file itself, so the gap in the
        // numbers expected below rests on a checked fact.
        int32_t sd = SDSTART(f.c_str(), DFACC_READ);
        for (int32_t j = 0; j < 6 && coordIndex < 0; j++) {
            int32_t s = SDselect(sd, j);
            if (s != -1 && SDiscoordvar(s)) coordIndex = j;
            if (s != -1) SDendaccess(s);
        }
    }
    ASSERT_EQ(coordIndex, 1);
    // The printed number is the position in the file plus one: with the coordinate variable at
    // position 1, number 2 is missing and the lines run 1, 3, 4, 5.
    std::vector<std::string> expected = {
        " 1: (    3 x    4 ) First",
        " 3: (      x    5 ) Empty unlimited",
        " 4: (  406 x  271 ) Latitude",
        " 5: (    7 x   30 x   20 ) Cube",
    };
    EXPECT_EQ(lines(), expected);
    EXPECT_EQ(HDFFILE.sdsCount, 4);
    // These are positions in the file, counted from 0, and not list positions: entry 1 of the list
    // is data set 2 of the file.
    const int16_t indexes[] = {0, 2, 3, 4}, ranks[] = {2, 2, 2, 3};
    const char *names[] = {"First", "Empty unlimited", "Latitude", "Cube"};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(HDFFILE.kind[i], KIND_SDS);
        EXPECT_EQ(HDFFILE.index[i], indexes[i]);
        EXPECT_EQ(HDFFILE.rank[i], ranks[i]);
        ASSERT_NE(HDFitems[i], nullptr);
        EXPECT_STREQ(HDFitems[i], names[i]);
    }
    // A null pointer follows the last name and marks the end of the items.
    EXPECT_EQ(HDFitems[4], nullptr);
    EXPECT_EQ(is_any_image(), 0);
    EXPECT_EQ(is_any_sds(), 1);

    // The sizes are read back out of the text of the line, so the line's format and this function
    // have to change together. Width is the last dimension and height the one before it: 7 x 30 x
    // 20 gives 20 and 30, and unused places in dims are set to 0.
    int32_t rank2 = 0, dims[6], w = 0, h = 0;
    extract_hdffile_size(3, expected[3].c_str(), &rank2, dims, &w, &h);
    EXPECT_EQ(rank2, 3);
    EXPECT_EQ((std::vector<int32_t>(dims, dims + 6)), (std::vector<int32_t>{7, 30, 20, 0, 0, 0}));
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 30);
    // With seven dimensions only the first six sizes are stored, since dims has six places, yet
    // the rank still comes back as 7.
    extract_hdffile_size(7, " 9: (    2 x    3 x    4 x    5 x    6 x    7 x    8 ) Seven", &rank2,
                         dims, &w, &h);
    EXPECT_EQ((std::vector<int32_t>(dims, dims + 6)), (std::vector<int32_t>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(rank2, 7);
}

// The list takes 2047 entries and keeps a null after them, so of 2048 data sets the last one,
// s2047, is dropped.
TEST_F(ContentList, MoreEntriesThanTheListHoldsAreCountedAndWarnedAbout) {
    std::vector<HdfDataSet> sets;
    for (int i = 0; i < 2048; i++) sets.push_back(data_set("s" + std::to_string(i), DFNT_UINT8, {1, 1}));
    std::string f = path("many.hdf");
    write_sds_file(f, sets);
    testing::internal::CaptureStdout();
    ASSERT_EQ(HDFinfo(f.c_str()), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Warning sds nb = 2048 !!! only the first 2047 records are visible\n");
    EXPECT_EQ(lines().size(), 2047u);
    EXPECT_EQ(HDFFILE.sdsCount, 2047);
    EXPECT_EQ(HDFFILE.line[2047], nullptr);
    EXPECT_STREQ(HDFitems[2046], "s2046");
    EXPECT_EQ(HDFitems[2047], nullptr);

    // One entry fewer fits without a warning; a batch run never warns.
    sets.pop_back();
    std::string g = path("fits.hdf");
    write_sds_file(g, sets);
    testing::internal::CaptureStdout();
    ASSERT_EQ(HDFinfo(g.c_str()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(lines().size(), 2047u);
    // The other file was listed in between, so this call really lists the long file again and the
    // silence comes from NODISPLAY, not from a skipped listing.
    NODISPLAY = 1;
    testing::internal::CaptureStdout();
    ASSERT_EQ(HDFinfo(f.c_str()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ContentList, SameUnchangedFileIsNotListedAgain) {
    std::string f = path("same.hdf");
    write_sds_file(f, {data_set("a", DFNT_INT16, {2, 2})});
    ASSERT_EQ(HDFinfo(f.c_str()), 1);
    EXPECT_STREQ(HDFFILE.listedPath, f.c_str());
    EXPECT_EQ(is_same_file(f.c_str()), 1);
    // A marker in the list survives a second call for the same unchanged file...
    std::free(HDFFILE.line[0]);
    // The replacement comes from strdup because list lines are heap memory released with free.
    HDFFILE.line[0] = strdup("marker");
    ASSERT_EQ(HDFinfo(f.c_str()), 1);
    EXPECT_EQ(lines(), std::vector<std::string>{"marker"});
    // ...but not a change of size by one byte, nor the size reset of the file opening.
    ASSERT_EQ(truncate(f.c_str(), (off_t)std::strlen("x") + [&] {
                  struct stat st;
                  stat(f.c_str(), &st);
                  return st.st_size;
              }()), 0);
    ASSERT_EQ(HDFinfo(f.c_str()), 1);
    EXPECT_EQ(lines(), std::vector<std::string>{" 1: (    2 x    2 ) a"});
    std::free(HDFFILE.line[0]);
    HDFFILE.line[0] = strdup("marker");
    // A remembered size of 0 matches no real file, so the list is rebuilt although path and file
    // are unchanged.
    HDFFILE.listedFileSize = 0;
    ASSERT_EQ(HDFinfo(f.c_str()), 1);
    EXPECT_EQ(lines(), std::vector<std::string>{" 1: (    2 x    2 ) a"});
}

TEST_F(ContentList, FileThatCouldNotBeListedIsNotRecordedAsListed) {
    // 4,097 data sets count as a corrupted file.
    std::vector<HdfDataSet> sets(4097, data_set("t", DFNT_UINT8, {1}));
    std::string f = path("corrupted.hdf");
    write_sds_file(f, sets);
    testing::internal::CaptureStdout();
    EXPECT_EQ(HDFinfo(f.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Corrupted file 0 0 4097 (nb of internal images)\n");
    // The path stays empty after a failure; if it were recorded, the second call would take the
    // file as already listed and skip the test.
    EXPECT_STREQ(HDFFILE.listedPath, "");
    EXPECT_EQ(is_same_file(f.c_str()), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(HDFinfo(f.c_str()), 0) << "a second call tests the file again";
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(lines().empty());
}

// A file of the old single-file interface: one cube whose three dimension scales come
// first as coordinate variables. The cube keeps its place (4) in the numbering.
TEST_F(ContentList, CubeAfterItsCoordinateVariablesIsListed) {
    const std::string f = path("dfsd.hdf");
    int32 dims[3] = {2, 3, 4};
    float32 s0[2] = {1, 2}, s1[3] = {1, 2, 3}, s2[4] = {1, 2, 3, 4}, values[24] = {};
    ASSERT_EQ(DFSDsetNT(DFNT_FLOAT32), 0);
    ASSERT_EQ(DFSDsetdims(3, dims), 0);
    DFSDsetdimscale(1, 2, s0);
    DFSDsetdimscale(2, 3, s1);
    DFSDsetdimscale(3, 4, s2);
    std::vector<char> name(f.begin(), f.end());
    name.push_back('\0');
    ASSERT_EQ(DFSDadddata(name.data(), 3, dims, values), 0);
    // The DFSD interface keeps its dimensions and scales between calls; clearing them keeps them
    // out of later writes.
    DFSDclear();
    const gryvane_test::ForkResult forked = gryvane_test::run_forked([&] {
        // List mode ends the process, so it runs in a child; the flag set there also leaves the
        // parent's JUSTALIST untouched for the call below.
        JUSTALIST = 1;
        HDFinfo(f.c_str());
    });
    EXPECT_EQ(forked.out, "   4: Data-Set-2 :: [2 x 3 x 4]\n");
    ASSERT_EQ(HDFinfo(f.c_str()), 1);
    EXPECT_EQ(lines(), (std::vector<std::string>{" 4: (    2 x    3 x    4 ) Data-Set-2"}));
    EXPECT_EQ(HDFFILE.index[0], 3);
    EXPECT_EQ(HDFFILE.sdsCount, 1);
}

// A cube after its three coordinate variables whose data groups name a data-set link that
// is not in the file (as files of older library versions do): the old single-file count
// fails (-1) while the SD interface and hdp read every data set. The list shows every data
// set hdp shows (it showed none).
TEST_F(ContentList, DataSetsAreListedWhenTheOldCountFails) {
    const std::string f = path("nolink.hdf");
    HdfDataSet cube = data_set("Temperature", DFNT_FLOAT32, {2, 3, 4});
    cube.dimNames = {"time", "lat", "lon"};
    cube.dimScales = {{1, 2}, {1, 2, 3}, {1, 2, 3, 4}};
    write_sds_file(f, {data_set("Pressure", DFNT_INT16, {3, 4}), cube});
    int32 h = Hopen(f.c_str(), DFACC_RDWR, 0);
    ASSERT_GE(h, 0);
    // All references are gathered before any group is changed, so the search does not run over
    // descriptors that are being deleted and written anew.
    std::vector<uint16> groups;
    uint16 tag = 0, ref = 0;
    int32 offset = 0, length = 0;
    while (Hfind(h, DFTAG_NDG, DFREF_WILDCARD, &tag, &ref, &offset, &length, DF_FORWARD) == 0)
        groups.push_back(ref);
    ASSERT_FALSE(groups.empty());
    for (uint16 g : groups) {
        // Four bytes more than the group holds, room for one more tag and reference pair.
        std::vector<uint8> bytes(size_t(Hlength(h, DFTAG_NDG, g)) + 4);
        const int32 n = Hgetelement(h, DFTAG_NDG, g, bytes.data());
        ASSERT_GT(n, 0);
        // Tag and reference are stored high byte first, two bytes each: a reference of 258 becomes
        // 1, 2. The pair names a link element that is never written.
        const uint8 link[4] = {uint8(DFTAG_SDLNK >> 8), uint8(DFTAG_SDLNK & 0xff), uint8(g >> 8), uint8(g & 0xff)};
        std::copy(link, link + 4, bytes.begin() + n);
        // The old element is removed first, then the longer one is written under the same tag and
        // reference.
        ASSERT_EQ(Hdeldd(h, DFTAG_NDG, g), 0);
        ASSERT_GT(Hputelement(h, DFTAG_NDG, g, bytes.data(), n + 4), 0);
    }
    Hclose(h);
    std::vector<char> name(f.begin(), f.end());
    name.push_back('\0');
    // Makes sure the damage has the intended effect; without this failure the test would pass
    // without touching the case it is for.
    ASSERT_EQ(DFSDndatasets(name.data()), -1);

    ChildOptions o;
    o.args = {"dumpsds", "-h", f};
    const std::string hdp = run_child("/usr/bin/hdp", o).out;
    std::vector<std::string> expected;
    for (size_t at = 0; (at = hdp.find("\nVariable Name = ", at)) != std::string::npos;) {
        // Skips the 17 characters of the search text, newline included, to stand on the first
        // letter of the name.
        at += 17;
        expected.push_back(hdp.substr(at, hdp.find('\n', at) - at));
    }
    // Checks the names taken from hdp first, so that two empty lists cannot compare as equal.
    ASSERT_EQ(expected, (std::vector<std::string>{"Pressure", "Temperature"})) << hdp;
    const gryvane_test::ForkResult forked = gryvane_test::run_forked([&] {
        JUSTALIST = 1;
        HDFinfo(f.c_str());
    });
    std::vector<std::string> listed;
    // This stream hides the fixture's lines() for the rest of the test.
    std::istringstream lines(forked.out);
    for (std::string line; std::getline(lines, line);) {
        // The name stands between the first ": " and " ::", so "   1: Pressure :: [3 x 4]" gives
        // "Pressure"; lines without both marks are passed over.
        const size_t at = line.find(": "), end = line.find(" ::");
        if (at != std::string::npos && end != std::string::npos) listed.push_back(line.substr(at + 2, end - at - 2));
    }
    EXPECT_EQ(listed, expected) << forked.out << hdp;
}

// Vdata lines carry on the numbering of the data sets, so the table after two data sets is number
// 3. The run ends with status 255 even though the listing succeeded.
TEST_F(ContentList, ListModePrintsDataSetsAndVdataAndEnds) {
    std::string f = path("listed.hdf");
    write_sds_file(f, {data_set("Latitude", DFNT_FLOAT32, {406, 271}), data_set("Cube", DFNT_INT16, {2, 3, 4})});
    append_vdata(f, vdata_table("Table", "Data", {{"f1", DFNT_INT32, 1}}, 10));
    const gryvane_test::ForkResult forked = gryvane_test::run_forked([&] {
        JUSTALIST = 1;
        HDFinfo(f.c_str());
    });
    const int status = forked.status;
    const std::string &out = forked.out;
    EXPECT_EQ(status, 255);
    EXPECT_EQ(out,
              "   1: Latitude :: [406 x 271]\n"
              "   2: Cube :: [2 x 3 x 4]\n"
              "   3: [VD  0] 10      Table  :  f1\n");
}

}  // namespace
