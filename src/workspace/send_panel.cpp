// Send panel.
#include "workspace/workspace.h"

#include "app/journal.h"
#include "export/HDF_Export_Data.h"

// Returns at once: the send panel does not exist yet.
void HDF_sendzelexpose(XEvent *) {}


// The send panel does not exist yet: records the call.
void Zel_selectedimagetozelmar(void *) { gryvane::note_call("Zel_selectedimagetozelmar"); }
// Stand-ins: the send panels are not built; requests are recorded, refreshes do nothing.
void HDF_Sendto() { gryvane::note_call("HDF_Sendto"); }
void set_sds_label_size_send_zelmar() {}
void HDF_SendTozelmar2() { gryvane::note_call("HDF_SendTozelmar2"); }
void HDF_SendTozelmar2M() { gryvane::note_call("HDF_SendTozelmar2M"); }
void HDF_SendTozelmar2MRGB(int w) { gryvane::note_call("HDF_SendTozelmar2MRGB", std::to_string(w)); }

// Stand-ins: the send and export panels show no projection yet.
void redraw_all_send_tp_zelmar() {}
void set_label94(const char *) {}

// Quick-send panel: closing pops the form down; nothing is sent.
void hdf_sendzeleexit() { gryvane::close_export_data(); }
void hdf_sendzelpos(int) {}
void hdf_initeditorposition(Widget, Widget, Widget, Widget) {}
void HDF_gridexpose(Widget, XtPointer, XtPointer) {}
void hdf_sendzel_bank(int) {}
void hdf_sendzelapplyapply() {}
int send_by_layers() { return 0; }
