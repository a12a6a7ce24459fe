// Image printing: the print dialog's opening and "Apply", the job from its page header to
// its delivery, output names and spooling.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <strings.h>

#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"
#include "app/numeric.h"
#include "export/HDF_print.h"
#include "export/export.h"
#include "export/print.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "proj/proj.h"
// Takes an image print from its dialog to the printer or a file. HDF_print_image opens the dialog,
// HDF_start_print copies its fields into PAGE_SET and chooses a job, and HDF_start_printdoit opens
// the page, sizes and places the image, writes it and delivers the result. These steps share
// PAGE_SET, Cell_to_prt and tmp_fname, so one job has to end before another starts. Once the page
// is open, a job that finds no pixels must go through drop_page, or a partial file would stay
// behind.
PageSettings PAGE_SET;
PrintJob Cell_to_prt;
int RGBMODIS = 0;
std::string tmp_fname;

namespace {

// The local static is built on first use, so a runner can be set even during static
// initialisation.
gryvane::SpoolRunner &spool_runner() {
    static gryvane::SpoolRunner runner;
    return runner;
}

bool run_spooler(const std::string &command, const std::string &path) {
    // An empty function object tests false and selects the real spool command.
    if (spool_runner()) return spool_runner()(command, path);
    return gryvane::run_spool_command(command, path);
}

gryvane::PrintDialogView *view() { return gryvane::print_dialog_view(); }

// Without a display or a dialog, the stages take names and commands from PAGE_SET instead of the
// fields.
bool interactive() { return !NODISPLAY && view(); }

int to_int(double v) { return gryvane::float_to_int<int>(v); }

bool ends_with_nocase(const std::string &s, const char *tail) {
    size_t n = std::strlen(tail);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

// O_EXCL makes the check and the creation one step, so two processes cannot both win a name. The
// empty file stays as the reservation until the page writer fills it.
bool create_exclusive(const std::string &path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// The partial page of a job that stops: closed and removed.
void drop_page() {
    color_abort();
    if (!tmp_fname.empty()) unlink(tmp_fname.c_str());
}

// The planes must come from the malloc family. Nulling each pointer makes a second call harmless.
void free_job_planes() {
    for (unsigned char *&p : Cell_to_prt.planes) {
        std::free(p);
        p = nullptr;
    }
}

// Size in pixels of the image of a job, before the resolution rule.
void job_size(int job, int *width, int *height) {
    int w = 0, h = 0;
    if (job == 1) {
        const ImageRecord &im = IMAGE;
        if (im.magnified) {
            // A magnified view prints its zoom box at one print pixel per data pixel.
            w = to_int(im.displayWidth * double(im.scaleX));
            h = to_int(im.displayHeight * double(im.scaleY));
            // The box cannot pass the image edge: with width 1000 and zoomX0 900, a box of 300 is
            // cut to 100.
            if (w > im.width - im.zoomX0) w = im.width - im.zoomX0;
            if (h > im.height - im.zoomY0) h = im.height - im.zoomY0;
        } else if (im.scaleX > 1 && im.scaleY > 1) {
            // A view scaled down on both axes is counted back in data pixels: 500 shown at scale
            // 2.5 give 1250, unless the image is narrower.
            w = to_int(im.displayWidth * double(im.scaleX));
            h = to_int(im.displayHeight * double(im.scaleY));
            if (w > im.width) w = im.width;
            if (h > im.height) h = im.height;
        } else {
            w = im.displayWidth;
            h = im.displayHeight;
        }
    } else if (job == 2) {
        if (paramsTO.code == 30) {
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            shift_zoom_index(&x0, &y0, &x1, &y1);
            // An empty row range means there is no zoom to honour, so the whole data size is used.
            if (y0 == y1) {
                w = TOWOMOD.dataWidth;
                h = TOWOMOD.dataHeight;
            } else {
                w = x1 - x0;
                h = y1 - y0;
            }
        } else {
            w = GEOMETRY.idealWidth > 10000 ? 10000 : GEOMETRY.idealWidth;
            h = GEOMETRY.idealHeight > 10000 ? 10000 : GEOMETRY.idealHeight;
            // The division is in integers, so only ratios of 4 and above are changed: 4000 by 1000
            // becomes 4000 by 1333, while 3900 by 1000 stays.
            if (h > 0 && w / h > 3) h = w / 3;
        }
        const long rows = TOWOMOD.gridHeight, columns = TOWOMOD.gridWidth;
        // One side is shrunk to the grid's proportions and neither is ever enlarged: 1000 by 1000
        // with 500 rows and 1000 columns becomes 1000 by 500. The products are formed in long
        // because they can exceed int.
        if (rows > 0 && columns > 0) {
            if (rows < columns) {
                long nh = long(w) * rows / columns;
                if (nh < h) h = int(nh);
            } else {
                long nw = long(h) * columns / rows;
                if (nw < w) w = int(nw);
            }
        }
    } else {
        w = TOWOMOD.requestedWidth;
        h = TOWOMOD.requestedHeight;
    }
    *width = w;
    *height = h;
}

}  // namespace

namespace gryvane {
void set_spool_runner(SpoolRunner runner) { spool_runner() = std::move(runner); }
}  // namespace gryvane

void STR_HDF_print_Code() {
    PAGE_SET.colorCommand = "lp";
    PAGE_SET.greyCommand = "lp";
    PAGE_SET.psFileName = "print.ps";
}

// Blanks are removed everywhere, not just at the ends; the returned length lets the caller spot a
// name that was nothing but blanks.
int hdf_blk_name(std::string &name) {
    std::string kept;
    for (char c : name)
        if (c != ' ') kept += c;
    name = kept;
    return int(name.size());
}

// Strips the extension and one two-digit number before searching, so "map07.ps" tries "map.ps"
// first, then "map01.ps" and onwards. The file is created whatever the last argument says, and on
// failure name keeps its old value.
bool test_file_name(std::string &name, const char *extension, int) {
    std::string base = name;
    // The length tests keep at least one character, so a bare ".ps" is not reduced to nothing.
    if (base.size() > 3 && ends_with_nocase(base, ".ps")) base.resize(base.size() - 3);
    if (base.size() > 4 && ends_with_nocase(base, ".eps")) base.resize(base.size() - 4);
    if (base.size() >= 2 && std::isdigit((unsigned char)base[base.size() - 1]) &&
        std::isdigit((unsigned char)base[base.size() - 2]))
        base.resize(base.size() - 2);
    std::string candidate = base + extension;
    if (create_exclusive(candidate)) {
        name = candidate;
        return true;
    }
    for (int n = 1; n <= 99; ++n) {
        char number[8];
        // Two digits are written even below 10, which is the form the stripping above recognises
        // on a later call.
        std::snprintf(number, sizeof number, "%2.2d", n);
        candidate = base + number + extension;
        if (create_exclusive(candidate)) {
            name = candidate;
            return true;
        }
    }
    return false;
}

namespace {

// The one message of a page that cannot be written, with the system's reason.
void say_unwritable(const std::string &path, int err) {
    std::string text = "Unable to write Output files!!";
    if (!path.empty()) text += " " + path;
    if (err) text += std::string(": ") + std::strerror(err);
    hdf_message(text.c_str());
}

}  // namespace

// Stage 1 must succeed before stages 2 and 3, which rely on the open page and on tmp_fname. When a
// stage returns 0 it has already told the user and removed what it had created.
int HDF_pr_dsk_or_spool(int mode, int stage, int, int landscape) {
    if (stage == 1) {
        if (mode == 0) {
            char name[64];
            std::snprintf(name, sizeof name, "/HDFTemp%05d.PS", int(getpid()));
            tmp_fname = std::string(gryvane::run_tmp_dir()) + name;
            // A leftover from an earlier process with the same id would make the exclusive open
            // below fail.
            unlink(tmp_fname.c_str());
            int fd = open(tmp_fname.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
            if (fd < 0) {
                say_unwritable(tmp_fname, errno);
                return 0;
            }
            close(fd);
        } else {
            std::string name = interactive() ? view()->text("text80") : PAGE_SET.psFileName;
            if (hdf_blk_name(name) == 0) name = "./print";
            // Cleared first, so that a zero afterwards means there is no system reason to report.
            errno = 0;
            if (!test_file_name(name, mode == 2 ? ".eps" : ".ps", 1)) {
                const int err = errno;
                // tmp_fname may still name the previous job's output; emptying it keeps later
                // cleanup from deleting that file.
                tmp_fname.clear();
                say_unwritable(name, err);
                return 0;
            }
            // The name found is kept for the next job: after "print.ps", the next one strips it to
            // "print" and, as that file exists, gets "print01.ps".
            PAGE_SET.psFileName = name;
            if (interactive()) view()->set_text("text80", name);
            tmp_fname = name;
        }
        errno = 0;
        if (!color_head(mode, landscape, PAGE_SET.paperWidth, PAGE_SET.paperHeight, 0,
                        tmp_fname.c_str())) {
            // Saved before unlink, which may overwrite errno.
            const int err = errno;
            unlink(tmp_fname.c_str());
            say_unwritable(tmp_fname, err);
            return 0;
        }
        return 1;
    }
    if (stage == 2) {
        // Nothing is checked here; a failed write shows up when color_trailer closes the page in
        // stage 3.
        PrintJob &j = Cell_to_prt;
        color_ps(&j.width, &j.height, &j.depth, &j.x, &j.y, &j.w, &j.h, j.red, j.green, j.blue,
                 j.planes[0], j.planes[1], j.planes[2]);
        return 1;
    }
    errno = 0;
    if (!color_trailer(Cell_to_prt.copies)) {
        const int err = errno;
        unlink(tmp_fname.c_str());
        say_unwritable(tmp_fname, err);
        return 0;
    }
    if (mode == 0) {
        std::string command = PAGE_SET.colorCommand;
        if (interactive()) command = view()->text("text79");
        const bool ok = run_spooler(command, tmp_fname);
        // The temporary page goes whether or not the command worked, so the command has to be
        // finished with the file when it returns.
        unlink(tmp_fname.c_str());
        if (!ok) {
            char text[1200];
            std::snprintf(text, sizeof text, "Unable to issue command:\n  %s\n", command.c_str());
            hdf_message(text);
            return 0;
        }
        hdf_message("Current page on printer");
        return 1;
    }
    char text[1200];
    std::snprintf(text, sizeof text, "Current page on file name: %s", tmp_fname.c_str());
    hdf_message(text);
    return 1;
}

int HDF_start_printdoit(int job) {
    PageSettings &p = PAGE_SET;
    // User RGB printing is exempt from this test because HDF_start_print sets MAINWINDOWTYPE to -1
    // for it.
    if (job == 2 && MAINWINDOWTYPE != 1 && MAINUSERWINDOW[0] == 0 && RGBMODIS != 2 &&
        (MAINWINDOWTYPE < 0 || MAINWINDOWTYPE > 5)) {
        // The window shows nothing that could be rebuilt: no page at all.
        hdf_message("Unable to create the image file!!");
        return 0;
    }
    if (!HDF_pr_dsk_or_spool(p.mode, 1, p.paper, p.landscape)) {
        // A failing job 3 gives up its planes, so its caller must not free or reuse them
        // afterwards.
        if (job == 3) free_job_planes();
        return 0;
    }
    int w = 0, h = 0;
    job_size(job, &w, &h);
    // From here on the page file is open, so each early exit has to close and remove it.
    auto no_pixels = [job]() {
        drop_page();
        if (job == 3) free_job_planes();
        hdf_message("Unable to create the image file!!");
        return 0;
    };
    // Must precede the placement, which divides by both sizes.
    if (w < 1 || h < 1) return no_pixels();
    gryvane::place_print_image(w, h);
    PrintJob &c = Cell_to_prt;
    int ok = 1;
    if (job == 3) {
        // Passed by address because a reduction frees the planes and puts new ones in their place.
        // A null plane afterwards means that no memory was left.
        HDF_test_dpi_reduc(&c.planes[0], &c.planes[1], &c.planes[2], c.w, c.h, &w, &h);
        if (w < 1 || h < 1 || !c.planes[0] || !c.planes[1] || !c.planes[2]) return no_pixels();
        // The box keeps the place computed from the full size; only the pixel counts change, to
        // match the reduced planes.
        c.width = w;
        c.height = h;
        c.depth = 24;
        HDF_pr_dsk_or_spool(p.mode, 2, p.paper, p.landscape);
        if (addings) HDF_print_icon();
    } else {
        // Only the size is reduced here; the readers find the target size in the job.
        HDF_test_dpi(c.w, c.h, &w, &h);
        if (w < 1 || h < 1) return no_pixels();
        c.width = w;
        c.height = h;
        ok = job == 1 ? HDF_read_and_print_ima() : HDF_read_and_print_imaRGB();
        if (!ok) return no_pixels();
    }
    // The title has to be written before stage 3, which closes the file.
    if (p.hasTitle) HDF_print_title(p.title.c_str());
    return HDF_pr_dsk_or_spool(p.mode, 3, p.paper, p.landscape);
}

void HDF_start_print() {
    gryvane::PrintDialogView *v = view();
    if (!v) return;
    PageSettings &p = PAGE_SET;
    {
        const std::string field = v->text("text77");
        char *end = nullptr;
        long copies = std::strtol(field.c_str(), &end, 10);
        // Values from 0 to 10 are taken as typed; "abc", "-2" and "12" all give 1 copy.
        Cell_to_prt.copies = end == field.c_str() || copies < 0 || copies > 10 ? 1 : int(copies);
    }
    // Loads the paper size, margins and resolution that the placement and reduction depend on, so
    // it has to come before the job.
    Set_paper();
    const std::string spool = v->text("text79");
    // A field of fewer than two characters leaves the stored command alone.
    if (spool.size() > 1) {
        (p.colorPrinter ? p.colorCommand : p.greyCommand) = spool;
        hdf_write_printers();
    }
    const std::string file = v->text("text80");
    if (file.size() > 2) p.psFileName = file;
    const std::string title = v->text("text42");
    p.hasTitle = title.size() > 1;
    p.title = p.hasTitle ? title : std::string();
    v->set_busy("pushButton61", true);
    if (RGBMODIS == 0) {
        HDF_start_printdoit(1);
    } else if (RGBMODIS == 1) {
        // Cleared for this job only, so that the main window's type alone decides whether a page
        // can be made.
        const int32_t saved = MAINUSERWINDOW[0];
        MAINUSERWINDOW[0] = 0;
        HDF_start_printdoit(2);
        MAINUSERWINDOW[0] = saved;
    } else {
        // The job works on the frozen user RGB slot; the live type and slot are put back whatever
        // the result.
        const int savedType = MAINWINDOWTYPE;
        const int32_t savedSlot = URGBWIND;
        URGBWIND = FREEZEURGBWIND;
        MAINWINDOWTYPE = -1;
        HDF_start_printdoit(2);
        MAINWINDOWTYPE = savedType;
        URGBWIND = savedSlot;
    }
    v->set_busy("pushButton61", false);
}

void HDF_print_image(int which) {
    RGBMODIS = which;
    WindowSlot &slot = Drawing_window[SLOT_PRINT];
    const bool first = !slot.created;
    if (first) {
        slot.widget = create_HDF_print();
        // The slot stays marked as not created, so the next call tries again.
        if (!slot.widget) return;
        slot.shown = 0;
    }
    if (slot.shown) UxPopdownInterface(slot.widget);
    UxPopupInterface(slot.widget, XtGrabNone);
    slot.shown = 1;
    gryvane::PrintDialogView *v = view();
    if (first) {
        // The settings are read before the widgets below are set from PAGE_SET, and only on the
        // first opening.
        hdf_read_printers();
        slot.created = 1;
        setwindowcolormap(0, XtParent(slot.widget), nullptr);
        widget_print_send(PAGE_SET.mode);
        widget_print_type(PAGE_SET.colorPrinter ? 0 : 1);
        widget_print_paper(PAGE_SET.paper);
        if (v) v->set_toggle("toggleButton39", PAGE_SET.landscape != 0);
        HDF_mode_print(PAGE_SET.mode);
        PAGE_SET.psFileName = "print";
        if (v) {
            v->set_text("text79", PAGE_SET.colorPrinter ? PAGE_SET.colorCommand
                                                        : PAGE_SET.greyCommand);
            v->set_text("text80", PAGE_SET.psFileName);
        }
    }
    if (v) {
        // The title is rebuilt at each opening, replacing what was typed: "/data/a_b.hdf" gives
        // "a-b.hdf".
        const char *slash = std::strrchr(HDFFileName, '/');
        std::string title = slash ? slash + 1 : HDFFileName;
        for (char &c : title)
            if (c == '_') c = '-';
        v->set_text("text42", title);
    }
    const double lonExtent = std::fabs(GEOMETRY.lonMax - GEOMETRY.lonMin);
    const double latExtent = std::fabs(GEOMETRY.latMax - GEOMETRY.latMin);
    // An area of 40 by 10 degrees gives 0, one of 30 by 10 still gives 1.
    TOWOMOD.squarePixel = lonExtent > 3 * latExtent ? 0 : 1;
    TOWOMOD.background = 255;
}

// The widget survives and stays marked as created, so the next opening finds the user's settings.
void HDF_printexit() {
    WindowSlot &slot = Drawing_window[SLOT_PRINT];
    if (slot.widget) UxPopdownInterface(slot.widget);
    slot.shown = 0;
}

void HDF_Printdestroy() {
    WindowSlot &slot = Drawing_window[SLOT_PRINT];
    slot.created = slot.shown = 0;
    slot.widget = nullptr;
    gryvane::PrintDialogView *v = view();
    // Unregistered before the delete, so nobody can fetch a dangling view. The cast yields null
    // for a view of another class, which is then left to its owner.
    gryvane::set_print_dialog_view(nullptr);
    delete dynamic_cast<gryvane::MotifPlotFormView *>(v);
}
