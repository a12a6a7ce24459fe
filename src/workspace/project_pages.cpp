// The workspace project pages of the Export Data form: page switches, the Motif side of the
// send list and map toggles, and the project page's widgets as the project choice uses
// them; the cell-mapping work itself is not built, its routines do nothing.
#include "workspace/workspace.h"

#include "app/app.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "export/HDF_Export_Data.h"

#include <Xm/List.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

void HDF_DRXPRdestroyPRDIR() { gryvane::forget_slot(SLOT_EXPORT); }

void HDF_changezelmarcellmapping() {
    if (Drawing_window[SLOT_EXPORT].shown) gryvane::open_export_data_panel(EXPORT_PANEL_CELLS);
}
void HDFPRJ_cancel() {
    HDFPRJ_createcell();
    hdf_HDFPRJclose();
}

void Zel_gridselectList2(Widget, XtPointer, XtPointer call) {
    const XmListCallbackStruct *cbs = static_cast<const XmListCallbackStruct *>(call);
    if (!cbs || !cbs->item) return;
    char *text = static_cast<char *>(XmStringUnparse(cbs->item, nullptr, XmCHARSET_TEXT,
                                                     XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
    workspace::project_list_clicked(text ? text : "");
    XtFree(text);
}

// Stand-ins: no cell is mapped and no data set is sent.
void HDF_gridexposeArea3(Widget, XtPointer, XtPointer) {}
void Drx_Pro_next_cell() {}
void HDFPRJ_createcell() {}
void HDFPRJ_deletecell() {}

void Zel_gridselectList4(Widget, XtPointer, XtPointer call) {
    const XmListCallbackStruct *cbs = static_cast<const XmListCallbackStruct *>(call);
    if (cbs) select_send_list_row(cbs->item_position);
}

int HDFDRXEXPORT_Add(Widget toggle, int kind) {
    const int on = toggle && XmIsToggleButton(toggle) && XmToggleButtonGetState(toggle) ? 1 : 0;
    workspace::store_map_toggle(kind, on);
    return on;
}

void set_toggle_addings(Widget coast, Widget rivers, Widget boundaries) {
    const int states[3] = {INDEXIMA.coastlines, INDEXIMA.riverRanks[0], INDEXIMA.boundaries};
    Widget toggles[3] = {coast, rivers, boundaries};
    for (int k = 0; k < 3; k++)
        if (toggles[k] && XmIsToggleButton(toggles[k]))
            XmToggleButtonSetState(toggles[k], states[k] != 0, False);
}

namespace {

Widget ed(int entry) { return gryvane::export_data_widget(entry); }

// The project page on the real form; every call does nothing while the form is not built.
class MotifProjectPageView : public ProjectPageView {
  public:
    void show_project_page() override { gryvane::open_export_data_panel(EXPORT_PANEL_PROJECT); }
    void show_export_page() override {
        if (Drawing_window[SLOT_EXPORT].shown) gryvane::open_export_data_panel(EXPORT_PANEL_MAIN);
    }
    bool panel_shown() const override { return Drawing_window[SLOT_EXPORT].shown != 0; }
    void set_list_double_click_zero() override {
        if (Widget list = ed(ED_scrolledList2)) XtVaSetValues(list, XmNdoubleClickInterval, 0, nullptr);
    }
    void set_project_list(const std::vector<std::string> &items) override {
        Widget list = ed(ED_scrolledList2);
        if (!list) return;
        XmListDeleteAllItems(list);
        for (const std::string &item : items) {
            XmString s = XmStringCreateLocalized(const_cast<char *>(item.c_str()));
            XmListAddItemUnselected(list, s, 0);
            XmStringFree(s);
        }
    }
    void set_label62(const std::string &text) override {
        if (Widget w = ed(ED_label62)) hdf_setlabel(w, text.c_str());
    }
    std::string text45() const override { return gryvane::text_of(ed(ED_text45)); }
    std::string text46() const override { return gryvane::text_of(ed(ED_text46)); }
    void set_text45(const std::string &text) override {
        if (Widget w = ed(ED_text45)) gryvane::set_text_of(w, text.c_str());
    }
    void set_text46(const std::string &text) override {
        if (Widget w = ed(ED_text46)) gryvane::set_text_of(w, text.c_str());
    }
    void set_menu9(int choice) override {
        Widget menu = ed(ED_menu9);
        Widget item = ed(choice == 1 ? ED_menu1_p5_b4 : ED_menu1_p1_b10);
        if (menu && item && (choice == 0 || choice == 1))
            XtVaSetValues(menu, XmNmenuHistory, item, nullptr);
    }
    void show_source_box(int choice) override {
        if (choice != 0 && choice != 1) return;
        if (Widget list = ed(ED_bulletinBoard14)) XtSetMappedWhenManaged(list, choice == 0);
        if (Widget typed = ed(ED_bulletinBoard19)) XtSetMappedWhenManaged(typed, choice == 1);
    }
};

MotifProjectPageView motifView;

}  // namespace

namespace workspace {

void bind_project_page_view() { set_project_page_view(&motifView); }

}  // namespace workspace
