// The file-content window's logic: its list of data sets and Vdata fields, the selection
// of an entry and "Show SDS as an image".
#include "content/content.h"
#include "content/content_form.h"

#include "content/hooks.h"
#include "app/app.h"
#include "app/journal.h"
#include "hdf/hdf.h"
#include "hdf/number_types.h"
#include "imageview/imageview.h"
#include "plot/plot.h"

#include <cstdio>
#include <cstring>
#include "app/airs_records.h"

// List position of the last selection, counted from 1; -1 before the first. It survives a reload,
// so set_item_position_list1 can select the same position in the new list.
int N_CBS = -1;
// Number of the action a double click repeats, read by Plot_ApplyActionDCLICK; -1 matches no case
// there, so nothing happens.
int LASTACTION = -1;
// Nonzero while a read is running. Showing, plotting and double clicks return at once when it is
// set, so whoever raises it must clear it on every way out.
int runlecture = 0;
int IS_ANY_PLOT_WINDOW = 0;

namespace {

using gryvane::CONTENT_HOOKS;
using gryvane::FileContentView;

const char *line_of(int entry) {
    // Null covers a number outside the table as well as a slot without a line, so callers need one
    // test.
    if (entry < 0 || entry >= CONTENT_SLOTS) return nullptr;
    return HDFFILE.line[entry];
}

}  // namespace

namespace gryvane {

// Keeps the last directory and the file name, with the slash before them: "/data/modis/a.hdf" has
// its last slashes at 5 and 11 and gives "/modis/a.hdf". "a.hdf" has no slash and comes back
// whole; a null path gives an empty title.
std::string content_title_of(const char *path) {
    if (!path) return std::string();
    const long n = long(std::strlen(path));
    long i = n - 1;
    while (i >= 0 && path[i] != '/') --i;
    if (i > 0) {
        long j = i - 1;
        while (j > 0 && path[j] != '/') --j;
        i = j;
    }
    if (i < 0) i = 0;
    return std::string(path + i);
}

}  // namespace gryvane

int Hdf_load_init(int value) {
    gryvane::note_call("Hdf_load_init");
    return value;
}

void send_zelmar_Button() {}


void Hdf_reset_listeOther() {
    gryvane::note_call("Hdf_reset_listeOther");
    FileContentView *v = gryvane::shown_content_view();
    if (!v) return;
    v->list_clear();
    v->set_text(FC_text1, "");
    // -1 stands for no selection: HDF_readfileselectshow and HDF_readfileselectplot2 return at
    // once on it.
    HDFFILE.current = -1;
}

// Rebuilds the list for the current file and returns its number of entries. Without a data set, a
// window on screen is emptied and left, and the result is 0.
int Hdf_load_listeOther() {
    if (!is_any_sds()) {
        if (gryvane::shown_content_view()) {
            Hdf_reset_listeOther();
            HDF_ancilcleartext();
            HDF_filecontentExit();
        }
        return 0;
    }
    FileContentView *v = gryvane::shown_content_view();
    if (!v) HDF_content_create();
    // Fetched again because the creation above may have made the view; it can still be null, hence
    // the tests below.
    v = gryvane::content_view();
    Hdf_reset_listeOther();
    HDF_ancilcleartext();
    // Entry numbers of the former list mean nothing for the new one; -1 keeps the next show from
    // taking an equal number for an image already drawn.
    HDFFILE.lastShown = -1;
    if (v) v->set_mapped(FC_menu15, false);
    std::vector<std::string> items;
    int only = -1;
    for (int e = 0; e < CONTENT_LINES && HDFFILE.line[e]; ++e) {
        // Other kinds stay out of the list, so a list position is not an entry number;
        // Zel_getoptlisthdf1 converts it.
        if (HDFFILE.kind[e] != KIND_SDS && HDFFILE.kind[e] != KIND_VDATA) continue;
        if (items.empty()) only = e;
        items.push_back(HDFFILE.line[e]);
    }
    if (v) v->list_add(items);
    // A lone entry becomes current at once and can be shown without a click in the list.
    if (items.size() == 1) {
        HDFFILE.current = only;
        if (v) v->set_text(FC_text1, HDFFILE.line[only]);
    }
    if (gryvane::shown_content_view()) send_zelmar_Button();
    set_item_position_list1(int(items.size()));
    return int(items.size());
}

void set_item_position_list1(int count) {
    FileContentView *v = gryvane::content_view();
    // Positions start at 1. The kept one is selected if the new list reaches that far: 5 in a list
    // of 3 selects nothing.
    if (v && N_CBS > 0 && N_CBS <= count) v->list_select(N_CBS);
}

void SET_content_title(const char *path) {
    gryvane::note_call("SET_content_title", path ? path : "");
    if (FileContentView *v = gryvane::shown_content_view())
        v->set_title(gryvane::content_title_of(path).c_str());
}

// Makes IMAGE_TITLE printable and cuts out the text after the first ':' up to and including the
// first ')': "SDS:(10x20) Temp" becomes "SDS: Temp". Without a colon the cut starts at the
// beginning; without a ')' nothing is cut.
void filter_IMAGE_TITLE() {
    // Ends the text at 64 characters, which also bounds the loop and the searches below; the
    // buffer must hold at least 65.
    IMAGE_TITLE[64] = 0;
    for (char *p = IMAGE_TITLE; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 32 || c > 127) *p = '.';
    }
    char *close = std::strchr(IMAGE_TITLE, ')');
    if (!close) return;
    char *colon = std::strchr(IMAGE_TITLE, ':');
    char *to = colon ? colon + 1 : IMAGE_TITLE;
    // A colon behind the bracket leaves nothing to cut, as in "a) b: c".
    if (to > close) return;
    // Source and target overlap, hence memmove; the added 1 moves the terminating zero too.
    std::memmove(to, close + 1, std::strlen(close + 1) + 1);
}

void set_up_IMAGE_TITLE(int entry) {
    const char *line = line_of(entry);
    if (!line || std::strlen(line) <= 1) {
        IMAGE_TITLE[0] = 0;
        return;
    }
    std::snprintf(IMAGE_TITLE, sizeof IMAGE_TITLE, "%s", line);
    filter_IMAGE_TITLE();
}

void Zel_getoptlisthdf1(int position) {
    FileContentView *v = gryvane::content_view();
    N_CBS = position;
    // Emptied first, so the early returns below leave no former line in the field.
    if (v) v->set_text(FC_text1, "");
    Ze_pixelvalexit();
    if (!is_any_sds()) return;
    // Turns the 1-based list position into an entry number, which relies on the rasters standing
    // before the listed entries. With two 8-bit rasters and one 24-bit raster, position 1 is entry
    // 3.
    const int entry = HDFFILE.rasters8Count + (position - 1) + HDFFILE.rasters24Count;
    const char *line = line_of(entry);
    if (!line) return;
    HDFFILE.current = entry;
    if (v) v->set_text(FC_text1, line);
    gryvane::call_hook(CONTENT_HOOKS.show_export_selection, line);
    READ_ANCILIARY(HDFFileName, entry, 1);
    set_up_IMAGE_TITLE(entry);
    HDF_ancilsettext();
    send_zelmar_Button();
    HDF_readfileselectplotsel();
    gryvane::call_hook(CONTENT_HOOKS.refresh_send_page);
    gryvane::call_hook(CONTENT_HOOKS.show_send_size);
    Small_icons_buildexposecheck();
    if (AIRS.is_airs && AIRS.cube_kind == 1) {
        // A negative third index is what HDF_readfileselectshow tests to open the cube windows
        // instead of reading one image.
        INDEX.dimIndex[2] = -1;
        if (v) v->set_text(FC_text18, set_indextex(2));
    }
    gryvane::call_hook(CONTENT_HOOKS.read_own_comments);
    if (v && v->slot_shown(2)) HDF_readfileselectvalues();
    // The open windows are asked about when the flag is set; once none is found the flag drops,
    // and later selections skip the plot.
    if (IS_ANY_PLOT_WINDOW && is_any_plot_window()) HDF_readfileselectplot();
    else IS_ANY_PLOT_WINDOW = 0;
}

void HDF_readfileselectshow() {
    if (HDFFILE.current < 0 || runlecture) return;
    runlecture = 1;
    LASTACTION = 1;
    FileContentView *v = gryvane::content_view();
    get_sizeeditors();
    refresh_sizeeditors();
    if (AIRS.is_airs && AIRS.cube_kind == 1 && INDEX.dimIndex[2] < 0) {
        gryvane::call_hook(CONTENT_HOOKS.open_cube_image_window);
        gryvane::call_hook(CONTENT_HOOKS.open_cube_zoom_window);
        runlecture = 0;
        return;
    }
    // One dimension cannot serve as both width and height of an image; a data set of rank 1 has no
    // such choice and passes.
    if (INDEX.rank > 1 && INDEX.widthDim == INDEX.heightDim) {
        hdf_message("Select different width and height toggles!");
        runlecture = 0;
        return;
    }
    // With the image no longer on screen, the same entry has to be read again, so the comparison
    // below must fail.
    if (!v || !v->slot_shown(1)) HDFFILE.lastShown = -1;
    const int changed = testlastindex();
    if (!changed && HDFFILE.current == HDFFILE.lastShown) {
        runlecture = 0;
        return;
    }
    if (v) v->set_red(FC_pushButton3, 3, true);
    init_CONVERT();
    set_up_IMAGE_TITLE(HDFFILE.current);
    if (!HDFgetimage(HDFFileName, HDFFILE.current)) {
        if (v) v->set_red(FC_pushButton3, 3, false);
        runlecture = 0;
        return;
    }
    if (v) v->set_red(FC_pushButton3, 3, false);
    // Dropped once the read is over; the drawing below runs without it.
    runlecture = 0;
    IMAGE.displayWidth = 0;
    clear_zoom(0);
    // Everything the stretch dialog and the next show compare with.
    HDFFILE.lastShown = HDFFILE.current;
    HDFFILE.lastShownVariant = HDFFILE.viewVariant;
    HDFFILE.lastShownMaskDetection = CONVERT.mask_detection;
    show_dump_values();
    if (hdf_nt::is_drawn_type(IMAGE.numberType)) {
        HDF_mask_create(IMAGE.data, IMAGE.numberType, IMAGE.width, IMAGE.height);
        HDF_image_create();
        draw_image();
        Set_mmz();
    } else {
        std::printf("HDF non implemented data type: %d\n", IMAGE.numberType);
        std::fflush(stdout);
    }
}

namespace {
// The window of the last action again, as a read that the double click started.
void reopen(void (*create)()) {
    runlecture = 1;
    // The flag is up during the whole call, so a double click arriving meanwhile is ignored.
    gryvane::call_hook(create);
    runlecture = 0;
}
}  // namespace

void Plot_ApplyActionDCLICK() {
    if (runlecture) return;
    switch (LASTACTION) {
    case 0: HDF_readfileselectvalues(); break;
    // Called directly, not through reopen: it returns at once when runlecture is already set.
    case 1: HDF_readfileselectshow(); break;
    case 3: reopen(CONTENT_HOOKS.open_rgb_window); break;
    case 4: reopen(CONTENT_HOOKS.open_thermal_anomalies_window); break;
    // Its opener leaves LASTACTION 5 as it is and, with the action unchanged, refreshes no
    // panel: the same as calling its window creator.
    case 5: reopen(HDF_MODIS_oneplane_createCom); break;
    case 6: reopen(CONTENT_HOOKS.open_thermal_window); break;
    case 7: reopen(CONTENT_HOOKS.open_user_rgb_window); break;
    case 8: reopen(CONTENT_HOOKS.open_swir_window); break;
    default: break;
    }
}
