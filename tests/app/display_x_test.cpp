// Display engine on real X servers: TrueColor at 24 and 16 bits, PseudoColor at 8 bits
// with and without free colour cells, a DirectColor default visual, the remembered
// colour table, and a rubber-band drag driven through XTest.
#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/app.h"
#include "app/display.h"
#include "app/display_logic.h"
#include "app/forms.h"
#include "hdf/hdf.h"
#include "imageview/imageview.h"
#include "support/child.h"
#include "support/test_env.h"
#include "support/xvfb.h"

using namespace gryvane_test;

namespace {

// The start-up steps of the display engine, with what they print captured (nothing: no
// debug line reaches the user's output).
std::string start_display_engine() {
    StdoutCapture capture;
    StackWindowInit(1);
    create_SPEC();
    return capture.finish();
}

template <typename T>
T *malloc_copy(const std::vector<T> &v) {
    T *p = static_cast<T *>(std::malloc(v.size() * sizeof(T)));
    std::memcpy(p, v.data(), v.size() * sizeof(T));
    return p;
}

// Draws a 16-bit index picture and hands back the image.
XImage *draw_kind2(const std::vector<uint16_t> &values, int width, uint16_t *lr = nullptr, uint16_t *lg = nullptr,
                   uint16_t *lb = nullptr, int *pixelMap = nullptr) {
    XImage *img = nullptr;
    LoadDirectImage(reinterpret_cast<uint8_t *>(malloc_copy(values)), nullptr, nullptr, width,
                    int(values.size()) / width, lr, lg, lb, 1, pixelMap, &img, SCREEN_DEF.depth, SCREEN_DEF.visual, 2,
                    1);
    return img;
}

XImage *draw_bytes(int kind, const std::vector<uint8_t> &values, int width, uint16_t *lr = nullptr,
                   uint16_t *lg = nullptr, uint16_t *lb = nullptr, int *pixelMap = nullptr,
                   Visual *visual = SCREEN_DEF.visual) {
    XImage *img = nullptr;
    LoadDirectImage(malloc_copy(values), nullptr, nullptr, width, int(values.size()) / width, lr, lg, lb, 1,
                    pixelMap, &img, SCREEN_DEF.depth, visual, kind, 1);
    return img;
}

XImage *draw_rgb(const std::vector<uint8_t> &r, const std::vector<uint8_t> &g, const std::vector<uint8_t> &b,
                 int width, int quantise = 1, uint16_t *lr = nullptr, uint16_t *lg = nullptr, uint16_t *lb = nullptr,
                 int *pixelMap = nullptr) {
    XImage *img = nullptr;
    LoadDirectImage(malloc_copy(r), malloc_copy(g), malloc_copy(b), width, int(r.size()) / width, lr, lg, lb,
                    quantise, pixelMap, &img, SCREEN_DEF.depth, SCREEN_DEF.visual, 0, 1);
    return img;
}

// Puts the image on a server pixmap and reads it back, so the server sees our bytes.
std::vector<unsigned long> through_server(XImage *img) {
    Window root = RootWindow(display, screen);
    Pixmap pm = XCreatePixmap(display, root, unsigned(img->width), unsigned(img->height), unsigned(SCREEN_DEF.depth));
    XPutImage(display, pm, SCREEN_DEF.gc, img, 0, 0, 0, 0, unsigned(img->width), unsigned(img->height));
    XImage *back = XGetImage(display, pm, 0, 0, unsigned(img->width), unsigned(img->height), AllPlanes, ZPixmap);
    std::vector<unsigned long> pixels;
    for (int y = 0; y < img->height; ++y)
        for (int x = 0; x < img->width; ++x) pixels.push_back(XGetPixel(back, x, y));
    XDestroyImage(back);
    XFreePixmap(display, pm);
    return pixels;
}

std::vector<unsigned long> pixels_of(XImage *img) {
    std::vector<unsigned long> pixels;
    for (int y = 0; y < img->height; ++y)
        for (int x = 0; x < img->width; ++x) pixels.push_back(XGetPixel(img, x, y));
    return pixels;
}

void wait_for_events() {
    XSync(display, False);
    just_a_look();
}

}  // namespace

TEST(DisplayTrueColor, TwentyFourBitPixels) {
    ASSERT_TRUE(open_toolkit()) << "no DISPLAY";
    ASSERT_EQ(DefaultDepth(display, screen), 24);
    EXPECT_EQ(start_display_engine(), "");
    ASSERT_TRUE(IsDefaultTrueColor());
    EXPECT_FALSE(IsDefaultPseudo());
    EXPECT_EQ(WINDOW_STACK_COLOR.redShift, -16);
    EXPECT_EQ(WINDOW_STACK_COLOR.greenShift, -8);
    EXPECT_EQ(WINDOW_STACK_COLOR.blueShift, 0);
    EXPECT_EQ(graphic_colors[2].pixel, 0x00FF0000u);
    EXPECT_EQ(RGB[3].pixel, 0x0000FF00u);
    EXPECT_NE(SCREEN_DEF.workColormap, 0u);
    EXPECT_NE(SPEC.first, 0u);

    // 16-bit indexes: graphic colour 3, a code above 15, grey 5, red, table end, white.
    XImage *img = draw_kind2({256 + 3, 256 + 20, 5, 256 + 2, 255, 0, 256 + 1, 256 + 6}, 4);
    ASSERT_NE(img, nullptr);
    const std::vector<unsigned long> expected = {0x0000FF00, 0, 0x00050505, 0x00FF0000,
                                                 0x00FFFFFF, 0, 0x00FFFFFF, 0x000000FF};
    EXPECT_EQ(pixels_of(img), expected);
    EXPECT_EQ(through_server(img), expected);
    XDestroyImage(img);

    // Kind 1 through a colour table; kind 0 graphic codes; RGB planes.
    uint16_t lr[256], lg[256], lb[256];
    for (int i = 0; i < 256; ++i) {
        lr[i] = uint16_t(255 - i);
        lg[i] = uint16_t(i / 2);
        lb[i] = 7;
    }
    img = draw_bytes(1, {0, 255, 100}, 3, lr, lg, lb);
    EXPECT_EQ(through_server(img), (std::vector<unsigned long>{0xFF0007, 0x007F07, 0x9B3207}));
    XDestroyImage(img);
    img = draw_bytes(0, {2, 3, 6, 15, 16}, 5);
    EXPECT_EQ(through_server(img), (std::vector<unsigned long>{0xFF0000, 0x00FF00, 0x0000FF, 0x19CCDF, 0}));
    XDestroyImage(img);
    img = draw_rgb({255, 1, 0}, {0, 2, 128}, {0, 3, 255}, 3);
    EXPECT_EQ(through_server(img), (std::vector<unsigned long>{0xFF0000, 0x010203, 0x0080FF}));
    XDestroyImage(img);
}

TEST(DisplayTrueColor, MarksOnADrawingAndTheResizeWait) {
    XvfbServer server(24);  // a private server: nothing else covers the drawing
    ASSERT_TRUE(server.ok());
    ASSERT_TRUE(open_toolkit(server.name()));
    start_display_engine();
    create_cmaps();
    Widget shell = make_read_files_shell(300, 200);
    wait_for_events();

    uint16_t w = 0, h = 0;
    EXPECT_EQ(CHECK_RESIZE(shell, 0, &w, &h), 0);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(IS_CHECK_RESIZE, 0);
    w = h = 7;
    CHECK_RESIZE(nullptr, 0, &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    CHECK_RESIZE(shell, 0, nullptr, nullptr);

    // A box given in image coordinates, corners reversed, drawn in graphic colour 2 on
    // a drawing zoomed by 2 from origin (4, 4).
    Window win = XtWindow(shell);
    XSetWindowBackground(display, win, BlackPixel(display, screen));
    XClearWindow(display, win);
    SCREEN.window = win;
    IMAGE.zoomX0 = IMAGE.zoomY0 = 4;
    IMAGE.scaleX = IMAGE.scaleY = 0.5f;
    ze_draw_box(win, 14, 9, 9, 14, 2, 1);  // drawing (10,10)-(20,20)
    ze_draw_line(win, 4, 30, 24, 30, 6, 1);  // drawing (0,52)-(40,52)
    XSync(display, False);
    XImage *img = XGetImage(display, win, 0, 0, 60, 60, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(XGetPixel(img, 10, 10), 0xFF0000u);
    EXPECT_EQ(XGetPixel(img, 20, 15), 0xFF0000u);
    EXPECT_EQ(XGetPixel(img, 15, 15), 0u);
    EXPECT_EQ(XGetPixel(img, 21, 21), 0u);
    EXPECT_EQ(XGetPixel(img, 30, 52), 0x0000FFu);
    XDestroyImage(img);
    EXPECT_EQ(is_the_cursor_in_a_drawing(win), 0);
    EXPECT_EQ(is_the_cursor_in_a_drawing(0), -1);
}

TEST(DisplayTrueColor, SixteenBitPixelsNeedTheShift) {
    XvfbServer server(16);
    ASSERT_TRUE(server.ok());
    ASSERT_TRUE(open_toolkit(server.name()));
    EXPECT_EQ(start_display_engine(), "");
    ASSERT_TRUE(IsDefaultTrueColor());
    EXPECT_EQ(WINDOW_STACK_COLOR.bitsPerPixel, 16);
    EXPECT_EQ(WE_HAVE_TO_SHIFT, 1);
    EXPECT_EQ(RGB[2].packedPixel, 0xF800u);
    EXPECT_EQ(graphic_colors[6].pixel, 0x001Fu);

    XImage *img = draw_rgb({255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, 4);
    EXPECT_EQ(through_server(img), (std::vector<unsigned long>{0xF800, 0x07E0, 0x001F, 0xFFFF}));
    XDestroyImage(img);
    img = draw_kind2({256 + 2, 256 + 3, 256 + 20, 0}, 4);
    EXPECT_EQ(through_server(img), (std::vector<unsigned long>{0xF800, 0x07E0, 0, 0}));
    XDestroyImage(img);
}

namespace {

// Cells from the real default colormap, with the batch size capped.
class CappedCells : public CellAllocator {
  public:
    explicit CappedCells(int cap) : cap_(cap) {}
    bool alloc_cells(unsigned long *pixels, int n) override {
        if (n > 1 && n > cap_) return false;
        return XAllocColorCells(display, SCREEN_DEF.defaultColormap, False, nullptr, 0, pixels, unsigned(n)) != 0;
    }
    void free_cells(const unsigned long *pixels, int n) override {
        freed += n;
        XFreeColors(display, SCREEN_DEF.defaultColormap, const_cast<unsigned long *>(pixels), n, 0);
    }
    int freed = 0;

  private:
    int cap_;
};

// Start-up on an 8-bit PseudoColor server up to the first event's colour set-up.
std::string first_event_colours() {
    start_display_engine();
    make_read_files_shell();
    wait_for_events();
    StdoutCapture capture;
    create_cmaps();
    Set_mainwindow_colors();
    return capture.finish();
}

}  // namespace

TEST(DisplayPseudoColor, PrivateCellsAndIndexPictures) {
    XvfbServer server(8);
    ASSERT_TRUE(server.ok());
    ASSERT_TRUE(open_toolkit(server.name()));
    EXPECT_EQ(start_display_engine(), "");
    ASSERT_TRUE(IsDefaultPseudo());
    EXPECT_EQ(WINDOW_STACK_COLOR.trueColorVisual, nullptr);
    ASSERT_NE(SCREEN_DEF.workColormap, 0u);
    // The private colormap starts as a copy of the screen's.
    XColor white{};
    white.pixel = WhitePixel(display, screen);
    XQueryColor(display, SCREEN_DEF.workColormap, &white);
    EXPECT_EQ(white.red, 0xFFFF);

    make_read_files_shell();
    wait_for_events();
    StdoutCapture capture;
    create_cmaps();
    Set_mainwindow_colors();
    EXPECT_EQ(capture.finish(), "");
    EXPECT_EQ(INITC.mainColorsSet, 1);
    EXPECT_EQ(INITC.privateCells, 1);
    EXPECT_EQ(COLORMAP.cellsInUse, 64);
    EXPECT_EQ(WINDOW_STACK_COLOR.ownedCellCount, 64);
    std::set<int> owned(COLORMAP.cellList, COLORMAP.cellList + 64);
    EXPECT_EQ(owned.size(), 64u);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(COLORMAP.pixelMap[i], COLORMAP.cellList[64 * i / 256]) << i;
    // The grey ramp went into the owned cells of both colormaps.
    XColor c{};
    c.pixel = (unsigned long)COLORMAP.pixelMap[200];
    XQueryColor(display, SCREEN_DEF.defaultColormap, &c);
    EXPECT_GE(c.red >> 8, 196);
    EXPECT_LE(c.red >> 8, 207);

    // Kind 1 and kind 2 through the pixel map and the graphic colours.
    XImage *img = draw_bytes(1, {0, 200, 255}, 3, COLORMAP.lutRed, COLORMAP.lutGreen, COLORMAP.lutBlue,
                             COLORMAP.pixelMap);
    EXPECT_EQ(through_server(img), (std::vector<unsigned long>{(unsigned long)COLORMAP.pixelMap[0],
                                                               (unsigned long)COLORMAP.pixelMap[200],
                                                               (unsigned long)COLORMAP.pixelMap[255]}));
    XDestroyImage(img);
    img = draw_kind2({7, 256 + 2, 256 + 20, 256 + 1}, 4, nullptr, nullptr, nullptr, COLORMAP.pixelMap);
    EXPECT_EQ(pixels_of(img), (std::vector<unsigned long>{(unsigned long)COLORMAP.pixelMap[7], RGB[2].pixel & 0xFF,
                                                          RGB[0].pixel & 0xFF, RGB[1].pixel & 0xFF}));
    XDestroyImage(img);

    // An RGB picture of 300 colours: quantised, fitted into the owned cells, the table
    // handed back holds colours close to the originals.
    std::vector<uint8_t> r(300), g(300), b(300);
    for (int i = 0; i < 300; ++i) {
        r[size_t(i)] = uint8_t(i % 256);
        g[size_t(i)] = uint8_t((i * 7) % 256);
        b[size_t(i)] = uint8_t(i / 2);
    }
    uint16_t lr[256], lg[256], lb[256];
    int map[256];
    img = draw_rgb(r, g, b, 30, 1, lr, lg, lb, map);
    ASSERT_NE(img, nullptr);
    std::vector<unsigned long> pixels = through_server(img);
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(owned.count(int(pixels[size_t(i)]))) << i;
        // some table entry on that cell is close to the pixel's colour
        bool close = false;
        for (int k = 0; k < 256 && !close; ++k)
            close = map[k] == int(pixels[size_t(i)]) && std::abs(lr[k] - r[size_t(i)]) < 48 &&
                    std::abs(lg[k] - g[size_t(i)]) < 48 && std::abs(lb[k] - b[size_t(i)]) < 48;
        EXPECT_TRUE(close) << i;
    }
    XDestroyImage(img);
    // The 3-3-2 cube path: (255, 255, 255) is cube entry 255.
    img = draw_rgb({255, 0}, {255, 0}, {255, 0}, 2, 0, lr, lg, lb, map);
    EXPECT_EQ(lr[255], 255);
    EXPECT_EQ(pixels_of(img)[0], (unsigned long)map[255]);
    EXPECT_EQ(pixels_of(img)[1], (unsigned long)map[0]);
    XDestroyImage(img);
}

TEST(DisplayPseudoColor, NoFreeCellsFreezesThePalette) {
    XvfbServer server(8);
    ASSERT_TRUE(server.ok());
    CellHog hog(server.name());
    ASSERT_GT(hog.held(), 100);
    ASSERT_TRUE(open_toolkit(server.name()));
    start_display_engine();
    // Named colours the server already holds read-only are shared at start-up; every
    // other graphic colour is refused a cell at the first event.
    std::string expected;
    std::set<int> black;
    for (int code : {2, 3, 4, 6, 8, 9, 10, 11, 12, 13, 14, 15})
        if (code >= 8 || !RGB[code].allocated) {
            expected += std::to_string(code) + ": Set " + RGB[code].name + " to color: Black\n";
            black.insert(code);
        }
    if (black.count(4)) black.insert(7);
    expected += "ONLY (0) FREE COLORS (I WILL DO MY BEST)\n";
    make_read_files_shell();
    wait_for_events();
    StdoutCapture capture;
    create_cmaps();
    Set_mainwindow_colors();
    EXPECT_EQ(capture.finish(), expected);
    EXPECT_EQ(INITC.privateCells, 0);
    EXPECT_EQ(INITC.freezeNeeded, 0);
    // 96 frozen cells, less one for each graphic colour that fell back to black
    // (Transparent never gets one).
    EXPECT_EQ(COLORMAP.cellsInUse, 96 - int(black.size()));
    EXPECT_EQ(WINDOW_STACK_COLOR.ownedCellCount, COLORMAP.cellsInUse);
    std::set<unsigned long> graphic;
    for (int c = 0; c < 16; ++c) graphic.insert(RGB[c].pixel);
    for (int code : black) EXPECT_NE(RGB[code].pixel, RGB[0].pixel) << code;
    EXPECT_EQ(RGB[5].pixel, RGB[0].pixel);
    for (int i = 0; i < 256; ++i) EXPECT_FALSE(graphic.count((unsigned long)COLORMAP.pixelMap[i])) << i;
    // The frozen cell of Forest holds its colour in the private colormap.
    XColor c{};
    c.pixel = RGB[8].pixel;
    XQueryColor(display, SCREEN_DEF.workColormap, &c);
    EXPECT_EQ(c.red >> 8, 80);
    EXPECT_EQ(c.green >> 8, 159);
    EXPECT_EQ(c.blue >> 8, 105);

    // The run goes on: a picture still draws, with cells of the frozen palette.
    XImage *img = draw_bytes(1, {0, 128, 255}, 3, nullptr, nullptr, nullptr, COLORMAP.pixelMap);
    std::vector<unsigned long> pixels = through_server(img);
    std::set<int> frozen(COLORMAP.cellList, COLORMAP.cellList + COLORMAP.cellsInUse);
    for (unsigned long p : pixels) EXPECT_TRUE(frozen.count(int(p))) << p;
    XDestroyImage(img);
}

TEST(DisplayPseudoColor, ThirtyTwoCellsAreEnoughThirtyOneFreeze) {
    struct Case {
        int cap;
        bool frozen;
        std::string out;
    };
    const Case cases[] = {{32, false, ""}, {31, true, "ONLY (31) FREE COLORS (I WILL DO MY BEST)\n"}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.cap);
        // Each case in a child: the display engine's state lives for one run.
        struct Arg {
            std::string name;
            int cap;
        };
        XvfbServer server(8);
        ASSERT_TRUE(server.ok());
        Arg arg{server.name(), k.cap};
        ForkResult r = run_forked(
            [](void *p) {
                Arg *a = static_cast<Arg *>(p);
                if (!open_toolkit(a->name)) std::exit(3);
                CappedCells cells(a->cap);
                set_cell_allocator(&cells);
                std::string out = first_event_colours();
                std::printf("%s|private %d in use %d freed %d\n", out.c_str(), INITC.privateCells,
                            COLORMAP.cellsInUse, cells.freed);
            },
            &arg);
        ASSERT_EQ(r.status, 0);
        if (k.frozen)
            EXPECT_EQ(r.out, k.out + "|private 0 in use 96 freed 31\n");
        else
            EXPECT_EQ(r.out, "|private 1 in use 32 freed 0\n");
    }
}

TEST(DisplayPseudoColor, MonochromePathDithersGreys) {
    // Xvfb offers no 1-bit visual; an 8-bit StaticGray visual stands in for the
    // monochrome output path, which then writes black and white pixels.
    XvfbServer server(8);
    ASSERT_TRUE(server.ok());
    ASSERT_TRUE(open_toolkit(server.name()));
    start_display_engine();
    Visual *gray = GetTheVisual(display, screen, StaticGray, 8);
    ASSERT_NE(gray, nullptr);
    WINDOW_STACK_COLOR.monoVisual = gray;
    const unsigned long B = WINDOW_STACK_COLOR.blackPixel, W = WINDOW_STACK_COLOR.whitePixel;
    XImage *img = draw_bytes(1, {0, 255, 0, 255}, 4, nullptr, nullptr, nullptr, nullptr, gray);
    EXPECT_EQ(pixels_of(img), (std::vector<unsigned long>{B, W, B, W}));
    XDestroyImage(img);
    // grey 128 is 127 on the contrast curve: black first, then the diffused error alternates
    img = draw_bytes(1, std::vector<uint8_t>(4, 128), 4, nullptr, nullptr, nullptr, nullptr, gray);
    EXPECT_EQ(pixels_of(img), (std::vector<unsigned long>{B, W, B, W}));
    XDestroyImage(img);
}

TEST(DisplayVisual, DirectColorDefaultStopsTheProgram) {
    XvfbServer server(24, DirectColor);
    ASSERT_TRUE(server.ok());
    std::string name = server.name();
    ForkResult r = run_forked(
        [](void *p) {
            if (!open_toolkit(*static_cast<std::string *>(p))) std::exit(3);
            StackWindowInit(1);
            std::printf("still running\n");
        },
        &name);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "NO WAY NO VISUAL!!!\n");
}

TEST(DisplayVisual, ProgramStopsOnADirectColorScreen) {
    XvfbServer server(24, DirectColor);
    ASSERT_TRUE(server.ok());
    ChildOptions opts;
    opts.setEnv["DISPLAY"] = server.name();
    ChildResult r = run_gryvane(opts);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_NE(r.out.find("NO WAY NO VISUAL!!!\n"), std::string::npos) << r.out;
}

TEST(DisplayColourTable, RememberedTableIsAppliedAfterTheFirstEvent) {
    ASSERT_TRUE(open_toolkit()) << "no DISPLAY";
    std::snprintf(dirHome, sizeof dirHome, "%s/", home_dir().c_str());
    make_dirs(home_dir() + "/.Gryvane");
    const std::string file = home_dir() + "/.Gryvane/LastColorLut";
    start_display_engine();
    uint16_t r7[256], g7[256], b7[256];
    load_color_lut(7, r7, g7, b7);

    struct Case {
        const char *content;  // nullptr: no file
        bool table7;
        const char *after;
    };
    const Case cases[] = {{"7", true, "7"}, {"0", false, "0"}, {nullptr, false, nullptr}, {"junk", false, "junk"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content ? c.content : "no file");
        unlink(file.c_str());
        if (c.content) write_file(file, c.content);
        for (int i = 0; i < 256; ++i) COLORMAP.lutRed[i] = COLORMAP.lutGreen[i] = COLORMAP.lutBlue[i] = uint16_t(i);
        INITC.mainColorsSet = 0;
        Set_mainwindow_colors();
        EXPECT_EQ(INITC.mainColorsSet, 1);
        if (c.table7) {
            EXPECT_EQ(std::memcmp(COLORMAP.lutRed, r7, sizeof r7), 0);
            EXPECT_EQ(std::memcmp(IMAGE.paletteBlue, b7, sizeof b7), 0);
        } else {
            for (int i = 0; i < 256; ++i) EXPECT_EQ(COLORMAP.lutRed[i], i);
        }
        if (c.after)
            EXPECT_EQ(read_file(file), c.after);
        else
            EXPECT_FALSE(file_exists(file));
    }
}

namespace {

struct DragResult {
    bool started = false;  // the selection was seen holding the pointer
    std::string out;
    int status = -1;
};

// In a child: a drawing registered as the generic image window's, then one selection.
void selection_child(int fd, const std::string &name, bool box) {
    dup2(fd, 1);
    if (!open_toolkit(name)) _exit(3);
    StackWindowInit(1);
    create_cmaps();
    XSetWindowAttributes attrs;
    attrs.override_redirect = True;
    attrs.background_pixel = BlackPixel(display, screen);
    attrs.event_mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | ExposureMask;
    Window w = XCreateWindow(display, RootWindow(display, screen), 100, 100, 200, 150, 0, CopyFromParent,
                             InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask | CWBackPixel, &attrs);
    XMapWindow(display, w);
    XEvent ev;
    do XWindowEvent(display, w, ExposureMask, &ev);
    while (ev.type != Expose);
    // The pointer enters the drawing at (50, 40); that motion, already queued, is the
    // selection's first event, so the start point does not depend on timing.
    XTestFakeMotionEvent(display, screen, 150, 140, CurrentTime);
    XSync(display, False);
    for (;;) {
        XtAppPeekEvent(UxAppContext, &ev);
        if (ev.type == MotionNotify && ev.xmotion.window == w) break;
        XtAppNextEvent(UxAppContext, &ev);
        XtDispatchEvent(&ev);
    }
    SCREEN.window = w;
    IMAGE.zoomX0 = 10;
    IMAGE.zoomY0 = 10;
    IMAGE.scaleX = IMAGE.scaleY = 0.5f;
    std::printf("ready %lu\n", (unsigned long)w);
    std::fflush(stdout);
    Window got = 0;
    int x1, y1, x2, y2;
    if (box)
        ze_get_box(&got, &x1, &y1, &x2, &y2);
    else
        ze_get_line(&got, &x1, &y1, &x2, &y2);
    std::printf("%s %d %d %d %d\n", got == w ? "same" : "other", x1, y1, x2, y2);
    // The plane masks the rubber band went through, and the box context's own.
    XGCValues v;
    XGetGCValues(display, gryvane::image_box_gc(), GCPlaneMask | GCFunction, &v);
    std::printf("masks %d box %s\n", MASK_NO,
                v.plane_mask == AllPlanes && v.function == GXxor ? "all-planes-xor" : "other");
    std::fflush(stdout);
    _exit(0);
}

// Reads from fd into out until it holds `marker` (or the child ends, or time runs out).
bool read_until(int fd, std::string &out, const std::string &marker, int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (out.find(marker) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char buf[256];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        out.append(buf, size_t(n));
    }
    return true;
}

DragResult drag_selection(const std::string &name, bool box) {
    DragResult result;
    int fds[2];
    if (pipe(fds) != 0) return result;
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        selection_child(fds[1], name, box);
    }
    close(fds[1]);
    std::string out;
    Display *dpy = XOpenDisplay(name.c_str());
    if (dpy && read_until(fds[0], out, "ready ", 30) && read_until(fds[0], out, "\n", 30)) {
        Window w = std::strtoul(out.c_str() + out.find("ready ") + 6, nullptr, 10);
        // Wait until the selection holds the pointer (it queries the start point just
        // before grabbing). A probe that collides with the selection's own grab
        // only makes the selection go on without one, which it is built to do.
        bool started = false;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!started && std::chrono::steady_clock::now() < deadline) {
            int r = XGrabPointer(dpy, w, False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
            if (r == GrabSuccess) XUngrabPointer(dpy, CurrentTime);
            XSync(dpy, False);
            started = r == AlreadyGrabbed;
            if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        result.started = started;
        XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
        XTestFakeMotionEvent(dpy, 0, 130, 120, CurrentTime);
        XTestFakeMotionEvent(dpy, 0, 110, 105, CurrentTime);  // (10, 5)
        XSync(dpy, False);
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
        XSync(dpy, False);
        read_until(fds[0], out, "EOF", 30);  // to the child's end
        result.out = out.substr(out.find('\n', out.find("ready ")) + 1);
    }
    if (dpy) XCloseDisplay(dpy);
    close(fds[0]);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace

TEST(RubberBand, DragFromBottomRightToTopLeft) {
    XvfbServer server(24);
    ASSERT_TRUE(server.ok());
    // Drawing (50,40) is image (35,30), drawing (10,5) image (15,12): scale 0.5, origin 10.
    DragResult box = drag_selection(server.name(), true);
    // The box on the generic image is drawn on all planes: no plane mask is cycled.
    EXPECT_EQ(box.out, "same 15 12 35 30\nmasks 0 box all-planes-xor\n") << "child status " << box.status;
    DragResult line = drag_selection(server.name(), false);
    // The line keeps the cycled masks, one more per drawing.
    EXPECT_EQ(line.out.rfind("same 35 30 15 12\nmasks ", 0), 0u) << line.out << "child status " << line.status;
    EXPECT_EQ(line.out.find("masks 0 "), std::string::npos) << line.out;
}
