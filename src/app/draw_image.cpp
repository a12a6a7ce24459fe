// Index pictures and RGB planes into X images for the PseudoColor, TrueColor and
// monochrome paths; the wait for the end of a resize; the pointer query.
#include <X11/StringDefs.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/display.h"
#include "app/forms.h"
#include "app/quantize.h"

// Turns an index picture or three RGB planes into the pixels of an X image. LoadDirectImage picks
// the path by visual: colour cells for PseudoColor, packed words for TrueColor, dithered grey for
// monochrome. Each path takes a zeroed buffer from prepare_image, which keeps the image in the
// caller's pointer for reuse, and reads the shared WINDOW_STACK_COLOR and RGB tables, which must
// be set up first. TransformImageTo8b goes the other way, from image pixels to indexes.
// CHECK_RESIZE holds IS_CHECK_RESIZE at 1 while it polls the pointer until the mouse buttons are
// up.
int IS_CHECK_RESIZE = 0;

namespace {

// Code of a 16-bit index value above 255: its graphic colour, black beyond 15.
inline int graphic_code(unsigned v) {
    // Only the low byte counts: 259 gives code 3, while 300 gives 44, which is past the 16 graphic
    // colours and becomes 0.
    unsigned code = v % 256;
    return code <= 15 ? int(code) : 0;
}

int bytes_per_pixel(const XImage *img) { return (img->bits_per_pixel + 7) / 8; }

// Creates or refits the image with a fresh zeroed buffer of the given size.
XImage *prepare_image(XImage **image, Visual *visual, int depth, int width, int height, bool mono) {
    if (!*image) {
        *image = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(width),
                              unsigned(height), BitmapPad(display), 0);
        if (!*image) return nullptr;
    } else {
        // The old buffer is released with free, so the data of an image passed in again must come
        // from the malloc family, as the calloc below does.
        std::free((*image)->data);
        (*image)->data = nullptr;
    }
    XImage *img = *image;
    // Colour rows are budgeted four pixels wider than the picture: 5 pixels of 4 bytes reserve 36
    // bytes a row. The maximum below covers images whose padded row is longer still.
    size_t bytes = mono ? size_t(img->bytes_per_line) * size_t(height)
                        : size_t(height) * size_t(width + 4) * size_t(bytes_per_pixel(img));
    bytes = std::max(bytes, size_t(img->bytes_per_line) * size_t(height));
    // The zero fill matters: dithering expects cleared bits, and a path that returns early on an
    // unknown type leaves an all-zero picture.
    img->data = static_cast<char *>(std::calloc(bytes ? bytes : 1, 1));
    return img;
}

// Each element's cell: kinds 0-2 through the pixel map and graphic colours.
void cells_of_index_picture(const uint8_t *red, int width, int height, int type, const int *pixelMap,
                            std::vector<uint8_t> &cells) {
    const size_t n = size_t(width) * size_t(height);
    cells.assign(n, 0);
    if (type == 0) {  // LoopPS0toPSWL
        // Codes above 15 have no graphic colour and keep cell 0 from the assign above.
        for (size_t i = 0; i < n; ++i)
            if (red[i] <= 15) cells[i] = uint8_t(RGB[red[i]].pixel);
    } else if (type == 1) {  // LoopPS1toPSWL
        for (size_t i = 0; i < n; ++i) cells[i] = uint8_t(pixelMap[red[i]]);
    } else if (type == 2) {  // LoopPS2toPSWL
        // Type 2 passes 16-bit values through the byte pointer, so the buffer must hold two bytes
        // per pixel. Values to 255 go through the map, larger ones name a graphic colour.
        const uint16_t *v = reinterpret_cast<const uint16_t *>(red);
        for (size_t i = 0; i < n; ++i)
            cells[i] = v[i] <= 255 ? uint8_t(pixelMap[v[i]]) : uint8_t(RGB[graphic_code(v[i])].pixel);
    }
}

// Reduces the planes to one index per pixel plus a 256-entry colour table, fits that table into
// the owned cells, then replaces each index by its fitted cell.
void cells_of_rgb_picture(const uint8_t *red, const uint8_t *green, const uint8_t *blue, int width, int height,
                          uint16_t *lutRed, uint16_t *lutGreen, uint16_t *lutBlue, int quantise, int *callerMap,
                          std::vector<uint8_t> &cells) {
    const VisualSet &w = WINDOW_STACK_COLOR;
    const size_t n = size_t(width) * size_t(height);
    cells.assign(n, 0);
    // Before private cells exist the whole identity list is in use.
    const int count = w.ownedCellCount > 0 ? w.ownedCellCount : 256;
    int fitted[256];
    uint16_t mr[256] = {}, mg[256] = {}, mb[256] = {};
    std::vector<uint8_t> index;
    if (quantise == 0) {
        std::memcpy(mr, w.cubeRed, sizeof mr);
        std::memcpy(mg, w.cubeGreen, sizeof mg);
        std::memcpy(mb, w.cubeBlue, sizeof mb);
        index.resize(n);
        // Keeps the top 3 bits of red and green and the top 2 of blue, matching the cube's entry
        // order: (200, 100, 50) gives 192 + 12 + 0 = 204, whose cube entry has red 6, green 3,
        // blue 0.
        for (size_t i = 0; i < n; ++i)
            index[i] = uint8_t((red[i] & 0xE0) | ((green[i] >> 3) & 0x1C) | (blue[i] >> 6));
    } else {
        // The quantiser supplies both the indexes and the colour table, so the two belong together
        // and the cube tables are not used.
        index.assign(n, 0);
        ppmquant(width, height, 256, index.data(), mr, mg, mb, red, green, blue);
    }
    ColorCheckUsersFreeze(count, w.ownedCells, fitted, mr, mg, mb);
    // For RGB input the lut arrays are outputs of 256 entries each, written only when all three
    // are given. They receive the table before the fit, not the merged colours.
    if (lutRed && lutGreen && lutBlue) {
        std::memcpy(lutRed, mr, sizeof mr);
        std::memcpy(lutGreen, mg, sizeof mg);
        std::memcpy(lutBlue, mb, sizeof mb);
    }
    if (callerMap) std::memcpy(callerMap, fitted, sizeof fitted);
    for (size_t i = 0; i < n; ++i) cells[i] = uint8_t(fitted[index[i]]);
}

// LoopPStoPS8NS / LoopPStoPSWLNS
void put_cells(XImage *img, const std::vector<uint8_t> &cells, int width, int height) {
    // Image rows may be padded beyond the width, so even the 8-bit case copies row by row. Other
    // pixel sizes leave the layout to XPutPixel.
    if (img->bits_per_pixel == 8) {
        for (int y = 0; y < height; ++y)
            std::memcpy(img->data + size_t(y) * size_t(img->bytes_per_line), cells.data() + size_t(y) * size_t(width),
                        size_t(width));
        return;
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) XPutPixel(img, x, y, cells[size_t(y) * size_t(width) + size_t(x)]);
}

void pseudo_path(uint8_t *red, uint8_t *green, uint8_t *blue, int width, int height, uint16_t *lutRed,
                 uint16_t *lutGreen, uint16_t *lutBlue, int quantise, int *pixelMap, XImage **image, int depth,
                 int type, bool rgb) {
    const VisualSet &w = WINDOW_STACK_COLOR;
    Visual *visual = w.pseudoVisual ? w.pseudoVisual : SCREEN_DEF.visual;
    XImage *img = prepare_image(image, visual, depth, width, height, false);
    if (!img) return;
    SetLSBFIRST(img->byte_order);
    std::vector<uint8_t> cells;
    // The fit is written back into the caller's map, but the identity map is shared by later calls
    // and must not be overwritten, so null is passed in its place.
    if (rgb)
        cells_of_rgb_picture(red, green, blue, width, height, lutRed, lutGreen, lutBlue, quantise,
                             pixelMap == w.identityMap ? nullptr : pixelMap, cells);
    else if (type >= 0 && type <= 2)
        cells_of_index_picture(red, width, height, type, pixelMap, cells);
    else
        return;
    put_cells(img, cells, width, height);
}

void true_color_path(uint8_t *red, uint8_t *green, uint8_t *blue, int width, int height, uint16_t *lutRed,
                     uint16_t *lutGreen, uint16_t *lutBlue, XImage **image, int depth, int type, bool rgb) {
    XImage *img = prepare_image(image, WINDOW_STACK_COLOR.trueColorVisual, depth, width, height, false);
    if (!img) return;
    // BuildBitWord is given no byte order, so the image's order has to be recorded before the
    // first word is built.
    SetLSBFIRST(img->byte_order);
    const int bpp = img->bits_per_pixel;
    const int bytes = bytes_per_pixel(img);
    const size_t n = size_t(width) * size_t(height);
    // Addresses pixel i through the row stride, not as i * bytes: with width 5, 3 bytes per pixel
    // and 16-byte rows, pixel 7 is row 1, column 2, at offset 16 + 6 = 22.
    auto at = [&](size_t i) {
        size_t y = i / size_t(width), x = i % size_t(width);
        return reinterpret_cast<uint8_t *>(img->data) + y * size_t(img->bytes_per_line) + x * size_t(bytes);
    };
    if (rgb) {  // LoopTCtoTC
        for (size_t i = 0; i < n; ++i) {
            uint8_t word[4];
            BuildBitWord(word, red[i], green[i], blue[i], bpp);
            std::memcpy(at(i), word, size_t(std::min(bytes, 4)));
        }
        return;
    }
    if (type < 0 || type > 2) return;
    // Both tables have 256 entries so that every byte value is a valid subscript; graphic codes 16
    // to 255 stay zero words. Packing the words once here leaves a plain copy per pixel.
    uint8_t graphic[256][4] = {}, table[256][4] = {};
    for (int c = 0; c < 16; ++c) BuildBitWord(graphic[c], RGB[c].red, RGB[c].green, RGB[c].blue, bpp);
    for (int i = 0; i < 256; ++i) {
        if (lutRed && lutGreen && lutBlue)
            BuildBitWord(table[i], lutRed[i], lutGreen[i], lutBlue[i], bpp);
        else
            BuildBitWord(table[i], i, i, i, bpp);
    }
    const size_t len = size_t(std::min(bytes, 4));
    if (type == 0) {  // LoopPS0toTC
        for (size_t i = 0; i < n; ++i) std::memcpy(at(i), graphic[red[i]], len);
    } else if (type == 1) {  // LoopPS1toTC
        for (size_t i = 0; i < n; ++i) std::memcpy(at(i), table[red[i]], len);
    } else {  // LoopPS2toTC
        const uint16_t *v = reinterpret_cast<const uint16_t *>(red);
        for (size_t i = 0; i < n; ++i)
            std::memcpy(at(i), v[i] <= 255 ? table[v[i]] : graphic[v[i] % 256], len);
    }
}

// The weights 11, 16 and 5 add up to 32, so equal components v give intensity v and white at 255
// reaches entry 255. The mask keeps the subscript inside the 256-entry table.
uint8_t intensity_of(int r, int g, int b) { return WINDOW_STACK_COLOR.gammaTable[INTENS(unsigned(r), unsigned(g), unsigned(b)) & 0xFF]; }

void mono_path(uint8_t *red, uint8_t *green, uint8_t *blue, int width, int height, uint16_t *lutRed,
               uint16_t *lutGreen, uint16_t *lutBlue, XImage **image, int depth, int type, bool rgb) {
    XImage *img = prepare_image(image, WINDOW_STACK_COLOR.monoVisual, depth, width, height, true);
    if (!img) return;
    const size_t n = size_t(width) * size_t(height);
    std::vector<uint8_t> intens(n, 0);
    const bool tables = lutRed && lutGreen && lutBlue;
    auto table_colour = [&](int v) {
        return tables ? intensity_of(lutRed[v], lutGreen[v], lutBlue[v]) : intensity_of(v, v, v);
    };
    auto graphic_colour = [&](int code) { return intensity_of(RGB[code].red, RGB[code].green, RGB[code].blue); };
    if (rgb) {
        for (size_t i = 0; i < n; ++i) intens[i] = intensity_of(red[i], green[i], blue[i]);
    } else if (type == 0) {
        // Codes without a graphic colour get intensity 0 directly, without passing through the
        // contrast curve.
        for (size_t i = 0; i < n; ++i) intens[i] = red[i] <= 15 ? graphic_colour(red[i]) : 0;
    } else if (type == 1) {
        for (size_t i = 0; i < n; ++i) intens[i] = table_colour(red[i]);
    } else if (type == 2) {
        const uint16_t *v = reinterpret_cast<const uint16_t *>(red);
        for (size_t i = 0; i < n; ++i)
            intens[i] = v[i] <= 255 ? table_colour(v[i]) : (v[i] % 256 <= 15 ? graphic_colour(v[i] % 256) : 0);
    } else {
        return;
    }
    TransformImage1b(width, height, intens.data(), img);
}

}  // namespace

// Input with all three planes is RGB; otherwise red alone holds the index picture and type tells
// its format: 0 graphic codes, 1 table indexes, 2 16-bit values mixing both.
void LoadDirectImage(uint8_t *red, uint8_t *green, uint8_t *blue, int width, int height, uint16_t *lutRed,
                     uint16_t *lutGreen, uint16_t *lutBlue, int quantise, int *pixelMap, XImage **image, int depth,
                     Visual *visual, int type, int freeInputs) {
    const VisualSet &w = WINDOW_STACK_COLOR;
    const bool rgb = red && green && blue;
    // The cast only satisfies the parameter type: pseudo_path reads the identity map and never
    // hands it on for writing.
    if (!pixelMap) pixelMap = const_cast<int *>(w.identityMap);
    if (display && image && red && width > 0 && height > 0) {
        if (w.trueColorVisual && visual == w.trueColorVisual)
            true_color_path(red, green, blue, width, height, lutRed, lutGreen, lutBlue, image, depth, type, rgb);
        else if (w.monoVisual && visual == w.monoVisual)
            mono_path(red, green, blue, width, height, lutRed, lutGreen, lutBlue, image, depth, type, rgb);
        else
            pseudo_path(red, green, blue, width, height, lutRed, lutGreen, lutBlue, quantise, pixelMap, image, depth,
                        type, rgb);
    }
    // Runs even when nothing was drawn, so with freeInputs set the caller gives up the planes in
    // every case and must have allocated them with malloc.
    if (freeInputs) {
        std::free(red);
        std::free(green);
        std::free(blue);
    }
}

// Looks up each image pixel in the list of cells and writes its position as a byte; out needs
// width * height bytes.
void TransformImageTo8b(XImage *image, uint8_t *out, const uint16_t *red, const uint16_t *green,
                        const uint16_t *blue, const unsigned long *pixels, int count,
                        unsigned long background, uint16_t *palette) {
    if (!image || !out) return;
    count = std::max(0, std::min(count, 256));
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            unsigned long p = XGetPixel(image, x, y);
            // Index 1 stands for the background and for pixels not in the list. The background
            // test comes first, so it wins over a listed cell of the same value; among duplicates
            // the lowest index wins.
            uint8_t index = 1;
            if (p != background)
                for (int i = 0; i < count; ++i)
                    if (pixels[i] == p) {
                        index = uint8_t(i);
                        break;
                    }
            out[size_t(y) * size_t(image->width) + size_t(x)] = index;
        }
    if (!palette) return;
    // The palette holds 768 entries, 256 red, then green, then blue. Entries from count on, and
    // those of a null component, become 0.
    for (int i = 0; i < 256; ++i) {
        palette[i] = red && i < count ? red[i] : 0;
        palette[256 + i] = green && i < count ? green[i] : 0;
        palette[512 + i] = blue && i < count ? blue[i] : 0;
    }
}

void TransformImage1b(int width, int height, const uint8_t *intensity, XImage *image) {
    const VisualSet &w = WINDOW_STACK_COLOR;
    // In a 1-bit image only the lowest bit of the black and white pixel values can be stored.
    const int blackBit = int(w.blackPixel & 1), whiteBit = int(w.whitePixel & 1);
    if (image->bits_per_pixel == 1) {
        gryvane::dither_to_bits(width, height, intensity, reinterpret_cast<uint8_t *>(image->data),
                                image->bytes_per_line, image->bitmap_bit_order == MSBFirst, blackBit, whiteBit);
        return;
    }
    // A deeper image: dither into bits, then write black or white pixels.
    const int bpl = (width + 7) / 8;
    // One packed row takes the width rounded up to whole bytes, so 10 pixels need 2. The buffer
    // starts cleared, as the dithering requires.
    std::vector<uint8_t> bits(size_t(bpl) * size_t(height), 0);
    gryvane::dither_to_bits(width, height, intensity, bits.data(), bpl, true, 0, 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The bits were written highest first with white as 1, so x = 9 is tested in byte 1
            // with mask 0x40.
            bool white = bits[size_t(y) * size_t(bpl) + size_t(x / 8)] & (0x80 >> (x % 8));
            XPutPixel(image, x, y, white ? w.whitePixel : w.blackPixel);
        }
}

void QUERYPointer(Window window, Window *root, Window *child, int *rootX, int *rootY, int *x, int *y,
                  unsigned *mask, int buttonsOnly) {
    XQueryPointer(display, window, root, child, rootX, rootY, x, y, mask);
    // The low eight bits of the state are modifier keys such as Shift and Control, with buttons
    // from bit 8 up: 0x101, Shift with button 1, becomes 0x100.
    if (buttonsOnly) *mask &= ~0xFFu;
}

int CHECK_RESIZE(Widget widget, Window window, uint16_t *width, uint16_t *height) {
    Dimension w = 0, h = 0;
    if (widget) {
        XtVaGetValues(widget, XtNwidth, &w, XtNheight, &h, nullptr);
        window = XtWindow(widget);
    }
    // A widget that is not yet realised has no window to query, so the size read so far is
    // returned without waiting.
    if (!window) {
        if (width) *width = w;
        if (height) *height = h;
        return 0;
    }
    IS_CHECK_RESIZE = 1;
    unsigned mask;
    do {
        Window root, child;
        int rx, ry, x, y;
        QUERYPointer(window, &root, &child, &rx, &ry, &x, &y, &mask, 1);
        just_a_look();
    } while (mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask));
    if (width) {
        // The size may have changed while a button was held, so the widget is asked again instead
        // of using the values read before the wait.
        if (widget) XtVaGetValues(widget, XtNwidth, &w, XtNheight, &h, nullptr);
        *width = w;
        if (height) *height = h;
    }
    IS_CHECK_RESIZE = 0;
    return 0;
}
