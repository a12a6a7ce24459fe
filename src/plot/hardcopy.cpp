// Hardcopy run: one plot window written through a device of the hardcopy table into a
// file or a print spooler, on a private copy of the window's layout record.
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/app.h"
#include "app/numeric.h"
#include "plot/plot.h"

extern char **environ;

FILE *out_stream = nullptr;

namespace {

int rd(double v) { return gryvane::float_to_int<int>(v * 10000.0 + 0.5); }

void restore_colors() {
    for (int i = 0; i < 16; ++i) pixcolor[i] = pixcolordef[i];
}

void report(const char *format, const std::string &value) {
    std::vector<char> text(std::strlen(format) + value.size() + 1);
    std::snprintf(text.data(), text.size(), format, value.c_str());
    do_error(text.data());
}

bool printer_name_ok(const char *name) {
    if (!name || !name[0] || name[0] == '-') return false;
    for (const char *p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (!std::isalnum(c) && !std::strchr("._@:-", c)) return false;
    }
    return true;
}

// The spooler format with "%s" replaced by the printer name, as one text and as words.
std::string fill_format(const char *format, const char *name) {
    std::string out;
    for (const char *p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += name;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// Starts the spooler with a pipe into its standard input; -1 when it cannot be started.
pid_t start_spooler(const std::vector<std::string> &argv, FILE **stream) {
    if (argv.empty()) return -1;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    std::vector<char *> args;
    for (const std::string &w : argv) args.push_back(const_cast<char *>(w.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (rc != 0) {
        close(fds[1]);
        return -1;
    }
    *stream = fdopen(fds[1], "w");
    if (!*stream) {
        close(fds[1]);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

// Closes the spooler's pipe and waits for it; true when it ended with status 0.
bool finish_spooler(FILE *stream, pid_t pid) {
    // A spooler that ends early must not stop the program with SIGPIPE.
    struct sigaction ignore = {}, old = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    bool written = std::fflush(stream) == 0;
    bool closed = std::fclose(stream) == 0;
    sigaction(SIGPIPE, &old, nullptr);
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    return written && closed && r == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The box was gathered in the window's pixels; the page is W x H micrometres, so the
// box is brought to points, or the picture would stick out of its own bounding box.
constexpr int kBoxPad = 2;  // points

void page_box(int W, int H, int w, int h) {
    if (w <= 0 || h <= 0) return;
    double sx = W / 25400.0 * 72.0 / w, sy = H / 25400.0 * 72.0 / h;
    auto down = [](double v) { return gryvane::float_to_int<int>(std::floor(v)); };
    auto up = [](double v) { return gryvane::float_to_int<int>(std::ceil(v)); };
    bb_lim.x0 = down(bb_lim.x0 * sx);
    bb_lim.y0 = down(bb_lim.y0 * sy);
    bb_lim.x1 = up(bb_lim.x1 * sx);
    bb_lim.y1 = up(bb_lim.y1 * sy);
    bb_lim.minWidth = up(bb_lim.minWidth * sx);
}

}  // namespace

const char *tildeExpand(std::string &destination, const char *source) {
    destination.clear();
    const char *p = source ? source : "";
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '~') {
        const char *slash = std::strchr(p, '/');
        std::string user(p + 1, slash ? size_t(slash - p - 1) : std::strlen(p + 1));
        std::string home;
        if (user.empty()) {
            const char *env = std::getenv("HOME");
            if (env && env[0]) {
                home = env;
            } else {
                struct passwd *pw = getpwuid(getuid());
                if (pw && pw->pw_dir) home = pw->pw_dir;
            }
        } else {
            struct passwd *pw = getpwnam(user.c_str());
            if (pw && pw->pw_dir) home = pw->pw_dir;
        }
        // An unknown user keeps the name as given, so that the open fails visibly.
        if (home.empty() && !user.empty()) {
            destination = p;
            return destination.c_str();
        }
        destination = home;
        p = slash ? slash : p + std::strlen(p);
    }
    destination += p;
    return destination.c_str();
}

int strIcmp(const char *a, const char *b) {
    if (!a || !b) return (!a && !b) ? 0 : 1;
    for (;; ++a, ++b) {
        int ca = static_cast<signed char>(*a), cb = static_cast<signed char>(*b);
        if (ca >= 0 && std::isupper(ca)) ca += 32;
        if (cb >= 0 && std::isupper(cb)) cb += 32;
        if (ca != cb) return ca - cb;
        if (*a == '\0') return 0;
    }
}

int do_hardcopy(const char *program, const PlotLayout *layout, HardcopyInit init,
                 const char *spooler, const char *name, double size, const char *titleFamily,
                 double titleSize, const char *axisFamily, double axisSize, int option,
                 int colorOption) {
    (void)program;
    for (int i = 0; i < 16; ++i) pixcolor[i] = colorOption == 0 ? 0 : pixcolordef[i];
    TYPE_PS = colorOption;
    // One name holds one document: appending only continues an open page-layout document.
    bool append = PLOT_SETTING && !PLOT_SETTING_OPEN;
    pid_t pid = -1;
    std::string command, path;
    bool created = false;
    FILE *stream = nullptr;
    if (spooler) {
        command = fill_format(spooler, name ? name : "");
        if (printer_name_ok(name)) pid = start_spooler(gryvane::split_command_words(command), &stream);
        if (pid < 0) {
            report("Unable to issue command:\n  %s\n", command);
            restore_colors();
            return 0;
        }
    } else {
        tildeExpand(path, name);
        struct stat before;
        created = stat(path.c_str(), &before) != 0;
        stream = std::fopen(path.c_str(), append ? "a" : "w");
        if (!stream) {
            report("Unable to open file `%s'\n", path);
            restore_colors();
            return 0;
        }
    }
    out_stream = stream;
    PlotLayout copy = *layout;
    int W, H;
    if (PLOT_SETTING) {
        W = rd(Paper_pos[2]);
        H = rd(Paper_pos[3]);
    } else {
        int w = copy.dev.areaWidth, h = copy.dev.areaHeight;
        float a = h != 0 ? float(w) / float(h) : 1.0f;
        float Mh = X_pos[0] - X_pos[1] - X_pos[2], Mv = X_pos[0] - X_pos[3] - X_pos[4];
        float s = float(size);
        if (w > h) {
            W = rd(X_pos[0] * s / Mh);
            H = rd(X_pos[0] * (s / a) / Mv);
        } else {
            W = rd(X_pos[0] * (a * s) / Mh);
            H = rd(X_pos[0] * s / Mv);
        }
        if (SQUARE) {
            W = rd(X_pos[0] * s / Mh);
            H = rd(X_pos[0] * s / Mv);
        }
        int l, b, r, t, half;
        ps_init_limit();
        psLimit_init(0, 0, w, h);
        PositTitle(&copy, &l, &b, &r, &t, &half);
        psLimit(l, b, r, t + copy.bottom, half, copy.left, copy.top, w, h);
        PositAxis(&copy, &l, &b, &r, &t);
        psLimit(l, b, r, t, 0, copy.left, copy.top, w, h);
        PositAnnotations(&copy, &l, &b, &r, &t);
        psLimit(l, b, r, t, 0, copy.left, copy.top, w, h);
        if (GRWIN->legend.shown) {
            PositLegend(&copy, &l, &b, &r, &t);
            psLimit(l, b, r, t, 0, copy.left, copy.top, w, h);
        }
        page_box(W, H, w, h);
        // The title's baseline stands about a title line above the frame and its glyphs
        // rise up to an em above that: on a short page the margin estimate falls short.
        if (blk_chain(GRWIN->title) > 0 && h > 0) {
            const double mag = size_factor(GRWIN->textSize[0]);
            const double frameTop = double(h - copy.top) * (H / 25400.0 * 72.0 / h);
            const int top = gryvane::float_to_int<int>(std::ceil(frameTop + 2.0 * titleSize * mag));
            bb_lim.y1 = std::max(bb_lim.y1, top);
        }
        // Lines reach half their width past the points they join, and glyphs their
        // outlines past the estimated text boxes; the page's own origin edge holds.
        for (int *low : {&bb_lim.x0, &bb_lim.y0})
            *low = *low < 0 ? *low - kBoxPad : std::max(*low - kBoxPad, 0);
        bb_lim.x1 += kBoxPad, bb_lim.y1 += kBoxPad;
    }
    my_magnify_x = my_magnify_y = 1.0f;
    std::vector<char> error(2048, '\0');
    if (init(stream, W, H, titleFamily, titleSize, axisFamily, axisSize, &copy.dev, error.data(),
             GRWIN->miter)) {
        if (!PLOT_SETTING_CLOSE) {
            DrawWindowPost(&copy);
            ps_grestore();
            if (!PLOT_SETTING && copy.dev.endOp) copy.dev.endOp(copy.dev.userState, option);
        } else if (copy.dev.endOp) {
            copy.dev.endOp(copy.dev.userState, option);
        }
    }
    out_stream = nullptr;
    bool ok = true;
    if (spooler) {
        ok = finish_spooler(stream, pid);
        if (!ok) report("Unable to issue command:\n  %s\n", command);
    } else {
        ok = !std::ferror(stream);
        ok = (std::fclose(stream) == 0) && ok;
        if (!ok) {
            report("Unable to write file `%s'\n", path);
            if (created) unlink(path.c_str());
        }
    }
    restore_colors();
    return ok ? 1 : 0;
}

int gra_postcript(int n, int option, double size, const char *file, int colorOption, int lookup) {
    if (n < 0 || n >= PLOT_WINDOWS) return 0;
    windownum = n;
    GRWIN = &GRAPH[n];
    if (lookup) {
        gra_win_info = nullptr;
        if (xplot_windows[n]) get_windownum(xplot_windows[n]);
    }
    if (!gra_win_info) return 0;
    switch_axis();
    const HardcopyDevice &d = hard_devices[1];
    return do_hardcopy(Prog_Name, gra_win_info, d.init, nullptr, file, size, d.titleFont, d.titleSize,
                d.axisFont, d.axisSize, option, colorOption);
}
