// Pixel-value window of the generic image window: the per-event hook, the size and base
// settings and the generated form HDF_pixel_value.
#include "imageview/imageview.h"

#include "app/display.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "hdf/hdf.h"

#include <Xm/BulletinB.h>
#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>
#include <cstring>

// Runs the Motif window that shows the values around a clicked pixel. A button release over an
// image window stores the position in CURX and CURY and prints a report for it; changing the size
// or base prints again from the same position. Zel_values_print is the meeting point: it reads the
// toggles and PIBINARY, has the report built, then applies a requested resize and the new text.
// Widgets are reached through a context record that exists while the form does, so the printing
// and setting functions return quietly when context() is null.
Widget HDF_pixel_value_shell = nullptr;

namespace {

// Buttons 55, 56 and 57 are the 3X3, 5X5 and 9X9 toggles, 32 is All layers and 33 is Close. The
// menu entries b7, b8 and b9 are decimal, hexadecimal and binary.
struct HDF_pixel_valueContextRec {
    Widget UxHDF_pixel_value;
    Widget UxbulletinBoard108;
    Widget UxpushButton33;
    Widget UxtoggleButton55;
    Widget UxtoggleButton56;
    Widget UxtoggleButton57;
    Widget UxtoggleButton32;
    Widget Uxmenu1_p7;
    Widget Uxmenu1_p1_b7;
    Widget Uxmenu1_p1_b8;
    Widget Uxmenu1_p1_b9;
    Widget Uxmenu7;
    Widget UxscrolledWindow6;
    Widget UxscrolledText3;
};
// Points at the new record while the form is being built and is reset at the end; later access
// goes through context().
HDF_pixel_valueContextRec *UxHDF_pixel_valueContext = nullptr;

// The form's context: the current one inside a callback, else the slot's.
HDF_pixel_valueContextRec *context() {
    return gryvane::form_record<HDF_pixel_valueContextRec, &UxHDF_pixel_valueContext>(
        SLOT_PIXEL_VALUES);
}

bool is_set(Widget toggle) { return toggle && XmToggleButtonGetState(toggle); }

const gryvane::ContextBinder on(
    gryvane::context_slot<HDF_pixel_valueContextRec, &UxHDF_pixel_valueContext>());

Widget size_toggle(const char *name, Widget parent, const char *label, int x, void (*set)()) {
    // The one label starting with A, "All layers", needs the wider button.
    Widget w = gryvane::create_toggle(name, parent, x, 5, label[0] == 'A' ? 95 : 60, 30, label,
                                      {gryvane::colour(XmNselectColor, "red")});
    // The callback runs when the toggle is cleared as well as when it is set, so the handlers have
    // to check the state themselves.
    on.value_changed(w, gryvane::act(set));
    return w;
}

// An entry of the base menu: the base it sets is its position.
Widget menu_entry(const char *name, Widget menu, const char *label, int base) {
    using gryvane::UNPLACED;
    Widget w =
        gryvane::create_push_button(name, menu, UNPLACED, UNPLACED, UNPLACED, UNPLACED, label);
    on.activate(w, gryvane::act(Ze_pixelvalsetbinary, base));
    return w;
}

void first_time(Widget) {
    HDF_pixel_valueContextRec *ctx = context();
    if (!ctx) return;
    Dimension w = 0, h = 0;
    XtVaGetValues(HDF_pixel_value_shell, XmNwidth, &w, XmNheight, &h, nullptr);
    // The size the window really got becomes both the first-shown and the current size. The report
    // then asks for a resize only when other data needs another width.
    Pixel_value[0] = Pixel_value[2] = w;
    Pixel_value[1] = Pixel_value[3] = h;
    XtVaSetValues(ctx->UxscrolledText3, XmNeditable, False, XmNeditMode, XmMULTI_LINE_EDIT,
                  XmNscrollVertical, True, XmNscrollHorizontal, True, XmNwordWrap, True,
                  XmNautoShowCursorPosition, True, nullptr);
    // 9X9 is the starting size. The last argument suppresses the callback, so nothing is printed
    // before the first click.
    XmToggleButtonSetState(ctx->UxtoggleButton57, True, False);
    // PIBINARY outlives the window, so a reopened form has to show the base chosen earlier.
    set_menu7(PIBINARY);
}

// Reprints for the last pixel after the toggle `self` was set, clearing the other two.
void choose_size(Widget self, Widget other1, Widget other2) {
    // Clearing the active toggle ends here without a new report. All three may then be off, which
    // the next report reads as 3 x 3.
    if (!is_set(self)) return;
    // The final False keeps the cleared toggles from running their own callbacks.
    XmToggleButtonSetState(other1, False, False);
    XmToggleButtonSetState(other2, False, False);
    Zel_values_print(CURX, CURY);
}

}  // namespace

Widget create_HDF_pixel_value() {
    using namespace gryvane;
    auto *ctx = new_context_record<HDF_pixel_valueContextRec>();
    UxHDF_pixel_valueContext = ctx;
    ctx->UxHDF_pixel_value =
        create_form_top("HDF_pixel_value", xmFormWidgetClass, 346, 264, 400, 262, (XtPointer)ctx);
    HDF_pixel_value_shell = XtParent(ctx->UxHDF_pixel_value);
    Widget form = ctx->UxHDF_pixel_value;

    // Built before the text area, which is attached to the top of this board and needs the widget
    // to exist.
    ctx->UxbulletinBoard108 = create_bulletin_board(
        "bulletinBoard108", form, UNPLACED, UNPLACED, UNPLACED, 82,
        {{XmNresizePolicy, XmRESIZE_NONE}, {XmNleftAttachment, XmATTACH_FORM},
         {XmNrightAttachment, XmATTACH_FORM}, {XmNbottomAttachment, XmATTACH_FORM}});
    Widget board = ctx->UxbulletinBoard108;
    ctx->UxtoggleButton55 = size_toggle("toggleButton55", board, "3X3", 5, Ze_pixelvalset33);
    ctx->UxtoggleButton56 = size_toggle("toggleButton56", board, "5X5", 68, Ze_pixelvalset55);
    ctx->UxtoggleButton57 = size_toggle("toggleButton57", board, "9X9", 131, Ze_pixelvalset99);
    ctx->UxtoggleButton32 =
        size_toggle("toggleButton32", board, "All layers", 194, Ze_pixelvalsetslices);

    // The pulldown comes before the option menu because the latter takes it as XmNsubMenuId when
    // created.
    ctx->Uxmenu1_p7 = XmCreatePulldownMenu(board, (char *)"menu1_p7", nullptr, 0);
    ctx->Uxmenu1_p1_b7 = menu_entry("menu1_p1_b7", ctx->Uxmenu1_p7, "Decimal", 0);
    ctx->Uxmenu1_p1_b8 = menu_entry("menu1_p1_b8", ctx->Uxmenu1_p7, "Hexadecimal", 1);
    ctx->Uxmenu1_p1_b9 = menu_entry("menu1_p1_b9", ctx->Uxmenu1_p7, "Binary", 2);
    // Sized for exactly the four arguments set below; another one needs a larger array.
    Arg args[4];
    int n = 0;
    XtSetArg(args[n], XmNsubMenuId, ctx->Uxmenu1_p7); ++n;
    XtSetArg(args[n], XmNx, form_x(290)); ++n;
    XtSetArg(args[n], XmNy, form_y(2)); ++n;
    XmString empty = XmStringCreateLocalized((char *)"");
    XtSetArg(args[n], XmNlabelString, empty); ++n;
    ctx->Uxmenu7 = XmCreateOptionMenu(board, (char *)"menu7", args, n);
    // Motif keeps its own copy of the label, so the string is released once the menu exists.
    XmStringFree(empty);
    XtManageChild(ctx->Uxmenu7);

    ctx->UxpushButton33 = create_push_button("pushButton33", board, 5, 45, 388, 30, "Close");
    on.activate(ctx->UxpushButton33, act(Ze_pixelvalexit));

    ctx->UxscrolledText3 = create_scrolled_text(
        "scrolledWindow6", "scrolledText3", form, UNPLACED, UNPLACED, UNPLACED, UNPLACED, 414, 117,
        {{XmNleftAttachment, XmATTACH_FORM}, {XmNrightAttachment, XmATTACH_FORM},
         {XmNtopAttachment, XmATTACH_FORM}, {XmNbottomAttachment, XmATTACH_WIDGET},
         {XmNbottomWidget, board}});
    // Motif makes the scrolled window itself as the parent of the text, so it is fetched
    // afterwards.
    ctx->UxscrolledWindow6 = XtParent(ctx->UxscrolledText3);

    // Tags the widgets with the record, so that a callback on any of them can find its form.
    for (Widget w : {ctx->UxbulletinBoard108, ctx->UxpushButton33, ctx->UxtoggleButton55,
                     ctx->UxtoggleButton56, ctx->UxtoggleButton57, ctx->UxtoggleButton32,
                     ctx->Uxmenu1_p7, ctx->Uxmenu1_p1_b7, ctx->Uxmenu1_p1_b8, ctx->Uxmenu1_p1_b9,
                     ctx->Uxmenu7, ctx->UxscrolledWindow6, ctx->UxscrolledText3})
        UxPutContext(w, (XtPointer)ctx);

    on.destroy(form, ctx, act(Ze_pixelvaldestroy));
    // Cleared so that later lookups do not mistake this form for one still being built.
    UxHDF_pixel_valueContext = nullptr;
    return ctx->UxHDF_pixel_value;
}

void Values_drawing() { gryvane::show_slot(SLOT_PIXEL_VALUES, create_HDF_pixel_value, first_time); }

void Zel_pixelvaluecheck(XEvent *event) {
    if (!event || !Drawing_window[SLOT_PIXEL_VALUES].shown) return;
    const Window window = event->xany.window;
    // Events from windows of any kind other than 0 or 1 are ignored and leave CURX and CURY as
    // they were.
    const int kind = is_the_cursor_in_a_drawing(window);
    if (kind != 0 && kind != 1) return;
    if (event->type != ButtonRelease) return;
    Window root, child;
    int rx, ry;
    unsigned state;
    // The pointer position is written straight into CURX and CURY in window coordinates, and the
    // next call converts them in place. Both steps are needed before anything reads them.
    QUERYPointer(window, &root, &child, &rx, &ry, &CURX, &CURY, &state, 0);
    screen_to_image(window, &CURX, &CURY);
    Zel_values_print(CURX, CURY);
}

void Zel_values_print(int x, int y) {
    HDF_pixel_valueContextRec *ctx = context();
    if (!ctx) return;
    gryvane::PixelReportSettings settings;
    settings.size = gryvane::neighbourhood_size(is_set(ctx->UxtoggleButton55),
                                                is_set(ctx->UxtoggleButton56),
                                                is_set(ctx->UxtoggleButton57));
    settings.all_layers = is_set(ctx->UxtoggleButton32);
    settings.base = PIBINARY;
    const gryvane::PixelReport report = gryvane::pixel_value_report(x, y, settings);
    // For a click off the image the previous text stays. CURX and CURY have already moved, though,
    // so a later change of base uses the new position.
    if (!report.changed) return;
    if (report.resize && HDF_pixel_value_shell)
        XtVaSetValues(HDF_pixel_value_shell, XmNwidth, Dimension(report.width), XmNheight,
                      Dimension(report.height), nullptr);
    // XmTextSetString copies the text, so the report may go out of scope afterwards.
    XmTextSetString(ctx->UxscrolledText3, const_cast<char *>(report.text.c_str()));
}

// Prints the QA-bit form directly, without reading the toggles. The size test is needed because
// the report clamps to width - 1 and height - 1, which an empty image would turn into -1.
void Zel_values_printA(int x, int y) {
    HDF_pixel_valueContextRec *ctx = context();
    if (!ctx || !IMAGE_QUALITY_CONTROL || IMAGE.width <= 0 || IMAGE.height <= 0) return;
    const std::string text = gryvane::qa_bit_report(x, y, *IMAGE_QUALITY_CONTROL);
    XmTextSetString(ctx->UxscrolledText3, const_cast<char *>(text.c_str()));
}

// Prints again at the last position, for use when something other than a click has changed the
// values; does nothing while the window is closed.
void Zel_values_printext() {
    if (Drawing_window[SLOT_PIXEL_VALUES].shown) Zel_values_print(CURX, CURY);
}

void Ze_pixelvalexit() {
    if (Drawing_window[SLOT_PIXEL_VALUES].shown) gryvane::close_slot(SLOT_PIXEL_VALUES);
}

// Clearing the shell pointer matters because Zel_values_print tests it before resizing, and
// first_time reads the size from it.
void Ze_pixelvaldestroy() {
    gryvane::forget_slot(SLOT_PIXEL_VALUES);
    HDF_pixel_value_shell = nullptr;
}

void Ze_pixelvalset33() {
    if (HDF_pixel_valueContextRec *c = context())
        choose_size(c->UxtoggleButton55, c->UxtoggleButton56, c->UxtoggleButton57);
}

void Ze_pixelvalset55() {
    if (HDF_pixel_valueContextRec *c = context())
        choose_size(c->UxtoggleButton56, c->UxtoggleButton55, c->UxtoggleButton57);
}

void Ze_pixelvalset99() {
    if (HDF_pixel_valueContextRec *c = context())
        choose_size(c->UxtoggleButton57, c->UxtoggleButton55, c->UxtoggleButton56);
}

// The toggle's state is read by the next report.
void Ze_pixelvalsetslices() {}

void Ze_pixelvalsetbinary(int base) {
    // Set before printing, since the report takes its base from this variable.
    PIBINARY = base;
    Zel_values_print(CURX, CURY);
}

void set_menu7(int base) {
    HDF_pixel_valueContextRec *ctx = context();
    if (!ctx) return;
    // Any base other than 1 or 2 selects Decimal, matching the report's own fallback to 0.
    Widget entry = base == 1 ? ctx->Uxmenu1_p1_b8 : base == 2 ? ctx->Uxmenu1_p1_b9 : ctx->Uxmenu1_p1_b7;
    XtVaSetValues(ctx->Uxmenu7, XmNmenuHistory, entry, nullptr);
}

namespace gryvane {

// The widgets a test drives: the text area, the size toggles, the All layers toggle, the
// base entries and the option menu.
PixelValueWidgets pixel_value_widgets() {
    // Starts with null widgets, which is what the caller gets when there is no form.
    PixelValueWidgets w{};
    HDF_pixel_valueContextRec *ctx = context();
    if (!ctx) return w;
    w.text = ctx->UxscrolledText3;
    w.size3 = ctx->UxtoggleButton55;
    w.size5 = ctx->UxtoggleButton56;
    w.size9 = ctx->UxtoggleButton57;
    w.all_layers = ctx->UxtoggleButton32;
    w.decimal = ctx->Uxmenu1_p1_b7;
    w.hexadecimal = ctx->Uxmenu1_p1_b8;
    w.binary = ctx->Uxmenu1_p1_b9;
    w.menu = ctx->Uxmenu7;
    w.close = ctx->UxpushButton33;
    return w;
}

}  // namespace gryvane
