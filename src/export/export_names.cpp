// The file export panel: remembered names, output directory and the panel opener.
#include "export/export.h"

PanelSize BOARDS[5] = {};

// Stand-ins until the panel logic is filled in.
void HDF_readfiledumpvaluesPanel() { export_panel_view().open_panel("bulletinBoard18"); }
void hdf_rawdumpexit() {
    if (export_panel_view().shown()) export_panel_view().close();
}
