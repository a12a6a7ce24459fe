// The send list of the project export page: the entry points of the send menu, the rows of
// the data-set list, and the click that picks a data set and gives it planes.
#include "workspace/workspace.h"

#include "app/app.h"
#include "export/export.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "proj/proj.h"

#include <hdf/mfhdf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Plans which workspace planes the data sets of the open HDF file will fill, without reading their
// values. load_exchange_list4(1) fills LISTTOSEND from the content lines; select_send_list_row
// then toggles an entry. On a pick, select reads rank and sizes and hands out planes from the
// start field on; on a second click, release gives them back and moves later entries down. Such a
// click ends by refreshing the cell labels and redrawing the rows with load_exchange_list4(0).
// PRWHATTOSEND, set by the entry points, decides whether compute_REFSIZES takes its sizes from the
// projection or from the picked entries.
SendListEntry LISTTOSEND[SEND_LIST_SIZE];
// Plane offered to the next data set: select moves it past the planes it hands out, release moves
// it back. Plane 0 is not handed out, since firstPlane 0 marks an entry that is not picked.
int CURRENTPLANE = 1;

namespace {

constexpr int LAST_PLANE = WORKSPACE_PLANES - 1;
// The slice writers hold their index arrays at six dimensions too, so raising this alone would
// admit entries they refuse.
constexpr int MAX_EXPORT_RANK = 6;

bool binned_grid() { return GEOMETRY.gridParams.code == 77; }
bool projected_mode() { return PRWHATTOSEND == 1 || PRWHATTOSEND == 2; }

// Type code of a list row; `last` is the code of the row before for unknown types.
const char *type_code(int numberType, const char *last) {
    switch (numberType) {
    case 4: return "ChU";
    case 5: return "flt";
    case 6: return "dbl";
    case 20: return "ChS";
    case 21: return "ChU";
    case 22: return "ShS";
    case 23: return "ShU";
    case 24: return "InS";
    case 25: return "InU";
    default: return last;
    }
}

// Name part of a content line: the text after its first ":" (the whole text without one).
std::string line_name(const char *line) {
    if (!line) return "";
    const char *colon = std::strchr(line, ':');
    // A colon with nothing after it does not count, so a row keeps a name: "SDS:Temp" gives
    // "Temp", but "Temp:" stays whole.
    if (!colon || colon[1] == '\0') return line;
    return colon + 1;
}

bool listed(int k) {
    if (HDFFILE.kind[k] != KIND_SDS) return false;
    return HDFFILE.rank[k] > 1 || is_CERESFORMAT();
}

void show_current_plane() {
    export_panel_view().set_text("text33", std::to_string(CURRENTPLANE));
}

int selected_entries() {
    int n = 0;
    for (int k = 1; k < SEND_LIST_SIZE; k++)
        if (LISTTOSEND[k].firstPlane > 0) n++;
    return n;
}

void release_entry(SendListEntry &e) {
    std::free(e.dims);
    e.dims = nullptr;
}

// Closes the gap the entry leaves. With one entry on planes 1 to 3, another on 4 to 5 and
// CURRENTPLANE 6, releasing the first moves the second to plane 1 and CURRENTPLANE to 3.
void release(int k) {
    SendListEntry &e = LISTTOSEND[k];
    int count = e.planeCount > LAST_PLANE ? LAST_PLANE - 1 : e.planeCount;
    for (int j = 1; j < SEND_LIST_SIZE; j++)
        if (LISTTOSEND[j].firstPlane > e.firstPlane)
            LISTTOSEND[j].firstPlane = int16_t(LISTTOSEND[j].firstPlane - count);
    // Cleared only after the loop, which needs the old firstPlane to tell later entries from
    // earlier ones; a 0 there would shift all picked entries.
    e.firstPlane = e.planeCount = e.width = e.height = 0;
    release_entry(e);
    CURRENTPLANE -= count;
    show_current_plane();
}

// Reads the data set of entry k and gives it planes from the start-plane field on.
void select(int k) {
    SendListEntry &e = LISTTOSEND[k];
    const int line = e.contentLine;
    const int32_t sd = SDSTART(HDFFileName, DFACC_READ);
    int32_t sds = sd < 0 ? -1 : SDselect(sd, HDFFILE.index[line]);
    char name[H4_MAX_NC_NAME + 1] = "";
    int32_t rank = 0, nt = 0, attrs = 0;
    // SDgetinfo fills in the sizes before the rank can be checked, so the array has room for the
    // library's maximum rank.
    int32_t dims[H4_MAX_VAR_DIMS] = {};
    bool ok = sds >= 0 && SDgetinfo(sds, name, &rank, dims, &nt, &attrs) != FAIL &&
              rank >= 1 && rank <= MAX_EXPORT_RANK;
    if (sds >= 0) SDendaccess(sds);
    if (sd >= 0) SDEND(sd);
    for (int d = 0; ok && d < rank; d++) ok = dims[d] > 0;
    if (!ok) {
        std::printf("HDF(2) read error %d:%s\n", line, HDFFileName);
        std::fflush(stdout);
        hdf_message("HDF read error!!");
        return;
    }
    int16_t layers = 0, layerDim = 0, widthDim = 0, heightDim = 0;
    get_slice_index_position(HDFFILE.index[line], rank, dims, &layers, &layerDim, &widthDim,
                             &heightDim);
    // With null strides compute_slice only counts: sizes {2,3,100,200} with the last two as the
    // image give 6 slices.
    int count = 1;
    compute_slice(rank, nullptr, &count, widthDim, heightDim, dims);
    int width = dims[widthDim], height = dims[heightDim];
    if (binned_grid()) {
        int32_t w = 0, h = 0;
        float *lat = nullptr, *lon = nullptr;
        set_geometry_arrays(&w, &h, &lat, &lon);
        width = w, height = h;
    } else if (is_CERESFORMAT()) {
        width = GEOMETRY.sdsWidth, height = GEOMETRY.sdsHeight;
        // A rank-2 CERES set is cut into lines along its larger dimension, one per index of the
        // smaller: {5,100} takes 5 planes.
        if (rank == 2) count = std::min(dims[0], dims[1]);
    }
    int start = -1;
    // The field is read instead of CURRENTPLANE so that a typed start plane counts. The entry is
    // still untouched here, so a refusal leaves it unpicked.
    if (std::sscanf(export_panel_view().text("text33").c_str(), "%d", &start) != 1 ||
        start < 1 || start > LAST_PLANE) {
        hdf_message("Start plane must lie in 1 to 4095!!");
        return;
    }
    // Summed in 64 bits so that a huge count cannot overflow. Start 4090 with 6 planes ends at
    // 4095 and passes; with 7 it is refused.
    if (count < 1 || int64_t(start) + count - 1 > LAST_PLANE) {
        hdf_message("Too many planes: the data set would pass plane 4095!!");
        return;
    }
    CURRENTPLANE = start;
    e.firstPlane = int16_t(start);
    e.planeCount = int16_t(count);
    e.rank = int16_t(rank);
    e.numberType = int16_t(nt);
    // The fields hold 16 bits: a larger size is cut to 32767 instead of wrapping to a negative
    // one, while the labels show it in full.
    e.width = int16_t(std::min(width, 32767));
    e.height = int16_t(std::min(height, 32767));
    // A list rebuild resets firstPlane but keeps dims, so an old copy may still be held here. If
    // the new allocation fails, dims stays null and the slice writers refuse the entry.
    release_entry(e);
    e.dims = static_cast<int32_t *>(std::malloc(sizeof(int32_t) * size_t(rank)));
    if (e.dims) std::memcpy(e.dims, dims, sizeof(int32_t) * size_t(rank));
    CURRENTPLANE += count;
    show_current_plane();
    ExportPageView &v = export_panel_view();
    char text[96];
    std::snprintf(text, sizeof text, "Width: %5d", width);
    v.set_label("label56", text);
    std::snprintf(text, sizeof text, "Height:%5d", height);
    v.set_label("label55", text);
    std::snprintf(text, sizeof text, "Format: %s", get_deep_name(nt));
    v.set_label("label58", text);
    std::snprintf(text, sizeof text, "Slices: %d", count);
    v.set_label("label57", text);
    // The first pick sets the plane that a list rebuild puts CURRENTPLANE back to.
    if (selected_entries() == 1) FIRSTCURRENTPLANE = CURRENTPLANE - count;
}

}  // namespace

void HDF_SendTozelmarproject() {
    PRWHATTOSEND = 0;
    if (binned_grid()) build_1km_latlon_resolution(HDFFileName, 77, -1);
    HDF_SendTozelmarprojectdoit();
}

void HDF_SendTozelmarprojectM() {
    set_up_projection();
    // Tested after set_up_projection, which has just copied paramsTOBE into paramsTO; before that
    // the code could be the previous projection's.
    if (paramsTO.code == 30) {
        hdf_message("Projection is NOPROJECTION. Switch to RAW MODE!!");
        HDF_SendTozelmarproject();
        return;
    }
    PRWHATTOSEND = 1;
    HDF_SendTozelmarprojectdoit();
}

void HDF_SendTozelmarprojectMRGB() {
    PRWHATTOSEND = 2;
    set_up_projection();
    HDF_SendTozelmarprojectdoit();
}

void set_up_projection() {
    build_1km_latlon_resolution(HDFFileName, 0, -1);
    if (paramsTO.code != paramsTOBE.code)
        hdf_message("Projection type is done by Set projection geometry menu!!");
    get_user_reprojection_geometry();
    paramsTO = paramsTOBE;
    init_projection(paramsTO);
    compute_ideal_size_and_shift(&paramsTO);
}

// With rebuild set, drops all picks and names; otherwise only redraws. Entries are matched to
// content lines by position alone, so a change of HDFFILE needs a rebuild. While the page is not
// shown even the reset is skipped.
void load_exchange_list4(int rebuild) {
    ExportPageView &v = export_panel_view();
    if (!v.shown()) return;
    if (rebuild) {
        for (SendListEntry &e : LISTTOSEND) {
            std::free(e.name);
            e.name = nullptr;
            e.firstPlane = e.numberType = e.planeCount = e.width = e.height = 0;
        }
        CURRENTPLANE = FIRSTCURRENTPLANE;
        show_current_plane();
    }
    std::vector<std::string> rows = {"SDS:Drx Planes:   : SDS list"};
    const char *code = "ChU";
    int k = 0;
    for (int line = 0; line < CONTENT_SLOTS && HDFFILE.line[line] && k + 1 < SEND_LIST_SIZE;
         line++) {
        if (!listed(line)) continue;
        SendListEntry &e = LISTTOSEND[++k];
        const std::string name = line_name(HDFFILE.line[line]);
        char row[600];
        if (rebuild || e.firstPlane == 0) {
            std::snprintf(row, sizeof row, "%3d:    :   :    %s", line + 1, name.c_str());
        } else {
            code = type_code(e.numberType, code);
            const int last = e.firstPlane + e.planeCount - 1;
            const char mark = dravost_not_empty(e.firstPlane, last) ? '*' : ' ';
            std::snprintf(row, sizeof row, "%3d:%c%s %3d:%3d:    %s", line + 1, mark, code,
                          int(e.firstPlane), last, name.c_str());
        }
        rows.push_back(row);
        if (rebuild) {
            e.name = strdup(name.c_str());
            e.contentLine = int16_t(line);
        }
    }
    v.set_list_items("scrolledList4", rows);
}

void select_send_list_row(int row) {
    if (row <= 1 || row > SEND_LIST_SIZE) return;
    // Row 1 is the heading, so row 2 is entry 1 and entry 0 stays unused.
    const int k = row - 1;
    if (!LISTTOSEND[k].name) return;  // no data set on that row
    if (LISTTOSEND[k].firstPlane != 0)
        release(k);
    else
        select(k);
    get_dravost_cell_geometry();
    if (get_dravost_cell_geometry_zero()) compute_REFSIZES();
    ProjectExportSettings &s = INDEXIMA;
    if (projected_mode()) {
        // A cell that still equals the reference size follows it to the new value; a cell of
        // another size is kept. The comparison must come before compute_REFSIZES overwrites the
        // old reference.
        if ((s.cellWidth == REF_WIDTH && s.cellHeight == REF_HEIGHT) || REF_WIDTH == 0) {
            compute_REFSIZES();
            s.cellWidth = REF_WIDTH, s.cellHeight = REF_HEIGHT;
            set_celllabels(1, s.cellX, s.cellY, s.cellWidth, s.cellHeight, 1);
        }
    } else {
        compute_REFSIZES();
    }
    if (s.cellWidth != 0) {
        set_celllabels(1, s.cellX, s.cellY, s.cellWidth, s.cellHeight, 1);
    } else if (projected_mode()) {
        const bool user = USERGEOMETRY.width > 0 && USERGEOMETRY.height > 0;
        set_celllabels(1, 0, 0, user ? USERGEOMETRY.width : REF_WIDTH,
                       user ? USERGEOMETRY.height : REF_HEIGHT, 1);
    }
    if (s.cellWidth == 0) set_celllabels(1, 0, 0, REF_WIDTH, REF_HEIGHT, 0);
    load_exchange_list4(0);
}

// Projected, the size comes from the user's longitude and latitude range, or from the geometry
// when that range is empty. Otherwise it is the largest width and the largest height among picked
// entries, taken separately: 100x50 and 80x90 give 100x90, no picks give 0x0.
void compute_REFSIZES() {
    REF_WIDTH = REF_HEIGHT = 0;
    if (projected_mode() && paramsTO.code != 30) {
        set_up_projection();
        const UserGeometry &u = USERGEOMETRY;
        if (u.lonMin == u.lonMax) {
            REF_WIDTH = GEOMETRY.sdsWidth, REF_HEIGHT = GEOMETRY.sdsHeight;
        } else {
            int32_t w = 0, h = 0;
            compute_ideal_sizes(u.lonMin, u.lonMax, u.latMin, u.latMax, &w, &h, paramsTO);
            REF_WIDTH = w, REF_HEIGHT = h;
        }
        return;
    }
    for (const SendListEntry &e : LISTTOSEND) {
        if (e.firstPlane <= 0) continue;
        REF_WIDTH = std::max(REF_WIDTH, int(e.width));
        REF_HEIGHT = std::max(REF_HEIGHT, int(e.height));
    }
}

// Copies the text after the first ")", or the whole text without one; null counts as empty. The
// caller frees the copy.
void get_dat_name(const char *text, char **out) {
    if (!text) text = "";
    const char *paren = std::strchr(text, ')');
    *out = strdup(paren ? paren + 1 : text);
}
