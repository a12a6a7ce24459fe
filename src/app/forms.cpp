// Runtime of the generated forms and the window slots.
#include "app/forms.h"

#include "app/app.h"
#include "app/display.h"
#include "app/numeric.h"

#include <Xm/DialogS.h>
#include <Xm/Xm.h>
#include <X11/Shell.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

// Shows, hides and keeps track of the program's windows and ties records to their widgets.
// Drawing_window holds each slot's widget and its created and shown flags: show_slot builds a form
// on first use and pops it up, close_slot only hides it, and a destroy callback clears the slot
// when the window is gone. Records are kept in the Xlib context manager, where form callbacks look
// them up. Designed geometry is scaled while a form is built, so the zoom has to be settled before
// that.
Widget UxTopLevel = nullptr;
XtAppContext UxAppContext = nullptr;
Display *display = nullptr;
int screen = 0;

XFontStruct *font_id_variable = nullptr;
XFontStruct *font_id_anno = nullptr;

WindowSlot Drawing_window[WINDOW_SLOT_COUNT] = {};

// The background each numbered button had before set_red_button turned it red; -1 until one is
// saved.
long background_color[64] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

namespace {

// Zero until the first UxPutContext; UxGetContext finds nothing before then.
XContext xcontext_id = 0;

// Looks one level up only, so the widget has to be a shell or the direct child of one, as
// create_form_top returns.
Widget shell_of(Widget w) { return XtIsShell(w) ? w : XtParent(w); }

// First child of a dialog shell that is a rectangle object (the dialog's form).
Widget first_rect_child(Widget shell) {
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(shell, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    for (Cardinal i = 0; i < count; ++i)
        if (XtIsRectObj(children[i])) return children[i];
    return nullptr;
}

// Without this, a later widget allocated at the same address would find the old record.
void DeleteContextCB(Widget w, XtPointer, XtPointer) {
    XDeleteContext(XtDisplayOfObject(w), (XID)w, xcontext_id);
}

// Moves a realised shell so that the whole window, border included, lies on the screen:
// a place given for a wider screen (or a zoom of the forms) must not leave it out of reach.
void fit_on_screen(Widget shell) {
    if (!XtIsRealized(shell)) return;
    Display *d = XtDisplay(shell);
    const int s = DefaultScreen(d);
    Position x = 0, y = 0;
    Dimension width = 0, height = 0, border = 0;
    XtVaGetValues(shell, XmNx, &x, XmNy, &y, XmNwidth, &width, XmNheight, &height, XmNborderWidth,
                  &border, nullptr);
    auto inside = [](int at, int size, int screenSize) {
        // A window 650 wide at 800 on a 1280 wide screen moves to 630. One larger than the screen
        // would get a negative place and is put at 0, so its top left corner stays visible.
        if (at + size > screenSize) at = screenSize - size;
        return at < 0 ? 0 : at;
    };
    const int nx = inside(x, width + 2 * border, DisplayWidth(d, s));
    const int ny = inside(y, height + 2 * border, DisplayHeight(d, s));
    if (nx != x || ny != y) XtVaSetValues(shell, XmNx, Position(nx), XmNy, Position(ny), nullptr);
}

}  // namespace

int UxPopupInterface(Widget widget, XtGrabKind grab) {
    if (!widget) return -1;
    Widget shell = shell_of(widget);
    if (XmIsDialogShell(shell)) {
        Widget child = first_rect_child(shell);
        // Managing the child of a Motif dialog shell is what pops the shell up, so grab counts
        // only where XtPopup is called.
        if (child) XtManageChild(child);
        else XtPopup(shell, grab);
    } else {
        // Realised first, so that the size the window takes is known before it shows.
        XtRealizeWidget(shell);
        fit_on_screen(shell);
        XtPopup(shell, grab);
    }
    // A dialog shown for the first time is realized only by the steps above, so it can't be fitted
    // earlier.
    fit_on_screen(shell);
    return 0;
}

int UxPopdownInterface(Widget widget) {
    if (!widget) return -1;
    Widget shell = shell_of(widget);
    if (XmIsDialogShell(shell)) {
        Widget child = first_rect_child(shell);
        if (child) XtUnmanageChild(child);
        else XtPopdown(shell);
    } else {
        XtPopdown(shell);
    }
    return 0;
}

int UxPutContext(Widget widget, XtPointer context) {
    if (!xcontext_id) xcontext_id = XUniqueContext();
    if (!widget) return -1;
    // Saving again for the same widget replaces its record.
    if (XSaveContext(XtDisplayOfObject(widget), (XID)widget, xcontext_id, (XPointer)context) != 0)
        return -1;
    XtAddCallback(widget, XmNdestroyCallback, DeleteContextCB, nullptr);
    return 0;
}

// Looks up this widget alone, not its parents, so a child without an entry of its own gives null.
XtPointer UxGetContext(Widget widget) {
    if (!widget || !xcontext_id) return nullptr;
    XPointer found = nullptr;
    if (XFindContext(XtDisplayOfObject(widget), (XID)widget, xcontext_id, &found) != 0) return nullptr;
    return (XtPointer)found;
}

void UxFreeClientDataCB(Widget, XtPointer clientData, XtPointer) {
    if (clientData) XtFree((char *)clientData);
}

void set_red_button(Widget button, int number, int on) {
    if (!button || number < 0 || number >= 64) return;
    Pixel red = graphic_colors[2].pixel;
    if (on) {
        Pixel current = 0;
        XtVaGetValues(button, XmNbackground, &current, nullptr);
        // Saved only when not red already: after on, on, off, the second on must not overwrite the
        // real background with red.
        if (current != red) background_color[number] = long(current);
        XtVaSetValues(button, XmNbackground, red, nullptr);
    } else {
        XtVaSetValues(button, XmNbackground, (Pixel)background_color[number], nullptr);
    }
    just_a_look();
}

void hdf_setlabel(Widget widget, const char *label) {
    if (NODISPLAY || !widget) return;
    XmString s = XmStringCreateLtoR(const_cast<char *>(label ? label : ""),
                                    const_cast<char *>(XmFONTLIST_DEFAULT_TAG));
    XtVaSetValues(widget, XmNlabelString, s, nullptr);
    XmStringFree(s);
}

void get_more_defaults() {
    if (!display) return;
    XrmDatabase db = XrmGetDatabase(display);
    if (!db) return;
    char *type = nullptr;
    XrmValue value = {0, nullptr};
    if (!XrmGetResource(db, "Gryvane.zoom", "Gryvane.zoom", &type, &value) || !value.addr) return;
    int v = 8421;
    if (sscanf(value.addr, "%d", &v) != 1) v = 8421;
    // 8421 marks that no number was read. The resource applies only while the zoom is still 100,
    // so a zoom set earlier wins: "150" takes effect at 100 but is ignored at 120.
    if (v != 8421 && v != 100 && WIDGET_ZOOM == 100) gryvane::set_widget_zoom(v);
}

XFontStruct *get_font(const char *pattern) {
    XFontStruct *f = display ? XLoadQueryFont(display, pattern) : nullptr;
    if (!f) {
        printf("Can t load font %s ... loading variable\n", pattern);
        // The fallback is the shared font and may itself be null, so callers have to check the
        // result and must not free it as their own.
        f = font_id_variable;
    }
    return f;
}

namespace gryvane {

int scale_position(int value, float factor) {
    return float_to_int<int>(float(value) * factor);
}

int scale_size(int value, float factor) {
    float product = float(value) * factor;
    // X refuses windows of zero size, so 1 at a factor of 0.5 stays 1. The negated comparison also
    // sends a NaN product here.
    if (!(product >= 1.0f)) return 1;
    return float_to_int<int>(product);
}

int form_x(int x) { return scale_position(x, WIDGET_ZOOM_X); }
int form_y(int y) { return scale_position(y, WIDGET_ZOOM_Y); }
int form_width(int width) { return scale_size(width, WIDGET_ZOOM_X); }
int form_height(int height) { return scale_size(height, WIDGET_ZOOM_Y); }

int fit_widget_zoom_to_screen(int screenWidth, int screenHeight) {
    // The tallest form as designed (the file-content window) and the widest (the AIRS
    // zoom), with room for the window manager's frame around them.
    constexpr int kTallest = 773, kWidest = 650, kFrameRows = 48, kFrameColumns = 16;
    // The zoom is lowered one percent at a time and never raised. On a 1280 x 800 screen 98 needs
    // at least 757 + 48 = 805 rows, while 97 needs about 750 + 48 = 798, so 100 becomes 97. The
    // search stops at 10 whether or not that fits.
    int percent = WIDGET_ZOOM;
    auto fits = [&](int p) {
        const float f = float(double(p) / 100.0);
        return scale_size(kTallest, f) + kFrameRows <= screenHeight &&
               scale_size(kWidest, f) + kFrameColumns <= screenWidth;
    };
    while (percent > 10 && !fits(percent)) --percent;
    if (percent != WIDGET_ZOOM) {
        std::printf("Zoom %d puts windows past the %d x %d screen: zoom %d used\n", WIDGET_ZOOM,
                    screenWidth, screenHeight, percent);
        set_widget_zoom(percent);
    }
    return percent;
}

Widget create_form_shell(const char *formName, int x, int y, int width, int height) {
    std::string shellName = std::string(formName) + "_shell";
    return XtVaCreatePopupShell(shellName.c_str(), topLevelShellWidgetClass, UxTopLevel,
                                XmNx, form_x(x), XmNy, form_y(y),
                                XmNwidth, form_width(width), XmNheight, form_height(height),
                                XmNshellUnitType, XmPIXELS,
                                XmNtitle, formName, XmNiconName, formName, nullptr);
}

Widget create_form_top(const char *formName, WidgetClass topClass, int x, int y, int width,
                       int height, XtPointer context) {
    Widget shell = create_form_shell(formName, x, y, width, height);
    Widget top = XtVaCreateManagedWidget(formName, topClass, shell, XmNwidth, form_width(width),
                                         XmNheight, form_height(height), XmNunitType, XmPIXELS,
                                         XmNresizePolicy, XmRESIZE_NONE, nullptr);
    // Attached before the form adds its callbacks, since add_action reads the record when it
    // binds.
    UxPutContext(top, context);
    return top;
}

void place_beside(Widget widget, Widget beside) {
    if (!widget || !beside) return;
    Widget shell = shell_of(widget), other = shell_of(beside);
    // A shell that is not realized has no settled place or size to compare.
    if (shell == other || !XtIsRealized(shell) || !XtIsRealized(other)) return;
    struct Outer {
        Position x = 0, y = 0;
        int width = 0, height = 0;
    };
    auto outer = [](Widget w) {
        Outer o;
        Dimension width = 0, height = 0, border = 0;
        XtVaGetValues(w, XmNx, &o.x, XmNy, &o.y, XmNwidth, &width, XmNheight, &height,
                      XmNborderWidth, &border, nullptr);
        o.width = width + 2 * border, o.height = height + 2 * border;
        return o;
    };
    const Outer a = outer(shell), b = outer(other);
    // The comparisons are strict, so windows that only touch do not overlap.
    const bool overlap = a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
                         b.y < a.y + a.height;
    if (!overlap) return;
    const int screenWidth = DisplayWidth(XtDisplay(shell), DefaultScreen(XtDisplay(shell)));
    // The left side is tried first, then the right; if neither has room the window stays. With a
    // 300 wide window and the other at 200 and 500 wide, 200 - 300 is negative, but 200 + 500 +
    // 300 = 1000 fits a 1280 wide screen, so x becomes 700.
    if (b.x - a.width >= 0)
        XtVaSetValues(shell, XmNx, Position(b.x - a.width), nullptr);
    else if (b.x + b.width + a.width <= screenWidth)
        XtVaSetValues(shell, XmNx, Position(b.x + b.width), nullptr);
}

namespace {

// A form destroyed under its slot (the window manager's close destroys it) leaves the slot
// as the form's own destroy routine would: nothing may reach the widgets that are gone.
void forget_destroyed_slot(Widget w, XtPointer client, XtPointer) {
    const int slot = int(reinterpret_cast<intptr_t>(client));
    // The slot may have been forgotten or given another widget by then, so it is cleared only if
    // it still holds this one.
    if (Drawing_window[slot].widget == w) forget_slot(slot);
}

}  // namespace

Widget show_slot(int slot, Widget (*create)(), void (*firstTime)(Widget)) {
    if (slot < 0 || slot >= WINDOW_SLOT_COUNT) return nullptr;
    WindowSlot &s = Drawing_window[slot];
    bool first = !s.created || !s.widget;
    if (first) {
        s.widget = create();
        if (s.widget)
            XtAddCallback(s.widget, XmNdestroyCallback, forget_destroyed_slot,
                          reinterpret_cast<XtPointer>(intptr_t(slot)));
    }
    // When create gives no widget the slot stays uncreated, and the next call tries again.
    if (!s.widget) return nullptr;
    if (s.shown) UxPopdownInterface(s.widget);
    UxPopupInterface(s.widget, XtGrabNone);
    s.shown = 1;
    if (first) {
        // Set only after the popup, so slot_record gives null during create, while firstTime can
        // already use it.
        s.created = 1;
        setwindowcolormap(0, shell_of(s.widget), nullptr);
        if (firstTime) firstTime(s.widget);
    }
    return s.widget;
}

void close_slot(int slot) {
    if (slot < 0 || slot >= WINDOW_SLOT_COUNT) return;
    WindowSlot &s = Drawing_window[slot];
    // The widget and the created flag stay, so the next show_slot reuses the window without
    // calling create or firstTime.
    if (s.created && s.widget) UxPopdownInterface(s.widget);
    s.shown = 0;
}

// Clears the table entry only and destroys no widget; the next show_slot then builds the form
// anew.
void forget_slot(int slot) {
    if (slot < 0 || slot >= WINDOW_SLOT_COUNT) return;
    Drawing_window[slot].widget = nullptr;
    Drawing_window[slot].created = 0;
    Drawing_window[slot].shown = 0;
}

}  // namespace gryvane
