// The project export run behind the page's two action buttons: the cell check, the run's
// equation, the element type of every target plane, the writer of the mode for each
// selected entry with the state files saved after each, then the link and the hand-overs.
#include "workspace/workspace.h"

#include "app/app.h"
#include "export/data_output.h"
#include "export/export.h"
#include "hdf/calibration.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "proj/proj.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// Planes count from 1, so this is both the highest index and the number of usable planes.
constexpr int LAST_PLANE = WORKSPACE_PLANES - 1;

// The record as it was before the run; null while no run equation is in force.
CalibrationState *CALIBRSAVE = nullptr;

// Puts the run's equation into CALIBR for the lifetime of the guard, on every way out.
class RunEquation {
  public:
    // Copying is disabled below because the destruction of a copy would end the run's equation
    // while the original guard is still in use.
    RunEquation() { set_scaling_mode(); }
    ~RunEquation() { unset_scaling_mode(); }
    RunEquation(const RunEquation &) = delete;
    RunEquation &operator=(const RunEquation &) = delete;
};

// The end is exclusive: first plane 5 with 3 planes gives 8, and the loops visit 5, 6 and 7.
int end_plane(const SendListEntry &e) {
    const int end = int(e.firstPlane) + int(e.planeCount);
    return end > LAST_PLANE ? LAST_PLANE - 1 : end;
}

// The result of unlink is ignored, so a bank that does not exist is no error.
void remove_bank(const char *name) {
    std::string path;
    if (workspace::plane_dir_path(name, path)) unlink(path.c_str());
}

// Works in two passes over the list: the first clears and types every target plane, the second
// writes the data. A plane that cannot be prepared therefore stops the run before any entry is
// written.
int create_all_files(int mode, int keep) {
    if (!create_directories()) return 0;
    RunEquation equation;
    zel_writeDisplayOnDisk();
    ProjectExportSettings &s = INDEXIMA;
    // Start values for a running minimum and maximum; the first selected entry replaces both.
    s.firstPlaneWritten = 9999;
    s.lastPlaneEnd = -1;
    int maxWidth = -1, maxHeight = -1;
    // Slot 0 of the list is skipped, and a firstPlane of 0 marks an unused slot.
    for (int k = 1; k < SEND_LIST_SIZE; k++) {
        const SendListEntry &e = LISTTOSEND[k];
        if (e.firstPlane == 0) continue;
        const int end = end_plane(e);
        // Clearing has to come before prepare_plane_type, as it resets the plane's element type to
        // 0.
        if (!keep) clear_data_planes(e.firstPlane, end);
        if (e.firstPlane < s.firstPlaneWritten) s.firstPlaneWritten = e.firstPlane;
        if (end > s.lastPlaneEnd) s.lastPlaneEnd = end;
        if (e.width > maxWidth) maxWidth = e.width;
        if (e.height > maxHeight) maxHeight = e.height;
        // CALIBR already holds the run's equation here. When it applies, every target plane
        // becomes float32 whatever type the source has.
        const int t = CALIBR.apply ? int(ELEMENT_FLOAT32) : get_dravost_deep_type(e.numberType);
        for (int p = e.firstPlane; p < end; p++)
            if (!workspace::prepare_plane_type(p, t)) return 0;
    }
    // Still -1 means that the first pass met no selected entry.
    if (maxWidth == -1) {
        hdf_message("No SDS selected!!");
        return 0;
    }
    int red = 0, green = 0, blue = 0;
    get_dravost_view_planes(&red, &green, &blue);
    int found[3] = {0, 0, 0};
    int xs[3] = {0, 0, 0}, ys[3] = {0, 0, 0}, ws[3] = {0, 0, 0}, hs[3] = {0, 0, 0};
    for (int k = 1; k < SEND_LIST_SIZE; k++) {
        const SendListEntry &e = LISTTOSEND[k];
        if (e.firstPlane == 0) continue;
        int ok = 0;
        if (mode == 1) {
            build_1km_latlon_resolution(HDFFileName, 0, e.contentLine);
            ok = HDF_readfilevaluesPro(k, red, green, blue, &found[0], &found[1], &found[2],
                                       keep);
        } else {
            ok = HDF_readfilevalues(k, red, green, blue, &found[0], &found[1], &found[2], xs, ys,
                                    ws, hs);
        }
        // A failure here leaves the entries before it written and their state saved, but no link
        // is made and nothing is announced.
        if (!ok) return 0;
        workspace::save_project_state();
    }
    create_new_project();
    send_new_project(get_file_name(PRO_filename.c_str()), s.firstPlaneWritten, s.lastPlaneEnd,
                     0, 0, 0, 0);
    for (int v = 0; v < 3; v++) {
        // Only views that the writers flagged get a stretch. Mode 1 uses the one cell rectangle
        // for all of them, mode 0 the rectangle reported for each view.
        if (!found[v]) continue;
        if (mode == 1)
            send_enhance(v + 1, s.cellX, s.cellY, s.cellWidth, s.cellHeight, 0, 0, 0, 0, 0);
        else
            send_enhance(v + 1, xs[v], ys[v], ws[v], hs[v], 0, 0, 0, 0, 0);
    }
    if (mode == 1) draw_map_addings_project(s.cellX, s.cellY, s.cellWidth, s.cellHeight);
    return 1;
}

// One press of an action button: keep 0 clears the target planes first.
void run(int keep, const char *button) {
    using workspace::projexport::APPLYRUN;
    // A press dispatched while a run is going ends here, before it can touch the shared settings.
    if (APPLYRUN) return;
    ProjectExportSettings &s = INDEXIMA;
    get_dravost_cell_geometry();
    // Kept because the reference size may stand in for an empty cell during the run; both values
    // are put back at the end.
    const int cellWidth = s.cellWidth, cellHeight = s.cellHeight;
    if (s.cellWidth == 0) s.cellWidth = REF_WIDTH, s.cellHeight = REF_HEIGHT;
    if (s.cellWidth == 0 || s.cellHeight == 0) {
        APPLYRUN = 0;
        return;
    }
    gryvane::exportio::drop_shown_image();
    ExportPageView &v = export_panel_view();
    // Turning the button red dispatches pending events: a press among them must find the
    // run already going.
    APPLYRUN = 1;
    v.set_busy(button, true);
    // The current cell is noted before the structure is read again, so that it can be selected
    // once more after a successful run.
    int cell = -1;
    const WorkspaceDisplayTable &t = DisplayBase;
    if (t.displays && t.currentDisplay >= 0 && t.currentDisplay <= t.nb_displ)
        cell = t.displays[t.currentDisplay].currentCell;
    read_zelmar_structure();
    // Saved before the next line can change it. With mode 1 and output code 30 the run is done as
    // mode 0, yet the user's choice of 1 is back afterwards.
    const int mode = PRWHATTOSEND;
    if (PRWHATTOSEND == 1 && paramsTO.code == 30) PRWHATTOSEND = 0;
    if (PRWHATTOSEND == 1 || PRWHATTOSEND == 2) set_up_projection();
    int ok = 0;
    if (PRWHATTOSEND == 0) {
        s.fitCellGeometry = v.toggle("toggleButton30") ? 1 : 0;
        ok = create_all_filesCASE2(keep);
    } else if (PRWHATTOSEND == 1) {
        // A clearing run switches cell fitting off, while an adding run keeps the setting in
        // force.
        if (!keep) s.fitCellGeometry = 0;
        ok = create_all_filesCASE1(keep);
        clear_IMAREFI();
    }
    if (ok) {
        read_zelmar_structure();
        set_up_Dravost_editors(0);
        // `t` is a reference, so it shows the table as it stands after the reload; the pointer and
        // index are therefore tested again.
        if (cell >= 0 && t.displays && t.currentDisplay >= 0 && t.currentDisplay <= t.nb_displ)
            t.displays[t.currentDisplay].currentCell = int16_t(cell);
    }
    s.cellWidth = cellWidth, s.cellHeight = cellHeight;
    v.set_busy(button, false);
    APPLYRUN = 0;
    PRWHATTOSEND = mode;
    load_exchange_list4(1);
}

}  // namespace

void HDFPRJ_ClrDO() { run(0, "pushButton20"); }
void HDFPRJ_Adddata() { run(1, "pushButton21"); }

// The numbers do not run in parallel: CASE1 is mode 1, the projected export, and CASE2 is mode 0.
int create_all_filesCASE1(int keep) { return create_all_files(1, keep); }
int create_all_filesCASE2(int keep) { return create_all_files(0, keep); }

// `end` is exclusive, and planes outside 1 to LAST_PLANE are passed over.
void clear_data_planes(int first, int end) {
    MirrorMemory &m = workspace::mirror;
    for (int p = first; p < end; p++) {
        if (p < 1 || p > LAST_PLANE) continue;
        // The format record owns this name; the pointer is nulled so that a second clear frees
        // nothing twice.
        std::free(mirror_format.sourceName[p]);
        mirror_format.sourceName[p] = nullptr;
        m.planes[p] = {-1, -1, -1, -1};
        mirror_format.dataWidth[p] = mirror_format.dataHeight[p] = -1;
        mirror_format.aux[p] = 0;
        mirror_format.elementType[p] = 0;
        // The plane's file is closed before its bank is removed from disk.
        ze_close_mem_file(p);
        char name[32];
        FILL_DATA_BANK_NAME(p, name);
        remove_bank(name);
        int view = 0;
        if (p == m.red) view = 1;
        if (p == m.green) view = 2;
        if (p == m.blue) view = 3;
        // A plane that is on none of the three views has no view bank to drop.
        if (view == 0) continue;
        FILL_VIEW_BANK_NAME(view, name);
        remove_bank(name);
        m.views[view] = {-1, -1, -1, -1};
        m.viewMarks[view] = 0;
    }
}

// The saved copy is shallow, so for the length of the run it alone holds the earlier arrays.
// Nulling the pointers in CALIBR keeps the clean-up in unset_scaling_mode from freeing them.
void set_scaling_mode() {
    delete CALIBRSAVE;
    CALIBRSAVE = new CalibrationState(CALIBR);
    CalibrationState &c = CALIBR;
    c.apply = EXPORTCALIBRADD[0];
    c.use_attribute_type = 0;
    // Setting 6 is not a mode of its own: it selects the attribute type and leaves c.mode as it
    // was.
    if (EXPORTCALIBRADD[1] == 6)
        c.use_attribute_type = 1;
    else
        c.mode = EXPORTCALIBRADD[1];
    // The saved copy still holds these: the run builds its own.
    c.units = c.radiance_units = c.reflectance_units = nullptr;
    c.radiance_scales = c.radiance_offsets = nullptr;
    c.reflectance_scales = c.reflectance_offsets = nullptr;
    c.scales = c.offsets = c.fill_values = nullptr;
    c.slopes = c.intercepts = nullptr;
}

// The run's own arrays must be released before the saved record is copied back, since the copy
// overwrites the only pointers to them. Without a saved record the call does nothing.
void unset_scaling_mode() {
    if (!CALIBRSAVE) return;
    gryvane::clear_calibration_record();
    std::free(CALIBR.slopes);
    std::free(CALIBR.intercepts);
    CALIBR = *CALIBRSAVE;
    delete CALIBRSAVE;
    CALIBRSAVE = nullptr;
}
