// Hardcopy dialog on the plot toolkit: device, disposition, file or printer name, maximum
// dimension and fonts of one hardcopy run. Built once, then reused for every plot window.
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/forms.h"
#include "plot/plot.h"
#include "plot/xplot.h"
#include "plot/xtb.h"

// Runs a modal dialog that turns typed texts into the arguments of do_hardcopy. The texts travel
// from the device table into a HardcopyForm, on to the input windows, and back the same way when
// another device is picked, so each device keeps its own edits. Ok checks the form and starts the
// run; Cancel just ends the loop. These three globals choose the initial device, disposition and
// name, and are read only when the dialog is built, which happens once per display connection.
const char *Odevice = "Postscript";
const char *Odisp = "To File";
const char *OfileDev = "";

namespace gryvane {

// Loads the form from the table entry of a device. An index out of range is still recorded, so
// hardcopy_form_check can reject it, but the texts stay as they were. The disposition must already
// be set, because it picks the name shown; one that is not yet chosen gets the file name.
void hardcopy_form_show(HardcopyForm &form, int device) {
    form.device = device;
    if (device < 0 || device >= hard_count) return;
    const HardcopyDevice &d = hard_devices[device];
    char number[64];
    form.name = form.disposition == HARDCOPY_TO_DEVICE ? d.defaultPrinter : d.defaultFile;
    // Six significant digits hide the float's rounding error: 17.1f widened to double still shows
    // as 17.1.
    std::snprintf(number, sizeof number, "%lg", double(d.maxDimension));
    form.dimension = number;
    form.titleFamily = d.titleFont;
    std::snprintf(number, sizeof number, "%lg", double(d.titleSize));
    form.titleSize = number;
    form.axisFamily = d.axisFont;
    std::snprintf(number, sizeof number, "%lg", double(d.axisSize));
    form.axisSize = number;
}

namespace {

// Taking the array by reference lets sizeof give its real length; names longer than 24 characters
// are cut.
void store_name(char (&field)[25], const std::string &text) {
    std::snprintf(field, sizeof field, "%s", text.c_str());
}

// Leaves the target alone on failure, so the table keeps its last readable number. Zero and
// negative values pass here; hardcopy_form_check refuses them before a run.
bool read_number(const std::string &text, float *value) {
    float v = 0.0f;
    if (std::sscanf(text.c_str(), "%g", &v) != 1) return false;
    *value = v;
    return true;
}

// Writing the test as !(v > 0.0) also turns away NaN, which v <= 0.0 would let through.
bool read_positive(const std::string &text, double *value) {
    double v = 0.0;
    if (std::sscanf(text.c_str(), "%lg", &v) != 1 || !(v > 0.0)) return false;
    *value = v;
    return true;
}

}  // namespace

// Writes the form back into the table. The device is a separate argument because, on a switch, the
// texts belong to the device being left. An unreadable number only brings a warning, and the
// remaining fields are still stored.
void hardcopy_form_save(const HardcopyForm &form, int device, void (*warn)(const char *)) {
    if (device < 0 || device >= hard_count) return;
    HardcopyDevice &d = hard_devices[device];
    store_name(form.disposition == HARDCOPY_TO_DEVICE ? d.defaultPrinter : d.defaultFile, form.name);
    if (!read_number(form.dimension, &d.maxDimension) && warn)
        warn("Warning: can't read maximum dimension");
    store_name(d.titleFont, form.titleFamily);
    if (!read_number(form.titleSize, &d.titleSize) && warn) warn("Warning: can't read title font size");
    store_name(d.axisFont, form.axisFamily);
    if (!read_number(form.axisSize, &d.axisSize) && warn) warn("Warning: can't read axis font size");
}

// Stores the current name under the old disposition before loading the other one; the reverse
// order would lose what was typed. With "a.ps" typed for a file on the Postscript device,
// switching to the printer shows lps40, and switching back shows a.ps again.
void hardcopy_form_disposition(HardcopyForm &form, int disposition) {
    if (form.device >= 0 && form.device < hard_count) {
        HardcopyDevice &d = hard_devices[form.device];
        if (form.disposition == HARDCOPY_TO_DEVICE) store_name(d.defaultPrinter, form.name);
        else if (form.disposition == HARDCOPY_TO_FILE) store_name(d.defaultFile, form.name);
        form.disposition = disposition;
        form.name = disposition == HARDCOPY_TO_DEVICE ? d.defaultPrinter : d.defaultFile;
    } else {
        form.disposition = disposition;
    }
}

// Returns null when the run may start, otherwise the message for the first problem found; run may
// then be partly filled. A null spooler is what makes do_hardcopy write to a file. The spooler
// text is borrowed from the table, not copied.
const char *hardcopy_form_check(const HardcopyForm &form, HardcopyRun *run) {
    if (form.device < 0 || form.device >= hard_count) return "Must specify an output device\n";
    if (form.disposition != HARDCOPY_TO_DEVICE && form.disposition != HARDCOPY_TO_FILE)
        return "Must specify `To File' or `To Device'\n";
    if (!read_positive(form.dimension, &run->dimension)) return "Bad maximum dimension\n";
    if (!read_positive(form.titleSize, &run->titleSize)) return "Bad title font size\n";
    if (!read_positive(form.axisSize, &run->axisSize)) return "Bad axis font size\n";
    const HardcopyDevice &d = hard_devices[form.device];
    run->init = d.init;
    run->spooler = form.disposition == HARDCOPY_TO_DEVICE ? d.spooler : nullptr;
    return nullptr;
}

// Holds the window ids only while the dialog is up; zeroed again once the modal loop ends.
HoDialogWindows ho_dialog_shown = {};
void (*ho_dialog_mapped)(const HoDialogWindows &dialog) = nullptr;

}  // namespace gryvane

namespace {

using gryvane::HardcopyForm;

// The position here is the button index, which is compared with HARDCOPY_TO_DEVICE and
// HARDCOPY_TO_FILE, so the order must agree with those values.
const char *const kDispositions[] = {"To Device", "To File"};

// The callbacks receive this record's address as their data, so it must not move while the widgets
// exist; hence the single heap object. The layout is not owned and is set anew on each showing.
struct HoDialog {
    Display *owner = nullptr;
    Window win = 0;
    xtb_frame title, devLabel, devRow, dispLabel, dispRow, nameLabel, name, optLabel, dimLabel, dim,
        tfLabel, tfamLabel, tfam, tsizeLabel, tsize, afLabel, afamLabel, afam, asizeLabel, asize,
        sep, ok, cancel;
    HardcopyForm form;
    const PlotLayout *layout = nullptr;
    std::string program;
    Cursor cursor = 0;
};

HoDialog *the_dialog = nullptr;

void warn_box(const char *text) { do_error(text); }

std::string input_text(Window w) {
    char text[1024] = "";
    xtb_ti_get(w, text, nullptr);
    return text;
}

// Inputs → form record.
void read_inputs(HoDialog &d) {
    d.form.name = input_text(d.name.win);
    d.form.dimension = input_text(d.dim.win);
    d.form.titleFamily = input_text(d.tfam.win);
    d.form.titleSize = input_text(d.tsize.win);
    d.form.axisFamily = input_text(d.afam.win);
    d.form.axisSize = input_text(d.asize.win);
}

// Form record → inputs.
void show_inputs(HoDialog &d) {
    xtb_ti_set(d.name.win, d.form.name.c_str(), nullptr);
    xtb_ti_set(d.dim.win, d.form.dimension.c_str(), nullptr);
    xtb_ti_set(d.tfam.win, d.form.titleFamily.c_str(), nullptr);
    xtb_ti_set(d.tsize.win, d.form.titleSize.c_str(), nullptr);
    xtb_ti_set(d.afam.win, d.form.axisFamily.c_str(), nullptr);
    xtb_ti_set(d.asize.win, d.form.axisSize.c_str(), nullptr);
}

}  // namespace

// The inputs still show the old device's texts, so they are read and saved before the new entry
// overwrites them. A negative previous means no device was selected and there is nothing to save.
int dev_fun(Window, int previous, int current, void *data) {
    HoDialog &d = *static_cast<HoDialog *>(data);
    read_inputs(d);
    if (previous >= 0) gryvane::hardcopy_form_save(d.form, previous, warn_box);
    gryvane::hardcopy_form_show(d.form, current);
    show_inputs(d);
    return XTB_HANDLED;
}

int df_fun(Window, int, int current, void *data) {
    HoDialog &d = *static_cast<HoDialog *>(data);
    d.form.name = input_text(d.name.win);
    gryvane::hardcopy_form_disposition(d.form, current);
    xtb_ti_set(d.name.win, d.form.name.c_str(), nullptr);
    return XTB_HANDLED;
}

// Backspace and Delete remove a character, Ctrl-U (85 - 64 = 21) and Ctrl-X (24) clear the field,
// and printable ASCII is inserted. Other keys, Enter included, ring the bell, as does an edit the
// toolkit refuses.
int fd_fun(Window window, int ch, char *, void *) {
    int ok;
    if (ch == '\b' || ch == 127) ok = xtb_ti_dch(window);
    else if (ch == 'U' - '@' || ch == 'X' - '@') ok = xtb_ti_set(window, "", nullptr);
    else if (ch >= 32 && ch <= 126) ok = xtb_ti_ins(window, ch);
    else ok = 0;
    if (!ok) XBell(disp, 0);
    return XTB_HANDLED;
}

// A failed check returns XTB_HANDLED, which keeps the dialog open for correction. Otherwise the
// dialog closes whether or not the run succeeds, as do_hardcopy reports its own errors. The edits
// are not saved to the table here; they stay in the inputs for the next showing.
int ok_fun(Window, void *data, void *) {
    HoDialog &d = *static_cast<HoDialog *>(data);
    read_inputs(d);
    d.form.device = xtb_br_get(d.devRow.win);
    d.form.disposition = xtb_br_get(d.dispRow.win);
    gryvane::HardcopyRun run{};
    if (const char *error = gryvane::hardcopy_form_check(d.form, &run)) {
        do_error(error);
        return XTB_HANDLED;
    }
    XUnmapWindow(disp, d.win);
    XFlush(disp);
    if (d.layout)
        do_hardcopy(d.program.c_str(), d.layout, run.init, run.spooler, d.form.name.c_str(), run.dimension,
                    d.form.titleFamily.c_str(), run.titleSize, d.form.axisFamily.c_str(), run.axisSize, 0, 1);
    return XTB_STOP;
}

// Nothing is rolled back: typed texts and edits already saved by a device switch remain.
int can_fun(Window, void *, void *) { return XTB_STOP; }

static void make_dialog(HoDialog &d) {
    std::printf("XCreate window from graphlib (make_dialog)\n");
    std::fflush(stdout);
    Window root = RootWindow(disp, screen);
    XSetWindowAttributes wa{};
    // The window manager leaves such a window alone, so ho_dialog has to place and raise it
    // itself.
    wa.override_redirect = True;
    wa.save_under = True;
    wa.background_pixel = bgPixel;
    wa.border_pixel = bdrPixel;
    d.win = XCreateWindow(disp, root, 0, 0, 10, 10, 2, CopyFromParent, InputOutput, CopyFromParent,
                          CWOverrideRedirect | CWSaveUnder | CWBackPixel | CWBorderPixel, &wa);
    XStoreName(disp, d.win, "Hardcopy Dialog");
    XSetTransientForHint(disp, d.win, root);
    d.cursor = XCreateFontCursor(disp, 40);
    XColor fg{}, bg{};
    fg.pixel = normPixel;
    bg.pixel = bgPixel;
    // Cursors are coloured by RGB values, not pixels, so both pixels are looked up first.
    XQueryColor(disp, cmap ? cmap : DefaultColormap(disp, screen), &fg);
    XQueryColor(disp, cmap ? cmap : DefaultColormap(disp, screen), &bg);
    XRecolorCursor(disp, d.cursor, &fg, &bg);
    XDefineCursor(disp, d.win, d.cursor);

    // Initial choices from the globals.
    int device = -1;
    // Names must match exactly; without a match the index stays -1 and no button is preselected.
    for (int k = 0; k < hard_count; ++k)
        if (Odevice && hard_devices[k].name && std::strcmp(Odevice, hard_devices[k].name) == 0) device = k;
    int disposition = -1;
    for (int k = 0; k < 2; ++k)
        if (Odisp && std::strcmp(Odisp, kDispositions[k]) == 0) disposition = k;
    // Set before hardcopy_form_show, which chooses the name by it; OfileDev comes afterwards so
    // that it wins over the table's default.
    d.form.disposition = disposition;
    gryvane::hardcopy_form_show(d.form, device);
    if (OfileDev && OfileDev[0]) d.form.name = OfileDev;

    std::vector<const char *> names;
    for (int k = 0; k < hard_count; ++k) names.push_back(hard_devices[k].name);
    xtb_to_new(d.win, "Hardcopy Options", titleFont, &d.title);
    xtb_to_new(d.win, "Output device:", axisFont, &d.devLabel);
    xtb_br_new(d.win, hard_count, names.data(), device, dev_fun, &d, &d.devRow);
    xtb_to_new(d.win, "Disposition:", axisFont, &d.dispLabel);
    const char *dispositions[] = {kDispositions[0], kDispositions[1]};
    xtb_br_new(d.win, 2, dispositions, disposition, df_fun, &d, &d.dispRow);
    xtb_to_new(d.win, "File or Device Name:", axisFont, &d.nameLabel);
    xtb_ti_new(d.win, d.form.name.c_str(), 35, fd_fun, &d, &d.name);
    xtb_to_new(d.win, "Optional Parameters", titleFont, &d.optLabel);
    xtb_to_new(d.win, "Maximum Dimension (cm):", axisFont, &d.dimLabel);
    xtb_ti_new(d.win, d.form.dimension.c_str(), 10, fd_fun, &d, &d.dim);
    xtb_to_new(d.win, "Title Font", axisFont, &d.tfLabel);
    xtb_to_new(d.win, "Family:", axisFont, &d.tfamLabel);
    xtb_ti_new(d.win, d.form.titleFamily.c_str(), 25, fd_fun, &d, &d.tfam);
    xtb_to_new(d.win, "Size (pnts):", axisFont, &d.tsizeLabel);
    xtb_ti_new(d.win, d.form.titleSize.c_str(), 10, fd_fun, &d, &d.tsize);
    xtb_to_new(d.win, "Axis Font", axisFont, &d.afLabel);
    xtb_to_new(d.win, "Family:", axisFont, &d.afamLabel);
    xtb_ti_new(d.win, d.form.axisFamily.c_str(), 25, fd_fun, &d, &d.afam);
    xtb_to_new(d.win, "Size (pnts):", axisFont, &d.asizeLabel);
    xtb_ti_new(d.win, d.form.axisSize.c_str(), 10, fd_fun, &d, &d.asize);
    xtb_bk_new(d.win, 1, 3, &d.sep);
    xtb_bt_new(d.win, "  Ok  ", ok_fun, &d, &d.ok);
    xtb_bt_new(d.win, "Cancel", can_fun, &d, &d.cancel);

    // The null pointers end the variable argument lists. A new widget must go both into this tree
    // and into the frames array below.
    xtb_fmt *tree = xtb_vert(
        XTB_LEFT, 5, 5, xtb_w(&d.title),
        xtb_hort(XTB_CENTER, 2, 2, xtb_w(&d.devLabel), xtb_w(&d.devRow), nullptr),
        xtb_hort(XTB_CENTER, 2, 2, xtb_w(&d.dispLabel), xtb_w(&d.dispRow), nullptr),
        xtb_hort(XTB_CENTER, 2, 2, xtb_w(&d.nameLabel), xtb_w(&d.name), nullptr), xtb_w(&d.optLabel),
        xtb_hort(XTB_CENTER, 2, 2, xtb_w(&d.dimLabel), xtb_w(&d.dim), nullptr), xtb_w(&d.tfLabel),
        xtb_hort(XTB_CENTER, 2, 2, xtb_w(&d.tfamLabel), xtb_w(&d.tfam), xtb_w(&d.tsizeLabel),
                 xtb_w(&d.tsize), nullptr),
        xtb_w(&d.afLabel),
        xtb_hort(XTB_CENTER, 2, 2, xtb_w(&d.afamLabel), xtb_w(&d.afam), xtb_w(&d.asizeLabel),
                 xtb_w(&d.asize), nullptr),
        xtb_w(&d.sep), xtb_hort(XTB_CENTER, 2, 2, xtb_w(&d.ok), xtb_w(&d.cancel), nullptr), nullptr);
    unsigned width = 0, height = 0;
    xtb_fmt_do(tree, &width, &height);
    xtb_fmt_free(tree);
    // Copied only after the layout pass, which reaches the frames through their addresses; an
    // earlier copy would miss whatever it stored in them.
    xtb_frame frames[] = {d.title, d.devLabel, d.devRow, d.dispLabel, d.dispRow, d.nameLabel, d.name,
                          d.optLabel, d.dimLabel, d.dim, d.tfLabel, d.tfamLabel, d.tfam, d.tsizeLabel,
                          d.tsize, d.afLabel, d.afamLabel, d.afam, d.asizeLabel, d.asize, d.sep, d.ok,
                          d.cancel};
    xtb_mv_frames(int(sizeof frames / sizeof frames[0]), frames);
    // The separator spans the dialog.
    XResizeWindow(disp, d.sep.win, width > 10 ? width - 10 : 1, 3);
    XResizeWindow(disp, d.win, width, height);
}

// Blocks until Ok or Cancel stops the modal loop, and does nothing without a display or fonts.
void ho_dialog(Window parent, const char *program, void *windowRecord) {
    if (!disp || !axisFont || !titleFont) return;
    xtb_init(disp, screen, normPixel, bgPixel, axisFont);
    // Kept for the life of the connection it was built on.
    if (the_dialog && the_dialog->owner != disp) {
        delete the_dialog;
        the_dialog = nullptr;
    }
    if (!the_dialog) {
        the_dialog = new HoDialog();
        the_dialog->owner = disp;
        make_dialog(*the_dialog);
    }
    HoDialog &d = *the_dialog;
    d.layout = static_cast<const PlotLayout *>(windowRecord);
    d.program = program ? program : "";
    // Centred over the plot window.
    XWindowAttributes dialog{}, plot{};
    XGetWindowAttributes(disp, d.win, &dialog);
    // Screen centre, used when there is no parent or its attributes can't be read.
    int x = (DisplayWidth(disp, screen) - dialog.width) / 2, y = (DisplayHeight(disp, screen) - dialog.height) / 2;
    if (parent && XGetWindowAttributes(disp, parent, &plot)) {
        Window child;
        int px = 0, py = 0;
        // A window's own x and y are relative to its parent, so the origin is translated to root
        // coordinates. A 600-wide plot at 300 and a 400-wide dialog give x = 300 + (600 - 400) / 2
        // = 400.
        XTranslateCoordinates(disp, parent, RootWindow(disp, screen), 0, 0, &px, &py, &child);
        x = px + (plot.width - dialog.width) / 2;
        y = py + (plot.height - dialog.height) / 2;
    }
    XMoveWindow(disp, d.win, x, y);
    XRaiseWindow(disp, d.win);
    XMapWindow(disp, d.win);
    XFlush(disp);
    gryvane::ho_dialog_shown = {d.win, d.devRow.win, d.dispRow.win, d.name.win, d.dim.win, d.ok.win,
                                d.cancel.win};
    if (gryvane::ho_dialog_mapped) gryvane::ho_dialog_mapped(gryvane::ho_dialog_shown);
    gryvane::xtb_modal_loop();
    // After Ok the window is already unmapped and this has no effect; Cancel relies on it.
    XUnmapWindow(disp, d.win);
    XFlush(disp);
    gryvane::ho_dialog_shown = {};
}
