// The workspace project pages of the Export Data form: page switches and closing; the
// project and cell work itself is not built, its routines do nothing.
#include "workspace/workspace.h"

#include "app/forms.h"
#include "export/HDF_Export_Data.h"

void HDF_DRXPRdestroyPRDIR() { gryvane::forget_slot(SLOT_EXPORT); }

// No project is known: shows the main page only.
void HDF_SendTozelmarprojectdoit() { gryvane::open_export_data_panel(EXPORT_PANEL_MAIN); }

void HDF_changezelmarproject() {
    if (Drawing_window[SLOT_EXPORT].shown) gryvane::open_export_data_panel(EXPORT_PANEL_PROJECT);
}
void HDF_changezelmarcellmapping() {
    if (Drawing_window[SLOT_EXPORT].shown) gryvane::open_export_data_panel(EXPORT_PANEL_CELLS);
}
void hdf_HDFPRJclose() {
    if (Drawing_window[SLOT_EXPORT].shown) gryvane::open_export_data_panel(EXPORT_PANEL_MAIN);
}
void HDFPRJ_cancel() {
    HDFPRJ_createcell();
    hdf_HDFPRJclose();
}
void HDF_advanceclose() { gryvane::close_export_data(); }

// Stand-ins: no project is read or written.
void Zel_gridselectList2(Widget, XtPointer, XtPointer) {}
void hdf_HDFPRJSElect() {}
void Ze_pixelselectprojeect(int) {}
void HDF_gridexposeArea3(Widget, XtPointer, XtPointer) {}
void Drx_Pro_next_cell() {}
void HDFPRJ_createcell() {}
void HDFPRJ_deletecell() {}
void Zel_gridselectList4(Widget, XtPointer, XtPointer) {}
void HDFPRJ_ClrDO() {}
void HDFPRJ_Adddata() {}
int HDFDRXEXPORT_Add(Widget, int) { return 0; }
int Plot_exportscalingadd(int code) { return code; }
