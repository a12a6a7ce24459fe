// The site map of the photometer browser: the land picture, the sites, the area box and the
// granule outline, the pointer pick and the two box drags.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

struct SiteMapState {
    int32_t shown;
    uint16_t width;
    uint16_t height;
    float lon_min, lon_max, lat_min, lat_max;
    float lon_span, lat_span;
    XImage *image;
    double x_scale, y_scale;
};
namespace photometer {
extern SiteMapState DRAWING;
extern GC echoGC;
// The map state at start: hidden, the whole earth, no picture.
void reset_site_map();
// The picture of a view for a drawing area of w x h: graphic colour codes, row 0 at the
// top; sets the picture size and scales in `state`.
std::vector<uint8_t> site_picture(SiteMapState &state, int w, int h);
// Pixel column of a longitude and row offset Y of a latitude in the current view.
int map_x(float lon);
int map_y(float lat);
float map_lon(int x);
float map_lat(int y);
// The site table entry within reach of a map position, or -1.
int pick_site(int x, int y);
}  // namespace photometer

void QIMO_MapAction();
void QIMO_MapAction2(int state);
void Resize_drawing1();
void Qimo_area_zoom();
void Qimo_area_unzoom();
void draw_photometers();
void fill_point(XPoint *points, int16_t x, int16_t y);
void draw_area();
void ze_set_photometer(Window window, int click);
void ze_get_box_QIMO(Window window, int *x1, int *y1, int *x2, int *y2);
int ze_get_box_QIMO2(Window window, int *x1, int *y1, int *x2, int *y2, int check);
void init_cursorsQIMO();
void just_a_lookQIMO();
void just_a_look_oneQIMO();
