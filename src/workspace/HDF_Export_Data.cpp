// Form HDF_Export_Data: the Export Data dialog's widget tree (file export panel, quick-send
// panel and the three workspace project pages), its context record, its callbacks, the
// panel switch and the export panel view bound to the real widgets.
#include "workspace/HDF_Export_Data.h"

#include "app/app.h"
#include "app/display.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "export/export.h"
#include "overlay/legend.h"
#include "workspace/workspace.h"

#include <Xm/ArrowB.h>
#include <Xm/BulletinB.h>
#include <Xm/DrawnB.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>
#include <cstring>
#include <string>

// Builds a single shell whose panels share its top-left area, and shows one panel at a time by
// mapping it and unmapping the rest. Creation allocates a context record, the panel builders store
// widgets in it at fixed positions, and the callbacks are wired last because they fetch their
// widgets from those positions. The same positions index a table of names, which is how the view
// class turns a name used by the export logic into a widget. Opening a panel creates the form on
// first use and later reuses it, with the export window slot recording whether it exists and
// whether it is up.
Widget HDF_Export_Data_shell = nullptr;
// Set before the widget tree is created and read afresh by callbacks and lookups at the moment
// they run. The lookups test it for null, so they answer with a null widget when there is no form.
HDF_Export_DataContextRec *UxHDF_Export_DataContext = nullptr;

// Position i here must name the widget stored at record position i, so an entry moved here must
// move in the ED_ constants too. The strings serve twice: as the toolkit names of the widgets and
// as the keys of export_data_entry. The search passes each string to strcmp, so the table has to
// fill all ED_ENTRY_COUNT places.
const char *const EXPORT_DATA_NAMES[ED_ENTRY_COUNT] = {
    "HDF_Export_Data", "bulletinBoard15", "bulletinBoard19", "label79", "text45",
    "text46", "label80", "bulletinBoard14", "label39", "form3",
    "scrolledWindow7", "scrolledList2", "label59", "label62", "pushButton28",
    "menu1_p5", "menu1_p1_b10", "menu1_p5_b4", "menu9", "pushButton19",
    "bulletinBoard16", "bulletinBoard12", "drawingArea3", "text35", "label44",
    "text36", "text37", "label46", "label47", "text38",
    "label49", "arrowButton5", "label50", "label53", "pushButton40",
    "pushButton41", "pushButton22", "label51", "bulletinBoard17", "bulletinBoard65",
    "menu1_p46", "menu1_p1_b71", "menu1_p1_b73", "menu1_p1_b72", "menu20",
    "bulletinBoard66", "text124", "label198", "text125", "text126",
    "label199", "label200", "text127", "label201", "drawnButton1",
    "drawingArea20", "label224", "menu1_p57", "menu1_p1_b137", "menu1_p1_b138",
    "menu1_p1_b139", "menu1_p17_b7", "menu1_p54_b7", "menu1_p54_b8", "menu62",
    "text214", "pushButton146", "pushButton147", "label11", "toggleButton2",
    "toggleButton28", "label89", "label91", "label92", "label94",
    "menu4_p9", "menu4_p1_b15", "menu4_p2_b12", "menu4_p8_b1", "menu4_p9_b7",
    "menu4_p9_b8", "menu4_p9_b9", "menu4_p8_b2", "menu4_p2_b13", "menu4_p2_b14",
    "menu21", "toggleButton40", "toggleButton42", "toggleButton43", "bulletinBoard18",
    "bulletinBoard1", "text2", "label4", "text32", "label66",
    "label67", "text82", "label107", "label161", "text83",
    "label162", "label163", "pushButton7", "label81", "label82",
    "bulletinBoard22", "text43", "label97", "text44", "text47",
    "text48", "label98", "label99", "label100", "label101",
    "menu1_p18", "menu1_p1_b14", "menu1_p18_b4", "menu16", "toggleButton61",
    "label125", "pushButton4", "toggleButton3", "menu4_p8", "menu4_p1_b14",
    "menu4_p2_b6", "menu4_p8_b7", "menu4_p8_b8", "menu4_p8_b10", "menu4_p8_b11",
    "menu4_p8_b9", "menu4_p2_b7", "menu4_p2_b8", "menu19", "toggleButton59",
    "bulletinBoard33", "text84", "label164", "label169", "bulletinBoard23",
    "scrolledWindow12", "scrolledList4", "bulletinBoard10", "pushButton20", "pushButton21",
    "label52", "label40", "label93", "label63", "pushButton13",
    "bulletinBoard11", "text33", "label42", "label43", "label41",
    "label108", "text75", "text76", "text78", "text81",
    "label104", "label105", "label159", "label160", "bulletinBoard13",
    "label56", "label54", "label55", "label57", "toggleButton30",
    "label58", "pushButton42", "toggleButton33", "toggleButton37", "toggleButton38",
    "pushButton43", "menu4_p10", "menu4_p1_b16", "menu4_p2_b15", "menu4_p8_b3",
    "menu4_p10_b7", "menu4_p10_b8", "menu4_p10_b9", "menu4_p8_b4", "menu4_p2_b16",
    "menu4_p2_b17", "menu22",
};

namespace {

using gryvane::act;
using gryvane::colour;
using gryvane::FormAction;
using gryvane::Resources;

// The index in this table is the panel number taken by open_export_data_panel, and it also selects
// the panel's cached size in BOARDS. For example, number 3 is bulletinBoard18, the file export
// panel. Reordering the table would change what callers open.
constexpr int PANEL_ENTRY[EXPORT_PANEL_COUNT] = {ED_bulletinBoard15, ED_bulletinBoard16,
                                                 ED_bulletinBoard17, ED_bulletinBoard18,
                                                 ED_bulletinBoard23};

// ---- creation: every widget goes to its record position with the record attached
HDF_Export_DataContextRec *building = nullptr;

// Stores the widget and hands it back, so creation calls can be wrapped in it and still give a
// parent for the next widget. It dereferences the record under construction, so it may run only
// between the allocation and the reset in _Ux_create_HDF_Export_Data.
Widget put(int entry, Widget w) {
    building->entry[entry] = w;
    UxPutContext(w, building);
    return w;
}
// Reads the record under construction, so it is for creation and callback registration, and for
// entries already stored by put. Callbacks that run later use current instead, because building is
// null by then.
Widget W(int entry) { return building->entry[entry]; }
const char *N(int entry) { return EXPORT_DATA_NAMES[entry]; }

// "text" padded with blanks to `width` characters.
std::string padded(const char *text, size_t width) {
    // The width is a minimum: padded("X", 31) gives the letter and 30 blanks, while a text already
    // that long comes back uncut.
    std::string s(text);
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}
// "text" followed by `count` copies of `c`.
std::string followed(const char *text, size_t count, char c) {
    // The count is the number of characters added, not the final length as in padded: 43 dots
    // after a text of 20 characters make 63.
    return std::string(text) + std::string(count, c);
}

// Takes the caller's list by value and appends to that copy, so the border settings come after the
// caller's own and a list held by the caller is not changed.
Resources bordered(const char *colourName, Resources more = {}) {
    more.push_back({XmNborderWidth, 1});
    more.push_back(colour(XmNborderColor, colourName));
    return more;
}

// One of the five panels: red border, keeps its size.
Widget panel(int entry, Widget parent, int x, int y, int w, int h) {
    // Without XmRESIZE_NONE a bulletin board fits itself to its children. Here w and h have to
    // hold, because the child positions are laid out against them and open_export_data_panel sizes
    // the shell from the panel's measured width and height.
    return put(entry, gryvane::create_bulletin_board(
                          N(entry), parent, x, y, w, h,
                          bordered("red", {{XmNresizePolicy, XmRESIZE_NONE}})));
}
// A box inside a panel: green border unless told otherwise.
Widget board(int entry, Widget parent, int x, int y, int w, int h,
             const char *border = "green") {
    return put(entry, gryvane::create_bulletin_board(
                          N(entry), parent, x, y, w, h,
                          bordered(border, {{XmNresizePolicy, XmRESIZE_NONE}})));
}

enum Align { LEFT = XmALIGNMENT_BEGINNING, CENTRE = XmALIGNMENT_CENTER };

Widget label(int entry, Widget parent, int x, int y, int w, int h, const std::string &text,
             Align align, const char *fg = "black", Resources more = {}) {
    // The common settings go in ahead of the caller's extras. XmNrecomputeSize is off because many
    // of these labels get new text at run time, and a label that resized itself would run into its
    // neighbours. The alignment is cast because Motif defines that resource as an unsigned char.
    more.insert(more.begin(), {{XmNalignment, (unsigned char)align},
                               {XmNrecomputeSize, False},
                               colour(XmNforeground, fg)});
    return put(entry,
               gryvane::create_label(N(entry), parent, x, y, w, h, text.c_str(), more));
}

Widget field(int entry, Widget parent, int x, int y, int w, int h) {
    return put(entry, gryvane::create_text_field(
                          N(entry), parent, x, y, w, h,
                          bordered("red", {{XmNmarginWidth, WIDGET_MARGIN},
                                           {XmNmarginHeight, WIDGET_MARGIN}})));
}

Widget toggle(int entry, Widget parent, int x, int y, int w, int h, const char *text) {
    return put(entry, gryvane::create_toggle(N(entry), parent, x, y, w, h, text,
                                             bordered("red", {{XmNrecomputeSize, False},
                                                              colour(XmNforeground, "black"),
                                                              colour(XmNselectColor, "red")})));
}

Widget button(int entry, Widget parent, int x, int y, int w, int h, const char *text,
              bool redArm = false, const char *fg = "black") {
    Resources more{{XmNrecomputeSize, False}, colour(XmNforeground, fg)};
    // With redArm the button turns red while it is held down; otherwise the toolkit's own arm
    // colour stays.
    if (redArm) more.push_back(colour(XmNarmColor, "red"));
    return put(entry, gryvane::create_push_button(N(entry), parent, x, y, w, h, text, more));
}

Widget pane(int entry, Widget parent) { return put(entry, gryvane::create_pane(parent, N(entry))); }
void item(int entry, Widget p, const char *text) {
    put(entry, gryvane::create_push(p, N(entry), text));
}
void heading(int entry, Widget p, const char *text) {
    put(entry, gryvane::create_menu_label(p, N(entry), text));
}
// An option menu without a label; the scaling menus keep the toolkit's text colour.
Widget option(int entry, Widget parent, Widget sub, int x, int y, bool blackText = true,
              Resources more = {}) {
    Widget menu = put(entry, gryvane::create_option_menu(parent, N(entry), sub, x, y));
    // The caption is emptied and its gadget is then unmanaged, so that it takes up no room to the
    // left of the menu button. The option menu keeps its own copy of the string, which is why it
    // can be freed straight after the call.
    XmString none = XmStringCreateLocalized(const_cast<char *>(""));
    XtVaSetValues(menu, XmNlabelString, none, nullptr);
    XmStringFree(none);
    if (Widget caption = XmOptionLabelGadget(menu)) XtUnmanageChild(caption);
    // A typed argument has the toolkit convert the colour name to a pixel value. The size 6 counts
    // the five letters of "black" and the closing null character, so another colour name needs its
    // own size.
    if (blackText) XtVaSetValues(menu, XtVaTypedArg, XmNforeground, XmRString, "black", 6, nullptr);
    // The extras are set one at a time on the finished menu, since the creation call above is
    // given no resource list.
    for (const gryvane::Resource &r : more) XtVaSetValues(menu, r.name, r.value, nullptr);
    return menu;
}

Widget drawing(int entry, Widget parent, int x, int y, int w, int h) {
    return put(entry, gryvane::create_drawing_area(N(entry), parent, x, y, w, h,
                                                   bordered("green")));
}

Widget scrolled_list(int windowEntry, int listEntry, Widget parent, int x, int y, int w, int h,
                     int listW, int listH, Resources windowMore = {}) {
    windowMore.push_back({XmNshadowThickness, 0});
    Widget list = gryvane::create_scrolled_list(N(windowEntry), N(listEntry), parent, x, y, w, h,
                                                listW, listH, windowMore);
    // Creating a scrolled list yields the inner list, whose parent is the scrolled window. Both
    // are recorded, so the frame and the list can each be looked up by their own name.
    put(windowEntry, XtParent(list));
    put(listEntry, list);
    return list;
}

// The nine entries of a scaling pulldown, its option menu after them.
void scaling_menu(int first, Widget parent, const char *autoText, int x, int y) {
    // Takes eleven consecutive record positions: the pulldown pane at first, its entries at first
    // + 1 to first + 9 with the heading at first + 7, and the option menu at first + 10. For
    // ED_menu4_p9 that run ends at ED_menu21. bind_scaling relies on the same layout.
    Widget p = pane(first, parent);
    item(first + 1, p, "No predefined scaling");
    item(first + 2, p, autoText);
    item(first + 3, p, "y = a(x-b)");
    item(first + 4, p, "y = ax+b");
    item(first + 5, p, "y = 10**(ax+b)");
    item(first + 6, p, "y = ax");
    heading(first + 7, p, "Level1B");
    item(first + 8, p, "Reflectance (a(x-b))");
    item(first + 9, p, "Radiance (a(x-b))");
    option(first + 10, parent, p, x, y, false);
}
// Equation code of each scaling entry after the pane (the heading has none).
constexpr int SCALING_CODE[9] = {0, 6, 1, 4, 5, 7, -1, 2, 3};

// Fields x, y, width and height, 30 apart, with their captions to their right, created as
// designed: x, its caption, y, width, their two captions, height, its caption.
void position_fields(int first, Widget parent, int x, int y, int fieldWidth, int captionX,
                     int captionWidth) {
    // Takes eight consecutive positions from first, with the fields at first, first + 2, first + 3
    // and first + 6 and the captions between them. With y = 34 the fields start at 34, 64, 94 and
    // 124, and their captions sit 4 lower to line up with the text. The order follows the name
    // table and cannot be tidied here alone.
    field(first, parent, x, y, fieldWidth, 28);
    label(first + 1, parent, captionX, y + 4, captionWidth, 20, padded("X", 31), LEFT);
    field(first + 2, parent, x, y + 30, fieldWidth, 28);
    field(first + 3, parent, x, y + 60, fieldWidth, 28);
    label(first + 4, parent, captionX, y + 34, captionWidth, 20, padded("Y", 32), LEFT);
    label(first + 5, parent, captionX, y + 64, captionWidth, 20, padded("Width", 25), LEFT);
    field(first + 6, parent, x, y + 90, fieldWidth, 28);
    label(first + 7, parent, captionX, y + 94, captionWidth, 20, padded("Height", 28), LEFT);
}

// ---- the five panels
void build_project_choice(Widget top) {
    Widget p = panel(ED_bulletinBoard15, top, 0, 0, 613, 351);
    Widget typed = board(ED_bulletinBoard19, p, 11, 44, 277, 233);
    label(ED_label79, typed, 8, 100, 260, 22, "Project name", CENTRE);
    field(ED_text45, typed, 8, 124, 260, 30);
    field(ED_text46, typed, 8, 40, 260, 30);
    label(ED_label80, typed, 8, 16, 260, 22, "Project directory path", CENTRE);
    Widget listBox = board(ED_bulletinBoard14, p, 297, 46, 302, 240);
    label(ED_label39, listBox, 10, 2, 280, 22, "Dravost project list", CENTRE);
    Widget form = put(ED_form3, gryvane::create_widget(xmFormWidgetClass, N(ED_form3), listBox,
                                                       10, 26, 280, 154,
                                                       bordered("green", {{XmNresizePolicy,
                                                                           XmRESIZE_NONE}})));
    // The four attachments tie the scrolled window to the sides of the form, so it fills the 280
    // by 154 box. That is why UNPLACED is passed for its position and size, and only the inner
    // list is given numbers.
    scrolled_list(ED_scrolledWindow7, ED_scrolledList2, form, gryvane::UNPLACED,
                  gryvane::UNPLACED, gryvane::UNPLACED, gryvane::UNPLACED, 251, 134,
                  {{XmNtopAttachment, XmATTACH_FORM},
                   {XmNbottomAttachment, XmATTACH_FORM},
                   {XmNleftAttachment, XmATTACH_FORM},
                   {XmNrightAttachment, XmATTACH_FORM}});
    label(ED_label59, listBox, 10, 184, 280, 22, "Project name", CENTRE);
    label(ED_label62, listBox, 0, 210, 299, 24, followed("Dravost project list", 43, '.'), LEFT);
    button(ED_pushButton28, p, 10, 284, 592, 28, "Apply");
    Widget source = pane(ED_menu1_p5, p);
    item(ED_menu1_p1_b10, source, "Project selected from Dravost base");
    item(ED_menu1_p5_b4, source, "User project define");
    option(ED_menu9, p, source, 0, 0);
    button(ED_pushButton19, p, 10, 316, 592, 28, "Close");
}

void build_cell_mapping(Widget top) {
    Widget p = panel(ED_bulletinBoard16, top, 0, 0, 520, 361);
    Widget box = board(ED_bulletinBoard12, p, 14, 44, 486, 278);
    drawing(ED_drawingArea3, box, 8, 10, 276, 256);
    // The fields end at 124 + 28 = 152, just above the "Create cell" button at 158. A fifth row
    // would need the buttons moved down.
    position_fields(ED_text35, box, 296, 34, 70, 370, 110);
    put(ED_arrowButton5,
        gryvane::create_widget(xmArrowButtonWidgetClass, N(ED_arrowButton5), box, 296, 236, 173,
                               33, {{XmNarrowDirection, XmARROW_RIGHT},
                                    colour(XmNforeground, "red")}));
    label(ED_label50, box, 296, 8, 180, 22, followed("Write cell geometry", 13, 'a'), LEFT);
    label(ED_label53, box, 296, 212, 173, 22, "Select next cell", CENTRE);
    button(ED_pushButton40, box, 296, 158, 173, 24, "Create cell", true);
    button(ED_pushButton41, box, 296, 186, 173, 24, "Delete cell", true);
    button(ED_pushButton22, p, 14, 328, 489, 28, "Close", true);
    label(ED_label51, p, 10, 8, 493, 26, followed("Zelmar memory mapping ", 62, 'a'), LEFT);
}

void build_quick_send(Widget top) {
    Widget p = panel(ED_bulletinBoard17, top, 10, 10, 221, 585);
    Widget place = board(ED_bulletinBoard65, p, 3, 32, 196, 217, "red");
    Widget placement = pane(ED_menu1_p46, place);
    item(ED_menu1_p1_b71, placement, "Editor Position");
    item(ED_menu1_p1_b73, placement, "Grid position");
    item(ED_menu1_p1_b72, placement, "Mouse position");
    option(ED_menu20, place, placement, 2, 2);
    // This box and the drawing area created below have the same size and lie two pixels apart, so
    // they cover almost the same place. They are alternatives: both cannot be seen whole at once,
    // and a change to the position of one should be made to the other.
    Widget editor = board(ED_bulletinBoard66, place, 18, 50, 168, 126);
    position_fields(ED_text124, editor, 4, 4, 60, 68, 96);
    // The button sits at the right end of the first field's row, inside the 168 pixel wide box.
    // XmMULTICLICK_DISCARD asks the toolkit to drop quick repeat clicks instead of treating them
    // as further presses.
    put(ED_drawnButton1,
        gryvane::create_widget(xmDrawnButtonWidgetClass, N(ED_drawnButton1), editor, 142, 2, 22,
                               23, {colour(XmNbackground, "green"),
                                    colour(XmNhighlightColor, "red"),
                                    {XmNhighlightOnEnter, True},
                                    {XmNmultiClick, XmMULTICLICK_DISCARD}}));
    hdf_setlabel(W(ED_drawnButton1), "");
    drawing(ED_drawingArea20, place, 16, 48, 168, 126);
    label(ED_label224, place, 16, 180, 162, 33, "Draw a box area!", LEFT, "black",
          bordered("red"));
    Widget planes = pane(ED_menu1_p57, place);
    item(ED_menu1_p1_b137, planes, "Red plane");
    item(ED_menu1_p1_b138, planes, "Green plane");
    item(ED_menu1_p1_b139, planes, "Blue plane");
    item(ED_menu1_p17_b7, planes, "R G B");
    item(ED_menu1_p54_b7, planes, "All planes");
    item(ED_menu1_p54_b8, planes, "Plane no");
    // This menu and the plane number field next to it share their row with the "Draw a box area!"
    // label, which spans 16 to 178 at almost the same height. They too are meant to be seen in
    // turn rather than together.
    option(ED_menu62, place, planes, 58, 182, true,
           {{XmNadjustMargin, False}, {XmNadjustLast, False}});
    field(ED_text214, place, 8, 182, 45, 28);
    button(ED_pushButton146, p, 5, 552, 211, 28, "Close");
    button(ED_pushButton147, p, 5, 520, 211, 28, "Send data to Dravost");
    label(ED_label11, p, 5, 4, 211, 24, "Zelmar memory mapping", CENTRE);
    toggle(ED_toggleButton2, p, 5, 330, 200, 24, "Fit file size to cell");
    toggle(ED_toggleButton28, p, 5, 356, 200, 24, "Send by layers");
    label(ED_label89, p, 5, 254, 211, 22, "SDS ideal dimension", CENTRE);
    label(ED_label91, p, 5, 278, 211, 22, "SDS dimension", CENTRE);
    label(ED_label92, p, 5, 302, 211, 22, "SDS dimension", CENTRE);
    label(ED_label94, p, 5, 494, 211, 22, followed("SDS dimension", 53, '.'), CENTRE);
    scaling_menu(ED_menu4_p9, p, "Auto Scale (Factor,Offset)", 5, 384);
    toggle(ED_toggleButton40, p, 5, 416, 202, 24, "Add world map");
    toggle(ED_toggleButton42, p, 5, 442, 202, 24, "Add rivers map");
    toggle(ED_toggleButton43, p, 5, 468, 202, 24, "Add boundaries map");
}

void build_file_export(Widget top) {
    Widget p = panel(ED_bulletinBoard18, top, 10, 10, 404, 513);
    // One text is the starting content of three labels. It has 28 characters, so padding to 62
    // adds 34 blanks.
    const std::string title = padded("Dump file name (w/o scaling)", 62);
    Widget file = board(ED_bulletinBoard1, p, 12, 62, 380, 185);
    field(ED_text2, file, 8, 102, 364, 30);
    label(ED_label4, file, 4, 4, 370, 22, title, LEFT);
    field(ED_text32, file, 8, 48, 364, 30);
    label(ED_label66, file, 8, 28, 364, 20, "File directory path", CENTRE);
    label(ED_label67, file, 8, 82, 364, 20, "File name", CENTRE);
    field(ED_text82, file, 8, 154, 82, 28);
    label(ED_label107, file, 8, 134, 100, 20, "Output width", LEFT);
    // Despite its starting text, this label and label163 display numbers: show_size_fields writes
    // the width here and the height there, to the right of the fields where the user types the
    // output size.
    label(ED_label161, file, 94, 158, 92, 20, "first empty plane", LEFT, "red");
    field(ED_text83, file, 192, 154, 82, 28);
    label(ED_label162, file, 192, 134, 100, 20, "Output height", LEFT);
    label(ED_label163, file, 278, 158, 98, 20, "first empty plane", LEFT, "red");
    button(ED_pushButton7, p, 8, 482, 389, 28, "Close");
    label(ED_label81, p, 8, 6, 389, 24, title, LEFT);
    label(ED_label82, p, 8, 32, 389, 24, title, LEFT);
    // The sampling box has exactly the position and size of the GEOTIFF box created at the end of
    // this panel, 380 by 134 at (11, 254). The two hold the options of different exports and take
    // turns in one place, so move or resize them together.
    Widget sampling = board(ED_bulletinBoard22, p, 11, 254, 380, 134);
    field(ED_text43, sampling, 4, 58, 82, 28);
    label(ED_label97, sampling, 4, 4, 200, 24, "Raw line/Column sampling", CENTRE);
    field(ED_text44, sampling, 4, 96, 82, 28);
    field(ED_text47, sampling, 190, 58, 82, 28);
    field(ED_text48, sampling, 190, 96, 82, 28);
    label(ED_label98, sampling, 90, 62, 96, 20, "Line start", LEFT);
    label(ED_label99, sampling, 90, 100, 96, 20, "Line step", LEFT);
    label(ED_label100, sampling, 276, 62, 100, 20, "Column start", LEFT);
    label(ED_label101, sampling, 276, 100, 100, 20, "Column step", LEFT);
    Widget units = pane(ED_menu1_p18, sampling);
    item(ED_menu1_p1_b14, units, "Units: Line/Columns");
    item(ED_menu1_p18_b4, units, "Units: Lat/lon degrees");
    option(ED_menu16, sampling, units, 206, 2);
    toggle(ED_toggleButton61, sampling, 258, 30, 116, 22, "Expand size");
    label(ED_label125, sampling, 4, 30, 230, 22, "Expand to 250m resolution", CENTRE);
    button(ED_pushButton4, p, 8, 450, 389, 28, "Apply");
    toggle(ED_toggleButton3, p, 12, 392, 150, 24, "Split SDS");
    scaling_menu(ED_menu4_p8, p, "Auto Scale (Factor,Offset)", 200, 418);
    toggle(ED_toggleButton59, p, 240, 392, 152, 24, "Add a color scale");
    Widget geotiff = board(ED_bulletinBoard33, p, 11, 254, 380, 134);
    field(ED_text84, geotiff, 129, 100, 122, 28);
    label(ED_label164, geotiff, 11, 4, 358, 68,
          "GEOTIFF format allows to display\n"
          " grayscale images with integer (8,16,32 bits) pixels\n"
          "If the SDS is Float or Double\n"
          "Values must be rescaled to fit a 32 bit integer",
          CENTRE);
    label(ED_label169, geotiff, 11, 76, 358, 22,
          "Factor to scale float values to 32 bit integers", CENTRE);
}

void build_project_main(Widget top) {
    Widget p = panel(ED_bulletinBoard23, top, 10, 10, 570, 663);
    scrolled_list(ED_scrolledWindow12, ED_scrolledList4, p, 10, 44, gryvane::UNPLACED,
                  gryvane::UNPLACED, 357, 424);
    Widget action = board(ED_bulletinBoard10, p, 14, 497, 375, 137);
    button(ED_pushButton20, action, 20, 44, 134, 64, "Clear data planes\n & Do it", true);
    button(ED_pushButton21, action, 200, 44, 134, 64, "Add/Modify\n data planes", true);
    label(ED_label52, action, 4, 112, 366, 22,
          "Warning check : Start plane no!! (Existing planes)", LEFT, "red");
    label(ED_label40, action, 4, 24, 366, 18, "Select Write planes & Geometry", CENTRE, "red");
    // The inner call gives "Width" and 72 dots, 77 characters, and the outer one adds 20 blanks to
    // reach 97.
    label(ED_label93, action, 4, 2, 402, 20, padded(followed("Width", 72, '.').c_str(), 97),
          LEFT);
    label(ED_label63, p, 10, 8, 531, 26,
          followed(followed("Zelmar memory mapping aa", 34, '.').c_str(), 19, 'a'), LEFT, "red");
    button(ED_pushButton13, p, 386, 36, 180, 24, "Change Dravost project name");
    Widget planes = board(ED_bulletinBoard11, p, 403, 87, 160, 244);
    field(ED_text33, planes, 14, 26, 130, 28);
    label(ED_label42, planes, 4, 4, 150, 20, "Start plane no:", CENTRE);
    label(ED_label43, planes, 2, 56, 150, 20, "first empty plane", CENTRE, "red");
    label(ED_label41, planes, 4, 78, 150, 20, "End plane no:", CENTRE);
    label(ED_label108, planes, 4, 102, 150, 20, "Dravost cell geometry", CENTRE, "red");
    // These four fields have consecutive positions and their captions follow as a group, unlike
    // the interleaved run that position_fields fills. They are therefore created one by one, 28
    // apart, with each caption 4 below the top of its field.
    field(ED_text75, planes, 4, 124, 85, 26);
    field(ED_text76, planes, 4, 152, 85, 26);
    field(ED_text78, planes, 4, 180, 85, 26);
    field(ED_text81, planes, 4, 208, 85, 26);
    label(ED_label104, planes, 92, 128, 64, 20, padded("X", 21), LEFT);
    label(ED_label105, planes, 92, 156, 64, 20, padded("Y", 21), LEFT);
    label(ED_label159, planes, 92, 184, 64, 20, padded("Width", 25), LEFT);
    label(ED_label160, planes, 92, 212, 64, 20, padded("Height", 26), LEFT);
    Widget image = board(ED_bulletinBoard13, p, 403, 336, 161, 150);
    label(ED_label56, image, 4, 26, 150, 20, padded("Width:", 25), LEFT);
    label(ED_label54, image, 4, 2, 150, 20, "Selected image geometry", LEFT);
    label(ED_label55, image, 4, 48, 150, 20, padded("Height:", 25), LEFT);
    label(ED_label57, image, 4, 92, 150, 20, padded("Slices:", 25), LEFT);
    toggle(ED_toggleButton30, image, 4, 118, 150, 24, "Fit cell geometry");
    label(ED_label58, image, 4, 70, 150, 20, padded("Format:", 25), LEFT);
    button(ED_pushButton42, p, 386, 62, 180, 24, "Change Dravost cell mapping", false, "Black");
    toggle(ED_toggleButton33, p, 403, 540, 157, 24, "Add world map");
    toggle(ED_toggleButton37, p, 403, 566, 157, 24, "Add rivers map");
    toggle(ED_toggleButton38, p, 403, 592, 157, 24, "Add boundaries map");
    button(ED_pushButton43, p, 10, 636, 546, 24, "Close");
    // This run of eleven ends at ED_menu22, the last entry of the record. The entries have the
    // wording of the other two scaling menus except the second, but they are bound to a different
    // routine.
    scaling_menu(ED_menu4_p10, p, "Apply auto-scaling", 393, 506);
}

// ---- callbacks
const gryvane::ContextBinder on(
    gryvane::context_slot<HDF_Export_DataContextRec, &UxHDF_Export_DataContext>());

// Hands the current context record to the handler as its client data. The record is read when the
// user clicks, not when the callback is registered. The three routines after this one do the same
// for their own handlers.
void project_list_chosen(Widget w, XtPointer call) {
    Zel_gridselectList2(w, UxHDF_Export_DataContext, call);
}
void cell_map_exposed(Widget w, XtPointer call) {
    HDF_gridexposeArea3(w, UxHDF_Export_DataContext, call);
}
void data_set_chosen(Widget w, XtPointer call) {
    Zel_gridselectList4(w, UxHDF_Export_DataContext, call);
}
void send_grid_exposed(Widget w, XtPointer call) {
    HDF_gridexpose(w, UxHDF_Export_DataContext, call);
}
// Finds a widget of the form in use through the global pointer, giving null when there is none.
// This is the lookup for code that runs after creation, when W can no longer be used.
Widget current(int entry) {
    return UxHDF_Export_DataContext ? UxHDF_Export_DataContext->entry[entry] : nullptr;
}
void editor_position() {
    hdf_initeditorposition(current(ED_text124), current(ED_text125), current(ED_text126),
                           current(ED_text127));
}
void color_scale_toggled() {
    Widget t = current(ED_toggleButton59);
    // A missing toggle counts as switched off, so the handler always receives 0 or 1.
    HDF_addcolorscale(t && XmToggleButtonGetState(t) ? 1 : 0);
}
// The kind is 0 for the world map, 1 for rivers and 2 for boundaries. The quick-send panel and the
// main project page use the same kinds for their own toggles, and the handler is passed the toggle
// itself, which tells the two apart.
void overlay_toggled(int entry, int kind) { HDFDRXEXPORT_Add(current(entry), kind); }
void world_map_send() { overlay_toggled(ED_toggleButton40, 0); }
void rivers_send() { overlay_toggled(ED_toggleButton42, 1); }
void boundaries_send() { overlay_toggled(ED_toggleButton43, 2); }
void world_map_project() { overlay_toggled(ED_toggleButton33, 0); }
void rivers_project() { overlay_toggled(ED_toggleButton37, 1); }
void boundaries_project() { overlay_toggled(ED_toggleButton38, 2); }
void send_layers() { send_by_layers(); }
void scaling_added(int code) { Plot_exportscalingadd(code); }

// The form's destroy routine: runs with the record already freed.
void destroyCB_HDF_Export_Data() { HDF_DRXPRdestroyPRDIR(); }

void bind_scaling(int first, void (*routine)(int)) {
    // Entry i of the code table belongs to the widget at first + 1 + i. For i = 2 that is "y =
    // a(x-b)" with code 1, and for i = 7 it is the reflectance entry with code 2. The heading at i
    // = 6 has code -1 and is skipped because it cannot be chosen. Codes do not follow menu order,
    // so a new entry needs its code in the matching place.
    for (int i = 0; i < 9; ++i)
        if (SCALING_CODE[i] >= 0) on.activate(W(first + 1 + i), act(routine, SCALING_CODE[i]));
}

// Every callback of the form, in slot order.
void register_callbacks(Widget top) {
    // Registration has to happen while building is still set, because this binding and every W
    // below read it. The record is passed along here since its life ends with the top widget.
    on.destroy(top, building, act(destroyCB_HDF_Export_Data));
    // Project choice page.
    on.on(W(ED_scrolledList2), XmNsingleSelectionCallback, act(project_list_chosen));
    // Motif calls the single or the browse callback according to the list's selection policy.
    // Binding both to one routine makes a click work under either policy.
    on.browse_selection(W(ED_scrolledList2), act(project_list_chosen));
    on.activate(W(ED_pushButton28), act(hdf_HDFPRJSElect));
    on.activate(W(ED_menu1_p1_b10), act(Ze_pixelselectprojeect, 0));
    on.activate(W(ED_menu1_p5_b4), act(Ze_pixelselectprojeect, 1));
    on.activate(W(ED_pushButton19), act(hdf_HDFPRJclose));
    // Cell mapping page.
    on.expose(W(ED_drawingArea3), act(cell_map_exposed));
    on.activate(W(ED_arrowButton5), act(Drx_Pro_next_cell));
    on.activate(W(ED_pushButton40), act(HDFPRJ_createcell));
    on.activate(W(ED_pushButton41), act(HDFPRJ_deletecell));
    on.activate(W(ED_pushButton22), act(HDFPRJ_cancel));
    // Quick-send panel.
    on.activate(W(ED_menu1_p1_b71), act(hdf_sendzelpos, 0));
    // The codes differ from the menu order: the grid entry stands second but sends 2, and the
    // mouse entry below it sends 1.
    on.activate(W(ED_menu1_p1_b73), act(hdf_sendzelpos, 2));
    on.activate(W(ED_menu1_p1_b72), act(hdf_sendzelpos, 1));
    // The arm callback runs as the button goes down, without waiting for the release that activate
    // needs.
    on.on(W(ED_drawnButton1), XmNarmCallback, act(editor_position));
    on.expose(W(ED_drawingArea20), act(send_grid_exposed));
    on.activate(W(ED_menu1_p1_b137), act(hdf_sendzel_bank, 1));
    on.activate(W(ED_menu1_p1_b138), act(hdf_sendzel_bank, 2));
    on.activate(W(ED_menu1_p1_b139), act(hdf_sendzel_bank, 3));
    // The combined entry sends 0 although it stands fourth in the menu, after the single planes 1
    // to 3. The last two entries send 4 and 5.
    on.activate(W(ED_menu1_p17_b7), act(hdf_sendzel_bank, 0));
    on.activate(W(ED_menu1_p54_b7), act(hdf_sendzel_bank, 4));
    on.activate(W(ED_menu1_p54_b8), act(hdf_sendzel_bank, 5));
    on.activate(W(ED_pushButton146), act(hdf_sendzeleexit));
    on.activate(W(ED_pushButton147), act(hdf_sendzelapplyapply));
    on.value_changed(W(ED_toggleButton28), act(send_layers));
    bind_scaling(ED_menu4_p9, Plot_exportscaling);
    on.value_changed(W(ED_toggleButton40), act(world_map_send));
    on.value_changed(W(ED_toggleButton42), act(rivers_send));
    on.value_changed(W(ED_toggleButton43), act(boundaries_send));
    // File export panel.
    on.activate(W(ED_pushButton7), act(hdf_rawdumpexit));
    on.activate(W(ED_menu1_p1_b14), act(ExportEditUnits, 0));
    on.activate(W(ED_menu1_p18_b4), act(ExportEditUnits, 1));
    on.activate(W(ED_pushButton4), act(HDF_readfiledumpvalues));
    bind_scaling(ED_menu4_p8, Plot_exportscaling);
    on.value_changed(W(ED_toggleButton59), act(color_scale_toggled));
    // Main project page.
    on.on(W(ED_scrolledList4), XmNsingleSelectionCallback, act(data_set_chosen));
    // Both selection callbacks are bound here for the same reason as on the project list.
    on.browse_selection(W(ED_scrolledList4), act(data_set_chosen));
    // Clearing and writing starts on the press itself, whereas the "Add/Modify" button beside it
    // acts on release. Changing this to activate would let the user back out by sliding off the
    // button.
    on.on(W(ED_pushButton20), XmNarmCallback, act(HDFPRJ_ClrDO));
    on.activate(W(ED_pushButton21), act(HDFPRJ_Adddata));
    on.activate(W(ED_pushButton13), act(HDF_changezelmarproject));
    on.activate(W(ED_pushButton42), act(HDF_changezelmarcellmapping));
    on.value_changed(W(ED_toggleButton33), act(world_map_project));
    on.value_changed(W(ED_toggleButton37), act(rivers_project));
    on.value_changed(W(ED_toggleButton38), act(boundaries_project));
    on.activate(W(ED_pushButton43), act(HDF_advanceclose));
    // On this page the codes go to Plot_exportscalingadd through the wrapper, while the other two
    // scaling menus call Plot_exportscaling. The code values are the same in all three.
    bind_scaling(ED_menu4_p10, scaling_added);
}

}  // namespace

// Needs building to point at a fresh record, because each put below writes to it. The shell is
// kept in its own global and has no place in the record; the bulletin board inside it is entry 0
// of the form and is what callers get back.
Widget _Uxbuild_HDF_Export_Data() {
    HDF_Export_Data_shell = gryvane::create_form_shell("HDF_Export_Data", 45, 15, 635, 680);
    Widget top = put(ED_HDF_Export_Data,
                     XtVaCreateManagedWidget(
                         N(ED_HDF_Export_Data), xmBulletinBoardWidgetClass, HDF_Export_Data_shell,
                         XmNwidth, gryvane::form_width(635), XmNheight, gryvane::form_height(680),
                         XmNunitType, XmPIXELS, XmNresizePolicy, XmRESIZE_NONE, nullptr));
    build_project_choice(top);
    build_cell_mapping(top);
    build_quick_send(top);
    build_file_export(top);
    build_project_main(top);
    // Comes after all five builders, since it looks up widgets from each panel by position.
    register_callbacks(top);
    return top;
}

Widget _Ux_create_HDF_Export_Data() {
    building = gryvane::new_context_record<HDF_Export_DataContextRec>();
    // Both pointers refer to the same record while the tree is built, so anything that reads the
    // global during creation already finds it. Afterwards building is cleared and the global alone
    // carries the form.
    UxHDF_Export_DataContext = building;
    Widget top = _Uxbuild_HDF_Export_Data();
    building = nullptr;
    return top;
}

Widget create_HDF_Export_Data() { return _Ux_create_HDF_Export_Data(); }

namespace gryvane {

Widget export_data_widget(int entry) {
    // A position outside the record gives null rather than a stray read. This also covers the -1
    // that export_data_entry returns for an unknown name, so the overload taking a name needs no
    // check of its own.
    if (!UxHDF_Export_DataContext || entry < 0 || entry >= ED_ENTRY_COUNT) return nullptr;
    return UxHDF_Export_DataContext->entry[entry];
}

// Searches the names from the start and returns the first match. A null or unknown name gives -1,
// and the search works whether or not the form exists, because it reads the table and not the
// record.
int export_data_entry(const char *name) {
    if (!name) return -1;
    for (int i = 0; i < ED_ENTRY_COUNT; ++i)
        if (std::strcmp(EXPORT_DATA_NAMES[i], name) == 0) return i;
    return -1;
}

Widget export_data_widget(const char *name) { return export_data_widget(export_data_entry(name)); }

int export_data_panel(const char *name) {
    // An unknown name gives entry -1, which equals no panel's entry, so the result is -1 as well.
    // A known widget that is not a panel, such as text2, also ends there, while "bulletinBoard18"
    // gives 3.
    const int entry = export_data_entry(name);
    for (int p = 0; p < EXPORT_PANEL_COUNT; ++p)
        if (PANEL_ENTRY[p] == entry) return p;
    return -1;
}

}  // namespace gryvane

namespace gryvane {

// Returns true when this call created the form, which tells the caller that its widgets still hold
// their starting contents. False covers two cases: the form existed already, or nothing was opened
// because the number was out of range or there is no display.
bool open_export_data_panel(int which) {
    if (which < 0 || which >= EXPORT_PANEL_COUNT || NODISPLAY) return false;
    WindowSlot &s = Drawing_window[SLOT_EXPORT];
    // The slot flag and the record are both tested, so the form is built again if either says it
    // is gone.
    const bool build = !s.created || !UxHDF_Export_DataContext;
    if (build) {
        s.widget = create_HDF_Export_Data();
        s.created = 1;
        UxPopupInterface(s.widget, XtGrabNone);
        s.shown = 1;
        setwindowcolormap(0, HDF_Export_Data_shell, nullptr);
    }
    Widget shown = export_data_widget(PANEL_ENTRY[which]);
    PanelSize &size = BOARDS[which];
    // A zero width marks a panel that has not been measured. The size is read once and kept in
    // BOARDS, so later openings use the first measurement even if the widget has changed since.
    if (size.width == 0) {
        Dimension width = 0, height = 0;
        XtVaGetValues(shown, XmNwidth, &width, XmNheight, &height, nullptr);
        size.width = int16_t(width);
        size.height = int16_t(height);
    }
    // Unmapping hides the other panels but leaves them managed, so they keep their geometry and
    // contents for the next switch. The chosen panel is mapped after the others are gone, so two
    // panels are not visible at once.
    for (int p = 0; p < EXPORT_PANEL_COUNT; ++p)
        if (p != which) XtSetMappedWhenManaged(export_data_widget(PANEL_ENTRY[p]), False);
    XtSetMappedWhenManaged(shown, True);
    // The shell is 20 larger than the panel each way: a panel measured at 404 by 513 gets 424 by
    // 533. For panels placed at (10, 10) this leaves an even margin of 10 on all sides.
    XtVaSetValues(HDF_Export_Data_shell, XmNwidth, Dimension(size.width + 20), XmNheight,
                  Dimension(size.height + 20), XmNborderWidth, 0, nullptr);
    // After a build the shown flag is already 1, so even a first opening takes the shell down and
    // pops it up again, now at the size of the chosen panel.
    if (s.shown) UxPopdownInterface(s.widget);
    UxPopupInterface(s.widget, XtGrabNone);
    s.shown = 1;
    return build;
}

void close_export_data() {
    // Closing hides the shell but keeps the widgets and the created flag, so the next opening
    // finds the form with its contents. A repeated call does no more than write 0 again.
    WindowSlot &s = Drawing_window[SLOT_EXPORT];
    if (s.shown && s.widget) UxPopdownInterface(s.widget);
    s.shown = 0;
}

}  // namespace gryvane

namespace {

// The export logic's view on the real form; every call does nothing while the form is not
// built.
class MotifExportPanelView : public ExportPanelView {
  public:
    bool shown() const override { return Drawing_window[SLOT_EXPORT].shown != 0; }
    void set_text2(const std::string &value) override { set_text("text2", value); }
    std::string text84() const override { return text("text84"); }
    void set_label81(const std::string &value) override { set_label("label81", value); }
    void set_label82(const std::string &value) override { set_label("label82", value); }
    void show_size_fields(bool on, int width, int height) override {
        char number[32];
        if (on) {
            // The title label81 gives way to the size controls: it is unmapped before they appear
            // here, and mapped again after they have gone when the size is switched off. The
            // numbers are written before the labels are mapped, so old values do not flash up.
            set_mapped("label81", false);
            // The numbers are right-aligned in five places, so 400 becomes two blanks and "400". A
            // larger number takes the room it needs, and 32 bytes hold any int.
            std::snprintf(number, sizeof number, "%5d", width);
            set_label("label161", number);
            std::snprintf(number, sizeof number, "%5d", height);
            set_label("label163", number);
        } else {
            // Both typed sizes are emptied on switching off, so a size entered for one export is
            // not left in the hidden fields for the next.
            set_text("text82", "");
            set_text("text83", "");
        }
        for (const char *name : {"text82", "text83", "label107", "label162", "label161", "label163"})
            set_mapped(name, on);
        if (!on) set_mapped("label81", true);
    }

    // By-name operations on the form's widgets.
    void set_text(const std::string &name, const std::string &value) override {
        gryvane::set_text_of(gryvane::export_data_widget(name.c_str()), value.c_str());
    }
    std::string text(const std::string &name) const override {
        return gryvane::text_of(gryvane::export_data_widget(name.c_str()));
    }
    void set_label(const std::string &name, const std::string &value) override {
        hdf_setlabel(gryvane::export_data_widget(name.c_str()), value.c_str());
    }
    // Maps or unmaps a managed widget (it keeps its place in the layout).
    void set_mapped(const std::string &name, bool mapped) override {
        Widget w = gryvane::export_data_widget(name.c_str());
        // Gadgets have no window of their own to map or unmap. The XtIsWidget test lets them pass
        // without effect, as it does an unknown name.
        if (w && XtIsWidget(w)) XtSetMappedWhenManaged(w, mapped);
    }
    void set_sensitive(const std::string &name, bool sensitive) override {
        if (Widget w = gryvane::export_data_widget(name.c_str())) XtSetSensitive(w, sensitive);
    }
    void set_toggle(const std::string &name, bool on) override {
        Widget w = gryvane::export_data_widget(name.c_str());
        // The False argument sets the state without running the value-changed callbacks. The
        // export logic can therefore adjust a toggle without setting off the handler meant for a
        // user's click.
        if (w && XmIsToggleButton(w)) XmToggleButtonSetState(w, on, False);
    }
    bool toggle(const std::string &name) const override {
        Widget w = gryvane::export_data_widget(name.c_str());
        // An unknown name or a widget that is not a toggle gives false, the same answer as a
        // toggle that is off.
        return w && XmIsToggleButton(w) && XmToggleButtonGetState(w);
    }
    void set_menu_history(const std::string &menu, const std::string &item) override {
        Widget m = gryvane::export_data_widget(menu.c_str());
        Widget i = gryvane::export_data_widget(item.c_str());
        // This changes the entry the option menu displays without activating it, so the routine
        // bound to that entry does not run. A caller that wants its effect must apply the choice
        // itself.
        if (m && i) XtVaSetValues(m, XmNmenuHistory, i, nullptr);
    }
    void open_panel(const std::string &name) override {
        // A name that is not one of the panels becomes -1, which the opening routine refuses, so
        // the visible panel stays as it was.
        gryvane::open_export_data_panel(gryvane::export_data_panel(name.c_str()));
    }
    void set_busy(const std::string &name, bool on) override {
        if (Widget w = gryvane::export_data_widget(name.c_str())) set_red_button(w, 5, on ? 1 : 0);
    }
    bool created() const override {
        // Both conditions must hold, the same pair that open_export_data_panel tests before it
        // decides to build.
        return Drawing_window[SLOT_EXPORT].created && UxHDF_Export_DataContext;
    }
    void close() override { gryvane::close_export_data(); }
    void set_list_items(const std::string &name, const std::vector<std::string> &items) override {
        Widget list = gryvane::export_data_widget(name.c_str());
        if (!list || !XmIsList(list)) return;
        // With a zero interval two quick clicks count as separate selections rather than a double
        // click. That suits the lists of this form, which have selection callbacks and no default
        // action.
        XtVaSetValues(list, XmNdoubleClickInterval, 0, nullptr);
        // The old items are removed first, so the call replaces the contents and an empty vector
        // leaves an empty list.
        XmListDeleteAllItems(list);
        for (const std::string &item : items) {
            XmString s = XmStringCreateLocalized(const_cast<char *>(item.c_str()));
            // Position 0 means the end of the list, which keeps the order of the vector. The list
            // copies the string, so each one is freed within its own pass.
            XmListAddItemUnselected(list, s, 0);
            XmStringFree(s);
        }
        // List positions count from 1, so this scrolls the first item to the top. It does not
        // select it.
        XmListSetPos(list, 1);
    }
};

// The object holds no widget pointers and looks them up by name on each call, so it stays usable
// when the form is created later or built again. Being static, its address stays valid after
// bind_export_panel_view hands it to the export logic.
MotifExportPanelView motifView;

}  // namespace

namespace gryvane {

void bind_export_panel_view() { set_export_panel_view(&motifView); }

}  // namespace gryvane
