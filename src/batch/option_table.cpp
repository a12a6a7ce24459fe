// The option table of every command and the check of a command's line against it.
#include "batch/option_table.h"

#include "batch/batch.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unordered_set>

namespace gryvane {
namespace {

// HUGE_VAL as the upper bound lets every finite value pass. range_fault also compares with it to
// word its message as "is below" instead of printing an interval.
constexpr double kUnbounded = HUGE_VAL;
constexpr double kSide = kMaxOutputSide;

using Kind = OptionKind;
using Life = OptionLife;
using Keys = std::vector<const char *>;

// Joins two key groups and leaves the operands as they were. Repeated keys are not removed:
// command() would list such a key twice, and lookups would find the first.
Keys operator+(Keys a, const Keys &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Builds one entry of the option table. The default bounds 0 and 0 are equal, which range_fault
// takes as no range at all. Life::File is the default, so a key that serves a single line has to
// say so.
OptionSpec spec(const char *key, Kind kind, double low = 0, double high = 0, Life life = Life::File) {
    OptionSpec s;
    s.key = key;
    s.kind = kind;
    s.low = low;
    s.high = high;
    s.life = life;
    return s;
}

// The words are kept as pointers and not copied, so they must outlive the table, as literals do.
// value_fault compares them without case and lists them in its message when none fits.
OptionSpec keyword(const char *key, std::vector<const char *> words, Life life = Life::File) {
    OptionSpec s = spec(key, Kind::Keyword, 0, 0, life);
    s.words = std::move(words);
    return s;
}

// Lets range_fault accept 8421 beside the normal range: Red=8421 passes although the bounds are 0
// and 255, while Red=300 does not.
OptionSpec unset_marker(OptionSpec s) {
    s.takesUnset = true;
    return s;
}

// Shared by Scaling= and by SCALING= of PIXEL_DUMP_SET, so both take the same words. SET_SCALING
// maps these names to modes by their text; a name added only here would pass the check and then
// leave mode 0, as NONE does.
const std::vector<const char *> kScalings = {"NONE",   "Y=AX",         "REFLECTANCE", "RADIANCE",
                                             "Y=A(X-B)", "Y=AX+B", "Y=10**(AX+B)", "Y=X/A+B"};
const std::vector<const char *> kLutModes = {"LINEAR", "LOG"};

// Collects the distinct names of PROJECTION, in the order they first appear, for the ProjectionTo=
// check. The list must end in "*", the only thing that stops the loop. "NONE" counts as seen from
// the start and is not offered.
std::vector<const char *> projection_names() {
    std::vector<const char *> names;
    for (int code = 0; strcmp(PROJECTION[code], "*") != 0; ++code) {
        bool seen = strcmp(PROJECTION[code], "NONE") == 0;
        for (const char *n : names) seen = seen || strcmp(n, PROJECTION[code]) == 0;
        if (!seen) names.push_back(PROJECTION[code]);
    }
    return names;
}

// Every key with the value it takes wherever a command names it without a value of its own.
std::vector<OptionSpec> make_keys() {
    // The longitude bound is 540 and not 180, so a box written from 170 to 190 degrees passes the
    // range check. The source keys and the To= keys share these two bounds.
    const double lat = 90, lon = 540;
    const Life line = Life::Line;
    // Lookups ignore case and take the first match, so of two entries that differ only in case the
    // second would have no effect.
    return {
        // The data set and slice chosen serve every input until they are chosen again.
        spec("SDSno=", Kind::Whole, 0, kUnbounded),
        spec("SDSName=", Kind::DataSet),
        spec("Index=", Kind::Slice),
        spec("LatitudeMin=", Kind::Number, -lat, lat, line),
        spec("LatitudeMax=", Kind::Number, -lat, lat, line),
        spec("LongitudeMin=", Kind::Number, -lon, lon, line),
        spec("LongitudeMax=", Kind::Number, -lon, lon, line),
        spec("LatitudeStep=", Kind::Number, 0, kUnbounded),
        spec("LongitudeStep=", Kind::Number, 0, kUnbounded),
        spec("LatitudeRef=", Kind::Number, -lat, lat),
        spec("LongitudeRef=", Kind::Number, -lon, lon),
        spec("Latitude=", Kind::Number, -lat, lat, line),
        spec("Longitude=", Kind::Number, -lon, lon, line),
        spec("Plane=", Kind::Whole, 0, 0, line),
        spec("X=", Kind::Number, 0, 0, line),
        spec("Y=", Kind::Number, 0, 0, line),
        spec("Width=", Kind::Whole, 1, kSide, line),
        spec("Height=", Kind::Whole, 1, kSide, line),
        spec("WidthTo=", Kind::Whole, 1, kSide),
        spec("HeightTo=", Kind::Whole, 1, kSide),
        spec("PixelSizeXTo=", Kind::Number, 0, kUnbounded),
        spec("PixelSizeYTo=", Kind::Number, 0, kUnbounded),
        keyword("ProjectionTo=", projection_names()),
        spec("LatitudeMinTo=", Kind::Number, -lat, lat),
        spec("LatitudeMaxTo=", Kind::Number, -lat, lat),
        spec("LongitudeMinTo=", Kind::Number, -lon, lon),
        spec("LongitudeMaxTo=", Kind::Number, -lon, lon),
        spec("MajorAxisTo=", Kind::Number, 0, kUnbounded),
        spec("MinorAxisTo=", Kind::Number, 0, kUnbounded),
        spec("CenterLatitudeTo=", Kind::Number, -lat, lat),
        spec("CenterLongitudeTo=", Kind::Number, -lon, lon),
        spec("FirstStandardParallelTo=", Kind::Number, -lat, lat),
        spec("SecondStandardParallelTo=", Kind::Number, -lat, lat),
        spec("XOffsetInMetersTo=", Kind::Number),
        spec("YOffsetInMetersTo=", Kind::Number),
        spec("SphereRadiusTo=", Kind::Number, 0, kUnbounded),
        spec("RowsTo=", Kind::Whole, 0, kUnbounded),
        spec("RightJustifyTo=", Kind::Whole),
        spec("ZoneTo=", Kind::Whole, -60, 60),
        spec("DatumTo=", Kind::Whole, 0, kUnbounded),
        spec("FactorTo=", Kind::Number),
        spec("ClearFile=", Kind::Boolean, 0, 0, line),
        spec("Enhance=", Kind::Number),
        spec("Copies=", Kind::Whole, 1, 10, line),
        spec("DPI=", Kind::Whole, 1, kUnbounded, line),
        spec("Min=", Kind::Number),
        spec("Max=", Kind::Number),
        spec("SplitSDS=", Kind::Boolean, 0, 0, line),
        spec("LineStart=", Kind::Whole, 1, kUnbounded, line),
        spec("LineStep=", Kind::Whole, 1, kUnbounded, line),
        spec("ColumnStart=", Kind::Whole, 1, kUnbounded, line),
        spec("ColumnStep=", Kind::Whole, 1, kUnbounded, line),
        spec("Short=", Kind::Boolean, 0, 0, line),
        spec("minR=", Kind::Number), spec("maxR=", Kind::Number),
        spec("minG=", Kind::Number), spec("maxG=", Kind::Number),
        spec("minB=", Kind::Number), spec("maxB=", Kind::Number),
        spec("Coastlines=", Kind::Boolean, 0, 0, line),
        spec("Rivers=", Kind::Boolean, 0, 0, line),
        spec("RiversRank1=", Kind::Boolean), spec("RiversRank2=", Kind::Boolean),
        spec("RiversRank3=", Kind::Boolean), spec("RiversRank4=", Kind::Boolean),
        spec("RiversRank5=", Kind::Boolean), spec("RiversRank6=", Kind::Boolean),
        spec("Boundaries=", Kind::Boolean, 0, 0, line),
        spec("BorderWidth=", Kind::Whole, 0, 0, line),  // raised to the least width
        spec("CloudsRGBEnhance=", Kind::Boolean),
        spec("SizeFactor=", Kind::Number, 0, kUnbounded, line),
        spec("NoTicks=", Kind::Boolean),
        spec("UpLeftSide=", Kind::Boolean),
        spec("Rotation=", Kind::Number, 0, 0, line),
        spec("Border=", Kind::Boolean, 0, 0, line),
        spec("LabelStep=", Kind::Whole, 0, kUnbounded, line),
        spec("BottomPixelFiller=", Kind::Whole),
        spec("CreateJPEG=", Kind::Boolean),
        spec("CreateGEOTIFF=", Kind::Boolean),
        spec("ExpandGeolocation=", Kind::Boolean),
        spec("BrightnessTemperatureKelvin=", Kind::Boolean),
        spec("BrightnessTemperatureCelsius=", Kind::Boolean),
        spec("BilinearPixel=", Kind::Boolean),
        spec("OnlyDay=", Kind::Boolean), spec("DayBoth=", Kind::Boolean),
        spec("BothDay=", Kind::Boolean), spec("OnlyNight=", Kind::Boolean),
        spec("NightBoth=", Kind::Boolean), spec("BothNight=", Kind::Boolean),
        spec("DayNight=", Kind::Boolean),
        spec("PixelSize=", Kind::Number, 0, kUnbounded),
        spec("BadPixel1=", Kind::Boolean),
        spec("AutoAdjust=", Kind::Boolean),
        spec("AutoCrop=", Kind::Boolean),
        spec("SwitchImage=", Kind::Boolean),
        spec("SDSNoR=", Kind::Whole, 0, kUnbounded), spec("SDSNoG=", Kind::Whole, 0, kUnbounded),
        spec("SDSNoB=", Kind::Whole, 0, kUnbounded),
        spec("ComplementR=", Kind::Boolean), spec("ComplementG=", Kind::Boolean),
        spec("ComplementB=", Kind::Boolean),
        spec("Size=", Kind::Whole, 0, kUnbounded),
        unset_marker(spec("Red=", Kind::Whole, 0, 255)),
        unset_marker(spec("Green=", Kind::Whole, 0, 255)),
        unset_marker(spec("Blue=", Kind::Whole, 0, 255)),
        spec("TitleSizeFactor=", Kind::Number, 0, kUnbounded),
        spec("PolderGrid=", Kind::Boolean, 0, 0, line),
        spec("AddGranuleBorder=", Kind::Boolean),
        spec("Quality=", Kind::Whole, 0, 100, line),
        spec("LineWidth=", Kind::Whole, 0, kUnbounded, line),
        spec("ComputeColorHistograms=", Kind::Boolean),
        spec("Value=", Kind::Number, 0, 0, line),
        spec("FunctionIsAnd=", Kind::Boolean, 0, 0, line),
        spec("PrintFilename=", Kind::Boolean, 0, 0, line),
        spec("PrintFieldName=", Kind::Boolean, 0, 0, line),
        spec("LookUpTable=", Kind::Boolean, 0, 0, line),
        spec("IntScale=", Kind::Number),
        spec("EnhanceMin=", Kind::Number, 0, 0, line),
        spec("Enhancemax=", Kind::Number, 0, 0, line),
        spec("SolarZenithCorrection=", Kind::Boolean),
        spec("ATMCorrection=", Kind::Whole, 0, 3),
        spec("ATMAccuracy=", Kind::Boolean),
        spec("NoProjectionMaps=", Kind::Boolean),
        spec("PixelGeolocationUpperLeft=", Kind::Boolean),
        spec("MODISGeometry=", Kind::Boolean),
        spec("LinearNoCos=", Kind::Boolean),
        spec("NoBorders=", Kind::Whole, 0, kUnbounded),
        spec("DUMPIMAGENB=", Kind::Boolean),
        spec("QuorpPOLAR250=", Kind::Boolean),
        spec("QuorpPOLARPART=", Kind::Boolean),
        spec("QuorpPOLARADDLOW=", Kind::Boolean),
        spec("BILINEARNEW=", Kind::Boolean),
        // Text options.
        spec("FileName=", Kind::Text, 0, 0, line),
        spec("Color=", Kind::Colour),
        spec("FillColor=", Kind::Grey),
        spec("MaskColor=", Kind::Grey),
        spec("Command=", Kind::Text),
        keyword("PaperFormat=", {"A4", "A3", "B5", "USLETTER", "USLEGAL"}),
        keyword("Orientation=", {"PORTRAIT", "LANDSCAPE"}),
        spec("PageTitle=", Kind::Text),
        keyword("Print=", {"RGB", "SDS"}, line),
        keyword("Type=", {"COLOR", "BLACK&WHITE"}),
        spec("IndexR=", Kind::Slice), spec("IndexG=", Kind::Slice), spec("IndexB=", Kind::Slice),
        keyword("Scaling=", kScalings, line),
        keyword("RGBMode=", {"LINEAR", "LOG", "SPEC", "LINEARSTANDARD", "LINEARDESERT",
                             "LINEARPOLE", "LOGSTANDARD", "LOGDESERT", "LOGPOLE", "BROWSE",
                             "AUTOCORRELATION"}),
        spec("CoastlineColor=", Kind::Colour), spec("RiverColor=", Kind::Colour),
        spec("ColorRank1=", Kind::Colour), spec("ColorRank2=", Kind::Colour),
        spec("ColorRank3=", Kind::Colour), spec("ColorRank4=", Kind::Colour),
        spec("ColorRank5=", Kind::Colour), spec("ColorRank6=", Kind::Colour),
        spec("BoundaryColor=", Kind::Colour),
        spec("OUTPUTSDSname=", Kind::Text, 0, 0, line),
        spec("SDSNameR=", Kind::DataSet), spec("SDSNameG=", Kind::DataSet),
        spec("SDSNameB=", Kind::DataSet),
        spec("TickColor=", Kind::Colour), spec("ForegroundColor=", Kind::Colour),
        spec("BackgroundColor=", Kind::Colour),
        spec("TextFormat=", Kind::Text),
        spec("FontName=", Kind::Text),
        spec("Labels=", Kind::Text),
        spec("Format=", Kind::Text),
        spec("Text=", Kind::Text, 0, 0, line),
        spec("TitleColor=", Kind::Colour), spec("FrameColor=", Kind::Colour),
        spec("TopTitle=", Kind::Text), spec("BottomTitle=", Kind::Text),
        keyword("CompressMode=", {"JPEG", "NONE"}, line),
        spec("Annotation=", Kind::Text, 0, 0, line),
        spec("ColorLut=", Kind::ColourTable, 0, 0, line),
        keyword("EnhanceLUTMode=", kLutModes, line),
        keyword("LUTMode=", kLutModes, line),
        spec("FILEPART=", Kind::Text),
        spec("MaskSDSName=", Kind::Text, 0, 0, line),
        spec("FilterValue=", Kind::Filter, 0, 0, line),
        spec("MaskInputFile=", Kind::Text, 0, 0, line),
        spec("Point=", Kind::Place, 0, 0, line),
        spec("LCPoint=", Kind::Place, 0, 0, line),
        spec("POLDER=", Kind::Place, 0, 0, line),
    };
}

// Built once, on the first call, and not changed afterwards, so the references that key_spec hands
// out stay valid.
const std::vector<OptionSpec> &key_specs() {
    static const std::vector<OptionSpec> keys = make_keys();
    return keys;
}

// Finds a key without regard to case. command() asks here for each shared key it has no entry of
// its own for, so a misspelt one stops the program when the command table is first built, not when
// somebody writes the option.
const OptionSpec &key_spec(const char *key) {
    for (const OptionSpec &s : key_specs())
        if (strcasecmp(s.key, key) == 0) return s;
    // A key missing here is a slip in the tables below: the build's tests name it.
    fprintf(stderr, "option table: no key %s\n", key);
    abort();
}

// Key groups that several commands share.
const Keys kBox = {"LatitudeMin=", "LatitudeMax=", "LongitudeMin=", "LongitudeMax="};
const Keys kDayNight = {"OnlyDay=", "DayBoth=", "BothDay=", "OnlyNight=",
                        "NightBoth=", "BothNight=", "DayNight="};
const Keys kRgbStretch = {"minR=", "maxR=", "minG=", "maxG=", "minB=", "maxB="};
// Constants at namespace level are initialised from top to bottom within a file, so kRgbStretch
// has to stand above this line. The same holds for the other groups here that are built from
// earlier ones.
const Keys kRgbImage = Keys{"Enhance=", "RGBMode=", "Width=", "Height="} + kRgbStretch;
// The base of the one-data-set image commands. One that needs more adds it in make_commands, as
// CREATE_MODIS_SDS_HDF_IMAGE does with CompressMode=.
const Keys kSdsImage = {"FileName=", "SDSName=", "Quality=", "LUTMode=", "Index=", "Scaling=",
                        "Min=",      "Max=",     "Width=",   "Height="};
const Keys kProjectionBox = {"LatitudeMinTo=", "LatitudeMaxTo=", "LongitudeMinTo=",
                             "LongitudeMaxTo=", "WidthTo=", "HeightTo="};
const Keys kCentre = {"CenterLatitudeTo=", "CenterLongitudeTo="};
const Keys kWorkspace = {"Plane=", "X=", "Y="};
// What the mosaic commands have in common. The RGB mosaics add kRgbImage and the SDS mosaics
// kSdsMosaic; neither of those shares a key with this group, so no option is listed twice.
const Keys kMosaic = Keys{"FileName=", "ClearFile=", "CreateJPEG=", "CreateGEOTIFF=",
                          "BottomPixelFiller=", "OUTPUTSDSname="} +
                     kDayNight + kProjectionBox + kCentre + kWorkspace;
// SDSName= is kept for the lines after the export (the export's data set is chosen first).
const Keys kRawExport = Keys{"FileName=",   "SDSName=",           "Index=",    "LineStart=",
                             "LineStep=",   "ColumnStart=",       "ColumnStep=",
                             "ExpandGeolocation=", "SplitSDS=",   "Scaling="} +
                        kBox;
// Unlike kSdsImage this leaves out Width= and Height=, so an SDS mosaic line that writes them gets
// a fault, while the RGB mosaics accept them through kRgbImage.
const Keys kSdsMosaic = {"SDSName=", "Index=", "Scaling=", "LUTMode=", "Min=", "Max="};
const Keys kProjectedExport = {"FileName=", "SDSName=",       "Index=", "Scaling=",
                               "SplitSDS=", "OUTPUTSDSname=", "Width=", "Height="};
const Keys kMaps = {"Coastlines=", "Rivers=", "RiversRank1=", "RiversRank2=", "RiversRank3=",
                    "RiversRank4=", "RiversRank5=", "RiversRank6=", "Boundaries=",
                    "CoastlineColor=", "RiverColor=", "ColorRank1=", "ColorRank2=",
                    "ColorRank3=", "ColorRank4=", "ColorRank5=", "ColorRank6=",
                    "BoundaryColor=", "LineWidth="};
const Keys kLabels = Keys{"LatitudeStep=", "LongitudeStep=", "LabelStep=", "Format=",
                          "BackgroundColor=", "SizeFactor=", "Rotation=", "Border=",
                          "ForegroundColor="} +
                     kBox;
// The box keys are not named here although both print commands pair them with kBoxPairs.
// make_commands adds them, since the two commands are in its lineBox list.
const Keys kPrint = Keys{"FileName=", "Command=", "PaperFormat=", "Orientation=", "PageTitle=",
                         "Copies=",   "DPI=",     "Type=",        "Print=",       "WidthTo=",
                         "HeightTo=", "Enhance=", "RGBMode=",     "SDSName=",     "SDSno=",
                         "Index=",    "Scaling="} +
                    kRgbStretch;
// SET_MISC_OPTIONS makes no product, so these options keep the life the key table gives them: a
// PixelSize= written there goes on serving later lines.
const Keys kMisc = Keys{"BrightnessTemperatureKelvin=", "BrightnessTemperatureCelsius=",
                        "PixelSize=", "BadPixel1=", "AddGranuleBorder=", "Color=", "LineWidth=",
                        "SolarZenithCorrection=", "ATMCorrection=", "ATMAccuracy=",
                        "BilinearPixel=", "BILINEARNEW=", "LinearNoCos=", "NoBorders=",
                        "AutoCrop=", "AutoAdjust=", "QuorpPOLAR250=", "QuorpPOLARPART=",
                        "QuorpPOLARADDLOW=", "FILEPART=", "WidthTo=", "HeightTo=",
                        "ComputeColorHistograms=", "CloudsRGBEnhance=", "SwitchImage=",
                        "NoProjectionMaps=", "PixelGeolocationUpperLeft=", "MODISGeometry=",
                        "DUMPIMAGENB=", "ExpandGeolocation="} +
                   kDayNight;
const Keys kRgbComposite = Keys{"SDSNameR=", "SDSNameG=", "SDSNameB=", "SDSNoR=", "SDSNoG=",
                                "SDSNoB=", "IndexR=", "IndexG=", "IndexB=", "ComplementR=",
                                "ComplementG=", "ComplementB="} +
                           kRgbStretch;

// Pairs that come together: an output of one side, half a box.
const std::vector<Keys> kSizePair = {{"Width=", "Height="}};
// Either axis may be given without the other: LatitudeMin= with LatitudeMax= is enough. kWholeBox
// below makes one group of all four keys instead, so writing one of them asks for the other three.
const std::vector<Keys> kBoxPairs = {{"LatitudeMin=", "LatitudeMax="},
                                     {"LongitudeMin=", "LongitudeMax="}};
const std::vector<Keys> kWholeBox = {kBox};
const std::vector<Keys> kProjectionPairs = {{"LatitudeMinTo=", "LatitudeMaxTo="},
                                            {"LongitudeMinTo=", "LongitudeMaxTo="}};

// Joins lists of groups that come together. line_faults checks each group by itself, so their
// order decides only the order of the messages.
std::vector<std::vector<const char *>> operator+(std::vector<Keys> a, const std::vector<Keys> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Builds the table of one command from shared keys. An entry in own replaces the shared entry of
// the same key, in the same place and for this command alone: SET_IMAGE_BACKGROUND takes Color= as
// a grey level although the key table has it as a colour.
CommandSpec command(const char *keyword, const Keys &keys, std::vector<Keys> together = {},
                    std::vector<OptionSpec> own = {}) {
    CommandSpec c{keyword, {}};
    for (const char *k : keys) {
        const OptionSpec *mine = nullptr;
        for (const OptionSpec &o : own)
            if (strcasecmp(o.key, k) == 0) mine = &o;
        // The entry is copied into the command, which lets make_commands change its life there
        // without touching the key table or another command.
        c.options.push_back(mine ? *mine : key_spec(k));
    }
    // Keys of its own that no shared group names.
    for (const OptionSpec &o : own) {
        // PIXEL_DUMP_SET passes no shared keys at all, so its whole option list comes from this
        // loop.
        bool listed = false;
        for (const char *k : keys) listed = listed || strcasecmp(o.key, k) == 0;
        if (!listed) c.options.push_back(o);
    }
    c.together = std::move(together);
    return c;
}

// Marks a command whose line line_faults lets through without looking at it. Its option list stays
// empty, so known_option learns no names from it.
CommandSpec own_grammar(const char *keyword) {
    CommandSpec c{keyword, {}};
    c.ownGrammar = true;
    return c;
}

// Declares the bare word a command takes after its keyword. value_fault checks it like the value
// of an option, but it is written without a name, hence the empty key. required decides whether
// line_faults reports a missing word.
CommandSpec with_word(CommandSpec c, const char *name, OptionSpec word, bool required) {
    c.wordName = name;
    c.word = std::move(word);
    c.word.key = "";
    c.wordRequired = required;
    return c;
}

// Ignores case, so that command keywords and option names match however a line or a table spells
// them, as SDSNAME= and SDSName= do.
bool in_list(const Keys &list, const std::string &name) {
    for (const char *k : list)
        if (strcasecmp(k, name.c_str()) == 0) return true;
    return false;
}

// Works in three steps: the list gives each command its keys and groups, the first loop adds box
// keys and sets lives and special rules, and the second loop records which settings of earlier
// lines a command may read.
std::vector<CommandSpec> make_commands() {
    const Keys none;
    // Every command given these groups gets its box keys from the first loop below, since its own
    // key list does not name them. Without that loop the box pairs could not be written at all.
    const std::vector<Keys> imageGroups = kSizePair + kBoxPairs;
    // Sizes of a legend and of the icon: fractions of the image below 1.
    const OptionSpec fraction = spec("Width=", Kind::Number, 0, kSide, Life::Line);
    // The shared Width= and Height= are whole numbers from 1, so a size of 0.3 would be refused.
    // ADD_SCALE_TO_IMAGE gets these Number entries, which start at 0, in their place.
    OptionSpec fractionHeight = fraction;
    fractionHeight.key = "Height=";
    const OptionSpec grey = spec("Color=", Kind::Grey);
    // A command accepts only the keys listed for it. A key that exists for other commands is still
    // a fault on its line, with a message of its own, so a command that learns a new option needs
    // it added here.
    std::vector<CommandSpec> c = {
        command("VERBOSE", none),
        own_grammar("SEND_SYSTEM"),
        own_grammar("SET_INPUT_DIRECTORY"),
        own_grammar("SET_OUTPUT_DIRECTORY"),
        own_grammar("SET_INPUT_HDF_FILE"),
        own_grammar("SET_HOME_DIRECTORY"),
        own_grammar("SET_MAP_DIRECTORY"),
        own_grammar("SET_TMP_DIRECTORY"),
        command("SET_IMAGE_BACKGROUND", {"Color=", "FillColor=", "MaskColor="}, {}, {grey}),
        command("SET_IMAGE_BACKROUND", {"Color=", "FillColor=", "MaskColor="}, {}, {grey}),
        command("SELECT_SDS", {"SDSName=", "SDSno=", "Index="}),
        command("ANCILIARY_PRINT", none),
        command("MODIS_GEOMETRY_PRINT", none),
        command("EXPORT_MODIS_RAW_SDS_TO_HDF", kRawExport + Keys{"OUTPUTSDSname="}, kWholeBox),
        command("EXPORT_MODIS_RAW_SDS", kRawExport + kWorkspace, kWholeBox),
        command("EXPORT_RAW_SDS_TO_HDF", kRawExport + Keys{"OUTPUTSDSname="}, kWholeBox),
        command("EXPORT_RAW_SDS", kRawExport + kWorkspace, kWholeBox),
        command("EXPORT_MODIS_PROJECTED_SDS_TO_HDF", kProjectedExport, imageGroups),
        command("EXPORT_MODIS_PROJECTED_SDS", kProjectedExport + kWorkspace, imageGroups),
        command("CREATE_MODIS_HDF_IMAGE", kRgbImage + Keys{"FileName=", "CompressMode=", "Quality="},
                imageGroups),
        command("CREATE_MODIS_SDS_HDF_IMAGE", kSdsImage + Keys{"CompressMode="}, imageGroups),
        command("CREATE_MODIS_JPEG_IMAGE", kRgbImage + Keys{"FileName=", "Quality="}, imageGroups),
        command("CREATE_MODIS_GEOTIFF_IMAGE", kRgbImage + Keys{"FileName=", "Quality="}, imageGroups),
        command("CREATE_MODIS_SDS_JPEG_IMAGE", kSdsImage, imageGroups),
        command("CREATE_MODIS_SDS_GEOTIFF_IMAGE", kSdsImage, imageGroups),
        command("EXPORT_MODIS_GEOTIFF_SDS",
                {"FileName=", "SDSName=", "IntScale=", "Index=", "Scaling=", "Width=", "Height="},
                imageGroups),
        command("CREATE_MODIS_RGB_IMAGE", kRgbImage + Keys{"FileName=", "Plane=", "X=", "Y=", "Short="},
                imageGroups),
        command("CREATE_MODIS_RGB_MOSAIC", kMosaic + kRgbImage, imageGroups + kProjectionPairs),
        command("CREATE_MODIS_RGB_HDF_MOSAIC", kMosaic + kRgbImage, imageGroups + kProjectionPairs),
        command("CREATE_MODIS_SDS_MOSAIC", kMosaic + kSdsMosaic, kBoxPairs + kProjectionPairs),
        command("CREATE_MODIS_SDS_HDF_MOSAIC", kMosaic + kSdsMosaic, kBoxPairs + kProjectionPairs),
        command("SET_PROJECTION_TO_GEOMETRY",
                {"ProjectionTo=", "LatitudeMinTo=", "LatitudeMaxTo=", "LongitudeMinTo=",
                 "LongitudeMaxTo=", "WidthTo=", "HeightTo=", "PixelSizeXTo=", "PixelSizeYTo=",
                 "CenterLatitudeTo=", "CenterLongitudeTo=", "ZoneTo=", "DatumTo=",
                 "FirstStandardParallelTo=", "SecondStandardParallelTo=", "XOffsetInMetersTo=",
                 "YOffsetInMetersTo=", "SphereRadiusTo=", "MajorAxisTo=", "MinorAxisTo=",
                 "RowsTo=", "RightJustifyTo=", "FactorTo="},
                kProjectionPairs),
        command("CLEAR_DATA", none),
        command("ADD_EARTH_ICON", Keys{"X=", "Y=", "Width=", "Height="} + kBox, kWholeBox,
                {spec("Width=", Kind::Whole, 0, 65535, Life::Line),
                 spec("Height=", Kind::Whole, 0, 65535, Life::Line)}),
        command("ADD_MAPS", kMaps),
        command("ADD_GRIDS", Keys{"Color=", "LatitudeStep=", "LongitudeStep=", "LineWidth="} + kBox,
                kBoxPairs),
        own_grammar("SET_MODIS_PIXEL_FILTER"),
        command("SET_PIXEL_FILTER",
                {"MaskSDSName=", "FilterValue=", "Index=", "MaskInputFile=", "FunctionIsAnd=",
                 "LookUpTable=", "Red=", "Green=", "Blue=", "ColorLut=", "EnhanceMin=",
                 "Enhancemax=", "EnhanceLUTMode="},
                {}, {spec("Index=", Kind::Slice, 0, 0, Life::Line)}),
        command("SET_PIXEL_BACKGROUND", {"Value="}),
        command("SET_COLOR_SCALE_NAME", {"ColorLut=", "Min=", "Max="}),
        command("SEND_TO_PRINTER", kPrint, kBoxPairs),
        command("SEND_TO_PS_FILE", kPrint, kBoxPairs),
        command("SET_SDS_ENHANCE", {"Min=", "Max="}),
        command("SEND_EXIT", none),
        command("ADD_DRAVOST_MAPS", kMaps),
        command("SET_BORDERLIGHTNING", {"BorderWidth="}),
        command("SET_IMAGE_RGB_COMPOSITE", kRgbComposite),
        command("SET_MISC_OPTIONS", kMisc, {{"WidthTo=", "HeightTo="}}),
        command("ADD_SCALE_TO_IMAGE",
                {"X=", "Y=", "Width=", "Height=", "SizeFactor=", "Labels=", "NoTicks=",
                 "UpLeftSide=", "TickColor=", "ForegroundColor=", "BackgroundColor=",
                 "TextFormat=", "FontName=", "ColorLut="},
                {}, {fraction, fractionHeight}),
        command("ADD_TEXT", {"X=", "Y=", "Text=", "SizeFactor=", "Rotation=", "Border=",
                             "ForegroundColor=", "BackgroundColor=", "FontName="}),
        command("ADD_LATITUDE_LABELS", Keys{"Longitude=", "LatitudeRef="} + kLabels, kBoxPairs),
        command("ADD_LONGITUDE_LABELS", Keys{"Latitude=", "LongitudeRef="} + kLabels, kBoxPairs),
        command("ADD_IMAGE_FRAME", {"Size=", "Red=", "Green=", "Blue=", "TopTitle=", "BottomTitle=",
                                    "TitleColor=", "FrameColor=", "TitleSizeFactor="}),
        command("EXPORT_PROJECTION", {"FileName=", "Width=", "Height="}, kSizePair),
        command("PIXEL_DUMP_SET", {},
                {},
                {spec("SDSNAME=", Kind::Text, 0, 0, Life::Line),
                 spec("SDSNO=", Kind::Whole, 0, kUnbounded, Life::Line),
                 spec("VDNAME=", Kind::Text, 0, 0, Life::Line),
                 spec("VDRECNO=", Kind::Whole, 0, kUnbounded, Life::Line),
                 spec("INDEX=", Kind::Slice, 0, 0, Life::Line),
                 spec("INDEXDESCRIPTION=", Kind::Text, 0, 0, Life::Line),
                 keyword("SCALING=", kScalings, Life::Line),
                 spec("FORMAT=", Kind::Text, 0, 0, Life::Line),
                 spec("COLUMNB=", Kind::Whole, 0, kUnbounded, Life::Line)}),
        command("PIXEL_DUMP_OPTION", {"PrintFilename=", "PrintFieldName="}),
        // The two minima alone are one point; a maximum needs its minimum and the other pair.
        command("PIXEL_DUMP", Keys{"FileName=", "Point=", "LCPoint=", "POLDER=", "PolderGrid=",
                                   "Annotation="} + kBox,
                {{"LatitudeMin=", "LongitudeMin="}, {"LatitudeMax=", "LongitudeMax="}}),
        own_grammar("ADD_GLOBAL_ATTR"),
        own_grammar("ADD_SDS_ATTR"),
        own_grammar("CLEAR_GLOBAL_ATTR"),
        own_grammar("CLEAR_SDS_ATTR"),
        own_grammar("SET_GEOMETRY_FILE"),
    };
    // Commands whose output box is the line's where the projection gives none.
    const Keys lineBox = {"CREATE_MODIS_JPEG_IMAGE", "CREATE_MODIS_GEOTIFF_IMAGE",
                          "CREATE_MODIS_SDS_JPEG_IMAGE", "CREATE_MODIS_SDS_GEOTIFF_IMAGE",
                          "EXPORT_MODIS_GEOTIFF_SDS", "CREATE_MODIS_RGB_IMAGE",
                          "CREATE_MODIS_HDF_IMAGE", "CREATE_MODIS_SDS_HDF_IMAGE",
                          "EXPORT_MODIS_PROJECTED_SDS", "EXPORT_MODIS_PROJECTED_SDS_TO_HDF",
                          "SEND_TO_PS_FILE", "SEND_TO_PRINTER", "CREATE_MODIS_RGB_MOSAIC",
                          "CREATE_MODIS_RGB_HDF_MOSAIC", "CREATE_MODIS_SDS_MOSAIC",
                          "CREATE_MODIS_SDS_HDF_MOSAIC"};
    // The commands that make a product. The options their lines write serve that product
    // only, but for the data set and slice chosen, which serve the lines after them too (an
    // export's data set is chosen before it), a mosaic's picture requests, which carry to
    // the next mosaic line continuing the same output, and a printer's command.
    const Keys products = {"EXPORT_MODIS_RAW_SDS_TO_HDF", "EXPORT_MODIS_RAW_SDS", "EXPORT_RAW_SDS_TO_HDF",
                           "EXPORT_RAW_SDS", "EXPORT_MODIS_PROJECTED_SDS_TO_HDF", "EXPORT_MODIS_PROJECTED_SDS",
                           "CREATE_MODIS_HDF_IMAGE", "CREATE_MODIS_SDS_HDF_IMAGE", "CREATE_MODIS_JPEG_IMAGE",
                           "CREATE_MODIS_GEOTIFF_IMAGE", "CREATE_MODIS_SDS_JPEG_IMAGE",
                           "CREATE_MODIS_SDS_GEOTIFF_IMAGE", "EXPORT_MODIS_GEOTIFF_SDS", "CREATE_MODIS_RGB_IMAGE",
                           "CREATE_MODIS_RGB_MOSAIC", "CREATE_MODIS_RGB_HDF_MOSAIC", "CREATE_MODIS_SDS_MOSAIC",
                           "CREATE_MODIS_SDS_HDF_MOSAIC", "EXPORT_PROJECTION", "PIXEL_DUMP", "SEND_TO_PRINTER",
                           "SEND_TO_PS_FILE", "MODIS_GEOMETRY_PRINT", "ANCILIARY_PRINT"};
    // The loop below looks each option of a product command up in this list. What is not named
    // here becomes a line option, whatever life the key table gives it.
    const Keys keptAfterProducts = {"Index=", "SDSName=", "SDSno=", "CreateJPEG=", "CreateGEOTIFF=",
                                    "Command="};
    // The order inside this loop matters: the box and centre keys join first, so that the life
    // rule after them covers them too.
    for (CommandSpec &s : c) {
        const std::string k = s.keyword;
        // Keys the command already has are left alone, so none is doubled. The mosaics, for
        // instance, hold the centre keys through kMosaic.
        if (in_list(lineBox, k))
            for (const char *key : kBox + kCentre)
                if (!command_option(s, key)) s.options.push_back(key_spec(key));
        if (in_list(products, k)) {
            s.makesProduct = true;
            // Changes the command's own copy only. LatitudeMinTo= therefore lasts for the file
            // when SET_PROJECTION_TO_GEOMETRY writes it, but for the line when a mosaic does.
            // CreateJPEG= on a mosaic line stays a file option.
            for (OptionSpec &o : s.options) o.life = in_list(keptAfterProducts, o.key) ? Life::File : Life::Line;
        }
        // Keys that may be written several times on one line. line_faults reports a second use of
        // any other key as "given twice".
        if (k == "SET_PIXEL_FILTER")
            s.repeatable = {"MaskSDSName=", "FilterValue=", "Index=", "MaskInputFile="};
        if (k == "PIXEL_DUMP") {
            s.repeatable = {"Point=", "LCPoint="};
            // Completes the two groups given in the list. The two minima alone satisfy their group
            // and pass as one point. The two maxima alone satisfy theirs as well, and only this
            // rule catches the missing minima.
            s.needs = {{"LatitudeMax=", {"LatitudeMin="}}, {"LongitudeMax=", {"LongitudeMin="}}};
        }
        // Runs over the options as they stand by now, so a key added to this command's list
        // becomes repeatable without a change here.
        if (k == "PIXEL_DUMP_SET")
            for (const OptionSpec &o : s.options) s.repeatable.push_back(o.key);
        // No other command has a key that must be written. Elsewhere a missing option is a fault
        // only when a group, a needs rule or a required word asks for it.
        if (k == "SET_PIXEL_BACKGROUND") s.required = {"Value="};
        // with_word works on a copy and the result is assigned back, so the options and rules set
        // so far are kept and only the word is added.
        if (k == "SET_IMAGE_RGB_COMPOSITE")
            s = with_word(s, "NAME",
                          keyword("", {"VISIBLE", "THERMAL", "SWIR", "NDVI", "THERMALANOMALIES",
                                       "USERRGB"}),
                          true);
        // Not required as a bare word, because the table may also be written as ColorLut=, which
        // command_word falls back to.
        if (k == "SET_COLOR_SCALE_NAME")
            s = with_word(s, "NAME", spec("", Kind::ColourTable), false);
        if (k == "SET_BORDERLIGHTNING") s = with_word(s, "YES", spec("", Kind::Boolean), false);
    }
    // The settings of earlier lines each command reads besides its own.
    const Keys projection = {"LatitudeMinTo=", "LatitudeMaxTo=", "LongitudeMinTo=", "LongitudeMaxTo=",
                             "WidthTo=", "HeightTo=", "CenterLatitudeTo=", "CenterLongitudeTo="};
    const Keys selection = {"SDSName=", "SDSno=", "Index="};
    const Keys temperature = {"BrightnessTemperatureKelvin=", "BrightnessTemperatureCelsius="};
    const Keys sizes = {"Width=", "Height=", "WidthTo=", "HeightTo="};  // all meet the size cap
    const Keys outputs = {"CREATE_MODIS_JPEG_IMAGE", "CREATE_MODIS_GEOTIFF_IMAGE",
                          "CREATE_MODIS_SDS_JPEG_IMAGE", "CREATE_MODIS_SDS_GEOTIFF_IMAGE",
                          "EXPORT_MODIS_GEOTIFF_SDS", "CREATE_MODIS_RGB_IMAGE",
                          "CREATE_MODIS_HDF_IMAGE", "CREATE_MODIS_SDS_HDF_IMAGE",
                          "CREATE_MODIS_RGB_MOSAIC", "CREATE_MODIS_RGB_HDF_MOSAIC",
                          "CREATE_MODIS_SDS_MOSAIC", "CREATE_MODIS_SDS_HDF_MOSAIC",
                          "EXPORT_MODIS_RAW_SDS", "EXPORT_RAW_SDS", "EXPORT_MODIS_RAW_SDS_TO_HDF",
                          "EXPORT_RAW_SDS_TO_HDF", "EXPORT_MODIS_PROJECTED_SDS",
                          "EXPORT_MODIS_PROJECTED_SDS_TO_HDF", "EXPORT_PROJECTION",
                          "SEND_TO_PS_FILE", "SEND_TO_PRINTER"};
    // What is collected here only widens what note_option_read accepts. It does not allow a key on
    // the command's line, since line_faults looks at the options alone.
    for (CommandSpec &s : c) {
        const std::string k = s.keyword;
        Keys reads;
        // The output map, the data set chosen, the temperature switches, the stretch of
        // SET_SDS_ENHANCE and every size in force.
        if (in_list(outputs, k))
            reads = projection + selection + temperature + sizes + kBox + Keys{"Min=", "Max="};
        // This line and the next append, because the mosaics and raw exports already got their
        // reads as outputs. The plain assignments further down are for commands outside that list
        // and would discard what was collected before.
        if (k.find("MOSAIC") != std::string::npos) reads = reads + Keys{"Short="};
        if (k.find("RAW_SDS") != std::string::npos) reads = reads + Keys{"OUTPUTSDSname=", "Plane="};
        // The font of the last text or legend.
        if (k == "ADD_IMAGE_FRAME" || k == "ADD_LATITUDE_LABELS" || k == "ADD_LONGITUDE_LABELS")
            reads = {"FontName="};
        if (k == "ADD_SCALE_TO_IMAGE" || k == "SET_MISC_OPTIONS") reads = sizes;
        // The data set a size or a composite channel is taken from.
        if (k == "SET_IMAGE_RGB_COMPOSITE" || k == "SET_PROJECTION_TO_GEOMETRY") reads = selection;
        s.reads = reads;
    }
    return c;
}

// The cast keeps a char with its high bit set from reaching isalnum as a negative number, for
// which the result is undefined.
bool is_name_char(char c) { return isalnum((unsigned char)c) || c == '_'; }

std::string upper(std::string s) {
    for (char &c : s) c = char(toupper((unsigned char)c));
    return s;
}

// Drops every double quote, those inside the text too, so that a quoted LOG compares equal to the
// plain word. Messages use the value as written instead.
std::string unquoted(const std::string &value) {
    std::string s;
    for (char c : value)
        if (c != '"') s.push_back(c);
    return s;
}

// Fifteen significant digits without trailing zeros print a bound the way a person would write it:
// 90 and not 90.000000, and 65535 in full.
std::string bound_text(double v) {
    char number[64];
    std::snprintf(number, sizeof number, "%.15g", v);
    return number;
}

std::string joined(const std::vector<const char *> &words) {
    std::string s;
    for (const char *w : words) s += std::string(s.empty() ? "" : ", ") + w;
    return s;
}

// The value is one decimal number filling the whole text (a NaN or infinity included).
OptionNumber whole_number_text(const std::string &value, double *v) {
    // The signs are passed over first, so that -0x10 is refused just like 0x10. A value made of
    // nothing but signs has no digits to look at here and goes on to the reader.
    const size_t digits = value.find_first_not_of("+-");
    if (digits != std::string::npos &&
        (value.compare(digits, 2, "0x") == 0 || value.compare(digits, 2, "0X") == 0))
        return OptionNumber::Absent;
    size_t used = 0;
    const OptionNumber kind = read_option_number(value.c_str(), v, &used);
    // A value read only in part counts as no number. If the reader stops after the 12 of 12abc,
    // used is 2 while the size is 5, and the answer is Absent.
    if (kind == OptionNumber::Absent || used != value.size()) return OptionNumber::Absent;
    return kind;
}

// Covers the words only. value_fault lets the numbers 0 and 1 through by a test of its own.
bool boolean_word(const std::string &value) {
    for (const char *b : {"YES", "NO", "NONE", "TRUE", "FALSE"})
        if (strcasecmp(value.c_str(), b) == 0) return true;
    return false;
}

// A decimal or 0x hexadecimal number filling the whole text.
bool filter_number(const std::string &s) {
    if (s.empty()) return false;
    // At most one sign is passed, then an optional 0x. At least one digit must follow, so "+" and
    // "0x" alone fail. So does "1.5", because the point is no digit.
    size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    const bool hex = s.compare(i, 2, "0x") == 0 || s.compare(i, 2, "0X") == 0;
    if (hex) i += 2;
    if (i >= s.size()) return false;
    for (; i < s.size(); ++i)
        if (hex ? !isxdigit((unsigned char)s[i]) : !isdigit((unsigned char)s[i])) return false;
    return true;
}

// As the filter reads it: the operators &, |, = and ! anywhere, a number, and after a "#" a
// second number.
bool filter_value(const std::string &value) {
    // Traced on "!=0x10#2": dropping the operators leaves "0x10#2", and the parts before and after
    // the "#" are each checked as a number. A "#" with nothing after it fails, as the second part
    // is then empty.
    std::string word;
    for (char c : value)
        if (!strchr("&|=!", c)) word.push_back(c);
    const size_t hash = word.find('#');
    if (!filter_number(word.substr(0, hash))) return false;
    return hash == std::string::npos || filter_number(word.substr(hash + 1));
}

// The value written is the next option (the key was left without one).
bool next_option(const std::string &value) {
    // "Width=10" is such a text: a name that starts with a letter and runs straight into an equals
    // sign. A text that starts with a digit, or a name that fills it to the end, is not.
    size_t i = 0;
    while (i < value.size() && is_name_char(value[i])) ++i;
    return i > 0 && isalpha((unsigned char)value[0]) && i < value.size() && value[i] == '=';
}

bool slice_text(const std::string &value) {
    // An empty slice passes, and so does one that is really the next option. For "Index= Width=10"
    // written_options gives "Width=10" as the value of Index= and then finds Width= as an option
    // too, so the size is still checked.
    if (value.empty() || next_option(value)) return true;
    size_t start = 0;
    int items = 0;
    for (;;) {
        const size_t comma = value.find(',', start);
        const std::string item =
            upper(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        double v = 0;
        // The comparison with floor lets only whole numbers through, of either sign, so 2.5 is no
        // item. The item is in capitals by now, which is why the letters need no test in lower
        // case.
        const bool number = whole_number_text(item, &v) == OptionNumber::Finite && v == std::floor(v);
        if (!number && item != "W" && item != "WIDTH" && item != "H" && item != "HEIGHT" && item != "*")
            return false;
        // A seventh item makes the text no slice, whatever it holds, while "1,2,3,4,5,6" still
        // passes.
        if (++items > 6) return false;
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

bool place_text(const std::string &value) {
    // Splits at the first comma only. In "1,2,3" the second part is "2,3", which is not one number
    // filling its text, so a third number is refused.
    const size_t comma = value.find(',');
    if (comma == std::string::npos) return false;
    double v = 0;
    return whole_number_text(value.substr(0, comma), &v) == OptionNumber::Finite &&
           whole_number_text(value.substr(comma + 1), &v) == OptionNumber::Finite;
}

// A grey name returns without writing number. value_fault therefore has to start its variable at
// 0, so that WHITE passes the whole-number and range tests that follow the call.
bool grey_text(const std::string &value, double *number) {
    for (const char *name : {"WHITE", "GREY0", "GREY1"})
        if (strcasecmp(value.c_str(), name) == 0) return true;
    return whole_number_text(value, number) == OptionNumber::Finite;
}

// A name that Ftrdec_lutstyle knows is accepted at once, and only another one is tried as a table
// to read. The three arrays are scratch space: the check needs the result of the reading, not the
// colours.
bool colour_table_text(const std::string &name) {
    if (Ftrdec_lutstyle(name.c_str()) >= 0) return true;
    uint16_t red[256], green[256], blue[256];
    return check_and_read_lut(name.c_str(), red, green, blue) == 1;
}

std::string range_fault(const OptionSpec &o, const std::string &shown, double v) {
    // Equal bounds stand for no range, not for one allowed value. Otherwise both bounds belong to
    // the range: Quality=100 passes, while Quality=101 is outside [0, 100].
    if (o.low == o.high) return "";
    if ((v >= o.low && v <= o.high) || (o.takesUnset && v == 8421)) return "";
    if (o.high == kUnbounded) return shown + " is below " + bound_text(o.low);
    return shown + " is outside [" + bound_text(o.low) + ", " + bound_text(o.high) + "]";
}

// The fault of one value of an option, or "".
std::string value_fault(const OptionSpec &o, const std::string &name, const std::string &value,
                        const std::string &owner) {
    // written repeats the text as it stands on the line, quotes included, for the messages. plain
    // is what words, slices and places are tested with. Numbers are read from value itself, and a
    // data-set name is tested there because its quotes are required.
    const std::string written = name + value;
    const std::string plain = unquoted(value);
    double v = 0;
    switch (o.kind) {
    case Kind::Whole:
    case Kind::Number: {
        const OptionNumber n = whole_number_text(value, &v);
        if (n == OptionNumber::Absent) return written + " is not a number";
        // Turned down before the range test, since an infinity would pass a key without an upper
        // bound such as SDSno=. strtod only fetches the value again to show it in the message.
        if (n == OptionNumber::NotFinite)
            return option_text(o.key, strtod(value.c_str(), nullptr)) + " is not a finite number";
        // The range comes before the whole-number test: Copies=10.5 is reported as outside [1,
        // 10], and Copies=2.5 as not a whole number.
        const std::string range = range_fault(o, option_text(o.key, v), v);
        if (!range.empty()) return range;
        if (o.kind == Kind::Whole && v != std::floor(v)) return written + " is not a whole number";
        return "";
    }
    case Kind::Boolean: {
        // The words are tried first. After them only a number equal to 0 or 1 passes, so 2 is
        // refused and not taken as a yes.
        if (boolean_word(value)) return "";
        const OptionNumber n = whole_number_text(value, &v);
        if (n == OptionNumber::NotFinite)
            return option_text(o.key, strtod(value.c_str(), nullptr)) + " is not a finite number";
        if (n == OptionNumber::Finite && (v == 0 || v == 1)) return "";
        return written + " is not YES or NO";
    }
    case Kind::Keyword:
        for (const char *w : o.words)
            if (strcasecmp(w, plain.c_str()) == 0) return "";
        return written + " is not a value of " + owner + " (" + joined(o.words) + ")";
    case Kind::Colour:
        if (!plain.empty() && names_colour(plain.c_str())) return "";
        return written + " is not a colour (" + colour_names() + ")";
    case Kind::Grey:
        if (grey_text(plain, &v)) {
            if (v != std::floor(v)) return written + " is not a whole number";
            if (v < 0 || v > 255) return option_text(o.key, v) + " is outside [0, 255]";
            return "";
        }
        return written + " is not a grey level (0 to 255, WHITE, GREY0, GREY1)";
    case Kind::ColourTable:
        if (!plain.empty() && colour_table_text(plain)) return "";
        return written + " is not a colour table (" + colour_table_names() +
               ", or a colour-table file)";
    case Kind::DataSet:
        // The length test keeps a lone quote from counting as both ends, and keeps front() and
        // back() from being called on an empty value. Two quotes with nothing between them pass.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return "";
        return written + " is not a data-set name in double quotes";
    case Kind::Slice:
        if (slice_text(plain)) return "";
        return written + " is not a slice (numbers, w, h or * separated by commas)";
    case Kind::Filter:
        if (filter_value(plain)) return "";
        return written + " is not a filter value (a number after &, |, = or !, #number after it)";
    case Kind::Place:
        if (place_text(plain)) return "";
        return written + " is not two numbers separated by a comma";
    case Kind::Text: return "";
    }
    return "";
}

// One option of a line as written: its name with "=" and its value (quotes kept).
struct WrittenOption {
    std::string name, value;
};

// The options of a line: a name begins a blank-separated word and runs up to its "="
// (blanks before the "=" allowed, as the parsers allow them); quoted text is a value,
// whatever it holds.
std::vector<WrittenOption> written_options(const std::string &t) {
    // Only ' ' parts words in this function, so the caller has to turn tabs and other white space
    // into blanks first, as line_faults and command_word_of do.
    std::vector<WrittenOption> found;
    size_t i = 0;
    while (i < t.size()) {
        if (t[i] == '"') {
            const size_t close = t.find('"', i + 1);
            // A quote that is not closed hides the rest of the text from the scan, and only the
            // options found before it are returned.
            if (close == std::string::npos) break;
            i = close + 1;
            continue;
        }
        // A name may start only at the beginning or after a blank, and only with a letter. This
        // step also walks over an unquoted value that follows its "=" directly, since its first
        // character has no blank before it.
        if ((i > 0 && t[i - 1] != ' ') || !isalpha((unsigned char)t[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < t.size() && is_name_char(t[end])) ++end;
        size_t eq = end;
        while (eq < t.size() && t[eq] == ' ') ++eq;
        if (eq >= t.size() || t[eq] != '=') {
            // A word without "=" is no option and is skipped whole. The word after the keyword is
            // among these, and command_word picks it up separately.
            i = end;
            continue;
        }
        WrittenOption o;
        o.name = t.substr(i, end - i) + "=";
        size_t v = eq + 1;
        while (v < t.size() && t[v] == ' ') ++v;
        size_t stop = v;
        if (v < t.size() && t[v] == '"') {
            // A quoted value keeps its inner blanks and ends at the closing quote, or at the end
            // of the text if there is none. Characters that touch the closing quote are still
            // taken, up to the next blank.
            const size_t close = t.find('"', v + 1);
            stop = close == std::string::npos ? t.size() : close + 1;
        }
        while (stop < t.size() && t[stop] != ' ') ++stop;
        o.value = t.substr(v, stop - v);
        // Items between commas may stand apart ("Index=2, h, w"), as the parsers pass blanks.
        for (;;) {
            // Traced on "Index=2, h, w": the value starts as "2,", its last comma draws in "h,"
            // and then "w", which gives "2,h,w" without blanks. In "2 , h" it is the comma at the
            // start of the next word that joins it.
            size_t next = stop;
            while (next < t.size() && t[next] == ' ') ++next;
            const bool joined = !o.value.empty() && o.value.back() == ',';
            if (next >= t.size() || !(joined || t[next] == ',')) break;
            size_t end = next;
            while (end < t.size() && t[end] != ' ') ++end;
            o.value += t.substr(next, end - next);
            stop = end;
        }
        found.push_back(o);
        // The scan goes on right behind the "=" and not behind the value, so an option that was
        // taken as a value is still found. Quoted values are jumped over by the branch at the top
        // of the loop, so an "=" inside them starts nothing.
        i = eq + 1;
    }
    return found;
}

// The word after the keyword, as the command reads it: the last quoted text, else the last
// word that is no option; empty when there is none.
std::string command_word(const CommandSpec &c, const std::string &t) {
    // Quoted text is looked for only when the word is a colour table. The last pair of quotes
    // wins, and a single quote finds no partner and leaves the choice to the words below.
    if (c.word.kind == Kind::ColourTable) {
        const size_t close = t.rfind('"');
        if (close != std::string::npos && close > 0) {
            const size_t open = t.rfind('"', close - 1);
            if (open != std::string::npos) return t.substr(open + 1, close - open - 1);
        }
    }
    // last serves a colour table, first the other kinds of word. For SET_BORDERLIGHTNING "YES
    // BorderWidth=3" gives YES, while "BorderWidth=3 YES" gives nothing, since an option met
    // before any word ends the search.
    std::string last, first;
    size_t i = 0;
    while (i < t.size()) {
        while (i < t.size() && t[i] == ' ') ++i;
        size_t end = i;
        while (end < t.size() && t[end] != ' ') ++end;
        const std::string w = t.substr(i, end - i);
        if (!w.empty() && w.find('=') == std::string::npos) {
            if (first.empty()) first = w;
            last = w;
        } else if (!w.empty() && first.empty() && c.word.kind != Kind::ColourTable) {
            return "";  // the word comes first or not at all
        }
        i = end;
    }
    if (c.word.kind != Kind::ColourTable) return first;
    if (!last.empty()) return last;
    // Written as an option of its own.
    for (const WrittenOption &w : written_options(t))
        if (strcasecmp(w.name.c_str(), "ColorLut=") == 0) return unquoted(w.value);
    return "";
}

}  // namespace

// Built on the first call and left unchanged, so the pointers that command_spec and command_option
// return stay valid and may be kept, as g_runningSpec does.
const std::vector<CommandSpec> &command_specs() {
    static const std::vector<CommandSpec> commands = make_commands();
    return commands;
}

// Returns null for a keyword the table does not hold. line_faults and note_option_read both take
// that as nothing to check.
const CommandSpec *command_spec(const std::string &keyword) {
    for (const CommandSpec &c : command_specs())
        if (strcasecmp(c.keyword, keyword.c_str()) == 0) return &c;
    return nullptr;
}

const OptionSpec *command_option(const CommandSpec &command, const std::string &key) {
    for (const OptionSpec &o : command.options)
        if (strcasecmp(o.key, key.c_str()) == 0) return &o;
    return nullptr;
}

// Searches the commands and not the shared keys, because names such as VDNAME= exist only as a
// command's own entries. line_faults uses the answer to tell an unknown name from one that belongs
// to another command.
bool known_option(const std::string &key) {
    for (const CommandSpec &c : command_specs())
        if (command_option(c, key)) return true;
    return false;
}

// Returns the faults in a fixed order: the options as written, broken groups, missing companions,
// required keys and last the word. An unknown keyword or a command of its own grammar gives an
// empty list, so an empty result does not show that the command exists. rest may be null.
std::vector<std::string> line_faults(const std::string &keyword, const char *rest) {
    std::vector<std::string> faults;
    const CommandSpec *c = command_spec(keyword);
    if (!c || c->ownGrammar) return faults;
    // Any white space parts words, as the parsers take it.
    std::string t(rest ? rest : "");
    for (char &ch : t)
        if (isspace((unsigned char)ch)) ch = ' ';
    std::vector<std::string> seen;
    for (const WrittenOption &w : written_options(t)) {
        const OptionSpec *o = command_option(*c, w.name);
        std::string fault;
        if (!o && !known_option(w.name)) fault = "unknown option " + w.name;
        else if (!o) fault = w.name + " is not an option of this command";
        if (fault.empty() && o) {
            // A forbidden repetition replaces the check of the value, so each option written gives
            // at most one message from this loop. For "Min=1 Min=x" that is "Min= is given twice",
            // and nothing is said about x.
            for (const std::string &s : seen)
                if (strcasecmp(s.c_str(), w.name.c_str()) == 0 && !in_list(c->repeatable, w.name))
                    fault = w.name + " is given twice";
            if (fault.empty()) fault = value_fault(*o, w.name, w.value, w.name);
        }
        // Recorded even when it is faulty. An option with a bad value still counts as given, so
        // the checks below do not report it as missing on top of its own fault.
        seen.push_back(w.name);
        if (!fault.empty()) faults.push_back(fault);
    }
    auto given = [&](const char *key) {
        for (const std::string &s : seen)
            if (strcasecmp(s.c_str(), key) == 0) return true;
        return false;
    };
    // A group is in order when all of its keys are given or none. With the size pair, Width=100
    // alone puts Height= into missing and gives "Width= is given without Height=".
    for (const Keys &group : c->together) {
        Keys present, missing;
        for (const char *k : group) (given(k) ? present : missing).push_back(k);
        if (present.empty() || missing.empty()) continue;
        std::string p, m;
        for (const char *k : present) p += std::string(p.empty() ? "" : ", ") + k;
        for (const char *k : missing) m += std::string(m.empty() ? "" : " and ") + k;
        faults.push_back(p + (present.size() > 1 ? " are" : " is") + " given without " + m);
    }
    // Works in one direction, unlike the groups: the first key asks for the others, but they may
    // stand without it.
    for (const auto &n : c->needs) {
        if (!given(n.first)) continue;
        std::string m;
        for (const char *k : n.second)
            if (!given(k)) m += std::string(m.empty() ? "" : " and ") + k;
        if (!m.empty()) faults.push_back(std::string(n.first) + " is given without " + m);
    }
    for (const char *k : c->required)
        if (!given(k)) faults.push_back(std::string(k) + " is missing");
    if (c->wordName) {
        // An optional word is still checked when it is there. Only its absence goes without a
        // message.
        const std::string word = command_word(*c, t);
        if (word.empty()) {
            if (c->wordRequired)
                faults.push_back(std::string("the ") + c->wordName + " after " + c->keyword +
                                 " is missing (" + joined(c->word.words) + ")");
        } else {
            const std::string fault = value_fault(c->word, "", word, c->keyword);
            if (!fault.empty()) faults.push_back(fault);
        }
    }
    return faults;
}

// Gives the same word that line_faults checks, because it prepares the blanks in the same way. The
// result is empty for an unknown keyword, for a command that takes no word and for a line that
// leaves it out.
std::string command_word_of(const std::string &keyword, const char *rest) {
    const CommandSpec *c = command_spec(keyword);
    std::string t(rest ? rest : "");
    for (char &ch : t)
        if (isspace((unsigned char)ch)) ch = ' ';
    return c && c->wordName ? command_word(*c, t) : "";
}

std::string kind_name(OptionKind kind) {
    switch (kind) {
    case Kind::Whole: return "whole number";
    case Kind::Number: return "number";
    case Kind::Boolean: return "YES or NO";
    case Kind::Text: return "text";
    case Kind::Keyword: return "keyword";
    case Kind::Colour: return "colour";
    case Kind::Grey: return "grey level";
    case Kind::ColourTable: return "colour table";
    case Kind::DataSet: return "data-set name";
    case Kind::Slice: return "slice";
    case Kind::Filter: return "filter value";
    case Kind::Place: return "two numbers";
    }
    return "";
}

// The kind is tested before the bounds, since a grey option carries none and would otherwise
// return nothing. Red= reads "0 to 255, or 8421 (not given)" and SDSno= "0 or more".
std::string option_values_text(const OptionSpec &o) {
    if (o.kind == Kind::Keyword) return joined(o.words);
    if (o.kind == Kind::Grey) return "0 to 255, WHITE, GREY0, GREY1";
    if (o.low == o.high) return "";
    if (o.high == kUnbounded) return bound_text(o.low) + " or more";
    return bound_text(o.low) + " to " + bound_text(o.high) + (o.takesUnset ? ", or 8421 (not given)" : "");
}

namespace {

// Holds a copy of the keyword, because running_command hands out a pointer into it. That pointer
// is good until the next call of set_running_command.
std::string g_running;
const CommandSpec *g_runningSpec = nullptr;
// Compares addresses and not texts, which makes a repeated read of the same key cheap. This holds
// only for key texts that stay in place unchanged, such as literals. Equal texts at two addresses
// are merely looked up twice.
std::unordered_set<const void *> g_accepted;  // key texts already found in the table
// A count and not a flag, so that nested OptionParsing objects keep the state until the outermost
// one is gone.
int g_parsing = 0;

}  // namespace

// The count is raised for the life of the object, so leaving the scope by a return or an exception
// lowers it again. While it is above 0, note_option_read passes over every read.
OptionParsing::OptionParsing() { ++g_parsing; }
OptionParsing::~OptionParsing() { --g_parsing; }
bool parsing_options() { return g_parsing > 0; }

// Must be called before a command's options are read. Null, an empty text or a keyword without a
// table entry leaves no spec and turns the check of reads off. Accepted keys are forgotten, as the
// next command may not declare them.
void set_running_command(const char *keyword) {
    g_running = keyword ? keyword : "";
    g_runningSpec = g_running.empty() ? nullptr : command_spec(g_running);
    g_accepted.clear();
}

const char *running_command() { return g_running.c_str(); }

// Compares what a command's code really reads with what its table declares, either as an option or
// under reads. A mismatch is a slip between code and table and not in the line, so it goes to
// stderr and not into the list of faults.
void note_option_read(const char *key) {
    if (!g_runningSpec || g_parsing || !key) return;
    if (g_accepted.count(key)) return;
    // The stretch keys are written Min= and Max=.
    std::string k = key;
    // SET_CONVERTMINMAX asks for Zin= and Zax=, while the tables declare Min= and Max=. Without
    // this change of name those reads would be reported as undeclared.
    if (strcasecmp(key, "Zin=") == 0) k = "Min=";
    if (strcasecmp(key, "Zax=") == 0) k = "Max=";
    if (command_option(*g_runningSpec, k) || in_list(g_runningSpec->reads, k)) {
        g_accepted.insert(key);
        return;
    }
    fprintf(stderr, "Option table: %s reads %s, which its table does not declare\n",
            g_running.c_str(), k.c_str());
    // The environment is asked once, at the first undeclared read, and a later change has no
    // effect. Being set is enough, even to an empty value.
    static const bool strict = getenv("GRYVANE_STRICT_OPTION_READS") != nullptr;
    if (strict) abort();
    // Entered although it is undeclared, so that the same key text is reported once for each
    // running command and not at every read.
    g_accepted.insert(key);
}

}  // namespace gryvane
