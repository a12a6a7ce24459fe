// Print output of the current plot window: numbered PostScript and EPS files that never
// replace another file, and prints through a spooler command run on a private temporary file.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "app/app.h"
#include "plot/plot.h"
#include "plot/plot_dialog_view.h"

// Carries out the print once Apply is pressed. Plot_start_print brings the custom paper size up to
// date and Plot_start_printDO picks the route by PRINT.mode; each route reads style, copies and
// size from the dialog and has gra_postcript write the plot. Files get a free numbered name that
// is reserved before writing, while spooler prints go through a temporary file that is removed
// again. The EPS flag selects the suffix and must be back at 0 after an EPS save.
char post_sw[3] = {0, 0, 0};
// Holds the name as entered, before numbering, so the next proposal starts from the same stem.
// Longer names are cut to 31 characters.
char Plot_postfile[32] = "print";

namespace {

constexpr int PRINT_DIALOG = 6;
constexpr size_t NAME_ROOM = 1040;  // name, number, suffix and terminator

gryvane::PlotFormView *view() { return gryvane::plot_form_view(PRINT_DIALOG); }

// Without a form the result is empty, and each reader then uses its default.
std::string field(const char *name) {
    gryvane::PlotFormView *v = view();
    return v ? v->text(name) : std::string();
}

bool ends_with_nocase(const std::string &s, const char *tail) {
    size_t n = std::strlen(tail);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

// The target must have NAME_ROOM bytes, since that is the limit used here whatever the caller's
// array size.
void copy_name(char *name, const std::string &value) {
    std::snprintf(name, NAME_ROOM, "%s", value.c_str());
}

void clear_page_annotations() {
    for (PageAnnotation &a : page_patch) {
        a.kind = PLOT_FREE;
        a.text = nullptr;
    }
}

int print_style() {
    for (int k = 0; k < 3; ++k)
        if (post_sw[k]) return k;
    return 0;
}

int read_copies() {
    std::string text = field("text13");
    char *end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // Anything but 1 to 10 becomes one copy: "", "0" and "11" all give 1, while "3 sheets" gives 3
    // because trailing text is ignored.
    if (end == text.c_str() || v <= 0 || v > 10) return 1;
    return int(v);
}

double read_size() {
    std::string text = field("text14");
    double v = 15.0;
    if (std::sscanf(text.c_str(), "%lf", &v) != 1) v = 15.0;
    return v;
}

// The engine cannot lay out a plot of no size.
double usable_size(double size) { return std::isfinite(size) && size > 0.0 ? size : 15.0; }

void message(const char *format, const std::string &value) {
    // The size is enough for a format with a single %s, whose own two characters are left over as
    // slack.
    std::string text(std::strlen(format) + value.size() + 1, '\0');
    std::snprintf(&text[0], text.size(), format, value.c_str());
    XXX_message(text.c_str());
}

}  // namespace

// Turns a wish into a free name. Spaces are removed from the whole path, then a known extension
// and a two-digit number. For "my plot07.ps" with suffix .ps this tries myplot.ps, then
// myplot01.ps up to myplot99.ps. The caller's buffer must hold NAME_ROOM bytes.
int Plot_test_file_name(char *name, const char *suffix, int create) {
    std::string base;
    for (const char *p = name; *p; ++p)
        if (*p != ' ') base += *p;
    // Each extension is tried once, in this order.
    const struct { const char *ext; size_t longer; } strip[] = {
        {".ps", 3}, {".eps", 4}, {".com", 4}, {".tif", 4}, {".data", 5}};
    // The length test keeps a name that is nothing but an extension. The fixed order matters:
    // a.eps.ps loses both endings, but a.ps.eps only the last.
    for (const auto &s : strip)
        if (base.size() > s.longer && ends_with_nocase(base, s.ext))
            base.erase(base.size() - std::strlen(s.ext));
    size_t n = base.size();
    // Drops an earlier number so that saves do not pile up digits: print07 goes back to print.
    // Exactly two digits go, so run2024 becomes run20.
    if (n >= 2 && base[n - 1] >= '0' && base[n - 1] <= '9' && base[n - 2] >= '0' && base[n - 2] <= '9')
        base.erase(n - 2);
    std::string plain = base + suffix;
    if (plain.size() + 3 > NAME_ROOM) {  // no numbered candidate would fit
        copy_name(name, plain);
        return 0;
    }
    for (int k = 0; k < 100; ++k) {
        std::string candidate = plain;
        if (k > 0) {
            char number[8];
            std::snprintf(number, sizeof number, "%2.2d", k);
            candidate = base + number + suffix;
        }
        if (create) {
            // O_EXCL makes checking and creating one step, so two processes cannot take the same
            // name. Any failure moves on to the next number, so an unwritable directory ends in 0
            // after 100 tries.
            int fd = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
            if (fd < 0) continue;
            close(fd);
        } else {
            // Only looks: a name that cannot be opened for reading counts as free, and nothing
            // reserves it until the real save.
            FILE *f = std::fopen(candidate.c_str(), "r");
            if (f) {
                std::fclose(f);
                continue;
            }
        }
        copy_name(name, candidate);
        return 1;
    }
    copy_name(name, plain);
    return 0;
}

// Creates an empty file readable by its owner only and returns its path; the caller has to unlink
// it. The number follows the suffix here: process 1234 with PR gives Kurvex01234PR, then
// Kurvex01234PR01.
int Kurvex_open_tmp(const char *suffix, char *path) {
    const char *dir = gryvane::run_tmp_dir();
    if (!dir) return 0;
    char base[NAME_ROOM];
    int n = std::snprintf(base, sizeof base, "%s/Kurvex%05d%s", dir, int(getpid()), suffix);
    // The 3 leaves room for two digits and the terminator, so a path buffer of NAME_ROOM bytes is
    // enough for the copy below.
    if (n < 0 || size_t(n) + 3 > sizeof base) return 0;
    for (int k = 0; k < 100; ++k) {
        std::string candidate = base;
        if (k > 0) {
            char number[8];
            std::snprintf(number, sizeof number, "%2.2d", k);
            candidate += number;
        }
        int fd = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd < 0) continue;
        close(fd);
        std::memcpy(path, candidate.c_str(), candidate.size() + 1);
        return 1;
    }
    return 0;
}

void Plot_todiskfile2(int style, int copies, double size) {
    if (nothing_to_draw(windownum)) return;
    clear_page_annotations();
    char name[NAME_ROOM];
    copy_name(name, field("text16"));
    if (!name[0]) copy_name(name, "./print");
    Plot_blk_name(name);
    // Tested a second time because Plot_blk_name may leave the name empty.
    if (!name[0]) copy_name(name, "./print");
    // The stem must be stored before Plot_test_file_name replaces name with the numbered one.
    size_t kept = strnlen(name, sizeof Plot_postfile - 1);
    std::memcpy(Plot_postfile, name, kept);
    Plot_postfile[kept] = '\0';
    int created = Plot_test_file_name(name, EPS ? ".eps" : ".ps", 1);
    if (gryvane::PlotFormView *v = view()) v->set_text("text16", name);
    ps_init_limit();
    if (!created) {
        message("Unable to open: %s", Plot_postfile);
        return;
    }
    if (!gra_postcript(windownum, copies, usable_size(size), name, style, 1)) {
        // The file already exists from the name search, so a failed write has to remove it or an
        // unusable file would keep the number taken.
        unlink(name);
        message("Unable to open: %s", name);
        return;
    }
    message("Current plot on file name: %s", view() ? field("text16") : std::string(name));
}

void Plot_tospooler2(int style, int copies, double size) {
    if (nothing_to_draw(windownum)) return;
    clear_page_annotations();
    char path[NAME_ROOM];
    if (!Kurvex_open_tmp("PR", path)) {
        XXX_message("Unable to open temporary file");
        return;
    }
    std::string command = field("text15");
    bool written = gra_postcript(windownum, copies, usable_size(size), path, style, 1) != 0;
    // The command runs only after a complete write, and the file exists only until this call
    // returns, since it is unlinked next on either outcome.
    bool spooled = written && gryvane::run_spool_command(command, path);
    unlink(path);
    if (!written) return;  // the writer has reported
    if (spooled) XXX_message("Current plot on printer");
    else message("Unable to issue command:\n  %s\n", command);
}

void Plot_todiskfile() {
    int copies = read_copies();
    double size = read_size();
    EPS = 0;
    Plot_todiskfile2(print_style(), copies, size);
}

void Plot_toencapsdiskfile() {
    EPS = 1;
    Plot_todiskfile2(print_style(), 1, 15.0);
    // Every early return of Plot_todiskfile2 comes back here, so the flag is cleared after a
    // failed save too.
    EPS = 0;
}

void Plot_tospooler() {
    int style = print_style();
    Plot_tospooler2(style, read_copies(), read_size());
    std::string command = field("text15");
    // The command is remembered for the chosen style even if the print failed. Texts of fewer than
    // two characters do not replace the stored command.
    if (command.size() > 1) {
        char *target = style == 2 ? PRINT.colorCommand : PRINT.bwCommand;
        std::snprintf(target, sizeof PRINT.colorCommand, "%s", command.c_str());
        hdf_printers_write();
    }
}

void Plot_start_printDO() {
    // The toggle is read again here, so the print uses what the dialog shows now.
    if (gryvane::PlotFormView *v = view()) SQUARE = v->toggle("toggleButton11") ? 1 : 0;
    switch (PRINT.mode) {
    case 0: Plot_tospooler(); break;
    case 1: Plot_todiskfile(); break;
    case 2: Plot_toencapsdiskfile(); break;
    default: break;  // a command file writes nothing here
    }
}

void Plot_start_print() {
    gryvane::PlotFormView *v = view();
    if (v) v->set_busy("pushButton21", true);
    // Typing in the custom size fields triggers nothing by itself, so they are read here, before
    // any output uses PAPER.
    if (PAPER.index == PAPER_KINDS - 1) read_paper_custom_size();
    Plot_start_printDO();
    if (v) v->set_busy("pushButton21", false);
    hdf_printers_write();
}
