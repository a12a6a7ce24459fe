// The plane writers: type changes of a plane, mosaic planes filled with a background and
// granules merged into them, and writes without a current project.
#include "workspace_fixture.h"

#include "imageview/pixel_filter.h"

using namespace gryvane_test;
using workspace_test::WorkspaceTest;
using workspace::mirror;

namespace {

class WorkspaceWriters : public WorkspaceTest {
  protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        project_ = new_project();
    }
    std::string project_;
};

TEST_F(WorkspaceWriters, APlaneChangesTypeOnlyForDataItCannotHold) {
    StdoutCapture out;
    const uint16_t u16[4] = {1, 2, 65535, 300};
    dump_to_zelmar(23, 7, 0, 0, u16, 2, 2, "first");
    EXPECT_EQ(mirror_format.elementType[7], ELEMENT_UINT16);
    EXPECT_EQ(read_data_format(project_).at(0).type, 1);

    // float32 data: the plane becomes float32 first, keeping its values.
    const float f[2] = {0.5f, -2.0f};
    dump_to_zelmar(5, 7, 2, 1, f, 2, 1, "second");
    EXPECT_EQ(mirror_format.elementType[7], ELEMENT_FLOAT32);
    const std::vector<float> planeValues = read_plane_values<float>(project_, 7);
    EXPECT_EQ(planeValues, (std::vector<float>{1, 2, 0, 0, 65535, 300, 0.5f, -2.0f}));
    const StoredPlane stored = read_data_format(project_).at(0);
    EXPECT_EQ(stored.type, 4);
    EXPECT_EQ(stored.x1, 4);
    EXPECT_FALSE(file_exists(project_ + "/DATA_PLANES/MIR"));

    // uint8 data is stored as floats; the plane stays float32.
    const uint8_t b[1] = {200};
    dump_to_zelmar(21, 7, 0, 0, b, 1, 1, "third");
    EXPECT_EQ(mirror_format.elementType[7], ELEMENT_FLOAT32);
    EXPECT_EQ(read_plane_values<float>(project_, 7)[0], 200.0f);
    EXPECT_EQ(read_file_list(project_)[7], "third");
    EXPECT_EQ(mirror_format.dataWidth[7], 4);
    EXPECT_EQ(mirror_format.dataHeight[7], 2);
    EXPECT_EQ(out.finish(), "[7] Plane :: Change data type !!!\n");

    // Converting an empty plane or to its own type does nothing.
    EXPECT_EQ(move_memory(8, ELEMENT_INT32), 1);
    EXPECT_EQ(move_memory(7, ELEMENT_FLOAT32), 1);
    EXPECT_EQ(read_plane_values<float>(project_, 7)[0], 200.0f);
}

TEST_F(WorkspaceWriters, MosaicPlaneBackgroundAndResetFlag) {
    // 120 rows: three bands, every element the background.
    create_dravost_mosaic_plane(2, 22, 0, 0, 30, 120, 1, -7.0);
    std::vector<int16_t> values = read_plane_values<int16_t>(project_, 2);
    ASSERT_EQ(values.size(), 3600u);
    EXPECT_EQ(std::count(values.begin(), values.end(), -7), 3600);

    const int16_t one[1] = {5};
    dump_to_zelmar(22, 2, 3, 3, one, 1, 1, "x");
    const std::vector<unsigned char> before = read_plane_bytes(project_, 2);
    create_dravost_mosaic_plane(2, 22, 0, 0, 30, 60, 0, -7.0);
    EXPECT_EQ(read_plane_bytes(project_, 2), before) << "covered, no reset: unchanged";
    create_dravost_mosaic_plane(2, 22, 0, 0, 30, 120, 1, -7.0);
    values = read_plane_values<int16_t>(project_, 2);
    EXPECT_EQ(std::count(values.begin(), values.end(), -7), 3600);
}

TEST_F(WorkspaceWriters, BottomFlagMergeAndASecondGranule) {
    // Mosaic 10 x 100 at the workspace origin, background 0; data row r holds r + 1.
    create_dravost_mosaic_plane(3, 21, 0, 0, 10, 100, 1, 0.0);
    std::vector<uint8_t> granule(10 * 100);
    for (int r = 0; r < 100; ++r)
        for (int c = 0; c < 10; ++c) granule[size_t(r) * 10 + c] = uint8_t(r + 1);
    PIXELFILTER.background_value = 0;
    dump_to_zelmar_mosaicSDS(21, 3, granule.data(), 10, 100, 10, 100, "g1", 1, 0, 0);
    std::vector<uint8_t> plane = read_plane_values<uint8_t>(project_, 3);
    ASSERT_EQ(plane.size(), 1000u);
    EXPECT_EQ(plane[0], 0) << "mosaic row 0 is never written";
    for (int row = 1; row < 100; ++row) ASSERT_EQ(plane[size_t(row) * 10], row + 1) << row;
    EXPECT_EQ(read_file_list(project_)[3], "g1");

    // Second granule, 12 wide at column 4: cut to the mosaic's 6 columns, only the
    // background element (row 0) takes its value.
    std::vector<uint8_t> second(12 * 100, 77);
    dump_to_zelmar_mosaicSDS(21, 3, second.data(), 12, 100, 10, 100, "g2", 0, 0, 4);
    plane = read_plane_values<uint8_t>(project_, 3);
    EXPECT_EQ(std::vector<uint8_t>(plane.begin(), plane.begin() + 10),
              (std::vector<uint8_t>{0, 0, 0, 0, 77, 77, 77, 77, 77, 77}));
    EXPECT_EQ(plane[50 * 10 + 5], 51);

    // The image variant takes its background as an argument.
    std::vector<uint8_t> third(10 * 100, 33);
    dump_to_zelmar_mosaic_image(21, 3, third.data(), 0, 10, 100, 10, 100, 0, 0, 0, 0);
    plane = read_plane_values<uint8_t>(project_, 3);
    EXPECT_EQ(plane[0], 33);
    EXPECT_EQ(plane[1 * 10], 2);
}

TEST_F(WorkspaceWriters, NothingIsWrittenWithoutAProject) {
    PRO_filename.clear();
    gryvane::clear_output_failures();
    const std::vector<std::string> before = list_directory(test_root());
    StdoutCapture out;
    const uint8_t b[1] = {1};
    dump_to_zelmar(21, 3, 0, 0, b, 1, 1, "x");
    EXPECT_EQ(out.finish(), "No Dravost project: plane 3 not written\n");
    StdoutCapture more;
    create_dravost_mosaic_plane(3, 21, 0, 0, 1, 1, 1, 0);
    dump_to_zelmar_mosaicSDS(21, 3, b, 1, 1, 1, 1, "x", 0, 0, 0);
    dump_to_zelmar(21, 0, 0, 0, b, 1, 1, "x");     // plane 0: nothing, silently
    dump_to_zelmar(21, 4096, 0, 0, b, 1, 1, "x");  // past the table
    EXPECT_EQ(more.finish(), "No Dravost project: plane 3 not written\n"
                             "No Dravost project: plane 3 not written\n");
    EXPECT_EQ(list_directory(test_root()), before);
    EXPECT_EQ(mirror.planes[3].x0, -1);
    // A command file that asked for the plane ends in failure.
    EXPECT_TRUE(gryvane::output_failure_seen());
    gryvane::clear_output_failures();
}

}  // namespace
