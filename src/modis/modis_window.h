// The MODIS image window: its form, view state, pixmap cache and builders by content type.
#pragma once

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <string>

#include "modis/modis.h"

extern Widget HDF_MODIS_image_shell;
extern int BLOCKCREATE;

// The form: 72 widgets in creation order, slot 0 the main window, 1 drawingArea6, 2 label68,
// 3 text62, 4 menu12.
struct ModisImageForm {
    Widget widgets[72];
    int count;
};
extern ModisImageForm *UxHDF_MODIS_imageContext;
Widget create_HDF_MODIS_image();
// A named widget of the window's form; null while the window was not created.
Widget modis_form_widget(const char *name);

void HDF_MODIS_image_create();
namespace gryvane {
// Whether the open product has an RGB composite to show.
bool rgb_composite_available();
}  // namespace gryvane
// The windows of the thermal-anomaly, thermal-band, SWIR (ice and water) and vegetation
// composites.
void HDF_MODIS_thermal_create();
void HDF_MODIS_THERMAL_create();
void HDF_MODIS_ICEWATER_create();
void HDF_MODIS_NDVI_create();
void Destroy_drawingM(Widget widget);
void HDF_read_files_createM();
void adjust_main_widget_size();
int check_old_geometry();
void Resize_drawingM(Widget widget);
void Zoom_drawingM();
void Unzoom_drawingM();
int Unzoom_drawingM_image();
void REDRAW_MAIN_WINDOWS();
int CHECK_BIGPREV();
void CLEAR_FULLIMAGE();
// Colour table of the window; one-plane images are rebuilt with it.
void set_color_lutM(int table);
// Full-image reprojection state kept while the view is full; its restore drops a cached
// full image of another content type.
void MODIS_save_full_context();
void MODIS_restore_full_context();
// The pixel value window of the MODIS window.
void Values_drawingM();

// City marks and photometer sites.
struct CityEntry {
    float lat, lon;
    int32_t elevation;
    int32_t population;
    uint16_t place;   // 0-255 country, 256 + n state record n
    char *name;
};
extern CityEntry *CITIES;
extern int NBCITIES;
extern char *COUNTRIES[256];
struct UsaState {
    char code[3];
    char name[21];
};
extern UsaState USASTATES[60];
struct PhotometerSpot {
    double lat, lon;  // 8421: empty slot
    int row, col;     // 8421 until looked up in the swath
};
extern PhotometerSpot ADDSPOT[10];
extern int LASTSPOT;
int read_all_cities();
int get_next_human_index(int fd, int swap, uint8_t **chunk, int *count, int *position,
                         float *lat, float *lon, uint32_t *offset, uint16_t *length);
int compute_stepsize();
void insert_citiesshort(uint16_t *picture, int width, int height);
void insert_citiesRGB(uint8_t *red, uint8_t *green, uint8_t *blue, int width, int height);
void insert_cities_annot(int interleaved, uint8_t *planes, uint8_t *green, uint8_t *blue,
                         int width, int height);
int get_near_city(double lon, double lat);
void draw_MODIS_spot(int redraw, int keep, double lat, double lon);
namespace gryvane {
// Byte combined by exclusive or with every byte of the country and city names.
constexpr uint8_t CITY_NAME_KEY = 0x5a;
// Label of the nearest city for a click at lat, lon; empty without a named city.
std::string city_label(double lat, double lon);
// Empties the photometer-site table.
void clear_spots();
// Draws the photometer sites into a window of the shared output geometry, up to the first
// empty one; the last selected in magenta.
void draw_photometer_spots(unsigned long window);
}  // namespace gryvane

namespace gryvane {
// Builder of each content type 0 to 5; type 1 takes the one-plane argument. Tests may
// put their own in.
struct ModisBuilders {
    void (*types[6])();
    void (*onePlane)(int);
};
extern ModisBuilders MODIS_BUILDERS;
// Runs the builder of MAINWINDOWTYPE (nothing for -1); `onePlane` for type 1.
void run_modis_builder(int onePlane);
// The end of every build: the image becomes the pixmap of the current view (the previous
// one freed), the projection is recorded, the colour table loaded and the window exposed.
// The image is destroyed.
void modis_store_image(XImage *image);
// The creation path of the window for a content type (0 to 5), then its builder.
void open_modis_window(int contentType);
// Busy mark of the file-content window's MODIS display menu.
void modis_busy_menu(int on);
// Three W x H planes with the map overlays (and city marks) drawn in become the window's
// picture.
void show_modis_planes(uint8_t *red, uint8_t *green, uint8_t *blue, int W, int H,
                       bool cities);
// A build at the window's size: requested size, background 0, the granule's box as data box.
void prepare_window_build();
// Shown flag of the window's slot.
bool modis_window_shown();
// Rebuilds the shown window by its content type (a plane through its fast path); nothing
// when the window is hidden or shows nothing.
void rebuild_shown_modis_window();
// The window title for the open product, the projection in use and the data box.
std::string modis_image_title();
// The zoom box dragged in a window of W x H, cut to the window and asked again while
// thinner than 3 pixels; false when no box was given.
bool ask_zoom_box(Widget drawing, int W, int H, int *x0, int *y0, int *x1, int *y1);
// The output geometry of a zoom to a window box: the requested box, the in-use code then
// set to the edited one; false without projection, where only the raw pixel box is set.
bool zoom_geometry(int x0, int y0, int x1, int y1);
// The output geometry of the full image: the zoom and requested boxes cleared, the edited
// projection in use, the MODIS title and the geometry fields refreshed.
void unzoom_geometry();
// Zoom under automatic crop: the window box x0, y0 .. x1, y1 becomes the stored crop box.
void autocrop_zoom_box(int x0, int y0, int x1, int y1);
}  // namespace gryvane
