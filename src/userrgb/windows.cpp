// The user RGB windows: opening a slot's window, finding the slot of a widget, the title,
// the cached images, close and destroy, print and pixel values, and the small routines
// that open, close and refresh the composition dialog for the current slot.
#include "userrgb/windows.h"

#include <Xm/Xm.h>

#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"
#include "app/journal.h"
#include "export/export.h"
#include "imageview/image_window.h"
#include "modis/modis.h"
#include "modis/modis_window.h"
#include "proj/proj.h"
#include "userrgb/userrgb.h"

// While this is 1, Resize_drawingUSR returns at once, so size changes during window creation start
// no rebuild.
int32_t BLOCKRGBCREATE = 0;
// Shell size of the window created last. Resize_drawingUSR ignores a shell within one pixel of it:
// for 600 x 500, a size of 601 x 499 counts as unchanged.
uint16_t ORIWIDTH = 0, ORIHEIGHT = 0;

namespace {

// The slots' windows lie in a row in Drawing_window; the caller must pass 0 to 9, as nothing is
// checked here.
WindowSlot &entry(int slot) { return Drawing_window[SLOT_USER_RGB_WINDOWS + slot]; }
WindowSlot &dialog() { return Drawing_window[SLOT_USER_RGB]; }
// An index out of range is set to 0 in URGBWIND itself, so later readers see the corrected value
// too.
int current() {
    if (URGBWIND < 0 || URGBWIND >= 10) URGBWIND = 0;
    return URGBWIND;
}

// Routines entered from a widget work on the widget's slot and leave the current one as
// they found it, on every path.
struct SlotScope {
    // Initialised before the constructor body runs, so it holds the slot from before set_URGBWIND
    // moves it.
    int32_t saved = URGBWIND;
    explicit SlotScope(Widget w) { set_URGBWIND(w); }
    ~SlotScope() { URGBWIND = saved; }
};

void draw_histograms() {
    namespace ur = gryvane::userrgb;
    UserRgbRecord &s = UserRGB[current()];
    for (int c = 0; c < 3; c++)
        draw_stretch_histo(build_rgb_widget(ur::CHANNEL_WIDGETS[c].histogram), &s.histo_pixmap[c],
                           s.used[c][0], s.used[c][1], s.user[c][0], s.user[c][1], s.histogram[c]);
}

}  // namespace

// A slot counts as composed once it has a window and a data set for all three channels. Loops over
// the slots use this to pass over the rest, and an index out of range gives 0.
int check_good_shell(int slot) {
    if (slot < 0 || slot >= 10) return 0;
    const UserRgbRecord &s = UserRGB[slot];
    return s.shell && s.sds_text[0] && s.sds_text[1] && s.sds_text[2] ? 1 : 0;
}

// Accepts a slot's shell or its drawing. A null or unknown widget leaves URGBWIND alone, so the
// caller then works on the slot that was current.
void set_URGBWIND(Widget widget) {
    if (!widget) return;
    for (int i = 0; i < 10; i++) {
        const UserRgbRecord &s = UserRGB[i];
        if (s.shell && (s.shell == widget || s.drawing == widget)) {
            URGBWIND = i;
            return;
        }
    }
}

// Shows the current slot's window, building it on first use only, then recomputes the shared
// output projection.
void HDF_MODIS_USER_RGB_create() {
    if (!display) return;
    const int n = current();
    BLOCKRGBCREATE = 1;
    WindowSlot &e = entry(n);
    // A window that was merely closed keeps its created mark and is shown again; a destroyed one
    // had its entry reset and is built anew.
    const bool existed = e.created && e.widget;
    if (!existed) e.widget = create_HDF_USERS_RGB_image();
    UxPopupInterface(e.widget, XtGrabNone);
    e.shown = 1;
    if (!existed) {
        Dimension w = 0, h = 0;
        XtVaGetValues(HDF_USERS_RGB_image_shell, XmNwidth, &w, XmNheight, &h, nullptr);
        ORIWIDTH = w, ORIHEIGHT = h;
        e.created = 1;
        // The create call leaves its context record current, and it must be read before another
        // window of this form is built.
        Widget drawing = UxHDF_USERS_RGB_imageContext->widgets[1];
        setwindowcolormap(2, HDF_USERS_RGB_image_shell, drawing);
        // XtWindow gives an X window only once the widget is realized, hence after the popup.
        RGBPREV[n].window = XtWindow(drawing);
        UserRGB[n].shell = HDF_USERS_RGB_image_shell;
        UserRGB[n].drawing = drawing;
        // A new window beside the composition dialog, which would hide its list.
        if (dialog().shown) gryvane::place_beside(e.widget, dialog().widget);
    }
    if (SCREEN.window == 0) SCREEN.window = RGBPREV[n].window;
    get_user_reprojection_geometry();
    clean_USERDEFAULTS();
    get_user_reprojection_geometry();
    MAINUSERWINDOW[0] = 1;
    SET_imageRGB_title();
    paramsTO = paramsTOBE;
    init_projection(paramsTO);
    // Released before the size adjustment, so that a resize made there can reach
    // Resize_drawingUSR.
    BLOCKRGBCREATE = 0;
    adjust_URGBmain_widget_size2();
}

// Records the drawing's real size in the view, then may take over the size of another composed
// window.
void adjust_URGBmain_widget_size2() {
    const int n = current();
    Widget d = UserRGB[n].drawing;
    if (!d) return;
    just_a_look();
    Dimension w = 0, h = 0;
    XtVaGetValues(d, XmNwidth, &w, XmNheight, &h, nullptr);
    RGBPREV[n].width = w, RGBPREV[n].height = h;
    for (int i = 0; i < 10; i++) {
        if (i == n || !check_good_shell(i)) continue;
        if (RGBPREV[i].width == RGBPREV[n].width || RGBPREV[i].height == RGBPREV[n].height)
            continue;
        RGBPREV[n].width = RGBPREV[i].width, RGBPREV[n].height = RGBPREV[i].height;
        XtVaSetValues(UserRGB[n].shell, XmNwidth, Dimension(RGBPREV[i].width), XmNheight,
                      Dimension(RGBPREV[i].height), XmNborderWidth, 0, nullptr);
        break;
    }
}

// Makes the slot current, opens its window and loads its settings into the dialog.
void UserRGBSelectWindow(int slot) {
    if (slot < 0 || slot >= 10) return;
    URGBWIND = slot;
    HDF_MODIS_USER_RGB_create();
    fill_panel_editors();
    // The red channel's text stands for the whole slot: without it there is no histogram to draw
    // and the data sets are asked for instead.
    if (!UserRGB[slot].sds_text[0]) {
        hdf_URmultiselectSDS();
        return;
    }
    draw_histograms();
    enhanceexpose();
}

void User_build_RGB() {
    gryvane::note_call("User_build_RGB");
    if (!display) return;
    // The image window must exist before the dialog, which is placed beside it on first opening.
    HDF_MODIS_USER_RGB_create();
    WindowSlot &d = dialog();
    const bool existed = d.created && d.widget;
    if (!existed) d.widget = create_HDF_build_rgb();
    if (d.shown) UxPopdownInterface(d.widget);
    UxPopupInterface(d.widget, XtGrabNone);
    d.shown = 1;
    if (!existed) {
        d.created = 1;
        setwindowcolormap(0, XtParent(d.widget), nullptr);
        Dimension w = 0, h = 0;
        if (Widget a = build_rgb_widget("drawingArea73"))
            XtVaGetValues(a, XmNwidth, &w, XmNheight, &h, nullptr);
        // The ten slots share one histogram area, so its size is stored in all of them.
        // clear_rgb_structures keeps it, which is why doing this once per dialog is enough.
        for (UserRgbRecord &r : UserRGB) r.histo_width = w, r.histo_height = h;
        // Unmapped but still managed: it stays hidden while keeping its place in the layout.
        if (Widget b = build_rgb_widget("bulletinBoard32")) XtSetMappedWhenManaged(b, False);
        // The toolkit stacks the first-made widget on top: the window menu, made after the
        // chooser, must lie just above it (and still below the panel's controls).
        Widget m = build_rgb_widget("menu36"), b = build_rgb_widget("bulletinBoard32");
        // Restacking needs real X windows, and XConfigureWindow accepts only a true sibling as
        // reference.
        if (m && b && XtIsRealized(m) && XtIsRealized(b)) {
            XWindowChanges above = {};
            above.sibling = XtWindow(b);
            above.stack_mode = Above;
            XConfigureWindow(XtDisplay(m), XtWindow(m), CWSibling | CWStackMode, &above);
        }
        if (Widget l = build_rgb_widget("scrolledList5"))
            XtVaSetValues(l, XmNdoubleClickInterval, 0, nullptr);
        gryvane::place_beside(entry(current()).widget, d.widget);
    }
    set_SDS_selection();
    fill_panel_editors();
}

std::string gryvane::userrgb::user_rgb_title(int slot) {
    if (slot < 0 || slot >= 10) return std::string();
    const UserRgbRecord &s = UserRGB[slot];
    char title[256];
    if (!s.sds_text[0]) {
        std::snprintf(title, sizeof title, "[%d]", slot + 1);
    } else {
        static const char letters[3] = {'R', 'G', 'B'};
        size_t at = 0;
        title[0] = 0;
        for (int c = 0; c < 3; c++) {
            const char *text = s.sds_text[c] ? s.sds_text[c] : "";
            // Skips the bracket and the character after it: "(200x100) Radiance" yields
            // "Radiance". The length test makes sure at least one character of name is left.
            const char *p = std::strchr(text, ')');
            // Without a name after the dimensions the text itself names the data set.
            const char *name = p && std::strlen(p) > 2 ? p + 2 : text;
            // Room for six characters and the terminator.
            char shortName[7];
            std::snprintf(shortName, sizeof shortName, "%s", name);
            const int l = s.list_line[c] + 1, n = slot + 1, k = s.slice[c] + 1;
            char part[128];
            // Without a layer dimension there is no slice to show, and only the red part carries
            // the slot number.
            if (s.layer_dim[c] == -1) {
                if (c == 0) std::snprintf(part, sizeof part, "[%d] R(%d %s)", n, l, shortName);
                else std::snprintf(part, sizeof part, " %c(%d %s)", letters[c], l, shortName);
            } else {
                std::snprintf(part, sizeof part, "[%d] %c(%d %s %d)", n, letters[c], l, shortName,
                              k);
            }
            // snprintf returns the length it wanted, which may exceed the room; the check below
            // stops before the remaining size could wrap around.
            at += size_t(std::snprintf(title + at, sizeof title - at, "%s", part));
            if (at >= sizeof title) break;
        }
    }
    for (char *q = title; *q; q++)
        if (*q == ' ') *q = '_';
    return title;
}

void SET_imageRGB_title() {
    const int n = current();
    if (!entry(n).created || !UserRGB[n].shell) return;
    const std::string t = gryvane::userrgb::user_rgb_title(n);
    XtVaSetValues(UserRGB[n].shell, XmNtitle, t.c_str(), nullptr);
}

// Returns the handle itself so that callers can replace it. Which one depends on the current slot
// and on CHECK_FULL, so fetch it again after either changes.
unsigned long &CHECK_IMAGEFULL_ZOOMRGB() {
    UserRgbView &v = RGBPREV[current()];
    return CHECK_FULL() ? v.full_pixmap : v.zoom_pixmap;
}

int CHECK_RGBPREV() { return CHECK_IMAGEFULL_ZOOMRGB() != 0 ? 1 : 0; }

// Drops only the unzoomed image. Unzoom_drawingUSR_loop takes a zero handle as the sign that a
// composed slot must be rebuilt.
void CLEAR_FULLIMAGERGB(int slot) {
    if (slot < 0 || slot >= 10) return;
    UserRgbView &v = RGBPREV[slot];
    if (v.full_pixmap && display) XFreePixmap(display, v.full_pixmap);
    v.full_pixmap = 0;
}

// Only hides the window: widgets, settings and pixmaps stay for the next opening.
void Exit_drawingCloseUSR(Widget widget) {
    SlotScope scope(widget);
    WindowSlot &e = entry(current());
    if (!e.shown) return;
    UxPopdownInterface(e.widget);
    e.shown = 0;
}

// Finds the slot by the widget kept in its Drawing_window entry, not by shell or drawing as
// set_URGBWIND does.
void Destroy_drawingUSR(Widget widget) {
    if (!widget) return;
    int n = -1;
    for (int i = 0; i < 10 && n < 0; i++)
        if (entry(i).widget == widget) n = i;
    if (n < 0) return;
    entry(n) = WindowSlot{nullptr, 0, 0};
    // Also clears the shell and drawing pointers, so check_good_shell turns the slot down from now
    // on.
    clear_rgb_structures(n);
    CLEAR_FULLIMAGERGB(n);
    // The pointer services must not take the gone window for a drawing.
    UserRgbView &v = RGBPREV[n];
    if (v.zoom_pixmap && display) XFreePixmap(display, v.zoom_pixmap);
    v.zoom_pixmap = 0;
    v.window = 0;
    // Hidden windows still count as created. Only when the last one is destroyed is the dialog
    // hidden and the current slot set back to 0.
    for (int i = 0; i < 10; i++)
        if (entry(i).created) return;
    hdf_enhanexit();
    MAINUSERWINDOW[0] = 0;
    URGBWIND = 0;
}

void HDF_print_imageURGB(Widget widget) {
    SlotScope scope(widget);
    // Keeps the printed slot's number after the scope has put URGBWIND back.
    FREEZEURGBWIND = current();
    HDF_print_image(2);
}

void Values_drawingUSR(Widget) { Values_drawingM(); }

// Repaints from the cached pixmaps without computing anything; a channel with no pixmap or no
// realized area is passed over.
void enhanceexpose() {
    namespace ur = gryvane::userrgb;
    if (!display) return;
    const UserRgbRecord &s = UserRGB[current()];
    for (int c = 0; c < 3; c++) {
        Widget a = build_rgb_widget(ur::CHANNEL_WIDGETS[c].histogram);
        if (!s.histo_pixmap[c] || !a || !XtWindow(a)) continue;
        XCopyArea(display, s.histo_pixmap[c], XtWindow(a), DefaultGC(display, screen), 0, 0,
                  unsigned(s.histo_width), unsigned(s.histo_height), 0, 0);
    }
}

// The dialog is hidden but stays created, so User_build_RGB shows the same one again.
void hdf_enhanexit() {
    WindowSlot &d = dialog();
    if (!d.shown) return;
    UxPopdownInterface(d.widget);
    d.shown = 0;
}

void HDF_brgbdestroy() {
    // With this at 0, User_build_RGB ignores the old widget pointer and builds a new dialog.
    dialog().created = 0;
    dialog().shown = 0;
}
