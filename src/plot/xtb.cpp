// The small toolkit of the plot error box and hardcopy dialog on plain X windows.
#include "plot/xtb.h"

#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Draws and runs buttons, button rows, labels, text inputs and plain blocks, each on its own X
// window. xtb_init must come first, since the creators use its display, pixels and font. Creators
// other than the block's allocate a state record and register it with a handler under the window;
// xtb_dispatch finds that pair from an event's window and runs the handler, which redraws or calls
// the user's callback. Deleters undo this. Separately, a tree of frames is measured and placed,
// after which xtb_mv_frames moves the windows to the results.
Display *t_disp = nullptr;
int t_scrn = 0;
unsigned long norm_pix = 0, back_pix = 1;
XFontStruct *norm_font = nullptr;
GC t_gc = nullptr;
XContext h_context = 0;

// What h_context stores for a window. The registry owns this pair but not data, which the deleter
// of each widget kind frees.
struct Registered {
    XtbHandler handler;
    void *data;
};

// One context serves every widget, so callers must set colours and font through here before each
// drawing. Line width is not reset here; code that changes it has to put it back.
GC set_gc(Window w, unsigned long fg, unsigned long bg, Font font) {
    if (!t_gc) t_gc = XCreateGC(t_disp, w, 0, nullptr);
    XGCValues v;
    v.foreground = fg;
    v.background = bg;
    v.font = font;
    XChangeGC(t_disp, t_gc, GCForeground | GCBackground | GCFont, &v);
    return t_gc;
}

int text_width(XFontStruct *f, const std::string &s) { return f ? XTextWidth(f, s.c_str(), int(s.size())) : 0; }

Window simple_window(Window parent, unsigned w, unsigned h, unsigned border, long events) {
    // X rejects windows of zero width or height, hence the minimum of 1. The window starts
    // unmapped at 0,0 and is positioned later.
    Window win = XCreateSimpleWindow(t_disp, parent, 0, 0, std::max(w, 1u), std::max(h, 1u), border,
                                     norm_pix, back_pix);
    XSelectInput(t_disp, win, events);
    return win;
}

// ---- Buttons ----
struct ButtonInfo {
    XtbButtonCallback func;
    std::string text;
    // Nonzero while the button is set; it is then drawn with foreground and background swapped.
    int flag;
    void *val;
    // Height and right end of the line shown under the label while the pointer is inside.
    int line_y, line_w;
};

void bt_draw(Window w, ButtonInfo *b) {
    unsigned long fg = b->flag ? back_pix : norm_pix, bg = b->flag ? norm_pix : back_pix;
    // The window background is changed too, so that the clear fills the whole button with the new
    // colour, not just the area behind the text.
    XSetWindowBackground(t_disp, w, bg);
    XClearWindow(t_disp, w);
    GC gc = set_gc(w, fg, bg, norm_font->fid);
    XDrawString(t_disp, w, gc, 3, norm_font->ascent + 2, b->text.c_str(), int(b->text.size()));
}

void bt_line(Window w, ButtonInfo *b, unsigned long pixel) {
    GC gc = set_gc(w, pixel, back_pix, norm_font->fid);
    XDrawLine(t_disp, w, gc, 1, b->line_y, b->line_w, b->line_y);
}

int bt_h(XEvent *ev, void *data) {
    Window w = ev->xany.window;
    ButtonInfo *b = static_cast<ButtonInfo *>(data);
    switch (ev->type) {
    case Expose:
        // Expose events come in runs, with count telling how many follow; drawing on the last one
        // avoids repeated redraws.
        if (ev->xexpose.count <= 0) bt_draw(w, b);
        return XTB_HANDLED;
    // Entering draws the line in the text colour and leaving draws it in the background colour,
    // which erases it. For a set button the two colours are swapped.
    case EnterNotify: bt_line(w, b, b->flag ? back_pix : norm_pix); return XTB_HANDLED;
    case LeaveNotify: bt_line(w, b, b->flag ? norm_pix : back_pix); return XTB_HANDLED;
    case ButtonPress: return XTB_HANDLED;
    // The button fires on release. Nothing reads b after the callback returns, so the callback may
    // delete the button.
    case ButtonRelease: return b->func ? b->func(w, b->val, b->val) : XTB_HANDLED;
    default: return XTB_NOTDEF;
    }
}

// ---- Button rows ----
struct RowInfo {
    Window main;
    // Index of the set button, or negative while none is set.
    int which;
    std::vector<Window> buttons;
    XtbRowCallback func;
    void *val;
};

// Callback of each button in a row; data is the RowInfo stored as the button's value. It keeps at
// most one button set.
int br_press(Window w, void *data, void *) {
    RowInfo *r = static_cast<RowInfo *>(data);
    int index = -1;
    for (size_t k = 0; k < r->buttons.size(); ++k)
        if (r->buttons[k] == w) index = int(k);
    if (index < 0) return XTB_HANDLED;
    int previous = r->which;
    // The null value matters: xtb_bt_set then leaves the button's value alone, which must go on
    // pointing at the row.
    if (previous >= 0) xtb_bt_set(r->buttons[size_t(previous)], 0, nullptr);
    xtb_bt_set(w, 1, nullptr);
    r->which = index;
    // Called last, when which and both buttons are up to date, so the callback may query the row
    // or delete it. Pressing the button already set also calls it, with previous equal to index.
    return r->func ? r->func(r->main, previous, index, r->val) : XTB_HANDLED;
}

// ---- Labels ----
struct LabelInfo {
    std::string text;
    XFontStruct *font;
};

int to_h(XEvent *ev, void *data) {
    LabelInfo *l = static_cast<LabelInfo *>(data);
    if (ev->type != Expose) return XTB_NOTDEF;
    Window w = ev->xany.window;
    GC gc = set_gc(w, norm_pix, back_pix, l->font->fid);
    // The image form of the call paints the background behind the letters as well, so no clear is
    // needed.
    XDrawImageString(t_disp, w, gc, 1, l->font->ascent + 1, l->text.c_str(), int(l->text.size()));
    return XTB_HANDLED;
}

// ---- Text inputs ----
struct InputInfo {
    XtbKeyCallback func;
    // Capacity including the terminating null: a maximum of 5 allows 4 characters.
    int maxlen;
    std::string text;
    int line_y, line_w;
    // Set by focus events; makes the caret thicker.
    int focus;
    void *val;
};

void ti_draw(Window w, InputInfo *t) {
    XClearWindow(t_disp, w);
    GC gc = set_gc(w, norm_pix, back_pix, norm_font->fid);
    XDrawString(t_disp, w, gc, 2, norm_font->ascent + 2, t->text.c_str(), int(t->text.size()));
    // The caret stands right after the last character, since editing happens only at the end of
    // the text.
    int x = 2 + text_width(norm_font, t->text);
    XSetLineAttributes(t_disp, gc, unsigned(t->focus ? 2 : 1), LineSolid, CapButt, JoinMiter);
    XDrawLine(t_disp, w, gc, x, 2, x, norm_font->ascent + norm_font->descent + 2);
    // Restores the thin line in the shared context; otherwise the next button or input would draw
    // its underline with the caret's width.
    XSetLineAttributes(t_disp, gc, 0, LineSolid, CapButt, JoinMiter);
}

// The names are in the order of the X detail codes, 0 to 7, so the code is used as the index.
const char *detail_name(int detail) {
    static const char *const names[] = {"NotifyAncestor", "NotifyVirtual", "NotifyInferior",
                                        "NotifyNonlinear", "NotifyNonlinearVirtual",
                                        "NotifyPointer", "NotifyPointerRoot", "NotifyDetailNone"};
    return detail >= 0 && detail < 8 ? names[detail] : "?";
}

const char *mode_name(int mode) {
    return mode == NotifyGrab ? "NotifyGrab" : (mode == NotifyUngrab ? "NotifyUngrab" : "NotifyNormal");
}

int ti_h(XEvent *ev, void *data) {
    Window w = ev->xany.window;
    InputInfo *t = static_cast<InputInfo *>(data);
    switch (ev->type) {
    case Expose: ti_draw(w, t); return XTB_HANDLED;
    case KeyPress: {
        char buf[8];
        KeySym ks;
        // Keys that give no characters, such as the arrows, return 0 and never reach the callback.
        int n = XLookupString(&ev->xkey, buf, sizeof buf, &ks, nullptr);
        int result = XTB_HANDLED;
        for (int k = 0; k < n; ++k) {
            // The callback gets a writable copy, so changes to it do not reach the input; it edits
            // through xtb_ti_ins, xtb_ti_dch or xtb_ti_set. The copy is made anew for each
            // character because the previous call may have edited the text.
            std::vector<char> copy(t->text.begin(), t->text.end());
            copy.push_back('\0');
            if (t->func) result = t->func(w, (unsigned char)buf[k], copy.data(), t->val);
        }
        return result;
    }
    // A click asks for the keyboard; the resulting FocusIn event, not this line, updates the
    // caret.
    case ButtonPress: XSetInputFocus(t_disp, w, RevertToParent, CurrentTime); return XTB_HANDLED;
    case FocusIn:
    case FocusOut:
        std::printf("%s %s, detail = %s\n", ev->type == FocusIn ? "FocusIn" : "FocusOut",
                    mode_name(ev->xfocus.mode), detail_name(ev->xfocus.detail));
        // Must be set before the redraw, which picks the caret width from it.
        t->focus = ev->type == FocusIn;
        ti_draw(w, t);
        return XTB_HANDLED;
    case EnterNotify:
    case LeaveNotify: {
        GC gc = set_gc(w, ev->type == EnterNotify ? norm_pix : back_pix, back_pix, norm_font->fid);
        XDrawLine(t_disp, w, gc, 1, t->line_y, t->line_w, t->line_y);
        return XTB_HANDLED;
    }
    default: return XTB_NOTDEF;
    }
}

}  // namespace

// Keeps the pointers as given, so display and font must stay valid as long as any widget is in
// use.
void xtb_init(Display *display, int screen, unsigned long foreground, unsigned long background,
              XFontStruct *font) {
    t_disp = display;
    t_scrn = screen;
    norm_pix = foreground;
    back_pix = background;
    norm_font = font;
}

void xtb_register(Window window, XtbHandler handler, void *data) {
    if (!t_disp) return;
    if (h_context == 0) h_context = XUniqueContext();
    Registered *r = new Registered{handler, data};
    XPointer old = nullptr;
    // Registering a window again frees the old pair but not its data, which stays with whoever
    // allocated it.
    if (XFindContext(t_disp, window, h_context, &old) == 0) delete reinterpret_cast<Registered *>(old);
    XSaveContext(t_disp, window, h_context, reinterpret_cast<XPointer>(r));
}

// Returns the state untyped. The get and set functions cast it to their own kind, so a window must
// only be passed to functions of the kind that created it.
void *xtb_lookup(Window window) {
    XPointer found = nullptr;
    if (!t_disp || h_context == 0 || XFindContext(t_disp, window, h_context, &found) != 0) return nullptr;
    return reinterpret_cast<Registered *>(found)->data;
}

int xtb_dispatch(XEvent *event) {
    XPointer found = nullptr;
    // A window that was never registered gives XTB_NOTDEF, so the caller can handle the event
    // itself.
    if (!t_disp || h_context == 0 || XFindContext(t_disp, event->xany.window, h_context, &found) != 0)
        return XTB_NOTDEF;
    Registered *r = reinterpret_cast<Registered *>(found);
    // The pair is not used once the handler returns, so a handler may unregister its own window.
    return r->handler(event, r->data);
}

// Hands data back to the caller, who must free it. Returns 0 if the window is not registered,
// which makes a second delete of the same widget harmless.
int xtb_unregister(Window window, void **data) {
    XPointer found = nullptr;
    if (!t_disp || h_context == 0 || XFindContext(t_disp, window, h_context, &found) != 0) return 0;
    Registered *r = reinterpret_cast<Registered *>(found);
    if (data) *data = r->data;
    XDeleteContext(t_disp, window, h_context);
    delete r;
    return 1;
}

void xtb_bt_new(Window parent, const char *label, XtbButtonCallback callback, void *value,
                xtb_frame *frame) {
    ButtonInfo *b = new ButtonInfo{callback, label ? label : "", 0, value, 0, 0};
    // Three pixels on each side of the label: a label 40 wide gives a button 46 wide, with its
    // line running from 1 to 44.
    int w = text_width(norm_font, b->text) + 6;
    int h = norm_font->ascent + norm_font->descent + 5;
    b->line_y = norm_font->ascent + 3;
    b->line_w = w - 2;
    frame->win = simple_window(parent, unsigned(w), unsigned(h), 1,
                               ExposureMask | ButtonPressMask | ButtonReleaseMask | EnterWindowMask |
                                   LeaveWindowMask);
    frame->x_loc = frame->y_loc = 0;
    frame->width = unsigned(w);
    frame->height = unsigned(h);
    xtb_register(frame->win, bt_h, b);
    XMapWindow(t_disp, frame->win);
}

// Returns 0 both for a button that is not set and for an unknown window; in the second case *value
// is not written.
int xtb_bt_get(Window window, void **value) {
    ButtonInfo *b = static_cast<ButtonInfo *>(xtb_lookup(window));
    if (!b) return 0;
    if (value) *value = b->val;
    return b->flag;
}

// Redraws at once without calling the callback. A null value keeps the stored one, so it cannot be
// used to clear it.
int xtb_bt_set(Window window, int set, void *value) {
    ButtonInfo *b = static_cast<ButtonInfo *>(xtb_lookup(window));
    if (!b) return 0;
    b->flag = set != 0;
    if (value) b->val = value;
    bt_draw(window, b);
    return b->flag;
}

void xtb_bt_del(Window window, void **value) {
    void *data = nullptr;
    if (!xtb_unregister(window, &data)) return;
    ButtonInfo *b = static_cast<ButtonInfo *>(data);
    if (value) *value = b->val;
    delete b;
    XDestroyWindow(t_disp, window);
}

void xtb_br_new(Window parent, int count, const char **labels, int initial, XtbRowCallback callback,
                void *value, xtb_frame *frame) {
    RowInfo *r = new RowInfo{0, initial, {}, callback, value};
    // Created at size 1 by 1, because the real size is known only after the buttons have been made
    // and measured.
    frame->win = simple_window(parent, 1, 1, 0, 0);
    XSetWindowBackground(t_disp, frame->win, back_pix);
    r->main = frame->win;
    int x = 0, h = 0;
    for (int k = 0; k < count; ++k) {
        xtb_frame b{};
        xtb_bt_new(frame->win, labels[k], br_press, r, &b);
        XMoveWindow(t_disp, b.win, x, 0);
        if (k == initial) xtb_bt_set(b.win, 1, nullptr);
        r->buttons.push_back(b.win);
        // Advances by the button width, its two border pixels and a gap of 2. Widths 20 and 30 put
        // the buttons at 0 and 24 and leave x at 58; taking off the last gap below gives a row of
        // 56.
        x += int(b.width) + 2 + 2;
        h = std::max(h, int(b.height) + 2);
    }
    frame->x_loc = frame->y_loc = 0;
    frame->width = unsigned(std::max(x - 2, 1));
    frame->height = unsigned(std::max(h, 1));
    XResizeWindow(t_disp, frame->win, frame->width, frame->height);
    // The row selects no events; this handler is there only so that xtb_br_get and xtb_br_del can
    // find the RowInfo from the window.
    xtb_register(frame->win, [](XEvent *, void *) { return int(XTB_NOTDEF); }, r);
    XMapWindow(t_disp, frame->win);
}

int xtb_br_get(Window window) {
    RowInfo *r = static_cast<RowInfo *>(xtb_lookup(window));
    return r ? r->which : -1;
}

void xtb_br_del(Window window) {
    void *data = nullptr;
    if (!xtb_unregister(window, &data)) return;
    RowInfo *r = static_cast<RowInfo *>(data);
    // The buttons go first: destroying the row window would destroy them too, and their own
    // deletes would then name windows that no longer exist.
    for (Window b : r->buttons) xtb_bt_del(b, nullptr);
    delete r;
    XDestroyWindow(t_disp, window);
}

void xtb_to_new(Window parent, const char *text, XFontStruct *font, xtb_frame *frame) {
    LabelInfo *l = new LabelInfo{text ? text : "", font ? font : norm_font};
    frame->width = unsigned(text_width(l->font, l->text) + 2);
    frame->height = unsigned(l->font->ascent + l->font->descent + 2);
    frame->x_loc = frame->y_loc = 0;
    frame->win = simple_window(parent, frame->width, frame->height, 0, ExposureMask);
    xtb_register(frame->win, to_h, l);
    XMapWindow(t_disp, frame->win);
}

void xtb_to_del(Window window) {
    void *data = nullptr;
    if (!xtb_unregister(window, &data)) return;
    delete static_cast<LabelInfo *>(data);
    XDestroyWindow(t_disp, window);
}

void xtb_ti_new(Window parent, const char *text, int maximum, XtbKeyCallback callback, void *value,
                xtb_frame *frame) {
    frame->win = 0;
    // Refused sizes leave the frame's window at 0, which the caller has to check.
    if (maximum >= 1024) return;
    InputInfo *t = new InputInfo{callback, maximum, text ? text : "", 0, 0, 0, value};
    // Text that is too long is cut to leave room for the null: with a maximum of 5, "abcdefg"
    // becomes "abcd".
    if (int(t->text.size()) > maximum - 1 && maximum > 0) t->text.resize(size_t(maximum - 1));
    // The width of "8" stands for every character, so in a proportional font wide letters can fill
    // the box before the maximum is reached.
    int w = text_width(norm_font, "8") * maximum + 4;
    int h = norm_font->ascent + norm_font->descent + 4;
    t->line_y = h - 1;
    t->line_w = w - 1;
    frame->width = unsigned(std::max(w, 1));
    frame->height = unsigned(h);
    frame->x_loc = frame->y_loc = 0;
    frame->win = simple_window(parent, frame->width, frame->height, 2,
                               ExposureMask | KeyPressMask | ButtonPressMask | FocusChangeMask |
                                   EnterWindowMask | LeaveWindowMask);
    xtb_register(frame->win, ti_h, t);
    XMapWindow(t_disp, frame->win);
}

void xtb_ti_get(Window window, char *text, void **value) {
    InputInfo *t = static_cast<InputInfo *>(xtb_lookup(window));
    if (!t) return;
    // The caller's buffer must hold the maximum given at creation.
    if (text) std::snprintf(text, size_t(t->maxlen > 0 ? t->maxlen : 1), "%s", t->text.c_str());
    if (value) *value = t->val;
}

int xtb_ti_set(Window window, const char *text, void *value) {
    InputInfo *t = static_cast<InputInfo *>(xtb_lookup(window));
    if (!t) return 0;
    std::string s = text ? text : "";
    // Text that does not fit is refused whole, not cut, and the stored value is then left
    // unchanged too.
    if (int(s.size()) > t->maxlen - 1) return 0;
    t->text = s;
    if (value) t->val = value;
    ti_draw(window, t);
    return 1;
}

// Appends at the end and returns 0 when full; it does not filter, so control characters are for
// the key callback to handle.
int xtb_ti_ins(Window window, int ch) {
    InputInfo *t = static_cast<InputInfo *>(xtb_lookup(window));
    if (!t || int(t->text.size()) >= t->maxlen - 1) return 0;
    t->text += char(ch);
    ti_draw(window, t);
    return 1;
}

// Removes the last character, or returns 0 if there is none.
int xtb_ti_dch(Window window) {
    InputInfo *t = static_cast<InputInfo *>(xtb_lookup(window));
    if (!t || t->text.empty()) return 0;
    t->text.pop_back();
    ti_draw(window, t);
    return 1;
}

void xtb_ti_del(Window window, void **value) {
    void *data = nullptr;
    if (!xtb_unregister(window, &data)) return;
    InputInfo *t = static_cast<InputInfo *>(data);
    if (value) *value = t->val;
    delete t;
    XDestroyWindow(t_disp, window);
}

void xtb_bk_new(Window parent, unsigned width, unsigned height, xtb_frame *frame) {
    // A filled rectangle in the foreground colour. It has no state and no handler, so its delete
    // just destroys the window.
    frame->win = XCreateSimpleWindow(t_disp, parent, 0, 0, std::max(width, 1u), std::max(height, 1u), 0,
                                     norm_pix, norm_pix);
    frame->x_loc = frame->y_loc = 0;
    frame->width = width;
    frame->height = height;
    XMapWindow(t_disp, frame->win);
}

void xtb_bk_del(Window window) { XDestroyWindow(t_disp, window); }

// ---- Frame layout ----

struct xtb_fmt {
    bool leaf;
    xtb_frame *frame;     // leaf
    bool horizontal;      // branch
    int just, padding, spacing;
    std::vector<xtb_fmt *> children;
    int x, y;
    unsigned width, height;
};

xtb_fmt *xtb_w(xtb_frame *frame) {
    xtb_fmt *f = new xtb_fmt{};
    f->leaf = true;
    f->frame = frame;
    return f;
}

static xtb_fmt *branch(bool horizontal, int just, int padding, int spacing, va_list ap) {
    xtb_fmt *f = new xtb_fmt{};
    f->horizontal = horizontal;
    f->just = just;
    f->padding = padding;
    f->spacing = spacing;
    // The list ends at the first null, so callers must close it with a null pointer; a null child
    // would cut off those after it. Exactly 50 children are accepted, and one more aborts.
    while (xtb_fmt *c = va_arg(ap, xtb_fmt *)) {
        if (f->children.size() >= 50) {
            std::fputs("too many children in xtb layout\n", stderr);
            std::abort();
        }
        f->children.push_back(c);
    }
    return f;
}

xtb_fmt *xtb_hort(int just, int padding, int spacing, ...) {
    va_list ap;
    va_start(ap, spacing);
    xtb_fmt *f = branch(true, just, padding, spacing, ap);
    va_end(ap);
    return f;
}

xtb_fmt *xtb_vert(int just, int padding, int spacing, ...) {
    va_list ap;
    va_start(ap, spacing);
    xtb_fmt *f = branch(false, just, padding, spacing, ap);
    va_end(ap);
    return f;
}

// Works from the leaves up. Sizes add along the stacking direction and the largest counts across
// it: children 30x10 and 40x20 in a row with spacing 5 and padding 2 give 79 wide and 24 high.
static void measure(xtb_fmt *f) {
    if (f->leaf) {
        f->width = f->frame->width;
        f->height = f->frame->height;
        return;
    }
    unsigned along = 0, across = 0;
    for (xtb_fmt *c : f->children) {
        measure(c);
        along += f->horizontal ? c->width : c->height;
        across = std::max(across, f->horizontal ? c->height : c->width);
    }
    if (!f->children.empty()) along += unsigned(f->spacing) * unsigned(f->children.size() - 1);
    along += 2u * unsigned(f->padding);
    across += 2u * unsigned(f->padding);
    f->width = f->horizontal ? along : across;
    f->height = f->horizontal ? across : along;
}

// Works from the root down and needs the sizes from measure. In that 79x24 row the children start
// at x 2 and 37; when centred, the first has 10 of 20 pixels to spare and is placed 7 from the
// top.
static void place(xtb_fmt *f, int x, int y) {
    f->x = x;
    f->y = y;
    if (f->leaf) {
        f->frame->x_loc = x;
        f->frame->y_loc = y;
        return;
    }
    int at = f->horizontal ? x + f->padding : y + f->padding;
    for (xtb_fmt *c : f->children) {
        // Never smaller than the child, because measure took the largest child and added the
        // padding, so the subtractions below cannot wrap.
        unsigned room = (f->horizontal ? f->height : f->width) - 2u * unsigned(f->padding);
        unsigned size = f->horizontal ? c->height : c->width;
        int offset = f->padding;
        if (f->just == XTB_CENTER) offset += int(room - size) / 2;
        else if (f->just == XTB_RIGHT || f->just == XTB_BOTTOM) offset += int(room - size);
        if (f->horizontal) place(c, at, y + offset);
        else place(c, x + offset, at);
        at += int(f->horizontal ? c->width : c->height) + f->spacing;
    }
}

xtb_fmt *xtb_fmt_do(xtb_fmt *tree, unsigned *width, unsigned *height) {
    if (!tree) return nullptr;
    measure(tree);
    // The root is placed at 0,0, so frame positions are relative to the window that holds them.
    place(tree, 0, 0);
    *width = tree->width;
    *height = tree->height;
    return tree;
}

// Frees the nodes but not the frames, which belong to the caller. A node must appear only once in
// the tree, or it would be freed twice.
void xtb_fmt_free(xtb_fmt *tree) {
    if (!tree) return;
    for (xtb_fmt *c : tree->children) xtb_fmt_free(c);
    delete tree;
}

// Call after xtb_fmt_do, which only records positions in the frames and moves no window.
void xtb_mv_frames(int count, xtb_frame frames[]) {
    for (int k = 0; k < count; ++k) XMoveWindow(t_disp, frames[k].win, frames[k].x_loc, frames[k].y_loc);
}
