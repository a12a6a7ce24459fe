// The value viewer on real Motif widgets, from "Show SDS as values" of the file-content
// window: pages, base menu, scroll bars, search, closing, the form itself, and a mouse
// selection shown in the magnifier. On an X server of its own: the pointer is driven.
#include <gtest/gtest.h>

#include <hdf/mfhdf.h>

#include "airs/airs.h"
#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"
#include "content/content.h"
#include "content/content_motif.h"
#include "content/value_viewer.h"
#include "hdf/hdf.h"
#include "imageview/imageview.h"
#include "support/child.h"
#include "content/content_fixture.h"
#include "support/hdf_fixtures.h"
#include "support/motif_readback.h"
#include "support/test_env.h"
#include "support/xvfb.h"
#include "support/xwindows.h"

#include <X11/extensions/XTest.h>
#include <Xm/List.h>
#include <Xm/ScrollBar.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

using namespace gryvane_test;

namespace {

// values2.hdf, in list order: a 100 x 100 int16 of distinct values, a 3 x 1 set, an int8
// holding -128, a uint8 holding 44 at two places, a uint8 holding text, a 1-D set of 40,000
// values, a scaled int16 and a 3-D set shaped like a radiance cube.
std::string make_values(const std::string &dir) {
    // The helper gives back the path, so a test can write the file and open it in one call. An
    // existing values2.hdf in `dir` is the target again on a second call.
    const std::string path = dir + "/values2.hdf";
    std::vector<int16_t> square(100 * 100);
    // The value tells its own place: row r, column c holds 10000 + 100 r + c, so row 3, column 7
    // is 10307. The largest, 19999, still fits an int16.
    for (int i = 0; i < 10000; ++i) square[size_t(i)] = int16_t(10000 + i);
    HdfDataSet s100 = data_set("square", DFNT_INT16, {100, 100});
    s100.values = bytes_of(square);
    HdfDataSet row3 = data_set("row3", DFNT_INT16, {1, 3});
    row3.values = bytes_of(std::vector<int16_t>{1, 2, 3});
    HdfDataSet i8 = data_set("i8", DFNT_INT8, {4, 4});
    std::vector<int8_t> i8v(16, 1);
    // The lowest int8 has just its top bit set. A cell that widened the sign would print more than
    // the two hex digits 80 that the base test expects.
    i8v[0] = -128;
    i8.values = bytes_of(i8v);
    HdfDataSet u8 = data_set("u8", DFNT_UINT8, {10, 10});
    std::vector<uint8_t> u8v(100, 1);
    // 44 is what remains of 300 in eight bits (300 - 256), which is how the search test can type
    // 300 and hit these two cells.
    u8v[2 * 10 + 3] = 44;
    u8v[7 * 10 + 8] = 44;
    u8.values = bytes_of(u8v);
    HdfDataSet text = data_set("text", DFNT_UINT8, {2, 16});
    // Exactly 32 characters, 2 rows of 16: the first row ends with the blank after "!!", so the
    // second starts at "A page". Another length would no longer match the dimensions.
    const std::string words = "Hello, values!! A page of text..";
    text.values = std::vector<unsigned char>(words.begin(), words.end());
    HdfDataSet oned = data_set("oned", DFNT_INT16, {40000});
    std::vector<int16_t> ov(40000);
    for (size_t i = 0; i < ov.size(); ++i) ov[i] = int16_t(i % 7);
    oned.values = bytes_of(ov);
    HdfDataSet scaled = data_set("scaled", DFNT_INT16, {3, 3});
    scaled.values = bytes_of(std::vector<int16_t>{2, 4, 6, 8, 10, 12, 14, 16, 18});
    scaled.attributes.push_back(number_attribute<double>("scale_factor", DFNT_FLOAT64, {0.5}));
    scaled.attributes.push_back(number_attribute<double>("add_offset", DFNT_FLOAT64, {0.0}));
    // The order here fixes the positions in `Entry`; a set added in the middle shifts those behind
    // it. The cube carries no values, since its test ends before a page is built.
    write_sds_file(path, {s100, row3, i8, u8, text, oned, scaled,
                          data_set("cube", DFNT_INT16, {5, 6, 2})});
    return path;
}

// Positions in the content list, counted from 1 in the order of the write call above.
enum Entry { SQUARE = 1, ROW3, I8, U8, TEXT, ONED, SCALED, CUBE };

void pump() { pump_toolkit(); }

// Null while no form exists, so tests open the viewer before they read a widget through this.
Widget sv(int entry) {
    HDF_show_valuesContextRec *rec = show_values_record();
    return rec ? rec->entry[entry] : nullptr;
}

// A copy of the text: a string taken before a scroll or a new selection keeps the old page.
std::string page() { return text_of(sv(SV_scrolledText15)); }

// `n` counts from 0. Too few line breaks give "", the same as an empty line. On a last line
// without a break, find() returns npos and substr() cuts the huge length down to what is left.
std::string line(const std::string &text, int n) {
    size_t start = 0;
    for (int i = 0; i < n; ++i) {
        start = text.find('\n', start);
        if (start == std::string::npos) return "";
        ++start;
    }
    return text.substr(start, text.find('\n', start) - start);
}

// Counts line breaks, so a last line without one is not included.
int line_count(const std::string &text) { return int(std::count(text.begin(), text.end(), '\n')); }

// The option menu's history is the entry it displays, so this shows whether the menu follows a
// base that the viewer chose by itself.
std::string menu_choice() {
    Widget current = nullptr;
    XtVaGetValues(sv(SV_menu2), XmNmenuHistory, &current, nullptr);
    return current ? XtName(current) : "";
}

struct Bar {
    int value, maximum, size;
};
Bar bar(int entry) {
    Bar b{};
    XtVaGetValues(sv(entry), XmNvalue, &b.value, XmNmaximum, &b.maximum, XmNsliderSize, &b.size,
                  nullptr);
    return b;
}

// Empty when no message window exists, so a comparison fails with a readable difference instead of
// a crash on a null widget.
std::string message_text() {
    Widget message = Drawing_window[SLOT_MESSAGE].widget;
    return message ? label_of(XtNameToWidget(message, "*label153")) : "";
}

// The shell's place and size as xwininfo reports them.
WindowGeometry xwininfo(Widget shell, const std::string &displayName) {
    return xwininfo_geometry(XtWindow(shell), displayName);
}

class ValueViewerX : public ::testing::Test {
  protected:
    // The display has to exist before the toolkit starts on it, and the windows before the file
    // fills the list. A failed assertion here makes gtest skip the test body.
    void SetUp() override {
        server_ = open_own_display();
        ASSERT_TRUE(server_);
        start_windows();
        make_read_files_shell();
        open_file(make_values(work_dir()));
    }
    void open_file(const std::string &path) { open_content_file(path); }
    void select(int position) { select_content_line(position); }
    // The button is pressed just when the viewer is not shown; a shown viewer is refilled by the
    // selection itself.
    void show_values(int position) {
        select(position);
        if (!Drawing_window[SLOT_VALUES].shown) {
            XtCallCallbacks(file_content_widget(FC_pushButton1), XmNactivateCallback, nullptr);
        }
        // The first round handles what the press queued, XSync waits until the server has answered
        // the resulting requests, and the second round handles the events that this brought in.
        pump();
        XSync(display, False);
        pump();
    }
    // Runs the callbacks directly with null call data, without a pointer event, so it works on
    // menu entries whose pane is not posted.
    void press(Widget w) {
        XtCallCallbacks(w, XmNactivateCallback, nullptr);
        pump();
    }
    std::unique_ptr<XvfbServer> server_;
};

TEST_F(ValueViewerX, ShowSdsAsValuesOpensThePageAndKeepsItsOrigin) {
    show_values(SQUARE);
    ASSERT_TRUE(Drawing_window[SLOT_VALUES].shown);
    EXPECT_EQ(LASTACTION, 0);
    EXPECT_EQ(title_of(HDF_show_values_shell), "HDF_show_values(" + std::string(IMAGE_TITLE) + ")");
    std::string text = page();
    EXPECT_EQ(line(text, 0), "File size 100X100 Show size 0 -> 50 X 0 -> 50");
    EXPECT_EQ(line_count(text), 52);
    // A row label of 8 characters, then cells of 8 with the number at the right. The selection
    // test computes its positions from this layout.
    EXPECT_EQ(line(text, 2).substr(0, 16), "01-   0:   10000");
    EXPECT_EQ(line(text, 51).substr(0, 8), "01-  49:");
    EXPECT_EQ(label_of(sv(SV_label141)), "                     ");
    EXPECT_EQ(menu_choice(), "menu1_p1_b4");
    Bar h = bar(SV_scrollBar1), v = bar(SV_scrollBar2);
    // The maximum is the size of the data and the slider the size of the page, so the origin can
    // go from 0 to 100 - 50 = 50.
    EXPECT_EQ(h.maximum, 100);
    EXPECT_EQ(h.size, 50);
    EXPECT_EQ(v.maximum, 100);
    EXPECT_EQ(v.size, 50);

    // The horizontal scroll bar redraws from its column and sets the last hit there.
    XmScrollBarSetValues(sv(SV_scrollBar1), 30, 50, 1, 10, True);
    pump();
    // The True above makes the bar call its callbacks; without it the slider would move and the
    // page would stay at column 0.
    EXPECT_EQ(slider.first_column, 30);
    EXPECT_EQ(slider.hit_column, 30);
    EXPECT_EQ(line(page(), 0), "File size 100X100 Show size 30 -> 80 X 0 -> 50");
    EXPECT_EQ(line(page(), 2).substr(0, 16), "01-   0:   10030");

    // The base menu.
    press(sv(SV_menu1_p1_b5));
    EXPECT_EQ(BINARY, 1);
    // 10030 in hex: 0x2710 is 10000, and 0x1e more is column 30.
    EXPECT_EQ(line(page(), 2).substr(0, 16), "01-   0:    272e");
    press(sv(SV_menu1_p1_b4));

    // Close frees the page; reopening a slice of the same size keeps the origin.
    press(sv(SV_pushButton156));
    EXPECT_FALSE(Drawing_window[SLOT_VALUES].shown);
    // Close hides the form but keeps its widgets, unlike the destroy in the form test, after which
    // `created` is false as well.
    EXPECT_TRUE(Drawing_window[SLOT_VALUES].created);
    EXPECT_EQ(slider.page_text, nullptr);
    show_values(SQUARE);
    EXPECT_EQ(line(page(), 0), "File size 100X100 Show size 30 -> 80 X 0 -> 50");

    // A new selection refills the shown viewer; another size starts at the top left.
    select(ROW3);
    // One row is shown as a list, without headings and numbered from 1. Its size differs from the
    // square's, which is why the origin of 30 is gone when the square comes back.
    EXPECT_EQ(page(), "       1:       1       2       3\n");
    select(SQUARE);
    EXPECT_EQ(line(page(), 0), "File size 100X100 Show size 0 -> 50 X 0 -> 50");
    EXPECT_EQ(bar(SV_scrollBar1).value, 0);
}

TEST_F(ValueViewerX, ListOfOneDimensionAndBaseCells) {
    show_values(ONED);
    std::string text = page();
    // The page holds 32,000 of the 40,000 values at 15 to a line: 2133 full lines and a last one
    // with 5. The second line therefore starts at value 16.
    EXPECT_EQ(line_count(text), 2134);
    EXPECT_EQ(line(text, 0).substr(0, 17), "       1:       0");
    EXPECT_EQ(line(text, 1).substr(0, 9), "      16:");
    EXPECT_EQ(bar(SV_scrollBar2).maximum, 40000);
    EXPECT_EQ(bar(SV_scrollBar2).size, 32000);

    select(I8);
    press(sv(SV_menu1_p1_b5));
    EXPECT_EQ(line(page(), 2).substr(0, 16), "01-   0:      80");
    press(sv(SV_menu1_p1_b6));
    // The bits of 0x80 in two groups of four. The cell is 11 wide here instead of 8, hence the 19
    // characters compared.
    EXPECT_EQ(line(page(), 2).substr(0, 19), "01-   0:1000.0000  ");
    press(sv(SV_menu1_p1_b4));
}

TEST_F(ValueViewerX, TextSwitchesToCharacterAndBack) {
    show_values(TEXT);
    // Nobody touched the menu: the viewer went to characters by itself, and must leave them again
    // for the numbers of the next set. The character page has neither row labels nor a column
    // heading.
    EXPECT_EQ(BINARY, 3);
    EXPECT_EQ(menu_choice(), "menu1_p6_b4");
    EXPECT_EQ(page(), "File size 16X2 Show size 0 -> 16 X 0 -> 2\nHello, values!! \nA page of text..\n");
    select(U8);
    EXPECT_EQ(BINARY, 0);
    EXPECT_EQ(menu_choice(), "menu1_p1_b4");
    EXPECT_EQ(line(page(), 2).substr(0, 16), "01-   0:       1");
}

TEST_F(ValueViewerX, SearchFromTheFieldAndTheButton) {
    show_values(U8);
    Widget field = sv(SV_text65);
    // Typing without Enter runs nothing; Enter runs the search once and leaves the text.
    XmTextSetString(field, const_cast<char *>("300"));
    pump();
    EXPECT_EQ(label_of(sv(SV_label141)), "                     ");
    // The line break inserted behind the three digits is what Enter does. It must start the search
    // and be taken out of the field again.
    XmTextInsert(field, 3, const_cast<char *>("\n"));
    pump();
    EXPECT_EQ(text_of(field), "300");
    EXPECT_EQ(label_of(sv(SV_label141)), "lin:     2 col:     3");
    press(sv(SV_pushButton51));
    EXPECT_EQ(label_of(sv(SV_label141)), "lin:     7 col:     8");
    EXPECT_EQ(bar(SV_scrollBar1).value, 0);  // the page of 10 x 10 holds everything
    press(sv(SV_pushButton51));
    // No third match: the search goes on from the last hit, finds nothing up to the end and
    // reports zeros.
    EXPECT_EQ(label_of(sv(SV_label141)), "lin:     0 col:     0");

    XmTextSetString(field, const_cast<char *>("abc"));
    press(sv(SV_pushButton51));
    EXPECT_EQ(message_text(), "Search value is not a number!");

    // A list page is not searched.
    select(ROW3);
    XmTextSetString(field, const_cast<char *>("2"));
    // The row does contain a 2, in its second column, so a search that ran would report column 1.
    press(sv(SV_pushButton51));
    EXPECT_EQ(label_of(sv(SV_label141)), "lin:     0 col:     0");
    EXPECT_EQ(slider.hit_column, 0);
}

TEST_F(ValueViewerX, CalibratedPageShowsRealNumbersAndIsNotSearched) {
    show_values(SCALED);
    // "y = ax" with the data set's scale.
    XtCallCallbacks(file_content_widget(FC_menu4_p2_b29), XmNactivateCallback, nullptr);
    pump();
    ASSERT_TRUE(DO_CALIBRATION());
    EXPECT_EQ(line(page(), 1), "         01-   0:   01-   1:   01-   2:  ");
    // Raw 2, 4, 6 times 0.5, in cells of 11 characters. The page was redrawn by the menu entry,
    // without a new selection.
    EXPECT_EQ(line(page(), 2), "01-   0:          1          2          3");
    // 4 occurs both as a raw value (row 0, column 1) and as a calibrated one (8 times 0.5 in row
    // 1), so a blank label means that no search ran at all.
    XmTextSetString(sv(SV_text65), const_cast<char *>("4"));
    press(sv(SV_pushButton51));
    EXPECT_EQ(label_of(sv(SV_label141)), "                     ");
}

TEST_F(ValueViewerX, AirsCubeWithAllLayersIsRefused) {
    select(CUBE);
    AIRS.is_airs = 1;
    AIRS.cube_kind = 1;
    // The star asks for all layers at once, which the request below must refuse before it builds
    // the form.
    XmTextSetString(file_content_widget(FC_text18), const_cast<char *>("*"));
    XtCallCallbacks(file_content_widget(FC_pushButton1), XmNactivateCallback, nullptr);
    pump();
    EXPECT_EQ(message_text(), "Not allowed on all layers! (Select a layer)");
    EXPECT_FALSE(Drawing_window[SLOT_VALUES].created);
    EXPECT_EQ(runlecture, 0);
    // These globals outlive the test. The checks above are EXPECTs, so a failed one still reaches
    // this reset.
    AIRS.is_airs = 0;
    AIRS.cube_kind = -1;
}

TEST_F(ValueViewerX, FormRecordGeometryAndDestroy) {
    show_values(SQUARE);
    HDF_show_valuesContextRec *rec = show_values_record();
    ASSERT_NE(rec, nullptr);
    for (int i = 0; i < SV_ENTRY_COUNT; ++i) {
        // Stops at a null entry, because XtName() below would follow the pointer.
        ASSERT_NE(rec->entry[i], nullptr) << i;
        EXPECT_STREQ(XtName(rec->entry[i]), SHOW_VALUES_NAMES[i]) << i;
        EXPECT_EQ(UxGetContext(rec->entry[i]), rec) << i;
    }
    EXPECT_STREQ(XtName(XtParent(rec->entry[SV_menu1_p6])), "menu1_p6_shell");
    EXPECT_EQ(label_of(rec->entry[SV_pushButton51]), "Search");
    EXPECT_EQ(label_of(rec->entry[SV_pushButton156]), "Close");
    const WindowGeometry g = xwininfo(HDF_show_values_shell, server_->name());
    EXPECT_EQ(g.width, 400);
    EXPECT_EQ(g.height, 430);
    EXPECT_EQ(g.x, 265);
    EXPECT_EQ(g.y, 20);

    // Closed by the window manager: destroyed; the next request builds a new one.
    XtDestroyWidget(HDF_show_values_shell);
    pump();
    // Destroying the shell must leave no trace of it: a stale record or page pointer would be used
    // by the next request.
    EXPECT_FALSE(Drawing_window[SLOT_VALUES].created);
    EXPECT_FALSE(Drawing_window[SLOT_VALUES].shown);
    EXPECT_EQ(slider.page_text, nullptr);
    EXPECT_EQ(show_values_record(), nullptr);

    // Set while no form exists, since the size and place are applied when the next one is built.
    // 265 x 0.5 is 132.5, cut to 132.
    WIDGET_ZOOM_X = WIDGET_ZOOM_Y = 0.5f;
    show_values(SQUARE);
    ASSERT_TRUE(Drawing_window[SLOT_VALUES].shown);
    const WindowGeometry half = xwininfo(HDF_show_values_shell, server_->name());
    EXPECT_EQ(half.width, 200);
    EXPECT_EQ(half.height, 215);
    EXPECT_EQ(half.x, 132);
    EXPECT_EQ(half.y, 10);
    EXPECT_EQ(line(page(), 0), "File size 100X100 Show size 0 -> 50 X 0 -> 50");
    WIDGET_ZOOM_X = WIDGET_ZOOM_Y = 1.0f;
}

// Drags the pointer over the text from the character at `from` to the one before `to`.
void drag_select(Widget text, XmTextPosition from, XmTextPosition to) {
    Position x1, y1, x2, y2;
    // Gives the left edge of the character and its baseline, and fails for a position that is
    // scrolled out of view. Hence 3 pixels up, into the letters, and 1 pixel inwards at both ends.
    ASSERT_TRUE(XmTextPosToXY(text, from, &x1, &y1));
    ASSERT_TRUE(XmTextPosToXY(text, to, &x2, &y2));
    Window child;
    int rx1, ry1, rx2, ry2;
    XTranslateCoordinates(display, XtWindow(text), DefaultRootWindow(display), x1 + 1, y1 - 3,
                          &rx1, &ry1, &child);
    XTranslateCoordinates(display, XtWindow(text), DefaultRootWindow(display), x2 - 1, y2 - 3,
                          &rx2, &ry2, &child);
    // The pointer is at the start before the button goes down; XTest wants root coordinates, hence
    // the translation above.
    XTestFakeMotionEvent(display, -1, rx1, ry1, 0);
    XSync(display, False);
    pump();
    XTestFakeButtonEvent(display, 1, True, 0);
    XSync(display, False);
    pump();
    // Moves in eighths, so that the text widget sees a drag and not one jump; the last step lands
    // exactly on the end point.
    for (int i = 1; i <= 8; ++i) {
        XTestFakeMotionEvent(display, -1, rx1 + (rx2 - rx1) * i / 8, ry1 + (ry2 - ry1) * i / 8, 0);
        XSync(display, False);
        usleep(20000);
        pump();
    }
    XTestFakeButtonEvent(display, 1, False, 0);
    XSync(display, False);
    usleep(50000);
    pump();
}

TEST_F(ValueViewerX, MouseSelectionIsFramedInTheMagnifier) {
    // The image window first, so that the magnifier has a picture to show.
    select(SQUARE);
    XtCallCallbacks(file_content_widget(FC_pushButton3), XmNactivateCallback, nullptr);
    pump();
    show_values(SQUARE);
    // The drag ends 80 characters into its line (8 + 9 x 8), and that place has to be visible for
    // the pointer to reach it.
    XtVaSetValues(HDF_show_values_shell, XmNwidth, 1200, XmNheight, 600, nullptr);
    // Faked events go to whatever window lies under the pointer, so the viewer must be above the
    // image window.
    XRaiseWindow(display, XtWindow(HDF_show_values_shell));
    XSync(display, False);
    usleep(100000);
    pump();
    // Not open yet, so the later check shows that the drag opened it.
    ASSERT_FALSE(Drawing_window[SLOT_MAGNIFIER].shown);
    Widget text = sv(SV_scrolledText15);
    const std::string p = page();
    auto pos = [&](int line_no, int column) {
        // Walks to the start of the text line, then over the row label of 8 and the cells of 8.
        // Column 7 starts at character 64 of its line.
        size_t at = 0;
        for (int i = 0; i < line_no; ++i) at = p.find('\n', at) + 1;
        return XmTextPosition(at + 8 + size_t(column) * 8);
    };
    // From the first digit of row 3, column 7 to the end of row 4, column 8.
    drag_select(text, pos(2 + 3, 7) + 3, pos(2 + 4, 9));
    XmTextPosition left = 0, right = 0;
    ASSERT_TRUE(XmTextGetSelectionPosition(text, &left, &right));
    // The 3 skips the blanks before the five digits of 10307 in its cell of 8.
    EXPECT_EQ(left, pos(5, 7) + 3);
    EXPECT_EQ(right, pos(6, 9));
    EXPECT_TRUE(Drawing_window[SLOT_MAGNIFIER].shown);
    const gryvane::PixelBox box = gryvane::last_value_selection();
    EXPECT_EQ(box.x1, 7);
    EXPECT_EQ(box.y1, 3);
    EXPECT_EQ(box.x2, 8);
    EXPECT_EQ(box.y2, 4);
    EXPECT_EQ(HIREC.on, 1);
}

}  // namespace
