// Window slots of the photometer browser and its label setter (X side).
#pragma once

#include "app/forms.h"

// Slot 0 the browser window, 1 the site-list window, 2 the message dialog.
extern WindowSlot W_zelmarstate[3];

// Replaces a label's text; nothing in the browser's no-display mode.
void zel_set_label(Widget label, const char *text);
