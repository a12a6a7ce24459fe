// String options of command lines: one text slot per key, read by one of four rules
// (one word, quoted text, slice expression, data-set names).
#include "batch/batch.h"

#include "app/app.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>
#include <vector>

CommandStringsRecord STRINGS;

namespace gryvane {
namespace {

using Slot = StringSlot CommandStringsRecord::*;

struct StringKey {
    const char *key;
    char rule;  // W one word, Q quoted text, I slice expression, S data-set names,
                // T quoted text or, unquoted, one word
    Slot slot;
};

const StringKey kStringKeys[] = {
    {"ProjectionTo=", 'W', &CommandStringsRecord::ProjectionTo},
    {"FileName=", 'W', &CommandStringsRecord::FileName},
    {"Color=", 'W', &CommandStringsRecord::Color},
    {"FillColor=", 'W', &CommandStringsRecord::FillColor},
    {"MaskColor=", 'W', &CommandStringsRecord::MaskColor},
    {"Command=", 'Q', &CommandStringsRecord::Command},
    {"PaperFormat=", 'W', &CommandStringsRecord::PaperFormat},
    {"Orientation=", 'W', &CommandStringsRecord::Orientation},
    {"PageTitle=", 'Q', &CommandStringsRecord::PageTitle},
    {"Print=", 'W', &CommandStringsRecord::Print},
    {"Type=", 'W', &CommandStringsRecord::Type},
    {"Index=", 'I', &CommandStringsRecord::Index},
    {"IndexR=", 'I', &CommandStringsRecord::IndexR},
    {"IndexG=", 'I', &CommandStringsRecord::IndexG},
    {"IndexB=", 'I', &CommandStringsRecord::IndexB},
    {"Scaling=", 'W', &CommandStringsRecord::Scaling},
    {"RGBMode=", 'W', &CommandStringsRecord::RGBMode},
    {"CoastlineColor=", 'W', &CommandStringsRecord::CoastlineColor},
    {"RiverColor=", 'W', &CommandStringsRecord::RiverColor},
    {"ColorRank1=", 'W', &CommandStringsRecord::ColorRank1},
    {"ColorRank2=", 'W', &CommandStringsRecord::ColorRank2},
    {"ColorRank3=", 'W', &CommandStringsRecord::ColorRank3},
    {"ColorRank4=", 'W', &CommandStringsRecord::ColorRank4},
    {"ColorRank5=", 'W', &CommandStringsRecord::ColorRank5},
    {"ColorRank6=", 'W', &CommandStringsRecord::ColorRank6},
    {"BoundaryColor=", 'W', &CommandStringsRecord::BoundaryColor},
    {"OUTPUTSDSname=", 'Q', &CommandStringsRecord::OUTPUTSDSname},
    {"SDSName=", 'S', nullptr},  // with SDSNameR=, SDSNameG= and SDSNameB=
    {"TickColor=", 'W', &CommandStringsRecord::TickColor},
    {"ForegroundColor=", 'W', &CommandStringsRecord::ForegroundColor},
    {"BackgroundColor=", 'W', &CommandStringsRecord::BackgroundColor},
    {"TextFormat=", 'Q', &CommandStringsRecord::TextFormat},
    {"FontName=", 'W', &CommandStringsRecord::FontName},
    {"Labels=", 'Q', &CommandStringsRecord::Labels},
    {"Format=", 'W', &CommandStringsRecord::Format},
    {"Text=", 'Q', &CommandStringsRecord::Text},
    {"TitleColor=", 'W', &CommandStringsRecord::TitleColor},
    {"FrameColor=", 'W', &CommandStringsRecord::FrameColor},
    {"TopTitle=", 'Q', &CommandStringsRecord::TopTitle},
    {"BottomTitle=", 'Q', &CommandStringsRecord::BottomTitle},
    {"CompressMode=", 'W', &CommandStringsRecord::CompressMode},
    {"Annotation=", 'T', &CommandStringsRecord::Annotation},
    {"ColorLut=", 'W', &CommandStringsRecord::ColorLut},
    {"EnhanceLUTMode=", 'W', &CommandStringsRecord::EnhanceLUTMode},
    {"LUTMode=", 'W', &CommandStringsRecord::LUTMode},
    {"FILEPART=", 'Q', &CommandStringsRecord::FILEPART},
};

// Position of the key, as a whole word, in the text at or after `from`, without regard
// to case.
size_t find_key(const std::string &text, const char *key, size_t from = 0) {
    const size_t len = strlen(key);
    for (size_t i = from; i + len <= text.size(); ++i)
        if (option_key_at(text.c_str(), i, key)) return i;
    return std::string::npos;
}

bool is_name_char(char c) { return isalnum((unsigned char)c) || c == '_'; }

bool table_knows(const std::string &name) {
    for (const CommandWordEntry &w : WORDS)
        if (strcasecmp(w.key, name.c_str()) == 0) return true;
    for (const StringKey &k : kStringKeys)
        if (strcasecmp(k.key, name.c_str()) == 0) return true;
    for (const char *key : {"SDSNameR=", "SDSNameG=", "SDSNameB=", "Min=", "Max="})
        if (strcasecmp(key, name.c_str()) == 0) return true;
    return false;
}

void create(StringSlot &slot) {
    if (!slot) slot.emplace();
}

void store(StringSlot &slot, const char *key, std::string value) {
    if (value.size() > kMaxOptionValue) {
        value.resize(kMaxOptionValue);
        std::string message = std::string("Option value cut to 255 characters: ") + key;
        hdf_message(message.c_str());
    }
    slot = std::move(value);
}

// The key's value begins with a double quote (or the key is absent).
bool quoted_value(const char *text, const char *key) {
    const std::string t(text ? text : "");
    const size_t at = find_key(t, key);
    if (at == std::string::npos) return true;
    const size_t v = t.find_first_not_of(' ', at + strlen(key));
    return v == std::string::npos || t[v] == '"';
}

void remove_quotes(std::string &s) { s.erase(std::remove(s.begin(), s.end(), '"'), s.end()); }

}  // namespace

namespace {

bool in_list(const char *const *list, const std::string &name) {
    for (const char *const *k = list; k && *k; ++k)
        if (strcasecmp(*k, name.c_str()) == 0) return true;
    return false;
}

// Options whose value is a keyword, and the keywords each knows (any case).
struct KeywordValues {
    const char *key;
    std::vector<const char *> values;
};
const KeywordValues kKeywordValues[] = {
    {"Scaling=", {"NONE", "Y=AX", "REFLECTANCE", "RADIANCE", "Y=A(X-B)", "Y=AX+B", "Y=10**(AX+B)",
                  "Y=X/A+B"}},
    {"RGBMode=", {"LINEAR", "LOG", "SPEC", "LINEARSTANDARD", "LINEARDESERT", "LINEARPOLE",
                  "LOGSTANDARD", "LOGDESERT", "LOGPOLE", "BROWSE", "AUTOCORRELATION"}},
    {"LUTMode=", {"LINEAR", "LOG"}},
    {"EnhanceLUTMode=", {"LINEAR", "LOG"}},
};

bool is_string_key(const std::string &name) {
    for (const StringKey &k : kStringKeys)
        if (strcasecmp(k.key, name.c_str()) == 0) return true;
    return false;
}

bool is_number_key(const std::string &name) {
    if (is_string_key(name)) return false;
    if (strcasecmp(name.c_str(), "Min=") == 0 || strcasecmp(name.c_str(), "Max=") == 0)
        return true;
    for (const CommandWordEntry &w : WORDS)
        if (strcasecmp(w.key, name.c_str()) == 0) return true;
    return false;
}

// The word that begins at `at` (up to a blank, another white space or the end).
std::string word_at(const std::string &t, size_t at) {
    const size_t end = t.find_first_of(" \t\r\n", at);
    return t.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// A number option's value: YES, NO (also written NONE), TRUE or FALSE, or a decimal number
// that fills its whole word.
bool number_value_sound(const std::string &value) {
    for (const char *b : {"YES", "NO", "NONE", "TRUE", "FALSE"})
        if (strcasecmp(value.c_str(), b) == 0) return true;
    const size_t digits = value.find_first_not_of("+-");
    if (digits != std::string::npos && value.compare(digits, 2, "0x") == 0) return false;
    if (digits != std::string::npos && value.compare(digits, 2, "0X") == 0) return false;
    double v = 0;
    size_t used = 0;
    const OptionNumber kind = read_option_number(value.c_str(), &v, &used);
    // A NaN or an infinity is refused by the number parser under the option's own name.
    return kind != OptionNumber::Absent && used == value.size();
}

// The one fault of an option and its value, or "" when it has none.
std::string option_fault(const std::string &name, const std::string &value,
                         const char *const *taken) {
    if (!table_knows(name) && !in_list(taken, name)) return "unknown option " + name;
    if (!in_list(taken, name)) return name + " is not an option of this command";
    if (is_number_key(name) && !number_value_sound(value))
        return name + value + " is not a number";
    for (const KeywordValues &k : kKeywordValues) {
        if (strcasecmp(k.key, name.c_str()) != 0) continue;
        std::string word(value);
        remove_quotes(word);
        std::string known;
        for (const char *v : k.values) {
            if (strcasecmp(v, word.c_str()) == 0) return "";
            known += std::string(known.empty() ? "" : ", ") + v;
        }
        return name + value + " is not a value of " + name + " (" + known + ")";
    }
    return "";
}

}  // namespace

bool options_valid(const char *text, const char *const *taken, const char *const *repeatable) {
    const std::string t(text ? text : "");
    bool sound = true;
    std::vector<std::string> seen;
    size_t i = 0;
    while (i < t.size()) {
        if (t[i] == '"') {
            // Quoted text is a value, whatever it holds.
            const size_t close = t.find('"', i + 1);
            if (close == std::string::npos) break;
            i = close + 1;
            continue;
        }
        // An option name begins a blank-separated word and runs up to its "=" (blanks
        // before the "=" allowed, as the parsers allow them).
        if ((i > 0 && t[i - 1] != ' ') || !isalpha((unsigned char)t[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < t.size() && is_name_char(t[end])) ++end;
        size_t eq = end;
        while (eq < t.size() && t[eq] == ' ') ++eq;
        if (eq >= t.size() || t[eq] != '=') {
            i = end;
            continue;
        }
        const std::string name = t.substr(i, end - i) + "=";
        size_t v = eq + 1;
        while (v < t.size() && t[v] == ' ') ++v;
        std::string fault = option_fault(name, word_at(t, v), taken);
        if (fault.empty() && !in_list(repeatable, name)) {
            for (const std::string &s : seen)
                if (strcasecmp(s.c_str(), name.c_str()) == 0) fault = name + " is given twice";
        }
        seen.push_back(name);
        if (!fault.empty()) {
            printf("%s%s!!\n", command_label().c_str(), fault.c_str());
            sound = false;
        }
        i = eq + 1;
    }
    return sound;
}

}  // namespace gryvane

void Ftr_analstrings(const char *text) {
    for (const gryvane::StringKey &k : gryvane::kStringKeys) {
        switch (k.rule) {
        case 'W': Ftr_analonestring(text, k.key, STRINGS.*k.slot); break;
        case 'Q': Ftr_analonestring2(text, k.key, STRINGS.*k.slot); break;
        case 'I': Ftr_analonestring3(text, k.key, STRINGS.*k.slot); break;
        case 'T':
            if (gryvane::quoted_value(text, k.key))
                Ftr_analonestring2(text, k.key, STRINGS.*k.slot);
            else
                Ftr_analonestring(text, k.key, STRINGS.*k.slot);
            break;
        default: Ftr_analonestringSDSName(text); break;
        }
    }
}

void Ftr_analonestring(const char *text, const char *key, StringSlot &slot) {
    gryvane::create(slot);
    const std::string t(text ? text : "");
    // Keys are whole words: FillColor= and CoastlineColor= are not Color=.
    const size_t at = gryvane::find_key(t, key);
    if (at == std::string::npos) return;
    size_t start = t.find_first_not_of(' ', at + strlen(key));
    if (start == std::string::npos) return;
    size_t end = t.find(' ', start);
    std::string word = t.substr(start, end == std::string::npos ? std::string::npos : end - start);
    gryvane::remove_quotes(word);
    gryvane::store(slot, key, std::move(word));
}

void Ftr_analonestring2(const char *text, const char *key, StringSlot &slot) {
    gryvane::create(slot);
    const std::string t(text ? text : "");
    size_t at = gryvane::find_key(t, key);
    if (at == std::string::npos) return;
    size_t open = t.find('"', at);
    if (open == std::string::npos) return;
    size_t close = t.find('"', open + 1);
    gryvane::store(slot, key,
                   t.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
}

void Ftr_analonestring3(const char *text, const char *key, StringSlot &slot) {
    gryvane::create(slot);
    const std::string t(text ? text : "");
    size_t at = gryvane::find_key(t, key);
    if (at == std::string::npos) return;
    std::string expr;
    size_t p = at + strlen(key);
    while (p < t.size()) {
        const char c = t[p];
        if (c == ' ') {
            ++p;
        } else if (isdigit((unsigned char)c) || strchr("-,+.*", c)) {
            expr.push_back(c);
            ++p;
        } else {
            bool taken = false;
            if (strncasecmp(&t[p], "width", 5) == 0) {
                expr += "width";
                p += 5;
                taken = true;
            } else if (tolower((unsigned char)c) == 'w') {
                expr += "width";
                ++p;
                taken = true;
            }
            // An "h" right after a "t" is the end of "width", not a height.
            if (p < t.size()) {
                if (strncasecmp(&t[p], "height", 6) == 0) {
                    expr += "height";
                    p += 6;
                    taken = true;
                } else if (tolower((unsigned char)t[p]) == 'h' &&
                           !(p > 0 && tolower((unsigned char)t[p - 1]) == 't')) {
                    expr += "height";
                    ++p;
                    taken = true;
                }
            }
            if (!taken) break;
        }
    }
    gryvane::store(slot, key, std::move(expr));
}

void Ftr_analonestringSDSName(const char *text) {
    struct NameKey {
        const char *key;
        StringSlot *slot;
    };
    const NameKey keys[] = {{"SDSNameR=", &STRINGS.SDSNameR},
                            {"SDSNameG=", &STRINGS.SDSNameG},
                            {"SDSNameB=", &STRINGS.SDSNameB},
                            {"SDSName=", &STRINGS.SDSName}};
    for (const NameKey &k : keys) gryvane::create(*k.slot);
    const std::string t(text ? text : "");
    for (size_t p = 0; p < t.size(); ++p) {
        // The output name contains SDSName= but is another option.
        if (strncasecmp(&t[p], "OUTPUTSDSname=", 14) == 0) p += 14;
        for (const NameKey &k : keys) {
            const size_t len = strlen(k.key);
            if (p >= t.size() || !gryvane::option_key_at(t.c_str(), p, k.key)) continue;
            size_t open = t.find('"', p);
            if (open == std::string::npos) return;
            size_t close = t.find('"', open + 1);
            gryvane::store(*k.slot, k.key,
                           t.substr(open + 1,
                                    close == std::string::npos ? std::string::npos : close - open - 1));
            p += len;
        }
    }
}

void Ftr_getlaststring(const char *text, std::string &out) {
    const std::string t(text ? text : "");
    out.clear();
    size_t close = t.rfind('"');
    size_t open = close != std::string::npos && close > 0 ? t.rfind('"', close - 1) : std::string::npos;
    if (open != std::string::npos && open > 0) {
        out = t.substr(open, close - open + 1);
    } else {
        size_t end = t.find_last_not_of(' ');
        if (end != std::string::npos) {
            size_t start = t.rfind(' ', end);
            start = start == std::string::npos ? 0 : start + 1;
            out = t.substr(start, end - start + 1);
        }
    }
    gryvane::remove_quotes(out);
}
