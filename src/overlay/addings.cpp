// Per-user overlay settings.
#include "overlay/overlay.h"

// Keeps the built-in settings.
void load_user_addings() {}
