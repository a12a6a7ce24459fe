// Generated form of the read-files window: widgets, their designed geometry and callbacks.
#include "hdf/readfiles_form.h"

#include "hdf/hdf.h"

#include "app/app.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "app/hook.h"
#include "app/updater.h"
#include "hdf/hooks.h"

#include <Xm/BulletinB.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>

// Builds the read-files window as a tree of Motif widgets at fixed positions and routes their
// callbacks to the directory, file and raster routines. Two pointers carry the state:
// UxHDF_read_filesContext is the record the callbacks work on, and g_live is the record of the
// window last built. Building sets both before the first widget exists, and creation then gives
// the earlier current context back if there was one. Callbacks fetch widgets from the record only
// when they run, and destruction clears both pointers so that later lookups find no window.
HDF_read_filesContextRec *UxHDF_read_filesContext = nullptr;


namespace {

// Kept apart from the current context, which can be switched to another record while this window
// exists. A second build would take this pointer over, and the destroy routine clears it without
// checking whose record it holds.
HDF_read_filesContextRec *g_live = nullptr;

using gryvane::act;
using gryvane::colour;
using gryvane::UNPLACED;

// Bound to the address of the context pointer, not to its value at start-up, so it follows the
// records assigned later.
const gryvane::ContextBinder on(
    gryvane::context_slot<HDF_read_filesContextRec, &UxHDF_read_filesContext>());

HDF_read_filesContextRec *current() { return UxHDF_read_filesContext; }

// ---- callbacks: the routines with the current context's widgets

// A directory routine on the current context's two lists and directory field.
template <void (*Routine)(Widget, Widget, Widget)>
void on_directory() {
    // Does nothing without a current context. The argument order is list A, list B, directory
    // field, as the routines' declarations have it. Making the routine a template argument leaves
    // a function without parameters, which fits both act() and the plain function pointer that
    // field() takes.
    if (auto *x = current()) Routine(x->UxscrolledList10, x->UxscrolledList3, x->Uxtext111);
}

void text112_changed() {
    if (auto *x = current())
        Zel_analtext_fileHDF2C(x->Uxtext112, x->UxscrolledList10, x->Uxtext111, x->UxscrolledList11,
                               x->Uxtext117, x->UxscrolledList3);
}

// Serves both directory lists, so `w` is what tells the routine which of them was used. The record
// goes along as client data, and the windows are passed in the order scrolledWindow23,
// scrolledWindow9.
void directory_selected(Widget w, XtPointer call) {
    if (auto *x = current())
        Zel_getfilelistHDF2C(w, x, call, x->Uxtext111, x->Uxtext112, x->Uxtext117,
                             x->UxscrolledWindow23, x->UxscrolledWindow9, x->UxscrolledList10);
}

void filter_changed() {
    if (auto *x = current())
        Plot_analtext_filestring2C(x->Uxtext29, x->UxscrolledList10, x->UxscrolledList3);
}

void map_exposed() { gryvane::call_hook(gryvane::HDF_HOOKS.draw_location_map, current()); }
void show_pressed() { Zel_readfileselectHDF(current()); }
void close_pressed() { Zel_readcloseHDF(current()); }
void send_pressed() { gryvane::call_hook(gryvane::HDF_HOOKS.send_to_workspace, current()); }
void raster_selected(Widget w, XtPointer call) { Zel_getoptlisthdf(w, current(), call); }

// The context record went with the earlier destroy callback: the routine gets none.
void read_files_destroyed() { Zelmar_destroyreadwindowHDF(nullptr); }

// Attaches the record to the widget, so that code starting from the widget alone can get back to
// its form. Returning the widget lets a creation call be wrapped and assigned in one expression.
Widget add(HDF_read_filesContextRec *ctx, Widget w) {
    UxPutContext(w, (XtPointer)ctx);
    return w;
}

Widget label(HDF_read_filesContextRec *ctx, const char *name, Widget parent, const char *text,
             int x, int y, int w, int h) {
    return add(ctx, gryvane::create_label(name, parent, x, y, w, h, text,
                                          {{XmNalignment, XmALIGNMENT_BEGINNING},
                                           colour(XmNforeground, "black")}));
}

Widget button(HDF_read_filesContextRec *ctx, const char *name, Widget parent, const char *text,
              int x, int y, int w, int h, const gryvane::FormAction &pressed) {
    Widget b = add(ctx, gryvane::create_push_button(name, parent, x, y, w, h, text,
                                                    {colour(XmNforeground, "black")}));
    on.activate(b, pressed);
    return b;
}

// One-row text field, in multi-line mode where it has a routine for its changes (Return
// inserts a newline the routine acts on).
Widget field(HDF_read_filesContextRec *ctx, const char *name, Widget parent, int x, int y, int w,
             int h, void (*changed)() = nullptr) {
    // The presence of a routine alone decides the mode: text111, text112 and text29 become
    // multi-line, while text117, which has none, stays single-line.
    const unsigned char mode = changed ? XmMULTI_LINE_EDIT : XmSINGLE_LINE_EDIT;
    Widget f = add(ctx, gryvane::create_text(name, parent, x, y, w, h,
                                         {{XmNeditMode, mode},
                                          {XmNrows, 1},
                                          {XmNmarginHeight, WIDGET_MARGIN},
                                          {XmNmarginWidth, WIDGET_MARGIN},
                                          {XmNborderWidth, 1},
                                          colour(XmNborderColor, "red"),
                                          {XmNvalue, ""}}));
    // Added after creation, so the initial value does not trigger it. Motif also runs
    // value-changed callbacks when a program sets the text, so a routine that writes to its own
    // field is entered again.
    if (changed) on.value_changed(f, act(changed));
    return f;
}

// A browse list filling the form `parent`; its scrolled window gets the context too.
Widget list(HDF_read_filesContextRec *ctx, const char *windowName, const char *listName,
            Widget parent, int y, int w, int h, int listW, int listH,
            void (*selected)(Widget, XtPointer)) {
    // The creation call returns the list, not the scrolled window around it, which is why the
    // window is reached through XtParent. The four attachments belong to that window, as the child
    // of the form, and tie its size to the form's.
    Widget l = gryvane::create_scrolled_list(
        windowName, listName, parent, 0, y, w, h, listW, listH,
        {{XmNshadowThickness, 0},
         {XmNtopAttachment, XmATTACH_FORM},
         {XmNbottomAttachment, XmATTACH_FORM},
         {XmNleftAttachment, XmATTACH_FORM},
         {XmNrightAttachment, XmATTACH_FORM}});
    add(ctx, XtParent(l));
    on.browse_selection(l, act(selected));
    return add(ctx, l);
}

Widget form(HDF_read_filesContextRec *ctx, const char *name, Widget parent, int x, int y, int w,
            int h) {
    // Without a resize policy of none the form could change its own size to suit its children, and
    // the lists attached to its edges would lose their designed area.
    return add(ctx, gryvane::create_widget(xmFormWidgetClass, name, parent, x, y, w, h,
                                           {{XmNresizePolicy, XmRESIZE_NONE}}));
}

Widget _Ux_create_HDF_read_files() {
    auto *ctx = gryvane::new_context_record<HDF_read_filesContextRec>();
    // Set before any widget is made, so that code running during the build already finds a record,
    // though its later widgets are not filled in yet.
    UxHDF_read_filesContext = g_live = ctx;
    Widget top = ctx->UxHDF_read_files = gryvane::create_form_top(
        "HDF_read_files", xmBulletinBoardWidgetClass, 104, 121, 469, 698, (XtPointer)ctx);
    // A bulletin board keeps its children at least a margin away from its edges. With a margin
    // left in place, form2 and form5 at x 0 and text117 at x 8 could be pushed from their designed
    // positions.
    XtVaSetValues(top, XmNmarginWidth, 0, XmNmarginHeight, 0, nullptr);
    // The fixed size has little room to spare: drawingArea9 with its borders ends at 347 + 100 + 2
    // = 449 across and 357 + 100 + 2 = 459 down, inside 450 by 460. Check these sums before moving
    // or enlarging a child.
    Widget area = ctx->UxbulletinBoard61 = add(ctx, gryvane::create_bulletin_board(
        "bulletinBoard61", top, 10, 10, 450, 460,
        {{XmNresizePolicy, XmRESIZE_NONE}, {XmNborderWidth, 1}, colour(XmNborderColor, "green")}));
    ctx->Uxlabel180 = label(ctx, "label180", area, "Directory", 9, 9, 120, 14);
    // The two lists this callback needs are created further down. That works because it reads them
    // from the record when the text changes, not when it is registered.
    ctx->Uxtext111 = field(ctx, "text111", area, 11, 29, 429, 25, on_directory<Zel_analtext_dir2C>);
    ctx->UxpushButton133 = button(ctx, "pushButton133", area, "$home", 229, 58, 100, 25,
                                  act(on_directory<Zel_readgethome2C>));
    ctx->UxpushButton134 = button(ctx, "pushButton134", area, "Selection", 9, 58, 100, 25,
                                  act(on_directory<Zel_readselect2C>));
    ctx->UxpushButton135 = button(ctx, "pushButton135", area, "../", 119, 58, 100, 25,
                                  act(on_directory<Zel_readback2C>));
    ctx->UxpushButton136 = button(ctx, "pushButton136", area, "$cwd", 339, 58, 100, 25,
                                  act(on_directory<Zel_readgetcurrent2C>));
    ctx->Uxlabel181 = label(ctx, "label181", area, "Directory content", 10, 83, 229, 16);
    ctx->Uxtext112 = field(ctx, "text112", area, 13, 381, 427, 25, text112_changed);
    ctx->Uxlabel182 = label(ctx, "label182", area, "File", 10, 359, 123, 14);
    ctx->Uxform1 = form(ctx, "form1", area, 13, 104, 431, 253);
    ctx->UxscrolledList10 = list(ctx, "scrolledWindow23", "scrolledList10", ctx->Uxform1, 0, 431,
                                 253, 397, 109, directory_selected);
    ctx->UxscrolledWindow23 = XtParent(ctx->UxscrolledList10);
    // Shares form1 with scrolledList10 and is attached to the same four edges, so the two windows
    // take up the same area instead of standing side by side.
    ctx->UxscrolledList3 = list(ctx, "scrolledWindow9", "scrolledList3", ctx->Uxform1, 8, 431, 253,
                                397, 109, directory_selected);
    ctx->UxscrolledWindow9 = XtParent(ctx->UxscrolledList3);
    ctx->Uxtext29 = field(ctx, "text29", area, 12, 427, 431, 25, filter_changed);
    ctx->Uxlabel33 = label(ctx, "label33", area, "File name filter (*text*)", 11, 410, 237, 14);
    ctx->UxdrawingArea9 = add(ctx, gryvane::create_drawing_area(
        "drawingArea9", area, 347, 357, 100, 100,
        {{XmNmarginWidth, 0}, {XmNmarginHeight, 0}, {XmNborderWidth, 1},
         colour(XmNborderColor, "green")}));
    on.expose(ctx->UxdrawingArea9, act(map_exposed));
    ctx->UxpushButton137 = button(ctx, "pushButton137", top, "Show the selected raster image", 9,
                                  641, 225, 24, act(show_pressed));
    ctx->UxpushButton138 =
        button(ctx, "pushButton138", top, "Close", 152, 668, 140, 24, act(close_pressed));
    ctx->Uxtext117 = field(ctx, "text117", top, 8, 608, 448, 25);
    ctx->Uxlabel188 = label(ctx, "label188", top, "HDF (raster image) content", 10, 479, 279, 16);
    ctx->Uxlabel1 = label(ctx, "label1", top, "Raster image selection", 8, 589, 417, 14);
    ctx->UxpushButton12 = button(ctx, "pushButton12", top, "Send image to Dravost", 242, 641, 219,
                                 24, act(send_pressed));
    ctx->UxpushButton14 =
        button(ctx, "pushButton14", top, "Exit", 293, 668, 168, 24, act(Zel_readexitHDF));
    ctx->Uxform2 = form(ctx, "form2", top, 0, 496, 450, 108);
    ctx->UxscrolledList11 = list(ctx, "scrolledWindow24", "scrolledList11", ctx->Uxform2, 0, 450,
                                 108, 422, 43, raster_selected);
    ctx->UxscrolledWindow24 = XtParent(ctx->UxscrolledList11);
    // Spans y 480 to 660 and so overlaps form2 (496 to 604) and text117 (608 to 633). Stacking
    // among overlapping siblings depends on creation order, so moving this block can change which
    // of them is on top.
    ctx->Uxform5 = form(ctx, "form5", top, 0, 480, 450, 180);
    ctx->UxscrolledText4 = add(ctx, gryvane::create_scrolled_text(
        "scrolledWindow4", "scrolledText4", ctx->Uxform5, UNPLACED, UNPLACED, UNPLACED, UNPLACED,
        430, 83,
        {{XmNtopAttachment, XmATTACH_FORM},
         {XmNbottomAttachment, XmATTACH_FORM},
         {XmNleftAttachment, XmATTACH_FORM},
         {XmNrightAttachment, XmATTACH_FORM}},
        {{XmNscrollHorizontal, True}, {XmNscrollVertical, True}}));
    // This window does not pass through list(), so it has to be given the context here.
    ctx->UxscrolledWindow4 = add(ctx, XtParent(ctx->UxscrolledText4));
    ctx->UxpushButton67 = button(ctx, "pushButton67", top, "Update Gryvane", 9, 668, 140, 24,
                                 act(Zel_UpdateGRYVANE));
    on.destroy(top, ctx, act(read_files_destroyed));
    return top;
}

}  // namespace

Widget create_HDF_read_files() {
    // The build replaces the current context, so the caller's is kept first. With none before, the
    // new record stays current; otherwise the new one is reached only through g_live and its own
    // callbacks.
    HDF_read_filesContextRec *saved = UxHDF_read_filesContext;
    Widget top = _Ux_create_HDF_read_files();
    // The window's routines find this context through read_files_form(); callbacks set
    // the current one themselves.
    UxHDF_read_filesContext = saved ? saved : g_live;
    return top;
}

HDF_read_filesContextRec *read_files_form() { return g_live; }

// The parameter is ignored, since the record may already be gone. Clearing both pointers turns the
// callbacks that test current() into no-ops and makes read_files_form() report no window.
void Zelmar_destroyreadwindowHDF(HDF_read_filesContextRec *) {
    g_live = nullptr;
    UxHDF_read_filesContext = nullptr;
    gryvane::forget_slot(SLOT_READ_FILES);
}
