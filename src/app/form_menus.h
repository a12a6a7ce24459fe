// Pieces of the generated forms' menus: pulldown panes in their own menu shells, their
// entries, option menus and cascades, and the callbacks that run one routine with the
// form's context made current.
#pragma once

#include <X11/Intrinsic.h>

namespace gryvane {

// One routine a control runs: with no argument, an integer or a double.
struct FormAction {
    void (*plain)() = nullptr;
    void (*withInt)(int) = nullptr;
    void (*withDouble)(double) = nullptr;
    int intArg = 0;
    double doubleArg = 0.0;
    void run() const;
};
FormAction act(void (*plain)());
FormAction act(void (*withInt)(int), int arg);
FormAction act(void (*withDouble)(double), double arg);

// Current-context pointer of a form: each callback keeps it, makes the widget's record
// current, runs its action and puts the kept value back.
using ContextSlot = XtPointer *;
// Adds a callback of `kind` (XmNactivateCallback ...) that runs `action` under the form's
// context. The action is copied and lives as long as the widget.
void add_action(Widget w, const char *kind, ContextSlot slot, const FormAction &action);

// A pulldown pane in a menu shell named pane + "_shell", a child of `parent`.
Widget create_pane(Widget parent, const char *paneName);
// Entries of a pane; gadgets unless `widgetClassEntries`.
Widget create_push(Widget pane, const char *name, const char *label, bool gadget = true);
Widget create_menu_label(Widget pane, const char *name, const char *label, bool gadget = true);
Widget create_separator(Widget pane, const char *name, bool gadget = true);
Widget create_cascade(Widget parent, const char *name, const char *label, Widget pane,
                      bool gadget = false);
// An option menu at (x, y) (scaled) whose sub-menu is `pane`.
Widget create_option_menu(Widget parent, const char *name, Widget pane, int x, int y);

}  // namespace gryvane
