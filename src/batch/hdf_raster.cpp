// HDF raster image commands: the granule's composite, or one data set through the colour
// table, added as one more 24-bit raster image to an HDF file.
#include <cstdio>
#include <string>
#include <strings.h>

#include "app/app.h"
#include "batch/batch.h"
#include "batch/handler_text.h"
#include "export/export.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "proj/proj.h"

using gryvane::handler::has_text;
using gryvane::handler::text_of;
using gryvane::handler::word;

namespace {

const char *kIndent = "                  ";

// "CompressMode=JPEG" in any case, for this line only.
int jpeg_compression() {
    // Only the first four characters are compared, so "jpeg90" also gives 1, while "JPE" gives 0
    // because its terminator differs from the G. An absent slot gives 0.
    const StringSlot &mode = STRINGS.CompressMode;
    return mode && mode->size() >= 2 && strncasecmp(mode->c_str(), "JPEG", 4) == 0 ? 1 : 0;
}

// Must run before the line is parsed: it wipes the size and box of an earlier command, and the new
// line then overrides what it names. A line without Quality= thus ends up with 96.
void reset_geometry_options() {
    Set_Word("Quality=", 96);
    for (const char *key : {"Width=", "Height=", "LatitudeMin=", "LatitudeMax=", "LongitudeMin=",
                            "LongitudeMax="})
        Set_Word(key, 0);
}

// Mode is 1 for the composite and 0 for a data set. The grid check follows only a successful
// sizing; a failed one is reported here, so callers just skip the write.
bool size_output(int mode, const std::string &path) {
    int width = 0, height = 0;
    gryvane::command_output_size(&width, &height);
    if (compute_image_dimension_set_towomod(mode, HDFFileName, width, height, nullptr, nullptr)) {
        gryvane::refuse_large_grid();
        return true;
    }
    gryvane::report_output_failure(path, "the output size could not be set");
    return false;
}

// Prints the box held in USERGEOMETRY, not the options as typed, so it belongs after
// set_user_geometry. The last line stays open for the caller to continue or end.
void echo_box() {
    const UserGeometry &u = USERGEOMETRY;
    std::printf("%sLatitudeMin= %f LatitudeMax= %f \\ \n%sLongitudeMin=  %f LongitudeMax= %f",
                kIndent, u.latMin, u.latMax, kIndent, u.lonMin, u.lonMax);
}

// Both the input file and FileName= must be present. The dereference at the end relies on
// HDF_exitquitNetERR not returning when the slot is absent.
std::string required_name(const char *message) {
    if (HDFFileName[0] == '\0' || !has_text(STRINGS.FileName)) {
        std::printf("%s", message);
        HDF_exitquitNetERR();
    }
    return *STRINGS.FileName;
}

}  // namespace

void Ftrdec_create_MODIS_HDF_image(char *rest) {
    reset_geometry_options();
    // Zero in both ends of a range means no range was given, which the echo below relies on.
    for (const char *key : {"Enhance=", "minR=", "minG=", "minB=", "maxR=", "maxG=", "maxB="})
        Set_Word(key, 0);
    gryvane::handler::parse_line(rest);
    gryvane::refuse_large_size_options();
    const std::string fileName = required_name("create_MODIS_HDF_image filename error !!\n");
    MODIS_file_set(HDFFileName);
    const int product = ATMCOR.productType;
    if (product == 4 || product == 6 || product == 7) SDS_SELECTION();
    SET_ENHANCE_VALUE();
    MISC_OPTIONS.quality = float(word("Quality="));
    MISC_OPTIONS.hdfCompress = jpeg_compression();
    // Replaced for this command only; it feeds the writer's type number and is put back at the
    // end.
    MAINWINDOWTYPE = set_switch_window_type();
    // An earlier data set export leaves its own size here, so it is cleared before the geometry is
    // built.
    TOWOMOD.requestedWidth = TOWOMOD.requestedHeight = 0;
    build_1km_latlon_resolution(HDFFileName, 1, -1);
    compute_ideal_size_and_shift(&paramsTO);
    set_user_geometry();
    const std::string localtext = OUTPUTDIRECT + fileName;
    // Sizing is tried only when the box holds data. If either test fails nothing is written, but
    // control still reaches the restore of MAINWINDOWTYPE.
    if (gryvane::user_box_holds_data() && size_output(1, localtext)) {
        if (HDFVERBOSE) {
            const UserGeometry &u = USERGEOMETRY;
            std::printf("create_MODIS_HDF_image    Filename=\"%s\" width= %d height= %d "
                        "Enhance=%.1f\\ \n",
                        fileName.c_str(), u.width, u.height, Get_Word("Enhance="));
            echo_box();
            if (MISC_OPTIONS.hdfCompress)
                std::printf("\n                     CompressMode=JPEG Quality=%d ",
                            word("Quality="));
            const double r0 = Get_Word("minR="), r1 = Get_Word("maxR="), g0 = Get_Word("minG="),
                         g1 = Get_Word("maxG="), b0 = Get_Word("minB="), b1 = Get_Word("maxB=");
            // One differing pair prints all three: minR=0 maxR=0.5 with the others at 0 still
            // shows the G and B ranges.
            if (r0 != r1 || g0 != g1 || b0 != b1)
                std::printf("\\ \n%sminR=%.2f maxR=%.2f  minG=%.2f maxG=%.2f minB=%.2f maxB=%.2f",
                            kIndent, r0, r1, g0, g1, b0, b1);
            std::printf("\n");
        }
        // Two numbers travel in one: a window value of 1 and a type of 3 give 103. They stay
        // separable only while the type is within 0 to 99.
        HDF_filewritejpegHDFdoit(100 * MAINUSERWINDOW[0] + MAINWINDOWTYPE, localtext);
    }
    MAINWINDOWTYPE = SAVEMAINWINDOWTYPE;
}

void Ftrdec_export_MODIS_SDS_HDF_image(char *rest) {
    reset_geometry_options();
    // Has to precede parsing, or the strings of this very line would be lost.
    clear_strings();
    gryvane::handler::parse_line(rest);
    gryvane::refuse_large_size_options();
    const std::string fileName = required_name("create_MODIS_SDS_HDF_image filename error !!\n");
    // Beyond giving defaults, these two lines ensure that LUTMode and Index hold a string, since
    // both are dereferenced below without a test.
    gryvane::handler::default_text(STRINGS.LUTMode, "linear");
    if (!has_text(STRINGS.Index)) STRINGS.Index = "-1";
    MODIS_file_set(HDFFileName);
    SDS_SELECTION();
    MISC_OPTIONS.quality = float(word("Quality="));
    // The whole word must match, in any case: "log" gives 1, "log10" gives 0 and so linear.
    MISC_OPTIONS.log_scaling = strcasecmp(STRINGS.LUTMode->c_str(), "LOG") == 0 ? 1 : 0;
    MISC_OPTIONS.hdfCompress = jpeg_compression();
    TOWOMOD.requestedWidth = TOWOMOD.requestedHeight = 0;
    INIT_ALL_INDEX(HDFFILE.current, STRINGS.Index->c_str());
    // Set after parsing, so centre values typed on the line do not reach the geometry steps below.
    Set_Word("CenterLatitudeTo=", 8421);
    Set_Word("CenterLongitudeTo=", 8421);
    build_1km_latlon_resolution(HDFFileName, 0, -1);
    compute_ideal_size_and_shift(&paramsTO);
    set_user_geometry();
    const std::string localtext = OUTPUTDIRECT + fileName;
    // No window type was changed in this command, so it can return directly where the composite
    // command must run on to its restore.
    if (!gryvane::user_box_holds_data() || !size_output(0, localtext)) return;
    // The index is applied again after the sizing, ahead of the valid data test and the scaling
    // that work on the selected data set.
    INIT_ALL_INDEX(HDFFILE.current, STRINGS.Index->c_str());
    if (!gryvane::user_box_holds_valid_data()) return;
    SET_CONVERTMINMAX();
    SET_SCALING();
    UserGeometry &u = USERGEOMETRY;
    if (HDFVERBOSE) {
        std::printf("create_MODIS_SDS_HDF_image    Filename=\"%s\" Index=%s width= %d height= %d "
                    "\\ \n",
                    fileName.c_str(), STRINGS.Index->c_str(), u.width, u.height);
        echo_box();
        if (MISC_OPTIONS.hdfCompress)
            std::printf("\n                     CompressMode=JPEG Quality=%d LUTMode=%s",
                        word("Quality="), LUTMode[MISC_OPTIONS.log_scaling ? 1 : 0]);
        if (Get_Word("Zin=") != Get_Word("Zax="))
            std::printf("\\ \n%smin=%.2f max=%.2f", kIndent, Get_Word("Zin="), Get_Word("Zax="));
    }
    ReprojectionState &t = TOWOMOD;
    gryvane::request_user_box();
    // Written after request_user_box so that the size in USERGEOMETRY is the one that stands when
    // the writer starts.
    t.requestedWidth = u.width;
    t.requestedHeight = u.height;
    HDF_filewritejpegsingleHDFdoit(0, localtext);
}
