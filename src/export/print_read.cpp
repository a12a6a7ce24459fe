// The images a print job writes: the image window's picture with its colour table and mask
// colours, the MODIS or user RGB window's image rebuilt at print size, ready planes of the
// command files, and the earth icon.
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "app/display.h"
#include "app/hook.h"
#include "app/numeric.h"
#include "export/export.h"
#include "export/print.h"
#include "hdf/hdf.h"
#include "imageview/imageview.h"
#include "modis/composites.h"
#include "modis/hooks.h"
#include "modis/modis.h"
#include "modis/mosaic.h"
#include "overlay/legend.h"
#include "proj/proj.h"
#include "export/batch_records.h"

namespace {

// Prepares the pixels of a print job in Cell_to_prt and passes them on to be written. The window's
// view becomes one plane of palette indexes with its colour table, while the RGB window and the
// command files give three colour planes. The planes are malloc memory that the job holds only
// while it prints, and they are freed right after. The earth icon is drawn into ICONBUFFER at a
// size worked out for the page, and goes straight into the open page through color_ps.
int to_int(double v) { return gryvane::float_to_int<int>(v); }

// Clearing each pointer makes a second call harmless, and null entries are accepted, so a partly
// filled set can be passed.
void free_planes(unsigned char **planes) {
    for (int k = 0; k < 3; ++k) {
        std::free(planes[k]);
        planes[k] = nullptr;
    }
}

// The zero sizes tell HDF_print_icon that no raster exists, and it then starts from the SMALLICON
// size.
void release_planes() {
    for (unsigned char **plane : {&ICONBUFFER.red, &ICONBUFFER.green, &ICONBUFFER.blue}) {
        std::free(*plane);
        *plane = nullptr;
    }
    ICONBUFFER.pixelWidth = ICONBUFFER.pixelHeight = 0;
}

}  // namespace

// Resamples the view to the print size and builds the colour table that goes with it. Returns 0
// when there is no view, no area left to print or no memory. The size stored in the job may end up
// smaller than the one asked for.
int HDF_read_and_print_ima() {
    PrintJob &c = Cell_to_prt;
    const ImageRecord &im = IMAGE;
    const uint8_t *view = static_cast<const uint8_t *>(im.displayData);
    if (!view || im.displayWidth < 1 || im.displayHeight < 1) return 0;
    int pw = c.width, ph = c.height;
    const bool magnified = im.magnified != 0;
    // Normal view: print pixels sample the view, data positions follow the view's scale.
    // Magnified view: one print pixel per data pixel of the zoom box.
    const double fx = double(im.displayWidth) / pw, fy = double(im.displayHeight) / ph;
    if (!magnified) {
        // Cuts the print size where its last row or column would fall past the data. With 100 data
        // rows, scale 1, no offset and fy = 0.5, a print of 240 rows would reach row 119, so it is
        // cut to 100 / 0.5 + 1 = 201 rows.
        if (to_int((ph - 1) * fy * im.scaleY + im.zoomY0) >= im.height)
            ph = to_int((im.height - im.zoomY0) / (double(im.scaleY) * fy) + 1.0);
        if (to_int((pw - 1) * fx * im.scaleX + im.zoomX0) >= im.width)
            pw = to_int((im.width - im.zoomX0) / (double(im.scaleX) * fx) + 1.0);
    }
    if (pw < 1 || ph < 1) return 0;
    // The zoom box measured in data pixels: a view 200 wide at scale 0.25 covers 50 of them.
    const double boxW = magnified ? double(im.displayWidth) * im.scaleX : 0;
    const double boxH = magnified ? double(im.displayHeight) * im.scaleY : 0;
    // Print index of each value (0-255 display values, 256 + k mask colours).
    int indexOf[256 + 16];
    int white;
    std::memset(c.red, 0, sizeof c.red);
    std::memset(c.green, 0, sizeof c.green);
    std::memset(c.blue, 0, sizeof c.blue);
    if (IsDefaultPseudo()) {
        // Here the indexes are the colormap's own pixel values, so the table is filled at those
        // places and entries no value uses stay black.
        for (int i = 0; i < 256; ++i) indexOf[i] = COLORMAP.pixelMap[i] & 0xFF;
        for (int k = 0; k < 16; ++k) indexOf[256 + k] = int(graphic_colors[k].pixel & 0xFF);
        white = indexOf[256 + 1];
        for (int i = 0; i < 256; ++i) {
            c.red[indexOf[i]] = im.paletteRed[i] & 0xFF;
            c.green[indexOf[i]] = im.paletteGreen[i] & 0xFF;
            c.blue[indexOf[i]] = im.paletteBlue[i] & 0xFF;
        }
        // Written after the palette so that a mask colour wins where both use the same entry.
        for (int k = 0; k < 16; ++k) {
            int e = indexOf[256 + k];
            c.red[e] = uint16_t(RGB[k].red & 0xFF);
            c.green[e] = uint16_t(RGB[k].green & 0xFF);
            c.blue[e] = uint16_t(RGB[k].blue & 0xFF);
        }
    } else {
        int cells[256], fitted[256];
        for (int i = 0; i < 256; ++i) cells[i] = i;
        // The image gets entries 0 to 239, and the 16 mask colours take 240 to 255, so the two
        // can't collide. A value without a usable fit goes to 239. Where values share an entry,
        // the last one sets its colour.
        ColorCheckUsersFreeze(240, cells, fitted, im.paletteRed, im.paletteGreen, im.paletteBlue);
        for (int i = 0; i < 256; ++i) {
            indexOf[i] = fitted[i] >= 0 && fitted[i] < 240 ? fitted[i] : 239;
            c.red[indexOf[i]] = im.paletteRed[i] & 0xFF;
            c.green[indexOf[i]] = im.paletteGreen[i] & 0xFF;
            c.blue[indexOf[i]] = im.paletteBlue[i] & 0xFF;
        }
        for (int k = 0; k < 16; ++k) {
            indexOf[256 + k] = 240 + k;
            c.red[240 + k] = uint16_t(RGB[k].red & 0xFF);
            c.green[240 + k] = uint16_t(RGB[k].green & 0xFF);
            c.blue[240 + k] = uint16_t(RGB[k].blue & 0xFF);
        }
        white = 241;
    }
    auto *plane = static_cast<unsigned char *>(std::malloc(size_t(pw) * size_t(ph)));
    if (!plane) return 0;
    // Positions outside the view or the data are skipped in the loop below and keep this fill,
    // which is mask colour 1.
    std::memset(plane, white, size_t(pw) * size_t(ph));
    for (int i = 0; i < ph; ++i) {
        for (int j = 0; j < pw; ++j) {
            int vr, vc, dr, dc;
            if (!magnified) {
                vr = to_int(i * fy);
                vc = to_int(j * fx);
                dr = to_int(vr * double(im.scaleY) + im.zoomY0);
                dc = to_int(vc * double(im.scaleX) + im.zoomX0);
            } else {
                // Here the data pixel is found first and the view pixel from it, the reverse of
                // the normal view. With a box 50 wide, print width 100, offset 10 and scale 0.25,
                // column 60 is data column 40 and view column 30 / 0.25 = 120.
                dr = im.zoomY0 + to_int(i * boxH / ph);
                dc = im.zoomX0 + to_int(j * boxW / pw);
                vr = im.scaleY > 0 ? to_int((dr - im.zoomY0) / double(im.scaleY)) : 0;
                vc = im.scaleX > 0 ? to_int((dc - im.zoomX0) / double(im.scaleX)) : 0;
            }
            if (vr < 0 || vr >= im.displayHeight || vc < 0 || vc >= im.displayWidth) continue;
            if (dr < 0 || dr >= im.height || dc < 0 || dc >= im.width) continue;
            const uint16_t v =
                get_mask_value(dr, dc, view + size_t(vr) * size_t(im.displayWidth) + vc);
            // A value beyond the 272 entries of indexOf is drawn in mask colour 1 instead of
            // reading past the table.
            plane[size_t(i) * pw + j] = uint8_t(indexOf[v < 256 + 16 ? v : 256 + 1]);
        }
    }
    // The size goes back into the job because it may have been cut above, and the writer must use
    // the plane's real row length.
    c.width = pw;
    c.height = ph;
    c.depth = 8;
    c.planes[0] = plane;
    HDF_pr_dsk_or_spool(PAGE_SET.mode, 2, PAGE_SET.paper, PAGE_SET.landscape);
    free_planes(c.planes);
    return 1;
}

// Has the RGB image built again at print size instead of enlarging the one on screen. Which
// builder runs depends on the window: type 1 makes a single data set image, a user window or
// RGBMODIS 2 goes through the hook, and the other types use the table below.
int HDF_read_and_print_imaRGB() {
    PrintJob &c = Cell_to_prt;
    const int pw = c.width, ph = c.height;
    UserGeometry &u = USERGEOMETRY;
    gryvane::request_user_box();
    // Most builders below take no size argument, so the print size is set in the shared records
    // before any of them runs.
    TOWOMOD.requestedWidth = u.width = pw;
    TOWOMOD.requestedHeight = u.height = ph;
    unsigned char *planes[3] = {nullptr, nullptr, nullptr};
    const bool onePlane = MAINWINDOWTYPE == 1;
    if (onePlane) {
        build_1km_latlon_resolution(HDFFileName, 0, -1);
        TOWOMOD.background = 0;
        build_simple_sds_image(&planes[0], &planes[1], &planes[2]);
    } else if (MAINUSERWINDOW[0] != 0 || RGBMODIS == 2) {
        int w = pw, h = ph;
        gryvane::call_hook(gryvane::MODIS_HOOKS.build_user_rgb, HDFFileName, &planes[0],
                           &planes[1], &planes[2], &w, &h, pw, ph);
    } else {
        using Selector = int (*)(const char *, int, unsigned char **, unsigned char **,
                                 unsigned char **);
        // Indexed by MAINWINDOWTYPE. Slot 1 is empty because that type has been handled above.
        static const Selector kByType[6] = {build_modis_rgb_select, nullptr,
                                            build_modis_rgb_thermal_select,
                                            build_modis_rgb_THERMAL_select,
                                            build_modis_rgb_ICEWATER_select,
                                            build_modis_rgb_NDVI_select};
        if (MAINWINDOWTYPE >= 0 && MAINWINDOWTYPE <= 5 && kByType[MAINWINDOWTYPE])
            kByType[MAINWINDOWTYPE](HDFFileName, 1, &planes[0], &planes[1], &planes[2]);
    }
    // A window type without a builder also ends here, since its planes are still null. Planes that
    // were made are freed before giving up.
    if (!planes[0] || !planes[1] || !planes[2]) {
        free_planes(planes);
        return 0;
    }
    const int keptIcon = addings;
    // Switched off for this one call and then put back, so the window keeps its own setting.
    addings = 0;
    insert_all_addings(&planes[0], &planes[1], &planes[2], pw, ph);
    addings = keptIcon;
    if (onePlane && COLORSCALE[0].on) {
        insert_color_scale(0, planes[0], planes[1], planes[2], pw, ph);
        insert_annots(0, planes[0], planes[1], planes[2], pw, ph);
    }
    c.depth = 24;
    // From here the job holds the planes, so they are freed through c.planes and not through the
    // local array.
    for (int k = 0; k < 3; ++k) c.planes[k] = planes[k];
    HDF_pr_dsk_or_spool(PAGE_SET.mode, 2, PAGE_SET.paper, PAGE_SET.landscape);
    free_planes(c.planes);
    return 1;
}

// Replaces the icon raster in ICONBUFFER with one of SMALLICON's size. On any failure the buffer
// is left empty, which callers detect by its null planes.
void build_earth_icon_image() {
    release_planes();
    const int w = SMALLICON.width, h = SMALLICON.height;
    if (w < 2 || h < 2) return;
    // The raster holds one code per pixel and belongs to this function, so each way out after this
    // line frees it.
    unsigned char *icon = gryvane::earth_icon_raster();
    if (!icon) return;
    const size_t n = size_t(w) * size_t(h);
    ICONBUFFER.red = static_cast<unsigned char *>(std::calloc(n, 1));
    ICONBUFFER.green = static_cast<unsigned char *>(std::calloc(n, 1));
    ICONBUFFER.blue = static_cast<unsigned char *>(std::calloc(n, 1));
    if (!ICONBUFFER.red || !ICONBUFFER.green || !ICONBUFFER.blue) {
        release_planes();
        std::free(icon);
        return;
    }
    ICONBUFFER.pixelWidth = w;
    ICONBUFFER.pixelHeight = h;
    for (size_t i = 0; i < n; ++i) {
        unsigned char r = 0, g = 0, b = 0;
        switch (icon[i]) {
        case 1: r = g = b = 255; break;  // off the globe
        case 2: r = 255; break;          // outline
        case 3: g = 255; break;          // land
        case 6: b = 255; break;          // sea
        default: break;
        }
        ICONBUFFER.red[i] = r;
        ICONBUFFER.green[i] = g;
        ICONBUFFER.blue[i] = b;
    }
    std::free(icon);
}

// Picks a raster size, redraws the icon and adds it to the page that color_head has opened.
// Returns 0 if the raster could not be made.
int HDF_print_icon() {
    IconBufferRecord &icon = ICONBUFFER;
    int nw = to_int(double(icon.width) * 72), nh = to_int(double(icon.height) * 72);
    const int iw = icon.pixelWidth > 0 ? icon.pixelWidth : SMALLICON.width;
    const int ih = icon.pixelHeight > 0 ? icon.pixelHeight : SMALLICON.height;
    // If 72 pixels a unit would be coarser than the current raster, the size is refitted to the
    // raster's proportions. 72 by 50 with a 200 by 100 icon gives a height of 100 * 72 / 200 = 36.
    if (iw > 0 && ih > 0 && (nw < iw || nh < ih)) {
        if (nh < nw) nh = int(long(ih) * nw / iw);
        else nw = int(long(iw) * nh / ih);
        const double a = double(nw) / iw, b = double(nh) / ih;
        if (a < b) nh = to_int(ih * a);
        else nw = to_int(iw * b);
    }
    // A side outside 2 to 1024 becomes 1024. The lower limit matches build_earth_icon_image, which
    // draws nothing below 2.
    if (nw < 2 || nw > 1024) nw = 1024;
    if (nh < 2 || nh > 1024) nh = 1024;
    SMALLICON.width = uint16_t(nw);
    SMALLICON.height = uint16_t(nh);
    build_earth_icon_image();
    if (!icon.red || !icon.green || !icon.blue) return 0;
    int w = icon.pixelWidth, h = icon.pixelHeight, depth = 24;
    float x = icon.x, y = icon.y, pw = icon.width, ph = icon.height;
    color_ps(&w, &h, &depth, &x, &y, &pw, &ph, Cell_to_prt.red, Cell_to_prt.green,
             Cell_to_prt.blue, icon.red, icon.green, icon.blue);
    return 1;
}

// Prints ready planes with settings given by a command instead of the dialog. The planes must come
// from malloc and belong to this function from the call on: they are freed whether or not the
// print works, so the caller must not use them again.
int HDF_start_printRGBdoitfromcom(int mode, int copies, int resolution, int landscape, int,
                                  int paper, const char *command, const char *file,
                                  const char *title, unsigned char *red, unsigned char *green,
                                  unsigned char *blue) {
    PrintJob &c = Cell_to_prt;
    // 0 to 10 copies are kept, and anything else becomes 1.
    c.copies = copies < 0 || copies > 10 ? 1 : copies;
    PageSettings &p = PAGE_SET;
    // The command counts papers from 1, PAGE_SET from 0. Set_paper takes no arguments, so paper
    // and landscape must be stored before it is called.
    p.paper = paper - 1;
    p.landscape = landscape;
    Set_paper();
    p.psFileName = file ? file : "";
    p.hasTitle = title && std::strlen(title) > 1;
    p.title = p.hasTitle ? title : "";
    p.mode = mode;
    p.colorCommand = p.greyCommand = command ? command : "";
    p.resolution = resolution;
    c.depth = 24;
    c.planes[0] = red;
    c.planes[1] = green;
    c.planes[2] = blue;
    const int done = HDF_start_printdoit(3);
    free_planes(c.planes);
    return done;
}
