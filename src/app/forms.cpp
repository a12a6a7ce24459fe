// X connection globals and the window-slot table.
#include "app/forms.h"

Display *display = nullptr;
int screen = 0;
XtAppContext UxAppContext = nullptr;
Widget UxTopLevel = nullptr;
WindowSlot Drawing_window[WINDOW_SLOT_COUNT] = {};
