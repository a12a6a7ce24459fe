// Projected quick sends: the layers of a data set reprojected at the target size and handed
// over with the projection of the rectangle, the overlay requests, and the state a
// projected RGB run gives back.
#include "quick_send_fixture.h"

#include "batch/batch.h"
#include "modis/slice_projector.h"
#include "support/hdf_fixtures.h"
#include "support/modis_fixtures.h"
#include "support/test_env.h"
#include "userrgb/userrgb.h"

#include <hdf/mfhdf.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace workspace_test {
namespace {

// Slices given to the projector; its output repeats the slice from the top-left corner at
// the requested size.
std::vector<std::string> projectedSlices;

// Works in two calls like the projector it replaces: with prepare set it only reports the output
// size and whether that size is usable; otherwise it records the slice and builds the output.
// Either size pointer may be null.
int repeating_projector(int prepare, int, void **slice, int width, int height, int valueSize,
                        void **output, int *outWidth, int *outHeight, int) {
    // The size comes from USERGEOMETRY and not from the arguments, so the output fits the target
    // only if the run has stored the target size there first.
    const int ow = USERGEOMETRY.width, oh = USERGEOMETRY.height;
    if (outWidth) *outWidth = ow;
    if (outHeight) *outHeight = oh;
    if (prepare) return ow > 0 && oh > 0;
    const char *in = static_cast<const char *>(*slice);
    // A copy is kept, in bytes, because the slice belongs to the caller and may be gone by the
    // time the test compares it.
    projectedSlices.emplace_back(in, size_t(width) * height * valueSize);
    // The buffer is not freed here; it passes to the caller through output.
    char *out = static_cast<char *>(std::malloc(size_t(ow) * oh * valueSize));
    // Rows and columns wrap around the slice. With a 6x4 slice and an 8x5 target, output row 4,
    // column 7 takes source row 0, column 1. Copying valueSize bytes keeps this independent of the
    // value type.
    for (int r = 0; r < oh; r++)
        for (int c = 0; c < ow; c++)
            std::memcpy(out + (size_t(r) * ow + c) * valueSize,
                        in + (size_t(r % height) * width + c % width) * valueSize,
                        size_t(valueSize));
    *output = out;
    return 1;
}

// Runs on a real file holding one cube of three layers, each 4 rows by 6 columns of 16-bit values,
// with the projector replaced by the repeating one. The geometry, projector and work box are
// globals, so TearDown puts them back for the tests that follow.
class QuickSendProjected : public QuickSendTest {
  public:
    void SetUp() override {
        QuickSendTest::SetUp();
        clear_HDFinfo();
        path = gryvane_test::work_dir() + "/cube.hdf";
        gryvane_test::write_sds_file(path, {gryvane_test::data_set("cube", 23, {3, 4, 6})});
        std::snprintf(HDFFileName, sizeof HDFFileName, "%s", path.c_str());
        SDEND_ALL();
        ASSERT_TRUE(HDFinfo(path.c_str()));
        // The content list mixes kinds of entries, so it is searched for the data set. Starting
        // from -1 lets the assertion below catch a list without one.
        HDFFILE.current = -1;
        for (int k = 0; k < CONTENT_SLOTS && HDFFILE.line[k]; k++)
            if (HDFFILE.kind[k] == KIND_SDS) HDFFILE.current = k;
        ASSERT_GE(HDFFILE.current, 0);
        INDEX.rank = 3;
        // Dimension 0 counts the layers, 1 the rows and 2 the columns, matching the 3, 4, 6 shape
        // written to the file.
        INDEX.widthDim = 2, INDEX.heightDim = 1, INDEX.layerDim = 0;
        INDEX.dimSize[0] = 3, INDEX.dimSize[1] = 4, INDEX.dimSize[2] = 6;
        // The layer dimension gets minus its length instead of a single index; with this setting
        // the runs below can deliver all three layers in turn.
        INDEX.dimIndex[0] = -3, INDEX.dimIndex[1] = INDEX.dimIndex[2] = 1;
        projectedSlices.clear();
        gryvane::SLICE_PROJECTOR = repeating_projector;
        paramsTO.code = 28;
        TOWOMOD.workBox[0] = 0, TOWOMOD.workBox[1] = 10;
        TOWOMOD.workBox[2] = 40, TOWOMOD.workBox[3] = 50;
        // The geometry is saved and then zeroed, so a size seen by the projector must have been
        // set by the run under test.
        savedUser = USERGEOMETRY;
        USERGEOMETRY = {};
        Send.firstPlane = 1;
    }
    void TearDown() override {
        // The projector is a global function pointer, and without this reset later tests would
        // still get the repeating one.
        gryvane::SLICE_PROJECTOR = nullptr;
        USERGEOMETRY = savedUser;
        TOWOMOD.workBox[0] = TOWOMOD.workBox[1] = TOWOMOD.workBox[2] = TOWOMOD.workBox[3] = 0;
        QuickSendTest::TearDown();
    }
    // Layer k of the cube read with the HDF library itself.
    std::string layer(int k) {
        // The file is opened afresh and read without the program's own reader, so an error there
        // cannot hide in the expected values.
        const int32 sd = SDstart(path.c_str(), DFACC_READ);
        const int32 sds = SDselect(sd, 0);
        // One layer takes 4 rows x 6 columns x 2 bytes, 48 bytes in all.
        std::string out(4 * 6 * 2, '\0');
        int32 start[3] = {k, 0, 0}, edges[3] = {1, 4, 6};
        // A failed read is recorded without leaving the function, so both handles are still closed
        // below.
        EXPECT_NE(SDreaddata(sds, start, nullptr, edges, &out[0]), FAIL);
        SDendaccess(sds);
        SDend(sd);
        return out;
    }
    std::string path;
    UserGeometry savedUser{};
};

TEST_F(QuickSendProjected, LayersAreReprojectedAtTheTargetSizeAndHandedOver) {
    // Numbered planes take every layer in sequence, so a start at 7 fills 7, 8 and 9. A colour
    // choice sends a single layer: choice 0 goes to plane -1 and choice 2 to plane -2.
    struct Case {
        int choice;
        const char *number;
        std::vector<int> planes;
    } cases[] = {{5, "7", {7, 8, 9}}, {0, "", {-1}}, {2, "", {-2}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.choice);
        hooks.calls.clear();
        hooks.lines.clear();
        projectedSlices.clear();
        Send.planeChoice = c.choice;
        Send.firstPlane = 1;
        form.texts["text214"] = c.number;
        // The target is larger than the 6x4 slice in both directions, so wrapped rows and columns
        // appear and a slice sent at its own size would fail.
        place(form, "16", "32", "8", "5");
        HDF_sendRAWprojectiondoit();
        const auto d = drops();
        ASSERT_EQ(d.size(), c.planes.size());
        for (size_t k = 0; k < d.size(); k++) {
            EXPECT_EQ(d[k].plane, c.planes[k]);
            EXPECT_EQ(d[k].type, 23);
            // The plane already has the target size after projection, so no fitting is asked for.
            EXPECT_EQ(d[k].fit, 0);
            EXPECT_EQ(std::to_string(d[k].x) + "," + std::to_string(d[k].y) + " " +
                          std::to_string(d[k].width) + "x" + std::to_string(d[k].height),
                      "16,32 8x5");
            char name[32];
            // The layer number is padded to three places, giving "(  1)" for the first; searching
            // from position 0 demands it at the very start of the name.
            std::snprintf(name, sizeof name, "(%3d)", int(k + 1));
            EXPECT_EQ(d[k].name.rfind(name, 0), 0u) << d[k].name;
            EXPECT_NE(d[k].name.find(" cube.hdf"), std::string::npos) << d[k].name;
            // The projector got the file's layer k, and its plane is what arrives.
            ASSERT_EQ(projectedSlices.size(), d.size());
            EXPECT_EQ(projectedSlices[k], layer(int(k)));
            const auto got = values_of<uint16_t>(d[k].values);
            const auto source = values_of<uint16_t>(layer(int(k)));
            // The arriving plane is 8 values wide and the source 6, hence the two different row
            // strides.
            for (int r = 0; r < 5; r++)
                for (int col = 0; col < 8; col++)
                    EXPECT_EQ(got[r * 8 + col], source[(r % 4) * 6 + col % 6]);
        }
        // Then the projection of the rectangle, LINEAR.
        const auto projection = hooks.of("set_projection_from_geometry");
        // The projection is announced once per run, not once per layer.
        ASSERT_EQ(projection.size(), 1u);
        EXPECT_EQ(projection[0].rfind("set_projection_from_geometry(16,32,8,5,28,", 0), 0u)
            << projection[0];
        // Order matters here: the projection must be the last call, after all planes of the run
        // have been handed over.
        EXPECT_EQ(hooks.lines.back(), projection[0]);
        // The projected slices are sent without leaving a picture in the image record.
        EXPECT_EQ(IMAGE.data, nullptr);
    }
}

TEST_F(QuickSendProjected, BinnedGridSlicesAreReadOneByOneUnderOneName) {
    Send.planeChoice = 5;
    form.texts["text214"] = "3";
    // The target equals the slice size, so each plane can be compared byte for byte with the layer
    // in the file.
    place(form, "0", "0", "6", "4");
    hdf_sendzelapplybinnedplane(0);
    const auto d = drops();
    ASSERT_EQ(d.size(), 3u);
    for (size_t k = 0; k < 3; k++) {
        EXPECT_EQ(d[k].plane, int(3 + k));
        EXPECT_EQ(d[k].width, 6);
        EXPECT_EQ(d[k].height, 4);
        // Unlike the projected run, the name carries no layer number, so it is the same for each
        // plane.
        EXPECT_EQ(d[k].name, d[0].name);
        EXPECT_EQ(d[k].values, layer(int(k)));
    }
    EXPECT_EQ(d[0].name, std::string(HDFFILE.line[HDFFILE.current]) + " cube.hdf");
}

TEST_F(QuickSendProjected, SliceThatCannotBeReadOrProjectedIsReported) {
    // This projector refuses the prepare call, so the run must stop with message (5) before any
    // slice is projected.
    gryvane::SLICE_PROJECTOR = [](int prepare, int, void **, int, int, int, void **, int *,
                                  int *, int) { return prepare ? 0 : 1; };
    place(form, "0", "0", "8", "5");
    testing::internal::CaptureStdout();
    HDF_sendRAWprojectiondoit();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "(5) Unable to initialize the projection parameters!!\n");
    // The refusing projector is still installed, yet message (4) is expected: the slice is read
    // before the projection is prepared, so the read failure comes first.
    HDFFILE.index[HDFFILE.current] = 7;  // no such data set
    testing::internal::CaptureStdout();
    HDF_sendRAWprojectiondoit();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "(4) Unable to build an image with this SDS!!\n");
    EXPECT_TRUE(hooks.calls.empty());
}

TEST_F(QuickSendProjected, OverlayRequestsFollowTheProjectionAndTheSwitches) {
    // With output 30, asking for coastlines suppresses even the projection call; without overlays
    // that call is made alone. With output 28, either coastlines or one river rank adds the
    // clearing of the area and then the map.
    struct Case {
        int inputGrid, output, coast, river;
        std::vector<std::string> hooksCalled;
    } cases[] = {
        {29, 30, 1, 0, {}},  // integerized sinusoidal input, no projection
        {-1, 30, 1, 0, {}},
        {-1, 30, 0, 0, {"set_projection_from_geometry"}},
        {-1, 28, 0, 0, {"set_projection_from_geometry"}},
        {-1, 28, 1, 0, {"set_projection_from_geometry", "send_clear_area", "send_world_map2"}},
        {-1, 28, 0, 1, {"set_projection_from_geometry", "send_clear_area", "send_world_map2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.inputGrid) + " -> " + std::to_string(c.output));
        hooks.calls.clear();
        GEOMETRY.gridParams.code = c.inputGrid;
        paramsTO.code = c.output;
        // Settings start from the defaults in each case, so only the two switches under test
        // differ.
        INDEXIMA = default_project_export_settings();
        INDEXIMA.coastlines = c.coast;
        INDEXIMA.riverRanks[2] = c.river;
        draw_map_addings_direct_send(1, 2, 3, 4);
        // The names are gathered in call order, so the comparison also proves that the area is
        // cleared before the map is drawn.
        std::vector<std::string> names;
        for (const auto &call : hooks.calls) names.push_back(call.first);
        EXPECT_EQ(names, c.hooksCalled);
    }
    INDEXIMA = default_project_export_settings();
}

// The run changes these globals while it works, so they must come back even when it fails before
// sending a plane.
TEST_F(QuickSendProjected, RgbRunGivesBackWindowKindAndCalibration) {
    // A user RGB composite whose data sets are no longer in the file is refused; a
    // level-1B composite of a file that is none fails in its builder.
    for (int slot : {3, 0}) {
        SCOPED_TRACE(slot);
        URGBWIND = slot;
        MAINWINDOWTYPE = 4;
        MAINUSERWINDOW[0] = 0;
        CALIBR.apply = 0;
        // The export equation is on while the data set's own calibration is off, so a run that
        // forgot to restore CALIBR would leave apply changed.
        EXPORTCALIBR.on = 1;
        EXPORTCALIBR.equation = 4;
        paramsTO.code = 30;
        WHATTOSEND = 102;
        place(form, "0", "0", "8", "5");
        hdf_sendzelapplyapply();
        EXPECT_EQ(MAINWINDOWTYPE, 4);
        EXPECT_EQ(URGBWIND, slot);
        EXPECT_EQ(CALIBR.apply, 0);
        EXPECT_EQ(WHATTOSEND, 102);
        // A flag left set here would make the next press answer "Please wait!!" and do nothing.
        EXPECT_EQ(workspace::quicksend::APPLYRUN, 0);
        EXPECT_TRUE(drops().empty());
    }
    URGBWIND = 0;
    MAINWINDOWTYPE = -1;
}


// A user RGB composite of one slot made of the three layers of the user RGB fixture.
class QuickSendUserRgb : public QuickSendTest {
  public:
    void SetUp() override {
        QuickSendTest::SetUp();
        gryvane::reset_command_tables();
        path = gryvane_test::work_dir() + "/rgb.hdf";
        gryvane_test::write_user_rgb_fixture(path);
        std::snprintf(HDFFileName, sizeof HDFFileName, "%s", path.c_str());
        savedUser = USERGEOMETRY;
        savedSquare = TOWOMOD.squarePixel;
        URGBWIND = 0;
        // The slot is emptied first so that the commands below fill it from a known state.
        clear_rgb_structures(0);
        // The first command sets a 40x25 output over a latitude and longitude rectangle without
        // projection; the second takes red, green and blue from layers 1, 2 and 3 of the same data
        // set.
        for (std::string line :
             {std::string("SET_PROJECTION_TO_GEOMETRY ProjectionTo=NOPROJECTION "
                          "LatitudeMinTo=39.95 LatitudeMaxTo=41.95 LongitudeMinTo=9.95 "
                          "LongitudeMaxTo=12.95 WidthTo=40 HeightTo=25"),
              std::string("SET_IMAGE_RGB_COMPOSITE USERRGB SDSNameR=\"Bands\" "
                          "SDSNameG=\"Bands\" SDSNameB=\"Bands\" IndexR=1,h,w IndexG=2,h,w "
                          "IndexB=3,h,w")}) {
            // The output is captured and dropped only to keep the commands' messages out of the
            // test log.
            testing::internal::CaptureStdout();
            Ftr_get_scan_line(line);
            testing::internal::GetCapturedStdout();
        }
        TOWOMOD.squarePixel = 0;
    }
    void TearDown() override {
        // The slot, window kind, command tables and open files outlive a test, so they are reset
        // before the base class finishes.
        clear_rgb_structures(0);
        MAINUSERWINDOW[0] = 0;
        MAINWINDOWTYPE = -1;
        USERGEOMETRY = savedUser;
        TOWOMOD.squarePixel = savedSquare;
        SDEND_ALL();
        gryvane::reset_command_tables();
        QuickSendTest::TearDown();
    }
    std::string path;
    UserGeometry savedUser{};
    int savedSquare = 0;
};

TEST_F(QuickSendUserRgb, CompositePlanesArriveAsFittedBytesEvenWithAnEquation) {
    MAINUSERWINDOW[0] = 1;
    MAINWINDOWTYPE = 3;
    CALIBR.apply = 0;
    // The equation is on deliberately: composite planes are finished 8-bit pictures, so they must
    // still arrive as one-byte values of type 21 and not as floats.
    EXPORTCALIBR.on = 1;
    EXPORTCALIBR.equation = 4;
    WHATTOSEND = 102;
    // The case holds only for output without projection, so a changed default stops the test here
    // instead of failing further down.
    ASSERT_EQ(paramsTO.code, 30);
    Send.planeChoice = 0;
    place(form, "0", "0", "40", "25");
    hdf_sendzelapplyapply();
    const auto d = drops();
    ASSERT_EQ(d.size(), 3u);
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        // Layers 0, 1 and 2 go to planes -1, -2 and -3, the red, green and blue planes.
        EXPECT_EQ(d[k].plane, -1 - k);
        EXPECT_EQ(d[k].fit, 1);
        EXPECT_EQ(d[k].type, 21);
        EXPECT_EQ(d[k].bytes, 1);
        EXPECT_EQ(d[k].width, 40);
        EXPECT_EQ(d[k].height, 25);
        EXPECT_EQ(d[k].name, "(RGB) rgb.hdf");
        // Nearest swath pixel of each output pixel, stretched over the layer's range.
        int off = 0;
        // Mismatches are counted and checked once per plane, since a wrong picture could otherwise
        // report up to 1000 failures.
        for (int i = 0; i < 25; i++)
            for (int j = 0; j < 40; j++) {
                // The swath is 30 pixels wide and 20 high: output row 24 reads swath row 19, and
                // output column 39 reads column 29, the last of each.
                const int sy = int(i * 20 / 25.0), sx = int(j * 30 / 40.0);
                // Red rises with the column from 0 to 58, green with the row from 0 to 19, and
                // blue falls from 58 to 0, so swapped planes or axes would be noticed.
                const double value = k == 0 ? 2 * sx : k == 1 ? sy : 2 * (29 - sx);
                const double hi = k == 1 ? 19 : 58;
                // For example, output column 20 reads swath column 15, so red is 30 and becomes
                // int(30 * 255 / 58) = 131. A difference of one is allowed for rounding.
                const int want = int(value * 255.0 / hi);
                if (std::abs(int(uint8_t(d[k].values[size_t(i) * 40 + j])) - want) > 1) off++;
            }
        EXPECT_EQ(off, 0);
    }
    const auto stretches = hooks.of("send_enhance");
    ASSERT_EQ(stretches.size(), 3u);
    // The bytes are already stretched, so the display range asked for is the full 0 to 255.
    EXPECT_EQ(stretches[0], "send_enhance(1,0,0,40,25,0,0,0,0,255)");
    EXPECT_EQ(hooks.of("set_projection_from_geometry").size(), 1u);
    // The window kind, user window and the data set's calibration come back.
    EXPECT_EQ(MAINWINDOWTYPE, 3);
    EXPECT_EQ(MAINUSERWINDOW[0], 1);
    EXPECT_EQ(CALIBR.apply, 0);
    EXPECT_EQ(WHATTOSEND, 102);
}

}  // namespace
}  // namespace workspace_test
