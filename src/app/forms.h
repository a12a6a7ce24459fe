// Runtime of the generated forms: the toolkit globals, showing and hiding forms, context
// records attached to widgets, the window slots of the singleton windows, busy marking
// of push buttons and the scaling of designed geometry.
#pragma once

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

extern Widget UxTopLevel;
extern XtAppContext UxAppContext;
extern Display *display;
extern int screen;

extern XFontStruct *font_id_variable;
extern XFontStruct *font_id_anno;

struct WindowSlot {
    Widget widget;
    int created;
    int shown;
};
constexpr int WINDOW_SLOT_COUNT = 36;
extern WindowSlot Drawing_window[WINDOW_SLOT_COUNT];

// Fixed slot of each singleton window.
enum WindowSlotIndex {
    SLOT_READ_FILES = 0,
    SLOT_IMAGE = 1,
    SLOT_VALUES = 2,
    SLOT_CONTENT = 3,
    SLOT_PIXEL_VALUES = 4,
    SLOT_MESSAGE = 5,
    SLOT_STRETCH = 6,
    SLOT_ATTRIBUTES = 7,
    SLOT_PRINT = 8,
    SLOT_EXPORT = 9,
    SLOT_PLOT_SETTINGS = 10,
    SLOT_QUIT = 11,
    SLOT_MAGNIFIER = 12,
    SLOT_HELP = 13,
    SLOT_QA_STATS = 14,
    SLOT_REPROJECTION = 15,
    SLOT_MODIS = 16,
    SLOT_ASSOC_DIRS = 17,
    SLOT_MODIS_VALUES = 18,
    SLOT_MODIS_STRETCH = 19,
    SLOT_OVERLAY = 20,
    SLOT_COLORSCALE = 21,
    SLOT_AIRS = 22,
    SLOT_AIRS_ZOOM = 23,
    SLOT_SDS_INDEXES = 24,
    SLOT_USER_RGB = 25,
    SLOT_USER_RGB_WINDOWS = 26,  // 26 to 35: the user RGB window of each slot
};

int UxPopupInterface(Widget widget, XtGrabKind grab);
int UxPopdownInterface(Widget widget);
int UxPutContext(Widget widget, XtPointer context);
XtPointer UxGetContext(Widget widget);
void UxFreeClientDataCB(Widget widget, XtPointer clientData, XtPointer callData);

// Busy marking: background remembered per button number (-1 when none).
extern long background_color[64];
void set_red_button(Widget button, int number, int on);

// Label string of a label or button; does nothing in a batch run.
void hdf_setlabel(Widget widget, const char *label);

// The X resource "zoom" of the program name "Gryvane".
void get_more_defaults();
// Loads an X font, falling back to font_id_variable.
XFontStruct *get_font(const char *pattern);

// Close action of the image windows: closes them while the read-files window is shown,
// otherwise asks for quit.
void Exit_drawingClose(Widget widget);
void Exit_drawingCloseM(Widget widget);

namespace gryvane {

// Designed geometry scaled by the widget zoom (single precision, truncated); sizes below
// one pixel become one.
int form_x(int x);
int form_y(int y);
int form_width(int width);
int form_height(int height);
int scale_position(int value, float factor);
int scale_size(int value, float factor);

// Lowers the widget zoom (saying so on standard output) until the tallest and the widest
// form, framed by the window manager, fit a screen of this size; returns the zoom in use.
int fit_widget_zoom_to_screen(int screenWidth, int screenHeight);

// The pop-up shell of a form, named name + "_shell", with scaled geometry.
Widget create_form_shell(const char *formName, int x, int y, int width, int height);
// The shell and the top widget of a form (class `topClass`, the form's designed size),
// with the context record attached to the top widget.
Widget create_form_top(const char *formName, WidgetClass topClass, int x, int y, int width,
                       int height, XtPointer context);

// Moves the shell of `widget` to the left or the right of the shell of `beside` when the
// two overlap and the screen has room there; otherwise it stays. A window that a person
// works with then does not hide the one it acts on.
void place_beside(Widget widget, Widget beside);

// Shows a singleton window through its slot: creates it on first use, pops it down when
// shown (so that it comes to the front), pops it up without grab; the first time the
// shell gets the working colormap and `firstTime` runs. Returns the form's top widget.
Widget show_slot(int slot, Widget (*create)(), void (*firstTime)(Widget) = nullptr);
// Close routine of a slot's form: pops it down and clears the shown flag.
void close_slot(int slot);
// Destroy routine of a slot's form: clears the widget and both flags. A form shown through
// show_slot is forgotten so by itself when it is destroyed (the window manager's close).
void forget_slot(int slot);

// One event of the main loop after it was dispatched: the nine checks in their order,
// then the colour set-up while it has not run.
using EventCheck = void (*)(XEvent *);
struct EventLoopSteps {
    const EventCheck *checks;
    int count;
    bool (*coloursReady)();
    void (*setUpColours)();
};
const EventLoopSteps &default_event_loop_steps();
void after_event(XEvent *event, const EventLoopSteps &steps);
[[noreturn]] void main_loop();

}  // namespace gryvane
