// Slice selection: which dimensions of the selected entry make the slice's width, height
// and layer, read from and written to the editors of the file-content window.
#include "content/content.h"
#include "content/content_form.h"
#include "content/hooks.h"

#include "app/app.h"
#include "app/geometry_records.h"
#include "hdf/hdf.h"
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using gryvane::CONTENT_HOOKS;

// Last selection seen by testlastindex, which is the code here that compares and updates it.
SavedSliceSelection SAVEINDEX = {};
// Shared buffer behind the texts returned by set_indextex and set_indextexuser. Each call
// overwrites the previous result, so a caller must use or copy the text before asking for another.
char TEX[128] = "";

namespace {

using gryvane::FileContentView;

// In these three tables the position is the dimension number, so editor, width toggle and height
// toggle of dimension d all sit at index d.
const int kEditor[6] = {FC_text16, FC_text17, FC_text18, FC_text19, FC_text20, FC_text21};
const int kWidthToggle[6] = {FC_toggleButton8,  FC_toggleButton9,  FC_toggleButton10,
                             FC_toggleButton11, FC_toggleButton12, FC_toggleButton13};
const int kHeightToggle[6] = {FC_toggleButton14, FC_toggleButton15, FC_toggleButton16,
                              FC_toggleButton17, FC_toggleButton18, FC_toggleButton19};

// Rank limited to the six dimensions that have editors, although the INDEX arrays are walked up to
// 16 elsewhere. It guards the loops that index kEditor.
int editor_rank() { return INDEX.rank < 0 ? 0 : (INDEX.rank > 6 ? 6 : INDEX.rank); }

// Width, height or layer may hold -1 for "none", so a dimension is tested before it is used as an
// array index.
bool valid_dim(int d) { return d >= 0 && d < 16; }
int size_of(int d) { return valid_dim(d) ? INDEX.dimSize[d] : 0; }
int position_of(int d) { return valid_dim(d) ? INDEX.dimIndex[d] : 0; }

// Reads an integer at the start of a text (after blanks); false when there is none.
bool read_int(const char *s, long *value) {
    char *end = nullptr;
    long v = std::strtol(s, &end, 10);
    // strtol leaves the end pointer at the start when it finds no number. Text after the digits is
    // accepted: "12abc" gives 12.
    if (end == s) return false;
    *value = v;
    return true;
}

// The same text through TEX, cut to its size.
const char *to_tex(const char *s) {
    // The argument must not be TEX itself, since source and destination of snprintf may not
    // overlap.
    std::snprintf(TEX, sizeof TEX, "%s", s);
    return TEX;
}

// "Wrong" replaces the text of a dimension that is both the width and the height.
const char *wrong_or(int d, const char *s) {
    if (INDEX.widthDim == INDEX.heightDim && d == INDEX.widthDim) return to_tex("Wrong");
    return to_tex(s);
}

// Dimension 0 shows a fixed word. The others show their position when it is at least 1, otherwise
// their full size.
const char *ceres_text(int d) {
    if (d == 0) return to_tex("CERES");
    char b[32];
    std::snprintf(b, sizeof b, "%d", position_of(d) >= 1 ? position_of(d) : size_of(d));
    return to_tex(b);
}

// Makes the row behave like radio buttons: one state is 1 and the rest are 0. The states are
// stored even without a view, so INDEX stays right when the window is absent.
void set_toggle_row(const int *toggles, int32_t *states, int d) {
    for (int i = 0; i < 6; ++i) states[i] = (i == d) ? 1 : 0;
    if (FileContentView *v = gryvane::content_view())
        for (int i = 0; i < 6; ++i) v->set_toggle(toggles[i], states[i] != 0);
}

}  // namespace

namespace gryvane {

// Takes the sizes from the first parenthesised part of the line: "(180x360)" gives 180, 360 and
// four times -1. Without both parentheses it returns false and leaves INDEX untouched. The caller
// learns through `changed` whether the shape differs from the one already held.
bool take_selection_sizes(const char *line, bool *changed) {
    *changed = false;
    if (!line) return false;
    const char *open = std::strchr(line, '(');
    if (!open) return false;
    const char *close = std::strchr(open + 1, ')');
    if (!close) return false;
    std::string inner(open + 1, close);
    // Turning everything but digits into blanks lets strtol step over any separator. A minus sign
    // is lost too, so no negative size can be read.
    for (char &c : inner)
        if (!std::isdigit(static_cast<unsigned char>(c))) c = ' ';
    // -1 marks a dimension that the line does not give.
    int32_t sizes[6] = {-1, -1, -1, -1, -1, -1};
    const char *p = inner.c_str();
    for (int i = 0; i < 6; ++i) {
        char *end = nullptr;
        long v = std::strtol(p, &end, 10);
        if (end == p) break;
        sizes[i] = v > 0x7fffffffL ? 0x7fffffff : int32_t(v);
        p = end;
    }
    for (int i = 0; i < 6; ++i)
        if (sizes[i] != INDEX.dimSize[i]) *changed = true;
    // The toggles are cleared because the old choice of width and height belonged to another
    // shape. An unchanged shape keeps the user's choice.
    if (*changed) {
        for (int i = 0; i < 6; ++i) {
            INDEX.dimSize[i] = sizes[i];
            INDEX.widthToggle[i] = 0;
            INDEX.heightToggle[i] = 0;
        }
    }
    // Counts leading positive sizes and stops at the first gap. The result is at least 1, even
    // when the parentheses hold no number.
    int rank = 1;
    while (rank < 6 && INDEX.dimSize[rank] > 0) ++rank;
    INDEX.rank = rank;
    return true;
}

// Rebuilds the positions in INDEX from the editor texts. The array must hold at least
// editor_rank() strings. Width and height are inputs here, except for the CERES format, which
// fixes them itself.
void read_size_editors(const std::string *editors, const char *compactSelector,
                       const char *compactCount) {
    // Cleared first so that a "*" found by get_decode can set the layer. If it is still -1
    // afterwards, no editor held one.
    INDEX.layerDim = -1;
    for (int i = 0; i < 16; ++i) INDEX.dimIndex[i] = 0;
    for (int d = 0; d < editor_rank(); ++d) get_decode(editors[d].c_str(), d);
    if (is_CERESFORMAT()) {
        INDEX.layerDim = 1;
        INDEX.heightDim = 0;
        INDEX.widthDim = 1;
        return;
    }
    bool seen = false;
    // A negative position stands for "*". The first one is kept, and each later one becomes
    // position 1 with a message.
    for (int i = 0; i < 16; ++i) {
        if (INDEX.dimIndex[i] >= 0) continue;
        if (!seen) {
            seen = true;
            continue;
        }
        INDEX.dimIndex[i] = 1;
        hdf_message("Only one (*) index is allowed!");
    }
    const int r = editor_rank();
    if (INDEX.layerDim == INDEX.heightDim || INDEX.layerDim == INDEX.widthDim ||
        INDEX.layerDim == -1) {
        // Falls back to the first dimension that is neither width nor height. With rank 3, width 2
        // and height 1 this gives layer 0. With rank 2 no dimension is left and the layer stays as
        // it was.
        for (int d = 0; d < r; ++d)
            if (d != INDEX.widthDim && d != INDEX.heightDim) {
                INDEX.layerDim = d;
                break;
            }
    }
    // Width and height cover their whole extent, so their full size replaces whatever the editors
    // gave. Those editors normally hold words such as "Width", which decode to nothing.
    if (valid_dim(INDEX.widthDim)) INDEX.dimIndex[INDEX.widthDim] = INDEX.dimSize[INDEX.widthDim];
    if (valid_dim(INDEX.heightDim))
        INDEX.dimIndex[INDEX.heightDim] = INDEX.dimSize[INDEX.heightDim];
    if (SPEC_FORM.compact_on) {
        // Zero means "not given" and remains when the text holds no number. A negative entry
        // becomes 1.
        SPEC_FORM.observation = 0;
        SPEC_FORM.observation_count = 0;
        long v = 0;
        if (compactSelector && read_int(compactSelector, &v))
            SPEC_FORM.observation = v < 0 ? 1 : int(v);
        if (compactCount && read_int(compactCount, &v))
            SPEC_FORM.observation_count = v < 0 ? 1 : int(v);
    }
}

}  // namespace gryvane

// Decodes the first word of one editor. Words, zero and negative numbers leave the position as the
// caller set it, which is 0 when called from read_size_editors.
void get_decode(const char *editorText, int d) {
    if (!valid_dim(d)) return;
    char word[128] = "";
    const char *s = editorText ? editorText : "";
    while (*s == ' ' || *s == '\t' || *s == '\n') ++s;
    size_t n = 0;
    while (s[n] && s[n] != ' ' && s[n] != '\t' && s[n] != '\n' && n < sizeof word - 1) {
        word[n] = s[n];
        ++n;
    }
    word[n] = 0;
    if (word[0] == '*') {
        // The star is stored as the negated size, so the sign marks it and the extent is kept: a
        // dimension of 12 becomes -12.
        INDEX.dimIndex[d] = -INDEX.dimSize[d];
        INDEX.layerDim = d;
        return;
    }
    long v = 0;
    if (read_int(word, &v) && v > 0) {
        // A position past the end is pulled back to the last one: 40 in a dimension of 12 becomes
        // 12.
        if (v > INDEX.dimSize[d]) v = INDEX.dimSize[d];
        INDEX.dimIndex[d] = int32_t(v);
    }
}

// Returns 1 whether or not the window is shown. When it is not, INDEX keeps its values.
int get_sizeeditors() {
    FileContentView *v = gryvane::shown_content_view();
    if (!v) return 1;
    std::string editors[6];
    for (int d = 0; d < editor_rank(); ++d) editors[d] = v->text(kEditor[d]);
    std::string sel = v->text(FC_text27), count = v->text(FC_text28);
    gryvane::read_size_editors(editors, sel.c_str(), count.c_str());
    return 1;
}

void refresh_sizeeditors() {
    FileContentView *v = gryvane::shown_content_view();
    if (!v) return;
    for (int d = 0; d < editor_rank(); ++d) v->set_text(kEditor[d], set_indextexuser(d));
}

// Text for an editor when the rows are set up. With rank 1 or 2, a dimension that is neither width
// nor height shows "1". From rank 3 on it shows its position, or its size while the position is
// still 0, and the layer shows "*" when its position is negative.
const char *set_indextex(int d) {
    if (is_CERESFORMAT()) return ceres_text(d);
    char b[32] = "1";
    if (d == INDEX.widthDim) {
        std::snprintf(b, sizeof b, "Width");
    } else if (d == INDEX.heightDim) {
        std::snprintf(b, sizeof b, "Height");
    } else if (INDEX.rank > 2) {
        const int pos = position_of(d);
        if (d == INDEX.layerDim) {
            if (pos < 0) std::snprintf(b, sizeof b, "*");
            else std::snprintf(b, sizeof b, "%d", pos > 0 ? pos : size_of(d));
        } else {
            std::snprintf(b, sizeof b, "%d", pos != 0 ? pos : size_of(d));
        }
    }
    return wrong_or(d, b);
}

// Unlike set_indextex, this ignores the rank and shows "*" for any position of 0 or below. The
// width and height tests come first, so their words win over the star.
const char *set_indextexuser(int d) {
    if (is_CERESFORMAT()) return ceres_text(d);
    char b[32];
    std::snprintf(b, sizeof b, "%d", position_of(d));
    if (d == INDEX.widthDim) std::snprintf(b, sizeof b, "Width");
    else if (d == INDEX.heightDim) std::snprintf(b, sizeof b, "Height");
    else if (position_of(d) <= 0) std::snprintf(b, sizeof b, "*");
    return wrong_or(d, b);
}

// Shows one row of editor and toggles for each dimension with a positive size and hides the rest.
// It overwrites the editors from INDEX, so typed text must be read with get_sizeeditors
// beforehand.
void set_togleswh() {
    FileContentView *v = gryvane::shown_content_view();
    if (!v) return;
    for (int d = 0; d < 6; ++d) {
        const bool present = INDEX.dimSize[d] > 0;
        v->set_mapped(kEditor[d], present);
        v->set_mapped(kWidthToggle[d], present);
        v->set_mapped(kHeightToggle[d], present);
        if (present) v->set_text(kEditor[d], set_indextex(d));
    }
    // The compact box is hidden first and mapped again only if the current file proves to be in
    // that format, so nothing remains from an earlier file.
    v->set_mapped(FC_bulletinBoard9, false);
    v->set_label(FC_label34, "Multidimensional SDS: layer selection (layer index, or * for all)");
    if (SPEC_FORM.compact_on && HDFFILE.current >= 0 &&
        comfirmcompacformatfile(HDFFILE.current, HDFFileName)) {
        v->set_mapped(FC_bulletinBoard9, true);
        v->set_label(FC_label34,
                     "COMPACT Format (L2GSTORAGEFORMAT)                                ");
        char b[32] = "";
        if (SPEC_FORM.observation) std::snprintf(b, sizeof b, "%d", SPEC_FORM.observation);
        v->set_text(FC_text27, b);
        // The buffer still holds the observation number. Without this reset, a count of 0 would
        // show that number instead of a blank.
        b[0] = 0;
        if (SPEC_FORM.observation_count)
            std::snprintf(b, sizeof b, "%d", SPEC_FORM.observation_count);
        v->set_text(FC_text28, b);
    }
    v->flush();
}

// The order matters: the new width is stored first because get_sizeeditors gives that dimension
// its full size, and the editors are read before set_togleswh rewrites them. Choosing the height's
// dimension is not refused; its editor then shows "Wrong".
void set_togw(int d) {
    if (d < 0 || d > 5) return;
    set_toggle_row(kWidthToggle, INDEX.widthToggle, d);
    INDEX.widthDim = d;
    get_sizeeditors();
    set_togleswh();
}

void set_togh(int d) {
    if (d < 0 || d > 5) return;
    set_toggle_row(kHeightToggle, INDEX.heightToggle, d);
    INDEX.heightDim = d;
    get_sizeeditors();
    set_togleswh();
}

// Entry points without arguments, one for each toggle: 8 to 13 pick the width and 14 to 19 the
// height, for dimensions 0 to 5.
void set_toggle8() { set_togw(0); }
void set_toggle9() { set_togw(1); }
void set_toggle10() { set_togw(2); }
void set_toggle11() { set_togw(3); }
void set_toggle12() { set_togw(4); }
void set_toggle13() { set_togw(5); }
void set_toggle14() { set_togh(0); }
void set_toggle15() { set_togh(1); }
void set_toggle16() { set_togh(2); }
void set_toggle17() { set_togh(3); }
void set_toggle18() { set_togh(4); }
void set_toggle19() { set_togh(5); }

void set_widtheight() {
    // The two largest dimensions, the first on equal sizes.
    int a = 0;
    for (int d = 1; d < 6; ++d)
        if (INDEX.dimSize[d] > INDEX.dimSize[a]) a = d;
    int b = a == 0 ? 1 : 0;
    for (int d = 0; d < 6; ++d)
        if (d != a && INDEX.dimSize[d] > INDEX.dimSize[b]) b = d;
    // The later dimension becomes the width, whatever its size: sizes 360, 180 give width 1 and
    // height 0. Sizes 5, 180, 360 give width 2, height 1 and, by the next step, layer 0.
    INDEX.widthDim = a > b ? a : b;
    INDEX.heightDim = a > b ? b : a;
    const int w = INDEX.widthDim, h = INDEX.heightDim;
    // The indices 0, 1 and 2 add up to 3, so subtracting two of them leaves the third.
    if (w <= 2 && h <= 2) INDEX.layerDim = 3 - w - h;
    // With rank 4 or 5 the last dimension takes over as layer unless it is already width or
    // height. Sizes 2, 180, 360, 12 give layer 3.
    if ((INDEX.rank == 4 || INDEX.rank == 5) && INDEX.rank - 1 != w && INDEX.rank - 1 != h)
        INDEX.layerDim = INDEX.rank - 1;

    for (int d = 0; d < 6; ++d) {
        PLOT_PARAM.xIndex[d] = 1;
        PLOT_PARAM.yIndex[d] = 1;
    }
    // Y is read one position further than X, where the dimension has one.
    if (INDEX.dimSize[w] > INDEX.dimSize[h]) {
        PLOT_PARAM.xIndex[h] = 1;
        PLOT_PARAM.yIndex[h] = INDEX.dimSize[h] >= 2 ? 2 : 1;
        PLOT_PARAM.dataDim = w;
    } else {
        PLOT_PARAM.xIndex[w] = 1;
        PLOT_PARAM.yIndex[w] = INDEX.dimSize[w] >= 2 ? 2 : 1;
        PLOT_PARAM.dataDim = h;
    }
    // A single dimension has to serve as width, height and layer at once, so this overrides the
    // choices made above.
    if (INDEX.rank == 1) {
        INDEX.widthDim = INDEX.heightDim = INDEX.layerDim = 0;
        PLOT_PARAM.dataDim = 0;
        PLOT_PARAM.xIndex[0] = 1;
        PLOT_PARAM.yIndex[0] = 1;
        PLOT_PARAM.xFromData = 0;
        PLOT_PARAM.yFromData = 0;
    }
    // check_misc_satellites puts the AIRS cube's own dimensions into INDEX.
    gryvane::call_hook(CONTENT_HOOKS.set_up_cube_dimensions);
    // Both are copied after the hook, which may change them, and before set_togw, whose re-reading
    // of the editors can reset the height for the CERES format.
    const int wd = INDEX.widthDim, hd = INDEX.heightDim;
    set_togw(wd);
    set_togh(hd);
}

void HDF_readfileselectplotsel() {
    FileContentView *v = gryvane::content_view();
    if (!v) return;
    std::string line = v->text(FC_text1);
    bool changed = false;
    // A line without sizes ends the work here, leaving the selection and the drawing as they were.
    if (!gryvane::take_selection_sizes(line.c_str(), &changed)) return;
    if (changed) {
        set_widtheight();
        set_togleswh();
    }
    // Runs for an unchanged shape too, since another entry can have the same sizes.
    if (v->slot_shown(24)) Draw_SDS_indexes();
}

// Reports a change once: the call that finds a difference also saves the new state, so a second
// call straight after it returns 0.
int testlastindex() {
    bool differ = INDEX.rank != SAVEINDEX.rank || INDEX.widthDim != SAVEINDEX.widthDim ||
                  INDEX.heightDim != SAVEINDEX.heightDim || INDEX.layerDim != SAVEINDEX.layerDim;
    const int r = INDEX.rank < 0 ? 0 : (INDEX.rank > 16 ? 16 : INDEX.rank);
    // Only dimensions within the rank are compared, so leftovers beyond it do not count as a
    // change. The save below still copies all 16.
    for (int d = 0; d < r; ++d)
        if (INDEX.dimSize[d] != SAVEINDEX.dimSize[d] || INDEX.dimIndex[d] != SAVEINDEX.dimIndex[d])
            differ = true;
    if (differ) {
        SAVEINDEX.rank = INDEX.rank;
        SAVEINDEX.widthDim = INDEX.widthDim;
        SAVEINDEX.heightDim = INDEX.heightDim;
        SAVEINDEX.layerDim = INDEX.layerDim;
        for (int d = 0; d < 16; ++d) {
            SAVEINDEX.dimSize[d] = INDEX.dimSize[d];
            SAVEINDEX.dimIndex[d] = INDEX.dimIndex[d];
        }
    }
    return differ ? 1 : 0;
}
