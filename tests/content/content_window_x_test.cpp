// The road from an open file to a picture, driven in-process through the real Motif
// widgets: list, selection, slice editors, "Show SDS as an image", mask detection and
// colour tables; and the file-content form itself (record, geometry, callbacks, destroy).
#include <set>
#include <gtest/gtest.h>

#include <hdf/mfhdf.h>

#include "photometer/browser_windows.h"
#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"
#include "app/journal.h"
#include "content/content.h"
#include "content/content_motif.h"
#include "content/plot_dialogs.h"
#include "hdf/hdf.h"
#include "imageview/imageview.h"
#include "modis/modis.h"
#include "overlay/overlay.h"
#include "plot/plot.h"
#include "startup/startup.h"
#include "workspace/quick_send.h"
#include "content/content_fixture.h"
#include "support/hdf_fixtures.h"
#include "support/motif_readback.h"
#include "support/test_env.h"
#include "support/xvfb.h"
#include "support/xwindows.h"

#include <Xm/List.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>
#include <X11/Xutil.h>
#include <cstring>
#include <string>

using namespace gryvane_test;

namespace {

// slices.hdf: a 2-D uint16 with a block of fill, a 3-D int16, a 1-D float, a uchar8 data
// set, a scaled data set, a Vdata field and an 8-bit raster.
std::string make_slices(const std::string &dir) {
    const std::string path = dir + "/slices.hdf";
    std::vector<uint16_t> plane(200 * 300);
    for (int r = 0; r < 200; ++r)
        for (int c = 0; c < 300; ++c) plane[size_t(r) * 300 + c] = uint16_t(100 + r + c);
    for (int r = 10; r < 30; ++r)
        for (int c = 10; c < 50; ++c) plane[size_t(r) * 300 + c] = 65535;
    HdfDataSet two = data_set("uint16_2d", DFNT_UINT16, {200, 300});
    two.values = bytes_of(plane);
    two.attributes.push_back(number_attribute<uint16_t>("_FillValue", DFNT_UINT16, {65535}));
    HdfDataSet scaled = data_set("scaled", DFNT_INT16, {20, 30});
    scaled.attributes.push_back(number_attribute<double>("scale_factor", DFNT_FLOAT64, {0.01}));
    scaled.attributes.push_back(number_attribute<double>("add_offset", DFNT_FLOAT64, {5.0}));
    write_sds_file(path, {two, data_set("int16_3d", DFNT_INT16, {4, 100, 150}),
                          data_set("float_1d", DFNT_FLOAT32, {5}),
                          data_set("uchar8", DFNT_UCHAR8, {10, 20}), scaled});
    append_vdata(path, vdata_table("table", "class", {{"field", DFNT_INT32, 1}}, 12));
    HdfRaster8 raster;
    raster.width = 16;
    raster.height = 8;
    append_raster8(path, raster);
    return path;
}

void pump() { pump_toolkit(); }

std::string editor(int entry) {
    char *s = XmTextGetString(file_content_widget(entry));
    std::string out = s;
    XtFree(s);
    return out;
}

unsigned long pixmap_pixel(int x, int y) {
    XImage *img = XGetImage(display, SCREEN.pixmap, x, y, 1, 1, AllPlanes, ZPixmap);
    unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    return p;
}

// Counts pixels of one value in the image area of the pixmap.
int count_pixels(unsigned long value) {
    XImage *img = XGetImage(display, SCREEN.pixmap, 0, 0, unsigned(SCREEN.width),
                            unsigned(SCREEN.height), AllPlanes, ZPixmap);
    int n = 0;
    for (int y = 0; y < SCREEN.height; ++y)
        for (int x = 0; x < SCREEN.width - 12; ++x) n += XGetPixel(img, x, y) == value;
    XDestroyImage(img);
    return n;
}

class ContentWindowX : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(require_display());
        ASSERT_TRUE(open_shared_toolkit());
        start_windows();
    }
    void open_file(const std::string &path) { open_content_file(path); }
    void select(int position) { select_content_line(position); }
    void press(int entry) {
        XtCallCallbacks(file_content_widget(entry), XmNactivateCallback, nullptr);
        pump();
    }
    Widget image_shell() { return XtParent(Drawing_window[SLOT_IMAGE].widget); }
};

TEST_F(ContentWindowX, OpenListSelectAndShowAsImage) {
    make_dirs(work_dir() + "/fx");
    const std::string path = make_slices(work_dir() + "/fx");
    open_file(path);
    ASSERT_TRUE(Drawing_window[SLOT_CONTENT].shown);
    EXPECT_EQ(title_of(HDF_file_content_shell), "/fx/slices.hdf");

    // Only the data-set and Vdata lines are listed.
    Widget list = file_content_widget(FC_scrolledList1);
    int count = 0;
    XtVaGetValues(list, XmNitemCount, &count, nullptr);
    EXPECT_EQ(count, 6);
    EXPECT_NE(std::string(HDFFILE.line[HDFFILE.rasters8Count + 5]).find("[VD]"), std::string::npos);

    // The 3-D entry fills the editors.
    select(2);
    EXPECT_EQ(HDFFILE.current, HDFFILE.rasters8Count + 1);
    EXPECT_EQ(editor(FC_text16), "4");
    EXPECT_EQ(editor(FC_text17), "Height");
    EXPECT_EQ(editor(FC_text18), "Width");
    EXPECT_EQ(label_of(file_content_widget(FC_label34)),
              "Multidimensional SDS: layer selection (layer index, or * for all)");

    // "*" in two editors.
    XmTextSetString(file_content_widget(FC_text16), const_cast<char *>("*"));
    XmTextSetString(file_content_widget(FC_text17), const_cast<char *>("*"));
    get_sizeeditors();
    pump();
    Widget message = Drawing_window[SLOT_MESSAGE].widget;
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(label_of(XtNameToWidget(message, "*label153")), "Only one (*) index is allowed!");
    refresh_sizeeditors();

    // The height toggle on the width dimension: "Wrong", and the image is refused.
    XmToggleButtonSetState(file_content_widget(FC_toggleButton16), True, True);
    pump();
    EXPECT_EQ(editor(FC_text18), "Wrong");
    press(FC_pushButton3);
    EXPECT_EQ(label_of(XtNameToWidget(message, "*label153")),
              "Select different width and height toggles!");
    EXPECT_FALSE(Drawing_window[SLOT_IMAGE].created);

    // The 2-D uint16 with its fill block.
    select(1);
    press(FC_pushButton3);
    ASSERT_TRUE(Drawing_window[SLOT_IMAGE].shown);
    ASSERT_NE(SCREEN.pixmap, 0u);
    const std::string title = title_of(image_shell());
    EXPECT_EQ(title.rfind(std::string(IMAGE_TITLE) + " ", 0), 0u) << title;
    EXPECT_EQ(title.substr(title.size() - 19), "[mask_detection_on]");
    const unsigned long magenta = graphic_colors[4].pixel;
    const int fillX = int(30 / IMAGE.scaleX), fillY = int(20 / IMAGE.scaleY);
    EXPECT_EQ(pixmap_pixel(fillX, fillY), magenta);
    const int magentaCount = count_pixels(magenta);
    EXPECT_GT(magentaCount, 0);
    // The 12-column colour bar: one value across its width, bright at the top.
    const int W = SCREEN.width, H = SCREEN.height;
    EXPECT_EQ(pixmap_pixel(W - 12, 0), pixmap_pixel(W - 1, 0));
    EXPECT_NE(pixmap_pixel(W - 1, 0), pixmap_pixel(W - 1, H - 1));
    EXPECT_EQ(HDFFILE.lastShown, HDFFILE.current);

    // Pressing again with nothing changed reads nothing.
    const void *before = IMAGE.data;
    press(FC_pushButton3);
    EXPECT_EQ(IMAGE.data, before);

    // Colour table by the menu: recoloured without resampling; the number is remembered.
    const void *display_before = IMAGE.displayData;
    XtCallCallbacks(XtNameToWidget(Drawing_window[SLOT_IMAGE].widget, "*menu1_p11_b15"),
                    XmNactivateCallback, nullptr);
    pump();
    EXPECT_EQ(IMAGE.displayData, display_before);
    EXPECT_EQ(read_file(home_dir() + "/.Gryvane/LastColorLut"), "4");

    // Mask detection off: marker and magenta go.
    XmToggleButtonSetState(file_content_widget(FC_toggleButton1), False, True);
    pump();
    const std::string plain = title_of(image_shell());
    EXPECT_EQ(plain.find("[mask_detection_on]"), std::string::npos) << plain;
    EXPECT_EQ(count_pixels(magenta), 0);

    // Full image after a zoom box brings the banner title back.
    IMAGE.zoomX0 = 100;
    IMAGE.zoomY0 = 50;
    IMAGE.zoomX1 = 300;
    IMAGE.zoomY1 = 150;
    Resize_drawing_fromcontent();
    EXPECT_EQ(title_of(image_shell()).rfind("Z[x:100 y:50 w:200 h:100]", 0), 0u);
    XtCallCallbacks(XtNameToWidget(Drawing_window[SLOT_IMAGE].widget, "*menu1_p2_b2"),
                    XmNactivateCallback, nullptr);
    pump();
    EXPECT_EQ(title_of(image_shell()), plain);

    // A data set the reader refuses (uchar8): the button returns, nothing else changes.
    const int shown = HDFFILE.lastShown;
    select(4);
    press(FC_pushButton3);
    EXPECT_EQ(runlecture, 0);
    EXPECT_EQ(HDFFILE.lastShown, shown);
    Pixel background = 0;
    XtVaGetValues(file_content_widget(FC_pushButton3), XmNbackground, &background, nullptr);
    EXPECT_NE(background, graphic_colors[2].pixel);
}

// The fill value comes with the selection, attribute window or not, and the picture's range
// leaves it out even with mask detection off.
TEST_F(ContentWindowX, FillValueIsReadWhenTheDataSetIsSelected) {
    open_file(make_slices(work_dir()));
    ASSERT_FALSE(Drawing_window[SLOT_ATTRIBUTES].created);
    select(3);  // float_1d: no fill value
    EXPECT_EQ(HDFUNDEF, HDF_NO_FILL);
    select(1);
    EXPECT_EQ(HDFUNDEF, 65535.0f);
    EXPECT_FALSE(Drawing_window[SLOT_ATTRIBUTES].created);
    XmToggleButtonSetState(file_content_widget(FC_toggleButton1), False, True);
    press(FC_pushButton3);
    ASSERT_TRUE(Drawing_window[SLOT_IMAGE].shown);
    EXPECT_LT(CONVERT.max, 1000.0);
    select(3);
    EXPECT_EQ(HDFUNDEF, HDF_NO_FILL);
}

// Show, then "Contrast stretch..." from the image window, then Apply: the new cut-offs
// are taken and no message says the image does not match.
TEST_F(ContentWindowX, ContrastStretchAppliesAfterShow) {
    open_file(make_slices(work_dir()));
    select(1);
    press(FC_pushButton3);
    ASSERT_TRUE(Drawing_window[SLOT_IMAGE].shown);
    EXPECT_EQ(HDFFILE.lastShownVariant, HDFFILE.viewVariant);
    EXPECT_EQ(HDFFILE.lastShownMaskDetection, CONVERT.mask_detection);
    XtCallCallbacks(XtNameToWidget(Drawing_window[SLOT_IMAGE].widget, "*menu1_p3_b1"),
                    XmNactivateCallback, nullptr);
    pump();
    ASSERT_TRUE(Drawing_window[SLOT_STRETCH].shown);
    Widget stretch = Drawing_window[SLOT_STRETCH].widget;
    XmTextSetString(XtNameToWidget(stretch, "*text5"), const_cast<char *>("150"));
    XmTextSetString(XtNameToWidget(stretch, "*text3"), const_cast<char *>("300"));
    XtCallCallbacks(XtNameToWidget(stretch, "*pushButton9"), XmNactivateCallback, nullptr);
    pump();
    EXPECT_FALSE(Drawing_window[SLOT_MESSAGE].shown);
    EXPECT_TRUE(Drawing_window[SLOT_STRETCH].shown);
    EXPECT_EQ(CONVERT.user_min, 150.0);
    EXPECT_EQ(CONVERT.user_max, 300.0);
}

// "Show SDS as a plot" on a data set with a dimension of size 1: the positions offered lie
// inside it, and one set outside is named instead of failing the read.
TEST_F(ContentWindowX, PlotOfADataSetWithASizeOneDimension) {
    const std::string path = work_dir() + "/thin.hdf";
    std::vector<int16_t> v(40);
    for (int i = 0; i < 40; ++i) v[size_t(i)] = int16_t(i * i);
    HdfDataSet thin = data_set("thin", DFNT_INT16, {1, 40});
    thin.values = bytes_of(v);
    write_sds_file(path, {thin});
    init_plot_routines();
    open_file(path);
    select(1);
    press(FC_pushButton6);  // "Show SDS as a plot": the index dialog
    ASSERT_TRUE(Drawing_window[SLOT_SDS_INDEXES].shown);
    EXPECT_EQ(PLOT_PARAM.dataDim, 1);
    Widget yField = XtNameToWidget(Drawing_window[SLOT_SDS_INDEXES].widget, "*text8");
    ASSERT_NE(yField, nullptr);
    EXPECT_EQ(text_of(yField), "1");
    HDF_plotparamapply();  // its Apply
    pump();
    EXPECT_FALSE(Drawing_window[SLOT_MESSAGE].shown);
    int points = 0;
    for (const CurveData &c : GRAPH[1].curves)
        if (c.allocated) points += c.count;
    EXPECT_EQ(points, 40);

    XmTextSetString(yField, const_cast<char *>("2"));
    HDF_plotparamapply();
    pump();
    ASSERT_TRUE(Drawing_window[SLOT_MESSAGE].shown);
    EXPECT_NE(label_of(XtNameToWidget(Drawing_window[SLOT_MESSAGE].widget, "*label153"))
                  .find("Y index 2 of dimension 1 is outside 1 to 1"),
              std::string::npos);
}

TEST_F(ContentWindowX, FileWithOnlyRastersClosesTheWindow) {
    const std::string path = make_slices(work_dir());
    open_file(path);
    ASSERT_TRUE(Drawing_window[SLOT_CONTENT].shown);
    const std::string rasters = work_dir() + "/rasters_only.hdf";
    HdfRaster8 raster;
    raster.width = 4;
    raster.height = 4;
    append_raster8(rasters, raster);
    open_file(rasters);
    EXPECT_FALSE(Drawing_window[SLOT_CONTENT].shown);
    // The next file with data sets shows the same window again, position kept.
    N_CBS = 2;
    open_file(path);
    EXPECT_TRUE(Drawing_window[SLOT_CONTENT].shown);
    int *positions = nullptr, n = 0;
    ASSERT_TRUE(XmListGetSelectedPos(file_content_widget(FC_scrolledList1), &positions, &n));
    EXPECT_EQ(positions[0], 2);
    XtFree(reinterpret_cast<char *>(positions));
    EXPECT_EQ(HDFFILE.current, HDFFILE.rasters8Count + 1);
}

TEST_F(ContentWindowX, FormRecordGeometryAndCallbacks) {
    const std::string path = make_slices(work_dir());
    open_file(path);
    auto *record = static_cast<FileContentRecord *>(UxHDF_file_contentContext);
    ASSERT_NE(record, nullptr);
    for (int i = 0; i < FC_ENTRY_COUNT; ++i) {
        ASSERT_NE(record->entry[i], nullptr) << i;
        EXPECT_STREQ(XtName(record->entry[i]), FILE_CONTENT_NAMES[i]) << i;
        EXPECT_EQ(UxGetContext(record->entry[i]), record) << i;
    }
    EXPECT_STREQ(FILE_CONTENT_NAMES[22], "toggleButton8");
    EXPECT_STREQ(FILE_CONTENT_NAMES[29], "toggleButton14");
    EXPECT_STREQ(FILE_CONTENT_NAMES[75], "menu4_p3_b9");
    EXPECT_STREQ(FILE_CONTENT_NAMES[166], "toggleButton71");
    EXPECT_EQ(label_of(record->entry[75]), "-80%");

    Position x, y;
    Dimension w, h;
    XtVaGetValues(HDF_file_content_shell, XmNx, &x, XmNy, &y, XmNwidth, &w, XmNheight, &h, nullptr);
    EXPECT_EQ(w, 569);
    EXPECT_EQ(h, 773);
    XtVaGetValues(record->entry[FC_toggleButton13], XmNy, &y, nullptr);
    EXPECT_EQ(y, 44);
    XtVaGetValues(record->entry[FC_toggleButton12], XmNy, &y, nullptr);
    EXPECT_EQ(y, 60);
    // Hidden at the first display by unmapping, never by unmanaging.
    for (int e : {FC_pushButton36, FC_bulletinBoard9, FC_bulletinBoard20, FC_toggleButton31}) {
        Boolean mapped = True;
        XtVaGetValues(record->entry[e], XmNmappedWhenManaged, &mapped, nullptr);
        EXPECT_FALSE(mapped) << FILE_CONTENT_NAMES[e];
        EXPECT_TRUE(XtIsManaged(record->entry[e]));
    }

    // One routine per control.
    struct {
        int entry;
        const char *call;
    } calls[] = {
        {FC_menu4_p1_b11, "Ze_setreprojection"},
        {FC_menu4_p5_b6, "User_build_RGB"},
    };
    for (const auto &c : calls) {
        gryvane::clear_noted_calls();
        XtCallCallbacks(record->entry[c.entry], XmNactivateCallback, nullptr);
        // The settings window, opened for real, notes its preview clearing after.
        ASSERT_GE(gryvane::noted_calls().size(), 1u) << c.call;
        if (std::string(c.call) != "Ze_setreprojection") {
            ASSERT_EQ(gryvane::noted_calls().size(), 1u) << c.call;
        }
        EXPECT_EQ(gryvane::noted_calls()[0], c.call);
        EXPECT_EQ(UxHDF_file_contentContext, record);
    }
    // "(RGB) Quick send to Dravost..." opens the quick-send page in projected RGB mode.
    XtCallCallbacks(record->entry[FC_menu4_p2_b5], XmNactivateCallback, nullptr);
    EXPECT_EQ(WHATTOSEND, 2);
    hdf_sendzeleexit();
    EXPECT_EQ(WHATTOSEND, -1);
    EXPECT_EQ(UxHDF_file_contentContext, record);
    // "AERONET (Optical thickness)" opens the photometer browser.
    XtCallCallbacks(record->entry[FC_pushButton27], XmNactivateCallback, nullptr);
    EXPECT_EQ(W_zelmarstate[0].shown, 1);
    if (W_zelmarstate[0].created) XtDestroyWidget(XtParent(W_zelmarstate[0].widget));
    EXPECT_EQ(W_zelmarstate[0].created, 0);
    // "    Log (Desert)" chooses log mode with its ranges.
    XtCallCallbacks(record->entry[FC_menu4_p7_b12], XmNactivateCallback, nullptr);
    EXPECT_EQ(RGBSHIFT.mode, 1);
    EXPECT_EQ(RGBSHIFT.log[0], 6.0f);
    EXPECT_EQ(RGBSHIFT.log[1], 8.2f);
    // "Set grid addings..." opens the option panel on its grid page.
    XtCallCallbacks(record->entry[FC_menu4_p4_b5], XmNactivateCallback, nullptr);
    EXPECT_EQ(Drawing_window[SLOT_OVERLAY].shown, 1);
    EXPECT_EQ(PANELOPTION, 2);
    EXPECT_EQ(UxHDF_file_contentContext, record);
    // The export entries open the Export Data dialog; here only their wiring is checked.
    for (int e : {FC_menu37_p4_b4, FC_menu37_p3_b1})
        EXPECT_EQ(XtHasCallbacks(record->entry[e], XmNactivateCallback), XtCallbackHasSome)
            << FILE_CONTENT_NAMES[e];
    for (int e : {FC_menu4_p2_b11, FC_menu4_p3_b2, FC_menu4_p7_b16, FC_menu37_p1_b8})
        EXPECT_EQ(XtHasCallbacks(record->entry[e], XmNactivateCallback), XtCallbackNoList)
            << FILE_CONTENT_NAMES[e];

    // "y = ax" applies equation 7; "+20%" and the interpolation toggle write their files.
    XtCallCallbacks(record->entry[FC_menu4_p2_b29], XmNactivateCallback, nullptr);
    EXPECT_EQ(CALIBR.mode, 7);
    EXPECT_EQ(CALIBR.apply, 1);
    XtCallCallbacks(record->entry[FC_menu4_p3_b15], XmNactivateCallback, nullptr);
    EXPECT_EQ(read_file(home_dir() + "/.Gryvane/Brightness"), "20.00\n");
    XtCallCallbacks(record->entry[FC_menu4_p3_b13], XmNactivateCallback, nullptr);
    EXPECT_EQ(read_file(home_dir() + "/.Gryvane/Brightness"), "0.00\n");
    XmToggleButtonSetState(record->entry[FC_toggleButton71], True, True);
    EXPECT_EQ(read_file(home_dir() + "/.Gryvane/PixelInterpolation"), "1\n");

    // Closed by the window manager: flags cleared, the next open builds a new record.
    XtDestroyWidget(HDF_file_content_shell);
    pump();
    EXPECT_FALSE(Drawing_window[SLOT_CONTENT].created);
    EXPECT_FALSE(Drawing_window[SLOT_CONTENT].shown);
    EXPECT_EQ(gryvane::content_view(), nullptr);
    open_file(path);
    EXPECT_TRUE(Drawing_window[SLOT_CONTENT].created);
    ASSERT_NE(UxHDF_file_contentContext, nullptr);
    EXPECT_EQ(UxGetContext(file_content_widget(FC_scrolledList1)), UxHDF_file_contentContext);
}

TEST_F(ContentWindowX, HalfZoomScalesTheForms) {
    WIDGET_ZOOM_X = WIDGET_ZOOM_Y = 0.5f;
    open_file(make_slices(work_dir()));
    Position x, y;
    Dimension w, h;
    XtVaGetValues(HDF_file_content_shell, XmNx, &x, XmNy, &y, XmNwidth, &w, XmNheight, &h, nullptr);
    EXPECT_EQ(w, 284);
    EXPECT_EQ(h, 386);
    EXPECT_EQ(x, 175);
    EXPECT_EQ(y, 39);
    Draw_set_plot_param(1);
    Draw_SDS_indexes();
    pump();
    XtVaGetValues(HDF_plot_SDS_indexes_shell, XmNwidth, &w, XmNheight, &h, nullptr);
    EXPECT_EQ(w, 251);
    EXPECT_EQ(h, 143);
    EXPECT_TRUE(Drawing_window[SLOT_SDS_INDEXES].shown);
    EXPECT_TRUE(Drawing_window[SLOT_PLOT_SETTINGS].created);
}

}  // namespace

// A field of two records, of every drawn type and of order 1, 3 and 90, alone in its table
// or beside other fields: shown as an image it has more than one grey level.
TEST_F(ContentWindowX, TwoRecordVdataFieldsShowTheirValues) {
    struct Case {
        int32_t type;
        int32_t order;
        bool alone;
    };
    std::vector<Case> cases;
    for (int32_t type : {DFNT_INT8, DFNT_UINT8, DFNT_CHAR8, DFNT_INT16, DFNT_UINT16, DFNT_INT32,
                         DFNT_UINT32, DFNT_FLOAT32, DFNT_FLOAT64})
        for (int32_t order : {1, 3, 90})
            for (bool alone : {true, false}) cases.push_back({type, order, alone});
    int n = 0;
    for (const Case &c : cases) {
        const std::string path = work_dir() + "/vd" + std::to_string(n++) + ".hdf";
        write_sds_file(path, {data_set("plane", DFNT_INT16, {4, 5})});
        std::vector<HdfVdataField> fields;
        if (!c.alone) fields.push_back({"before", DFNT_FLOAT64, 2});
        fields.push_back({"field", c.type, c.order});
        if (!c.alone) fields.push_back({"after", DFNT_INT16, 1});
        append_vdata(path, vdata_table("table", "class", fields, 2));
        open_file(path);
        const int position = c.alone ? 2 : 3;  // list position of "field"
        select(position);
        ASSERT_EQ(HDFFILE.kind[HDFFILE.current], 3) << n;
        press(FC_pushButton3);
        ASSERT_TRUE(Drawing_window[SLOT_IMAGE].shown) << n;
        XImage *img = XGetImage(display, SCREEN.pixmap, 0, 0, unsigned(SCREEN.width - 12),
                                unsigned(SCREEN.height), AllPlanes, ZPixmap);
        std::set<unsigned long> colours;
        for (int y = 0; y < SCREEN.height; ++y)
            for (int x = 0; x < SCREEN.width - 12; ++x) colours.insert(XGetPixel(img, x, y));
        XDestroyImage(img);
        EXPECT_GT(colours.size(), 1u) << "type " << c.type << " order " << c.order << " alone "
                                      << c.alone << " size " << IMAGE.width << "x"
                                      << IMAGE.height << " screen " << SCREEN.width << "x"
                                      << SCREEN.height;
    }
}
