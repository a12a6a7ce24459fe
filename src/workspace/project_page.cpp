// The project export page of the Export Data form: opening it in a mode, the mode label,
// the equation and map choices, the cell geometry and the plane editors. The widgets are
// reached through the form's view, so that tests can drive the rules without a display.
#include "workspace/workspace.h"

#include "app/app.h"
#include "export/export.h"
#include "proj/proj.h"

#include <cstdio>
#include <string>

// Decides what the project export page shows and stores for the chosen mode. PRWHATTOSEND holds
// that mode: 1 is a projected slice, 2 a projected RGB, 0 raw data, and a negative value means
// nothing to open. It has to be set before HDF_SendTozelmarprojectdoit fills the page, and
// HDFPRJ_cancelAll puts it back to -1. Typed cell geometry runs from the text fields through
// get_dravost_cell_geometry, which clamps it to the workspace, and back through set_celllabels
// into INDEXIMA.
int PRWHATTOSEND = -1;
// Element 0 is the on/off flag and element 1 the scaling code; opening the page clears both.
int EXPORTCALIBRADD[2] = {0, 0};
int FIRSTCURRENTPLANE = 1;
// Size taken when the width field holds exactly 0.
int REF_WIDTH = 0, REF_HEIGHT = 0;

namespace workspace {
namespace projexport {
int APPLYRUN = 0;
}  // namespace projexport
}  // namespace workspace

namespace {

// Kept in the order x, y, width, height, which set_celllabels relies on when it pairs them with
// its values.
const char *const kCellFields[4] = {"text75", "text76", "text78", "text81"};

// "%d" of a field; -1 when it does not start with a number.
int field_number(const std::string &text) {
    int v = -1;
    if (std::sscanf(text.c_str(), "%d", &v) != 1) return -1;
    return v;
}

// Pads to five columns, so 512 becomes "  512"; field_number skips the blanks when it reads the
// text back.
std::string five(int v) {
    char text[32];
    std::snprintf(text, sizeof text, "%5d", v);
    return text;
}

}  // namespace

void Export_cancel() {
    std::printf("Export_cancel\n");
    std::fflush(stdout);
}

void HDF_SendTozelmarprojectdoit() {
    if (PRWHATTOSEND < 0) return;
    if (!workspace::pro_filename_allocated && !set_upDravostprojectname()) return;
    ExportPageView &v = export_panel_view();
    v.open_panel("bulletinBoard23");
    EXPORTCALIBRADD[0] = EXPORTCALIBRADD[1] = 0;
    v.set_mapped("toggleButton30", false);
    v.set_mapped("pushButton42", false);
    v.set_label("label63", PRO_filename);
    if (!load_zelmarstruct()) {
        HDF_changezelmarproject();
        Export_cancel();
    }
    const char *maps[3] = {"toggleButton33", "toggleButton37", "toggleButton38"};
    // Both projected modes keep the map toggles; the raw branch below hides them again and maps
    // toggleButton30 instead.
    for (const char *m : maps) v.set_mapped(m, true);
    if (PRWHATTOSEND == 1) {
        set_label93(projection_name(paramsTO.code));
        // The label may have reopened the page in raw mode.
        if (PRWHATTOSEND != 1) return;
        set_up_projection();
    } else if (PRWHATTOSEND == 2) {
        set_label93(projection_name(paramsTO.code));
    } else {
        set_label93("");
        v.set_mapped("toggleButton30", true);
        for (const char *m : maps) v.set_mapped(m, false);
    }
    load_exchange_list4(1);
    set_celllabels(0, 0, 0, 0, 0, 0);
    v.set_toggle("toggleButton33", INDEXIMA.coastlines != 0);
    v.set_toggle("toggleButton37", INDEXIMA.riverRanks[0] != 0);
    v.set_toggle("toggleButton38", INDEXIMA.boundaries != 0);
    v.set_toggle("toggleButton30", INDEXIMA.fitCellGeometry != 0);
}

void set_label93(const char *name) {
    ExportPageView &v = export_panel_view();
    if (!v.shown()) return;
    const std::string projection = name ? name : "";
    switch (PRWHATTOSEND) {
    case 1:
        // In this case the page is closed and the mode reset before the other opening runs, so a
        // caller must read PRWHATTOSEND again afterwards.
        if (paramsTOBE.code == 30) {
            HDFPRJ_cancelAll();
            HDF_SendTozelmarprojectM();
            return;
        }
        v.set_label("label93", "(PROJECTED SLICE)  " + projection);
        break;
    case 2: v.set_label("label93", "(PROJECTED RGB)" + projection); break;
    case 0: v.set_label("label93", "     (SEND RAW DATA)  "); break;
    default: break;
    }
}

int Plot_exportscalingadd(int code) {
    // Code 3 stores {1, 3} and code 0 stores {0, 0}.
    EXPORTCALIBRADD[0] = code == 0 ? 0 : 1;
    EXPORTCALIBRADD[1] = code;
    return code;
}

namespace workspace {

void store_map_toggle(int which, int on) {
    switch (which) {
    case 0: INDEXIMA.coastlines = on; break;
    // Both river ranks switch together, which is why reading rank 0 is enough to set the toggle.
    case 1: INDEXIMA.riverRanks[0] = INDEXIMA.riverRanks[1] = on; break;
    case 2: INDEXIMA.boundaries = on; break;
    default: break;
    }
}

}  // namespace workspace

void set_celllabels(int show, int x, int y, int width, int height, int keep) {
    ExportPageView &v = export_panel_view();
    if (!show) {
        for (const char *f : kCellFields) v.set_text(f, "");
        return;
    }
    const int values[4] = {x, y, width, height};
    for (int k = 0; k < 4; k++) v.set_text(kCellFields[k], five(values[k]));
    // With keep at 0 the numbers are only displayed and the stored export geometry stays as it
    // was.
    if (keep) {
        INDEXIMA.cellX = x, INDEXIMA.cellY = y;
        INDEXIMA.cellWidth = width, INDEXIMA.cellHeight = height;
    }
}

void get_dravost_cell_geometry() {
    ExportPageView &v = export_panel_view();
    const int W = workspace::mirror.workspaceWidth, H = workspace::mirror.workspaceHeight;
    int x = field_number(v.text("text75")), y = field_number(v.text("text76"));
    int width = field_number(v.text("text78")), height = field_number(v.text("text81"));
    // A typed 0 width replaces the height too, even a valid one. An empty width reads as -1 and so
    // falls through to 512 instead.
    if (width == 0) width = REF_WIDTH, height = REF_HEIGHT;
    if (x < 0 || x > W) x = 0;
    if (y < 0 || y > H) y = 0;
    if (width <= 0) width = 512;
    if (height <= 0) height = 512;
    if (width > W) {
        width = W;
        hdf_message("Image width > maximum width space. Modify Dravost workspace geometry!!");
    }
    if (height > H) {
        height = H;
        hdf_message("Image height > maximum height space. Modify Dravost workspace geometry!!");
    }
    // The size was limited on its own above; this trims it to the room right of x. With W = 1000,
    // x = 800 and width = 512, the width becomes 200.
    if (x + width > W) width = W - x;
    if (y + height > H) height = H - y;
    set_celllabels(1, x, y, width, height, 1);
}

int get_dravost_cell_geometry_zero() {
    ExportPageView &v = export_panel_view();
    return field_number(v.text("text78")) <= 0 || field_number(v.text("text81")) <= 0 ? 1 : 0;
}

void set_up_Dravost_editors(int) {
    ExportPageView &v = export_panel_view();
    if (!v.shown() || DisplayBase.nb_displ < 0 || !DisplayBase.displays) return;
    v.set_text("text33", std::to_string(FIRSTCURRENTPLANE));
    // A plane whose x0 equals x1 counts as free. If planes 1 and 2 have a width and 3 has none,
    // the label shows 3; if no plane is free it shows WORKSPACE_PLANES.
    int first = WORKSPACE_PLANES;
    for (int p = 1; p < WORKSPACE_PLANES; p++)
        if (workspace::mirror.planes[p].x0 == workspace::mirror.planes[p].x1) {
            first = p;
            break;
        }
    v.set_label("label41", five(first));
    v.set_mapped("label52", false);
}

void refresh_send_zelmar() {
    if (export_panel_view().created()) set_up_Dravost_editors(0);
}

void HDF_advanceclose() {
    export_panel_view().close();
    workspace::projexport::APPLYRUN = 0;
}

void HDFPRJ_cancelAll() {
    HDF_advanceclose();
    PRWHATTOSEND = -1;
}

// The cell map of the cell-mapping page is never shown: nothing to check.
void Zel_gridcheckpos(XEvent *) {}
