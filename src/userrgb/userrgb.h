// Services of the user RGB composition subsystem that other subsystems call.
#pragma once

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
