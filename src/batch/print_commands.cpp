// Printing and geometry report commands: the granule's image sent to a printer or a
// PostScript file, and the boxes of granules with the area that covers them all.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "app/app.h"
#include "app/granule_box.h"
#include "app/numeric.h"
#include "batch/batch.h"
#include "export/export.h"
#include "export/print.h"
#include "hdf/attributes.h"
#include "hdf/hdf.h"
#include "modis/composites.h"
#include "modis/modis.h"
#include "overlay/legend.h"
#include "proj/proj.h"
#include "userrgb/userrgb.h"

// Turns the current granule into a colour image for a printer or a PostScript file, and reports
// granule boxes with the area covering them all. Both print commands share one worker, which
// resets and parses the options, settles projection, box and pixel size in globals, has
// compute_color_image build three separate colour planes and hands them to the printing code. The
// planes are built at the size held in TOWOMOD, so that size must be stored first. The geometry
// report keeps its running union in COMMONZONE, which nothing here clears between commands.
double COMMONZONE[4] = {0, 0, 0, 0};

namespace {

int word(const char *key) { return gryvane::float_to_int<int>(Get_Word(key)); }

// The shared empty string outlives the call, so the c_str() pointers that echo() keeps stay valid
// even when a slot is unset.
const std::string &text_of(const StringSlot &slot) {
    static const std::string empty;
    return slot ? *slot : empty;
}

// Text given but empty counts as not given. Afterwards the slot holds a value, which is why the
// worker dereferences Orientation, Type and the others without a test.
void default_text(StringSlot &slot, const std::string &value) {
    if (!slot || slot->empty()) slot = value;
}

// The result points into path, so it lives only as long as that buffer. "/data/a.hdf" gives
// "a.hdf", and a path without a slash comes back whole.
const char *base_name(const char *path) {
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Puts the composite type back on every way out of the printing worker.
struct WindowTypeGuard {
    // The value is captured on construction, so the guard has to exist before the worker assigns
    // MAINWINDOWTYPE.
    int saved = MAINWINDOWTYPE;
    ~WindowTypeGuard() { MAINWINDOWTYPE = saved; }
};

// Nulling each pointer makes a second call harmless, since free() ignores null, and gives a
// builder that runs afterwards empty planes to fill.
void release(unsigned char **r, unsigned char **g, unsigned char **b) {
    for (unsigned char **p : {r, g, b}) {
        std::free(*p);
        *p = nullptr;
    }
}

void echo(int destination, int dpi, int copies) {
    const char *type = text_of(STRINGS.Type).c_str(), *paper = text_of(STRINGS.PaperFormat).c_str();
    const char *orientation = text_of(STRINGS.Orientation).c_str(), *print = text_of(STRINGS.Print).c_str();
    const char *title = text_of(STRINGS.PageTitle).c_str();
    const double enhance = Get_Word("Enhance=");
    if (destination == 1)
        std::printf("send_to_PS_File     FileName=\"%s\"  \\\n                 Type=%s  PaperFormat=%s "
                    "Dpi=%d Copies=%d\\\n                  Orientation=%s  Print=%s Enhance=%.1f\\\n"
                    "                 PageTitle=\"%s\"",
                    text_of(STRINGS.FileName).c_str(), type, paper, dpi, copies, orientation, print,
                    enhance, title);
    else
        std::printf("send_print_to_printer     Command=\"%s\"  \\\n                 Type=%s  "
                    "PaperFormat=%s Dpi=%d Copies=%d\\\n                 Orientation=%s  Print=%s "
                    "Enhance=%.1f\\\n                 PageTitle=\"%s\"",
                    text_of(STRINGS.Command).c_str(), type, paper, dpi, copies, orientation, print,
                    enhance, title);
    const double r0 = Get_Word("minR="), r1 = Get_Word("maxR="), g0 = Get_Word("minG="),
                 g1 = Get_Word("maxG="), b0 = Get_Word("minB="), b1 = Get_Word("maxB=");
    // A pair with equal ends means no limits were given. One differing pair is enough to print all
    // three, so minR=10 maxR=200 alone also shows the zeros of green and blue.
    if (r0 != r1 || g0 != g1 || b0 != b1)
        std::printf("\\ \n                  minR=%.2f maxR=%.2f  minG=%.2f maxG=%.2f minB=%.2f maxB=%.2f",
                    r0, r1, g0, g1, b0, b1);
    if (Get_Word("LatitudeMin=") != Get_Word("LatitudeMax="))
        std::printf("\\ \n                   LatitudeMin=%.5f  LatitudeMax=%.5f LongitudeMin=%.5f "
                    "LongitudeMax=%.5f",
                    Get_Word("LatitudeMin="), Get_Word("LatitudeMax="), Get_Word("LongitudeMin="),
                    Get_Word("LongitudeMax="));
    std::printf("\n");
}

}  // namespace

// Returns 1 with planes the caller must release, or 0 when there is no red plane. Only red is
// tested, so after a 1 the caller still has to check green and blue.
int compute_color_image(unsigned char **red, unsigned char **green, unsigned char **blue) {
    *red = *green = *blue = nullptr;
    const int W = TOWOMOD.requestedWidth, H = TOWOMOD.requestedHeight;
    const bool onePlane = MAINWINDOWTYPE == -1 || MAINWINDOWTYPE == 1;
    if (onePlane) {
        build_1km_latlon_resolution(HDFFileName, 0, -1);
        build_simple_sds_image(red, green, blue);
        if (!*red) return 0;
    } else {
        // A printed composite has a white background, and so do later images.
        if (TOWOMOD.background == 0) TOWOMOD.background = 255;
        // A type without a case builds nothing: red stays null and the function returns 0, unless
        // the user composite below fills the planes.
        switch (MAINWINDOWTYPE) {
            case 0: build_modis_rgb_select(HDFFileName, 1, red, green, blue); break;
            case 2: build_modis_rgb_thermal_select(HDFFileName, 1, red, green, blue); break;
            case 3: build_modis_rgb_THERMAL_select(HDFFileName, 1, red, green, blue); break;
            case 4: build_modis_rgb_ICEWATER_select(HDFFileName, 1, red, green, blue); break;
            case 5: build_modis_rgb_NDVI_select(HDFFileName, 1, red, green, blue); break;
            default: break;
        }
        // The user composite replaces the one just built. The old planes are freed first because
        // the builder is given the same three pointers to fill.
        if (MAINUSERWINDOW[0]) {
            release(red, green, blue);
            int w = W, h = H;
            build_USER_RGB_select(HDFFileName, red, green, blue, &w, &h, W, H);
        }
    }
    if (!*red) return 0;
    const int keptIcon = addings;
    // The setting is zero just for the overlay call and is put back straight after, with no return
    // in between that could leave it changed.
    addings = 0;
    insert_all_addings(red, green, blue, W, H);
    addings = keptIcon;
    // These two calls take the plane pointers themselves, so green and blue must exist too. The
    // call above took their addresses and may have altered them, hence the new test here and the
    // one on return.
    if (onePlane && COLORSCALE[0].on && *green && *blue) {
        insert_color_scale(0, *red, *green, *blue, W, H);
        insert_annots(0, *red, *green, *blue, W, H);
    }
    return *red ? 1 : 0;
}

int Ftrdec_send_to_printer2(char *rest, int destination) {
    if (STRINGS.Print) STRINGS.Print->clear();
    Set_Word("Copies=", 1);
    Set_Word("Enhance=", 0);
    Set_Word("DPI=", 300);
    // Option words are shared between commands, so they are reset before the line is parsed; doing
    // it afterwards would wipe what was typed. Zero at both ends of a pair stands for "not given".
    for (const char *key : {"minR=", "maxR=", "minG=", "maxG=", "minB=", "maxB=", "LatitudeMin=",
                            "LatitudeMax=", "LongitudeMin=", "LongitudeMax="})
        Set_Word(key, 0);
    Ftr_anallineoptions(rest);
    Ftr_analstrings(rest);
    gryvane::refuse_large_size_options();
    SET_ENHANCE_VALUE();
    SET_SCALING();
    default_text(STRINGS.PageTitle, base_name(HDFFileName));
    default_text(STRINGS.Orientation, "PORTRAIT");
    default_text(STRINGS.Type, "Color");
    default_text(STRINGS.PaperFormat, "A4");
    default_text(STRINGS.Command, "lp");
    default_text(STRINGS.FileName, "print.ps");
    // Only the first 8 characters are compared, ignoring case: "portrait" gives 0 and any other
    // text selects landscape. Type works alike, with everything but BLACK&WHITE printed in colour.
    const int landscape = strncasecmp(STRINGS.Orientation->c_str(), "PORTRAIT", 8) == 0 ? 0 : 1;
    const int grey = strncasecmp(STRINGS.Type->c_str(), "BLACK&WHITE", 11) == 0 ? 1 : 0;
    const int paper = Ftrdec_paperformat(STRINGS.PaperFormat->c_str());
    const int copies = word("Copies="), dpi = word("DPI=");
    if (HDFVERBOSE) echo(destination, dpi, copies);
    if (HDFFileName[0] == '\0') {
        std::printf("create_MODIS_RGB_image(3) filename error !!\n");
        HDF_exitquitNetERR();
    }
    MODIS_file_set(HDFFileName);
    // One data set is passed on as 0 and a composite as 1, both to the geometry build here and to
    // the dimension call below; the two must agree.
    const bool sds = Ftrdec_imagestyle(text_of(STRINGS.Print).c_str()) == 1;
    if (sds) SDS_SELECTION();
    build_1km_latlon_resolution(HDFFileName, sds ? 0 : 1, -1);
    compute_ideal_size_and_shift(&paramsTO);

    WindowTypeGuard guard;
    // A composite as the image commands choose it: before any composite was named the
    // type is still "none" (-1), which would print an empty one-data-set image.
    MAINWINDOWTYPE = sds ? 1 : set_switch_window_type();
    const std::string fileName = *STRINGS.FileName;
    // An absolute name is used as it stands. A relative one is joined with exactly one slash, so
    // "/out" and "/out/" both turn "a.ps" into "/out/a.ps".
    const std::string output =
        fileName[0] == '/' || OUTPUTDIRECT.empty() ? fileName
        : OUTPUTDIRECT.back() == '/'              ? OUTPUTDIRECT + fileName
                                                  : OUTPUTDIRECT + "/" + fileName;
    const std::string product = destination == 1 ? output : "the print spooler";
    if (!compute_image_dimension_set_towomod(sds ? 0 : 1, HDFFileName, 0, 0, nullptr, nullptr)) {
        gryvane::report_output_failure(product, "the output size could not be set");
        return 0;
    }
    UserGeometry &u = USERGEOMETRY;
    if (word("WidthTo=") > 0 && word("HeightTo=") > 0) {
        u.width = word("WidthTo=");
        u.height = word("HeightTo=");
    }
    // Code 30 is NOPROJECTION in the PROJECTION table. The ideal size then overrides WidthTo= and
    // HeightTo=, which is why this test comes second.
    if (paramsTO.code == 30 && GEOMETRY.idealWidth > 0 && GEOMETRY.idealHeight > 0) {
        u.width = GEOMETRY.idealWidth;
        u.height = GEOMETRY.idealHeight;
    }
    if (sds || STRINGS.Index) INIT_ALL_INDEX(HDFFILE.current, STRINGS.Index ? STRINGS.Index->c_str() : "");
    set_user_geometry();
    if (!gryvane::user_box_holds_data()) return 0;
    // Longitudes come first in this array, whereas COMMONZONE holds latitudes first.
    TOWOMOD.requestedBox[0] = u.lonMin;
    TOWOMOD.requestedBox[1] = u.lonMax;
    TOWOMOD.requestedBox[2] = u.latMin;
    TOWOMOD.requestedBox[3] = u.latMax;
    TOWOMOD.squarePixel = 1;
    // A box more than three times as wide as high in degrees gives up square pixels for a 3000 by
    // 3000 image. With 30 degrees of latitude, 100 of longitude qualifies (100 > 90) but 80 does
    // not.
    if (paramsTO.code != 30 &&
        std::fabs(GEOMETRY.lonMax - GEOMETRY.lonMin) > 3 * std::fabs(GEOMETRY.latMax - GEOMETRY.latMin)) {
        TOWOMOD.squarePixel = 0;
        u.width = u.height = 3000;
    }
    // Each side is capped on its own, so 20000 by 5000 becomes 10000 by 5000. The result must
    // reach TOWOMOD before compute_color_image reads it.
    if (u.width > 10000) u.width = 10000;
    if (u.height > 10000) u.height = 10000;
    TOWOMOD.requestedWidth = u.width;
    TOWOMOD.requestedHeight = u.height;

    unsigned char *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!compute_color_image(&red, &green, &blue)) {
        release(&red, &green, &blue);
        gryvane::report_output_failure(product, "no image was built");
        return 0;
    }
    // Catches a missing green or blue plane, which compute_color_image lets through; release()
    // then frees whichever planes do exist.
    if (!red || !green || !blue) {
        std::printf("Unable to get memory space!!\n");
        release(&red, &green, &blue);
        gryvane::report_output_failure(product, "no memory for the image");
        return 0;
    }
    // Below 1 dot per inch nothing could be printed: the dialog's default.
    const int resolution = dpi < 1 ? 150 : dpi;
    const int done = HDF_start_printRGBdoitfromcom(
        destination, copies, resolution, landscape, grey, paper, STRINGS.Command->c_str(),
        output.c_str(), text_of(STRINGS.PageTitle).c_str(), red, green, blue);
    // The printing code has said why in its message.
    if (!done) gryvane::note_output_failure();
    return done;
}

void Ftrdec_send_to_printer(char *rest) { Ftrdec_send_to_printer2(rest, 0); }

void Ftrdec_send_to_PS_File(char *rest) { Ftrdec_send_to_printer2(rest, 1); }

// Reports the file named in HDFFileName and widens the common area by its box. A negative product
// type returns early and leaves the common area untouched.
void Ftrdec_modis_geometry_print_loop() {
    MODIS_file_set(HDFFileName);
    if (ATMCOR.productType < 0) return;
    const GranuleGeometry &g = GEOMETRY;
    double lonMin, lonMax;
    reported_longitudes(g, &lonMin, &lonMax);
    double *z = COMMONZONE;
    // Equal latitude limits mark the area as still empty. Seeding it with the first box keeps the
    // initial zeros out of the union: a granule at 30 to 45 would otherwise give 0 to 45. A second
    // one at 40 to 60 then yields 30 to 60.
    if (z[0] == z[1]) {
        z[0] = g.latMin;
        z[1] = g.latMax;
        z[2] = lonMin;
        z[3] = lonMax;
    }
    // When one operand is NaN, fmin and fmax return the other, so an undefined limit does not
    // spoil the union.
    z[0] = std::fmin(z[0], g.latMin);
    z[1] = std::fmax(z[1], g.latMax);
    z[2] = std::fmin(z[2], lonMin);
    z[3] = std::fmax(z[3], lonMax);
    std::printf("MODIS_geometry_print  %s (%s)  latitute: %.6f  %.6f longitude: %.6f  %.6f \n"
                "                           (GLOBAL COMMON AREA latitute: %.6f  %.6f longitude: "
                "%.6f  %.6f\n",
                g.dayNightText, base_name(HDFFileName), g.latMin, g.latMax, lonMin, lonMax, z[0],
                z[1], z[2], z[3]);
}

void Ftrdec_modis_geometry_print(char *rest) {
    Ftrdec_set_input_file(rest, 0);
    if (HDFFILENAME.empty()) {
        Ftrdec_modis_geometry_print_loop();
        return;
    }
    // The index is held below both the fixed list size and the vector's real length, as the vector
    // may be shorter.
    for (int k = 0; k < kInputListSize && k < int(LDIRITEMSBK.size()); ++k) {
        SDEND_ALL();
        if (LDIRITEMSBK[k].empty()) continue;
        const std::string path = HDFFILENAME + LDIRITEMSBK[k];
        // The report reads its file from this global, so the name has to be stored before the
        // check and the call. The last name tried stays in force after the loop.
        std::snprintf(HDFFileName, sizeof HDFFileName, "%s", path.c_str());
        if (HDFVERBOSE) std::printf("%s\n", HDFFileName);
        // A file that fails the check is passed over and the loop goes on with the next entry.
        if (Zel_readfilecheckHDF(HDFFileName)) {
            READ_GLOBALS(HDFFileName);
            Ftrdec_modis_geometry_print_loop();
        }
    }
}
