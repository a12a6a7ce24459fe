// Printer settings of the image print: copied to and from the printers file that the plot
// printing shares, and the dialog entries that change them.
#include <cstdio>

#include "export/HDF_print.h"
#include "export/print.h"
#include "plot/plot.h"

namespace {

// Keeps the image print's settings in PAGE_SET in step with PRINT, the record the plot printing
// saves to the printers file. Reading and writing convert between the two, and the dialog entries
// change PAGE_SET and in part save it at once. The dialog may not exist, so each use of the view
// tests for null. The widget functions only show a choice in a menu and leave the settings alone.
gryvane::PrintDialogView *view() { return gryvane::print_dialog_view(); }

const char *const kSendEntries[3] = {"menu3_p1_b7", "menu3_p2_b1", "menu3_p1_b8"};
const char *const kTypeEntries[2] = {"menu3_p1_b3", "menu3_p1_b2"};
const char *const kPaperEntries[5] = {"menu3_p1_b4", "menu3_p2_b5", "menu3_p1_b5", "menu3_p1_b6",
                                      "menu3_p2_b4"};

// The plots' print types are 0 black and white, 1 grey, 2 colour.
constexpr int kPlotColourType = 2;
constexpr int kPlotGreyType = 1;

}  // namespace

void hdf_read_printers() {
    hdf_printers_read();
    PageSettings &p = PAGE_SET;
    p.colorPrinter = PRINT.type == kPlotColourType ? 1 : 0;
    p.paper = PRINT.paper;
    p.landscape = PRINT.landscape;
    // A mode outside 0 to 2 is read as 1.
    p.mode = PRINT.mode >= 0 && PRINT.mode <= 2 ? PRINT.mode : 1;
    p.colorCommand = PRINT.colorCommand;
    p.greyCommand = PRINT.bwCommand;
}

void hdf_write_printers() {
    const PageSettings &p = PAGE_SET;
    // The image print knows only colour or not, so a plot type of black and white comes back as
    // grey once the settings are saved from here.
    PRINT.type = p.colorPrinter ? kPlotColourType : kPlotGreyType;
    PRINT.paper = p.paper;
    PRINT.landscape = p.landscape;
    PRINT.mode = p.mode;
    // A command longer than the array is cut to fit and still ends with a zero.
    std::snprintf(PRINT.colorCommand, sizeof PRINT.colorCommand, "%s", p.colorCommand.c_str());
    std::snprintf(PRINT.bwCommand, sizeof PRINT.bwCommand, "%s", p.greyCommand.c_str());
    hdf_printers_write();
}

// The entry number counts from 1, the stored paper from 0.
void Print_paper(int n) {
    PAGE_SET.paper = n - 1;
    hdf_write_printers();
}

// Style 0 is colour, any other value grey. The command field then shows the command of the printer
// just chosen.
void HDF_printstyle(int s) {
    PAGE_SET.colorPrinter = s == 0 ? 1 : 0;
    hdf_write_printers();
    if (gryvane::PrintDialogView *v = view())
        v->set_text("text79", PAGE_SET.colorPrinter ? PAGE_SET.colorCommand : PAGE_SET.greyCommand);
}

// The toggle itself gives the new state, so without a dialog nothing changes. The value reaches
// the file only with the next hdf_write_printers.
void HDF_printlands() {
    if (gryvane::PrintDialogView *v = view()) PAGE_SET.landscape = v->toggle("toggleButton39") ? 1 : 0;
}

// The mode is stored even without a dialog. Mode 0 shows one label and text field, and the other
// modes show the second pair in their place.
void HDF_mode_print(int m) {
    PAGE_SET.mode = m;
    gryvane::PrintDialogView *v = view();
    if (!v) return;
    const bool spooler = m == 0;
    for (const char *w : {"label112", "text79"}) v->set_mapped(w, spooler);
    for (const char *w : {"label113", "text80"}) v->set_mapped(w, !spooler);
}

void widget_print_send(int m) {
    if (m < 0 || m > 2) return;
    if (gryvane::PrintDialogView *v = view()) v->set_menu("menu18", kSendEntries[m]);
}

void widget_print_type(int t) {
    if (t < 0 || t > 1) return;
    if (gryvane::PrintDialogView *v = view()) v->set_menu("menu3", kTypeEntries[t]);
}

void widget_print_paper(int p) {
    if (p < 0 || p > 4) return;
    if (gryvane::PrintDialogView *v = view()) v->set_menu("menu11", kPaperEntries[p]);
}
