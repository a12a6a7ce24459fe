// The form toolkit: widget builders, menus, the context binder and text access.
#include "app/form_menus.h"

#include "app/forms.h"

#include <Xm/BulletinB.h>
#include <Xm/CascadeB.h>
#include <Xm/CascadeBG.h>
#include <Xm/DrawingA.h>
#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/List.h>
#include <Xm/MenuShell.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/Separator.h>
#include <Xm/SeparatoG.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>
#include <cstring>
#include <vector>

namespace gryvane {

// Builds Motif widgets and menus and runs form callbacks with the right context record current.
// Most create_ functions go through build, where a WidgetArgs gathers scaled geometry, label and
// resources before the managed widget is made; the menu builders call the toolkit directly. For
// callbacks, add_action stores a FormAction with its context slot in a BoundAction, and
// form_callback later swaps the form's global record, runs the action and puts the record back. A
// record must be attached with UxPutContext before a destroy action is bound, because the binding
// remembers it.
void FormAction::run(Widget widget, XtPointer call) const {
    // The first pointer set decides the call; each act overload sets just one, and an action with
    // none set does nothing.
    if (plain) plain();
    else if (withInt) withInt(intArg);
    else if (withDouble) withDouble(doubleArg);
    else if (withCall) withCall(widget, call);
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

FormAction act(void (*withCall)(Widget, XtPointer)) {
    FormAction a;
    a.withCall = withCall;
    return a;
}

namespace {

// Client data of one callback, allocated by add_action and deleted by free_bound when the widget
// is destroyed.
struct BoundAction {
    ContextSlot slot;
    FormAction action;
    bool destroy;
    XtPointer record;  // the widget's record when it was bound
};

void free_bound(Widget, XtPointer client, XtPointer) { delete static_cast<BoundAction *>(client); }

XmString label_of(const char *text) {
    return XmStringCreateLtoR(const_cast<char *>(text), const_cast<char *>(XmFONTLIST_DEFAULT_TAG));
}

}  // namespace

// With record A current, a button whose own record is B runs its action with B and leaves A
// current again, so one form's callback may set off another's.
void form_callback(Widget w, XtPointer client, XtPointer call) {
    const auto *b = static_cast<const BoundAction *>(client);
    XtPointer kept = b->slot.get();
    // On destruction the record may already be freed, so the action gets null instead of a
    // dangling pointer. Otherwise a widget without a record of its own leaves the current one in
    // place.
    if (b->destroy) b->slot.set(nullptr);
    else if (XtPointer ctx = UxGetContext(w)) b->slot.set(ctx);
    b->action.run(w, call);
    // Putting back a record that went with this widget would leave a dangling global. If B's form
    // is destroyed while B is current, null is left; if A was current, A returns.
    b->slot.set(b->destroy && kept == b->record ? nullptr : kept);
}

void add_action(Widget w, const char *kind, ContextSlot slot, const FormAction &action) {
    const bool destroy = std::strcmp(kind, XmNdestroyCallback) == 0;
    // The record is looked up now because the destroy callback that UxPutContext added earlier
    // removes the association before a destroy action runs.
    auto *b = new BoundAction{slot, action, destroy, UxGetContext(w)};
    XtAddCallback(w, kind, form_callback, b);
    // Added after form_callback so that, for a destroy action, b is still alive while
    // form_callback uses it.
    XtAddCallback(w, XmNdestroyCallback, free_bound, b);
}

void ContextBinder::on(Widget w, const char *kind, const FormAction &a) const {
    add_action(w, kind, slot_, a);
}
void ContextBinder::activate(Widget w, const FormAction &a) const { on(w, XmNactivateCallback, a); }
void ContextBinder::value_changed(Widget w, const FormAction &a) const {
    on(w, XmNvalueChangedCallback, a);
}
void ContextBinder::browse_selection(Widget w, const FormAction &a) const {
    on(w, XmNbrowseSelectionCallback, a);
}
void ContextBinder::expose(Widget w, const FormAction &a) const { on(w, XmNexposeCallback, a); }
void ContextBinder::resize(Widget w, const FormAction &a) const { on(w, XmNresizeCallback, a); }
void ContextBinder::destroy(Widget w, const FormAction &a) const { on(w, XmNdestroyCallback, a); }
// The order of the two registrations is the order of the calls, so the action must not read the
// record. The record has to come from XtMalloc, as UxFreeClientDataCB releases it with XtFree.
void ContextBinder::destroy(Widget top, XtPointer record, const FormAction &a) const {
    XtAddCallback(top, XmNdestroyCallback, UxFreeClientDataCB, record);
    destroy(top, a);
}

// A slot counts as created only after show_slot has popped the window up, so this gives null while
// the form is still being built; form_record then depends on the current global.
XtPointer slot_record(int slot) {
    if (slot < 0 || slot >= WINDOW_SLOT_COUNT || !Drawing_window[slot].created) return nullptr;
    Widget w = Drawing_window[slot].widget;
    if (w && XtIsShell(w)) {
        WidgetList children = nullptr;
        Cardinal count = 0;
        XtVaGetValues(w, XmNchildren, &children, XmNnumChildren, &count, nullptr);
        // A shell without children gives a null widget, which UxGetContext answers with a null
        // record.
        w = count ? children[0] : nullptr;
    }
    return UxGetContext(w);
}

// Only the pointer to the colour name is kept, so the string has to live until the widget is
// built.
Resource colour(const char *resource, const char *colourName) {
    Resource r(resource, 0);
    r.colourName = colourName;
    return r;
}

namespace {

// Builds the argument list of one widget: its scaled geometry, its label text, the
// resources of its kind, then the caller's.
class WidgetArgs {
  public:
    // UNPLACED leaves the resource out altogether, so that the toolkit or the parent's layout
    // decides it. Other values are scaled: a width of 200 at a horizontal factor of 1.5 becomes
    // 300.
    WidgetArgs(Widget parent, int x, int y, int width, int height) : parent_(parent) {
        if (x != UNPLACED) add(XmNx, form_x(x));
        if (y != UNPLACED) add(XmNy, form_y(y));
        if (width != UNPLACED) add(XmNwidth, form_width(width));
        if (height != UNPLACED) add(XmNheight, form_height(height));
    }
    ~WidgetArgs() {
        // A label widget copies the string when it is created, so it can be freed here; build
        // keeps this object alive until then.
        if (label_) XmStringFree(label_);
    }
    WidgetArgs(const WidgetArgs &) = delete;
    WidgetArgs &operator=(const WidgetArgs &) = delete;

    // To be called at most once per object, since label_ holds a single string to free.
    void label(const char *text) {
        label_ = label_of(text ? text : "");
        add(XmNlabelString, reinterpret_cast<XtArgVal>(label_));
    }
    void add(const char *name, XtArgVal value) {
        Arg a;
        XtSetArg(a, const_cast<char *>(name), value);
        args_.push_back(a);
    }
    void add(const Resources &more) {
        for (const Resource &r : more) {
            if (!r.colourName) {
                add(r.name, r.value);
                continue;
            }
            // The conversion a resource file's colour name goes through, on the parent's
            // screen and colormap that the new widget takes over.
            XrmValue from, to;
            from.addr = const_cast<XPointer>(r.colourName);
            from.size = unsigned(std::strlen(r.colourName) + 1);
            Pixel pixel = 0;
            to.addr = reinterpret_cast<XPointer>(&pixel);
            to.size = sizeof pixel;
            // A name that can't be converted adds no argument, so the widget keeps its own default
            // for that resource instead of taking pixel 0.
            if (XtConvertAndStore(parent_, XmRString, &from, XmRPixel, &to))
                add(r.name, XtArgVal(pixel));
        }
    }
    Widget create(WidgetClass cls, const char *name) {
        return XtCreateManagedWidget(name, cls, parent_, args_.data(), Cardinal(args_.size()));
    }

  private:
    Widget parent_;
    XmString label_ = nullptr;
    std::vector<Arg> args_;
};

// The caller's resources are added after those of the kind, so that the caller's value wins where
// both name the same resource.
Widget build(WidgetClass cls, const char *name, Widget parent, int x, int y, int width,
             int height, const char *text, const Resources &kind, const Resources &more) {
    WidgetArgs args(parent, x, y, width, height);
    // Null leaves the label resource out, and a label widget then shows its own name; an empty
    // string gives a blank label.
    if (text) args.label(text);
    args.add(kind);
    args.add(more);
    return args.create(cls, name);
}

}  // namespace

Widget create_widget(WidgetClass cls, const char *name, Widget parent, int x, int y, int width,
                     int height, const Resources &more) {
    return build(cls, name, parent, x, y, width, height, nullptr, {}, more);
}

Widget create_label(const char *name, Widget parent, int x, int y, int width, int height,
                    const char *text, const Resources &more) {
    return build(xmLabelWidgetClass, name, parent, x, y, width, height, text, {}, more);
}

Widget create_push_button(const char *name, Widget parent, int x, int y, int width, int height,
                          const char *text, const Resources &more) {
    return build(xmPushButtonWidgetClass, name, parent, x, y, width, height, text, {}, more);
}

Widget create_toggle(const char *name, Widget parent, int x, int y, int width, int height,
                     const char *text, const Resources &more) {
    return build(xmToggleButtonWidgetClass, name, parent, x, y, width, height, text, {}, more);
}

namespace {

// A control key typed in a text (Ctrl+A above all) would enter an invisible character that
// spoils the value: such characters are dropped, line ends and tabs kept.
void drop_control_characters(Widget, XtPointer, XtPointer call) {
    auto *cbs = static_cast<XmTextVerifyCallbackStruct *>(call);
    // A plain deletion brings no text and passes unchanged.
    if (!cbs || !cbs->text || !cbs->text->ptr || cbs->text->length <= 0) return;
    char *text = cbs->text->ptr;
    int kept = 0;
    for (int i = 0; i < cbs->text->length; ++i) {
        // Read as unsigned so that bytes from 128 up, such as those of accented letters, are kept;
        // as negative values they would fall under 32 and be dropped.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c < 32 && c != '\n' && c != '\t') || c == 127) continue;
        // Compacts in place, which works because kept never passes i: the bytes 'a', 1, 'b' become
        // 'a', 'b' with kept at 2.
        text[kept++] = text[i];
    }
    cbs->text->length = kept;
    // With nothing to insert and no range to replace, the edit is refused. When a selection was to
    // be replaced, the edit goes on and deletes it.
    if (kept == 0 && cbs->startPos == cbs->endPos) cbs->doit = False;
}

// Text widgets: Ctrl+A selects the whole text, as people expect, and no control character
// is entered.
Widget editable(Widget text) {
    // Parsed once, for the first text widget, and shared by the later ones.
    static XtTranslations selectAll = XtParseTranslationTable("Ctrl<Key>a: select-all()");
    XtOverrideTranslations(text, selectAll);
    XtAddCallback(text, XmNmodifyVerifyCallback, drop_control_characters, nullptr);
    return text;
}

}  // namespace

Widget create_text(const char *name, Widget parent, int x, int y, int width, int height,
                   const Resources &more) {
    return editable(build(xmTextWidgetClass, name, parent, x, y, width, height, nullptr, {}, more));
}

Widget create_text_field(const char *name, Widget parent, int x, int y, int width, int height,
                         const Resources &more) {
    return editable(
        build(xmTextFieldWidgetClass, name, parent, x, y, width, height, nullptr, {}, more));
}

Widget create_bulletin_board(const char *name, Widget parent, int x, int y, int width,
                             int height, const Resources &more) {
    return build(xmBulletinBoardWidgetClass, name, parent, x, y, width, height, nullptr,
                 {{XmNmarginWidth, 0}, {XmNmarginHeight, 0}}, more);
}

Widget create_drawing_area(const char *name, Widget parent, int x, int y, int width, int height,
                           const Resources &more) {
    return build(xmDrawingAreaWidgetClass, name, parent, x, y, width, height, nullptr,
                 {{XmNresizePolicy, XmRESIZE_NONE}}, more);
}

// The list and text builders below rely on these policies: with application-defined scrolling, a
// Motif list or text makes and drives the window's scroll bars itself.
Widget create_scrolled_window(const char *name, Widget parent, int x, int y, int width,
                              int height, const Resources &more) {
    return build(xmScrolledWindowWidgetClass, name, parent, x, y, width, height, nullptr,
                 {{XmNscrollingPolicy, XmAPPLICATION_DEFINED},
                  {XmNvisualPolicy, XmVARIABLE},
                  {XmNscrollBarDisplayPolicy, XmSTATIC}},
                 more);
}

Widget create_scrolled_list(const char *windowName, const char *listName, Widget parent, int x,
                            int y, int width, int height, int listWidth, int listHeight,
                            const Resources &windowMore) {
    Widget window = create_scrolled_window(windowName, parent, x, y, width, height, windowMore);
    // The position is left out because the scrolled window lays out its work area. The constant
    // size policy stops long items from widening the list.
    return build(xmListWidgetClass, listName, window, UNPLACED, UNPLACED, listWidth, listHeight,
                 nullptr,
                 {{XmNselectionPolicy, XmBROWSE_SELECT},
                  {XmNlistSizePolicy, XmCONSTANT},
                  {XmNscrollBarDisplayPolicy, XmSTATIC}},
                 {});
}

Widget create_scrolled_text(const char *windowName, const char *textName, Widget parent, int x,
                            int y, int width, int height, int textWidth, int textHeight,
                            const Resources &windowMore, const Resources &textMore) {
    Widget window = create_scrolled_window(windowName, parent, x, y, width, height, windowMore);
    return editable(build(xmTextWidgetClass, textName, window, UNPLACED, UNPLACED, textWidth,
                          textHeight, nullptr, {{XmNeditMode, XmMULTI_LINE_EDIT}}, textMore));
}

// The toolkit returns an allocated copy, which is freed once it is in the string; XtFree accepts
// the null left for widgets of other classes.
std::string text_of(Widget w) {
    if (!w) return std::string();
    char *t = XmIsTextField(w) ? XmTextFieldGetString(w)
              : XmIsText(w)    ? XmTextGetString(w)
                               : nullptr;
    std::string s(t ? t : "");
    XtFree(t);
    return s;
}

void set_text_of(Widget w, const char *text) {
    if (!w) return;
    char *value = const_cast<char *>(text ? text : "");
    if (XmIsTextField(w)) XmTextFieldSetString(w, value);
    else if (XmIsText(w)) XmTextSetString(w, value);
}

// Returns the row-column, not the shell, and leaves it unmanaged, since the menu system shows it
// when its menu is posted. The shell starts at 1 by 1 because a shell can't be realized with zero
// size, and it may grow to fit the entries.
Widget create_pane(Widget parent, const char *paneName) {
    std::string shellName = std::string(paneName) + "_shell";
    Widget shell = XtVaCreatePopupShell(shellName.c_str(), xmMenuShellWidgetClass, parent,
                                        XmNwidth, 1, XmNheight, 1, XmNallowShellResize, True,
                                        XmNoverrideRedirect, True, nullptr);
    return XtVaCreateWidget(paneName, xmRowColumnWidgetClass, shell, XmNrowColumnType,
                            XmMENU_PULLDOWN, nullptr);
}

// The new entry copies the label string, so the local one is freed at once; the other menu
// builders that take a label do the same.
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

// Only the position is scaled; the menu sizes itself to its contents. The pane must exist already,
// as it is linked here.
Widget create_option_menu(Widget parent, const char *name, Widget pane, int x, int y) {
    return XtVaCreateManagedWidget(name, xmRowColumnWidgetClass, parent, XmNrowColumnType,
                                   XmMENU_OPTION, XmNsubMenuId, pane, XmNx, form_x(x), XmNy,
                                   form_y(y), XmNspacing, 0, XmNmarginWidth, 0,
                                   XmNmarginHeight, 0, XmNresizeWidth, True, XmNresizeHeight,
                                   True, nullptr);
}

}  // namespace gryvane
