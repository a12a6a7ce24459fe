// The image window form: the menus a window's routines leave in, the names they take in
// order, and the routines the entries and the main widgets run.
#include "app_fixture.h"

#include "app/form_menus.h"
#include "app/forms.h"
#include "app/image_window_form.h"

#include <Xm/Xm.h>
#include <stdexcept>
#include <string>
#include <vector>

using app_test::AppTest;

namespace {

struct WindowRecord {
    std::vector<Widget> widgets;
};
WindowRecord *UxWindowContext = nullptr;
WindowRecord *building = nullptr;
const gryvane::ContextBinder on(gryvane::context_slot<WindowRecord, &UxWindowContext>());

Widget keep(Widget w) {
    building->widgets.push_back(w);
    UxPutContext(w, building);
    return w;
}
void free_record(Widget, XtPointer client, XtPointer) {
    delete static_cast<WindowRecord *>(client);
}

// What the routines were called with, and the record current at the time.
std::vector<int> calls;
std::vector<WindowRecord *> seen;
void note(int n) {
    calls.push_back(n);
    seen.push_back(UxWindowContext);
}
void manual() { note(-1); }
void destroyed() { note(-2); }

std::string label_of(Widget w) {
    XmString s = nullptr;
    XtVaGetValues(w, XmNlabelString, &s, nullptr);
    char *t = s ? static_cast<char *>(XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT,
                                                      nullptr, 0, XmOUTPUT_ALL))
                : nullptr;
    std::string text = t ? t : "";
    XtFree(t);
    XmStringFree(s);
    return text;
}

// The labels of a pane's (or the menu bar's) children, in order.
std::vector<std::string> labels(Widget pane) {
    WidgetList children = nullptr;
    Cardinal n = 0;
    XtVaGetValues(pane, XmNchildren, &children, XmNnumChildren, &n, nullptr);
    std::vector<std::string> out;
    for (Cardinal i = 0; i < n; ++i) out.push_back(label_of(children[i]));
    return out;
}

// A window with File (Read, Close), the palette alone under Color, and Help without the
// Dravost and MODIS topics: every other entry and menu has no routine.
gryvane::ImageWindowForm sparse_form(const std::vector<const char *> &names) {
    using gryvane::act;
    gryvane::ImageWindowForm form{"sparse", 0, 0, false, false, "area", "bar", nullptr,
                                  names.data(), names.size(), {}, {}};
    form.actions.file.read = act(note, 1);
    form.actions.file.close = act(note, 2);
    form.actions.color.palette = note;
    form.actions.help = {note, act(manual), false};
    form.callbacks = {act(destroyed), {}, {}, free_record, false};
    return form;
}

// File: pane, 2 entries, cascade; Color: pane, palette pane, 14 entries, 2 cascades;
// Help: 29 widgets.
constexpr std::size_t kSparseMenuWidgets = 4 + 18 + 29;

std::vector<const char *> numbered_names(std::size_t count) {
    static std::vector<std::string> store;
    store.clear();
    for (std::size_t i = 0; i < count; ++i) store.push_back("m" + std::to_string(i));
    std::vector<const char *> names;
    for (const std::string &s : store) names.push_back(s.c_str());
    return names;
}

gryvane::ImageWindowParts build(const gryvane::ImageWindowForm &form) {
    building = new WindowRecord;
    UxWindowContext = building;
    gryvane::ImageWindowParts parts{};
    try {
        parts = gryvane::build_image_window(form, building, keep, on);
    } catch (...) {
        building = nullptr;
        throw;
    }
    building = nullptr;
    return parts;
}

void activate(Widget w) { XtCallCallbacks(w, XmNactivateCallback, nullptr); }

}  // namespace

TEST_F(AppTest, ImageWindowLeavesOutMenusWithoutRoutinesAndEntriesRunTheirs) {
    ASSERT_TRUE(app_test::start_toolkit());
    calls.clear();
    seen.clear();
    const std::vector<const char *> names = numbered_names(kSparseMenuWidgets);
    const gryvane::ImageWindowParts w = build(sparse_form(names));
    WindowRecord *record = static_cast<WindowRecord *>(UxGetContext(w.main));
    ASSERT_NE(record, nullptr);
    // Main window, drawing, menu bar, then the menus under the names given, in order.
    ASSERT_EQ(record->widgets.size(), 3 + kSparseMenuWidgets);
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_STREQ(XtName(record->widgets[3 + i]), names[i]) << i;

    EXPECT_EQ(labels(w.menuBar), (std::vector<std::string>{"File", "Color", "Help"}));
    Widget help = nullptr;
    XtVaGetValues(w.menuBar, XmNmenuHelpWidget, &help, nullptr);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(label_of(help), "Help");

    Widget file = record->widgets[3], color = record->widgets[7];
    EXPECT_EQ(labels(file), (std::vector<std::string>{"Read...", "Close"}));
    // No contrast stretch, so no separator before the palette.
    EXPECT_EQ(labels(color), (std::vector<std::string>{"Color palette"}));
    const std::vector<std::string> helpEntries = labels(record->widgets[3 + 22]);
    EXPECT_EQ(helpEntries,
              (std::vector<std::string>{"All", "", "File->", "Window->", "Color->", "Plot->", "",
                                        "FAQ", "Authors", "", "French/English manual"}));

    UxWindowContext = nullptr;
    activate(record->widgets[5]);   // Close
    activate(record->widgets[22]);  // the last colour table
    activate(record->widgets[3 + 22 + 1 + 2 + 4 + 7 + 4 + 5 + 1]);  // FAQ
    activate(record->widgets[3 + kSparseMenuWidgets - 2]);            // the manual
    EXPECT_EQ(calls, (std::vector<int>{2, 14, 20, -1}));
    for (WindowRecord *r : seen) EXPECT_EQ(r, record);
    EXPECT_EQ(UxWindowContext, nullptr);

    XtDestroyWidget(w.shell);
    EXPECT_EQ(calls.back(), -2);
}

TEST_F(AppTest, ImageWindowRefusesNamesThatDoNotMatchItsMenus) {
    ASSERT_TRUE(app_test::start_toolkit());
    for (std::size_t count : {kSparseMenuWidgets - 1, kSparseMenuWidgets + 1}) {
        const std::vector<const char *> names = numbered_names(count);
        EXPECT_THROW(build(sparse_form(names)), std::logic_error) << count;
    }
}
