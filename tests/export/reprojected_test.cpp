// Reprojected exports: planes projected onto the output map as raw files with one header or
// as HDF data sets carrying the projection attributes; cubes, compact products, refusals and
// the workspace target.
#include <sys/stat.h>

#include "export/panel_fixture.h"
#include "support/hook_recorder.h"
#include "export/projector_fixture.h"
#include "hdf/compact.h"

using export_test::contains;
using export_test::hdp;
using export_test::ProjectedExportTest;
using export_test::PROJECTOR;
using export_test::read_big_endian;
using export_test::stdout_of;
using gryvane_test::read_file;
using gryvane_test::read_sds;

namespace {

// Value of the preset projector's plane at (r, c) for slice `layer` of the int16 ramps
// (Refl is layer 0, Cube layer L holds L * 600 + i).
int16_t expected(int layer, int r, int c) { return int16_t(layer * 600 + (r % 20) * 30 + c % 30); }

// The header's FILE lines.
std::vector<std::string> file_lines(const std::string &header) {
    // Each entry runs from the tab before FILE to the end of its line, newline left out, so
    // expected values must include the "\tFILE:" part.
    std::vector<std::string> lines;
    for (size_t at = header.find("\tFILE:"); at != std::string::npos;
         at = header.find("\tFILE:", at + 1))
        lines.push_back(header.substr(at, header.find('\n', at) - at));
    return lines;
}

// The map is larger than the 30 x 20 source, so the preset projector repeats the source over it:
// the last cell (799, 999) holds source cell (19, 9), 19 * 30 + 9 = 579.
TEST_F(ProjectedExportTest, PlaneOfTheMapWithProjectionHeader) {
    select("Refl");
    const std::string P = path("P");
    std::string base;
    HDF_filewriteRAWprojectionFILEdoit(P, base, -1, 0, 0);
    EXPECT_EQ(base, P);
    const std::vector<int16_t> v = read_big_endian<int16_t>(P);
    ASSERT_EQ(v.size(), 800000u);
    // Steps 7 and 13 share no factor with 20 and 30, so these samples still meet every source row
    // and column. They stop at row 798 and column 988, which is why the last cell is checked on
    // its own.
    for (int r = 0; r < 800; r += 7)
        for (int c = 0; c < 1000; c += 13) ASSERT_EQ(v[size_t(r) * 1000 + c], expected(0, r, c));
    EXPECT_EQ(v.back(), expected(0, 799, 999));

    const std::string header = read_file(P + "_1000X800.met");
    // The parameter block is taken from the program's own function, so the check below fixes its
    // place between the longitudes and the image size, not its wording.
    char parameters[4096] = "";
    get_projection_paramters(parameters, sizeof parameters);
    const std::string title = std::string("\tProjection: LINEAR\n\tLatitudes: from 40.000000 to 50.000000 \n"
                                          "\tLongitudes: from 0.000000 to 10.000000\n") +
                              parameters + "\n\tImage Height 800 Width: 1000 \n";
    EXPECT_EQ(header.rfind(title, 0), 0u) << header;
    EXPECT_EQ(file_lines(header), std::vector<std::string>{"\tFILE:" + P});
    EXPECT_EQ(export_test::dir_entries(dir), (std::set<std::string>{"P", "P_1000X800.met"}));
    EXPECT_EQ(PROJECTOR.sizes, std::vector<std::string>{"30x20"});
}

// Cutting the first dimension to 3 leaves out the cube's fourth slice. The map is no whole number
// of source planes: cell (24, 39) wraps to (4, 9), so slice 3 holds 1200 + 129 = 1329 there.
TEST_F(ProjectedExportTest, CubeGivesOnePlanePerSliceAndOneHeader) {
    PROJECTOR.W = 40, PROJECTOR.H = 25;
    select("Cube");
    INDEX.dimSize[0] = 3;
    const std::string P = path("P");
    std::string base;
    HDF_filewriteRAWprojectionFILEdoit(P, base, -1, 0, 0);
    for (int k = 1; k <= 3; k++) {
        const std::vector<int16_t> v = read_big_endian<int16_t>(P + "_" + std::to_string(k));
        ASSERT_EQ(v.size(), 1000u) << k;
        EXPECT_EQ(v[0], expected(k - 1, 0, 0));
        EXPECT_EQ(v[24 * 40 + 39], expected(k - 1, 24, 39));
    }
    // Unlike the raw export, the header uses the base name without a slice number, both in its
    // file name and in its single FILE line.
    EXPECT_EQ(file_lines(read_file(P + "_40X25.met")), std::vector<std::string>{"\tFILE:" + P});
    EXPECT_EQ(export_test::dir_entries(dir),
              (std::set<std::string>{"P_1", "P_2", "P_3", "P_40X25.met"}));
}

TEST_F(ProjectedExportTest, CompactProductTilesNamedByNumberAndMapSize) {
    PROJECTOR.W = 1000, PROJECTOR.H = 800;
    select("Refl");
    // An 8 x 6 product of four 4 x 3 tiles: tile t holds 100 t + its cell index.
    std::vector<uint16_t> image(48);
    // The divisions pick the tile and the remainders the cell within it: row 4, column 6 lies in
    // tile 3, counted from 0, at cell 1 * 4 + 2, so it holds 306.
    for (int r = 0; r < 6; r++)
        for (int c = 0; c < 8; c++) image[size_t(r) * 8 + c] = uint16_t(100 * ((r / 3) * 2 + c / 4) + (r % 3) * 4 + c % 4);
    // IMAGE is global and its data will point into the local vector, so the saved record must go
    // back before an ASSERT can leave the test.
    const ImageRecord saved = IMAGE;
    IMAGE.width = 8, IMAGE.height = 6, IMAGE.tileWidth = 4, IMAGE.tileHeight = 3;
    IMAGE.bytesPerValue = 2, IMAGE.numberType = DFNT_UINT16, IMAGE.data = image.data();
    SPEC_FORM.observation = 0;
    const std::string P = path("P");
    std::string base;
    const std::string out = stdout_of([&] { HDF_filewriteRAWprojectionSPECdoit(P, base); });
    IMAGE = saved;
    const std::string header = read_file(P + "_1000X800.met");
    // For tiles no parameter block is expected: the image size follows the longitudes directly.
    EXPECT_EQ(header.rfind("\tProjection: LINEAR\n\tLatitudes: from 40.000000 to 50.000000 \n"
                           "\tLongitudes: from 0.000000 to 10.000000\n\tImage Height 800",
                           0),
              0u)
        << header;
    EXPECT_EQ(file_lines(header), std::vector<std::string>{"\tFILE:  " + P});
    // File numbers count from 1 but the pattern from 0, hence t - 1 below: tile 3 is P003_1000X800
    // and holds 200 + 10 at the checked cell.
    for (int t = 1; t <= 4; t++) {
        char name[32];
        std::snprintf(name, sizeof name, "%3.3d_1000X800", t);
        const std::vector<uint16_t> v = read_big_endian<uint16_t>(P + name);
        ASSERT_EQ(v.size(), 800000u) << t;
        // Cell (5, 6) of the map is cell (5 mod 3, 6 mod 4) of the tile.
        EXPECT_EQ(v[5 * 1000 + 6], 100 * (t - 1) + 2 * 4 + 2) << t;
    }
    EXPECT_TRUE(contains(out, "Dump files: " + P + " (004) width 4 height 3")) << out;
}

TEST_F(ProjectedExportTest, RefusalsAndSkippedSlices) {
    const std::string P = path("P");
    std::string base;
    // A one-dimensional data set has no picture width.
    select("Line");
    EXPECT_TRUE(contains(stdout_of([&] { HDF_filewriteRAWprojectionFILEdoit(P, base, -1, 0, 0); }),
                         "(4) Unable to build an image with this SDS!!"));
    // No index maps for this file and map.
    select("Refl");
    PROJECTOR.refusePrepare = true;
    // The refusal before this one may have raised the flag; clearing it lets the check below speak
    // for the failed preparation alone.
    gryvane::clear_output_failures();
    EXPECT_TRUE(contains(stdout_of([&] { HDF_filewriteRAWprojectionFILEdoit(P, base, -1, 0, 0); }),
                         "(5) Unable to initialize the projection parameters!!"));
    EXPECT_TRUE(export_test::dir_entries(dir).empty());
    // Nothing written: the run ends with status 1.
    EXPECT_TRUE(gryvane::output_failure_seen());

    // The second slice cannot be projected: it is skipped, the others are written.
    PROJECTOR = export_test::PresetProjector{};
    // failSlice is compared with the projector's running call count, which the fresh
    // PresetProjector puts back to 0, so 1 means the second slice.
    PROJECTOR.W = 6, PROJECTOR.H = 4, PROJECTOR.failSlice = 1;
    select("Cube");
    INDEX.dimSize[0] = 3;
    gryvane::clear_output_failures();
    EXPECT_TRUE(contains(stdout_of([&] { HDF_filewriteRAWprojectionFILEdoit(P, base, -1, 0, 0); }),
                         "Unable to get memory!!"));
    // The numbers are not closed up: the third slice stays P_3, and the gap shows which one was
    // lost.
    EXPECT_EQ(export_test::dir_entries(dir), (std::set<std::string>{"P_1", "P_3", "P_6X4.met"}));
    // Not all that was asked is written: the run ends with status 1.
    EXPECT_TRUE(gryvane::output_failure_seen());
    gryvane::clear_output_failures();

    // A directory that does not exist: nothing can be written.
    const std::string missing = dir + "/none/P";
    // The call count already stands at 3, past failSlice, so no slice is skipped here and the
    // missing directory is the only cause of failure.
    EXPECT_TRUE(contains(stdout_of([&] { HDF_filewriteRAWprojectionFILEdoit(missing, base, -1, 0, 0); }),
                         "Unable to write Output files!!"));
}

TEST_F(ProjectedExportTest, WorkspacePlanesInsteadOfFiles) {
    gryvane_test::HookRecorder tap;
    PROJECTOR.W = 6, PROJECTOR.H = 4;
    select("Cube");
    INDEX.dimSize[0] = 3;
    std::string base;
    HDF_filewriteRAWprojectionFILEdoit(path("P"), base, 10, 2, 3);
    EXPECT_TRUE(export_test::dir_entries(dir).empty());
    // Only projecting calls are counted, one for each slice; the preparing call leaves the counter
    // alone.
    EXPECT_EQ(PROJECTOR.calls, 3);
    // The project is finished over planes 10 to 12.
    ASSERT_FALSE(tap.of("send_new_project").empty());
    const std::string last = tap.of("send_new_project").back();
    // 10 is the first plane and 13 one past the last. The 2 and 3 come from the export call, and 6
    // x 4 is the map size, not the slice's 30 x 20.
    EXPECT_EQ(last.substr(last.find(',')), ",10,13,2,3,6,4)");
}

TEST_F(ProjectedExportTest, DialogEntryRewritesTheEditorsAndWrites) {
    PROJECTOR.W = 6, PROJECTOR.H = 4;
    select("Refl");
    HDF_filewriteRAWprojectiondoit(path("P"));
    EXPECT_EQ(read_file(path("P")).size(), 48u);
    EXPECT_TRUE(gryvane_test::file_exists(path("P_6X4.met")));
    // Nothing without a current entry.
    HDFFILE.current = -1;
    HDF_filewriteRAWprojectiondoit(path("Q"));
    EXPECT_FALSE(gryvane_test::file_exists(path("Q")));
}

// ---- HDF output

// Attribute names of each data set, in file order, as hdp lists them.
std::string dump_of(const std::string &path) { return hdp({"dumpsds", "-h", path}); }

// Plain substrings are counted, so a pattern without a closing newline also matches longer names:
// "Variable Name = Cube" would count Cube_1 too.
size_t count_of(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

// The same data set is exported twice into one file. The second run adds to the file instead of
// replacing it and keeps the name, so each item looked for in the dump appears twice.
TEST_F(ProjectedExportTest, HdfDataSetsCarryProjectionAndSourceAttributes) {
    PROJECTOR.W = 50, PROJECTOR.H = 40;
    select("Refl");
    const std::string out = path("out.hdf");
    std::string name;
    HDF_filewriteRAWprojectionFILEdoitHDF(out, name, 0, nullptr);
    // An HDF file has to be closed before its contents can be relied on, so this call comes after
    // each export and before the file is opened again, dumped or read.
    SDEND_ALL();
    HDF_filewriteRAWprojectionFILEdoitHDF(out, name, 0, nullptr);
    SDEND_ALL();
    EXPECT_EQ(name, "Refl");
    const std::string dump = dump_of(out);
    EXPECT_EQ(count_of(dump, "Variable Name = Refl"), 2u) << dump;
    for (const char *a : {"Name = GryvaneInfoA", "Name = GryvaneInfoB", "Name = GryvaneInfoC",
                          "Name = GryvaneInfoD", "Name = scale_factor"})
        EXPECT_EQ(count_of(dump, a), 2u) << a;
    // hdp prints a Size line for each dimension; 40 is the row count, once per data set. The width
    // differs, so swapped dimensions would show in the check of dims below.
    EXPECT_EQ(count_of(dump, "\t\t Size = 40\n"), 2u) << dump;
    // The source's own info text is not carried over.
    EXPECT_FALSE(contains(dump, "old info"));
    EXPECT_EQ(count_of(dump, "Value = Projection LINEAR"), 2u);
    const gryvane_test::HdfArray a = read_sds(out, "Refl");
    ASSERT_EQ(a.dims, (std::vector<int32_t>{40, 50}));
    EXPECT_EQ(*reinterpret_cast<const int16_t *>(a.at({39, 49})), expected(0, 39, 49));
    EXPECT_EQ(EXPORT_GEOLOCATION.outColumns, 50);
    EXPECT_EQ(EXPORT_GEOLOCATION.outLines, 40);
}

// Calibration changes the stored type from int16 to 32-bit float, and the data set then carries
// GryvaneInfoE.
TEST_F(ProjectedExportTest, HdfCalibratedExportAddsTheEquation) {
    PROJECTOR.W = 5, PROJECTOR.H = 4;
    install_half_scale();
    select("Refl");
    const std::string out = path("cal.hdf");
    std::string name;
    HDF_filewriteRAWprojectionFILEdoitHDF(out, name, 0, nullptr);
    SDEND_ALL();
    const std::string dump = dump_of(out);
    EXPECT_TRUE(contains(dump, "Type= 32-bit floating point")) << dump;
    EXPECT_TRUE(contains(dump, "Name = GryvaneInfoE")) << dump;
}

// Split 1 gives each slice its own two-dimensional data set Cube_k with its own attributes, hence
// three of each. Split 0 gives one data set with the slices as first dimension and the attributes
// once. Separate files keep the counts apart.
TEST_F(ProjectedExportTest, HdfCubeSplitOrWhole) {
    PROJECTOR.W = 10, PROJECTOR.H = 8;
    select("Cube");
    INDEX.dimSize[0] = 3;
    const std::string split = path("split.hdf"), whole = path("whole.hdf");
    std::string name;
    HDF_filewriteRAWprojectionFILEdoitHDF(split, name, 1, nullptr);
    SDEND_ALL();
    std::string dump = dump_of(split);
    for (int k = 1; k <= 3; k++) {
        const std::string n = "Cube_" + std::to_string(k);
        EXPECT_TRUE(contains(dump, "Variable Name = " + n + "\n")) << n;
        const gryvane_test::HdfArray a = read_sds(split, n);
        ASSERT_EQ(a.dims, (std::vector<int32_t>{8, 10}));
        EXPECT_EQ(*reinterpret_cast<const int16_t *>(a.at({7, 9})), expected(k - 1, 7, 9));
    }
    EXPECT_EQ(count_of(dump, "Name = GryvaneInfoA"), 3u);
    EXPECT_EQ(count_of(dump, "Name = units"), 3u);

    HDF_filewriteRAWprojectionFILEdoitHDF(whole, name, 0, nullptr);
    SDEND_ALL();
    dump = dump_of(whole);
    EXPECT_EQ(count_of(dump, "Variable Name"), 1u) << dump;
    EXPECT_EQ(count_of(dump, "Name = GryvaneInfoA"), 1u);
    EXPECT_EQ(count_of(dump, "Name = units"), 1u);
    const gryvane_test::HdfArray a = read_sds(whole, "Cube");
    ASSERT_EQ(a.dims, (std::vector<int32_t>{3, 8, 10}));
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(*reinterpret_cast<const int16_t *>(a.at({k, 5, 6})), expected(k, 5, 6)) << k;
}

// The data set keeps room for the failed slice: its dimensions stay 3 x 3 x 4 and the last slice
// remains at index 2, where cell (2, 3) holds 1200 + 63.
TEST_F(ProjectedExportTest, HdfSkippedSliceLeavesItsPlaneUnwritten) {
    PROJECTOR.W = 4, PROJECTOR.H = 3, PROJECTOR.failSlice = 1;
    select("Cube");
    INDEX.dimSize[0] = 3;
    const std::string whole = path("whole.hdf");
    std::string name;
    HDF_filewriteRAWprojectionFILEdoitHDF(whole, name, 0, nullptr);
    SDEND_ALL();
    const gryvane_test::HdfArray a = read_sds(whole, "Cube");
    ASSERT_EQ(a.dims, (std::vector<int32_t>{3, 3, 4}));
    EXPECT_EQ(*reinterpret_cast<const int16_t *>(a.at({0, 2, 3})), expected(0, 2, 3));
    // The plane of the skipped slice keeps the library's fill value.
    EXPECT_EQ(*reinterpret_cast<const int16_t *>(a.at({1, 2, 3})), FILL_SHORT);
    EXPECT_EQ(*reinterpret_cast<const int16_t *>(a.at({2, 2, 3})), expected(2, 2, 3));
}

TEST_F(ProjectedExportTest, HdfOutputNameReplacesEveryName) {
    PROJECTOR.W = 4, PROJECTOR.H = 3;
    select("Cube");
    INDEX.dimSize[0] = 2;
    const std::string out = path("named.hdf");
    std::string name;
    // Both forms go into one file: the two slices split make two data sets and the whole cube a
    // third. The split ones get no slice number after a given name, so three data sets are called
    // Given.
    for (int split : {1, 0}) {
        HDF_filewriteRAWprojectionFILEdoitHDF(out, name, split, "Given");
        SDEND_ALL();
    }
    const std::string dump = dump_of(out);
    EXPECT_EQ(count_of(dump, "Variable Name = Given\n"), 3u) << dump;
    EXPECT_FALSE(contains(dump, "Cube"));
}

// The tiles become the first dimension, ahead of map rows and columns, and the attributes are
// stored once. Map cell (5, 6) reads tile cell (2, 2), so the tile at index 3 holds 300 + 10.
TEST_F(ProjectedExportTest, HdfCompactProductIsOneDataSetOfTiles) {
    PROJECTOR.W = 10, PROJECTOR.H = 8;
    select("Refl");
    std::vector<uint16_t> image(48);
    for (int r = 0; r < 6; r++)
        for (int c = 0; c < 8; c++) image[size_t(r) * 8 + c] = uint16_t(100 * ((r / 3) * 2 + c / 4) + (r % 3) * 4 + c % 4);
    const ImageRecord saved = IMAGE;
    IMAGE.width = 8, IMAGE.height = 6, IMAGE.tileWidth = 4, IMAGE.tileHeight = 3;
    IMAGE.bytesPerValue = 2, IMAGE.numberType = DFNT_UINT16, IMAGE.data = image.data();
    const std::string out = path("tiles.hdf");
    std::string name;
    HDF_filewriteRAWprojectionSPECdoitHDF(out, name, nullptr);
    IMAGE = saved;
    SDEND_ALL();
    const gryvane_test::HdfArray a = read_sds(out, "Refl");
    ASSERT_EQ(a.dims, (std::vector<int32_t>{4, 8, 10}));
    for (int t = 0; t < 4; t++)
        EXPECT_EQ(*reinterpret_cast<const uint16_t *>(a.at({t, 5, 6})), 100 * t + 2 * 4 + 2) << t;
    const std::string dump = dump_of(out);
    EXPECT_EQ(count_of(dump, "Name = GryvaneInfoD"), 1u) << dump;
    EXPECT_TRUE(contains(dump, "Name = scale_factor"));
}

// Both refusals come before the output file is created, so one check at the end covers the two.
// The messages carry the numbers 7 and 8 here, where the raw file export has 4 and 5.
TEST_F(ProjectedExportTest, HdfRefusalsOpenNoFile) {
    const std::string out = path("none.hdf");
    std::string name;
    select("Line");
    EXPECT_TRUE(contains(stdout_of([&] { HDF_filewriteRAWprojectionFILEdoitHDF(out, name, 0, nullptr); }),
                         "(7) Unable to build an image with this SDS!!"));
    select("Refl");
    PROJECTOR.refusePrepare = true;
    EXPECT_TRUE(contains(stdout_of([&] { HDF_filewriteRAWprojectionFILEdoitHDF(out, name, 0, nullptr); }),
                         "(8) Unable to initialize the projection parameters!!"));
    EXPECT_FALSE(gryvane_test::file_exists(out));
}

}  // namespace
