// The print dialog of the plot windows: print type, destination, paper, orientation and
// frame, each printer choice saved at once in the printer settings file.
#include <cstdio>
#include <string>

#include "app/display.h"
#include "app/forms.h"
#include "plot/plot.h"
#include "plot/plot_dialog_view.h"

namespace {

// Keeps the print dialog's widgets in step with the shared print state, mainly PRINT, PAPER,
// ROTATE, SQUARE and post_sw. Print_drawing creates the form on first use, loads it from PRINT and
// shows it; after that the widget callbacks change the state and most of them call
// hdf_printers_write straight away. Widgets are reached by name through view(), which is null
// while no form exists, so state changes and widget updates are guarded separately. The functions
// named Plot_widget_ only move the display and leave the print settings alone.
constexpr int PRINT_DIALOG = 6;
constexpr int CUSTOM_PAPER = PAPER_KINDS - 1;

gryvane::PlotFormView *view() { return gryvane::plot_form_view(PRINT_DIALOG); }

// These three tables are indexed by the paper index, print type and destination, and their strings
// must equal the push button names given in the form, since set_menu selects an entry by name.
const char *const kPaperEntries[PAPER_KINDS] = {"A4", "A3", "B5", "USLetter", "USLegal", "Custom"};
const char *const kTypeEntries[3] = {"BlackWhite", "GrayScale", "Color"};
const char *const kSendEntries[4] = {"SendToPrinter", "SavePostScript", "SaveEPS", "SaveCommandFile"};
// The custom size fields with their three labels.
const char *const kCustomWidgets[5] = {"text70", "text71", "label41", "label42", "label43"};

void show_custom_size(gryvane::PlotFormView &v, bool shown) {
    for (const char *w : kCustomWidgets) v.set_mapped(w, shown);
    // When hiding, the field texts are left as they are; they are refilled from PAPER on the next
    // showing.
    if (!shown) return;
    char number[64];
    std::snprintf(number, sizeof number, "%.2f", double(PAPER.customWidth));
    v.set_text("text70", number);
    std::snprintf(number, sizeof number, "%.2f", double(PAPER.customHeight));
    v.set_text("text71", number);
}

void fill_spooler_field(gryvane::PlotFormView &v, int type) {
    v.set_text("text15", type == 2 ? PRINT.colorCommand : PRINT.bwCommand);
}

// The name the next save will take, without creating it.
void refresh_file_field() {
    gryvane::PlotFormView *v = view();
    if (!v) return;
    // Plot_test_file_name rewrites its argument and assumes a buffer of 1040 bytes, so a scratch
    // copy of that size is passed and Plot_postfile stays unnumbered. With print.ps already
    // present, the field shows print01.ps.
    char name[1040];
    std::snprintf(name, sizeof name, "%s", Plot_postfile);
    Plot_test_file_name(name, PRINT.mode == 2 ? ".eps" : ".ps", 0);
    v->set_text("text16", name);
}

}  // namespace

void Print_drawing(Widget drawing) {
    if (drawing && XtWindow(drawing)) set_windownum(XtWindow(drawing));
    if (nothing_to_draw(windownum)) return;
    PlotDialogState &s = W_vexatateplot[PRINT_DIALOG];
    bool first = !s.created;
    if (first) {
        s.top = create_drawing_print();
        // The created flag is still clear here, so the next call tries again to build the form.
        if (!s.top) return;
        s.shown = 0;
        if (gryvane::PlotFormView *v = view()) {
            v->set_text("text14", "15.00");
            v->set_sensitive(kSendEntries[3], false);
        }
    }
    if (s.shown) UxPopdownInterface(s.top);
    UxPopupInterface(s.top, XtGrabNone);
    refresh_file_field();
    s.shown = 1;
    // The stored settings are loaded into the widgets once per created form; later openings keep
    // what the dialog already shows.
    if (first) {
        setwindowcolormap(0, XtParent(s.top), nullptr);
        s.created = 1;
        PAPER.index = PRINT.paper;
        ROTATE = PRINT.landscape;
        Plot_change_widget_papersize(PAPER.index);
        Plot_widget_print_type(PRINT.type);
        // An unknown type falls back to black and white, so exactly one flag is set: type 2 gives
        // 0, 0, 1.
        int shown = PRINT.type == 1 || PRINT.type == 2 ? PRINT.type : 0;
        for (int k = 0; k < 3; ++k) post_sw[k] = k == shown;
        if (gryvane::PlotFormView *v = view()) {
            fill_spooler_field(*v, PRINT.type);
            v->set_toggle("toggleButton12", GRWIN && GRWIN->miter);
            v->set_toggle("toggleButton10", PRINT.landscape != 0);
            v->set_toggle("toggleButton11", SQUARE != 0);
        }
    }
    // Runs on every opening, to map the fields that fit the destination; it also writes the
    // settings file each time.
    Plot_mode_print(PRINT.mode);
    Plot_widget_print_send(PRINT.mode);
}

// The form is only hidden. The created flag stays set, so the next Print_drawing shows the same
// widgets again.
void Plot_printexit() {
    PlotDialogState &s = W_vexatateplot[PRINT_DIALOG];
    if (s.top) UxPopdownInterface(s.top);
    s.shown = 0;
}

void Plot_Print_destroy() {
    PlotDialogState &s = W_vexatateplot[PRINT_DIALOG];
    s.created = s.shown = 0;
    s.top = nullptr;
    // The view is fetched before it is unregistered and deleted after, so view() cannot return a
    // deleted object. With created cleared, the next Print_drawing builds a new form.
    gryvane::PlotFormView *v = view();
    gryvane::set_plot_form_view(PRINT_DIALOG, nullptr);
    delete dynamic_cast<gryvane::MotifPlotFormView *>(v);
}

void Plot_mode_print(int destination) {
    PRINT.mode = destination;
    hdf_printers_write();
    if (gryvane::PlotFormView *v = view()) {
        bool spooler = destination == 0;
        bool file = destination == 1 || destination == 2;
        // Copies, size and square frame are hidden for EPS, which is written as one copy at a
        // fixed size. Destination 2 thus shows only the file name pair.
        bool sizes = destination == 0 || destination == 1;
        for (const char *w : {"label44", "text15"}) v->set_mapped(w, spooler);
        for (const char *w : {"label45", "text16"}) v->set_mapped(w, file);
        for (const char *w : {"text13", "label46", "text14", "label47", "toggleButton11"})
            v->set_mapped(w, sizes);
    }
    // Must follow the change of PRINT.mode, which decides between the .eps and .ps suffix.
    refresh_file_field();
}

void Plot_widget_print_send(int destination) {
    if (destination < 0 || destination > 3) return;
    if (gryvane::PlotFormView *v = view()) v->set_menu("menu18", kSendEntries[destination]);
}

// The number counts from 1, unlike the stored type: 3 selects color, stored as 2. The spooler
// field is refilled with the command kept for that type.
void Plot_printstyle(int n) {
    if (n < 1 || n > 3) return;
    for (int k = 0; k < 3; ++k) post_sw[k] = k == n - 1;
    if (gryvane::PlotFormView *v = view()) fill_spooler_field(*v, n - 1);
    PRINT.type = n - 1;
    hdf_printers_write();
}

void Plot_widget_print_type(int type) {
    int entry = type == 1 || type == 2 ? type : 0;
    if (gryvane::PlotFormView *v = view()) v->set_menu("menu3", kTypeEntries[entry]);
}

void Plot_paper(int n) {
    int index = n - 1;
    // The paper number also counts from 1; anything out of range, such as 0, falls back to A4.
    if (index < 0 || index > CUSTOM_PAPER) index = 0;
    gryvane::set_paper_index(index);
    hdf_printers_write();
    if (gryvane::PlotFormView *v = view()) show_custom_size(*v, index == CUSTOM_PAPER);
    Plot_change_widget_papersize(index);
}

void Plot_change_widget_papersize(int index) {
    gryvane::PlotFormView *v = view();
    if (!v) return;
    Plot_widget_print_paper(index);
    show_custom_size(*v, index == CUSTOM_PAPER);
    // Only the custom paper takes its size here; for the others PAPER.width and PAPER.height are
    // not touched.
    if (index == CUSTOM_PAPER) {
        PAPER.width = PAPER.customWidth;
        PAPER.height = PAPER.customHeight;
    }
}

void Plot_widget_print_paper(int index) {
    gryvane::PlotFormView *v = view();
    if (!v) return;
    bool known = index >= 0 && index < PAPER_KINDS;
    v->set_menu("menu12", kPaperEntries[known ? index : 0]);
    // This call can only show the custom fields; hiding them is left to
    // Plot_change_widget_papersize.
    if (index == CUSTOM_PAPER) show_custom_size(*v, true);
}

void read_paper_custom_size() {
    gryvane::PlotFormView *v = view();
    if (!v || PAPER.index != CUSTOM_PAPER) return;
    float value = 0.0f;
    // Text that does not start with a number keeps the previous size. A negative size is replaced
    // below, so a width of -5 becomes 100, while zero is accepted.
    if (std::sscanf(v->text("text70").c_str(), "%f", &value) == 1) PAPER.customWidth = value;
    if (std::sscanf(v->text("text71").c_str(), "%f", &value) == 1) PAPER.customHeight = value;
    if (PAPER.customWidth < 0.0f) PAPER.customWidth = 100.0f;
    if (PAPER.customHeight < 0.0f) PAPER.customHeight = 30.0f;
    PAPER.width = PAPER.customWidth;
    PAPER.height = PAPER.customHeight;
    save_papercustomfile();
}

void Plot_rotate() {
    gryvane::PlotFormView *v = view();
    if (!v) return;
    PRINT.landscape = v->toggle("toggleButton10") ? 1 : 0;
    ROTATE = PRINT.landscape;
    hdf_printers_write();
}

void Plot_SQUARE() {
    if (gryvane::PlotFormView *v = view()) SQUARE = v->toggle("toggleButton11") ? 1 : 0;
}

// The join style belongs to the current plot window, so with no GRWIN the toggle changes nothing.
void Plot_miterjoin() {
    gryvane::PlotFormView *v = view();
    if (v && GRWIN) GRWIN->miter = v->toggle("toggleButton12") ? 1 : 0;
}
