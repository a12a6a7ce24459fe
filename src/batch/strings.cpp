// String options of command lines: one text slot per key, read by one of four rules
// (one word, quoted text, slice expression, data-set names).
#include "batch/batch.h"

#include "app/app.h"
#include "batch/option_table.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>
#include <vector>

// The text options of command lines are cut out here and kept in one shared record.
// Ftr_analstrings walks the key table and hands each key to the reader for its rule; the reader
// finds the key in the line, extracts the value and passes it to store, which bounds its length. A
// key missing from the line leaves its slot's earlier text in place, so a value carries over to
// later lines until it is replaced or the record is put back. Outside parsing, noted() reports
// which option a running command reads, and string_slot gives other code a slot by its key.
CommandStringsRecord STRINGS;

namespace gryvane {
namespace {

using Slot = StringSlot CommandStringsRecord::*;

// The slot is a pointer to member rather than an address, so one table serves both STRINGS and
// saved copies of the record.
struct StringKey {
    const char *key;
    char rule;  // W one word, Q quoted text, I slice expression, S data-set names,
                // T quoted text or, unquoted, one word
    Slot slot;
};

// Each key is spelled with its "=", because the readers take the value to begin strlen(key)
// characters after the match. A row may have a null slot only if its rule falls to the default
// case of Ftr_analstrings: the other rules dereference the slot.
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

}  // namespace

// Looks the key up without regard to case and returns the slot inside the given record, so the
// same key finds matching slots in two copies. The result is null for a key with no slot in the
// table, SDSNameR=, SDSNameG= and SDSNameB= among them, so callers have to test it.
StringSlot *string_slot(CommandStringsRecord &record, const char *key) {
    if (strcasecmp(key, "SDSName=") == 0) return &record.SDSName;
    for (const StringKey &k : kStringKeys)
        if (k.slot && strcasecmp(k.key, key) == 0) return &(record.*k.slot);
    return nullptr;
}

namespace {

// Position of the key, as a whole word, in the text at or after `from`, without regard
// to case.
size_t find_key(const std::string &text, const char *key, size_t from = 0) {
    const size_t len = strlen(key);
    // The bound is written as a sum because text.size() - len would wrap around when the text is
    // shorter than the key.
    for (size_t i = from; i + len <= text.size(); ++i)
        if (option_key_at(text.c_str(), i, key)) return i;
    return std::string::npos;
}


// Gives a slot never set before an empty string and leaves existing text alone. The readers call
// it before they look for the key, so after a parse the slot holds a string even when the key was
// absent.
void create(StringSlot &slot) {
    if (!slot) slot.emplace();
}

// The one place where the readers set a slot's value. Too long a value is cut and reported, not
// refused, and its beginning is kept.
void store(StringSlot &slot, const char *key, std::string value) {
    if (value.size() > kMaxOptionValue) {
        value.resize(kMaxOptionValue);
        // The 255 is literal text: it has to be changed together with kMaxOptionValue.
        std::string message = std::string("Option value cut to 255 characters: ") + key;
        hdf_message(message.c_str());
    }
    slot = std::move(value);
}

// The key's value begins with a double quote (or the key is absent).
bool quoted_value(const char *text, const char *key) {
    // Chooses the reader for rule T. With Annotation=abc Text="x y" the first character after the
    // key is a, so the result is false and the one-word reader stores abc; the quoted reader would
    // run on to the next quote and store x y. An absent key or an empty rest gives true, and the
    // quoted reader then leaves the slot's text as it was.
    const std::string t(text ? text : "");
    const size_t at = find_key(t, key);
    if (at == std::string::npos) return true;
    const size_t v = t.find_first_not_of(' ', at + strlen(key));
    return v == std::string::npos || t[v] == '"';
}

void remove_quotes(std::string &s) { s.erase(std::remove(s.begin(), s.end(), '"'), s.end()); }

}  // namespace

}  // namespace gryvane

// Returns the slot's value and, as a side effect, notes that the running command read this option.
// The key is found by comparing addresses with the slots of STRINGS, so a slot in a copy of the
// record matches none and is not noted.
const std::optional<std::string> &StringSlot::noted() const {
    using gryvane::StringKey;
    // Reads made outside a command, or while options are being parsed, say nothing about what a
    // command uses.
    if (gryvane::running_command()[0] && !gryvane::parsing_options()) {
        const char *key = nullptr;
        for (const StringKey &k : gryvane::kStringKeys)
            if (k.slot && &(STRINGS.*k.slot) == this) key = k.key;
        // The data-set names need their own list: the table's SDSName= row has no slot, and the R,
        // G and B forms have no row.
        const struct {
            const StringSlot *slot;
            const char *key;
        } names[] = {{&STRINGS.SDSName, "SDSName="}, {&STRINGS.SDSNameR, "SDSNameR="},
                     {&STRINGS.SDSNameG, "SDSNameG="}, {&STRINGS.SDSNameB, "SDSNameB="}};
        for (const auto &n : names)
            if (n.slot == this) key = n.key;
        if (key) gryvane::note_option_read(key);
    }
    return *this;
}

// Runs through the whole table for each line, so each slot has a string afterwards whether or not
// its key was given. The one default row, SDSName=, reads all four data-set name keys in a single
// call.
void Ftr_analstrings(const char *text) {
    const gryvane::OptionParsing parsing;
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

// Takes the word after the first occurrence of the key. In Color= "red" Type=x the key ends at
// position 6, the word runs from 7 up to the space at 12, and red is stored without its quotes. A
// space ends the word even inside quotes. If only spaces follow the key, the earlier value stays.
void Ftr_analonestring(const char *text, const char *key, StringSlot &slot) {
    const gryvane::OptionParsing parsing;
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
    const gryvane::OptionParsing parsing;
    gryvane::create(slot);
    const std::string t(text ? text : "");
    size_t at = gryvane::find_key(t, key);
    if (at == std::string::npos) return;
    // The search starts at the key and passes over whatever stands before the quote. Without a
    // quote the slot keeps its text, while an empty pair of quotes stores an empty string.
    size_t open = t.find('"', at);
    if (open == std::string::npos) return;
    // A missing closing quote makes the value run to the end of the text.
    size_t close = t.find('"', open + 1);
    gryvane::store(slot, key,
                   t.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
}

// Rewrites the expression in a uniform spelling: spaces are dropped, w and h become width and
// height, digits and signs are copied. Index=w, h, 3 Type=x gives width,height,3 and stops at the
// T. Unlike the other readers it stores even when nothing usable follows the key, so a bare Index=
// empties the slot.
void Ftr_analonestring3(const char *text, const char *key, StringSlot &slot) {
    const gryvane::OptionParsing parsing;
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
            // One pass may take a width and then a height directly behind it, which is why p is
            // checked against the end again between the two.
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
            // The first character that belongs to no expression ends it, normally the start of the
            // next option. Without this exit p would stop advancing and the loop would not end.
            if (!taken) break;
        }
    }
    gryvane::store(slot, key, std::move(expr));
}

// Scans the line once for all four keys. A key given twice ends with its last value, since each
// match overwrites the slot, whereas the other readers take the first occurrence.
void Ftr_analonestringSDSName(const char *text) {
    const gryvane::OptionParsing parsing;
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
            // p can already be at or past the end here, moved by the OUTPUTSDSname= skip or by a
            // match earlier in this inner loop.
            if (p >= t.size() || !gryvane::option_key_at(t.c_str(), p, k.key)) continue;
            size_t open = t.find('"', p);
            // A key with no quote after it ends the scan, since no later key could have a quoted
            // value either.
            if (open == std::string::npos) return;
            size_t close = t.find('"', open + 1);
            gryvane::store(*k.slot, k.key,
                           t.substr(open + 1,
                                    close == std::string::npos ? std::string::npos : close - open - 1));
            // Moves past the key only. For SDSName="a" at position 0, p becomes 8, and the loop's
            // own step takes it to 9, just behind the opening quote.
            p += len;
        }
    }
}

// Prefers the last quoted string, even if words follow it: A "b c" d gives b c, from the quotes at
// 2 and 6. Otherwise the last word is taken, with trailing spaces ignored; blank or null text
// leaves out empty. The text is copied before out is cleared, so it may point into out itself.
void Ftr_getlaststring(const char *text, std::string &out) {
    const std::string t(text ? text : "");
    out.clear();
    size_t close = t.rfind('"');
    // With the only quote at position 0, close - 1 would wrap to npos and the search would find
    // that same quote as its own partner.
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
