// X resources of the plotting engine: connection, visual, fonts, cursors and the
// context that holds each window's layout record. Display code only.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>

extern Display *disp;
extern Visual *vis;
extern Colormap cmap;
extern Pixmap dotMap;
extern Cursor zoomCursor;
extern Cursor theCursor;
extern XContext win_context;
extern XFontStruct *axisFont, *titleFont, *symbFont, *symbBFont;
extern char my_normal_font[128], my_bold_font[128], my_symb_font[128], my_symb_bold_font[128];

int find_best_font(char *pattern, int large, XFontStruct **font);
int XErrHandler(Display *display, XErrorEvent *event);
