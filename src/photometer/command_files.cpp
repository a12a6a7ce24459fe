// Command files for the stand-alone plotting program: one page of up to four plot cells for
// the decoded site, its data blocks, and the program started on the file in the background.
#include "photometer/results.h"

#include "photometer/browser.h"
#include "photometer/measurements.h"
#include "plot/plot.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Turns the decoded site in `photo` into a command file for Kurvex and starts that program on it.
// dump_result opens the file, gathers the text in a Page through the small cell, axis and legend
// helpers, writes it out in one go and only then starts the program. Each plot is described twice,
// first by styles that refer to curves by number and later by a data block that lists the curves.
// The two passes must apply the same tests in the same order, or styles and legends land on the
// wrong curves. Process ids of started programs are kept in `started` until they are reaped.
extern char **environ;

namespace {

constexpr int kClasses = photometer::kPercentClasses;

// Collects the command file in memory through printf-style calls, so dump_result writes it in one
// place and can detect a partial write.
class Page {
  public:
    // The attribute lets the compiler check arguments against the format. The numbers are 2 and 3
    // because the hidden object pointer counts as argument 1.
    void operator()(const char *format, ...) __attribute__((format(printf, 2, 3))) {
        char buffer[4096];
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        // vsnprintf returns the length the full text would have had, so the count is held to the
        // 4095 characters that fit in the buffer.
        if (n > 0) text.append(buffer, size_t(std::min(n, int(sizeof buffer) - 1)));
    }
    std::string text;
};


// The names of a site's files: "QZ<name><number>_<date>[h<hour>]_[<suffix>].<ext>" with
// the date's "/" removed.
std::string file_name(bool wholeDay, int suffix, const char *extension) {
    char name[512];
    // Before filtering, site "Abc" number 12 on 05/03/2004 at hour 14 with suffix 3 gives
    // "QZAbc12_05/03/2004h14_03.com". A whole day leaves out the "h14".
    if (wholeDay)
        std::snprintf(name, sizeof name, "QZ%s%d_%s_", photo.site_name, photo.site_number, photo.date);
    else
        std::snprintf(name, sizeof name, "QZ%s%d_%sh%2.2d_", photo.site_name, photo.site_number, photo.date,
                      photo.hour);
    std::string out = name;
    if (suffix > 0) {
        char s[8];
        std::snprintf(s, sizeof s, "%2.2d", suffix);
        out += s;
    }
    out += extension;
    // filter() works on a writable C string, so it gets a terminated copy. The result is read back
    // up to its first null, as it may have become shorter.
    std::vector<char> filtered(out.begin(), out.end());
    filtered.push_back('\0');
    filter(filtered.data());
    return std::string(OUTPUTDIR) + "/" + filtered.data();
}

// Plotting programs started earlier that have ended are reaped here, never waited for.
std::vector<pid_t> started;

// With WNOHANG, waitpid returns 0 only while the program is still running. A finished one returns
// its id and an unknown one -1, and both leave the list.
void reap_started() {
    started.erase(std::remove_if(started.begin(), started.end(),
                                 [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; }),
                  started.end());
}

// Does not wait for the program. Reaping at each start keeps ended programs from piling up as
// zombies over a long session.
void start_plotting_program(const std::string &path) {
    reap_started();
    // posix_spawnp takes writable argument strings, hence the copies. It searches PATH for the
    // name and returns an error number directly, so errno is not consulted.
    std::string program = "Kurvex", file = path;
    char *argv[] = {&program[0], &file[0], nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) {
        std::printf("Unable to start Kurvex on %s\n", path.c_str());
        std::fflush(stdout);
        return;
    }
    started.push_back(pid);
}

// Measures shared by the cells. `size` scales the text, sx and sy stretch positions to the paper,
// and the last three are horizontal placements that change with the text size.
struct Layout {
    float size, sx, sy;
    float frameWidth, secondPageX, bestFitX;
};

// `block` must be the exact name used later for the data block, since the cell finds its numbers
// through it.
void cell_opening(Page &out, const char *block) {
    out("ReadFile     File=\"%s\" Mode=Cartesian  Style=ScatterPlot \\\n", block);
    out("NColumns=2  XColumn=1  YColumn=2  NLines=0  LinesToSkip=0 UndefValue=3.40282e+38\n");
}

// Closes a cell's description with its place on the page. With the US letter scales, y = 2 gives
// XStart 2.6, YStart 1.9, Width 16.5 and Height 5.6. The cells start at 2, 8.5, 15.5 and 22.5, so
// a height of 6 keeps them apart.
void cell_lines(Page &out, const Layout &l, double y) {
    out("DrawCell     XStart=%.1f   YStart=%.1f   Width=%.1f   Height=%.1f\\\n", double(l.sx * 2.5f),
        double(l.sy * float(y)), double(l.sx * 16), double(l.sy * 6));
    out("Type=Color   Orientation=Portrait  Mode=Margin[|ScaleToFrame]\n\n\n");
}

void grid_line(Page &out) { out("Grid          Frame=Yes   Xgrid=No       Ygrid=No  [Yes | Light | No]\n"); }

// The text goes 2 percent below the given y value, which is the value its mark uses; callers pass
// the mark's y and not the text's.
void legend_text(Page &out, const Layout &l, double x, double y, const char *text) {
    out("PlotText     XStart=%.3f%% YStart=%.3f%%   Color=Black Style=Plain  Height=%.2f Angle=0.0  Text=\"%s\"\n",
        x, y - 2, double(l.size * 0.75f), text);
}

void legend_marks(Page &out, double y, const char *colour) {
    out("PlotLine     XStart=%.3f%% YStart=%.3f%%  XEnd=%.3f%% YEnd=%.3f%%  Color=%s  Style=Solid  Thickness=2\n",
        -28.0, y, -23.0, y, colour);
    for (double x : {-28.0, -25.6, -23.2})
        out("PlotMark     XStart=%.3f%% YStart=%.3f%%   Color=%s   Style=FCircle  Size=3\n", x, y, colour);
}

// Moves `y` on by one row for the next entry. The caller also needs the final value for
// legend_frame, so the frame has to come after the entries.
void legend_entry(Page &out, const Layout &l, double &y, const char *colour, const char *text) {
    legend_marks(out, y, colour);
    legend_text(out, l, -21.5, y, text);
    y += 7.5;
}

void legend_frame(Page &out, double x2, double y1, double y2) {
    out("PlotBox      XStart=%.3f%%  YStart=%.3f%%  XEnd=%.3f%% YEnd=%.3f%%   Color=Black   Style=Solid  Thickness=2\n",
        -30.0, y1, x2, y2);
}

// Needs at least one measurement, which dump_result ensures, and takes the first and last times as
// the ends of the axis, so it relies on ascending times in seconds of the day.
void time_axis(Page &out, const Layout &l, int thickness) {
    const int n = std::min(int(photo.nb_measures), 400);
    // Integer division rounds down to a half hour. From 9:10 to 17:00, start is 9:00 and span
    // 28800 s, which makes 17 half hours and a step of 3600.
    const int start = photo.times[0] / 1800 * 1800;
    const int span = photo.times[n - 1] - start;
    const int halfHours = span / 1800 + 1;
    int step = 1800;
    if (halfHours > 10) step = 3600;
    if (halfHours > 20) step = 7200;
    const int count = span / step + 1;
    out("XTitle        Title=\" \" Height=%.2f\n", double(l.size));
    out("XAxis Show=Yes     Scale=Linear    Min=%d    Max=%d  Delta=0  Color=Black  Thickness=%d\n", photo.times[0],
        photo.times[n - 1], thickness);
    out("XLabel        LabelStep=-1   Reference=-1   LabelHeight=%.2f   CFormat=\"\"  Angle=30.0\\\n",
        double(l.size * 0.8f));
    out("List= ");
    auto label = [&](int t) { out(" %d \"%2.2dh%2.2d\" ", t, t / 3600, t % 3600 / 60); };
    // Up to two hours, the measurements themselves are labelled. Beyond that only every second
    // step is, so the 9:00 to 17:00 example gets 9, 11, 13, 15 and 17 h.
    if (span <= 7200)
        for (int i = 0; i < n; ++i) label(photo.times[i]);
    else
        for (int k = 0; k < count; k += 2) label(start + k * step);
    out("\n");
}

// Pairs of one data curve, a newline after every `perLine` pairs and after a last short line.
class Curve {
  public:
    // Holds a reference to the Page, so it must not outlive it. One Curve object is made for each
    // curve, which restarts the pair count.
    Curve(Page &out, int perLine) : out_(out), perLine_(perLine) {}
    template <typename... T> void pair(const char *format, T... values) {
        out_(format, values...);
        if (++count_ % perLine_ == 0) out_("\n");
    }
    // Adds a newline only when the last line is short: five pairs at four per line need one, eight
    // do not. An empty curve still writes its "NewCurve", which keeps the numbering in step.
    void close() {
        if (count_ % perLine_ != 0) out_("\n");
        out_("NewCurve\n");
    }

  private:
    Page &out_;
    int perLine_;
    int count_ = 0;
};

}  // namespace

// Does nothing without measurements or optical thickness. The counts are capped first, and the
// loops below use the capped values, so extra entries are left out.
void dump_result(float size) {
    if (photo.nb_measures <= 0 || !photo.aot) return;
    const bool wholeDay = INPUT.hour == 0;
    const int nw = std::min(int(photo.nb_wavelengths), 12);
    const int nm = std::min(int(photo.nb_measures), 400);
    const int nr = std::min(int(photo.nb_retrievals), 500);
    const int np = std::min(int(photo.nb_polar), 500);

    std::string path = file_name(wholeDay, 0, ".com");
    const std::string postscript = file_name(wholeDay, 0, ".ps");
    // Both names are checked before any file is created. The PostScript name never gets a suffix.
    if (path.size() >= 256 || postscript.size() >= 256) {
        std::printf("Unable to open output file: %s\n", path.c_str());
        std::fflush(stdout);
        return;
    }
    // A new command file never replaces an earlier one, except the last suffix.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    // Only an existing file leads to another try; other errors end the loop. If the plain name and
    // suffix 01 are taken, 02 is created. Suffix 99 is truncated if it exists, so the search ends.
    for (int k = 1; fd < 0 && errno == EEXIST && k <= 99; ++k) {
        path = file_name(wholeDay, k, ".com");
        fd = open(path.c_str(), O_WRONLY | O_CREAT | (k < 99 ? O_EXCL : O_TRUNC), 0644);
    }
    // A suffix makes the path two characters longer, so the length is tested again.
    if (fd < 0 || path.size() >= 256) {
        if (fd >= 0) close(fd);
        std::printf("Unable to open output file: %s\n", path.c_str());
        std::fflush(stdout);
        return;
    }

    // The preset scales are US letter, 21.59 by 27.94 cm, divided by the layout's reference page:
    // 21.59 / 20.9903 = 1.02857 and 27.94 / 29.7039 = 0.940617.
    Layout l{size, 1.02857f, 0.940617f, 15, 7, -10};
    // The commas keep all three assignments under the condition, so they apply only at a text size
    // of exactly 1.
    if (size == 1.0f) l.frameWidth = 13, l.secondPageX = 10, l.bestFitX = 0;
    std::string paper = get_paper_name();
    if (strcasecmp(paper.c_str(), "A4") == 0 || strcasecmp(paper.c_str(), "USLETTER") == 0) {
        // A4 is also sent as US letter and keeps the preset scales.
        paper = "USLETTER";
    } else {
        // The starting values give scales close to 1 if get_paper_size leaves them as they are.
        float w = 21, h = 29.7f;
        get_paper_size(&w, &h);
        l.sx = w / 20.9903f;
        l.sy = h / 29.7039f;
    }

    // The summary says which percent classes occur. The style and data passes both consult it, so
    // they agree on the number of curves.
    const photometer::MeasurementSummary summary = photometer::summarise_measurements(nm, nw);
    const int i1 = summary.pair[0], i2 = summary.pair[1];
    const auto &angstromClasses = summary.angstromClasses;
    const auto &waveClasses = summary.waveClasses;
    const float maxAot = summary.maxAot, angstromTop = summary.angstromTop;
    float maxRadius = 0, maxSize = 0;
    if (nr >= 1) {
        maxRadius = photo.radius[0];
        maxSize = photo.size_dist[0];
        // A retrieval has 22 consecutive rows, so row 3 of retrieval 2 is element 47. The maxima
        // become the ends of the axes.
        for (int k = 0; k < nr * 22; ++k) {
            maxRadius = std::max(maxRadius, photo.radius[k]);
            maxSize = std::max(maxSize, photo.size_dist[k]);
        }
    }
    // Compares with the previous entry only, so repeats are recognised when they are adjacent. A
    // missing time counts as empty text. Styles, legend and data must all skip by this test to
    // keep the same curve numbers.
    auto distinctRetrieval = [](int r) {
        return r == 0 || strcasecmp(photo.retrieval_times[r] ? photo.retrieval_times[r] : "",
                                    photo.retrieval_times[r - 1] ? photo.retrieval_times[r - 1] : "") != 0;
    };
    auto distinctPolar = [](int p) { return p == 0 || photo.polar_times[p] != photo.polar_times[p - 1]; };

    Page out;
    if (nw >= 1) {
        out("# **************************  QIMO -> KURVEX COMMAND FILE ************************\n\n");
        out("SetPaper  %s \n", paper.c_str());
        // Angstrom coefficient.
        cell_opening(out, "DataBlock ANGSTRO");
        out("PlotTitle     Title=\"Angstr\\\"om coefficient\" Height=1.00\n");
        grid_line(out);
        int k = 0;
        bool first = true;
        // The first class present gets two curves, a violet line without marks and red circles. If
        // classes 3 and 5 occur, curve 1 is the line, curve 2 has circles of size 3 and curve 3
        // circles of size 5. The class number doubles as the mark size.
        for (int c = 0; c < kClasses; ++c) {
            if (!angstromClasses[c]) continue;
            if (first) {
                out("LineStyle     Curve=%d   Style=Solid           Color=Violet       Thickness=4\n", k + 1);
                out("MarkStyle     Curve=%d   Style=Nomark          Size=%d\n", k + 1, c);
                ++k;
                first = false;
            }
            out("LineStyle     Curve=%d   Style=Noline           Color=Red       Thickness=4\n", k + 1);
            out("MarkStyle     Curve=%d   Style=FCircle          Size=%d\n", k + 1, c);
            ++k;
        }
        time_axis(out, l, 1);
        char pair[64];
        std::snprintf(pair, sizeof pair, "(%.4f / %.4f)", double(photo.wavelengths[i1]),
                      double(photo.wavelengths[i2]));
        out("PlotText     XStart=77.43%%  YStart=9.04%%   Color=Black Style=Plain  Height=%.2f Angle=0.00  Text=\"%s\"\n",
            double(size), pair);
        out("YTitle        Title=\"\" Height=%.2f\n", double(size));
        out("YAxis Show=Yes     Scale=Linear    Min=0    Max=%f    Delta=-1  Color=Black  Thickness=1\n",
            double(angstromTop));
        out("YLabel        LabelStep=-1    Reference=-1   LabelHeight=%.2f   CFormat=\"%%.2f\"  Angle=0.0\n",
            double(size * 0.8f));
        cell_lines(out, l, 2);

        // Optical thickness.
        cell_opening(out, "DataBlock OPTHDEP");
        out("PlotTitle     Title=\"Optical thickness\" Height=1.00\n");
        grid_line(out);
        k = 0;
        // Curve numbers run on from one wavelength to the next. For each, the first class present
        // draws the line through all its points and the later ones only add larger circles,
        // without a line.
        for (int w = 0; w < nw; ++w) {
            bool firstOfWave = true;
            for (int c = 0; c < kClasses; ++c) {
                if (!waveClasses[w][c]) continue;
                // The two formats differ only in the style word and take the same arguments in the
                // same order.
                out(firstOfWave ? "LineStyle     Curve=%d   Style=Solid           Color=%s       Thickness=4\n"
                                : "LineStyle     Curve=%d   Style=Noline           Color=%s       Thickness=4\n",
                    k + 1, LCOLOR[w % 13]);
                out("MarkStyle     Curve=%d   Style=FCircle          Size=%d\n", k + 1, c);
                firstOfWave = false;
                ++k;
            }
        }
        time_axis(out, l, 2);
        out("YTitle        Title=\"\" Height=%.2f\n", double(size));
        out("PlotText     XStart=-10.00%%  YStart=85.0%%   Color=Black Style=Plain  Height=%.2f Angle=90.00  Text=\"Optical Thickness\"\n",
            double(size));
        out("YAxis Show=Yes     Scale=Linear    Min=0    Max=%g    Delta=-1  Color=Black  Thickness=1\n", double(maxAot));
        out("YLabel        LabelStep=-1    Reference=-1   LabelHeight=%.2f   CFormat=\"%%.2f\"  Angle=0.0\n",
            double(size * 0.8f));
        double y = -66;
        for (int w = 0; w < nw; ++w) {
            legend_marks(out, y, LCOLOR[w % 13]);
            out("PlotText     XStart=%.3f%% YStart=%.3f%%   Color=Black Style=Plain  Height=%.2f Angle=0.0  Text=\"%.4f\"\n",
                -21.5, y - 2, double(size * 0.75f), double(photo.wavelengths[w]));
            y += 7.5;
        }
        // Explains the mark sizes: size 3 reads "<= 2%", size 9 "<= 8%", and size 10 "> 8%".
        for (int s = 3; s <= 10; ++s) {
            out("PlotMark     XStart=%.3f%% YStart=%.3f%%   Color=Red   Style=FCircle  Size=%d\n", -25.6, y, s);
            char text[32];
            if (s < 10) std::snprintf(text, sizeof text, " <=%2d%%", s - 1);
            else std::snprintf(text, sizeof text, " > 8%%");
            legend_text(out, l, -21.5, y, text);
            y += 7.5;
        }
        // Drawn last because `y` now holds the end of the legend. With four wavelengths there are
        // 12 rows, so y runs from -66 to 24.
        legend_frame(out, -28 + l.frameWidth, -69, y);
        cell_lines(out, l, 8.5);
    }
    if (nr >= 1) {
        cell_opening(out, "DataBlock DUBOVIK");
        out("PlotTitle     Title=\"Dubovik size distribution\" Height=1.00\n");
        grid_line(out);
        int k = 0, bestCurve = 0;
        for (int r = 0; r < nr; ++r) {
            if (distinctRetrieval(r)) {
                ++k;
                out("LineStyle     Curve=%d   Style=Solid           Color=%s       Thickness=4\n", k, LCOLOR[(k - 1) % 13]);
                out("MarkStyle     Curve=%d   Style=BigDot          Size=3\n", k);
            }
            // Comes after the count so that a repeated retrieval points to the curve it was merged
            // into. With times A, A, B and best retrieval 1, bestCurve is 1.
            if (r == photo.best_retrieval) bestCurve = k;
        }
        // Guards the later uses of best_retrieval as an index; outside the range, the extra curve
        // and its caption are left out.
        const bool best = photo.best_retrieval >= 0 && photo.best_retrieval < nr;
        if (best) {
            // The best fit takes the number after the last retrieval and shares the colour of the
            // retrieval it belongs to.
            out("LineStyle     Curve=%d   Style=Solid           Color=%s       Thickness=2\n", k + 1,
                LCOLOR[(bestCurve > 0 ? bestCurve - 1 : 0) % 13]);
            out("MarkStyle     Curve=%d   Style=X          Size=3\n", k + 1);
        }
        out("XTitle        Title=\"Radius\" Height=%.2f\n", double(size));
        out("XAxis Show=Yes     Scale=Logarithm    Min=0.01    Max=%f  Delta=-1  Color=Black  Thickness=2\n",
            double(maxRadius));
        out("XLabel        LabelStep=-1   Reference=-1   LabelHeight=%.2f  CFormat=\"%%.1f\"  Angle=0.0\n",
            double(size * 0.8f));
        out("YTitle        Title=\"\" Height=%.2f\n", double(size));
        out("PlotText     XStart=-10.00%%  YStart=85.0%%   Color=Black Style=Plain  Height=%.2f Angle=90.00  Text=\"Size distribution\"\n",
            double(size));
        out("YAxis Show=Yes     Scale=Linear    Min=0    Max=%f    Delta=-1  Color=Black  Thickness=1\n", double(maxSize));
        out("YLabel        LabelStep=-1    Reference=-1   LabelHeight=%.2f   CFormat=\"%%.2f\"  Angle=0.0\n",
            double(size * 0.8f));
        // Starts the numbering again to pair names with colours, using the same test as the style
        // loop above.
        double y = -16;
        k = 0;
        for (int r = 0; r < nr; ++r) {
            if (!distinctRetrieval(r)) continue;
            ++k;
            std::string name = photo.retrieval_times[r] ? photo.retrieval_times[r] : "";
            // Replaces the third character, so "10:15:00" is shown as "10h15:00".
            if (name.size() >= 3) name[2] = 'h';
            legend_entry(out, l, y, LCOLOR[(k - 1) % 13], name.c_str());
        }
        legend_frame(out, -28 + l.frameWidth + 1, -19, y);
        if (best) {
            const int b = photo.best_retrieval;
            char text[256];
            std::snprintf(text, sizeof text, "%s :(sza: %.2f) (cor: %.2f) %s",
                          photo.retrieval_times[b] ? photo.retrieval_times[b] : "", double(photo.retrieval_sza[b]),
                          double(photo.best_correlation), photo.best_model_name);
            legend_text(out, l, l.bestFitX, 115, text);
        }
        cell_lines(out, l, 15.5);
    }
    float polarTop = 0;
    if (np >= 1) {
        cell_opening(out, "DataBlock POLAR");
        int k = 0;
        float maxRatio = 0, maxAngle = photo.polar_angle[0], minAngle = photo.polar_angle[0];
        for (int p = 0; p < np; ++p) {
            if (!distinctPolar(p)) continue;
            ++k;
            out("LineStyle     Curve=%d   Style=Solid           Color=%s       Thickness=4\n", k, LCOLOR[(k - 1) % 13]);
            out("MarkStyle     Curve=%d   Style=BigDot          Size=3\n", k);
            // A polar measurement has 35 consecutive rows. Only the distinct ones count towards
            // the limits, as only they are drawn.
            for (int row = 0; row < 35; ++row) {
                maxRatio = std::max(maxRatio, photo.polar_ratio[p * 35 + row]);
                maxAngle = std::max(maxAngle, photo.polar_angle[p * 35 + row]);
                minAngle = std::min(minAngle, photo.polar_angle[p * 35 + row]);
            }
        }
        // Rounds up to the next ten, always above the maximum: 43.7 gives 50, and 40 also gives
        // 50.
        polarTop = float(int(maxRatio / 10) * 10 + 10);
        float xBottom = 0, xTop = 180;
        // The lower end moves in steps of 45 degrees: a minimum of -30 gives -45, and -60 gives
        // -90.
        if (minAngle < 0) xBottom = -45;
        if (minAngle < -45) xBottom = -90;
        if (maxAngle < 180) xTop = 135;
        if (maxAngle < 135) xTop = 90;
        if (maxAngle < 90) xTop = 45;
        if (maxAngle < 45) xTop = 0;
        out("PlotTitle     Title=\"Polarization ratio\" Height=1.00\n");
        grid_line(out);
        out("XTitle        Title=\"Scattering angle\" Height=%.2f\n", double(size));
        out("XAxis Show=Yes     Scale=Linear    Min=%f    Max=%f  Delta=-1  Color=Black  Thickness=2\n", double(xBottom),
            double(xTop));
        out("XLabel        LabelStep=-1   Reference=-1   LabelHeight=%.2f   CFormat=\"%%.1f\"  Angle=0.0\n",
            double(size * 0.8f));
        out("YTitle        Title=\"\" Height=%.2f\n", double(size));
        out("PlotText     XStart=-9.00%%  YStart=48.0%%   Color=Black Style=Plain  Height=%.2f Angle=90.00  Text=\"%%\"\n",
            double(size));
        out("YAxis Show=Yes     Scale=Linear    Min=0    Max=%f    Delta=-1  Color=Black  Thickness=1\n", double(polarTop));
        out("YLabel        LabelStep=-1    Reference=-1   LabelHeight=%.2f   CFormat=\"%%.1f\"  Angle=0.0\n",
            double(size * 0.8f));
        double y = -22;
        k = 0;
        // Splits seconds of the day, so 36330 becomes "10h05.30".
        auto hms = [](int t, char *text, size_t n) {
            std::snprintf(text, n, "%2.2dh%2.2d.%2.2d", t / 3600, t % 3600 / 60, t % 60);
        };
        for (int p = 0; p < np; ++p) {
            if (!distinctPolar(p)) continue;
            ++k;
            char text[64];
            hms(photo.polar_times[p], text, sizeof text);
            legend_entry(out, l, y, LCOLOR[(k - 1) % 13], text);
        }
        out("PlotText     XStart=%.3f%% YStart=%.3f%%   Color=Black Style=Plain  Height=%.2f Angle=0.0  Text=\"Solar zenith angle\"\n",
            -28.0, y - 2, double(size * 0.75f));
        y += 7.5;
        // A second list under the same legend gives the solar zenith angle for each time, so the
        // frame must wait until this loop has moved `y` on.
        for (int p = 0; p < np; ++p) {
            if (!distinctPolar(p)) continue;
            char time[32], text[96];
            hms(photo.polar_times[p], time, sizeof time);
            std::snprintf(text, sizeof text, "%s  : %7.1f^o", time, double(photo.polar_sza[p]));
            legend_text(out, l, -28, y, text);
            y += 7.5;
        }
        legend_frame(out, -28 + l.frameWidth + 2.5, -25, y);
        // Marks each solar zenith angle with a vertical line in its curve's colour. These
        // coordinates have no percent sign, unlike the legend's, and run from 0 to polarTop, the
        // top of the y axis.
        k = 0;
        for (int p = 0; p < np; ++p) {
            if (!distinctPolar(p)) continue;
            ++k;
            out("PlotLine     XStart=%.3f   YStart=%.3f   XEnd=%.3f  YEnd=%.3f    Color=%s   Style=Solid  Thickness=3\n",
                double(photo.polar_sza[p]), 0.0, double(photo.polar_sza[p]), double(polarTop), LCOLOR[(k - 1) % 13]);
        }
        cell_lines(out, l, 22.5);
    }
    if (nr >= 1 || nw >= 1) {
        char display[96];
        filter_photoname(display, photo.site_name);
        out("PageText    XStart=7.0 YStart=1.0  Color=Black  Style=Bold  Height=%.2f  Angle=0.0 Text=\"%s   %s %d\"\n",
            0.6, photo.date, display, photo.site_number);
        out("PageText    XStart=%.2f YStart=1.4   Color=Black  Style=Plain  Height=%.2f  Angle=0.0 Text=\"(Lat:%8.3f^o Lon:%8.3f^o Elev:%.0fm  last sun calibration: %s)\"\n",
            double(l.secondPageX), double(size * 0.3f), double(photo.latitude), double(photo.longitude),
            double(photo.elevation), photo.calibration_date);
        out("SendTo[EPS]File   File=\"%s\"  Type=Color    [Copies=1]   Orientation=Portrait\n", postscript.c_str());
    }

    // The data blocks.
    auto block = [&](const char *name) { out("\n\n%s << \n", name); };
    auto blockEnd = [&] { out("        >>\n\n"); };
    if (nw >= 1) {
        block("DataBlock ANGSTRO");
        bool first = true;
        for (int c = 0; c < kClasses; ++c) {
            if (!angstromClasses[c]) continue;
            // The first class writes the full series twice, once for the violet line and once for
            // its circles, matching the two styles declared for it. Later classes write only their
            // own measurements.
            for (int pass = first ? 2 : 1; pass > 0; --pass) {
                Curve curve(out, 4);
                for (int i = 0; i < nm; ++i)
                    if (first || photometer::percent_class(photo.percent_max[i]) == c)
                        curve.pair("%d %g ", photo.times[i], double(photo.angstrom[i]));
                curve.close();
            }
            first = false;
        }
        blockEnd();
        block("DataBlock OPTHDEP");
        for (int w = 0; w < nw; ++w) {
            bool firstOfWave = true;
            for (int c = 0; c < kClasses; ++c) {
                if (!waveClasses[w][c]) continue;
                Curve curve(out, 4);
                for (int i = 0; i < nm; ++i) {
                    // The step between measurements is the real wavelength count, not the capped
                    // `nw`. With 16 wavelengths, measurement 2 and wavelength 3 are at element 35.
                    const int at = i * photo.nb_wavelengths + w;
                    if (firstOfWave || photometer::percent_class(photo.aot_percent[at]) == c)
                        curve.pair(" %d %g ", photo.times[i], double(photo.aot[at]));
                }
                curve.close();
                firstOfWave = false;
            }
        }
        blockEnd();
    }
    if (nr >= 1) {
        block("DataBlock DUBOVIK");
        for (int r = 0; r < nr; ++r) {
            if (!distinctRetrieval(r)) continue;
            // 22 rows at two per line end exactly on a line break, so "NewCurve" can follow
            // directly without close().
            Curve curve(out, 2);
            for (int row = 0; row < 22; ++row)
                curve.pair("%g %g ", double(photo.radius[r * 22 + row]), double(photo.size_dist[r * 22 + row]));
            out("NewCurve\n");
        }
        // Written last, so that it becomes the curve after the distinct retrievals, the number its
        // style was given.
        if (photo.best_retrieval >= 0 && photo.best_retrieval < nr)
            for (int row = 0; row < 22; ++row)
                out("%g %g ", double(photo.best_radius[row]), double(photo.best_model[row]));
        blockEnd();
    }
    if (np >= 1) {
        block("DataBlock POLAR");
        for (int p = 0; p < np; ++p) {
            if (!distinctPolar(p)) continue;
            // 35 pairs at six per line leave a short last line of five, which the newline before
            // "NewCurve" ends.
            Curve curve(out, 6);
            for (int row = 0; row < 35; ++row)
                curve.pair(" %g %g", double(photo.polar_angle[p * 35 + row]), double(photo.polar_ratio[p * 35 + row]));
            out("\nNewCurve\n");
        }
        blockEnd();
    }

    size_t done = 0;
    // write() may take only part of the text, so the rest is offered again. An interruption by a
    // signal is retried, while another error or a zero result ends the loop.
    while (done < out.text.size()) {
        const ssize_t n = write(fd, out.text.data() + done, out.text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    // The result of close() counts too, because some write errors are reported only there.
    const bool written = done == out.text.size() && close(fd) == 0;
    if (!written) {
        // Removes the incomplete file, so that no partial page is left behind, and returns before
        // the program is started.
        unlink(path.c_str());
        std::printf("Unable to open output file: %s\n", path.c_str());
        std::fflush(stdout);
        return;
    }
    // Started only after the file is complete and closed, because the program reads it
    // independently of this process.
    if (nr >= 1 || nw >= 1 || np != 0) start_plotting_program(path);
}
