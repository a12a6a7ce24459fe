// The plot-index dialog's rules: one column per dimension of the selected data set, the
// DATA dimension along which the curve runs, and the positions at which X and Y are read.
#include "content/content.h"
#include "content/plot_dialogs.h"
#include "content/content_motif.h"

#include "app/forms.h"

#include <cstdio>

namespace {

// Keeps the plot-index controls and the index part of PLOT_PARAM in step. INDEX gives the rank and
// the dimension sizes; set_Ptogleswh turns the sizes into visible columns and then calls
// set_Ptogw, which makes one dimension the DATA one and shows or hides the position fields. The
// toggles change PLOT_PARAM at once, but typed positions stay in the fields until
// HDF_plotparamapply reads them and hands over to HDF_readfileselectplot2.
constexpr int kDims = 6;

gryvane::DialogView *view() { return gryvane::plot_indexes_view(); }

// Shows the X (or Y) fields of the existing dimensions but the DATA one, when that
// coordinate is read from the data set of rank 2 or more; hides them all otherwise.
void show_fields(bool fromData, int (*field)(int), int k) {
    gryvane::DialogView *v = view();
    const bool on = fromData && INDEX.rank > 1;
    // With rank 3, DATA on dimension 1 and the toggle on, fields 0 and 2 show; field 1 is hidden
    // by the next line and 3 to 5 lie beyond the rank.
    for (int d = 0; d < kDims; ++d) v->set_mapped(field(d), on && (d < 2 || INDEX.rank > d));
    if (on && k >= 0 && k < kDims) v->set_mapped(field(k), false);
}

// The coordinate toggle just clicked (`mine`) and the other one.
void coordinate_toggle(int32_t *mine, int mineEntry, int32_t *other, int otherEntry) {
    gryvane::DialogView *v = view();
    *mine = v->toggle(mineEntry) ? 1 : 0;
    // With one dimension X and Y cannot both come from the data set, so a click on either toggle
    // clears the other; both may be off.
    if (INDEX.rank == 1) {
        *other = 0;
        v->set_toggle(otherEntry, false);
    }
    // From rank 2 up at least one coordinate must stay on: switching off the last one puts it
    // back, and the next line shows that in the toggle.
    if (INDEX.rank > 1 && !*mine && !*other) *mine = 1;
    v->set_toggle(mineEntry, *mine != 0);
    set_Ptogw(PLOT_PARAM.dataDim);
}

void read_positions(int32_t *positions, int (*field)(int)) {
    for (int d = 0; d < kDims; ++d) {
        int value = -1;
        // An empty or non-numeric field gives -1, while 12abc gives 12 because sscanf stops at the
        // first character that does not fit.
        if (std::sscanf(view()->text(field(d)).c_str(), "%d", &value) != 1) value = -1;
        positions[d] = value;
    }
}

}  // namespace

int plot_index_x_field(int k) {
    // Cannot be computed like the other columns: position 9 is label8, between text22 at 8 and
    // text23 at 10.
    static const int fields[kDims] = {PI_text4, PI_text14, PI_text15, PI_text22, PI_text23, PI_text24};
    return fields[k];
}
int plot_index_y_field(int k) { return PI_text8 + k; }
int plot_index_data_toggle(int k) { return PI_toggleButton20 + k; }
int plot_index_label(int k) { return PI_label18 + k; }

void set_Ptogw(int k) {
    // An out-of-range dimension changes neither the record nor the controls.
    if (k < 0 || k >= kDims) return;
    gryvane::DialogView *v = view();
    for (int d = 0; d < kDims; ++d) {
        PLOT_PARAM.dataFlag[d] = d == k ? 1 : 0;
        v->set_toggle(plot_index_data_toggle(d), d == k);
    }
    PLOT_PARAM.dataDim = k;
    show_fields(PLOT_PARAM.xFromData != 0, plot_index_x_field, k);
    show_fields(PLOT_PARAM.yFromData != 0, plot_index_y_field, k);
}

void set_Ptogleswh() {
    gryvane::DialogView *v = view();
    char text[32];
    for (int k = 0; k < kDims; ++k) {
        const bool exists = INDEX.dimSize[k] >= 1;
        for (int e : {plot_index_x_field(k), plot_index_y_field(k), plot_index_label(k),
                      plot_index_data_toggle(k)})
            v->set_mapped(e, exists);
        if (!exists) continue;
        std::snprintf(text, sizeof text, "(%5d)", INDEX.dimSize[k]);
        v->set_label(plot_index_label(k), text);
        if (k == PLOT_PARAM.dataDim) continue;
        std::snprintf(text, sizeof text, "%d", PLOT_PARAM.xIndex[k]);
        v->set_text(plot_index_x_field(k), text);
        std::snprintf(text, sizeof text, "%d", PLOT_PARAM.yIndex[k]);
        v->set_text(plot_index_y_field(k), text);
    }
    v->set_toggle(PI_toggleButton26, PLOT_PARAM.xFromData != 0);
    v->set_toggle(PI_toggleButton27, PLOT_PARAM.yFromData != 0);
    // Has to come last: the loop mapped both fields of each existing dimension, and this hides
    // those that the toggles or the DATA choice rule out.
    set_Ptogw(PLOT_PARAM.dataDim);
}

void gryvane::load_plot_indexes() {
    SET_text7(PLOT_PARAM.classSize, PLOT_PARAM.minimum, PLOT_PARAM.maximum);
    view()->set_toggle(PI_toggleButton26, PLOT_PARAM.xFromData != 0);
    view()->set_toggle(PI_toggleButton27, PLOT_PARAM.yFromData != 0);
    set_Ptogleswh();
}

void Draw_SDS_indexes() {
    if (!display) return;
    if (!gryvane::show_slot(SLOT_SDS_INDEXES, create_HDF_plot_SDS_indexes)) return;
    gryvane::load_plot_indexes();
}

void set_toggle20() { set_Ptogw(0); }
void set_toggle21() { set_Ptogw(1); }
void set_toggle22() { set_Ptogw(2); }
void set_toggle23() { set_Ptogw(3); }
void set_toggle24() { set_Ptogw(4); }
void set_toggle25() { set_Ptogw(5); }

void set_toggleXindex() {
    coordinate_toggle(&PLOT_PARAM.xFromData, PI_toggleButton26, &PLOT_PARAM.yFromData,
                      PI_toggleButton27);
}

void set_toggleYindex() {
    coordinate_toggle(&PLOT_PARAM.yFromData, PI_toggleButton27, &PLOT_PARAM.xFromData,
                      PI_toggleButton26);
}

void HDF_plotparamapply() {
    read_positions(PLOT_PARAM.xIndex, plot_index_x_field);
    read_positions(PLOT_PARAM.yIndex, plot_index_y_field);
    HDF_readfileselectplot2();
}

void HDF_plotSDSClose() { gryvane::close_slot(SLOT_SDS_INDEXES); }

void HDF_plotSDSdestroy() { gryvane::forget_slot(SLOT_SDS_INDEXES); }
