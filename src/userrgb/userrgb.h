// Services of the user RGB composition subsystem that other subsystems call.
#pragma once

#include <cstdint>

#include "content/user_rgb_records.h"

// Start-up initialisation of the 10 user RGB composite slots.
void init_user_rgb_structures();
// Opens a user RGB window on the current slot's composite.
void User_build_RGB();

typedef struct _WidgetRec *Widget;

// View record of one user RGB window.
struct UserRgbView {
    unsigned long window;       // X window of the drawing, 0 when none
    uint16_t width, height;     // size of the slot's image
    unsigned long full_pixmap;  // image built with no zoom box, 0 when none
    unsigned long zoom_pixmap;  // image built inside the zoom box, 0 when none
};
extern UserRgbView RGBPREV[10];

// Resets a slot as its window goes: frees its pixmaps and texts; the histogram drawing
// size and bin count stay.
void clear_rgb_structures(int slot);
// Rebuilds every open user RGB window; resizes the first open one (not `excluded`, -1 none)
// whose size differs; unzooms them all.
void HDF_USR_RGB_build_imageLoop();
void Resize_USRRGB_loop(int width, int height, int border, int excluded);
void Unzoom_drawingUSR_loop();

// The current user RGB composite: with green and blue null one interleaved RGB image into
// *red; the last two arguments are the requested size (0: the export size). 1, or 0.
int build_USER_RGB_select(const char *fileName, unsigned char **red, unsigned char **green,
                          unsigned char **blue, int *width, int *height, int askedWidth,
                          int askedHeight);
// The current user RGB composite written to plane files, a mosaic, an HDF file or
// workspace planes; 1, or 0.
int build_USER_RGB_selectONFILE(const char *fileName, const char *baseName, int clearFile,
                                int bytePlanes, int plane, int x, int y, int hdfMode,
                                const char *label);

// ---- building a composite
// Parses a slice text into channel 0..2 of the current slot: 1 when it holds no comma (a
// plain slice number, left to the caller), 0 when read as an index list.
int user_slice_detection(int channel, const char *text);
// Output grid and index maps for a width x height slice of the current slot; non-zero ready.
int compute_projection_indexes(int width, int height, int wantedWidth, int wantedHeight,
                               int *widthOut, int *heightOut);
// The same for a mosaic update of a width x height slice: full area, update box, maps.
int compute_projection_indexesONFILE(int width, int height);
// Replace *data (count values of *type) by 32-bit floats: natural logarithm (0 where the
// value is not positive), or calibrated values of the given layer.
void convert_to_log(void **data, int32_t *type, long count);
void convert_calibration(void **data, int32_t *type, long count, int layer);
// -1 saves the content list's current line and the slice selection, 0 restores them,
// 1..3 point them at the red, green or blue channel of the current slot.
void save_restore_set_INDEX(int mode);
extern int32_t INDEX_SAVE[5];
// Counts the byte values of count bytes into 256 counts.
void compute_simple_histo(const unsigned char *bytes, long count, int32_t counts[256]);
// Draws one channel's histogram of the current slot into a new pixmap at *pixmap (the
// previous one freed), labelled with the user range, else the used one, else 0..255.
void draw_stretch_histo(Widget area, unsigned long *pixmap, double usedMin, double usedMax,
                        double userMin, double userMax, const int32_t *counts);
// 1 when the three channels' data-set lines still match the open file's content list.
int check_SDS_integrity();
// 0 when two content-list lines name the same data set (compared after the dimensions).
int CHECKSTR(const char *stored, const char *current);
