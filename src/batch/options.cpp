// Number options of command lines: the table of KEY=value numbers that lasts for the
// whole run, its parser and its accessors.
#include "batch/batch.h"
#include "batch/option_table.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace gryvane {
namespace {

// Start value of the projection settings left automatic.
constexpr double kAutomatic = 8421;

bool starts_automatic(const char *key) {
    return strcmp(key, "CenterLongitudeTo=") == 0 || strcmp(key, "CenterLatitudeTo=") == 0 ||
           strcmp(key, "RightJustifyTo=") == 0 || strcmp(key, "ZoneTo=") == 0;
}

// Keys that CLEAR_DATA leaves as they are.
const char *const kKeptByClearData[] = {
    "VDRECNo=",   "LatitudeStep=",  "LatitudeRef=",   "LongitudeStep=", "LongitudeRef=",
    "ClearFile=", "SDSNoR=",        "ComplementR=",   "SDSNoG=",        "ComplementG=",
    "SDSNoB=",    "ComplementB=",   "Size=",          "PrintFilename=", "PrintFieldName=",
    "IntScale=",  "EnhanceMin=",    "Enhancemax=",
};

bool kept_by_clear_data(const char *key) {
    for (const char *k : kKeptByClearData)
        if (strcmp(k, key) == 0) return true;
    return false;
}

double start_value(const char *key) { return starts_automatic(key) ? kAutomatic : 0; }

bool begins_with_word(const char *text, const char *word) {
    return strncasecmp(text, word, strlen(word)) == 0;
}

bool is_word_char(char c) { return isalnum((unsigned char)c) || c == '_'; }

// Length of a spelled-out NaN or infinity at the start of `text` (sign included), else 0.
size_t non_finite_word(const char *text) {
    size_t sign = (*text == '+' || *text == '-') ? 1 : 0;
    for (const char *word : {"infinity", "inf", "nan"}) {
        const size_t n = strlen(word);
        if (strncasecmp(text + sign, word, n) == 0 && !is_word_char(text[sign + n]))
            return sign + n;
    }
    return 0;
}

}  // namespace

OptionNumber read_option_number(const char *text, double *value, size_t *used) {
    if (used) *used = 0;
    if (!text) return OptionNumber::Absent;
    if (const size_t n = non_finite_word(text)) {
        if (used) *used = n;
        return OptionNumber::NotFinite;
    }
    // Decimal numbers only: strtod would also take "nan(...)", "nanx" and the like.
    const char *digits = text + (*text == '+' || *text == '-');
    if (!isdigit((unsigned char)*digits) && *digits != '.') return OptionNumber::Absent;
    char *end = nullptr;
    const double v = strtod(text, &end);
    if (end == text) return OptionNumber::Absent;
    if (used) *used = size_t(end - text);
    if (!std::isfinite(v)) return OptionNumber::NotFinite;
    *value = v;
    return OptionNumber::Finite;
}

std::string command_label() {
    std::string command;
    for (size_t i = current_line.find_first_not_of(" \t");
         i < current_line.size() && !isspace((unsigned char)current_line[i]); ++i)
        command += char(toupper((unsigned char)current_line[i]));
    std::string label;
    if (current_line_number > 0) label = "Line " + std::to_string(current_line_number) + ": ";
    return label + command + (command.empty() ? "" : ": ");
}

void refuse_non_finite(const std::string &what) {
    // Named after the command of the line being run, as its own range checks are.
    printf("%s%s is not a finite number!!\n", command_label().c_str(), what.c_str());
    refuse_command_line();
}

std::string option_text(const char *key, double value) {
    // The stretch keys are written Min= and Max= on command lines.
    if (strcasecmp(key, "Zin=") == 0) key = "Min=";
    if (strcasecmp(key, "Zax=") == 0) key = "Max=";
    char number[64];
    std::snprintf(number, sizeof number, "%.15g", value);
    return std::string(key) + number;
}

bool option_key_at(const char *text, size_t at, const char *key) {
    // A key is a whole word: the character before it cannot continue a name, so that
    // LatitudeMaxTo= never sets XTo= and CoastlineColor= never sets Color=.
    if (at > 0 && is_word_char(text[at - 1])) return false;
    return strncasecmp(text + at, key, strlen(key)) == 0;
}

size_t find_number_key(const char *text, const char *key, size_t from) {
    const size_t n = strlen(text);
    const size_t len = strlen(key);
    for (size_t i = from; i + len <= n;) {
        if (text[i] == '"') {
            // Keys inside double-quoted text are never seen.
            const char *close = strchr(text + i + 1, '"');
            if (!close) return std::string::npos;
            i = size_t(close - text) + 1;
            continue;
        }
        if (option_key_at(text, i, key)) return i;
        ++i;
    }
    return std::string::npos;
}

bool option_on_line(const char *text, const char *key) {
    return find_number_key(prepared_options(text ? text : "").c_str(), key, 0) != std::string::npos;
}

std::string prepared_options(const std::string &text) {
    std::string s(text);
    // Min= and Max= written as options of their own are the stretch keys Zin= and Zax=.
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i - 1] == ' ' && (begins_with_word(&s[i], "Min=") || begins_with_word(&s[i], "Max=")))
            s[i] = 'Z';
    }
    // Blanks between a name and its "=" go, but never back to the start of the text.
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i] != '=' || s[i - 1] != ' ') continue;
        size_t run = i - 1;
        while (run > 0 && s[run - 1] == ' ') --run;
        if (run <= 1) break;
        s.erase(run, i - run);
        i = run;
    }
    return s;
}

void clear_data_words() {
    for (CommandWordEntry &w : WORDS)
        if (!kept_by_clear_data(w.key)) w.value = start_value(w.key);
}

void reset_words() {
    for (CommandWordEntry &w : WORDS) w.value = start_value(w.key);
}

}  // namespace gryvane

// Table order matters: Get_Word takes the first key that begins with the given text.
CommandWordEntry WORDS[kCommandWordCount] = {
    {"SDSno=", 0}, {"VDRECNo=", 0}, {"LatitudeMin=", 0}, {"LatitudeMax=", 0},
    {"LatitudeStep=", 0}, {"LatitudeRef=", 0}, {"LongitudeMin=", 0}, {"LongitudeMax=", 0},
    {"LongitudeStep=", 0}, {"LongitudeRef=", 0}, {"Plane=", 0}, {"X=", 0}, {"Y=", 0},
    {"Width=", 0}, {"Height=", 0}, {"XTo=", 0}, {"YTo=", 0}, {"WidthTo=", 0}, {"HeightTo=", 0},
    {"PixelSizeXTo=", 0}, {"PixelSizeYTo=", 0}, {"ProjectionTo=", 0}, {"LatitudeMinTo=", 0},
    {"LatitudeMaxTo=", 0}, {"LongitudeMinTo=", 0}, {"LongitudeMaxTo=", 0}, {"MajorAxisTo=", 0},
    {"MinorAxisTo=", 0}, {"CenterLongitudeTo=", 8421}, {"CenterLatitudeTo=", 8421},
    {"FirstStandardParallelTo=", 0}, {"SecondStandardParallelTo=", 0},
    {"XOffsetInMetersTo=", 0}, {"YOffsetInMetersTo=", 0}, {"SphereRadiusTo=", 0},
    {"RowsTo=", 0}, {"RightJustifyTo=", 8421}, {"ZoneTo=", 8421}, {"DatumTo=", 0},
    {"FactorTo=", 0}, {"ClearFile=", 0}, {"Enhance=", 0}, {"Copies=", 0}, {"DPI=", 0},
    {"Zin=", 0}, {"Zax=", 0}, {"SplitSDS=", 0}, {"LineStart=", 0}, {"LineStep=", 0},
    {"ColumnStart=", 0}, {"ColumnStep=", 0}, {"Short=", 0}, {"minR=", 0}, {"maxR=", 0},
    {"minG=", 0}, {"maxG=", 0}, {"minB=", 0}, {"maxB=", 0}, {"Coastlines=", 0},
    {"Rivers=", 0}, {"RiversRank1=", 0}, {"RiversRank2=", 0}, {"RiversRank3=", 0},
    {"RiversRank4=", 0}, {"RiversRank5=", 0}, {"RiversRank6=", 0}, {"Boundaries=", 0},
    {"BorderWidth=", 0}, {"CloudsRGBEnhance=", 0}, {"SizeFactor=", 0}, {"Resolution=", 0},
    {"NoTicks=", 0}, {"UpLeftSide=", 0}, {"Rotation=", 0}, {"Border=", 0}, {"Latitude=", 0},
    {"Longitude=", 0}, {"LabelStep=", 0}, {"BottomPixelFiller=", 0}, {"CreateJPEG=", 0},
    {"CreateGEOTIFF=", 0}, {"ExpandGeolocation=", 0}, {"BrightnessTemperatureKelvin=", 0},
    {"BrightnessTemperatureCelsius=", 0}, {"BilinearPixel=", 0}, {"OnlyDay=", 0},
    {"DayBoth=", 0}, {"BothDay=", 0}, {"OnlyNight=", 0}, {"NightBoth=", 0}, {"BothNight=", 0},
    {"DayNight=", 0}, {"PixelSize=", 0}, {"BadPixel1=", 0}, {"AutoAdjust=", 0},
    {"AutoCrop=", 0}, {"SwitchImage=", 0}, {"SDSNoR=", 0}, {"ComplementR=", 0}, {"SDSNoG=", 0},
    {"ComplementG=", 0}, {"SDSNoB=", 0}, {"ComplementB=", 0}, {"Size=", 0}, {"Red=", 0},
    {"Green=", 0}, {"Blue=", 0}, {"TitleSizeFactor=", 0}, {"PolderGrid=", 0},
    {"AddGranuleBorder=", 0}, {"Quality=", 0}, {"LineWidth=", 0},
    {"ComputeColorHistograms=", 0}, {"Value=", 0}, {"FunctionIsAnd=", 0},
    {"PrintFilename=", 0}, {"PrintFieldName=", 0}, {"LookUpTable=", 0}, {"IntScale=", 0},
    {"EnhanceMin=", 0}, {"Enhancemax=", 0}, {"SolarZenithCorrection=", 0},
    {"ATMCorrection=", 0}, {"ATMAccuracy=", 0}, {"NoProjectionMaps=", 0},
    {"PixelGeolocationUpperLeft=", 0}, {"MODISGeometry=", 0}, {"LinearNoCos=", 0},
    {"NoBorders=", 0}, {"DUMPIMAGENB=", 0}, {"QuorpPOLAR250=", 0}, {"QuorpPOLARPART=", 0},
    {"QuorpPOLARADDLOW=", 0}, {"BILINEARNEW=", 0},
};

const char *const TF[2] = {"NO", "YES"};

int Ftr_anallineoptions(const char *text) {
    const gryvane::OptionParsing parsing;
    const std::string s = gryvane::prepared_options(text ? text : "");
    for (const CommandWordEntry &w : WORDS) get_val(s.c_str(), w.key);
    return 0;
}

int get_val(const char *text, const char *key) {
    const size_t n = strlen(text);
    const size_t len = strlen(key);
    bool boolean = false;
    for (size_t i = gryvane::find_number_key(text, key, 0); i != std::string::npos;
         i = gryvane::find_number_key(text, key, i + len)) {
        size_t p = i + len;
        while (p < n && text[p] == ' ') ++p;
        const char *value = text + p;
        if (gryvane::begins_with_word(value, "TRUE") || gryvane::begins_with_word(value, "YES")) {
            Set_Word(key, 1);
            boolean = true;
        } else if (gryvane::begins_with_word(value, "FALSE") ||
                   gryvane::begins_with_word(value, "NO")) {
            Set_Word(key, 0);
            boolean = true;
        } else if (!boolean) {
            // A NaN or an infinity is refused, never read as absent or as the next number.
            using gryvane::OptionNumber;
            double v = 0;
            if (gryvane::read_option_number(value, &v) == OptionNumber::NotFinite)
                gryvane::refuse_non_finite(gryvane::option_text(key, strtod(value, nullptr)));
            // The first number after the key, wherever it stands.
            while (p < n && !isdigit((unsigned char)text[p]) && text[p] != '-' && text[p] != '.')
                ++p;
            if (p >= n) return 0;
            // A NaN further on belongs to a later option, which reports it under its own
            // name.
            if (gryvane::read_option_number(text + p, &v) != OptionNumber::Finite) return 0;
            Set_Word(key, v);
            return 1;
        }
    }
    return 0;
}

void Set_Word(const char *key, double value) {
    for (CommandWordEntry &w : WORDS) {
        if (strcasecmp(w.key, key) == 0) {
            w.value = value;
            return;
        }
    }
    printf("Set_Word Unknown word: %s\n", key);
}

double Get_Word(const char *key) {
    const size_t len = strlen(key);
    for (const CommandWordEntry &w : WORDS) {
        if (strncasecmp(w.key, key, len) != 0) continue;
        gryvane::note_option_read(w.key);
        return w.value;
    }
    printf("Get_Word Unknown word: %s\n", key);
    return 0;
}

const char *get_TF(int n) { return n <= 0 ? TF[0] : TF[1]; }
