// Keyword dispatcher: the vocabulary of the command language, in the order in which the
// first word of a line is tried against it.
#include "batch/batch.h"

#include "app/app.h"
#include "batch/option_table.h"

#include <cstring>
#include <vector>
#include <strings.h>

int create_MODIS_SDS_JPEG_image = 0;

namespace gryvane {
namespace {

struct KeywordTest {
    const char *keyword;
    const char *alias;  // second keyword of the same test, or null
    void (*handler)(char *rest);
};

// A first word runs the command it names in full, in any case: a word with letters added
// is no command.
const KeywordTest kKeywords[] = {
    {"VERBOSE", nullptr, Ftrdec_verbose},
    {"SEND_SYSTEM", nullptr, Ftrdec_sendsystem},
    {"SET_INPUT_DIRECTORY", nullptr, Ftrdec_set_input_directory},
    {"SET_OUTPUT_DIRECTORY", nullptr, Ftrdec_set_output_directory},
    {"SET_INPUT_HDF_FILE", nullptr, [](char *r) { Ftrdec_set_input_file(r, 1); }},
    {"SET_HOME_DIRECTORY", nullptr, Ftrdec_set_home_directory},
    {"SET_MAP_DIRECTORY", nullptr, Ftrdec_set_map_directory},
    {"SET_TMP_DIRECTORY", nullptr, Ftrdec_set_tmp_directory},
    {"SET_IMAGE_BACKGROUND", nullptr, Ftrdec_set_image_background},
    {"SET_IMAGE_BACKROUND", nullptr, Ftrdec_set_image_background},
    {"SELECT_SDS", nullptr, Ftrdec_set_sds_name},
    {"ANCILIARY_PRINT", nullptr, Ftrdec_anciliary_print},
    {"MODIS_GEOMETRY_PRINT", nullptr, Ftrdec_modis_geometry_print},
    {"EXPORT_MODIS_RAW_SDS_TO_HDF", nullptr, Ftrdec_export_MODIS_raw_sds_to_hdf},
    {"EXPORT_MODIS_RAW_SDS", nullptr, Ftrdec_export_MODIS_raw_sds},
    {"EXPORT_RAW_SDS_TO_HDF", nullptr, Ftrdec_export_raw_sds_to_hdf},
    {"EXPORT_RAW_SDS", nullptr, Ftrdec_export_raw_sds},
    {"EXPORT_MODIS_PROJECTED_SDS_TO_HDF", nullptr,
     Ftrdec_export_MODIS_projected_sds_to_hdf},
    {"EXPORT_MODIS_PROJECTED_SDS", nullptr, Ftrdec_export_MODIS_projected_sds},
    {"CREATE_MODIS_HDF_IMAGE", nullptr, Ftrdec_create_MODIS_HDF_image},
    {"CREATE_MODIS_SDS_HDF_IMAGE", nullptr, Ftrdec_export_MODIS_SDS_HDF_image},
    {"CREATE_MODIS_JPEG_IMAGE", nullptr, Ftrdec_export_MODIS_JPEG},
    {"CREATE_MODIS_GEOTIFF_IMAGE", nullptr, Ftrdec_export_MODIS_GEOTIFF},
    {"CREATE_MODIS_SDS_JPEG_IMAGE", nullptr, Ftrdec_export_MODIS_SDS_JPEG},
    {"CREATE_MODIS_SDS_GEOTIFF_IMAGE", nullptr,
     Ftrdec_export_MODIS_SDS_GEOTIFF_IMAGE},
    {"EXPORT_MODIS_GEOTIFF_SDS", nullptr, Ftrdec_export_MODIS_GEOTIFF_SDS},
    {"CREATE_MODIS_RGB_IMAGE", nullptr, Ftrdec_export_MODIS_RGB},
    {"CREATE_MODIS_RGB_MOSAIC", nullptr, Ftrdec_export_MODIS_RGB_mosaic},
    {"CREATE_MODIS_RGB_HDF_MOSAIC", nullptr, Ftrdec_export_MODIS_RGB_HDF_mosaic},
    {"CREATE_MODIS_SDS_MOSAIC", nullptr, Ftrdec_export_MODIS_SDS_mosaic},
    {"CREATE_MODIS_SDS_HDF_MOSAIC", nullptr, Ftrdec_export_MODIS_SDS_HDF_mosaic},
    {"SET_PROJECTION_TO_GEOMETRY", nullptr, Ftrdec_sendsetprojectionto},
    {"CLEAR_DATA", nullptr, Ftrdec_clear_data},
    {"ADD_EARTH_ICON", nullptr, Ftrdec_earth_icon},
    {"ADD_MAPS", nullptr, Ftrdec_earth_maps},
    {"ADD_GRIDS", nullptr, Ftrdec_earth_grids},
    {"SET_MODIS_PIXEL_FILTER", nullptr, Ftrdec_set_modis_pixel_filter},
    {"SET_PIXEL_FILTER", nullptr, Ftrdec_set_pixel_filter},
    {"SET_PIXEL_BACKGROUND", nullptr, Ftrdec_set_pixel_background},
    {"SET_COLOR_SCALE_NAME", "SEND_COLOR_SCALE_NAME", Ftrdec_send_color_scale_name},
    {"SEND_TO_PRINTER", nullptr, Ftrdec_send_to_printer},
    {"SEND_TO_PS_FILE", nullptr, Ftrdec_send_to_PS_File},
    {"SET_SDS_ENHANCE", "SEND_SDS_ENHANCE", Ftrdec_send_sds_enhance},
    {"SEND_EXIT", nullptr, Ftrdec_send_exit},
    {"ADD_DRAVOST_MAPS", nullptr, Ftrdec_send_dravost_map},
    {"SET_BORDERLIGHTNING", nullptr, Ftrdec_set_borderlightning},
    {"SET_IMAGE_RGB_COMPOSITE", nullptr, Ftrdec_set_image_composite},
    {"SET_MISC_OPTIONS", nullptr, Ftrdec_set_misc_options},
    {"ADD_SCALE_TO_IMAGE", nullptr, Ftrdec_add_scale_to_image},
    {"ADD_TEXT", nullptr, Ftrdec_add_text_to_image},
    {"ADD_LATITUDE_LABELS", nullptr, Ftrdec_add_latlab_to_image},
    {"ADD_LONGITUDE_LABELS", nullptr, Ftrdec_add_lonlab_to_image},
    {"ADD_IMAGE_FRAME", nullptr, Ftrdec_add_image_frame},
    {"EXPORT_PROJECTION", nullptr, Ftrdec_export_projection},
    {"PIXEL_DUMP_SET", nullptr, Ftrdec_pixeldumpset},
    {"PIXEL_DUMP_OPTION", nullptr, Ftrdec_pixeldumpoption},
    {"PIXEL_DUMP", nullptr, Ftrdec_pixeldump},
    {"ADD_GLOBAL_ATTR", nullptr, [](char *r) { Ftrdec_add_global_attr(r, 0); }},
    {"ADD_SDS_ATTR", nullptr, [](char *r) { Ftrdec_add_global_attr(r, 1); }},
    {"CLEAR_GLOBAL_ATTR", nullptr, [](char *r) { Ftrdec_clear_global_attr(r, 0); }},
    {"CLEAR_SDS_ATTR", nullptr, [](char *r) { Ftrdec_clear_global_attr(r, 1); }},
    {"SET_GEOMETRY_FILE", nullptr, Ftrdec_set_geometry_file},
};

// Commands whose output box is the line's LatitudeMin= ... LongitudeMax= where the output
// projection gives none (each pair on its own: latitudes, longitudes).
const char *const kLineBox[] = {
    "CREATE_MODIS_JPEG_IMAGE",     "CREATE_MODIS_GEOTIFF_IMAGE", "CREATE_MODIS_SDS_JPEG_IMAGE",
    "CREATE_MODIS_SDS_GEOTIFF_IMAGE", "EXPORT_MODIS_GEOTIFF_SDS", "CREATE_MODIS_RGB_IMAGE",
    "CREATE_MODIS_HDF_IMAGE",      "CREATE_MODIS_SDS_HDF_IMAGE", "EXPORT_MODIS_PROJECTED_SDS",
    "EXPORT_MODIS_PROJECTED_SDS_TO_HDF", "SEND_TO_PS_FILE",      "SEND_TO_PRINTER",
    "CREATE_MODIS_RGB_MOSAIC",     "CREATE_MODIS_RGB_HDF_MOSAIC", "CREATE_MODIS_SDS_MOSAIC",
    "CREATE_MODIS_SDS_HDF_MOSAIC",
};

// False, each key named, for a box key of the line given where the projection's own box
// replaces it, since the command would not use it.
bool line_box_free(const char *keyword, const char *rest) {
    bool lineBox = false;
    for (const char *k : kLineBox) lineBox = lineBox || strcmp(k, keyword) == 0;
    if (!lineBox) return true;
    bool sound = true;
    const struct {
        const char *low, *high, *lowTo, *highTo;
    } pairs[] = {{"LatitudeMin=", "LatitudeMax=", "LatitudeMinTo=", "LatitudeMaxTo="},
                 {"LongitudeMin=", "LongitudeMax=", "LongitudeMinTo=", "LongitudeMaxTo="}};
    for (const auto &p : pairs) {
        if (Get_Word(p.lowTo) == Get_Word(p.highTo)) continue;
        for (const char *key : {p.low, p.high}) {
            if (!option_on_line(rest, key)) continue;
            printf("%s%s is not taken: the box of SET_PROJECTION_TO_GEOMETRY is in force!!\n",
                   command_label().c_str(), key);
            sound = false;
        }
    }
    return sound;
}

// False when the command's line breaks its option table (each fault reported).
bool line_options_valid(const char *keyword, const char *rest) {
    const std::vector<std::string> faults = line_faults(keyword, rest);
    for (const std::string &f : faults) printf("%s%s!!\n", command_label().c_str(), f.c_str());
    const bool box = faults.empty() && line_box_free(keyword, rest);
    return faults.empty() && box;
}

bool matches(const std::string &word, const char *keyword) {
    return keyword && strcasecmp(word.c_str(), keyword) == 0;
}

}  // namespace
}  // namespace gryvane

int Ftr_get_scan_line(std::string &line) {
    gryvane::PreparedLine prepared;
    if (!gryvane::prepare_command_line(line, prepared, false)) return 0;
    gryvane::end_setting_lives(gryvane::SettingLife::Line);
    if (!prepared.wordTooLong) {
        for (const gryvane::KeywordTest &test : gryvane::kKeywords) {
            if (gryvane::matches(prepared.word, test.keyword) ||
                gryvane::matches(prepared.word, test.alias)) {
                // A misspelt option would silently give a default: the run stops
                // before the command writes anything.
                if (!gryvane::line_options_valid(test.keyword, &line[prepared.rest]))
                    gryvane::refuse_command_line();
                gryvane::begin_command_line(test.keyword);
                gryvane::set_running_command(test.keyword);
                test.handler(&line[prepared.rest]);
                gryvane::set_running_command("");
                return 1;
            }
        }
    }
    printf("\n!! UNKNOWN OPTION %s\n", prepared.word.c_str());
    // Named with its line, as every other mistake of a line is.
    if (current_line_number > 0) {
        if (prepared.word.empty())
            printf("Line %zu: the line holds no command word!!\n", current_line_number);
        else
            printf("Line %zu: %s is not a command!!\n", current_line_number, prepared.word.c_str());
    }
    // The rest of the file still runs, but a command that was meant was not done.
    gryvane::note_output_failure();
    return 0;
}
