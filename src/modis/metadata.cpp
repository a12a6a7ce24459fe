// Granule metadata from the attribute texts: the key positions, one HDF-EOS grid block,
// the ECS date, time and day/night flag with the station-name and ASTER variants, and
// the valid range of the selected data set.
#include "modis/modis.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "hdf/hdf.h"
#include "modis/grid_projection.h"

namespace {

// Pointing time of an ASTER file; day -1 while none was found.
struct AsterTime {
    int day = -1, month = 0, year = 0, hour = 0, minute = 0, second = 0;
};
// Filled by get_extra_global_parameters_aster and copied into GEOMETRY by
// get_extra_global_parameters when that call returns 1. Each call resets it first, so a pointing
// time from an earlier file cannot remain.
AsterTime ASTERTIME;

// First case-insensitive occurrence of `key` in the window after the recorded position.
const char *find_key(const char *text, int recorded, const char *key, size_t window) {
    // A negative position is how get_ANCILPARAPOS reports an absent key, so callers can pass its
    // result straight in without a test of their own.
    if (!text || recorded < 0) return nullptr;
    const size_t length = std::strlen(text);
    const size_t keyLength = std::strlen(key);
    // A key at the very start of the text is recorded at 0: the search starts there.
    const size_t first = recorded == 0 ? 0 : (size_t)recorded + 1;
    // The window limits where a match may start, not where it ends. With a recorded position of
    // 100 and a window of 500, the starts tried are 101 to 600, and the loop's second test keeps
    // the key inside the text.
    const size_t last = std::min(length, (size_t)recorded + 1 + window);
    for (size_t p = first; p < last && p + keyLength <= length; p++)
        if (strncasecmp(text + p, key, keyLength) == 0) return text + p;
    return nullptr;
}

// Combines the position table with the window search. The positions are offsets, so `text` has to
// be the text they were recorded from.
const char *find_recorded(const char *text, const char *key, size_t window) {
    return find_key(text, get_ANCILPARAPOS(key), key, window);
}

// The ECS value of the key at `key`: its first word, a quoted value keeping its opening
// quote. False when the key has no value.
bool ecs_token(const char *key, std::string *token) {
    const char *start = nullptr;
    int i = 0;
    // A quote within the first 120 characters wins over a colon. The quote stays in the token
    // because the callers' scan formats begin with %*c to swallow it, as with "2004-05-06" in its
    // quotes.
    for (; i < 120 && key[i]; i++)
        if (key[i] == '"') {
            start = key + i;
            break;
        }
    if (!start && i < 120) start = key + i;  // the end of the text: an empty value
    if (!start) {
        // Reached only when 120 characters went by without a quote or the end of the text, so
        // memchr stays within the text.
        const char *colon = static_cast<const char *>(std::memchr(key, ':', 120));
        if (!colon) return false;
        start = colon + 1;
    }
    while (*start && std::isspace((unsigned char)*start)) start++;
    // The token ends at the first white space, even inside quotes. A quoted value with a blank
    // between date and time therefore gives the date alone.
    const char *end = start;
    while (*end && !std::isspace((unsigned char)*end)) end++;
    token->assign(start, end);
    return true;
}

void set_day_of_year() {
    day_number(GEOMETRY.day, GEOMETRY.month, GEOMETRY.year, &GEOMETRY.dayOfYear);
}

// Numbers of the line after `from`, with ',', '(' and ')' read as blanks, into
// values[0..room).
void read_line_numbers(const char *from, double *values, int room) {
    const char *eol = std::strchr(from, '\n');
    std::string line(from, eol ? eol : from + std::strlen(from));
    // The line is a copy, so the metadata text itself stays unchanged while its punctuation is
    // blanked.
    for (char &c : line)
        if (c == ',' || c == '(' || c == ')') c = ' ';
    const char *p = line.c_str();
    for (int place = 0; place < room; place++) {
        while (*p == ' ' || *p == '\t') p++;
        // The first word that does not scan as a number ends the reading. Places not reached keep
        // what the caller had in them, so defaults set beforehand survive a short or missing list.
        double v = -8421;
        if (std::sscanf(p, "%lg", &v) != 1 || v == -8421) return;
        values[place] = v;
        while (*p && *p != ' ' && *p != '\t') p++;
    }
}

// The text after `from` up to the end of `key`'s line, or `from` + `skip` when shorter.
const char *after_key(const char *key, size_t skip) {
    // `skip` counts from the start of the key, so it covers the key name and the punctuation
    // behind it: 20 for UpperLeftPointMtrs is its 18 letters plus "=(". Stopping at the line end
    // keeps a short line from yielding the text of the next one.
    size_t i = 0;
    while (i < skip && key[i] && key[i] != '\n') i++;
    return key + i;
}

// The value of `key` at `k`: the text after "KEY=" (and an opening parenthesis when
// `list`) up to the closing one or the end of the line. False without the '='.
bool value_text(const char *k, size_t keyLength, bool list, std::string *value) {
    const char *p = k + keyLength;
    while (*p == ' ' || *p == '\t') p++;
    // Blanks may stand before the '=', but nothing else may. A longer name that merely begins with
    // the key fails here.
    if (*p != '=') return false;
    p++;
    while (*p == ' ' || *p == '\t') p++;
    if (list && *p == '(') p++;
    // A list ends at its first closing parenthesis, or at the end of the line when there is none.
    // A carriage return also ends the value, so it never gets into the text that is parsed or
    // quoted in a fault.
    const char *end = p;
    while (*end && *end != '\n' && *end != '\r' && !(list && *end == ')')) end++;
    value->assign(p, end);
    return true;
}

// An empty string counts as blank too.
bool blank(const std::string &s) { return s.find_first_not_of(" \t") == std::string::npos; }

std::vector<std::string> words(const std::string &s) {
    std::vector<std::string> found;
    for (size_t p = s.find_first_not_of(" \t"); p != std::string::npos;
         p = s.find_first_not_of(" \t", p)) {
        // The last word has no blank after it, so find_first_of gives npos, which min turns into
        // the end of the string.
        const size_t e = std::min(s.find_first_of(" \t", p), s.size());
        found.push_back(s.substr(p, e - p));
        p = e;
    }
    return found;
}

std::string quoted(const std::string &s) { return "\"" + s + "\""; }

void copy_bounded(char *out, size_t size, const char *from, size_t count) {
    // `size` must be at least 1: the last byte is kept for the terminator, and 0 would wrap round
    // to a huge limit.
    count = std::min(count, size - 1);
    std::memcpy(out, from, count);
    out[count] = '\0';
}

}  // namespace

int get_ANCILPARAPOS(const char *name) {
    if (!name) return -1;
    // The table ends at the entry whose key is "*", which must stay last. The comparison ignores
    // case, and an unknown name gives -1.
    for (const MetadataKeyPosition *p = ANCILPARA; std::strcmp(p->key, "*") != 0; p++)
        if (strcasecmp(p->key, name) == 0) return p->position;
    return -1;
}

// The result points into ANCIL.sds_text, so it is usable no longer than that text is.
const char *get_ANCILFILEPARAPOS(const char *name) {
    if (!ANCIL.sds_text || !name) return nullptr;
    return strcasestr(ANCIL.sds_text, name);
}

// Fills values[0..1] from the upper left corner, values[2..3] from the lower right and
// values[4..25] from the projection parameters. A key that is not found leaves its output
// untouched, so the caller has to set defaults first.
void get_projection_globalsds_parameters_check(double values[26], char projection[128],
                                               char gridName[128], const char *block) {
    if (!block) return;
    if (const char *k = find_recorded(block, "UpperLeftPointMtrs", 500))
        read_line_numbers(after_key(k, 20), values, 2);
    if (const char *k = find_recorded(block, "LowerRightMtrs", 500))
        read_line_numbers(after_key(k, 16), values + 2, 2);
    if (const char *k = find_recorded(block, "ProjParams", 1000)) {
        read_line_numbers(after_key(k, 12), values + 4, 22);
        // Tested after the read, so a zero already in this place is replaced as well when the line
        // held no number.
        if (values[4] == 0) values[4] = 6370997;
    }
    int recorded = get_ANCILPARAPOS("Projection");
    while (const char *k = find_key(block, recorded, "Projection", 1000)) {
        const char next = k[10];
        // A longer word that starts with "Projection" is not the key. The search then goes on from
        // that hit.
        if (next == ' ' || next == '=') {
            // Twelve characters cover "Projection=" and one more, so "Projection=GCTP_GEO" arrives
            // as "CTP_GEO". The test below restores that one name, while others keep the shortened
            // form, as in "CTP_SNSOID".
            const char *v = after_key(k, 12);
            size_t n = 0;
            while (v[n] && v[n] != ' ' && v[n] != '\n') n++;
            copy_bounded(projection, 128, v, n);
            if (std::strncmp(projection, "CTP_GEO", 7) == 0)
                std::snprintf(projection, 128, "GCTP_GEO");
            break;
        }
        recorded = (int)(k - block);
    }
    if (const char *k = find_recorded(block, "GridName", 1000)) {
        // Skips the eight letters of the key, then blanks, '=' and the opening quote in any mix.
        // GridName="Grid_A" gives Grid_A.
        const char *v = k + 8;
        while (*v == ' ' || *v == '=' || *v == '"') v++;
        size_t n = 0;
        while (v[n] && v[n] != '"' && v[n] != '\n') n++;
        copy_bounded(gridName, 128, v, n);
    }
}

// Separates three outcomes: `present` false when the key is not found, `fault` set when its value
// cannot be used, otherwise the numbers in `values`. Numbers read before a fault remain in
// `values`, so `fault` has to be checked first.
gryvane::GridBlockNumbers gryvane::grid_block_numbers(const char *block, const char *key,
                                                      size_t window) {
    GridBlockNumbers r;
    const char *k = block ? find_recorded(block, key, window) : nullptr;
    if (!k) return r;
    r.present = true;
    const std::string its = std::string("its ") + key;
    std::string text;
    if (!value_text(k, std::strlen(key), true, &text)) {
        r.fault = its + " has no value";
        return r;
    }
    if (blank(text)) {
        r.fault = its + " value is blank";
        return r;
    }
    // Numbers apart by commas or blanks; an empty place between two commas is a value
    // lost, which a reader that skips it would fill from the next one.
    int place = 0;
    for (size_t from = 0;;) {
        const size_t comma = text.find(',', from);
        const std::string piece =
            text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        // For "(1200,,5)" the second piece is empty, and the fault names value 2. A comma right
        // before the closing parenthesis is caught the same way.
        if (blank(piece)) {
            r.fault = its + " value " + std::to_string(place + 1) + " is blank";
            return r;
        }
        for (const std::string &word : words(piece)) {
            place++;
            char *end = nullptr;
            const double v = std::strtod(word.c_str(), &end);
            const std::string said = its + " value " + std::to_string(place) + ", " + quoted(word);
            // The whole word must be consumed, so "12abc" is refused instead of being read as 12.
            if (end == word.c_str() || *end) {
                r.fault = said + ", is not a number";
                return r;
            }
            // strtod accepts "nan" and "inf" and turns an overflow such as 1e999 into infinity, so
            // these are refused here.
            if (!std::isfinite(v)) {
                r.fault = said + ", is not a finite number";
                return r;
            }
            r.values.push_back(v);
        }
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return r;
}

gryvane::GridBlockCount gryvane::grid_block_count(const std::string &block, const char *key) {
    GridBlockCount r;
    const std::string k = std::string(key) + "=";
    // Unlike the window searches, this one is case-sensitive and wants the '=' directly behind the
    // key. The value_text call below therefore finds its '=' and needs no check.
    const size_t at = block.find(k);
    if (at == std::string::npos) return r;
    r.present = true;
    const std::string its = std::string("its ") + key;
    std::string text;
    value_text(block.c_str() + at, std::strlen(key), false, &text);
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        r.fault = its + " value is blank";
        return r;
    }
    const std::string word = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    // Nine digits at most keep the value within a 32-bit long, so atol cannot overflow. Signs,
    // decimals and inner blanks fail the digit test, and zero fails the test after it.
    const bool digits = word.size() <= 9 && word.find_first_not_of("0123456789") == std::string::npos;
    if (!digits || std::atol(word.c_str()) < 1) {
        r.fault = its + " value " + quoted(word) + " is not a positive whole number of cells";
        return r;
    }
    r.value = std::atol(word.c_str());
    return r;
}

int get_extra_global_parameters_aster(const char *globalText) {
    ASTERTIME = AsterTime{};
    const char *p = globalText ? std::strstr(globalText, "SETTINGTIMEOFPOINTING") : nullptr;
    if (!p) return 0;
    // The value is the quoted text after the third '=' that follows the key. With fewer than
    // three, `p` becomes null and the result is 0.
    for (int equals = 0; equals < 3 && p; equals++) {
        p = std::strchr(p, '=');
        if (p) p++;
    }
    const char *open = p ? std::strchr(p, '"') : nullptr;
    if (!open) return 0;
    const char *close = std::strchr(open + 1, '"');
    const std::string value(open + 1, close ? close : open + 1 + std::strlen(open + 1));
    AsterTime t;
    // "2004-05-06T10:30:15" gives 2004, 5, 6, 10, 30 and 15, with %*c taking one separator of any
    // kind. If the scan stops before the third number, `day` keeps -1 and the function reports 0.
    std::sscanf(value.c_str(), "%4d%*c%2d%*c%2d%*c%2d%*c%2d%*c%2d", &t.year, &t.month, &t.day,
                &t.hour, &t.minute, &t.second);
    ASTERTIME = t;
    return t.day != -1 ? 1 : 0;
}

// Takes the date from the metadata text, or from the file name when the text lacks the key. It
// returns 1 even if neither gave a date, and fields that were not read keep their earlier values.
int get_extra_global_parameters_china(const char *fileName) {
    const char *slash = std::strrchr(fileName, '/');
    const char *base = slash ? slash + 1 : fileName;
    CERES.large_footprint = strncasecmp(base, "TERRA", 5) == 0 ? 1 : 0;
    GEOMETRY.dayNight = 1;
    std::snprintf(GEOMETRY.dayNightText, sizeof GEOMETRY.dayNightText, "None");
    const char *text = ANCIL.global_text;
    const char *date = text ? std::strstr(text, "RANGEBEGINNINGDATE") : nullptr;
    if (date) {
        const char *from = after_key(date, 18);
        // Steps over the character after the key, and %*c takes the next one, such as '=' and then
        // a quote. In 2004-05-06 10:30 no separator is scanned between day and hour, because %2d
        // skips the blank itself.
        if (*from) from++;
        int v[5];
        const int n = std::sscanf(from, "%*c%4d%*c%2d%*c%2d%2d%*c%2d", &v[0], &v[1], &v[2],
                                  &v[3], &v[4]);
        int *fields[5] = {&GEOMETRY.year, &GEOMETRY.month, &GEOMETRY.day, &GEOMETRY.hour,
                          &GEOMETRY.minute};
        // `n` is -1 when the text ends before any number, and then nothing is copied.
        for (int i = 0; i < n && i < 5; i++) *fields[i] = v[i];
        if (n >= 3) set_day_of_year();
        if (const char *gring = std::strstr(text, "GRINGPOINTLATITUDE")) {
            // Walks back from GRINGPOINTLATITUDE to just after the nearest digit before it. The
            // first word from there is the flag, so "10:30 Day GRINGPOINTLATITUDE" gives Day.
            const char *p = gring;
            while (p > text && !std::isdigit((unsigned char)p[-1])) p--;
            if (p > text) {
                char word[64] = "";
                if (std::sscanf(p, "%63s", word) == 1) {
                    if (std::strncmp(word, "Day", 3) == 0) GEOMETRY.dayNight = 0;
                    if (std::strncmp(word, "Both", 4) == 0) GEOMETRY.dayNight = 2;
                    std::snprintf(GEOMETRY.dayNightText, sizeof GEOMETRY.dayNightText, "%s",
                                  word);
                }
            }
        }
        return 1;
    }
    // The numbers start after the first underscore of the base name: TERRA_2004_05_06_10_30 gives
    // 2004, 5, 6, 10 and 30. Directories were cut off before, so an underscore in the path does no
    // harm.
    const char *underscore = std::strchr(base, '_');
    if (!underscore) return 1;
    int v[5];
    const int n = std::sscanf(underscore + 1, "%4d%*c%2d%*c%2d%*c%2d%*c%2d", &v[0], &v[1],
                              &v[2], &v[3], &v[4]);
    int *fields[5] = {&GEOMETRY.year, &GEOMETRY.month, &GEOMETRY.day, &GEOMETRY.hour,
                      &GEOMETRY.minute};
    for (int i = 0; i < n && i < 5; i++) *fields[i] = v[i];
    if (n >= 3) set_day_of_year();
    return 1;
}

int get_extra_global_parameters(const char *fileName) {
    // A file without a day/night flag has the start state's, never the flag of the file
    // read before it.
    const GranuleGeometry start = startup_geometry();
    GEOMETRY.dayNight = start.dayNight;
    std::snprintf(GEOMETRY.dayNightText, sizeof GEOMETRY.dayNightText, "%s", start.dayNightText);
    if (UNSETATTRIB && !ANCIL.global_text) {
        // The switch is off only during READ_GLOBALS and then gets its own value back, so the
        // setting outlasts this call.
        const int saved = UNSETATTRIB;
        UNSETATTRIB = 0;
        READ_GLOBALS(fileName);
        UNSETATTRIB = saved;
    }
    const char *text = ANCIL.global_text;
    if (!text || !fileName) return 0;
    if (check_china_project(fileName) >= 0) return get_extra_global_parameters_china(fileName);
    // An ASTER file without a readable pointing time falls through to the ECS keys below. With
    // one, the function returns here and leaves the MODIS geometry and footprint switches as they
    // were.
    if (std::strstr(text, "ASTERGENERICMETADATA") && get_extra_global_parameters_aster(text)) {
        GEOMETRY.day = ASTERTIME.day;
        GEOMETRY.month = ASTERTIME.month;
        GEOMETRY.year = ASTERTIME.year;
        set_day_of_year();
        GEOMETRY.hour = ASTERTIME.hour;
        GEOMETRY.minute = ASTERTIME.minute;
        return 1;
    }
    // Starts again from the setting, so a 1 forced by an earlier file's MODIS key does not carry
    // over to this one.
    MISC_OPTIONS.modisGeometry = MISC_OPTIONS.modisGeometrySetting;
    if (get_ANCILPARAPOS("MODIS") >= 0) MISC_OPTIONS.modisGeometry = 1;
    CERES.large_footprint = 0;
    if (get_ANCILPARAPOS("TERRA") >= 0 || get_ANCILPARAPOS("AQUA") >= 0)
        CERES.large_footprint = 1;

    std::string token;
    if (const char *k = find_recorded(text, "DAYNIGHTFLAG", 500)) {
        GEOMETRY.dayNight = 1;
        std::snprintf(GEOMETRY.dayNightText, sizeof GEOMETRY.dayNightText, "None");
        if (ecs_token(k, &token)) {
            std::snprintf(GEOMETRY.dayNightText, sizeof GEOMETRY.dayNightText, "%s",
                          token.c_str());
            // Steps over the opening quote that ecs_token keeps. The size test gives an empty word
            // for a token of one character or none. Day gives 0, Both gives 2, and anything else
            // stays 1.
            const char *word = token.size() > 1 ? token.c_str() + 1 : "";
            if (strncasecmp(word, "Day", 3) == 0) GEOMETRY.dayNight = 0;
            if (strncasecmp(word, "Both", 4) == 0) GEOMETRY.dayNight = 2;
        }
    }
    if (const char *k = find_recorded(text, "RANGEBEGINNINGDATE", 500)) {
        // Cleared before parsing, so a date that cannot be read leaves -1 rather than the previous
        // file's year. The date is stored only when all three numbers were scanned.
        GEOMETRY.year = GEOMETRY.dayOfYear = -1;
        int y, m, d;
        if (ecs_token(k, &token) &&
            std::sscanf(token.c_str(), "%*c%4d%*c%2d%*c%2d", &y, &m, &d) == 3) {
            GEOMETRY.year = y, GEOMETRY.month = m, GEOMETRY.day = d;
            set_day_of_year();
        }
    }
    if (const char *k = find_recorded(text, "RANGEBEGINNINGTIME", 500)) {
        GEOMETRY.hour = GEOMETRY.minute = -1;
        int h, m;
        if (ecs_token(k, &token) && std::sscanf(token.c_str(), "%*c%2d%*c%2d", &h, &m) == 2)
            GEOMETRY.hour = h, GEOMETRY.minute = m;
    }
    // Fallback for when no day is set: VALUE is looked for within 500 characters after the
    // START_DATE position. All five numbers must come from one token, so 2004-05-06T10:30 works,
    // but a blank before the time makes the scan fail.
    if (GEOMETRY.day < 1) {
        if (const char *k = find_key(text, get_ANCILPARAPOS("START_DATE"), "VALUE", 500)) {
            GEOMETRY.year = GEOMETRY.dayOfYear = -1;
            int v[5];
            if (ecs_token(k, &token) &&
                std::sscanf(token.c_str(), "%*c%4d%*c%2d%*c%2d%*c%2d%*c%2d", &v[0], &v[1],
                            &v[2], &v[3], &v[4]) == 5) {
                GEOMETRY.year = v[0], GEOMETRY.month = v[1], GEOMETRY.day = v[2];
                GEOMETRY.hour = v[3], GEOMETRY.minute = v[4];
                set_day_of_year();
            }
        }
    }
    return 1;
}

void get_extra_ancil_parameters() {
    // 8421 marks a limit as not given. The two limits are set independently, so either can keep
    // the mark while the other is read.
    CERES.valid_min = 8421.0;
    CERES.valid_max = 8421.0;
    const char *key = ANCIL.sds_text ? strcasestr(ANCIL.sds_text, "VALID_RANGE") : nullptr;
    if (!key) return;
    // Limits both memchr calls to 120 characters or the end of the text, whichever comes first.
    const size_t window = strnlen(key, 120);
    const char *colon = static_cast<const char *>(std::memchr(key, ':', window));
    if (!colon) return;
    double value;
    if (std::sscanf(colon + 1, "%lg", &value) == 1) CERES.valid_min = value;
    // The length is what remains of the window from the colon on. For "VALID_RANGE: 0, 100" the
    // colon is at 11, the minimum is 0 and the maximum, read after the comma, is 100.
    const char *comma =
        static_cast<const char *>(std::memchr(colon, ',', window - (size_t)(colon - key)));
    if (comma && std::sscanf(comma + 1, "%lg", &value) == 1) CERES.valid_max = value;
}
