// The Export Data form on real Motif widgets: its shell and scaled geometry, the record of
// 187 widgets in creation order, the panel switch, the pages' close and change buttons,
// the rebuild after a window-manager close, and the export panel view bound to it.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"
#include "export/export.h"
#include "support/motif_readback.h"
#include "support/test_env.h"
#include "support/xvfb.h"
#include "support/xwindows.h"
#include "workspace/HDF_Export_Data.h"
#include "workspace/workspace.h"

#include <Xm/BulletinB.h>
#include <Xm/LabelG.h>
#include <Xm/MenuShell.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>
#include <X11/Xatom.h>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>

using namespace gryvane_test;

namespace {

// Standard error of this process into a file, for the toolkit's warnings.
class StderrCapture {
  public:
    // Swaps descriptor 2 itself, so text written by the C libraries is caught too. The flush comes
    // first so that text already buffered still goes to the old destination.
    StderrCapture() : path_(tmp_dir() + "/stderr.txt") {
        std::fflush(stderr);
        saved_ = dup(2);
        const int fd = open(path_.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        dup2(fd, 2);
        // Descriptor 2 now refers to the file, so the extra one can go.
        close(fd);
    }
    ~StderrCapture() { finish(); }
    // Can be called more than once: the first call restores the descriptor and marks it done with
    // -1, later ones only read the file again. The destructor therefore does no harm after an
    // explicit call. The flush must come before the restore, or buffered text would miss the file.
    std::string finish() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, 2);
            close(saved_);
            saved_ = -1;
        }
        return read_file(path_);
    }

  private:
    std::string path_;
    int saved_ = -1;
};

// Looks the widget up anew each time, so a test that rebuilds the form does not keep pointers to
// destroyed widgets.
Widget ed(int entry) { return gryvane::export_data_widget(entry); }

// The text of a label's compound string with its lines joined, and its line count.
std::string full_label(Widget w) {
    // Motif hands out a copy of the label string, and the unparsed text is a separate allocation,
    // so both are freed below.
    XmString s = nullptr;
    XtVaGetValues(w, XmNlabelString, &s, nullptr);
    char *t = (char *)XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0,
                                      XmOUTPUT_ALL);
    std::string out(t ? t : "");
    // Joining drops the line breaks, so the count after the bar is what still shows them: "Clear
    // data planes & Do it|2" is a label of two lines.
    out += "|" + std::to_string(XmStringLineCount(s));
    XtFree(t);
    XmStringFree(s);
    return out;
}

struct Box {
    int x, y, width, height;
    bool operator==(const Box &o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};
// Lets a failed comparison print the geometry, for example "10,10 404x513", instead of raw bytes.
std::ostream &operator<<(std::ostream &os, const Box &b) {
    return os << b.x << "," << b.y << " " << b.width << "x" << b.height;
}
Box box_of(Widget w) {
    // Xt writes each value through the pointer in the resource's own type. These have to be
    // Position and Dimension, because an int would be only partly filled; the Box widens them
    // afterwards.
    Position x = 0, y = 0;
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XmNx, &x, XmNy, &y, XmNwidth, &width, XmNheight, &height, nullptr);
    return {x, y, width, height};
}

// Gives the name of the entry an option menu currently shows, or an empty string if it has none.
std::string menu_choice(int menu) {
    Widget current = nullptr;
    XtVaGetValues(ed(menu), XmNmenuHistory, &current, nullptr);
    return current ? XtName(current) : "";
}

constexpr int PANELS[EXPORT_PANEL_COUNT] = {ED_bulletinBoard15, ED_bulletinBoard16,
                                            ED_bulletinBoard17, ED_bulletinBoard18,
                                            ED_bulletinBoard23};

// The panel entries that are mapped.
std::vector<int> mapped_panels() {
    // Returns every mapped panel, so comparing with a list of one entry also proves that the other
    // four are hidden.
    std::vector<int> out;
    for (int p : PANELS)
        if (is_mapped(ed(p))) out.push_back(p);
    return out;
}

// Each test runs on an X server of its own, with the real views bound in place of none. TearDown
// undoes the process-wide bindings and also fails the test if the toolkit printed a warning at any
// point after the capture began.
class ExportFormX : public ::testing::Test {
  protected:
    void SetUp() override {
        server_ = open_own_display();
        ASSERT_TRUE(server_);
        gryvane::bind_export_panel_view();
        workspace::bind_project_page_view();
        // The capture starts after the display is open, so only messages from the test itself are
        // judged.
        errors_ = std::make_unique<StderrCapture>();
    }
    void TearDown() override {
        // A test may already have lost its form through the window manager, so the shell is
        // destroyed only while it is still recorded as built.
        if (Drawing_window[SLOT_EXPORT].created && HDF_Export_Data_shell) {
            XtDestroyWidget(HDF_Export_Data_shell);
            settle();
        }
        // The views are global pointers and the project name a global string. Left set, they would
        // carry over into the next test.
        set_export_panel_view(nullptr);
        set_project_page_view(nullptr);
        PRWHATTOSEND = -1;
        PRO_filename.clear();
        workspace::pro_filename_allocated = false;
        const std::string err = errors_->finish();
        EXPECT_EQ(err.find("Warning"), std::string::npos) << err;
    }
    void open(int panel) {
        gryvane::open_export_data_panel(panel);
        settle();
    }
    // The first pump sends out pending work, XSync waits until the server has handled it, and the
    // second pump dispatches the events that came back. With a single pump a map or resize could
    // still be on its way when a check reads it. False keeps the queued events.
    void settle() {
        pump_toolkit();
        XSync(display, False);
        pump_toolkit();
    }
    // Runs the activate callbacks directly, with no pointer event and null call data. It therefore
    // also works on a button whose page is not mapped.
    void press(int entry) {
        XtCallCallbacks(ed(entry), XmNactivateCallback, nullptr);
        settle();
    }
    Box shell_box() { return box_of(HDF_Export_Data_shell); }

    std::unique_ptr<XvfbServer> server_;
    std::unique_ptr<StderrCapture> errors_;
};

}  // namespace

TEST_F(ExportFormX, BuildsTheShellAndOneRecordOfAllWidgetsInCreationOrder) {
    Widget top = create_HDF_Export_Data();
    HDF_Export_DataContextRec *record = UxHDF_Export_DataContext;
    ASSERT_NE(record, nullptr);
    // The creator returns the form's top widget, slot 0 of the record. The shell around it is
    // reachable only as its parent or through the global.
    EXPECT_EQ(top, record->entry[ED_HDF_Export_Data]);
    EXPECT_EQ(XtParent(top), HDF_Export_Data_shell);
    EXPECT_EQ(shell_box(), (Box{45, 15, 635, 680}));
    EXPECT_EQ(title_of(HDF_Export_Data_shell), "HDF_Export_Data");

    // 187 distinct widgets, named as their slots, each carrying the record; no shell.
    std::set<Widget> seen;
    for (int i = 0; i < ED_ENTRY_COUNT; ++i) {
        Widget w = record->entry[i];
        // A null slot ends the test here, since the calls below would use the pointer.
        ASSERT_NE(w, nullptr) << i;
        EXPECT_STREQ(XtName(w), EXPORT_DATA_NAMES[i]) << i;
        EXPECT_EQ(UxGetContext(w), record) << EXPORT_DATA_NAMES[i];
        EXPECT_FALSE(XtIsShell(w)) << EXPORT_DATA_NAMES[i];
        // Collecting the widgets in a set exposes a widget stored in two slots, which the name
        // check alone might not explain.
        seen.insert(w);
    }
    EXPECT_EQ(seen.size(), 187u);
    // The loop above compares widgets with the name table, so a shift in both would go unnoticed.
    // These fixed pairs tie slot numbers to names.
    for (auto [slot, name] : std::map<int, std::string>{{0, "HDF_Export_Data"},
                                                        {89, "bulletinBoard18"},
                                                        {91, "text2"},
                                                        {121, "pushButton4"},
                                                        {186, "menu22"}})
        EXPECT_EQ(EXPORT_DATA_NAMES[slot], name);

    // Creation order: every widget's children come in increasing slot order, and each
    // widget was created after its parent.
    std::map<Widget, int> slotOf;
    for (int i = 0; i < ED_ENTRY_COUNT; ++i) slotOf[record->entry[i]] = i;
    for (int i = 0; i < ED_ENTRY_COUNT; ++i) {
        Widget w = record->entry[i];
        Widget parent = XtParent(w);
        // Slot 0 also has a shell as parent, but that is the form's own and not a menu shell, so
        // it is left out.
        if (XtIsShell(parent) && i != 0) {
            // A pulldown: its menu shell is named after it and hangs off a recorded widget.
            EXPECT_TRUE(XmIsMenuShell(parent)) << EXPORT_DATA_NAMES[i];
            EXPECT_EQ(std::string(XtName(parent)), std::string(EXPORT_DATA_NAMES[i]) + "_shell");
            // Steps over the menu shell, which has no slot, so that the order check compares the
            // pulldown with the widget its shell hangs from.
            parent = XtParent(parent);
        }
        if (i == 0) continue;
        // Must hold before the next line, because indexing the map with an unknown parent would
        // insert slot 0 and hide the error.
        ASSERT_TRUE(slotOf.count(parent)) << EXPORT_DATA_NAMES[i];
        EXPECT_LT(slotOf[parent], i) << EXPORT_DATA_NAMES[i];
        if (!XtIsComposite(w)) continue;
        WidgetList children = nullptr;
        Cardinal count = 0;
        XtVaGetValues(w, XmNchildren, &children, XmNnumChildren, &count, nullptr);
        // Starting from the widget's own slot requires the first child to come after its parent,
        // and each later child after the one before. Menu shells are popup children and do not
        // appear in this list; the parent check above covers the pulldowns.
        int last = i;
        for (Cardinal c = 0; c < count; ++c) {
            auto found = slotOf.find(children[c]);
            if (found == slotOf.end()) continue;  // scroll bars and option labels
            EXPECT_GT(found->second, last) << XtName(children[c]) << " in " << XtName(w);
            last = found->second;
        }
    }

    // The five panels as designed, and a few of their widgets as created.
    EXPECT_EQ(box_of(ed(ED_bulletinBoard15)), (Box{0, 0, 613, 351}));
    EXPECT_EQ(box_of(ed(ED_bulletinBoard16)), (Box{0, 0, 520, 361}));
    EXPECT_EQ(box_of(ed(ED_bulletinBoard17)), (Box{10, 10, 221, 585}));
    EXPECT_EQ(box_of(ed(ED_bulletinBoard18)), (Box{10, 10, 404, 513}));
    EXPECT_EQ(box_of(ed(ED_bulletinBoard23)), (Box{10, 10, 570, 663}));
    EXPECT_EQ(box_of(ed(ED_bulletinBoard1)), (Box{12, 62, 380, 185}));
    EXPECT_EQ(label_of(ed(ED_label4)), "Dump file name (w/o scaling)" + std::string(34, ' '));
    // The lines are joined with nothing between them, hence "pixelsIf" and "DoubleValues". The 4
    // at the end is the line count.
    EXPECT_EQ(full_label(ed(ED_label164)),
              "GEOTIFF format allows to display grayscale images with integer (8,16,32 bits) "
              "pixelsIf the SDS is Float or DoubleValues must be rescaled to fit a 32 bit "
              "integer|4");
    EXPECT_EQ(full_label(ed(ED_pushButton20)), "Clear data planes & Do it|2");
    EXPECT_EQ(label_of(ed(ED_menu4_p2_b15)), "Apply auto-scaling");
    EXPECT_EQ(label_of(ed(ED_menu4_p2_b12)), "Auto Scale (Factor,Offset)");
    EXPECT_EQ(label_of(ed(ED_label51)), "Zelmar memory mapping " + std::string(62, 'a'));
    EXPECT_EQ(text_of(ed(ED_text2)), "");
    EXPECT_FALSE(XmToggleButtonGetState(ed(ED_toggleButton61)));
    EXPECT_TRUE(XmIsLabelGadget(ed(ED_menu4_p8_b9))) << "a heading cannot be chosen";
    XtDestroyWidget(HDF_Export_Data_shell);
    settle();
}

TEST_F(ExportFormX, HalfZoomTruncatesAndKeepsSizesAboveZero) {
    // The zoom is set before the form is created, since the designed geometry is scaled while the
    // widgets are built.
    gryvane::set_widget_zoom(50);
    create_HDF_Export_Data();
    // Halves are cut, not rounded: 45 -> 22, 15 -> 7 and 635 -> 317, while 680 gives exactly 340.
    EXPECT_EQ(shell_box(), (Box{22, 7, 317, 340}));
    EXPECT_EQ(box_of(ed(ED_bulletinBoard18)), (Box{5, 5, 202, 256}));
    EXPECT_EQ(box_of(ed(ED_bulletinBoard17)), (Box{5, 5, 110, 292}));
    // The designed x of 2 of "first empty plane" and the 1 x 1 menu shells.
    EXPECT_EQ(box_of(ed(ED_label43)).x, 1);
    Widget menuShell = XtParent(ed(ED_menu4_p8));
    // Half of 1 would truncate to 0, a size a widget's window cannot have, so 1 is the lower
    // limit.
    EXPECT_EQ(box_of(menuShell).width, 1);
    XtDestroyWidget(HDF_Export_Data_shell);
    settle();
    // The zoom is global, so leaving it at 50 would halve the form in later tests. The checks
    // above are non-fatal ones, which lets the test reach this line even when they fail.
    gryvane::set_widget_zoom(100);
}

TEST_F(ExportFormX, OneMappedPanelSizesTheShellAndPagesSwitch) {
    // The opener returns true when it had to build the form and false when it only switched
    // panels.
    EXPECT_TRUE(gryvane::open_export_data_panel(EXPORT_PANEL_FILE));
    settle();
    EXPECT_TRUE(Drawing_window[SLOT_EXPORT].created);
    EXPECT_TRUE(Drawing_window[SLOT_EXPORT].shown);
    EXPECT_EQ(mapped_panels(), std::vector<int>{ED_bulletinBoard18});
    // The shell takes the size of the one mapped panel plus 20 in each direction, so this page
    // gives 424 x 533 rather than the 635 x 680 the shell is created with.
    EXPECT_EQ(shell_box().width, 404 + 20);
    EXPECT_EQ(shell_box().height, 513 + 20);
    // Until the logic chooses, the option menus show their first entries.
    EXPECT_EQ(menu_choice(ED_menu16), "menu1_p1_b14");
    EXPECT_EQ(menu_choice(ED_menu19), "menu4_p1_b14");
    EXPECT_EQ(menu_choice(ED_menu9), "menu1_p1_b10");
    // Kept to prove by identity that later switches and closings reuse the same widgets.
    Widget first = ed(ED_HDF_Export_Data);

    // Another opener on a shown form switches without building.
    EXPECT_FALSE(gryvane::open_export_data_panel(EXPORT_PANEL_SEND));
    settle();
    EXPECT_EQ(ed(ED_HDF_Export_Data), first);
    EXPECT_EQ(mapped_panels(), std::vector<int>{ED_bulletinBoard17});
    EXPECT_EQ(shell_box().width, 241);
    EXPECT_EQ(shell_box().height, 605);

    // The main project page and its buttons: change project, back, cell mapping, back.
    PRWHATTOSEND = 0;
    // The project page needs a destination and a project name before it is opened. TearDown resets
    // both.
    PRO_filename = gryvane_test::test_root() + "/form.prj";
    workspace::pro_filename_allocated = true;
    HDF_SendTozelmarprojectdoit();
    settle();
    EXPECT_EQ(mapped_panels(), std::vector<int>{ED_bulletinBoard23});
    EXPECT_EQ(shell_box().width, 590);
    EXPECT_EQ(shell_box().height, 683);
    press(ED_pushButton13);
    EXPECT_EQ(mapped_panels(), std::vector<int>{ED_bulletinBoard15});
    // 613 + 20: the allowance is the same although this panel sits at 0,0 and not at 10,10.
    EXPECT_EQ(shell_box().width, 633);
    press(ED_pushButton19);
    EXPECT_EQ(mapped_panels(), std::vector<int>{ED_bulletinBoard23});
    press(ED_pushButton42);
    EXPECT_EQ(mapped_panels(), std::vector<int>{ED_bulletinBoard16});
    EXPECT_EQ(shell_box().height, 381);
    press(ED_pushButton22);
    EXPECT_EQ(mapped_panels(), std::vector<int>{ED_bulletinBoard23});

    // Close of the main page pops the form down; it stays built.
    press(ED_pushButton43);
    // Closing by button clears only the shown flag, so the next opener can map the existing form
    // again.
    EXPECT_FALSE(Drawing_window[SLOT_EXPORT].shown);
    EXPECT_TRUE(Drawing_window[SLOT_EXPORT].created);
    EXPECT_FALSE(is_mapped(HDF_Export_Data_shell));
    // Page buttons of a hidden form change nothing.
    HDF_changezelmarproject();
    EXPECT_FALSE(Drawing_window[SLOT_EXPORT].shown);

    // Opening a hidden form has to pop the shell up again as well as choose the page.
    open(EXPORT_PANEL_SEND);
    EXPECT_TRUE(is_mapped(HDF_Export_Data_shell));
    press(ED_pushButton146);
    EXPECT_FALSE(Drawing_window[SLOT_EXPORT].shown);
    EXPECT_EQ(ed(ED_HDF_Export_Data), first);

    // The file export opener of the export menu, and its Close.
    HDF_readfiledumpvaluesPanel();
    settle();
    EXPECT_EQ(mapped_panels(), std::vector<int>{ED_bulletinBoard18});
    EXPECT_EQ(shell_box().height, 533);
    press(ED_pushButton7);
    EXPECT_FALSE(Drawing_window[SLOT_EXPORT].shown);
    EXPECT_EQ(ed(ED_HDF_Export_Data), first);
}

TEST_F(ExportFormX, WindowManagerCloseDestroysAndTheNextOpenerBuildsAgain) {
    open(EXPORT_PANEL_FILE);
    // The typed text marks this instance of the form; the new one below must not have it. The cast
    // is for Motif's non-const parameter.
    XmTextFieldSetString(ed(ED_text2), const_cast<char *>("typed.jpg"));
    // This is the close request of a window manager, which destroys the form, unlike the Close
    // buttons that only pop it down.
    send_window_manager_close(display, XtWindow(HDF_Export_Data_shell));
    settle();
    EXPECT_FALSE(Drawing_window[SLOT_EXPORT].created);
    EXPECT_FALSE(Drawing_window[SLOT_EXPORT].shown);
    // After the destruction both the record and the lookup by name must give null, or callers
    // would reach freed widgets.
    EXPECT_EQ(UxHDF_Export_DataContext, nullptr);
    EXPECT_EQ(gryvane::export_data_widget("text2"), nullptr);

    EXPECT_TRUE(gryvane::open_export_data_panel(EXPORT_PANEL_FILE));
    settle();
    ASSERT_NE(UxHDF_Export_DataContext, nullptr);
    EXPECT_TRUE(Drawing_window[SLOT_EXPORT].created);
    EXPECT_EQ(text_of(ed(ED_text2)), "") << "a fresh form";
    EXPECT_EQ(mapped_panels(), std::vector<int>{ED_bulletinBoard18});
}

TEST_F(ExportFormX, ViewDrivesThePanelByName) {
    ExportPanelView &view = export_panel_view();
    EXPECT_FALSE(view.shown());
    // The logic may write to the view before the form exists. The call must be harmless, and the
    // text must not turn up once the form is opened.
    view.set_text2("nothing.jpg");  // no form yet: ignored
    open(EXPORT_PANEL_FILE);
    EXPECT_TRUE(view.shown());
    view.set_text2("image1.jpg");
    EXPECT_EQ(text_of(ed(ED_text2)), "image1.jpg");
    // Set on the widget as a user would type it, then read through the view, which covers the
    // other direction.
    XmTextFieldSetString(ed(ED_text84), const_cast<char *>("1000"));
    EXPECT_EQ(view.text84(), "1000");
    view.set_label81("size line");
    EXPECT_EQ(label_of(ed(ED_label81)), "size line");
    view.set_label82("hint");
    EXPECT_EQ(label_of(ed(ED_label82)), "hint");

    // The size fields and the plain size line exclude each other: showing the fields unmaps
    // label81. The two numbers are padded on the left to five characters, so 300 becomes "  300".
    view.show_size_fields(true, 300, 20);
    settle();
    EXPECT_FALSE(is_mapped(ed(ED_label81)));
    for (int e : {ED_text82, ED_text83, ED_label107, ED_label161, ED_label162, ED_label163})
        EXPECT_TRUE(is_mapped(ed(e))) << EXPORT_DATA_NAMES[e];
    EXPECT_EQ(label_of(ed(ED_label161)), "  300");
    EXPECT_EQ(label_of(ed(ED_label163)), "   20");
    // Something is typed first so that hiding the fields can be seen to clear it; otherwise an old
    // width could remain in a field no longer visible.
    XmTextFieldSetString(ed(ED_text82), const_cast<char *>("abc"));
    view.show_size_fields(false, 0, 0);
    settle();
    EXPECT_TRUE(is_mapped(ed(ED_label81)));
    EXPECT_EQ(text_of(ed(ED_text82)), "");
    for (int e : {ED_text82, ED_text83, ED_label107, ED_label161, ED_label162, ED_label163})
        EXPECT_FALSE(is_mapped(ed(e))) << EXPORT_DATA_NAMES[e];

    // By name.
    view.set_text("text32", "/data/out/");
    EXPECT_EQ(text_of(ed(ED_text32)), "/data/out/");
    EXPECT_EQ(view.text("text32"), "/data/out/");
    EXPECT_EQ(view.text("label4"), "") << "not a text field";
    // A name without a widget gives an empty string, just like a widget of the wrong kind, so
    // callers get no separate error.
    EXPECT_EQ(view.text("noSuchWidget"), "");
    view.set_label("label4", "            JPEG");
    EXPECT_EQ(label_of(ed(ED_label4)), "            JPEG");
    view.set_mapped("bulletinBoard22", false);
    view.set_mapped("toggleButton3", true);
    settle();
    EXPECT_FALSE(is_mapped(ed(ED_bulletinBoard22)));
    EXPECT_TRUE(is_mapped(ed(ED_toggleButton3)));
    // Sensitivity is kept on the client side and needs no round trip to the server, unlike the
    // mapping checks above.
    view.set_sensitive("menu4_p2_b7", false);
    EXPECT_FALSE(XtIsSensitive(ed(ED_menu4_p2_b7)));
    view.set_toggle("toggleButton61", true);
    EXPECT_TRUE(XmToggleButtonGetState(ed(ED_toggleButton61)));
    EXPECT_TRUE(view.toggle("toggleButton61"));
    EXPECT_FALSE(view.toggle("text2"));
    view.set_menu_history("menu19", "menu4_p2_b8");
    EXPECT_EQ(menu_choice(ED_menu19), "menu4_p2_b8");
    // The two start values differ, so the last comparison fails if neither read fills its
    // variable.
    Pixel before = 0, during = 1;
    XtVaGetValues(ed(ED_pushButton4), XmNbackground, &before, nullptr);
    view.set_busy("pushButton4", true);
    XtVaGetValues(ed(ED_pushButton4), XmNbackground, &during, nullptr);
    EXPECT_EQ(during, graphic_colors[2].pixel);
    view.set_busy("pushButton4", false);
    XtVaGetValues(ed(ED_pushButton4), XmNbackground, &during, nullptr);
    // Ending the busy state has to bring back the button's own colour, read before the change, and
    // not some fixed default.
    EXPECT_EQ(during, before);

    view.open_panel("bulletinBoard17");
    settle();
    EXPECT_EQ(mapped_panels(), std::vector<int>{ED_bulletinBoard17});
    view.close();
    EXPECT_FALSE(view.shown());
    // Closing through the view keeps the widgets, just as the Close buttons do, so shown and
    // created differ here.
    EXPECT_TRUE(view.created());
    view.open_panel("bulletinBoard18");
    // This is the button that closed the send page earlier. Its callback pops down the whole form,
    // whichever panel is mapped at the time.
    press(ED_pushButton146);
    EXPECT_FALSE(view.shown());
}
