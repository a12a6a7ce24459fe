// Menus of the generated forms and the callbacks that run their routines.
#include "app/form_menus.h"

#include "app/forms.h"

#include <Xm/CascadeB.h>
#include <Xm/CascadeBG.h>
#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/MenuShell.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/SeparatoG.h>
#include <Xm/Xm.h>
#include <string>

namespace gryvane {

void FormAction::run() const {
    if (plain) plain();
    else if (withInt) withInt(intArg);
    else if (withDouble) withDouble(doubleArg);
}

FormAction act(void (*plain)()) {
    FormAction a;
    a.plain = plain;
    return a;
}

FormAction act(void (*withInt)(int), int arg) {
    FormAction a;
    a.withInt = withInt;
    a.intArg = arg;
    return a;
}

FormAction act(void (*withDouble)(double), double arg) {
    FormAction a;
    a.withDouble = withDouble;
    a.doubleArg = arg;
    return a;
}

namespace {

struct BoundAction {
    ContextSlot slot;
    FormAction action;
};

void run_bound(Widget w, XtPointer client, XtPointer) {
    const auto *b = static_cast<const BoundAction *>(client);
    XtPointer kept = *b->slot;
    if (XtPointer ctx = UxGetContext(w)) *b->slot = ctx;
    b->action.run();
    *b->slot = kept;
}

void free_bound(Widget, XtPointer client, XtPointer) { delete static_cast<BoundAction *>(client); }

XmString label_of(const char *text) {
    return XmStringCreateLtoR(const_cast<char *>(text), const_cast<char *>(XmFONTLIST_DEFAULT_TAG));
}

}  // namespace

void add_action(Widget w, const char *kind, ContextSlot slot, const FormAction &action) {
    auto *b = new BoundAction{slot, action};
    XtAddCallback(w, kind, run_bound, b);
    XtAddCallback(w, XmNdestroyCallback, free_bound, b);
}

Widget create_pane(Widget parent, const char *paneName) {
    std::string shellName = std::string(paneName) + "_shell";
    Widget shell = XtVaCreatePopupShell(shellName.c_str(), xmMenuShellWidgetClass, parent,
                                        XmNwidth, 1, XmNheight, 1, XmNallowShellResize, True,
                                        XmNoverrideRedirect, True, nullptr);
    return XtVaCreateWidget(paneName, xmRowColumnWidgetClass, shell, XmNrowColumnType,
                            XmMENU_PULLDOWN, nullptr);
}

Widget create_push(Widget pane, const char *name, const char *label, bool gadget) {
    XmString s = label_of(label);
    Widget w = XtVaCreateManagedWidget(
        name, gadget ? xmPushButtonGadgetClass : xmPushButtonWidgetClass, pane,
        XmNlabelString, s, nullptr);
    XmStringFree(s);
    return w;
}

Widget create_menu_label(Widget pane, const char *name, const char *label, bool gadget) {
    XmString s = label_of(label);
    Widget w = XtVaCreateManagedWidget(name, gadget ? xmLabelGadgetClass : xmLabelWidgetClass,
                                       pane, XmNlabelString, s, nullptr);
    XmStringFree(s);
    return w;
}

Widget create_separator(Widget pane, const char *name, bool gadget) {
    return XtVaCreateManagedWidget(name, gadget ? xmSeparatorGadgetClass : xmSeparatorWidgetClass,
                                   pane, nullptr);
}

Widget create_cascade(Widget parent, const char *name, const char *label, Widget pane,
                      bool gadget) {
    XmString s = label_of(label);
    Widget w = XtVaCreateManagedWidget(
        name, gadget ? xmCascadeButtonGadgetClass : xmCascadeButtonWidgetClass, parent,
        XmNlabelString, s, XmNsubMenuId, pane, nullptr);
    XmStringFree(s);
    return w;
}

Widget create_option_menu(Widget parent, const char *name, Widget pane, int x, int y) {
    return XtVaCreateManagedWidget(name, xmRowColumnWidgetClass, parent, XmNrowColumnType,
                                   XmMENU_OPTION, XmNsubMenuId, pane, XmNx, form_x(x), XmNy,
                                   form_y(y), XmNspacing, 0, XmNmarginWidth, 0,
                                   XmNmarginHeight, 0, XmNresizeWidth, True, XmNresizeHeight,
                                   True, nullptr);
}

}  // namespace gryvane
