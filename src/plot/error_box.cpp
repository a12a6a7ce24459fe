// Plot error box of the plotting engine: a modal box on plain X windows that shows the
// engine's drawing and hardcopy failures; the text of X protocol errors.
#include <X11/Xatom.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/Intrinsic.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/forms.h"
#include "plot/plot.h"
#include "plot/xplot.h"
#include "plot/xtb.h"

namespace gryvane {
// Reports plotting failures and turns X protocol errors into text. do_error hands a message to
// this sink if one is set, falls back to stderr without a display or fonts, and otherwise builds a
// box, maps it, runs xtb_modal_loop until Continue is pressed and tears the box down. The box's
// record travels as the data registered with its window, from make_err_box to del_err_box. The
// functions at the end are independent helpers for error text, window attributes and string
// copying.
void (*plot_error_sink)(const char *message) = nullptr;
// Describes the box now on screen: its window, its button window and the number of message lines.
// All zero means that no box exists.
ErrorBoxWindows err_box_shown = {0, 0, 0};
// Optional hook, called after the box is mapped and before the modal loop blocks, the last chance
// for outside code to act on the box.
void (*err_box_mapped)(const ErrorBoxWindows &box) = nullptr;
}  // namespace gryvane

namespace {

// Allocated by make_err_box and freed by del_err_box; between the two, the xtb registration of win
// holds the pointer.
struct ErrorBox {
    Window win;
    xtb_frame title;
    xtb_frame button;
    std::vector<xtb_frame> lines;
};

// Crossing events count as input too, so that widgets outside the box do not react to the pointer
// passing over them.
bool is_input_event(int type) {
    return type == KeyPress || type == KeyRelease || type == ButtonPress || type == ButtonRelease ||
           type == MotionNotify || type == EnterNotify || type == LeaveNotify;
}

}  // namespace

// Input of other windows is dropped while a box is up; the rest goes on, so that the
// windows underneath repaint.
void gryvane::xtb_modal_loop() {
    for (;;) {
        XEvent ev;
        XNextEvent(disp, &ev);
        // Every event goes to the xtb windows first. XTB_STOP, which err_func returns for the
        // Continue button, is the loop's only way out.
        int handled = xtb_dispatch(&ev);
        if (handled == XTB_STOP) break;
        // Events of xtb windows have been dealt with by the dispatch above and must not reach Xt
        // as well. Of the remainder, input is discarded, and the rest, such as Expose, is passed
        // on.
        if (xtb_lookup(ev.xany.window) || is_input_event(ev.type)) continue;
        XtDispatchEvent(&ev);
    }
}

// The next line of a text (without its newline) and the cursor after it; null at the end.
const char *getline(const char **cursor, char *line, int capacity) {
    const char *p = *cursor;
    // Only the end of the text gives null; an empty line in the middle gives an empty string.
    // "a\n\nb\n" yields "a", "" and "b", with no extra line for the final newline.
    if (!p || !*p) return nullptr;
    const char *q = std::strchr(p, '\n');
    size_t n = q ? size_t(q - p) : std::strlen(p);
    // A line longer than the buffer is cut to capacity - 1 characters, yet the cursor still moves
    // past the whole line, so the lost tail does not turn up as the next line. With capacity 0
    // nothing is written.
    if (capacity > 0) {
        size_t keep = std::min(n, size_t(capacity - 1));
        std::memcpy(line, p, keep);
        line[keep] = '\0';
    }
    *cursor = q ? q + 1 : p + n;
    return line;
}

// Ignores its arguments; its result alone closes the box, by ending xtb_modal_loop.
int err_func(Window, void *, void *) { return XTB_STOP; }

// Creates the box unmapped and reports its window and geometry through frame. The parts have to
// exist before the layout, because their sizes decide that of the box. A null message gives a box
// with just title and button.
int make_err_box(const char *message, const char *title, xtb_frame *frame) {
    std::printf("XCreate window from graphlib (make_err_box)\n");
    std::fflush(stdout);
    ErrorBox *box = new ErrorBox{};
    XSetWindowAttributes wa{};
    // Keeps the window manager from decorating or placing the window, which is why the code
    // centres it itself.
    wa.override_redirect = True;
    wa.save_under = True;
    wa.background_pixel = bgPixel;
    wa.border_pixel = bdrPixel;
    Window root = RootWindow(disp, screen);
    // The 10 by 10 size is provisional; XMoveResizeWindow sets the real one after the parts are
    // measured.
    box->win = XCreateWindow(disp, root, 0, 0, 10, 10, 2, CopyFromParent, InputOutput, CopyFromParent,
                             CWOverrideRedirect | CWSaveUnder | CWBackPixel | CWBorderPixel, &wa);
    XStoreName(disp, box->win, "Error Dialog");
    XSetTransientForHint(disp, box->win, root);
    xtb_to_new(box->win, title, titleFont, &box->title);
    xtb_bt_new(box->win, "Continue", err_func, nullptr, &box->button);
    const char *cursor = message;
    // As long as the whole message plus its terminator, so no single line can be cut.
    std::vector<char> line(std::strlen(message ? message : "") + 1);
    while (getline(&cursor, line.data(), int(line.size()))) {
        xtb_frame f{};
        xtb_to_new(box->win, line.data(), axisFont, &f);
        box->lines.push_back(f);
    }
    // The widest part sets the width, plus 3 pixels on either side. With a title of 80, a button
    // of 60 and a longest line of 194, the box is 200 wide, the title starts at 60 and the button
    // at 70.
    unsigned width = std::max(box->title.width, box->button.width);
    for (const xtb_frame &f : box->lines) width = std::max(width, f.width);
    width += 6;
    // Stacks title, lines and button with one pixel between them. For heights 20, 15, 15 and 22
    // the parts start at 3, 24, 40 and 56, and the box is 81 high.
    int y = 3;
    XMoveWindow(disp, box->title.win, int(width - box->title.width) / 2, y);
    y += int(box->title.height) + 1;
    for (const xtb_frame &f : box->lines) {
        XMoveWindow(disp, f.win, 3, y);
        y += int(f.height) + 1;
    }
    XMoveWindow(disp, box->button.win, int(width - box->button.width) / 2, y);
    y += int(box->button.height) + 3;
    unsigned height = unsigned(y);
    int sx = (DisplayWidth(disp, screen) - int(width)) / 2;
    int sy = (DisplayHeight(disp, screen) - int(height)) / 2;
    XMoveResizeWindow(disp, box->win, sx, sy, width, height);
    frame->win = box->win;
    frame->x_loc = sx;
    frame->y_loc = sy;
    frame->width = width;
    frame->height = height;
    // Registration lets xtb_lookup recognise the box's own events and stores the record for
    // del_err_box. The handler claims nothing itself.
    xtb_register(box->win, [](XEvent *, void *) { return int(XTB_NOTDEF); }, box);
    gryvane::err_box_shown = {box->win, box->button.win, int(box->lines.size())};
    return 1;
}

void del_err_box(Window window) {
    void *data = nullptr;
    // Unregistering hands the record back and fails for a window that is not registered, so a
    // second call for the same box returns here before touching freed memory.
    if (!xtb_unregister(window, &data)) return;
    ErrorBox *box = static_cast<ErrorBox *>(data);
    // The parts go before their parent, since XDestroyWindow would destroy the child windows along
    // with it.
    xtb_to_del(box->title.win);
    xtb_bt_del(box->button.win, nullptr);
    for (const xtb_frame &f : box->lines) xtb_to_del(f.win);
    XDestroyWindow(disp, box->win);
    delete box;
    gryvane::err_box_shown = {0, 0, 0};
}

// Blocks until the user presses Continue, unless the message goes to the sink or to stderr. Null
// is treated as an empty message.
void do_error(const char *message) {
    if (!message) message = "";
    if (gryvane::plot_error_sink) {
        gryvane::plot_error_sink(message);
        return;
    }
    if (!disp || !axisFont || !titleFont) {
        std::fputs(message, stderr);
        return;
    }
    xtb_init(disp, screen, normPixel, bgPixel, axisFont);
    xtb_frame frame{};
    make_err_box(message, "KUrvex Error", &frame);
    XRaiseWindow(disp, frame.win);
    XMapWindow(disp, frame.win);
    // Pushes the buffered requests to the server, so the box is on its way before the hook runs.
    XFlush(disp);
    if (gryvane::err_box_mapped) gryvane::err_box_mapped(gryvane::err_box_shown);
    gryvane::xtb_modal_loop();
    del_err_box(frame.win);
    XFlush(disp);
}

// ---- X protocol errors ----

namespace {

struct RequestName {
    int code;
    const char *name;
};

// #n turns the argument into text before it is expanded, so X_CreateWindow supplies both its
// number and its own name.
#define REQ(n) {n, #n}
const RequestName kRequests[] = {
    REQ(X_CreateWindow), REQ(X_ChangeWindowAttributes), REQ(X_GetWindowAttributes),
    REQ(X_DestroyWindow), REQ(X_DestroySubwindows), REQ(X_ChangeSaveSet), REQ(X_ReparentWindow),
    REQ(X_MapWindow), REQ(X_MapSubwindows), REQ(X_UnmapWindow), REQ(X_UnmapSubwindows),
    REQ(X_ConfigureWindow), REQ(X_CirculateWindow), REQ(X_GetGeometry), REQ(X_QueryTree),
    REQ(X_InternAtom), REQ(X_GetAtomName), REQ(X_ChangeProperty), REQ(X_DeleteProperty),
    REQ(X_GetProperty), REQ(X_ListProperties), REQ(X_SetSelectionOwner), REQ(X_GetSelectionOwner),
    REQ(X_ConvertSelection), REQ(X_SendEvent), REQ(X_GrabPointer), REQ(X_UngrabPointer),
    REQ(X_GrabButton), REQ(X_UngrabButton), REQ(X_ChangeActivePointerGrab), REQ(X_GrabKeyboard),
    REQ(X_UngrabKeyboard), REQ(X_GrabKey), REQ(X_UngrabKey), REQ(X_AllowEvents),
    REQ(X_GrabServer), REQ(X_UngrabServer), REQ(X_QueryPointer), REQ(X_GetMotionEvents),
    REQ(X_TranslateCoords), REQ(X_WarpPointer), REQ(X_SetInputFocus), REQ(X_GetInputFocus),
    REQ(X_QueryKeymap), REQ(X_OpenFont), REQ(X_CloseFont), REQ(X_QueryFont),
    REQ(X_QueryTextExtents), REQ(X_ListFonts), REQ(X_ListFontsWithInfo), REQ(X_SetFontPath),
    REQ(X_GetFontPath), REQ(X_CreatePixmap), REQ(X_FreePixmap), REQ(X_CreateGC), REQ(X_ChangeGC),
    REQ(X_CopyGC), REQ(X_SetDashes), REQ(X_SetClipRectangles), REQ(X_FreeGC), REQ(X_ClearArea),
    REQ(X_CopyArea), REQ(X_CopyPlane), REQ(X_PolyPoint), REQ(X_PolyLine), REQ(X_PolySegment),
    REQ(X_PolyRectangle), REQ(X_PolyArc), REQ(X_FillPoly), REQ(X_PolyFillRectangle),
    REQ(X_PolyFillArc), REQ(X_PutImage), REQ(X_GetImage), REQ(X_PolyText8), REQ(X_PolyText16),
    REQ(X_ImageText8), REQ(X_ImageText16), REQ(X_CreateColormap), REQ(X_FreeColormap),
    REQ(X_CopyColormapAndFree), REQ(X_InstallColormap), REQ(X_UninstallColormap),
    REQ(X_ListInstalledColormaps), REQ(X_AllocColor), REQ(X_AllocNamedColor),
    REQ(X_AllocColorCells), REQ(X_AllocColorPlanes), REQ(X_FreeColors), REQ(X_StoreColors),
    REQ(X_StoreNamedColor), REQ(X_QueryColors), REQ(X_LookupColor), REQ(X_CreateCursor),
    REQ(X_CreateGlyphCursor), REQ(X_FreeCursor), REQ(X_RecolorCursor), REQ(X_QueryBestSize),
    REQ(X_QueryExtension), REQ(X_ListExtensions), REQ(X_ChangeKeyboardMapping),
    REQ(X_GetKeyboardMapping), REQ(X_ChangeKeyboardControl), REQ(X_GetKeyboardControl),
    REQ(X_Bell), REQ(X_ChangePointerControl), REQ(X_GetPointerControl), REQ(X_SetScreenSaver),
    REQ(X_GetScreenSaver), REQ(X_ChangeHosts), REQ(X_ListHosts), REQ(X_SetAccessControl),
    REQ(X_SetCloseDownMode), REQ(X_KillClient), REQ(X_RotateProperties), REQ(X_ForceScreenSaver),
    REQ(X_SetPointerMapping), REQ(X_GetPointerMapping), REQ(X_SetModifierMapping),
    REQ(X_GetModifierMapping), REQ(X_NoOperation),
};
#undef REQ

// Result buffer of ux11_error, overwritten by each call.
char err_buf[1024];

}  // namespace

// Linear search of the core requests. Codes of server extensions lie above the table and give
// "Unknown Request".
const char *req_str(int code) {
    for (const RequestName &r : kRequests)
        if (r.code == code) return r.name;
    return "Unknown Request";
}

// The returned text lives in err_buf, so the caller must not free it and has to copy it to keep it
// past the next call. Text beyond the buffer is cut off.
char *ux11_error(XErrorEvent *event) {
    char text[257] = "";
    XGetErrorText(event->display, event->error_code, text, 256);
    std::snprintf(err_buf, sizeof err_buf, "%s: %s\n   (minor_code=%d, resourceid=0x%x)\n",
                  req_str(event->request_code), text, int(event->minor_code),
                  unsigned(event->resourceid));
    return err_buf;
}

// Takes pairs of mask bit and value, closed by a zero of type unsigned long. Passing CWBackPixel,
// 5UL, CWSaveUnder, True, 0UL sets two fields and returns 0x402, the mask for XCreateWindow. Each
// value must have the type read in its case, or the pairs after it are misread.
unsigned long ux11_fill_wattr(XSetWindowAttributes *a, ...) {
    va_list ap;
    va_start(ap, a);
    unsigned long mask = 0;
    while (unsigned long bit = va_arg(ap, unsigned long)) {
        switch (bit) {
        case CWBackPixmap: a->background_pixmap = va_arg(ap, Pixmap); break;
        case CWBackPixel: a->background_pixel = va_arg(ap, unsigned long); break;
        case CWBorderPixmap: a->border_pixmap = va_arg(ap, Pixmap); break;
        case CWBorderPixel: a->border_pixel = va_arg(ap, unsigned long); break;
        case CWBitGravity: a->bit_gravity = va_arg(ap, int); break;
        case CWWinGravity: a->win_gravity = va_arg(ap, int); break;
        case CWBackingStore: a->backing_store = va_arg(ap, int); break;
        case CWBackingPlanes: a->backing_planes = va_arg(ap, unsigned long); break;
        case CWBackingPixel: a->backing_pixel = va_arg(ap, unsigned long); break;
        case CWOverrideRedirect: a->override_redirect = va_arg(ap, int); break;
        case CWSaveUnder: a->save_under = va_arg(ap, int); break;
        case CWEventMask: a->event_mask = va_arg(ap, long); break;
        case CWDontPropagate: a->do_not_propagate_mask = va_arg(ap, long); break;
        case CWColormap: a->colormap = va_arg(ap, Colormap); break;
        case CWCursor: a->cursor = va_arg(ap, Cursor); break;
        default:
            // An unknown bit leaves the type of its value unknown, so the following arguments
            // cannot be located and the program stops.
            std::fprintf(stderr, "unknown field to ux11_fill_wattr: %lx\n", bit);
            std::abort();
        }
        mask |= bit;
    }
    va_end(ap);
    return mask;
}

// Copies text without its "$" characters: "a$b$" becomes "ab". The destination needs room for the
// full length plus a terminator. Writing never gets ahead of reading, so both pointers may be the
// same.
char *my_strcpy(char *destination, const char *text) {
    char *d = destination;
    for (const char *p = text; *p; ++p)
        if (*p != '$') *d++ = *p;
    *d = '\0';
    return destination;
}
