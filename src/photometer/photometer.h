// Services of the sun-photometer network browser subsystem that other subsystems call.
#pragma once

#include <cstdint>

#include "app/map_records.h"

typedef union _XEvent XEvent;

// Per-event check 9: the photometer site map.
void CheckMapArea(XEvent *event);
// Closes the photometer data connection and stops the user's data server.
void Qimo_exitquit();
// Start-up of the photometer browser's per-user directory and settings.
void set_QMIO_prog();
// Puts the built-in land mask into the machine's byte order (once).
void swap_LANDMAP();

// Opens the photometer browser for the date of the current image.
void create_QIMO_main_panel();
