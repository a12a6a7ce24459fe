// Keyword dispatcher: the vocabulary of the command language, in the order in which the
// first word of a line is tried against it.
#include "batch/batch.h"

#include "app/app.h"

#include <cstring>
#include <vector>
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

using Keys = std::vector<const char *>;

Keys operator+(Keys a, const Keys &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Keys kBox = {"LatitudeMin=", "LatitudeMax=", "LongitudeMin=", "LongitudeMax="};
const Keys kDayNight = {"OnlyDay=", "DayBoth=", "BothDay=", "OnlyNight=",
                        "NightBoth=", "BothNight=", "DayNight="};
const Keys kRgbStretch = {"minR=", "maxR=", "minG=", "maxG=", "minB=", "maxB="};
const Keys kRgbImage = Keys{"Enhance=", "RGBMode=", "Width=", "Height="} + kRgbStretch;
const Keys kSdsImage = {"FileName=", "SDSName=", "Quality=", "LUTMode=", "Index=", "Scaling=",
                        "Min=",      "Max=",     "Width=",   "Height="};
const Keys kProjectionBox = {"LatitudeMinTo=", "LatitudeMaxTo=", "LongitudeMinTo=",
                             "LongitudeMaxTo=", "WidthTo=", "HeightTo="};
const Keys kCentre = {"CenterLatitudeTo=", "CenterLongitudeTo="};
const Keys kWorkspace = {"Plane=", "X=", "Y="};
const Keys kMosaic = Keys{"FileName=", "ClearFile=", "CreateJPEG=", "CreateGEOTIFF=",
                          "BottomPixelFiller=", "OUTPUTSDSname="} +
                     kDayNight + kProjectionBox + kCentre + kWorkspace;
// SDSName= is kept for the lines after the export (the export's data set is chosen first).
const Keys kRawExport = Keys{"FileName=",   "SDSName=",           "Index=",    "LineStart=",
                             "LineStep=",   "ColumnStart=",       "ColumnStep=",
                             "ExpandGeolocation=", "SplitSDS=",   "Scaling="} +
                        kBox;
const Keys kSdsMosaic = {"SDSName=", "Index=", "Scaling=", "LUTMode=", "Min=", "Max="};
const Keys kProjectedExport = {"FileName=", "SDSName=",       "Index=", "Scaling=",
                               "SplitSDS=", "OUTPUTSDSname=", "Width=", "Height="};
const Keys kMaps = {"Coastlines=", "Rivers=", "RiversRank1=", "RiversRank2=", "RiversRank3=",
                    "RiversRank4=", "RiversRank5=", "RiversRank6=", "Boundaries=",
                    "CoastlineColor=", "RiverColor=", "ColorRank1=", "ColorRank2=",
                    "ColorRank3=", "ColorRank4=", "ColorRank5=", "ColorRank6=",
                    "BoundaryColor=", "LineWidth="};
const Keys kLabels = Keys{"LatitudeStep=", "LongitudeStep=", "LabelStep=", "Format=", "BackgroundColor=",
                          "SizeFactor=", "Rotation=", "Border=", "ForegroundColor="} + kBox;
const Keys kPrint = Keys{"FileName=", "Command=", "PaperFormat=", "Orientation=", "PageTitle=",
                         "Copies=",   "DPI=",     "Type=",        "Print=",       "WidthTo=",
                         "HeightTo=", "Enhance=", "RGBMode=",     "SDSName=",     "SDSno=",
                         "Index=",    "Scaling="} +
                    kRgbStretch;

// The options each command takes on its line (the README's command table says the same).
struct CommandKeys {
    const char *keyword;
    Keys keys;
    Keys repeatable = {};  // keys that may come more than once (one per condition or point)
};
const CommandKeys kCommandKeys[] = {
    {"SELECT_SDS", {"SDSName=", "SDSno=", "Index="}},
    {"SET_PROJECTION_TO_GEOMETRY",
     {"ProjectionTo=", "LatitudeMinTo=", "LatitudeMaxTo=", "LongitudeMinTo=", "LongitudeMaxTo=",
      "WidthTo=", "HeightTo=", "PixelSizeXTo=", "PixelSizeYTo=", "CenterLatitudeTo=",
      "CenterLongitudeTo=", "ZoneTo=", "DatumTo=", "FirstStandardParallelTo=",
      "SecondStandardParallelTo=", "XOffsetInMetersTo=", "YOffsetInMetersTo=",
      "SphereRadiusTo=", "MajorAxisTo=", "MinorAxisTo=", "RowsTo=", "RightJustifyTo=",
      "FactorTo="}},
    {"CREATE_MODIS_JPEG_IMAGE", kRgbImage + Keys{"FileName=", "Quality="}},
    {"CREATE_MODIS_GEOTIFF_IMAGE", kRgbImage + Keys{"FileName=", "Quality="}},
    {"CREATE_MODIS_SDS_JPEG_IMAGE", kSdsImage},
    {"CREATE_MODIS_SDS_GEOTIFF_IMAGE", kSdsImage},
    {"EXPORT_MODIS_GEOTIFF_SDS",
     {"FileName=", "SDSName=", "IntScale=", "Index=", "Scaling=", "Width=", "Height="}},
    {"CREATE_MODIS_RGB_IMAGE", kRgbImage + Keys{"FileName=", "Plane=", "X=", "Y=", "Short="}},
    {"CREATE_MODIS_HDF_IMAGE", kRgbImage + Keys{"FileName=", "CompressMode=", "Quality="}},
    {"CREATE_MODIS_SDS_HDF_IMAGE", kSdsImage + Keys{"CompressMode="}},
    {"CREATE_MODIS_RGB_MOSAIC", kMosaic + kRgbImage},
    {"CREATE_MODIS_RGB_HDF_MOSAIC", kMosaic + kRgbImage},
    {"CREATE_MODIS_SDS_MOSAIC", kMosaic + kSdsMosaic},
    {"CREATE_MODIS_SDS_HDF_MOSAIC", kMosaic + kSdsMosaic},
    {"EXPORT_MODIS_RAW_SDS", kRawExport + kWorkspace},
    {"EXPORT_RAW_SDS", kRawExport + kWorkspace},
    {"EXPORT_MODIS_RAW_SDS_TO_HDF", kRawExport + Keys{"OUTPUTSDSname="}},
    {"EXPORT_RAW_SDS_TO_HDF", kRawExport + Keys{"OUTPUTSDSname="}},
    {"EXPORT_MODIS_PROJECTED_SDS", kProjectedExport + kWorkspace},
    {"EXPORT_MODIS_PROJECTED_SDS_TO_HDF", kProjectedExport},
    {"EXPORT_PROJECTION", {"FileName=", "Width=", "Height="}},
    {"ADD_MAPS", kMaps},
    {"ADD_DRAVOST_MAPS", kMaps},
    {"ADD_GRIDS", Keys{"Color=", "LatitudeStep=", "LongitudeStep=", "LineWidth="} + kBox},
    {"ADD_TEXT", {"X=", "Y=", "Text=", "SizeFactor=", "Rotation=", "Border=", "ForegroundColor=",
                  "BackgroundColor=", "FontName="}},
    {"ADD_SCALE_TO_IMAGE",
     {"X=", "Y=", "Width=", "Height=", "SizeFactor=", "Labels=", "NoTicks=", "UpLeftSide=",
      "TickColor=", "ForegroundColor=", "BackgroundColor=", "TextFormat=", "FontName=",
      "ColorLut="}},
    {"ADD_LATITUDE_LABELS", Keys{"Longitude=", "LatitudeRef="} + kLabels},
    {"ADD_LONGITUDE_LABELS", Keys{"Latitude=", "LongitudeRef="} + kLabels},
    {"ADD_IMAGE_FRAME", {"Size=", "Red=", "Green=", "Blue=", "TopTitle=", "BottomTitle=",
                         "TitleColor=", "FrameColor=", "TitleSizeFactor="}},
    {"ADD_EARTH_ICON", Keys{"X=", "Y=", "Width=", "Height="} + kBox},
    {"SET_IMAGE_BACKGROUND", {"Color=", "FillColor=", "MaskColor="}},
    {"SET_IMAGE_BACKROUND", {"Color=", "FillColor=", "MaskColor="}},
    {"SET_PIXEL_BACKGROUND", {"Value="}},
    {"SET_PIXEL_FILTER", {"MaskSDSName=", "FilterValue=", "Index=", "MaskInputFile=",
                          "FunctionIsAnd=", "LookUpTable=", "Red=", "Green=", "Blue=",
                          "ColorLut=", "EnhanceMin=", "Enhancemax=", "EnhanceLUTMode="},
     {"MaskSDSName=", "FilterValue=", "Index=", "MaskInputFile="}},
    {"SET_SDS_ENHANCE", {"Min=", "Max="}},
    {"SET_COLOR_SCALE_NAME", {"ColorLut=", "Min=", "Max="}},
    {"SET_IMAGE_RGB_COMPOSITE",
     Keys{"SDSNameR=", "SDSNameG=", "SDSNameB=", "SDSNoR=", "SDSNoG=", "SDSNoB=", "IndexR=",
          "IndexG=", "IndexB=", "ComplementR=", "ComplementG=", "ComplementB="} +
         kRgbStretch},
    {"SET_BORDERLIGHTNING", {"BorderWidth="}},
    {"SET_MISC_OPTIONS",
     Keys{"BrightnessTemperatureKelvin=", "BrightnessTemperatureCelsius=", "PixelSize=",
          "BadPixel1=", "AddGranuleBorder=", "Color=", "LineWidth=", "SolarZenithCorrection=",
          "ATMCorrection=", "ATMAccuracy=", "BilinearPixel=", "BILINEARNEW=", "LinearNoCos=",
          "NoBorders=", "AutoCrop=", "AutoAdjust=", "QuorpPOLAR250=", "QuorpPOLARPART=",
          "QuorpPOLARADDLOW=", "FILEPART=", "WidthTo=", "HeightTo=", "ComputeColorHistograms=",
          "CloudsRGBEnhance=", "SwitchImage=", "NoProjectionMaps=", "PixelGeolocationUpperLeft=",
          "MODISGeometry=", "DUMPIMAGENB=", "ExpandGeolocation="} +
         kDayNight},
    {"SEND_TO_PS_FILE", kPrint},
    {"SEND_TO_PRINTER", kPrint},
    {"PIXEL_DUMP_OPTION", {"PrintFilename=", "PrintFieldName="}},
    {"PIXEL_DUMP", Keys{"FileName=", "Point=", "LCPoint=", "POLDER=", "PolderGrid=",
                        "Annotation="} + kBox,
     {"Point=", "LCPoint="}},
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

// Adds the line's box keys to those the command takes; false, each named, for a key given
// where the projection's own box replaces it, since the command would not use it.
bool line_box_keys(const char *keyword, const char *rest, Keys &taken) {
    bool lineBox = false;
    for (const char *k : kLineBox) lineBox = lineBox || strcmp(k, keyword) == 0;
    if (!lineBox) return true;
    taken.insert(taken.end(), kCentre.begin(), kCentre.end());
    bool sound = true;
    const struct {
        const char *low, *high, *lowTo, *highTo;
    } pairs[] = {{"LatitudeMin=", "LatitudeMax=", "LatitudeMinTo=", "LatitudeMaxTo="},
                 {"LongitudeMin=", "LongitudeMax=", "LongitudeMinTo=", "LongitudeMaxTo="}};
    for (const auto &p : pairs) {
        taken.push_back(p.low);
        taken.push_back(p.high);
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

// False when the command's line names an option it does not take or gives one badly (each
// fault reported).
bool line_options_valid(const char *keyword, const char *rest) {
    for (const char *own : kOwnGrammar)
        if (strcmp(own, keyword) == 0) return true;
    Keys taken, repeatable;
    for (const CommandKeys &c : kCommandKeys) {
        if (strcmp(c.keyword, keyword) != 0) continue;
        taken = c.keys;
        repeatable = c.repeatable;
    }
    const bool box = line_box_keys(keyword, rest, taken);
    taken.push_back(nullptr);
    repeatable.push_back(nullptr);
    return options_valid(rest, taken.data(), repeatable.data()) && box;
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
    gryvane::end_setting_lives(gryvane::SettingLife::Line);
    if (!prepared.wordTooLong) {
        for (const gryvane::KeywordTest &test : gryvane::kKeywords) {
            if (gryvane::matches(prepared.word, test.keyword, test.rule) ||
                gryvane::matches(prepared.word, test.alias, test.rule)) {
                // A misspelt option would silently give a default: the run stops
                // before the command writes anything.
                if (!gryvane::line_options_valid(test.keyword, &line[prepared.rest]))
                    gryvane::refuse_command_line();
                gryvane::begin_command_line(test.keyword);
                test.handler(&line[prepared.rest]);
                return 1;
            }
        }
    }
    printf("\n!! UNKNOWN OPTION %s\n", prepared.word.c_str());
    // The rest of the file still runs, but a command that was meant was not done.
    gryvane::note_output_failure();
    return 0;
}
