// Form of the file-content window: its widget tree, its callbacks, and its view for the
// logic; the window's life in slot 3.
#include "content/content_motif.h"

#include "app/app.h"
#include "app/display.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "app/journal.h"
#include "content/content.h"
#include "content/hooks.h"
#include "hdf/hdf.h"
#include "imageview/imageview.h"
#include "proj/proj.h"

#include <Xm/BulletinB.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>
#include <cstring>
#include <string>
#include <unistd.h>
#include "content/modis_window_records.h"

// Builds the file-content window once, keeps its widgets by number in a context record, and
// connects the controls to the application's routines. HDF_content_create drives it: the first
// call allocates the record, builds the tree, installs the view and sets the starting state, and
// later calls only refresh a little and pop the window up again. User actions go from the widgets
// through the `on` binder to plain functions or hooks, while the logic reaches the controls
// through MotifContentView, which looks each one up in the record. The slot's `created` and
// `shown` flags decide which path runs.
Widget HDF_file_content_shell = nullptr;
// Null until the first creation, and file_content_widget then answers null for every entry.
XtPointer UxHDF_file_contentContext = nullptr;

namespace {

using gryvane::act;
using gryvane::ContentHooks;
using gryvane::FormAction;

// A control's routine that runs the hook `H` as it stands when the control is used.
template <void (*ContentHooks::*H)()>
void through() {
    // The hook pointer is read from CONTENT_HOOKS at each use and not when the menu is built, so a
    // hook assigned after the form exists is still the one that runs.
    gryvane::call_hook(gryvane::CONTENT_HOOKS.*H);
}
// Same for hooks that take an int. The type of the member given as `H` selects between the two
// templates, so a hook declared with an int must be bound with a value, as in
// act(through<&ContentHooks::rgb_image_jpeg>, 0).
template <void (*ContentHooks::*H)(int)>
void through(int which) {
    gryvane::call_hook(gryvane::CONTENT_HOOKS.*H, which);
}

// The record is stored as an untyped pointer, so this cast is valid only while the slot holds a
// FileContentRecord, which is what _Ux_create_HDF_file_content puts there.
FileContentRecord *rec() { return static_cast<FileContentRecord *>(UxHDF_file_contentContext); }

// Creation: every widget goes to its record position and gets the record attached.
FileContentRecord *building = nullptr;

// Writes through `building`, so it may run only while _Ux_create_HDF_file_content is at work;
// outside that time the pointer is null. The position is not range-checked, so pass an FC_
// constant. The widget is handed back so that creation and recording fit in one expression.
Widget put(int entry, Widget w) {
    building->entry[entry] = w;
    UxPutContext(w, building);
    return w;
}

// Reads the record under construction, not the current one, and gives a useful widget only after
// put() has stored that entry. Code that runs after the build uses file_content_widget instead.
Widget W(int entry) { return building->entry[entry]; }

using gryvane::colour;
using gryvane::Resources;

// The caller owns the returned string and must release it with XmStringFree, as list_add does. The
// casts are there because the Motif call takes non-const char pointers.
XmString xms(const char *s) {
    return XmStringCreateLtoR(const_cast<char *>(s), const_cast<char *>(XmFONTLIST_DEFAULT_TAG));
}

// `more` is taken by value, so the caller's list stays unchanged while the one-pixel border and
// its colour are appended behind the caller's own entries.
Resources bordered(const char *colourName, Resources more = {}) {
    more.push_back({XmNborderWidth, 1});
    more.push_back(colour(XmNborderColor, colourName));
    return more;
}

// XmRESIZE_NONE keeps the board at the size given here; otherwise a bulletin board may resize
// itself to fit its children and upset the fixed pixel layout.
Widget board(int entry, Widget parent, int x, int y, int w, int h) {
    return put(entry, gryvane::create_bulletin_board(
                          FILE_CONTENT_NAMES[entry], parent, x, y, w, h,
                          bordered("green", {{XmNresizePolicy, XmRESIZE_NONE}})));
}

// With XmNrecomputeSize off, a label keeps its given width and height when set_label later gives
// it a longer or shorter text, so neighbours placed by coordinates are not overlapped.
Widget label(int entry, Widget parent, int x, int y, int w, int h, const char *text,
             const char *fg = "black", unsigned char align = XmALIGNMENT_BEGINNING) {
    return put(entry, gryvane::create_label(FILE_CONTENT_NAMES[entry], parent, x, y, w, h, text,
                                            {{XmNalignment, align},
                                             {XmNrecomputeSize, False},
                                             colour(XmNforeground, fg)}));
}

// The margins are set to WIDGET_MARGIN explicitly because these fields are only 25 pixels high,
// and the text has to fit between them.
Widget text(int entry, Widget parent, int x, int y, int w, int h) {
    return put(entry, gryvane::create_text(FILE_CONTENT_NAMES[entry], parent, x, y, w, h,
                                           bordered("red", {{XmNmarginWidth, WIDGET_MARGIN},
                                                            {XmNmarginHeight, WIDGET_MARGIN}})));
}

Widget button(int entry, Widget parent, int x, int y, int w, int h, const char *text) {
    return put(entry, gryvane::create_push_button(
                          FILE_CONTENT_NAMES[entry], parent, x, y, w, h, text,
                          {{XmNrecomputeSize, False}, colour(XmNforeground, "black")}));
}

// A toggle with `more` resources; the four setting toggles get the red select colour and
// border.
const Resources kSetting =
    bordered("red", {colour(XmNforeground, "black"), colour(XmNselectColor, "red")});

// The fixed-size setting goes first and the resources in `more` follow. Passing `more` replaces
// kSetting entirely, so a caller that wants a border or a foreground must name it again, as the
// attribute toggle in build_list_block does.
Widget toggle(int entry, Widget parent, int x, int y, int w, int h, const char *text,
              const Resources &more = kSetting) {
    Resources all{{XmNrecomputeSize, False}};
    all.insert(all.end(), more.begin(), more.end());
    return put(entry,
               gryvane::create_toggle(FILE_CONTENT_NAMES[entry], parent, x, y, w, h, text, all));
}

Widget drawing(int entry, Widget parent, int x, int y, int w, int h) {
    return put(entry, gryvane::create_drawing_area(FILE_CONTENT_NAMES[entry], parent, x, y, w, h,
                                                   bordered("green")));
}

// Bound to the address of the context slot, not to one record, so the same binder serves each new
// record when the window is built again. Inside some view methods a bool parameter called `on`
// hides it.
const gryvane::ContextBinder on(gryvane::context_slot<void, &UxHDF_file_contentContext>());

Widget pane(int entry, Widget parent) {
    return put(entry, gryvane::create_pane(parent, FILE_CONTENT_NAMES[entry]));
}
// The action is attached at once, so menu entries need no line in the callback section of the
// build; that section covers the controls made by the other helpers.
Widget item(int entry, Widget p, const char *label, const FormAction &a, bool gadget = true) {
    Widget w = put(entry, gryvane::create_push(p, FILE_CONTENT_NAMES[entry], label, gadget));
    on.activate(w, a);
    return w;
}
void heading(int entry, Widget p, const char *label) {
    put(entry, gryvane::create_menu_label(p, FILE_CONTENT_NAMES[entry], label));
}
void rule(int entry, Widget p) { put(entry, gryvane::create_separator(p, FILE_CONTENT_NAMES[entry])); }
// `sub` is the pane holding the choices, so the pane has to be created first. The option menu is
// recorded as an entry of its own, and it is this entry, not the pane, that set_menu_history
// expects as `menu`.
void option(int entry, Widget parent, Widget sub, int x, int y) {
    put(entry, gryvane::create_option_menu(parent, FILE_CONTENT_NAMES[entry], sub, x, y));
}

// Motif counts list positions from 1, so the 0 passed when there is no call data cannot be
// mistaken for a real row.
void list_selected(Widget, XtPointer call) {
    auto *cbs = static_cast<XmListCallbackStruct *>(call);
    Zel_getoptlisthdf1(cbs ? cbs->item_position : 0);
}

// The record is freed by then: the routine runs without one.
void content_destroyed() { HDF_file_contentDestroy(0); }

// Maps one index to twelve handlers that take no argument: 0 to 5 are the Width row and 6 to 11
// the Height row. For example, d = 7 is the second Height toggle and runs set_toggle15. An index
// outside the table does nothing.
void toggle_dim(int d) {
    static void (*const handlers[12])() = {set_toggle8,  set_toggle9,  set_toggle10, set_toggle11,
                                           set_toggle12, set_toggle13, set_toggle14, set_toggle15,
                                           set_toggle16, set_toggle17, set_toggle18, set_toggle19};
    if (d >= 0 && d < 12) handlers[d]();
}

// Pads a heading with dots: periods("Red", 25) gives 28 characters. `count` must not be negative,
// since the conversion to size_t would turn it into a huge length. Callers pass c_str() of the
// temporary, which lives until the label call has finished.
std::string periods(const char *head, int count) { return std::string(head) + std::string(size_t(count), '.'); }

// Fills the upper board with the SDS list, its selection field and the attribute controls. The
// list sits in a form and is attached on all four sides, so it follows the form's size.
void build_list_block(Widget top) {
    using namespace gryvane;
    Widget bb2 = board(FC_bulletinBoard2, top, 10, 11, 549, 311);
    label(FC_label3, bb2, 5, 4, 149, 15, "SDS  list");
    label(FC_label2, bb2, 13, 259, 264, 15, "SDS  selection");
    text(FC_text1, bb2, 9, 280, 401, 25);
    button(FC_pushButton17, bb2, 417, 278, 131, 29, "Show attributes");
    Widget form = put(FC_form4, create_widget(xmFormWidgetClass, "form4", bb2, 6, 26, 532, 223,
                                              {{XmNresizePolicy, XmRESIZE_NONE}}));
    // The creator returns the inner list, which is what the list calls and callbacks need.
    Widget list = put(FC_scrolledList1,
                      create_scrolled_list("scrolledWindow1", "scrolledList1", form, 0, 0, 500,
                                           UNPLACED, 520, 204,
                                           {{XmNshadowThickness, 0},
                                            {XmNtopAttachment, XmATTACH_FORM},
                                            {XmNbottomAttachment, XmATTACH_FORM},
                                            {XmNleftAttachment, XmATTACH_FORM},
                                            {XmNrightAttachment, XmATTACH_FORM}}));
    // The scrolled window around the list is its Xt parent, so it is recorded from there, after
    // the list but at the lower position.
    put(FC_scrolledWindow1, XtParent(list));
    toggle(FC_toggleButton31, bb2, 295, 253, 245, 19, "Unset attribute read function",
           bordered("Green", {colour(XmNselectColor, "Red"), colour(XmNhighlightColor, "Black"),
                              colour(XmNforeground, "Black")}));
}

// Lays out six columns, one per index, each with a field above a Width toggle and a Height toggle.
// The x arrays run in parallel, so column 2 has its field at 164 and its toggles at 189.
void build_slice_block(Widget top) {
    const int editorX[6] = {11, 87, 164, 241, 317, 392};
    const int toggleX[6] = {59, 115, 189, 266, 344, 420};
    Widget bb8 = board(FC_bulletinBoard8, top, 10, 325, 550, 98);
    const int editors[6] = {FC_text16, FC_text17, FC_text18, FC_text19, FC_text20, FC_text21};
    // The fields are made in two runs, four and then two, because label34 comes between them in
    // the record: text19 is position 18, label34 is 19 and text20 is 20. For the same reason the
    // fields go through an array instead of being counted up from text16.
    for (int d = 0; d < 4; ++d) text(editors[d], bb8, editorX[d], 30, 69, 25);
    label(FC_label34, bb8, 11, 11, 500, 16,
          periods("(Multi index files) select indexes (* all layers,2 show layer 2)", 66).c_str());
    for (int d = 4; d < 6; ++d) text(editors[d], bb8, editorX[d], 30, 69, 25);
    const Resources dimension{colour(XmNselectColor, "red"), colour(XmNhighlightColor, "red")};
    // The six toggles of a row hold consecutive positions, so adding `d` to the first reaches each
    // of them; new enum entries must not be put between them. The last column's toggle sits
    // higher, at 44 instead of 60.
    for (int d = 0; d < 6; ++d)
        toggle(FC_toggleButton8 + d, bb8, toggleX[d], d == 5 ? 44 : 60, 19, 17, "", dimension);
    label(FC_label35, bb8, 6, 60, 41, 15, "Width");
    for (int d = 0; d < 6; ++d)
        toggle(FC_toggleButton14 + d, bb8, toggleX[d], 78, 19, 17, "", dimension);
    label(FC_label36, bb8, 10, 78, 41, 15, "Height");
    // This inner board lies over the middle columns, from x 150 to 367, and offers a layer number
    // or a layer count instead. HDF_content_create starts with it unmapped, so that the index
    // fields beneath can be seen.
    Widget bb9 = board(FC_bulletinBoard9, bb8, 150, 30, 217, 65);
    text(FC_text27, bb9, 6, 4, 69, 25);
    text(FC_text28, bb9, 6, 35, 69, 25);
    label(FC_label28, bb9, 87, 16, 120, 15, "Single layer no");
    label(FC_label29, bb9, 87, 41, 127, 15, "OR Number of layers");
}

// Occupies almost the same rectangle as the slice board, y 324 against 325, so only one of the two
// can usefully be visible. It starts out unmapped.
void build_enhancement_panel(Widget top) {
    Widget bb20 = board(FC_bulletinBoard20, top, 10, 324, 551, 99);
    // Each colour has two fields, and their numbers do not follow the layout: text51 and text39
    // are the left and right ones for red, text52 and text49 for green, text53 and text50 for
    // blue.
    text(FC_text39, bb20, 92, 44, 70, 25);
    button(FC_pushButton35, bb20, 12, 76, 133, 24, "Apply");
    label(FC_label77, bb20, 9, 7, 486, 15, periods("Darker", 28).c_str());
    label(FC_label78, bb20, 0, 25, 155, 15, periods("Red", 25).c_str());
    text(FC_text49, bb20, 262, 44, 70, 25);
    label(FC_label102, bb20, 176, 25, 155, 15, periods("Green", 25).c_str());
    text(FC_text50, bb20, 435, 44, 70, 25);
    label(FC_label103, bb20, 349, 26, 155, 15, periods("Blue", 24).c_str());
    text(FC_text51, bb20, 9, 44, 70, 25);
    text(FC_text52, bb20, 180, 44, 70, 25);
    text(FC_text53, bb20, 353, 44, 70, 25);
    button(FC_pushButton36, bb20, 145, 75, 119, 24, "Close");
    Widget p3 = pane(FC_menu4_p3, bb20);
    const char *labels[11] = {"-80%", "-60%", "-40%", "-20%", "-10%", "0%",
                              "+10%", "+20%", "+40%", "+60%", "+80%"};
    const double values[11] = {-80, -60, -40, -20, -10, 0, 10, 20, 40, 60, 80};
    // Relies on the eleven entries from FC_menu4_p3_b9 on being consecutive positions, although
    // their names are not in numeric order: i = 5 gives position 80, FC_menu4_p3_b13, labelled
    // "0%" with value 0. Labels and values must stay in step.
    for (int i = 0; i < 11; ++i) item(FC_menu4_p3_b9 + i, p3, labels[i], act(Brightness, values[i]));
    option(FC_menu10, bb20, p3, 494, 72);
    label(FC_label106, bb20, 379, 81, 116, 15, "Image brightness");
}

// Builds a menu bar with a single pulldown, p1, whose entries open the submenus p2 to p6. Each
// submenu is filled before the cascade that opens it is made. A menu shows its entries in creation
// order, so moving a cascade or heading call moves it on screen.
void build_export_bar(Widget top) {
    using namespace gryvane;
    Widget bar = put(FC_menu37, create_widget(xmRowColumnWidgetClass, "menu37", top, 276, 681,
                                              UNPLACED, UNPLACED,
                                              {{XmNrowColumnType, XmMENU_BAR},
                                               {XmNmenuAccelerator, "<KeyUp>F10"}}));
    Widget p1 = pane(FC_menu37_p1, bar);
    auto cascade = [&](int entry, const char *label, Widget sub) {
        put(entry, create_cascade(p1, FILE_CONTENT_NAMES[entry], label, sub));
    };
    Widget p2 = pane(FC_menu37_p2, p1);
    item(FC_menu37_p2_b1, p2, "File: Dump the selected SDS...", act(through<&ContentHooks::dump_values>), false);
    item(FC_menu37_p2_b2, p2, "HDF:  Dump the selected SDS...", act(through<&ContentHooks::dump_values_hdf>), false);
    item(FC_menu37_p2_b3, p2, "Jpeg: Create the selected SDS image...", act(through<&ContentHooks::raw_image_jpeg>), false);
    item(FC_menu37_p2_b4, p2, "HDF:  Create the selected SDS image...", act(through<&ContentHooks::raw_image_hdf>), false);
    cascade(FC_menu37_p1_b1, "RAW DATA", p2);
    heading(FC_menu37_p1_b8, p1, "...REPROJECTED IMAGES...");
    Widget p3 = pane(FC_menu37_p3, p1);
    // The trailing number tells the shared hook which image is wanted: 0 here for the RGB entries
    // and 1 in the next submenu for the USER RGB ones. Both submenus use the same four hooks.
    item(FC_menu37_p3_b1, p3, "Jpeg:    Create a (RGB) Image...", act(through<&ContentHooks::rgb_image_jpeg>, 0), false);
    item(FC_menu37_p3_b2, p3, "HDF:     Create a (RGB) Image...", act(through<&ContentHooks::rgb_image_hdf>, 0), false);
    item(FC_menu37_p3_b3, p3, "GeoTiff: Create a (RGB) Image...", act(through<&ContentHooks::rgb_image_geotiff>, 0), false);
    item(FC_menu37_p3_b4, p3, "Build a Mosaic: Create a (RGB) MOSAIC Image...", act(through<&ContentHooks::rgb_image_mosaic>, 0), false);
    cascade(FC_menu37_p1_b2, "Create a (RGB) Image", p3);
    Widget p4 = pane(FC_menu37_p4, p1);
    item(FC_menu37_p4_b1, p4, "Jpeg:    Create a (USER RGB) Image...", act(through<&ContentHooks::rgb_image_jpeg>, 1), false);
    item(FC_menu37_p4_b2, p4, "HDF:     Create a (USER RGB) Image...", act(through<&ContentHooks::rgb_image_hdf>, 1), false);
    item(FC_menu37_p4_b3, p4, "GeoTiff: Create a (USER RGB) Image...", act(through<&ContentHooks::rgb_image_geotiff>, 1), false);
    item(FC_menu37_p4_b4, p4, "Build a Mosaic: Create a (USER RGB) MOSAIC Image...", act(through<&ContentHooks::rgb_image_mosaic>, 1), false);
    cascade(FC_menu37_p1_b4, "Create a (USER RGB) Image", p4);
    Widget p5 = pane(FC_menu37_p5, p1);
    item(FC_menu37_p5_b1, p5, "Jpeg:    Create the selected SDS image...", act(through<&ContentHooks::sds_image_jpeg>), false);
    item(FC_menu37_p5_b2, p5, "HDF:     Create the selected SDS image...", act(through<&ContentHooks::sds_image_hdf>), false);
    item(FC_menu37_p5_b3, p5, "GeoTiff: Create the selected SDS image...", act(through<&ContentHooks::sds_image_geotiff>), false);
    cascade(FC_menu37_p1_b6, "create SDS image", p5);
    Widget p6 = pane(FC_menu37_p6, p1);
    item(FC_menu37_p6_b1, p6, "File:  Dump the selected SDS...", act(through<&ContentHooks::reprojected_values>), false);
    item(FC_menu37_p6_b2, p6, "HDF:   Dump the selected SDS...", act(through<&ContentHooks::reprojected_values_hdf>), false);
    item(FC_menu37_p6_b4, p6, "Geotiff: Dump the selected SDS...", act(through<&ContentHooks::reprojected_values_geotiff>), false);
    item(FC_menu37_p6_b3, p6, "Build a Mosaic: Create a SDS Mosaic file...", act(through<&ContentHooks::reprojected_values_mosaic>), false);
    cascade(FC_menu37_p1_b7, "SDS", p6);
    put(FC_menu37_top_b1, create_cascade(bar, "menu37_top_b1", ".... DUMP DATA ON DISK ....", p1));
}

// Packs two arguments into one menu value: the tens digit is the first and the units digit the
// second. The entry "Log (Desert)" carries 21 and so calls modis_rgb_mode(2, 1), while "Browse"
// carries 50 and calls modis_rgb_mode(5, 0).
void rgb_mode(int code) { modis_rgb_mode(code / 10, code % 10); }

// Creates the shell, then the top board unmanaged, then all the controls, and attaches callbacks
// last because W() can find only widgets already recorded. The shell is not popped up here;
// HDF_content_create does that.
Widget _Uxbuild_HDF_file_content() {
    using namespace gryvane;
    HDF_file_content_shell = create_form_shell("HDF_file_content", 350, 79, 569, 773);
    Widget top = put(FC_HDF_file_content,
                     XtVaCreateWidget("HDF_file_content", xmBulletinBoardWidgetClass,
                                      HDF_file_content_shell, XmNwidth, form_width(569),
                                      XmNheight, form_height(773), XmNunitType, XmPIXELS,
                                      XmNresizePolicy, XmRESIZE_NONE, XmNmarginWidth, 0,
                                      XmNmarginHeight, 0, nullptr));
    button(FC_pushButton1, top, 11, 568, 229, 25, "Show SDS as values");
    button(FC_pushButton2, top, 9, 747, 551, 24, "Close");
    button(FC_pushButton3, top, 5, 712, 262, 35, "Show SDS as an image");
    build_list_block(top);
    button(FC_pushButton6, top, 7, 598, 230, 25, "Show SDS as a plot");
    build_slice_block(top);

    Widget p2 = pane(FC_menu4_p2, top);
    // The number passed to Plot_modislevel2b identifies the formula, not the place in the menu:
    // the codes run 0, 1, 4, 5, 7 and then 2, 3 under the Level1B heading. Reordering entries is
    // harmless as long as each keeps its number.
    item(FC_menu4_p1_b9, p2, "No predefined scaling", act(Plot_modislevel2b, 0));
    item(FC_menu4_p2_b10, p2, "y = a(x-b)", act(Plot_modislevel2b, 1));
    item(FC_menu4_p2_b27, p2, "y = ax+b", act(Plot_modislevel2b, 4));
    item(FC_menu4_p2_b28, p2, "y = 10**(ax+b)", act(Plot_modislevel2b, 5));
    item(FC_menu4_p2_b29, p2, "y = ax", act(Plot_modislevel2b, 7));
    heading(FC_menu4_p2_b11, p2, "Level1B");
    item(FC_menu4_p2_b3, p2, "Reflectance (a(x-b))", act(Plot_modislevel2b, 2));
    item(FC_menu4_p2_b9, p2, "Radiance (a(x-b))", act(Plot_modislevel2b, 3));
    option(FC_menu8, top, p2, 6, 509);
    toggle(FC_toggleButton1, top, 10, 541, 227, 22, "Automatic mask detection");
    button(FC_pushButton27, top, 10, 626, 232, 28, "AERONET (Optical thickness)");
    toggle(FC_toggleButton35, top, 422, 613, 138, 19, "Set preview on");

    Widget p4 = pane(FC_menu4_p4, top);
    item(FC_menu4_p1_b11, p4, "Set reprojection geometry...", act(Ze_setreprojection));
    item(FC_menu4_p2_b2, p4, "Set associated directories...", act(plot_setassodirect));
    item(FC_menu4_p4_b3, p4, "Set misc options...", act(through<&ContentHooks::open_misc_options>));
    item(FC_menu4_p4_b4, p4, "Set map addings...", act(through<&ContentHooks::open_map_addings>));
    item(FC_menu4_p4_b5, p4, "Set grid addings...", act(through<&ContentHooks::open_grid_addings>));
    option(FC_menu13, top, p4, 352, 446);

    build_enhancement_panel(top);

    Widget p5 = pane(FC_menu4_p5, top);
    heading(FC_menu4_p5_b14, p5, " Display a MODIS reprojected image ");
    item(FC_menu4_p5_b5, p5, "Show one layer", act(HDF_MODIS_oneplane_createCom));
    item(FC_menu4_p1_b12, p5, "Show (RGB) image", act(HDF_MODIS_image_createCom));
    item(FC_menu4_p5_b4, p5, "Show (RGB) Thermal anomalies", act(HDF_MODIS_thermal_createCom));
    item(FC_menu4_p3_b1, p5, "Show (RGB) thermal image", act(HDF_MODIS_THERMAL_createCom));
    item(FC_menu4_p5_b7, p5, "Show (RGB) SWIR composite", act(HDF_MODIS_ICEWATER_createCom));
    item(FC_menu4_p5_b6, p5, "Show (RGB) User defined ...", act(HDF_USER_SLICE_createCom));
    option(FC_menu14, top, p5, 270, 714);
    drawing(FC_drawingArea5, top, 441, 493, 100, 100);

    Widget p6 = pane(FC_menu4_p6, top);
    heading(FC_menu4_p3_b2, p6, ".....SEND RAW DATA.....");
    item(FC_menu4_p3_b28, p6, "Quick send to Dravost...", act(through<&ContentHooks::quick_send>));
    item(FC_menu4_p3_b29, p6, "Advance data send...", act(through<&ContentHooks::advanced_send>));
    heading(FC_menu4_p3_b30, p6, " ");
    heading(FC_menu4_p3_b31, p6, "MODIS REPROJECTED IMAGES");
    item(FC_menu4_p2_b5, p6, "(RGB) Quick send to Dravost...", act(through<&ContentHooks::quick_send_rgb>, 0));
    item(FC_menu4_p6_b11, p6, "(USER RGB) Quick send to Dravost...", act(through<&ContentHooks::quick_send_rgb>, 1));
    item(FC_menu4_p3_b35, p6, "(RGB) Advance data send...", act(through<&ContentHooks::advanced_send_rgb>));
    rule(FC_menu4_p3_b37, p6);
    item(FC_menu4_p3_b41, p6, "(SDS) Quick send to Dravost...", act(through<&ContentHooks::quick_send_reprojected>));
    item(FC_menu4_p3_b42, p6, "(SDS) Advance data send...", act(through<&ContentHooks::advanced_send_reprojected>));
    option(FC_menu15, top, p6, 14, 683);
    label(FC_label95, top, 14, 661, 548, 20, periods("Height", 109).c_str(), "red");
    label(FC_label96, top, 9, 428, 551, 14, periods("Height", 52).c_str(), "black",
          XmALIGNMENT_CENTER);

    Widget p7 = pane(FC_menu4_p7, top);
    item(FC_menu4_p7_b21, p7, "RGB Auto correlation mode", act(rgb_mode, 40));
    heading(FC_menu4_p7_b8, p7, "...RGB Mode linear...");
    item(FC_menu4_p2_b1, p7, "    Linear (Standard)", act(rgb_mode, 10));
    item(FC_menu4_p7_b9, p7, "    Linear (Desert)", act(rgb_mode, 11));
    item(FC_menu4_p7_b10, p7, "    Linear (Pole)", act(rgb_mode, 12));
    rule(FC_menu4_p7_b14, p7);
    heading(FC_menu4_p7_b11, p7, "...RGB mode to Log...");
    item(FC_menu4_p7_b5, p7, "    Log (Standard)", act(rgb_mode, 20));
    item(FC_menu4_p7_b12, p7, "    Log (Desert)", act(rgb_mode, 21));
    item(FC_menu4_p7_b13, p7, "    Log (Pole)", act(rgb_mode, 22));
    rule(FC_menu4_p7_b15, p7);
    heading(FC_menu4_p7_b16, p7, "...RGB MISC...");
    item(FC_menu4_p7_b6, p7, "    Simple Log", act(rgb_mode, 30));
    item(FC_menu4_p7_b22, p7, "    Browse", act(rgb_mode, 50));
    option(FC_menu17, top, p7, 3, 473);
    drawing(FC_drawingArea7, top, 259, 493, 150, 150);
    label(FC_label111, top, 306, 646, 59, 15, "North", "red");
    label(FC_label109, top, 303, 477, 56, 15, "South", "red");
    toggle(FC_toggleButton48, top, 10, 448, 164, 22, "Set RGB enhance values");
    build_export_bar(top);
    toggle(FC_toggleButton71, top, 178, 448, 169, 22, "Set Pixel interpolation");

    // Callbacks.
    on.destroy(top, building, act(content_destroyed));
    on.browse_selection(W(FC_scrolledList1), act(list_selected));
    on.activate(W(FC_pushButton17), act(HDF_showancill));
    on.value_changed(W(FC_toggleButton31), act(Unset_attrib_detection));
    // The two rows are computed separately because label35, position 28, lies between them: d = 5
    // is toggleButton13 at 27 and d = 6 is toggleButton14 at 29. The same `d` is what toggle_dim
    // uses to choose its handler.
    for (int d = 0; d < 12; ++d)
        on.value_changed(W(d < 6 ? FC_toggleButton8 + d : FC_toggleButton14 + d - 6),
                         act(toggle_dim, d));
    on.value_changed(W(FC_toggleButton1), act(Ze_maskdetection));
    on.activate(W(FC_pushButton1), act(HDF_readfileselectvalues));
    on.activate(W(FC_pushButton6), act(HDF_readfileselectplot));
    on.activate(W(FC_pushButton3), act(HDF_readfileselectshow));
    on.activate(W(FC_pushButton27), act(through<&ContentHooks::open_photometer>));
    on.value_changed(W(FC_toggleButton35), act(Ze_setpreview));
    on.value_changed(W(FC_toggleButton48), act(HDF_MODIS_image_enhance));
    on.value_changed(W(FC_toggleButton71), act(set_pixel_interpolation));
    on.activate(W(FC_pushButton35), act(HDF_MODIS_image_enhanceApply));
    on.activate(W(FC_pushButton36), act(HDF_MODIS_image_enhanceClose));
    on.activate(W(FC_pushButton2), act(HDF_filecontentExit));
    on.expose(W(FC_drawingArea5), act(Small_map_Expose));
    on.expose(W(FC_drawingArea7), act(Small_prev_Expose));
    // Managing the board after its children exist lets Xt settle the geometry once instead of
    // after each child.
    XtManageChild(top);
    return top;
}

// The logic's view on the current record.
class MotifContentView : public gryvane::FileContentView {
  public:
    // Answers from the slot table, so it reflects what the popup and popdown routines recorded,
    // not whether the window is iconified or covered.
    bool shown() override { return Drawing_window[SLOT_CONTENT].shown != 0; }
    bool slot_shown(int slot) override {
        return slot >= 0 && slot < WINDOW_SLOT_COUNT && Drawing_window[slot].shown != 0;
    }
    std::string text(int entry) override { return gryvane::text_of(file_content_widget(entry)); }
    void set_text(int entry, const char *value) override {
        gryvane::set_text_of(file_content_widget(entry), value);
    }
    // A missing widget reads as off, so callers need no separate check that the form exists.
    bool toggle(int entry) override {
        Widget w = file_content_widget(entry);
        return w && XmToggleButtonGetState(w);
    }
    void set_toggle(int entry, bool on) override {
        if (Widget w = file_content_widget(entry)) XmToggleButtonSetState(w, on, False);
    }
    // XtIsWidget turns away gadgets, which have no window of their own and so cannot be mapped or
    // unmapped.
    void set_mapped(int entry, bool mapped) override {
        Widget w = file_content_widget(entry);
        if (w && XtIsWidget(w)) XtSetMappedWhenManaged(w, mapped);
    }
    void set_sensitive(int entry, bool sensitive) override {
        if (Widget w = file_content_widget(entry)) XtSetSensitive(w, sensitive);
    }
    void set_label(int entry, const char *label) override { hdf_setlabel(file_content_widget(entry), label); }
    // XmNmenuHistory takes the entry's widget, not an index, so both positions must resolve. If
    // either is missing, the menu keeps its current choice.
    void set_menu_history(int menu, int item) override {
        Widget m = file_content_widget(menu), i = file_content_widget(item);
        if (m && i) XtVaSetValues(m, XmNmenuHistory, i, nullptr);
    }
    void list_clear() override {
        Widget l = file_content_widget(FC_scrolledList1);
        if (!l) return;
        XmListSetPos(l, 1);
        XmListDeleteAllItems(l);
    }
    // Inserts the whole batch at position 1, ahead of any rows already there, so call list_clear
    // first when the list is to be replaced. XmListAddItems copies the strings, which is why they
    // are freed straight afterwards.
    void list_add(const std::vector<std::string> &items) override {
        Widget l = file_content_widget(FC_scrolledList1);
        if (!l || items.empty()) return;
        std::vector<XmString> strings;
        for (const auto &s : items) strings.push_back(xms(s.c_str()));
        XmListAddItems(l, strings.data(), int(strings.size()), 1);
        for (XmString s : strings) XmStringFree(s);
    }
    // The final True makes Motif run the selection callback, so this call passes through
    // list_selected to Zel_getoptlisthdf1 just as a click would. Positions count from 1, and Motif
    // takes 0 as the last row.
    void list_select(int position) override {
        if (Widget l = file_content_widget(FC_scrolledList1)) XmListSelectPos(l, position, True);
    }
    void set_title(const char *title) override {
        if (HDF_file_content_shell) XtVaSetValues(HDF_file_content_shell, XmNtitle, title, nullptr);
    }
    void set_red(int entry, int save, bool on) override {
        if (Widget w = file_content_widget(entry)) set_red_button(w, save, on ? 1 : 0);
    }
    // XFlush sends the buffered requests without waiting for the server or handling events. It
    // lets a change such as a red button go out before long work starts.
    void flush() override {
        if (display) XFlush(display);
    }
};

// Holds no state of its own, since each method looks its widget up again, so one object serves
// every rebuild of the form. Its address also identifies the form's own view in
// HDF_file_contentDestroy.
MotifContentView motif_view;

}  // namespace

// The checked way to a widget: null when there is no record or when the position lies outside 0 to
// FC_ENTRY_COUNT - 1.
Widget file_content_widget(int entry) {
    FileContentRecord *r = rec();
    if (!r || entry < 0 || entry >= FC_ENTRY_COUNT) return nullptr;
    return r->entry[entry];
}

// The global slot is set before the build, so lookups by position already work while widgets are
// being made. `building` is cleared afterwards, which ends the period in which put() and W() may
// be used.
Widget _Ux_create_HDF_file_content() {
    building = gryvane::new_context_record<FileContentRecord>();
    UxHDF_file_contentContext = building;
    Widget top = _Uxbuild_HDF_file_content();
    building = nullptr;
    return top;
}

Widget create_HDF_file_content() { return _Ux_create_HDF_file_content(); }

// Opens the window. The full set-up below runs when `created` is 0, which is the case at first use
// and again after the form was destroyed. Otherwise the kept form is reused, with the user's
// entries still in its fields.
void HDF_content_create() {
    WindowSlot &s = Drawing_window[SLOT_CONTENT];
    if (!s.created) {
        s.widget = create_HDF_file_content();
        gryvane::set_content_view(&motif_view);
    } else {
        Small_icons_buildexpose();
        motif_view.set_toggle(FC_toggleButton31, UNSETATTRIB != 0);
        // A window already on screen is left as it is here; HDF_popupcontent is the routine that
        // pops up a shown window again.
        if (!s.shown) UxPopupInterface(s.widget, XtGrabNone);
        s.shown = 1;
        return;
    }
    UxPopupInterface(s.widget, XtGrabNone);
    s.shown = 1;
    s.created = 1;
    setwindowcolormap(1, s.widget, file_content_widget(FC_drawingArea5));
    setwindowcolormap(1, s.widget, file_content_widget(FC_drawingArea7));
    // Motif runs the default action on a double click, so double-clicking a row calls
    // Plot_ApplyActionDCLICK, in addition to the single-click selection bound during the build.
    on.on(file_content_widget(FC_scrolledList1), XmNdefaultActionCallback,
          gryvane::act(Plot_ApplyActionDCLICK));
    // These controls start hidden but keep their places. pushButton36 is unmapped separately
    // although it lies on bulletinBoard20, so mapping the board alone does not bring it back; it
    // must be mapped as well.
    for (int e : {FC_pushButton36, FC_bulletinBoard9, FC_bulletinBoard20, FC_toggleButton31, FC_menu8})
        motif_view.set_mapped(e, false);
    motif_view.set_toggle(FC_toggleButton1, CONVERT.mask_detection != 0);
    motif_view.set_toggle(FC_toggleButton31, UNSETATTRIB != 0);
    // XtVaGetValues writes through the pointers with the resource's own type, so the variables
    // must be Dimension and not int. The values are then copied to the structures. Reading the
    // sizes back avoids repeating the build's 100 and 150 here.
    Dimension w = 0, h = 0;
    XtVaGetValues(file_content_widget(FC_drawingArea5), XmNwidth, &w, XmNheight, &h, nullptr);
    SMALLICON.width = w;
    SMALLICON.height = h;
    XtVaGetValues(file_content_widget(FC_drawingArea7), XmNwidth, &w, XmNheight, &h, nullptr);
    SMALLPREV.width = w;
    SMALLPREV.height = h;
    // The preview flag and its toggle are switched off together, because setting the toggle from
    // code does not run Ze_setpreview.
    SMALLPREV.on = 0;
    motif_view.set_toggle(FC_toggleButton35, false);
    Small_icons_buildexpose();
    AUTOCOLORSTR.pid = int(getpid());
    gryvane::call_hook(gryvane::CONTENT_HOOKS.load_enhance_values);
    // Keeps the flag in line with the unmapped enhancement board and with its toggle, which is
    // cleared just below. A change to one of the three needs the others changed too.
    RGBSHIFT.panel_shown = 0;
    motif_view.set_toggle(FC_toggleButton48, false);
    set_menu17();
    set_file_content_satellite_titles();
    load_brightness();
    load_pixelinterpolation();
    set_menu10();
    // Read only after load_pixelinterpolation has run, so the toggle shows the setting as it
    // stands after loading.
    motif_view.set_toggle(FC_toggleButton71, BILINPIXEL.bilinear != 0);
    set_BILINTOGGLE();
}

// Closing only pops the window down: widgets, record and `created` stay, so the next
// HDF_content_create takes its short path. A second close returns early, though the call is still
// noted.
void HDF_filecontentExit() {
    gryvane::note_call("HDF_filecontentExit");
    WindowSlot &s = Drawing_window[SLOT_CONTENT];
    if (!s.shown) return;
    UxPopdownInterface(s.widget);
    s.shown = 0;
}

// Only tidies up state, and destroys no widget itself; the top board's destroy callback reaches it
// through content_destroyed. Clearing `created` forces a rebuild at the next opening, and clearing
// `shown` keeps the exit and popup routines off the old widget. The view is removed only if it is
// this form's own, so another installed view survives. `value` is returned unchanged.
int HDF_file_contentDestroy(int value) {
    Drawing_window[SLOT_CONTENT].created = 0;
    Drawing_window[SLOT_CONTENT].shown = 0;
    RGBSHIFT.panel_shown = 0;
    if (gryvane::content_view() == &motif_view) gryvane::set_content_view(nullptr);
    return value;
}

// Pops up a window that is already shown and never creates or reopens one, so it does nothing
// after a close or a destroy.
void HDF_popupcontent() {
    gryvane::note_call("HDF_popupcontent");
    WindowSlot &s = Drawing_window[SLOT_CONTENT];
    if (s.shown) UxPopupInterface(s.widget, XtGrabNone);
}
