// Services of the user RGB composition subsystem that other subsystems call.
#pragma once

#include <cstdint>

// Start-up initialisation of the 10 user RGB composite slots.
void init_user_rgb_structures();

// View record of one user RGB window.
struct UserRgbView {
    unsigned long window;      // X window of the drawing, 0 when none
    int width, height;
    unsigned long full_pixmap;
    unsigned long zoom_pixmap;
};
extern UserRgbView RGBPREV[10];

// One user RGB composite slot; the fields read so far.
struct UserRgbRecord {
    int32_t linear;
    int32_t list_line[3];  // content-list line of each channel's data set
};
extern UserRgbRecord UserRGB[10];
extern int32_t URGBWIND;  // current slot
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
