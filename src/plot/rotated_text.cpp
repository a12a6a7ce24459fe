// Rotated and magnified text on X: the text is drawn into a one-bit bitmap, magnified,
// rotated pixel by pixel into a second bitmap, and painted through it as a stipple.
// Unrotated, unmagnified text is drawn with plain X text calls.
#include "plot/rotated_text.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace gryvane {
// Draws text at any angle and scale on an X drawable and computes its outline. The drawing entry
// points lead to XRotPaintAlignedString, which normalises the angle and hands plain text to
// XRotDrawHorizontalString. Other text becomes a RotatedTextItem whose bitmap is placed so that
// the rotated hot spot lands on the requested point. Magnification lives in the shared style, so
// it has to be set before drawing or measuring and stays in force for later calls. rot_last_bitmap
// records the size of the latest rotated bitmap, or 0, 0, 1 after plain text.
RotLastBitmap rot_last_bitmap = {0, 0, 0};
}

namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr int kXLimit = 32767;  // largest side of a pixmap

// Shared by the calls that follow until changed. The defaults leave text unmagnified and the
// outline unpadded.
struct RotStyle {
    float magnifyX = 1.0f, magnifyY = 1.0f;
    int bbxPad = 0;
} style;

// A rendered text with the properties that identify it. It owns the bitmap and the two malloc'ed
// strings, so it has to go through XRotFreeTextItem and not a bare delete.
struct RotatedTextItem {
    Pixmap bitmap;
    char *text;
    char *font_name;
    Font id;
    float angle;
    int align;
    float magnifyX, magnifyY;
    int max_width, height;    // unrotated, unmagnified
    int cols_out, rows_out;   // rotated
    int nl;
    std::vector<float> corners_x, corners_y;  // four per line, magnified, about the centre
    long size;
    int cached;
    RotatedTextItem *next;
};

RotatedTextItem *first_text_item = nullptr;
long cache_size = 0;
constexpr long kCacheLimit = 0;

// Alignments are numbered from 1 in rows of three: 5 gives (5 - 1) % 3 = 1, the centre column.
// NONE counts as left.
int column_of(int align) { return align == NONE ? 0 : (align - 1) % 3; }

}  // namespace

// The copy comes from malloc and the caller releases it with free. Null in gives null out.
char *my_strdup(const char *text) {
    if (!text) return nullptr;
    size_t n = std::strlen(text);
    char *copy = static_cast<char *>(std::malloc(n + 1));
    if (copy) std::memcpy(copy, text, n + 1);
    return copy;
}

// Splits a copy of the text at any separator; a null text continues the previous one.
char *my_strtok(const char *text, const char *separators) {
    static std::vector<char> copy;
    static size_t pos = 0;
    if (text) {
        copy.assign(text, text + std::strlen(text) + 1);
        pos = 0;
    }
    if (pos >= copy.size()) return nullptr;
    size_t start = pos;
    while (copy[pos] != '\0' && !std::strchr(separators, copy[pos])) ++pos;
    if (copy[pos] == '\0') {
        pos = copy.size();
    } else {
        copy[pos] = '\0';
        ++pos;
    }
    return &copy[start];
}

// Returns at least one line, and a trailing newline adds an empty last one. With NONE the text
// stays whole, newlines included.
static std::vector<std::string> split_lines(const char *text, int align) {
    std::vector<std::string> lines;
    if (align == NONE) {
        lines.emplace_back(text);
        return lines;
    }
    const char *p = text;
    while (true) {
        const char *q = std::strchr(p, '\n');
        if (!q) {
            lines.emplace_back(p);
            break;
        }
        lines.emplace_back(p, size_t(q - p));
        p = q + 1;
    }
    return lines;
}

// Makes a cleared one-bit image, so callers only need to set the ones. The image takes over data,
// and XDestroyImage releases both.
XImage *MakeXImage(Display *dpy, int width, int height) {
    // Rounds up to whole bytes: 8 pixels take 1 byte, 9 take 2.
    int bpl = (width - 1) / 8 + 1;
    char *data = static_cast<char *>(std::calloc(size_t(bpl) * size_t(height), 1));
    if (!data) return nullptr;
    XImage *image = XCreateImage(dpy, DefaultVisual(dpy, DefaultScreen(dpy)), 1, XYBitmap, 0, data,
                                 unsigned(width), unsigned(height), 8, 0);
    if (!image) {
        std::free(data);
        return nullptr;
    }
    // A fixed bit order keeps the layout independent of the display's own order.
    image->byte_order = image->bitmap_bit_order = MSBFirst;
    return image;
}

// Factors of zero or below leave the old value of that axis in place, so the divisions in
// XRotMagnifyImage never meet a zero.
void XRotSetMagnification(float x, float y) {
    if (x > 0.0f) style.magnifyX = x;
    if (y > 0.0f) style.magnifyY = y;
}

// The pad widens only the outline from XRotTextExtents, not the painted text. Negative values are
// ignored.
void XRotSetBoundingBoxPad(int pad) {
    if (pad >= 0) style.bbxPad = pad;
}

static void XRotDrawHorizontalString(Display *dpy, XFontStruct *font, Drawable drawable, GC gc,
                                     int x, int y, const char *text, int align, int bg) {
    // Works on a private GC so that setting the font does not alter the caller's.
    GC my_gc = XCreateGC(dpy, drawable, 0, nullptr);
    XCopyGC(dpy, gc, GCFunction | GCPlaneMask | GCForeground | GCBackground | GCFillStyle, my_gc);
    XSetFont(dpy, my_gc, font->fid);
    std::vector<std::string> lines = split_lines(text, align);
    int h1 = font->ascent + font->descent;
    int n = int(lines.size());
    // yp is the baseline of the first line. With ascent 10, descent 2 and three lines, top
    // alignment gives y + 10, middle y - 8 and bottom y - 26, which puts the descent of the last
    // line at y. NONE takes y itself as the baseline.
    int yp = y;
    if (align >= TLEFT && align <= TRIGHT) yp = y + font->ascent;
    else if (align >= MLEFT && align <= MRIGHT) yp = y + font->ascent - n * h1 / 2;
    else if (align >= BLEFT) yp = y + font->ascent - n * h1;
    for (const std::string &line : lines) {
        int w = XTextWidth(font, line.c_str(), int(line.size()));
        int xp = x;
        int col = column_of(align);
        if (align != NONE && col == 1) xp = x - w / 2;
        else if (align != NONE && col == 2) xp = x - w;
        // XDrawImageString also fills the box behind the characters with the background colour.
        if (bg) XDrawImageString(dpy, drawable, my_gc, xp, yp, line.c_str(), int(line.size()));
        else XDrawString(dpy, drawable, my_gc, xp, yp, line.c_str(), int(line.size()));
        yp += h1;
    }
    XFreeGC(dpy, my_gc);
    gryvane::rot_last_bitmap = {0, 0, 1};
}

// Bilinear magnification of a one-bit image by the style's factors; the input is destroyed.
static XImage *XRotMagnifyImage(Display *dpy, XImage *in) {
    int w = in->width, h = in->height;
    // Truncation can reach 0 for small factors, and an image needs at least one pixel each way.
    int nw = int(float(w) * style.magnifyX), nh = int(float(h) * style.magnifyY);
    if (nw < 1) nw = 1;
    if (nh < 1) nh = 1;
    if (nw > kXLimit || nh > kXLimit) {
        XDestroyImage(in);
        return nullptr;
    }
    XImage *out = MakeXImage(dpy, nw, nh);
    if (!out) {
        XDestroyImage(in);
        return nullptr;
    }
    // Coordinates beyond the border repeat the edge pixel, since the interpolation reads one
    // column and one row further on.
    auto bit = [&](int i, int j) {
        i = i < 0 ? 0 : (i >= w ? w - 1 : i);
        j = j < 0 ? 0 : (j >= h ? h - 1 : j);
        return XGetPixel(in, i, j) ? 1.0f : 0.0f;
    };
    for (int j = 0; j < nh; ++j) {
        float y = float(j) / style.magnifyY;
        int j0 = int(y);
        float t = y - float(j0);
        for (int i = 0; i < nw; ++i) {
            float x = float(i) / style.magnifyX;
            int i0 = int(x);
            float u = x - float(i0);
            // Weights the four source pixels around (x, y). At factor 2, output column 3 lies at x
            // = 1.5, halfway between columns 1 and 2: on an exact source row, one set pixel gives
            // 0.5 and stays clear, two give 1 and are set.
            float z = (1 - t) * (1 - u) * bit(i0, j0) + t * (1 - u) * bit(i0, j0 + 1) +
                      t * u * bit(i0 + 1, j0 + 1) + (1 - t) * u * bit(i0 + 1, j0);
            if (z > 0.5f) XPutPixel(out, i, j, 1);
        }
    }
    XDestroyImage(in);
    return out;
}

// Also accepts half-built items from the error paths of XRotCreateTextItem, where the bitmap is
// still 0.
static void XRotFreeTextItem(Display *dpy, RotatedTextItem *item) {
    if (!item) return;
    if (item->bitmap) XFreePixmap(dpy, item->bitmap);
    std::free(item->text);
    std::free(item->font_name);
    delete item;
}

// Gives the name from the font's FONT property, or null without one. The name is copied so that
// callers can use free, as Xlib's own string needs XFree.
static char *font_name_of(Display *dpy, XFontStruct *font) {
    unsigned long value = 0;
    if (!XGetFontProperty(font, XA_FONT, &value)) return nullptr;
    char *name = XGetAtomName(dpy, Atom(value));
    char *copy = my_strdup(name);
    if (name) XFree(name);
    return copy;
}

// Renders the text upright on a temporary pixmap, fetches it as an image, magnifies and rotates it
// on the client side, and sends the result back as a one-bit pixmap. Each failure checked here
// releases what was built so far and returns null.
static RotatedTextItem *XRotCreateTextItem(Display *dpy, XFontStruct *font, float angle,
                                           const char *text, int align) {
    // The empty braces zero the plain members, so bitmap, cached and next start as 0.
    RotatedTextItem *item = new RotatedTextItem{};
    item->text = my_strdup(text);
    item->font_name = font_name_of(dpy, font);
    item->id = font->fid;
    item->angle = angle;
    item->align = align;
    item->magnifyX = style.magnifyX;
    item->magnifyY = style.magnifyY;
    std::vector<std::string> lines = split_lines(text, align);
    item->nl = int(lines.size());
    int h1 = font->ascent + font->descent;
    std::vector<int> widths;
    int W = 0;
    for (const std::string &line : lines) {
        int dir, asc, desc;
        XCharStruct overall{};
        XTextExtents(font, line.c_str(), int(line.size()), &dir, &asc, &desc, &overall);
        // The right edge of the ink, measured from the origin, serves as the line's width. The
        // widest line sets the width of the canvas.
        widths.push_back(overall.rbearing);
        if (overall.rbearing > W) W = overall.rbearing;
    }
    int H = item->nl * h1;
    // X refuses pixmaps with a zero side.
    if (W < 1) W = 1;
    if (H < 1) H = 1;
    item->max_width = W;
    item->height = H;
    if (W > kXLimit || H > kXLimit) {
        XRotFreeTextItem(dpy, item);
        return nullptr;
    }
    Window root = DefaultRootWindow(dpy);
    Pixmap canvas = XCreatePixmap(dpy, root, unsigned(W), unsigned(H), 1);
    GC fgc = XCreateGC(dpy, canvas, 0, nullptr);
    // A new pixmap has undefined contents, so it is filled with 0 before the text is drawn in 1.
    XSetForeground(dpy, fgc, 0);
    XFillRectangle(dpy, canvas, fgc, 0, 0, unsigned(W), unsigned(H));
    XSetForeground(dpy, fgc, 1);
    XSetBackground(dpy, fgc, 0);
    XSetFont(dpy, fgc, font->fid);
    int col = column_of(align);
    for (int i = 0; i < item->nl; ++i) {
        int xo = col == 0 ? 0 : (col == 1 ? (W - widths[i]) / 2 : W - widths[i]);
        XDrawString(dpy, canvas, fgc, xo, font->ascent + i * h1, lines[i].c_str(),
                    int(lines[i].size()));
        // Each line gets its own box, later used to paint the background. In a canvas 100 wide, a
        // centred line of 60 starts at 20 and spans -30 to 30 about the centre.
        float l = float(xo) - float(W) / 2, r = float(xo + widths[i]) - float(W) / 2;
        float t = float(i * h1) - float(H) / 2, b = float((i + 1) * h1) - float(H) / 2;
        float xs[4] = {l, l, r, r}, ys[4] = {t, b, b, t};
        for (int k = 0; k < 4; ++k) {
            item->corners_x.push_back(xs[k] * style.magnifyX);
            item->corners_y.push_back(ys[k] * style.magnifyY);
        }
    }
    XFreeGC(dpy, fgc);
    // The image is a copy on the client side, so the canvas can go right away.
    XImage *in = XGetImage(dpy, canvas, 0, 0, unsigned(W), unsigned(H), 1, XYPixmap);
    XFreePixmap(dpy, canvas);
    if (!in) {
        XRotFreeTextItem(dpy, item);
        return nullptr;
    }
    if (style.magnifyX != 1.0f || style.magnifyY != 1.0f) {
        in = XRotMagnifyImage(dpy, in);
        if (!in) {
            XRotFreeTextItem(dpy, item);
            return nullptr;
        }
    }
    int w = in->width, h = in->height;
    double s = std::sin(double(angle)), c = std::cos(double(angle));
    // The bounding box of the rotated rectangle plus a margin. For 100 by 20 pixels at a quarter
    // turn this gives 22 columns and 102 rows after truncation.
    double cols = std::fabs(h * s) + std::fabs(w * c) + 0.99999 + 2;
    double rows = std::fabs(h * c) + std::fabs(w * s) + 0.99999 + 2;
    if (cols > kXLimit || rows > kXLimit) {
        XDestroyImage(in);
        XRotFreeTextItem(dpy, item);
        return nullptr;
    }
    int cw = int(cols), rh = int(rows);
    // Odd sides put the centre of rotation on a pixel, so 22 by 102 becomes 23 by 103.
    if (cw % 2 == 0) ++cw;
    if (rh % 2 == 0) ++rh;
    item->cols_out = cw;
    item->rows_out = rh;
    XImage *out = MakeXImage(dpy, cw, rh);
    if (!out) {
        XDestroyImage(in);
        XRotFreeTextItem(dpy, item);
        return nullptr;
    }
    // Each output pixel looks back into the unrotated bitmap; rows from the bottom up.
    double cx = (cw - 1) / 2.0, cy = (rh - 1) / 2.0;
    for (int j = rh - 1; j >= 0; --j) {
        double v = j - cy;
        for (int i = 0; i < cw; ++i) {
            double u = i - cx;
            // Applies the inverse of rotate to the offset from the centre. Going from output to
            // source leaves no holes, which turning the source pixels forward would.
            double px = w / 2.0 + u * c - v * s, py = h / 2.0 + u * s + v * c;
            // floor sends -0.3 to -1, which the range test rejects. A plain cast would give 0 and
            // smear the edge pixels.
            int ix = int(std::floor(px)), iy = int(std::floor(py));
            if (ix >= 0 && ix < w && iy >= 0 && iy < h && XGetPixel(in, ix, iy))
                XPutPixel(out, i, j, 1);
        }
    }
    XDestroyImage(in);
    item->bitmap = XCreatePixmap(dpy, root, unsigned(cw), unsigned(rh), 1);
    GC bgc = XCreateGC(dpy, item->bitmap, 0, nullptr);
    // XPutImage draws the ones of an XYBitmap in the foreground and the zeros in the background,
    // so these must be 1 and 0 to copy the bits unchanged.
    XSetForeground(dpy, bgc, 1);
    XSetBackground(dpy, bgc, 0);
    XPutImage(dpy, item->bitmap, bgc, out, 0, 0, 0, 0, unsigned(cw), unsigned(rh));
    XFreeGC(dpy, bgc);
    XDestroyImage(out);
    // Bytes in whole-byte rows: 23 by 103 pixels count as 3 * 103 = 309.
    item->size = long((cw - 1) / 8 + 1) * rh;
    gryvane::rot_last_bitmap = {cw, rh, 0};
    return item;
}

static void XRotAddToLinkedList(Display *dpy, RotatedTextItem *item) {
    // The limit is 0 and a finished item measures at least one byte, so items are turned away
    // here, keep cached at 0 and are freed by the painter after use.
    if (item->size > kCacheLimit) return;
    // New items are appended at the end, so taking from the head drops the oldest first.
    while (first_text_item && cache_size + item->size > kCacheLimit) {
        RotatedTextItem *old = first_text_item;
        first_text_item = old->next;
        cache_size -= old->size;
        XRotFreeTextItem(dpy, old);
    }
    item->cached = 1;
    item->next = nullptr;
    if (!first_text_item) {
        first_text_item = item;
    } else {
        RotatedTextItem *last = first_text_item;
        while (last->next) last = last->next;
        last->next = item;
    }
    cache_size += item->size;
}

// Looks for an item with the same text, angle, magnification and font, otherwise renders one. The
// caller must check cached: an item in the list belongs to the list, any other has to be freed by
// the caller. Null means that rendering failed.
static RotatedTextItem *XRotRetrieveFromCache(Display *dpy, XFontStruct *font, float angle,
                                              const char *text, int align) {
    char *name = font_name_of(dpy, font);
    for (RotatedTextItem *i = first_text_item; i; i = i->next) {
        // Fonts are compared by name where both have one, and by id only where neither has.
        bool sameFont = name && i->font_name ? std::strcmp(name, i->font_name) == 0
                                             : (!name && !i->font_name && i->id == font->fid);
        if (std::strcmp(text, i->text) == 0 && std::fabs(angle - i->angle) < 1e-5f &&
            i->magnifyX == style.magnifyX && i->magnifyY == style.magnifyY && sameFont &&
            (i->nl == 1 || column_of(align) == column_of(i->align))) {
            std::free(name);
            return i;
        }
    }
    std::free(name);
    RotatedTextItem *item = XRotCreateTextItem(dpy, font, angle, text, align);
    if (item) XRotAddToLinkedList(dpy, item);
    return item;
}

namespace {

// The hot spot relative to the text's centre, screen axes (y downwards), magnified.
void hot_spot(const RotatedTextItem &item, XFontStruct *font, int align, float *hx, float *hy) {
    float W = float(item.max_width) * style.magnifyX, H = float(item.height) * style.magnifyY;
    int col = column_of(align);
    *hx = align == NONE || col == 0 ? -W / 2 : (col == 1 ? 0.0f : W / 2);
    // Without alignment the hot spot is the left end of the baseline. Ascent 10 and height 12 put
    // it 10 - 6 = 4 below the centre, before magnification.
    if (align == NONE) *hy = (float(font->ascent) - float(item.height) / 2) * style.magnifyY;
    else if (align <= TRIGHT) *hy = -H / 2;
    else if (align <= MRIGHT) *hy = 0.0f;
    else *hy = H / 2;
}

// Counter-clockwise on the screen.
void rotate(float a, float x, float y, float *rx, float *ry) {
    float c = std::cos(a), s = std::sin(a);
    *rx = x * c + y * s;
    *ry = -x * s + y * c;
}

// Brings the angle into 0 to below a full turn, so a full turn becomes 0 and can take the plain
// path. Infinite values have to be refused first, as the loops below would not end.
bool normalise_angle(float *angle) {
    if (!std::isfinite(*angle)) return false;
    while (*angle < 0) *angle += kTwoPi;
    while (*angle >= kTwoPi) *angle -= kTwoPi;
    return true;
}

}  // namespace

// Returns 1 only when the rotated bitmap could not be made. Empty text, null arguments and a
// non-finite angle draw nothing and return 0.
int XRotPaintAlignedString(Display *dpy, XFontStruct *font, float angle, Drawable drawable, GC gc,
                           int x, int y, const char *text, int align, int bg) {
    if (!text || !*text || !dpy || !font) return 0;
    if (!normalise_angle(&angle)) return 0;
    if (angle == 0.0f && style.magnifyX == 1.0f && style.magnifyY == 1.0f) {
        XRotDrawHorizontalString(dpy, font, drawable, gc, x, y, text, align, bg);
        return 0;
    }
    RotatedTextItem *item = XRotRetrieveFromCache(dpy, font, angle, text, align);
    if (!item) return 1;
    GC my_gc = XCreateGC(dpy, drawable, 0, nullptr);
    XCopyGC(dpy, gc, GCFunction | GCPlaneMask | GCForeground | GCBackground, my_gc);
    float hx, hy, rhx, rhy;
    hot_spot(*item, font, align, &hx, &hy);
    rotate(angle, hx, hy, &rhx, &rhy);
    // Finds the centre that brings the rotated hot spot to (x, y). A top left hot spot of (-50,
    // -10) turns at a quarter turn into (-10, 50), so the centre lies at (x + 10, y - 50).
    float centreX = float(x) - rhx, centreY = float(y) - rhy;
    if (bg) {
        // With FillOpaqueStippled the zeros of the stipple are painted in the background colour,
        // so a single 0 pixel fills the boxes with it and the foreground can stay set for the
        // text.
        Pixmap empty = XCreatePixmap(dpy, drawable, 1, 1, 1);
        GC zgc = XCreateGC(dpy, empty, 0, nullptr);
        XSetForeground(dpy, zgc, 0);
        XFillRectangle(dpy, empty, zgc, 0, 0, 1, 1);
        XFreeGC(dpy, zgc);
        XSetStipple(dpy, my_gc, empty);
        XSetFillStyle(dpy, my_gc, FillOpaqueStippled);
        // One polygon per line, so short lines do not get a background as wide as the longest one.
        // It has to precede the text, which it would otherwise cover.
        for (int l = 0; l < item->nl; ++l) {
            XPoint pts[4];
            for (int k = 0; k < 4; ++k) {
                float rx, ry;
                rotate(angle, item->corners_x[size_t(4 * l + k)], item->corners_y[size_t(4 * l + k)],
                       &rx, &ry);
                pts[k].x = short(centreX + rx);
                pts[k].y = short(centreY + ry);
            }
            XFillPolygon(dpy, drawable, my_gc, pts, 4, Complex, CoordModeOrigin);
        }
        XFreePixmap(dpy, empty);
    }
    int xp = int(centreX - float(item->cols_out) / 2);
    int yp = int(centreY - float(item->rows_out) / 2);
    // The ones of the bitmap are painted in the foreground and the zeros leave the drawable as it
    // is.
    XSetFillStyle(dpy, my_gc, FillStippled);
    XSetStipple(dpy, my_gc, item->bitmap);
    // The stipple repeats from this origin, so it has to coincide with the rectangle's corner or
    // the text would appear shifted and wrapped.
    XSetTSOrigin(dpy, my_gc, xp, yp);
    XFillRectangle(dpy, drawable, my_gc, xp, yp, unsigned(item->cols_out), unsigned(item->rows_out));
    XFreeGC(dpy, my_gc);
    if (!item->cached) XRotFreeTextItem(dpy, item);
    return 0;
}

// (x, y) is the left end of the baseline, and newlines do not split the text.
int XRotDrawString(Display *dpy, XFontStruct *font, float angle, Drawable d, GC gc, int x, int y,
                   const char *text) {
    return XRotPaintAlignedString(dpy, font, angle, d, gc, x, y, text, NONE, 0);
}

// Same placement as XRotDrawString, with the background painted behind the text.
int XRotDrawImageString(Display *dpy, XFontStruct *font, float angle, Drawable d, GC gc, int x,
                        int y, const char *text) {
    return XRotPaintAlignedString(dpy, font, angle, d, gc, x, y, text, NONE, 1);
}

int XRotDrawAlignedString(Display *dpy, XFontStruct *font, float angle, Drawable d, GC gc, int x,
                          int y, const char *text, int align, int bg) {
    return XRotPaintAlignedString(dpy, font, angle, d, gc, x, y, text, align, bg);
}

// Splits the text at newlines unless align is NONE, and always paints the background.
int XRotDrawAlignedImageString(Display *dpy, XFontStruct *font, float angle, Drawable d, GC gc,
                               int x, int y, const char *text, int align) {
    return XRotPaintAlignedString(dpy, font, angle, d, gc, x, y, text, align, 1);
}

// Returns the outline of the text as painted at (x, y), as five malloc'ed points that the caller
// frees. Null means no text, no font, a non-finite angle or no memory.
XPoint *XRotTextExtents(Display *dpy, XFontStruct *font, float angle, int x, int y,
                        const char *text, int align) {
    if (!text || !*text || !font) return nullptr;
    (void)dpy;
    if (!normalise_angle(&angle)) return nullptr;
    // A temporary item that carries only the sizes hot_spot reads, so nothing is rendered.
    RotatedTextItem item{};
    std::vector<std::string> lines = split_lines(text, align);
    item.nl = int(lines.size());
    for (const std::string &line : lines) {
        int dir, asc, desc;
        XCharStruct overall{};
        XTextExtents(font, line.c_str(), int(line.size()), &dir, &asc, &desc, &overall);
        if (overall.rbearing > item.max_width) item.max_width = overall.rbearing;
    }
    item.height = item.nl * (font->ascent + font->descent);
    float hx, hy, rhx, rhy;
    hot_spot(item, font, align, &hx, &hy);
    rotate(angle, hx, hy, &rhx, &rhy);
    // The pad is added after magnification and on both sides of the centre: a width of 100 at
    // factor 2 with pad 3 gives 103 each way. The hot spot is taken without the pad, so the text
    // keeps its place inside the outline.
    float W = float(item.max_width) * style.magnifyX / 2 + float(style.bbxPad);
    float H = float(item.height) * style.magnifyY / 2 + float(style.bbxPad);
    float xs[4] = {-W, -W, W, W}, ys[4] = {-H, H, H, -H};
    XPoint *pts = static_cast<XPoint *>(std::malloc(5 * sizeof(XPoint)));
    if (!pts) return nullptr;
    for (int k = 0; k < 4; ++k) {
        float rx, ry;
        rotate(angle, xs[k], ys[k], &rx, &ry);
        pts[k].x = short(float(x) - rhx + rx);
        pts[k].y = short(float(y) - rhy + ry);
    }
    // Repeating the first corner closes the outline, so it can be drawn as a line sequence.
    pts[4] = pts[0];
    return pts;
}
