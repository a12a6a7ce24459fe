// Keyword dispatcher: the vocabulary of the command language, in the order in which the
// first word of a line is tried against it.
#include "batch/batch.h"

#include "app/app.h"

#include <cstring>
#include <strings.h>

int create_MODIS_SDS_JPEG_image = 0;

namespace gryvane {
namespace {

enum class Match { Whole, Prefix };

struct KeywordTest {
    const char *keyword;
    const char *alias;  // second keyword of the same test, or null
    Match rule;
    void (*handler)(char *rest);
};

// No keyword begins with one tried before it, and where one keyword begins with another
// the longer one comes first, so the first match is the longest.
const KeywordTest kKeywords[] = {
    {"VERBOSE", nullptr, Match::Whole, Ftrdec_verbose},
    {"SEND_SYSTEM", nullptr, Match::Prefix, Ftrdec_sendsystem},
    {"SET_INPUT_DIRECTORY", nullptr, Match::Prefix, Ftrdec_set_input_directory},
    {"SET_OUTPUT_DIRECTORY", nullptr, Match::Prefix, Ftrdec_set_output_directory},
    {"SET_INPUT_HDF_FILE", nullptr, Match::Prefix, [](char *r) { Ftrdec_set_input_file(r, 1); }},
    {"SET_HOME_DIRECTORY", nullptr, Match::Prefix, Ftrdec_set_home_directory},
    {"SET_MAP_DIRECTORY", nullptr, Match::Prefix, Ftrdec_set_map_directory},
    {"SET_TMP_DIRECTORY", nullptr, Match::Prefix, Ftrdec_set_tmp_directory},
    {"SET_IMAGE_BACKGROUND", nullptr, Match::Prefix, Ftrdec_set_image_background},
    {"SET_IMAGE_BACKROUND", nullptr, Match::Prefix, Ftrdec_set_image_background},
    {"SELECT_SDS", nullptr, Match::Prefix, Ftrdec_set_sds_name},
    {"ANCILIARY_PRINT", nullptr, Match::Prefix, Ftrdec_anciliary_print},
    {"MODIS_GEOMETRY_PRINT", nullptr, Match::Prefix, Ftrdec_modis_geometry_print},
    {"EXPORT_MODIS_RAW_SDS_TO_HDF", nullptr, Match::Prefix, Ftrdec_export_MODIS_raw_sds_to_hdf},
    {"EXPORT_MODIS_RAW_SDS", nullptr, Match::Prefix, Ftrdec_export_MODIS_raw_sds},
    {"EXPORT_RAW_SDS_TO_HDF", nullptr, Match::Prefix, Ftrdec_export_raw_sds_to_hdf},
    {"EXPORT_RAW_SDS", nullptr, Match::Prefix, Ftrdec_export_raw_sds},
    {"EXPORT_MODIS_PROJECTED_SDS_TO_HDF", nullptr, Match::Prefix,
     Ftrdec_export_MODIS_projected_sds_to_hdf},
    {"EXPORT_MODIS_PROJECTED_SDS", nullptr, Match::Prefix, Ftrdec_export_MODIS_projected_sds},
    {"CREATE_MODIS_HDF_IMAGE", nullptr, Match::Prefix, Ftrdec_create_MODIS_HDF_image},
    {"CREATE_MODIS_SDS_HDF_IMAGE", nullptr, Match::Prefix, Ftrdec_export_MODIS_SDS_HDF_image},
    {"CREATE_MODIS_JPEG_IMAGE", nullptr, Match::Prefix, Ftrdec_export_MODIS_JPEG},
    {"CREATE_MODIS_GEOTIFF_IMAGE", nullptr, Match::Prefix, Ftrdec_export_MODIS_GEOTIFF},
    {"CREATE_MODIS_SDS_JPEG_IMAGE", nullptr, Match::Prefix, Ftrdec_export_MODIS_SDS_JPEG},
    {"CREATE_MODIS_SDS_GEOTIFF_IMAGE", nullptr, Match::Prefix,
     Ftrdec_export_MODIS_SDS_GEOTIFF_IMAGE},
    {"EXPORT_MODIS_GEOTIFF_SDS", nullptr, Match::Prefix, Ftrdec_export_MODIS_GEOTIFF_SDS},
    {"CREATE_MODIS_RGB_IMAGE", nullptr, Match::Prefix, Ftrdec_export_MODIS_RGB},
    {"CREATE_MODIS_RGB_MOSAIC", nullptr, Match::Prefix, Ftrdec_export_MODIS_RGB_mosaic},
    {"CREATE_MODIS_RGB_HDF_MOSAIC", nullptr, Match::Prefix, Ftrdec_export_MODIS_RGB_HDF_mosaic},
    {"CREATE_MODIS_SDS_MOSAIC", nullptr, Match::Prefix, Ftrdec_export_MODIS_SDS_mosaic},
    {"CREATE_MODIS_SDS_HDF_MOSAIC", nullptr, Match::Prefix, Ftrdec_export_MODIS_SDS_HDF_mosaic},
    {"SET_PROJECTION_TO_GEOMETRY", nullptr, Match::Prefix, Ftrdec_sendsetprojectionto},
    {"CLEAR_DATA", nullptr, Match::Prefix, Ftrdec_clear_data},
    {"ADD_EARTH_ICON", nullptr, Match::Whole, Ftrdec_earth_icon},
    {"ADD_MAPS", nullptr, Match::Prefix, Ftrdec_earth_maps},
    {"ADD_GRIDS", nullptr, Match::Prefix, Ftrdec_earth_grids},
    {"SET_MODIS_PIXEL_FILTER", nullptr, Match::Prefix, Ftrdec_set_modis_pixel_filter},
    {"SET_PIXEL_FILTER", nullptr, Match::Prefix, Ftrdec_set_pixel_filter},
    {"SET_PIXEL_BACKGROUND", nullptr, Match::Prefix, Ftrdec_set_pixel_background},
    {"SET_COLOR_SCALE_NAME", "SEND_COLOR_SCALE_NAME", Match::Prefix, Ftrdec_send_color_scale_name},
    {"SEND_TO_PRINTER", nullptr, Match::Prefix, Ftrdec_send_to_printer},
    {"SEND_TO_PS_FILE", nullptr, Match::Prefix, Ftrdec_send_to_PS_File},
    {"SET_SDS_ENHANCE", "SEND_SDS_ENHANCE", Match::Prefix, Ftrdec_send_sds_enhance},
    {"SEND_EXIT", nullptr, Match::Prefix, Ftrdec_send_exit},
    {"ADD_DRAVOST_MAPS", nullptr, Match::Prefix, Ftrdec_send_dravost_map},
    {"SET_BORDERLIGHTNING", nullptr, Match::Prefix, Ftrdec_set_borderlightning},
    {"SET_IMAGE_RGB_COMPOSITE", nullptr, Match::Prefix, Ftrdec_set_image_composite},
    {"SET_MISC_OPTIONS", nullptr, Match::Prefix, Ftrdec_set_misc_options},
    {"ADD_SCALE_TO_IMAGE", nullptr, Match::Prefix, Ftrdec_add_scale_to_image},
    {"ADD_TEXT", nullptr, Match::Prefix, Ftrdec_add_text_to_image},
    {"ADD_LATITUDE_LABELS", nullptr, Match::Prefix, Ftrdec_add_latlab_to_image},
    {"ADD_LONGITUDE_LABELS", nullptr, Match::Prefix, Ftrdec_add_lonlab_to_image},
    {"ADD_IMAGE_FRAME", nullptr, Match::Prefix, Ftrdec_add_image_frame},
    {"EXPORT_PROJECTION", nullptr, Match::Prefix, Ftrdec_export_projection},
    {"PIXEL_DUMP_SET", nullptr, Match::Prefix, Ftrdec_pixeldumpset},
    {"PIXEL_DUMP_OPTION", nullptr, Match::Prefix, Ftrdec_pixeldumpoption},
    {"PIXEL_DUMP", nullptr, Match::Prefix, Ftrdec_pixeldump},
    {"ADD_GLOBAL_ATTR", nullptr, Match::Prefix, [](char *r) { Ftrdec_add_global_attr(r, 0); }},
    {"ADD_SDS_ATTR", nullptr, Match::Prefix, [](char *r) { Ftrdec_add_global_attr(r, 1); }},
    {"CLEAR_GLOBAL_ATTR", nullptr, Match::Prefix, [](char *r) { Ftrdec_clear_global_attr(r, 0); }},
    {"CLEAR_SDS_ATTR", nullptr, Match::Prefix, [](char *r) { Ftrdec_clear_global_attr(r, 1); }},
    {"SET_GEOMETRY_FILE", nullptr, Match::Prefix, Ftrdec_set_geometry_file},
};

// Commands whose rest is a path, a shell command or a grammar of their own: their option
// names are not checked against the tables.
const char *const kOwnGrammar[] = {
    "SEND_SYSTEM",       "SET_INPUT_DIRECTORY", "SET_OUTPUT_DIRECTORY", "SET_INPUT_HDF_FILE",
    "SET_HOME_DIRECTORY", "SET_MAP_DIRECTORY",  "SET_TMP_DIRECTORY",    "SET_GEOMETRY_FILE",
    "SET_MODIS_PIXEL_FILTER", "PIXEL_DUMP_SET", "ADD_GLOBAL_ATTR",      "ADD_SDS_ATTR",
    "CLEAR_GLOBAL_ATTR", "CLEAR_SDS_ATTR",
};

// Keys that only one command reads, besides the two option tables.
const char *const kPixelFilterKeys[] = {"MaskSDSName=", "MaskInputFile=", "FilterValue=", nullptr};
const char *const kPixelDumpKeys[] = {"Point=", "LCPoint=", "Polder=", nullptr};

// False when the command's line names an option it does not know (each one reported).
bool line_options_known(const char *keyword, const char *rest) {
    for (const char *own : kOwnGrammar)
        if (strcmp(own, keyword) == 0) return true;
    const char *const *extra = nullptr;
    if (strcmp(keyword, "SET_PIXEL_FILTER") == 0) extra = kPixelFilterKeys;
    if (strcmp(keyword, "PIXEL_DUMP") == 0) extra = kPixelDumpKeys;
    return options_known(rest, extra);
}

bool matches(const std::string &word, const char *keyword, Match rule) {
    if (!keyword) return false;
    if (rule == Match::Whole) return strcasecmp(word.c_str(), keyword) == 0;
    return strncasecmp(word.c_str(), keyword, strlen(keyword)) == 0;
}

}  // namespace
}  // namespace gryvane

int Ftr_get_scan_line(std::string &line) {
    gryvane::PreparedLine prepared;
    if (!gryvane::prepare_command_line(line, prepared, false)) return 0;
    create_MODIS_SDS_JPEG_image = 0;
    if (!prepared.wordTooLong) {
        for (const gryvane::KeywordTest &test : gryvane::kKeywords) {
            if (gryvane::matches(prepared.word, test.keyword, test.rule) ||
                gryvane::matches(prepared.word, test.alias, test.rule)) {
                // A misspelt option would silently give a default: the run stops
                // before the command writes anything.
                if (!gryvane::line_options_known(test.keyword, &line[prepared.rest]))
                    gryvane::refuse_command_line();
                test.handler(&line[prepared.rest]);
                return 1;
            }
        }
    }
    printf("\n!! UNKNOWN OPTION %s\n", prepared.word.c_str());
    return 0;
}
