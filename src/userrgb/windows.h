// The user RGB windows and the composition dialog: their forms, the window routines and
// the dialog's view, shared by the files of this folder.
#pragma once

#include <X11/Intrinsic.h>

#include <cstdint>
#include <string>

// ---- the user RGB window form (one per slot)

// 50 widget references in creation order: 0 the main window, 1 drawingArea12.
struct UsersRgbImageForm {
    Widget widgets[50];
    int count;
};
extern UsersRgbImageForm *UxHDF_USERS_RGB_imageContext;
extern Widget HDF_USERS_RGB_image_shell;
Widget create_HDF_USERS_RGB_image();

// ---- the composition dialog form

// 71 widget references in creation order, from HDF_build_rgb to menu36.
struct BuildRgbForm {
    Widget widgets[71];
    int count;
};
extern BuildRgbForm *UxHDF_build_rgbContext;
Widget create_HDF_build_rgb();
// A named widget of the dialog; null while it was not created.
Widget build_rgb_widget(const char *name);

// ---- the windows

extern int32_t BLOCKRGBCREATE;
extern uint16_t ORIWIDTH, ORIHEIGHT;
int check_good_shell(int slot);
void set_URGBWIND(Widget widget);
void HDF_MODIS_USER_RGB_create();
void UserRGBSelectWindow(int slot);
void adjust_URGBmain_widget_size2();
void SET_imageRGB_title();
int CHECK_RGBPREV();
unsigned long &CHECK_IMAGEFULL_ZOOMRGB();
void CLEAR_FULLIMAGERGB(int slot);
void Exit_drawingCloseUSR(Widget widget);
void Destroy_drawingUSR(Widget widget);
void HDF_print_imageURGB(Widget widget);
void Values_drawingUSR(Widget widget);
void enhanceexpose();
void hdf_enhanexit();
void HDF_brgbdestroy();

// ---- the views

void Expose_drawingUSR(Widget widget);
void Resize_drawingUSR(Widget widget);
void Resize_USRRGB_full_loop(int width, int height, int border, int excluded);
void Zoom_drawingUSR(Widget widget);
void Unzoom_drawingUSR(Widget widget);

// ---- building for the window

void HDF_USR_RGB_build_image();
int build_and_draw_window();

// ---- the dialog

void hdf_URmultiselectSDS();
void hdf_usRGBSDSCancel();
void fill_scrolledList5();
void Zel_getoptlisthdfUR(Widget widget, XtPointer client, XtPointer call);
void hdf_URselectSDS(int channel);
void fill_panel_editors();
void hdf_enhdisp_stretch(int mode);
void hdf_enhansetdefaults();
void hdf_enhanselectmouse();
int set_SDS_selection();
extern int CBS;

// ---- the dialog's rubber band

// The box dragged in one of the three histogram areas: that area's X window, the corners
// ordered.
void get_box2(Window *window, float *left, float *top, float *right, float *bottom);
int ze_grab_cursorspec(Window *window, int *x, int *y);
void set_cursor_watchspec();
void set_cursor_normalspec();
int is_the_cursor_in_a_drawingspec(Window window);
void create_echoGCspec(GC *gc);
struct BoxEchoRect {
    int16_t x, y;
    uint16_t width, height;
};
extern BoxEchoRect BoxEcho;

namespace gryvane {
namespace userrgb {

// What the dialog's rules read and set, by widget name: the form's widgets, or a test's
// stand-in.
class DialogView {
  public:
    virtual ~DialogView() = default;
    virtual bool exists() = 0;
    virtual std::string text(const char *name) = 0;
    // Text fields take the text; labels take it as their label.
    virtual void set_text(const char *name, const char *text) = 0;
    virtual bool toggle(const char *name) = 0;
    virtual void set_toggle(const char *name, bool on) = 0;
    virtual void map(const char *name, bool shown) = 0;
    virtual void clear_list() = 0;
    virtual void add_list_line(const char *line) = 0;
    virtual void busy(const char *name, bool on) = 0;
};
// The view in use: a test's when one is set, else the dialog form's.
DialogView &dialog_view();
void set_dialog_view(DialogView *view);
// The dialog form's own view.
DialogView &form_dialog_view();

// Widget names of each channel's controls.
struct ChannelWidgets {
    const char *slice, *sliceLabel, *complement, *userMin, *userMax, *usedMin, *usedMax,
        *sdsLine, *setButton, *histogram;
};
extern const ChannelWidgets CHANNEL_WIDGETS[3];

// The title of a slot's window.
std::string user_rgb_title(int slot);
// The user range cut by a box from top to bottom on a histogram area of `pixels` rows.
void mouse_cut_range(int channel, float top, float bottom, int pixels);
// Width, height and layer dimensions of a data set of `rank` sizes against geolocation of
// W x H: the rules of a chooser pick.
void pick_dimensions(int rank, const int32_t *dims, int W, int H, int32_t *widthDim,
                     int32_t *heightDim, int32_t *layerDim);

}  // namespace userrgb
}  // namespace gryvane
