// Plot windows on a real X server: the engine started on the display, a plot form per
// window number, pixel probes of windows and pixmaps, and pointer gestures sent with
// XTest from a second connection while a tool reads the events.
#pragma once

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <Xm/MainW.h>
#include <Xm/Xm.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/display.h"
#include "app/forms.h"
#include "plot/plot.h"
#include "plot/xplot.h"
#include "plot_fixture.h"
#include "support/xvfb.h"
#include "support/xwindows.h"

namespace plot_x_test {

// Every pixel of a drawable.
struct Pixels {
    XImage *image = nullptr;
    Pixels() = default;
    Pixels(Drawable d, int w, int h) {
        XSync(display, False);
        image = XGetImage(display, d, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    }
    ~Pixels() {
        if (image) XDestroyImage(image);
    }
    Pixels(const Pixels &) = delete;
    Pixels &operator=(const Pixels &) = delete;
    unsigned long at(int x, int y) const { return XGetPixel(image, x, y); }
    int count(unsigned long pixel) const {
        int n = 0;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) n += XGetPixel(image, x, y) == pixel;
        return n;
    }
    // Bounding box of the pixels that differ from `background`; false when none.
    bool ink(unsigned long background, int *x0, int *y0, int *x1, int *y1, int fromX = 0) const {
        *x0 = *y0 = 1 << 30;
        *x1 = *y1 = -1;
        for (int y = 0; y < image->height; ++y)
            for (int x = fromX; x < image->width; ++x)
                if (XGetPixel(image, x, y) != background) {
                    *x0 = std::min(*x0, x);
                    *y0 = std::min(*y0, y);
                    *x1 = std::max(*x1, x);
                    *y1 = std::max(*y1, y);
                }
        return *x1 >= 0;
    }
    bool same_as(const Pixels &o) const {
        if (image->width != o.image->width || image->height != o.image->height) return false;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x)
                if (XGetPixel(image, x, y) != XGetPixel(o.image, x, y)) return false;
        return true;
    }
};

class PlotWindowX : public PlotRecords {
protected:
    void SetUp() override { start(""); }
    void start(const std::string &name) {
        if (name.empty()) {
            ASSERT_TRUE(gryvane_test::require_display());
        }
        ASSERT_TRUE(gryvane_test::open_toolkit(name));
        gryvane_test::StdoutCapture quiet;
        StackWindowInit(1);
        create_SPEC();
        create_cmaps();
        quiet.finish();
        PlotRecords::SetUp();
        xplotsets();
        Plot_load_fonts();
        STR_hard_devices();
        gryvane::xdevice_counters = {};
        for (int i = 0; i < PLOT_COLOR_CODES; ++i) pixcolor[i] = pixcolordef[i];
        X_pos[0] = 512.0f;
    }
    // Plot window n shown with a drawing area of w x h.
    Window show(int n, int w, int h) {
        set_windownum_local(n);
        PlotWindowSlot &s = mainplotwindow[n];
        // The shell holds the menu bar above the drawing area.
        Widget bar = nullptr;
        XtVaGetValues(s.form, XmNmenuBar, &bar, nullptr);
        Dimension barHeight = 0;
        if (bar) XtVaGetValues(bar, XmNheight, &barHeight, nullptr);
        XtVaSetValues(XtParent(s.form), XmNwidth, Dimension(w), XmNheight, Dimension(h + barHeight),
                      nullptr);
        XtVaSetValues(s.drawing, XmNwidth, Dimension(w), XmNheight, Dimension(h), nullptr);
        settle();
        return Window(xplot_windows[n]);
    }
    // Activates the menu entry `name` of plot window n as a click would.
    static void activate_menu(int n, const char *name) {
        auto *f = static_cast<DrawingForm *>(UxGetContext(mainplotwindow[n].form));
        ASSERT_NE(f, nullptr);
        for (int i = 0; i < f->count; ++i)
            if (std::strcmp(XtName(f->widgets[i]), name) == 0) {
                XtCallCallbacks(f->widgets[i], XmNactivateCallback, nullptr);
                settle();
                return;
            }
        FAIL() << name;
    }
    static Widget find(int dialog, const char *name) {
        std::string path = std::string("*") + name;
        return XtNameToWidget(W_vexatateplot[dialog].top, path.c_str());
    }
    static void settle() {
        for (int k = 0; k < 5; ++k) {
            XSync(display, False);
            gryvane_test::pump_toolkit();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    static void line_curve(int n, int slot) {
        std::vector<float> x, y;
        for (int k = 0; k <= 10; ++k) {
            x.push_back(float(k));
            y.push_back(float(k % 3) + 2.0f);
        }
        fill_data(n, x.data(), y.data(), int(x.size()), slot, 0);
        GRAPH[n].lineWidth[slot] = 3;
    }
    static void limits(int n, float x0, float x1, float y0, float y1) {
        GRAPH[n].limits[0] = x0;
        GRAPH[n].limits[3] = x1;
        GRAPH[n].limits[1] = y0;
        GRAPH[n].limits[4] = y1;
    }
    // A pixmap of w x h filled with `pixel`, drawn into through an X device state.
    Pixmap canvas(int w, int h, unsigned long pixel) {
        Pixmap p = XCreatePixmap(display, RootWindow(display, screen), unsigned(w), unsigned(h),
                                 unsigned(DefaultDepth(display, screen)));
        GC gc = XCreateGC(display, p, 0, nullptr);
        XSetForeground(display, gc, pixel);
        XFillRectangle(display, p, gc, 0, 0, unsigned(w), unsigned(h));
        XFreeGC(display, gc);
        state_.drawable = p;
        return p;
    }
    PlotXState state_{};
};

// One step of a pointer gesture, in coordinates of the target window.
struct Step {
    char what;  // 'm' move, 'p' press, 'r' release, 'k' key press, 'K' key release
    int x, y;
    unsigned button;
};

// Plays the steps with XTest from its own connection once `readyWindow` is viewable.
class Gesture {
  public:
    Gesture(const std::string &displayName, Window target, Window readyWindow, std::vector<Step> steps)
        : thread_([=] { play(displayName, target, readyWindow, steps); }) {}
    ~Gesture() { thread_.join(); }

  private:
    static void play(const std::string &name, Window target, Window ready, const std::vector<Step> &steps) {
        Display *d = XOpenDisplay(name.c_str());
        if (!d) return;
        for (int k = 0; k < 500; ++k) {
            XWindowAttributes a{};
            if (!ready || (XGetWindowAttributes(d, ready, &a) && a.map_state == IsViewable)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        int ox = 0, oy = 0;
        Window child;
        XTranslateCoordinates(d, target, DefaultRootWindow(d), 0, 0, &ox, &oy, &child);
        for (const Step &s : steps) {
            if (s.what == 'm') XTestFakeMotionEvent(d, DefaultScreen(d), ox + s.x, oy + s.y, CurrentTime);
            else if (s.what == 'p' || s.what == 'r') XTestFakeButtonEvent(d, s.button, s.what == 'p', CurrentTime);
            else XTestFakeKeyEvent(d, s.button, s.what == 'k', CurrentTime);
            XSync(d, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
        }
        XCloseDisplay(d);
    }
    std::thread thread_;
};

// A box dragged from (x1, y1) to (x2, y2): a free move first, then press, the start
// corner reached with the button held, the end corner, release.
inline std::vector<Step> drag_box(int x1, int y1, int x2, int y2) {
    return {{'m', x1 - 7, y1 - 5, 0}, {'m', x1 - 5, y1 - 3, 0}, {'p', 0, 0, 1},
            {'m', x1, y1, 0},         {'m', (x1 + x2) / 2, (y1 + y2) / 2, 0},
            {'m', x2, y2, 0},         {'r', 0, 0, 1}};
}

// The same on an X server of the test's own: no other window covers the probed pixels.
class PlotWindowOwnX : public PlotWindowX {
protected:
    void SetUp() override {
        server_ = std::make_unique<gryvane_test::XvfbServer>(24);
        ASSERT_TRUE(server_->ok());
        start(server_->name());
    }
    std::unique_ptr<gryvane_test::XvfbServer> server_;
};

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

// Components of a TrueColor pixel.
inline Rgb rgb_of(unsigned long p) {
    Visual *v = DefaultVisual(display, screen);
    auto part = [&](unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return int(((p >> shift) & mask) * 255 / (mask ? mask : 1));
    };
    return {part(v->red_mask), part(v->green_mask), part(v->blue_mask)};
}

}  // namespace plot_x_test
