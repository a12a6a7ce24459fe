// View records of the ten user RGB windows.
#include "userrgb/userrgb.h"

UserRgbView RGBPREV[10] = {};

// Stand-ins: no user RGB window is built, so there is nothing to rebuild, resize or unzoom.
void HDF_USR_RGB_build_imageLoop() {}
void Resize_USRRGB_loop(int, int, int, int) {}
void Unzoom_drawingUSR_loop() {}
