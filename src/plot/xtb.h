// The small toolkit of the plot error box and the hardcopy dialog, on plain X windows:
// a registry of per-window handlers, buttons, button rows, labels, text inputs, blocks
// and a frame layout. Display code only.
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "plot/plot.h"

// Result of a handler: 0 not handled, 1 handled, 2 the modal loop ends.
enum XtbHandled { XTB_NOTDEF = 0, XTB_HANDLED = 1, XTB_STOP = 2 };
typedef int (*XtbHandler)(XEvent *event, void *data);

void xtb_init(Display *display, int screen, unsigned long foreground, unsigned long background,
              XFontStruct *font);
void xtb_register(Window window, XtbHandler handler, void *data);
void *xtb_lookup(Window window);
int xtb_dispatch(XEvent *event);
int xtb_unregister(Window window, void **data);

// A frame: a window with its place and size, as laid out by xtb_fmt_do.
struct xtb_frame {
    Window win;
    int x_loc, y_loc;
    unsigned width, height;
};

typedef int (*XtbButtonCallback)(Window window, void *data, void *value);
void xtb_bt_new(Window parent, const char *label, XtbButtonCallback callback, void *value,
                xtb_frame *frame);
int xtb_bt_get(Window window, void **value);
int xtb_bt_set(Window window, int set, void *value);
void xtb_bt_del(Window window, void **value);

typedef int (*XtbRowCallback)(Window window, int previous, int current, void *value);
void xtb_br_new(Window parent, int count, const char **labels, int initial,
                XtbRowCallback callback, void *value, xtb_frame *frame);
int xtb_br_get(Window window);
void xtb_br_del(Window window);

void xtb_to_new(Window parent, const char *text, XFontStruct *font, xtb_frame *frame);
void xtb_to_del(Window window);

typedef int (*XtbKeyCallback)(Window window, int ch, char *text, void *value);
void xtb_ti_new(Window parent, const char *text, int maximum, XtbKeyCallback callback,
                void *value, xtb_frame *frame);
void xtb_ti_get(Window window, char *text, void **value);
int xtb_ti_set(Window window, const char *text, void *value);
int xtb_ti_ins(Window window, int ch);
int xtb_ti_dch(Window window);
void xtb_ti_del(Window window, void **value);

void xtb_bk_new(Window parent, unsigned width, unsigned height, xtb_frame *frame);
void xtb_bk_del(Window window);

// Layout tree.
enum XtbJust { XTB_CENTER = 0, XTB_LEFT, XTB_RIGHT, XTB_TOP, XTB_BOTTOM };
struct xtb_fmt;
xtb_fmt *xtb_w(xtb_frame *frame);
xtb_fmt *xtb_hort(int justification, int padding, int spacing, ...);  // frames, then null
xtb_fmt *xtb_vert(int justification, int padding, int spacing, ...);
xtb_fmt *xtb_fmt_do(xtb_fmt *tree, unsigned *width, unsigned *height);
void xtb_fmt_free(xtb_fmt *tree);
void xtb_mv_frames(int count, xtb_frame frames[]);

// ---- Error box and hardcopy dialog ----
int make_err_box(const char *message, const char *title, xtb_frame *box);
void del_err_box(Window window);
int err_func(Window window, void *data, void *value);
const char *getline(const char **cursor, char *line, int capacity);
void ho_dialog(Window parent, const char *program, void *windowRecord);
int dev_fun(Window window, int previous, int current, void *data);
int df_fun(Window window, int previous, int current, void *data);
int fd_fun(Window window, int ch, char *text, void *data);
int ok_fun(Window window, void *data, void *value);
int can_fun(Window window, void *data, void *value);
// First choices of the hardcopy dialog: device name, "To Device" or "To File", and the
// file or printer name (empty: the device's default).
extern const char *Odevice;
extern const char *Odisp;
extern const char *OfileDev;
char *my_strcpy(char *destination, const char *text);

namespace gryvane {
// Reads and dispatches the display's events to the toolkit until a handler ends the loop;
// input events of other windows are dropped meanwhile, the rest reach Xt.
void xtb_modal_loop();

// The hardcopy dialog's choices as texts, apart from its windows.
enum { HARDCOPY_TO_DEVICE = 0, HARDCOPY_TO_FILE = 1 };
struct HardcopyForm {
    int device = -1;
    int disposition = -1;
    std::string name, dimension, titleFamily, titleSize, axisFamily, axisSize;
};
// What a checked form runs with.
struct HardcopyRun {
    HardcopyInit init;
    const char *spooler;  // null: to a file
    double dimension, titleSize, axisSize;
};
// Shows the values of device's table entry (the name for the form's disposition).
void hardcopy_form_show(HardcopyForm &form, int device);
// Saves the texts into device's entry; warn receives a text for each unreadable number.
void hardcopy_form_save(const HardcopyForm &form, int device, void (*warn)(const char *));
// Keeps the name under the old disposition and shows the one of the new.
void hardcopy_form_disposition(HardcopyForm &form, int disposition);
// Null when the form can run (run filled), else the text to show.
const char *hardcopy_form_check(const HardcopyForm &form, HardcopyRun *run);

struct HoDialogWindows {
    Window dialog, devices, dispositions, name, dimension, ok, cancel;
};
extern HoDialogWindows ho_dialog_shown;
// Called once the hardcopy dialog is mapped; a test drives it from here.
extern void (*ho_dialog_mapped)(const HoDialogWindows &dialog);

// Windows of the error box while it is up (tests press its button).
struct ErrorBoxWindows {
    Window box;
    Window button;
    int lines;
};
extern ErrorBoxWindows err_box_shown;
// Called once the error box is mapped; a test drives the box from here.
extern void (*err_box_mapped)(const ErrorBoxWindows &box);
}  // namespace gryvane
