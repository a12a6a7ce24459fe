// Image backgrounds and pixel filters: grey levels of background, fill and masked pixels,
// the pixel background value, the fixed level-1B filters and the mask-condition filter.
#include "batch/batch.h"
#include "batch/handler_text.h"

#include "app/app.h"
#include "imageview/colour_tables.h"
#include "imageview/pixel_filter.h"
#include "modis/modis.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>

using gryvane::handler::has_text;
using gryvane::handler::text_of;
using gryvane::handler::word;

// Stores the grey levels and pixel filter settings given by commands in TOWOMOD, PIXELFILTER and
// this array. Entries 0 to 2 hold the levels of Color, FillColor and MaskColor, and entry 3 the
// pixel background value, or kNoPixelBackground until a command sets one. The image background
// also serves as pixel background as long as entry 3 is unset. For the mask filter the line is
// read twice: once for the single options, and once as raw text for the conditions, whose keys can
// repeat. The old conditions are released before the new ones are read.
float SETPIXELBACKGROUND[4] = {0, 0, 0, kNoPixelBackground};

namespace gryvane {
namespace {

// Grey level named by an option text; false when the text names none.
bool grey_level(const std::string &text, int *level, bool *numeric) {
    *numeric = false;
    // Compared over five characters without regard to case, so a longer word that begins with one
    // of these names matches too.
    static const struct {
        const char *name;
        int level;
    } kNames[] = {{"WHITE", 255}, {"GREY0", 128}, {"GREY1", 180}};
    for (const auto &n : kNames) {
        if (strncasecmp(text.c_str(), n.name, 5) == 0) {
            *level = n.level;
            return true;
        }
    }
    const char *p = text.c_str();
    char *end = nullptr;
    // Characters after the digits are ignored, so "12abc" gives 12. Values outside the int range
    // are clamped below, not wrapped.
    const long v = std::strtol(p, &end, 10);
    if (end == p || !(isdigit((unsigned char)*p) || *p == '-' || *p == '+')) return false;
    // 8421 marks an option that was not given, so it is no level.
    if (v == 8421) return false;
    *level = int(v < -2147483647L ? -2147483647L : v > 2147483647L ? 2147483647L : v);
    *numeric = true;
    return true;
}

const size_t kValueSearch = 50;  // "=" looked for within this many characters of a key

// One blank-delimited word after the first "=" found within kValueSearch characters of the
// key at `key`; double quotes removed. Empty when no "=" lies in that stretch.
std::string bounded_value(const std::string &text, size_t key) {
    // Bounds the search for "=" but not the value: with the key at 0, an "=" at position 49 is
    // found and one at 50 is not, while the word after it may run on past the limit.
    const size_t limit = std::min(text.size(), key + kValueSearch);
    size_t eq = key;
    while (eq < limit && text[eq] != '=') ++eq;
    if (eq >= limit) return std::string();
    // Blanks after "=" are skipped, so "Index = 3" gives "3". Quotes do not hold a value together:
    // a blank inside them ends the word.
    size_t start = eq + 1;
    while (start < text.size() && text[start] == ' ') ++start;
    size_t end = start;
    while (end < text.size() && text[end] != ' ') ++end;
    std::string word = text.substr(start, end - start);
    std::string out;
    for (char c : word)
        if (c != '"') out.push_back(c);
    return out;
}

// Compares without regard to case and does not ask for a word boundary on either side; a caller
// that needs one checks it itself, as for INDEX.
bool key_at(const std::string &text, size_t at, const char *key) {
    const size_t n = strlen(key);
    return at + n <= text.size() && strncasecmp(text.c_str() + at, key, n) == 0;
}

// Position of the next MASKSDSNAME at or after `from`, npos when none.
size_t next_mask_key(const std::string &text, size_t from) {
    for (size_t i = from; i < text.size(); ++i)
        if (key_at(text, i, "MASKSDSNAME")) return i;
    return std::string::npos;
}

// A number of the text, hexadecimal or decimal; 0 when there is none.
int32_t read_number(const std::string &text, bool hex) {
    const char *p = text.c_str();
    while (*p == ' ') ++p;
    if (!*p) return 0;
    char *end = nullptr;
    // Read in 64 bits and then cut to the low 32, so that a full bit pattern keeps its bits:
    // 0xFFFFFFFF becomes -1 instead of being clamped.
    const long long v = std::strtoll(p, &end, hex ? 16 : 10);
    if (end == p) return 0;
    return int32_t(uint32_t(static_cast<unsigned long long>(v)));
}

// The FILTERVALUE word: operators into the test code, then the value and second value.
void read_filter_value(std::string word, PixelFilterCondition &c) {
    // The digits of the test code: hundreds 2 for "=", tens 1 for "!", units 1 for "&" or 2 for
    // "|". The word "=&0x10#0x20" gives test code 201, value 16 and second value 32.
    int hundreds = 0, tens = 0, units = 0;
    size_t hash = std::string::npos;
    for (size_t i = 0; i < word.size(); ++i) {
        switch (word[i]) {
        case '!': tens = 1; break;
        case '&': units = 1; break;
        case '|': units = 2; break;
        case '=': hundreds = 2; break;
        case '#':
            // The first "#" separates the two values. Later ones just become blanks and end the
            // second number, so "1#2#3" gives 1 and 2.
            if (hash == std::string::npos) hash = i;
            break;
        default: continue;
        }
        // Operators are overwritten with blanks, not removed, so the position in hash stays right
        // and read_number can skip them.
        word[i] = ' ';
    }
    // The "!" wins over "=": "=!5" ends up with test code 10.
    if (hundreds && tens) {
        printf("WARNING (=!) not allowed :: set to !\n");
        hundreds = 0;
    }
    c.test_code = 100 * hundreds + 10 * tens + units;
    const std::string first = word.substr(0, hash);
    // The base is chosen for each value separately, so "0x1F#10" gives 31 and 10.
    const bool firstHex = first.find_first_of("xX") != std::string::npos;
    c.value = read_number(first, firstHex);
    // Without a "#" value2 is left alone; it is 0 then because the command handler clears it
    // beforehand.
    if (hash != std::string::npos) {
        const std::string second = word.substr(hash + 1);
        c.value2 = read_number(second, second.find_first_of("xX") != std::string::npos);
    }
}

// Allocated with malloc by strdup, so the text has to be freed through release and not with
// delete.
char *owned(const std::string &s) { return strdup(s.c_str()); }

// The pointer is nulled, so releasing it again does nothing and an empty field can be told by its
// null.
void release(char *&text) {
    std::free(text);
    text = nullptr;
}

// Reads the conditions of a SET_PIXEL_FILTER line; false when it names no mask data set.
bool read_conditions(const std::string &text) {
    // A condition reaches from its MASKSDSNAME to the next one or the end of the text. Options
    // standing before the first MASKSDSNAME belong to no condition.
    size_t key = next_mask_key(text, 0);
    if (key == std::string::npos) return false;
    // Taken from the array itself, so the loop follows a change of its size; conditions beyond the
    // last slot are ignored.
    constexpr int kSlots = int(sizeof PIXELFILTER.conditions / sizeof PIXELFILTER.conditions[0]);
    for (int n = 0; n < kSlots && key != std::string::npos; ++n) {
        PixelFilterCondition &c = PIXELFILTER.conditions[n];
        const std::string name = bounded_value(text, key);
        // A key without a value ends the reading, and the conditions before it stay in force.
        if (name.empty()) break;
        c.sds_name = owned(name);
        // The code for "&", kept when the condition has no FILTERVALUE.
        c.test_code = 1;
        // Searched from one past the key, or the same key would be found again.
        const size_t next = next_mask_key(text, key + 1);
        const size_t end = next == std::string::npos ? text.size() : next;
        for (size_t i = key + strlen("MASKSDSNAME"); i < end; ++i) {
            if (key_at(text, i, "MASKINPUTFILE")) {
                // When the key is repeated within a condition, the last one counts and the earlier
                // text is freed.
                release(c.input_file);
                const std::string file = bounded_value(text, i);
                c.input_file = owned(file);
                // Characters of its last component before the "*": what the granule match
                // compares.
                const size_t slash = file.rfind('/');
                const size_t base = slash == std::string::npos ? 0 : slash + 1;
                const size_t star = file.find('*', base);
                // For "/data/mask*.hdf" the last component starts at 6 and the "*" is at 10, which
                // gives 4. Without a "*" in that component the result is 0.
                c.star_position = star == std::string::npos ? 0 : int32_t(star - base);
            } else if (key_at(text, i, "INDEX") && i + 5 < text.size() &&
                       (text[i + 5] == ' ' || text[i + 5] == '=')) {
                // Reached only when a blank or "=" follows the key, so a longer word beginning
                // with INDEX is not taken for it.
                release(c.index_text);
                c.index_text = owned(bounded_value(text, i));
            } else if (key_at(text, i, "FILTERVALUE")) {
                size_t eq = text.find('=', i);
                if (eq == std::string::npos) continue;
                // Only the first "=" belongs to the key, a further one is an operator:
                // "FilterValue==5" passes on "=5", giving test code 200 and value 5.
                size_t start = eq + 1;
                while (start < text.size() && text[start] == ' ') ++start;
                size_t stop = start;
                while (stop < text.size() && text[stop] != ' ') ++stop;
                read_filter_value(text.substr(start, stop - start), c);
            }
        }
        key = next;
    }
    return true;
}

// Takes ownership of the three tables and frees the previous ones, so they must come from the
// malloc family, as those of new_table do.
void set_tables(uint16_t *red, uint16_t *green, uint16_t *blue) {
    PixelFilter &f = PIXELFILTER;
    std::free(f.lut_red);
    std::free(f.lut_green);
    std::free(f.lut_blue);
    f.lut_red = red;
    f.lut_green = green;
    f.lut_blue = blue;
}

// Zeroed table of 256 entries, null when memory runs out; the caller checks for that.
uint16_t *new_table() { return static_cast<uint16_t *>(std::calloc(256, sizeof(uint16_t))); }

void filter_colour_tables() {
    PixelFilter &f = PIXELFILTER;
    const int red = word("Red=");
    // With neither a ColorLut nor a Red value on the line, the tables already in place are kept. A
    // ColorLut takes precedence over the single colour.
    if (has_text(STRINGS.ColorLut) || red != 8421) {
        uint16_t *r = new_table(), *g = new_table(), *b = new_table();
        // All three or none: if one allocation fails, the others are freed and the old tables stay
        // in use.
        if (!r || !g || !b) {
            std::free(r);
            std::free(g);
            std::free(b);
        } else {
            if (has_text(STRINGS.ColorLut)) {
                const int lut = Ftrdec_lutstyle(STRINGS.ColorLut->c_str());
                if (lut >= 0) load_color_lut(lut, r, g, b);
                else check_and_read_lut(STRINGS.ColorLut->c_str(), r, g, b);
            } else {
                const int green = word("Green="), blue = word("Blue=");
                // The same colour in all 256 entries, so the index looked up makes no difference.
                for (int i = 0; i < 256; ++i) {
                    r[i] = uint16_t(red);
                    g[i] = uint16_t(green);
                    b[i] = uint16_t(blue);
                }
            }
            set_tables(r, g, b);
        }
    }
    char name[32];
    // The process number keeps the markers of programs running at the same time apart. At most 4 +
    // 11 characters are written, well within the buffer.
    snprintf(name, sizeof name, "_CMP%d", int(getpid()));
    std::free(f.lut_marker);
    f.lut_marker = strdup(name);
}

void echo_pixel_filter() {
    const PixelFilter &f = PIXELFILTER;
    printf("set_pixel_filter FunctionIsAnd=%s  \\\n", get_TF(f.function_is_and));
    bool first = true;
    for (const PixelFilterCondition &c : f.conditions) {
        // Slots are filled from the first on, so one without a name ends the list.
        if (!c.sds_name) break;
        if (!first) printf("\\\n");
        first = false;
        const int code = c.test_code;
        // Turns the digits of the test code back into operators: 201 prints "=", a blank and "&".
        const char ops[3] = {code / 100 % 10 == 2 ? '=' : ' ', code / 10 % 10 == 1 ? '!' : ' ',
                             code % 10 == 1 ? '&' : code % 10 == 2 ? '|' : ' '};
        printf("                 MaskSDSName=\"%s\"", c.sds_name);
        if (c.input_file) printf(" InputFileName=\"%s\"", c.input_file);
        if (c.index_text) printf(" Index=\"%s\"", c.index_text);
        printf("   FilterValue=%c%c%c0x%8.8x", ops[0], ops[1], ops[2], unsigned(c.value));
        if (c.value2) printf("#0x%8.8x (%d#%d)  ", unsigned(c.value2), c.value, c.value2);
        else printf(" (%d)  ", c.value);
    }
    printf(" \\\n                  LookUpTable=%s  EnhanceLUTMode=%s", get_TF(f.lut_on),
           LUTMode[f.enhance_log ? 1 : 0]);
    if (has_text(STRINGS.ColorLut)) printf("  ColorLut=%s ", STRINGS.ColorLut->c_str());
    if (word("Red=") != 8421)
        printf("  Red=%d Green=%d Blue=%d ", word("Red="), word("Green="), word("Blue="));
    // Equal limits, such as the defaults 0 and 0, are not echoed.
    if (f.enhance_min != f.enhance_max)
        printf(" EnhanceMin = %f EnhanceMax = %f", double(f.enhance_min), double(f.enhance_max));
    printf("\n");
}

}  // namespace
}  // namespace gryvane

void Ftrdec_set_image_background(char *rest) {
    Ftr_analstrings(rest);
    if (HDFVERBOSE) printf("set_image_background  ");
    struct Level {
        const char *key;
        // The slot and level members are references, so assigning to level in the loop changes
        // TOWOMOD directly.
        const StringSlot &slot;
        int32_t &level;
        int stored;  // SETPIXELBACKGROUND entry
    };
    const Level levels[] = {{"Color", STRINGS.Color, TOWOMOD.background, 0},
                            {"FillColor", STRINGS.FillColor, TOWOMOD.backgroundSettings[0], 1},
                            {"MaskColor", STRINGS.MaskColor, TOWOMOD.backgroundSettings[1], 2}};
    for (const Level &l : levels) {
        // An option missing from the line leaves both its level and its stored entry as they were.
        if (!has_text(l.slot)) continue;
        int level = 0;
        bool numeric = false;
        // A text that names no grey level leaves the old level standing, and that level is then
        // stored below.
        if (gryvane::grey_level(*l.slot, &level, &numeric)) l.level = level;
        if (HDFVERBOSE) {
            if (numeric) printf(" %s=%d", l.key, level);
            else printf(" %s=%s", l.key, l.slot->c_str());
        }
        SETPIXELBACKGROUND[l.stored] = float(l.level);
        // An explicit pixel background has priority. After set_pixel_background Value=0, a later
        // Color=WHITE changes the image background to 255 but leaves the pixel background at 0.
        if (l.stored == 0 && SETPIXELBACKGROUND[3] == kNoPixelBackground)
            PIXELFILTER.background_value = float(l.level);
    }
    if (HDFVERBOSE) printf("\n");
}

void Ftrdec_set_pixel_background(char *rest) {
    // A command without Value= therefore stores 0, not the value set before.
    Set_Word("Value=", 0);
    Ftr_anallineoptions(rest);
    PIXELFILTER.background_value = float(Get_Word("Value="));
    // Recorded here as well, so that a later set_image_background sees that a value was given and
    // does not replace it.
    SETPIXELBACKGROUND[3] = PIXELFILTER.background_value;
    if (HDFVERBOSE) printf("set_pixel_background Value=%f\n", double(PIXELFILTER.background_value));
}

// Switches filters on by name and switches none off. Unknown words are ignored.
void Ftrdec_set_modis_pixel_filter(char *rest) {
    if (HDFVERBOSE) printf("set_MODIS_pixel_filter ");
    const std::string text(rest ? rest : "");
    size_t p = 0;
    while (p < text.size()) {
        while (p < text.size() && text[p] == ' ') ++p;
        size_t end = p;
        while (end < text.size() && text[end] != ' ') ++end;
        const std::string w = text.substr(p, end - p);
        p = end;
        // Compared over the length of the name only, without regard to case, so a word that
        // continues after it also counts.
        if (strncasecmp(w.c_str(), "LEVEL1BRGBSOLARANGLE", 20) == 0) {
            PIXELFILTER.solar_on = 1;
            if (HDFVERBOSE) printf(" Level1bRGBSolarAngle");
        } else if (strncasecmp(w.c_str(), "LEVEL1BRGBOVER", 14) == 0) {
            PIXELFILTER.overflow_on = 1;
            if (HDFVERBOSE) printf(" Level1bRGBOver");
        }
    }
    if (HDFVERBOSE) printf("\n");
}

void Ftrdec_set_pixel_filter(char *rest) {
    Set_Word("FunctionIsAnd=", 1);
    Set_Word("LookUpTable=", 0);
    for (const char *key : {"Red=", "Green=", "Blue="}) Set_Word(key, 8421);
    Set_Word("EnhanceMin=", 0);
    Set_Word("Enhancemax=", 0);
    // Clears the texts of earlier commands, since a ColorLut or EnhanceLUTMode left behind would
    // act on this filter.
    clear_strings();
    gryvane::handler::parse_line(rest);

    PixelFilter &f = PIXELFILTER;
    f.lut_on = word("LookUpTable=");
    f.function_is_and = word("FunctionIsAnd=");
    f.enhance_min = float(Get_Word("EnhanceMin="));
    f.enhance_max = float(Get_Word("Enhancemax="));
    f.enhance_log = strcasecmp(text_of(STRINGS.EnhanceLUTMode), "LOG") == 0 ? 1 : 0;
    // Runs after parsing, because it reads the ColorLut slot and the colour words. With
    // LookUpTable off, the earlier tables and marker stay in place.
    if (f.lut_on) gryvane::filter_colour_tables();

    // All slots are emptied, not just those about to be filled: a shorter list would otherwise be
    // followed by conditions of the previous filter.
    for (PixelFilterCondition &c : f.conditions) {
        c.star_position = 0;
        c.value2 = 0;
        gryvane::release(c.input_file);
        gryvane::release(c.sds_name);
        gryvane::release(c.index_text);
    }
    // At this point the old conditions are gone and the single options already changed, so a line
    // without MaskSDSName does not bring the previous filter back.
    if (!gryvane::read_conditions(rest ? rest : "")) {
        printf("set_pixel_filter error !! (MaskSDSName unknown)\n");
        HDF_exitquitNetERR();
    }
    if (HDFVERBOSE) gryvane::echo_pixel_filter();
}
