// Rules of the user RGB composition dialog, driven through a stand-in view: the chooser,
// the channels taken from the file-content window, the editors, the mouse cut-off and the
// window title.
#include <gtest/gtest.h>

#include <hdf/mfhdf.h>

#include <Xm/List.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/app.h"
#include "content/content.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "support/hdf_fixtures.h"
#include "support/modis_fixtures.h"
#include "support/test_env.h"
#include "userrgb/userrgb.h"
#include "userrgb/windows.h"

using namespace gryvane_test;
namespace ur = gryvane::userrgb;

namespace {

class FakeView : public ur::DialogView {
  public:
    std::map<std::string, std::string> texts;
    std::map<std::string, bool> toggles, mapped;
    std::vector<std::string> list;
    std::set<std::string> busyNow;
    int busyCalls = 0;
    bool exists() override { return true; }
    std::string text(const char *n) override { return texts[n]; }
    void set_text(const char *n, const char *t) override { texts[n] = t; }
    bool toggle(const char *n) override { return toggles[n]; }
    void set_toggle(const char *n, bool on) override { toggles[n] = on; }
    void map(const char *n, bool shown) override { mapped[n] = shown; }
    void clear_list() override { list.clear(); }
    void add_list_line(const char *l) override { list.push_back(l); }
    void busy(const char *n, bool on) override {
        busyCalls++;
        if (on) busyNow.insert(n);
        else busyNow.erase(n);
    }
};

class UserRgbDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        ur::set_dialog_view(&view_);
        savedSlot_ = URGBWIND;
        URGBWIND = 2;
        clear_rgb_structures(2);
        savedNodisplay_ = NODISPLAY;
        NODISPLAY = 1;
        CBS = -1;
        dir_ = work_dir();
    }
    void TearDown() override {
        clear_rgb_structures(2);
        URGBWIND = savedSlot_;
        NODISPLAY = savedNodisplay_;
        ur::set_dialog_view(nullptr);
        clear_HDFinfo();
        SDEND_ALL();
        HDFFileName[0] = 0;
        CBS = -1;
    }
    // A file with a cube, a plane and lat/lon of the given size; its content list loaded.
    void open_file(int latRows, int latCols) {
        const std::string path = dir_ + "/d.hdf";
        std::vector<HdfDataSet> sets;
        if (latRows > 0) sets = latlon_pair(latRows, latCols, 40.0f, -0.1f, 10.0f, 0.1f);
        HdfDataSet cube = data_set("Cube", DFNT_INT16, {3, 8, 6});
        cube.values = bytes_of(std::vector<int16_t>(3 * 8 * 6, 1));
        sets.push_back(cube);
        HdfDataSet plane = data_set("Plane", DFNT_UINT8, {8, 6});
        plane.values = bytes_of(std::vector<uint8_t>(48, 2));
        sets.push_back(plane);
        write_sds_file(path, sets);
        std::snprintf(HDFFileName, sizeof HDFFileName, "%s", path.c_str());
        clear_HDFinfo();
        ASSERT_TRUE(HDFinfo(path.c_str()));
    }
    // Content-list position of the data set whose line ends with `name`.
    static int line_of(const char *name) {
        for (int i = 0; i < CONTENT_SLOTS && HDFFILE.line[i]; i++) {
            const std::string l = HDFFILE.line[i];
            if (HDFFILE.kind[i] == 2 && l.size() >= std::strlen(name) &&
                l.compare(l.size() - std::strlen(name), std::string::npos, name) == 0)
                return i;
        }
        return -1;
    }
    // Picks a list line in the chooser as a click on its item would.
    static void pick(int position) {
        XmListCallbackStruct call{};
        call.item_position = position;
        Zel_getoptlisthdfUR(nullptr, nullptr, &call);
    }
    FakeView view_;
    int32_t savedSlot_ = 0;
    int savedNodisplay_ = 0;
    std::string dir_;
};

}  // namespace

TEST(UserRgbDimensions, PicksWidthHeightAndLayer) {
    struct Case {
        const char *what;
        std::vector<int32_t> dims;
        int W, H;
        int width, height, layer;
    } cases[] = {
        {"lat/lon 1354 wide, 2030 high", {3, 2030, 1354}, 1354, 2030, 2, 1, 0},
        {"within one pixel", {2031, 1353, 3}, 1354, 2030, 1, 0, 2},
        {"no geolocation: two largest, later is width", {3, 2030, 1354}, 0, 0, 2, 1, 0},
        {"square granule", {5, 100, 100}, 100, 100, 2, 1, 0},
        {"plane", {20, 30}, 0, 0, 1, 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int32_t w = -9, h = -9, l = -9;
        ur::pick_dimensions(int(c.dims.size()), c.dims.data(), c.W, c.H, &w, &h, &l);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(l, c.layer);
    }
}

TEST_F(UserRgbDialog, ChooserPicksFillChannelsAndRefusals) {
    open_file(8, 6);
    hdf_URmultiselectSDS();
    EXPECT_TRUE(view_.mapped["bulletinBoard32"]);
    EXPECT_FALSE(view_.mapped["drawingArea76"]);
    EXPECT_FALSE(view_.mapped["pushButton185"]);
    EXPECT_EQ(view_.mapped.count("menu36"), 0u);  // the window menu stays
    ASSERT_EQ(view_.list.size(), 4u);  // Latitude, Longitude, Cube, Plane

    // "Set RED" with nothing picked.
    testing::internal::CaptureStdout();
    hdf_URselectSDS(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Select a sds!!\n");
    EXPECT_EQ(UserRGB[2].sds_text[0], nullptr);

    // The third list item is the cube; "Set GREEN" takes it alone.
    pick(3);
    const int cube = line_of("Cube");
    ASSERT_EQ(CBS, cube);
    EXPECT_EQ(view_.texts["text71"], HDFFILE.line[cube]);
    hdf_URselectSDS(1);
    UserRgbRecord &s = UserRGB[2];
    ASSERT_NE(s.sds_text[1], nullptr);
    EXPECT_STREQ(s.sds_text[1], HDFFILE.line[cube]);
    EXPECT_EQ(s.list_line[1], cube);
    EXPECT_EQ(s.width_dim[1], 2);
    EXPECT_EQ(s.height_dim[1], 1);
    EXPECT_EQ(s.layer_dim[1], 0);
    EXPECT_EQ(s.layer_count[1], 3);
    const int32_t sizes[6] = {3, 8, 6, 0, 0, 0};
    for (int d = 0; d < 6; d++) EXPECT_EQ(s.dim_index[1][d], sizes[d]) << d;
    EXPECT_TRUE(view_.busyNow.empty());
    EXPECT_GE(view_.busyCalls, 2);

    // The plane picked, then "Close": only the empty channels take it; its slice editor
    // goes, the cube's stays.
    pick(4);
    hdf_usRGBSDSCancel();
    const int plane = line_of("Plane");
    EXPECT_EQ(s.list_line[0], plane);
    EXPECT_EQ(s.list_line[1], cube);
    EXPECT_EQ(s.list_line[2], plane);
    EXPECT_EQ(s.layer_dim[0], -1);
    EXPECT_FALSE(view_.mapped["bulletinBoard32"]);
    EXPECT_TRUE(view_.mapped["drawingArea76"]);
    EXPECT_FALSE(view_.mapped["text68"]);
    EXPECT_TRUE(view_.mapped["text69"]);
    EXPECT_FALSE(view_.mapped["text70"]);
    EXPECT_EQ(view_.texts["label156"], HDFFILE.line[cube]);
    EXPECT_EQ(view_.texts["label155"], HDFFILE.line[plane]);

    // A pick past the end of the list points at the first empty line, which "Set" refuses.
    pick(9);
    EXPECT_FALSE(HDFFILE.line[CBS]);
    testing::internal::CaptureStdout();
    hdf_URselectSDS(2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Select a sds!!\n");
    EXPECT_EQ(CBS, -1);
    EXPECT_EQ(view_.texts["text71"], "");
    EXPECT_EQ(s.list_line[2], plane);
}

TEST_F(UserRgbDialog, SelectionFromTheContentWindow) {
    open_file(0, 0);
    UserRgbRecord &s = UserRGB[2];
    // Nothing selected.
    HDFFILE.current = -1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(set_SDS_selection(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Select a sds to show!!\n");
    // A plane: refused without a message.
    HDFFILE.current = line_of("Plane");
    INDEX.rank = 2;
    testing::internal::CaptureStdout();
    EXPECT_EQ(set_SDS_selection(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // A cube: all three channels; the editors then show slices 1, 2 and 3.
    const int cube = line_of("Cube");
    HDFFILE.current = cube;
    INDEX.rank = 3;
    INDEX.widthDim = 2, INDEX.heightDim = 1;
    INDEX.dimSize[0] = 3, INDEX.dimSize[1] = 8, INDEX.dimSize[2] = 6;
    INDEX.dimIndex[0] = 1, INDEX.dimIndex[1] = 0, INDEX.dimIndex[2] = 0;
    ASSERT_EQ(set_SDS_selection(), 1);
    for (int c = 0; c < 3; c++) {
        EXPECT_EQ(s.list_line[c], cube);
        EXPECT_EQ(s.layer_dim[c], 0);
        EXPECT_EQ(s.layer_count[c], 3);
        EXPECT_EQ(s.width_dim[c], 2);
        EXPECT_EQ(s.dim_index[c][3], 0);
    }
    fill_panel_editors();
    EXPECT_EQ(view_.texts["text68"], "1");
    EXPECT_EQ(view_.texts["text69"], "2");
    EXPECT_EQ(view_.texts["text70"], "3");
    // Already complete: nothing changes.
    HDFFILE.current = -1;
    EXPECT_EQ(set_SDS_selection(), 1);
    // Four dimensions need a "*" for the layer.
    clear_rgb_structures(2);
    HDFFILE.current = cube;
    INDEX.rank = 4;
    INDEX.widthDim = 3, INDEX.heightDim = 2;
    INDEX.dimIndex[0] = 1, INDEX.dimIndex[1] = 2;
    testing::internal::CaptureStdout();
    EXPECT_EQ(set_SDS_selection(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Unable to find the slice index (fill slice index with *)!!\n");
    INDEX.rank = 7;
    testing::internal::CaptureStdout();
    EXPECT_EQ(set_SDS_selection(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Too many dimensions (at most 6)!!\n");
}

TEST_F(UserRgbDialog, EditorsRangesAndMouseCutOff) {
    UserRgbRecord &s = UserRGB[2];
    s.used[0][0] = 0, s.used[0][1] = 407;
    s.user[1][0] = 1, s.user[1][1] = 50;
    s.user[2][0] = -5, s.user[2][1] = 7;
    s.complement[2] = 1;
    fill_panel_editors();
    EXPECT_EQ(view_.texts["label401"], "0.000000");
    EXPECT_EQ(view_.texts["label402"], "407.000000");
    EXPECT_EQ(view_.texts["text251"], "");
    EXPECT_EQ(view_.texts["text471"], "1.000000");
    EXPECT_EQ(view_.texts["text473"], "-5.000000");
    EXPECT_TRUE(view_.toggles["toggleButton66"]);
    EXPECT_FALSE(view_.toggles["toggleButton92"]);
    EXPECT_EQ(view_.texts.count("label713"), 0u);  // no used range: left as it was
    // Logarithmic mode shows logarithms; bounds not above 0 show 0.
    hdf_enhdisp_stretch(0);
    EXPECT_EQ(s.linear, 0);
    EXPECT_EQ(view_.texts["text471"], "0.000000");
    EXPECT_EQ(view_.texts["text473"], "0.000000");
    EXPECT_EQ(view_.texts["text472"], "3.912023");

    // A box from y 100 to 200 on a 407-pixel area cuts 207..307 of the used range 0..407.
    hdf_enhdisp_stretch(1);
    ur::mouse_cut_range(0, 100, 200, 407);
    EXPECT_DOUBLE_EQ(s.user[0][0], 207);
    EXPECT_DOUBLE_EQ(s.user[0][1], 307);
    // In log mode the cut is in logarithms and stored in data units; a bound not above 0
    // counts as log 0.
    s.linear = 0;
    s.user[1][0] = 1, s.user[1][1] = std::exp(4.0);
    ur::mouse_cut_range(1, 0, 100, 100);
    EXPECT_NEAR(s.user[1][0], 1.0, 1e-6);
    EXPECT_NEAR(s.user[1][1], std::exp(4.0), 1e-3);
    s.user[2][0] = -3, s.user[2][1] = std::exp(2.0);
    ur::mouse_cut_range(2, 50, 50, 100);
    EXPECT_NEAR(s.user[2][0], std::exp(1.0), 1e-5);

    // "set defaults" empties the six editors (the build finds no data sets here).
    s.linear = 1;
    hdf_enhansetdefaults();
    for (const char *e : {"text251", "text252", "text471", "text472", "text473", "text474"})
        EXPECT_EQ(view_.texts[e], "") << e;
    for (int c = 0; c < 3; c++) EXPECT_EQ(s.user[c][0], s.user[c][1]);
}

TEST_F(UserRgbDialog, WindowTitles) {
    UserRgbRecord &s = UserRGB[2];
    EXPECT_EQ(ur::user_rgb_title(2), "[3]");
    const char *line = " 4: (    3 x 2030 x 1354) EV_1KM_RefSB";
    for (int c = 0; c < 3; c++) {
        s.sds_text[c] = strdup(line);
        s.list_line[c] = 3;
        s.layer_dim[c] = 0;
        s.slice[c] = c;
    }
    EXPECT_EQ(ur::user_rgb_title(2), "[3]_R(4_EV_1KM_1)[3]_G(4_EV_1KM_2)[3]_B(4_EV_1KM_3)");
    for (int c = 0; c < 3; c++) s.layer_dim[c] = -1;
    EXPECT_EQ(ur::user_rgb_title(2), "[3]_R(4_EV_1KM)_G(4_EV_1KM)_B(4_EV_1KM)");
    // A line without a name after ")" names the data set from its start.
    free(s.sds_text[1]);
    s.sds_text[1] = strdup("Bands)");
    free(s.sds_text[2]);
    s.sds_text[2] = strdup(std::string(600, 'x').c_str());
    const std::string t = ur::user_rgb_title(2);
    EXPECT_EQ(t, "[3]_R(4_EV_1KM)_G(4_Bands))_B(4_xxxxxx)");
}
