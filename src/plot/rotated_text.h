// Text at any angle and magnification with a plain X font: drawn into a bitmap,
// magnified, rotated and painted as a stipple. Display code only.
#pragma once

#include <X11/Xlib.h>

// Alignment of the text block on its point: 0 none (baseline of one line), 1-9 from
// top-left to bottom-right.
enum RotAlign { NONE = 0, TLEFT, TCENTRE, TRIGHT, MLEFT, MCENTRE, MRIGHT, BLEFT, BCENTRE, BRIGHT };

void XRotSetMagnification(float x, float y);
void XRotSetBoundingBoxPad(int pad);
int XRotDrawString(Display *dpy, XFontStruct *font, float angle, Drawable drawable, GC gc, int x,
                   int y, const char *text);
int XRotDrawImageString(Display *dpy, XFontStruct *font, float angle, Drawable drawable, GC gc,
                        int x, int y, const char *text);
int XRotDrawAlignedString(Display *dpy, XFontStruct *font, float angle, Drawable drawable, GC gc,
                          int x, int y, const char *text, int alignment, int background);
int XRotDrawAlignedImageString(Display *dpy, XFontStruct *font, float angle, Drawable drawable,
                               GC gc, int x, int y, const char *text, int alignment);
// 0 when drawn (or nothing to draw), 1 when memory failed or the bitmap would be too large.
int XRotPaintAlignedString(Display *dpy, XFontStruct *font, float angle, Drawable drawable, GC gc,
                           int x, int y, const char *text, int alignment, int background);
// The five corners (the fifth repeats the first) of the padded box of the text; null when
// the text is empty or memory failed. The caller frees the array.
XPoint *XRotTextExtents(Display *dpy, XFontStruct *font, float angle, int x, int y,
                        const char *text, int alignment);

namespace gryvane {
// Size of the last rotated bitmap made (tests look at it), 0 after the fast path.
struct RotLastBitmap {
    int width, height;
    int fastPath;
};
extern RotLastBitmap rot_last_bitmap;
}  // namespace gryvane
