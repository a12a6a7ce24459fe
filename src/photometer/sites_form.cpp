// The site-list window "Photometers_list": the form, its list lines and its callbacks.
#include "photometer/sites.h"
#include "photometer/sites_form.h"

#include "app/display.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "app/hook.h"
#include "photometer/browser.h"
#include "photometer/browser_windows.h"
#include "photometer/hooks.h"

#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/ScrolledW.h>
#include <Xm/Xm.h>

#include <vector>

// Builds the site-list window, fills it from the site table and passes a picked row on.
// create_photometer_list is the way in: it first settles a pending choice, then the UNDOPHOTOLIST
// case, and only otherwise pops the window up. dump_phometers writes table entry k to row k + 2,
// the mapping that choose_listed_photometer reverses. The window's state lives in one slot of
// W_zelmarstate: Cancel hides the form for reuse, while its destruction makes the next opening
// build a new one.
Photometers_listContext *UxPhotometers_listContext = nullptr;

namespace {

constexpr int kSlot = 1;

// Set only while create_Photometers_list runs; put() attaches this record to each widget it
// stores.
Photometers_listContext *building = nullptr;

const gryvane::ContextBinder on(
    gryvane::context_slot<Photometers_listContext, &UxPhotometers_listContext>());

// Besides filling the field, it ties the record to the widget, which is how list_widget later
// finds the list from the form alone.
Widget put(Widget *place, Widget w) {
    *place = w;
    UxPutContext(w, building);
    return w;
}

void Zel_get_photometer_cb(Widget w, XtPointer call) { Zel_get_photometer(w, nullptr, call); }

// Null until the slot is marked created and again after the form is destroyed, so callers must
// test the result.
Widget list_widget() {
    if (!W_zelmarstate[kSlot].created || !W_zelmarstate[kSlot].widget) return nullptr;
    auto *c = static_cast<Photometers_listContext *>(UxGetContext(W_zelmarstate[kSlot].widget));
    return c ? c->UxscrolledList1 : nullptr;
}

}  // namespace

Widget create_Photometers_list() {
    building = gryvane::new_context_record<Photometers_listContext>();
    // The global points at the new record only during the build; the former value is put back
    // before returning.
    Photometers_listContext *previous = UxPhotometers_listContext;
    UxPhotometers_listContext = building;
    Photometers_listContext *c = building;
    Widget top = put(&c->UxPhotometers_list,
                     gryvane::create_form_top("Photometers_list", xmFormWidgetClass, 160, 120,
                                              200, 500, building));
    // The button must exist before the list, whose bottom edge is attached to it.
    put(&c->UxpushButton5,
        gryvane::create_push_button("pushButton5", top, 0, 640, 220, 23, "Cancel",
                                    {gryvane::colour(XmNforeground, "black"),
                                     {XmNleftAttachment, XmATTACH_FORM},
                                     {XmNrightAttachment, XmATTACH_FORM},
                                     {XmNbottomAttachment, XmATTACH_FORM},
                                     {XmNtopAttachment, XmATTACH_NONE}}));
    Widget list = gryvane::create_scrolled_list(
        "scrolledWindow2", "scrolledList1", top, 0, 0, gryvane::UNPLACED, gryvane::UNPLACED, 262,
        680,
        {{XmNshadowThickness, 0},
         {XmNvisualPolicy, XmVARIABLE},
         {XmNleftAttachment, XmATTACH_FORM},
         {XmNtopAttachment, XmATTACH_FORM},
         {XmNrightAttachment, XmATTACH_FORM},
         {XmNbottomAttachment, XmATTACH_WIDGET},
         {XmNbottomWidget, c->UxpushButton5},
         {XmNbottomOffset, 3}});
    XtVaSetValues(list, XmNresizePolicy, XmRESIZE_NONE, nullptr);
    // Motif puts a scrolled list inside a scrolled window of its own, so the parent of the list is
    // that window.
    put(&c->UxscrolledWindow2, XtParent(list));
    put(&c->UxscrolledList1, list);
    on.activate(c->UxpushButton5, gryvane::act(QIMO_Photexit));
    on.browse_selection(list, gryvane::act(Zel_get_photometer_cb));
    on.destroy(top, building, gryvane::act(Photo_destroy));
    UxPhotometers_listContext = previous;
    building = nullptr;
    return top;
}

void Zel_get_photometer(Widget, XtPointer, XtPointer call) {
    auto *cb = static_cast<XmListCallbackStruct *>(call);
    if (cb) gryvane::choose_listed_photometer(cb->item_position);
}

void dump_phometers() {
    Widget list = list_widget();
    if (list) {
        XmListSetBottomPos(list, 1);
        XmListDeleteAllItems(list);
        // The cast only satisfies Motif's non-const parameter; the header text is not changed.
        XmString header = XmStringCreateLocalized(const_cast<char *>(gryvane::kPhotometerListHeader));
        XmListAddItem(list, header, 1);
        XmStringFree(header);
    }
    // Sorting comes before the lines are made, so rows run from the nearest site outwards. It runs
    // without a list too, since it also sets INPUT.
    MODIS_sort_photometers();
    if (list) {
        const int n = gryvane::photometer_count();
        std::vector<XmString> items(static_cast<size_t>(n));
        char line[4096];
        for (int k = 0; k < n; ++k) {
            gryvane::photometer_list_line(photometers[k], line, sizeof line);
            items[size_t(k)] = XmStringCreateLocalized(line);
        }
        // Position 2 puts the sites below the header, in table order.
        if (n > 0) XmListAddItems(list, items.data(), n, 2);
        // The list keeps its own copies of the strings, so these must be freed here.
        for (XmString s : items) XmStringFree(s);
    }
    Expose_drawing1();
}

void create_photometer_list() {
    WindowSlot &slot = W_zelmarstate[kSlot];
    if (gryvane::apply_pending_site()) {
        if (slot.shown) dump_phometers();
        return;
    }
    // In this case the window is never opened: a visible list is refreshed and the sites are
    // marked on the image.
    if (UNDOPHOTOLIST) {
        if (slot.shown) dump_phometers();
        gryvane::call_hook(gryvane::PHOTOMETER_HOOKS.mark_sites_on_image, 0);
        return;
    }
    if (!UxTopLevel || qimo::NODISPLAY) return;
    const bool first = !slot.created;
    if (first) slot.widget = create_Photometers_list();
    UxPopupInterface(slot.widget, XtGrabNone);
    slot.shown = 1;
    if (first) {
        // Must be set before dump_phometers below, because list_widget returns null while
        // `created` is 0 and the new list would stay empty.
        slot.created = 1;
        setwindowcolormap(0, slot.widget, nullptr);
    }
    dump_phometers();
}

void QIMO_Photexit() {
    W_zelmarstate[kSlot].shown = 0;
    if (W_zelmarstate[kSlot].widget) UxPopdownInterface(W_zelmarstate[kSlot].widget);
}

// Clearing `created` makes list_widget return null and the next opening build a fresh form.
void Photo_destroy() {
    W_zelmarstate[kSlot].shown = 0;
    W_zelmarstate[kSlot].created = 0;
}

Widget photometer_list_widget() { return list_widget(); }
