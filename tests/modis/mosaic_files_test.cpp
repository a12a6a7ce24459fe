// Mosaic files: placement of an update in plane files and HDF colour data sets, the
// first-granule-wins merge, clearing, refused sizes, the overlap box of the harmonisation,
// the program's attributes on HDF mosaics and the log block.
#include <hdf/mfhdf.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "granule_fixture.h"
#include "hdf/hdf.h"
#include "modis/harmonisation.h"
#include "modis/modis.h"
#include "modis/mosaic.h"
#include "proj/proj.h"
#include "support/child.h"
#include "support/test_env.h"

using namespace gryvane_test;
using modis_test::stdout_of;

namespace {

// Size of the full mosaic in these tests. A plane file holds one byte per pixel, row by row from
// the top, so it must be W x H = 80 bytes long.
constexpr int W = 10, H = 8;

// cx is the mosaic column of the update's left edge. ry counts rows from the bottom when bottomUp
// is 1 and from the top when it is 0, so a bottom-up update starts at full-area row H - ry - h:
// with h = 2 and ry = 1 that is 8 - 1 - 2 = 5.
MosaicUpdate update(int w, int h, int cx, int ry, int bottomUp = 1) {
    return MosaicUpdate{W, H, w, h, cx, ry, bottomUp};
}

// Pixel (r, c) gets first + r * w + c, so an expected byte tells which update pixel landed there.
// The cast wraps past 255, so first + w * h - 1 must not exceed 255 if the values are to stay
// clear of a 0 background.
std::vector<uint8_t> plane_of(int w, int h, uint8_t first) {
    std::vector<uint8_t> p(size_t(w * h));
    for (size_t i = 0; i < p.size(); i++) p[i] = uint8_t(first + i);
    return p;
}

std::string bytes(const std::string &path) { return read_file(path); }

// Rows count from the top of the mosaic and the stride is W, whatever the size of the update. The
// cast matters where char is signed: a stored 200 would otherwise compare as -56.
uint8_t at(const std::string &file, int r, int c) { return uint8_t(file[size_t(r * W + c)]); }

class MosaicFiles : public ::testing::Test {
protected:
    // These globals outlive a test, so the harmonisation and polar switches go back to off here. A
    // test that needs them turns them on in its own body.
    void SetUp() override {
        LIGHTNING.on = 0;
        LIGHTNING.found = 0;
        LIGHTNING.borderwidth = 50;
        EXTRABANDS.polarMode = 0;
    }
    void TearDown() override { CLEAR_LIGHTNING(); }
};

TEST_F(MosaicFiles, UpdateRowsArePlacedFromTheBottomOrFromTheTop) {
    const struct {
        int bottomUp;
        int firstRow;  // full-area row of update row 0
    } cases[] = {{1, H - 1 - 2}, {0, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bottomUp);
        const MosaicUpdate u = update(3, 2, 4, 1, c.bottomUp);
        const std::vector<uint8_t> p = plane_of(3, 2, 10);
        // Both passes write the same m.R. The clear flag makes the second start from an empty
        // plane; without it the pixels of the first pass would be counted below as well.
        ASSERT_EQ(write_on_fileSTD("m.R", p.data(), 1, 0, u, nullptr), 1);
        const std::string f = bytes("m.R");
        ASSERT_EQ(f.size(), size_t(W * H));
        // The background is 0 and the plane values start at 10, so the nonzero bytes are the
        // written ones: 3 x 2 = 6. The count catches stray writes that the spot checks would miss.
        int set = 0;
        for (char b : f) set += b != 0;
        EXPECT_EQ(set, 6);
        EXPECT_EQ(at(f, c.firstRow, 4), 10);
        EXPECT_EQ(at(f, c.firstRow, 6), 12);
        // Second row, second column of the update: 10 + 1 * 3 + 1 = 14.
        EXPECT_EQ(at(f, c.firstRow + 1, 5), 14);
    }
    // Created rw-rw-rw- before the file-creation mask, as every product.
    const mode_t mask = umask(0);
    // The mask can be read only by setting it, so it is put back at once.
    umask(mask);
    struct stat st {};
    ASSERT_EQ(stat("m.R", &st), 0);
    // With a mask of 022, for example, the expected mode is 0644.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST_F(MosaicFiles, FirstGranuleWinsAndClearStartsAgain) {
    const std::vector<uint8_t> a = plane_of(4, 3, 1), b = plane_of(4, 3, 100);
    ASSERT_EQ(write_on_fileSTD("m.G", a.data(), 1, 7, update(4, 3, 0, 0), nullptr), 1);
    // The second update overlaps the first by two columns and sticks out on the right.
    ASSERT_EQ(write_on_fileSTD("m.G", b.data(), 0, 7, update(4, 3, 8, 0), nullptr), 1);
    // This update covers columns 2 to 5: 2 and 3 already hold granule 1, 4 and 5 still hold the
    // background 7. Its first row is 100 to 103, so column 4 receives 102.
    ASSERT_EQ(write_on_fileSTD("m.G", b.data(), 0, 7, update(4, 3, 2, 0), nullptr), 1);
    std::string f = bytes("m.G");
    const int r0 = H - 3;
    EXPECT_EQ(at(f, r0, 3), 4);    // granule 1 kept
    EXPECT_EQ(at(f, r0, 4), 102);  // background before: granule 2
    EXPECT_EQ(at(f, r0, 9), 101);  // column 10 and 11 of that update fell outside
    EXPECT_EQ(at(f, 0, 0), 7);
    // The same update with the clear flag drops what was merged before: column 0 returns to the
    // background and column 2 takes 100 where granule 1 had 3.
    ASSERT_EQ(write_on_fileSTD("m.G", b.data(), 1, 7, update(4, 3, 2, 0), nullptr), 1);
    f = bytes("m.G");
    EXPECT_EQ(at(f, r0, 0), 7);
    EXPECT_EQ(at(f, r0, 2), 100);
}

TEST_F(MosaicFiles, PlaneOfAnotherSizeIsRefusedUnchanged) {
    write_file("m.B", std::string(W * H - 1, '\x05'));
    const std::vector<uint8_t> p = plane_of(2, 2, 1);
    // Starts at -1 so that the 0 expected below has to come from the call.
    int result = -1;
    const std::string out = stdout_of(
        [&] { result = write_on_fileSTD("m.B", p.data(), 0, 5, update(2, 2, 0, 0), nullptr); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out, "Error:  in writing image bad dimensions: file m.B size 79 must be 80\n");
    EXPECT_EQ(bytes("m.B"), std::string(W * H - 1, '\x05'));
}

TEST_F(MosaicFiles, GranuleBytesOnEarlierDataGoToTheBlendBuffer) {
    // Columns 5 to 9 hold data and 0 to 4 are empty, so an update over columns 2 to 7 falls half
    // on data and half on background.
    std::string existing(W * H, '\0');
    for (int r = 0; r < H; r++)
        for (int c = 5; c < W; c++) existing[size_t(r * W + c)] = 50;
    for (const char *n : {"m.R", "m.G", "m.B"}) write_file(n, existing);
    LIGHTNING.on = 1;
    LIGHTNING.borderwidth = 1;  // the margin is the border width + 50: the whole width
    const MosaicUpdate u = update(6, 4, 2, 2, 0);  // rows 2..5, columns 2..7
    // This has to run before the write: it sets the box and the buffers through which the writer
    // hands over the bytes that the mosaic does not take.
    CHECK_OVERLAP("m.R", 0, 0, u);
    ASSERT_EQ(LIGHTNING.found, 1);
    EXPECT_EQ(LIGHTNING.firstRow, 2);
    EXPECT_EQ(LIGHTNING.endRow, 6);
    // The overlap proper is columns 5 to 7. A margin of 51 on both sides reaches past the mosaic,
    // so the box is clipped to 0 and W. endRow and endColumn are one past the last row and column.
    EXPECT_EQ(LIGHTNING.firstColumn, 0);
    EXPECT_EQ(LIGHTNING.endColumn, W);
    EXPECT_EQ(LIGHTNING.height, 4);
    // The box buffers are indexed from firstRow and firstColumn with the box width as stride,
    // which is W here. Box row 0 is therefore mosaic row 2.
    EXPECT_EQ(LIGHTNING.before[1][0 * W + 5], 50);
    const std::vector<uint8_t> p(6 * 4, 9);
    ASSERT_EQ(write_on_fileSTD("m.R", p.data(), 0, 0, u, LIGHTNING.newValues[0]), 1);
    const std::string f = bytes("m.R");
    EXPECT_EQ(at(f, 3, 4), 9);
    EXPECT_EQ(at(f, 3, 5), 50);
    // Box row 1 is mosaic row 3, the row checked in the file above. Each update byte ends in one
    // place: the file keeps 50 at column 5, so the 9 goes to the buffer.
    EXPECT_EQ(LIGHTNING.newValues[0][1 * W + 5], 9);   // fell on data
    EXPECT_EQ(LIGHTNING.newValues[0][1 * W + 4], 0);   // filled the mosaic instead
    EXPECT_EQ(LIGHTNING.newValues[0][1 * W + 8], 0);   // outside the update

    // No box: harmonisation off, a clear update, a missing plane, or no data under it.
    const struct {
        const char *name;
        int on, clear;
        const char *remove;
        MosaicUpdate u;
    } none[] = {{"off", 0, 0, nullptr, u},
                {"clear", 1, 1, nullptr, u},
                {"no data under the update", 1, 0, nullptr, update(2, 4, 0, 0)},
                {"single row", 1, 0, nullptr, update(6, 1, 2, 2, 0)},
                {"green missing", 1, 0, "m.G", u}};
    // The last case deletes m.G and nothing writes it again, so it must stay at the end of the
    // table. The single-row case does cross data, in columns 5 to 7, yet one row is not enough for
    // a box.
    for (const auto &c : none) {
        SCOPED_TRACE(c.name);
        if (c.remove) std::remove(c.remove);
        LIGHTNING.on = c.on;
        // Set beforehand so that the 0 has to come from the call and is not left over.
        LIGHTNING.found = 1;
        CHECK_OVERLAP("m.R", c.clear, 0, c.u);
        EXPECT_EQ(LIGHTNING.found, 0);
    }
}

TEST_F(MosaicFiles, PolarPlanesFollowTheSelector) {
    EXTRABANDS.polarMode = 1;
    // Selector of the 3 x 2 update: plane, twin, neither; the second row is missing.
    write_file("pol_swir.P", std::string("\x01\x02\x00", 3));
    const std::vector<uint8_t> p = plane_of(3, 2, 10);
    const MosaicUpdate u = update(3, 2, 1, 0, 0);
    EXPECT_EQ(write_on_file("pol.R", p.data(), 1, 0, u, nullptr, 3), 1);
    // One call produces two full-size files, and a pixel sent to one leaves the background in the
    // other.
    const std::string plane = bytes("pol.R"), twin = bytes("pol.RVBP");
    ASSERT_EQ(plane.size(), size_t(W * H));
    ASSERT_EQ(twin.size(), size_t(W * H));
    EXPECT_EQ(at(plane, 0, 1), 10);
    EXPECT_EQ(at(twin, 0, 1), 0);
    EXPECT_EQ(at(twin, 0, 2), 11);
    // The third update pixel, value 12, has selector 0 and is dropped from both files.
    EXPECT_EQ(at(plane, 0, 3), 0);
    EXPECT_EQ(at(twin, 0, 3), 0);
    EXPECT_EQ(at(plane, 1, 1), 0);  // not covered by the selector
    EXTRABANDS.polarMode = 0;
}

// Names, types and dimensions of the data sets of an HDF file as hdp lists them.
std::string hdp_listing(const std::string &path) {
    // Reads the file with the external hdp tool, so the layout is checked by something other than
    // the code under test. The -h option prints headers without the data.
    ChildOptions o;
    o.args = {"dumpsds", "-h", path};
    return run_child("/usr/bin/hdp", o).out;
}

// edges is rows first, then columns, and the null stride reads adjacent elements. The check is an
// EXPECT because an ASSERT cannot be used in a function that returns a value; after a failed read
// the zero-filled vector is returned.
std::vector<uint8_t> read_sds(const std::string &path, const std::string &name, int w, int h) {
    std::vector<uint8_t> v(size_t(w * h));
    const int32 sd = SDstart(path.c_str(), DFACC_READ);
    const int32 sds = SDselect(sd, SDnametoindex(sd, name.c_str()));
    int32 start[2] = {0, 0}, edges[2] = {h, w};
    EXPECT_NE(SDreaddata(sds, start, nullptr, edges, v.data()), -1) << name;
    SDendaccess(sds);
    SDend(sd);
    return v;
}

std::string attribute(const std::string &path, const std::string &sdsName, const char *attr) {
    const int32 sd = SDstart(path.c_str(), DFACC_READ);
    const int32 sds = SDselect(sd, SDnametoindex(sd, sdsName.c_str()));
    std::string value;
    const int32 index = SDfindattr(sds, attr);
    char name[H4_MAX_NC_NAME + 1];
    int32 type = 0, count = 0;
    if (index != -1 && SDattrinfo(sds, index, name, &type, &count) != -1) {
        value.resize(size_t(count));
        SDreadattr(sds, index, &value[0]);
    }
    SDendaccess(sds);
    SDend(sd);
    return index == -1 ? "<none>" : value;
}

TEST_F(MosaicFiles, HdfColourDataSetsAreNamedCreatedAndMerged) {
    const struct {
        const char *label;
        int channel;
        const char *name;
    } names[] = {{"my label", 0, "(Red)_my_label"},
                 {"", 1, "(Green)_Image_plane"},
                 {nullptr, 2, "(Blue)_Image_plane"}};
    // Spaces in the label become underscores, and an empty or null label falls back to
    // Image_plane.
    for (const auto &n : names) {
        char buffer[256];
        EXPECT_STREQ(set_sds_outputlabel(buffer, n.label, n.channel), n.name);
    }
    const std::string path = "rgb.hdf";
    const MosaicUpdate u = update(4, 3, 6, 0);
    for (int c = 0; c < 3; c++) {
        // The channels start at 10, 20 and 30, so a value read back also shows which data set it
        // came from.
        const std::vector<uint8_t> p = plane_of(4, 3, uint8_t(10 * (c + 1)));
        ASSERT_EQ(write_on_hdf_file("rgb.hdf", c, nullptr, p.data(), 0, 0, u), 1);
    }
    const std::string listing = hdp_listing(path);
    for (const char *n : {"(Red)_Image_plane", "(Green)_Image_plane", "(Blue)_Image_plane"})
        EXPECT_NE(listing.find(std::string("Variable Name = ") + n), std::string::npos) << listing;
    EXPECT_NE(listing.find("Type= 8-bit unsigned integer"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Dim0: Name=fakeDim0\n\t\t Size = 8"), std::string::npos) << listing;
    // A second granule overlapping the first keeps the first one's values.
    const std::vector<uint8_t> second(16, 200);
    // This granule covers rows 4 to 7 and columns 4 to 7, the first one rows 5 to 7 and columns 6
    // to 9. Pixel (5, 6) lies in both and keeps 30; (5, 5) and (4, 6) were empty and take 200.
    ASSERT_EQ(write_on_hdf_file("rgb.hdf", 2, nullptr, second.data(), 0, 0, update(4, 4, 4, 0)), 1);
    const std::vector<uint8_t> blue = read_sds(path, "(Blue)_Image_plane", W, H);
    EXPECT_EQ(blue[size_t((H - 3) * W + 6)], 30);
    EXPECT_EQ(blue[size_t((H - 3) * W + 5)], 200);
    EXPECT_EQ(blue[size_t((H - 4) * W + 6)], 200);
    EXPECT_EQ(blue[0], 0);

    // A mosaic of another size is left untouched.
    const MosaicUpdate other{W + 1, H, 2, 2, 0, 0, 1};
    int result = -1;
    const std::string out = stdout_of(
        [&] { result = write_on_hdf_file("rgb.hdf", 0, nullptr, second.data(), 1, 0, other); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out, "Error:  in writing image bad dimensions: sds sizes 8,10 must be 8,11\n"
                   "Unable to write the mosaic file rgb.hdf\n");
    EXPECT_EQ(read_sds(path, "(Red)_Image_plane", W, H)[size_t((H - 3) * W + 6)], 10);
}

TEST_F(MosaicFiles, HdfOverlapBoxComesFromTheRedDataSet) {
    // Columns 6..9 of rows 5..7 hold the first granule.
    const std::vector<uint8_t> first = plane_of(4, 3, 1);
    for (int c = 0; c < 3; c++)
        ASSERT_EQ(write_on_hdf_file("o.hdf", c, "x", first.data(), 1, 0, update(4, 3, 6, 0)), 1);
    LIGHTNING.on = 1;
    LIGHTNING.borderwidth = 50;
    const MosaicUpdate second = update(6, 4, 2, 0);  // rows 4..7, columns 2..7
    CHECK_OVERLAP_HDF("o.hdf", "x", 0, 0, second);
    ASSERT_EQ(LIGHTNING.found, 1);
    EXPECT_EQ(LIGHTNING.firstRow, 5);
    // The second granule starts at row 4, but the first has data only from row 5, so the box is
    // rows 5 to 7. Rows get no margin, unlike columns.
    EXPECT_EQ(LIGHTNING.height, 3);
    EXPECT_EQ(LIGHTNING.firstColumn, 0);
    EXPECT_EQ(LIGHTNING.width, W);
    EXPECT_EQ(LIGHTNING.before[2][0 * W + 6], 1);
    const std::vector<uint8_t> p(6 * 4, 200);
    ASSERT_EQ(write_on_hdf_file2("o.hdf", 1, "x", p.data(), 0, 0, second, LIGHTNING.newValues[1]), 1);
    // Box row 1 is mosaic row 6. Column 7 held the first granule's 1 + 1 * 4 + 1 = 6, which stays
    // in the data set while the 200 goes to the buffer; column 5 was empty and took its byte
    // directly.
    EXPECT_EQ(LIGHTNING.newValues[1][1 * W + 7], 200);  // fell on the first granule
    EXPECT_EQ(LIGHTNING.newValues[1][1 * W + 5], 0);
    EXPECT_EQ(read_sds("o.hdf", "(Green)_x", W, H)[size_t(6 * W + 7)], 6);
    // Another label has no data sets: no box.
    CHECK_OVERLAP_HDF("o.hdf", "other", 0, 0, second);
    EXPECT_EQ(LIGHTNING.found, 0);
}

TEST_F(MosaicFiles, HdfMosaicCollectsTheInputNames) {
    const MosaicUpdate u = update(2, 2, 0, 0);
    const std::vector<uint8_t> p = plane_of(2, 2, 1);
    for (int c = 0; c < 3; c++) ASSERT_EQ(write_on_hdf_file("n.hdf", c, "my label", p.data(), 1, 0, u), 1);
    // The recorded input name comes from this global, so it must be set before each call. The
    // second call appends to the attribute after a newline.
    std::snprintf(HDFFileName, sizeof HDFFileName, "%s", "/in/first.hdf");
    ASSERT_EQ(insert_hdf_file_comments("n.hdf", "my label", 1), 1);
    std::snprintf(HDFFileName, sizeof HDFFileName, "%s", "/in/second.hdf");
    ASSERT_EQ(insert_hdf_file_comments("n.hdf", "my label", 1), 1);
    EXPECT_EQ(attribute("n.hdf", "(Red)_my_label", "GryvaneInfoF"), "/in/first.hdf\n/in/second.hdf");
    for (const char *a : {"GryvaneInfoA", "GryvaneInfoB", "GryvaneInfoC", "GryvaneInfoD"})
        EXPECT_NE(attribute("n.hdf", "(Red)_my_label", a), "<none>") << a;
    // The names are attached to the red data set and not repeated on green.
    EXPECT_EQ(attribute("n.hdf", "(Green)_my_label", "GryvaneInfoF"), "<none>");
    const std::string out = stdout_of([] { insert_hdf_file_comments("missing.hdf", "x", 1); });
    EXPECT_EQ(out, "Error:  in writing comments missing.hdf\n");
}

TEST_F(MosaicFiles, LogBlockNamesTheInputTheFileAndBothGeometries) {
    // Both boxes are ordered west, east, south, north, while the log prints latitudes first. The
    // two boxes differ so that a mix-up between full and update geometry shows.
    TOWOMOD.requestedBox[0] = 2, TOWOMOD.requestedBox[1] = 6;
    TOWOMOD.requestedBox[2] = 40, TOWOMOD.requestedBox[3] = 44;
    TOWOMOD.workBox[0] = 3, TOWOMOD.workBox[1] = 5.5;
    TOWOMOD.workBox[2] = 41, TOWOMOD.workBox[3] = 43.25;
    paramsTO.code = 28;
    const std::string rule = "==========================================================\n";
    const std::string body =
        "Create/Update RGB file:/out/eu.B\nFull area size: 120 lines 200 columns\n"
        "Full geometry : Latitudes: 40.000000 44.000000 \n                 Longitudes: 2.0000 6.0000\n"
        "       Image update size width: 150 height: 90\n"
        "       Update geometry: Latitudes: 41.0000 43.2500 \n"
        "                        Longitudes: 3.0000 5.5000\nProjection: " +
        std::string(PROJNAME[28]) + "\n";
    // Sizes are passed as width then height, 200 x 120 for the full area and 150 x 90 for the
    // update, though the log names the lines of the full area first.
    EXPECT_EQ(mosaic_log_block("/in/g.hdf", "/out/eu.B", 200, 120, 150, 90),
              rule + "/in/g.hdf\n" + body + rule);
    // A null input name leaves out its whole line and keeps the opening rule.
    EXPECT_EQ(mosaic_log_block(nullptr, "/out/eu.B", 200, 120, 150, 90), rule + body + rule);
}

}  // namespace
