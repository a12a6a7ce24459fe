// X servers and connections for display tests: a private Xvfb at a chosen depth and
// default visual class, a client that holds every free colour cell, the toolkit opened
// on a display as start-up opens it, and a capture of standard output.
#pragma once

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "support/child.h"

namespace gryvane_test {

// An Xvfb of its own (1280x1024 at `depth`; `visualClass` >= 0 sets the default class).
class XvfbServer {
  public:
    explicit XvfbServer(int depth, int visualClass = -1);
    ~XvfbServer();
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;
    bool ok() const { return !name_.empty(); }
    const std::string &name() const { return name_; }  // ":N"

  private:
    pid_t pid_ = -1;
    std::string name_;
};

// "" when the X font directory is installed (it holds a fonts.dir); else a message naming
// the directory and the package, for a test to fail with before the server refuses the
// font path with a protocol error.
std::string missing_font_directory(const std::string &dir);

// A second client that allocates every free cell of the default colormap and keeps them.
class CellHog {
  public:
    explicit CellHog(const std::string &displayName);
    ~CellHog();
    int held() const { return int(cells_.size()); }

  private:
    Display *dpy_ = nullptr;
    std::vector<unsigned long> cells_;
};

// Opens the toolkit on the display (the DISPLAY variable when empty) and fills
// display, screen, UxAppContext and UxTopLevel. False when no display can be opened.
bool open_toolkit(const std::string &displayName = "");
// The toolkit on the shared display ($DISPLAY), opened once per process: tests that run
// together in one process (a group, --gtest_repeat) share the connection instead of
// leaving one open per test until the server refuses new clients.
bool open_shared_toolkit();
// An Xvfb of the test's own with DISPLAY set to it and the toolkit opened on it; null when
// either fails. For tests that read back pixels or drive the pointer: windows of tests
// running beside them cannot cover or steal anything.
std::unique_ptr<XvfbServer> open_own_display(int depth = 24);
// What start-up does before its first window: dirHome and $HOME/.Gryvane, the window
// stack, the colour records and colour table 1.
void start_windows();
// Flushes the display and handles every pending toolkit event.
void pump_toolkit();
// The text of a Motif label's or button's label string.
std::string label_string(Widget widget);
// A realised top-level shell registered as the read-files window (slot 0).
Widget make_read_files_shell(int width = 300, int height = 200);

// Redirects standard output into a file until finish().
class StdoutCapture {
  public:
    StdoutCapture();
    ~StdoutCapture();
    std::string finish();

  private:
    int saved_ = -1;
    std::string path_;
};

// run_forked, the child runner of display tests, is declared in support/child.h.

}  // namespace gryvane_test
