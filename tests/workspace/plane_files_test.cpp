// Plane files: names and element-type tables, the conversions of runs written into planes
// of every type, growth of a plane (in place, through scratchdata, and on a full disk),
// merges and the nearest-element resize. Files are checked with stat and raw reads.
#include "workspace_fixture.h"

#include "support/child.h"

#include <cmath>
#include <csignal>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>

using namespace gryvane_test;
using workspace_test::WorkspaceTest;
using workspace::mirror;

namespace {

class WorkspacePlanes : public WorkspaceTest {
  protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        project_ = new_project();
    }
    // Writes `values` (element type `from`) as the first run of plane 9 of type `to`, and
    // gives back the file's elements.
    template <typename From, typename To>
    std::vector<To> through_plane(int from, const std::vector<From> &values, int to) {
        unlink(plane_path(project_, 9).c_str());
        mirror_format.elementType[9] = uint8_t(to);
        EXPECT_EQ(ze_open_mem_file(9, 1), 1);
        WRITE(MIRRORFD, 9, from, values.data(), 0, 0, long(values.size()));
        ze_close_mem_file(9);
        return read_plane_values<To>(project_, 9);
    }
    // An 8-bit plane `p` of w x h at (x, y), each element (row * 3 + column) % 251 + 1.
    std::vector<uint8_t> filled_plane(int p, int x, int y, int w, int h) {
        std::vector<uint8_t> v(size_t(w) * h);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) v[size_t(r) * w + c] = uint8_t((r * 3 + c) % 251 + 1);
        mirror_format.elementType[p] = ELEMENT_UINT8;
        ze_mem_plane_write(p, x, y, w, h, ELEMENT_UINT8, v.data(), 0, w, h);
        return v;
    }
    std::string project_;
};

TEST_F(WorkspacePlanes, NamesAndTypeTables) {
    char name[16];
    for (auto [n, text] : std::vector<std::pair<int, std::string>>{
             {5, "P005"}, {998, "P998"}, {999, "P00999"}, {4095, "P04095"}}) {
        FILL_DATA_BANK_NAME(n, name);
        EXPECT_EQ(std::string(name), text);
    }
    FILL_VIEW_BANK_NAME(2, name);
    EXPECT_STREQ(name, "V002");
    const int sizes[] = {1, 2, 2, 4, 4, 1, 4, 8};
    for (int t = 0; t < 8; ++t) EXPECT_EQ(get_mem_deep(t), sizes[t]) << t;
    EXPECT_EQ(get_mem_deep(9), 1);
    for (auto [nt, t] : std::vector<std::pair<int, int>>{
             {21, 0}, {23, 1}, {5, 4}, {6, 7}, {20, 5}, {22, 2}, {24, 3}, {25, 6}, {3, 0}})
        EXPECT_EQ(get_dravost_deep_type(nt), t) << nt;
    EXPECT_STREQ(get_deep_name(22), "short (sig)");
    EXPECT_STREQ(get_deep_name(20), "char (sig");
    EXPECT_STREQ(get_deep_name(99), "unknown");
    struct {
        int newType, planeType, ok;
    } compat[] = {{5, 2, 1}, {4, 2, 0}, {6, 7, 1}, {1, 0, 0}, {6, 3, 0}, {2, 3, 1},
                  {6, 4, 0}, {7, 4, 1}, {0, 5, 0}, {1, 6, 1}, {2, 6, 0}, {6, 12, 1}};
    for (auto c : compat)
        EXPECT_EQ(compatible_deep(c.newType, c.planeType), c.ok) << c.newType << "," << c.planeType;
}

TEST_F(WorkspacePlanes, RunsAreConvertedToThePlaneType) {
    const std::vector<float> f = {-1.5f, 300.7f, 3e9f};
    EXPECT_EQ((through_plane<float, uint8_t>(ELEMENT_FLOAT32, f, ELEMENT_UINT8)),
              (std::vector<uint8_t>{255, 44, 255}));
    EXPECT_EQ((through_plane<float, int32_t>(ELEMENT_FLOAT32, f, ELEMENT_INT32)),
              (std::vector<int32_t>{-1, 300, 2147483647}));
    EXPECT_EQ((through_plane<float, uint32_t>(ELEMENT_FLOAT32, f, ELEMENT_UINT32)),
              (std::vector<uint32_t>{4294967295u, 300u, 3000000000u}));
    EXPECT_EQ((through_plane<float, int16_t>(ELEMENT_FLOAT32, f, ELEMENT_INT16)),
              (std::vector<int16_t>{-1, 300, -1}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ((through_plane<float, int32_t>(ELEMENT_FLOAT32, {nan, -5e9f}, ELEMENT_INT32)),
              (std::vector<int32_t>{INT32_MIN, INT32_MIN}));
    EXPECT_EQ((through_plane<int8_t, uint16_t>(ELEMENT_INT8, {-1, 7}, ELEMENT_UINT16)),
              (std::vector<uint16_t>{65535, 7}));
    EXPECT_EQ((through_plane<int8_t, int32_t>(ELEMENT_INT8, {-1}, ELEMENT_INT32)),
              (std::vector<int32_t>{-1}));
    EXPECT_EQ((through_plane<uint16_t, uint8_t>(ELEMENT_UINT16, {300, 65535}, ELEMENT_UINT8)),
              (std::vector<uint8_t>{44, 255}));
    EXPECT_EQ((through_plane<uint32_t, float>(ELEMENT_UINT32, {4294967295u}, ELEMENT_FLOAT32)),
              (std::vector<float>{4294967296.0f}));
    EXPECT_EQ((through_plane<int16_t, double>(ELEMENT_INT16, {-32768}, ELEMENT_FLOAT64)),
              (std::vector<double>{-32768.0}));
    EXPECT_EQ((through_plane<double, float>(ELEMENT_FLOAT64, {0.1}, ELEMENT_FLOAT32)),
              (std::vector<float>{0.1f}));

    // Reading converts the other way; a run past the end of the file is all zeros.
    through_plane<uint16_t, uint8_t>(ELEMENT_UINT16, {300, 65535}, ELEMENT_UINT8);
    ASSERT_EQ(ze_open_mem_file(9, 1), 1);
    float back[3] = {7, 7, 7};
    READ(MIRRORFD, 9, ELEMENT_FLOAT32, back, 2, 0);
    EXPECT_EQ(back[0], 44.0f);
    EXPECT_EQ(back[1], 255.0f);
    READ(MIRRORFD, 9, ELEMENT_FLOAT32, back, 3, 1);  // one element short
    EXPECT_EQ(back[0], 0.0f);
    EXPECT_EQ(back[1], 0.0f);
    EXPECT_EQ(back[2], 0.0f);
    ze_close_mem_file(9);

    // The background fill follows the same float rules.
    uint8_t b8 = 0;
    memset_background(&b8, 1, 21, 300.7);
    EXPECT_EQ(b8, 44);
    uint16_t b16 = 0;
    memset_background(&b16, 1, 23, -1.5);
    EXPECT_EQ(b16, 65535);
    uint32_t b32 = 0;
    memset_background(&b32, 1, 25, 3e9);
    EXPECT_EQ(b32, 3000000000u);
}

// One plane file is open at a time: asking for the same plane again is fine, asking for
// another one while it is open is a caller's mistake that stops a test run at once.
TEST_F(WorkspacePlanes, AnotherPlaneWhileOneIsOpenStopsTheRun) {
    ASSERT_EQ(ze_open_mem_file(9, 1), 1);
    EXPECT_EQ(ze_open_mem_file(9, 0), 1);
    EXPECT_DEATH(ze_open_mem_file(4, 0), "plane 4 asked while plane 9 is open");
    ze_close_mem_file(9);
    ASSERT_EQ(ze_open_mem_file(4, 1), 1);
    ze_close_mem_file(4);
}

TEST_F(WorkspacePlanes, GrowingAPlaneKeepsItsRows) {
    // Columns added on the right: rebuilt through scratchdata.
    const std::vector<uint8_t> old = filled_plane(1, 0, 0, 100, 100);
    EXPECT_EQ(file_size(plane_path(project_, 1)), 10000);
    std::vector<uint8_t> block(50 * 50, 200);
    ze_mem_plane_write(1, 100, 0, 50, 50, ELEMENT_UINT8, block.data(), 0, 50, 50);
    const PlaneRect r = mirror.planes[1];
    EXPECT_EQ((std::vector<int>{r.x0, r.y0, r.x1, r.y1}), (std::vector<int>{0, 0, 150, 100}));
    EXPECT_EQ(file_size(plane_path(project_, 1)), 15000);
    std::vector<uint8_t> bytes = read_plane_bytes(project_, 1);
    ASSERT_EQ(bytes.size(), 15000u);
    for (int row = 0; row < 100; ++row)
        for (int c = 0; c < 150; ++c) {
            const uint8_t want = c < 100 ? old[size_t(row) * 100 + c] : row < 50 ? 200 : 0;
            ASSERT_EQ(bytes[size_t(row) * 150 + c], want) << row << "," << c;
        }
    EXPECT_FALSE(file_exists(project_ + "/DATA_PLANES/scratchdata"));

    // Rows added at the bottom: appended in place.
    const std::vector<uint8_t> second = filled_plane(2, 10, 20, 100, 100);
    std::vector<uint8_t> rows(100 * 30, 9);
    ze_mem_plane_write(2, 10, 120, 100, 30, ELEMENT_UINT8, rows.data(), 0, 100, 30);
    EXPECT_EQ(mirror.planes[2].y1, 150);
    bytes = read_plane_bytes(project_, 2);
    ASSERT_EQ(bytes.size(), 13000u);
    EXPECT_TRUE(std::equal(second.begin(), second.end(), bytes.begin()));
    EXPECT_EQ(bytes[10000], 9);

    // A write above the plane: zero rows on top, nothing left in scratchdata.
    const std::vector<uint8_t> small = filled_plane(3, 0, 10, 4, 2);
    const uint8_t top[4] = {5, 6, 7, 8};
    ze_mem_plane_write(3, 0, 5, 4, 1, ELEMENT_UINT8, top, 0, 4, 1);
    EXPECT_EQ(mirror.planes[3].y0, 5);
    bytes = read_plane_bytes(project_, 3);
    ASSERT_EQ(bytes.size(), 28u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), std::vector<uint8_t>(top, top + 4));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 20), std::vector<uint8_t>(16, 0));
    EXPECT_TRUE(std::equal(small.begin(), small.end(), bytes.begin() + 20));
    EXPECT_FALSE(file_exists(project_ + "/DATA_PLANES/scratchdata"));

    // A new plane's file holds exactly its rectangle.
    filled_plane(4, 7, 9, 3, 5);
    EXPECT_EQ(file_size(plane_path(project_, 4)), 15);
    EXPECT_EQ(mirror.planes[4].x1, 10);
}

TEST_F(WorkspacePlanes, AFullDiskKeepsTheOldPlane) {
    const std::vector<uint8_t> old = filled_plane(1, 0, 0, 100, 100);
    const ForkResult child = run_forked([] {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {12000, 12000};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::vector<uint8_t> block(100 * 50, 200);
        // Through scratchdata, then in place.
        ze_mem_plane_write(1, 100, 0, 50, 50, ELEMENT_UINT8, block.data(), 0, 50, 50);
        ze_mem_plane_write(1, 0, 100, 100, 50, ELEMENT_UINT8, block.data(), 0, 100, 50);
        const PlaneRect r = workspace::mirror.planes[1];
        std::printf("%d %d %d %d\n", r.x0, r.y0, r.x1, r.y1);
    });
    EXPECT_EQ(child.status, 0);
    const std::string message = "Unable to increase the image memory file! (Check your disk space)\n";
    EXPECT_EQ(child.out, message + message + "0 0 100 100\n");
    EXPECT_EQ(read_plane_bytes(project_, 1), old);
    EXPECT_FALSE(file_exists(project_ + "/DATA_PLANES/scratchdata"));
}

TEST_F(WorkspacePlanes, FittingMergingAndResizing) {
    // 100 x 50 fitted to 50 x 50: factor 2, the lower half zero.
    std::vector<int16_t> src(100 * 50);
    for (int r = 0; r < 50; ++r)
        for (int c = 0; c < 100; ++c) src[size_t(r) * 100 + c] = int16_t(r * 100 + c);
    void *out = nullptr;
    ASSERT_EQ(resize_image(src.data(), 100, 50, &out, 50, 50, 2), 1);
    const int16_t *fit = static_cast<const int16_t *>(out);
    for (int i = 0; i < 50; ++i)
        for (int j = 0; j < 50; ++j)
            ASSERT_EQ(fit[i * 50 + j], i < 25 ? int16_t(2 * i * 100 + 2 * j) : 0) << i << "," << j;
    std::free(out);
    EXPECT_EQ(resize_image(src.data(), 100, 50, &out, 50, 50, 3), 0);
    EXPECT_EQ(out, nullptr);

    // The same through the plane writer with the fit switch.
    mirror_format.elementType[5] = ELEMENT_INT16;
    ze_mem_plane_write(5, 0, 0, 100, 50, ELEMENT_INT16, src.data(), 1, 50, 50);
    const std::vector<int16_t> stored = read_plane_values<int16_t>(project_, 5);
    ASSERT_EQ(stored.size(), 2500u);
    EXPECT_EQ(stored[1 * 50 + 1], 202);
    EXPECT_EQ(stored[30 * 50], 0);

    // Merges: zeros of the data leave the plane as it was.
    const uint8_t first[4] = {1, 2, 3, 4}, zeros[4] = {0, 0, 0, 0}, some[4] = {0, 9, 0, 0};
    mirror_format.elementType[6] = ELEMENT_UINT8;
    ze_mem_plane_write(6, 0, 0, 4, 1, ELEMENT_UINT8, first, 0, 4, 1);
    ze_mem_plane_writemosaic(6, 0, 0, 4, 1, ELEMENT_UINT8, zeros, 0, 4, 1);
    EXPECT_EQ(read_plane_bytes(project_, 6), (std::vector<unsigned char>{1, 2, 3, 4}));
    ze_mem_plane_writemosaic(6, 0, 0, 4, 1, ELEMENT_UINT8, some, 0, 4, 1);
    EXPECT_EQ(read_plane_bytes(project_, 6), (std::vector<unsigned char>{1, 9, 3, 4}));
    // 16-bit sources are taken unsigned: -5 into a 32-bit plane is 65531.
    const int16_t minus[2] = {-5, 0};
    mirror_format.elementType[7] = ELEMENT_INT32;
    ze_mem_plane_writemosaic(7, 0, 0, 2, 1, ELEMENT_INT16, minus, 0, 2, 1);
    EXPECT_EQ(read_plane_values<int32_t>(project_, 7), (std::vector<int32_t>{65531, 0}));
}

}  // namespace
