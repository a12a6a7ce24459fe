// The quick-send page of the Export Data form: its state, opening per send mode, layout,
// labels, target-plane and placement choices.
#include "workspace/quick_send.h"

#include "app/app.h"
#include "app/forms.h"
#include "content/content.h"
#include "export/export.h"
#include "hdf/hdf.h"
#include "hdf/readfiles_form.h"
#include "modis/modis.h"
#include "proj/proj.h"
#include "workspace/HDF_Export_Data.h"

#include <algorithm>
#include <cstdio>
#include <string>

// Opens the quick-send page for the mode held in WHATTOSEND and keeps its widgets in step with
// Send, the placement grid and the output projection. The entry points set the mode first and then
// call HDF_Sendto, which does nothing while the mode is -1. HDF_Sendto opens the form and passes
// to set_sds_label_size_send_zelmar, which works out the size and labels and decides which
// controls the mode can use. The user's placement and plane choices end up in Send, where the run
// code picks them up.
QuickSendState Send = {};
int WHATTOSEND = -1;
// Null cells with nb_cell at -1 mark a grid that is not set up yet; init_gridsetting tests both.
WorkspaceDisplay displ = {0, 0, 0, 0, nullptr, -1};

namespace workspace {
namespace quicksend {

int APPLYRUN = 0;
bool stop_run = false;

void init_gridsetting() {
    // An existing grid is kept, so this can be called before each use without losing its cells or
    // size.
    if (displ.cells && displ.nb_cell >= 0) return;
    delete[] displ.cells;
    displ.width = displ.height = 1024;
    displ.currentCell = displ.displayFlag = 0;
    displ.cells = new WorkspaceCell[4]{{0, 0, 512, 512}, {512, 0, 512, 512},
                                       {0, 512, 512, 512}, {512, 512, 512, 512}};
    // Holds the highest cell index, not a count: four cells give 3, and -1 stands for none.
    displ.nb_cell = 3;
}

void reset_state() {
    // Drops Send.data without freeing it, so a run buffer has to be released before this call.
    Send = {};
    WHATTOSEND = -1;
    delete[] displ.cells;
    displ = {0, 0, 0, 0, nullptr, -1};
    APPLYRUN = 0;
    stop_run = false;
}

namespace {

// Entries of the target-plane menu by choice.
const char *const kPlaneEntry[6] = {"menu1_p17_b7", "menu1_p1_b137", "menu1_p1_b138",
                                    "menu1_p1_b139", "menu1_p54_b7", "menu1_p54_b8"};
const char *const kOverlays[3] = {"toggleButton40", "toggleButton42", "toggleButton43"};

bool binned_grid() { return GEOMETRY.gridParams.code == 77; }

// Mode 1 without an output projection sends raw data.
int effective_mode() { return WHATTOSEND == 1 && paramsTO.code == 30 ? 0 : WHATTOSEND; }

void overlay_toggles_from_settings() {
    set_toggle_addings(gryvane::export_data_widget(kOverlays[0]),
                       gryvane::export_data_widget(kOverlays[1]),
                       gryvane::export_data_widget(kOverlays[2]));
}

}  // namespace
}  // namespace quicksend
}  // namespace workspace

using namespace workspace::quicksend;

void HDF_Sendto() {
    if (WHATTOSEND == -1) return;
    QuickSendView &v = export_panel_view();
    // Read before open_panel, so the position fields are blanked on the first opening and later
    // openings keep their text.
    const bool first = !v.created();
    v.open_panel("bulletinBoard17");
    if (first) {
        Send.byLayers = 0;
        // Blank width and height fields scan as 0 in hdf_send_refreshtext, which then fills all
        // four from the image size.
        for (const char *field : {"text124", "text125", "text126", "text127"})
            v.set_text(field, "");
    }
    v.set_sensitive("menu1_p54_b7", false);
    v.set_mapped("label224", false);
    hdf_send_widget_bank(Send.planeChoice);
    set_sds_label_size_send_zelmar();
    // The entry for a numbered plane is disabled for the RGB modes, whose choice is set to 0 (red,
    // green and blue).
    v.set_sensitive("menu1_p54_b8", !(WHATTOSEND == 2 || WHATTOSEND == 102));
}

namespace {

// The checks come before WHATTOSEND is written, so a refused opening leaves the previous mode in
// force.
void open_for_selection(int mode) {
    if (HDFFILE.current < 0) {
        hdf_message("Select a SDS  first!!");
        return;
    }
    if (!get_sizeeditors()) {
        refresh_sizeeditors();
        return;
    }
    WHATTOSEND = mode;
    if (mode == 0 && !binned_grid() && Drawing_window[SLOT_CONTENT].shown)
        HDF_readfileselectshow();
    HDF_Sendto();
}

}  // namespace

void HDF_SendTozelmar2() { open_for_selection(0); }
void HDF_SendTozelmar2M() { open_for_selection(1); }

// Needs no selected SDS and skips the size-editor check that open_for_selection makes.
void HDF_SendTozelmar2MRGB(int user) {
    WHATTOSEND = user ? 102 : 2;
    HDF_Sendto();
}

void Zel_selectedimagetozelmar(void *context) {
    Zel_readfileselectHDF(static_cast<HDF_read_filesContextRec *>(context));
    WHATTOSEND = 0;
    HDF_Sendto();
    QuickSendView &v = export_panel_view();
    // Has to follow HDF_Sendto, which maps both of these widgets again while it lays out the page.
    v.set_mapped("menu21", false);
    v.set_mapped("toggleButton28", false);
}

void set_label94(const char *name) {
    QuickSendView &v = export_panel_view();
    if (!v.shown()) return;
    const std::string n = name ? name : "";
    // Projection code 30 gives the raw label in all modes, whereas effective_mode turns only mode
    // 1 into raw. That is how mode 2 reaches the RGB wording below.
    switch (paramsTO.code == 30 ? 0 : WHATTOSEND) {
        case 0:
            v.set_label("label94", WHATTOSEND == 2 ? "     (SEND RAW RGB)  "
                                                   : "     (SEND RAW DATA)  ");
            break;
        case 1: v.set_label("label94", "(PROJECTED SLICE)  " + n); break;
        case 2: v.set_label("label94", "(PROJECTED RGB)" + n); break;
        case 102: v.set_label("label94", "(PROJECTED USER RGB)" + n); break;
        default: break;
    }
}

// Takes the size from the first source that applies: the binned grid, the loaded image, the raw
// slice of the selected entry, or the projected output.
void set_real_size(int *width, int *height) {
    int32_t w = 0, h = 0;
    if (binned_grid()) {
        w = GEOMETRY.gridWidth;
        h = GEOMETRY.gridHeight;
    } else if (FROMIMAGE == 1) {
        w = IMAGE.width;
        h = IMAGE.height;
    } else if (effective_mode() == 0) {
        compute_image_dimension_set_towomod(0, HDFFileName, 0, 0, nullptr, nullptr);
        const int32_t k = HDFFILE.current;
        // -1 covers both a slot out of range and a failed open, so SDEND is called only on an id
        // that was really opened.
        const int32_t sd = k >= 0 && k < CONTENT_SLOTS ? SDSTART(HDFFileName, 1) : -1;
        if (sd != -1) {
            if (!get_sdsslicesizebyindex(HDFFileName, k, sd, HDFFILE.index[k], &w, &h))
                w = h = 0;
            SDEND(sd);
        }
    } else {
        set_up_projection();
        if (!compute_image_dimension_set_towomod(1, HDFFileName, 0, 0, &w, &h)) w = h = 0;
    }
    // A failed slice read or projection leaves zeros, and one zero side is enough to take both
    // from the loaded image. The result can still be 0 when IMAGE has no size.
    if (w == 0 || h == 0) {
        w = IMAGE.width;
        h = IMAGE.height;
    }
    *width = w;
    *height = h;
}

void set_sds_label_size_send_zelmar() {
    QuickSendView &v = export_panel_view();
    if (!v.shown()) return;
    const int mode = effective_mode();
    if (mode == 0) {
        set_label94(nullptr);
        // Raw mode refills Send from IMAGE here, with the zoom box taken against the whole image
        // rather than a tile.
        set_ZELIMA(0);
    } else if (mode == 1 || mode == 2 || mode == 102) {
        set_label94(projection_name(paramsTO.code));
    }
    int w = 0, h = 0;
    set_real_size(&w, &h);
    char text[64];
    std::snprintf(text, sizeof text, "width :%d", w);
    v.set_label("label91", text);
    std::snprintf(text, sizeof text, "height:%d", h);
    v.set_label("label92", text);
    // With force at 0, a non-zero width and height already in the fields survive.
    hdf_send_refreshtext(0, 0, w, h, 0);
    // Everything optional is shown first and the switch then hides what the mode cannot use, so
    // nothing stays hidden from an earlier mode.
    for (const char *name : {"menu21", "toggleButton28", "toggleButton2", kOverlays[0],
                             kOverlays[1], kOverlays[2]})
        v.set_mapped(name, true);
    switch (mode) {
        case 0:
            for (const char *t : kOverlays) v.set_mapped(t, false);
            Send.planeChoice = 5;
            break;
        case 1:
            v.set_mapped("toggleButton28", false);
            v.set_mapped("toggleButton2", false);
            Send.planeChoice = 5;
            overlay_toggles_from_settings();
            break;
        case 2:
        case 102:
            v.set_mapped("menu21", false);
            v.set_mapped("toggleButton28", false);
            v.set_mapped("toggleButton2", false);
            Send.planeChoice = 0;
            overlay_toggles_from_settings();
            // The RGB modes can get here with code 30, since effective_mode leaves them alone; the
            // overlay toggles are hidden then.
            if (paramsTO.code == 30)
                for (const char *t : kOverlays) v.set_mapped(t, false);
            break;
        default: break;
    }
    hdf_send_widget_bank(Send.planeChoice);
    if (binned_grid()) v.set_mapped("toggleButton28", false);
    if (CALIBR.no_coefficients) {
        v.set_mapped("menu21", false);
        return;
    }
    // The data set's calibration is taken over only while the export one is off, so a choice
    // already made for export is not overwritten.
    if (CALIBR.apply && !EXPORTCALIBR.on) {
        EXPORTCALIBR.on = CALIBR.apply;
        EXPORTCALIBR.equation = CALIBR.mode;
    }
    v.set_mapped("menu21", true);
    set_up_export_calib_togles();
}

void hdf_sendzel_bank(int choice) {
    Send.planeChoice = choice;
    export_panel_view().set_mapped("text214", choice == 5);
}

void hdf_send_widget_bank(int choice) {
    QuickSendView &v = export_panel_view();
    if (!v.shown()) return;
    v.set_mapped("text214", false);
    if (choice >= 0 && choice < 6) v.set_menu_history("menu62", kPlaneEntry[choice]);
    if (choice != 5) return;
    v.set_mapped("text214", true);
    int n = 0;
    // Text without a leading number becomes -1 and is then clamped to 1. So "abc" gives 1, "12"
    // stays 12 and "5000" gives 4095.
    if (std::sscanf(v.text("text214").c_str(), "%d", &n) != 1) n = -1;
    v.set_text("text214", std::to_string(std::clamp(n, 1, 4095)));
}

int send_by_layers() {
    Send.byLayers = export_panel_view().toggle("toggleButton28") ? 1 : 0;
    if (Send.byLayers) {
        // Tiles go to numbered planes, so turning layers on forces choice 5. Turning them off
        // leaves the choice as it is.
        Send.planeChoice = 5;
        hdf_send_widget_bank(5);
    }
    return Send.byLayers;
}

void hdf_sendzelpos(int mode) {
    QuickSendView &v = export_panel_view();
    Send.placement = mode;
    switch (mode) {
        case 0:
            v.set_mapped("drawingArea20", false);
            v.set_mapped("bulletinBoard66", true);
            break;
        case 1:
            v.set_mapped("drawingArea20", false);
            v.set_mapped("bulletinBoard66", true);
            v.set_mapped("text214", false);
            v.set_mapped("menu62", false);
            v.set_mapped("label224", true);
            Zel_geteditorboxfromzelmar();
            break;
        case 2:
            v.set_mapped("bulletinBoard66", false);
            v.set_mapped("drawingArea20", true);
            Grid_draw_cells_simple(gryvane::export_data_widget("drawingArea20"), Send.cell);
            break;
        default: break;
    }
}

void hdf_initeditorposition(Widget, Widget, Widget, Widget) {
    // Must run first: before the grid exists displ.width and displ.height are 0. On first use the
    // fields then read 0, 0, 1024, 1024.
    init_gridsetting();
    QuickSendView &v = export_panel_view();
    v.set_text("text124", "0");
    v.set_text("text125", "0");
    v.set_text("text126", std::to_string(displ.width));
    v.set_text("text127", std::to_string(displ.height));
}

void hdf_send_refreshtext(int x, int y, int width, int height, int force) {
    QuickSendView &v = export_panel_view();
    if (!v.shown()) return;
    init_gridsetting();
    if (Send.planeChoice == 5) v.set_mapped("text214", true);
    // Brings back the plane menu that hdf_sendzelpos(1) hides. It stands before the early return,
    // so it also happens when the fields are kept.
    v.set_mapped("menu62", true);
    v.set_mapped("label224", false);
    v.set_menu_history("menu20", "menu1_p1_b71");
    if (!force) {
        int w = 0, h = 0;
        if (std::sscanf(v.text("text126").c_str(), "%d", &w) != 1) w = 0;
        if (std::sscanf(v.text("text127").c_str(), "%d", &h) != 1) h = 0;
        if (w != 0 && h != 0) return;
    }
    v.set_text("text124", std::to_string(x));
    v.set_text("text125", std::to_string(y));
    // Sizes are capped by the grid's workspace: a 2048 x 800 image on the initial 1024 x 1024 grid
    // gives 1024 and 800.
    v.set_text("text126", std::to_string(std::min(width, int(displ.width))));
    v.set_text("text127", std::to_string(std::min(height, int(displ.height))));
}

void redraw_all_send_tp_zelmar() {
    if (!export_panel_view().shown() || WHATTOSEND == 0 || paramsTOBE.code == paramsTO.code)
        return;
    paramsTO.code = paramsTOBE.code;
    init_projection(paramsTO);
    // Refreshes labels and sizes for the new projection before the send below starts.
    HDF_Sendto();
    HDF_SendTozelmarprojectdoit();
}

void hdf_sendzeleexit() {
    export_panel_view().close();
    // Later HDF_Sendto calls are ignored until an entry point sets a mode again.
    WHATTOSEND = -1;
}
