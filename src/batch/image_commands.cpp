// The single-image commands: composites, one data set in colour or its values, and the
// composite's raw planes, each written from the current input file.
#include <cstdio>
#include <string>
#include <strings.h>

#include "app/app.h"
#include "app/numeric.h"
#include "batch/batch.h"
#include "export/export.h"
#include "hdf/hdf.h"
#include "imageview/pixel_filter.h"
#include "modis/export_rebuild.h"
#include "modis/modis.h"
#include "proj/proj.h"

// Indexed by the log scaling flag, reduced to 0 or 1 first. A const array is local to its file
// unless declared extern beforehand, and the HDF raster commands use this one too.
const char *const LUTMode[2] = {"Linear", "Log"};

namespace {

// The value steers run_image_command throughout: which options are reset, which preparation runs,
// what is echoed and which writer is called.
enum class Output { Jpeg, Geotiff, SdsJpeg, SdsGeotiff, SdsValues, RgbPlanes };

// What differs between the commands. Each handler builds one as a temporary that lives until
// run_image_command returns; the pointers refer to string literals, so nothing is owned.
struct ImageCommand {
    Output output;
    const char *echoName;    // also the start of the fatal message
    const char *fatal;       // message of a missing input or output name
    const char *noComposite; // message of a granule without composite
};

// Goes through float_to_int because a plain cast of a double that does not fit in int is
// undefined.
int word(const char *key) { return gryvane::float_to_int<int>(Get_Word(key)); }

// Separates commands that work on a selected data set from those that need a composite. RgbPlanes
// counts as a composite.
bool is_sds(Output o) {
    return o == Output::SdsJpeg || o == Output::SdsGeotiff || o == Output::SdsValues;
}

const char *kIndent = "                  ";

// The box lines shared by every echo, after the command's own head.
void echo_box() {
    // Begins by closing the head line with a backslash and leaves its own last line open, so a
    // range can follow before echo ends the line.
    const UserGeometry &u = USERGEOMETRY;
    std::printf("\\ \n%sLatitudeMin= %f LatitudeMax= %f \\ \n%sLongitudeMin=  %f LongitudeMax= %f ",
                kIndent, u.latMin, u.latMax, kIndent, u.lonMin, u.lonMax);
}

void echo_colour_ranges() {
    const double r0 = Get_Word("minR="), r1 = Get_Word("maxR="), g0 = Get_Word("minG="),
                 g1 = Get_Word("maxG="), b0 = Get_Word("minB="), b1 = Get_Word("maxB=");
    if (r0 != r1 || g0 != g1 || b0 != b1)
        std::printf("\\ \n%sminR=%.2f maxR=%.2f  minG=%.2f maxG=%.2f minB=%.2f maxB=%.2f", kIndent,
                    r0, r1, g0, g1, b0, b1);
}

// Call only after sizing, since width and height come from USERGEOMETRY. Each case prints just the
// head; box and ranges are added after the switch.
void echo(const ImageCommand &c, const std::string &fileName) {
    const UserGeometry &u = USERGEOMETRY;
    const char *name = fileName.c_str();
    const char *index = STRINGS.Index ? STRINGS.Index->c_str() : "";
    switch (c.output) {
        case Output::Jpeg:
            std::printf("%s    Filename=\"%s\" width= %d height= %d Quality=%d", c.echoName, name,
                        u.width, u.height, gryvane::float_to_int<int>(MISC_OPTIONS.quality));
            break;
        case Output::Geotiff:
            std::printf("%s    Filename=\"%s\" width= %d height= %d ", c.echoName, name, u.width,
                        u.height);
            break;
        case Output::SdsJpeg:
        case Output::SdsGeotiff:
            std::printf("%s    Filename=\"%s\" Index=%s   width= %d height= %d Quality=%d LUTMode=%s",
                        c.echoName, name, index, u.width, u.height,
                        gryvane::float_to_int<int>(MISC_OPTIONS.quality),
                        LUTMode[MISC_OPTIONS.log_scaling ? 1 : 0]);
            break;
        case Output::SdsValues:
            std::printf("%s    Filename=\"%s\" Index=%s  IntScale=%f width= %d height= %d ",
                        c.echoName, name, index, Get_Word("IntScale="), u.width, u.height);
            break;
        case Output::RgbPlanes:
            // A plane number of 1 or more may come without a file name, so that form shows the
            // plane and its X and Y position instead.
            if (word("Plane=") < 1)
                std::printf("%s    Filename=\"%s\" width= %d height= %d ", c.echoName, name,
                            u.width, u.height);
            else
                std::printf("%s    Plane=%d X=%d Y=%d width= %d height= %d ", c.echoName,
                            word("Plane="), word("X="), word("Y="), u.width, u.height);
            break;
    }
    echo_box();
    if (is_sds(c.output)) {
        if (Get_Word("Zin=") != Get_Word("Zax="))
            std::printf("\\ \n%smin=%.2f max=%.2f", kIndent, Get_Word("Zin="), Get_Word("Zax="));
    } else {
        echo_colour_ranges();
    }
    std::printf("\n");
}

// Resets options, parses the line, checks names, prepares the data set or composite, fixes
// geometry and size, then writes. The order matters: defaults must precede parsing, and the
// geometry must exist before the box tests and the sizing. A missing name ends the run, while an
// absent composite or a failed sizing is reported and only ends this command.
void run_image_command(const ImageCommand &c, char *rest) {
    const bool sds = is_sds(c.output), planes = c.output == Output::RgbPlanes;
    for (const char *key : {"Width=", "Height=", "LatitudeMin=", "LatitudeMax=", "LongitudeMin=",
                            "LongitudeMax="})
        Set_Word(key, 0);
    if (sds) {
        // The values export has no quality; it takes a scale factor instead, where 1 is the
        // default.
        if (c.output == Output::SdsValues) Set_Word("IntScale=", 1);
        else Set_Word("Quality=", 96);
        // Done before parsing, or it would drop the strings of this line.
        clear_strings();
    } else {
        for (const char *key : {"Enhance=", "minR=", "minG=", "minB=", "maxR=", "maxG=", "maxB="})
            Set_Word(key, 0);
        if (planes) {
            Set_Word("Short=", 0);
            // A default below 1 means output to a named file; the line has to ask for a workspace
            // plane explicitly.
            Set_Word("Plane=", -1);
            Set_Word("X=", 0);
            Set_Word("Y=", 0);
        } else {
            Set_Word("Quality=", 96);
        }
    }
    Ftr_anallineoptions(rest);
    Ftr_analstrings(rest);
    gryvane::refuse_large_size_options();
    if (c.output == Output::SdsJpeg) create_MODIS_SDS_JPEG_image = 1;
    if (planes) set_last_dravost_geometry(0, 0);
    const std::string fileName = STRINGS.FileName ? *STRINGS.FileName : "";
    // Plane=2 is accepted without FileName=, whereas Plane=0 or the default -1 still needs one.
    // The input file is required either way.
    const bool workspace = planes && word("Plane=") >= 1;
    if (HDFFileName[0] == '\0' || (fileName.empty() && !workspace)) {
        std::printf("%s", c.fatal);
        HDF_exitquitNetERR();
    }
    // Also ensures that the slot holds a string, because both INIT_ALL_INDEX calls dereference it.
    if (sds && (!STRINGS.Index || STRINGS.Index->empty())) STRINGS.Index = "-1";
    MODIS_file_set(HDFFileName);
    const int product = ATMCOR.productType;
    // Data set commands always make the selection; composites do so only for these three product
    // types.
    if (sds || product == 4 || product == 6 || product == 7) SDS_SELECTION();
    if (!sds) SET_ENHANCE_VALUE();
    // Data set images store their quality further down, once the box is known to hold data. The
    // plane and values exports leave the stored quality alone.
    if (!sds && !planes) MISC_OPTIONS.quality = float(word("Quality="));
    const std::string localtext = OUTPUTDIRECT + fileName;
    if (!sds) {
        // Tested before MAINWINDOWTYPE is changed, so this return has nothing to put back.
        if (!is_rgb_image()) {
            // The product is missing: the run's status says so.
            std::string why = c.noComposite;
            while (!why.empty() && why.back() == '\n') why.pop_back();
            // A workspace plane may have no file name, so the report names the plane rather than a
            // bare output directory.
            gryvane::report_output_failure(workspace ? "the workspace plane" : localtext, why.c_str());
            return;
        }
        MAINWINDOWTYPE = set_switch_window_type();
        // The band readers drop filtered pixels like missing ones: only a user RGB
        // composite can give them the filter's colour.
        const PixelFilter &f = PIXELFILTER;
        if (MAINUSERWINDOW[0] != 1 && f.lut_on && f.lut_red && f.filter_mask)
            std::printf("The pixel filter's colour is not applied on this composite: its filtered "
                        "pixels take the background (user RGB composites take the colour)\n");
    }
    // The plane command keeps the requested size as it stands; for the others a size left by an
    // earlier export must not carry over.
    if (!planes) TOWOMOD.requestedWidth = TOWOMOD.requestedHeight = 0;
    if (sds) INIT_ALL_INDEX(HDFFILE.current, STRINGS.Index->c_str());
    // The second argument is 0 for a data set and 1 for a composite, the same choice that the
    // sizing call makes below.
    build_1km_latlon_resolution(HDFFileName, sds ? 0 : 1, -1);
    compute_ideal_size_and_shift(&paramsTO);
    set_user_geometry();
    if (!gryvane::user_box_holds_data()) {
        // Data set commands did not touch the window type, so only composites put it back.
        if (!sds) MAINWINDOWTYPE = SAVEMAINWINDOWTYPE;
        return;
    }
    // The values export skips this and keeps the stored settings. For the images an absent
    // LUTMode, or any word other than "log" in any case, means linear.
    if (sds && c.output != Output::SdsValues) {
        MISC_OPTIONS.quality = float(word("Quality="));
        MISC_OPTIONS.log_scaling =
            STRINGS.LUTMode && strcasecmp(STRINGS.LUTMode->c_str(), "LOG") == 0 ? 1 : 0;
    }
    int width = 0, height = 0;
    gryvane::command_output_size(&width, &height);
    // Zero means failure. The grid check comes after success, when the output dimensions have been
    // set.
    if (!compute_image_dimension_set_towomod(sds ? 0 : 1, HDFFileName, width, height, nullptr,
                                             nullptr)) {
        gryvane::report_output_failure(localtext, "the output size could not be set");
        return;
    }
    gryvane::refuse_large_grid();
    if (sds) {
        // Selected again after the sizing. The valid data test must pass before the value range
        // and then the scaling are worked out.
        INIT_ALL_INDEX(HDFFILE.current, STRINGS.Index->c_str());
        if (!gryvane::user_box_holds_valid_data()) return;
        SET_CONVERTMINMAX();
        SET_SCALING();
    }
    if (HDFVERBOSE) echo(c, fileName);
    // Packs both values into one number, for example 1 and 3 into 103. Only the composite JPEG and
    // GeoTIFF writers receive it; the single data set writers get 0.
    const int writerType = 100 * MAINUSERWINDOW[0] + MAINWINDOWTYPE;
    switch (c.output) {
        case Output::Jpeg: HDF_filewriteJPEGdoit(writerType, localtext); break;
        case Output::Geotiff: HDF_filewriteGEOTIFFdoit(writerType, localtext); break;
        case Output::SdsJpeg: HDF_filewriteJPEGsingledoit(0, localtext); break;
        case Output::SdsGeotiff: HDF_filewriteGEOTIFFsingledoit(0, localtext); break;
        case Output::SdsValues:
            // Passed as a float rather than through word(), which would cut a scale of 0.5 to 0.
            HDF_filewriteGEOTIFFsingleSDSdoit(0, localtext, float(Get_Word("IntScale=")));
            break;
        case Output::RgbPlanes:
            // The flag is inverted: Short=0, the default, passes 1. Because word() truncates,
            // Short=0.5 counts as 0 as well.
            if (!build_modis_RGBSPECFORMATONFILE(HDFFileName, localtext.c_str(), 1,
                                                 word("Short=") == 0 ? 1 : 0, word("Plane="),
                                                 word("X="), word("Y="), 0, nullptr))
                gryvane::report_output_failure(localtext, "the planes could not be built");
            break;
    }
    // Ends the temporary window type of a composite, also after failed planes, as that case breaks
    // out of the switch instead of returning.
    if (!sds) MAINWINDOWTYPE = SAVEMAINWINDOWTYPE;
}

// The trailing newline is stripped before the text goes into a failure report.
const char *kNoRgb = "Gryvane do'nt know, how to create a rgb image!!\n";

}  // namespace

void Ftrdec_export_MODIS_JPEG(char *rest) {
    run_image_command({Output::Jpeg, "create_MODIS_JPEG_image",
                       "create_MODIS_JPEG_image filename error !!\n",
                       "Gryvane doesn't know, how to create a rgb image!!\n"},
                      rest);
}

void Ftrdec_export_MODIS_GEOTIFF(char *rest) {
    run_image_command({Output::Geotiff, "create_MODIS_GEOTIFF_image",
                       "create_MODIS_GEOTIFF_image filename error !!\n", kNoRgb},
                      rest);
}

// The last text is empty because data set commands never reach the composite test that would use
// it.
void Ftrdec_export_MODIS_SDS_JPEG(char *rest) {
    run_image_command({Output::SdsJpeg, "create_MODIS_SDS_JPEG_image",
                       "create_MODIS_SDS_JPEG_image filename error !!\n", ""},
                      rest);
}

void Ftrdec_export_MODIS_SDS_GEOTIFF_IMAGE(char *rest) {
    run_image_command({Output::SdsGeotiff, "create_MODIS_SDS_GEOTIFF_image",
                       "create_MODIS_SDS_GEOTIFF_image filename error !!\n", ""},
                      rest);
}

// Writes through the scaled values writer, so IntScale= matters here while Quality= and LUTMode=
// are not applied.
void Ftrdec_export_MODIS_GEOTIFF_SDS(char *rest) {
    run_image_command({Output::SdsValues, "export_MODIS_GEOTIFF_SDS",
                       "export_MODIS_GEOTIFF_SDS filename error !!\n", ""},
                      rest);
}

// The one command that can run without FileName=, when Plane= is 1 or more.
void Ftrdec_export_MODIS_RGB(char *rest) {
    run_image_command({Output::RgbPlanes, "create_MODIS_RGB_image",
                       "create_MODIS_RGB_image filename error!!\n", kNoRgb},
                      rest);
}
