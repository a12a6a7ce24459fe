// Visual choice and screen set-up: the default screen, the three output paths, the
// TrueColor pixel tables and byte-order probe, and the 16 graphic colours.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/display.h"
#include "app/forms.h"

// Chooses the X visuals to draw with and prepares the colour tables for them. StackWindowInit
// drives it: it clears the shared WINDOW_STACK_COLOR, records the default screen in SCREEN_DEF,
// picks the visuals, creates colormaps and fills the channel tables, then calls BasicColorInit.
// That step measures the image format, allocates the 16 graphic colours and, with a TrueColor
// visual, compares the server's own pixel for red with the one packed here to settle byte
// placement. Packing reads those shared tables and flags, so buildonecolor gives proper pixels
// only after this set-up.
ScreenDefaults SCREEN_DEF = {};
VisualSet WINDOW_STACK_COLOR = {};

// Positions matter: slot 0 is the fallback pixel for colours that cannot be allocated, slot 1 is
// white, and slot 2 is the red that the TrueColor probe compares. The names from slot 2 on are
// sent to the server as colour names.
GraphicColor RGB[16] = {
    {0, 0, 0, 0, 0, 0, "Black"},         {255, 255, 255, 1, 0, 0, "White"},
    {255, 0, 0, 2, 0, 0, "Red"},         {0, 255, 0, 3, 0, 0, "Green"},
    {255, 0, 255, 4, 0, 0, "Magenta"},   {0, 0, 0, 5, 0, 0, "Transparent"},
    {0, 0, 255, 6, 0, 0, "Blue"},        {255, 0, 255, 7, 0, 0, "Magenta"},
    {80, 159, 105, 8, 0, 0, "Forest"},   {150, 82, 45, 9, 0, 0, "Sienna"},
    {255, 255, 0, 10, 0, 0, "Yellow"},   {255, 114, 86, 11, 0, 0, "Coral"},
    {156, 62, 206, 12, 0, 0, "Violet"},  {243, 62, 150, 13, 0, 0, "Plum"},
    {0, 255, 255, 14, 0, 0, "Cyan"},     {25, 204, 223, 15, 0, 0, "Turquoise"},
};
XColor graphic_colors[16];

// Set to 1 when pure red packs to 0, and handed to pack_pixel_word with each pixel from then on.
int WE_HAVE_TO_SHIFT = 0;
// Byte offset, 0 or 1, at which buildonecolor puts the three bytes of a 24-bit pixel in its 32-bit
// word.
int SHIFT24B = 0;
int IBMSWAP = 1;

namespace {

// Copies Xlib's nested depth and visual lists into plain records, so the choice itself works
// without a display. Visuals are carried by ID, and visual_by_id turns the chosen ID back into a
// pointer.
gryvane::ScreenDesc describe_screen(Display *dpy, int scr) {
    gryvane::ScreenDesc desc;
    Screen *s = ScreenOfDisplay(dpy, scr);
    desc.defaultVisual = XVisualIDFromVisual(DefaultVisual(dpy, scr));
    for (int i = 0; i < s->ndepths; ++i) {
        const Depth &d = s->depths[i];
        gryvane::DepthDesc dd{d.depth, {}};
        for (int j = 0; j < d.nvisuals; ++j)
            dd.visuals.push_back(gryvane::VisualDesc{d.visuals[j].c_class, d.depth, d.visuals[j].visualid});
        desc.depths.push_back(dd);
    }
    return desc;
}

// ID 0 stands for no visual. The pointer leads into Xlib's own screen data: it must not be freed,
// and it can be compared directly with DefaultVisual, as the IsDefault functions do.
Visual *visual_by_id(Display *dpy, int scr, unsigned long id) {
    if (!id) return nullptr;
    Screen *s = ScreenOfDisplay(dpy, scr);
    for (int i = 0; i < s->ndepths; ++i)
        for (int j = 0; j < s->depths[i].nvisuals; ++j)
            if (s->depths[i].visuals[j].visualid == id) return &s->depths[i].visuals[j];
    return nullptr;
}

// Bits per pixel of a Z-format image of that visual and depth; byte order through out.
int measure_image(Visual *visual, int depth, int *byteOrder) {
    // The image has no data and exists only on the client, so its small size is of no account;
    // Xlib fills in the bits per pixel and the byte order.
    XImage *img = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0, nullptr, 10, 10,
                               BitmapPad(display), 0);
    // On failure byteOrder is left as it was, so the caller's initial value stands.
    if (!img) return 0;
    int bpp = img->bits_per_pixel;
    if (byteOrder) *byteOrder = img->byte_order;
    XDestroyImage(img);
    return bpp;
}

// The packed pixels depend on SHIFT24B, swapBytes and WE_HAVE_TO_SHIFT, so this has to run again
// after a change to one of them.
void pack_all_graphic_colors() {
    for (GraphicColor &c : RGB) buildonecolor(&c.packedPixel, c.red, c.green, c.blue);
}

bool has_ff_byte(unsigned long v) {
    for (int i = 0; i < 4; ++i)
        if (((v >> (8 * i)) & 0xFF) == 0xFF) return true;
    return false;
}

void true_color_probe() {
    VisualSet &w = WINDOW_STACK_COLOR;
    // BasicColorInit measured the default visual; a different TrueColor visual may use another
    // pixel size, and packing must follow that one.
    if (w.trueColorVisual != SCREEN_DEF.visual) w.bitsPerPixel = measure_image(w.trueColorVisual, w.trueColorDepth, nullptr);
    unsigned long redPixel = 0;
    XColor screenColor, exact;
    char red[] = "red";
    if (XAllocNamedColor(display, w.trueColorColormap, red, &screenColor, &exact)) redPixel = screenColor.pixel;
    uint32_t packed;
    buildonecolor(&packed, 255, 0, 0);
    // This comes before the table is packed, so that the 16 colours are already built with the
    // flag.
    if (packed == 0) WE_HAVE_TO_SHIFT = 1;
    pack_all_graphic_colors();

    // A full red at depth above 16 is expected to hold an FF byte: 0xFF0000 passes, 0xFA1340 does
    // not. A pixel of 0 also means that the allocation may have failed.
    const bool inconclusive = (w.trueColorDepth > 16 && !has_ff_byte(redPixel)) || redPixel == 0;
    if (inconclusive) {
        if (IBMSWAP == 1 && redPixel == 0x00FA1340) {
            SHIFT24B = 0;
            w.swapBytes = 1 - w.swapBytes;
            pack_all_graphic_colors();
            CompSHIFT24B(redPixel);
            // The byte order is put back for later packing, while the table keeps the pixels made
            // with the swapped order.
            w.swapBytes = 1 - w.swapBytes;
        } else {
            CompSHIFT24B(redPixel);
        }
        return;
    }
    if (redPixel == RGB[2].packedPixel) return;
    // For 24-bit pixels this tries offset 1; at other sizes it changes nothing.
    CompSHIFT24B(redPixel);
    if (redPixel == 0x0000F8A8) {
        SHIFT24B = 0;
        w.swapBytes = 1 - w.swapBytes;
        pack_all_graphic_colors();
        CompSHIFT24B(redPixel);
    }
    if (redPixel == RGB[2].packedPixel) return;
    SHIFT24B = 0;
    w.swapBytes = 1 - w.swapBytes;
    buildonecolor(&packed, 255, 0, 0);
    // The differences are unsigned, so a value just below redPixel wraps round and counts as far:
    // with redPixel 63488, 63500 is 12 away but 63400 is 4294967208 away. The table is repacked
    // only when the other byte order comes closer.
    if (uint32_t(packed - redPixel) < uint32_t(RGB[2].packedPixel - redPixel)) {
        pack_all_graphic_colors();
        CompSHIFT24B(redPixel);
    }
    // Undoes the flip made for the comparison; the table may still hold the pixels of the flipped
    // order.
    w.swapBytes = 1 - w.swapBytes;
}

}  // namespace

int get_default_visual_class(int *visualClass, int *depth) {
    XVisualInfo tmpl;
    tmpl.visualid = XVisualIDFromVisual(DefaultVisual(display, screen));
    tmpl.screen = screen;
    int n = 0;
    XVisualInfo *info = XGetVisualInfo(display, VisualIDMask | VisualScreenMask, &tmpl, &n);
    if (!info || n < 1) {
        // A list that is not null has to be freed even when it counts no entries.
        if (info) XFree(info);
        *visualClass = 0;
        *depth = 0;
        std::printf("NO  DEFAULT VISUAL MATCHING!!\n");
        return 0;
    }
    *visualClass = info[0].c_class;
    *depth = info[0].depth;
    XFree(info);
    return 1;
}

Visual *GetTheVisual(Display *dpy, int scr, int visualClass, int depth) {
    XVisualInfo tmpl;
    tmpl.screen = scr;
    tmpl.depth = depth;
    tmpl.c_class = visualClass;
    int n = 0;
    XVisualInfo *info = XGetVisualInfo(dpy, VisualScreenMask | VisualDepthMask | VisualClassMask, &tmpl, &n);
    if (!info) return nullptr;
    // The Visual belongs to Xlib, not to the list, so it stays valid after the XFree.
    Visual *v = n > 0 ? info[0].visual : nullptr;
    XFree(info);
    return v;
}

void FoundVisual(Display *dpy, int scr, int wantedDepth, Visual **visual, int *depthFound) {
    unsigned long id = gryvane::found_visual(describe_screen(dpy, scr), wantedDepth, depthFound);
    *visual = visual_by_id(dpy, scr, id);
}

void Window_Screen_Init(int onlyDefault) {
    int cls, depth;
    get_default_visual_class(&cls, &depth);
    gryvane::VisualChoice choice = gryvane::choose_visuals(describe_screen(display, screen), onlyDefault);
    VisualSet &w = WINDOW_STACK_COLOR;
    w.pseudoVisual = visual_by_id(display, screen, choice.pseudo);
    w.trueColorVisual = visual_by_id(display, screen, choice.trueColor);
    // The depth is forced to 0 without a TrueColor visual, so a depth left in the choice is not
    // mistaken for a real one.
    w.trueColorDepth = choice.trueColor ? choice.trueColorDepth : 0;
    w.monoVisual = visual_by_id(display, screen, choice.mono);
    // One usable visual of the three is enough; with none the process ends here.
    if (!w.pseudoVisual && !w.trueColorVisual && !w.monoVisual) {
        std::printf("NO WAY NO VISUAL!!!\n");
        std::fflush(stdout);
        std::exit(-1);
    }
}

void LutAndColorShiftInit(int count, const int *cells) {
    WINDOW_STACK_COLOR.ownedCellCount = count;
    // The whole array is copied whatever `count` says, so `cells` must be as long as ownedCells.
    std::memcpy(WINDOW_STACK_COLOR.ownedCells, cells, sizeof WINDOW_STACK_COLOR.ownedCells);
}

int IsDefaultPseudo() {
    // The first test keeps two null pointers, as before set-up, from counting as a match.
    return WINDOW_STACK_COLOR.pseudoVisual && SCREEN_DEF.visual == WINDOW_STACK_COLOR.pseudoVisual;
}
int IsDefaultTrueColor() {
    return WINDOW_STACK_COLOR.trueColorVisual && SCREEN_DEF.visual == WINDOW_STACK_COLOR.trueColorVisual;
}
int IsDefaultGrayScale() {
    return WINDOW_STACK_COLOR.monoVisual && SCREEN_DEF.visual == WINDOW_STACK_COLOR.monoVisual;
}

void test_my_computer_data_type() {
    uint32_t probe = 0x01000000;
    uint8_t bytes[4];
    std::memcpy(bytes, &probe, 4);
    // A little-endian host stores 0x01000000 as 00 00 00 01, so the last byte is 1; a big-endian
    // host has the 1 in the first byte.
    WINDOW_STACK_COLOR.hostLsbFirst = bytes[3] == 1 ? 1 : 0;
}

void SetLSBFIRST(int byteOrder) {
    // Uses hostLsbFirst, so test_my_computer_data_type has to run before this.
    WINDOW_STACK_COLOR.swapBytes = gryvane::swap_for_byte_order(byteOrder == LSBFirst ? 0 : 1,
                                                                WINDOW_STACK_COLOR.hostLsbFirst);
}

void BuildBitWord(uint8_t *out, int red, int green, int blue, int bitsPerPixel) {
    const VisualSet &w = WINDOW_STACK_COLOR;
    // Each level is cut to its low eight bits, so 256 acts as 0; the three table entries are then
    // joined into one pixel.
    uint32_t word = w.redBits[red & 0xFF] | w.greenBits[green & 0xFF] | w.blueBits[blue & 0xFF];
    gryvane::pack_pixel_word(out, word, bitsPerPixel, WE_HAVE_TO_SHIFT, w.swapBytes);
}

void buildonecolor(uint32_t *packed, int red, int green, int blue) {
    *packed = 0;
    // Bits per pixel other than 15, 16, 24 and 32 leave the result at 0.
    uint8_t bytes[4] = {};
    const int bpp = WINDOW_STACK_COLOR.bitsPerPixel;
    BuildBitWord(bytes, red, green, blue, bpp);
    if (bpp == 15 || bpp == 16) {
        uint16_t v;
        std::memcpy(&v, bytes, 2);
        *packed = v;
    } else if (bpp == 24) {
        // On a big-endian host the bytes FF 00 00 read as 0xFF000000 at offset 0 and as 0x00FF0000
        // at offset 1. An offset above 1 would write past the word.
        std::memcpy(reinterpret_cast<uint8_t *>(packed) + SHIFT24B, bytes, 3);
    } else if (bpp == 32) {
        std::memcpy(packed, bytes, 4);
    }
}

void CompSHIFT24B(unsigned long redPixel) {
    // Only a 24-bit pixel that disagrees with the server's red is moved. The result is not
    // compared again here; true_color_probe does that where it matters.
    if (WINDOW_STACK_COLOR.bitsPerPixel != 24 || redPixel == RGB[2].packedPixel) return;
    SHIFT24B = 1;
    pack_all_graphic_colors();
}

void ComputeGAMLUT() { gryvane::compute_gamma_table(WINDOW_STACK_COLOR.gammaTable); }

void BasicColorInit(int onlyDefault) {
    VisualSet &w = WINDOW_STACK_COLOR;
    int byteOrder = LSBFirst;
    w.bitsPerPixel = measure_image(SCREEN_DEF.visual, SCREEN_DEF.depth, &byteOrder);
    SetLSBFIRST(byteOrder);
    XColor screenColor, exact;
    if (w.pseudoVisual) {
        char black[] = "black", white[] = "white";
        // Black comes first because its pixel is what the loop below gives to a colour that cannot
        // be allocated.
        if (XAllocNamedColor(display, SCREEN_DEF.defaultColormap, black, &screenColor, &exact)) {
            RGB[0].pixel = screenColor.pixel;
            RGB[0].allocated = 1;
        } else {
            std::printf("No Black Color\n");
        }
        if (XAllocNamedColor(display, SCREEN_DEF.defaultColormap, white, &screenColor, &exact)) {
            RGB[1].pixel = screenColor.pixel;
            RGB[1].allocated = 1;
        } else {
            std::printf("No White Color\n");
        }
        for (int c = 2; c < 16; ++c) {
            char name[32];
            std::snprintf(name, sizeof name, "%s", RGB[c].name);
            if (XAllocNamedColor(display, SCREEN_DEF.defaultColormap, name, &screenColor, &exact)) {
                RGB[c].pixel = screenColor.pixel;
                RGB[c].allocated = 1;
            } else {
                RGB[c].pixel = RGB[0].pixel;
                RGB[c].allocated = 0;
            }
        }
    }
    // Needs the byte order set above and the colormap and channel tables that StackWindowInit made
    // before this call.
    if (w.trueColorVisual) true_color_probe();
    if (w.monoVisual) {
        char black[] = "black", white[] = "white";
        if (XAllocNamedColor(display, SCREEN_DEF.defaultColormap, black, &screenColor, &exact))
            RGB[0].pixel = screenColor.pixel;
        if (XAllocNamedColor(display, SCREEN_DEF.defaultColormap, white, &screenColor, &exact))
            RGB[1].pixel = screenColor.pixel;
        RGB[0].allocated = RGB[1].allocated = 1;
    }

    for (int c = 0; c < 16; ++c) {
        graphic_colors[c].pixel = RGB[c].pixel;
        graphic_colors[c].red = uint16_t(RGB[c].red);
        graphic_colors[c].green = uint16_t(RGB[c].green);
        graphic_colors[c].blue = uint16_t(RGB[c].blue);
        graphic_colors[c].flags = DoRed | DoGreen | DoBlue;
    }
    if (IsDefaultTrueColor())
        for (int c = 0; c < 16; ++c) {
            // On a TrueColor default screen the packed value is the pixel itself and replaces the
            // allocated one; RGB takes it over only when onlyDefault is set.
            graphic_colors[c].pixel = RGB[c].packedPixel;
            if (onlyDefault) RGB[c].pixel = RGB[c].packedPixel;
        }
    // Coming last, this overrides the pixels set above: with a monochrome visual, colours 2 to 15
    // are all drawn as black.
    if (w.monoVisual) {
        graphic_colors[0].pixel = RGB[0].pixel;
        graphic_colors[1].pixel = RGB[1].pixel;
        for (int c = 2; c < 16; ++c) {
            graphic_colors[c].pixel = RGB[c].pixel = RGB[0].pixel;
            RGB[c].allocated = 1;
        }
    }
}

void StackWindowInit(int onlyDefault) {
    VisualSet &w = WINDOW_STACK_COLOR;
    // Clears pointers and tables of an earlier set-up, so that the null tests below speak for this
    // screen alone.
    w = VisualSet{};
    SCREEN_DEF.workColormap = 0;
    SCREEN_DEF.defaultColormap = 0;
    // Only the presence of the variable counts, so an empty value also gives 0.
    IBMSWAP = std::getenv("ZUDIRUD") ? 0 : 1;

    Window root = RootWindow(display, screen);
    SCREEN_DEF.visual = DefaultVisual(display, screen);
    SCREEN_DEF.depth = DefaultDepth(display, screen);
    SCREEN_DEF.defaultColormap = DefaultColormap(display, screen);
    XGCValues values;
    values.function = GXcopy;
    // Drawing with this context on a window also covers its child windows instead of being clipped
    // by them.
    values.subwindow_mode = IncludeInferiors;
    values.plane_mask = AllPlanes;
    SCREEN_DEF.gc = XCreateGC(display, root, GCFunction | GCSubwindowMode | GCPlaneMask, &values);
    SCREEN_DEF.width = DisplayWidth(display, screen);
    SCREEN_DEF.height = DisplayHeight(display, screen);

    Window_Screen_Init(onlyDefault);

    ColorTable &cm = COLORMAP;
    cm.cellsInUse = 256;
    for (int i = 0; i < 256; ++i) {
        // The tables start as identity maps, entry i standing for cell i, until real colours are
        // loaded.
        cm.tableColors[i].pixel = cm.baseColors[i].pixel = (unsigned long)i;
        cm.cellList[i] = cm.pixelMap[i] = i;
        cm.lutRed[i] = cm.lutGreen[i] = cm.lutBlue[i] = uint16_t(i);
        w.identityMap[i] = w.ownedCells[i] = i;
    }
    ComputeGAMLUT();
    w.whitePixel = WhitePixel(display, screen);
    w.blackPixel = BlackPixel(display, screen);
    SetCol332(w.cubeRed, w.cubeGreen, w.cubeBlue);

    if (IsDefaultPseudo()) {
        // AllocAll makes each cell writable, which XStoreColors below requires. The default map's
        // colours are copied in first, so the private map starts out looking the same.
        SCREEN_DEF.workColormap = XCreateColormap(display, root, w.pseudoVisual, AllocAll);
        // A visual with 64 entries has only 64 cells queried and stored; asking for a cell beyond
        // its map is an X error.
        const int cells = std::min(256, w.pseudoVisual->map_entries);
        for (int i = 0; i < 256; ++i) {
            cm.tableColors[i].pixel = (unsigned long)i;
            cm.tableColors[i].flags = DoRed | DoGreen | DoBlue;
        }
        XQueryColors(display, SCREEN_DEF.defaultColormap, cm.tableColors, cells);
        for (int i = 0; i < 256; ++i) cm.tableColors[i].flags = DoRed | DoGreen | DoBlue;
        std::memcpy(cm.baseColors, cm.tableColors, sizeof cm.baseColors);
        XStoreColors(display, SCREEN_DEF.workColormap, cm.tableColors, cells);
    } else if (IsDefaultTrueColor() || IsDefaultGrayScale()) {
        // TrueColor maps are read-only, and X accepts only AllocNone for them.
        SCREEN_DEF.workColormap = XCreateColormap(display, root, SCREEN_DEF.visual, AllocNone);
    }

    if (w.trueColorVisual) {
        // A colormap belongs to one visual, so TrueColor gets its own even where the default
        // visual differs.
        w.trueColorColormap = XCreateColormap(display, root, w.trueColorVisual, AllocNone);
        w.redMask = w.trueColorVisual->red_mask;
        w.greenMask = w.trueColorVisual->green_mask;
        w.blueMask = w.trueColorVisual->blue_mask;
        w.redShift = 7 - highbit(w.redMask);
        w.greenShift = 7 - highbit(w.greenMask);
        w.blueShift = 7 - highbit(w.blueMask);
        // Working out the bits of each level once per channel leaves BuildBitWord three lookups
        // for a pixel.
        for (int v = 0; v < 256; ++v) {
            w.redBits[v] = uint32_t(gryvane::channel_bits(v, w.redMask));
            w.greenBits[v] = uint32_t(gryvane::channel_bits(v, w.greenMask));
            w.blueBits[v] = uint32_t(gryvane::channel_bits(v, w.blueMask));
        }
    }
    // Has to come before BasicColorInit, which derives swapBytes from the host order found here.
    test_my_computer_data_type();
    BasicColorInit(onlyDefault);
}
