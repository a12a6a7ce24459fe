// Read-back of Motif widgets for window tests: label and text contents, list items,
// shell titles, toggle states and whether a widget is on the screen.
#pragma once

#include <X11/Intrinsic.h>
#include <Xm/List.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <string>
#include <vector>

namespace gryvane_test {

// The text of a label, push button or toggle.
inline std::string label_of(Widget w) {
    XmString s = nullptr;
    XtVaGetValues(w, XmNlabelString, &s, nullptr);
    char *t = nullptr;
    XmStringGetLtoR(s, const_cast<char *>(XmFONTLIST_DEFAULT_TAG), &t);
    std::string out(t ? t : "");
    XtFree(t);
    XmStringFree(s);
    return out;
}

// The contents of a text or text field.
inline std::string text_of(Widget w) {
    char *t = XmTextGetString(w);
    std::string out(t ? t : "");
    XtFree(t);
    return out;
}

// The items of a list, in order.
inline std::vector<std::string> list_items(Widget list) {
    XmStringTable table = nullptr;
    int count = 0;
    XtVaGetValues(list, XmNitems, &table, XmNitemCount, &count, nullptr);
    std::vector<std::string> out;
    for (int i = 0; i < count; i++) {
        char *t = (char *)XmStringUnparse(table[i], nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT,
                                          nullptr, 0, XmOUTPUT_ALL);
        out.emplace_back(t ? t : "");
        XtFree(t);
    }
    return out;
}

// The title of a shell.
inline std::string title_of(Widget shell) {
    char *title = nullptr;
    XtVaGetValues(shell, XmNtitle, &title, nullptr);
    return title ? title : "";
}

// True when a realised widget's window is mapped.
inline bool is_mapped(Widget w) {
    XSync(XtDisplay(w), False);
    XWindowAttributes a;
    if (!XtIsRealized(w) || !XGetWindowAttributes(XtDisplay(w), XtWindow(w), &a)) return false;
    return a.map_state != IsUnmapped;
}

}  // namespace gryvane_test
