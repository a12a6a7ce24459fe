// The form toolkit: scaled builders, the context binder every form's callbacks go
// through, and the text of text widgets.
#include "app_fixture.h"

#include "app/form_menus.h"
#include "app/forms.h"

#include <Xm/BulletinB.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <string>
#include <vector>

using app_test::AppTest;

namespace {

// Smallest record a form can have here; the tests never read its meaning, they compare its address
// to learn which record a callback ran with.
struct ProbeRecord {
    Widget top;
    Widget button;
};
// The current record that the binder below swaps around each callback. It outlives a single test,
// so a test that sets it puts it back to null before it ends.
ProbeRecord *UxProbeContext = nullptr;
const gryvane::ContextBinder on(gryvane::context_slot<ProbeRecord, &UxProbeContext>());

// What each routine saw of the current record.
std::vector<ProbeRecord *> seen;
// Filled only by note_number, while seen grows with each of the three routines, so the two vectors
// differ in length when different routines are bound.
std::vector<int> numbers;
void note_current() { seen.push_back(UxProbeContext); }
void note_number(int n) {
    seen.push_back(UxProbeContext);
    numbers.push_back(n);
}
// Kept as the bare pointer and never dereferenced; the test compares it with the address it passed
// in.
XtPointer lastCall = nullptr;
void note_call(Widget, XtPointer call) {
    seen.push_back(UxProbeContext);
    lastCall = call;
}

// Returns the bulletin board, not its shell. The shell is the board's parent, which is why the
// tests destroy XtParent of the result: that takes down the shell and everything under it.
Widget board(const char *name) {
    Widget shell = gryvane::create_form_shell(name, 0, 0, 200, 100);
    return XtVaCreateManagedWidget(name, xmBulletinBoardWidgetClass, shell, nullptr);
}

// Puts the same record on the board and on the button, so a callback on either widget can find it.
// A widget added later has no record until UxPutContext is called for it.
ProbeRecord *probe_form(const char *name) {
    auto *record = gryvane::new_context_record<ProbeRecord>();
    record->top = board(name);
    UxPutContext(record->top, record);
    record->button = gryvane::create_push_button("probe", record->top, 1, 2, 30, 10, "Go");
    UxPutContext(record->button, record);
    return record;
}

// The field types must match the resources: XtVaGetValues writes through the addresses with the
// size of each resource, so an int here would be filled only in part.
struct Geometry {
    Position x, y;
    Dimension width, height;
};
Geometry geometry_of(Widget w) {
    Geometry g{};
    XtVaGetValues(w, XmNx, &g.x, XmNy, &g.y, XmNwidth, &g.width, XmNheight, &g.height, nullptr);
    return g;
}

}  // namespace

TEST_F(AppTest, BuildersScaleTheDesignedGeometryAndLeaveUnplacedValuesToTheWidget) {
    if (!app_test::start_toolkit()) return;
    // The two factors differ so that a swapped axis shows: x is 10 * 1.5 = 15 and width 30 * 1.5 =
    // 45, while y is 20 * 2 = 40 and height 0 * 2 = 0, raised to 1.
    WIDGET_ZOOM_X = 1.5f;
    WIDGET_ZOOM_Y = 2.0f;
    Widget parent = board("builders");
    Widget placed = gryvane::create_label("placed", parent, 10, 20, 30, 0, "Placed");
    Geometry g = geometry_of(placed);
    EXPECT_EQ(g.x, 15);
    EXPECT_EQ(g.y, 40);
    EXPECT_EQ(g.width, 45);
    EXPECT_EQ(g.height, 1);  // below one pixel becomes one
    Widget free = gryvane::create_push_button("free", parent, gryvane::UNPLACED, 5,
                                              gryvane::UNPLACED, gryvane::UNPLACED, "Free");
    // Reference button made without the builder, with the same label and the already scaled y of
    // 10, so its natural size is what the unplaced width and height must equal. The 5 counts the
    // bytes of "Free" with its terminating null.
    Widget same = XtVaCreateManagedWidget("same", xmPushButtonWidgetClass, parent, XmNy, 10,
                                          XtVaTypedArg, XmNlabelString, XmRString, "Free", 5,
                                          nullptr);
    g = geometry_of(free);
    Geometry s = geometry_of(same);
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 10);
    EXPECT_EQ(g.width, s.width);  // the label's own size
    EXPECT_EQ(g.height, s.height);
    XtDestroyWidget(XtParent(parent));
}

TEST_F(AppTest, BuilderColoursAreTheNamedColoursAndResourcesPassThrough) {
    if (!app_test::start_toolkit()) return;
    Widget parent = board("colours");
    Widget toggle = gryvane::create_toggle(
        "toggle", parent, 0, 0, 40, 20, "T",
        {gryvane::colour(XmNselectColor, "red"), {XmNborderWidth, 3}, {XmNrecomputeSize, False}});
    // Lets the toolkit convert the colour name itself. The pixel value depends on the colormap, so
    // the test compares two widgets instead of expecting a fixed number.
    Widget typed = XtVaCreateManagedWidget("typed", xmToggleButtonWidgetClass, parent,
                                           XtVaTypedArg, XmNselectColor, XmRString, "red", 4,
                                           nullptr);
    // Each start value differs from what is expected later, so a resource that is not read back
    // cannot pass by accident.
    Pixel built = 0, expected = 1;
    Dimension border = 0;
    Boolean recompute = True;
    XtVaGetValues(toggle, XmNselectColor, &built, XmNborderWidth, &border, XmNrecomputeSize,
                  &recompute, nullptr);
    XtVaGetValues(typed, XmNselectColor, &expected, nullptr);
    EXPECT_EQ(built, expected);
    EXPECT_EQ(border, 3);
    EXPECT_FALSE(recompute);
    XtDestroyWidget(XtParent(parent));
}

TEST_F(AppTest, TextOfReadsAndSetsTextsAndTextFieldsOnly) {
    if (!app_test::start_toolkit()) return;
    Widget parent = board("texts");
    Widget text = gryvane::create_text("text", parent, 0, 0, 50, 20, {{XmNvalue, "one"}});
    Widget field = gryvane::create_text_field("field", parent, 0, 30, 50, 20);
    Widget label = gryvane::create_label("label", parent, 0, 60, 50, 20, "label");
    EXPECT_EQ(gryvane::text_of(text), "one");
    gryvane::set_text_of(field, "two");
    EXPECT_EQ(gryvane::text_of(field), "two");
    // A null string empties the widget; the "one" it was created with must not survive.
    gryvane::set_text_of(text, nullptr);
    EXPECT_EQ(gryvane::text_of(text), "");
    // Neither a label nor a null widget is a text: setting does nothing, and reading gives an
    // empty string even though the label shows "label".
    gryvane::set_text_of(label, "ignored");
    gryvane::set_text_of(nullptr, "ignored");
    EXPECT_EQ(gryvane::text_of(label), "");
    EXPECT_EQ(gryvane::text_of(nullptr), "");
    XtDestroyWidget(XtParent(parent));
}

TEST_F(AppTest, BoundRoutinesRunWithTheirFormsRecordAndPutTheOldOneBack) {
    if (!app_test::start_toolkit()) return;
    ProbeRecord *record = probe_form("binder");
    // Made without UxPutContext, so the binder finds no record for this widget.
    Widget bare = gryvane::create_toggle("bare", record->top, 0, 40, 30, 10, "Bare");
    on.activate(record->button, gryvane::act(note_current));
    // Second callback on the same button: one activation must run both, and each must see the
    // form's record.
    on.activate(record->button, gryvane::act(note_number, 4));
    on.value_changed(bare, gryvane::act(note_call));
    ProbeRecord other{};
    // Stands for another form being current when the callbacks fire; it must be hidden during the
    // button's routines and back afterwards.
    UxProbeContext = &other;
    seen.clear();
    numbers.clear();
    XtCallCallbacks(record->button, XmNactivateCallback, nullptr);
    int callData = 9;
    XtCallCallbacks(bare, XmNvalueChangedCallback, &callData);
    // Two entries come from the button and one from the bare toggle.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], record);
    EXPECT_EQ(seen[1], record);
    EXPECT_EQ(numbers, std::vector<int>{4});
    EXPECT_EQ(seen[2], &other);  // a widget without a record keeps the current one
    EXPECT_EQ(lastCall, &callData);
    EXPECT_EQ(UxProbeContext, &other);
    // The pointer refers to a local variable, so it is cleared before that variable goes out of
    // scope.
    UxProbeContext = nullptr;
    XtDestroyWidget(XtParent(record->top));
}

TEST_F(AppTest, DestroyRoutineRunsWithoutTheFreedRecordAndLeavesNoneBehind) {
    if (!app_test::start_toolkit()) return;
    ProbeRecord *record = probe_form("destroyed");
    // The record is handed over explicitly, as the routine has to run after that record is gone
    // and cannot look it up on the widget.
    on.destroy(record->top, record, gryvane::act(note_current));
    UxProbeContext = record;
    seen.clear();
    // Destroying the shell destroys the board as well. Outside event dispatch Xt finishes the
    // destruction before returning, so the routine has already run when seen is checked.
    XtDestroyWidget(XtParent(record->top));
    XSync(display, False);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], nullptr);
    EXPECT_EQ(UxProbeContext, nullptr);

    // Another form's record that was current stays current.
    ProbeRecord *second = probe_form("destroyed2");
    on.destroy(second->top, second, gryvane::act(note_current));
    ProbeRecord other{};
    UxProbeContext = &other;
    XtDestroyWidget(XtParent(second->top));
    EXPECT_EQ(UxProbeContext, &other);
    UxProbeContext = nullptr;
}

TEST_F(AppTest, FormRecordIsTheCurrentOneElseTheSlotsTopOrShellChild) {
    if (!app_test::start_toolkit()) return;
    const int slot = 31;
    // With no current record and an empty slot there is nothing to find, and the answer is null.
    EXPECT_EQ((gryvane::form_record<ProbeRecord, &UxProbeContext>(slot)), nullptr);
    ProbeRecord *record = probe_form("slotted");
    Drawing_window[slot].widget = record->top;
    Drawing_window[slot].created = 1;
    EXPECT_EQ((gryvane::form_record<ProbeRecord, &UxProbeContext>(slot)), record);
    // The shell has no record of its own, so the lookup has to go on to its child, the board.
    Drawing_window[slot].widget = XtParent(record->top);  // a slot that keeps the shell
    EXPECT_EQ((gryvane::form_record<ProbeRecord, &UxProbeContext>(slot)), record);
    ProbeRecord other{};
    UxProbeContext = &other;
    // The slot still leads to the first record, which shows that a current record takes precedence
    // over the slot.
    EXPECT_EQ((gryvane::form_record<ProbeRecord, &UxProbeContext>(slot)), &other);
    UxProbeContext = nullptr;
    EXPECT_EQ(gryvane::slot_record(-1), nullptr);
    // The slot is emptied before the widgets go, so it does not keep a pointer to a destroyed
    // shell.
    Drawing_window[slot] = WindowSlot{};
    XtDestroyWidget(XtParent(record->top));
}
