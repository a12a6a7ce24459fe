/*
 * Starts private X servers, opens the program's toolkit on a display and captures standard output
 * for display tests. The usual path is a server, then open_toolkit with its name, then
 * start_windows, then the windows under test with pump_toolkit to deliver their events. Opening
 * the toolkit fills the program's global display, screen, context and top-level shell, which the
 * later helpers work on and so need first. Servers and captures undo their work when destroyed.
 */
#include "support/xvfb.h"

#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <Xm/Xm.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"
#include "imageview/colour_tables.h"
#include "support/motif_readback.h"
#include "support/test_env.h"

namespace gryvane_test {

namespace {

// Reads until EOF or the deadline; false on timeout.
bool read_all(int fd, std::string &out, double seconds, bool stopAtNewline) {
    // Fixed once, so interrupted calls and partial reads do not extend the total wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    char buf[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, int(left.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // End of file counts as success even when nothing came, so the caller must also check the
        // text.
        if (n <= 0) return true;
        out.append(buf, size_t(n));
        if (stopAtNewline && out.find('\n') != std::string::npos) return true;
    }
}

}  // namespace

// Failure does not throw: the name stays empty and ok() returns false.
XvfbServer::XvfbServer(int depth, int visualClass) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        // With -displayfd, Xvfb picks a free display number itself and writes it to this
        // descriptor, so servers running side by side do not clash. The pipe's write end stays
        // open across exec for that.
        std::string fd = std::to_string(fds[1]);
        std::string geometry = "1280x1024x" + std::to_string(depth);
        std::string cls = std::to_string(visualClass);
        if (visualClass >= 0)
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", geometry.c_str(), "-nolisten", "tcp", "-noreset",
                   "-cc", cls.c_str(), static_cast<char *>(nullptr));
        else
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", geometry.c_str(), "-nolisten", "tcp", "-noreset",
                   static_cast<char *>(nullptr));
        // Reached only when exec fails; leaving closes the pipe, so the parent reads end of file
        // at once.
        _exit(127);
    }
    // While the parent held this end, a server that died silently would give no end of file, and
    // the read would last its full 60 s.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        return;
    }
    std::string number;
    bool got = read_all(fds[0], number, 60, true);
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    // "7\n", trimmed to "7", becomes the display name ":7".
    if (got && !number.empty()) name_ = ":" + number;
}

XvfbServer::~XvfbServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Reaps the server, so it is gone when the destructor returns and leaves no zombie.
        waitpid(pid_, nullptr, 0);
    }
}

std::string missing_font_directory(const std::string &dir) {
    if (access((dir + "/fonts.dir").c_str(), R_OK) == 0) return "";
    return "X font directory " + dir +
           " is missing: install the X core fonts (xfonts-base, xfonts-75dpi) with scripts/install-deps";
}

CellHog::CellHog(const std::string &displayName) {
    dpy_ = XOpenDisplay(displayName.c_str());
    if (!dpy_) return;
    Colormap cmap = DefaultColormap(dpy_, DefaultScreen(dpy_));
    // Take the largest batches first, then single cells, until the server refuses.
    for (int n = 256; n >= 1;) {
        // A size is tried again after success and halved after refusal. With 200 cells free, 256
        // is refused and 128 taken, 64 is taken from the 72 left, then 8; the last refusals bring
        // n from 1 to 0 and end the loop.
        std::vector<unsigned long> batch(static_cast<size_t>(n));
        if (XAllocColorCells(dpy_, cmap, False, nullptr, 0, batch.data(), unsigned(n)))
            cells_.insert(cells_.end(), batch.begin(), batch.end());
        else
            n /= 2;
    }
    XSync(dpy_, False);
}

CellHog::~CellHog() {
    // Closing the connection makes the server free the cells this client holds.
    if (dpy_) XCloseDisplay(dpy_);
}

bool open_toolkit(const std::string &displayName) {
    XtToolkitInitialize();
    UxAppContext = XtCreateApplicationContext();
    int argc = 1;
    char name[] = "gryvane";
    char *argv[] = {name, nullptr};
    const char *which = displayName.empty() ? nullptr : displayName.c_str();
    display = XtOpenDisplay(UxAppContext, which, "gryvane", "Gryvane.ad", nullptr, 0, &argc, argv);
    if (!display) return false;
    screen = DefaultScreen(display);
    // The shell is created but not realised, so nothing appears yet; it serves as parent for later
    // windows.
    UxTopLevel = XtVaAppCreateShell("gryvane", "Gryvane.ad", applicationShellWidgetClass, display, XtNx, 0, XtNy,
                                    0, XtNwidth, 100, XtNheight, 100, nullptr);
    return UxTopLevel != nullptr;
}

bool open_shared_toolkit() {
    const char *name = std::getenv("DISPLAY");
    if (!name || !*name) return false;
    // Reused only while it is still the toolkit in use: a test of the process may have
    // opened another display since.
    static Display *shared = nullptr;
    static std::string sharedName;
    // A changed DISPLAY also forces a new connection.
    if (shared && display == shared && UxTopLevel && sharedName == name) return true;
    if (!open_toolkit(name)) return false;
    shared = display;
    sharedName = name;
    return true;
}

// Keep the returned server as long as the toolkit is in use: destroying it ends the server, and by
// default Xlib exits the process when its connection breaks. DISPLAY keeps the new name
// afterwards.
std::unique_ptr<XvfbServer> open_own_display(int depth) {
    auto server = std::make_unique<XvfbServer>(depth);
    if (!server->ok()) return nullptr;
    setenv("DISPLAY", server->name().c_str(), 1);
    if (!open_toolkit(server->name())) return nullptr;
    return server;
}

void start_windows() {
    std::snprintf(dirHome, sizeof dirHome, "%s", home_dir().c_str());
    make_dirs(home_dir() + "/.Gryvane");
    StackWindowInit(1);
    create_SPEC();
    create_cmaps();
    set_color_lut(1);
}

Widget make_read_files_shell(int width, int height) {
    // The shell has no child to take a size from, and Xt refuses to realise a shell of zero width
    // or height.
    Widget shell = XtVaCreatePopupShell("HDF_read_files_shell", topLevelShellWidgetClass, UxTopLevel, XtNx, 20, XtNy,
                                        40, XtNwidth, width, XtNheight, height, nullptr);
    XtPopup(shell, XtGrabNone);
    Drawing_window[0].widget = shell;
    Drawing_window[0].created = 1;
    Drawing_window[0].shown = 1;
    XSync(display, False);
    return shell;
}

StdoutCapture::StdoutCapture() {
    path_ = tmp_dir() + "/stdout.XXXXXX";
    std::vector<char> tmpl(path_.begin(), path_.end());
    tmpl.push_back('\0');
    int fd = mkstemp(tmpl.data());
    path_ = tmpl.data();
    // Text buffered before the capture goes to the old output, not into the file.
    std::fflush(stdout);
    saved_ = dup(1);
    // Redirects the descriptor itself, so direct writes and child processes are captured along
    // with stdio.
    dup2(fd, 1);
    close(fd);
}

StdoutCapture::~StdoutCapture() { finish(); }

std::string StdoutCapture::finish() {
    // A second call, such as the destructor's after an explicit finish(), finds nothing to restore
    // and returns "".
    if (saved_ < 0) return "";
    // Buffered text must reach the file before descriptor 1 is turned back.
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
    saved_ = -1;
    std::string out = read_file(path_);
    unlink(path_.c_str());
    return out;
}

void pump_toolkit() {
    // Waits until the server has handled the requests sent so far, so the events they cause are
    // queued before the loop looks. The loop also runs timers and other inputs that are due.
    XSync(display, False);
    while (XtAppPending(UxAppContext)) XtAppProcessEvent(UxAppContext, XtIMAll);
}

std::string label_string(Widget widget) { return label_of(widget); }

}  // namespace gryvane_test
