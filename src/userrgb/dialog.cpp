// The user RGB composition dialog: the data-set chooser, the channels taken from the
// file-content window, the editors, stretch mode, defaults and the mouse cut-off, and the
// integrity check of a slot's data sets.
#include <hdf/mfhdf.h>

#include <Xm/List.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/app.h"
#include "content/content.h"
#include "hdf/hdf.h"
#include "hdf/sd_calls.h"
#include "modis/modis.h"
#include "userrgb/userrgb.h"
#include "userrgb/windows.h"

namespace {

// The part of a list line after the first ")" and its blanks; the whole line when nothing
// follows a ")" or there is none.
const char *name_part(const char *line) {
    const char *p = std::strchr(line, ')');
    if (!p) return line;
    p++;
    while (*p == ' ') p++;
    // For example, "(3) Name" gives "Name", while "Name (x)" ends at its bracket and comes back
    // whole.
    return *p ? p : line;
}

}  // namespace

// Returns 0 for a match, as strcmp does, and 1 otherwise; a null on either side counts as a
// mismatch. Case and the part up to the first ")" are ignored, so "(2) abc" matches "(7) ABC".
int CHECKSTR(const char *stored, const char *current) {
    if (!stored || !current) return 1;
    const char *b = name_part(current);
    return strncasecmp(name_part(stored), b, std::strlen(b)) == 0 ? 0 : 1;
}

// Returns 1 only when each channel has a stored text and the list line it came from still carries
// that name. The list can change after a choice is made, and the stored line number would then
// point at another data set.
int check_SDS_integrity() {
    if (URGBWIND < 0 || URGBWIND >= 10) return 0;
    const UserRgbRecord &s = UserRGB[URGBWIND];
    for (int c = 0; c < 3; c++) {
        const int32_t line = s.list_line[c];
        // The range tests must come before the lookup, since the stored line number is used as an
        // index into the list.
        if (!s.sds_text[c] || line < 0 || line >= CONTENT_SLOTS || !HDFFILE.line[line]) return 0;
        if (CHECKSTR(s.sds_text[c], HDFFILE.line[line]) != 0) return 0;
    }
    return 1;
}

// ---- the composition dialog's controls

int CBS = -1;

namespace gryvane {
namespace userrgb {

const ChannelWidgets CHANNEL_WIDGETS[3] = {
    {"text68", "label148", "toggleButton92", "text251", "text252", "label401", "label402",
     "label155", "pushButton63", "drawingArea73"},
    {"text69", "label149", "toggleButton65", "text471", "text472", "label713", "label714",
     "label156", "pushButton64", "drawingArea74"},
    {"text70", "label150", "toggleButton66", "text473", "text474", "label715", "label716",
     "label157", "pushButton66", "drawingArea75"},
};

// Finds the width and height dimensions by size, allowing a difference of one. Sizes {7, 2030,
// 1354} with W 1354 and H 2030 give width 2, height 1 and layer 0.
void pick_dimensions(int rank, const int32_t *dims, int W, int H, int32_t *widthDim,
                     int32_t *heightDim, int32_t *layerDim) {
    auto near = [&](int size) {
        for (int d = 0; d < rank; d++)
            if (std::abs(dims[d] - size) <= 1) return d;
        // Without a match the answer is 0, so two failed searches land on the same dimension and
        // take the branch below.
        return 0;
    };
    int w = near(W), h = near(H);
    // One dimension cannot serve as both, so the two largest are taken, the later one as width.
    // Sizes {5, 1200, 1200} with W and H both 1200 find dimension 1 twice; the branch then gives
    // width 2 and height 1.
    if (w == h) {
        int first = 0;
        for (int d = 1; d < rank; d++)
            if (dims[d] > dims[first]) first = d;
        int second = first == 0 ? 1 : 0;
        for (int d = 0; d < rank; d++)
            if (d != first && dims[d] > dims[second]) second = d;
        // With a single dimension there is no second one, and width and height both become
        // dimension 0.
        if (second >= rank) second = first;
        w = std::max(first, second);
        h = std::min(first, second);
    }
    // The layer is the first dimension left over; it stays -1 when width and height use them all,
    // which callers take as having no slices.
    int layer = -1;
    for (int d = 0; d < rank && layer < 0; d++)
        if (d != w && d != h) layer = d;
    *widthDim = w, *heightDim = h, *layerDim = layer;
}

// Turns the rows of a mouse box into a new user range. Row 0 is the high end: for a range of 0 to
// 100 over 200 pixels, top 50 and bottom 150 give 25 to 75.
void mouse_cut_range(int channel, float top, float bottom, int pixels) {
    UserRgbRecord &s = UserRGB[URGBWIND];
    double lo = s.user[channel][0], hi = s.user[channel][1];
    // Equal user bounds mean automatic, so the box is then measured against the used range.
    if (lo == hi) lo = s.used[channel][0], hi = s.used[channel][1];
    const bool logMode = s.linear == 0;
    // The log of a bound that is not positive counts as 0, as everywhere in log mode.
    if (logMode) lo = lo > 0 ? std::log(lo) : 0, hi = hi > 0 ? std::log(hi) : 0;
    // Without a height there is no step per pixel, and the user range stays as it was.
    if (pixels < 1) return;
    const float low = float(lo), high = float(hi);
    const float step = (high - low) / float(pixels);
    double a = low + (float(pixels) - bottom) * step;
    double b = low + (float(pixels) - top) * step;
    // The rows were spaced evenly in the logarithm, but the slot keeps plain values, so the result
    // is converted back.
    if (logMode) a = std::exp(a), b = std::exp(b);
    s.user[channel][0] = a, s.user[channel][1] = b;
}

}  // namespace userrgb
}  // namespace gryvane

namespace {

namespace ur = gryvane::userrgb;

// A window number out of range is reset to 0 in the global itself, so code that reads it later
// sees the same slot.
UserRgbRecord &slot() {
    if (URGBWIND < 0 || URGBWIND >= 10) URGBWIND = 0;
    return UserRGB[URGBWIND];
}

// Every control of the composition panel, hidden while the chooser is shown.
const char *const kPanel[] = {
    "drawingArea76", "bulletinBoard201", "bulletinBoard202", "bulletinBoard203", "label400",
    "label155", "label156", "label157", "label717", "label718", "label719", "label148",
    "label149", "label150", "text68", "text69", "text70", "toggleButton92", "toggleButton65",
    "toggleButton66", "separator2", "separator3", "separator4", "pushButton62",
    "pushButton319", "pushButton320", "pushButton185", "pushButton184", "menu34"};

void show_panel(bool composition) {
    ur::DialogView &v = ur::dialog_view();
    for (const char *name : kPanel) v.map(name, composition);
    v.map("bulletinBoard32", !composition);
}

// The range test comes first, so that -1, the value of CBS when nothing is chosen, is not used as
// an index.
bool line_at(int i) { return i >= 0 && i < CONTENT_SLOTS && HDFFILE.line[i]; }

// The slot owns its copy. The old one is freed before the new one is made, so the text passed in
// must not be the field's own string.
void replace_text(char **field, const char *text) {
    std::free(*field);
    *field = text ? strdup(text) : nullptr;
}

// A shown number: the log of the stored value in log mode (0 when not positive).
std::string shown(double v) {
    if (slot().linear == 0) v = v > 0 ? std::log(v) : 0;
    char t[64];
    std::snprintf(t, sizeof t, "%f", v);
    return t;
}

void too_many_dimensions() { hdf_message("Too many dimensions (at most 6)!!"); }

}  // namespace

namespace {
// While this is null, dialog_view falls back to the view of the real form.
ur::DialogView *g_testView = nullptr;
}  // namespace

void gryvane::userrgb::set_dialog_view(DialogView *view) { g_testView = view; }

gryvane::userrgb::DialogView &gryvane::userrgb::dialog_view() {
    return g_testView ? *g_testView : form_dialog_view();
}

void hdf_URmultiselectSDS() {
    show_panel(false);
    fill_scrolledList5();
}

void fill_scrolledList5() {
    ur::DialogView &v = ur::dialog_view();
    v.clear_list();
    // Listed lines keep their order, so position n in the chooser is the nth entry of kind 2;
    // Zel_getoptlisthdfUR counts the same way to find it again.
    for (int i = 0; i < CONTENT_SLOTS && HDFFILE.line[i]; i++)
        if (HDFFILE.kind[i] == 2) v.add_list_line(HDFFILE.line[i]);
}

// Turns a chooser position, which Motif counts from 1, into an index of the file-content list.
// With kinds 1, 2, 1, 2, position 2 sets CBS to 3.
void Zel_getoptlisthdfUR(Widget, XtPointer, XtPointer call) {
    const int p = call ? static_cast<XmListCallbackStruct *>(call)->item_position : 0;
    int count = 0;
    for (int i = 0; i < CONTENT_SLOTS; i++) {
        if (!HDFFILE.line[i]) {
            // A position past the last data set leaves CBS on an empty line, which hdf_URselectSDS
            // rejects and resets to -1.
            CBS = i;
            return;
        }
        if (HDFFILE.kind[i] == 2 && ++count == p) {
            CBS = i;
            ur::dialog_view().set_text("text71", HDFFILE.line[i]);
            return;
        }
    }
}

// Gives the data set chosen in CBS to one channel of the current slot. The file is opened only to
// read the rank and sizes, and the slot's channel changes only after these checks have passed.
void hdf_URselectSDS(int channel) {
    if (channel < 0 || channel > 2) return;
    ur::DialogView &v = ur::dialog_view();
    if (CBS < 0 || !line_at(CBS)) {
        CBS = -1;
        v.set_text("text71", "");
        hdf_message("Select a sds!!");
        return;
    }
    const char *button = ur::CHANNEL_WIDGETS[channel].setButton;
    v.busy(button, true);
    const int32_t number = HDFFILE.index[CBS];
    const int32_t sd = SDSTART(HDFFileName, DFACC_READ);
    hdf_sd::Description d{};
    // A failed open is passed on as FAIL, so one branch handles a failed open, select or query and
    // closes just what was opened.
    const int32 sds = sd == -1 ? FAIL : hdf_sd::calls.select(sd, number);
    if (sds == FAIL || hdf_sd::calls.getinfo(sds, d.name, &d.rank, d.dims, &d.type,
                                             &d.attributes) == FAIL) {
        std::printf("HDF read error %d:%s\n", int(number), HDFFileName);
        std::fflush(stdout);
        if (sds != FAIL) hdf_sd::calls.endaccess(sds);
        if (sd != -1) SDEND(sd);
        v.busy(button, false);
        return;
    }
    hdf_sd::calls.endaccess(sds);
    SDEND(sd);
    // The slot keeps six entries per channel, so a larger rank has to be refused before they are
    // filled.
    if (d.rank > 6) {
        too_many_dimensions();
        v.busy(button, false);
        return;
    }
    int32_t W = 0, H = 0;
    float *lat = nullptr, *lon = nullptr;
    set_geometry_arrays(&W, &H, &lat, &lon);
    UserRgbRecord &s = slot();
    ur::pick_dimensions(d.rank, d.dims, W, H, &s.width_dim[channel], &s.height_dim[channel],
                        &s.layer_dim[channel]);
    replace_text(&s.sds_text[channel], HDFFILE.line[CBS]);
    s.list_line[channel] = CBS;
    s.sds_number[channel] = number;
    const int32_t layer = s.layer_dim[channel];
    s.layer_count[channel] = layer >= 0 ? d.dims[layer] : 0;
    // Entries past the rank are cleared, so that nothing of an earlier data set remains.
    for (int k = 0; k < 6; k++) s.dim_index[channel][k] = k < d.rank ? d.dims[k] : 0;
    v.busy(button, false);
}

// Leaves the chooser and gives the chosen data set to each channel that has none yet, so one
// choice can fill all three. Channels already set keep theirs.
void hdf_usRGBSDSCancel() {
    if (CBS != -1)
        for (int c = 0; c < 3; c++)
            if (!slot().sds_text[c]) hdf_URselectSDS(c);
    // The panel has to come back first: show_panel maps the slice fields too, and the loop below
    // hides those of channels without a layer dimension.
    show_panel(true);
    ur::DialogView &v = ur::dialog_view();
    const UserRgbRecord &s = slot();
    for (int c = 0; c < 3; c++) {
        const ur::ChannelWidgets &w = ur::CHANNEL_WIDGETS[c];
        if (s.sds_text[c] && s.layer_dim[c] == -1) v.map(w.slice, false);
        if (s.sds_text[c]) v.set_text(w.sdsLine, s.sds_text[c]);
    }
}

// Returns 1 when all three channels have a data set. If even one lacks it, all three are filled
// from the current entry of the file-content window; 0 means that was not possible.
int set_SDS_selection() {
    UserRgbRecord &s = slot();
    if (s.sds_text[0] && s.sds_text[1] && s.sds_text[2]) return 1;
    const int entry = HDFFILE.current;
    if (!line_at(entry)) {
        hdf_message("Select a sds to show!!");
        return 0;
    }
    if (INDEX.rank < 3) return 0;
    if (INDEX.rank > 6) {
        too_many_dimensions();
        return 0;
    }
    if (!get_sizeeditors()) {
        refresh_sizeeditors();
        return 0;
    }
    int layer = -1;
    for (int d = 0; d < INDEX.rank && layer < 0; d++) {
        if (d == INDEX.widthDim || d == INDEX.heightDim) continue;
        // With three dimensions the one left over is the layer. With more, it must be marked by a
        // negative index: rank 4 with width 3, height 2 and indexes 0 and -1 before them gives
        // layer 1.
        if (INDEX.rank == 3 || INDEX.dimIndex[d] < 0) layer = d;
    }
    if (layer < 0) {
        hdf_message("Unable to find the slice index (fill slice index with *)!!");
        return 0;
    }
    // The channels start on the same data set and differ by slice; fill_panel_editors offers
    // slices 1, 2 and 3 when none were entered.
    for (int c = 0; c < 3; c++) {
        replace_text(&s.sds_text[c], HDFFILE.line[entry]);
        s.list_line[c] = entry;
        s.sds_number[c] = HDFFILE.index[entry];
        s.width_dim[c] = INDEX.widthDim;
        s.height_dim[c] = INDEX.heightDim;
        s.layer_dim[c] = layer;
        s.layer_count[c] = INDEX.dimSize[layer];
        for (int k = 0; k < 6; k++) s.dim_index[c][k] = k < INDEX.rank ? INDEX.dimIndex[k] : 0;
    }
    return 1;
}

void fill_panel_editors() {
    ur::DialogView &v = ur::dialog_view();
    if (!v.exists()) return;
    const UserRgbRecord &s = slot();
    static const char *const kSlice[3] = {"1", "2", "3"};
    for (int c = 0; c < 3; c++) {
        const ur::ChannelWidgets &w = ur::CHANNEL_WIDGETS[c];
        v.set_text(w.slice, s.slice_text[c] ? s.slice_text[c] : kSlice[c]);
        // Equal bounds mean there is no used range to show, and the fields keep their text.
        if (s.used[c][0] != s.used[c][1]) {
            v.set_text(w.usedMin, shown(s.used[c][0]).c_str());
            v.set_text(w.usedMax, shown(s.used[c][1]).c_str());
        }
        // An automatic range is shown as empty fields, not as two equal numbers.
        const bool automatic = s.user[c][0] == s.user[c][1];
        v.set_text(w.userMin, automatic ? "" : shown(s.user[c][0]).c_str());
        v.set_text(w.userMax, automatic ? "" : shown(s.user[c][1]).c_str());
        v.set_toggle(w.complement, s.complement[c] != 0);
        if (s.sds_text[c]) v.set_text(w.sdsLine, s.sds_text[c]);
    }
}

// Mode 0 is logarithmic. Ranges are stored as plain values in either mode, so a switch only needs
// the editors refilled.
void hdf_enhdisp_stretch(int mode) {
    slot().linear = mode;
    fill_panel_editors();
    // Without a histogram for the first channel there is no picture yet to bring up to date.
    if (slot().histo_pixmap[0]) build_and_draw_window();
}

void hdf_enhansetdefaults() {
    UserRgbRecord &s = slot();
    // Equal bounds select the automatic range, so zeroing both drops any cut made by hand or
    // mouse.
    for (auto &range : s.user) range[0] = range[1] = 0;
    fill_panel_editors();
    build_and_draw_window();
}

// Waits in get_box2 until the box is finished, then uses the window it was drawn in to find the
// channel to cut.
void hdf_enhanselectmouse() {
    Window window = 0;
    float left = 0, top = 0, right = 0, bottom = 0;
    get_box2(&window, &left, &top, &right, &bottom);
    int channel = -1;
    for (int c = 0; c < 3; c++) {
        Widget a = build_rgb_widget(ur::CHANNEL_WIDGETS[c].histogram);
        if (a && XtWindow(a) == window) channel = c;
    }
    if (channel < 0) return;
    // Values run up the histogram, so only the top and bottom of the box count. The height must be
    // the one the histogram was drawn with, or rows and labels would disagree.
    ur::mouse_cut_range(channel, top, bottom, slot().histo_height);
    fill_panel_editors();
    build_and_draw_window();
}
