// The form toolkit: the builders every generated form makes its widgets with (scaled
// designed geometry, a label text, further resources), the menus (pulldown panes in their
// own menu shells, their entries, option menus and cascades), the one binder that runs a
// routine with the form's context made current, and the text of text widgets.
#pragma once

#include <X11/Intrinsic.h>

#include <string>
#include <type_traits>
#include <vector>

namespace gryvane {

// One routine a control runs: with no argument, an integer, a double, or the calling
// widget and the toolkit's call data.
struct FormAction {
    void (*plain)() = nullptr;
    void (*withInt)(int) = nullptr;
    void (*withDouble)(double) = nullptr;
    void (*withCall)(Widget, XtPointer) = nullptr;
    int intArg = 0;
    double doubleArg = 0.0;
    void run(Widget widget, XtPointer call) const;
};
FormAction act(void (*plain)());
FormAction act(void (*withInt)(int), int arg);
FormAction act(void (*withDouble)(double), double arg);
FormAction act(void (*withCall)(Widget, XtPointer));

// The current-context global of a form, read and set through two functions so that a
// typed record pointer and a plain XtPointer serve alike.
struct ContextSlot {
    XtPointer (*get)();
    void (*set)(XtPointer);
};
template <typename Rec, Rec **Current>
struct ContextOf {
    static XtPointer get() { return *Current; }
    static void set(XtPointer record) { *Current = static_cast<Rec *>(record); }
};
template <typename Rec, Rec **Current>
constexpr ContextSlot context_slot() {
    return {ContextOf<Rec, Current>::get, ContextOf<Rec, Current>::set};
}

// Adds a callback of `kind` (XmNactivateCallback ...) through form_callback: `action`
// runs with the form's current context set to the calling widget's record (kept when the
// widget has none) and put back afterwards. The action is copied and lives as long as
// the widget. A destroy action runs with no current record, for the record is freed by
// then, and leaves none behind when the destroyed record was the current one.
void add_action(Widget w, const char *kind, ContextSlot slot, const FormAction &action);
// The callback procedure of every action that add_action binds.
void form_callback(Widget w, XtPointer client, XtPointer call);

// The callbacks of one form, each kind bound to the form's current-context global.
class ContextBinder {
  public:
    explicit constexpr ContextBinder(ContextSlot slot) : slot_(slot) {}
    void on(Widget w, const char *kind, const FormAction &a) const;
    void activate(Widget w, const FormAction &a) const;
    void value_changed(Widget w, const FormAction &a) const;
    void browse_selection(Widget w, const FormAction &a) const;
    void expose(Widget w, const FormAction &a) const;
    void resize(Widget w, const FormAction &a) const;
    void destroy(Widget w, const FormAction &a) const;
    // The destroy routine of a form's top widget that owns `record` (from
    // new_context_record): the record is freed first, then `a` runs.
    void destroy(Widget top, XtPointer record, const FormAction &a) const;

  private:
    ContextSlot slot_;
};

// A form's context record, zeroed; the form's top widget frees it (ContextBinder::destroy).
template <typename Rec>
Rec *new_context_record() {
    auto *record = reinterpret_cast<Rec *>(XtMalloc(sizeof(Rec)));
    *record = Rec{};
    return record;
}

// The record of a singleton form outside its callbacks: the one attached to the form's
// top widget in `slot` (the shell's first child where the slot keeps the shell); null
// while the window was not created.
XtPointer slot_record(int slot);
// The record of a form: the current one inside one of its callbacks, else the slot's.
template <typename Rec, Rec **Current>
Rec *form_record(int slot) {
    return *Current ? *Current : static_cast<Rec *>(slot_record(slot));
}

// One more resource of a built widget: a value, or a colour by name, converted as the
// toolkit converts a colour name given for that resource.
struct Resource {
    const char *name;
    XtArgVal value = 0;
    const char *colourName = nullptr;
    template <typename T>
    Resource(const char *resource, T v) : name(resource) {
        if constexpr (std::is_pointer_v<T>) value = reinterpret_cast<XtArgVal>(v);
        else value = static_cast<XtArgVal>(v);
    }
};
Resource colour(const char *resource, const char *colourName);
using Resources = std::vector<Resource>;

// A designed position or size left out: the form's attachments or the widget decide it.
constexpr int UNPLACED = -32768;

// Builders: the widget `name` of class `cls` under `parent`, managed, at the designed
// (x, y, width, height) scaled by the widget zoom, with `more` resources.
Widget create_widget(WidgetClass cls, const char *name, Widget parent, int x, int y, int width,
                     int height, const Resources &more = {});
// Label, push button and toggle with the label text `text`.
Widget create_label(const char *name, Widget parent, int x, int y, int width, int height,
                    const char *text, const Resources &more = {});
Widget create_push_button(const char *name, Widget parent, int x, int y, int width,
                          int height, const char *text, const Resources &more = {});
Widget create_toggle(const char *name, Widget parent, int x, int y, int width, int height,
                     const char *text, const Resources &more = {});
Widget create_text(const char *name, Widget parent, int x, int y, int width, int height,
                   const Resources &more = {});
Widget create_text_field(const char *name, Widget parent, int x, int y, int width, int height,
                         const Resources &more = {});
// A bulletin board without margins.
Widget create_bulletin_board(const char *name, Widget parent, int x, int y, int width,
                             int height, const Resources &more = {});
// A drawing area that keeps its size.
Widget create_drawing_area(const char *name, Widget parent, int x, int y, int width,
                           int height, const Resources &more = {});
// An application-defined scrolled window with static scroll bars.
Widget create_scrolled_window(const char *name, Widget parent, int x, int y, int width,
                              int height, const Resources &more = {});
// A browse-selection list of constant size in the scrolled window `windowName` at
// (x, y, width, height); the list itself is listWidth x listHeight. Returns the list.
Widget create_scrolled_list(const char *windowName, const char *listName, Widget parent, int x,
                            int y, int width, int height, int listWidth, int listHeight,
                            const Resources &windowMore = {});
// A multi-line text of textWidth x textHeight in the scrolled window `windowName`.
// Returns the text.
Widget create_scrolled_text(const char *windowName, const char *textName, Widget parent, int x,
                            int y, int width, int height, int textWidth, int textHeight,
                            const Resources &windowMore = {}, const Resources &textMore = {});

// The text of a text or text-field widget; empty for any other widget and for none.
std::string text_of(Widget w);
// Sets the text of a text or text-field widget; does nothing for any other.
void set_text_of(Widget w, const char *text);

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
