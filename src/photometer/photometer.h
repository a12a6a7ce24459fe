// Services of the sun-photometer network browser subsystem that other subsystems call.
#pragma once

#include <cstdint>

typedef union _XEvent XEvent;

// Per-event check 9: the photometer site map.
void CheckMapArea(XEvent *event);
// Closes the photometer data connection and stops the user's data server.
void Qimo_exitquit();
// Start-up of the photometer browser's per-user directory and settings.
void set_QMIO_prog();
// The built-in world land mask: one bit per cell, row 0 the southernmost, the most
// significant bit of each byte first once the words are in the machine's byte order.
struct LandMask {
    int32_t width;    // 2048
    int32_t height;   // 1024
    int32_t swapped;  // 1 once the bit words were put into the machine's byte order
    uint32_t bits[2048 * 1024 / 32];
};
extern LandMask LANDMAP;
// Puts the built-in land mask into the machine's byte order (once).
void swap_LANDMAP();

// Opens the photometer browser for the date of the current image.
void create_QIMO_main_panel();
